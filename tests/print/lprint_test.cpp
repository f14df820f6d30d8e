// LPRINT in process: the page, the printer column, page breaks, CHR$(12), the idle flush on
// a test clock, the exclusion between LPRINT and the flush, and printing images. Every
// sheet is seen by the page observer; the printer thread sends them to a print server that
// does not exist, as on a machine without one (the program must not notice).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/print/print.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/print/page_reader.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_text.h"
#include "tests/support/support.h"

namespace {

struct Sheet {
  int32_t width, height;
  std::vector<uint32_t> pixels;
};
std::mutex sheets_lock;
std::vector<Sheet> sheets;

void observe(int32_t width, int32_t height, const uint32_t *pixels) {
  std::lock_guard<std::mutex> hold(sheets_lock);
  sheets.push_back({width, height, std::vector<uint32_t>(pixels, pixels + size_t(width) * height)});
}

std::atomic<int64_t> fake_ms{0};
int64_t fake_elapsed() { return fake_ms.load(); }

void lprint(const std::string &text, int newline = 1) {
  rt_lprint(bstr_from_text(text.data(), static_cast<int32_t>(text.size())), newline);
  bstr_free_temporaries(0, 0);
}

std::string sheet_text(size_t n) {
  std::lock_guard<std::mutex> hold(sheets_lock);
  if (n >= sheets.size()) return "<no sheet " + std::to_string(n) + ">";
  return joined(page_lines_of_picture(sheets[n].pixels.data()));
}

size_t sheet_count() {
  std::lock_guard<std::mutex> hold(sheets_lock);
  return sheets.size();
}

std::string numbered_lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; i++)
    text += (i > first ? "\n" : "") + ("line " + std::to_string(i));
  return text;
}

class LprintTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    cups_use_nothing_in_this_process("/tmp");
    fake_ms = 1000;
    platform_set_clock_source(fake_elapsed, nullptr);
    printer_state_reset();
    sheets.clear();
    printer_set_page_observer(observe);
  }
  void TearDown() override {
    printer_set_page_observer(nullptr);
    platform_set_clock_source(nullptr, nullptr);
    rt_control.stop_all = 0;
    // The printer thread finds no server and drops each sheet at once.
    EXPECT_TRUE(printer_wait_idle(PLATFORM_PRINTER_TIMEOUT_MS * 2));
  }
  // One pass of the main loop after the given idle time.
  void main_loop_pass_after(int64_t idle_ms) {
    fake_ms += idle_ms;
    printer_flush_page();
  }
};

TEST_F(LprintTest, NothingIsPrintedBeforeTheIdleTimeThenThePageIs) {
  lprint("first");
  lprint("second");
  EXPECT_EQ(printer_page_pending(), 1);
  main_loop_pass_after(PRINTER_IDLE_MS - 1);
  EXPECT_EQ(sheet_count(), 0u);
  main_loop_pass_after(1);
  ASSERT_EQ(sheet_count(), 1u);
  EXPECT_EQ(sheets[0].width, PRINTER_PAGE_WIDTH);
  EXPECT_EQ(sheets[0].height, PRINTER_PAGE_HEIGHT);
  EXPECT_EQ(sheet_text(0), "first\nsecond");
  EXPECT_EQ(printer_page_pending(), 0);
  // The page is fresh for the next LPRINT, at its top.
  lprint("third");
  main_loop_pass_after(PRINTER_IDLE_MS);
  EXPECT_EQ(sheet_text(1), "third");
}

TEST_F(LprintTest, TheDestinationAndTheScreenAreLeftAlone) {
  print_line("on screen");
  int32_t dest = dest_index;
  lprint("on paper");
  EXPECT_EQ(dest_index, dest);
  EXPECT_EQ(screen_text(dest, 1, 2), "on screen\n");
  print_line("still here");
  EXPECT_EQ(screen_text(dest, 1, 2), "on screen\nstill here");
}

TEST_F(LprintTest, SixtyOneLinesMakeTwoSheetsOfSixtyAndOne) {
  for (int i = 1; i <= 61; i++) lprint("line " + std::to_string(i));
  ASSERT_EQ(sheet_count(), 1u);  // the 61st line started a new sheet
  EXPECT_EQ(sheet_text(0), numbered_lines(1, 60));
  EXPECT_EQ(printer_page_pending(), 1);
  main_loop_pass_after(PRINTER_IDLE_MS);
  ASSERT_EQ(sheet_count(), 2u);
  EXPECT_EQ(sheet_text(1), "line 61");
}

