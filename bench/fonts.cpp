// Text at pixel positions and PRINT with a loaded font (DejaVuSansMono, glyphs cached after
// the first use) against the built-in 8x16 font on the same SCREEN 12 page, in characters
// per second; the print width of a 100-character string; and loading a font with its first
// glyphs rendered (the uncached path).
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/errors/errors.h"
#include "runtime/fonts/fonts.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

const char *const MONO_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char *const SANS_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// SCREEN mode (12, or 32 for a 640 x 480 32-bit destination) in the given font: 0 for the
// built-in 8x16, else a path loaded at 16 rows.
bool start(benchmark::State &state, int mode, const char *font_path) {
  pending_error = 0;
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
  if (mode == 32) {
    blend_tables_build();
    rt_set_dest(rt_new_image(640, 480, 32, 1));
  } else {
    rt_screen(mode, 0, 0, 0, 0, 1);
  }
  if (font_path) {
    int32_t id = rt_load_font(bstr_from_cstr(font_path), 16, nullptr, 0);
    if (id < 32) {
      state.SkipWithError("the DejaVu fonts are not installed");
      return false;
    }
    rt_set_font(id, 0, 0);
  }
  return pending_error == 0;
}

// _PRINTSTRING of a 20-character string at positions that walk over the page.
void print_string_loop(benchmark::State &state, int mode, const char *font) {
  if (!start(state, mode, font)) return;
  BasicString *text = bstr_from_cstr("Hallway Breakout 1.0");
  int64_t chars = 0;
  int i = 0;
  for (auto _ : state) {
    rt_print_string(float(i % 400), float((i * 16) % 464), text, 0, 0);
    chars += text->length;
    i++;
  }
  state.SetItemsProcessed(chars);
}
void BM_PrintStringBuiltin(benchmark::State &state) { print_string_loop(state, 12, nullptr); }
void BM_PrintStringLoaded(benchmark::State &state) { print_string_loop(state, 12, MONO_FONT); }
void BM_PrintStringLoaded32(benchmark::State &state) { print_string_loop(state, 32, MONO_FONT); }
BENCHMARK(BM_PrintStringBuiltin);
BENCHMARK(BM_PrintStringLoaded);
BENCHMARK(BM_PrintStringLoaded32);

// PRINT of short items without line ends (glyph painting and wrapping).
void print_loop(benchmark::State &state, const char *font) {
  if (!start(state, 12, font)) return;
  BasicString *text = bstr_from_cstr("HELLO");
  int64_t chars = 0;
  for (auto _ : state) {
    rt_print(text, 0);
    chars += 5;
  }
  state.SetItemsProcessed(chars);
}
void BM_PrintBuiltin(benchmark::State &state) { print_loop(state, nullptr); }
void BM_PrintLoaded(benchmark::State &state) { print_loop(state, MONO_FONT); }
BENCHMARK(BM_PrintBuiltin);
BENCHMARK(BM_PrintLoaded);

void BM_PrintWidth100(benchmark::State &state) {
  if (!start(state, 12, SANS_FONT)) return;
  std::string line;
  for (int i = 0; i < 100; i++) line.push_back(char('A' + i % 58));
  BasicString *text = bstr_from_text(line.data(), int32_t(line.size()));
  for (auto _ : state) benchmark::DoNotOptimize(rt_print_width(text, 0, 0));
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PrintWidth100);

// Load, render the 95 printable ASCII characters once, free: the path without the cache.
void BM_LoadAndFirstRender(benchmark::State &state) {
  if (!start(state, 12, nullptr)) return;
  std::string ascii;
  for (int c = 32; c < 127; c++) ascii.push_back(char(c));
  BasicString *text = bstr_from_text(ascii.data(), int32_t(ascii.size()));
  BasicString *name = bstr_from_cstr(SANS_FONT);
  for (auto _ : state) {
    int32_t id = rt_load_font(name, 16, nullptr, 0);
    rt_set_font(id, 0, 0);
    rt_print_string(0, 0, text, 0, 0);
    rt_set_font(16, 0, 0);
    rt_free_font(id);
  }
  state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_LoadAndFirstRender);

}  // namespace
