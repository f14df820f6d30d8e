// The game under libfaketime (Debian package faketime), preloaded so that its clock runs
// faster than the real one or starts elsewhere.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/game_driver.h"

extern const char *const FAKETIME_LIBRARY;

// The game's extra environment for the fake clock: settings (libfaketime's own, such as
// "FAKETIME=+0 x20") with the library preloaded, its cache off, and the sanitizer runtime
// told that a preloaded library may come before it (harmless to it).
std::vector<std::string> fake_clock_environment(const std::vector<std::string> &settings);

// Base of such tests: skipped without an X display or without libfaketime; a sanitizer
// report on the game's standard error fails the test.
class FakeClockGameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  GameRun run;
};
