#!/usr/bin/python3
"""A second start while the player runs: from the command to the second
process's end, once the first has answered (its window raised), ours beside
Goodvibes' second start (GApplication hands over to its first instance over
the session bus). Runs interleaved, on one Xvfb and one private session bus;
our hand-over without a bus (the runtime folder's socket) is printed as well.

Also prints where a second start's time would go without the launcher: the
dynamic loader's share for the program's libraries (LD_DEBUG=statistics).
KAVORA_BINARY is the program; KAVORA_BENCH_RUNS the runs of each (default 9).
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from harness.processes import end_group
from harness.servers import DirectoryServer
from harness.session import Session
from harness.titles import MAIN_TITLE
from harness.waiting import wait_for

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RUNS = int(os.environ.get("KAVORA_BENCH_RUNS", "9"))
GOODVIBES_NAME = "io.gitlab.Goodvibes"


def timed(cmd, env):
    """ms from starting cmd to its end; None unless it ended with status 0."""
    started = time.monotonic()
    done = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    took = (time.monotonic() - started) * 1000
    return took if done.returncode == 0 else None


def goodvibes_env(session, work):
    home = os.path.join(work, "goodvibes")
    os.makedirs(home, exist_ok=True)
    return session.environ(HOME=home, GSETTINGS_BACKEND="memory", XDG_CONFIG_HOME=os.path.join(home, "config"),
                           XDG_DATA_HOME=os.path.join(home, "data"))


def has_owner(session, name):
    reply = session.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name)
    return "boolean true" in reply.stdout


def loader_share(binary, env):
    """The dynamic loader's time for a binary's libraries, in ms, from its own statistics."""
    done = subprocess.run([binary], env=dict(env, LD_DEBUG="statistics"), capture_output=True, text=True,
                          timeout=30)
    cycles = re.search(r"total startup time in dynamic loader: ([\d,]+) cycles", done.stderr)
    libraries = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout.count("=>")
    return (int(cycles.group(1).replace(",", "")) if cycles else None), libraries


def main():
    binary = os.environ.get("KAVORA_BINARY") or os.path.join(REPO, "build", "kavora-radio")
    module = os.path.join(os.path.dirname(binary), "kavora-radio-player.so")
    work = tempfile.mkdtemp(prefix="kavora-bench-")
    server = DirectoryServer()
    session = Session(work)
    os.makedirs(os.path.join(work, "local"))
    local = Session(os.path.join(work, "local"), bus=False)
    started = []
    ours, theirs, socket_only = [], [], []
    try:
        env = session.environ(KAVORA_DIRECTORY_URL=server.url)
        local_env = local.environ(KAVORA_DIRECTORY_URL=server.url)
        gv_env = goodvibes_env(session, work)
        for e, s in ((env, session), (local_env, local)):
            started.append(subprocess.Popen([binary], env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            start_new_session=True))
            if not wait_for(lambda: s.visible(MAIN_TITLE), 30, 0.05):
                print("our first start showed no window", file=sys.stderr)
                return 1
        started.append(subprocess.Popen(["goodvibes"], env=gv_env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True))
        if not wait_for(lambda: has_owner(session, GOODVIBES_NAME), 30, 0.05):
            print("Goodvibes did not come up on the bus", file=sys.stderr)
            return 1
        time.sleep(1)  # its window and interfaces settle after the name
        for _ in range(RUNS):
            ours.append(timed([binary], env))
            theirs.append(timed(["goodvibes"], gv_env))
            socket_only.append(timed([binary], local_env))
        alive = all(p.poll() is None for p in started)
        windows = (len(session.visible(MAIN_TITLE)), len(local.visible(MAIN_TITLE)))
        cycles, libraries = loader_share(binary, env)
        module_libraries = subprocess.run(["ldd", module], capture_output=True, text=True).stdout.count("=>")
    finally:
        for proc in started:
            end_group(proc)
        session.close()
        local.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)

    failed = [name for name, values in (("ours", ours), ("Goodvibes", theirs), ("ours, socket", socket_only))
              if None in values or not values]
    if failed or not alive or windows != (1, 1):
        print("a second start failed (%s), a first ended (%s) or windows %s" % (failed, not alive, windows),
              file=sys.stderr)
        return 1
    print("ours (bus):    %s" % ", ".join("%.0f" % v for v in ours))
    print("Goodvibes:     %s" % ", ".join("%.0f" % v for v in theirs))
    print("ours (socket): %s" % ", ".join("%.0f" % v for v in socket_only))
    print("the launcher loads %d libraries (loader: %s cycles); the player's module, loaded only by a first "
          "start, %d" % (libraries, cycles, module_libraries))
    a, b = statistics.median(ours), statistics.median(theirs)
    print("BENCH\tsecond start hands over and ends, session bus, median of %d (ms)\t%.1f\t%.1f\t%.2f\t<= 200 ms"
          % (RUNS, a, b, a / b))
    print("BENCH\tsecond start hands over and ends, runtime-folder socket, median of %d (ms)\t%.1f\t-\t-\t<= 200 ms"
          % (RUNS, statistics.median(socket_only)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
