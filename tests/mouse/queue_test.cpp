// The mouse event queue as the program reads it: what each callback appends, the button
// and wheel functions, raw motion, positions beyond 16 bits, and the wrap of a full queue.
#include <vector>

#include "tests/mouse/mouse_fixture.h"

namespace {

using MouseQueue = MouseTest;

TEST_F(MouseQueue, AClickIsTwoEventsDownThenUp) {
  on_glut_mouse(0, 0, 10, 20);
  on_glut_mouse(0, 1, 10, 20);
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_button(1), -1);
  EXPECT_EQ(mouse_current_event().x, 10);
  EXPECT_EQ(mouse_current_event().y, 20);
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_button(1), 0);
  EXPECT_FALSE(next());
  EXPECT_EQ(rt_mouse_button(1), 0);  // the last event stays current
}

TEST_F(MouseQueue, ButtonNumbersOfTheMouseFunction) {
  struct Case {
    int glut_button;
    int32_t function_button;  // 1 left, 2 right, 3 middle
    uint32_t bit;
  };
  for (Case c : {Case{0, 1, MOUSE_LEFT}, Case{2, 2, MOUSE_RIGHT}, Case{1, 3, MOUSE_MIDDLE}}) {
    SCOPED_TRACE(c.glut_button);
    on_glut_mouse(c.glut_button, 0, 5, 5);
    ASSERT_TRUE(next());
    EXPECT_EQ(mouse_current_event().buttons, c.bit);
    for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(rt_mouse_button(n), n == c.function_button ? -1 : 0);
    on_glut_mouse(c.glut_button, 1, 5, 5);
    ASSERT_TRUE(next());
    EXPECT_EQ(mouse_current_event().buttons, 0u);
  }
}

TEST_F(MouseQueue, ButtonsHeldTogetherAndCarriedByLaterEvents) {
  on_glut_mouse(0, 0, 1, 1);
  on_glut_mouse(2, 0, 2, 2);
  on_glut_passive_motion(3, 3);
  mouse_raw_motion(4, -4);
  on_glut_mouse(0, 1, 5, 5);
  std::vector<uint32_t> buttons;
  while (next()) buttons.push_back(mouse_current_event().buttons);
  const uint32_t both = MOUSE_LEFT | MOUSE_RIGHT;
  EXPECT_EQ(buttons,
            (std::vector<uint32_t>{MOUSE_LEFT, both, both, both, both, both, MOUSE_RIGHT}));
}

TEST_F(MouseQueue, ButtonsBeyondTheThirdAndUnknownStatesAddNothing) {
  for (int b : {-1, 3, 4, 5, 6, 7, 8}) on_glut_mouse(b, 0, 1, 1);
  on_glut_mouse(0, 2, 1, 1);
  on_glut_wheel(0, 0, 1, 1);  // no step
  EXPECT_EQ(drain(), 0);
}

TEST_F(MouseQueue, ButtonNumbersBelowOneAreIllegalAboveThreeFalse) {
  on_glut_mouse(0, 0, 1, 1);
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_button(0), 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(rt_mouse_button(-3), 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(rt_mouse_button(4), 0);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(MouseQueue, AWheelStepIsReportedAtOneEventThenZero) {
  on_glut_wheel(0, 1, 7, 8);   // up
  on_glut_wheel(0, -1, 7, 8);  // down
  std::vector<int32_t> wheel;
  while (next()) wheel.push_back(rt_mouse_wheel());
  EXPECT_EQ(wheel, (std::vector<int32_t>{-1, 0, 1, 0}));
}

// Only the wheel bits decide: a step while a button is held is still a step, and the
// button stays held through it.
TEST_F(MouseQueue, AWheelStepWhileAButtonIsHeld) {
  on_glut_mouse(0, 0, 1, 1);
  on_glut_wheel(0, -1, 1, 1);
  ASSERT_TRUE(next());
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_wheel(), 1);
  EXPECT_EQ(rt_mouse_button(1), -1);
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_wheel(), 0);
  EXPECT_EQ(rt_mouse_button(1), -1);
}

TEST_F(MouseQueue, OtherWheelsAreNotTheVerticalWheel) {
  on_glut_wheel(1, 1, 1, 1);
  EXPECT_EQ(drain(), 0);
}

TEST_F(MouseQueue, MotionIsTwoEventsAtTheNewPositionWithoutMovement) {
  on_glut_passive_motion(100, 50);
  on_glut_motion(101, 51);
  int32_t n = 0;
  while (next()) {
    const MouseEvent e = mouse_current_event();
    EXPECT_EQ(e.x, n < 2 ? 100 : 101);
    EXPECT_EQ(e.y, n < 2 ? 50 : 51);
    EXPECT_EQ(rt_mouse_movement_x(), 0.0f);
    EXPECT_EQ(rt_mouse_movement_y(), 0.0f);
    ++n;
  }
  EXPECT_EQ(n, 4);
}

