// The window layer's mouse callbacks, on the window thread: each button press or release,
// wheel step and pointer motion appends to the mouse event queue, and, once the device
// table exists, records a new state of the mouse device.
#include "runtime/console/mouse/mouse_internal.h"

namespace {

// Button index 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down: bit index - 1.
void button_event(int32_t index, bool down, int32_t x, int32_t y) {
  const uint32_t bit = 1u << (index - 1);
  uint32_t buttons = mouse_queue_newest().buttons;
  buttons = down ? (buttons | bit) : (buttons & ~bit);
  mouse_queue_add(x, y, buttons, 0, 0);
}

void motion(int x, int y) {
  const uint32_t buttons = mouse_queue_newest().buttons;
  mouse_queue_add(x, y, buttons, 0, 0);
  mouse_queue_add(x, y, buttons, 0, 0);
  device_mouse_motion(x, y);
}

}  // namespace

void on_glut_mouse(int button, int state, int x, int y) {
  // The window layer numbers further buttons (horizontal scrolling, back, forward) from 3
  // up; the mouse has three.
  if (button < 0 || button > 2 || (state != 0 && state != 1)) return;
  const int32_t index = button + 1;
  const bool down = state == 0;
  button_event(index, down, x, y);
  device_mouse_button(index, down ? 1 : 0);
}

void on_glut_wheel(int wheel, int direction, int x, int y) {
  if (direction == 0) return;
  // The vertical wheel (0) is the one the queue reports; every wheel moves its own
  // float of the mouse device.
  if (wheel == 0) {
    const int32_t index = direction > 0 ? 4 : 5;
    button_event(index, true, x, y);
    button_event(index, false, x, y);
  }
  if (wheel >= 0 && wheel <= 2) device_mouse_wheel(wheel + 1, direction > 0 ? -1 : 1);
}

void on_glut_motion(int x, int y) { motion(x, y); }

void on_glut_passive_motion(int x, int y) { motion(x, y); }

void mouse_raw_motion(int dx, int dy) {
  const MouseEvent e = mouse_queue_newest();
  mouse_queue_add(e.x, e.y, e.buttons, dx, dy);
  mouse_queue_add(e.x, e.y, e.buttons, 0, 0);
}
