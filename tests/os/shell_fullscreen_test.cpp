// SHELL and full screen: the waiting forms leave full screen for the child and ask for it
// again afterwards; a presenter that never serves the request cannot hold SHELL for ever.
// A stand-in presenter thread serves requests the way the window thread does.
#include <atomic>
#include <thread>
#include <vector>

#include "runtime/console/display/display_internal.h"
#include "runtime/runtime.h"
#include "tests/os/os_fixture.h"

namespace {

class ShellFullScreenTest : public OsTest {
 protected:
  void TearDown() override {
    window_state.fullscreen_request = FULLSCREEN_NO_REQUEST;
    window_state.fullscreen_mode = FULLSCREEN_WINDOWED;
    OsTest::TearDown();
  }
};

TEST_F(ShellFullScreenTest, ChildRunsWindowedAndFullScreenComesBack) {
  window_state.fullscreen_mode = FULLSCREEN_STRETCH;
  std::atomic<bool> stop{false};
  std::vector<int32_t> served;  // written by the presenter, read after it has stopped
  std::thread presenter([&] {
    while (!stop.load()) {
      int32_t request = window_state.fullscreen_request.load();
      if (request != FULLSCREEN_NO_REQUEST) {
        served.push_back(request);
        window_state.fullscreen_mode = request;
        window_state.fullscreen_request = FULLSCREEN_NO_REQUEST;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int64_t code = rt_shell_wait(text("exit 4"));
  stop = true;
  presenter.join();
  EXPECT_EQ(code, 4);
  EXPECT_EQ(served, (std::vector<int32_t>{FULLSCREEN_WINDOWED, FULLSCREEN_STRETCH}));
  EXPECT_EQ(window_state.fullscreen_mode.load(), FULLSCREEN_STRETCH);
}

TEST_F(ShellFullScreenTest, HiddenFormsLeaveFullScreenAlone) {
  window_state.fullscreen_mode = FULLSCREEN_SQUARE_PIXELS;
  EXPECT_EQ(rt_shell_hidden_wait(text("exit 0")), 0);
  EXPECT_EQ(window_state.fullscreen_request.load(), FULLSCREEN_NO_REQUEST);
}

TEST_F(ShellFullScreenTest, ARequestNobodyServesDoesNotHoldShellForEver) {
  window_state.fullscreen_mode = FULLSCREEN_STRETCH;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rt_shell_wait(text("exit 2")), 2);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0);  // two bounded waits of a few seconds, not an endless loop
  // A hidden window serves no request: SHELL does not wait for it at all.
  rt_control.screen_hidden = 1;
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(rt_shell_wait(text("exit 3")), 3);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);
  rt_control.screen_hidden = 0;
}

}  // namespace
