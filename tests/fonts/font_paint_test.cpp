// Text at pixel positions: where the ink of built-in and loaded fonts lands, the print
// width, the options' effect on the ink, the print modes, handles and odd positions.
#include <limits>
#include <set>
#include <string>

#include "tests/fonts/font_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

constexpr uint32_t BACK = 0xFF102030u, FORE = 0xFFF0E0D0u, PAPER = 0xFF406080u;

class FontPaint : public FontTest {
 protected:
  // A 32-bit destination of PAPER, text colours FORE on BACK, the given print mode.
  int32_t paper(int32_t w, int32_t h, int32_t kind) {
    int32_t handle = image32(w, h, PAPER);
    rt_color(FORE, BACK, 0, 3);
    rt_set_print_mode(kind, 0, 0);
    return handle;
  }
  static int64_t ink(const Image &im) {
    int32_t x0, y0, x1, y1;
    int64_t n = 0;
    ink_box(im, PAPER, &x0, &y0, &x1, &y1, &n);
    return n;
  }
};

TEST_F(FontPaint, BuiltInFontPaintsSixteenRowsAndLeavesTheCursor) {
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_locate(5, 7, 0, 0, 0, 3);
  EXPECT_EQ(rt_print_width(text("Hello world"), 0, 0), 88);
  rt_print_string(100, 50, text("\xDB\xDB"), 0, 0);  // two full blocks
  int32_t x0, y0, x1, y1;
  ASSERT_TRUE(ink_box(*dest_image, 0, &x0, &y0, &x1, &y1));
  EXPECT_EQ(x0, 100);
  EXPECT_EQ(x1, 115);
  EXPECT_EQ(y0, 50);
  EXPECT_EQ(y1, 65);
  EXPECT_EQ(dest_image->cur_row, 5);
  EXPECT_EQ(dest_image->cur_col, 7);
  // STEP moves from the pen, which is where the last string started.
  rt_print_string(20, 0, text("\xDB"), 0, 1);
  EXPECT_EQ(pixel(*dest_image, 120, 50), 15u);
  EXPECT_EQ(pixel(*dest_image, 127, 65), 15u);
  EXPECT_EQ(pixel(*dest_image, 128, 50), 0u);
  EXPECT_EQ(error(), 0u);
}

TEST_F(FontPaint, TextImagesAndEmptyStrings) {
  expect_each_raises({{"print string", [] { rt_print_string(0, 0, bstr_from_cstr("a"), 0, 0); }},
                      {"print width", [] { rt_print_width(bstr_from_cstr("a"), 0, 0); }},
                      {"print mode 2", [] { rt_set_print_mode(2, 0, 0); }},
                      {"print mode 3", [] { rt_set_print_mode(3, 0, 0); }}},
                     ERR_ILLEGAL_FUNCTION_CALL);
  expect_each_raises({{"print string", [] { rt_print_string(0, 0, bstr_from_cstr("a"), -999, 2); }},
                      {"print width", [] { rt_print_width(bstr_from_cstr("a"), -999, 1); }}},
                     ERR_INVALID_HANDLE);
  pending_error = 0;
  rt_set_print_mode(1, 0, 0);
  EXPECT_EQ(error(), 0u);
  rt_screen(12, 0, 0, 0, 0, 1);
  dest_image->pen_x = 3;
  rt_print_string(40, 40, text(""), 0, 0);
  EXPECT_EQ(dest_image->pen_x, 3.0f);
  EXPECT_EQ(rt_print_width(text(""), 0, 0), 0);
  int32_t x0, y0, x1, y1;
  EXPECT_FALSE(ink_box(*dest_image, 0, &x0, &y0, &x1, &y1));
}

TEST_F(FontPaint, PrintModeKinds) {
  rt_screen(12, 0, 0, 0, 0, 1);
  EXPECT_EQ(rt_print_mode(0, 0), 3);
  const int32_t expected[][2] = {{2, 1}, {3, 2}, {1, 3}, {7, 3}, {0, 3}};
  for (const auto &e : expected) {
    rt_set_print_mode(e[0], 0, 0);
    EXPECT_EQ(rt_print_mode(0, 0), e[1]) << "kind " << e[0];
  }
  EXPECT_EQ(error(), 0u);
}

