"""A dead network path played to a listener, and the silence it costs,
heard at the sink.

The sink's recorder (Desktop.record_sink) writes in real time; a thread
stamps how much it has written every 20 ms, so that a moment of the run
maps to a place in the recording and back.

  from harness.outage import StampedRecording, play_outage
  recording = StampedRecording(path, 44100)   # after desktop.record_sink(path)
  result = play_outage(recording, relay, 6)   # freeze 6 s, thaw, wait for sound
  result.silence, result.back_after_path      # seconds; None: never back
"""
import threading
import time

from harness.sound import Recording, rms

BLOCK = 0.02  # seconds of sound judged at a time
LOUD = 50    # rms of a block that sounds (the test tones at the sink: about 240; the null sink gives 0)


class StampedRecording(Recording):
    def __init__(self, path, rate):
        super().__init__(path, rate)
        self.stamps = []  # (monotonic time, samples written by then)
        self._done = threading.Event()
        threading.Thread(target=self._stamp, daemon=True).start()

    def close(self):
        self._done.set()

    def _stamp(self):
        while not self._done.wait(0.02):
            try:
                self.stamps.append((time.monotonic(), int(self.seconds() * self.rate)))
            except OSError:
                pass

    def index_at(self, moment):
        """The sample written at `moment` (the last stamp at or before it)."""
        best = 0
        for stamp, index in self.stamps:
            if stamp > moment:
                break
            best = index
        return best

    def time_at(self, index):
        """When sample `index` was written (the first stamp that holds it)."""
        for stamp, written in self.stamps:
            if written >= index:
                return stamp
        return self.stamps[-1][0] if self.stamps else time.monotonic()

    def blocks(self, first, last):
        """(sample index, sounds) of each block from sample `first` to `last`."""
        samples = self.between(first, last)
        size = int(BLOCK * self.rate)
        return [(first + at, rms(samples[at:at + size]) >= LOUD) for at in range(0, len(samples) - size + 1, size)]

    def between(self, first, last):
        import array
        with open(self.path, "rb") as f:
            f.seek(first * 2)
            samples = array.array("h")
            samples.frombytes(f.read(max(0, last - first) * 2 // 2 * 2))
        return samples


class OutageResult:
    def __init__(self):
        self.silence = None           # seconds of silence the outage cost (0: none)
        self.silent_from = None       # monotonic time the silence began
        self.back_at = None           # monotonic time the sound came back
        self.back_after_path = None   # seconds from the path's return to the sound
        self.connections = 0          # connections the relay accepted from the freeze to the sound
        self.frozen_at = None
        self.thawed_at = None


def sounds_steadily(recording, since, seconds=0.3):
    """The monotonic time from which the sink sounded for `seconds` without a
    break, after `since`; None when it has not yet."""
    blocks = recording.blocks(recording.index_at(since), int(recording.seconds() * recording.rate))
    need = int(seconds / BLOCK)
    run = 0
    for i, (index, loud) in enumerate(blocks):
        run = run + 1 if loud else 0
        if run >= need:
            return recording.time_at(blocks[i - need + 1][0])
    return None


def play_outage(recording, relay, seconds, back_within=20, on_tick=None):
    """Freezes the relay's path for `seconds` (the outage is the scenario's
    length, not a wait), thaws it, then waits until the sink sounds steadily
    again (at most `back_within` s). on_tick(now) is called every 50 ms
    meanwhile (to sample a status line, say)."""
    result = OutageResult()
    before, _ = relay.stats()
    result.frozen_at = time.monotonic()
    relay.freeze()
    end = result.frozen_at + seconds
    while time.monotonic() < end:
        if on_tick:
            on_tick(time.monotonic())
        time.sleep(0.05)
    relay.thaw()
    result.thawed_at = time.monotonic()
    deadline = result.thawed_at + back_within
    silent_from = None
    back = None
    while time.monotonic() < deadline:
        if on_tick:
            on_tick(time.monotonic())
        time.sleep(0.05)
        blocks = recording.blocks(recording.index_at(result.frozen_at), int(recording.seconds() * recording.rate))
        silent_from = next((index for index, loud in blocks if not loud), None)
        if silent_from is None:
            # No silence yet: once the path has been back for a while, there will be none.
            if time.monotonic() - result.thawed_at > 3:
                break
            continue
        back = sounds_steadily(recording, recording.time_at(silent_from))
        if back is not None:
            break
    time.sleep(0.1)
    after, _ = relay.stats()
    result.connections = after - before
    if silent_from is None:
        result.silence = 0.0
        result.back_after_path = 0.0
        return result
    result.silent_from = recording.time_at(silent_from)
    if back is not None:
        result.back_at = back
        result.silence = back - result.silent_from
        result.back_after_path = max(0.0, back - result.thawed_at)
    return result
