// Reads the messages of a D-Bus stream one at a time and tells which of them
// is logind's word that the system is about to sleep. A pure function over
// bytes, in either byte order, that never reads past what it is given.
#pragma once

#include <cstddef>
#include <string_view>

// The largest message the sleep watch takes. The messages it gets (the
// replies to its own calls, the bus's NameAcquired and logind's
// PrepareForSleep) are a few hundred bytes; a larger one shows a stream the
// watch does not understand, and it gives up rather than hold it.
inline constexpr std::size_t kLargestBusMessage = 64 * 1024;

enum class BusStreamState {
  NeedMore,  // the first message is not whole yet
  Broken,    // the stream cannot be read on: malformed or oversized
  Message,   // the first message is whole: `length` bytes
};

struct BusStreamRead {
  BusStreamState state = BusStreamState::NeedMore;
  std::size_t length = 0;
  // True when the message is the signal PrepareForSleep of
  // org.freedesktop.login1.Manager at /org/freedesktop/login1, sent to
  // every listener (a signal addressed to this connection alone comes from
  // someone other than logind), with the boolean true.
  bool goingToSleep = false;
};

// Reads the first message of `stream`.
BusStreamRead readSleepNotice(std::string_view stream);
