#!/usr/bin/python3
"""Which control claims the focus over AT-SPI, asked of the tree rather than
followed by events (as a magnifier or a script asks), while the web page
builds its accessibility tree as it does for a screen reader
(--force-renderer-accessibility). One control at a time: the one that has
the focus on screen (the station list with its current row). The page's document, whose engine calls it focused
whenever nothing inside the page is, claims it only while the page has it.
A page without a title is named as the pane is, "Stranica servera". Tab
and Shift+Tab move the focus, and a click moves it out of the page.

  focus_test.py --binary PATH [--keep]   (KAVORA_E2E_BINARY=PATH, when set, wins)
"""
import os
import shutil
import sys
import tempfile

from harness.checks import program_test_main
from harness.waiting import wait_for
from harness.desktop import Desktop
from harness.servers import HttpServer
from harness.titles import MAIN_TITLE as TITLE

PAGES = [
    ("a page with a title", "<title>Kavora pocetna</title>", "Kavora pocetna"),
    ("a page without a title", "", "Stranica servera"),
]


def write_site(site, head):
    with open(os.path.join(site, "lista.txt"), "wb") as f:
        f.write(b"[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nKavora Prva=http://127.0.0.1:1/prva\r\n")
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<html><head>%s</head><body><p><a href=\"vijesti.html\">Vijesti dana</a></p>"
                "<p><a href=\"forum.html\">Forum slusalaca</a></p></body></html>" % head)


def focused(tree, Atspi):
    """(role, name) of every node that says it is focused, the station list's
    rows included: the list's current row is focused with the list, and only
    while the list has the focus."""
    found = []
    for node in tree.walk():
        try:
            if not node.accessible.get_state_set().contains(Atspi.StateType.FOCUSED):
                continue
        except Exception:  # the node went away
            continue
        found.append((node.role, node.name))
    return found


def drive(desktop, app, what, name, checks):
    from harness.accessibility import find_application
    from gi.repository import Atspi

    tree = find_application(app.pid, 30)
    window = desktop.find_window(TITLE, 60)
    if not checks.check("%s: the window is shown and on the accessibility bus" % what,
                        tree is not None and window is not None):
        return
    desktop.run("xdotool", "windowfocus", "--sync", str(window), check=False)
    if not checks.check("%s: the page's links are in the tree" % what,
                        wait_for(lambda: tree.find(role="link", name="Forum slusalaca"), 60) is not None):
        return

    documents = wait_for(lambda: [n.name for n in tree.find_all(role="document web")
                                  if n.name == name], 20)
    checks.check("%s: the page's document is named %r" % (what, name), documents is not None,
                 "documents %r" % [n.name for n in tree.find_all(role="document web")])

    def claims(expected, step):
        seen = wait_for(lambda: (lambda f: f if f == expected else None)(focused(tree, Atspi)), 10)
        checks.check("%s: %s, only %r claims the focus" % (what, step, expected), seen is not None,
                     "focused: %r" % focused(tree, Atspi))

    claims([("tree", "Lista stanica"), ("table cell", "Kavora Prva")], "at the opening")
    desktop.run("xdotool", "key", "--clearmodifiers", "Tab")
    claims([("link", "Vijesti dana")], "Tab into the page")
    desktop.run("xdotool", "key", "--clearmodifiers", "Tab")
    claims([("link", "Forum slusalaca")], "Tab inside the page")
    desktop.run("xdotool", "key", "--clearmodifiers", "Tab")
    claims([("push button", "Play")], "Tab out of the page")
    desktop.run("xdotool", "key", "--clearmodifiers", "Tab")
    claims([("push button", "Stop")], "Tab on to Stop")
    desktop.run("xdotool", "key", "--clearmodifiers", "shift+Tab")
    desktop.run("xdotool", "key", "--clearmodifiers", "shift+Tab")
    claims([("link", "Forum slusalaca")], "Shift+Tab back into the page")
    # The mouse takes the focus out of the page: the page's link lets it go.
    stop = tree.find(role="push button", name="Stop")
    if checks.check("%s: Stop is in the tree" % what, stop is not None):
        desktop.click(*stop.center())
        claims([("push button", "Stop")], "a click on Stop from inside the page")


def run(binary, checks, keep):
    work = tempfile.mkdtemp(prefix="kavora-focus-")
    log = open(os.path.join(work, "log.txt"), "w")
    try:
        # One desktop: the AT-SPI client stays on the bus it first met.
        with Desktop(os.path.join(work, "desktop"), log=log, sound=False) as desktop:
            os.environ.update(desktop.environ())  # the AT-SPI client needs the session bus
            for index, (what, head, name) in enumerate(PAGES):
                site = os.path.join(work, "site%d" % index)
                temp = os.path.join(work, "temp%d" % index)
                os.makedirs(site)
                os.makedirs(temp)
                write_site(site, head)
                http = HttpServer(site, log)
                try:
                    port = http.start().port
                    app = desktop.spawn([binary], env=desktop.environ({
                        "KAVORA_DIRECTORY_URL": "http://127.0.0.1:%d/" % port, "TEMP": temp,
                        "QT_QPA_PLATFORM": "xcb", "HOME": work,
                        "QTWEBENGINE_CHROMIUM_FLAGS": "--force-renderer-accessibility"}))
                    drive(desktop, app, what, name, checks)
                    desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+q", check=False)
                    ended = wait_for(lambda: app.poll() is not None, 15)
                    checks.check("%s: Ctrl+Q ends the program" % what, ended, "" if ended else "still running")
                finally:
                    http.stop()
    finally:
        log.close()
        if checks.failed or keep:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(program_test_main(run))
