"""What the listener benchmarks share: a private desktop with a null sink, a
directory server and icecast on 127.0.0.1, a recorder of the sink that stamps
every block it reads with the clock, input sent straight to the X server
(XTest, no helper process between the stamp and the event), our program and
the peers (Goodvibes over its D-Bus interface, mpv over its IPC socket), and
the accounting of a process tree (CPU time, PSS, RSS, per-thread CPU).

Imported by bench/bench_first_sound, bench/bench_cpu and bench/bench_memory;
runs under Debian's /usr/bin/python3 (AT-SPI bindings).
"""
import array
import audioop
import ctypes
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from harness.desktop import Desktop
from harness.servers import DEMO_SITE, Servers
from harness.titles import MAIN_TITLE as TITLE

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RATE = 44100
# Two stations a switch can tell apart by ear: zero crossings per 10 ms.
TONE_A, TONE_B = 440, 880
STATION_A, STATION_B = "Stanica A", "Stanica B"
# Rows a keyboard walk crosses: each its own address on one mount, so that
# no two rows are the same station.
WALK_ROWS = 50
WALK_STATION = "Stanica %02d"
SILENT_RMS = 30  # per 2 ms; the null sink gives exact zeros, a tone hundreds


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


# -- servers -------------------------------------------------------------------

