// Off-screen images: creating, copying and freeing them, choosing the destination and
// source images, and the size queries.
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_internal.h"

namespace {

// The image a query names: the handle when given, else the destination; -1 after an error.
int32_t image_named(int32_t handle, int32_t passed) {
  if (passed & 1) return resolve_image(handle);
  if (!image_handle_valid(dest_index)) {
    rt_error(ERR_INVALID_HANDLE);
    return -1;
  }
  return dest_index;
}

bool mode_is_valid(int32_t mode) {
  return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13) || mode == 256 ||
         mode == 32;
}

// Frees an image that is not a page; the destination and source fall back to the display.
void image_free_index(int32_t index) {
  if (dest_index == index) dest_index = display_index;
  if (source_index == index) source_index = display_index;
  image_pointers_refresh();
  image_release(index);
}

}  // namespace

int32_t rt_new_image(int32_t width, int32_t height, int32_t mode, int32_t passed) {
  if (rt_error_pending()) return 0;
  // Sizes are 16-bit fields: a larger side is an argument no image can have.
  if (width < 1 || height < 1 || width > 65535 || height > 65535) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  bool mode_given = passed & 1;
  if (mode_given && !mode_is_valid(mode)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  if (!mode_given) {
    if (!image_handle_valid(dest_index)) {
      rt_error(ERR_INVALID_HANDLE);
      return 0;
    }
    mode = dest_image->mode;
  }
  int32_t index = image_create(width, height, mode);
  if (!index) return -1;
  if (!mode_given) {
    // The table may have moved while the slot was made: fetch both records now.
    Image &image = image_table[index];
    const Image &from = *dest_image;
    if (image.palette && from.palette)
      std::memcpy(image.palette, from.palette, 256 * sizeof(uint32_t));
    image.fore_colour = from.fore_colour;
    image.back_colour = from.back_colour;
    image.draw_colour = from.fore_colour;
    image.clear_colour = from.clear_colour;
    image.blend_off = from.blend_off;
    image.text_paint_mode = from.text_paint_mode;
    rt_set_font(from.font_id, -index, 1);
  }
  return -index;
}

int32_t rt_copy_image(int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t from = image_named(handle, passed);
  if (from < 0) return 0;
  // Buffers first: a failed allocation then leaves no slot behind.
  const Image &source = image_table[from];
  size_t bytes = static_cast<size_t>(source.size_x) * source.size_y * source.pixel_bytes;
  void *pixels = std::malloc(bytes ? bytes : 1);
  uint32_t *palette = nullptr;
  if (source.palette) palette = static_cast<uint32_t *>(std::malloc(256 * sizeof(uint32_t)));
  if (!pixels || (source.palette && !palette)) {
    std::free(pixels);
    std::free(palette);
    return -1;
  }
  int32_t index = image_slot_alloc();
  if (!index) {
    std::free(pixels);
    std::free(palette);
    return -1;
  }
  // The slot may have grown the table: the source record is fetched again.
  const Image &s = image_table[from];
  Image &copy = image_table[index];
  std::memcpy(static_cast<void *>(&copy), &s, sizeof(Image));
  std::memcpy(pixels, s.pixels, bytes);
  if (palette) std::memcpy(palette, s.palette, 256 * sizeof(uint32_t));
  copy.pixels = pixels;
  copy.palette = palette;
  copy.owner_flags = IMAGE_OWNS_PIXELS | (palette ? IMAGE_OWNS_PALETTE : 0);
  // The copy's memory is its own: it starts without the original's memory-block guard and
  // is never the console.
  copy.lock_block = nullptr;
  copy.lock_serial = 0;
  copy.is_console = 0;
  copy.in_use = 1;
  return -index;
}

void rt_free_image(int32_t handle, int32_t passed) {
  if (rt_error_pending()) return;
  if ((passed & 1) && handle >= 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  int32_t index = resolve_image_or_dest(handle, passed);
  if (index < 0) return;
  if (image_table[index].owner_flags & IMAGE_IS_PAGE) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  image_free_index(index);
}

void images_free_all() {
  for (int32_t i = 2; i < image_count; i++)
    if (image_table[i].in_use && !(image_table[i].owner_flags & IMAGE_IS_PAGE)) image_free_index(i);
}

// ---- current images ----------------------------------------------------------------------

void rt_set_dest(int32_t handle) {
  if (rt_error_pending()) return;
  int32_t index = resolve_image(handle);
  if (index < 0) return;
  dest_index = index;
  image_pointers_refresh();
}

void rt_set_source(int32_t handle) {
  if (rt_error_pending()) return;
  int32_t index = resolve_image(handle);
  if (index < 0) return;
  source_index = index;
  image_pointers_refresh();
}

int32_t rt_dest() { return rt_error_pending() ? 0 : -dest_index; }
int32_t rt_source() { return rt_error_pending() ? 0 : -source_index; }
int32_t rt_display() { return rt_error_pending() ? 0 : -display_index; }

// ---- queries -----------------------------------------------------------------------------

int32_t rt_image_width(int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t index = image_named(handle, passed);
  return index < 0 ? 0 : image_table[index].size_x;
}

int32_t rt_image_height(int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t index = image_named(handle, passed);
  return index < 0 ? 0 : image_table[index].size_y;
}

int32_t rt_pixel_size(int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t index = image_named(handle, passed);
  if (index < 0) return 0;
  int32_t mode = image_table[index].mode;
  return mode == 0 ? 0 : mode == 32 ? 4 : 1;
}

int32_t rt_font(int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t index = image_named(handle, passed);
  return index < 0 ? 0 : image_table[index].font_id;
}
