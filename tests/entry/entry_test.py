#!/usr/bin/python3
"""The program started from outside, as a desktop or a terminal starts it.

  entry_test.py --binary PATH CASE

CASE is one of:
  no-display       no display to open, or one that does not answer: one line
                   on standard error and status 1, not Qt's abort
  one-instance     a second start while one runs, over the session bus and,
                   with no bus, over the local socket: it raises the first's
                   window and ends with status 0; no second window, no second
                   download, no second bus name
  no-options       Qt's own options (-reverse, -qwindowgeometry) change
                   nothing: the window is laid out left to right, sized and
                   centred as ever; one line on standard error points to the
                   manual page
  startup-feedback a directory server that never answers: the loading window
                   is on the screen while the download waits (a second start
                   meanwhile hands over), and gives way to the window when the
                   download's time limit has passed

Every check prints PASS or FAIL; the status is 1 when any check failed.
"""
import argparse
import http.server
import os
import re
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
from e2e_test import Checks  # noqa: E402  (it brings demo/ onto the path)
from desktop import end_group  # noqa: E402

MAIN_TITLE = "Kavora Radio v1.1"
SPLASH_TITLE = "Kavora Radio - ucitavanje"
DIRECTORY = b"[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio Ton=http://127.0.0.1:9/ton.mp3\r\n"
PAGE = b"<html><body style='background:#2f2f2f'></body></html>"