TEST_F(MouseQueue, RawMotionIsTheMovementThenAnEventWithout) {
  on_glut_passive_motion(30, 40);
  on_glut_mouse(2, 0, 30, 40);
  EXPECT_EQ(drain(), 3);
  mouse_raw_motion(7, -5);
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_movement_x(), 7.0f);
  EXPECT_EQ(rt_mouse_movement_y(), -5.0f);
  EXPECT_EQ(mouse_current_event().x, 30);
  EXPECT_EQ(mouse_current_event().y, 40);
  EXPECT_EQ(rt_mouse_button(2), -1);
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_movement_x(), 0.0f);
  EXPECT_EQ(rt_mouse_movement_y(), 0.0f);
  EXPECT_EQ(rt_mouse_button(2), -1);
  EXPECT_FALSE(next());
}

TEST_F(MouseQueue, BeforeTheFirstEventThePointerIsAtTheOriginWithNothingHeld) {
  EXPECT_FALSE(next());
  EXPECT_EQ(rt_mouse_x(), 0.501f);
  EXPECT_EQ(rt_mouse_y(), 0.501f);
  for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(rt_mouse_button(n), 0);
  EXPECT_EQ(rt_mouse_wheel(), 0);
  EXPECT_EQ(rt_mouse_movement_x(), 0.0f);
}

// A drag far outside the window gives positions beyond 16 bits; they are held at the
// 16-bit limits rather than wrapped, so they still lie on the side they came from.
TEST_F(MouseQueue, PositionsBeyondSixteenBitsAreHeldAtTheLimits) {
  screen(12);
  mouse_mapping_store(unscaled(640, 480));
  struct Case {
    int x, y;
    int16_t stored_x, stored_y;
    float mouse_x, mouse_y;
  };
  for (Case c :
       {Case{100000, 70000, 32767, 32767, 639, 479}, Case{-100000, -40000, -32768, -32768, 0, 0},
        Case{32768, -32769, 32767, -32768, 639, 0},
        Case{65536 + 10, 65536 + 20, 32767, 32767, 639, 479}}) {
    SCOPED_TRACE(c.x);
    on_glut_motion(c.x, c.y);
    mouse_raw_motion(c.x, c.y);
    ASSERT_TRUE(next());
    EXPECT_EQ(mouse_current_event().x, c.stored_x);
    EXPECT_EQ(mouse_current_event().y, c.stored_y);
    EXPECT_EQ(rt_mouse_x(), c.mouse_x);
    EXPECT_EQ(rt_mouse_y(), c.mouse_y);
    next();
    ASSERT_TRUE(next());
    EXPECT_EQ(mouse_current_event().move_x, c.stored_x);
    EXPECT_EQ(mouse_current_event().move_y, c.stored_y);
    drain();
  }
}

// Without reading, the queue keeps the newest events: every slot but the one of the event
// reported last holds an unread event.
TEST_F(MouseQueue, AFullQueueLosesItsOldestEvents) {
  constexpr int32_t total = MOUSE_QUEUE_SIZE + 4321;
  for (int32_t i = 0; i < total; ++i) on_glut_mouse(0, i & 1, i % 30000, i / 30000);
  std::vector<int32_t> seen;
  while (next()) seen.push_back(mouse_current_event().y * 30000 + mouse_current_event().x);
  ASSERT_EQ(seen.size(), size_t(MOUSE_QUEUE_SIZE - 1));
  for (size_t k = 0; k < seen.size(); ++k)
    ASSERT_EQ(seen[k], total - int32_t(seen.size()) + int32_t(k)) << k;
  // Reading and writing go on across the wrap.
  on_glut_mouse(1, 0, 9, 9);
  ASSERT_TRUE(next());
  EXPECT_EQ(rt_mouse_button(3), -1);
  EXPECT_FALSE(next());
}

TEST_F(MouseQueue, ReadingHalfwayKeepsOrderAcrossTheWrap) {
  int32_t written = 0, read = 0;
  for (int round = 0; round < 5; ++round) {
    for (int32_t i = 0; i < 40000; ++i, ++written)
      on_glut_mouse(0, written & 1, written % 30000, written / 30000);
    for (int32_t i = 0; i < 40000 && next(); ++i, ++read)
      ASSERT_EQ(mouse_current_event().y * 30000 + mouse_current_event().x, read);
  }
  EXPECT_EQ(read, written);
}

TEST_F(MouseQueue, APendingErrorLeavesTheQueueAlone) {
  on_glut_mouse(0, 0, 1, 1);
  rt_error(ERR_OVERFLOW);
  EXPECT_EQ(rt_mouse_input(), 0);
  EXPECT_EQ(rt_mouse_button(0), 0);
  EXPECT_EQ(take_error(), ERR_OVERFLOW);
  EXPECT_TRUE(next());
  EXPECT_EQ(rt_mouse_button(1), -1);
}

}  // namespace
