// Raw pixel access: the alpha-blending rule of 32-bit images with its lookup tables, pixel
// writes and reads without clipping, and rectangle fills.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"

// Null until blend_tables_build succeeds. It holds 256 alpha rows of 256 by 256 bytes, indexed
// (alpha << 16) + (source << 8) + destination, and each entry is the rounded mix alpha/255 ×
// source + (1 − alpha/255) × destination for one channel.
uint8_t *blend_mix = nullptr;
// A 256 by 256 table, indexed a × 256 + b, giving the combined alpha 255 × (1 − (1 − a/255)(1 −
// b/255)). For example, a = b = 128 gives 255 × (1 − 0.498²) ≈ 192. The formula is symmetric, so
// the order of the two indices does not change the result.
uint8_t *alpha_over = nullptr;

void blend_tables_build() {
  // After a success the tables are built only once. A failed allocation leaves both pointers null,
  // so a later call tries again and the writers keep storing colours unblended.
  if (blend_mix) return;
  auto *mix = static_cast<uint8_t *>(std::malloc(256u * 256u * 256u));
  auto *over = static_cast<uint8_t *>(std::malloc(256u * 256u));
  if (!mix || !over) {
    std::free(mix);
    std::free(over);
    rt_error(ERR_OUT_OF_MEMORY);
    return;
  }
  for (int a = 0; a < 256; a++) {
    float x = static_cast<float>(a) / 255.0f;
    for (int s = 0; s < 256; s++) {
      uint8_t *row = mix + (static_cast<size_t>(a) << 16) + (s << 8);
      for (int d = 0; d < 256; d++)
        row[d] = static_cast<uint8_t>(std::nearbyint(x * s + (1.0f - x) * d));
    }
    for (int b = 0; b < 256; b++) {
      float y = static_cast<float>(b) / 255.0f;
      over[a * 256 + b] =
          static_cast<uint8_t>(std::nearbyint((1.0f - (1.0f - x) * (1.0f - y)) * 255.0f));
    }
  }
  // Both pointers are published only after every entry is filled, so a non-null blend_mix also
  // means alpha_over is ready.
  alpha_over = over;
  blend_mix = mix;
}

// One 32-bit pixel of colour c blended over old.
static inline uint32_t blend_pixel(uint32_t old, uint32_t c) {
  uint32_t a = c >> 24;
  // A fully transparent colour leaves the pixel as it was, and a fully opaque one replaces it,
  // alpha included.
  if (a == 0) return old;
  if (a == 255) return c;
  uint32_t old_a = old >> 24;
  // For alpha near one half, each channel is averaged directly. Masking with 0xFEFEFE drops each
  // low bit so that a sum cannot carry into the next channel: red 0xFF and 0x01 gives (0xFE +
  // 0x00) >> 1 = 0x7F.
  if (a == 127 || a == 128) {
    uint32_t rgb = (((old & 0xFEFEFEu) + (c & 0xFEFEFEu)) >> 1) & 0xFFFFFFu;
    return (static_cast<uint32_t>(alpha_over[a * 256 + old_a]) << 24) | rgb;
  }
  // The general path reads one mix row per alpha and looks up each channel as source × 256 +
  // destination.
  const uint8_t *m = blend_mix + (static_cast<size_t>(a) << 16);
  uint32_t r = m[(((c >> 16) & 0xFF) << 8) + ((old >> 16) & 0xFF)];
  uint32_t g = m[(((c >> 8) & 0xFF) << 8) + ((old >> 8) & 0xFF)];
  uint32_t b = m[((c & 0xFF) << 8) + (old & 0xFF)];
  return (static_cast<uint32_t>(alpha_over[old_a * 256 + a]) << 24) | (r << 16) | (g << 8) | b;
}

void image_pixel_put(Image *image, int32_t x, int32_t y, uint32_t colour) {
  // No bounds check is made here, so the caller must pass coordinates inside the image. A pixel
  // size other than 1 or 4 bytes writes nothing.
  size_t at = static_cast<size_t>(y) * image->size_x + x;
  if (image->pixel_bytes == 1) {
    // Palette images keep only the bits of colour_mask. With a mask of 15, colour 0x1A stores
    // 0x0A.
    static_cast<uint8_t *>(image->pixels)[at] = static_cast<uint8_t>(colour & image->colour_mask);
  } else if (image->pixel_bytes == 4) {
    uint32_t *p = static_cast<uint32_t *>(image->pixels) + at;
    *p = (image->blend_off || !blend_mix) ? colour : blend_pixel(*p, colour);
  }
}

uint32_t image_pixel_get(const Image *image, int32_t x, int32_t y) {
  size_t at = static_cast<size_t>(y) * image->size_x + x;
  // Reads never blend; a pixel size other than 1 or 4 bytes reads as 0.
  if (image->pixel_bytes == 1)
    return static_cast<const uint8_t *>(image->pixels)[at] & image->colour_mask;
  if (image->pixel_bytes == 4) return static_cast<const uint32_t *>(image->pixels)[at];
  return 0;
}

// Writes go to dest_image while pixel_get reads source_image, which may be a different image.
void pixel_put_raw(int32_t x, int32_t y, uint32_t colour) {
  image_pixel_put(dest_image, x, y, colour);
}

uint32_t pixel_get(int32_t x, int32_t y) { return image_pixel_get(source_image, x, y); }

static void fill_rows(Image *image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                      bool blend) {
  // The coordinates are inclusive and already clipped, with x1 <= x2 and y1 <= y2; rect_fill
  // relies on its caller for this.
  int32_t width = x2 - x1 + 1;
  if (image->pixel_bytes == 1) {
    auto value = static_cast<uint8_t>(colour & image->colour_mask);
    auto *base = static_cast<uint8_t *>(image->pixels);
    for (int32_t y = y1; y <= y2; y++)
      std::memset(base + static_cast<size_t>(y) * image->size_x + x1, value, width);
    return;
  }
  if (image->pixel_bytes != 4) return;
  auto *base = static_cast<uint32_t *>(image->pixels);
  uint32_t a = colour >> 24;
  // An unblended or opaque fill writes the first row once and copies it into each row below.
  if (!blend || a == 255 || !blend_mix) {
    uint32_t *first = base + static_cast<size_t>(y1) * image->size_x + x1;
    for (int32_t x = 0; x < width; x++) first[x] = colour;
    for (int32_t y = y1 + 1; y <= y2; y++)
      std::memcpy(base + static_cast<size_t>(y) * image->size_x + x1, first, width * 4u);
    return;
  }
  // A fully transparent blended fill changes nothing.
  if (a == 0) return;
  for (int32_t y = y1; y <= y2; y++) {
    uint32_t *row = base + static_cast<size_t>(y) * image->size_x;
    for (int32_t x = x1; x <= x2; x++) row[x] = blend_pixel(row[x], colour);
  }
}

void rect_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  fill_rows(dest_image, x1, y1, x2, y2, colour, !dest_image->blend_off);
}

void image_fill_plain(Image *image, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      uint32_t colour) {
  // The rectangle is clipped to the image here, and the fill never blends, so the colour is stored
  // with its alpha exactly as given.
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 >= image->size_x) x2 = image->size_x - 1;
  if (y2 >= image->size_y) y2 = image->size_y - 1;
  if (x1 > x2 || y1 > y2) return;
  fill_rows(image, x1, y1, x2, y2, colour, false);
}
