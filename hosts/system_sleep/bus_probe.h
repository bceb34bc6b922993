// Whether a D-Bus bus answers, asked without ever waiting longer than a
// time limit: the socket is reached, the bus authenticates the user and
// answers the greeting every client starts with. Plain POSIX, so that it can
// run on a thread of its own while the program goes on.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// One place a bus address names: a socket path, or a name in Linux's
// abstract socket namespace.
struct BusSocket {
  std::string name;
  bool abstract = false;
  friend bool operator==(const BusSocket&, const BusSocket&) = default;
};

// The Unix sockets of a bus address ("unix:path=/run/dbus/socket;..."), in
// order, their %-escapes undone. Entries of other transports are left out.
std::vector<BusSocket> unixSocketsOf(std::string_view address);

// The system bus's address: $DBUS_SYSTEM_BUS_ADDRESS, or the usual socket.
std::string systemBusAddress();

// True when a bus at `address` answers within `limit`. It gives up at once,
// false, when `stopFd` becomes readable.
bool busAnswers(std::string_view address, std::chrono::milliseconds limit, int stopFd);
