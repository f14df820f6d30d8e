// The image copy: doubling, mirroring along either axis, clipping on both sides, one-pixel
// spans, far corners, palette to 32-bit with opaque entries, transparent colours, blending,
// the ways the rectangles are completed, and the errors.
#include <limits>

#include "tests/drawing/drawing_fixture.h"

namespace {

using ImageCopyTest = DrawingTest;

constexpr int32_t D1 = 1, D2 = 4, SRC = 8, DST = 32, S1 = 64, S2 = 256;

// An 8-bit image whose pixel (x, y) holds (x + 7y) mod 251 + 1.
int32_t numbered(int32_t w, int32_t h) {
  int32_t index = image_create(w, h, 256);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      image_pixel_put(&image_table[index], x, y, static_cast<uint32_t>((x + 7 * y) % 251 + 1));
  return index;
}
uint32_t at(int32_t index, int32_t x, int32_t y) {
  return image_pixel_get(&image_table[index], x, y);
}

void copy(int32_t src, int32_t dst, double dx1, double dy1, double dx2, double dy2, double sx1,
          double sy1, double sx2, double sy2, int32_t passed) {
  rt_image_copy_rect(dx1, dy1, dx2, dy2, -src, -dst, sx1, sy1, sx2, sy2, passed | SRC | DST);
}

TEST_F(ImageCopyTest, WholeImageOntoTwiceItsSizeDoublesEveryPixel) {
  int32_t src = numbered(320, 200), dst = image_create(640, 400, 256);
  copy(src, dst, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(take_error(), 0);
  for (int y = 0; y < 400; y++)
    for (int x = 0; x < 640; x++) ASSERT_EQ(at(dst, x, y), at(src, x / 2, y / 2)) << x << "," << y;
}

TEST_F(ImageCopyTest, MirroringAlongEitherAxis) {
  int32_t src = numbered(4, 3);
  int32_t dst = image_create(8, 6, 256);
  // Destination corners right to left: mirrored across; unscaled.
  copy(src, dst, 3, 0, 0, 2, 0, 0, 3, 2, D1 | D2 | S1 | S2);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(at(dst, x, y), at(src, 3 - x, y));
  // Source corners bottom to top: mirrored upside down, and scaled twice.
  copy(src, dst, 0, 0, 7, 5, 0, 2, 3, 0, D1 | D2 | S1 | S2);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(at(dst, x, y), at(src, x / 2, 2 - y / 2)) << x << "," << y;
  // Both: a half turn.
  copy(src, dst, 3, 2, 0, 0, 0, 0, 0, 0, D1 | D2);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(at(dst, x, y), at(src, 3 - x, 2 - y));
  EXPECT_EQ(take_error(), 0);
}

TEST_F(ImageCopyTest, UnscaledCopiesAreClippedOnBothSides) {
  int32_t src = numbered(6, 4), dst = image_create(5, 5, 256);
  // The whole source at (-2, -1): the destination starts with source pixel (2, 1).
  copy(src, dst, -2, -1, 0, 0, 0, 0, 0, 0, D1);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(at(dst, x, y), at(src, x + 2, y + 1));
  EXPECT_EQ(at(dst, 4, 0), 0u);
  EXPECT_EQ(at(dst, 0, 3), 0u);
  // A source rectangle reaching past the source: those pixels are not written.
  image_fill_plain(&image_table[dst], 0, 0, 4, 4, 0);
  copy(src, dst, 0, 0, 0, 0, 4, 2, 7, 5, D1 | S1 | S2);
  EXPECT_EQ(at(dst, 0, 0), at(src, 4, 2));
  EXPECT_EQ(at(dst, 1, 1), at(src, 5, 3));
  EXPECT_EQ(at(dst, 2, 0), 0u);
  EXPECT_EQ(at(dst, 0, 2), 0u);
  // Mirrored and clipped at the left: the pixels go from the far side of the source.
  image_fill_plain(&image_table[dst], 0, 0, 4, 4, 0);
  copy(src, dst, 2, 0, -3, 0, 0, 0, 5, 0, D1 | D2 | S1 | S2);
  for (int x = 0; x <= 2; x++) EXPECT_EQ(at(dst, x, 0), at(src, 5 - (x + 3), 0)) << x;
  EXPECT_EQ(take_error(), 0);
}

TEST_F(ImageCopyTest, OnePixelSpansAndFarCornersFinish) {
  int32_t src = numbered(10, 10), dst = image_create(20, 20, 256);
  // The whole source into one pixel: the first source pixel, no division by zero.
  copy(src, dst, 5, 5, 5, 5, 0, 0, 0, 0, D1 | D2);
  EXPECT_EQ(at(dst, 5, 5), at(src, 0, 0));
  EXPECT_EQ(at(dst, 6, 5), 0u);
  // A one-pixel-wide column: every row samples the first source column.
  copy(src, dst, 8, 0, 8, 19, 0, 0, 0, 0, D1 | D2);
  for (int y = 0; y < 20; y++) EXPECT_EQ(at(dst, 8, y), at(src, 0, y / 2)) << y;
  // Corners two billion pixels apart: only the 400 destination pixels are visited; the
  // screen lies in the middle of the source.
  copy(src, dst, -1e9, -1e9, 1e9, 1e9, 0, 0, 0, 0, D1 | D2);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) {
      uint32_t v = at(dst, x, y);
      EXPECT_TRUE(v == at(src, 4, 4) || v == at(src, 5, 4) || v == at(src, 4, 5) ||
                  v == at(src, 5, 5))
          << v;
    }
  // Corners of any value: held far away, nothing written, no error.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  image_fill_plain(&image_table[dst], 0, 0, 19, 19, 0);
  for (double v : {nan, inf, -inf, 1e300, -1e300}) copy(src, dst, v, v, v, 3, 0, 0, 0, 0, D1 | D2);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(ImageCopyTest, PaletteToThirtyTwoBitStoresOpaqueEntriesAndSkipsTheClearColour) {
  int32_t src = image_create(4, 1, 256), dst = image_create(4, 1, 32);
  Image *s = &image_table[src];
  s->palette[1] = 0x00112233;  // an entry with alpha 0, as PALETTE writes them
  s->palette[2] = 0x80445566;
  for (int x = 0; x < 4; x++) image_pixel_put(s, x, 0, static_cast<uint32_t>(x));
  image_fill_plain(&image_table[dst], 0, 0, 3, 0, 0xFF0000FF);
  s->clear_colour = 0;
  copy(src, dst, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(at(dst, 0, 0), 0xFF0000FFu);  // colour 0 is transparent: left alone
  EXPECT_EQ(at(dst, 1, 0), 0xFF112233u);
  EXPECT_EQ(at(dst, 2, 0), 0xFF445566u);
  EXPECT_EQ(at(dst, 3, 0), s->palette[3] | 0xFF000000u);
  // Palette to palette: the clear colour is skipped too; values are masked to the
  // destination's depth.
  int32_t four = image_create(4, 1, 256);
  Image *f = &image_table[four];
  f->colour_mask = 15;
  image_fill_plain(f, 0, 0, 3, 0, 9);
  image_pixel_put(s, 3, 0, 0x3A);
  copy(src, four, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(static_cast<uint8_t *>(f->pixels)[0], 9);
  EXPECT_EQ(static_cast<uint8_t *>(f->pixels)[2], 2);
  EXPECT_EQ(static_cast<uint8_t *>(f->pixels)[3], 0x0A);
}

TEST_F(ImageCopyTest, ThirtyTwoBitCopiesBlendWhenBothImagesBlend) {
  int32_t src = image_create(3, 1, 32), dst = image_create(3, 1, 32);
  uint32_t *sp = static_cast<uint32_t *>(image_table[src].pixels);
  sp[0] = 0x00FFFFFF;  // alpha 0
  sp[1] = 0x80FF0000;  // half
  sp[2] = 0xFF00FF00;  // opaque
  image_fill_plain(&image_table[dst], 0, 0, 2, 0, 0xFF000000);
  copy(src, dst, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(at(dst, 0, 0), 0xFF000000u);
  EXPECT_EQ(at(dst, 1, 0), 0xFF7F0000u);
  EXPECT_EQ(at(dst, 2, 0), 0xFF00FF00u);
  image_table[dst].blend_off = 1;  // one side not blending: stored as they are
  copy(src, dst, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(at(dst, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(at(dst, 1, 0), 0x80FF0000u);
}

TEST_F(ImageCopyTest, CompletingTheRectangles) {
  int32_t src = numbered(6, 6), dst = image_create(12, 12, 256);
  // Both destination corners and the first source corner: the source takes the size.
  copy(src, dst, 1, 1, 3, 2, 2, 3, 0, 0, D1 | D2 | S1);
  EXPECT_EQ(at(dst, 1, 1), at(src, 2, 3));
  EXPECT_EQ(at(dst, 3, 2), at(src, 4, 4));
  // Both source corners and the first destination corner: the destination takes it.
  image_fill_plain(&image_table[dst], 0, 0, 11, 11, 0);
  copy(src, dst, 5, 5, 0, 0, 1, 1, 2, 2, D1 | S1 | S2);
  EXPECT_EQ(at(dst, 5, 5), at(src, 1, 1));
  EXPECT_EQ(at(dst, 6, 6), at(src, 2, 2));
  EXPECT_EQ(at(dst, 7, 7), 0u);
  // Both source corners and no destination corner: scaled over the whole destination.
  copy(src, dst, 0, 0, 0, 0, 0, 0, 2, 2, S1 | S2);
  EXPECT_EQ(at(dst, 0, 0), at(src, 0, 0));
  EXPECT_EQ(at(dst, 11, 11), at(src, 2, 2));
  EXPECT_EQ(at(dst, 5, 5), at(src, 1, 1));
  // Default images: without handles the source and destination images are used.
  source_index = src;
  dest_index = dst;
  image_pointers_refresh();
  rt_image_copy_rect(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D1);
  EXPECT_EQ(at(dst, 5, 5), at(src, 5, 5));
  EXPECT_EQ(take_error(), 0);
  // Under a WINDOW the destination corners are world points.
  dest_index = dst;
  image_pointers_refresh();
  rt_window(0, 0, 1, 1, 1 | 2);  // 0..1 covers the 12 pixels
  image_fill_plain(&image_table[dst], 0, 0, 11, 11, 0);
  copy(src, dst, 0.5, 0.5, 0, 0, 0, 0, 0, 0, D1);
  EXPECT_EQ(at(dst, 6, 6), at(src, 0, 0));  // 0.5 x 11 = 5.5, ties to even: 6
}

TEST_F(ImageCopyTest, Errors) {
  int32_t pal = numbered(4, 4), wide = image_create(4, 4, 32);
  struct {
    int32_t src, dst, passed, error;
  } cases[] = {
      {wide, pal, 0, ERR_ILLEGAL_FUNCTION_CALL},  // 32-bit onto palette
      {pal, pal, 0, ERR_ILLEGAL_FUNCTION_CALL},   // the same image
      {pal, 5000, 0, ERR_INVALID_HANDLE},
      {5000, pal, 0, ERR_INVALID_HANDLE},
      {pal, wide, S1, ERR_ILLEGAL_FUNCTION_CALL},  // first source corner alone
      {pal, wide, D1 | S1, ERR_ILLEGAL_FUNCTION_CALL},
      {pal, wide, D2, ERR_ILLEGAL_FUNCTION_CALL},  // second corner without the first
  };
  for (auto &c : cases) {
    copy(c.src, c.dst, 0, 0, 1, 1, 0, 0, 1, 1, c.passed);
    EXPECT_EQ(take_error(), c.error) << c.src << " " << c.dst << " " << c.passed;
  }
  // The start-up text screen (page 0) on either side.
  rt_image_copy_rect(0, 0, 0, 0, -pal, 0, 0, 0, 0, 0, SRC | DST);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_image_copy_rect(0, 0, 0, 0, 0, -pal, 0, 0, 0, 0, SRC | DST);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
}

}  // namespace
