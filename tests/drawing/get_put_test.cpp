// Graphics GET and PUT: the array layout in every depth, round trips, the five actions,
// transparent colours, outside colours, clipping, and arrays and headers that do not fit.
#include <cstring>

#include "tests/drawing/drawing_fixture.h"

namespace {

using GetPutTest = DrawingTest;

ArrayDescriptor *integers(int32_t count) { return rt_dim(0, count - 1, 2, 0, 0); }

uint16_t field(ArrayDescriptor *a, int i) {
  uint16_t v;
  std::memcpy(&v, a->elements + 2 * i, 2);
  return v;
}
void set_field(ArrayDescriptor *a, int i, uint16_t v) { std::memcpy(a->elements + 2 * i, &v, 2); }

struct Depth {
  int32_t mode;
  uint16_t width_field;  // for 5 pixels
  int32_t row_bytes;     // for 5 pixels
};

const Depth DEPTHS[] = {
    {2, 5, 1}, {1, 10, 2}, {12, 5, 4}, {13, 40, 5}, {32, 5, 20},
};

void select(int32_t mode) {
  if (mode == 32) {
    int32_t index = image_create(64, 48, 32);
    dest_index = source_index = index;
    image_pointers_refresh();
  } else {
    rt_screen(mode, 0, 0, 0, 0, 1);
  }
}

TEST_F(GetPutTest, LayoutAndRoundTripInEveryDepth) {
  for (const Depth &f : DEPTHS) {
    SCOPED_TRACE(f.mode);
    select(f.mode);
    Image *d = dest_image;
    // A picture of every colour the depth holds.
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++)
        image_pixel_put(d, 10 + x, 20 + y,
                        f.mode == 32 ? 0xFF000000u | (x * 0x10203u + y * 0x50000u)
                                     : static_cast<uint32_t>(x + 5 * y));
    ArrayDescriptor *a = integers(100);
    rt_get_image(10, 20, 14, 22, a, 0, 0, 0);
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(field(a, 0), f.width_field);
    EXPECT_EQ(field(a, 1), 3);
    // The bytes after the rows are left alone.
    EXPECT_EQ(a->elements[4 + 3 * f.row_bytes], 0);
    std::vector<uint32_t> before;
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) before.push_back(pixel(10 + x, 20 + y));
    rt_put_image(30, 5, a, 0, 1, 0, 0);  // PSET elsewhere
    ASSERT_EQ(take_error(), 0);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++)
        EXPECT_EQ(pixel(30 + x, 5 + y), before[y * 5 + x]) << x << "," << y;
    // XOR twice gives the picture back.
    rt_put_image(30, 5, a, 0, 0, 0, 0);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++)
        EXPECT_EQ(pixel(30 + x, 5 + y), d->pixel_bytes == 4 ? 0xFF000000u : 0u);
    rt_put_image(30, 5, a, 0, 5, 0, 0);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) EXPECT_EQ(pixel(30 + x, 5 + y), before[y * 5 + x]);
  }
}

TEST_F(GetPutTest, TheFourBitLayoutIsFourPlanesARow) {
  screen(12);
  const uint32_t row[9] = {1, 2, 4, 8, 15, 0, 3, 12, 9};
  for (int x = 0; x < 9; x++) image_pixel_put(dest_image, x, 0, row[x]);
  ArrayDescriptor *a = integers(20);
  rt_get_image(0, 0, 8, 0, a, 0, 0, 0);
  ASSERT_EQ(take_error(), 0);
  // Two bytes a plane (9 pixels); plane 1, 2, 4, 8; bit 7 is the leftmost pixel.
  const uint8_t expected[8] = {0x8A, 0x80, 0x4A, 0x00, 0x29, 0x00, 0x19, 0x80};
  for (int i = 0; i < 8; i++) EXPECT_EQ(a->elements[4 + i], expected[i]) << i;
}

struct ActionCase {
  int32_t action;
  uint32_t result;  // destination 12 (1100), array pixel 10 (1010) in SCREEN 12
};

const ActionCase ACTIONS[] = {{0, 6}, {1, 10}, {2, 5}, {3, 8}, {4, 14}, {5, 6}};

TEST_F(GetPutTest, TheFiveActionsOnPalettePixels) {
  screen(12);
  image_pixel_put(dest_image, 0, 0, 10);
  ArrayDescriptor *a = integers(10);
  rt_get_image(0, 0, 0, 0, a, 0, 0, 0);
  for (const ActionCase &c : ACTIONS) {
    image_pixel_put(dest_image, 5, 5, 12);
    rt_put_image(5, 5, a, 0, c.action, 0, 0);
    EXPECT_EQ(pixel(5, 5), c.result) << c.action;
  }
  for (int32_t action : {-1, 6, 100}) {
    rt_put_image(5, 5, a, 0, action, 0, 0);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL) << action;
  }
}

TEST_F(GetPutTest, ThirtyTwoBitActionsKeepTheAlphaOfTheLogicalOnes) {
  image(4, 4, 32);
  set_pixel32(0, 0, 0x80FF00F0);
  ArrayDescriptor *a = integers(10);
  rt_get_image(0, 0, 0, 0, a, 0, 0, 0);
  struct {
    int32_t action;
    uint32_t old, result;
  } cases[] = {
      {0, 0xFF0F0F0F, 0xFFF00FFF},  // XOR of red, green, blue
      {3, 0xFF0F0F0F, 0xFF0F0000},  // AND
      {4, 0xFF0F0F0F, 0xFFFF0FFF},  // OR
      {1, 0xFF000000, 0xFF7F0078},  // PSET blends the half-alpha pixel
      {2, 0xFF000000, 0xFF007F07},  // PRESET: red, green and blue inverted, then blended
  };
  for (auto &c : cases) {
    set_pixel32(2, 2, c.old);
    rt_put_image(2, 2, a, 0, c.action, 0, 0);
    EXPECT_EQ(pixel(2, 2), c.result) << std::hex << c.action;
  }
}

