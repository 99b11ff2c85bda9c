#!/usr/bin/python3
"""The built program under Xvfb, against a home page that uses every kind of
page storage and writes on its console: what the terminal shows, and what
the web engine leaves on disk.

  quiet_program_test.py PROGRAM

Run once as a listener starts it, once with KAVORA_DEBUG=1. Every check
prints PASS or FAIL; the end status is 1 when any check failed.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

from harness.checks import Checks
from harness.desktop import Desktop
from harness.servers import HttpServer
from harness.waiting import wait_for

TITLE = "Kavora Radio v1.1"
DIRECTORY = b"[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\nRadio Jedan=http://127.0.0.1:9/a\r\n"
CONSOLE_LINE = "a console message of the page"

# What the engine says at every start and on every page when nobody filters it.
CHATTER = [
    ("graphics dump", re.compile(r"qt\.webenginecontext|GL Type:|Init Parameters:")),
    ("page console line", re.compile(r"^js: ", re.M)),
    ("Chromium log line", re.compile(r"^\[\d+:\d+:\d+/\d+\.\d+:(VERBOSE\d*|INFO|WARNING|ERROR)", re.M)),
    ("sandbox notice", re.compile(r"Sandboxing disabled by user")),
]


def engine_folders(root):
    return sorted(glob.glob(os.path.join(root, "**", "QtWebEngine"), recursive=True))


def run_program(binary, desktop, base_url, work, extra_env, said=None):
    """Starts the program, waits until its page has used its storage (and
    until its stderr holds `said`, when given), closes its window. Returns
    its stderr, its exit status (None when it did not end), whether the page
    ran, and its HOME and runtime folders."""
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime-program")
    for folder in (home, runtime, os.path.join(work, "temp")):
        os.makedirs(folder, mode=0o700)
    env = desktop.environ({
        "KAVORA_DIRECTORY_URL": base_url,
        "TEMP": os.path.join(work, "temp"),
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_RUNTIME_DIR": runtime,
        "QT_QPA_PLATFORM": "xcb",
    })
    env.pop("KAVORA_DEBUG", None)
    env.pop("QT_LOGGING_RULES", None)
    env.update(extra_env)
    err_path = os.path.join(work, "stderr.txt")
    with open(err_path, "w") as err:
        app = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=err)
    page_ran = False
    code = None
    try:
        window = desktop.find_window(TITLE, 30)
        # The engine's off-the-record IndexedDB folder shows the page's storage at work.
        page_ran = wait_for(lambda: bool(glob.glob(os.path.join(runtime, "*", "databases-off-the-record"))
                                         or engine_folders(home)), 30)
        if said is not None:
            # The page's console reaches the terminal through the engine's
            # processes, on a slow machine after its storage shows.
            wait_for(lambda: said in open(err_path, errors="replace").read(), 30)
        if window is not None:
            desktop.close_window(window)
        code = app.wait(15)
    except subprocess.TimeoutExpired:
        pass
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
    with open(err_path, errors="replace") as f:
        return f.read(), code, page_ran, home, runtime


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("usage: quiet_program_test.py PROGRAM", file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    checks = Checks()
    work = tempfile.mkdtemp(prefix="kavora-quiet-")
    site = os.path.join(work, "site")
    os.makedirs(site)
    with open(os.path.join(site, "lista.txt"), "wb") as f:
        f.write(DIRECTORY)
    shutil.copy(os.path.join(HERE, "pages", "storage.html"), os.path.join(site, "index.html"))
    server = HttpServer(site).start()
    try:
        base_url = server.base_url
        with Desktop(os.path.join(work, "desktop"), accessibility=False, sound=False) as desktop:
            # As a listener starts it.
            stderr, code, page_ran, home, runtime = run_program(binary, desktop, base_url,
                                                                os.path.join(work, "quiet"), {})
            checks.check("quiet run: the page used its storage", page_ran)
            checks.check("quiet run: ends with status 0 when its window closes", code == 0, "status %s" % code)
            for name, pattern in CHATTER:
                found = pattern.search(stderr)
                checks.check("quiet run: no %s on the terminal" % name, found is None,
                             found and repr(stderr[max(0, found.start() - 40):found.end() + 80]))
            left = engine_folders(home)
            checks.check("quiet run: no engine folder under HOME", not left, " ".join(left))
            left = glob.glob(os.path.join(runtime, "kavora-radio-web-*"))
            checks.check("quiet run: the engine's scratch folder is gone", not left, " ".join(left))

            # Asked for everything.
            stderr, code, _, _, _ = run_program(binary, desktop, base_url, os.path.join(work, "debug"),
                                                {"KAVORA_DEBUG": "1"}, said=CONSOLE_LINE)
            checks.check("debug run: ends with status 0", code == 0, "status %s" % code)
            for name, said in (("the graphics dump", "GL Type:"), ("the page's console", CONSOLE_LINE)):
                checks.check("debug run: %s comes through" % name, said in stderr,
                             "" if said in stderr else stderr[-400:])
    finally:
        server.stop()
        if checks.failed:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("%d check(s) failed" % len(checks.failed) if checks.failed else "all checks passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
