"""A desktop settings portal of the test's own on its private D-Bus session:
org.freedesktop.portal.Settings at org.freedesktop.portal.Desktop, holding
only the appearance's "color-scheme" (0 no preference, 1 dark, 2 light).

    fake_portal.py <color-scheme>

Prints "ready" once it owns its name; each line "color-scheme <n>" read on
standard input changes the value and sends SettingChanged, then prints
"changed <n>". Ends when standard input closes.
"""

import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
GROUP = "org.freedesktop.appearance"
KEY = "color-scheme"
PATH = "/org/freedesktop/portal/desktop"


class Portal:

    def __init__(self, scheme):
        self.scheme = scheme
        self.connection = None
        self.loop = GLib.MainLoop()

    def call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "ReadAll":
            invocation.return_value(GLib.Variant("(a{sa{sv}})", ({GROUP: {KEY: GLib.Variant("u", self.scheme)}},)))
            return
        group, key = parameters.unpack()
        if (group, key) != (GROUP, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
            return
        value = GLib.Variant("u", self.scheme)
        # Read answers the value wrapped in a second variant, as the portal does.
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value) if method == "Read" else value,)))

    def property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 2)

    def bus_acquired(self, connection, name):
        self.connection = connection
        node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
        connection.register_object(PATH, node.interfaces[0], self.call, self.property, None)

    def name_acquired(self, connection, name):
        print("ready", flush=True)

    def name_lost(self, connection, name):
        print("name lost", flush=True)
        self.loop.quit()

    def command(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            self.loop.quit()
            return False
        words = line.split()
        if len(words) == 2 and words[0] == KEY:
            self.scheme = int(words[1])
            self.connection.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                                        GLib.Variant("(ssv)", (GROUP, KEY, GLib.Variant("u", self.scheme))))
            self.connection.flush_sync(None)
            print("changed %d" % self.scheme, flush=True)
        return True

    def run(self):
        Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                         self.bus_acquired, self.name_acquired, self.name_lost)
        GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, self.command)
        self.loop.run()


if __name__ == "__main__":
    Portal(int(sys.argv[1])).run()
