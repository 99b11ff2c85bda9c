"""What the sink's recorder captured: loudness and the pitch of a pure tone.

The recording is raw mono signed 16-bit little-endian, written by parec.
"""
import array
import math
import os
import time


class Recording:
    def __init__(self, path, rate):
        self.path = path
        self.rate = rate

    def seconds(self):
        return os.path.getsize(self.path) / 2 / self.rate

    def last(self, seconds):
        """The last `seconds` of sound, as a list of samples."""
        count = int(seconds * self.rate)
        size = os.path.getsize(self.path) // 2 * 2
        start = max(0, size - count * 2)
        with open(self.path, "rb") as f:
            f.seek(start)
            samples = array.array("h")
            samples.frombytes(f.read(size - start))
        return samples

    def wait_for_more(self, seconds, timeout):
        """Waits until `seconds` more sound arrived than there is now."""
        target = self.seconds() + seconds
        deadline = time.monotonic() + timeout
        while self.seconds() < target:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True


def rms(samples):
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def tone_frequency(samples, rate):
    """The frequency of a pure tone, from its rising zero crossings; 0 for silence.

    A small hysteresis keeps noise around zero from counting as crossings.
    """
    level = rms(samples)
    if level < 20:  # the null sink gives exact zeros without sound
        return 0.0
    threshold = level * 0.2
    crossings = []
    armed = False
    for i, s in enumerate(samples):
        if s < -threshold:
            armed = True
        elif armed and s > threshold:
            crossings.append(i)
            armed = False
    if len(crossings) < 3:
        return 0.0
    periods = len(crossings) - 1
    return periods * rate / (crossings[-1] - crossings[0])
