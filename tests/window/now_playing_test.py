#!/usr/bin/python3
"""What a screen reader learns of the song that plays, over AT-SPI, from the
whole program under a private X display against the demo's icecast2 streams:

  a double click plays "Kavora Šlager"; a new ICY title then
  - is announced (a notification shown, named by the title) once,
  - is the name of an element that shows in the window, beside a status line
    and a caption that say what they said before;
  no accessible name or description is markup (the status line's tooltip
  included); Stop is announced as "Zaustavljeno".

  now_playing_test.py --binary PATH   (KAVORA_E2E_BINARY=PATH, when set, wins)
"""
import os
import shutil
import subprocess
import sys
import tempfile

from harness.checks import program_test_main
from harness.waiting import wait_for
from harness.desktop import Desktop
from harness.servers import DemoServers
from harness.titles import MAIN_TITLE as TITLE, SONG, STOPPED, playing_status

STATION = "Kavora Šlager"
MOUNT = "/slager.mp3"
PLAYING = playing_status(STATION)
WAIT = 30  # seconds: the title follows the sound about one burst (4 s) behind, more on a loaded machine


class Announcements:
    """Every notification that shows itself, by the name it has then."""

    def __init__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.context = GLib.MainContext.default()
        self.said = []
        self.listener = Atspi.EventListener.new(self._event)
        self.listener.register("object:state-changed:showing")

    def _event(self, event):
        try:
            if event.detail1 == 1 and event.source.get_role_name() == "notification":
                self.said.append(event.source.get_name() or "")
        except Exception:  # the object went away
            pass

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait_for(self, text, timeout=WAIT):
        def heard():
            self.pump()
            return text in self.said
        return wait_for(heard, timeout, 0.05)


def markup_in(tree):
    """Names and descriptions in the window that look like markup."""
    found = []
    for node in tree.walk():
        try:
            texts = [node.accessible.get_name() or "", node.accessible.get_description() or ""]
        except Exception:
            continue
        found += [t for t in texts if "<p>" in t or "<br" in t or "</" in t]
    return found


def drive(app, desktop, servers, checks):
    from harness.accessibility import find_application, wait_for_window

    tree = find_application(app.pid, 30)
    if not checks.check("program shows up on the accessibility bus", tree is not None):
        return
    window = wait_for_window(desktop, tree, TITLE, 30, lambda text: None)
    if not checks.check('window titled "%s"' % TITLE, window is not None):
        return
    announced = Announcements()
    row = wait_for(lambda: tree.find(role="table cell", name=STATION), 10)
    status = wait_for(lambda: tree.find(role="label", predicate=lambda n: n.name.startswith("Status:")), 10)
    if not checks.check("station row and status line present", row is not None and status is not None):
        return
    desktop.click(*row.center(), double=True)
    if not checks.check("the station plays", bool(wait_for(lambda: status.name == PLAYING, 15)), repr(status.name)):
        return

    servers.icecast.set_title(MOUNT, SONG)
    checks.check("the new title is announced", bool(announced.wait_for(SONG)), repr(announced.said))
    element = wait_for(lambda: tree.find(name=SONG, predicate=lambda n: n.role != "notification"), 10)
    checks.check("the title is the name of an element in the window", element is not None)
    if element is not None:
        from gi.repository import Atspi
        states = element.accessible.get_state_set()
        checks.check("that element shows", states.contains(Atspi.StateType.SHOWING)
                     and states.contains(Atspi.StateType.VISIBLE), element.role)
    checks.check("the status line says what it said", status.name == PLAYING, repr(status.name))
    checks.check("the caption stays", tree.find(role="frame", name=TITLE) is not None)
    found = markup_in(tree)
    checks.check("no accessible name or description is markup", not found, repr(found[:3]))
    checks.check("the status line's description is the tooltip's plain words",
                 status.accessible.get_description() == SONG + "\nJacina zvuka: 50%",
                 repr(status.accessible.get_description()))

    stop = tree.find(role="push button", name="Stop")
    if not checks.check("Stop button present", stop is not None):
        return
    desktop.click(*stop.center())
    checks.check("Stop is announced", bool(announced.wait_for(STOPPED, 10)), repr(announced.said))
    checks.check("the title was announced once", announced.said.count(SONG) == 1, repr(announced.said))


def run(binary, checks, keep):
    work = tempfile.mkdtemp(prefix="kavora-now-playing-")
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    log_path = os.path.join(work, "log.txt")
    log = open(log_path, "w")
    try:
        with Desktop(work, log=log) as desktop, DemoServers(work, log=log) as servers:
            os.environ.update(desktop.environ())  # the AT-SPI client needs the session bus
            env = desktop.environ({
                "KAVORA_DIRECTORY_URL": servers.base_url,
                "TEMP": temp,
                "QT_QPA_PLATFORM": "xcb",
                "HOME": work,
            })
            app = subprocess.Popen([binary], env=env, stdout=log, stderr=log)
            try:
                drive(app, desktop, servers, checks)
            finally:
                if app.poll() is None:
                    app.kill()
                    app.wait()
    finally:
        log.close()
        if checks.failed:
            with open(log_path, errors="replace") as f:
                print("---- log ----\n" + f.read()[-3000:])
        if checks.failed or keep:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(program_test_main(run))
