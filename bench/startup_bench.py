#!/usr/bin/python3
"""Start-up feedback: how soon a start shows that something happens while the
directory server never answers (from the program's start to the loading
window's map on the X server, seen as an X event, not by polling), and how
long a second start takes to hand over to a running one and end.

Runs under its own Xvfb and session bus; KAVORA_BINARY is the program.
"""
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from harness.processes import end_group
from harness.servers import DirectoryServer
from harness.session import Session
from harness.titles import MAIN_TITLE, SPLASH_TITLE
from harness.waiting import wait_for

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RUNS = 7
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _XMapEvent), ("pad", ctypes.c_long * 24)]


class MapWatch:
    """Sees every top-level window the X server maps, with the time it saw it."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)
        self.x.XSelectInput(self.dpy, self.x.XDefaultRootWindow(self.dpy), SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.dpy)

    def wait_for(self, title, timeout):
        """The monotonic time at which a window titled `title` was mapped; None on time-out."""
        event = _XEvent()

        def mapped():
            # Every event that came, then a look again 0.5 ms on.
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ctypes.byref(event))
                if event.type != MAP_NOTIFY:
                    continue
                seen = time.monotonic()
                name = ctypes.c_char_p()
                if self.x.XFetchName(self.dpy, event.xmap.window, ctypes.byref(name)) and name.value:
                    if name.value.decode(errors="replace") == title:
                        return seen
            return None
        return wait_for(mapped, timeout, 0.0005)


def first_feedback(binary):
    """ms from the start to the loading window's map, one run per fresh display."""
    work = tempfile.mkdtemp(prefix="kavora-bench-")
    server = DirectoryServer(never_answer=True)
    session = Session(work)
    program = None
    try:
        watch = MapWatch(session.display)
        env = session.environ(KAVORA_DIRECTORY_URL=server.url)
        started = time.monotonic()
        program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        seen = watch.wait_for(SPLASH_TITLE, 10)
        return None if seen is None else (seen - started) * 1000
    finally:
        end_group(program)
        session.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


def hand_over(binary, runs):
    """ms from a second start to its end while the first runs."""
    work = tempfile.mkdtemp(prefix="kavora-bench-")
    server = DirectoryServer()
    session = Session(work)
    first = None
    times = []
    try:
        env = session.environ(KAVORA_DIRECTORY_URL=server.url)
        first = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        if not wait_for(lambda: session.visible(MAIN_TITLE), 30, 0.05):
            return times
        for _ in range(runs):
            started = time.monotonic()
            done = subprocess.run([binary], env=env, capture_output=True, timeout=30)
            if done.returncode == 0:
                times.append((time.monotonic() - started) * 1000)
        return times
    finally:
        end_group(first)
        session.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


def report(figure, values, goal):
    if not values:
        print("no figure for %s" % figure, file=sys.stderr)
        return False
    print("%s: %s" % (figure, ", ".join("%.0f" % v for v in values)))
    print("BENCH\t%s\t%.0f\t-\t-\t%s" % (figure, statistics.median(values), goal))
    return True


def main():
    binary = os.environ.get("KAVORA_BINARY") or os.path.join(REPO, "build", "kavora-radio")
    feedback = [ms for ms in (first_feedback(binary) for _ in range(RUNS)) if ms is not None]
    ok = report("first visible feedback, server never answers, median of %d (ms)" % RUNS, feedback, "<= 300 ms")
    ok &= report("second start hands over and ends, median of %d (ms)" % RUNS, hand_over(binary, RUNS),
                 "<= 200 ms")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
