#include "hosts/system_sleep/bus_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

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

 private:
  ScratchFolder folder_;
  std::string path_;
  UniqueFd listener_;
};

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

}  // namespace