class DirectoryServer:
    """The directory server on 127.0.0.1: lista.txt and a home page, or, with
    never_answer, a server that takes each request and never answers. Counts
    the requests for lista.txt."""

    def __init__(self, never_answer=False):
        self.directory_requests = 0
        self.stop = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.endswith("/lista.txt"):
                    outer.directory_requests += 1
                if never_answer:
                    outer.stop.wait()
                    return
                body = DIRECTORY if self.path.endswith("/lista.txt") else PAGE
                self.send_response(200)
                self.send_header("Content-Type", "text/plain" if body is DIRECTORY else "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.stop.set()
        self.server.shutdown()
        self.server.server_close()


def start_with_address_line(cmd, what, **kw):
    """Starts cmd, which writes one line (its address) to the pipe it is given
    as fd 1; returns (process, line)."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen([c.replace("{fd}", str(write_fd)) for c in cmd], pass_fds=(write_fd,),
                            start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    os.close(write_fd)
    data = b""
    deadline = time.monotonic() + 15
    os.set_blocking(read_fd, False)
    while b"\n" not in data and time.monotonic() < deadline and proc.poll() is None:
        try:
            chunk = os.read(read_fd, 256)
        except BlockingIOError:
            time.sleep(0.01)
            continue
        if not chunk:
            break
        data += chunk
    os.close(read_fd)
    if b"\n" not in data:
        end_group(proc)
        raise RuntimeError("%s did not start" % what)
    return proc, data.split(b"\n", 1)[0].decode().strip()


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


def start_display(attempts=5):
    """Xvfb on a display it picks itself: (process, number). It never resets:
    a client of another test that lost the race for the same number may come
    and go on it, and a reset at that moment turns our program away."""
    for _ in range(attempts):
        xvfb, number = start_with_address_line(
            ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x800x24"], "Xvfb")
        if holds_display(xvfb.pid, number):
            return xvfb, number
        end_group(xvfb)
    raise RuntimeError("no Xvfb got a display of its own")


class Session:
    """A private X display (Xvfb on a display it picks itself), optionally a
    private session bus, a runtime folder and a scratch TEMP."""

    def __init__(self, work, bus=True):
        self.work = work
        self.procs = []
        self.runtime = os.path.join(work, "runtime")
        self.temp = os.path.join(work, "temp")
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.temp)
        xvfb, number = start_display()
        self.procs.append(xvfb)
        self.display = ":" + number
        self.bus = None
        if bus:
            daemon, self.bus = start_with_address_line(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"], "dbus-daemon")
            self.procs.append(daemon)

    def close(self):
        for proc in reversed(self.procs):
            end_group(proc)

    def environ(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", TEMP=self.temp, HOME=self.work,
                   XDG_RUNTIME_DIR=self.runtime, no_proxy="127.0.0.1",
                   DBUS_SESSION_BUS_ADDRESS=self.bus or "unix:path=/nonexistent/kavora-no-bus")
        env.update(extra)
        return env

    def run(self, *cmd, **env):
        return subprocess.run(list(cmd), env=self.environ(**env), capture_output=True, text=True, timeout=20)

    def visible(self, title):
        """Ids of the visible windows titled exactly `title`."""
        found = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        return [int(w) for w in found.stdout.split()]

    def stacking(self):
        """Top-level window ids, top first."""
        tree = self.run("xwininfo", "-root", "-children").stdout
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", tree, re.M)]

    def wait_for(self, probe, timeout, interval=0.05):
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value or time.monotonic() >= deadline:
                return value
            time.sleep(interval)

    def bus_names(self):
        reply = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
        return re.findall(r'string "([^"]+)"', reply.stdout)


def allow_core_files():
    """In the child: an abort leaves its core file in the working folder (where the
    system's core pattern puts it there), so that its absence means something."""
    import resource
    hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def case_no_display(binary, checks):
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    cases = [
        ("no DISPLAY, no WAYLAND_DISPLAY", {}),
        ("DISPLAY that nobody serves", {"DISPLAY": ":kavora-nowhere"}),
    ]
    for name, extra in cases:
        with tempfile.TemporaryDirectory() as temp:
            env = dict(base, TEMP=temp, HOME=temp, KAVORA_DIRECTORY_URL="http://127.0.0.1:9/", **extra)
            done = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=30, cwd=temp,
                                  preexec_fn=allow_core_files)
            lines = done.stderr.splitlines()
            checks.check("%s: status 1" % name, done.returncode == 1, "status %d" % done.returncode)
            checks.check("%s: one line on standard error" % name,
                         len(lines) == 1 and lines[0].startswith("kavora-radio: "), repr(done.stderr[-500:]))
            checks.check("%s: nothing written, no core file" % name, os.listdir(temp) == [], os.listdir(temp))


def case_one_instance(binary, checks, bus):
    how = "session bus" if bus else "local socket"
    work = tempfile.mkdtemp(prefix="kavora-entry-")
    server = DirectoryServer()
    session = Session(work, bus=bus)
    first = None
    log = open(os.path.join(work, "first.log"), "w")
    try:
        env = session.environ(KAVORA_DIRECTORY_URL=server.url)
        # KAVORA_DEBUG: the log says why, should the first start fail.
        first = subprocess.Popen([binary], env=dict(env, KAVORA_DEBUG="1"), stdout=log, stderr=log,
                                 start_new_session=True)
        windows = session.wait_for(lambda: session.visible(MAIN_TITLE), 30)
        if not checks.check("%s: the first start shows its window" % how, len(windows) == 1, windows):
            return
        window = windows[0]
        # Something else in front of it, as when the listener went on with other work.
        cover = subprocess.Popen(["xmessage", "-geometry", "900x600+100+50", "in front"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        session.procs.append(cover)
        covered = session.wait_for(lambda: session.stacking() and session.stacking()[0] != window, 10)
        checks.check("%s: another window is in front of it" % how, bool(covered))

        started = time.monotonic()
        second = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=30)
        took = time.monotonic() - started
        print("second start ended after %.3f s" % took, flush=True)
        checks.check("%s: the second start ends with status 0" % how, second.returncode == 0,
                     "status %d: %s" % (second.returncode, second.stderr[-300:]))
        raised = session.wait_for(lambda: session.stacking()[:1] == [window], 5)
        checks.check("%s: the first's window is raised in front" % how, bool(raised),
                     "stacking %s, window %d" % (session.stacking()[:3], window))
        checks.check("%s: still one main window" % how, len(session.visible(MAIN_TITLE)) == 1)
        checks.check("%s: lista.txt fetched once" % how, server.directory_requests == 1,
                     "%d requests" % server.directory_requests)
        checks.check("%s: the first goes on running" % how, first.poll() is None)
        if bus:  # the media controls' name when they are built in; never a second one
            names = [n for n in session.bus_names() if "kavora" in n]
            checks.check("session bus: one name of ours on the bus", len(names) == 1, names)
    finally:
        end_group(first)
        session.close()
        server.close()
        log.close()
        if checks.failed:
            print(open(log.name, errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)


def case_startup_feedback(binary, checks):
    work = tempfile.mkdtemp(prefix="kavora-entry-")
    server = DirectoryServer(never_answer=True)
    session = Session(work)
    program = None
    # The copy of an earlier start: with it the window follows the failed download without a notice.
    with open(os.path.join(session.temp, "lista.dat"), "wb") as f:
        f.write(DIRECTORY)
    try:
        env = session.environ(KAVORA_DIRECTORY_URL=server.url)
        program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        started = time.monotonic()
        splash = session.wait_for(lambda: session.visible(SPLASH_TITLE), 10, 0.01)
        print("loading window seen after %.3f s" % (time.monotonic() - started), flush=True)
        if not checks.check("the loading window is on the screen", len(splash) == 1, splash):
            return
        checks.check("the download has begun", bool(session.wait_for(lambda: server.directory_requests, 5)))
        # A second start while the first still waits for its download hands over too.
        second = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=30)
        checks.check("a second start meanwhile ends with status 0", second.returncode == 0,
                     "status %d" % second.returncode)
        checks.check("and neither downloads nor shows a loading window of its own",
                     server.directory_requests == 1 and session.visible(SPLASH_TITLE) == splash,
                     "%d requests" % server.directory_requests)
        time.sleep(max(0.0, started + 5 - time.monotonic()))
        checks.check("five seconds on, the download still waits under the loading window",
                     session.visible(SPLASH_TITLE) == splash and not session.visible(MAIN_TITLE))
        window = session.wait_for(lambda: session.visible(MAIN_TITLE), 40, 0.2)
        waited = time.monotonic() - started
        checks.check("the window comes when the download gives up", len(window) == 1)
        checks.check("not before the download's 10 s limit", waited >= 9.5, "%.1f s" % waited)
        checks.check("the loading window is gone with it", not session.visible(SPLASH_TITLE))
    finally:
        end_group(program)
        session.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


def case_no_options(binary, checks):
    cases = [
        ("-reverse", ["-reverse"]),
        ("-qwindowgeometry", ["-qwindowgeometry", "400x300+10+20"]),
    ]
    for name, words in cases:
        work = tempfile.mkdtemp(prefix="kavora-entry-")
        server = DirectoryServer()
        session = Session(work)
        program = None
        err = open(os.path.join(work, "stderr.txt"), "w+")
        try:
            program = subprocess.Popen([binary] + words, env=session.environ(KAVORA_DIRECTORY_URL=server.url),
                                       stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
            windows = session.wait_for(lambda: session.visible(MAIN_TITLE), 30)
            if not checks.check("%s: the window is shown" % name, len(windows) == 1, windows):
                continue
            info = session.run("xwininfo", "-id", str(windows[0])).stdout
            value = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
            size = (value("Width"), value("Height"))
            place = (value("Absolute upper-left X"), value("Absolute upper-left Y"))
            checks.check("%s: the window keeps its size" % name, size == (756, 492), repr(size))
            checks.check("%s: and is centred on the 1280 x 800 screen" % name,
                         abs(place[0] - (1280 - 756) // 2) <= 2 and abs(place[1] - (800 - 492) // 2) <= 2, repr(place))
            # Laid out left to right: the dark station list on the left, the page on the right.
            shot = os.path.join(work, "window.png")
            session.run("import", "-window", str(windows[0]), shot)
            pixel = lambda x, y: session.run("convert", shot, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:").stdout
            checks.check("%s: the station list is on the left" % name,
                         pixel(80, 400) in ("srgb(26,26,26)", "rgb(26,26,26)") and pixel(676, 400) != pixel(80, 400),
                         "%s at the left, %s at the right" % (pixel(80, 400), pixel(676, 400)))
            err.seek(0)
            lines = [line for line in err.read().splitlines() if line.startswith("kavora-radio:")]
            checks.check("%s: one line says the words were ignored, naming the manual page" % name,
                         len(lines) == 1 and "man kavora-radio" in lines[0], repr(lines))
        finally:
            end_group(program)
            session.close()
            server.close()
            err.close()
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("case", choices=["no-display", "one-instance", "no-options", "startup-feedback"])
    args = ap.parse_args()
    checks = Checks()
    binary = os.path.abspath(args.binary)
    if args.case == "no-display":
        case_no_display(binary, checks)
    elif args.case == "one-instance":
        case_one_instance(binary, checks, bus=True)
        case_one_instance(binary, checks, bus=False)
    elif args.case == "no-options":
        case_no_options(binary, checks)
    else:
        case_startup_feedback(binary, checks)
    print("%d check(s) failed" % len(checks.failed) if checks.failed else "all checks passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