class BenchServers(Servers):
    """The directory server (a static site with our list and the demo's home
    page) and icecast with the two tone stations."""

    NEWS = "Mjerenje: dvije stanice sa lokalnog servera, ton od 440 i od 880 Hz."

    def __init__(self, workdir, log, news=NEWS):
        super().__init__(workdir, [("/a.mp3", "mp3", [TONE_A]), ("/b.mp3", "mp3", [TONE_B])], log)
        self.news = news

    def __enter__(self):
        return self.start()

    def _fill_site(self):
        for name in ("index.html", "style.css"):
            shutil.copy(os.path.join(DEMO_SITE, name), self.site)
        self._write_directory()

    def url(self, mount):
        return self.icecast.url(mount)

    def walk_url(self, row):
        return self.url("/a.mp3?row=%02d" % row)

    def _write_directory(self):
        lines = ["[INFO]", "Verzija=v1.1",
                 "Info=" + self.news,
                 "Poruka=", "Visina=", "Sirina=", "", "[LINKS]",
                 "\u2022 Uputstvo=%suputstvo.html" % self.base_url, "", "[Kavora]", "\u00a4 Mjerenje=",
                 "%s=%s|MP3 128" % (STATION_A, self.url("/a.mp3")),
                 "%s=%s|MP3 128" % (STATION_B, self.url("/b.mp3"))]
        lines += ["%s=%s" % (WALK_STATION % row, self.walk_url(row)) for row in range(1, WALK_ROWS + 1)]
        for region in ("BiH", "CG", "CRO", "MK", "SLO", "SRB", "OSTALI"):
            lines += ["", "[%s]" % region]
        with open(os.path.join(self.site, "lista.txt"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1250"))

    def watch_listeners(self):
        """Starts counting the connections to the stream server, polled every
        5 ms from the kernel's table (the server itself logs a listener only
        once it has sent its headers, and one closed sooner not at all);
        returns a function that stops and answers the new connections seen."""
        before, seen, stop = self._connections(), set(), threading.Event()

        def poll():
            while not stop.is_set():
                seen.update(self._connections())
                time.sleep(0.005)
        thread = threading.Thread(target=poll, daemon=True)
        thread.start()

        def done():
            stop.set()
            thread.join()
            return len(seen - before)
        return done

    def _connections(self):
        table = subprocess.run(["ss", "-tnH", "state", "established", "dport", "= :%d" % self.icecast.port],
                               capture_output=True, text=True).stdout
        return {line.split()[-2] for line in table.splitlines() if line.strip()}

    def station_requests(self):
        """(path, bytes sent) of every listener the stream server has let go."""
        path = os.path.join(self.icecast.folder, "log", "access.log")
        found = []
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                for line in f:
                    m = re.search(r'"GET (\S+) [^"]*" \d+ (\d+)', line)
                    if m:
                        found.append((m.group(1), int(m.group(2))))
        return found


# -- the sink --------------------------------------------------------------------

class SinkRecorder:
    """Records the null sink's monitor (mono, 16 bit) in a thread; every block
    read is stamped with time.monotonic(), so each sample has a time."""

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
        if not self._wait(lambda: len(self.stamps) > (20 if low_latency else 0), 10):
            raise RuntimeError("the sink's recorder delivers nothing")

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

    @staticmethod
    def _wait(probe, timeout):
        deadline = time.monotonic() + timeout
        while not probe():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.005)
        return True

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

    def windows(self, start, end):
        """(index, rms, zero crossings) per 2 ms from sample start to end."""
        with self.lock:
            data = self.samples[start:end].tobytes()
        step = self.WINDOW * 2
        return [(start + i // 2, audioop.rms(data[i:i + step], 2), audioop.cross(data[i:i + step], 2))
                for i in range(0, len(data) - step + 1, step)]

    def now_index(self):
        with self.lock:
            return len(self.samples)

    def wait_heard(self, since, timeout, tone=None):
        """The time (monotonic) of the first sound after `since` (of `tone`,
        when given, held for 20 ms); None after `timeout` seconds."""
        start = self.index_at(since)
        deadline = time.monotonic() + timeout
        checked = start
        run = []
        while time.monotonic() < deadline:
            end = self.now_index()
            for window in self.windows(checked, end):
                checked = window[0] + self.WINDOW
                if window[1] <= SILENT_RMS:
                    run = []
                    continue
                if tone is None:
                    return self.time_of(window[0])
                run.append(window)
                if len(run) >= 10:
                    if abs(tone_of(run) - tone) < tone * 0.15:
                        return self.time_of(run[0][0])
                    run.pop(0)
            time.sleep(0.005)
        return None

    def wait_quiet(self, seconds, timeout):
        """Waits until the sink has been silent for `seconds`."""
        deadline = time.monotonic() + timeout
        need = int(seconds * RATE / self.WINDOW)
        while time.monotonic() < deadline:
            end = self.now_index()
            recent = self.windows(max(0, end - need * self.WINDOW), end)
            if len(recent) >= need and all(w[1] <= SILENT_RMS for w in recent):
                return True
            time.sleep(0.05)
        return False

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

    def __init__(self, news=BenchServers.NEWS, low_latency=True):
        self.low_latency = low_latency
        self.workdir = tempfile.mkdtemp(prefix="kavora-bench-")
        self.log = open(os.path.join(self.workdir, "log.txt"), "w")
        self.desktop = Desktop(self.workdir, log=self.log)
        self.servers = BenchServers(self.workdir, self.log, news)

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
        from harness.accessibility import find_application, wait_for, wait_for_window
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
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket_path):
            if time.monotonic() > deadline:
                raise RuntimeError("mpv did not start")
            time.sleep(0.02)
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
        self.player = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                # Not started by the bus: the one we started is the one measured.
                proxy = Gio.DBusProxy.new_sync(self.bus, Gio.DBusProxyFlags.DO_NOT_AUTO_START, None,
                                               "io.gitlab.Goodvibes", "/io/gitlab/Goodvibes",
                                               "io.gitlab.Goodvibes.Player", None)
                if proxy.get_name_owner():
                    self.player = proxy
                    break
            except GLib.Error:
                pass
            time.sleep(0.1)
        if not self.player:
            raise RuntimeError("Goodvibes did not come up on the bus")
        if self.proc.poll() is not None:
            raise RuntimeError("Goodvibes ended at start")
        stations = Gio.DBusProxy.new_sync(self.bus, Gio.DBusProxyFlags.DO_NOT_AUTO_START, None,
                                          "io.gitlab.Goodvibes", "/io/gitlab/Goodvibes",
                                          "io.gitlab.Goodvibes.Stations", None)
        for i, url in enumerate(urls):
            # Its interfaces come up one after the other: the list may lag behind the player.
            while True:
                try:
                    stations.call_sync("Add", GLib.Variant("(ssss)", (url, "Bench %d" % i, "last", "")),
                                       Gio.DBusCallFlags.NONE, 5000, None)
                    break
                except GLib.Error:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.1)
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
