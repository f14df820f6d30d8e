// Input devices: the keyboard (device 1) and the mouse (device 2) as numbered devices
// with buttons, axes and wheels. Each device keeps a history of states: the previous and
// the current state, which belong to the program thread, and the pending states, a
// fixed ring that the window thread appends to and the program thread takes from without
// a lock. Every state ends with the serial number of the event that made it, so the
// program can take the devices' pending states in the order the events happened.
#include <atomic>
#include <cstring>

#include "runtime/base/base.h"
#include "runtime/console/mouse/mouse.h"
#include "runtime/console/mouse/mouse_internal.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int32_t DEVICE_COUNT = 2;
constexpr int32_t KEYBOARD_STATE = 512 + 8;             // 512 buttons, the serial
constexpr int32_t MOUSE_STATE = 3 + 2 * 4 + 3 * 4 + 8;  // 3 buttons, 2 axes, 3 wheels, the serial
// The ring holds the pending states; one slot stays free to tell full from empty.
constexpr int32_t PENDING_STATES = DEVICE_HISTORY_STATES - 2;
constexpr int32_t RING_SLOTS = PENDING_STATES + 1;

struct InputDevice {
  int32_t kind = 0;
  const char *name = "";
  int32_t button_count = 0, axis_count = 0, wheel_count = 0;
  int32_t state_size = 0;
  uint8_t *previous = nullptr;   // program thread
  uint8_t *current = nullptr;    // program thread
  uint8_t *newest = nullptr;     // window thread: the state recorded last
  uint8_t *ring = nullptr;       // RING_SLOTS states
  std::atomic<int32_t> head{0};  // next slot to write (window thread)
  std::atomic<int32_t> tail{0};  // first pending state (program thread)
};

uint8_t keyboard_states[3][KEYBOARD_STATE];
uint8_t keyboard_ring[RING_SLOTS][KEYBOARD_STATE];
uint8_t mouse_states[3][MOUSE_STATE];
uint8_t mouse_ring[RING_SLOTS][MOUSE_STATE];

InputDevice device[DEVICE_COUNT + 1];   // 1 keyboard, 2 mouse
std::atomic<int32_t> device_count{0};   // 0 until the table is built, then published
std::atomic<uint64_t> event_serial{0};  // numbers every device event (window thread)
int32_t selected = 0;                   // program thread: device last selected

void build(InputDevice &d, int32_t kind, const char *name, int32_t buttons, int32_t axes,
           int32_t wheels, int32_t size, uint8_t *states, uint8_t *ring) {
  d.kind = kind;
  d.name = name;
  d.button_count = buttons;
  d.axis_count = axes;
  d.wheel_count = wheels;
  d.state_size = size;
  d.previous = states;
  d.current = states + size;
  d.newest = states + 2 * size;
  d.ring = ring;
  std::memset(states, 0, size_t(size) * 3);
  d.head.store(0, std::memory_order_relaxed);
  d.tail.store(0, std::memory_order_relaxed);
}

