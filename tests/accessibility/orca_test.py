#!/usr/bin/python3
"""What Orca, the screen reader, says while a listener uses the player from
the keyboard alone.

Runs the program and Orca 43 on a private X display (Xvfb) and session bus
with its accessibility bus, against a directory server on 127.0.0.1 whose
stations never answer (so a started station stays "connecting") but one,
icecast2's tone, whose title the test changes. Orca's debug log, read as it
is written, holds every utterance as "SPEECH OUTPUT"; each key press must
bring speech that names what it reached:

  first focus      the station list and its current row
  Up               a heading row, then a link row: each says what it is
                   ("naslov", "veza"), and its marker (¤, •) is not read
  Down             the next station row
  Enter            the status line's new text
  Tab              the web page (its title) and its first link, then the next
  Shift+Tab        from Play back to the page's last link
  Tab ...          Play, Stop, the station-list toggle, the partner link, the
                   region buttons (radio buttons), the logo, the list's row
  Enter on Stop, then on Play   "Zaustavljeno"; the station starts again, the
                   status line said
  Enter on a link  a page without a title; Shift+Tab into it names it as the pane
  + and -          the new volume (the keypad minus is Orca's own key)
  Enter on Play    the station that plays; a new title, said once; Stop
                   after it, "Zaustavljeno"
  Ctrl+Q           the program ends with status 0

  orca_test.py --binary PATH [--keep]   (KAVORA_E2E_BINARY=PATH, when set, wins)
"""
import os
import pty
import re
import shutil
import sys
import tempfile
import threading
import tty

HERE = os.path.dirname(os.path.abspath(__file__))

from harness.checks import program_test_main
from harness.waiting import wait_for
from harness.desktop import Desktop
from harness.servers import HttpServer
from harness.streams import Icecast
from harness.titles import MAIN_TITLE as TITLE, SONG, STOPPED, playing_status

ORCA = os.path.join(HERE, "orca_alone.py")  # Orca, whatever other Orca runs on the machine
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*\{'established'")
WAIT = 12  # seconds for each utterance: generous, a loaded machine is slow
MOUNT = "/slager.mp3"
TITLE_WAIT = 30  # seconds: the title follows the sound about one burst (4 s) behind


class SpeechLog:
    """Orca's debug log through a terminal: Python writes to a terminal line by
    line, to a file only when its buffer fills."""

    def __init__(self, copy_path):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.copy = open(copy_path, "w")
        self.spoken = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", "replace").rstrip("\r")
                self.copy.write(line + "\n")
                match = SPEECH.search(line)
                if match:
                    with self.lock:
                        self.spoken.append(match.group(1))

    def mark(self):
        with self.lock:
            return len(self.spoken)

    def since(self, mark):
        with self.lock:
            return self.spoken[mark:]

    def wait_for(self, mark, wanted, timeout=WAIT):
        """The utterances since mark, once one of them contains `wanted` (None on timeout)."""
        def heard():
            said = self.since(mark)
            return said if any(wanted in s for s in said) else None
        return wait_for(heard, timeout, 0.05)

    def close(self):
        for fd in (self.slave, self.master):
            try:
                os.close(fd)
            except OSError:
                pass
        self.reader.join(2)
        self.copy.close()


def write_site(site, port, stream):
    never = "http://127.0.0.1:%d/_never/" % port
    with open(os.path.join(site, "lista.txt"), "wb") as f:
        # Windows-1250, as the directory's file is: A4 is the heading's marker.
        f.write(("[INFO]\r\nVerzija=v1.1\r\n"
                 "[LINKS]\r\nPocetna stranica=http://127.0.0.1:%d/index.html\r\n"
                 "[Kavora]\r\n\xa4 Kavora uzivo=\r\n"
                 "Kavora Prva=%sprva\r\nKavora Druga=%sdruga\r\nKavora Slager=%s\r\n"
                 "[BiH]\r\nRadio Sarajevo=%ssarajevo\r\n"
                 % (port, never, never, stream, never)).encode("cp1250"))
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<html><head><title>Kavora pocetna</title></head>"
                "<body><p>Dobrodosli</p><p><a href=\"vijesti.html\">Vijesti dana</a></p>"
                "<p><a href=\"forum.html\">Forum slusalaca</a></p></body></html>")
    # No title of its own.
    with open(os.path.join(site, "forum.html"), "w") as f:
        f.write("<html><body><p>Forum</p><p><a href=\"index.html\">Nazad</a></p></body></html>")


