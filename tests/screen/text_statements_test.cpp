// CLS, LOCATE, COLOR, VIEW PRINT, the screen-character function and the function-key line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_text.h"

namespace {

// Fixture for text statements; it restores the runtime hooks and clears the error flag after each
// test.
class TextStatementTest : public RuntimeTest {
 protected:
  // Copied when the fixture is built, before the test body can replace a hook.
  RuntimeHooks saved_hooks = runtime_hooks;  // a test may replace an entry
  void TearDown() override {
    runtime_hooks = saved_hooks;
    pending_error = 0;
  }
  // Writes "rowN" on every row of the destination.
  static void label_rows() {
    int rows = image_rows(dest_image);
    for (int r = 1; r <= rows; r++) {
      rt_locate(r, 1, 0, 0, 0, 3);
      print_item("row" + std::to_string(r));
    }
  }
  // Counts bytes over size_x x size_y, which matches one byte per pixel.
  static int count_pixels(uint8_t value) {
    const auto *p = static_cast<const uint8_t *>(dest_image->pixels);
    int n = 0;
    for (int i = 0; i < dest_image->size_x * dest_image->size_y; i++) n += p[i] == value;
    return n;
  }
};

// CLS methods against a 25-row text screen labelled row by row, with the window set to rows 5-20.
TEST_F(TextStatementTest, ClsMethodsOnTheTextScreen) {
  struct {
    int method, passed;
    const char *row1, *row10, *row25;
  } cases[] = {
      {0, 0, "", "", ""},                // window rows and the last row
      {0, 1, "", "", ""},                // every cell
      {1, 1, "row1", "row10", "row25"},  // nothing but the cursor
      {2, 1, "", "", "row25"},           // the window rows only
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " passed " << c.passed);
    // Runs the fixture's SetUp again before each case.
    SetUp();
    // Window 1-24 while labelling; row 25, the last row, can still be reached.
    rt_view_print(1, 24, 1);
    label_rows();
    rt_view_print(5, 20, 1);
    rt_cls(c.method, 0, c.passed);
    ASSERT_EQ(pending_error.load(), 0u);
    std::vector<std::string> lines = screen_lines(dest_index);
    bool window_only = c.passed == 1 && c.method == 2;
    bool nothing = c.passed == 1 && c.method == 1;
    bool all = c.passed == 1 && c.method == 0;
    // Row 1 lies outside the window and is cleared only by method 0 given explicitly, or kept as
    // row1 by method 1.
    EXPECT_EQ(lines[0], (all || nothing) ? c.row1 : "row1");
    EXPECT_EQ(lines[9], c.row10);
    EXPECT_EQ(lines[24], c.row25);
    (void)window_only;
    // In every case the cursor ends at the window's top row, column 1, even for method 1.
    EXPECT_EQ(dest_image->cur_row, 5);
    EXPECT_EQ(dest_image->cur_col, 1);
  }
}

// COLOR 20,0 then CLS with colour 3: the fill attribute is 3 << 4, plus 0x80 for the blink
// foreground, plus 4, which is 0xB4.
TEST_F(TextStatementTest, ClsColourBuildsTheFillAttribute) {
  rt_color(20, 0, 0, 3);
  rt_cls(0, 3, 3);
  EXPECT_EQ(rt_screen_read(1, 1, 1, 1), (3 << 4) | 0x80 | 4);
  EXPECT_EQ(rt_screen_read(1, 1, 0, 0), 32);
}

// CLS on SCREEN 12 clears pixels to 0, homes the cursor and puts the pen at the centre, 320 x 240.
TEST_F(TextStatementTest, ClsOnScreen12) {
  rt_screen(12, 0, 0, 0, 0, 1);
  print_line("SOMETHING");
  rt_cls(0, 0, 0);
  EXPECT_EQ(count_pixels(0), 640 * 480);
  EXPECT_EQ(dest_image->cur_row, 1);
  EXPECT_EQ(dest_image->cur_col, 1);
  EXPECT_EQ(dest_image->pen_x, 320.0f);
  EXPECT_EQ(dest_image->pen_y, 240.0f);
  // passed 2 marks the colour as given.
  rt_cls(0, 9, 2);  // a colour given: every pixel takes it
  EXPECT_EQ(count_pixels(9), 640 * 480);
  // Method 2 fills only the pixel rows of the text window (rows 1-29 = pixel rows 0-463).
  rt_cls(2, 4, 3);
  // 29 text rows x 16 pixels = 464 pixel rows take colour 4; the last 16 rows keep 9.
  EXPECT_EQ(count_pixels(4), 640 * 464);
  EXPECT_EQ(count_pixels(9), 640 * 16);
  // With a viewport, CLS fills only the viewport.
  dest_image->coord_state = 1;
  dest_image->clip_left = 10;
  dest_image->clip_top = 20;
  dest_image->clip_right = 19;
  dest_image->clip_bottom = 29;
  rt_cls(0, 1, 2);
  EXPECT_EQ(count_pixels(1), 100);
  // pen_x 5 is half the 10-pixel viewport width.
  EXPECT_EQ(dest_image->pen_x, 5.0f);
}

