// The text clipboard: BASIC text (code page bytes) to and from the desktop's Unicode text.
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int CLIPBOARD_TIMEOUT_MS = 1000;
// What this program last put on the clipboard, read back while it still owns it.
std::string own_copy;

void put_utf8(std::string *out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | (cp >> 6)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(char(0xE0 | (cp >> 12)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  }
}

// The next code point of UTF-8 text; malformed bytes give 0xFFFD one byte at a time.
uint32_t next_code_point(const std::string &s, size_t *i) {
  uint8_t b = uint8_t(s[*i]);
  if (b < 0x80) {
    (*i)++;
    return b;
  }
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || *i + size_t(extra) >= s.size()) {
    (*i)++;
    return 0xFFFD;
  }
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 1; k <= extra; k++) {
    uint8_t c = uint8_t(s[*i + size_t(k)]);
    if ((c & 0xC0) != 0x80) {
      (*i)++;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  *i += size_t(extra) + 1;
  return cp;
}

}  // namespace

std::string cp437_to_utf8(const std::string &bytes) {
  std::string out;
  for (char c : bytes) {
    uint8_t b = uint8_t(c);
    put_utf8(&out, b < 0x80 ? b : code_page_map[b].load(std::memory_order_relaxed));
  }
  return out;
}

std::string utf8_to_cp437(const std::string &utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = next_code_point(utf8, &i);
    if (cp < 0x80) {
      out.push_back(char(cp));
      continue;
    }
    int32_t b = codepage_char_from_unicode(cp);
    out.push_back(b > 0 ? char(b) : '?');
  }
  return out;
}

void rt_clipboard_set(BasicString *text) {
  if (rt_error_pending()) return;
  std::string bytes = os_bytes(text);
  // Other programs see the text up to its first NUL, as C text ends there.
  size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  own_copy = bytes;
  platform_clipboard_set(cp437_to_utf8(bytes));
}

BasicString *rt_clipboard_get() {
  if (rt_error_pending()) return os_text(std::string());
  if (platform_clipboard_owned()) return os_text(own_copy);
  std::string utf8;
  if (!platform_clipboard_get(&utf8, CLIPBOARD_TIMEOUT_MS)) utf8.clear();
  std::string bytes = utf8_to_cp437(utf8);
  size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  if (bytes.size() > size_t(INT32_MAX)) bytes.clear();
  return os_text(bytes);
}
