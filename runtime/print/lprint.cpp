// LPRINT: text onto the printer page through the PRINT engine, the printer column (LPOS) and
// its line width, the page handed to the printer when it is full, on CHR$(12), after 10 idle
// seconds (the main loop) and at exit.
//
// LPRINT (program thread) and the timed flush (main-loop thread) exclude each other: each
// sets its own flag and then reads the other's, backing off when it is set, so at most one of
// them touches the page. The flush only reads the page's pixel buffer (owned here, so it
// never moves) and marks the page stale; the next LPRINT clears it. It never touches the
// image table or the destination image, which belong to the program thread.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/print/print.h"
#include "runtime/print/print_internal.h"
#include "runtime/screen/screen.h"

namespace {

constexpr int32_t PAGE_MODE = 13, PAGE_FONT = 16;
constexpr uint8_t PAGE_PAPER = 15, PAGE_INK = 0;

uint8_t *page_pixels = nullptr;  // the page's picture, owned here for the whole run
int32_t page_index = 0;          // its image record (program thread)
uint32_t page_palette[256];      // its colours, copied when the record is made

std::atomic<int> page_pending{0};   // the page holds text not yet printed
std::atomic<int> lprint_active{0};  // an LPRINT statement is writing onto the page
std::atomic<int> page_printing{0};  // the main loop is printing the page
std::atomic<int> page_stale{0};     // printed by the main loop; cleared by the next LPRINT
std::atomic<int64_t> last_lprint_ms{0};

// Program thread only (inside an LPRINT statement).
int32_t printer_column = 1;
bool page_written = false;  // a character was put on the page since it was last cleared
bool page_renewed = false;  // the current statement printed the page and began a fresh one

Image *page_image() {
  if (!page_pixels || !image_handle_valid(page_index)) return nullptr;
  Image *page = &image_table[page_index];
  return page->pixels == page_pixels ? page : nullptr;
}

// The page as the printer gets it, from the buffer alone (any thread, under the exclusion).
void hand_over_page() {
  size_t count = static_cast<size_t>(PRINTER_PAGE_WIDTH) * PRINTER_PAGE_HEIGHT;
  auto *picture = static_cast<uint32_t *>(std::malloc(count * sizeof(uint32_t)));
  if (!picture) return;  // no memory for the copy: this sheet is not printed
  for (size_t i = 0; i < count; i++) picture[i] = page_palette[page_pixels[i]];
  printer_hand_over(PRINTER_PAGE_WIDTH, PRINTER_PAGE_HEIGHT, picture);
}

void clear_page(Image *page) {
  std::memset(page_pixels, PAGE_PAPER,
              static_cast<size_t>(PRINTER_PAGE_WIDTH) * PRINTER_PAGE_HEIGHT);
  page->cur_row = page->text_top;
  page->cur_col = 1;
  page->wrap_pending = 0;
  page_written = false;
  printer_column = 1;
}

bool is_page_in_statement(const Image *image) {
  return page_pixels && image->pixels == page_pixels && lprint_active.load() != 0;
}

}  // namespace

// The engine ran past row 60: print the page and go on at the top of a fresh one.
bool lprint_page_full(Image *image) {
  if (!is_page_in_statement(image)) return false;
  hand_over_page();
  clear_page(image);
  page_pending = 0;
  page_renewed = true;
  return true;
}

bool lprint_page_event(Image *image, int32_t event) {
  if (!is_page_in_statement(image)) return false;
  switch (event) {
    case TEXT_EVENT_CHAR:
      // The printer's own line width (WIDTH LPRINT) ends a line before the page's does.
      if (printer_column > printer_width) screen_newline();
      printer_column++;
      page_written = true;
      return false;
    case TEXT_EVENT_NEW_LINE: printer_column = 1; return false;
    case TEXT_EVENT_FORM_FEED:  // eject: print what is on the page, then start a fresh one
      if (page_written) hand_over_page();
      clear_page(image);
      page_pending = 0;
      page_renewed = true;
      return true;
  }
  return false;
}

