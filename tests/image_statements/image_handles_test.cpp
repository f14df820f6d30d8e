// Off-screen images: new, copy, free, the current images, size queries and fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_internal.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_text.h"

namespace {

// Fixture that saves the runtime hooks when it is built and puts them back in TearDown, so a test
// that swaps image_lock_free leaves no trace; TearDown also clears any pending error a test left
// unchecked.
class ImageHandles : public RuntimeTest {
 protected:
  RuntimeHooks saved_hooks = runtime_hooks;  // a test may replace an entry
  void TearDown() override {
    runtime_hooks = saved_hooks;
    pending_error = 0;
  }
  // Reads the pending error code; 0 means no error was raised.
  static uint32_t error() { return pending_error.load(); }
};

TEST_F(ImageHandles, NewImageWithoutModeTakesTheTextScreensLook) {
  rt_color(14, 1, 0, 3);
  // Image handles are negative table indexes: image_table[-h] is the image, and every image made
  // here is expected below -1. With mode 0 the new image copies the destination text screen,
  // including the colours set by the COLOR call above.
  int32_t h = rt_new_image(80, 25, 0, 0);
  ASSERT_LT(h, -1);
  const Image &image = image_table[-h];
  EXPECT_TRUE(image.is_text);
  EXPECT_EQ(image.size_x, 80);
  EXPECT_EQ(image.size_y, 25);
  EXPECT_EQ(image.fore_colour, 14u);
  EXPECT_EQ(image.back_colour, 1u);
  EXPECT_EQ(image.font_id, 16);
  EXPECT_FALSE(image.owner_flags & IMAGE_IS_PAGE);
  // A text image reports a pixel size of 0.
  EXPECT_EQ(rt_pixel_size(h, 1), 0);
}

TEST_F(ImageHandles, NewImageWithoutModeCopiesPaletteFontAndSwitches) {
  rt_screen(13, 0, 0, 0, 0, 1);
  rt_palette(5, 0x3F0000, 1);
  rt_set_clear_color(3, 0, 2);
  // Mode 0 again, now after SCREEN 13: the image takes the screen's mode, palette, clear colour
  // and font, so entry 5, set to blue 63, reads back as 0xFF0000FF, with the getter supplying the
  // top byte.
  int32_t h = rt_new_image(10, 20, 0, 0);
  ASSERT_LT(h, -1);
  EXPECT_EQ(image_table[-h].mode, 13);
  EXPECT_EQ(rt_palette_color(5, h, 1), 0xFF0000FFu);
  EXPECT_EQ(image_table[-h].clear_colour, 3);
  EXPECT_EQ(image_table[-h].font_id, 8);
  EXPECT_EQ(rt_image_width(h, 1), 10);
  EXPECT_EQ(rt_image_height(h, 1), 20);
}

TEST_F(ImageHandles, NewImageArgumentsAreChecked) {
  struct Case {
    int w, h, mode, passed;
  };
  // Each case is refused: zero width, negative height, modes 3, 14 and 33, and a 70000-pixel-wide
  // 32-bit image. A refusal returns handle 0, raises illegal function call and must not take a
  // table slot.
  for (Case c : {Case{0, 5, 13, 1}, Case{5, -1, 13, 1}, Case{5, 5, 3, 1}, Case{5, 5, 14, 1},
                 Case{5, 5, 33, 1}, Case{70000, 5, 32, 1}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " +
                 std::to_string(c.mode));
    int32_t count = image_count;
    EXPECT_EQ(rt_new_image(c.w, c.h, c.mode, c.passed), 0);
    EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
    EXPECT_EQ(image_count, count);
    pending_error = 0;
  }
  // Accepted modes; the pixel size is 0 for mode 0, 4 for mode 32 and 1 for every other mode
  // listed.
  for (int mode : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 256, 32}) {
    int32_t h = rt_new_image(16, 8, mode, 1);
    EXPECT_LT(h, -1) << mode;
    EXPECT_EQ(rt_pixel_size(h, 1), mode == 0 ? 0 : mode == 32 ? 4 : 1) << mode;
  }
}

// Counts calls of the image_lock_free hook, which the copy test installs.
int lock_frees = 0;
void count_lock_free(Image *image) { ++lock_frees; }

