"""Waiting for what a test expects, the one way tests, the demo and the
benchmarks do it: ask again until the answer comes or the time is up, never
sleep a fixed time and hope."""
import time


def wait_for(probe, timeout, interval=0.1, fail=None):
    """Asks probe() until it answers something true, for at most `timeout`
    seconds, and returns that answer. When the time is up it returns the
    probe's last answer as it is (None, False, an empty list: a caller can
    take len() of a list it waited for), or raises RuntimeError(fail) when
    `fail` is given.

    probe is asked at least once, and once more after the time is up: on a
    slow machine a sleep may run past the deadline, and what happened
    meanwhile still counts."""
    deadline = time.monotonic() + timeout
    while True:
        late = time.monotonic() >= deadline
        value = probe()
        if value or late:
            break
        time.sleep(max(0.0, min(interval, deadline - time.monotonic())))
    if not value and fail is not None:
        raise RuntimeError(fail)
    return value
