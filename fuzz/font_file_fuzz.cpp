// Fuzz target: arbitrary bytes loaded as a font file. The first byte holds the option bits
// (bits 0-5) and picks the bytes' use (bit 7): the bytes themselves are the file, or they
// are patches (3-byte offset, 1-byte value) on a copy of a real font, which reaches deep
// into its tables. The second byte is the height. A font that loads is printed on a palette
// and a 32-bit image and on a text image, measured and freed. Loading must never crash or
// hang, and freeing must give back every byte the engine took.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/fonts/fonts.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

std::string path;
std::vector<uint8_t> real_font;
int32_t palette_image = 0, true_colour_image = 0, text_image = 0;
int64_t baseline_memory = 0;

bool write_file(const std::vector<uint8_t> &bytes);
void use_font(int32_t id);

void start() {
  pending_error = 0;
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
  blend_tables_build();
  palette_image = rt_new_image(96, 40, 13, 1);
  true_colour_image = rt_new_image(96, 40, 32, 1);
  text_image = rt_new_image(10, 3, 0, 1);
  path = "/tmp/font_file_fuzz_" + std::to_string(getpid()) + ".bin";
  if (FILE *f = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "rb")) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      real_font.insert(real_font.end(), buffer, buffer + n);
    std::fclose(f);
  }
  // A first font loaded, used and freed: whatever the library keeps for good is in place
  // before the baseline of its memory is taken.
  if (write_file(real_font)) {
    int32_t id = rt_load_font(bstr_from_text(path.data(), int32_t(path.size())), 16,
                              bstr_from_cstr("MONOSPACE,BOLD,ITALIC"), 1);
    if (id >= 32) {
      use_font(id);
      rt_free_font(id);
    }
  }
  pending_error = 0;
  bstr_free_temporaries(0, 0);
  baseline_memory = font_engine_memory_in_use();
}

bool write_file(const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void use_font(int32_t id) {
  static const char *const SAMPLES[3] = {"Ag\x90\xDB_ fi", "\x01\x00\x7F\xFF", "WWiiTo"};
  for (int32_t image : {palette_image, true_colour_image}) {
    rt_set_font(id, image, 1);
    for (int s = 0; s < 3; s++) {
      BasicString *text = bstr_from_cstr(SAMPLES[s]);
      rt_print_width(text, image, 1);
      rt_set_print_mode(1 + s, image, 1);
      rt_print_string(float(s * 7 - 5), float(s * 9 - 3), text, image, 2);
    }
    pending_error = 0;
    rt_set_font(16, image, 1);
  }
  if (font_flags[id] & FONT_MONOSPACE) {
    rt_set_font(id, text_image, 1);  // builds the cell table
    pending_error = 0;
    rt_set_font(16, text_image, 1);
  }
  pending_error = 0;
  bstr_free_temporaries(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = (start(), true);
  (void)started;
  if (size < 2) return 0;
  const int32_t options = data[0] & 63;
  const int32_t height = 1 + data[1] % 64;
  std::vector<uint8_t> bytes;
  if ((data[0] & 0x80) && !real_font.empty()) {
    bytes = real_font;
    for (size_t i = 2; i + 4 <= size; i += 4) {
      size_t at = (size_t(data[i]) << 16 | size_t(data[i + 1]) << 8 | data[i + 2]) % bytes.size();
      bytes[at] = data[i + 3];
    }
  } else {
    bytes.assign(data + 2, data + size);
  }
  if (!write_file(bytes)) return 0;
  static const char *const NAMES[6] = {"BOLD",      "ITALIC",    "UNDERLINE",
                                       "DONTBLEND", "MONOSPACE", "UNICODE"};
  std::string option_text;
  for (int b = 0; b < 6; b++)
    if (options & (1 << b)) option_text += std::string(option_text.empty() ? "" : ",") + NAMES[b];
  pending_error = 0;
  int32_t id = rt_load_font(bstr_from_text(path.data(), int32_t(path.size())), height,
                            bstr_from_text(option_text.data(), int32_t(option_text.size())), 1);
  if (pending_error) abort();  // a readable file never raises an error
  if (id >= 32) {
    use_font(id);
    rt_free_font(id);
    if (pending_error) abort();
  } else if (id != -1) {
    abort();
  }
  bstr_free_temporaries(0, 0);
  // Everything the engine took for the face is given back (the library's own modules stay).
  if (font_engine_faces_alive() != 0) abort();
  if (font_engine_memory_in_use() != baseline_memory) {
    std::fprintf(stderr, "font engine memory %lld, was %lld\n",
                 static_cast<long long>(font_engine_memory_in_use()),
                 static_cast<long long>(baseline_memory));
    abort();
  }
  return 0;
}
