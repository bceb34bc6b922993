#!/usr/bin/python3
"""The desktop's side of the session bus for the idle watcher's tests.

Usage: session_service.py serve [--gnome] [--kde] [--session-manager] [--power-policy]
       session_service.py hold-inhibit
       session_service.py remote-keys FIFO
       session_service.py silent SOCKET

serve: takes the names asked for and serves them as the desktops define
them: GNOME's lock screen org.gnome.ScreenSaver (GetActive, ActiveChanged
at /org/gnome/ScreenSaver), KDE's org.freedesktop.ScreenSaver (the same at
/ScreenSaver), GNOME's session manager org.gnome.SessionManager
(IsInhibited with the idle flag 8, InhibitorAdded, InhibitorRemoved), and
KDE's power policy agent org.kde.Solid.PowerManagement.PolicyAgent, which
holds the inhibitors of KDE's org.freedesktop.ScreenSaver (HasInhibition
with the screen settings policy 4, InhibitionsChanged). The
test drives them through org.tazuneko.TestDesktop at /: SetLocked(b) and
SetInhibited(b). Prints "ready" once every name is taken.

hold-inhibit: asks org.freedesktop.ScreenSaver to inhibit idle, prints
"holding COOKIE", and holds it until it is ended.

remote-keys: opens a remote-desktop session of GNOME's mutter
(org.gnome.Mutter.RemoteDesktop), prints "ready", and for every line
written to FIFO presses and releases the key A and prints "done", until the
FIFO is closed.

silent: a hung bus: listens on SOCKET, prints "ready", and accepts every
connection and never answers it.
"""
import socket
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IDLE_FLAG = 8
CHANGE_SCREEN_SETTINGS = 4  # KDE's power policy that ScreenSaver inhibitors take


class LockScreen(dbus.service.Object):
    def __init__(self, bus, path, interface):
        super().__init__(bus, path)
        self.active = False
        self.interface = interface

    def set_active(self, active):
        self.active = active
        self.ActiveChanged(active)


def lock_screen_class(interface):
    class Screen(LockScreen):
        @dbus.service.method(interface, out_signature='b')
        def GetActive(self):
            return self.active

        @dbus.service.signal(interface, signature='b')
        def ActiveChanged(self, active):
            pass

    return Screen


class SessionManager(dbus.service.Object):
    interface = 'org.gnome.SessionManager'

    def __init__(self, bus):
        super().__init__(bus, '/org/gnome/SessionManager')
        self.inhibited = False

    @dbus.service.method(interface, in_signature='u', out_signature='b')
    def IsInhibited(self, flags):
        return bool(flags & IDLE_FLAG) and self.inhibited

    @dbus.service.signal(interface, signature='o')
    def InhibitorAdded(self, path):
        pass

    @dbus.service.signal(interface, signature='o')
    def InhibitorRemoved(self, path):
        pass

    def set_inhibited(self, inhibited):
        self.inhibited = inhibited
        path = dbus.ObjectPath('/org/gnome/SessionManager/Inhibitor1')
        (self.InhibitorAdded if inhibited else self.InhibitorRemoved)(path)


class PolicyAgent(dbus.service.Object):
    interface = 'org.kde.Solid.PowerManagement.PolicyAgent'

    def __init__(self, bus):
        super().__init__(bus, '/org/kde/Solid/PowerManagement/PolicyAgent')
        self.inhibited = False

    @dbus.service.method(interface, in_signature='u', out_signature='b')
    def HasInhibition(self, policies):
        return bool(policies & CHANGE_SCREEN_SETTINGS) and self.inhibited

    @dbus.service.signal(interface, signature='a(ss)as')
    def InhibitionsChanged(self, added, removed):
        pass

    def set_inhibited(self, inhibited):
        self.inhibited = inhibited
        if inhibited:
            self.InhibitionsChanged(dbus.Array([('tazuneko-test', 'a test holds idle off')], signature='(ss)'),
                                    dbus.Array([], signature='s'))
        else:
            self.InhibitionsChanged(dbus.Array([], signature='(ss)'), dbus.Array(['tazuneko-test'], signature='s'))


class Control(dbus.service.Object):
    interface = 'org.tazuneko.TestDesktop'

    def __init__(self, bus, screens, holders):
        super().__init__(bus, '/')
        self.screens = screens
        self.holders = holders

    @dbus.service.method(interface, in_signature='b')
    def SetLocked(self, locked):
        for screen in self.screens:
            screen.set_active(bool(locked))

    @dbus.service.method(interface, in_signature='b')
    def SetInhibited(self, inhibited):
        for holder in self.holders:
            holder.set_inhibited(bool(inhibited))


def serve(options):
    bus = dbus.SessionBus()
    names = [dbus.service.BusName('org.tazuneko.TestDesktop', bus)]
    screens = []
    if '--gnome' in options:
        names.append(dbus.service.BusName('org.gnome.ScreenSaver', bus))
        screens.append(lock_screen_class('org.gnome.ScreenSaver')(bus, '/org/gnome/ScreenSaver',
                                                                  'org.gnome.ScreenSaver'))
    if '--kde' in options:
        names.append(dbus.service.BusName('org.freedesktop.ScreenSaver', bus))
        screens.append(lock_screen_class('org.freedesktop.ScreenSaver')(bus, '/ScreenSaver',
                                                                        'org.freedesktop.ScreenSaver'))
    holders = []
    if '--session-manager' in options:
        names.append(dbus.service.BusName('org.gnome.SessionManager', bus))
        holders.append(SessionManager(bus))
    if '--power-policy' in options:
        names.append(dbus.service.BusName('org.kde.Solid.PowerManagement.PolicyAgent', bus))
        holders.append(PolicyAgent(bus))
    control = Control(bus, screens, holders)
    print('ready', flush=True)
    GLib.MainLoop().run()
    del names, control


def hold_inhibit():
    bus = dbus.SessionBus()
    screen_saver = bus.get_object('org.freedesktop.ScreenSaver', '/ScreenSaver')
    cookie = screen_saver.Inhibit('tazuneko-test', 'a test holds idle off',
                                  dbus_interface='org.freedesktop.ScreenSaver')
    print(f'holding {cookie}', flush=True)
    GLib.MainLoop().run()


KEY_A = 30  # the evdev code of the key A


def remote_keys(fifo):
    bus = dbus.SessionBus()
    desktop = bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop')
    path = desktop.CreateSession(dbus_interface='org.gnome.Mutter.RemoteDesktop')
    session = dbus.Interface(bus.get_object('org.gnome.Mutter.RemoteDesktop', path),
                             'org.gnome.Mutter.RemoteDesktop.Session')
    session.Start()
    print('ready', flush=True)
    with open(fifo, encoding='utf-8') as lines:
        for _ in lines:
            session.NotifyKeyboardKeycode(KEY_A, True)
            session.NotifyKeyboardKeycode(KEY_A, False)
            print('done', flush=True)
    session.Stop()


def silent(path):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    print('ready', flush=True)
    held = []
    while True:
        connection, _ = server.accept()
        held.append(connection)


def main(arguments):
    DBusGMainLoop(set_as_default=True)
    if arguments[:1] == ['silent'] and len(arguments) == 2:
        silent(arguments[1])
    elif arguments[:1] == ['serve']:
        serve(arguments[1:])
    elif arguments[:1] == ['hold-inhibit']:
        hold_inhibit()
    elif arguments[:1] == ['remote-keys'] and len(arguments) == 2:
        remote_keys(arguments[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
