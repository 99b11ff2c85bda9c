"""A dead network path played to a listener, and the silence it costs,
heard at the sink (harness.sound.SinkRecorder: each sample has a time).

  from harness.outage import play_outage
  recorder = SinkRecorder(desktop)
  result = play_outage(recorder, relay, 6)   # freeze 6 s, thaw, wait for sound
  result.silence, result.back_after_path     # seconds; None: never back
"""
import time

from harness.waiting import wait_for
from harness.sound import RATE

BLOCK = RATE // 50  # samples (20 ms) of sound judged at a time
LOUD = 50    # rms of a block that sounds (the test tones at the sink: about 240; the null sink gives 0)


class OutageResult:
    def __init__(self):
        self.silence = None           # seconds of silence the outage cost (0: none)
        self.silent_from = None       # monotonic time the silence began
        self.back_at = None           # monotonic time the sound came back
        self.back_after_path = None   # seconds from the path's return to the sound
        self.connections = 0          # connections the relay accepted from the freeze to the sound
        self.frozen_at = None
        self.thawed_at = None


def _blocks(recorder, since):
    """(sample index, sounds) of each block recorded after `since`."""
    return [(index, level >= LOUD)
            for index, level, _cross in recorder.windows(recorder.index_at(since), recorder.now_index(), BLOCK)]


def sounds_steadily(recorder, since, seconds=0.3):
    """The monotonic time from which the sink sounded for `seconds` without a
    break, after `since`; None when it has not yet."""
    blocks = _blocks(recorder, since)
    need = int(seconds * RATE / BLOCK)
    run = 0
    for i, (_index, loud) in enumerate(blocks):
        run = run + 1 if loud else 0
        if run >= need:
            return recorder.time_of(blocks[i - need + 1][0])
    return None


def play_outage(recorder, relay, seconds, back_within=20, on_tick=None):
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
    found = {"silent_from": None, "back": None}

    def back_or_never_silent():
        if on_tick:
            on_tick(time.monotonic())
        found["silent_from"] = next((index for index, loud in _blocks(recorder, result.frozen_at) if not loud), None)
        if found["silent_from"] is None:
            # No silence yet: once the path has been back for a while, there will be none.
            return time.monotonic() - result.thawed_at > 3
        found["back"] = sounds_steadily(recorder, recorder.time_of(found["silent_from"]))
        return found["back"] is not None

    wait_for(back_or_never_silent, back_within, 0.05)
    silent_from, back = found["silent_from"], found["back"]
    after, _ = relay.stats()
    result.connections = after - before
    if silent_from is None:
        result.silence = 0.0
        result.back_after_path = 0.0
        return result
    result.silent_from = recorder.time_of(silent_from)
    if back is not None:
        result.back_at = back
        result.silence = back - result.silent_from
        result.back_after_path = max(0.0, back - result.thawed_at)
    return result
