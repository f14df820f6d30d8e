// Mouse and input devices. The window layer's mouse callbacks (buttons, wheel, motion,
// passive motion) and its raw relative motion run on the window thread and append to the
// mouse event queue; the program's mouse functions read it on the program thread, mapping
// window pixels onto the display image through the placement the presenter records. The
// device list shows the keyboard and the mouse as numbered devices with button, axis and
// wheel states.
#pragma once
#include <cstdint>

#include "runtime/values/values.h"

// ---- window thread: the window layer's callbacks -------------------------------------------
void on_glut_mouse(int button, int state, int x, int y);  // button 0 left, 1 middle, 2 right
void on_glut_motion(int x, int y);
void on_glut_passive_motion(int x, int y);
void on_glut_wheel(int wheel, int direction, int x, int y);  // direction > 0: one step up
void mouse_raw_motion(int dx, int dy);                       // window layer: raw relative motion

// ---- the presenter's mouse mapping ---------------------------------------------------------
// Recorded by every presentation (window thread): a window coordinate plus offset, times
// scale, gives the frame coordinate, limited to 0 .. max (the frame's size - 1). The offset
// is minus the bar's size when full screen draws bars beside the frame.
struct MouseMapping {
  int32_t offset_x = 0, offset_y = 0;
  float scale_x = 1.0f, scale_y = 1.0f;
  int32_t max_x = 639, max_y = 399;
};
// Publishing and reading go through a sequence count, so a reader on any thread gets one
// presentation's mapping whole.
void mouse_mapping_store(const MouseMapping &mapping);
MouseMapping mouse_mapping_load();
// Window coordinate -> frame pixel: (coordinate + offset) x scale, truncated, 0 .. max.
int32_t mouse_map_coordinate(int32_t coordinate, int32_t offset, float scale, int32_t max);
// Window coordinate -> device axis: the frame pixel spread over -1 .. +1 (0 when the
// frame is a single pixel wide or high).
float mouse_map_axis(int32_t coordinate, int32_t offset, float scale, int32_t max);

// ---- the mouse event queue -----------------------------------------------------------------
// Button bits of an event.
constexpr uint32_t MOUSE_LEFT = 1, MOUSE_MIDDLE = 2, MOUSE_RIGHT = 4;
constexpr uint32_t MOUSE_WHEEL_UP = 8, MOUSE_WHEEL_DOWN = 16;
constexpr int32_t MOUSE_QUEUE_SIZE = 65536;
struct MouseEvent {
  int16_t x = 0, y = 0;            // window client pixels
  uint32_t buttons = 0;            // MOUSE_* bits
  int16_t move_x = 0, move_y = 0;  // raw relative motion; 0 otherwise
};
// The event the mouse functions report (the one rt_mouse_input moved to), program thread.
// Before the first event it is at (0, 0) with no buttons.
MouseEvent mouse_current_event();
// Forgets every queued event and the window thread's remembered position and buttons.
// Only while no window events arrive (start-up, tests).
void mouse_reset();

// ---- program thread: the mouse functions ---------------------------------------------------
int32_t rt_mouse_input();  // -1 and the next event, or 0 when none is waiting
float rt_mouse_x();        // pixel, or text column as c.5 +- 0.001
float rt_mouse_y();
int32_t rt_mouse_button(int32_t n);  // 1 left, 2 right, 3 middle
int32_t rt_mouse_wheel();            // -1 a step up, 1 a step down, else 0
float rt_mouse_movement_x();
float rt_mouse_movement_y();
void rt_mouse_move(float x, float y);  // checks the position; the pointer stays where it is
void rt_mouse_show();
void rt_mouse_hide();

// ---- input devices ---------------------------------------------------------------------------
// Device 1 the keyboard, 2 the mouse; the table is built by the first rt_devices.
constexpr int32_t DEVICE_KIND_CONTROLLER = 1, DEVICE_KIND_KEYBOARD = 2, DEVICE_KIND_MOUSE = 3;
// States a device keeps: its previous and current state and up to this many minus two
// pending ones.
constexpr int32_t DEVICE_HISTORY_STATES = 1024;
int32_t rt_devices();
BasicString *rt_device_name(int32_t n, int32_t passed);
int32_t rt_device_input(int32_t n, int32_t passed);
int32_t rt_button(int32_t n, int32_t passed);
int32_t rt_button_change(int32_t n, int32_t passed);
float rt_axis(int32_t n, int32_t passed);
float rt_wheel(int32_t n, int32_t passed);
int32_t rt_last_button(int32_t device, int32_t passed);
int32_t rt_last_axis(int32_t device, int32_t passed);
int32_t rt_last_wheel(int32_t device, int32_t passed);
// Window thread, from the mouse callbacks: a new state of the mouse device (nothing while
// the table does not exist). button 1-3 with down 0/1; axes from window coordinates; one
// wheel step (wheel 1-3, direction -1 up / +1 down) makes two states.
void device_mouse_button(int32_t button, int32_t down);
void device_mouse_motion(int32_t x, int32_t y);
void device_mouse_wheel(int32_t wheel, int32_t direction);
// Forgets the device table (tests; only while no window events arrive).
void devices_reset();
