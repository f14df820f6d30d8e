// WIDTH on the text screen, on graphics screens and on 32-bit and 256-colour images, and
// WIDTH LPRINT.
#include <gtest/gtest.h>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_text.h"

namespace {

// Bits of the passed flag of rt_width: COLS when a column count is given, ROWS when a row count
// is.
constexpr int32_t COLS = 1, ROWS = 2;

// Fixture that saves and restores the runtime hooks and clears pending errors; SetUp sets
// printer_width to 80 because the refused-request cases expect that value to survive.
class WidthTest : public RuntimeTest {
 protected:
  RuntimeHooks saved_hooks = runtime_hooks;  // a test may replace an entry
  void SetUp() override {
    RuntimeTest::SetUp();
    printer_width = 80;
  }
  void TearDown() override {
    runtime_hooks = saved_hooks;
    pending_error = 0;
  }
  // The image of page n, looked up through page_list on each call.
  static const Image &page(int n) { return image_table[page_list[n]]; }
  static void screen(int mode) { rt_screen(mode, 0, 0, 0, 0, 1); }
};

// One WIDTH on device 0 from a given SCREEN, with the text size and font page 0 is expected to end
// with.
struct TextCase {
  const char *name;
  int start_mode;  // SCREEN before the WIDTH
  int columns, rows, passed;
  int cols_after, rows_after, font_after;
};

// The text screen follows the request; a graphics screen whose pixels the request does not
// fit becomes the text screen (SCREEN 0) when the request is a text geometry.
TEST_F(WidthTest, TextGeometries) {
  // The expected fonts are 8 for 50 rows, 14 for 43 rows and 16 for 80 x 25; 40 columns take font
  // 17 with 25 rows and font 9 with 50. A size with no special font, such as 100 x 30, keeps font
  // 16. A count left out keeps the current one: rows 43 only keeps 80 columns, and columns 40 only
  // keeps 25 rows.
  const TextCase cases[] = {
      {"80x50", 0, 80, 50, COLS | ROWS, 80, 50, 8},
      {"40x25", 0, 40, 25, COLS | ROWS, 40, 25, 17},
      {"rows 43 only", 0, 0, 43, ROWS, 80, 43, 14},
      {"columns 40 only", 0, 40, 0, COLS, 40, 25, 17},
      {"odd text size", 0, 100, 30, COLS | ROWS, 100, 30, 16},
      {"SCREEN 12 with 80x25", 12, 80, 25, COLS | ROWS, 80, 25, 16},
      {"SCREEN 13 with 40x50", 13, 40, 50, COLS | ROWS, 40, 50, 9},
      {"SCREEN 1 with 80 columns", 1, 80, 0, COLS, 80, 25, 16},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    runtime_state_reset();
    screen(c.start_mode);
    rt_width(0, c.columns, c.rows, c.passed);
    ASSERT_EQ(pending_error.load(), 0u);
    const Image &p = page(0);
    EXPECT_TRUE(p.is_text);
    EXPECT_EQ(p.size_x, c.cols_after);
    EXPECT_EQ(p.size_y, c.rows_after);
    EXPECT_EQ(p.font_id, c.font_after);
    // Whatever the starting screen, the destination ends on page 0.
    EXPECT_EQ(dest_index, page_list[0]);
  }
}

TEST_F(WidthTest, Width40AfterWidth80x50Keeps50Rows) {
  // After 80 x 50, WIDTH 40 with columns only keeps the 50 rows and picks font 9, the same as 40 x
  // 50 from SCREEN 13; text_autogrow is expected to be 0.
  rt_width(0, 80, 50, COLS | ROWS);
  rt_width(0, 40, 0, COLS);
  EXPECT_EQ(page(0).size_x, 40);
  EXPECT_EQ(page(0).size_y, 50);
  EXPECT_EQ(page(0).font_id, 9);
  EXPECT_EQ(text_autogrow, 0);
}

TEST_F(WidthTest, SameTextGeometryChangesNothing) {
  print_line("kept");
  int32_t before = page_list[0];
  // A request equal to the current 80 x 25 keeps the page and its text.
  rt_width(0, 80, 25, COLS | ROWS);
  EXPECT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(page_list[0], before);
  EXPECT_EQ(dest_text(1, 1), "kept");
}

// One WIDTH on a graphics screen, with the font page 0 is expected to have afterwards.
struct FontCase {
  const char *name;
  int mode, columns, rows, passed;
  int font_after;  // the page keeps its pixels and size
};

TEST_F(WidthTest, GraphicsScreensSwitchTheirFont) {
  // A graphics page keeps its pixel size and only changes font: with the 480 pixel rows of SCREEN
  // 12, 60 text rows go with font 8 (480 / 8) and 30 with font 16 (480 / 16).
  const FontCase cases[] = {
      {"12: 80x60", 12, 80, 60, COLS | ROWS, 8},  {"12: 60 rows", 12, 0, 60, ROWS, 8},
      {"12: 80x30", 12, 80, 30, COLS | ROWS, 16}, {"11: 80x60", 11, 80, 60, COLS | ROWS, 8},
      {"9: 80x43", 9, 80, 43, COLS | ROWS, 8},    {"9: 80x25", 9, 80, 25, COLS | ROWS, 14},
      {"10: 43 rows", 10, 0, 43, ROWS, 8},        {"13: 40x25", 13, 40, 25, COLS | ROWS, 8},
      {"1: 40 columns", 1, 40, 0, COLS, 8},       {"2: 80x25", 2, 80, 25, COLS | ROWS, 8},
  };
  for (const FontCase &c : cases) {
    SCOPED_TRACE(c.name);
    runtime_state_reset();
    screen(c.mode);
    int32_t index = page_list[0];
    uint16_t w = page(0).size_x, h = page(0).size_y;
    rt_width(0, c.columns, c.rows, c.passed);
    ASSERT_EQ(pending_error.load(), 0u);
    EXPECT_EQ(page_list[0], index);
    EXPECT_EQ(page(0).mode, c.mode);
    EXPECT_EQ(page(0).size_x, w);
    EXPECT_EQ(page(0).size_y, h);
    EXPECT_EQ(page(0).font_id, c.font_after);
    // The text area ends on the last whole text row: 480 / 8 - 1 gives 59 for SCREEN 12 at 80 x
    // 60.
    EXPECT_EQ(page(0).text_bottom, h / font_height[c.font_after] - 1);
  }
}

TEST_F(WidthTest, ColumnsOnlyKeepTheTallFontOnTallScreens) {
  screen(12);
  // Columns only keep the current row count, so the font stays 16 on a fresh SCREEN 12 and stays 8
  // once 60 rows have been set.
  rt_width(0, 80, 0, COLS);
  EXPECT_EQ(page(0).font_id, 16);
  rt_width(0, 80, 60, COLS | ROWS);
  rt_width(0, 80, 0, COLS);
  EXPECT_EQ(page(0).font_id, 8);
}

TEST_F(WidthTest, FontSwitchClearsButKeepsColoursAndWindowCorners) {
  screen(12);
  rt_color(4, 1, 0, 3);
  rt_window(-1, -1, 1, 1, 1);
  static_cast<uint8_t *>(dest_image->pixels)[1000] = 9;
  // The font switch clears pixel 1000, which was set to 9 above.
  rt_width(0, 80, 60, COLS | ROWS);
  const Image &p = page(0);
  EXPECT_EQ(p.fore_colour, 4u);
  EXPECT_EQ(p.back_colour, 1u);
  EXPECT_EQ(static_cast<uint8_t *>(p.pixels)[1000], 0);
  EXPECT_EQ(p.coord_state, 0);  // plain pixel coordinates
  EXPECT_EQ(p.world_x1, -1);
  EXPECT_EQ(p.world_x2, 1);
  EXPECT_EQ(p.world_y1, 1);  // top
  EXPECT_EQ(p.world_y2, -1);
}

// WIDTH on a destination page above 0 releases the other pages but keeps the destination
// (it would otherwise be freed and then changed).
TEST_F(WidthTest, ReleasingPagesKeepsTheDestinationPage) {
  screen(12);
  rt_screen(0, 0, 2, 0, 0, 4 | 8);  // pages 1 and 2 exist; draw on 2, show 0
  rt_screen(0, 0, 1, 0, 0, 4 | 8);
  ASSERT_EQ(pending_error.load(), 0u);
  int32_t one = page_list[1];
  ASSERT_NE(page_list[2], 0);
  ASSERT_EQ(dest_index, one);
  // The destination is page 1. WIDTH releases page 2 but keeps page 1 under the same index and
  // gives it font 8, while the display stays page 0.
  rt_width(0, 80, 60, COLS | ROWS);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(page_list[1], one);
  EXPECT_EQ(page_list[2], 0);
  EXPECT_TRUE(image_handle_valid(one));
  EXPECT_EQ(dest_index, one);
  EXPECT_EQ(image_table[one].font_id, 8);
  EXPECT_EQ(display_index, page_list[0]);
}

int lock_frees = 0;
// Counts calls of image_lock_free and clears the lock serial, so the test can check the guard is
// released exactly once.
void count_lock_free(Image *image) {
  ++lock_frees;
  image->lock_serial = 0;
}

TEST_F(WidthTest, ThirtyTwoBitImageGetsANewBufferAndDropsItsGuard) {
  // A 320 x 200 32-bit image is made the destination, given a guard by hand, then resized by
  // WIDTH.
  int32_t handle = rt_new_image(320, 200, 32, 1);
  ASSERT_LT(handle, -1);
  rt_set_dest(handle);
  rt_color(0xFF112233u, 0xFF445566u, 0, 3);
  Image *image = &image_table[-handle];
  image->lock_serial = 77;
  image->lock_block = image;
  lock_frees = 0;
  runtime_hooks.image_lock_free = count_lock_free;
  // 20 columns of 8 pixels and 10 rows of 16 give 160 x 160; the colours survive, and the guard is
  // released through the hook once and cleared.
  rt_width(0, 20, 10, COLS | ROWS);  // font 16: 8 x 16 cells
  ASSERT_EQ(pending_error.load(), 0u);
  // Looked up again instead of reusing the pointer taken before WIDTH.
  image = &image_table[-handle];
  EXPECT_EQ(image->size_x, 160);
  EXPECT_EQ(image->size_y, 160);
  EXPECT_EQ(image->fore_colour, 0xFF112233u);
  EXPECT_EQ(image->back_colour, 0xFF445566u);
  EXPECT_EQ(image->font_id, 16);
  EXPECT_EQ(lock_frees, 1);
  EXPECT_EQ(image->lock_serial, 0u);
  EXPECT_EQ(image->lock_block, nullptr);
  // Only the rows given: the width stays.
  rt_width(0, 0, 5, ROWS);
  // 5 rows of 16 pixels make the height 80, while the width of 160 stays.
  EXPECT_EQ(image_table[-handle].size_x, 160);
  EXPECT_EQ(image_table[-handle].size_y, 80);
  // The whole new buffer is there to be written.
  image_fill_plain(&image_table[-handle], 0, 0, 159, 79, 0xFFFFFFFFu);
}

// A 256-colour image shown as the screen: WIDTH resizes it and releases the other pages,
// which come back afresh (in the new size) on their next use.
TEST_F(WidthTest, ImageShownAsTheScreenIsResizedAndOtherPagesReleased) {
  int32_t handle = rt_new_image(320, 240, 256, 1);
  // The 256-colour image becomes page 0 of the screen, so its negated handle is page 0's index.
  rt_screen(handle, 0, 0, 0, 0, 1);
  ASSERT_EQ(pending_error.load(), 0u);
  rt_set_source(1);  // page 1 is made and read from
  int32_t one = page_list[1];
  ASSERT_NE(one, 0);
  rt_width(0, 80, 30, COLS | ROWS);  // font 16: 640 x 480
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(image_table[-handle].size_x, 640);
  EXPECT_EQ(image_table[-handle].size_y, 480);
  EXPECT_EQ(page_list[1], 0);
  // Page 1 is released, not resized: its slot is gone and page_list holds 0.
  EXPECT_FALSE(image_handle_valid(one));
  EXPECT_EQ(source_index, -handle);  // the released source fell back to page 0
  // Selecting page 1 again builds a new page at the new 640 width.
  rt_set_source(1);
  EXPECT_EQ(image_table[page_list[1]].size_x, 640);
}

TEST_F(WidthTest, OversizedImageRequestChangesNothing) {
  // A 64 x 32 256-colour image is made the destination.
  int32_t handle = rt_new_image(64, 32, 256, 1);
  rt_set_dest(handle);
  void *pixels = image_table[-handle].pixels;
  rt_width(0, 9000, 0, COLS);  // 72000 pixels wide
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  EXPECT_EQ(image_table[-handle].size_x, 64);
  // The refused request keeps both the size and the same pixel buffer.
  EXPECT_EQ(image_table[-handle].pixels, pixels);
}

// A WIDTH call expected to be refused, with the starting SCREEN and the device.
struct RefusedCase {
  const char *name;
  int mode, device, columns, rows, passed;
};

TEST_F(WidthTest, RefusedRequestsRaiseError5AndChangeNothing) {
  // Refused: no count at all, a zero column count, a negative row count, sizes SCREEN 12 refuses
  // (100 columns, 24 rows), printer widths 0 and 256 or with rows, and device 1.
  const RefusedCase cases[] = {
      {"no argument", 0, 0, 0, 0, 0},
      {"columns 0", 0, 0, 0, 25, COLS | ROWS},
      {"rows -1", 0, 0, 80, -1, COLS | ROWS},
      {"SCREEN 12 with 100 columns", 12, 0, 100, 0, COLS},
      {"SCREEN 12 with 80x24", 12, 0, 80, 24, COLS | ROWS},
      {"LPRINT 0", 0, 2, 0, 0, COLS},
      {"LPRINT 256", 0, 2, 256, 0, COLS},
      {"LPRINT with rows", 0, 2, 80, 10, COLS | ROWS},
      {"device 1", 0, 1, 80, 0, COLS},
  };
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.name);
    runtime_state_reset();
    screen(c.mode);
    int32_t index = page_list[0];
    int32_t font = page(0).font_id;
    rt_width(c.device, c.columns, c.rows, c.passed);
    EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
    // Each refusal leaves the page, its mode and font, and the printer width of 80 unchanged.
    EXPECT_EQ(page_list[0], index);
    EXPECT_EQ(page(0).mode, c.mode);
    EXPECT_EQ(page(0).font_id, font);
    EXPECT_EQ(printer_width, 80);
    pending_error = 0;
  }
}

TEST_F(WidthTest, LprintSetsThePrinterWidth) {
  // Device 2 sets only the printer width; the screen stays 80 columns.
  rt_width(2, 132, 0, COLS);
  EXPECT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(printer_width, 132);
  EXPECT_EQ(page(0).size_x, 80);
}

TEST_F(WidthTest, NothingHappensWhileAnErrorIsPending) {
  // With an error already pending, WIDTH does nothing and leaves that error in place.
  pending_error = ERR_OVERFLOW;
  rt_width(0, 80, 50, COLS | ROWS);
  EXPECT_EQ(page(0).size_y, 25);
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_OVERFLOW));
}

}  // namespace
