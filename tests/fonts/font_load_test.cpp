// _LOADFONT and _FREEFONT: ids, argument errors, files that are no usable font, the table's
// growth, and fonts on text images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "tests/fonts/font_fixture.h"

namespace {

class FontLoad : public FontTest {};

TEST_F(FontLoad, IdsCountUpFrom32AndAFreedIdIsReused) {
  EXPECT_EQ(load(SANS, 16), 32);
  EXPECT_EQ(load(MONO, 16), 33);
  EXPECT_EQ(load(SERIF, 20), 34);
  EXPECT_EQ(font_height[34], 20);
  rt_free_font(33);
  EXPECT_EQ(error(), 0u);
  EXPECT_EQ(load(SERIF, 12), 33);
  EXPECT_EQ(font_height[33], 12);
  EXPECT_EQ(error(), 0u);
}

TEST_F(FontLoad, ArgumentErrors) {
  struct Case {
    int32_t height;
    const char *options;
    int32_t result;
    uint32_t error;
  } cases[] = {
      {0, nullptr, 0, ERR_ILLEGAL_FUNCTION_CALL},
      {-1, nullptr, 0, ERR_ILLEGAL_FUNCTION_CALL},
      {3000, nullptr, -1, 0},  // a real font, refused before the file is read
      {16, "BOLD,bold", 0, ERR_ILLEGAL_FUNCTION_CALL},
      {16, "WIDE", 0, ERR_ILLEGAL_FUNCTION_CALL},
      {16, "BOLD,", 0, ERR_ILLEGAL_FUNCTION_CALL},
      {16, "", 32, 0},
      {16, " monospace , Bold ,dontblend,UNDERLINE,italic,Unicode", 32, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " " + (c.options ? c.options : "-"));
    pending_error = 0;
    int32_t id = load(SANS, c.height, c.options);
    EXPECT_EQ(id, c.result);
    EXPECT_EQ(error(), c.error);
    if (id >= 32) rt_free_font(id);
  }
  pending_error = 0;
  EXPECT_EQ(load(SANS, 16, " monospace , Bold ,dontblend,UNDERLINE,italic,Unicode"), 32);
  EXPECT_EQ(font_flags[32], FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE | FONT_DONTBLEND |
                                FONT_MONOSPACE | FONT_UNICODE);
  // An error already pending: nothing happens.
  pending_error = ERR_OVERFLOW;
  EXPECT_EQ(load(SANS, 16), 0);
  EXPECT_EQ(error(), uint32_t(ERR_OVERFLOW));
}

// Files that are no usable font fail with -1, raise nothing and leave nothing behind.
TEST_F(FontLoad, BadFilesFailWithoutErrorOrLeak) {
  char pattern[] = "/tmp/font_load_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ifstream in(SANS, std::ios::binary);
  std::vector<char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(font.size(), 20000u);
  std::ofstream(dir + "/truncated.ttf", std::ios::binary).write(font.data(), 12000);
  std::ofstream(dir + "/empty.ttf");
  std::ofstream(dir + "/text.ttf") << "This is not a font, only some words.\n";
  mkdir((dir + "/folder.ttf").c_str(), 0700);
  // A real font behind 65 MB of nothing: too large to be read.
  {
    std::ofstream big(dir + "/huge.ttf", std::ios::binary);
    big.write(font.data(), std::streamsize(font.size()));
  }
  ASSERT_EQ(truncate((dir + "/huge.ttf").c_str(), 65 << 20), 0);
  mkfifo((dir + "/pipe.ttf").c_str(), 0600);

  // A first load and free brings the library's own tables into being.
  ASSERT_EQ(load(SANS, 16), 32);
  rt_free_font(32);
  const int64_t memory = font_engine_memory_in_use();
  const int32_t faces = font_engine_faces_alive();
  for (const std::string &name :
       {dir + "/truncated.ttf", dir + "/empty.ttf", dir + "/text.ttf", dir + "/folder.ttf",
        dir + "/huge.ttf", dir + "/pipe.ttf", dir + "/missing.ttf", std::string(""),
        std::string("COM1:9600,N,8,1")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(name, 16), -1);
    EXPECT_EQ(error(), 0u);
    EXPECT_EQ(font_engine_memory_in_use(), memory);
    EXPECT_EQ(font_engine_faces_alive(), faces);
  }
  // A name with a NUL byte is refused as a whole.
  std::string with_nul = std::string(SANS) + std::string(1, '\0') + "x";
  EXPECT_EQ(load(with_nul, 16), -1);
  // Back slashes are folder separators.
  std::string dos = SANS;
  for (char &c : dos)
    if (c == '/') c = '\\';
  EXPECT_EQ(load(dos, 16), 32);
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(FontLoad, FreeingChecksTheIdAndWhetherAnImageUsesIt) {
  expect_each_raises({{"never loaded", [] { rt_free_font(32); }},
                      {"built in", [] { rt_free_font(16); }},
                      {"beyond the table", [] { rt_free_font(100000); }},
                      {"negative", [] { rt_free_font(-1); }}},
                     ERR_INVALID_HANDLE);
  pending_error = 0;
  rt_screen(12, 0, 0, 0, 0, 1);
  int32_t id = load(SANS, 16);
  ASSERT_EQ(id, 32);
  rt_set_font(id, 0, 0);
  ASSERT_EQ(error(), 0u);
  rt_free_font(id);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  rt_set_font(16, 0, 0);
  rt_free_font(id);
  EXPECT_EQ(error(), 0u);
  // The freed id no longer passes as a font.
  rt_set_font(id, 0, 0);
  EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE));
  pending_error = 0;
  rt_font_width(id, 1);
  EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE));
  pending_error = 0;
  rt_free_font(id);
  EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE));
}

