"""The demo's stand-in for the directory server and the stream server.

DemoServers starts on 127.0.0.1:
  - the test HTTP server (tests/support/http_server.py) serving a copy of
    demo/site/ in which every *.in template has its ports filled in;
  - icecast2, fed by ffmpeg with three endless tones (tests/support/streams.py):
      /slager.mp3  MP3  128 kbps, 440 Hz
      /zar.aac     AAC   64 kbps, 554 Hz   (listed behind zar.pls)
      /cilim.ogg   Opus  96 kbps, 659 Hz   (listed behind cilim.asx)

Everything it starts is ended by its own pid in stop(). Used by scripts/demo
and by the end-to-end test.
"""
import os
import subprocess
import sys
from collections import namedtuple

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SITE = os.path.join(REPO, "demo", "site")
SUPPORT = os.path.join(REPO, "tests", "support")
HTTP_SERVER = os.path.join(SUPPORT, "http_server.py")
sys.path.insert(0, SUPPORT)

from streams import Icecast  # noqa: E402

Stream = namedtuple("Stream", "mount codec tone_hz kbps")

STREAMS = [
    Stream("/slager.mp3", "mp3", 440, 128),
    Stream("/zar.aac", "aac", 554, 64),
    Stream("/cilim.ogg", "opus", 659, 96),
]


def end_process(proc, grace=3.0):
    """Ends one process we started, by its pid: TERM, then KILL."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def fill_template(data, ports):
    for name, port in ports.items():
        data = data.replace(("@%s@" % name).encode(), str(port).encode())
    return data


class DemoServers:
    """Starts the directory server and the stream server in workdir."""

    def __init__(self, workdir, log=None):
        self.workdir = workdir
        self.log = log or open(os.devnull, "w")
        self.site = os.path.join(workdir, "site")
        self.http = None
        self.icecast = None
        self.http_port = None
        self.icecast_port = None

    # -- addresses ---------------------------------------------------------
    @property
    def base_url(self):
        return "http://127.0.0.1:%d/" % self.http_port

    def stream_url(self, mount):
        return self.icecast.url(mount)

    def directory_file(self):
        with open(os.path.join(self.site, "lista.txt"), "rb") as f:
            return f.read()

    # -- life cycle ----------------------------------------------------------
    def start(self):
        try:
            self._start_http()
            self.icecast = Icecast()
            self.icecast.start()
            self.icecast_port = self.icecast.port
            self._write_site()
            for stream in STREAMS:
                self.icecast.add_source(stream.mount, stream.codec, [stream.tone_hz])
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        if self.icecast is not None:
            self.icecast.stop()
            self.icecast = None
        if self.http is not None and self.http.poll() is None:
            self.http.stdin.close()  # the server ends when its stdin closes
            try:
                self.http.wait(3)
            except subprocess.TimeoutExpired:
                end_process(self.http)
        self.http = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- parts -----------------------------------------------------------------
    def _start_http(self):
        os.makedirs(self.site, exist_ok=True)
        self.http = subprocess.Popen([sys.executable, HTTP_SERVER, "--root", self.site],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.log, text=True)
        first = self.http.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            raise RuntimeError("directory server did not start")
        self.http_port = int(first[1])

    def _write_site(self):
        ports = {"HTTP_PORT": self.http_port, "ICECAST_PORT": self.icecast_port}
        for name in os.listdir(SITE):
            source = os.path.join(SITE, name)
            if not os.path.isfile(source):
                continue
            with open(source, "rb") as f:
                data = f.read()
            if name.endswith(".in"):
                name, data = name[:-3], fill_template(data, ports)
            with open(os.path.join(self.site, name), "wb") as f:
                f.write(data)
