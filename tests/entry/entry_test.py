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
  close-loading    a directory server that dribbles: closing the loading
                   window (the window manager's close, Ctrl+Q) while the body
                   comes ends the program with status 0, no window or message
                   box shown, the local copy byte for byte as it was

  unanswered       a start that finds the name held by something that does not
                   answer (another program on the bus, a stopped player on the
                   bus or the socket) opens a window of its own; the stopped
                   player's scratch folder stays
  socket-flood     silent peers up to the first start's descriptor limit: its
                   listener survives and the next start still hands over
  end-by-signal    SIGTERM, SIGINT and SIGHUP during playback close the window
                   as a close does (stream stopped, scratch folder removed,
                   status 0); a killed run's scratch folder goes at the next
                   start; SIGTERM during the start-up ends it without a window
  box-signal       SIGTERM, SIGHUP or SIGINT while a start-up box waits for OK
                   (the server's message, the version notice, an error box)
                   closes it and ends the program with status 0, no window
                   shown, the local copy byte for byte the server's

Every check prints PASS or FAIL; the status is 1 when any check failed.
"""
import argparse
import glob
import os
import re
import resource
import signal
import socket
import shutil
import subprocess
import sys
import tempfile
import time

from harness.checks import Checks
from harness.desktop import Desktop, send_delete_window
from harness.processes import end_group
from harness.servers import SMALL_DIRECTORY as DIRECTORY, DirectoryServer
from harness.session import Session
from harness.streams import Icecast
from harness.titles import BOX_TITLE, MAIN_TITLE, SPLASH_TITLE
from harness.waiting import wait_for

IGNORED_WORDS = "kavora-radio: takes no arguments, ignoring them (see man kavora-radio)"
NEW_DIRECTORY = b"[INFO]\r\nVerzija=v1.1\r\n[SRB]\r\nRadio Novi=http://127.0.0.1:9/novi.mp3\r\n"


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
        windows = wait_for(lambda: session.visible(MAIN_TITLE), 30, 0.05)
        if not checks.check("%s: the first start shows its window" % how, len(windows) == 1, windows):
            return
        window = windows[0]
        # Something else in front of it, as when the listener went on with other work.
        cover = subprocess.Popen(["xmessage", "-geometry", "900x600+100+50", "in front"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        session.procs.append(cover)
        covered = wait_for(lambda: session.stacking() and session.stacking()[0] != window, 10, 0.05)
        checks.check("%s: another window is in front of it" % how, bool(covered))

        started = time.monotonic()
        second = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=30)
        took = time.monotonic() - started
        print("second start ended after %.3f s" % took, flush=True)
        checks.check("%s: the second start ends with status 0" % how, second.returncode == 0,
                     "status %d: %s" % (second.returncode, second.stderr[-300:]))
        raised = wait_for(lambda: session.stacking()[:1] == [window], 5, 0.05)
        checks.check("%s: the first's window is raised in front" % how, bool(raised),
                     "stacking %s, window %d" % (session.stacking()[:3], window))
        checks.check("%s: still one main window" % how, len(session.visible(MAIN_TITLE)) == 1)
        checks.check("%s: lista.txt fetched once" % how, server.directory_requests == 1,
                     "%d requests" % server.directory_requests)
        checks.check("%s: the first goes on running" % how, first.poll() is None)
        # Given words, a start that hands over says once that it ignores them.
        third = subprocess.run([binary, "--play", "Radio Ton"], env=env, capture_output=True, text=True, timeout=30)
        lines = [line for line in third.stderr.splitlines() if line.startswith("kavora-radio:")]
        checks.check("%s: a start given words hands over with status 0" % how, third.returncode == 0,
                     "status %d: %s" % (third.returncode, third.stderr[-300:]))
        checks.check("%s: and says in one line that it ignores them" % how, lines == [IGNORED_WORDS], repr(lines))
        checks.check("%s: still one main window after it" % how, len(session.visible(MAIN_TITLE)) == 1)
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


def case_box_signal(binary, checks):
    stations = b"[Kavora]\r\nRadio Ton=http://127.0.0.1:9/ton.mp3\r\n"
    cases = [
        ("the server's message", b"[INFO]\r\nVerzija=v1.1\r\nPoruka=Dobro dosli\r\n", signal.SIGTERM),
        ("the version notice", b"[INFO]\r\nVerzija=v1.0\r\n", signal.SIGHUP),
        ("an error box", b"[INFO]\r\nVerzija=v1.1\r\nVisina=sto\r\n", signal.SIGINT),
    ]
    for what, info, number in cases:
        name = "%s, %s" % (what, signal.Signals(number).name)
        directory = info + stations
        work = tempfile.mkdtemp(prefix="kavora-entry-")
        server = DirectoryServer(directory=directory)
        session = Session(work)
        program = None
        copy = os.path.join(session.temp, "lista.dat")
        try:
            program = subprocess.Popen([binary], env=session.environ(KAVORA_DIRECTORY_URL=server.url),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            box = wait_for(lambda: session.visible(BOX_TITLE), 30)
            if not checks.check("%s: the box is up" % name, len(box) == 1, box):
                continue
            sent = time.monotonic()
            os.kill(program.pid, number)
            try:
                status = program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                status = None
            if status is not None:
                print("%s: the program ended %.2f s after the signal" % (name, time.monotonic() - sent), flush=True)
            checks.check("%s: the program ends with status 0" % name, status == 0, "status %s" % status)
            checks.check("%s: no window was shown" % name, status is not None and not session.visible(MAIN_TITLE))
            with open(copy, "rb") as f:
                checks.check("%s: the copy is the server's, byte for byte" % name, f.read() == directory)
            checks.check("%s: nothing half-written beside it" % name, os.listdir(session.temp) == ["lista.dat"],
                         os.listdir(session.temp))
        finally:
            end_group(program)
            session.close()
            server.close()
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
        splash = wait_for(lambda: session.visible(SPLASH_TITLE), 10, 0.01)
        print("loading window seen after %.3f s" % (time.monotonic() - started), flush=True)
        if not checks.check("the loading window is on the screen", len(splash) == 1, splash):
            return
        checks.check("the download has begun", bool(wait_for(lambda: server.directory_requests, 5, 0.05)))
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
        window = wait_for(lambda: session.visible(MAIN_TITLE), 40, 0.2)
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
            windows = wait_for(lambda: session.visible(MAIN_TITLE), 30, 0.05)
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
            # A loaded machine may show the window a moment before its first paint.
            shot = os.path.join(work, "window.png")
            pixel = lambda x, y: session.run("convert", shot, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:").stdout
            seen = []

            def list_on_the_left():
                session.run("import", "-window", str(windows[0]), shot)
                seen[:] = [pixel(80, 400), pixel(676, 400)]
                return seen[0] in ("srgb(26,26,26)", "rgb(26,26,26)") and seen[1] != seen[0]

            checks.check("%s: the station list is on the left" % name, wait_for(list_on_the_left, 10, 0.2),
                         "%s at the left, %s at the right" % tuple(seen))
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
    # Words, and a standard error whose reader has already gone: the line
    # about them cannot be written, and the program starts all the same.
    work = tempfile.mkdtemp(prefix="kavora-entry-")
    server = DirectoryServer()
    session = Session(work)
    program = None
    reader, writer = os.pipe()
    os.close(reader)
    try:
        program = subprocess.Popen([binary, "-reverse"], env=session.environ(KAVORA_DIRECTORY_URL=server.url),
                                   stdout=subprocess.DEVNULL, stderr=writer, start_new_session=True)
        os.close(writer)
        writer = None
        windows = wait_for(lambda: session.visible(MAIN_TITLE) or program.poll() is not None, 30, 0.05)
        checks.check("standard error closed: the window is shown, the program runs",
                     program.poll() is None and windows, "exit status %r" % program.poll())
    finally:
        if writer is not None:
            os.close(writer)
        end_group(program)
        session.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


def case_close_loading(binary, checks):
    def close_by_window_manager(session, splash):
        send_delete_window(session.display, splash)

    def close_by_ctrl_q(session, splash):
        session.run("xdotool", "windowfocus", "--sync", str(splash))
        session.run("xdotool", "key", "--clearmodifiers", "ctrl+q")

    dribble = NEW_DIRECTORY * 1000
    for how, close in (("the window manager's close", close_by_window_manager), ("Ctrl+Q", close_by_ctrl_q)):
        work = tempfile.mkdtemp(prefix="kavora-entry-")
        server = DirectoryServer(dribble=dribble)
        session = Session(work)
        program = None
        copy = os.path.join(session.temp, "lista.dat")
        with open(copy, "wb") as f:
            f.write(DIRECTORY)
        try:
            env = session.environ(KAVORA_DIRECTORY_URL=server.url)
            program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            splash = wait_for(lambda: session.visible(SPLASH_TITLE), 10, 0.01)
            if not checks.check("%s: the loading window is on the screen" % how, len(splash) == 1, splash):
                continue
            checks.check("%s: the body is coming" % how, bool(wait_for(lambda: server.dribbled >= 5, 10, 0.05)))
            closed = time.monotonic()
            close(session, splash[0])
            try:
                status = program.wait(timeout=15)
            except subprocess.TimeoutExpired:
                status = None
            print("%s: the program ended %.2f s after the close" % (how, time.monotonic() - closed), flush=True)
            checks.check("%s: the program ends with status 0" % how, status == 0, "status %s" % status)
            checks.check("%s: before the download would have ended" % how,
                         status is not None and server.dribbled < len(dribble))
            with open(copy, "rb") as f:
                checks.check("%s: the copy is byte for byte as it was" % how, f.read() == DIRECTORY)
            checks.check("%s: nothing half-written left beside it" % how, os.listdir(session.temp) == ["lista.dat"],
                         os.listdir(session.temp))
        finally:
            end_group(program)
            session.close()
            server.close()
            shutil.rmtree(work, ignore_errors=True)


def scratch_folders(runtime):
    """The web pane's scratch folders in a runtime folder."""
    return sorted(glob.glob(os.path.join(runtime, "kavora-radio-web-*")))


def case_unanswered(binary, checks):
    from gi.repository import Gio, GLib
    for how in ("another program holds the bus name", "stopped player on the bus",
                "stopped player on the socket"):
        work = tempfile.mkdtemp(prefix="kavora-entry-")
        server = DirectoryServer()
        session = Session(work, bus="socket" not in how)
        programs = []
        stranger = None
        try:
            env = session.environ(KAVORA_DIRECTORY_URL=server.url)
            if how.startswith("another"):
                # This test holds the name itself: a process with no /net/kavora/radio object.
                stranger = Gio.DBusConnection.new_for_address_sync(
                    session.bus, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                    | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
                owned = stranger.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "RequestName",
                                           GLib.Variant("(su)", ("org.mpris.MediaPlayer2.kavoraradio", 4)),
                                           None, 0, 5000, None)
                checks.check("%s: the name is held" % how, owned.unpack()[0] == 1, owned.unpack())
            else:
                first = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
                programs.append(first)
                if not checks.check("%s: the first start shows its window" % how,
                                    len(wait_for(lambda: session.visible(MAIN_TITLE), 30, 0.05)) == 1):
                    continue
                os.kill(first.pid, signal.SIGSTOP)
            started = time.monotonic()
            later = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
            programs.append(later)
            wanted = 1 if stranger else 2
            windows = wait_for(lambda: len(session.visible(MAIN_TITLE)) == wanted or later.poll() is not None,
                               30, 0.05)
            checks.check("%s: the later start opens a window of its own" % how,
                         windows and len(session.visible(MAIN_TITLE)) == wanted and later.poll() is None,
                         "status %s, %d window(s), after %.1f s" % (later.poll(), len(session.visible(MAIN_TITLE)),
                                                                     time.monotonic() - started))
            if not stranger:
                checks.check("%s: the stopped player's scratch folder stays beside the new one" % how,
                             len(scratch_folders(session.runtime)) == 2, scratch_folders(session.runtime))
        finally:
            for proc in programs:
                if proc.poll() is None:
                    os.kill(proc.pid, signal.SIGCONT)
                end_group(proc)
            if stranger:
                stranger.close_sync(None)
            session.close()
            server.close()
            shutil.rmtree(work, ignore_errors=True)


def later_start(binary, env):
    """Runs a start to its end: its status, or None when it was still running
    after 20 s (a window of its own) and had to be ended."""
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        return proc.wait(20)
    except subprocess.TimeoutExpired:
        end_group(proc)
        return None


def lower_descriptor_limit(limit):
    """In the child: both limits, since the web engine raises its soft limit to the hard one."""
    def apply():
        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    return apply


def case_socket_flood(binary, checks):
    limit = 512  # the first start's own: a flood past it is quick to send
    work = tempfile.mkdtemp(prefix="kavora-entry-")
    server = DirectoryServer()
    session = Session(work, bus=False)
    first = None
    peers = []
    try:
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, 4 * limit)), hard))
        env = session.environ(KAVORA_DIRECTORY_URL=server.url)
        first = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True, preexec_fn=lower_descriptor_limit(limit))
        if not checks.check("the first start shows its window",
                            len(wait_for(lambda: session.visible(MAIN_TITLE), 30, 0.05)) == 1):
            return
        path = os.path.join(session.runtime, "kavora-radio.socket")
        # As fast as the first takes them: a full queue is waited out, a refusal ends the flood.
        def flooded():
            while len(peers) < limit + 200:
                peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                peer.setblocking(False)
                try:
                    peer.connect(path)
                except BlockingIOError:
                    peer.close()
                    return False
                except OSError:
                    peer.close()
                    return True
                peers.append(peer)
            return True
        wait_for(flooded, 20, 0.005)
        held = len(os.listdir("/proc/%d/fd" % first.pid))
        print("%d silent peers connected; the first holds %d descriptors" % (len(peers), held), flush=True)
        checks.check("more silent peers than the first start has descriptors", len(peers) > limit, len(peers))
        checks.check("the first holds a few dozen descriptors for its peers, not one each", held < limit // 2, held)
        status = later_start(binary, env)
        checks.check("a start amid the flood hands over (status 0)", status == 0, "status %s" % status)
        checks.check("the first is still the one window", first.poll() is None
                     and len(session.visible(MAIN_TITLE)) == 1)
        checks.check("its socket is still there", os.path.exists(path))
        for peer in peers:
            peer.close()
        peers = []
        status = later_start(binary, env)
        checks.check("after the flood a start hands over too", status == 0 and
                     len(session.visible(MAIN_TITLE)) == 1, "status %s" % status)
    finally:
        for peer in peers:
            peer.close()
        end_group(first)
        session.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


def mount_listeners(ice, mount):
    listing = ice._admin("/admin/listmounts")
    found = re.search(r'mount="%s".*?<listeners>(\d+)</listeners>' % re.escape(mount), listing, re.S | re.I)
    return int(found.group(1)) if found else -1


def case_end_by_signal(binary, checks):
    work = tempfile.mkdtemp(prefix="kavora-entry-")
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    log = open(os.path.join(work, "log.txt"), "w")
    try:
        with Desktop(work, log=log, accessibility=False) as desktop, Icecast() as ice:
            ice.add_source("/ton.mp3", "mp3", [440])
            server = DirectoryServer(directory=b"[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio Ton="
                                     + ice.url("/ton.mp3").encode() + b"\r\n")
            env = desktop.environ({"KAVORA_DIRECTORY_URL": server.url, "TEMP": temp, "HOME": work,
                                   "QT_QPA_PLATFORM": "xcb", "no_proxy": "127.0.0.1",
                                   "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/kavora-no-bus"})
            runtime = desktop.runtime

            def start(what):
                program = subprocess.Popen([binary], env=env, stdout=log, stderr=log, start_new_session=True)
                window = desktop.find_window(MAIN_TITLE, 30)
                checks.check("%s: the window is shown" % what, window is not None)
                return program, window

            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                name = signal.Signals(number).name
                program, window = start(name)
                if window is None:
                    end_group(program)
                    continue
                x, y, _, _ = desktop.window_geometry(window)
                desktop.click(x + 60, y + 48 + 63 + 8, double=True)  # the one station row
                playing = wait_for(lambda: mount_listeners(ice, "/ton.mp3") == 1, 15, 0.05)
                checks.check("%s: the station plays" % name, playing, mount_listeners(ice, "/ton.mp3"))
                checks.check("%s: one scratch folder while it runs" % name, len(scratch_folders(runtime)) == 1,
                             scratch_folders(runtime))
                os.kill(program.pid, number)
                try:
                    code = program.wait(20)
                except subprocess.TimeoutExpired:
                    code = None
                checks.check("%s: the program ends with status 0" % name, code == 0, "status %s" % code)
                checks.check("%s: the stream was stopped" % name,
                             wait_for(lambda: mount_listeners(ice, "/ton.mp3") == 0, 10, 0.05))
                checks.check("%s: no scratch folder left" % name, scratch_folders(runtime) == [],
                             scratch_folders(runtime))
                end_group(program)

            killed, window = start("SIGKILL")
            left = scratch_folders(runtime)
            os.kill(killed.pid, signal.SIGKILL)
            killed.wait(10)
            checks.check("SIGKILL: the killed run leaves its scratch folder", len(left) == 1 and
                         scratch_folders(runtime) == left, scratch_folders(runtime))
            program, window = start("the next start")
            now = scratch_folders(runtime)
            checks.check("the next start removed the killed run's folder and has its own",
                         len(now) == 1 and now != left, "before %s, now %s" % (left, now))
            end_group(program)
            server.close()

            # During the start-up (a download that never answers): the window is never shown.
            silent = DirectoryServer(never_answer=True)
            program = subprocess.Popen([binary], env=dict(env, KAVORA_DIRECTORY_URL=silent.url), stdout=log,
                                       stderr=log, start_new_session=True)
            splash = desktop.find_window(SPLASH_TITLE, 30)
            if checks.check("during the start-up: the loading window is shown", splash is not None):
                os.kill(program.pid, signal.SIGTERM)
                wait_for(lambda: program.poll() is not None or desktop.find_window(MAIN_TITLE, 0.2), 40, 0.05)
                checks.check("during the start-up: the program ends with status 0, its window never shown",
                             program.poll() == 0, "status %s" % program.poll())
                checks.check("during the start-up: no scratch folder left", scratch_folders(runtime) == [],
                             scratch_folders(runtime))
            end_group(program)
            silent.close()
    finally:
        log.close()
        if checks.failed:
            print(open(log.name, errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("case", choices=["no-display", "one-instance", "no-options", "startup-feedback", "close-loading", "unanswered",
                                     "socket-flood", "end-by-signal", "box-signal"])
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
    elif args.case == "startup-feedback":
        case_startup_feedback(binary, checks)
    elif args.case == "close-loading":
        case_close_loading(binary, checks)
    elif args.case == "unanswered":
        case_unanswered(binary, checks)
    elif args.case == "socket-flood":
        case_socket_flood(binary, checks)
    elif args.case == "box-signal":
        case_box_signal(binary, checks)
    else:
        case_end_by_signal(binary, checks)
    print("%d check(s) failed" % len(checks.failed) if checks.failed else "all checks passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
