#!/usr/bin/python3
"""A network path that dies without a word, as the listener meets it.

The program plays a station through a relay of ours in front of icecast
(harness.relay.FreezingRelay); the relay freezes every open connection for
good (no FIN, no RST) and serves no new one for 2, 6 and 25 s, then comes
back. Heard at the sound server's null sink, and read on the status line
through the accessibility tree:

  - the sound is back within 3 s of the path's return (the goal, 2 s, is
    bench_dead_path's; the old player took 4.6-12.9 s);
  - an outage shorter than what the player holds costs no silence to speak of;
  - during the silence the status line shows the connecting text within 3 s
    of the sound's end, never the playing text, and never the failure text;
  - with the sound the playing text is back.

  dead_path_test.py --binary PATH [--outages 6,2,25]

The 2 s outage comes after the 6 s one, when the player holds the server's
whole burst (a station let out at the live edge holds less).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from harness.accessibility import find_application, wait_for_window
from harness.checks import Checks
from harness.waiting import wait_for
from harness.desktop import Desktop
from harness.outage import play_outage
from harness.relay import FreezingRelay
from harness.servers import DirectoryServer
from harness.sound import SinkRecorder
from harness.streams import Icecast
from harness.titles import MAIN_TITLE

NAME = "Radio Relej"
PLAYING = "Status: Slusate " + NAME + " sa brzinom od 128 Kbit/s.."
CONNECTING = "Status: Kavora Radio pokusava otvoriti " + NAME + ".."
FAILED = "Status: " + NAME + " se nije mogao ucitati. Probaj opet!"
# After the path returns. The goal is 2 s (bench/bench_dead_path prints it);
# the test allows the sink's half second and a loaded two-core machine
# (2.04 s seen in CI there), and still fails the old 4.6-12.9 s.
SOUND_BACK_WITHIN = 3.0
CONNECTING_WITHIN = 3.0   # after the sound ends
NO_SILENCE_BELOW = 0.25   # what a short outage may cost: the handover's gap
# The sound server holds half a second (the engine's pulse-buffer): the
# line changes that much before the sink hears the change.
SINK_LAG = 0.7


def one_outage(checks, recorder, relay, status, seconds, short):
    texts = []  # (time, status text)
    result = play_outage(recorder, relay, seconds,
                         on_tick=lambda now: texts.append((now, status.name)))
    label = "%d s outage" % seconds
    print("figure: %s: sound for %s s after the freeze, silence %s s, back %s s after the path, %d connection(s)"
          % (label, "%.2f" % (result.silent_from - result.frozen_at) if result.silent_from else "-",
             "%.2f" % result.silence if result.silence is not None else "never ended",
             "%.2f" % result.back_after_path if result.back_after_path is not None else "-",
             result.connections), flush=True)
    checks.check("%s: never the failure text" % label, all(text != FAILED for _, text in texts),
                 "; ".join(sorted({text for _, text in texts})))
    if not checks.check("%s: sound back" % label, result.back_at is not None or result.silence == 0):
        return
    if short:
        # It follows a longer one: the fresh connection holds the server's whole burst.
        checks.check("%s: no silence while the player's buffer lasts" % label, result.silence < NO_SILENCE_BELOW,
                     "%.2f s" % result.silence)
    if result.silence == 0:
        return
    checks.check("%s: sound back within %.0f s of the path" % (label, SOUND_BACK_WITHIN),
                 result.back_after_path <= SOUND_BACK_WITHIN, "%.2f s" % result.back_after_path)
    if result.silence < CONNECTING_WITHIN:
        return
    connecting = next((at for at, text in texts if at >= result.silent_from and text == CONNECTING), None)
    checks.check("%s: connecting text within %.0f s of the silence" % (label, CONNECTING_WITHIN),
                 connecting is not None and connecting - result.silent_from <= CONNECTING_WITHIN,
                 "after %.2f s" % (connecting - result.silent_from) if connecting else "never")
    lying = [at for at, text in texts
             if result.silent_from + CONNECTING_WITHIN <= at < result.back_at - SINK_LAG
             and text.startswith("Status: Slusate")]
    checks.check("%s: no playing text over the silence" % label, not lying,
                 "%.1f s of it" % (len(lying) * 0.05) if lying else "")
    back = wait_for(lambda: status.name == PLAYING, 5)
    checks.check("%s: playing text back with the sound" % label, bool(back), repr(status.name))


def run(binary, checks, keep, outages):
    work = tempfile.mkdtemp(prefix="kavora-deadpath-")
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    log = open(os.path.join(work, "log.txt"), "w")
    try:
        with Desktop(work, log=log) as desktop, Icecast() as ice, FreezingRelay(ice.port) as relay:
            ice.add_source("/relej.mp3", "mp3", [440])
            directory = DirectoryServer(("[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\n%s=%s\r\n"
                                         % (NAME, relay.url("/relej.mp3"))).encode())
            os.environ.update(desktop.environ())  # the AT-SPI client needs the session bus
            recorder = SinkRecorder(desktop)
            env = desktop.environ({"KAVORA_DIRECTORY_URL": directory.url, "TEMP": temp,
                                   "QT_QPA_PLATFORM": "xcb", "HOME": work})
            app = subprocess.Popen([binary], env=env, stdout=log, stderr=log)
            try:
                tree = find_application(app.pid, 30)
                if not checks.check("program on the accessibility bus", tree is not None):
                    return
                wait_for_window(desktop, tree, MAIN_TITLE, 30,
                                lambda text: checks.check("no message box", False, text))
                row = wait_for(lambda: tree.find(role="table cell", name=NAME), 10)
                status = wait_for(lambda: tree.find(role="label",
                                                    predicate=lambda n: n.name.startswith("Status:")), 10)
                if not checks.check("station row and status line", row is not None and status is not None):
                    return
                desktop.click(*row.center(), double=True)
                if not checks.check("the station plays", bool(wait_for(lambda: status.name == PLAYING, 15)),
                                    repr(status.name)):
                    return
                for seconds in outages:
                    # A station on air for a while: the player holds what it holds.
                    recorder.wait_for_more(4, 15)
                    one_outage(checks, recorder, relay, status, seconds, short=seconds < 3)
            finally:
                directory.close()
                app.kill()
                app.wait()
    finally:
        log.close()
        if checks.failed or keep:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--outages", default="6,2,25")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    binary = os.environ.get("KAVORA_E2E_BINARY") or args.binary
    checks = Checks()
    started = time.monotonic()
    run(os.path.abspath(binary), checks, args.keep, [int(s) for s in args.outages.split(",")])
    print("%d check(s) failed; %.1f s" % (len(checks.failed), time.monotonic() - started))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