TEST_F(GetPutTest, TransparentOutsideAndClipped) {
  screen(13);
  draw_picture({"#23", "4.5", "678"});  // ('#' is 1, '.' is 0)
  ArrayDescriptor *a = integers(20);
  rt_get_image(0, 0, 2, 2, a, 0, 0, 0);
  image_fill_plain(dest_image, 10, 10, 12, 12, 9);
  rt_put_image(10, 10, a, 0, 1, 0, 4);  // colour 0 is transparent
  EXPECT_EQ(joined(picture(10, 10, 3, 3)), joined({"#23", "495", "678"}));
  // GET beyond the image with an outside colour reads that colour there.
  rt_get_image(-1, -1, 1, 0, a, 0, 7, 4);
  ASSERT_EQ(take_error(), 0);
  rt_put_image(20, 20, a, 0, 1, 0, 0);
  EXPECT_EQ(joined(picture(20, 20, 3, 2)), joined({"777", "7#2"}));
  // Without the outside colour: error 5.
  rt_get_image(-1, -1, 1, 0, a, 0, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  // PUT past the edge: error 5 without clipping, the visible part with it.
  rt_get_image(0, 0, 2, 2, a, 0, 0, 0);
  rt_put_image(318, 198, a, 0, 1, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(pixel(318, 198), 0u);
  rt_put_image(318, 198, a, 0, 1, 0, 2);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(joined(picture(318, 198, 2, 2)), joined({"#2", "4."}));
  rt_put_image(-1e30f, 1e30f, a, 0, 1, 0, 2);  // far away: nothing
  EXPECT_EQ(take_error(), 0);
  // The viewport clips as well.
  rt_view(50, 50, 51, 51, 0, 0, 1 | 2);
  rt_put_image(49, 49, a, 0, 1, 0, 2);
  EXPECT_EQ(joined(picture(49, 49, 3, 3)), joined({"...", "..5", ".78"}));
}

TEST_F(GetPutTest, ArraysAndHeadersThatDoNotFit) {
  screen(13);
  ArrayDescriptor *small = integers(5);      // 10 bytes: 4 of header, 6 of pixels
  rt_get_image(0, 0, 2, 1, small, 0, 0, 0);  // 3 x 2 = 6 bytes: fits exactly
  EXPECT_EQ(take_error(), 0);
  rt_get_image(0, 0, 2, 2, small, 0, 0, 0);  // 9 bytes: too many
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_get_image(0, 0, 1, 1, small, 3, 0, 0);  // from element 3 only 4 bytes remain
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_get_image(0, 0, 0, 0, small, 5, 0, 0);  // past the array
  EXPECT_EQ(take_error(), ERR_SUBSCRIPT_OUT_OF_RANGE);

  // A PUT header that claims more rows or wider rows than the array holds: error 5 and
  // nothing drawn.
  ArrayDescriptor *a = integers(8);
  struct {
    uint16_t width, height;
  } bad[] = {{65528, 65535}, {8 * 13, 1}, {16, 7}, {12, 1}};
  for (auto &h : bad) {
    set_field(a, 0, h.width);
    set_field(a, 1, h.height);
    rt_put_image(0, 0, a, 0, 1, 0, 2);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL) << h.width << "x" << h.height;
  }
  EXPECT_EQ(lit_pixels(), 0);
  ArrayDescriptor *header_only = integers(1);  // 2 bytes: not even a header
  rt_put_image(0, 0, header_only, 0, 1, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);

  // 2-bit widths must be even.
  screen(1);
  set_field(a, 0, 3);
  set_field(a, 1, 1);
  rt_put_image(0, 0, a, 0, 1, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(get_array_bytes(2, 32767, 1), 4 + 8192);
  EXPECT_EQ(get_array_bytes(2, 32768, 1), -1);
}

TEST_F(GetPutTest, WidthsTheWidthFieldCannotHoldAreRefused) {
  // An 8-bit image 9000 pixels wide: the field holds pixels x 8, at most 8191 pixels.
  image(9000, 2, 256);
  ArrayDescriptor *big = integers(20000);
  rt_get_image(0, 0, 8191, 0, big, 0, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_get_image(0, 0, 8190, 0, big, 0, 0, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(field(big, 0), 8191 * 8);
  // A 32-bit GET whose byte count passes 2^32: computed in 64 bits, refused by size.
  EXPECT_EQ(get_array_bytes(32, 65535, 65535), 4 + 4ll * 65535 * 65535);
  EXPECT_EQ(get_array_bytes(32, 65535, 65536), -1);
  image(40, 40, 32);
  rt_get_image(-1e9f, -1e9f, 1e9f, 1e9f, big, 0, 0, 4);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
}

TEST_F(GetPutTest, TextImagesAreRefused) {
  ArrayDescriptor *a = integers(10);
  rt_get_image(0, 0, 1, 1, a, 0, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_put_image(0, 0, a, 0, 1, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
}

}  // namespace