// Colour 16 is past mode 12's mask of 15, methods 3 and -1 are out of range, and all-ones is no
// colour: each gives 5 and leaves text and cursor.
TEST_F(TextStatementTest, ClsErrorsChangeNothing) {
  rt_screen(12, 0, 0, 0, 0, 1);
  print_item("KEEP");
  struct {
    int method;
    uint32_t colour;
    int passed;
  } cases[] = {
      {0, 16, 2},
      {3, 0, 1},
      {-1, 0, 1},
      {0, 0xFFFFFFFF, 2},
  };
  for (auto &c : cases) {
    rt_cls(c.method, c.colour, c.passed);
    EXPECT_EQ(pending_error.load(), 5u);
    pending_error = 0;
  }
  EXPECT_EQ(dest_text(1, 1), "KEEP");
  EXPECT_EQ(dest_image->cur_col, 5);
}

// passed marks given arguments: 1 row, 2 column, 4 cursor, 8 start, 16 stop; each case has one bad
// value.
TEST_F(TextStatementTest, LocateErrorsChangeNothing) {
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_locate(3, 4, 0, 0, 0, 3);
  struct {
    int row, col, cursor, start, stop, passed;
  } cases[] = {
      {0, 1, 0, 0, 0, 1},  {31, 1, 0, 0, 0, 1},  {3, 0, 0, 0, 0, 3},
      {3, 81, 0, 0, 0, 3}, {0, 0, 2, 0, 0, 4},   {0, 0, -1, 0, 0, 4},
      {0, 0, 0, 32, 0, 8}, {0, 0, 0, 0, -1, 16}, {5, 5, 1, 0, 40, 31},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col << " passed " << c.passed);
    rt_locate(c.row, c.col, c.cursor, c.start, c.stop, c.passed);
    EXPECT_EQ(pending_error.load(), 5u);
    pending_error = 0;
    EXPECT_EQ(dest_image->cur_row, 3);
    EXPECT_EQ(dest_image->cur_col, 4);
    // Even in the last case with cursor 1, nothing is applied when another argument fails.
    EXPECT_EQ(dest_image->cursor_visible, 0);
  }
  // Below the window only the last row is allowed.
  rt_view_print(2, 10, 1);
  rt_locate(1, 1, 0, 0, 0, 1);
  EXPECT_EQ(pending_error.load(), 5u);
  pending_error = 0;
  rt_locate(11, 1, 0, 0, 0, 1);
  EXPECT_EQ(pending_error.load(), 5u);
  pending_error = 0;
  rt_locate(30, 1, 0, 0, 0, 1);
  EXPECT_EQ(pending_error.load(), 0u);
}

// LOCATE below row 25 on the startup screen grows it once to 50 rows with font 8, the same 400
// pixel rows as 25 x 16.
TEST_F(TextStatementTest, LocateGrowsTheStartupScreen) {
  print_line("first row");
  rt_color(14, 1, 0, 3);
  rt_locate(26, 1, 0, 0, 0, 3);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(dest_image->size_y, 50);
  EXPECT_EQ(dest_image->font_id, 8);
  EXPECT_EQ(dest_image->cur_row, 26);
  EXPECT_EQ(dest_image->fore_colour, 14u);
  EXPECT_EQ(dest_image->back_colour, 1u);
  EXPECT_EQ(dest_text(1, 1), "first row");
  EXPECT_EQ(text_autogrow, 0);
  // Once only: a second screen switch is not made.
  rt_locate(50, 1, 0, 0, 0, 1);
  EXPECT_EQ(pending_error.load(), 0u);
}

