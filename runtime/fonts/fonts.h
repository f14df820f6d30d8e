// Loadable fonts: font files (TrueType, OpenType, Type 1, bitmap fonts ...) rendered by
// the font engine (FreeType), the statements that load and free them, the width of a
// string, text printed at pixel positions and the print mode.
//
// Loaded fonts take ids from 32 up in the font tables of the screen layer. Everything here
// runs on the program thread; the engine is not thread-safe. The composer, on its own
// thread, only reads the immutable cell tables (font_cells) that are made when a MONOSPACE
// font is given to a text image.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

// ---- the engine (font_engine.cpp is the only file that calls FreeType) --------------------

struct FontFace;  // one loaded face at one height with its option bits and glyph cache

// A rendered glyph, placed relative to the pen at the top of a line of the font's height.
struct FontGlyph {
  int32_t left;             // first ink column from the pen
  int32_t top;              // first ink row from the top of the line (rows stay inside the line)
  int32_t width, rows;      // the ink box
  int32_t advance;          // pen advance in pixels (the cell width for MONOSPACE)
  uint32_t index;           // glyph index in the face (kerning)
  const uint8_t *coverage;  // width x rows bytes, 0 to 255 (only 0 and 255 when mono)
};

// Largest font file the runtime loads; a bigger file is a failed load.
constexpr int64_t FONT_FILE_LIMIT = int64_t(64) << 20;
// Loads a face from a whole font file in memory at a line height in pixels (1 to 2048) with
// the FONT_ option bits. The engine takes the buffer (allocated with malloc) in every case:
// it keeps it while the face lives and frees it with the face, or at once on failure.
// Returns null when the bytes are no font it can render at that height.
FontFace *font_engine_load(uint8_t *data, int64_t size, int32_t height, int32_t options);
// The fixed advance in pixels (MONOSPACE, or a fixed-width face), 0 for a variable width.
int32_t font_engine_width(const FontFace *face);
// The glyph of a Unicode code point (the face's missing-glyph box when it has none),
// anti-aliased or as clean one-bit coverage (mono). Rendered once, then cached: the
// pointer stays valid until the next call on the face.
const FontGlyph *font_engine_glyph(FontFace *face, uint32_t code_point, bool mono);
// Kerning between two glyph indices in pixels (0 for MONOSPACE or without kerning).
int32_t font_engine_kerning(FontFace *face, uint32_t left, uint32_t right);
// The underline's first row (from the top of the line) and its thickness in rows.
void font_engine_underline(const FontFace *face, int32_t *row, int32_t *rows);
void font_engine_free(FontFace *face);
// Bytes the engine's library holds and faces alive (leak checks).
int64_t font_engine_memory_in_use();
int32_t font_engine_faces_alive();

// ---- layout (font_layout.cpp) --------------------------------------------------------------

struct GlyphPlace {
  uint32_t code;  // Unicode code point
  int64_t x;      // pen position of the glyph from the start of the string
};
// Lays out a string: code page 437 bytes (font_engine_render) or 32-bit code points given
// as 4 little-endian bytes each, a trailing partial one ignored (font_engine_render_wide).
// Kerning applies between neighbours. Returns the total advance; fills places (when given)
// with the glyphs whose ink may reach pixel columns [from, to) of the string.
int64_t font_engine_render(FontFace *face, const uint8_t *text, int32_t length, bool mono,
                           std::vector<GlyphPlace> *places, int64_t from, int64_t to);
int64_t font_engine_render_wide(FontFace *face, const uint8_t *text, int32_t length, bool mono,
                                std::vector<GlyphPlace> *places, int64_t from, int64_t to);

// ---- the font table (font_table.cpp) -------------------------------------------------------

// The face of a loaded font id (32 up), or null.
FontFace *font_loaded_face(int32_t font);
// Cell tables for text images, indexed by font id like the font tables (null: none): 256
// glyphs of font_width x font_height coverage bytes each, code page 437 order. Immutable
// once made; replaced only while the display is paused.
extern const uint8_t **font_cells;
// Makes the cell table of a loaded MONOSPACE font (once); false when it cannot be made.
bool font_cells_prepare(int32_t font);
// Frees every loaded font and clears the loaded entries of the tables; installs the PRINT
// engine's hooks for loaded fonts (called by screen_startup).
void fonts_startup();

// The PRINT engine's view of loaded fonts (runtime_hooks.loaded_font_advance and
// loaded_font_paint, font_text.cpp): a character's advance in pixels (8 when the font is not
// loaded) and the character painted at pixel (x, y), clipped to the image.
int32_t font_print_advance(int32_t font, uint32_t code);
void font_print_glyph(Image *image, int32_t font, uint32_t code, int32_t x, int32_t y);

// The colour between back (coverage 0) and fore (coverage 255), channel by channel, for
// anti-aliased glyphs: in images (font_text.cpp) and in text-page cells (the composer).
uint32_t colour_mix(uint32_t back, uint32_t fore, uint32_t a);

// ---- statements ----------------------------------------------------------------------------

// _LOADFONT(name, height[, options]): font id, -1 when the file cannot be loaded.
int32_t rt_load_font(BasicString *name, int32_t height, BasicString *options, int32_t passed);
// Reads a whole file by its BASIC name; the buffer (malloc) and size, or -1.
int32_t font_file_read(BasicString *name, uint8_t **data, int64_t *size);
void rt_free_font(int32_t font);
// _PRINTWIDTH(text[, handle]): passed 1 = handle given.
int32_t rt_print_width(BasicString *text, int32_t handle, int32_t passed);
// _PRINTSTRING [STEP](x, y), text[, handle]: passed 1 STEP, 2 handle.
void rt_print_string(float x, float y, BasicString *text, int32_t handle, int32_t passed);
// _PRINTMODE kind[, handle] (1 fill, 2 keep, 3 only background) and _PRINTMODE(handle).
void rt_set_print_mode(int32_t kind, int32_t handle, int32_t passed);
int32_t rt_print_mode(int32_t handle, int32_t passed);
