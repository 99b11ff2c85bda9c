"""The stand-ins for the directory server and the stream server, on 127.0.0.1.

HttpServer     the test HTTP server (http_server.py) over a folder, a child
               process that prints "PORT <n>" and ends when its stdin closes
Servers        an HttpServer over workdir/site and icecast2 fed by ffmpeg
               (streams.py) with the given sources
DemoServers    Servers with a copy of demo/site/ (every *.in template with its
               ports filled in) and the demo's three endless tones:
                 /slager.mp3  MP3  128 kbps, 440 Hz
                 /zar.aac     AAC   64 kbps, 554 Hz   (listed behind zar.pls)
                 /cilim.ogg   Opus  96 kbps, 659 Hz   (listed behind cilim.asx)
DirectoryServer  an in-process server of one directory file and a page, or
               one that takes each request and never answers

Everything started is ended by its own pid in stop().
"""
import http.server
import os
import re
import shutil
import socketserver
import subprocess
import sys
import threading
import time
from collections import namedtuple

from harness.processes import end_process
from harness.streams import Icecast

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
HTTP_SERVER = os.path.join(HERE, "http_server.py")
DEMO_SITE = os.path.join(REPO, "demo", "site")

Stream = namedtuple("Stream", "mount codec tone_hz kbps")

STREAMS = [
    Stream("/slager.mp3", "mp3", 440, 128),
    Stream("/zar.aac", "aac", 554, 64),
    Stream("/cilim.ogg", "opus", 659, 96),
]


