// Serial ports under the low layer: opening with the name's settings, and reads and
// writes bounded by the DS and CS time-outs. Waits run in short steps and end early when
// the runtime shuts down.
#include "runtime/base/base.h"
#include "runtime/files/files_internal.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int WAIT_STEP_MS = 9;

bool shutting_down() { return rt_control.stop_all.load() != 0; }

}  // namespace

int serial_open(FileRecord *f) {
  PlatformSerialSettings settings{};
  settings.read = f->can_read;
  settings.write = f->can_write;
  settings.baud = f->com.baud;
  // Parity PE has no line setting of its own: it runs as even parity.
  settings.parity = char(f->com.parity == 'P' ? 'E' : f->com.parity);
  settings.data_bits = f->com.data_bits;
  settings.stop_bits = f->com.stop_bits;
  settings.rts_off = f->com.rts_off != 0;
  PlatformFile port;
  if (platform_serial_open(f->com.port, settings, &port) != 0) return FILE_DEVICE_FAILED;
  f->fd = port.fd;
  f->seekable = false;
  return FILE_OK;
}

int serial_read(FileRecord *f, uint8_t *buffer, int64_t count, bool wait_for_all, int64_t *got) {
  *got = 0;
  int64_t deadline = platform_elapsed_ms() + f->com.ds_ms;
  for (;;) {
    int64_t piece = 0;
    if (int code = platform_serial_read(f->fd, buffer + *got, count - *got, &piece)) return code;
    *got += piece;
    if (*got >= count || (!wait_for_all && *got > 0)) return FILE_OK;
    // DS 0: only what is there already.
    int64_t left = deadline - platform_elapsed_ms();
    if (f->com.ds_ms == 0 || left <= 0 || shutting_down()) return FILE_OK;
    platform_serial_wait(f->fd, false, int(left < WAIT_STEP_MS ? left : WAIT_STEP_MS));
  }
}

int serial_write(FileRecord *f, const uint8_t *bytes, int64_t count) {
  int64_t done = 0;
  // CS 0: no time-out.
  int64_t deadline = platform_elapsed_ms() + f->com.cs_ms;
  while (done < count) {
    int64_t piece = 0;
    if (int code = platform_serial_write(f->fd, bytes + done, count - done, &piece)) return code;
    done += piece;
    if (done >= count) break;
    int64_t left = f->com.cs_ms == 0 ? WAIT_STEP_MS : deadline - platform_elapsed_ms();
    if (left <= 0 || shutting_down()) return FILE_SHORT_WRITE;
    platform_serial_wait(f->fd, true, int(left < WAIT_STEP_MS ? left : WAIT_STEP_MS));
  }
  return FILE_OK;
}
