"""Input for a headless mutter through its remote desktop interface on the
session bus: reads commands from standard input, one a line, and answers
each with "done" once the compositor has taken it.

  move DX DY    moves the pointer by DX, DY pixels
  key CODE      presses and releases the key of evdev code CODE
"""
import sys

import dbus

bus = dbus.SessionBus()
service = "org.gnome.Mutter.RemoteDesktop"
desktop = dbus.Interface(bus.get_object(service, "/org/gnome/Mutter/RemoteDesktop"), service)
session = dbus.Interface(bus.get_object(service, desktop.CreateSession()), service + ".Session")
session.Start()
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if words[:1] == ["move"]:
        session.NotifyPointerMotionRelative(float(words[1]), float(words[2]))
    elif words[:1] == ["key"]:
        session.NotifyKeyboardKeycode(int(words[1]), True)
        session.NotifyKeyboardKeycode(int(words[1]), False)
    print("done", line.strip(), flush=True)