// Floats are read and written through copies: a state's floats lie at odd offsets.
float float_at(const uint8_t *p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void float_put(uint8_t *p, float v) { std::memcpy(p, &v, 4); }
uint64_t serial_of(const InputDevice &d, const uint8_t *state) {
  uint64_t s;
  std::memcpy(&s, state + d.state_size - 8, 8);
  return s;
}
uint8_t *axis_at(const InputDevice &d, uint8_t *state, int32_t i) {
  return state + d.button_count + 4 * i;
}
uint8_t *wheel_at(const InputDevice &d, uint8_t *state, int32_t i) {
  return state + d.button_count + 4 * d.axis_count + 4 * i;
}

// Window thread: the device's newest state, numbered, becomes a pending state. When the
// ring is full the new state is not kept (the older ones are the program's); the newest
// state still carries the change into the next state recorded.
void record(InputDevice &d) {
  const uint64_t serial = event_serial.fetch_add(1, std::memory_order_relaxed) + 1;
  std::memcpy(d.newest + d.state_size - 8, &serial, 8);
  const int32_t h = d.head.load(std::memory_order_relaxed);
  const int32_t next = h + 1 == RING_SLOTS ? 0 : h + 1;
  if (next == d.tail.load(std::memory_order_acquire)) return;
  std::memcpy(d.ring + size_t(h) * size_t(d.state_size), d.newest, size_t(d.state_size));
  d.head.store(next, std::memory_order_release);
}

InputDevice *mouse_device() {
  return device_count.load(std::memory_order_acquire) >= 2 ? &device[2] : nullptr;
}

bool has_pending(const InputDevice &d) {
  return d.tail.load(std::memory_order_relaxed) != d.head.load(std::memory_order_acquire);
}

// Program thread: the previous state goes, the current becomes the previous, the first
// pending state becomes the current.
void take_pending(InputDevice &d) {
  const int32_t t = d.tail.load(std::memory_order_relaxed);
  std::memcpy(d.previous, d.current, size_t(d.state_size));
  std::memcpy(d.current, d.ring + size_t(t) * size_t(d.state_size), size_t(d.state_size));
  d.tail.store(t + 1 == RING_SLOTS ? 0 : t + 1, std::memory_order_release);
}

// The device a numbered query names: n when passed (1 .. count), else the selected one;
// nullptr (error 5) when there is none.
InputDevice *device_named(int32_t n, bool passed) {
  const int32_t count = device_count.load(std::memory_order_acquire);
  const int32_t d = passed ? n : selected;
  if (d < 1 || d > count) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return nullptr;
  }
  return &device[d];
}

// The selected device and a 1-based index below limit(device); nullptr (error 5) when no
// device is selected or the index is out of range.
template <typename Limit>
InputDevice *selected_with(int32_t n, int32_t passed, Limit limit) {
  if ((passed & 1) == 0) n = 1;
  if (selected < 1 || selected > device_count.load(std::memory_order_acquire) || n < 1 ||
      n > limit(device[selected])) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return nullptr;
  }
  return &device[selected];
}

// Keeps the main-loop thread out of the way while the table is built (it stands still at
// its next pass); not while it has not started or the process is ending.
bool mainloop_hold() {
  if (mainloop_running.load() == 0 || rt_control.stop_all.load() != 0) return false;
  rt_control.mainloop_suspend = 1;
  while (rt_control.mainloop_suspend.load() != 2 && rt_control.stop_all.load() == 0)
    platform_sleep_ms(1);
  return true;
}

}  // namespace

// ---- window thread ------------------------------------------------------------------------

void device_mouse_button(int32_t button, int32_t down) {
  InputDevice *d = mouse_device();
  if (d == nullptr || button < 1 || button > d->button_count) return;
  d->newest[button - 1] = down ? 1 : 0;
  record(*d);
}

void device_mouse_motion(int32_t x, int32_t y) {
  InputDevice *d = mouse_device();
  if (d == nullptr) return;
  const MouseMapping m = mouse_mapping_load();
  float_put(axis_at(*d, d->newest, 0), mouse_map_axis(x, m.offset_x, m.scale_x, m.max_x));
  float_put(axis_at(*d, d->newest, 1), mouse_map_axis(y, m.offset_y, m.scale_y, m.max_y));
  record(*d);
}

void device_mouse_wheel(int32_t wheel, int32_t direction) {
  InputDevice *d = mouse_device();
  if (d == nullptr || wheel < 1 || wheel > d->wheel_count || direction == 0) return;
  uint8_t *w = wheel_at(*d, d->newest, wheel - 1);
  float_put(w, direction < 0 ? -1.0f : 1.0f);
  record(*d);
  float_put(w, 0.0f);
  record(*d);
}

// ---- program thread -----------------------------------------------------------------------

