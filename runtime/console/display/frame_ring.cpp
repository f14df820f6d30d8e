// The 64-slot frame ring between the composer and the presenter. The composer owns the
// indices and the buffers; the presenter only sets the displayed and shown flags and reads
// the newest slot. Buffers are recycled from the oldest displayed slot when the size
// matches, so steady-state composition allocates nothing.
#include <climits>
#include <new>

#include "runtime/console/display/display_internal.h"
#include "runtime/platform/platform.h"

FrameRing frame_ring;
uint32_t mono_blink_table[2][9];

static void slot_empty(FrameSlot &slot) {
  delete[] slot.pixels.exchange(nullptr);
  slot.width = 0;
  slot.height = 0;
  slot.byte_size = 0;
  slot.displayed = 0;
  slot.shown = 0;
}

void ring_clear() {
  for (int s = 1; s <= FRAME_RING_SLOTS; s++) slot_empty(frame_ring.slot[s]);
  frame_ring.ring_oldest = 0;
  frame_ring.ring_newest = 0;
}

// The bands of rows recent frames changed, by serial (composer thread only): enough to tell
// which rows of a recycled buffer, which holds an older frame, are still right.
namespace {
struct ChangedBand {
  uint32_t serial = 0, base_serial = 0;  // base 0: changed everywhere
  int32_t top = 0, rows = 0;
};
constexpr uint32_t BAND_HISTORY = 64;
ChangedBand band_history[BAND_HISTORY];
uint32_t taken_content_serial = 0;

void band_record(const FrameSlot &slot) {
  ChangedBand &b = band_history[slot.serial.load() % BAND_HISTORY];
  b.serial = slot.serial.load();
  b.base_serial = slot.base_serial.load();
  b.top = slot.dirty_top.load();
  b.rows = slot.dirty_rows.load();
}
}  // namespace

uint32_t ring_taken_content_serial() { return taken_content_serial; }

bool ring_rows_changed_since(uint32_t from_serial, uint32_t to_serial, int32_t *first,
                             int32_t *last) {
  *first = INT32_MAX;
  *last = -1;
  if (from_serial == 0) return false;
  uint32_t s = to_serial;
  for (uint32_t steps = 0; s != from_serial; steps++) {
    const ChangedBand &b = band_history[s % BAND_HISTORY];
    if (steps >= BAND_HISTORY || s == 0 || b.serial != s || b.base_serial == 0) return false;
    if (b.rows > 0) {
      if (b.top < *first) *first = b.top;
      if (b.top + b.rows - 1 > *last) *last = b.top + b.rows - 1;
    }
    s = b.base_serial;
  }
  return true;
}

static bool slot_protected(int s, int newest) {
  for (int k = 0; k < 4; k++) {
    if (s == newest) return true;
    newest = ring_prev(newest);
  }
  return false;
}

void ring_maintain() {
  int oldest = frame_ring.ring_oldest.load();
  if (oldest == 0) return;
  int newest = frame_ring.ring_newest.load();
  while (!slot_protected(oldest, newest) && frame_ring.slot[oldest].displayed.load() == 1) {
    slot_empty(frame_ring.slot[oldest]);
    oldest = ring_next(oldest);
    frame_ring.ring_oldest = oldest;
  }
}

bool ring_full() {
  int oldest = frame_ring.ring_oldest.load();
  if (oldest == 0) return false;
  if (oldest == 1) oldest = FRAME_RING_SLOTS + 1;
  return frame_ring.ring_newest.load() + 1 == oldest;
}

int ring_take_slot(int32_t width, int32_t height) {
  int s = ring_next(frame_ring.ring_newest.load());
  FrameSlot &slot = frame_ring.slot[s];
  // A slot about to be written must be empty: anything else means the indices and the
  // buffers have gone out of step, and no later frame could be trusted.
  if (slot.pixels.load() != nullptr) platform_exit(RING_CORRUPT_EXIT_CODE);
  // A frame must fit the slot's byte count (and any texture); a larger page shows nothing.
  const int64_t wide_bytes = static_cast<int64_t>(width) * height * 4;
  if (width < 1 || height < 1 || wide_bytes > INT32_MAX) return 0;
  const int32_t bytes = static_cast<int32_t>(wide_bytes);
  slot.width = width;
  slot.height = height;
  slot.byte_size = bytes;
  slot.displayed = 0;
  slot.shown = 0;
  // A new number, and no known predecessor until the path says otherwise: drawn whole.
  static uint32_t last_serial = 0;
  if (++last_serial == 0) last_serial = 1;
  slot.serial = last_serial;
  slot.base_serial = 0;
  slot.dirty_top = 0;
  slot.dirty_rows = height;
  band_record(slot);
  taken_content_serial = 0;
  int oldest = frame_ring.ring_oldest.load();
  int newest = frame_ring.ring_newest.load();
  if (oldest != 0 && oldest != newest && frame_ring.slot[oldest].displayed.load() == 1 &&
      frame_ring.slot[oldest].byte_size.load() == bytes) {
    FrameSlot &old = frame_ring.slot[oldest];
    taken_content_serial = old.serial.load();  // the picture the buffer still holds
    slot.pixels = old.pixels.exchange(nullptr);
    old.width = 0;
    old.height = 0;
    old.byte_size = 0;
    old.shown = 0;
    frame_ring.ring_oldest = ring_next(oldest);
    return s;
  }
  uint32_t *buffer = new (std::nothrow) uint32_t[static_cast<size_t>(width) * height];
  if (buffer == nullptr) {
    slot.width = slot.height = slot.byte_size = 0;
    return 0;  // no memory for a frame now: drop it, the next call tries again
  }
  slot.pixels = buffer;
  return s;
}

void ring_mark_changed_rows(int s, int base, int32_t top, int32_t rows) {
  FrameSlot &slot = frame_ring.slot[s];
  slot.base_serial = frame_ring.slot[base].serial.load();
  slot.dirty_top = top;
  slot.dirty_rows = rows;
  band_record(slot);
}

void ring_publish(int s) {
  prev_frame_valid = 1;
  frame_ring.ring_newest = s;
  if (frame_ring.ring_oldest.load() == 0) frame_ring.ring_oldest = s;
}

int ring_newest_slot() {
  if (frame_ring.ring_oldest.load() == 0) return 0;
  return frame_ring.ring_newest.load();
}

void display_startup() {
  ring_clear();
  composer_shadows_reset();
  // SCREEN 10's mono blink colours: pseudo-colour v shows level v / 3 in phase 0 and level
  // v mod 3 in phase 1 (black, grey, white).
  static const uint32_t levels[3] = {0x000000, 0x808080, 0xFFFFFF};
  for (int v = 0; v < 9; v++) {
    mono_blink_table[0][v] = levels[v / 3];
    mono_blink_table[1][v] = levels[v % 3];
  }
}
