// Operating-system services: a waiting SHELL of a command that does nothing (the cost of
// starting /bin/sh and collecting it), KILL's wildcard match over a folder of 2,000 names,
// and the CHAIN state file of a SCREEN 12 screen written and read back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

BasicString *text(const std::string &s) { return bstr_from_text(s.data(), int32_t(s.size())); }

void shell_true(benchmark::State &state) {
  strings_startup();
  for (auto _ : state) {
    uint32_t mark = bstr_temp_mark();
    benchmark::DoNotOptimize(rt_shell_hidden_wait(text("true")));
    bstr_free_temporaries(mark, 0);
  }
}

void wildcard_match_2000_names(benchmark::State &state) {
  std::vector<std::string> names;
  for (int i = 0; i < 2000; i++)
    names.push_back("report_" + std::to_string(i) + (i % 3 ? ".txt" : ".TMP"));
  int64_t matched = 0;
  for (auto _ : state)
    for (const std::string &n : names) matched += dos_name_match("REP*_1??.tmp", n);
  benchmark::DoNotOptimize(matched);
  state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

void chain_state_screen12(benchmark::State &state) {
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
  rt_screen(12, 0, 0, 0, 0, PASSED_1);
  std::string folder;
  for (auto _ : state) {
    std::string bytes = chain_state_write("/tmp");
    if (!chain_state_apply(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &folder))
      state.SkipWithError("state file refused");
  }
}

}  // namespace

BENCHMARK(shell_true)->Unit(benchmark::kMillisecond);
BENCHMARK(wildcard_match_2000_names)->Unit(benchmark::kMicrosecond);
BENCHMARK(chain_state_screen12)->Unit(benchmark::kMillisecond);
