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
  startup-feedback a directory server that never answers: the loading window
                   is on the screen while the download waits (a second start
                   meanwhile hands over), and gives way to the window when the
                   download's time limit has passed
  close-loading    a directory server that dribbles: closing the loading
                   window (the window manager's close, Ctrl+Q) while the body
                   comes ends the program with status 0, no window or message
                   box shown, the local copy byte for byte as it was

Every check prints PASS or FAIL; the status is 1 when any check failed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from harness.checks import Checks
from harness.desktop import send_delete_window
from harness.processes import end_group
from harness.servers import SMALL_DIRECTORY as DIRECTORY, DirectoryServer
from harness.session import Session
from harness.titles import MAIN_TITLE, SPLASH_TITLE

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
            splash = session.wait_for(lambda: session.visible(SPLASH_TITLE), 10, 0.01)
            if not checks.check("%s: the loading window is on the screen" % how, len(splash) == 1, splash):
                continue
            checks.check("%s: the body is coming" % how, bool(session.wait_for(lambda: server.dribbled >= 5, 10)))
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("case", choices=["no-display", "one-instance", "startup-feedback", "close-loading"])
    args = ap.parse_args()
    checks = Checks()
    binary = os.path.abspath(args.binary)
    if args.case == "no-display":
        case_no_display(binary, checks)
    elif args.case == "one-instance":
        case_one_instance(binary, checks, bus=True)
        case_one_instance(binary, checks, bus=False)
    elif args.case == "close-loading":
        case_close_loading(binary, checks)
    else:
        case_startup_feedback(binary, checks)
    print("%d check(s) failed" % len(checks.failed) if checks.failed else "all checks passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
