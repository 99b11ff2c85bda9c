"""What the sink's recorders captured: loudness and the pitch of a pure tone.

Recording reads back raw mono signed 16-bit little-endian samples that parec
wrote to a file (Desktop.record_sink); SinkRecorder records the null sink
live and stamps each block with the clock, for the tests and benchmarks that
time a sound.
"""
import array
import audioop
import math
import os
import subprocess
import threading
import time

from harness.waiting import wait_for

RATE = 44100  # SinkRecorder's
SILENT_RMS = 30  # per 2 ms; the null sink gives exact zeros, a tone hundreds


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
        return wait_for(lambda: self.seconds() >= target, timeout, 0.05)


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


class SinkRecorder:
    """Records the null sink's monitor (mono, 16 bit) in a thread; every block
    read is stamped with time.monotonic(), so each sample has a time. Where
    Recording reads back a file, this answers when a sound came."""

    WINDOW = RATE // 500  # 2 ms

    def __init__(self, desktop, low_latency=True):
        latency = []
        if low_latency:
            # A silent low-latency stream keeps the null sink running, so its
            # monitor delivers small blocks instead of one every 2 s when idle.
            # It also makes the sound server ask every player for data far
            # more often than a desktop does: no place to measure CPU.
            desktop.spawn(["pacat", "--playback", "--raw", "--format=s16le", "--rate=%d" % RATE,
                           "--channels=1", "--latency-msec=5", "/dev/zero"])
            latency = ["--latency-msec=5"]
        self.proc = subprocess.Popen(["parec", "-d", "kavora_out.monitor", "--format=s16le", "--rate=%d" % RATE,
                                      "--channels=1", "--raw"] + latency, env=desktop.environ(),
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        desktop.procs.append(self.proc)
        self.lock = threading.Lock()
        self.samples = array.array("h")
        self.stamps = []  # (time the block arrived, samples recorded after it)
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: len(self.stamps) > (20 if low_latency else 0), 10, 0.005,
                 fail="the sink's recorder delivers nothing")

    def _read(self):
        fd = self.proc.stdout.fileno()
        pending = b""
        while True:
            data = os.read(fd, 4096)
            now = time.monotonic()
            if not data:
                return
            pending += data
            whole = len(pending) // 2 * 2
            with self.lock:
                self.samples.frombytes(pending[:whole])
                self.stamps.append((now, len(self.samples)))
            pending = pending[whole:]

    def index_at(self, moment):
        """The sample that reached the recorder at `moment` (monotonic)."""
        with self.lock:
            stamps = list(self.stamps)
        for i, (stamp, end) in enumerate(stamps):
            if stamp >= moment:
                before_stamp, before_end = stamps[i - 1] if i else (stamp, 0)
                # Spread the block's samples evenly up to its arrival.
                share = (moment - before_stamp) / (stamp - before_stamp) if stamp > before_stamp else 1
                return int(before_end + share * (end - before_end))
        return stamps[-1][1]

    def time_of(self, index):
        """When sample `index` reached the recorder: its block's stamp, less
        the samples after it in the block."""
        with self.lock:
            stamps = list(self.stamps)
        for stamp, end in stamps:
            if end > index:
                return stamp - (end - 1 - index) / RATE
        return None

    def windows(self, start, end, size=WINDOW):
        """(index, rms, zero crossings) per `size` samples (2 ms unless told)
        from sample start to end."""
        with self.lock:
            data = self.samples[start:end].tobytes()
        step = size * 2
        return [(start + i // 2, audioop.rms(data[i:i + step], 2), audioop.cross(data[i:i + step], 2))
                for i in range(0, len(data) - step + 1, step)]

    def now_index(self):
        with self.lock:
            return len(self.samples)

    def wait_for_more(self, seconds, timeout):
        """Waits until `seconds` more sound arrived than there is now."""
        target = self.now_index() + int(seconds * RATE)
        return wait_for(lambda: self.now_index() >= target, timeout, 0.05)

    def wait_heard(self, since, timeout, tone=None):
        """The time (monotonic) of the first sound after `since` (of `tone`,
        when given, held for 20 ms); None after `timeout` seconds."""
        checked = [self.index_at(since)]  # the first sample not yet looked at
        run = []

        def heard():
            for window in self.windows(checked[0], self.now_index()):
                checked[0] = window[0] + self.WINDOW
                if window[1] <= SILENT_RMS:
                    run.clear()
                    continue
                if tone is None:
                    return self.time_of(window[0])
                run.append(window)
                if len(run) >= 10:
                    if abs(tone_of(run) - tone) < tone * 0.15:
                        return self.time_of(run[0][0])
                    run.pop(0)
            return None
        return wait_for(heard, timeout, 0.005)

    def wait_quiet(self, seconds, timeout):
        """Waits until the sink has been silent for `seconds`."""
        need = int(seconds * RATE / self.WINDOW)

        def quiet():
            end = self.now_index()
            recent = self.windows(max(0, end - need * self.WINDOW), end)
            return len(recent) >= need and all(w[1] <= SILENT_RMS for w in recent)
        return wait_for(quiet, timeout, 0.05)

    def longest_silence(self, since, until):
        """The longest run of silence (ms) between two moments."""
        longest = run = 0
        for _index, level, _cross in self.windows(self.index_at(since), self.index_at(until)):
            run = run + 1 if level <= SILENT_RMS else 0
            longest = max(longest, run)
        return longest * 1000.0 * self.WINDOW / RATE

    def drop_outs(self, since, until):
        """Silences of 20 ms or more between two moments."""
        count = run = 0
        for _index, level, _cross in self.windows(self.index_at(since), self.index_at(until)):
            if level <= SILENT_RMS:
                run += 1
                if run == 10:
                    count += 1
            else:
                run = 0
        return count

    def both_audible_ms(self, since, until, old_tone, new_tone):
        """How long both tones sounded together: 10 ms stretches whose
        crossings lie clearly between the two tones' own."""
        windows = [w for w in self.windows(self.index_at(since), self.index_at(until))]
        mixed = 0
        for i in range(0, len(windows) - 4, 5):
            group = windows[i:i + 5]
            if any(w[1] <= SILENT_RMS for w in group):
                continue
            f = tone_of(group)
            if old_tone * 1.2 < f < new_tone * 0.8 or new_tone * 1.2 < f < old_tone * 0.8:
                mixed += 10
        return mixed


def tone_of(windows):
    """The frequency of a tone from the zero crossings of consecutive windows."""
    crossings = sum(w[2] for w in windows)
    return crossings / 2.0 / (len(windows) * SinkRecorder.WINDOW / RATE)
