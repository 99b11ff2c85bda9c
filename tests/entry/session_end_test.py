#!/usr/bin/python3
"""The player's session ending under it while it plays, as a crashed or
ended desktop does.

  session_end_test.py --binary PATH CASE

CASE is one of:
  display-gone  the X server is killed: the program ends (Qt ends it with
                status 1 on a broken display connection) and leaves nothing:
                no process of its tree, no scratch folder, no listener
  bus-gone      the session bus is killed: the program plays on in its
                window; a close then ends it with status 0 and leaves
                nothing

Every check prints PASS or FAIL; the status is 1 when any check failed.
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from harness.checks import Checks
from harness.desktop import Desktop
from harness.processes import end_group, start_with_address_line
from harness.servers import DirectoryServer
from harness.waiting import wait_for
from harness.streams import Icecast
from harness.titles import MAIN_TITLE


def scratch_folders(runtime):
    return sorted(glob.glob(os.path.join(runtime, "kavora-radio-web-*")))


def descendants(pid):
    """The live processes below pid (the web engine's helpers, say)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z":
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def alive(pids):
    left = []
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    left.append(pid)
        except OSError:
            pass
    return left


def mount_listeners(ice, mount):
    listing = ice._admin("/admin/listmounts")
    found = re.search(r'mount="%s".*?<listeners>(\d+)</listeners>' % re.escape(mount), listing, re.S | re.I)
    return int(found.group(1)) if found else -1


def play(binary, desktop, ice, env, log, checks, what):
    """Starts the program and plays its one station: (process, window, helpers)."""
    program = subprocess.Popen([binary], env=env, stdout=log, stderr=log, start_new_session=True)
    window = desktop.find_window(MAIN_TITLE, 30)
    if not checks.check("%s: the window is shown" % what, window is not None):
        return program, None, []
    x, y, _, _ = desktop.window_geometry(window)
    desktop.click(x + 60, y + 48 + 63 + 8, double=True)  # the one station row
    playing = wait_for(lambda: mount_listeners(ice, "/ton.mp3") == 1, 15, 0.05)
    checks.check("%s: the station plays" % what, playing, mount_listeners(ice, "/ton.mp3"))
    checks.check("%s: one scratch folder while it runs" % what, len(scratch_folders(desktop.runtime)) == 1,
                 scratch_folders(desktop.runtime))
    helpers = descendants(program.pid)
    checks.check("%s: the web engine's helpers run" % what, len(helpers) >= 1, helpers)
    return program, window, helpers


def check_nothing_left(desktop, ice, program, helpers, checks, what):
    checks.check("%s: no process of its tree left" % what, wait_for(lambda: not alive(helpers), 15, 0.05),
                 alive(helpers))
    checks.check("%s: no scratch folder left" % what, scratch_folders(desktop.runtime) == [],
                 scratch_folders(desktop.runtime))
    checks.check("%s: the stream was let go" % what, wait_for(lambda: mount_listeners(ice, "/ton.mp3") == 0, 10, 0.05))


def wait_status(program, timeout):
    try:
        return program.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def run_case(binary, case, checks):
    work = tempfile.mkdtemp(prefix="kavora-session-end-")
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    log = open(os.path.join(work, "log.txt"), "w")
    program = None
    try:
        with Desktop(work, log=log, accessibility=False) as desktop, Icecast() as ice:
            ice.add_source("/ton.mp3", "mp3", [440])
            server = DirectoryServer(directory=b"[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio Ton="
                                     + ice.url("/ton.mp3").encode() + b"\r\n")
            env = desktop.environ({"KAVORA_DIRECTORY_URL": server.url, "TEMP": temp, "HOME": work,
                                   "QT_QPA_PLATFORM": "xcb", "no_proxy": "127.0.0.1"})
            if case == "display-gone":
                env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/kavora-no-bus"
                program, window, helpers = play(binary, desktop, ice, env, log, checks, case)
                if window is None:
                    return
                xvfb = desktop.procs[0]  # the display, started first
                os.kill(xvfb.pid, signal.SIGKILL)
                code = wait_status(program, 20)
                checks.check("%s: the program ends with status 1" % case, code == 1, "status %s" % code)
                check_nothing_left(desktop, ice, program, helpers, checks, case)
            else:
                bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_with_address_line(
                    ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"],
                    "dbus-daemon", env=env, stderr=log)
                desktop.procs.append(bus)
                program, window, helpers = play(binary, desktop, ice, env, log, checks, case)
                if window is None:
                    return
                os.kill(bus.pid, signal.SIGKILL)
                bus.wait()
                # Stop and play again through the window after the bus went: it still answers.
                x, y, _, _ = desktop.window_geometry(window)
                desktop.click(x + 90 + 33, y + 469 + 3 + 8)  # Stop
                stopped = wait_for(lambda: mount_listeners(ice, "/ton.mp3") == 0, 10, 0.05)
                desktop.click(x + 60, y + 48 + 63 + 8, double=True)
                again = wait_for(lambda: mount_listeners(ice, "/ton.mp3") == 1, 15, 0.05)
                checks.check("%s: the program goes on in its window (Stop, then the station again)" % case,
                             stopped and again and program.poll() is None,
                             "stopped %s, playing again %s, status %s" % (stopped, again, program.poll()))
                desktop.close_window(window)
                code = wait_status(program, 20)
                checks.check("%s: a close then ends it with status 0" % case, code == 0, "status %s" % code)
                check_nothing_left(desktop, ice, program, helpers, checks, case)
            server.close()
    finally:
        if program is not None:
            end_group(program)
        log.close()
        if checks.failed:
            print(open(log.name, errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("case", choices=["display-gone", "bus-gone"])
    args = ap.parse_args()
    checks = Checks()
    run_case(os.path.abspath(args.binary), args.case, checks)
    print("%d check(s) failed" % len(checks.failed) if checks.failed else "all checks passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
