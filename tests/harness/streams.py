#!/usr/bin/env python3
"""Test radio streams: icecast2 on 127.0.0.1 and a free port, fed by ffmpeg.

Everything it starts lives in its own temporary folder and is ended by its
own process id when this program ends (stdin closed, "quit", SIGTERM or
SIGINT). The children also get SIGKILL should this program die first.

Sources (mount names start with "/"):
  mp3    a sine tone as 128 kbps MP3, with icy-br 128 (non-chunked PUT)
  opus   a sine tone as 96 kbps Opus in Ogg
  aac    a sine tone as 64 kbps AAC (ADTS)
  chain  chained Ogg Opus: a new Ogg chain (new serial, new headers) every
         SECONDS seconds, the tone cycling through the given frequencies
  noise  random bytes at 128 kbps, announced as audio/mpeg (FREQ unused)
  steps  128 kbps MP3 whose tone steps every second of the source's clock:
         FREQ + 40 Hz x (whole seconds since the source started, modulo 40),
         so that what is heard tells how far behind the source it is; live
         once it has run 5 s, so that icecast's burst for a new listener is
         as full as a station on air for long gives
  titles chained Ogg Vorbis like chain, link N (from 1) tagged TITLE "Song N"
         and ARTIST "Artist N"
  songs  the same, tagged TITLE "Song N" only
  opustitles  chained Ogg Opus tagged as titles
  bigcomment  chained Ogg Vorbis tagged as titles, link 1 also carrying a
         COMMENT of 100 000 bytes (cover art in a comment is often larger)
An optional fourth field of --source (and fifth word of add) is the bit rate
announced as icy-br, sent as it is (ice-bitrate), e.g. /x.mp3=mp3:440:2:abc.

Command line:
  streams.py [--source MOUNT=CODEC:FREQ[,FREQ...][:SECONDS[:ICY-BR]]]... [--port N]
Prints "PORT <n>" once icecast listens, then "READY" once every --source is
live. Then it reads commands from stdin, one a line, answering each with
"OK" (or "ERROR <text>") on stdout:
  add MOUNT CODEC FREQ[,FREQ...] [SECONDS [ICY-BR]]   start a source; OK when live
  kill MOUNT                                 kill its source (SIGKILL)
  pause MOUNT / resume MOUNT                 its ffmpeg source stops sending,
                                             connection kept (SIGSTOP / SIGCONT)
  title MOUNT TEXT...                        set the ICY title (UTF-8)
  quit                                       stop everything and end
Example:
  streams.py --source /tone.mp3=mp3:440 --source /chain.ogg=chain:440,880:2

Python use (PYTHONPATH=tests):
  from harness.streams import Icecast
  with Icecast() as ice:                 # starts icecast2
      ice.add_source("/a.mp3", "mp3", [440])
      url = ice.url("/a.mp3")            # http://127.0.0.1:PORT/a.mp3
      ice.kill_source("/a.mp3"); ice.set_title("/a.mp3", "Artist - Song")
  # leaving the block ends every process and removes the folder
"""
import argparse
import base64
import ctypes
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

if not __package__:
    # Run as a script (the C++ tests do): the package is the folder above.
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness.waiting import wait_for  # noqa: E402

SOURCE_PASSWORD = "kavora-source"
ADMIN_PASSWORD = "kavora-admin"
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _config(port, folder):
    return f"""<icecast>
  <location>127.0.0.1</location><admin>test@127.0.0.1</admin>
  <limits><clients>100</clients><sources>20</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>5</source-timeout><burst-on-connect>1</burst-on-connect>
    <burst-size>65535</burst-size></limits>
  <authentication><source-password>{SOURCE_PASSWORD}</source-password>
    <admin-user>admin</admin-user><admin-password>{ADMIN_PASSWORD}</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>{folder}/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
</icecast>
"""