TEST_F(LprintTest, ALongTextCrossingThePageBreakIsPrintedWhole) {
  for (int i = 1; i <= 59; i++) lprint("line " + std::to_string(i));
  std::string long_text = std::string(80, 'A') + std::string(80, 'B') + std::string(20, 'C');
  lprint(long_text);  // rows 60, 61 (new sheet) and 62
  ASSERT_EQ(sheet_count(), 1u);
  EXPECT_EQ(sheet_text(0), numbered_lines(1, 59) + "\n" + std::string(80, 'A'));
  EXPECT_EQ(printer_page_pending(), 1) << "the rest of the text must not be lost";
  main_loop_pass_after(PRINTER_IDLE_MS);
  EXPECT_EQ(sheet_text(1), std::string(80, 'B') + "\n" + std::string(20, 'C'));
}

TEST_F(LprintTest, TextLongerThanThePrinterWidthContinuesOnTheNextLine) {
  struct Case {
    int32_t width;
    std::string text, expected;
  };
  const Case cases[] = {
      {80, std::string(85, 'x'), std::string(80, 'x') + "\n" + std::string(5, 'x')},
      {10, "abcdefghijKLMNOPQRSTuv", "abcdefghij\nKLMNOPQRST\nuv"},
      {1, "abc", "a\nb\nc"},
      // Wider than the page: the page's own 80 columns still end the line.
      {132, std::string(90, 'y'), std::string(80, 'y') + "\n" + std::string(10, 'y')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    printer_state_reset();
    sheets.clear();
    rt_width(2, c.width, 0, 1);
    lprint(c.text);
    main_loop_pass_after(PRINTER_IDLE_MS);
    EXPECT_EQ(sheet_text(0), c.expected);
  }
}

TEST_F(LprintTest, LposFollowsThePrinterColumn) {
  EXPECT_EQ(rt_lpos(0), 1);
  lprint("ab", 0);
  EXPECT_EQ(rt_lpos(0), 3);
  for (int n : {1, 2, 3}) EXPECT_EQ(rt_lpos(n), 3);
  lprint("cd", 1);
  EXPECT_EQ(rt_lpos(0), 1);
  rt_width(2, 5, 0, 1);
  lprint("1234567", 0);  // 12345 | 67
  EXPECT_EQ(rt_lpos(0), 3);
  EXPECT_EQ(rt_lpos(4), 0);
  EXPECT_TRUE(rt_error_pending());
}

TEST_F(LprintTest, BadArgumentsRaiseTheirErrors) {
  expect_each_raises({{"LPOS(4)", [] { rt_lpos(4); }},
                      {"LPOS(-1)", [] { rt_lpos(-1); }},
                      {"WIDTH LPRINT 0", [] { rt_width(2, 0, 0, 1); }},
                      {"WIDTH LPRINT 256", [] { rt_width(2, 256, 0, 1); }}},
                     ERR_ILLEGAL_FUNCTION_CALL);
  expect_each_raises({{"print image -9999", [] { rt_print_image(-9999); }}}, ERR_INVALID_HANDLE);
  EXPECT_EQ(printer_width, 80);
  EXPECT_EQ(sheet_count(), 0u);
}

TEST_F(LprintTest, APendingErrorKeepsLprintFromPrinting) {
  rt_error(ERR_ILLEGAL_FUNCTION_CALL);
  lprint("never");
  EXPECT_EQ(printer_page_pending(), 0);
}

TEST_F(LprintTest, FormFeedEjectsThePageWithWhatIsOnIt) {
  lprint("before" + std::string(1, '\x0c') + "after");
  ASSERT_EQ(sheet_count(), 1u);
  EXPECT_EQ(sheet_text(0), "before");
  EXPECT_EQ(printer_page_pending(), 1);
  main_loop_pass_after(PRINTER_IDLE_MS);
  ASSERT_EQ(sheet_count(), 2u);
  EXPECT_EQ(sheet_text(1), "after");
  // A form feed on an empty page prints no blank sheet.
  lprint(std::string(1, '\x0c'), 0);
  EXPECT_EQ(sheet_count(), 2u);
}

TEST_F(LprintTest, APageWhoseRecordTheProgramFreedIsPrintedNotLost) {
  lprint("written before", 0);
  images_free_all();  // every image that is not a screen page: the printer page's record too
  lprint("written after");
  ASSERT_EQ(sheet_count(), 1u);
  EXPECT_EQ(sheet_text(0), "written before");
  main_loop_pass_after(PRINTER_IDLE_MS);
  EXPECT_EQ(sheet_text(1), "written after");
}

TEST_F(LprintTest, TabSpcAndZonesCountOnThePrinterPage) {
  print_item("0123456789012345678", 0);  // the screen's cursor is at column 20
  lprint("ab", 0);
  BasicString *tab = rt_lprint_tab(10);  // from printer column 3 to 10
  EXPECT_EQ(tab->length, 7);
  rt_lprint(tab, 0);
  lprint("c", 0);
  rt_lprint(rt_lprint_spc(2), 0);
  lprint("d", 0);
  rt_lprint_next_zone();  // from column 14 to the zone at 15
  lprint("e", 0);
  rt_lprint_next_zone();  // to 29
  lprint("f");
  bstr_free_temporaries(0, 0);
  main_loop_pass_after(PRINTER_IDLE_MS);
  EXPECT_EQ(sheet_text(0), "ab       c  d e             f");
}

TEST_F(LprintTest, ShutdownPrintsThePendingPageAtOnce) {
  lprint("last words");
  rt_control.stop_all = 1;
  printer_flush_page();  // no idle time needed
  EXPECT_EQ(sheet_text(0), "last words");
}

// A flush held inside its hand-over (the observer runs while the main loop prints the page).
std::atomic<int> flush_state{0};  // 1 holding, 2 released, 3 returned
void holding_observer(int32_t width, int32_t height, const uint32_t *pixels) {
  observe(width, height, pixels);
  flush_state = 1;
  for (int waited = 0; flush_state.load() == 1 && waited < 5000; waited++) usleep(1000);
  flush_state = 3;
}

TEST_F(LprintTest, LprintWaitsWhileTheMainLoopPrintsThePageButNotAtShutdown) {
  printer_set_page_observer(holding_observer);
  for (bool shutting_down : {false, true}) {
    SCOPED_TRACE(shutting_down ? "shutdown" : "running");
    lprint("page");
    flush_state = 0;
    rt_control.stop_all = shutting_down ? 1 : 0;
    fake_ms += PRINTER_IDLE_MS;
    std::thread main_loop([] { printer_flush_page(); });
    while (flush_state.load() != 1) usleep(1000);
    std::thread release([] {
      usleep(300000);
      int holding = 1;
      flush_state.compare_exchange_strong(holding, 2);
    });
    lprint("next");
    // Running, LPRINT waited until the page was printed; at shutdown it gave up at once.
    EXPECT_EQ(flush_state.load(), shutting_down ? 1 : 3);
    release.join();
    main_loop.join();
  }
  rt_control.stop_all = 0;
  ASSERT_EQ(sheet_count(), 2u);
  EXPECT_EQ(sheet_text(0), "page");
  EXPECT_EQ(sheet_text(1), "next\npage") << "the LPRINT written after the first sheet";
}

TEST_F(LprintTest, PrintingAnImageSendsItAsItShows) {
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_line(0, 0, 639, 239, 4, 2, 0xFFFF, 1 | 8);  // top half red, bottom half black
  rt_print_image(0);
  ASSERT_EQ(sheet_count(), 1u);
  const Sheet &s = sheets[0];
  ASSERT_EQ(s.width, 640);
  ASSERT_EQ(s.height, 480);
  EXPECT_EQ(s.pixels[100 * 640 + 100] & 0xFFFFFF, 0xAA0000u);
  EXPECT_EQ(s.pixels[400 * 640 + 100] & 0xFFFFFF, 0x000000u);
  // A page number that does not exist yet is made; a text screen prints as it shows.
  rt_screen(0, 0, 0, 0, 0, 1);
  print_line("HELLO");
  rt_print_image(0);
  ASSERT_EQ(sheet_count(), 2u);
  EXPECT_EQ(sheets[1].width, 640);
  EXPECT_EQ(sheets[1].height, 400);
}

// The main loop flushes as often as it can while the program prints: every line must reach
// exactly one sheet, in order, and no sheet may be taken while a line is half written.
TEST_F(LprintTest, TheFlushAndLprintNeverTouchThePageTogether) {
  std::atomic<bool> done{false};
  std::thread main_loop([&] {
    while (!done.load()) {
      fake_ms += PRINTER_IDLE_MS;  // every pass finds the page idle long enough
      printer_flush_page();
    }
  });
  for (int i = 1; i <= 150; i++) lprint("line " + std::to_string(i));
  done = true;
  main_loop.join();
  fake_ms += PRINTER_IDLE_MS;
  printer_flush_page();
  std::string all;
  for (size_t n = 0; n < sheet_count(); n++) {
    std::string text = sheet_text(n);
    if (text.empty()) continue;
    all += (all.empty() ? "" : "\n") + text;
  }
  EXPECT_EQ(all, numbered_lines(1, 150));
}

}  // namespace