// Row 51 is past the 50-row growth, so it fails with error 5.
TEST_F(TextStatementTest, LocateAutoGrowLimits) {
  rt_locate(51, 1, 0, 0, 0, 1);
  EXPECT_EQ(pending_error.load(), 5u);
  pending_error = 0;
  EXPECT_EQ(dest_image->size_y, 25);
  EXPECT_EQ(text_autogrow, 0);  // used up by the failing attempt
  runtime_state_reset();
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_screen(0, 0, 0, 0, 0, 1);
  // Entering a graphics mode cleared text_autogrow, so row 26 fails here.
  rt_locate(26, 1, 0, 0, 0, 1);  // after SCREEN 12 there is no auto-grow
  EXPECT_EQ(pending_error.load(), 5u);
}

TEST_F(TextStatementTest, LocateCursorReachesEveryPage) {
  // passed 28 = 4 | 8 | 16: cursor, start and stop are set on every page, not only the active one.
  rt_locate(0, 0, 1, 2, 7, 28);
  for (int i = 0; i < page_count; i++) {
    EXPECT_EQ(image_table[page_list[i]].cursor_visible, 1) << i;
    EXPECT_EQ(image_table[page_list[i]].cursor_start, 2) << i;
    EXPECT_EQ(image_table[page_list[i]].cursor_stop, 7) << i;
  }
}

// Each case gives COLOR in one mode and checks the error, the colours kept, and optionally one
// palette entry.
TEST_F(TextStatementTest, ColorByMode) {
  struct {
    int mode;
    uint32_t f, b;
    int passed;
    uint32_t error;
    uint32_t fore, back;
    int entry;
    uint32_t value;
  } cases[] = {
      {0, 7, 9, 3, 0, 7, 1, -1, 0},
      {0, 20, 0, 1, 0, 20, 0, -1, 0},
      {0, 32, 0, 1, 5, 7, 0, -1, 0},
      {0, 7, 16, 2, 5, 7, 0, -1, 0},
      {12, 2, 0, 3, 0, 2, 0, -1, 0},
      {12, 16, 0, 1, 5, 15, 0, -1, 0},
      {12, 1, 1, 7, 5, 15, 0, -1, 0},  // border outside mode 0
      {13, 255, 200, 3, 0, 255, 200, -1, 0},
      {11, 1, 2, 3, 5, 1, 0, -1, 0},
      {9, 3, 20, 3, 0, 3, 0, 0, 0xFFAA5500},
      {9, 3, 64, 3, 5, 15, 0, 0, 0},
      {10, 2, 8, 3, 0, 2, 0, 4, 8},
      {7, 4, 1, 3, 0, 4, 0, 0, 0xFF0000AA},
      {2, 1, 4, 3, 0, 1, 0, 0, 0xFFAA0000},
      {1, 1, 0, 3, 0, 3, 0, 1, 0xFF00AA00},  // even palette: entries 1-3 = vga 2, 4, 6
      {1, 1, 1, 3, 0, 3, 0, 0, 0xFF0000AA},  // background 1 into entry 0
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " COLOR " << c.f << "," << c.b);
    runtime_state_reset();
    if (c.mode) rt_screen(c.mode, 0, 0, 0, 0, 1);
    // Keeps the entry's value before COLOR, so a failing case can be checked to leave it
    // unchanged.
    uint32_t before = c.entry >= 0 ? dest_image->palette[c.entry] : 0;
    rt_color(c.f, c.b, 0, c.passed);
    EXPECT_EQ(pending_error.load(), c.error);
    pending_error = 0;
    EXPECT_EQ(dest_image->fore_colour, c.fore);
    EXPECT_EQ(dest_image->back_colour, c.back);
    if (c.entry >= 0) {
      // A failing COLOR keeps the palette entry; a working one writes the expected value.
      EXPECT_EQ(dest_image->palette[c.entry], c.error ? before : c.value);
    }
  }
  runtime_state_reset();
  rt_color(0, 0, 3, 4);  // a border in mode 0 is accepted and ignored
  EXPECT_EQ(pending_error.load(), 0u);
}

