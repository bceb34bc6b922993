#include "hosts/system_sleep/bus_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hosts/system_sleep/sleep_messages.h"

namespace {

using namespace sleep_messages;

// A copy of `message` with the byte at `at` set to `value`.
std::string patched(std::string_view hex, std::size_t at, char value) {
  std::string bytes = bytesOf(hex);
  bytes[at] = value;
  return bytes;
}

TEST(BusMessageTest, TellsTheSleepNoticeFromEveryOtherMessage) {
  struct Case {
    const char* name;
    std::string stream;
    BusStreamState state;
    std::size_t length;
    bool goingToSleep;
  };
  const std::string sleepLittle = bytesOf(kSleepLittle);
  const Case cases[] = {
      {"sleep, little-endian", sleepLittle, BusStreamState::Message, 140, true},
      {"sleep, big-endian", bytesOf(kSleepBig), BusStreamState::Message, 140, true},
      {"woken up, little-endian", bytesOf(kWakeLittle), BusStreamState::Message, 140, false},
      {"woken up, big-endian", bytesOf(kWakeBig), BusStreamState::Message, 140, false},
      {"another member", bytesOf(kShutdownLittle), BusStreamState::Message, 148, false},
      {"addressed to one connection", bytesOf(kUnicastSleepBig), BusStreamState::Message, 156, false},
      // A method call, not a signal (the type byte).
      {"not a signal", patched(kSleepLittle, 1, 1), BusStreamState::Message, 140, false},
      // The first message alone is read: here the wake-up before a sleep.
      {"two messages", bytesOf(kWakeLittle) + sleepLittle, BusStreamState::Message, 140, false},
      {"cut off in the body", sleepLittle.substr(0, 139), BusStreamState::NeedMore, 0, false},
      {"cut off in the fixed header", sleepLittle.substr(0, 15), BusStreamState::NeedMore, 0, false},
      {"nothing yet", "", BusStreamState::NeedMore, 0, false},
      {"no byte order", patched(kSleepLittle, 0, 'x'), BusStreamState::Broken, 0, false},
      {"another protocol version", patched(kSleepLittle, 3, 2), BusStreamState::Broken, 0, false},
      // A body of 16 MiB, and header fields of 16 MiB.
      {"oversized body", patched(kSleepLittle, 7, 1), BusStreamState::Broken, 0, false},
      {"oversized header fields", patched(kSleepBig, 12, 1), BusStreamState::Broken, 0, false},
      // The path's length (at 20) reaching past the header fields.
      {"a field past its array", patched(kSleepLittle, 20, 0x7f), BusStreamState::Broken, 0, false},
      // The path's nul (at 47) overwritten.
      {"a string without its nul", patched(kSleepLittle, 47, 'x'), BusStreamState::Broken, 0, false},
  };
  for (const Case& entry : cases) {
    const BusStreamRead read = readSleepNotice(entry.stream);
    EXPECT_EQ(read.state, entry.state) << entry.name;
    EXPECT_EQ(read.length, entry.length) << entry.name;
    EXPECT_EQ(read.goingToSleep, entry.goingToSleep) << entry.name;
  }
}

// Every cut of a message is either not whole yet or the whole message, and
// no cut is read past its end (the sanitizer builds catch a read past it).
TEST(BusMessageTest, EveryCutOfAMessageWaitsForTheRest) {
  for (const std::string_view hex : {kSleepLittle, kUnicastSleepBig}) {
    const std::string bytes = bytesOf(hex);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::string part = bytes.substr(0, cut);
      EXPECT_EQ(readSleepNotice(part).state, BusStreamState::NeedMore) << cut;
    }
  }
}

}  // namespace