TEST_F(FontLoad, TheTablesGrowPastTheirFirstEntries) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < 40; i++) ids.push_back(load(MONO, 8 + i, "MONOSPACE"));
  for (int32_t i = 0; i < 40; i++) {
    ASSERT_EQ(ids[i], 32 + i);
    EXPECT_EQ(font_height[ids[i]], 8 + i);
    EXPECT_EQ(rt_font_height(ids[i], 1), 8 + i);
    EXPECT_GT(rt_font_width(ids[i], 1), 0);
  }
  EXPECT_GE(last_font_id, 71);
  EXPECT_EQ(error(), 0u);
  for (int32_t id : ids) rt_free_font(id);
  EXPECT_EQ(error(), 0u);
}

TEST_F(FontLoad, TextImagesTakeOnlyMonospaceFontsAndShowTheirCells) {
  int32_t sans = load(SANS, 16);
  rt_set_font(sans, 0, 0);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  int32_t mono = load(MONO, 16, "MONOSPACE");
  const int32_t w = font_width[mono];
  ASSERT_GT(w, 4);
  rt_set_font(mono, 0, 0);
  ASSERT_EQ(error(), 0u);
  ASSERT_NE(font_cells[mono], nullptr);
  EXPECT_EQ(dest_image->font_id, mono);
  // Cells too large to keep for 256 characters are refused, and the screen keeps its font.
  int32_t huge = load(MONO, 2048, "MONOSPACE");
  rt_set_font(huge, 0, 0);
  EXPECT_EQ(error(), uint32_t(ERR_OUT_OF_MEMORY));
  EXPECT_EQ(font_cells[huge], nullptr);
  EXPECT_EQ(dest_image->font_id, mono);
  pending_error = 0;
  rt_locate(1, 1, 0, 0, 0, 3);
  rt_print(text("H "), 0);
  uint32_t *rgb = nullptr;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(image_render_rgb(dest_index, &rgb, &width, &height));
  EXPECT_EQ(width, 80 * w);
  EXPECT_EQ(height, 25 * 16);
  // Ink of the H in the first cell, none in the blank second one, none outside the row.
  int64_t first = 0, second = 0;
  for (int32_t y = 0; y < 16; y++)
    for (int32_t x = 0; x < w; x++) {
      first += (rgb[y * width + x] & 0xFFFFFF) != 0;
      second += (rgb[y * width + w + x] & 0xFFFFFF) != 0;
    }
  EXPECT_GT(first, 10);
  EXPECT_EQ(second, 0);
  std::free(rgb);
}

}  // namespace
