"""Reading a running program's window over AT-SPI (Debian's /usr/bin/python3,
python3-gi, gir1.2-atspi-2.0). The process must see the desktop's session bus
(DBUS_SESSION_BUS_ADDRESS) before this module is imported.
"""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from harness.waiting import wait_for  # noqa: E402


class Node:
    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        try:
            return self.accessible.get_name() or ""
        except Exception:  # the object went away
            return ""

    @property
    def role(self):
        try:
            return self.accessible.get_role_name() or ""
        except Exception:
            return ""

    def children(self):
        try:
            count = self.accessible.get_child_count()
        except Exception:
            return []
        found = []
        for i in range(count):
            try:
                child = self.accessible.get_child_at_index(i)
            except Exception:
                child = None
            if child is not None:
                found.append(Node(child))
        return found

    def walk(self, depth=0, limit=40):
        yield self
        if depth < limit:
            for child in self.children():
                yield from child.walk(depth + 1, limit)

    def find_all(self, role=None, name=None, predicate=None):
        return [n for n in self.walk()
                if (role is None or n.role == role)
                and (name is None or n.name == name)
                and (predicate is None or predicate(n))]

    def find(self, role=None, name=None, predicate=None):
        found = self.find_all(role, name, predicate)
        return found[0] if found else None

    def center(self):
        """The middle of the object on the screen."""
        box = self.accessible.get_extents(Atspi.CoordType.SCREEN)
        return box.x + box.width // 2, box.y + box.height // 2

    def extents(self):
        box = self.accessible.get_extents(Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height


def find_application(pid, timeout):
    """The accessible application of process pid, once it shows up on the bus."""
    def application():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return Node(app)
            except Exception:
                pass
        return None
    return wait_for(application, timeout, 0.2)


def wait_for_window(desktop, tree, title, timeout, on_message_box):
    """Waits for the window titled `title`, pressing OK on every message box
    that comes first (on_message_box gets its text). Returns the window id."""
    def window_after_boxes():
        alert = tree.find(role="alert")
        if alert is not None:
            on_message_box(" ".join(n.name for n in alert.find_all(role="label") if n.name))
            ok = alert.find(role="push button", name="OK")
            if ok is not None:
                desktop.click(*ok.center())
            wait_for(lambda: tree.find(role="alert") is None, 3)
            return None
        return desktop.find_window(title, 0.3)
    return wait_for(window_after_boxes, timeout, 0)
