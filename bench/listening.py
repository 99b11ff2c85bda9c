"""What the listener benchmarks share on top of the harness, whose private
desktop with a null sink, servers (harness.servers.ToneServers) and stamping
recorder of the sink (harness.sound.SinkRecorder) they use: input sent
straight to the X server (XTest, no helper process between the stamp and the
event), our program and
the peers (Goodvibes over its D-Bus interface, mpv over its IPC socket), and
the accounting of a process tree (CPU time, PSS, RSS, per-thread CPU).

Imported by bench/bench_first_sound, bench/bench_cpu and bench/bench_memory;
runs under Debian's /usr/bin/python3 (AT-SPI bindings).
"""
import ctypes
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from harness.desktop import Desktop
from harness.servers import STATION_A, STATION_B, WALK_STATION, ToneServers
from harness.sound import SinkRecorder
from harness.titles import MAIN_TITLE as TITLE
from harness.waiting import wait_for

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def median_spread(values):
    """'median (min-max)' of a list of numbers, for the detail lines."""
    if not values:
        return "none"
    return "%.0f (%.0f-%.0f)" % (statistics.median(values), min(values), max(values))


def detail(text):
    print(text, file=sys.stderr, flush=True)


def bench_line(figure, ours, peer=None, goal="-", digits=0):
    form = "%%.%df" % digits
    ratio = "%.2f" % (ours / peer) if peer else "-"
    print("BENCH\t%s\t%s\t%s\t%s\t%s" % (figure, form % ours, form % peer if peer is not None else "-",
                                         ratio, goal), flush=True)


# -- input -------------------------------------------------------------------------

