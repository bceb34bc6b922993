// Whether a D-Bus bus answers, asked without ever waiting longer than a
// time limit: the socket is reached, the bus authenticates the user and
// answers the greeting every client starts with. Plain POSIX, so that it can
// run on a thread of its own while the program goes on; the connection it
// makes can be kept, to call the bus and read what it sends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_writing.h"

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

// A connection whose bus answered the greeting (`fd` is not valid when it
// did not), and what the bus had sent by then: the start of its reply.
struct BusConnection {
  UniqueFd fd;
  std::string received;
};

// Connects to the bus at `address`, authenticates and greets it, all within
// `limit`, giving up at once when `stopFd` becomes readable.
BusConnection joinBus(std::string_view address, std::chrono::milliseconds limit, int stopFd);

// A method call of `serial` to the bus itself, marshalled little-endian,
// with one string argument or none.
std::string busMethodCall(std::uint32_t serial, std::string_view member,
                          std::optional<std::string_view> argument = std::nullopt);

// Writes all of `bytes` to the socket `fd`; false when the deadline passes,
// `stopFd` becomes readable or the socket fails.
bool sendAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline, int stopFd);

// Waits, for as long as it takes, until `fd` has something to read or has
// closed; false at once when `stopFd` becomes readable.
bool waitToRead(int fd, int stopFd);
