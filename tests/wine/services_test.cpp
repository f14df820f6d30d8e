// The host services of both builds, driven from Linux: service_program runs natively and,
// cross-built, under wine, and the same scenarios judge both. Serial port 1 is a
// pseudo-terminal the test opens itself (under wine, COM1's link in the prefix points at
// it, scripts/windows/wine_ports.sh; never a real serial device). Each scenario also reports the
// figures scripts/wine_figures.sh prints, as "figure ..." lines on the test's output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"

namespace {

enum class Host { LINUX, WINE };

std::string host_name(Host host) { return host == Host::LINUX ? "linux" : "wine"; }

// The wine prefix (WINEPREFIX, else ~/.wine).
std::string wine_prefix() {
  const char *prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char *home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

// Points the prefix's link for a port (scripts/windows/wine_ports.sh maps COM1 and COM3 to
// <prefix>/com1-line and com3-line) at target; false when the port is not mapped so.
bool wine_port_link(const std::string &port, const std::string &target) {
  std::error_code error;
  const std::filesystem::path link = wine_prefix() + "/" + port + "-line";
  if (!std::filesystem::is_symlink(link, error)) return false;
  std::filesystem::remove(link, error);
  std::filesystem::create_symlink(target, link, error);
  return !error;
}

// Whether the Windows build and a wine prefix prepared for it are there: the Windows CI
// step prepares the prefix (scripts/windows/wine_ports.sh) before it runs these.
bool wine_ready() {
  std::error_code error;
  return !std::string(WINE_SERVICE_PROGRAM).empty() &&
         std::filesystem::is_symlink(wine_prefix() + "/com1-line", error);
}

class Services : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    if (GetParam() == Host::WINE && !wine_ready())
      GTEST_SKIP() << "no Windows build under a prepared wine prefix (RT_WINE_TESTS, "
                      "scripts/windows/wine_ports.sh)";
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    pty = ptsname(master);
    // The test keeps the line open (its settings stay readable between the program's
    // opens) and raw (nothing it writes comes back as an echo).
    slave = open(pty.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    if (GetParam() == Host::WINE) {
      ASSERT_TRUE(wine_port_link("com1", pty));
      // COM3 names a device that is not there (never one of the machine's own).
      ASSERT_TRUE(wine_port_link("com3", "/nonexistent/serial-port"));
    }
  }
  void TearDown() override {
    child_kill(&child);
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }

  bool start(const std::vector<std::string> &args) {
    ProcessOptions o;
    std::string exe = SERVICE_PROGRAM;
    if (GetParam() == Host::WINE) {
      exe = WINE_PROGRAM;
      o.args.push_back(WINE_SERVICE_PROGRAM);
      o.env_set.push_back("WINEDEBUG=-all");
    } else {
      o.args = {"--com1", pty};
    }
    o.args.insert(o.args.end(), args.begin(), args.end());
    return child_start(&child, exe, o);
  }
  // Waits for the program's next report line starting with prefix (the lines before it
  // are passed over); "" when it did not come.
  std::string line_with(const std::string &prefix, int timeout_ms = 60000) {
    const int64_t deadline = monotonic_us() + int64_t(timeout_ms) * 1000;
    for (;;) {
      child_poll(&child);
      for (size_t end; (end = child.out.find('\n', seen)) != std::string::npos;) {
        std::string line = child.out.substr(seen, end - seen);
        seen = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // wine's console
        if (line.rfind(prefix, 0) == 0) return line;
      }
      if (monotonic_us() > deadline || !child_running(&child)) {
        child_poll(&child);
        if (child.out.find('\n', seen) == std::string::npos) return "";
      }
      usleep(2000);
    }
  }
  std::string read_line_side(size_t want, int timeout_ms = 5000) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) break;
      char buffer[4096];
      ssize_t n = read(master, buffer, std::min(sizeof buffer, want - got.size()));
      if (n <= 0) break;
      got.append(buffer, size_t(n));
    }
    return got;
  }
  bool write_line_side(const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  std::string output() const { return "program output:\n" + child.out + child.err; }

  int master = -1, slave = -1;
  std::string pty;
  Child child;
  size_t seen = 0;  // the program's output read so far by line_with
};

TEST_P(Services, SerialOpensWithTheNamedSettings) {
  const struct {
    const char *name;
    speed_t speed;
    tcflag_t parity_kind;  // PARODD | CMSPAR bits expected
    bool two_stop;
  } cases[] = {
      {"COM1:9600,N,8,1", B9600, 0, false},     {"COM1:300,E,7,1", B300, 0, false},
      {"COM1:1200,O,7,2", B1200, PARODD, true}, {"COM1:110,N,5,1.5", B110, 0, true},
      {"COM1:4800,PE,8,1", B4800, 0, false},    {"COM1:19200,E,8,1.5", B19200, 0, true},
  };
  std::vector<std::string> args = {"serial-open"};
  for (const auto &c : cases) args.push_back(c.name);
  ASSERT_TRUE(start(args));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(line_with(std::string("open ") + c.name), std::string("open ") + c.name) << output();
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & PARODD, c.parity_kind & PARODD);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO)) << "raw mode";
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF)) << "no software flow control";
    EXPECT_FALSE(t.c_cflag & CRTSCTS) << "no hardware flow control";
    ASSERT_TRUE(write_line_side("n"));  // lets the program close and go on
  }
  EXPECT_FALSE(line_with("done").empty()) << output();
}

