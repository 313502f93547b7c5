#!/usr/bin/python3
# A stand-in desktop notification service on the session bus: each Notify call is appended to
# the file named by the first argument as "app|summary|body|timeout"; "<file>.ready" appears
# once the name is owned.
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

OUT = sys.argv[1]
IFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.count = 0

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        with open(OUT, "a", encoding="utf-8") as f:
            f.write(f"{app}|{summary}|{body}|{timeout}\n")
        return self.count

    @dbus.service.method(IFACE, out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(IFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "tests", "1", "1.2")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName(IFACE, bus)
service = Notifications(bus)
open(OUT + ".ready", "w").close()
GLib.MainLoop().run()
