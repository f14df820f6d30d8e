// Shared fixture of the in-process mouse tests: a fresh 80 x 25 text screen, an empty mouse
// queue, no device table, the presenter's mapping of an unscaled window, no pending error.
// The test thread plays both the window thread (calling the callbacks) and the program.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_text.h"

class MouseTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    mouse_reset();
    devices_reset();
    mouse_mapping_store(unscaled(640, 400));
    pending_error = 0;
  }
  void TearDown() override {
    mouse_reset();
    devices_reset();
    mouse_mapping_store(unscaled(640, 400));
    pending_error = 0;
  }

  // The mapping the presenter records for an unscaled w x h frame.
  static MouseMapping unscaled(int32_t w, int32_t h) {
    return MouseMapping{0, 0, 1.0f, 1.0f, w - 1, h - 1};
  }
  static void screen(int32_t mode) { rt_screen(mode, 0, 0, 0, 0, 1); }
  static int32_t take_error() {
    const int32_t e = static_cast<int32_t>(pending_error.load());
    pending_error = 0;
    return e;
  }
  // Reads the next event; false when none is waiting.
  static bool next() { return rt_mouse_input() == -1; }
  // How many events are waiting (reads them all).
  static int32_t drain() {
    int32_t n = 0;
    while (next()) ++n;
    return n;
  }
};
