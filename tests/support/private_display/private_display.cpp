// Every window suite runs on an X server of its own. ctest starts each test as its own
// process, so each window test gets a fresh Xvfb: an X server's held keys, lock toggles,
// pointer and focus are shared by all its clients, and a test that types Ctrl+A, holds
// Shift or kills the program under it can no longer change what another test sees, even
// when ctest runs them side by side. Linked into the window suites only (tests/CMakeLists.txt).
//
// Xvfb picks a free display number itself (-displayfd) and tells it once it accepts
// clients; DISPLAY is then set for the test process and every program it starts. The
// server ends with the test process, however that ends (PR_SET_PDEATHSIG): not before, as
// connections of the test process itself (the clipboard's owner thread) would be lost and
// Xlib would end it with an error. Without Xvfb the suite keeps the DISPLAY it was given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char *XVFB = "/usr/bin/Xvfb";
constexpr int START_TIMEOUT_MS = 30000;  // a loaded machine can take that long

class PrivateDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    if (access(XVFB, X_OK) != 0) return;
    std::string name;
    ASSERT_TRUE(start(&name)) << "no private Xvfb display could be started";
    setenv("DISPLAY", name.c_str(), 1);
  }

 private:
  bool start(std::string *name) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    server_ = fork();
    if (server_ < 0) return false;
    if (server_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);   // Xvfb removes its lock file and socket on it
      if (getppid() != parent) _exit(1);  // the test process is gone already
      dup2(ready[1], 3);                  // without O_CLOEXEC, so Xvfb keeps it
      int quiet = open("/dev/null", O_RDWR);
      dup2(quiet, 0);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execl(XVFB, XVFB, "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
            "1280x1024x24", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // Xvfb writes the display number and a line end once it accepts clients.
    std::string number;
    bool done = false;
    while (!done) {
      pollfd wait{ready[0], POLLIN, 0};
      if (poll(&wait, 1, START_TIMEOUT_MS) <= 0) break;
      char c;
      if (read(ready[0], &c, 1) != 1) break;
      if (c == '\n')
        done = !number.empty();
      else
        number += c;
    }
    close(ready[0]);
    if (!done) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
      return false;
    }
    *name = ":" + number;
    return true;
  }

  pid_t server_ = -1;
};

[[maybe_unused]] ::testing::Environment *const private_display =
    ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

}  // namespace
