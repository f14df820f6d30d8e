/*
 * Builds the environment that preloads libfaketime into the game, and gives the fixture that skips
 * without an X display or the library and checks the game's standard error for sanitizer reports
 * after each test.
 */
#include "tests/game/fake_clock.h"

#include <unistd.h>

#include "tests/support/program_window.h"

const char *const FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

std::vector<std::string> fake_clock_environment(const std::vector<std::string> &settings) {
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + FAKETIME_LIBRARY,
                                  "FAKETIME_NO_CACHE=1",
                                  "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  // The caller's settings come after the three fixed entries, so the preload, the cache switch and
  // the sanitizer option always lead the list.
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

void FakeClockGameTest::SetUp() {
  if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
  if (access(FAKETIME_LIBRARY, R_OK) != 0)
    GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
}

void FakeClockGameTest::TearDown() {
  child_poll(&run.child);
  expect_no_sanitizer_report(run.child);
}
