// The hook table: what a lower layer triggers above it, each entry a constant so it is set
// before any code runs (base.h says who calls each one).
#include "runtime/base/base.h"
#include "runtime/console/input/input.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/fonts/fonts.h"
#include "runtime/memory/memory.h"
#include "runtime/print/print.h"
#include "runtime/screen/screen.h"
#include "runtime/sound/sound.h"
#include "runtime/values/values.h"

namespace {

// RANDOMIZE without a seed: the prompt on the screen, an INTEGER read by the INPUT editor.
int16_t ask_random_seed() {
  uint32_t mark = bstr_temp_mark();
  rt_print(bstr_from_cstr("Random-number seed (-32768 to 32767)? "), 0);
  bstr_free_temporaries(mark, 0);
  int16_t seed_value = 0;
  input_targets[1] = InputTarget{&seed_value, 16};
  rt_input(1, 1);
  return seed_value;
}

}  // namespace

RuntimeHooks runtime_hooks = {
    .close_all_files = files_close_all,
    .ask_random_seed = ask_random_seed,
    .field_binding_detach = field_binding_detach,
    .field_binding_assign = field_binding_assign,
    .field_binding_write_back = field_binding_write_back,
    .read_key = rt_inkey,
    .forget_loaded_fonts = fonts_startup,
    .image_lock_free = image_guard_close,
    .soft_key_text = soft_key_label,
    .loaded_font_advance = font_print_advance,
    .loaded_font_paint = font_print_glyph,
    .text_window_full = lprint_page_full,
    .text_page_event = lprint_page_event,
    .ring_bell = sound_bell,
};
