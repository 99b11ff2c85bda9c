#!/usr/bin/python3
"""Memory and start-up time of the program beside a bare QWebEngineView.

Under a private Xvfb, against pages and a stream served on 127.0.0.1, runs the
program and bench_bare_web_peer in turns and prints:
  - time from process start to the main window shown (ours / peer, goal <= 1.1x)
  - USS and PSS of the whole process tree (the program and the engine's helper
    processes, from /proc/*/smaps_rollup) while playing and with the page
    loaded, beside the peer, a bare web view plus libmpv playing the same
    stream (goal: USS playing <= 1.1x), and the USS of each kind of process.
Figures only; nothing here passes or fails.

Start-up is timed in every run; memory, which waits for the page and the
sound to settle, in the first --memory-runs of them.

usage: bench/web_bench.py [--build build] [--runs 5] [--memory-runs 3] [--settle 5]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

from harness.desktop import start_display
from harness.servers import HttpServer
from harness.waiting import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
MAIN_TITLE = "^Kavora Radio v1.1$"
BOX_TITLE = "^Kavora Radio$"
PEER_TITLE = ".*"  # the view may take the page's title

HOME_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Kavora</title>
<style>body { border: 5px solid #f90; font-family: sans-serif; background: #2f2f2f; color: #ccc; }</style>
</head><body><h1>Kavora Radio</h1>
<p>Dobrodosli. Izaberite stanicu sa liste lijevo.</p>
<ul><li><a href="second.html">Vijesti</a></li><li><a href="second.html" target="_blank">Forum</a></li></ul>
</body></html>
"""


def start_server(root):
    server = HttpServer(root).start()
    return server.process, server.port


def stop(process, timeout=5):
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout)


def children_of():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(entry))
    return kids


def tree(pid):
    kids = children_of()
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        todo.extend(kids.get(p, []))
    return pids


