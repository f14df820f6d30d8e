// Printing: LPRINT of full lines onto the printer page (a sheet handed over every 60 lines),
// and the printer thread's work for one sheet, the page's picture scaled to A4 at 300 dpi
// and written as a compressed PDF.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/print/print.h"
#include "runtime/print/print_internal.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

void start_screen() {
  pending_error = 0;
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
}

std::vector<uint32_t> sheet_picture;
void keep_sheet(int32_t width, int32_t height, const uint32_t *pixels) {
  sheet_picture.assign(pixels, pixels + static_cast<size_t>(width) * height);
}

// 80-character lines; sheets go to a print server that does not exist.
void BM_LprintLines(benchmark::State &state) {
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  start_screen();
  std::string line;
  for (int i = 0; i < 80; i++) line.push_back(static_cast<char>('!' + i % 90));
  BasicString *text = bstr_from_text(line.data(), static_cast<int32_t>(line.size()));
  for (auto _ : state) rt_lprint(text, 1);
  state.SetItemsProcessed(state.iterations() * 80);
  printer_wait_idle(10000);
}
BENCHMARK(BM_LprintLines);

// The sheet of a full printer page (60 lines of text) or of a SCREEN 12 picture.
void sheet_document(benchmark::State &state, bool text_page) {
  start_screen();
  int32_t width = PRINTER_PAGE_WIDTH, height = PRINTER_PAGE_HEIGHT;
  if (text_page) {
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    printer_set_page_observer(keep_sheet);
    std::string line;
    for (int i = 0; i < 80; i++) line.push_back(static_cast<char>('!' + i % 90));
    BasicString *text = bstr_from_text(line.data(), static_cast<int32_t>(line.size()));
    for (int i = 0; i < 61; i++) rt_lprint(text, 1);
    printer_set_page_observer(nullptr);
  } else {
    width = 640;
    height = 480;
    sheet_picture.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; y++)
      for (int32_t x = 0; x < width; x++)
        sheet_picture[static_cast<size_t>(y) * width + x] = vga_colours[(x / 40 + y / 30) & 15];
  }
  PageGeometry a4 = page_geometry(PlatformPrinterMedia{21000, 29700, 0, 0, 0, 0, 600});
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> pdf = page_document_pdf(sheet_picture.data(), width, height, a4);
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
  state.counters["printer_pixels"] = static_cast<double>(a4.pixels_x) * a4.pixels_y;
}
void BM_SheetDocumentTextPage(benchmark::State &state) { sheet_document(state, true); }
void BM_SheetDocumentScreen12(benchmark::State &state) { sheet_document(state, false); }
BENCHMARK(BM_SheetDocumentTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetDocumentScreen12)->Unit(benchmark::kMillisecond);

}  // namespace
