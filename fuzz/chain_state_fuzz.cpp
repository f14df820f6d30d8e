// Fuzz target: the CHAIN state file reader. Any bytes are either a valid state file, which
// is replayed onto the screen, or ignored whole with the start-up screen untouched. It
// never crashes, hangs, raises an error, writes outside a page (AddressSanitizer), or makes
// pages the file does not hold beyond a classic mode's own video pages.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

bool started = false;

void start() {
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
  blend_tables_build();
  started = true;
}

size_t page_bytes() {
  size_t total = 0;
  for (int32_t p = 0; p < page_count; p++)
    if (page_list[p]) {
      const Image &i = image_table[page_list[p]];
      total += size_t(i.size_x) * i.size_y * i.pixel_bytes;
    }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!started) start();
  pending_error = 0;
  rt_screen(0, 0, 0, 0, 0, PASSED_1);
  rt_width(0, 80, 25, 3);
  images_free_all();
  int32_t screen_before = page_list[0];
  std::string folder;
  bool applied = chain_state_apply(data, size, &folder);
  if (pending_error.load() != 0) abort();
  if (!applied) {
    if (page_list[0] != screen_before || image_table[page_list[0]].mode != 0) abort();
  } else {
    // The pages were all in the file: at most the file's own bytes, as pixels or cells.
    // The pages were in the file; a classic mode adds only its own video pages.
    if (page_bytes() > size + (size_t(4) << 20)) abort();
    if (folder.size() > size) abort();
  }
  return 0;
}