def process_kind(pid):
    """What a process of the tree is: the program itself, or the web engine's
    helper by its --type (renderer, gpu-process, zygote, utility)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # Chromium rewrites its helpers' command lines as one string with spaces.
            words = f.read().replace(b"\0", b" ").split()
    except OSError:
        return "gone"
    for word in words[1:]:
        if word.startswith(b"--type="):
            kind = word[7:].decode()
            if kind == "utility":
                for other in words:
                    if other.startswith(b"--utility-sub-type="):
                        return "utility " + other[19:].decode().split(".")[-1]
            return kind
    return "main"


def memory_kib(pid):
    """PSS and USS (private clean + dirty) of the process tree in KiB, how many
    processes it has, and the USS of each kind of process."""
    pss = uss = 0
    kinds = {}
    pids = tree(pid)
    for p in pids:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                own = 0
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        own += int(line.split()[1])
        except OSError:
            continue
        uss += own
        kind = process_kind(p)
        kinds[kind] = kinds.get(kind, 0) + own
    return pss, uss, len(pids), kinds


def find_window(title, env, pid=None):
    """A visible window whose title matches, of the process when pid is given."""
    command = ["xdotool", "search", "--all", "--onlyvisible"] + (["--pid", str(pid)] if pid else []) + ["--name", title]
    out = subprocess.run(command, env=env, capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def wait_window(title, env, process, timeout=60, dismiss_boxes=False):
    """Seconds until a visible window with the title exists; message boxes in between are
    answered with Return and counted."""
    boxes = []

    def window_after_boxes():
        if process.poll() is not None:
            raise RuntimeError("exited with %s" % process.returncode)
        window = find_window(title, env, process.pid)
        if window:
            return window
        if dismiss_boxes:
            box = find_window(BOX_TITLE, env)
            if box:
                subprocess.run(["xdotool", "key", "--window", box, "Return"], env=env, stderr=subprocess.DEVNULL)
                boxes.append(box)
                wait_for(lambda: find_window(BOX_TITLE, env) != box, 2, 0.01)
        return None
    window = wait_for(window_after_boxes, timeout, 0.005, fail="no window %s" % title)
    return window, len(boxes)


def stream_connections(pid, port):
    """TCP connections from the process tree to 127.0.0.1:port, established or
    closed by the server after sending the whole file (the engine reads ahead)."""
    inodes = set()
    for p in tree(pid):
        try:
            for fd in os.listdir("/proc/%d/fd" % p):
                link = os.readlink("/proc/%d/fd/%s" % (p, fd))
                if link.startswith("socket:["):
                    inodes.add(link[8:-1])
        except OSError:
            pass
    count = 0
    with open("/proc/net/tcp") as f:
        next(f)
        for line in f:
            fields = line.split()
            remote, state, inode = fields[2], fields[3], fields[9]
            if state in ("01", "08") and int(remote.split(":")[1], 16) == port and inode in inodes:
                count += 1
    return count


def run_ours(args, env, stream_port, memory):
    start = time.monotonic()
    process = subprocess.Popen([os.path.join(args.build, "kavora-radio")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window, boxes = wait_window(MAIN_TITLE, env, process, dismiss_boxes=True)
        shown = time.monotonic() - start
        if not memory:
            return {"shown": shown, "idle": None, "playing": None, "boxes": boxes}
        time.sleep(args.settle)
        idle = memory_kib(process.pid)
        # Double click on the first row of the station list: the one station.
        subprocess.run(["xdotool", "mousemove", "--window", window, "60", "117",
                        "click", "--repeat", "2", "--delay", "60", "1"], env=env)
        time.sleep(args.settle)
        playing = memory_kib(process.pid) if stream_connections(process.pid, stream_port) else None
        return {"shown": shown, "idle": idle, "playing": playing, "boxes": boxes}
    finally:
        stop(process)


def run_peer(args, env, page, stream, memory):
    start = time.monotonic()
    process = subprocess.Popen([os.path.join(args.build, "bench", "bench_bare_web_peer"), page], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               text=True)
    try:
        wait_window(PEER_TITLE, env, process)
        shown = time.monotonic() - start
        if not memory:
            return {"shown": shown, "idle": None, "playing": None, "boxes": 0}
        time.sleep(args.settle)
        idle = memory_kib(process.pid)
        process.stdin.write("play %s\n" % stream)
        process.stdin.flush()
        time.sleep(args.settle)
        return {"shown": shown, "idle": idle, "playing": memory_kib(process.pid), "boxes": 0}
    finally:
        process.stdin.close()
        stop(process)


def measured(rows, pick):
    """The values of the runs that measured it."""
    values = [pick(row) for row in rows]
    return [v for v in values if v is not None]


def median_of(rows, pick):
    values = measured(rows, pick)
    return statistics.median(values) if values else None


def report(ours, peer):
    def line(figure, pick, unit, scale, goal):
        a, b = median_of(ours, pick), median_of(peer, pick)
        runs = min(len(measured(ours, pick)), len(measured(peer, pick)))
        if a is None or b is None:
            print("  %-34s ours %s   peer %s" % (figure, "pending" if a is None else "%.1f" % (a / scale),
                                                 "pending" if b is None else "%.1f" % (b / scale)))
            return
        print("  %-34s ours %8.1f %s   peer %8.1f %s   ratio %.2fx (goal <= %s)"
              % (figure, a / scale, unit, b / scale, unit, a / b, goal))
        print("BENCH\t%s (%s, median of %d)\t%.1f\t%.1f\t%.2f\t<= %s" % (figure, unit, runs, a / scale, b / scale,
                                                                         a / b, goal))

    line("start to window shown", lambda r: r["shown"], "ms", 0.001, "1.10")
    line("USS playing, process tree", lambda r: r["playing"] and r["playing"][1], "MiB", 1024, "1.10")
    line("PSS playing, process tree", lambda r: r["playing"] and r["playing"][0], "MiB", 1024, "1.15")
    line("USS page loaded, process tree", lambda r: r["idle"] and r["idle"][1], "MiB", 1024, "1.10")
    line("PSS page loaded, process tree", lambda r: r["idle"] and r["idle"][0], "MiB", 1024, "1.15")
    boxes = max(row["boxes"] for row in ours)
    if boxes:
        print("    (ours showed %d message box(es) before its window; answered with Return, time included)" % boxes)

    def kinds(rows):
        names = sorted({k for r in rows if r["playing"] for k in r["playing"][3]})
        return ", ".join("%s %.1f" % (k, median_of(rows, lambda r, k=k: r["playing"] and r["playing"][3].get(k, 0))
                                      / 1024) for k in names)
    print("  USS playing by process, MiB (median):")
    print("    ours  %s" % kinds(ours))
    print("    peer  %s" % kinds(peer))
    print("  per run (shown ms, USS MiB loaded, USS MiB playing, processes):")
    for name, rows in (("ours", ours), ("peer", peer)):
        print("    %s %s" % (name, [(round(r["shown"] * 1000), r["idle"] and round(r["idle"][1] / 1024, 1),
                                     r["playing"] and round(r["playing"][1] / 1024, 1), r["idle"] and r["idle"][2])
                                    for r in rows]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(REPO, "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--memory-runs", type=int, default=3, help="of the runs, how many also measure memory")
    ap.add_argument("--settle", type=float, default=5.0, help="seconds for the page to load and playback to settle")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="kavora-web-bench-")
    processes = []
    try:
        pages = os.path.join(work, "pages")
        streams = os.path.join(work, "streams")
        os.makedirs(pages)
        os.makedirs(streams)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                        "-t", "120", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k",
                        os.path.join(streams, "tone.mp3")], check=True)
        with open(os.path.join(pages, "index.html"), "w") as f:
            f.write(HOME_PAGE)
        shutil.copy(os.path.join(pages, "index.html"), os.path.join(pages, "second.html"))

        page_server, page_port = start_server(pages)
        processes.append(page_server)
        stream_server, stream_port = start_server(streams)
        processes.append(stream_server)
        base = "http://127.0.0.1:%d/" % page_port
        stream = "http://127.0.0.1:%d/tone.mp3" % stream_port
        directory = b"[INFO]\r\nVerzija=v1.1\r\nInfo=Dobrodosli\r\n[Kavora]\r\nKavora Ton=" + stream.encode() + b"\r\n"
        # On the server, and as the local copy a previous start left behind.
        for path in (os.path.join(pages, "lista.txt"), os.path.join(work, "lista.dat")):
            with open(path, "wb") as f:
                f.write(directory)

        xvfb, display = start_display(1280, 1024)
        processes.append(xvfb)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", TEMP=work,
                   KAVORA_DIRECTORY_URL=base, XDG_RUNTIME_DIR=os.path.join(work, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        # A session bus of the bench's own, as every desktop has: without one
        # the toolkit starts a bus of its own (dbus-launch) in whichever
        # program asks for it first, and only ours does.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        processes.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        for _ in range(100):
            if subprocess.run(["xdotool", "getmouselocation"], env=env, capture_output=True).returncode == 0:
                break
            time.sleep(0.05)

        # Sound goes to a private PulseAudio null sink, for both.
        if shutil.which("pulseaudio"):
            pulse = os.path.join(work, "pulse")
            os.makedirs(pulse)
            env["PULSE_RUNTIME_PATH"] = pulse
            env["PULSE_SERVER"] = "unix:" + os.path.join(pulse, "native")
            daemon = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                       "--disable-shm=yes", "--load=module-null-sink",
                                       "--load=module-native-protocol-unix socket=" + os.path.join(pulse, "native")],
                                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            processes.append(daemon)
            time.sleep(1.0)

        ours, peer = [], []
        for run in range(args.runs):
            memory = run < args.memory_runs
            # Turn about, so neither always starts while the other's helpers still wind down.
            if run % 2:
                peer.append(run_peer(args, env, base, stream, memory))
            ours.append(run_ours(args, env, stream_port, memory))
            if not run % 2:
                peer.append(run_peer(args, env, base, stream, memory))

        print("web bench: %d runs each (memory in %d), settle %.1f s, Xvfb, page %s"
              % (args.runs, min(args.runs, args.memory_runs), args.settle, base))
        report(ours, peer)
    finally:
        for process in reversed(processes):
            if process.stdin:
                process.stdin.close()
            stop(process)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