// The ink of every glyph stays inside the requested rows, with accents and descenders.
TEST_F(FontPaint, InkLiesWithinTheRequestedRows) {
  for (const char *path : {SANS, SERIF, MONO})
    for (int32_t height : {9, 16, 33})
      for (const char *options : {"", "BOLD,ITALIC,UNDERLINE"}) {
        SCOPED_TRACE(std::string(path) + " " + std::to_string(height) + " " + options);
        runtime_state_reset();
        int32_t id = load(path, height, options);
        ASSERT_GE(id, 32);
        paper(400, 120, 2);  // keep the background: only ink changes pixels
        rt_set_font(id, 0, 0);
        rt_print_string(10, 40, text("\x90gjpq\x8F|\xDB_"), 0, 0);  // ÉgjpqÅ|█_
        int32_t x0, y0, x1, y1;
        ASSERT_TRUE(ink_box(*dest_image, PAPER, &x0, &y0, &x1, &y1));
        EXPECT_GE(y0, 40);
        EXPECT_LE(y1, 40 + height - 1);
        EXPECT_GE(x0, 8);
        // The full block reaches close to both ends of the line.
        EXPECT_LE(y0, 40 + height / 4);
        EXPECT_GE(y1, 40 + height * 3 / 4);
      }
}

// The rows the ink of a string's glyphs needs at the size a line of `height` rows asks of
// FreeType (ascender plus descender filling the line), straight from FreeType.
int32_t ink_rows_needed(const char *path, int32_t height, const std::string &s) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return -1;
  FT_Face face;
  int32_t above = INT32_MIN, below = INT32_MIN;
  if (FT_New_Face(library, path, 0, &face) == 0) {
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = FT_Long(height) << 6;
    FT_Request_Size(face, &request);
    for (unsigned char c : s) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      if (box.yMax <= box.yMin) continue;
      above = std::max(above, int32_t((box.yMax + 63) >> 6));
      below = std::max(below, int32_t(-(box.yMin >> 6)));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return above == INT32_MIN ? -1 : above + below;
}

// A glyph whose ink fits the line is drawn whole: at small sizes the descenders of q, j,
// p, y and g kept no bottom row while the line's first row stayed empty.
TEST_F(FontPaint, GlyphsThatFitTheirLineAreDrawnWhole) {
  const std::string pangram = "The quick brown fox jumps over the lazy dog";
  for (auto [path, height] : {std::pair{SANS, 9}, std::pair{SERIF, 14}, std::pair{SANS, 12},
                              std::pair{MONO, 10}, std::pair{SERIF, 20}, std::pair{SANS, 33}}) {
    SCOPED_TRACE(std::string(path) + " at " + std::to_string(height));
    const int32_t needed = ink_rows_needed(path, height, pangram);
    ASSERT_GT(needed, 0);
    ASSERT_LE(needed, height) << "the case must fit its line";
    runtime_state_reset();
    int32_t id = load(path, height);
    ASSERT_GE(id, 32);
    paper(900, 80, 2);  // keep the background: only ink changes pixels
    rt_set_font(id, 0, 0);
    rt_print_string(10, 20, text(pangram), 0, 0);
    int32_t x0, y0, x1, y1;
    ASSERT_TRUE(ink_box(*dest_image, PAPER, &x0, &y0, &x1, &y1));
    EXPECT_GE(y0, 20);
    EXPECT_LE(y1, 20 + height - 1);
    EXPECT_EQ(y1 - y0 + 1, needed) << "ink rows " << y0 << ".." << y1;
  }
}

// The background box of a string is exactly its print width; the pen of PRINT advances by
// the same amount as the fit check reckons.
TEST_F(FontPaint, PrintWidthIsTheAdvanceThatIsDrawn) {
  for (const char *s : {"Hello", "AVA Type", "iiii", "WWWW"}) {
    SCOPED_TRACE(s);
    runtime_state_reset();
    int32_t id = load(SANS, 20);
    paper(600, 60, 1);
    rt_set_font(id, 0, 0);
    int32_t width = rt_print_width(text(s), 0, 0);
    ASSERT_GT(width, 10);
    rt_print_string(30, 10, text(s), 0, 0);
    // Row 10 is the top row of the line: background only, across [30, 30 + width).
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < 600; x++)
      if (pixel(*dest_image, x, 10) != PAPER) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, 30);
    EXPECT_EQ(last, 30 + width - 1);
    // PRINT in the same font moves its pen as far as its own width reckons.
    rt_locate(2, 1, 0, 0, 0, 3);
    rt_print(text(s), 0);
    EXPECT_EQ(dest_image->cur_col - 1, print_width(text(s)));
  }
}

// Pairs the font kerns come closer than their letters' own advances; MONOSPACE cells do not.
TEST_F(FontPaint, KerningWhereTheFontHasIt) {
  int32_t sans = load(SANS, 40), mono = load(SANS, 40, "MONOSPACE");
  paper(10, 10, 1);
  for (int32_t id : {sans, mono}) {
    rt_set_font(id, 0, 0);
    const int32_t pair = rt_print_width(text("To"), 0, 0);
    const int32_t apart = rt_print_width(text("T"), 0, 0) + rt_print_width(text("o"), 0, 0);
    if (id == sans)
      EXPECT_LT(pair, apart);
    else
      EXPECT_EQ(pair, apart);
  }
}