int32_t rt_devices() {
  if (rt_error_pending()) return 0;
  if (const int32_t count = device_count.load(std::memory_order_acquire); count != 0) return count;
  const bool held = mainloop_hold();
  build(device[1], DEVICE_KIND_KEYBOARD, "[KEYBOARD][BUTTON]", 512, 0, 0, KEYBOARD_STATE,
        &keyboard_states[0][0], &keyboard_ring[0][0]);
  build(device[2], DEVICE_KIND_MOUSE, "[MOUSE][BUTTON][AXIS][WHEEL]", 3, 2, 3, MOUSE_STATE,
        &mouse_states[0][0], &mouse_ring[0][0]);
  device_count.store(DEVICE_COUNT, std::memory_order_release);
  if (held) rt_control.mainloop_suspend = 0;
  return DEVICE_COUNT;
}

BasicString *rt_device_name(int32_t n, int32_t passed) {
  if (rt_error_pending()) return bstr_from_cstr("");
  const InputDevice *d = device_named(n, (passed & 1) != 0);
  return bstr_from_cstr(d != nullptr ? d->name : "");
}

int32_t rt_device_input(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  const int32_t count = device_count.load(std::memory_order_acquire);
  if ((passed & 1) != 0) {
    if (n < 1 || n > count) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return 0;
    }
    selected = n;
    if (!has_pending(device[n])) return 0;
    take_pending(device[n]);
    return -1;
  }
  // The device whose next state comes from the earliest event.
  int32_t first = 0;
  uint64_t first_serial = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const InputDevice &d = device[i];
    if (!has_pending(d)) continue;
    const uint8_t *state =
        d.ring + size_t(d.tail.load(std::memory_order_relaxed)) * size_t(d.state_size);
    const uint64_t serial = serial_of(d, state);
    if (first == 0 || serial < first_serial) {
      first = i;
      first_serial = serial;
    }
  }
  if (first == 0) return 0;
  selected = first;
  take_pending(device[first]);
  return first;
}

int32_t rt_button(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  InputDevice *d = selected_with(n, passed, [](const InputDevice &x) { return x.button_count; });
  if (d == nullptr) return 0;
  if ((passed & 1) == 0) n = 1;
  return d->current[n - 1] != 0 ? -1 : 0;
}

int32_t rt_button_change(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  InputDevice *d = selected_with(n, passed, [](const InputDevice &x) { return x.button_count; });
  if (d == nullptr) return 0;
  if ((passed & 1) == 0) n = 1;
  const bool was = d->previous[n - 1] != 0, is = d->current[n - 1] != 0;
  if (!was && is) return -1;
  if (was && !is) return 1;
  return 0;
}

float rt_axis(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  InputDevice *d = selected_with(n, passed, [](const InputDevice &x) { return x.axis_count; });
  if (d == nullptr) return 0;
  if ((passed & 1) == 0) n = 1;
  return float_at(axis_at(*d, d->current, n - 1));
}

float rt_wheel(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  InputDevice *d = selected_with(n, passed, [](const InputDevice &x) { return x.wheel_count; });
  if (d == nullptr) return 0;
  if ((passed & 1) == 0) n = 1;
  return float_at(wheel_at(*d, d->current, n - 1));
}

int32_t rt_last_button(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  const InputDevice *d = device_named(n, (passed & 1) != 0);
  return d != nullptr ? d->button_count : 0;
}

int32_t rt_last_axis(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  const InputDevice *d = device_named(n, (passed & 1) != 0);
  return d != nullptr ? d->axis_count : 0;
}

int32_t rt_last_wheel(int32_t n, int32_t passed) {
  if (rt_error_pending()) return 0;
  const InputDevice *d = device_named(n, (passed & 1) != 0);
  return d != nullptr ? d->wheel_count : 0;
}

void devices_reset() {
  device_count.store(0, std::memory_order_release);
  for (InputDevice &d : device) {
    d.head.store(0, std::memory_order_relaxed);
    d.tail.store(0, std::memory_order_relaxed);
  }
  event_serial.store(0);
  selected = 0;
}
