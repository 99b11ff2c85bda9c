"""The lighter private desktop: an X display (Xvfb on a display it picks
itself), optionally a private session bus, a runtime folder and a scratch
TEMP; no sound, no accessibility bus. For tests of how the program starts."""
import os
import re
import subprocess

from harness.desktop import start_display
from harness.processes import end_group, start_with_address_line


class Session:
    def __init__(self, work, bus=True):
        self.work = work
        self.procs = []
        self.runtime = os.path.join(work, "runtime")
        self.temp = os.path.join(work, "temp")
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.temp)
        xvfb, self.display = start_display()
        self.procs.append(xvfb)
        self.bus = None
        if bus:
            daemon, self.bus = start_with_address_line(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"], "dbus-daemon")
            self.procs.append(daemon)

    def close(self):
        for proc in reversed(self.procs):
            end_group(proc)

    def environ(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", TEMP=self.temp, HOME=self.work,
                   XDG_RUNTIME_DIR=self.runtime, no_proxy="127.0.0.1",
                   DBUS_SESSION_BUS_ADDRESS=self.bus or "unix:path=/nonexistent/kavora-no-bus")
        env.update(extra)
        return env

    def run(self, *cmd, **env):
        return subprocess.run(list(cmd), env=self.environ(**env), capture_output=True, text=True, timeout=20)

    def visible(self, title):
        """Ids of the visible windows titled exactly `title`."""
        found = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        return [int(w) for w in found.stdout.split()]

    def stacking(self):
        """Top-level window ids, top first."""
        tree = self.run("xwininfo", "-root", "-children").stdout
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", tree, re.M)]

    def bus_names(self):
        reply = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
        return re.findall(r'string "([^"]+)"', reply.stdout)