TEST_F(FontPaint, MonospaceMakesEveryCharacterEquallyWide) {
  int32_t plain = load(SANS, 24), mono = load(SANS, 24, "MONOSPACE");
  paper(100, 100, 1);
  rt_set_font(plain, 0, 0);
  EXPECT_LT(rt_print_width(text("iiii"), 0, 0), rt_print_width(text("WWWW"), 0, 0));
  rt_set_font(mono, 0, 0);
  const int32_t w = rt_font_width(mono, 1);
  ASSERT_GT(w, 0);
  EXPECT_EQ(rt_print_width(text("iiii"), 0, 0), 4 * w);
  EXPECT_EQ(rt_print_width(text("WWWW"), 0, 0), 4 * w);
  EXPECT_EQ(rt_font_width(plain, 1), 0);  // a variable width
}

TEST_F(FontPaint, BoldAddsInkAndUnderlineAddsARow) {
  int32_t plain = load(SERIF, 24), bold = load(SERIF, 24, "BOLD"),
          under = load(SERIF, 24, "UNDERLINE");
  std::set<int32_t> rows[3];
  int64_t count[3];
  const int32_t ids[3] = {plain, bold, under};
  for (int i = 0; i < 3; i++) {
    int32_t handle = paper(300, 40, 2);
    rt_set_font(ids[i], 0, 0);
    rt_print_string(5, 5, text("Hello"), 0, 0);
    const Image &im = image_table[-handle];
    count[i] = ink(im);
    for (int32_t y = 0; y < 40; y++)
      for (int32_t x = 0; x < 300; x++)
        if (pixel(im, x, y) != PAPER) rows[i].insert(y);
  }
  EXPECT_GT(count[1], count[0] * 11 / 10);
  std::set<int32_t> extra;
  for (int32_t y : rows[2])
    if (!rows[0].count(y)) extra.insert(y);
  ASSERT_FALSE(extra.empty()) << "no row of ink that the plain text lacks";
  // The underline runs along the whole advance.
  const int32_t width = rt_print_width(text("Hello"), 0, 0);
  int32_t y = *extra.begin();
  int32_t covered = 0;
  const Image &im = *dest_image;
  for (int32_t x = 5; x < 5 + width; x++) covered += pixel(im, x, y) != PAPER;
  EXPECT_GE(covered, width - 1);
}

TEST_F(FontPaint, DontblendAndPaletteImagesShowOnlyTheTwoColours) {
  int32_t smooth = load(SANS, 18), sharp = load(SANS, 18, "DONTBLEND");
  auto colours_of = [](const Image &im) {
    std::set<uint32_t> seen;
    for (int32_t y = 0; y < im.size_y; y++)
      for (int32_t x = 0; x < im.size_x; x++) seen.insert(pixel(im, x, y));
    return seen;
  };
  paper(200, 30, 1);
  rt_set_font(smooth, 0, 0);
  rt_print_string(0, 0, text("Round glyphs"), 0, 0);
  EXPECT_GT(colours_of(*dest_image).size(), 4u);  // anti-aliased edges
  paper(200, 30, 1);
  rt_set_font(sharp, 0, 0);
  rt_print_string(0, 0, text("Round glyphs"), 0, 0);
  std::set<uint32_t> seen = colours_of(*dest_image);
  seen.erase(PAPER);
  EXPECT_EQ(seen, (std::set<uint32_t>{FORE, BACK}));
  // A palette image: the colour indices only, even with the smooth font.
  rt_screen(13, 0, 0, 0, 0, 1);
  rt_color(14, 1, 0, 3);
  rt_set_font(smooth, 0, 0);
  rt_print_string(0, 0, text("Round glyphs"), 0, 0);
  seen = colours_of(*dest_image);
  EXPECT_EQ(seen, (std::set<uint32_t>{0, 1, 14}));
}

