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
  const std::vector<uint32_t> picture = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                         0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  // 4 x 2 onto sheets whose repeated rows end on every kind of run: 100 x 30 (each column
  // covers 25 pixels, each row 15), rows of 261 and 258 bytes after the first, and one
  // pixel wide.
  struct Size {
    int32_t x, y;
  };
  for (Size size : {Size{100, 30}, Size{87, 7}, Size{86, 4}, Size{1, 5}}) {
    SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
    GreyPicture sheet = round_trip(picture, 4, 2, size.x, size.y);
    ASSERT_EQ(sheet.grey.size(), static_cast<size_t>(size.x) * size.y * 3);
    int wrong = 0;
    for (int32_t y = 0; y < size.y; y++) {
      for (int32_t x = 0; x < size.x; x++) {
        // The nearest source pixel: source ranges -0.5 to 3.5 and -0.5 to 1.5 spread over
        // the sheet's first to last pixel.
        const double start = -0.499999;
        double step_x = size.x > 1 ? (3 + 0.499999 - start) / (size.x - 1) : 0;
        double step_y = size.y > 1 ? (1 + 0.499999 - start) / (size.y - 1) : 0;
        auto sx = static_cast<int32_t>(std::nearbyint(start + step_x * x));
        auto sy = static_cast<int32_t>(std::nearbyint(start + step_y * y));
        wrong += rgb_at(sheet, x, y) != picture[static_cast<size_t>(sy * 4 + sx)];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