TEST_P(Services, SerialTextBothWays) {
  ASSERT_TRUE(start({"serial-text"}));
  EXPECT_EQ(read_line_side(7, 60000), "hello\r\n") << output();
  ASSERT_FALSE(line_with("listening").empty()) << output();
  ASSERT_TRUE(write_line_side("first\r\nsecond\r\n"));
  EXPECT_EQ(line_with("line first"), "line first") << output();
  EXPECT_EQ(line_with("line second"), "line second") << output();
  EXPECT_EQ(line_with("eof"), "eof -1") << output();
}

TEST_P(Services, SerialReadsFromASilentPeerTimeOut) {
  ASSERT_TRUE(start({"serial-timeout"}));
  const std::string line = line_with("error");
  ASSERT_EQ(line.rfind("error 62 after ", 0), 0u) << output();
  const int ms = std::atoi(line.c_str() + 15);
  EXPECT_GE(ms, 90) << "DS100 waits its tenth of a second";
  EXPECT_LT(ms, 5000);
}

TEST_P(Services, SerialPortsThatCannotBeOpened) {
  ASSERT_TRUE(start({"serial-errors"}));
  EXPECT_EQ(line_with("COM3"), "COM3 error 68") << output();
  EXPECT_EQ(line_with("twice"), "twice error 68") << "a port is never shared\n" << output();
}

TEST_P(Services, SerialBytesPerSecondThroughThePseudoTerminal) {
  constexpr size_t TOTAL = 256 * 1024;
  ASSERT_TRUE(start({"serial-rate", std::to_string(TOTAL)}));
  EXPECT_EQ(read_line_side(TOTAL, 60000).size(), TOTAL) << output();
  const std::string sent = line_with("sent ");
  ASSERT_FALSE(sent.empty()) << output();
  std::string back(TOTAL, '\0');
  for (size_t i = 0; i < TOTAL; i++) back[i] = char(uint8_t((i % 4096) * 7));
  std::thread writer([&] { write_line_side(back); });
  const std::string received = line_with("received ");
  writer.join();
  ASSERT_NE(received.find("bytes " + std::to_string(TOTAL) + " intact"), std::string::npos)
      << output();
  const double sent_ms = std::max(1, std::atoi(sent.c_str() + 5));
  const double received_ms = std::max(1, std::atoi(received.c_str() + 9));
  std::printf("figure %s serial write %.0f bytes/s, read %.0f bytes/s\n",
              host_name(GetParam()).c_str(), TOTAL * 1000.0 / sent_ms,
              TOTAL * 1000.0 / received_ms);
}

TEST_P(Services, SocketPutAndGetOf64KilobyteBlocks) {
  constexpr int BLOCKS = 256;
  ASSERT_TRUE(start({"socket-rate", std::to_string(BLOCKS)}));
  const std::string moved = line_with("moved ");
  const std::string total = std::to_string(BLOCKS * 65536);
  ASSERT_EQ(moved.rfind("moved " + total + " in ", 0), 0u) << output();
  ASSERT_NE(moved.find(" intact"), std::string::npos) << output();
  const double ms = std::max(1, std::atoi(moved.c_str() + 10 + total.size()));
  std::printf("figure %s socket PUT/GET of 64 KB blocks %.1f MB/s (%.3f ms a block)\n",
              host_name(GetParam()).c_str(), BLOCKS * 65536 / ms / 1000.0, ms / BLOCKS);
}

// ---- the clipboard, with xclip as the other program --------------------------------------

class ClipboardServices : public Services {
 protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run these";
    Services::SetUp();
  }
  // Runs a shell command line to its end; its standard output.
  static std::string shell(const std::string &command) {
    ProcessOptions o;
    o.args = {"-c", command};
    o.timeout_ms = 20000;
    return run_process("/bin/sh", o).out;
  }
};

TEST_P(ClipboardServices, TheProgramsTextReachesOtherPrograms) {
  // "Hallway é" in the code page the runtime shows: é is byte 82h.
  ASSERT_TRUE(start({"clipboard-set", "48616C6C776179208220"}));
  ASSERT_EQ(line_with("set"), "set") << output();
  std::string pasted;
  for (int i = 0; i < 100 && pasted != "Hallway \xC3\xA9 "; i++) {
    pasted = shell("xclip -o -selection clipboard 2>/dev/null");
    if (pasted != "Hallway \xC3\xA9 ") usleep(100000);
  }
  EXPECT_EQ(pasted, "Hallway \xC3\xA9 ") << output();
}

TEST_P(ClipboardServices, OtherProgramsTextReachesTheProgram) {
  // xclip keeps serving the selection in the background until another owner takes it.
  shell("printf 'na\\303\\257ve, 3\\302\\275' | xclip -selection clipboard -i >/dev/null 2>&1");
  ASSERT_TRUE(start({"clipboard-get"}));
  // ï is 8Bh and ½ is ABh in the code page the runtime shows.
  EXPECT_EQ(line_with("got"), "got 6E618B76652C2033AB") << output();
}

