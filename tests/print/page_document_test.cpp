// The printed document: the sheet's geometry from the printer's media and resolution, and
// the one-page PDF, whose picture is read back pixel for pixel with pdfimages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/print/print_internal.h"
#include "tests/print/private_cups.h"

namespace {

TEST(PageGeometryTest, ThePrintableAreaAtTheResolutionOfThePrinterAtMostThreeHundredDpi) {
  struct Case {
    const char *name;
    PlatformPrinterMedia media;
    int32_t dpi, pixels_x, pixels_y;
    double area_x, area_y, area_width, area_height;
  };
  const Case cases[] = {
      // A4 without margins (21000 x 29700 hundredths of a millimetre).
      {"A4 300 dpi", {21000, 29700, 0, 0, 0, 0, 300}, 300, 2480, 3508, 0, 0, 595.28, 841.89},
      {"A4 1200 dpi", {21000, 29700, 0, 0, 0, 0, 1200}, 300, 2480, 3508, 0, 0, 595.28, 841.89},
      {"A4 150 dpi", {21000, 29700, 0, 0, 0, 0, 150}, 150, 1240, 1754, 0, 0, 595.28, 841.89},
      {"resolution unknown", {21000, 29700, 0, 0, 0, 0, 0}, 300, 2480, 3508, 0, 0, 595.28, 841.89},
      // Letter with quarter-inch sides and half-inch top and bottom: 8 x 10 inches.
      {"Letter margins",
       {21590, 27940, 635, 635, 1270, 1270, 600},
       300,
       2400,
       3000,
       18,
       36,
       576,
       720},
      // Margins that leave nothing, or no media at all: A4 instead.
      {"margins too wide",
       {21000, 29700, 11000, 11000, 0, 0, 300},
       300,
       2480,
       3508,
       0,
       0,
       595.28,
       841.89},
      {"no media", {0, 0, 0, 0, 0, 0, 300}, 300, 2480, 3508, 0, 0, 595.28, 841.89},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PageGeometry g = page_geometry(c.media);
    EXPECT_EQ(g.dpi, c.dpi);
    EXPECT_EQ(g.pixels_x, c.pixels_x);
    EXPECT_EQ(g.pixels_y, c.pixels_y);
    EXPECT_NEAR(g.area_x, c.area_x, 0.01);
    EXPECT_NEAR(g.area_y, c.area_y, 0.01);
    EXPECT_NEAR(g.area_width, c.area_width, 0.01);
    EXPECT_NEAR(g.area_height, c.area_height, 0.01);
  }
}

class PageDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/basic-page.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::remove((folder + "/page.pdf").c_str());
    rmdir(folder.c_str());
  }
  // The document for a sheet of out_x x out_y points at 72 dpi, and its picture as the PDF
  // reader decodes it.
  GreyPicture round_trip(const std::vector<uint32_t> &picture, int32_t width, int32_t height,
                         int32_t out_x, int32_t out_y) {
    PageGeometry g{};
    g.media_width = g.area_width = out_x;
    g.media_height = g.area_height = out_y;
    g.pixels_x = out_x;
    g.pixels_y = out_y;
    g.dpi = 72;
    std::vector<uint8_t> pdf = page_document_pdf(picture.data(), width, height, g);
    std::string path = folder + "/page.pdf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(pdf.data()),
               static_cast<std::streamsize>(pdf.size()));
    GreyPicture sheet;
    EXPECT_TRUE(pdf_first_image_rgb(path, &sheet));
    EXPECT_EQ(sheet.width, out_x);
    EXPECT_EQ(sheet.height, out_y);
    return sheet;
  }
  std::string folder;
};

uint32_t rgb_at(const GreyPicture &sheet, int32_t x, int32_t y) {
  const uint8_t *p = sheet.grey.data() + (static_cast<size_t>(y) * sheet.width + x) * 3;
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Runs of one colour (grey and coloured, longer and shorter than a deflate match), repeated
// rows and noise: every kind of row the compressor treats differently.
TEST_F(PageDocumentTest, APictureAtItsOwnSizeComesBackPixelForPixel) {
  const int32_t w = 700, h = 40;
  std::vector<uint32_t> picture(static_cast<size_t>(w) * h);
  std::mt19937 random(7);
  for (int32_t y = 0; y < h; y++) {
    for (int32_t x = 0; x < w; x++) {
      uint32_t &c = picture[static_cast<size_t>(y) * w + x];
      if (y < 10)
        c = x < 400 ? 0xFFFFFF : 0x123456;  // long runs
      else if (y < 20)
        c = picture[static_cast<size_t>(9) * w + x];  // repeats of row 9
      else if (y < 30)
        c = (x / 3) % 2 ? 0xAA0000 : 0x00AA00;  // short runs
      else
        c = random() & 0xFFFFFF;  // noise
    }
  }
  GreyPicture sheet = round_trip(picture, w, h, w, h);
  ASSERT_EQ(sheet.grey.size(), static_cast<size_t>(w) * h * 3);
  int wrong = 0;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      wrong += rgb_at(sheet, x, y) != picture[static_cast<size_t>(y) * w + x];
  EXPECT_EQ(wrong, 0);
}

TEST_F(PageDocumentTest, ASmallPictureIsStretchedOverTheWholeArea) {
  // 4 x 2 picture onto 100 x 30 pixels: each column covers 25 pixels, each row 15.
  const std::vector<uint32_t> picture = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                         0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  GreyPicture sheet = round_trip(picture, 4, 2, 100, 30);
  ASSERT_EQ(sheet.grey.size(), 100u * 30 * 3);
  int wrong = 0;
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 100; x++)
      wrong += rgb_at(sheet, x, y) != picture[(y / 15) * 4 + x / 25];
  EXPECT_EQ(wrong, 0);
}

}  // namespace
