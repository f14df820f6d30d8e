// Sequential files: PRINT # of short lines and LINE INPUT # of a 10 MB file, against the
// same work through C stdio (fprintf, fgets) in the same run. Figures are bytes per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/values/values.h"

namespace {

// Each line written is these 25 text bytes plus CR LF, and sizeof LINE also counts the terminating
// zero, so sizeof LINE + 1 gives the 27 bytes per line used in the byte counts below.
const char LINE[] = "The quick brown fox jumps";  // 25 bytes + CR LF
constexpr int64_t LINES_PER_FILE = 100000;
constexpr int64_t BIG_FILE_BYTES = 10 * 1024 * 1024;

std::string temp_path(const char *name) { return std::string("/tmp/bench_files_") + name; }

// The temporary string made for the path is released by rewinding to the mark taken before it, so
// repeated opens do not pile up temporaries.
void open_file(const std::string &path, int32_t mode) {
  uint32_t mark = bstr_temp_mark();
  rt_open(bstr_from_text(path.data(), int32_t(path.size())), mode, 0, 0, 1, 0, 0);
  bstr_free_temporaries(mark, 0);
}

// The 10 MB input: lines of 20 to 79 bytes ending in CR LF.
const std::string &big_file() {
  // The lambda runs once, on the first call, so the file is written outside the timed loops and is
  // shared by both readers.
  static const std::string path = [] {
    std::string p = temp_path("big.txt");
    FILE *f = std::fopen(p.c_str(), "wb");
    int64_t written = 0;
    // Line lengths cycle through 20 to 79 every 60 lines (i = 0 gives 20, i = 59 gives 79). The
    // loop stops at the first total of at least 10 MB, so the file can run past that by up to one
    // line of 81 bytes.
    for (int i = 0; written < BIG_FILE_BYTES; i++) {
      int n = 20 + i % 60;
      std::string line(size_t(n), char('a' + i % 26));
      std::fprintf(f, "%s\r\n", line.c_str());
      written += n + 2;
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

void print_file_short_lines(benchmark::State &state) {
  strings_startup();
  std::string path = temp_path("print.txt");
  for (auto _ : state) {
    open_file(path, OPEN_OUTPUT);
    for (int64_t i = 0; i < LINES_PER_FILE; i++) {
      // Marking and freeing around each line keeps the 100000 temporaries of one pass from
      // accumulating.
      uint32_t mark = bstr_temp_mark();
      rt_print_file(1, bstr_from_text(LINE, int32_t(sizeof LINE - 1)), 0, 0, 1);
      bstr_free_temporaries(mark, 0);
    }
    rt_close(1, 1);
  }
  if (pending_error.load() != 0) state.SkipWithError("file error");
  state.SetBytesProcessed(state.iterations() * LINES_PER_FILE * int64_t(sizeof LINE + 1));
  unlink(path.c_str());
}

void stdio_fprintf_short_lines(benchmark::State &state) {
  std::string path = temp_path("fprintf.txt");
  for (auto _ : state) {
    FILE *f = std::fopen(path.c_str(), "wb");
    for (int64_t i = 0; i < LINES_PER_FILE; i++) std::fprintf(f, "%s\r\n", LINE);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * LINES_PER_FILE * int64_t(sizeof LINE + 1));
  unlink(path.c_str());
}

void line_input_file_10mb(benchmark::State &state) {
  strings_startup();
  const std::string &path = big_file();
  // The length excludes CR LF, so 2 is added to match the fgets count, whose buffer keeps the line
  // end. At 81 bytes or fewer, each line fits the 4096-byte buffer in one fgets.
  BasicString *line = bstr_new(0, 0);
  int64_t bytes = 0;
  for (auto _ : state) {
    open_file(path, OPEN_INPUT);
    while (!rt_eof(1)) {
      rt_line_input_file(1, line);
      bytes += line->length + 2;
    }
    rt_close(1, 1);
  }
  if (pending_error.load() != 0) state.SkipWithError("file error");
  state.SetBytesProcessed(bytes);
  bstr_free(line);
}

void stdio_fgets_10mb(benchmark::State &state) {
  const std::string &path = big_file();
  char buffer[4096];
  int64_t bytes = 0;
  for (auto _ : state) {
    FILE *f = std::fopen(path.c_str(), "rb");
    while (std::fgets(buffer, sizeof buffer, f)) bytes += int64_t(std::strlen(buffer));
    std::fclose(f);
  }
  state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(print_file_short_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(stdio_fprintf_short_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(line_input_file_10mb)->Unit(benchmark::kMillisecond);
BENCHMARK(stdio_fgets_10mb)->Unit(benchmark::kMillisecond);