def _listens(pid, port):
    """True when process `pid` holds the socket listening on 127.0.0.1:`port`
    (one that merely accepts there may be someone else's)."""
    wanted = "0100007F:%04X" % port
    inodes = set()
    with open("/proc/net/tcp") as table:
        for row in table.readlines()[1:]:
            fields = row.split()
            if fields[1] == wanted and fields[3] == "0A":  # LISTEN
                inodes.add("socket:[%s]" % fields[9])
    try:
        descriptors = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return False
    for descriptor in descriptors:
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, descriptor)) in inodes:
                return True
        except OSError:
            pass
    return False


class Icecast:
    """icecast2 with sources; see the module comment."""

    def __init__(self, port=None):
        self.given_port = port  # None: a free one, chosen again should another take it first
        self.port = port or free_port()
        self.folder = tempfile.mkdtemp(prefix="kavora-streams-")
        self.sources = {}  # mount -> Popen or _ChainSource
        self.process = None

    # -- lifetime -------------------------------------------------------
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        os.chmod(self.folder, 0o755)
        log = os.path.join(self.folder, "log")
        os.mkdir(log)
        if os.geteuid() == 0:
            user = pwd.getpwnam("icecast2")
            os.chown(log, user.pw_uid, user.pw_gid)
        # A free port can be taken by another test's server before icecast2
        # binds it; icecast2 then ends, and that other server answers on the port.
        for _ in range(3):
            if self._start_on_port(log):
                return
            if self.given_port:
                raise RuntimeError("icecast2 ended at start; see " + log)
            self.port = free_port()
        raise RuntimeError("icecast2 found no free port; see " + log)

    def _start_on_port(self, log):
        """True once icecast2 itself listens on self.port; False when it ended."""
        config = os.path.join(self.folder, "icecast.xml")
        with open(config, "w") as f:
            f.write(_config(self.port, self.folder))
        command = ["icecast2", "-c", config]
        if os.geteuid() == 0:
            # icecast2 refuses to run as root; setpriv drops to its own user and
            # sets the parent-death signal after the change (a change of user
            # would clear one set before).
            command = ["setpriv", "--reuid=icecast2", "--regid=icecast", "--init-groups",
                       "--pdeathsig=KILL"] + command
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=_die_with_parent)
        wait_for(lambda: self.process.poll() is not None or _listens(self.process.pid, self.port), 10, 0.05,
                 fail="icecast2 did not listen on port %d" % self.port)
        if self.process.poll() is not None:
            self.process = None
            return False
        return True

    def stop(self):
        for mount in list(self.sources):
            self.kill_source(mount)
        if self.process:
            self.process.kill()
            self.process.wait()
            self.process = None
        shutil.rmtree(self.folder, ignore_errors=True)

    def url(self, mount):
        return "http://127.0.0.1:%d%s" % (self.port, mount)

    # -- sources --------------------------------------------------------
    def add_source(self, mount, codec, frequencies, seconds=2.0, timeout=10, announced=None):
        if mount in self.sources:
            self.kill_source(mount)
        target = "http://source:%s@127.0.0.1:%d%s" % (SOURCE_PASSWORD, self.port, mount)
        if codec in ("chain", "titles", "songs", "opustitles", "bigcomment"):
            self.sources[mount] = _ChainSource(self, mount, frequencies, seconds, tags=codec)
        elif codec == "noise":
            self.sources[mount] = _NoiseSource(self, mount)
        else:
            started = time.monotonic()
            self.sources[mount] = subprocess.Popen(
                _ffmpeg_source(codec, frequencies[0], target, announced), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.folder, "log", mount.strip("/") + ".log"), "w"),
                preexec_fn=_die_with_parent)
            if codec == "steps":
                self._wait_live(mount, timeout)
                time.sleep(max(0.0, started + 5 - time.monotonic()))
        self._wait_live(mount, timeout)

    def kill_source(self, mount):
        source = self.sources.pop(mount, None)
        if source:
            if isinstance(source, subprocess.Popen):
                source.send_signal(signal.SIGCONT)  # a paused source must be able to die
            source.kill()
            source.wait()

    def pause_source(self, mount, paused):
        source = self.sources.get(mount)
        if not isinstance(source, subprocess.Popen):
            raise ValueError("no ffmpeg source at " + mount)
        source.send_signal(signal.SIGSTOP if paused else signal.SIGCONT)

    def set_title(self, mount, title):
        query = urllib.parse.urlencode({"mount": mount, "mode": "updinfo", "song": title})
        self._admin("/admin/metadata?" + query)

    def _admin(self, path):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path))
        token = base64.b64encode(("admin:" + ADMIN_PASSWORD).encode()).decode()
        request.add_header("Authorization", "Basic " + token)
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.read().decode("utf-8", "replace")

    def _wait_live(self, mount, timeout):
        def listed():
            try:
                return ('mount="%s"' % mount) in self._admin("/admin/listmounts")
            except OSError:
                return False
        wait_for(listed, timeout, 0.05, fail="mount %s did not come up" % mount)


