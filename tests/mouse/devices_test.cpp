// The device list: the keyboard and the mouse as numbered devices, their states taken in
// event order, button changes, axes and wheels, the history's limit and the errors.
#include <string>

#include "tests/mouse/mouse_fixture.h"

namespace {

class Devices : public MouseTest {
 protected:
  void SetUp() override {
    MouseTest::SetUp();
    screen(12);
    mouse_mapping_store(unscaled(640, 480));
  }
  static std::string name(int32_t n, int32_t passed) {
    const uint32_t mark = bstr_temp_mark();
    BasicString *s = rt_device_name(n, passed);
    std::string text(reinterpret_cast<const char *>(s->data), size_t(s->length));
    bstr_free_temporaries(mark, 0);
    return text;
  }
};

TEST_F(Devices, TheKeyboardAndTheMouse) {
  EXPECT_EQ(rt_devices(), 2);
  EXPECT_EQ(rt_devices(), 2);
  EXPECT_EQ(name(1, 1), "[KEYBOARD][BUTTON]");
  EXPECT_EQ(name(2, 1), "[MOUSE][BUTTON][AXIS][WHEEL]");
  struct Case {
    int32_t device, buttons, axes, wheels;
  };
  for (Case c : {Case{1, 512, 0, 0}, Case{2, 3, 2, 3}}) {
    EXPECT_EQ(rt_last_button(c.device, 1), c.buttons);
    EXPECT_EQ(rt_last_axis(c.device, 1), c.axes);
    EXPECT_EQ(rt_last_wheel(c.device, 1), c.wheels);
  }
  EXPECT_EQ(take_error(), 0);
}

TEST_F(Devices, DeviceNumbersOutsideTheListAreIllegal) {
  // Before the list is built no device exists.
  EXPECT_EQ(rt_device_input(1, 1), 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  ASSERT_EQ(rt_devices(), 2);
  for (int32_t n : {0, 3, -1, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(rt_device_input(n, 1), 0);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(name(n, 1), "");
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(rt_last_button(n, 1), 0);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(rt_last_axis(n, 1), 0);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(rt_last_wheel(n, 1), 0);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  }
}

TEST_F(Devices, WithoutASelectedDeviceTheStateFunctionsAreIllegal) {
  ASSERT_EQ(rt_devices(), 2);
  EXPECT_EQ(rt_button(1, 1), 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(rt_button_change(0, 0), 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(rt_axis(1, 1), 0.0f);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(rt_wheel(1, 1), 0.0f);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(name(0, 0), "");
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(rt_last_button(0, 0), 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
}

TEST_F(Devices, IndexesOutsideTheSelectedDevicesCountsAreIllegal) {
  ASSERT_EQ(rt_devices(), 2);
  ASSERT_EQ(rt_device_input(1, 1), 0);  // selects the keyboard (nothing pending)
  EXPECT_EQ(name(0, 0), "[KEYBOARD][BUTTON]");
  EXPECT_EQ(rt_last_button(0, 0), 512);
  EXPECT_EQ(rt_button(512, 1), 0);
  EXPECT_EQ(rt_button(0, 0), 0);  // n left out: button 1
  EXPECT_EQ(take_error(), 0);
  struct Case {
    const char *what;
    int32_t device, n;
    int which;  // 0 button, 1 change, 2 axis, 3 wheel
  };
  for (Case c : {Case{"button 0", 1, 0, 0}, Case{"button 513", 1, 513, 0},
                 Case{"change 513", 1, 513, 1}, Case{"keyboard axis", 1, 1, 2},
                 Case{"keyboard wheel", 1, 1, 3}, Case{"mouse button 4", 2, 4, 0},
                 Case{"mouse change 0", 2, 0, 1}, Case{"mouse axis 3", 2, 3, 2},
                 Case{"mouse wheel 4", 2, 4, 3}, Case{"mouse wheel -1", 2, -1, 3}}) {
    SCOPED_TRACE(c.what);
    rt_device_input(c.device, 1);
    switch (c.which) {
      case 0: EXPECT_EQ(rt_button(c.n, 1), 0); break;
      case 1: EXPECT_EQ(rt_button_change(c.n, 1), 0); break;
      case 2: EXPECT_EQ(rt_axis(c.n, 1), 0.0f); break;
      default: EXPECT_EQ(rt_wheel(c.n, 1), 0.0f); break;
    }
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  }
}

TEST_F(Devices, EventsBeforeTheListExistsAreNotRecorded) {
  on_glut_mouse(0, 0, 1, 1);
  on_glut_passive_motion(5, 5);
  ASSERT_EQ(rt_devices(), 2);
  EXPECT_EQ(rt_device_input(0, 0), 0);
  EXPECT_EQ(rt_device_input(2, 1), 0);
  EXPECT_EQ(rt_button(1, 1), 0);
}

TEST_F(Devices, MouseStatesInEventOrder) {
  ASSERT_EQ(rt_devices(), 2);
  on_glut_mouse(0, 0, 0, 0);         // left down
  on_glut_passive_motion(639, 479);  // to the far corner
  on_glut_mouse(2, 0, 639, 479);     // right down
  on_glut_mouse(0, 1, 639, 479);     // left up
  on_glut_wheel(0, 1, 639, 479);     // a step up: two states
  on_glut_wheel(0, -1, 639, 479);    // a step down: two states
  on_glut_mouse(1, 0, 639, 479);     // middle down

  ASSERT_EQ(rt_device_input(0, 0), 2);
  EXPECT_EQ(rt_button(1, 1), -1);
  EXPECT_EQ(rt_button_change(1, 1), -1);
  EXPECT_EQ(rt_axis(1, 1), 0.0f);  // no motion yet

  ASSERT_EQ(rt_device_input(0, 0), 2);
  EXPECT_EQ(rt_button(1, 1), -1);
  EXPECT_EQ(rt_button_change(1, 1), 0);  // held
  EXPECT_FLOAT_EQ(rt_axis(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(rt_axis(2, 1), 1.0f);

  ASSERT_EQ(rt_device_input(0, 0), 2);
  EXPECT_EQ(rt_button(3, 1), -1);  // the device's button 3 is the right button
  EXPECT_EQ(rt_button_change(3, 1), -1);

  ASSERT_EQ(rt_device_input(0, 0), 2);
  EXPECT_EQ(rt_button(1, 1), 0);
  EXPECT_EQ(rt_button_change(1, 1), 1);
  EXPECT_EQ(rt_button(3, 1), -1);

  const float wheel[] = {-1.0f, 0.0f, 1.0f, 0.0f};
  for (float w : wheel) {
    ASSERT_EQ(rt_device_input(2, 1), -1);
    EXPECT_EQ(rt_wheel(1, 1), w);
    EXPECT_EQ(rt_wheel(0, 0), w);  // wheel 1 when left out
    EXPECT_EQ(rt_wheel(2, 1), 0.0f);
  }

  ASSERT_EQ(rt_device_input(2, 1), -1);
  EXPECT_EQ(rt_button(2, 1), -1);  // middle
  EXPECT_EQ(rt_button_change(2, 1), -1);
  EXPECT_FLOAT_EQ(rt_axis(1, 1), 1.0f);

  EXPECT_EQ(rt_device_input(0, 0), 0);
  EXPECT_EQ(rt_device_input(2, 1), 0);
  EXPECT_EQ(rt_button_change(2, 1), -1);  // the current state stays until the next one
  EXPECT_EQ(take_error(), 0);
}

// The axes follow the same mapping as the x/y functions: stretched, and full screen with
// bars beside the frame.
TEST_F(Devices, AxesFollowTheMapping) {
  ASSERT_EQ(rt_devices(), 2);
  struct Case {
    MouseMapping mapping;
    int x, y;
    float axis_x, axis_y;
  };
  const Case cases[] = {
      {unscaled(640, 480), 0, 0, -1.0f, -1.0f},
      {unscaled(640, 480), 639, 479, 1.0f, 1.0f},
      {unscaled(641, 481), 320, 240, 0.0f, 0.0f},
      {MouseMapping{0, 0, 0.5f, 0.5f, 639, 479}, 1279, 959, 1.0f, 1.0f},
      {MouseMapping{0, 0, 0.5f, 0.5f, 640, 480}, 640, 480, 0.0f, 0.0f},
      {MouseMapping{-80, 0, 1.0f, 1.0f, 639, 479}, 80, 0, -1.0f, -1.0f},
      {MouseMapping{-80, 0, 1.0f, 1.0f, 639, 479}, 10, 0, -1.0f, -1.0f},  // in the bar
      {MouseMapping{-80, 0, 1.0f, 1.0f, 639, 479}, 719, 479, 1.0f, 1.0f},
      {MouseMapping{0, 0, 1.0f, 1.0f, 0, 0}, 5, 5, 0.0f, 0.0f},  // a one-pixel frame
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    mouse_mapping_store(c.mapping);
    on_glut_motion(c.x, c.y);
    ASSERT_EQ(rt_device_input(2, 1), -1);
    EXPECT_FLOAT_EQ(rt_axis(1, 1), c.axis_x);
    EXPECT_FLOAT_EQ(rt_axis(2, 1), c.axis_y);
  }
}

// A full history keeps the states the program has not read and drops new ones; the
// device's newest state still carries every change into the next state recorded.
TEST_F(Devices, AFullHistoryDropsNewStatesNotOldOnes) {
  ASSERT_EQ(rt_devices(), 2);
  constexpr int32_t pending = DEVICE_HISTORY_STATES - 2;
  on_glut_mouse(0, 0, 0, 0);
  for (int32_t i = 1; i < pending + 500; ++i) on_glut_motion(i % 640, 0);
  on_glut_mouse(0, 1, 0, 0);  // dropped: the history is full
  int32_t taken = 0;
  ASSERT_EQ(rt_device_input(2, 1), -1);
  ++taken;
  EXPECT_EQ(rt_button(1, 1), -1);
  while (rt_device_input(2, 1) == -1) {
    ++taken;
    // Motion states in the order they came.
    ASSERT_NEAR(rt_axis(1, 1), double((taken - 1) % 640) / 639.0 * 2.0 - 1.0, 1e-6) << taken;
  }
  EXPECT_EQ(taken, pending);
  EXPECT_EQ(rt_button(1, 1), -1);
  on_glut_motion(5, 5);
  ASSERT_EQ(rt_device_input(2, 1), -1);
  EXPECT_EQ(rt_button(1, 1), 0);
  EXPECT_EQ(rt_button_change(1, 1), 1);
}

TEST_F(Devices, DeviceInputWithoutANumberSelectsTheDeviceWithTheEarliestEvent) {
  ASSERT_EQ(rt_devices(), 2);
  ASSERT_EQ(rt_device_input(1, 1), 0);
  EXPECT_EQ(name(0, 0), "[KEYBOARD][BUTTON]");
  on_glut_mouse(2, 0, 0, 0);
  EXPECT_EQ(rt_device_input(0, 0), 2);
  EXPECT_EQ(name(0, 0), "[MOUSE][BUTTON][AXIS][WHEEL]");
  EXPECT_EQ(rt_last_axis(0, 0), 2);
  // Nothing pending anywhere: 0, and the selection stays.
  EXPECT_EQ(rt_device_input(0, 0), 0);
  EXPECT_EQ(rt_button(3, 1), -1);
}

TEST_F(Devices, APendingErrorLeavesTheDevicesAlone) {
  ASSERT_EQ(rt_devices(), 2);
  on_glut_mouse(0, 0, 0, 0);
  rt_error(ERR_OVERFLOW);
  EXPECT_EQ(rt_device_input(2, 1), 0);
  EXPECT_EQ(rt_devices(), 0);
  EXPECT_EQ(take_error(), ERR_OVERFLOW);
  EXPECT_EQ(rt_device_input(2, 1), -1);
  EXPECT_EQ(rt_button(1, 1), -1);
}

}  // namespace
