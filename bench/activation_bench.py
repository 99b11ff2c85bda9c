#!/usr/bin/python3
"""Activation to first audio out: our player beside a cold `mpv --no-video`.

Usage: activation_bench.py [PATH/TO/activation_probe [RUNS]]
Starts icecast2 with two 128 kbps MP3 mounts (tests/harness/streams.py) and
measures, median of RUNS (5):
  - activation: our player from assigning the address to its first audio
    out, against a cold mpv process from its start to "starting audio
    playback" in its log;
  - switch: assigning another station while one plays, against a running
    mpv told `loadfile` through its IPC socket.
Sound goes nowhere (null output, real time) on both sides. Also prints the
server's own floor: how long icecast takes to send the first audio byte to
a plain socket. Prints only.
"""
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from harness.streams import Icecast
from harness.waiting import wait_for

MPV = ["mpv", "--no-config", "--no-video", "--ao=null", "--ytdl=no", "--msg-level=all=v", "--no-terminal",
       "--log-file=/dev/stdout"]
FIRST_AUDIO = b"starting audio playback"


def wait_line(process, needle, timeout=15):
    """True once the process writes a line holding needle; False when its
    output ends first or the time is up."""
    found = []

    def line_or_end():
        line = process.stdout.readline()
        if line and needle in line:
            found.append(line)
        return not line or found
    wait_for(line_or_end, timeout, 0)
    return bool(found)


def server_first_audio(port, mount):
    """Seconds from connecting to the first audio byte: the server's own floor."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(("GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % mount).encode())
        data = b""
        while b"\r\n\r\n" not in data:
            data += s.recv(65536)
        if len(data) > data.index(b"\r\n\r\n") + 4:
            return time.monotonic() - start
        s.recv(65536)
        return time.monotonic() - start


def mpv_cold(url):
    start = time.monotonic()
    process = subprocess.Popen(MPV + [url], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        return time.monotonic() - start if wait_line(process, FIRST_AUDIO) else None
    finally:
        process.kill()
        process.wait()


def mpv_switches(a, b, runs):
    folder = tempfile.mkdtemp(prefix="kavora-bench-")
    path = os.path.join(folder, "ipc")
    process = subprocess.Popen(MPV + ["--idle=yes", "--input-ipc-server=" + path, a], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    times = []
    try:
        if not wait_line(process, FIRST_AUDIO):
            return times
        for _ in range(50):
            if os.path.exists(path):
                break
            time.sleep(0.05)
        ipc = socket.socket(socket.AF_UNIX)
        ipc.connect(path)
        for i in range(runs):
            time.sleep(0.7)
            start = time.monotonic()
            ipc.sendall((json.dumps({"command": ["loadfile", b if i % 2 == 0 else a]}) + "\n").encode())
            if wait_line(process, FIRST_AUDIO):
                times.append(time.monotonic() - start)
        ipc.close()
    finally:
        process.kill()
        process.wait()
        if os.path.exists(path):
            os.unlink(path)
        os.rmdir(folder)
    return times


def ours(binary, a, b, runs):
    output = subprocess.run([binary, a, b, str(runs)], capture_output=True, text=True, timeout=600).stdout
    figures = {}
    for line in output.splitlines():
        words = line.split()
        if len(words) >= 3:
            figures[(words[0], int(words[1]))] = [float(w) for w in words[3:]]
    return figures


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    build = os.environ.get("KAVORA_BUILD_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(build, "bench", "activation_probe")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with Icecast() as ice:
        ice.add_source("/a.mp3", "mp3", [440])
        ice.add_source("/b.mp3", "mp3", [880])
        a, b = ice.url("/a.mp3"), ice.url("/b.mp3")
        time.sleep(1)
        floor = [server_first_audio(ice.port, "/a.mp3") for _ in range(runs)]
        cold = [t for t in (mpv_cold(a) for _ in range(runs)) if t is not None]
        switches = mpv_switches(a, b, runs)
        figures = ours(binary, a, b, runs)

    print("first audio out, median of %d, local icecast 128 kbps MP3 mount (seconds)" % runs)
    print("%-34s %8s %8s %8s" % ("", "ours", "mpv", "ratio"))
    for buffering in (1000, 0):
        mine = median(figures.get(("activate", buffering), []))
        print("%-34s %8.3f %8.3f %8.2f" % ("activation (bufferingTime %d)" % buffering, mine, median(cold),
                                           mine / median(cold)))
    for buffering in (1000, 0):
        mine = median(figures.get(("switch", buffering), []))
        print("%-34s %8.3f %8.3f %8.2f" % ("switch while playing (%d)" % buffering, mine, median(switches),
                                           mine / median(switches)))
    print("runs: ours activation %s" % figures.get(("activate", 1000)))
    print("      mpv cold       %s" % [round(t, 3) for t in cold])
    print("      ours switch    %s" % figures.get(("switch", 1000)))
    print("      mpv switch     %s" % [round(t, 3) for t in switches])
    print("server: first audio byte after connecting, median %.3f s %s" % (median(floor), [round(t, 3) for t in floor]))
    print("goal: median <= 0.25 s, ratio <= 0.6")
    act, sw = median(figures.get(("activate", 1000), [])), median(figures.get(("switch", 1000), []))
    print("BENCH\tactivation to first audio (s, median of %d)\t%.3f\t%.3f\t%.2f\t<= 0.25 s, ratio <= 0.6"
          % (runs, act, median(cold), act / median(cold)))
    print("BENCH\tswitch while playing to first audio (s, median of %d)\t%.3f\t%.3f\t%.2f\t-"
          % (runs, sw, median(switches), sw / median(switches)))


if __name__ == "__main__":
    main()