// ---- desktop capture of a window of known pixels ----------------------------------------

class DesktopServices : public Services {
 protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run these";
    Services::SetUp();
    window = x_create_filled_window(X, Y, W, H, 0x00C08040);
    ASSERT_NE(window, 0ul);
  }
  void TearDown() override {
    if (window != 0) x_destroy_window(window);
    Services::TearDown();
  }
  static constexpr int X = 100, Y = 120, W = 64, H = 48;
  unsigned long window = 0;
};

TEST_P(DesktopServices, CaptureOfAWindowOfKnownPixels) {
  ASSERT_TRUE(start({"desktop-capture", std::to_string(X), std::to_string(Y),
                     std::to_string(X + W - 1), std::to_string(Y + H - 1)}));
  EXPECT_EQ(line_with("image"), "image 64 48") << output();
  for (const char *corner :
       {"pixel 0 0 ", "pixel 63 0 ", "pixel 0 47 ", "pixel 63 47 ", "pixel 32 24 "})
    EXPECT_EQ(line_with(corner), std::string(corner) + "C08040") << output();
}

// Under wine synthetic input reaches wine's own windows only: the window that receives it
// is a Windows program of the test's (target_window). On Linux, tests/os/desktop_test.cpp
// checks the same input on an X window.
class WineDesktopInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wine_ready())
      GTEST_SKIP() << "no Windows build under a prepared wine prefix (RT_WINE_TESTS, "
                      "scripts/windows/wine_ports.sh)";
    if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run these";
    ProcessOptions o;
    o.args = {WINE_TARGET_WINDOW, std::to_string(X), std::to_string(Y), std::to_string(W),
              std::to_string(H)};
    o.env_set.push_back("WINEDEBUG=-all");
    ASSERT_TRUE(child_start(&target, WINE_PROGRAM, o));
    ASSERT_TRUE(child_wait_stdout(&target, "ready", 60000)) << target.out << target.err;
  }
  void TearDown() override {
    child_kill(&target);
    child_kill(&program);
  }
  // Runs service_program under wine to its end; its output.
  std::string run_program(const std::vector<std::string> &args) {
    ProcessOptions o;
    o.args = {WINE_SERVICE_PROGRAM};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env_set.push_back("WINEDEBUG=-all");
    o.timeout_ms = 60000;
    return run_process(WINE_PROGRAM, o).out;
  }
  // The target's report lines that start with prefix, once count of them came (or 5 s).
  std::vector<std::string> target_lines(const std::string &prefix, size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; i++) {
      child_poll(&target);
      lines.clear();
      size_t at = 0;
      for (size_t end; (end = target.out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = target.out.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
      }
      if (lines.size() >= count) break;
      usleep(10000);
    }
    return lines;
  }
  static constexpr int X = 200, Y = 150, W = 120, H = 80;
  Child target, program;
};

TEST_F(WineDesktopInput, AClickLandsOnThePixelGiven) {
  EXPECT_NE(run_program({"desktop-click", std::to_string(X + 30), std::to_string(Y + 20)})
                .find("clicked"),
            std::string::npos);
  const std::vector<std::string> clicks = target_lines("click", 1);
  ASSERT_EQ(clicks.size(), 1u) << target.out;
  EXPECT_EQ(clicks[0], "click 30 20");
}

TEST_F(WineDesktopInput, TypingSendsTheKeyTable) {
  // a, B (Shift), Tab, Left (the 0 K pair), Enter.
  EXPECT_NE(run_program({"desktop-type", "614209004B0D"}).find("typed"), std::string::npos);
  const std::vector<std::string> chars = target_lines("char", 4);
  EXPECT_EQ(chars, (std::vector<std::string>{"char 97", "char 66", "char 9", "char 13"}))
      << target.out;
  const std::vector<std::string> keys = target_lines("key", 6);
  std::vector<std::string> without_shift;
  for (const std::string &k : keys)
    if (k != "key 16") without_shift.push_back(k);  // Shift itself
  EXPECT_EQ(without_shift,
            (std::vector<std::string>{"key 65", "key 66", "key 9", "key 37", "key 13"}))
      << target.out;
}

INSTANTIATE_TEST_SUITE_P(Hosts, ClipboardServices, ::testing::Values(Host::LINUX, Host::WINE),
                         [](const ::testing::TestParamInfo<Host> &info) {
                           return host_name(info.param);
                         });
INSTANTIATE_TEST_SUITE_P(Hosts, DesktopServices, ::testing::Values(Host::LINUX, Host::WINE),
                         [](const ::testing::TestParamInfo<Host> &info) {
                           return host_name(info.param);
                         });
INSTANTIATE_TEST_SUITE_P(Hosts, Services, ::testing::Values(Host::LINUX, Host::WINE),
                         [](const ::testing::TestParamInfo<Host> &info) {
                           return host_name(info.param);
                         });

}  // namespace
