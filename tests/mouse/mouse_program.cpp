// A small program on the runtime for the mouse window test. Its argument picks the screen:
//   text      the start-up 80 x 25 text screen
//   screen12  SCREEN 12 (640 x 480 pixels)
//   stretch   SCREEN 12 with resizing on and stretched drawing
//   devices   SCREEN 12 and the device list
// Once the window shows the screen's frame it prints "ready W H" (the frame size). Then it
// reports every mouse event, one line each:
//   ev X Y L R M WHEEL MX MY   position (3 decimals), buttons 1-3, wheel, movement
// in devices mode every mouse device state instead:
//   dev N B1 B2 B3 C1 AX AY W1   device, buttons, change of button 1, axes, first wheel
// and after a reshape "resized W H".
#include <cstdio>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

std::string mode;

void statement_end() { program_event_check(); }

void pause_ms(int ms) { program_pause_ms(ms, statement_end); }

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", double(v));
  return text;
}

void report_event() {
  say("ev " + number(rt_mouse_x()) + " " + number(rt_mouse_y()) + " " +
      std::to_string(rt_mouse_button(1)) + " " + std::to_string(rt_mouse_button(2)) + " " +
      std::to_string(rt_mouse_button(3)) + " " + std::to_string(rt_mouse_wheel()) + " " +
      number(rt_mouse_movement_x()) + " " + number(rt_mouse_movement_y()));
}

void report_state(int32_t device) {
  say("dev " + std::to_string(device) + " " + std::to_string(rt_button(1, 1)) + " " +
      std::to_string(rt_button(2, 1)) + " " + std::to_string(rt_button(3, 1)) + " " +
      std::to_string(rt_button_change(1, 1)) + " " + number(rt_axis(1, 1)) + " " +
      number(rt_axis(2, 1)) + " " + number(rt_wheel(1, 1)));
}

// The window has been sized to the screen's frame and that frame drawn, so the presenter's
// mouse mapping is the screen's.
void wait_until_shown() {
  program_wait_for_window(statement_end);
  display_wait_frame();
  display_wait_frame();
  pause_ms(200);
}

void main_module() {
  if (mode != "text") rt_screen(12, 0, 0, 0, 0, 1);
  if (mode == "stretch") rt_resize_mode(1, 1);
  const int32_t devices = mode == "devices" ? rt_devices() : 0;
  wait_until_shown();
  const Image *page = display_image;
  const int32_t w = page->is_text ? page->size_x * 8 : page->size_x;
  const int32_t h = page->is_text ? page->size_y * 16 : page->size_y;
  say("ready " + std::to_string(w) + " " + std::to_string(h) + " devices " +
      std::to_string(devices));
  for (;;) {
    if (devices != 0) {
      while (int32_t d = rt_device_input(0, 0)) report_state(d);
    } else {
      while (rt_mouse_input()) report_event();
    }
    if (rt_resize_query() != 0)
      say("resized " + std::to_string(rt_resize_width()) + " " +
          std::to_string(rt_resize_height()));
    if (pending_error.load() != 0) {
      say("error " + std::to_string(pending_error.load()));
      pending_error = 0;
    }
    pause_ms(5);
  }
}

}  // namespace

int main(int argc, char **argv) {
  mode = argc > 1 ? argv[1] : "text";
  runtime_main(argc, argv, main_module);
}