class XInput:
    """Mouse and keys through the XTest extension, straight from this process."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xt = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.xt.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def _sync(self):
        self.x.XSync(self.display, 0)
        return time.monotonic()

    def move(self, xy):
        self.xt.XTestFakeMotionEvent(self.display, -1, xy[0], xy[1], 0)
        self._sync()
        time.sleep(0.02)

    def button(self, pressed):
        self.xt.XTestFakeButtonEvent(self.display, 1, 1 if pressed else 0, 0)
        return self._sync()

    def click(self, xy):
        self.move(xy)
        self.button(True)
        time.sleep(0.04)
        self.button(False)

    def double_click(self, xy, gap=0.05):
        """A listener's double click: press, 40 ms, release, `gap`, press (the
        time of this second press is returned), 40 ms, release."""
        self.move(xy)
        self.button(True)
        time.sleep(0.04)
        self.button(False)
        time.sleep(gap)
        second = self.button(True)
        time.sleep(0.04)
        self.button(False)
        return second

    def key(self, name):
        """Presses and releases a key; returns the time of the press."""
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
        self.xt.XTestFakeKeyEvent(self.display, code, 1, 0)
        pressed = self._sync()
        self.xt.XTestFakeKeyEvent(self.display, code, 0, 0)
        self._sync()
        return pressed


# -- process trees ------------------------------------------------------------------


def _stat_fields(path):
    with open(path) as f:
        text = f.read()
    # The command name may hold spaces and parentheses: split after the last ')'.
    return text[text.rindex(")") + 2:].split()


def tree_pids(root):
    """root and all its descendants."""
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                children.setdefault(int(_stat_fields("/proc/%s/stat" % name)[1]), []).append(int(name))
            except (OSError, ValueError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_reading(pids):
    """{(pid, tid): (process name, thread name, CPU seconds)} of the
    processes' live threads, from each thread's schedstat (nanoseconds: the
    10 ms clock ticks of /proc/PID/stat cannot tell 0.05 % of a core from
    0.03 % in a minute)."""
    found = {}
    for pid in pids:
        try:
            with open("/proc/%d/comm" % pid) as f:
                process = f.read().strip()
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                    thread = f.read().strip()
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    found[(pid, tid)] = (process, thread, int(f.read().split()[0]) / 1e9)
            except (OSError, ValueError, IndexError):
                pass
    return found


def thread_cpu_between(before, after):
    """{(process name, thread name): CPU seconds} used between two readings,
    thread by thread: a thread that began meanwhile counts whole, one that
    ended takes with it only what it used since the first reading (a web
    engine's pool threads come and go)."""
    used = {}
    for key, (process, thread, seconds) in after.items():
        earlier = before.get(key)
        used[(process, thread)] = used.get((process, thread), 0) + seconds - (earlier[2] if earlier else 0)
    return used


def cpu_between(before, after):
    """CPU seconds used between two readings of cpu_reading."""
    return sum(thread_cpu_between(before, after).values())


def memory_kib(pids, *fields):
    """Sum of /proc/PID/smaps_rollup fields ("Pss_Anon", "Rss") over the processes."""
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    name, _, value = line.partition(":")
                    if name in fields:
                        total += int(value.split()[0])
        except OSError:
            pass
    return total


# PSS of memory that is ours: the file pages of the libraries are shared with
# every other program that maps them, and their share moves as those start
# and end (other instances, other work on the machine).
OWN_PSS = ("Pss_Anon", "Pss_Shmem")


def cpu_percent(root, seconds):
    """Percent of one core the tree of `root` used over `seconds`."""
    before, started = cpu_reading(tree_pids(root)), time.monotonic()
    time.sleep(seconds)
    return 100.0 * cpu_between(before, cpu_reading(tree_pids(root))) / (time.monotonic() - started)


# -- the session -----------------------------------------------------------------------

class Session:
    """A desktop, the servers and the sink's recorder, for one benchmark run."""

    def __init__(self, news=ToneServers.NEWS, low_latency=True):
        self.low_latency = low_latency
        self.workdir = tempfile.mkdtemp(prefix="kavora-bench-")
        self.log = open(os.path.join(self.workdir, "log.txt"), "w")
        self.desktop = Desktop(self.workdir, log=self.log)
        self.servers = ToneServers(self.workdir, self.log, news)

    def __enter__(self):
        self.desktop.start()
        try:
            os.environ.update({k: v for k, v in self.desktop.environ().items() if v is not None})
            self.servers.__enter__()
            self.sink = SinkRecorder(self.desktop, self.low_latency)
            self.input = XInput(self.desktop.env["DISPLAY"])
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.servers.__exit__()
        self.desktop.stop()
        self.log.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


class Ours:
    """Our program on the session's desktop, read through AT-SPI; or, given
    `layout` (an Ours seen before), placed by that one's positions without
    asking the accessibility bus, which is then left off for this one."""

    def __init__(self, session, extra_env=None, layout=None):
        from harness.accessibility import find_application, wait_for_window
        from harness.waiting import wait_for
        self.session = session
        binary = os.environ.get("KAVORA_BINARY", os.path.join(REPO, "build", "kavora-radio"))
        temp = tempfile.mkdtemp(prefix="temp-", dir=session.workdir)
        env = {"KAVORA_DIRECTORY_URL": session.servers.base_url, "TEMP": temp, "QT_QPA_PLATFORM": "xcb",
               "HOME": session.workdir}
        if layout:
            env.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None, "QT_ACCESSIBILITY": None})
        env.update(extra_env or {})
        self.proc = session.desktop.spawn([binary], env=session.desktop.environ(env))
        if layout:
            self.window = session.desktop.find_window(TITLE, 30)
            if not self.window:
                raise RuntimeError("our window did not appear")
            time.sleep(1)  # the list fills after the window shows
            self.rows, self.play_xy, self.stop_xy = layout.rows, layout.play_xy, layout.stop_xy
            return
        tree = find_application(self.proc.pid, 30)
        self.window = tree and wait_for_window(session.desktop, tree, TITLE, 30, lambda text: None)
        if not self.window:
            raise RuntimeError("our window did not appear")
        self.rows = {}
        for name in (STATION_A, STATION_B, WALK_STATION % 1):
            row = wait_for(lambda: tree.find(role="table cell", name=name), 10)
            if not row:
                raise RuntimeError("the row %s did not appear" % name)
            self.rows[name] = row.center()
        self.play_xy = tree.find(role="push button", name="Play").center()
        self.stop_xy = tree.find(role="push button", name="Stop").center()

    @property
    def pid(self):
        return self.proc.pid

    def stop(self):
        self.session.input.click(self.stop_xy)

    def close(self):
        self.session.desktop.close_window(self.window)
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            pass


