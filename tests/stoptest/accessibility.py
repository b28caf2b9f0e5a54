"""The accessibility bus (AT-SPI) read as a screen reader reads it: the
applications on it, their windows and controls with their roles and names,
and controls pressed through their accessible actions.

    bus = Bus(session.accessibility_address)
    app = bus.application("stop-game")
    window = app.children()[0]
    window.child(BUTTON, "STOP 3").press()

Spoken to over D-Bus on the address given, so that a test reads the bus of
its own session and no other. Roles are compared as roles: their names for
people change between releases of the accessibility libraries ("push button"
became "button").
"""
import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gio", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

BUTTON = int(Atspi.Role.PUSH_BUTTON)
IMAGE = int(Atspi.Role.IMAGE)
LABEL = int(Atspi.Role.LABEL)
NOTIFICATION = int(Atspi.Role.NOTIFICATION)
FRAME = int(Atspi.Role.FRAME)

REGISTRY = "org.a11y.atspi.Registry"
ROOT = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"


class Bus:
    """A connection to the accessibility bus at `address`."""

    def __init__(self, address):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, name, path, interface, method, arguments=None, reply="()"):
        return self.connection.call_sync(name, path, interface, method, arguments, GLib.VariantType(reply),
                                         Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def desktop(self):
        return Accessible(self, REGISTRY, ROOT)

    def applications(self, name):
        """The applications on the bus named `name`."""
        found = []
        for app in self.desktop().children():
            try:
                if app.name == name:
                    found.append(app)
            except GLib.Error:
                pass  # an application that left as it was asked
        return found

    def close(self):
        self.connection.close_sync(None)


class Accessible:
    """One object on the bus, as a screen reader sees it."""

    def __init__(self, bus, name, path):
        self.bus, self.bus_name, self.path = bus, name, path

    def get(self, interface, name):
        return self.bus.call(self.bus_name, self.path, "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", (interface, name)), "(v)")[0]

    def call(self, interface, method, arguments=None, reply="()"):
        return self.bus.call(self.bus_name, self.path, interface, method, arguments, reply)

    @property
    def name(self):
        return self.get(ACCESSIBLE, "Name")

    @property
    def description(self):
        return self.get(ACCESSIBLE, "Description")

    @property
    def role(self):
        return self.call(ACCESSIBLE, "GetRole", reply="(u)")[0]

    def role_name(self):
        return self.call(ACCESSIBLE, "GetRoleName", reply="(s)")[0]

    def children(self):
        return [Accessible(self.bus, name, path)
                for name, path in self.call(ACCESSIBLE, "GetChildren", reply="(a(so))")[0]]

    def child(self, role, name):
        """The child of that role and name."""
        for child in self.children():
            if child.role == role and child.name == name:
                return child
        raise LookupError("no %s named %r among %s" % (role, name, self.described()))

    def described(self):
        """Each child as (role's name, name): what a screen reader lists."""
        return [(c.role_name(), c.name) for c in self.children()]

    def text(self):
        """The text that it holds (its Text interface)."""
        count = self.get("org.a11y.atspi.Text", "CharacterCount")
        return self.call("org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, count)), "(s)")[0]

    def actions(self):
        return [name for name, _, _ in self.call("org.a11y.atspi.Action", "GetActions", reply="(a(sss))")[0]]

    def act(self, action):
        """Does one of its accessible actions, by name."""
        index = self.actions().index(action)
        return self.call("org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (index,)), "(b)")[0]

    def press(self):
        """A button pressed as a screen reader presses it."""
        self.act("Press")
