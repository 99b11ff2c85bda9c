"""The demo's stand-in for the directory server and the stream server.

DemoServers starts on 127.0.0.1:
  - the test HTTP server (tests/support/http_server.py) serving a copy of
    demo/site/ in which every *.in template has its ports filled in;
  - icecast2, fed by ffmpeg with three endless tones:
      /slager.mp3  MP3  128 kbps, 440 Hz
      /zar.aac     AAC   64 kbps, 554 Hz   (listed behind zar.pls)
      /cilim.ogg   Opus  96 kbps, 659 Hz   (listed behind cilim.asx)

Everything it starts is ended by its own pid in stop(). Used by scripts/demo
and by the end-to-end test.
"""
import json
import os
import secrets
import shutil
import socket
import subprocess
import sys
import time
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SITE = os.path.join(REPO, "demo", "site")
HTTP_SERVER = os.path.join(REPO, "tests", "support", "http_server.py")


class Stream:
    def __init__(self, mount, tone_hz, kbps, codec_args, content_type):
        self.mount = mount
        self.tone_hz = tone_hz
        self.kbps = kbps
        self.codec_args = codec_args
        self.content_type = content_type


STREAMS = [
    Stream("/slager.mp3", 440, 128, ["-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3"], "audio/mpeg"),
    Stream("/zar.aac", 554, 64, ["-c:a", "aac", "-b:a", "64k", "-f", "adts"], "audio/aac"),
    Stream("/cilim.ogg", 659, 96,
           ["-c:a", "libopus", "-b:a", "96k", "-f", "ogg", "-page_duration", "100000"],
           "application/ogg"),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise RuntimeError("timed out waiting for " + what)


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


def icecast_config(port, workdir, source_password, admin_password):
    # icecast2 refuses to run as root; it then drops to its own user.
    owner = ""
    if os.getuid() == 0:
        owner = ("<security><chroot>0</chroot><changeowner><user>icecast2</user>"
                 "<group>icecast</group></changeowner></security>")
    return """<icecast>
  <location>127.0.0.1</location><admin>demo@127.0.0.1</admin>
  <limits><clients>100</clients><sources>10</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>
    <burst-size>65535</burst-size></limits>
  <authentication><source-password>{src}</source-password>
    <relay-password>{src}</relay-password>
    <admin-user>admin</admin-user><admin-password>{adm}</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>{logdir}</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
    <pidfile>{logdir}/icecast.pid</pidfile></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>
    <loglevel>2</loglevel><logsize>10000</logsize></logging>
  {owner}
</icecast>
""".format(port=port, logdir=os.path.join(workdir, "icecast-log"), src=source_password,
           adm=admin_password, owner=owner)


class DemoServers:
    """Starts the directory server and the stream server in workdir."""

    def __init__(self, workdir, log=None):
        self.workdir = workdir
        self.log = log or open(os.devnull, "w")
        self.site = os.path.join(workdir, "site")
        self.http = None
        self.icecast = None
        self.feeders = []
        self.http_port = None
        self.icecast_port = None

    # -- addresses ---------------------------------------------------------
    @property
    def base_url(self):
        return "http://127.0.0.1:%d/" % self.http_port

    def stream_url(self, mount):
        return "http://127.0.0.1:%d%s" % (self.icecast_port, mount)

    def directory_file(self):
        with open(os.path.join(self.site, "lista.txt"), "rb") as f:
            return f.read()

    # -- life cycle ----------------------------------------------------------
    def start(self):
        try:
            self._start_http()
            self._start_icecast()
            self._write_site()
            for stream in STREAMS:
                self._start_feeder(stream)
            self._wait_for_mounts()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        for proc in reversed(self.feeders):
            end_process(proc)
        self.feeders = []
        end_process(self.icecast)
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

    def _start_icecast(self):
        self.source_password = secrets.token_hex(12)
        admin_password = secrets.token_hex(12)
        logdir = os.path.join(self.workdir, "icecast-log")
        os.makedirs(logdir, exist_ok=True)
        if os.getuid() == 0:
            shutil.chown(logdir, "icecast2", "icecast")
            os.chmod(self.workdir, 0o755)
        for _attempt in range(5):  # the free port may be taken before icecast binds it
            self.icecast_port = free_port()
            conf = os.path.join(self.workdir, "icecast.xml")
            with open(conf, "w") as f:
                f.write(icecast_config(self.icecast_port, self.workdir, self.source_password,
                                       admin_password))
            os.chmod(conf, 0o644)
            self.icecast = subprocess.Popen(["icecast2", "-c", conf], stdout=self.log,
                                            stderr=self.log)
            try:
                wait_until(lambda: self._icecast_answers() or self.icecast.poll() is not None,
                           10, "icecast2")
            except RuntimeError:
                end_process(self.icecast)
                raise
            if self.icecast.poll() is None:
                return
        raise RuntimeError("icecast2 did not start (see %s)" % logdir)

    def _icecast_answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.icecast_port), 0.2):
                return True
        except OSError:
            return False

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

    def _start_feeder(self, stream):
        target = "http://source:%s@127.0.0.1:%d%s" % (self.source_password, self.icecast_port,
                                                      stream.mount)
        headers = ("Ice-Name: Kavora demo %s\r\nIce-Public: 0\r\n"
                   "Ice-Audio-Info: bitrate=%d;channels=2;samplerate=48000\r\n"
                   % (stream.mount.strip("/"), stream.kbps))
        cmd = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re",
               "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=48000" % stream.tone_hz,
               "-af", "volume=0.5", "-ac", "2", *stream.codec_args,
               "-content_type", stream.content_type, "-method", "PUT", "-chunked_post", "0",
               "-send_expect_100", "0", "-auth_type", "basic", "-headers", headers, target]
        self.feeders.append(subprocess.Popen(cmd, stdout=self.log, stderr=self.log))

    def _mounts_live(self):
        try:
            with urllib.request.urlopen(self.stream_url("/status-json.xsl"), timeout=1) as r:
                status = json.load(r)
        except (OSError, ValueError):
            return False
        sources = status.get("icestats", {}).get("source", [])
        if isinstance(sources, dict):
            sources = [sources]
        live = {s.get("listenurl", "").rsplit("/", 1)[-1] for s in sources}
        return all(stream.mount.strip("/") in live for stream in STREAMS)

    def _wait_for_mounts(self):
        def ready():
            for proc in self.feeders:
                if proc.poll() is not None:
                    raise RuntimeError("a stream feeder (ffmpeg) ended early")
            return self._mounts_live()
        wait_until(ready, 15, "the three demo streams")