// VIEW PRINT sets the text window and moves the cursor to its top row, column 1.
TEST_F(TextStatementTest, ViewPrint) {
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_locate(10, 10, 0, 0, 0, 3);
  rt_view_print(5, 20, 1);
  EXPECT_EQ(dest_image->text_top, 5);
  EXPECT_EQ(dest_image->text_bottom, 20);
  EXPECT_EQ(dest_image->cur_row, 5);
  EXPECT_EQ(dest_image->cur_col, 1);
  // Top 0, top above bottom, bottom past 30 rows and a negative top each fail and keep the window.
  for (auto [top, bottom] : {std::pair{0, 5}, {6, 5}, {1, 31}, {-3, 2}}) {
    rt_view_print(top, bottom, 1);
    EXPECT_EQ(pending_error.load(), 5u);
    pending_error = 0;
    EXPECT_EQ(dest_image->text_top, 5);
  }
  // Without arguments the window covers all 30 rows.
  rt_view_print(0, 0, 0);
  EXPECT_EQ(dest_image->text_top, 1);
  EXPECT_EQ(dest_image->text_bottom, 30);
}

// On a graphics screen the character and colour are read back from the pixels.
TEST_F(TextStatementTest, ScreenReadOnPixelsAndErrors) {
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_color(5, 0, 0, 1);
  print_item("A");
  EXPECT_EQ(rt_screen_read(1, 1, 0, 0), 'A');
  EXPECT_EQ(rt_screen_read(1, 1, 1, 1), 5);
  EXPECT_EQ(rt_screen_read(1, 2, 0, 0), 32);  // empty cell
  EXPECT_EQ(rt_screen_read(1, 2, 1, 1), 1);
  // One dot inside cell row 2, column 1 (pixel row 16 is that cell's first row with a 16-pixel
  // font) matches no glyph.
  static_cast<uint8_t *>(dest_image->pixels)[16 * 640 + 3] = 2;  // one dot: no glyph
  EXPECT_EQ(rt_screen_read(2, 1, 0, 0), 32);
  EXPECT_EQ(rt_screen_read(2, 1, 1, 1), 0);
  // Rows 0 and 31 and columns 0 and 81 fall outside the 30 x 80 grid.
  for (auto [row, col] : {std::pair{0, 1}, {31, 1}, {1, 0}, {1, 81}}) {
    rt_screen_read(row, col, 0, 0);
    EXPECT_EQ(pending_error.load(), 5u);
    pending_error = 0;
  }
}

TEST_F(TextStatementTest, KeyLineShowsLabels) {
  // Labels exist for keys 1 and 2 only; any other slot returns nullptr.
  runtime_hooks.soft_key_text = [](int32_t slot) -> BasicString * {
    static std::string texts[32];
    if (slot == 1)
      texts[1] = "LIST";
    else if (slot == 2)
      texts[2] = "RUN\r";
    else
      return nullptr;
    return bstr_from_text(texts[slot].data(), static_cast<int32_t>(texts[slot].size()));
  };
  rt_key_on();
  std::vector<std::string> lines = screen_lines(dest_index);
  // Zones of 8 columns: number, then the label (control codes as glyphs) padded to the zone.
  std::string expected = "1LIST   2RUN\x1B   ";
  for (int key = 3; key <= 9; key++) expected += std::to_string(key) + "       ";
  expected += "10";
  EXPECT_EQ(lines[24], expected);
  // The label text uses the reversed attribute 0x70; the key number keeps 0x07.
  EXPECT_EQ(rt_screen_read(25, 2, 1, 1), 0x70);  // reverse colours on a text screen
  EXPECT_EQ(rt_screen_read(25, 1, 1, 1), 0x07);
  EXPECT_EQ(dest_image->cur_row, 1);  // the cursor is left where it was
  EXPECT_EQ(key_line_shown, 1);
  rt_key_off();
  EXPECT_EQ(screen_lines(dest_index)[24], "");
  // Frees the temporary strings made by the hook.
  bstr_free_temporaries(0, 0);
}

// The key line moves to the new mode's last row, 30 on SCREEN 12, and CLS paints it again.
TEST_F(TextStatementTest, KeyLineFollowsAModeChange) {
  rt_key_on();
  rt_screen(12, 0, 0, 0, 0, 1);
  std::string expected;
  for (int key = 1; key <= 9; key++) expected += std::to_string(key) + "       ";
  expected += "10";
  EXPECT_EQ(screen_lines(dest_index)[29], expected);
  EXPECT_EQ(dest_image->cur_row, 1);
  rt_cls(0, 0, 0);  // CLS clears the screen and paints the line again
  EXPECT_EQ(screen_lines(dest_index)[29], expected);
  rt_key_off();
  EXPECT_EQ(screen_lines(dest_index)[29], "");
}

}  // namespace