class MpvPeer:
    """mpv running idle with its engine loaded, told what to play over IPC."""

    def __init__(self, session, options=()):
        self.socket_path = os.path.join(session.workdir, "mpv-%d.sock" % id(self))
        self.proc = session.desktop.spawn(["mpv", "--no-config", "--idle=yes", "--no-video", "--ao=pulse",
                                           "--no-terminal", "--input-ipc-server=" + self.socket_path]
                                          + list(options))
        wait_for(lambda: os.path.exists(self.socket_path), 10, 0.02, fail="mpv did not start")
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(self.socket_path)
        threading.Thread(target=self._drain, daemon=True).start()

    @property
    def pid(self):
        return self.proc.pid

    def play(self, url):
        return self.command("loadfile", url)

    def stop(self):
        return self.command("stop")

    def command(self, *words):
        """Sends one command; the time it was sent."""
        self.sock.sendall((json.dumps({"command": list(words)}) + "\n").encode())
        return time.monotonic()

    def close(self):
        self.command("quit")
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def _drain(self):
        # mpv writes a reply to every command and an event for every change
        # of state; a socket nobody reads fills up, and mpv then stops taking
        # commands.
        try:
            while self.sock.recv(65536):
                pass
        except OSError:
            pass


class GoodvibesPeer:
    """Goodvibes with its window, told what to play over its own D-Bus
    interface (as its command-line client does, without starting one)."""

    def __init__(self, session, urls):
        from gi.repository import Gio, GLib
        self.GLib = GLib
        home = os.path.join(session.workdir, "goodvibes")
        os.makedirs(home)
        env = session.desktop.environ({"HOME": home, "GSETTINGS_BACKEND": "memory",
                                       "XDG_CONFIG_HOME": os.path.join(home, "config"),
                                       "XDG_DATA_HOME": os.path.join(home, "data")})
        self.proc = session.desktop.spawn(["goodvibes"], env=env)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        started = time.monotonic()

        def player():
            try:
                # Not started by the bus: the one we started is the one measured.
                proxy = Gio.DBusProxy.new_sync(self.bus, Gio.DBusProxyFlags.DO_NOT_AUTO_START, None,
                                               "io.gitlab.Goodvibes", "/io/gitlab/Goodvibes",
                                               "io.gitlab.Goodvibes.Player", None)
                return proxy if proxy.get_name_owner() else None
            except GLib.Error:
                return None
        self.player = wait_for(player, 20, 0.1, fail="Goodvibes did not come up on the bus")
        if self.proc.poll() is not None:
            raise RuntimeError("Goodvibes ended at start")
        stations = Gio.DBusProxy.new_sync(self.bus, Gio.DBusProxyFlags.DO_NOT_AUTO_START, None,
                                          "io.gitlab.Goodvibes", "/io/gitlab/Goodvibes",
                                          "io.gitlab.Goodvibes.Stations", None)
        def added(i, url):
            try:
                stations.call_sync("Add", GLib.Variant("(ssss)", (url, "Bench %d" % i, "last", "")),
                                   Gio.DBusCallFlags.NONE, 5000, None)
                return True
            except GLib.Error:
                return False
        for i, url in enumerate(urls):
            # Its interfaces come up one after the other: the list may lag behind the player.
            # Within the 20 s that the player had.
            wait_for(lambda: added(i, url), max(0.0, started + 20 - time.monotonic()), 0.1,
                     fail="Goodvibes did not take the station %s" % url)
        # Goodvibes keeps its volume; ours starts at 50 of 100.
        self.player.call_sync("org.freedesktop.DBus.Properties.Set",
                              GLib.Variant("(ssv)", ("io.gitlab.Goodvibes.Player", "Volume",
                                                     GLib.Variant("u", 50))), 0, 5000, None)

    @property
    def pid(self):
        return self.proc.pid

    def play(self, url):
        started = time.monotonic()
        self.player.call_sync("Play", self.GLib.Variant("(s)", (url,)), 0, 5000, None)
        return started

    def stop(self):
        self.player.call_sync("Stop", None, 0, 5000, None)