// A copy owns its pixels and palette, is no page, and has no memory-block guard of its own
// (freeing the copy must not close the original's guard).
TEST_F(ImageHandles, CopyOwnsItsBuffersAndStartsWithoutAGuard) {
  rt_screen(12, 0, 0, 0, 0, 1);
  static_cast<uint8_t *>(dest_image->pixels)[123] = 7;
  rt_palette(2, 0x00003F, 1);
  dest_image->lock_serial = 99;
  dest_image->lock_block = dest_image;
  lock_frees = 0;
  runtime_hooks.image_lock_free = count_lock_free;
  // Handle 0 with the flag 0 copies the destination, here page 0 of SCREEN 12, whose first 640 x
  // 480 bytes are compared below.
  int32_t copy = rt_copy_image(0, 0);
  ASSERT_LT(copy, -1);
  Image &c = image_table[-copy];
  Image &page = image_table[page_list[0]];
  EXPECT_NE(c.pixels, page.pixels);
  EXPECT_NE(c.palette, page.palette);
  EXPECT_EQ(std::memcmp(c.pixels, page.pixels, 640 * 480), 0);
  // Entry 2 was set to red 63, which the 6-bit to 8-bit scaling stores as 0xFF0000.
  EXPECT_EQ(c.palette[2], 0xFF0000u);
  EXPECT_EQ(c.owner_flags, IMAGE_OWNS_PIXELS | IMAGE_OWNS_PALETTE);
  EXPECT_EQ(c.lock_serial, 0u);
  EXPECT_EQ(c.lock_block, nullptr);
  // Changing the copy leaves the original alone.
  static_cast<uint8_t *>(c.pixels)[123] = 1;
  c.palette[2] = 0;
  EXPECT_EQ(static_cast<uint8_t *>(page.pixels)[123], 7);
  EXPECT_EQ(page.palette[2], 0xFF0000u);
  rt_free_image(copy, 1);
  // The hook is not called when the copy is freed, since the copy has no guard.
  EXPECT_EQ(lock_frees, 0);
  EXPECT_EQ(page_list[0], dest_index);
  // Clears the guard that was set by hand on the page above.
  page.lock_serial = 0;
  page.lock_block = nullptr;
}

// The copy's slot may make the table grow (and move): the source is read after that.
TEST_F(ImageHandles, CopyWhenTheTableGrows) {
  int32_t source = rt_new_image(40, 30, 13, 1);
  // Each source byte holds its own offset modulo 256, so a misplaced copy shows in the comparison.
  for (int i = 0; i < 40 * 30; i++)
    static_cast<uint8_t *>(image_table[-source].pixels)[i] = uint8_t(i);
  while (image_count < image_capacity) ASSERT_LT(rt_new_image(1, 1, 13, 1), -1);
  // With every slot filled and image_free_top at -1, no freed slot is left, so the copy needs a
  // larger table.
  ASSERT_EQ(image_free_top, -1);
  int32_t capacity = image_capacity;
  int32_t copy = rt_copy_image(source, 1);
  ASSERT_LT(copy, -1);
  EXPECT_GT(image_capacity, capacity);
  // The source is indexed afresh after the growth, as the table may have moved.
  EXPECT_EQ(std::memcmp(image_table[-copy].pixels, image_table[-source].pixels, 40 * 30), 0);
  EXPECT_EQ(image_table[-copy].size_x, 40);
  // Releases the many images made here.
  images_free_all();
}

TEST_F(ImageHandles, FreeingTheDestinationMakesTheDisplayTheDestination) {
  int32_t h = rt_new_image(32, 32, 13, 1);
  rt_set_dest(h);
  rt_set_source(h);
  EXPECT_EQ(rt_dest(), h);
  EXPECT_EQ(rt_source(), h);
  // Handle 0 with the flag 0 names the destination, which is the image h.
  rt_free_image(0, 0);
  ASSERT_EQ(error(), 0u);
  EXPECT_EQ(dest_index, display_index);
  EXPECT_EQ(source_index, display_index);
  EXPECT_FALSE(image_handle_valid(-h));
  // The handle is gone.
  rt_set_dest(h);
  EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE));
}

TEST_F(ImageHandles, FreeRefusesPagesAndNonNegativeHandles) {
  int32_t page0 = -page_list[0];
  // Freeing a page by its handle is refused, as is a positive handle, while an unknown negative
  // handle gives invalid handle instead.
  rt_free_image(page0, 1);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  rt_free_image(0, 0);  // the destination is page 0
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  rt_free_image(3, 1);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  rt_free_image(-5000, 1);
  EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE));
  pending_error = 0;
  // The refused calls left the page in the table.
  EXPECT_TRUE(image_handle_valid(-page0));
}

TEST_F(ImageHandles, FreeAllKeepsThePages) {
  std::vector<int32_t> made;
  for (int i = 0; i < 5; i++) made.push_back(rt_new_image(8, 8, 12, 1));
  rt_set_dest(made[2]);
  // Frees every image made by rt_new_image while the pages stay; the destination, set to one of
  // the freed images, falls back to the display.
  images_free_all();
  for (int32_t h : made) EXPECT_FALSE(image_handle_valid(-h));
  // Slots of page_list that hold 0 have no page.
  for (int i = 0; i < page_count; i++)
    if (page_list[i]) {
      EXPECT_TRUE(image_handle_valid(page_list[i])) << i;
    }
  EXPECT_EQ(dest_index, display_index);
}

