// PALETTE, PALETTE USING and the palette entries of images.
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"

namespace {

// A 6-bit VGA component widened to 8 bits: 0, 4, 8, ..., 60, 65, ..., 255.
uint32_t widen6(uint32_t v) { return 4 * v + v / 16; }

// The entry and value PALETTE attribute, colour writes on an image of this mode, or
// false when the mode takes no PALETTE or an argument is out of its range.
bool palette_entry_for(int32_t mode, int32_t attribute, int32_t colour, int32_t *entry,
                       uint32_t *value) {
  auto in = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
  // The VGA form: blue x 65536 + green x 256 + red, each 0 to 63.
  auto vga = [&](int32_t highest_attribute) {
    if (highest_attribute >= 0 && !in(attribute, 0, highest_attribute)) return false;
    if (colour < 0 || (static_cast<uint32_t>(colour) & ~0x3F3F3Fu)) return false;
    uint32_t c = static_cast<uint32_t>(colour);
    uint32_t red = widen6(c & 0x3F), green = widen6((c >> 8) & 0x3F),
             blue = widen6((c >> 16) & 0x3F);
    // Any attribute is taken modulo 256 (AND 255, so negative ones stay inside).
    *entry = highest_attribute < 0 ? (attribute & 255) : attribute;
    *value = (red << 16) | (green << 8) | blue;
    return true;
  };
  switch (mode) {
    case 13:
    case 256: return vga(-1);
    case 12: return vga(15);
    case 11: return vga(1);
    case 10:
      if (!in(attribute, 0, 3) || !in(colour, 0, 8)) return false;
      *entry = attribute + 4;
      *value = static_cast<uint32_t>(colour);
      return true;
    case 9:
    case 0:
      if (!in(attribute, 0, 15) || !in(colour, 0, 63)) return false;
      *entry = attribute;
      *value = ega_colours[colour];
      return true;
    case 7:
    case 8:
    case 1:
      if (!in(attribute, 0, 15) || !in(colour, 0, 15)) return false;
      *entry = attribute;
      *value = vga_colours[colour];
      return true;
    case 2:
      if (!in(attribute, 0, 1) || !in(colour, 0, 15)) return false;
      *entry = attribute;
      *value = vga_colours[colour];
      return true;
    default: return false;
  }
}

// The image a palette operation names (passed bit given: the handle; else the fallback
// index); -1 after an error.
int32_t palette_image(int32_t handle, bool given, int32_t fallback) {
  if (given) return resolve_image(handle);
  if (!image_handle_valid(fallback)) {
    rt_error(ERR_INVALID_HANDLE);
    return -1;
  }
  return fallback;
}

}  // namespace

void rt_palette(int32_t attribute, int32_t colour, int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!d) {
    rt_error(ERR_INVALID_HANDLE);
    return;
  }
  if (!passed) {
    image_default_palette(d);
    return;
  }
  int32_t entry;
  uint32_t value;
  if (!d->palette || !palette_entry_for(d->mode, attribute, colour, &entry, &value)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  d->palette[entry] = value;
}

void rt_palette_using(ArrayDescriptor *array, int32_t element_bits) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!d) {
    rt_error(ERR_INVALID_HANDLE);
    return;
  }
  if (!d->palette || d->mode == 32 || !array || !array->elements ||
      (element_bits != 16 && element_bits != 32)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  // Text images take 16 attributes (their colour mask covers whole cells).
  uint32_t count = d->is_text ? 16u : d->colour_mask + 1u;
  int32_t mode = d->mode;
  bool wide_modes = mode == 11 || mode == 12 || mode == 13 || mode == 256;
  if (array->element_count < count || (element_bits == 16 && wide_modes)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  auto element = [&](uint32_t a) -> int32_t {
    const uint8_t *at = array->elements + static_cast<size_t>(a) * array->element_step;
    if (element_bits == 16) {
      int16_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  };
  // Every element is checked before the first entry changes: a refused element leaves the
  // palette as it was.
  int32_t entry;
  uint32_t value;
  for (uint32_t a = 0; a < count; a++) {
    int32_t v = element(a);
    if (v == -1) continue;
    if (v < -1 || !palette_entry_for(mode, static_cast<int32_t>(a), v, &entry, &value)) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
    }
  }
  for (uint32_t a = 0; a < count; a++) {
    int32_t v = element(a);
    if (v != -1 && palette_entry_for(mode, static_cast<int32_t>(a), v, &entry, &value))
      d->palette[entry] = value;
  }
}

uint32_t rt_palette_color(int32_t index, int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  int32_t image = palette_image(handle, passed & 1, dest_index);
  if (image < 0) return 0;
  const Image &p = image_table[image];
  if (index < 0 || index > 255 || !p.palette) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  return p.palette[index] | 0xFF000000u;
}

void rt_set_palette_color(int32_t index, uint32_t colour, int32_t handle, int32_t passed) {
  if (rt_error_pending()) return;
  int32_t image = palette_image(handle, passed & 1, dest_index);
  if (image < 0) return;
  Image &p = image_table[image];
  if (index < 0 || index > 255 || !p.palette) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  p.palette[index] = colour;
}

void rt_copy_palette(int32_t source, int32_t destination, int32_t passed) {
  if (rt_error_pending()) return;
  int32_t from = palette_image(source, passed & 1, source_index);
  if (from < 0) return;
  int32_t to = palette_image(destination, passed & 2, dest_index);
  if (to < 0) return;
  uint32_t *a = image_table[from].palette, *b = image_table[to].palette;
  if (!a || !b) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (a != b) std::memmove(b, a, 256 * sizeof(uint32_t));
}
