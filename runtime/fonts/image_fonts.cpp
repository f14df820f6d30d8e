// Fonts of images: giving an image a built-in or loaded font, and the size of a font.
#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/fonts/fonts.h"
#include "runtime/screen/screen.h"

namespace {

bool font_is_loaded(int32_t font) {
  return font >= 32 && font <= last_font_id && font_face && font_face[font];
}

// The font a size query names: the given id (8, 14, 16 or a loaded font) or the
// destination's font; -1 after an error.
int32_t font_named(int32_t font, int32_t passed) {
  if (!(passed & 1)) {
    if (!image_handle_valid(dest_index)) {
      rt_error(ERR_INVALID_HANDLE);
      return -1;
    }
    return dest_image->font_id;
  }
  if (font == 8 || font == 14 || font == 16 || font_is_loaded(font)) return font;
  rt_error(ERR_INVALID_HANDLE);
  return -1;
}

}  // namespace

void rt_set_font(int32_t font, int32_t handle, int32_t passed) {
  if (rt_error_pending()) return;
  if (!font_is_builtin(font) && !font_is_loaded(font)) {
    rt_error(ERR_INVALID_HANDLE);
    return;
  }
  int32_t index = resolve_image_or_dest(handle, passed);
  if (index < 0) return;
  Image &image = image_table[index];
  if (image.is_text && !(font_flags[font] & FONT_MONOSPACE)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  // A text image shows a loaded font through its table of rendered cells, made now on the
  // program thread (the composer never calls the font engine).
  if (image.is_text && !font_cells_prepare(font)) {
    rt_error(ERR_OUT_OF_MEMORY);
    return;
  }
  if (image.is_text && (image.owner_flags & IMAGE_IS_PAGE)) {
    // The text screen shows every page in one font: all pages change together, and the
    // composer, which reads the font of the page it shows, waits meanwhile.
    int32_t paused = display_pause_begin();
    for (int32_t page = 0; page < page_count; page++)
      if (page_list[page] && image_handle_valid(page_list[page]))
        image_table[page_list[page]].font_id = font;
    prev_frame_valid.store(0);
    display_pause_end(paused);
    return;
  }
  image_set_font(font, index);
}

int32_t rt_font_width(int32_t font, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t id = font_named(font, passed);
  return id < 0 ? 0 : font_width[id];
}

int32_t rt_font_height(int32_t font, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t id = font_named(font, passed);
  return id < 0 ? 0 : font_height[id];
}
