// Connections between two real processes on the runtime, and the window's close button
// while the program waits in a connect or a PUT.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "tests/net/net_fixture.h"
#include "tests/support/support.h"

namespace {

const std::string program = NET_PROGRAM;

class NetProcess : public NetTest {
 protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
    NetTest::SetUp();
  }
  void TearDown() override {
    child_kill(&child);
    // A sanitizer build reports its findings on the program's stderr.
    EXPECT_EQ(child.err.find("Sanitizer"), std::string::npos) << child.err;
    NetTest::TearDown();
  }

  void start(const std::vector<std::string> &args) {
    ProcessOptions options;
    options.args = args;
    ASSERT_TRUE(child_start(&child, program, options));
    window = x_find_window_of_pid(child.pid, 10000);
    ASSERT_NE(window, 0ul) << "no window; stderr: " << child.err;
    ASSERT_TRUE(x_wait_mapped(window, 10000));
    ASSERT_TRUE(child_wait_stdout(&child, "ready\n", 10000)) << child.out;
  }

  // Presses the close button once the program has printed waiting_line and sat in its
  // wait for a moment; returns the milliseconds from the close to the end of the process.
  double close_while_waiting(const std::string &waiting_line) {
    EXPECT_TRUE(child_wait_stdout(&child, waiting_line + "\n", 20000)) << child.out;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(child_running(&child));
    int64_t sent = monotonic_us();
    EXPECT_TRUE(x_send_delete_window(window));
    ProcessResult result = child_wait(&child, 10000);
    double ms = double(monotonic_us() - sent) / 1000.0;
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    return ms;
  }

  Child child;
  unsigned long window = 0;
};

template <typename T>
T get_whole(int32_t handle, int timeout_ms = 10000) {
  T value{};
  for (int i = 0; i < timeout_ms; i++) {
    net_get(handle, &value, sizeof value);
    if (net_eof(handle) == 0) break;
    usleep(1000);
  }
  EXPECT_EQ(net_eof(handle), 0);
  return value;
}

TEST_F(NetProcess, AClientAndAHostInTwoProcessesExchangeNumbersAndStrings) {
  ASSERT_NO_FATAL_FAILURE(start({"host"}));
  ASSERT_TRUE(child_wait_stdout(&child, "port ", 10000)) << child.out;
  ASSERT_TRUE(child_wait_stdout(&child, "\n", 1000));
  size_t at = child.out.find("port ");
  int port = std::stoi(child.out.substr(at + 5));
  ASSERT_GT(port, 0);

  int32_t client = open_client(uint16_t(port));
  ASSERT_LT(client, 0);
  int32_t a = -123456;
  double d = 2.5;
  std::string words = "hello, host";
  int16_t n = int16_t(words.size());
  // In pieces with pauses, so the host's GETs meet partial data.
  net_put(client, &a, 4);
  usleep(20000);
  net_put(client, &d, 8);
  net_put(client, &n, 1);
  usleep(20000);
  net_put(client, reinterpret_cast<char *>(&n) + 1, 1);
  net_put(client, words.data(), int64_t(words.size()));

  EXPECT_EQ(get_whole<int32_t>(client), -246912);
  EXPECT_EQ(get_whole<double>(client), 3.5);
  int16_t length = get_whole<int16_t>(client);
  ASSERT_EQ(length, int16_t(words.size()));
  std::string reply = get_until(client, size_t(length));
  EXPECT_EQ(reply, "HELLO, HOST");
  EXPECT_EQ(error(), 0u);

  ProcessResult result = child_wait(&child, 10000);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("served -123456 2.500000 hello, host\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("no error\n"), std::string::npos) << result.out;
}

// A listener with a backlog of 0 whose one queue place is taken: the program's connect gets
// no answer and waits as for a host that does not respond.
TEST_F(NetProcess, TheCloseButtonEndsAConnectThatWaits) {
  PeerListener listener(0);
  int filler = peer_connect(listener.port);
  ASSERT_GE(filler, 0);
  ASSERT_NO_FATAL_FAILURE(start({"connect", std::to_string(listener.port)}));
  double ms = close_while_waiting("connecting");
  EXPECT_NE(child.result.out.find("returned 0\n"), std::string::npos) << child.result.out;
  EXPECT_NE(child.result.out.find("parking\n"), std::string::npos) << child.result.out;
  EXPECT_LT(ms, 2000);
  RecordProperty("close_during_connect_ms", std::to_string(ms));
  printf("close button during a waiting connect to process end: %.1f ms\n", ms);
  close(filler);
}

TEST_F(NetProcess, TheCloseButtonEndsAPutThatWaits) {
  PeerListener listener;
  ASSERT_NO_FATAL_FAILURE(start({"put", std::to_string(listener.port)}));
  int peer = listener.accept_one(10000);  // accepted, never read
  ASSERT_GE(peer, 0);
  double ms = close_while_waiting("putting");
  EXPECT_NE(child.result.out.find("returned\n"), std::string::npos) << child.result.out;
  EXPECT_NE(child.result.out.find("parking\n"), std::string::npos) << child.result.out;
  EXPECT_LT(ms, 2000);
  RecordProperty("close_during_put_ms", std::to_string(ms));
  printf("close button during a waiting PUT to process end: %.1f ms\n", ms);
  close(peer);
}

}  // namespace
