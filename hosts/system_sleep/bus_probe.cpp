/*
 * Opens a client connection to a D-Bus bus over a non-blocking Unix socket. joinBus fixes one
 * deadline and hands it down through connecting, authenticating and greeting, so the steps share
 * the time limit instead of each having its own. Their waits go through waitFor, which also
 * watches the stop descriptor and can cut any of them short. What the bus sends after the greeting
 * is kept with the connection, since it is the start of the message stream.
 */
#include "hosts/system_sleep/bus_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/file_writing.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultSystemBus = "unix:path=/var/run/dbus/system_bus_socket";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescaped(std::string_view value) {
  std::string text;
  for (std::size_t at = 0; at < value.size(); ++at) {
    // Only a '%' with two hex digits after it is decoded: "%2Fa" becomes "/a", while "%zz" or a
    // '%' near the end stays as it is.
    if (value[at] == '%' && at + 2 < value.size()) {
      const int high = hexDigit(value[at + 1]);
      const int low = hexDigit(value[at + 2]);
      if (high >= 0 && low >= 0) {
        text += static_cast<char>(high * 16 + low);
        at += 2;
        continue;
      }
    }
    text += value[at];
  }
  return text;
}

void appendUint32(std::string& bytes, std::uint32_t value) {
  // Lowest byte first, to match the 'l' that opens each message built here: 0x0102 becomes 02 01
  // 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

void padTo(std::string& bytes, std::size_t alignment) {
  while (bytes.size() % alignment != 0) bytes += '\0';
}

// Waits until `fd` is ready for `events` or the deadline passes (never, at
// the time point's maximum); false when it passed, the stop descriptor
// became readable or the wait failed.
bool waitFor(int fd, short events, Clock::time_point deadline, int stopFd) {
  while (true) {
    // Worked out anew on each pass, so that signals interrupting poll do not stretch the deadline.
    int timeout = -1;
    if (deadline != Clock::time_point::max()) {
      // Rounded up, so that a last 0.4 ms is waited for as 1 ms and not taken as already over.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      timeout = static_cast<int>(std::min<std::int64_t>(left, std::numeric_limits<int>::max()));
    }
    pollfd watched[] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const int ready = poll(watched, stopFd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    // The stop descriptor is looked at first and wins even when `fd` is ready as well.
    if (ready <= 0 || (stopFd >= 0 && watched[1].revents != 0)) return false;
    // A closed or failed socket is ready too: the read or write that
    // follows reports it.
    return (watched[0].revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

// Reads what arrives until `complete` says it is enough; false when the
// socket closes, fails, or nothing enough came before the deadline.
template <typename Complete>
bool receiveUntil(int fd, std::string& received, Clock::time_point deadline, int stopFd, Complete complete) {
  while (!complete(received)) {
    // The size is checked before each read, so text that never completes stops growing at 4096 +
    // 512 = 4608 bytes at most.
    if (received.size() > 4096 || !waitFor(fd, POLLIN, deadline, stopFd)) return false;
    char chunk[512];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    received.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

UniqueFd connectWithin(const BusSocket& socketName, Clock::time_point deadline, int stopFd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name follows a zero byte, which the zeroed structure already holds at sun_path[0].
  const std::size_t offset = socketName.abstract ? 1 : 0;
  if (socketName.name.size() + offset >= sizeof address.sun_path) return UniqueFd();
  std::memcpy(address.sun_path + offset, socketName.name.data(), socketName.name.size());
  // The length has to be exact for an abstract name, where trailing zeros would count as part of
  // it. A path counts its nul instead: "/run/bus" takes 8 + 1 bytes, the abstract name "bus" 1 +
  // 3.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socketName.name.size() +
                                             (socketName.abstract ? 0 : 1));
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return fd;
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
  if (errno != EINPROGRESS && errno != EAGAIN) return UniqueFd();
  int error = 0;
  socklen_t errorLength = sizeof error;
  if (!waitFor(fd.get(), POLLOUT, deadline, stopFd) ||
      getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
    return UniqueFd();
  }
  return fd;
}

// The user's authentication by the credentials the socket carries, then
// the greeting; any message back after it shows a bus that works. What came
// back after the greeting is left in `received`.
bool greets(int fd, std::string& received, Clock::time_point deadline, int stopFd) {
  const std::string uid = std::to_string(geteuid());
  std::string hexUid;
  // The user id goes out as the hex of its decimal digits: 1000 becomes "31303030".
  for (const char digit : uid) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(digit));
    hexUid += pair;
  }
  // The protocol wants a single zero byte before the first authentication line.
  std::string authenticate(1, '\0');
  authenticate += "AUTH EXTERNAL " + hexUid + "\r\n";
  if (!sendAll(fd, authenticate, deadline, stopFd) ||
      !receiveUntil(fd, received, deadline, stopFd,
                    [](const std::string& text) { return text.find("\r\n") != std::string::npos; }) ||
      !received.starts_with("OK ")) {
    return false;
  }
  // Drops the OK line, so that `received` holds nothing but message bytes from here on.
  received.clear();
  // BEGIN ends the text protocol and gets no answer, so the first call can follow it in the same
  // write. A bus takes Hello before any other call. The reply is known by its first byte, the
  // byte-order mark of a message.
  return sendAll(fd, "BEGIN\r\n" + busMethodCall(1, "Hello"), deadline, stopFd) &&
         receiveUntil(fd, received, deadline, stopFd, [](const std::string& text) { return !text.empty(); }) &&
         (received[0] == 'l' || received[0] == 'B');
}

}  // namespace

std::string busMethodCall(std::uint32_t serial, std::string_view member, std::optional<std::string_view> argument) {
  // Built first because the header states its size. The length written before the argument leaves
  // out the nul: "abc" makes 4 + 3 + 1 = 8 bytes.
  std::string body;
  if (argument) {
    appendUint32(body, static_cast<std::uint32_t>(argument->size()));
    body += *argument;
    body += '\0';
  }
  // Little-endian, a method call, no flags (so a reply is expected), protocol version 1.
  std::string bytes = {'l', 1, 0, 1};
  appendUint32(bytes, static_cast<std::uint32_t>(body.size()));
  appendUint32(bytes, serial);
  appendUint32(bytes, 0);  // the header fields' length, set below
  const std::size_t fieldsStart = bytes.size();
  // Appends one (code, variant) structure. Code, signature length, type and nul fill 4 bytes after
  // the 8-byte boundary, so the uint32 length that follows is aligned without padding. A signature
  // has a one-byte length instead.
  const auto field = [&bytes](char code, char type, std::string_view value) {
    padTo(bytes, 8);
    bytes += code;
    bytes += '\1';
    bytes += type;
    bytes += '\0';
    if (type == 'g') {
      bytes += static_cast<char>(value.size());
    } else {
      appendUint32(bytes, static_cast<std::uint32_t>(value.size()));
    }
    bytes += value;
    bytes += '\0';
  };
  field(1, 'o', "/org/freedesktop/DBus");
  field(6, 's', "org.freedesktop.DBus");
  field(2, 's', "org.freedesktop.DBus");
  field(3, 's', member);
  if (argument) field(8, 'g', "s");
  // Taken before the last padding, which the length must not include. For Hello without an
  // argument the fields end at byte 126, so 110 is written at bytes 12 to 15 and the header is
  // padded to 128.
  const auto fieldsLength = static_cast<std::uint32_t>(bytes.size() - fieldsStart);
  for (int at = 0; at < 4; ++at) bytes[12 + at] = static_cast<char>((fieldsLength >> (8 * at)) & 0xFF);
  padTo(bytes, 8);
  return bytes + body;
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline, int stopFd) {
  while (!bytes.empty()) {
    if (!waitFor(fd, POLLOUT, deadline, stopFd)) return false;
    // MSG_NOSIGNAL makes a closed peer an error return; a SIGPIPE would by default end the
    // program. A short write is normal here, and the loop sends what remains.
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// The maximum time point makes waitFor pass poll a timeout of -1, which means no limit.
bool waitToRead(int fd, int stopFd) { return waitFor(fd, POLLIN, Clock::time_point::max(), stopFd); }

std::vector<BusSocket> unixSocketsOf(std::string_view address) {
  std::vector<BusSocket> sockets;
  while (!address.empty()) {
    const std::size_t end = address.find(';');
    std::string_view entry = address.substr(0, end);
    // The last entry needs its own case: npos + 1 wraps to 0, which would start the address over
    // without end. "unix:path=/a,guid=x;tcp:host=b;unix:abstract=c" gives the path /a and the
    // abstract name c.
    address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
    if (!entry.starts_with("unix:")) continue;
    entry.remove_prefix(5);
    while (!entry.empty()) {
      const std::size_t comma = entry.find(',');
      const std::string_view pair = entry.substr(0, comma);
      entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
      if (pair.starts_with("path=")) {
        sockets.push_back({unescaped(pair.substr(5)), false});
      } else if (pair.starts_with("abstract=")) {
        sockets.push_back({unescaped(pair.substr(9)), true});
      }
    }
  }
  return sockets;
}

std::string systemBusAddress() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address != nullptr && *address != '\0' ? address : kDefaultSystemBus;
}

BusConnection joinBus(std::string_view address, std::chrono::milliseconds limit, int stopFd) {
  const Clock::time_point deadline = Clock::now() + limit;
  for (const BusSocket& socketName : unixSocketsOf(address)) {
    BusConnection bus{connectWithin(socketName, deadline, stopFd), {}};
    if (!bus.fd.valid()) continue;
    if (!greets(bus.fd.get(), bus.received, deadline, stopFd)) bus.fd.reset();
    // The first socket that connects settles the outcome: if its greeting fails, the result has no
    // valid descriptor and later sockets are not tried.
    return bus;
  }
  return {};
}

bool busAnswers(std::string_view address, std::chrono::milliseconds limit, int stopFd) {
  return joinBus(address, limit, stopFd).fd.valid();
}