# Per codec: ffmpeg's encoder and muxer options, the mount's content type, the
# bit rate (kbit/s) and sample rate icecast announces.
_CODECS = {
    "mp3": (["-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3"], "audio/mpeg", 128, 44100),
    "opus": (["-c:a", "libopus", "-b:a", "96k", "-f", "ogg", "-page_duration", "100000"], "application/ogg", 96, 48000),
    "aac": (["-c:a", "aac", "-b:a", "64k", "-f", "adts"], "audio/aac", 64, 44100),
    "steps": (["-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3"], "audio/mpeg", 128, 44100),
}


def _tone_input(codec, frequency, samplerate):
    if codec == "steps":
        # The phase jumps at each step; a click there does not matter.
        return "aevalsrc=exprs='0.5*sin(2*PI*(%g+40*mod(floor(t),40))*t)':s=%d" % (frequency, samplerate)
    return "sine=frequency=%g:sample_rate=%d" % (frequency, samplerate)


def _ffmpeg_source(codec, frequency, target, announced=None):
    if codec not in _CODECS:
        raise ValueError("unknown codec " + codec)
    encoder, content_type, bitrate, samplerate = _CODECS[codec]
    tone = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f", "lavfi",
            "-i", _tone_input(codec, frequency, samplerate), "-ac", "2"]
    put = ["-method", "PUT", "-chunked_post", "0", "-send_expect_100", "0", "-auth_type", "basic"]
    headers = "Ice-Name: Tone %g\r\nIce-Public: 0\r\n" % frequency
    if announced is None:
        headers += "Ice-Audio-Info: bitrate=%d;channels=2;samplerate=%d\r\n" % (bitrate, samplerate)
    else:
        # icecast passes ice-bitrate on as icy-br untouched (audio info it parses as a number).
        headers += "ice-bitrate: %s\r\nIce-Audio-Info: channels=2;samplerate=%d\r\n" % (announced, samplerate)
    return tone + encoder + put + ["-content_type", content_type, "-headers", headers, target]


def _source_socket(ice, mount, content_type, name):
    """A source connection to the mount, its request sent: what follows is the stream."""
    connection = socket.create_connection(("127.0.0.1", ice.port), timeout=5)
    token = base64.b64encode(("source:" + SOURCE_PASSWORD).encode()).decode()
    connection.sendall(("PUT %s HTTP/1.0\r\nAuthorization: Basic %s\r\nContent-Type: %s\r\n"
                        "Ice-Name: %s\r\nIce-Public: 0\r\n\r\n" % (mount, token, content_type, name)).encode())
    return connection


