#!/usr/bin/python3
"""The built program under Xvfb, playing a station, while its page's
renderer process is killed (as the kernel's out-of-memory killer or a
renderer crash ends it): the page is loaded again within seconds, and the
station sounds on throughout.

  renderer_killed_test.py PROGRAM

Every check prints PASS or FAIL; the end status is 1 when any check failed.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness.checks import Checks
from harness.waiting import wait_for
from harness.desktop import Desktop
from harness.processes import end_group
from harness.servers import DirectoryServer
from harness.sound import Recording, rms, tone_frequency
from harness.streams import Icecast
from harness.titles import MAIN_TITLE

RATE = 44100
TONE = 440


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read()
    except OSError:
        return b""


def process_table():
    """pid -> parent pid, live processes only."""
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if fields[0] != "Z":
                table[int(entry)] = int(fields[1])
    return table


def renderers(program_pid):
    """The program's page renderers. On QtWebEngine 6.4 a renderer is forked
    from the engine's zygote and keeps its command line: a QtWebEngineProcess
    whose parent is a zygote of the program's."""
    table = process_table()
    below = set()
    todo = [program_pid]
    while todo:
        parent = todo.pop()
        for pid, ppid in table.items():
            if ppid == parent and pid not in below:
                below.add(pid)
                todo.append(pid)
    return sorted(pid for pid in below
                  if b"QtWebEngineProcess" in command_line(pid) and table[pid] in below
                  and b"--type=zygote" in command_line(table[pid]))


def sounds_the_tone(recording, seconds=0.5):
    return recording.wait_for_more(seconds, 5) and abs(tone_frequency(recording.last(seconds), RATE) - TONE) < TONE * 0.02


def mount_listeners(ice, mount):
    listing = ice._admin("/admin/listmounts")
    found = re.search(r'mount="%s".*?<listeners>(\d+)</listeners>' % re.escape(mount), listing, re.S | re.I)
    return int(found.group(1)) if found else -1


def run(binary, checks, work):
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    log = open(os.path.join(work, "log.txt"), "w")
    program = None
    try:
        with Desktop(work, log=log, accessibility=False) as desktop, Icecast() as ice:
            ice.add_source("/ton.mp3", "mp3", [TONE])
            server = DirectoryServer(directory=b"[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio Ton="
                                     + ice.url("/ton.mp3").encode() + b"\r\n")
            recording = Recording(os.path.join(work, "sink.raw"), RATE)
            desktop.record_sink(recording.path, RATE)
            env = desktop.environ({"KAVORA_DIRECTORY_URL": server.url, "TEMP": temp, "HOME": work,
                                   "QT_QPA_PLATFORM": "xcb", "no_proxy": "127.0.0.1",
                                   "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/kavora-no-bus"})
            program = subprocess.Popen([binary], env=env, stdout=log, stderr=log, start_new_session=True)
            window = desktop.find_window(MAIN_TITLE, 30)
            if not checks.check("the window is shown", window is not None):
                return
            x, y, _, _ = desktop.window_geometry(window)
            desktop.click(x + 60, y + 48 + 63 + 8, double=True)  # the one station row
            checks.check("the station plays", wait_for(lambda: sounds_the_tone(recording), 15),
                         "%.1f Hz" % tone_frequency(recording.last(0.5), RATE))
            before = wait_for(lambda: renderers(program.pid), 10) or []
            if not checks.check("the page has a renderer", len(before) == 1, before):
                return
            requests = server.page_requests
            killed_at = time.monotonic()
            os.kill(before[0], signal.SIGKILL)
            back = wait_for(lambda: server.page_requests > requests and renderers(program.pid)
                            and renderers(program.pid) != before, 20)
            checks.check("the page is loaded again, in a new renderer", bool(back),
                         "requests %d -> %d, renderers %s -> %s" % (requests, server.page_requests, before,
                                                                     renderers(program.pid)))
            if back:
                print("[ figure ] the page asked for again %.2f s after its renderer was killed"
                      % (time.monotonic() - killed_at), flush=True)
            checks.check("the station sounds on", sounds_the_tone(recording, 1.0),
                         "%.1f Hz, level %.0f" % (tone_frequency(recording.last(1.0), RATE), rms(recording.last(1.0))))
            checks.check("still one listener on its mount", mount_listeners(ice, "/ton.mp3") == 1,
                         mount_listeners(ice, "/ton.mp3"))
            desktop.close_window(window)
            try:
                code = program.wait(20)
            except subprocess.TimeoutExpired:
                code = None
            checks.check("a close then ends it with status 0", code == 0, "status %s" % code)
            server.close()
    finally:
        if program is not None:
            end_group(program)
        log.close()
        if checks.failed:
            print(open(log.name, errors="replace").read()[-3000:])


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("usage: renderer_killed_test.py PROGRAM", file=sys.stderr)
        return 2
    checks = Checks()
    work = tempfile.mkdtemp(prefix="kavora-renderer-")
    try:
        run(os.path.abspath(sys.argv[1]), checks, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d check(s) failed" % len(checks.failed) if checks.failed else "all checks passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
