#!/usr/bin/env python3
"""The texts a running Qt program shows, read from outside the program as a screen reader
reads them: through the accessibility bus (AT-SPI over D-Bus) that at-spi-bus-launcher
keeps for a session bus, the program started on that session bus with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.

    atspi_texts.py address SESSION_BUS      the accessibility bus's address
    atspi_texts.py texts A11Y_BUS PID       what the process shows
    atspi_texts.py watch A11Y_BUS PID FILE  what it shows from now on, into FILE
    atspi_texts.py where A11Y_BUS PID NAME  the centre "x y" on the screen of the showing
                                            object of that accessible name (a button)
    atspi_texts.py owner A11Y_BUS NAME      the process that owns a bus name

`texts` prints one line per object of the process's windows that is showing:
"<depth> <role name>\t<name>\t<text>", where <name> is its accessible name (a label's
text, a window's title) and <text> the text of a text field (empty for others). Tabs and
line breaks inside are written as \\t and \\n. Status 0 when the process was found on the
bus, 3 when it was not (yet)."""

import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
TEXT = "org.a11y.atspi.Text"
COMPONENT = "org.a11y.atspi.Component"
ROOT = "/org/a11y/atspi/accessible/root"
STATE_SHOWING = 25
TIMEOUT = 5.0


def escaped(text):
    return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def showing(node):
    states = node.GetState(dbus_interface=ACCESSIBLE, timeout=TIMEOUT)
    word = STATE_SHOWING // 32
    return word < len(states) and bool(int(states[word]) & (1 << (STATE_SHOWING % 32)))


def text_of(node):
    try:
        return node.GetText(0, -1, dbus_interface=TEXT, timeout=TIMEOUT)
    except dbus.DBusException:
        return ""


def walk(bus, name, path, depth, lines, cells):
    node = bus.get_object(name, path, introspect=False)
    if depth > 0 and not showing(node):
        return
    if depth > 0:
        role = node.GetRoleName(dbus_interface=ACCESSIBLE, timeout=TIMEOUT)
        title = node.Get(ACCESSIBLE, "Name", dbus_interface=dbus.PROPERTIES_IFACE, timeout=TIMEOUT)
        lines.append("%d %s\t%s\t%s" % (depth, escaped(role), escaped(title), escaped(text_of(node))))
        if not cells and role in ("table", "tree table", "list"):
            return
    for child_name, child_path in node.GetChildren(dbus_interface=ACCESSIBLE, timeout=TIMEOUT):
        walk(bus, str(child_name), str(child_path), depth + 1, lines, cells)


def snapshot(bus, pid, cells):
    """The lines of what the process shows, or None when it is not on the bus."""
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    for name in daemon.ListNames(dbus_interface="org.freedesktop.DBus"):
        if not str(name).startswith(":"):
            continue
        try:
            owner = daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus")
        except dbus.DBusException:
            continue
        if int(owner) != pid:
            continue
        lines = []
        try:
            walk(bus, str(name), ROOT, 0, lines, cells)
        except dbus.DBusException:
            # Another connection of the process (not its accessibility tree) or a window
            # that went while it was read: the next name, or the next call, tells.
            continue
        return lines
    return None


def find_showing(bus, name, path, wanted, depth=0):
    """The showing object named `wanted` under (name, path), a table's cells left out."""
    node = bus.get_object(name, path, introspect=False)
    if depth > 0:
        if not showing(node):
            return None
        if node.Get(ACCESSIBLE, "Name", dbus_interface=dbus.PROPERTIES_IFACE, timeout=TIMEOUT) == wanted:
            return node
        if node.GetRoleName(dbus_interface=ACCESSIBLE, timeout=TIMEOUT) in ("table", "tree table", "list"):
            return None
    for child_name, child_path in node.GetChildren(dbus_interface=ACCESSIBLE, timeout=TIMEOUT):
        found = find_showing(bus, str(child_name), str(child_path), wanted, depth + 1)
        if found is not None:
            return found
    return None


def where(address, pid, wanted):
    bus = dbus.bus.BusConnection(address)
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    for name in daemon.ListNames(dbus_interface="org.freedesktop.DBus"):
        if not str(name).startswith(":"):
            continue
        try:
            if int(daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus")) != pid:
                continue
            node = find_showing(bus, str(name), ROOT, wanted)
        except dbus.DBusException:
            continue
        if node is None:
            continue
        # Screen coordinates (ATSPI_COORD_TYPE_SCREEN).
        x, y, width, height = node.GetExtents(dbus.UInt32(0), dbus_interface=COMPONENT, timeout=TIMEOUT)
        print("%d %d" % (x + width // 2, y + height // 2))
        return 0
    return 3


def texts(address, pid):
    lines = snapshot(dbus.bus.BusConnection(address), pid, True)
    if lines is None:
        return 3
    sys.stdout.write("".join(line + "\n" for line in lines))
    return 0


def watch(address, pid, path):
    """Reads what the process shows over and over (a table's cells left out, so a round is
    short) and appends to the file every line not written before: what was shown for a
    moment (a notice that closes itself) is kept. Runs until it is ended."""
    bus = dbus.bus.BusConnection(address)
    written = set()
    with open(path, "a", encoding="utf-8") as out:
        while True:
            try:
                lines = snapshot(bus, pid, False) or []
            except dbus.DBusException:
                lines = []
            new = [line for line in lines if line not in written]
            written.update(new)
            out.write("".join(line + "\n" for line in new) + "-- round\n")
            out.flush()
            time.sleep(0.02)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    if sys.argv[1] == "address" and len(sys.argv) == 3:
        bus = dbus.bus.BusConnection(sys.argv[2])
        launcher = bus.get_object("org.a11y.Bus", "/org/a11y/bus")
        print(launcher.GetAddress(dbus_interface="org.a11y.Bus", timeout=TIMEOUT))
        return 0
    if sys.argv[1] == "texts" and len(sys.argv) == 4:
        return texts(sys.argv[2], int(sys.argv[3]))
    if sys.argv[1] == "watch" and len(sys.argv) == 5:
        return watch(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    if sys.argv[1] == "where" and len(sys.argv) == 5:
        return where(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    if sys.argv[1] == "owner" and len(sys.argv) == 4:
        bus = dbus.bus.BusConnection(sys.argv[2])
        daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        try:
            print(int(daemon.GetConnectionUnixProcessID(sys.argv[3], dbus_interface="org.freedesktop.DBus")))
        except dbus.DBusException:
            return 3
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
