// Fuzz target: DRAW command strings. The first byte picks the image depth (1, 2, 4, 8 or
// 32 bits) and whether a VIEW or a WINDOW is set; the rest is the command string. DRAW
// must never crash, hang or write outside its image (each image lies between guard bytes
// that are checked after every run), and may raise only error 5.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

constexpr int32_t WIDTH = 96, HEIGHT = 64;
constexpr size_t GUARD = 4096;
constexpr uint8_t GUARD_BYTE = 0xA5;
const int32_t MODES[5] = {2, 1, 12, 13, 32};

struct Target {
  uint8_t *block;  // guard, pixels, guard
  size_t pixel_bytes;
  int32_t index;
};
Target targets[5];

void start() {
  pending_error = 0;
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
  blend_tables_build();
  for (int i = 0; i < 5; i++) {
    size_t bytes = static_cast<size_t>(WIDTH) * HEIGHT * (MODES[i] == 32 ? 4 : 1);
    targets[i].pixel_bytes = bytes;
    targets[i].block = static_cast<uint8_t *>(std::malloc(bytes + 2 * GUARD));
    std::memset(targets[i].block, GUARD_BYTE, bytes + 2 * GUARD);
    targets[i].index = image_make(targets[i].block + GUARD, WIDTH, HEIGHT, MODES[i]);
    if (!targets[i].index) abort();
  }
}

bool guards_intact(const Target &t) {
  for (size_t i = 0; i < GUARD; i++)
    if (t.block[i] != GUARD_BYTE || t.block[GUARD + t.pixel_bytes + i] != GUARD_BYTE) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool started = (start(), true);
  (void)started;
  if (size < 1 || size > 4096) return 0;
  const Target &t = targets[data[0] % 5];
  dest_index = source_index = t.index;
  image_pointers_refresh();
  image_reset(t.index);
  Image *d = dest_image;
  pending_error = 0;
  switch ((data[0] / 5) % 4) {
    case 1: rt_view(10, 5, 70, 50, 0, 0, 1); break;
    case 2: rt_window(-1, -1, 1, 1, 1); break;
    case 3:
      rt_view(20, 10, 40, 30, 0, 0, 1 | 2);
      rt_window(0, 0, 3, 7, 1 | 2);
      break;
    default: break;
  }
  d->draw_colour = d->pixel_bytes == 4 ? 0x80FF8040u : 7u;
  uint32_t mark = bstr_temp_mark();
  rt_draw(bstr_from_text(data + 1, static_cast<int32_t>(size - 1)));
  uint32_t error = pending_error.load();
  if (error != 0 && error != ERR_ILLEGAL_FUNCTION_CALL) abort();
  if (!guards_intact(t)) abort();
  bstr_free_temporaries(mark, 0);
  pending_error = 0;
  return 0;
}
