"""A private desktop for running the player from outside: an X display
(Xvfb), a session bus with the accessibility bus, a PulseAudio daemon whose
only output is a null sink, and the tools to act on the window (xdotool) and
read it (AT-SPI, xwininfo).

Every process is started in a session of its own and ended through its own
process id (its process group, so what a bus daemon spawned goes with it).
"""
import ctypes
import os
import re
import subprocess

from harness.processes import end_group, start_with_address_line
from harness.waiting import wait_for


def holds_display(pid, number):
    """Whether process pid listens on the display's abstract socket, the one
    clients try first. Two Xvfb started at the same instant with -displayfd can
    both report one number; only one of them holds this socket."""
    wanted = "@/tmp/.X11-unix/X%s" % number
    try:
        held = {os.readlink("/proc/%d/fd/%s" % (pid, fd)) for fd in os.listdir("/proc/%d/fd" % pid)}
        with open("/proc/net/unix") as table:
            return any(line.split()[-1] == wanted and "socket:[%s]" % line.split()[6] in held
                       for line in table if len(line.split()) >= 8)
    except OSError:
        return False


def start_display(width=1280, height=800, attempts=5, stderr=subprocess.DEVNULL):
    """Xvfb on a display it picks itself (-displayfd): (process, ":N"). It
    never resets: a client of another test that lost the race for the same
    number may come and go on it, and a reset at that moment turns ours away."""
    for _ in range(attempts):
        xvfb, number = start_with_address_line(
            ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset", "-screen", "0",
             "%dx%dx24" % (width, height)], "Xvfb", stderr=stderr)
        if holds_display(xvfb.pid, number):
            return xvfb, ":" + number
        end_group(xvfb)
    raise RuntimeError("no Xvfb got a display of its own")


class Desktop:
    """Xvfb + session bus + accessibility bus + a null-sink sound server."""

    WIDTH, HEIGHT = 1280, 800

    def __init__(self, workdir, log=None, accessibility=True, sound=True):
        self.workdir = workdir
        self.log = log or open(os.devnull, "w")
        self.accessibility = accessibility
        self.sound = sound
        self.runtime = os.path.join(workdir, "runtime")
        self.procs = []
        self.env = {}

    def spawn(self, cmd, env=None, **kw):
        """Starts cmd in a session of its own; stop() ends it with this desktop."""
        proc = subprocess.Popen(cmd, env=env or self.environ(), start_new_session=True,
                                stdout=kw.pop("stdout", self.log), stderr=self.log, **kw)
        self.procs.append(proc)
        return proc

    def environ(self, extra=None):
        env = dict(os.environ)
        env.update(self.env)
        env.update(extra or {})
        return {k: v for k, v in env.items() if v is not None}

    def start(self):
        try:
            os.makedirs(self.runtime, mode=0o700, exist_ok=True)
            self.env["XDG_RUNTIME_DIR"] = self.runtime
            self._start_x()
            if self.accessibility:
                self._start_buses()
            if self.sound:
                self._start_sound()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        for proc in reversed(self.procs):
            end_group(proc)
        self.procs = []

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- parts ---------------------------------------------------------------
    def _start_x(self):
        xvfb, self.env["DISPLAY"] = start_display(self.WIDTH, self.HEIGHT, stderr=self.log)
        self.procs.append(xvfb)
        self.env["WAYLAND_DISPLAY"] = None  # the program must not pick another display

    def _start_buses(self):
        daemon, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_with_address_line(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"],
            "dbus-daemon", env=self.environ(), stderr=self.log)
        self.procs.append(daemon)
        # Asking for the accessibility bus starts it, as a child of our session bus.
        wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.environ(), capture_output=True).returncode == 0,
                 10, 0.05, fail="the accessibility bus did not start")
        self.env["QT_ACCESSIBILITY"] = "1"
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["NO_AT_BRIDGE"] = "0"

    def _start_sound(self):
        pulse_dir = os.path.join(self.runtime, "pulse")
        os.makedirs(pulse_dir, mode=0o700, exist_ok=True)
        socket_path = os.path.join(pulse_dir, "native")
        env = self.environ({"PULSE_RUNTIME_PATH": pulse_dir, "PULSE_STATE_PATH": pulse_dir,
                            "HOME": self.workdir})
        self.spawn(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                     "-n", "--use-pid-file=no", "--disable-shm",
                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_path,
                     "--load=module-null-sink sink_name=kavora_out rate=44100 channels=2",
                     "--load=module-always-sink"], env=env)
        self.env["PULSE_SERVER"] = "unix:" + socket_path
        self.env["PULSE_SINK"] = "kavora_out"
        wait_for(lambda: subprocess.run(["pactl", "info"], env=self.environ(), capture_output=True).returncode == 0,
                 10, 0.05, fail="pulseaudio did not start")

    # -- sound ---------------------------------------------------------------
    def record_sink(self, path, rate=44100, latency_msec=50):
        """Starts one recorder of the sink's monitor (mono, 16 bit) into path."""
        out = open(path, "wb")
        proc = self.spawn(["parec", "-d", "kavora_out.monitor", "--format=s16le",
                            "--rate=%d" % rate, "--channels=1", "--raw",
                            "--latency-msec=%d" % latency_msec],
                           stdout=out)
        out.close()
        return proc

    # -- acting on windows ---------------------------------------------------
    def run(self, *cmd, check=True):
        return subprocess.run(list(cmd), env=self.environ(), capture_output=True, text=True,
                              check=check, timeout=20)

    def find_window(self, title, timeout):
        """The id of the first visible window titled exactly `title`, or None."""
        def first():
            ids = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title),
                           check=False).stdout.split()
            return int(ids[0]) if ids else None
        return wait_for(first, timeout, 0.1)

    def window_geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        info = self.run("xwininfo", "-id", str(window)).stdout
        value = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def click(self, x, y, double=False):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y))
        self.run("xdotool", "click", "--repeat", "2" if double else "1", "--delay", "80", "1")

    def screenshot(self, path):
        self.run("import", "-display", self.env["DISPLAY"], "-window", "root", path)

    def close_window(self, window):
        """Asks the window to close the way a window manager's close button does."""
        send_delete_window(self.env["DISPLAY"], window)


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW: there is no window manager under Xvfb to do it."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open display " + display_name)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)