class _ChainSource:
    """A source client sending Ogg Opus files one after another, in real time:
    each file is its own Ogg chain, as a station that starts a new chain at
    every track change does."""

    def __init__(self, ice, mount, frequencies, seconds, tags="chain"):
        self.files = []
        for i, frequency in enumerate(frequencies):
            path = os.path.join(ice.folder, "chain-%s-%d.ogg" % (mount.strip("/").replace("/", "_"), i))
            encoder = ["-c:a", "libopus" if tags in ("chain", "opustitles") else "libvorbis", "-b:a", "96k"]
            codec = list(encoder)
            if tags != "chain":
                codec += ["-metadata", "TITLE=Song %d" % (i + 1)]
            if tags in ("titles", "opustitles", "bigcomment"):
                codec += ["-metadata", "ARTIST=Artist %d" % (i + 1)]
            if tags == "bigcomment" and i == 0:
                codec += ["-metadata", "COMMENT=" + "x" * 100000]
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                            "-i", "sine=frequency=%g:sample_rate=48000:duration=%g" % (frequency, seconds),
                            "-ac", "2"] + codec + ["-page_duration", "100000",
                            "-serial_offset", str(1000 + i), "-f", "ogg", path], check=True)
            self.files.append(path)
        self.seconds = seconds
        self.stopped = threading.Event()
        self.socket = _source_socket(ice, mount, "application/ogg", "Chain")
        self.thread = threading.Thread(target=self._send, daemon=True)
        self.thread.start()

    def _send(self):
        try:
            while not self.stopped.is_set():
                for path in self.files:
                    with open(path, "rb") as f:
                        data = f.read()
                    # Spread each file over its play time, a tenth of a second at a time.
                    steps = max(1, int(self.seconds * 10))
                    step = (len(data) + steps - 1) // steps
                    start = time.monotonic()
                    for i in range(steps):
                        if self.stopped.is_set():
                            return
                        self.socket.sendall(data[i * step:(i + 1) * step])
                        pause = start + (i + 1) * self.seconds / steps - time.monotonic()
                        if pause > 0:
                            time.sleep(pause)
        except OSError:
            pass

    def kill(self):
        self.stopped.set()
        try:
            self.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.socket.close()

    def wait(self):
        self.thread.join(5)


class _NoiseSource(_ChainSource):
    """A source client sending random bytes as if they were MP3, in real time."""

    def __init__(self, ice, mount):
        self.stopped = threading.Event()
        self.socket = _source_socket(ice, mount, "audio/mpeg", "Noise")
        self.thread = threading.Thread(target=self._send, daemon=True)
        self.thread.start()

    def _send(self):
        try:
            while not self.stopped.is_set():
                self.socket.sendall(os.urandom(1600))  # a tenth of a second at 128 kbps
                time.sleep(0.1)
        except OSError:
            pass


def _parse_source(text):
    mount, _, source = text.partition("=")
    parts = source.split(":")
    seconds = float(parts[2]) if len(parts) > 2 else 2.0
    announced = parts[3] if len(parts) > 3 else None
    return mount, parts[0], [float(f) for f in parts[1].split(",")], seconds, announced


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", action="append", default=[], help="MOUNT=CODEC:FREQ[,FREQ...][:SECONDS]")
    parser.add_argument("--port", type=int)
    args = parser.parse_args()

    ice = Icecast(args.port)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
    try:
        ice.start()
        print("PORT %d" % ice.port, flush=True)
        for text in args.source:
            mount, codec, frequencies, seconds, announced = _parse_source(text)
            ice.add_source(mount, codec, frequencies, seconds, announced=announced)
        print("READY", flush=True)
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            try:
                if words[0] == "quit":
                    break
                if words[0] == "add":
                    ice.add_source(words[1], words[2], [float(f) for f in words[3].split(",")],
                                   float(words[4]) if len(words) > 4 else 2.0,
                                   announced=words[5] if len(words) > 5 else None)
                elif words[0] == "kill":
                    ice.kill_source(words[1])
                elif words[0] in ("pause", "resume"):
                    ice.pause_source(words[1], words[0] == "pause")
                elif words[0] == "title":
                    ice.set_title(words[1], line.split(None, 2)[2].rstrip("\n") if len(words) > 2 else "")
                else:
                    raise ValueError("unknown command " + words[0])
                print("OK", flush=True)
            except (IndexError, ValueError, OSError, RuntimeError) as error:
                print("ERROR %s" % error, flush=True)
    finally:
        ice.stop()


if __name__ == "__main__":
    main()
