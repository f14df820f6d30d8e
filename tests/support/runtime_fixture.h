// The one fixture for in-process tests: every test starts from the runtime's global state
// as start-up leaves it, so no test depends on what an earlier one changed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

// Puts the runtime's global state back to what start-up leaves, on the calling thread and
// without a window: no pending error, the cross-thread flags, an empty frame ring and window
// state, keyboard and ON KEY, ON TIMER slots, the time services' seams, the strings and
// variable storage, emulated real-mode memory, and a fresh 80 x 25 text screen. No runtime
// thread (timer, main loop, window) may be running.
void runtime_state_reset();

// Base of every in-process fixture: SetUp resets the runtime's state. A suite with set-up
// of its own calls RuntimeTest::SetUp() first; a parameterised suite also derives from
// ::testing::WithParamInterface<T>.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime_state_reset(); }
};

// A statement that must fail, named for the failure message.
struct FailingStatement {
  const char *name;
  void (*run)();
};
// Runs each statement with no error pending before it and expects it to raise error.
void expect_each_raises(std::initializer_list<FailingStatement> statements, uint32_t error);
