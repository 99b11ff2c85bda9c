#!/usr/bin/python3
"""End-to-end test of the program as a listener meets it.

Starts the program under a private X display (Xvfb) against the demo's
directory server and icecast2, with a PulseAudio null sink as its sound
output, acts on it from outside (xdotool) and reads it through the
accessibility tree (AT-SPI) and the window's own properties (xwininfo).

  e2e_test.py --binary PATH      (KAVORA_E2E_BINARY=PATH, when set, wins)

Every check prints PASS or FAIL; the run goes on as far as it can after a
failure, and ends with status 1 when any check failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from harness.checks import program_test_main
from harness.waiting import wait_for
from harness.desktop import Desktop
from harness.servers import STREAMS, DemoServers
from harness.sound import Recording, rms, tone_frequency
from harness.titles import MAIN_TITLE as TITLE

CLIENT = (756, 492)
RATE = 44100

# The three demo stations of "Kavora": (row, mount, the playing status line).
# MP3 is listed directly, AAC behind a PLS, Opus behind an ASX playlist; the
# bit rate the engine measures for Opus varies, so only its start is fixed.
STATIONS = [
    ("Kavora Šlager", "/slager.mp3", "Status: Slusate Kavora Šlager sa brzinom od 128 Kbit/s.."),
    ("Kavora Žar", "/zar.aac", "Status: Slusate Kavora Žar sa brzinom od 64 Kbit/s.."),
    ("Kavora Ćilim", "/cilim.ogg", "Status: Slusate Kavora Ćilim sa brzinom od "),
]


def play_and_stop(desktop, tree, status, station, recording, checks):
    """Double click on the station row, then Stop: the tone comes and goes with
    the status line."""
    name, mount, playing = station
    tone = next(s.tone_hz for s in STREAMS if s.mount == mount)
    row = wait_for(lambda: tree.find(role="table cell", name=name), 10)
    if not checks.check('station row "%s" listed' % name, row is not None):
        return
    desktop.click(*row.center(), double=True)
    exact = playing.endswith("..")
    shown = wait_for(lambda: status.name == playing if exact else
                     status.name.startswith(playing) and status.name.endswith(" Kbit/s.."), 10)
    checks.check("%s: status line reads the playing text" % name, bool(shown), repr(status.name))
    heard = wait_for(lambda: recording.wait_for_more(0.5, 5)
                     and abs(tone_frequency(recording.last(0.5), RATE) - tone) < tone * 0.02, 10)
    checks.check("%s: sink receives its %d Hz tone" % (name, tone), bool(heard),
                 "measured %.1f Hz, level %.0f"
                 % (tone_frequency(recording.last(0.5), RATE), rms(recording.last(0.5))))

    stop = tree.find(role="push button", name="Stop")
    if not checks.check("Stop button present", stop is not None):
        return
    desktop.click(*stop.center())
    emptied = wait_for(lambda: status.name == "", 5)
    checks.check("%s: status line empty after Stop" % name, bool(emptied), repr(status.name))
    quiet = wait_for(lambda: recording.wait_for_more(0.5, 5) and rms(recording.last(0.5)) < 5, 10)
    checks.check("%s: silence after Stop" % name, bool(quiet),
                 "level %.0f" % rms(recording.last(0.5)))


def drive(app, desktop, servers, recording, temp, checks):
    from harness.accessibility import find_application, wait_for_window

    tree = find_application(app.pid, 30)
    if not checks.check("program shows up on the accessibility bus", tree is not None):
        return
    # The demo directory names our version and carries no message: any box
    # before the window is a fault. OK lets the start-up go on.
    window = wait_for_window(desktop, tree, TITLE, 30,
                             lambda text: checks.check("no message box at start-up", False, text))

    # The window: caption, client size, centred on the screen.
    if not checks.check('window titled "%s"' % TITLE, window is not None):
        return
    x, y, w, h = desktop.window_geometry(window)
    checks.check("client area %d x %d" % CLIENT, (w, h) == CLIENT, "%d x %d" % (w, h))
    want_x = (Desktop.WIDTH - w) // 2
    want_y = (Desktop.HEIGHT - h) // 2
    checks.check("window centred", abs(x - want_x) <= 1 and abs(y - want_y) <= 1,
                 "at %d,%d, centre wants %d,%d" % (x, y, want_x, want_y))

    # The local copy is the server's file, byte for byte.
    local = os.path.join(temp, "lista.dat")
    copy = open(local, "rb").read() if os.path.exists(local) else None
    served = servers.directory_file()
    checks.check("local copy equals the server's lista.txt", copy == served,
                 "missing" if copy is None else "%d bytes, server %d" % (len(copy), len(served)))

    status = wait_for(lambda: tree.find(role="label",
                                        predicate=lambda n: n.name.startswith("Status:")), 10)
    if checks.check("status line present", status is not None):
        for station in STATIONS:
            play_and_stop(desktop, tree, status, station, recording, checks)

    # Closing the window ends the program with status 0.
    desktop.close_window(window)
    try:
        code = app.wait(15)
    except subprocess.TimeoutExpired:
        code = None
    checks.check("program ends with status 0 when its window closes", code == 0,
                 "still running" if code is None else "status %d" % code)


def run(binary, checks, keep):
    work = tempfile.mkdtemp(prefix="kavora-e2e-")
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    log_path = os.path.join(work, "log.txt")
    log = open(log_path, "w")
    print("program:", binary, flush=True)
    print("work folder:", work, flush=True)
    try:
        with Desktop(work, log=log) as desktop, DemoServers(work, log=log) as servers:
            os.environ.update(desktop.environ())  # the AT-SPI client needs the session bus
            recording = Recording(os.path.join(work, "sink.raw"), RATE)
            desktop.record_sink(recording.path, RATE)
            env = desktop.environ({
                "KAVORA_DIRECTORY_URL": servers.base_url,
                "TEMP": temp,
                "QT_QPA_PLATFORM": "xcb",
                "HOME": work,
            })
            app = subprocess.Popen([binary], env=env, stdout=log, stderr=log)
            try:
                drive(app, desktop, servers, recording, temp, checks)
            finally:
                if app.poll() is None:  # ended while its display is still there
                    app.kill()
                    app.wait()
    finally:
        log.close()
        if checks.failed:
            print("---- log (%s) ----" % log_path)
            with open(log_path, errors="replace") as f:
                print(f.read()[-4000:])
        if checks.failed or keep:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(program_test_main(run))
