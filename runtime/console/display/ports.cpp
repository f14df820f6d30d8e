// OUT, INP and WAIT over the emulated PC ports: the VGA colour registers on the
// destination's palette, the retrace status and the keyboard port. Nothing here touches a
// real port.
#include <cmath>

#include "runtime/base/base.h"
#include "runtime/console/display/display.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

namespace {

constexpr int32_t PORT_DAC_READ_INDEX = 0x3C7;
constexpr int32_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr int32_t PORT_DAC_DATA = 0x3C9;
constexpr int32_t PORT_INPUT_STATUS = 0x3DA;
constexpr int32_t PORT_KEYBOARD = 0x60;

// The colour registers: an index and a component counter (0 red, 1 green, 2 blue) each for
// reading and writing. Program thread only.
int32_t dac_read_index = 0, dac_read_component = 0;
int32_t dac_write_index = 0, dac_write_component = 0;

bool port_in_range(int32_t port) { return port >= -65536 && port <= 65535; }

// Port numbers wrap at 16 bits (a negative INTEGER names the port of its bit pattern).
int32_t port_number(int32_t port) { return port & 0xFFFF; }

bool port_is_emulated(int32_t port) {
  int32_t p = port_number(port);
  return p == PORT_DAC_DATA || p == PORT_INPUT_STATUS || p == PORT_KEYBOARD;
}

// Shift of a component inside 0x00RRGGBB.
int32_t component_shift(int32_t component) { return 16 - 8 * component; }

int32_t port_read(int32_t port) {
  switch (port_number(port)) {
    case PORT_DAC_DATA: {
      Image *d = dest_image;
      if (!d || !d->palette) return 0;
      uint32_t c = (d->palette[dac_read_index] >> component_shift(dac_read_component)) & 0xFF;
      // Back to 6 bits: FFh reads as 63.
      auto value = static_cast<int32_t>(std::nearbyint(c / 3.984376 - 0.4999999));
      if (++dac_read_component == 3) {
        dac_read_component = 0;
        dac_read_index = (dac_read_index + 1) & 255;
      }
      return value;
    }
    case PORT_INPUT_STATUS: return retrace_status();
    case PORT_KEYBOARD: return scancode_read();
    default: return 0;
  }
}

}  // namespace

void vga_ports_reset() {
  dac_read_index = dac_read_component = 0;
  dac_write_index = dac_write_component = 0;
}

void rt_out(int32_t port, int32_t value) {
  if (rt_error_pending()) return;
  if (!port_in_range(port)) {
    rt_error(ERR_OVERFLOW);
    return;
  }
  Image *d = dest_image;
  if (!d || !d->palette) return;
  switch (port_number(port)) {
    case PORT_DAC_READ_INDEX:
      dac_read_index = value & 255;
      dac_read_component = 0;
      break;
    case PORT_DAC_WRITE_INDEX:
      dac_write_index = value & 255;
      dac_write_component = 0;
      break;
    case PORT_DAC_DATA: {
      uint32_t v = static_cast<uint32_t>(value) & 0x3F;
      int32_t shift = component_shift(dac_write_component);
      uint32_t &entry = d->palette[dac_write_index];
      entry = (entry & ~(0xFFu << shift)) | ((4 * v + v / 16) << shift);
      if (++dac_write_component == 3) {
        dac_write_component = 0;
        dac_write_index = (dac_write_index + 1) & 255;
      }
      break;
    }
    default: break;
  }
}

int32_t rt_inp(int32_t port) {
  if (rt_error_pending()) return 0;
  if (!port_in_range(port)) {
    rt_error(ERR_OVERFLOW);
    return 0;
  }
  return port_read(port);
}

void rt_wait(int32_t port, int32_t and_mask, int32_t xor_mask, int32_t passed) {
  if (rt_error_pending()) return;
  if (!(passed & 1)) xor_mask = 0;
  auto mask_ok = [](int32_t m) { return m >= -32768 && m <= 65535; };
  if (!port_in_range(port) || !mask_ok(and_mask) || !mask_ok(xor_mask)) {
    rt_error(ERR_OVERFLOW);
    return;
  }
  if (!port_is_emulated(port)) return;
  while (((port_read(port) ^ xor_mask) & and_mask) == 0) {
    if (rt_control.stop_all.load()) return;
    platform_sleep_ms(1);
  }
}
