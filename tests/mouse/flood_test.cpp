// A flood of window events while the program reads: a thread standing in for the window
// thread appends motion, raw motion and button events and records new mappings as fast
// as it can; the test thread reads the queue, the position functions and the mouse
// device at the same time. Every event read must be whole and in order. Built with
// ThreadSanitizer, the test also shows the queue, the devices and the mapping race-free.
#include <atomic>
#include <thread>

#include "runtime/platform/platform.h"
#include "tests/mouse/mouse_fixture.h"

namespace {

using MouseFlood = MouseTest;

constexpr int32_t SPAN = 30000;  // positions are (i mod SPAN, i div SPAN)

TEST_F(MouseFlood, EventsStayWholeAndInOrder) {
  screen(12);
  const MouseMapping plain = unscaled(640, 480);
  const MouseMapping stretched{-10, -20, 0.5f, 0.5f, 639, 479};
  mouse_mapping_store(plain);
  ASSERT_EQ(rt_devices(), 2);

  constexpr int32_t motions = 120000;
  std::atomic<bool> done{false};
  std::thread window([&] {
    for (int32_t i = 0; i < motions; ++i) {
      const int x = i % SPAN, y = i / SPAN;
      on_glut_passive_motion(x, y);
      mouse_raw_motion(x + 1, y + 1);  // the movement names the event it belongs to
      if (i % 1000 == 0) {
        on_glut_mouse(0, (i / 1000) & 1, x, y);
        mouse_mapping_store((i / 1000) & 1 ? stretched : plain);
      }
    }
    done = true;
  });

  int64_t events = 0, last = -1;
  int32_t states = 0, pauses = 0;
  bool lost_some = false;
  for (;;) {
    const bool finished = done.load();
    while (rt_mouse_input() == -1) {
      const MouseEvent e = mouse_current_event();
      ASSERT_GE(e.x, 0);
      ASSERT_LT(e.x, SPAN);
      const int64_t i = int64_t(e.y) * SPAN + e.x;
      ASSERT_LT(i, motions);
      ASSERT_GE(i, last) << "out of order after " << events << " events";
      if (i > last + 1) lost_some = true;
      last = i;
      // A torn event would pair one event's position with another's movement.
      if (e.move_x != 0 || e.move_y != 0) {
        ASSERT_EQ(e.move_x, e.x + 1);
        ASSERT_EQ(e.move_y, e.y + 1);
      }
      ASSERT_EQ(e.buttons & ~MOUSE_LEFT, 0u);
      const float x = rt_mouse_x(), y = rt_mouse_y();
      ASSERT_TRUE(x >= 0.0f && x <= 639.0f && y >= 0.0f && y <= 479.0f);
      const MouseMapping m = mouse_mapping_load();
      ASSERT_TRUE(m.offset_x == 0 ? m.scale_x == 1.0f && m.offset_y == 0
                                  : m.offset_x == -10 && m.offset_y == -20 && m.scale_y == 0.5f);
      ++events;
      // Now and then the program falls behind, so the queue overflows while it reads.
      if (events % 20000 == 0 && pauses < 4) {
        ++pauses;
        platform_sleep_ms(30);
      }
    }
    while (rt_device_input(2, 1) == -1) {
      ++states;
      const float ax = rt_axis(1, 1), ay = rt_axis(2, 1);
      ASSERT_TRUE(ax >= -1.0f && ax <= 1.0f && ay >= -1.0f && ay <= 1.0f);
    }
    if (finished) break;
  }
  window.join();
  EXPECT_EQ(last, motions - 1);  // the newest event always arrives
  EXPECT_GT(events, 0);
  EXPECT_GT(states, 0);
  EXPECT_EQ(pending_error.load(), 0u);
  if (!lost_some) GTEST_LOG_(INFO) << "the reader kept up: no event was lost";
}

}  // namespace
