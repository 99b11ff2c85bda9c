"""Runs the player against the demo servers (tests/harness/servers.py).

With a display: the player opens on it and the demo ends when its window is
closed. Without one ($DISPLAY empty): a private Xvfb display and a null-sink
sound server stand in, the first demo station is double-clicked, and a
screenshot of the playing window is saved before the window is closed.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness.servers import STREAMS, DemoServers
from harness.titles import MAIN_TITLE as TITLE

STATION = "Kavora Šlager"


def describe(servers):
    print("Directory server: %s  (lista.txt, index.html)" % servers.base_url)
    for stream in STREAMS:
        print("Stream: %s  (%d Hz tone)" % (servers.stream_url(stream.mount), stream.tone_hz))
    sys.stdout.flush()


def run_on_display(binary, env):
    app = subprocess.Popen([binary], env=env)
    try:
        return app.wait()
    except KeyboardInterrupt:
        app.send_signal(signal.SIGINT)
        try:
            return app.wait(5)
        except subprocess.TimeoutExpired:
            app.kill()
            return app.wait()


def run_headless(binary, servers, env, workdir, screenshot, log):
    from harness.desktop import Desktop
    with Desktop(workdir, log=log) as desktop:
        os.environ.update(desktop.environ())
        from harness.accessibility import find_application, wait_for_window
        from harness.waiting import wait_for
        print("No display: running under Xvfb %s with a null sound sink." % desktop.env["DISPLAY"])
        app = subprocess.Popen([binary], env=desktop.environ(env), stdout=log, stderr=log)
        try:
            tree = find_application(app.pid, 30)
            window = tree and wait_for_window(desktop, tree, TITLE, 30,
                                              lambda text: print("Message box:", text))
            if window is None:
                print("The player's window did not appear (log: %s)." % log.name)
                return 1
            row = wait_for(lambda: tree.find(role="table cell", name=STATION), 10)
            if row is not None:
                desktop.click(*row.center(), double=True)
                playing = wait_for(lambda: tree.find(
                    role="label", predicate=lambda n: n.name.startswith("Status: Slusate")), 10)
                print(playing.name if playing else "The station did not start playing.")
            time.sleep(2)  # the home page and the ticker settle
            os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
            desktop.run("import", "-display", desktop.env["DISPLAY"], "-window", str(window),
                        screenshot)
            print("Screenshot:", screenshot)
            desktop.close_window(window)
            return app.wait(15)
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--screenshot", default="demo-screenshot.png")
    args = ap.parse_args()

    workdir = tempfile.mkdtemp(prefix="kavora-demo-")
    temp = os.path.join(workdir, "temp")  # the player's local copy goes here
    os.makedirs(temp)
    log = open(os.path.join(workdir, "log.txt"), "w")
    try:
        with DemoServers(workdir, log=log) as servers:
            describe(servers)
            # An empty DISPLAY is no display: the private one must not be overridden by it.
            env = {k: v for k, v in os.environ.items() if os.environ.get("DISPLAY") or k != "DISPLAY"}
            env.update(KAVORA_DIRECTORY_URL=servers.base_url, TEMP=temp)
            if os.environ.get("DISPLAY"):
                code = run_on_display(args.binary, env)
            else:
                code = run_headless(args.binary, servers, env, workdir, args.screenshot, log)
        print("Player ended with status %d; demo servers stopped." % code)
        return code
    finally:
        log.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
