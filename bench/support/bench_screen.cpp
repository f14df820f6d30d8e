// Shared set-up of the drawing benchmarks.
#include "bench/support/bench_screen.h"

#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

void bench_start_screen(int mode) {
  pending_error = 0;
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
  if (mode != 0) rt_screen(mode, 0, 0, 0, 0, 1);
}

void bench_use_palette_page() { bench_start_screen(12); }

// Starts from the text screen (mode 0), so SCREEN is never called; the new image then becomes both
// the source and the destination.
void bench_use_32bit_page() {
  bench_start_screen(0);
  int32_t index = image_create(640, 480, 32);
  dest_index = source_index = index;
  image_pointers_refresh();
  // The corners are inclusive, so 0..639 by 0..479 covers all 640 x 480 pixels.
  rect_fill(0, 0, 639, 479, 0xFF204060);
}