def drive(desktop, speech, app, icecast, checks):
    window = desktop.find_window(TITLE, 60)
    if not checks.check("window shown", window is not None):
        return
    if not checks.check("Orca is running", speech.wait_for(0, "Screen reader on", 30) is not None):
        return

    def press(key, wanted, name):
        mark = speech.mark()
        desktop.run("xdotool", "key", "--clearmodifiers", key)
        said = speech.wait_for(mark, wanted)
        checks.check(name, said is not None, "heard %r" % (said if said is not None else speech.since(mark)))
        return said is not None

    # The focus starts on the station list; Orca says so once the window is active.
    mark = speech.mark()
    desktop.run("xdotool", "windowfocus", "--sync", str(window), check=False)
    said = speech.wait_for(mark, "Lista")
    checks.check("the window's first focus is the station list, spoken", said is not None,
                 "heard %r" % speech.since(mark))
    checks.check("the window is spoken as a frame named by its title",
                 any(TITLE + " frame" in s for s in speech.since(mark)), "heard %r" % speech.since(mark))
    checks.check("and the list's current row with it", speech.wait_for(mark, "Kavora Prva") is not None,
                 "heard %r" % speech.since(mark))

    # Above the first station: its heading, and above that the link row.
    for key, caption, kind, marker in (("Up", "Kavora uzivo", "naslov", "currency sign"),
                                       ("Up", "Pocetna stranica", "veza", "bullet")):
        mark = speech.mark()
        said = press(key, caption, "%s onto a %s row speaks its caption" % (key, kind))
        heard = speech.since(mark)
        spoken = [s for s in heard if caption in s]
        checks.check("the %s row says what it is (%r)" % (kind, kind),
                     said and any(kind in s for s in heard), "heard %r" % heard)
        checks.check("the %s row's marker is not read (%r)" % (kind, marker),
                     said and not any(marker in s or "\u00a4" in s or "\u2022" in s for s in spoken),
                     "heard %r" % heard)
    press("Down", "Kavora uzivo", "Down from the link row to the heading")
    press("Down", "Kavora Prva", "Down from the heading to the first station")
    press("Down", "Kavora Druga", "Down in the list speaks the station row")
    press("Return", "Status: Kavora Radio pokusava otvoriti Kavora Druga",
          "the status line's change is spoken")

    # Tab from the list enters the web page on its first link, spoken; the
    # page then keeps Tab for itself until its last link, and Play follows.
    mark = speech.mark()
    press("Tab", "Vijesti dana link", "Tab into the web page speaks its first link")
    checks.check("the page is a document named by its title", any("Kavora pocetna document" in s for s in speech.since(mark)),
                 "heard %r" % speech.since(mark))
    press("Tab", "Forum slusalaca link", "Tab inside the web page speaks the next link")
    for _attempt in range(4):
        mark = speech.mark()
        desktop.run("xdotool", "key", "--clearmodifiers", "Tab")
        if speech.wait_for(mark, "Play", 4) is not None:
            break
    checks.check("Tab reaches Play, spoken", any("Play push button" in s for s in speech.since(mark)),
                 "heard %r" % speech.since(mark))
    press("shift+Tab", "Forum slusalaca link", "Shift+Tab from Play back into the page speaks its last link")
    press("Tab", "Play push button", "Tab from the page's last link reaches Play again")
    press("Tab", "Stop push button", "Tab to Stop is spoken")
    # Enter presses a focused button: Stop stops, which is said, and Play
    # then starts the list's station again, which the status line says.
    press("Return", STOPPED, "Enter on Stop stops a starting station, spoken")
    press("shift+Tab", "Play push button", "Shift+Tab from Stop back to Play is spoken")
    press("Return", "Status: Kavora Radio pokusava otvoriti Kavora Druga",
          "Enter on Play (after Enter on Stop) starts the station again, spoken")
    press("Tab", "Stop push button", "Tab to Stop again")
    press("Tab", "Sakrij listu stanica", "Tab to the station-list toggle speaks what it does")
    press("Tab", "link", "Tab to the partner label speaks a link")
    mark = speech.mark()
    press("Tab", "radio button", "Tab to the first region button speaks a radio button")
    checks.check("named BiH", any("BiH" in s for s in speech.since(mark)), "heard %r" % speech.since(mark))
    # A round of Tab back to the list names the row it stands on.
    for region in ("CRO", "CG", "MK", "SLO", "SRB", "OSTALI"):
        press("Tab", region, "Tab to %s" % region)
    press("Tab", "Kavora Radio link", "Tab to the logo speaks a link named as it shows")
    press("Tab", "Kavora Druga", "Tab back to the list speaks its current row")

    press("plus", "Jacina zvuka: 55%", "+ raises the volume, spoken")
    press("minus", "Jacina zvuka: 50%", "- lowers it again, spoken")
    # The station that plays, for Play at the end.
    press("Down", "Kavora Slager", "Down to the station that plays")

    # A page without a title is named by the pane's own name.
    press("shift+Tab", "Kavora Radio link", "Shift+Tab from the list to the logo")
    for _attempt in range(12):
        mark = speech.mark()
        desktop.run("xdotool", "key", "--clearmodifiers", "shift+Tab")
        if speech.wait_for(mark, "Forum slusalaca", 4) is not None:
            break
    checks.check("Shift+Tab back into the page reaches its last link", any("Forum slusalaca" in s for s in speech.since(mark)),
                 "heard %r" % speech.since(mark))
    # The link opens a page without a title; once it is in, Shift+Tab
    # around the window back into it names the page.
    mark = speech.mark()
    desktop.run("xdotool", "key", "--clearmodifiers", "Return")
    for _attempt in range(30):
        desktop.run("xdotool", "key", "--clearmodifiers", "shift+Tab")
        if speech.wait_for(mark, "Stranica servera document", 2) is not None:
            break
    checks.check("an untitled page is spoken by the pane's name",
                 any("Stranica servera document" in s for s in speech.since(mark)), "heard %r" % speech.since(mark))

    # Back to Play, which plays the list's current station; a new title is
    # said once, and Stop is said.
    for _attempt in range(6):
        mark = speech.mark()
        desktop.run("xdotool", "key", "--clearmodifiers", "Tab")
        if speech.wait_for(mark, "Play push button", 4) is not None:
            break
    checks.check("Tab from the page reaches Play", any("Play push button" in s for s in speech.since(mark)),
                 "heard %r" % speech.since(mark))
    played = speech.mark()
    if press("Return", playing_status("Kavora Slager"), "Enter on Play plays the station, spoken"):
        mark = speech.mark()
        icecast.set_title(MOUNT, SONG)
        said = speech.wait_for(mark, SONG, TITLE_WAIT)
        checks.check("the new title is spoken", said is not None, "heard %r" % speech.since(mark))
        press("Tab", "Stop push button", "Tab to Stop while the station plays")
        press("Return", STOPPED, "Enter on Stop stops the station that plays, spoken")
        heard = speech.since(played)
        checks.check("the title was spoken once", sum(SONG in s for s in heard) == 1, "heard %r" % heard)

    desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+q")
    ended = wait_for(lambda: app.poll() is not None, 15)
    checks.check("Ctrl+Q ends the program with status 0", ended and app.returncode == 0,
                 "status %s" % app.returncode if ended else "still running")