namespace {

// The page's image record: made on first use, and again should the program have freed it.
bool page_attach() {
  if (!page_pixels) {
    page_pixels = static_cast<uint8_t *>(
        std::malloc(static_cast<size_t>(PRINTER_PAGE_WIDTH) * PRINTER_PAGE_HEIGHT));
    if (!page_pixels) return false;
  }
  Image *page = page_image();
  if (!page) {
    // The program freed the page's record (the picture is ours and stays): what it held
    // is printed before a fresh record starts at the top.
    if (page_pending.load() && !page_stale.load()) hand_over_page();
    page_pending = 0;
    int32_t index = image_make(page_pixels, PRINTER_PAGE_WIDTH, PRINTER_PAGE_HEIGHT, PAGE_MODE);
    if (!index) return false;
    image_set_font(PAGE_FONT, index);
    page = &image_table[index];
    page->fore_colour = PAGE_INK;
    page->back_colour = PAGE_PAPER;
    page->draw_colour = PAGE_INK;
    page->text_top = 1;
    page->text_bottom = PRINTER_PAGE_ROWS;
    std::memcpy(page_palette, page->palette, sizeof page_palette);
    page_index = index;
    clear_page(page);
  }
  if (page_stale.exchange(0)) clear_page(page);
  return true;
}

// Enters an LPRINT statement: waits while the main loop prints the page (not once shutdown
// has begun), then makes the page the destination. False when the statement must not run.
bool statement_begin(int32_t *saved_dest) {
  for (;;) {
    lprint_active.store(1);
    if (page_printing.load() == 0) break;
    lprint_active.store(0);
    if (rt_control.stop_all.load()) return false;
    platform_sleep_ms(9);
  }
  if (!page_attach()) {
    lprint_active.store(0);
    rt_error(ERR_OUT_OF_MEMORY);
    return false;
  }
  *saved_dest = dest_index;
  dest_index = page_index;
  image_pointers_refresh();
  page_renewed = false;
  return true;
}

void statement_end(int32_t saved_dest) {
  // Text that crossed a page break (or followed CHR$(12)) is on a fresh page that must be
  // printed too.
  if (page_renewed) {
    const Image *page = page_image();
    if (page && (page_written || page->cur_row != 1 || page->cur_col != 1 || page->wrap_pending))
      page_pending = 1;
  }
  last_lprint_ms.store(clock_ms());
  dest_index = saved_dest;
  image_pointers_refresh();
  lprint_active.store(0);
}

}  // namespace

void rt_lprint(BasicString *text, int32_t newline) {
  if (rt_error_pending()) return;
  int32_t saved_dest;
  if (!statement_begin(&saved_dest)) return;
  page_pending = 1;
  last_lprint_ms.store(clock_ms());
  rt_print(text, newline);
  statement_end(saved_dest);
}

void rt_lprint_next_zone() {
  if (rt_error_pending()) return;
  int32_t saved_dest;
  if (!statement_begin(&saved_dest)) return;
  page_pending = 1;
  print_next_zone();
  statement_end(saved_dest);
}

BasicString *rt_lprint_tab(int32_t n) {
  if (rt_error_pending()) return bstr_new(0, 1);
  int32_t saved_dest;
  if (!statement_begin(&saved_dest)) return bstr_new(0, 1);
  BasicString *blanks = rt_tab(n);
  statement_end(saved_dest);
  return blanks;
}

BasicString *rt_lprint_spc(int32_t n) {
  if (rt_error_pending()) return bstr_new(0, 1);
  int32_t saved_dest;
  if (!statement_begin(&saved_dest)) return bstr_new(0, 1);
  BasicString *blanks = rt_spc(n);
  statement_end(saved_dest);
  return blanks;
}

int32_t rt_lpos(int32_t n) {
  if (rt_error_pending()) return 0;
  if (n < 0 || n > 3) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  return printer_column;
}

int printer_page_pending() { return page_pending.load(); }

void printer_flush_page() {
  if (!page_pending.load()) return;
  page_printing.store(1);
  if (lprint_active.load() == 0 && page_pending.load() &&
      (rt_control.stop_all.load() || clock_ms() - last_lprint_ms.load() >= PRINTER_IDLE_MS)) {
    hand_over_page();
    page_pending.store(0);
    page_stale.store(1);
  }
  page_printing.store(0);
}

void printer_shutdown() {
  printer_flush_page();
  printer_jobs_wait(PRINTER_EXIT_WAIT_MS);
}

bool printer_wait_idle(int timeout_ms) { return printer_jobs_wait(timeout_ms); }

void printer_state_reset() {
  page_pending = 0;
  page_stale = 0;
  page_printing = 0;
  lprint_active = 0;
  page_index = 0;  // the next LPRINT makes a fresh page record
  printer_column = 1;
  printer_width = 80;
  page_written = false;
  last_lprint_ms = 0;
}
