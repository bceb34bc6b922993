#include "hosts/system_sleep/bus_probe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "hosts/system_sleep/bus_message.h"
#include "hosts/system_sleep/sleep_messages.h"
#include "hosts/system_sleep/sleep_watch.h"
#include "platform/file_writing.h"
#include "support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;

TEST(BusProbeTest, ReadsTheUnixSocketsOfAnAddress) {
  struct Case {
    const char* address;
    std::vector<BusSocket> sockets;
  };
  const Case cases[] = {
      {"unix:path=/run/dbus/system_bus_socket", {{"/run/dbus/system_bus_socket", false}}},
      {"unix:abstract=/tmp/dbus-x,guid=0123", {{"/tmp/dbus-x", true}}},
      {"tcp:host=localhost,port=1;unix:guid=1,path=/a%20b%2c", {{"/a b,", false}}},
      {"unix:path=/trailing%2", {{"/trailing%2", false}}},
      {"tcp:host=localhost,port=1", {}},
      {"", {}},
  };
  for (const Case& entry : cases) EXPECT_EQ(unixSocketsOf(entry.address), entry.sockets) << entry.address;
}

// A socket that accepts and never answers, as a hung bus does.
class SilentBus {
 public:
  SilentBus() : path_(folder_.file("bus")) {
    listener_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_.get(), 4), 0);
  }
  std::string address() const { return "unix:path=" + path_; }
  int listener() const { return listener_.get(); }

 private:
  ScratchFolder folder_;
  std::string path_;
  UniqueFd listener_;
};

// Long enough for a loaded machine; the tests wait for what they need and
// reach this only when it never comes.
constexpr int kPatienceMs = 60000;

// Reads from `fd` onto `received` until `enough` holds; false when the
// client closed the connection or nothing came in time.
bool readUntil(int fd, std::string& received, const std::function<bool(const std::string&)>& enough) {
  while (!enough(received)) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, kPatienceMs) <= 0) return false;
    char chunk[512];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    received.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

// The client's next whole message, taken off the front of `received`.
std::string nextMessage(int fd, std::string& received) {
  std::string message;
  readUntil(fd, received,
            [](const std::string& text) { return readSleepNotice(text).state != BusStreamState::NeedMore; });
  const BusStreamRead read = readSleepNotice(received);
  if (read.state != BusStreamState::Message) return message;
  message = received.substr(0, read.length);
  received.erase(0, read.length);
  return message;
}

void sendBytes(int fd, std::string_view bytes) {
  EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// A bus that takes one client through the authentication and the greeting
// the way a dbus-daemon does, and then plays `afterHello` on the
// connection, on a thread of its own.
class FakeBus : public SilentBus {
 public:
  using Script = std::function<void(int client, std::string& received)>;
  explicit FakeBus(Script afterHello)
      : address_(EnvironmentGuard("DBUS_SYSTEM_BUS_ADDRESS")), server_([this, afterHello] {
          pollfd waiting{listener(), POLLIN, 0};
          if (poll(&waiting, 1, kPatienceMs) <= 0) return;
          const UniqueFd client(accept(listener(), nullptr, nullptr));
          std::string received;
          if (!readUntil(client.get(), received,
                         [](const std::string& text) { return text.find("\r\n") != std::string::npos; }) ||
              !received.starts_with(std::string("\0AUTH EXTERNAL ", 15))) {
            return;
          }
          sendBytes(client.get(), "OK 0123456789abcdef0123456789abcdef\r\n");
          received.clear();
          if (!readUntil(client.get(), received, [](const std::string& text) { return text.size() >= 7; }) ||
              !received.starts_with("BEGIN\r\n")) {
            return;
          }
          received.erase(0, 7);
          if (nextMessage(client.get(), received).find("Hello") == std::string::npos) return;
          // The bus answers with the name it gave; any message does here.
          sendBytes(client.get(), sleep_messages::bytesOf(sleep_messages::kShutdownLittle));
          afterHello(client.get(), received);
        }) {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address().c_str(), 1);
  }
  ~FakeBus() { finish(); }
  // Waits for the script to end.
  void finish() {
    if (server_.joinable()) server_.join();
  }

 private:
  EnvironmentGuard address_;
  std::thread server_;
};

bool noticeArrives(const SleepWatch& watch) {
  pollfd notice{watch.noticeFd(), POLLIN, 0};
  return watch.noticeFd() >= 0 && poll(&notice, 1, kPatienceMs) == 1;
}

TEST(BusProbeTest, ABusThatNeverAnswersIsGivenUpAtTheLimit) {
  SilentBus bus;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(busAnswers(bus.address(), 300ms, -1));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 30s);
}

TEST(BusProbeTest, TheStopDescriptorEndsTheWaitAtOnce) {
  SilentBus bus;
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  const UniqueFd stopRead(stop[0]);
  const UniqueFd stopWrite(stop[1]);
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(write(stopWrite.get(), "x", 1), 1);
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(busAnswers(bus.address(), 600s, stopRead.get()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
  stopper.join();
}

TEST(BusProbeTest, NoSocketAtTheAddressIsNoBus) {
  ScratchFolder folder;
  EXPECT_FALSE(busAnswers("unix:path=" + folder.file("none"), 5s, -1));
}

TEST(SleepWatchTest, LogindsSleepSignalIsANotice) {
  std::string match;
  FakeBus bus([&match](int client, std::string& received) {
    match = nextMessage(client, received);
    // The wake-up first, then the sleep in two writes.
    const std::string sleep = sleep_messages::bytesOf(sleep_messages::kSleepBig);
    sendBytes(client, sleep_messages::bytesOf(sleep_messages::kWakeLittle) + sleep.substr(0, 50));
    sendBytes(client, sleep.substr(50));
    // Hold the connection until the watch is dropped.
    readUntil(client, received, [](const std::string&) { return false; });
  });
  int notices = 0;
  SleepWatch watch([&notices] { ++notices; });
  ASSERT_TRUE(noticeArrives(watch));
  watch.takeNotice();
  EXPECT_EQ(notices, 1);
  watch.takeNotice();
  EXPECT_EQ(notices, 1);
  EXPECT_NE(match.find("AddMatch"), std::string::npos);
  EXPECT_NE(match.find("type='signal',sender='org.freedesktop.login1',interface='org.freedesktop.login1.Manager',"
                       "member='PrepareForSleep',path='/org/freedesktop/login1'"),
            std::string::npos);
}

// A stream the watch cannot read on is given up: it closes its connection
// rather than spin or wait on it.
TEST(SleepWatchTest, AMalformedStreamEndsTheWatch) {
  bool closed = false;
  FakeBus bus([&closed](int client, std::string& received) {
    nextMessage(client, received);
    std::string broken = sleep_messages::bytesOf(sleep_messages::kSleepLittle);
    broken[0] = 'x';
    sendBytes(client, broken);
    received.clear();
    closed = !readUntil(client, received, [](const std::string&) { return false; }) && received.empty();
  });
  SleepWatch watch([] {});
  ASSERT_GE(watch.noticeFd(), 0);
  bus.finish();
  EXPECT_TRUE(closed);
}

}  // namespace
