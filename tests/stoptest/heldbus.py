"""The desktop's accessibility service (org.a11y.Bus) on a session bus of the
test's own, slow to say where the accessibility bus is, as on a busy machine:
it says at once that a screen reader is on, but gives the bus's address only
once it is sent SIGUSR1, and at once after that. It prints "asked" when it
is asked before then.

    python3 -m stoptest.heldbus ADDRESS

ADDRESS is the real accessibility bus's. Prints "ready" once it answers on
the session bus (sessions.Session.held_accessibility_address starts it).
"""

import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="read"/>
    <property name="ScreenReaderEnabled" type="b" access="read"/>
  </interface>
</node>""").interfaces


def main():
    address = sys.argv[1]
    waiting = []
    released = False

    def answer(invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def method_call(_connection, _sender, _path, _interface, method, _parameters, invocation):
        if method != "GetAddress":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
        elif released:
            answer(invocation)
        else:
            print("asked", flush=True)
            waiting.append(invocation)

    def get_property(_connection, _sender, _path, _interface, _name):
        return GLib.Variant("b", True)

    def release():
        nonlocal released
        released = True
        while waiting:
            answer(waiting.pop(0))
        return GLib.SOURCE_CONTINUE

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    for interface in INTERFACES:
        bus.register_object("/org/a11y/bus", interface, method_call, get_property, None)
    loop = GLib.MainLoop()

    def owned(_connection, _name):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, "org.a11y.Bus", Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   owned, lambda *_: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, release)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