TEST_F(FontPaint, BlendingModesOn32BitImages) {
  int32_t id = load(SANS, 18);
  // Keep background: pixels without coverage stay as they were; ink pixels lie between
  // the paper and the foreground.
  paper(200, 30, 2);
  rt_set_font(id, 0, 0);
  rt_print_string(0, 0, text("Wave"), 0, 0);
  const Image &im = *dest_image;
  int64_t partial = 0;
  for (int32_t x = 0; x < 200; x++) {
    uint32_t p = pixel(im, x, 29);
    EXPECT_EQ(p, PAPER) << x;  // the bottom row holds no ink of "Wave"
  }
  for (int32_t y = 0; y < 18; y++)
    for (int32_t x = 0; x < 200; x++) {
      uint32_t p = pixel(im, x, y);
      if (p != PAPER && p != FORE) partial++;
    }
  EXPECT_GT(partial, 0);
  // Only background: the ink's own pixels keep the paper, the rest of the box turns BACK.
  paper(200, 30, 3);
  rt_set_font(id, 0, 0);
  rt_print_string(0, 0, text("Wave"), 0, 0);
  const Image &only = *dest_image;
  const int32_t width = rt_print_width(text("Wave"), 0, 0);
  EXPECT_EQ(pixel(only, 0, 0), BACK);
  EXPECT_EQ(pixel(only, width - 1, 17), BACK);
  EXPECT_EQ(pixel(only, width, 0), PAPER);
  EXPECT_EQ(pixel(only, 0, 18), PAPER);
}

TEST_F(FontPaint, AHandleNamesTheImageThatIsPaintedAndClipped) {
  int32_t id = load(SANS, 16);
  rt_screen(12, 0, 0, 0, 0, 1);
  int32_t small = rt_new_image(20, 10, 12, 1);
  ASSERT_LT(small, -1);
  rt_set_font(id, small, 1);
  rt_print_string(-5, -4, text("Wide text past the edges"), small, 2);
  EXPECT_EQ(error(), 0u);
  int32_t x0, y0, x1, y1;
  EXPECT_TRUE(ink_box(image_table[-small], 0, &x0, &y0, &x1, &y1));
  EXPECT_FALSE(ink_box(*dest_image, 0, &x0, &y0, &x1, &y1)) << "the destination was painted";
  // A viewport of the named image clips too, in a loaded and in a built-in font.
  for (int32_t font : {id, 16}) {
    SCOPED_TRACE(font);
    int32_t viewed = rt_new_image(20, 10, 12, 1);
    rt_set_font(font, viewed, 1);
    rt_set_dest(viewed);
    rt_view(2, 2, 5, 5, 0, 0, 1);
    rt_set_dest(0);
    rt_print_string(-3, -3, text("\xDB\xDB\xDB"), viewed, 2);
    ASSERT_TRUE(ink_box(image_table[-viewed], 0, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 2);
    EXPECT_EQ(y0, 2);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y1, 5);
  }
}

TEST_F(FontPaint, OddPositionsAndLongStringsAtLargeHeights) {
  rt_screen(12, 0, 0, 0, 0, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float far = 1e30f, inf = std::numeric_limits<float>::infinity();
  for (int32_t font : {16, load(SANS, 40)}) {
    rt_set_font(font, 0, 0);
    for (float x : {nan, far, -far, inf, -inf})
      for (float y : {nan, far, -far, 0.0f}) rt_print_string(x, y, text("xyz"), 0, 0);
    dest_image->pen_x = far;
    rt_print_string(far, far, text("xyz"), 0, 1);
  }
  int32_t x0, y0, x1, y1;
  EXPECT_FALSE(ink_box(*dest_image, 0, &x0, &y0, &x1, &y1));
  // 30,000 characters at the largest height: laid out glyph by glyph, drawn where visible.
  int32_t big = load(SANS, 2048);
  ASSERT_GE(big, 32);
  rt_set_font(big, 0, 0);
  std::string long_text(30000, 'W');
  long_text[0] = 'i';
  const int32_t width = rt_print_width(text(long_text), 0, 0);
  EXPECT_GT(width, 30000 * 1000);
  rt_print_string(-1000, -500, text(long_text), 0, 0);
  EXPECT_TRUE(ink_box(*dest_image, 0, &x0, &y0, &x1, &y1));
  EXPECT_EQ(error(), 0u);
}

TEST_F(FontPaint, UnicodeStringsTakeFourBytesACharacter) {
  int32_t id = load(SANS, 20, "UNICODE");
  paper(100, 40, 1);
  rt_set_font(id, 0, 0);
  const std::string omega("\xA9\x03\x00\x00", 4);  // U+03A9
  const int32_t one = rt_print_width(text(omega), 0, 0);
  EXPECT_GT(one, 5);
  EXPECT_EQ(rt_print_width(text(omega + omega), 0, 0), 2 * one);
  EXPECT_EQ(rt_print_width(text(omega + std::string("\x41\x00", 2)), 0, 0), one);
  EXPECT_EQ(rt_print_width(text(std::string("\x41\x00", 2)), 0, 0), 0);
}

}  // namespace
