// Costs behind the INPUT editor: the field rules run after every keystroke, the two
// snapshots every call takes (and frees), and the redraw after a refused key or Backspace
// (two page copies and the line printed again), on a SCREEN 12 page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/support/bench_screen.h"
#include "runtime/console/input/input.h"
#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

struct Field {
  const char *text;
  uint32_t type;
};
const Field FIELDS[] = {
    {"-32768", 16},
    {"&HFFFF", 16},
    {"9223372036854775807", 64},
    {"1.5E+38", INPUT_FLOAT | 32},
    {"-1234567.890123D-12", INPUT_FLOAT | 64},
    {"some words, typed", INPUT_STRING},
};

void BM_InputFieldCheck(benchmark::State &state) {
  int64_t fields = 0;
  for (auto _ : state) {
    for (const Field &f : FIELDS) {
      InputFieldValue v;
      bool ok = input_field_check(reinterpret_cast<const uint8_t *>(f.text),
                                  static_cast<int32_t>(std::strlen(f.text)), f.type, -1, &v);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(v);
    }
    fields += sizeof FIELDS / sizeof FIELDS[0];
  }
  state.SetItemsProcessed(fields);
}
BENCHMARK(BM_InputFieldCheck);

// The set-up and finish of one INPUT call on a 640 x 480 page: two copies, two frees.
void BM_InputSnapshotsScreen12(benchmark::State &state) {
  bench_start_screen(12);
  for (auto _ : state) {
    int32_t a = rt_copy_image(0, 0), b = rt_copy_image(0, 0);
    rt_free_image(a, 1);
    rt_free_image(b, 1);
  }
  state.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputSnapshotsScreen12);

// One redraw of a line of `length` characters: snapshot A onto B, the line printed into
// B one character at a time, B onto the page.
void BM_InputRedrawScreen12(benchmark::State &state) {
  bench_start_screen(12);
  const int32_t page = dest_index;
  const int32_t a = -rt_copy_image(0, 0), b = -rt_copy_image(0, 0);
  const std::string line(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    rt_pcopy(-a, -b);
    dest_index = b;
    image_pointers_refresh();
    image_table[b].cur_col = 1;
    image_table[b].cur_row = 1;
    for (char c : line) {
      uint32_t mark = bstr_temp_mark();
      rt_print(bstr_from_text(&c, 1), 0);
      bstr_free_temporaries(mark, 0);
    }
    dest_index = page;
    image_pointers_refresh();
    rt_pcopy(-b, -page);
  }
  state.counters["redraws/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputRedrawScreen12)->Arg(10)->Arg(80)->Arg(255);

}  // namespace