def run(binary, checks, keep):
    work = tempfile.mkdtemp(prefix="kavora-orca-")
    site = os.path.join(work, "site")
    temp = os.path.join(work, "temp")
    os.makedirs(site)
    os.makedirs(temp)
    log = open(os.path.join(work, "log.txt"), "w")
    speech = SpeechLog(os.path.join(work, "orca.log"))
    http = HttpServer(site, log)
    icecast = Icecast()
    try:
        port = http.start().port
        icecast.start()
        icecast.add_source(MOUNT, "mp3", [440])
        write_site(site, port, icecast.url(MOUNT))
        with Desktop(work, log=log, sound=False) as desktop:
            private = {"HOME": work, "XDG_CONFIG_HOME": os.path.join(work, "config"),
                       "XDG_DATA_HOME": os.path.join(work, "data"), "XDG_CACHE_HOME": os.path.join(work, "cache")}
            app = desktop.spawn([binary], env=desktop.environ(dict(private, **{
                "KAVORA_DIRECTORY_URL": "http://127.0.0.1:%d/" % port, "TEMP": temp,
                "QT_QPA_PLATFORM": "xcb", "KAVORA_MPV_AO": "null"})))
            desktop.spawn(["/usr/bin/python3", ORCA, "--debug-file=" + speech.path],
                          env=desktop.environ(dict(private, GSETTINGS_BACKEND="memory")))
            drive(desktop, speech, app, icecast, checks)
    finally:
        icecast.stop()
        http.stop()
        speech.close()
        log.close()
        if checks.failed or keep:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    if shutil.which("orca") is None:
        print("orca is not installed (scripts/setup installs it)", file=sys.stderr)
        return 1
    return program_test_main(run)


if __name__ == "__main__":
    sys.exit(main())