TEST_F(ImageHandles, CurrentImagesByPageNumberReportTheirIndex) {
  // Non-negative numbers select pages by number; the current image then reports the negated table
  // index of that page.
  rt_set_dest(1);
  EXPECT_EQ(rt_dest(), -page_list[1]);
  EXPECT_EQ(rt_source(), -page_list[0]);
  EXPECT_EQ(rt_display(), -page_list[0]);
  rt_set_source(3);
  EXPECT_EQ(rt_source(), -page_list[3]);
  // Selecting changes no colour or cursor.
  EXPECT_EQ(dest_image->cur_col, 1);
}

TEST_F(ImageHandles, QueriesOfABadHandleRaise258) {
  // Each query returns 0 and raises invalid handle for a handle with no image.
  for (auto query : {rt_image_width, rt_image_height, rt_pixel_size, rt_font}) {
    EXPECT_EQ(query(-9999, 1), 0);
    EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE));
    pending_error = 0;
  }
  // Handle 0 with the flag 0 queries the destination, the 80 x 25 text screen, in character cells.
  EXPECT_EQ(rt_image_width(0, 0), 80);
  EXPECT_EQ(rt_image_height(0, 0), 25);
}

TEST_F(ImageHandles, SetFontOnTheTextScreenChangesEveryPage) {
  rt_locate(5, 10, 0, 0, 0, 3);
  // On the text screen the font goes to every page in page_list, while the cursor set by the
  // LOCATE above stays.
  rt_set_font(8, 0, 0);
  ASSERT_EQ(error(), 0u);
  for (int i = 0; i < page_count; i++) EXPECT_EQ(image_table[page_list[i]].font_id, 8) << i;
  EXPECT_EQ(dest_image->cur_row, 5);  // nothing else changes
  EXPECT_EQ(dest_image->cur_col, 10);
  EXPECT_EQ(rt_font(0, 0), 8);
}

TEST_F(ImageHandles, SetFontOnAnImageResetsItsCursor) {
  int32_t h = rt_new_image(320, 200, 32, 1);
  rt_set_dest(h);
  rt_locate(3, 3, 0, 0, 0, 3);
  // On an image the cursor goes back to row 1 and the text area is recomputed from the font
  // height: 200 / 8 - 1 gives a text_bottom of 24.
  rt_set_font(8, h, 1);
  ASSERT_EQ(error(), 0u);
  EXPECT_EQ(image_table[-h].font_id, 8);
  EXPECT_EQ(image_table[-h].cur_row, 1);
  EXPECT_EQ(image_table[-h].text_bottom, 200 / 8 - 1);
}

TEST_F(ImageHandles, FontIdsAreChecked) {
  // rt_set_font refuses each of these ids with invalid handle.
  for (int font : {0, 7, 10, 18, 31, 32, 48, 49, -1}) {
    rt_set_font(font, 0, 0);
    EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE)) << font;
    pending_error = 0;
  }
  EXPECT_EQ(rt_font_width(8, 1), 8);
  EXPECT_EQ(rt_font_height(14, 1), 14);
  EXPECT_EQ(rt_font_height(16, 1), 16);
  EXPECT_EQ(rt_font_height(0, 0), 16);  // the destination's font
  // The size queries return 0 and raise invalid handle for each of these ids.
  for (int font : {9, 15, 17, 0, 33}) {
    EXPECT_EQ(rt_font_width(font, 1), 0);
    EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE)) << font;
    pending_error = 0;
  }
}

TEST_F(ImageHandles, TextImagesTakeOnlyMonospaceFonts) {
  // Fills slot 40 of the font tables with a face pointer, height 20, width 0 and no flags.
  void *face = reinterpret_cast<void *>(1);
  font_face[40] = face;
  font_height[40] = 20;
  font_width[40] = 0;
  font_flags[40] = 0;
  // The text screen refuses this font with illegal function call; the 32-bit image below takes it.
  rt_set_font(40, 0, 0);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  int32_t h = rt_new_image(100, 100, 32, 1);
  rt_set_font(40, h, 1);
  EXPECT_EQ(error(), 0u);
  EXPECT_EQ(image_table[-h].font_id, 40);
  EXPECT_EQ(rt_font_height(40, 1), 20);
  // Empties slot 40 again so later tests do not find the font.
  font_face[40] = nullptr;
  font_height[40] = 0;
}

}  // namespace