class HttpServer:
    def __init__(self, root, log=None, options=()):
        self.root = root
        self.log = log
        self.options = list(options)
        self.process = None
        self.port = None

    @property
    def base_url(self):
        return "http://127.0.0.1:%d/" % self.port

    def start(self):
        self.process = subprocess.Popen([sys.executable, HTTP_SERVER, "--root", self.root] + self.options,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.log, text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            self.stop()
            raise RuntimeError("the test HTTP server did not start")
        self.port = int(first[1])
        return self

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.stdin.close()  # the server ends when its stdin closes
            try:
                self.process.wait(3)
            except subprocess.TimeoutExpired:
                end_process(self.process)
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class Servers:
    """sources: (mount, codec, [frequencies]) for icecast; the site is
    filled by the caller (write()) or a subclass (_fill_site())."""

    def __init__(self, workdir, sources, log=None):
        self.workdir = workdir
        self.sources = list(sources)
        self.log = log or open(os.devnull, "w")
        self.site = os.path.join(workdir, "site")
        self.http = None
        self.icecast = None

    @property
    def http_port(self):
        return self.http.port

    @property
    def icecast_port(self):
        return self.icecast.port

    @property
    def base_url(self):
        return self.http.base_url

    def stream_url(self, mount):
        return self.icecast.url(mount)

    def write(self, name, data):
        with open(os.path.join(self.site, name), "wb") as f:
            f.write(data)

    def directory_file(self):
        with open(os.path.join(self.site, "lista.txt"), "rb") as f:
            return f.read()

    def start(self):
        try:
            os.makedirs(self.site, exist_ok=True)
            self.http = HttpServer(self.site, self.log).start()
            self.icecast = Icecast()
            self.icecast.start()
            self._fill_site()
            for mount, codec, frequencies in self.sources:
                self.icecast.add_source(mount, codec, frequencies)
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        if self.icecast is not None:
            self.icecast.stop()
            self.icecast = None
        if self.http is not None:
            self.http.stop()
            self.http = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _fill_site(self):
        pass


def fill_template(data, ports):
    for name, port in ports.items():
        data = data.replace(("@%s@" % name).encode(), str(port).encode())
    return data


class DemoServers(Servers):
    def __init__(self, workdir, log=None):
        super().__init__(workdir, [(s.mount, s.codec, [s.tone_hz]) for s in STREAMS], log)

    def _fill_site(self):
        ports = {"HTTP_PORT": self.http_port, "ICECAST_PORT": self.icecast_port}
        for name in os.listdir(DEMO_SITE):
            source = os.path.join(DEMO_SITE, name)
            if not os.path.isfile(source):
                continue
            with open(source, "rb") as f:
                data = f.read()
            if name.endswith(".in"):
                name, data = name[:-3], fill_template(data, ports)
            self.write(name, data)


# One station that never answers, and a plain dark page.
SMALL_DIRECTORY = b"[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio Ton=http://127.0.0.1:9/ton.mp3\r\n"
DARK_PAGE = b"<html><body style='background:#2f2f2f'></body></html>"


class DirectoryServer:
    """lista.txt (`directory`) and a home page (`page`), or, with
    never_answer, a server that takes each request and never answers, or,
    with dribble (bytes), one that announces that long lista.txt and sends it
    a byte every 50 ms. Counts the requests for lista.txt and the bytes
    dribbled, and the requests for anything else (the home page)."""

    def __init__(self, directory=SMALL_DIRECTORY, page=DARK_PAGE, never_answer=False, dribble=None):
        self.directory_requests = 0
        self.page_requests = 0
        self.dribbled = 0
        self.stop = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.endswith("/lista.txt"):
                    outer.directory_requests += 1
                else:
                    outer.page_requests += 1
                if never_answer:
                    outer.stop.wait()
                    return
                if dribble and self.path.endswith("/lista.txt"):
                    self.send_response(200)
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(len(dribble)))
                    self.end_headers()
                    try:
                        for byte in dribble:
                            self.wfile.write(bytes([byte]))
                            self.wfile.flush()
                            outer.dribbled += 1
                            if outer.stop.wait(0.05):
                                return
                    except OSError:
                        return
                body = directory if self.path.endswith("/lista.txt") else page
                self.send_response(200)
                self.send_header("Content-Type", "text/plain" if body is directory else "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.stop.set()
        self.server.shutdown()
        self.server.server_close()


# The listener benchmarks' stations (ToneServers): two a switch can tell
# apart by ear, and rows a keyboard walk crosses, each its own address on one
# mount so that no two rows are the same station.
TONE_A, TONE_B = 440, 880
STATION_A, STATION_B = "Stanica A", "Stanica B"
WALK_ROWS = 50
WALK_STATION = "Stanica %02d"


class ToneServers(Servers):
    """The listener benchmarks' servers: the directory server (a static site
    with a list of two tone stations and WALK_ROWS rows a keyboard walk
    crosses, and the demo's home page) and icecast with the two tones."""

    NEWS = "Mjerenje: dvije stanice sa lokalnog servera, ton od 440 i od 880 Hz."

    def __init__(self, workdir, log, news=NEWS):
        super().__init__(workdir, [("/a.mp3", "mp3", [TONE_A]), ("/b.mp3", "mp3", [TONE_B])], log)
        self.news = news

    def __enter__(self):
        return self.start()

    def _fill_site(self):
        for name in ("index.html", "style.css"):
            shutil.copy(os.path.join(DEMO_SITE, name), self.site)
        self._write_directory()

    def url(self, mount):
        return self.icecast.url(mount)

    def walk_url(self, row):
        return self.url("/a.mp3?row=%02d" % row)

    def _write_directory(self):
        lines = ["[INFO]", "Verzija=v1.1",
                 "Info=" + self.news,
                 "Poruka=", "Visina=", "Sirina=", "", "[LINKS]",
                 "\u2022 Uputstvo=%suputstvo.html" % self.base_url, "", "[Kavora]", "\u00a4 Mjerenje=",
                 "%s=%s|MP3 128" % (STATION_A, self.url("/a.mp3")),
                 "%s=%s|MP3 128" % (STATION_B, self.url("/b.mp3"))]
        lines += ["%s=%s" % (WALK_STATION % row, self.walk_url(row)) for row in range(1, WALK_ROWS + 1)]
        for region in ("BiH", "CG", "CRO", "MK", "SLO", "SRB", "OSTALI"):
            lines += ["", "[%s]" % region]
        with open(os.path.join(self.site, "lista.txt"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1250"))

    def watch_listeners(self):
        """Starts counting the connections to the stream server, polled every
        5 ms from the kernel's table (the server itself logs a listener only
        once it has sent its headers, and one closed sooner not at all);
        returns a function that stops and answers the new connections seen."""
        before, seen, stop = self._connections(), set(), threading.Event()

        def poll():
            while not stop.is_set():
                seen.update(self._connections())
                time.sleep(0.005)
        thread = threading.Thread(target=poll, daemon=True)
        thread.start()

        def done():
            stop.set()
            thread.join()
            return len(seen - before)
        return done

    def _connections(self):
        table = subprocess.run(["ss", "-tnH", "state", "established", "dport", "= :%d" % self.icecast.port],
                               capture_output=True, text=True).stdout
        return {line.split()[-2] for line in table.splitlines() if line.strip()}

    def station_requests(self):
        """(path, bytes sent) of every listener the stream server has let go."""
        path = os.path.join(self.icecast.folder, "log", "access.log")
        found = []
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                for line in f:
                    m = re.search(r'"GET (\S+) [^"]*" \d+ (\d+)', line)
                    if m:
                        found.append((m.group(1), int(m.group(2))))
        return found
