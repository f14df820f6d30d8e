// Clipboard text conversion between code page 437 and UTF-8, and the clipboard with no
// display to reach.
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "tests/support/runtime_fixture.h"

namespace {

using ClipboardTextTest = RuntimeTest;

TEST_F(ClipboardTextTest, CodePageBytesAndUnicodeBothWays) {
  EXPECT_EQ(cp437_to_utf8("a\x82\xB0\xDB\n"), "a\xC3\xA9\xE2\x96\x91\xE2\x96\x88\n");
  EXPECT_EQ(utf8_to_cp437("a\xC3\xA9\xE2\x96\x91\xE2\x96\x88\n"), "a\x82\xB0\xDB\n");
  std::string all;
  for (int b = 1; b < 255; b++) all.push_back(char(b));  // 255 is shown as a blank
  EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(all)), all);
  // Characters the code page lacks, and broken UTF-8, become '?'.
  EXPECT_EQ(utf8_to_cp437("\xE4\xB8\xAD|\xC3|\xFF|\xE2\x96"), "?|?|?|??");
}

TEST_F(ClipboardTextTest, NoDisplayGivesEmptyTextWithoutError) {
  const char *saved = getenv("DISPLAY");
  std::string keep = saved ? saved : "";
  setenv("DISPLAY", ":7391", 1);  // no server there
  rt_clipboard_set(bstr_from_cstr("abc"));
  BasicString *got = rt_clipboard_get();
  EXPECT_EQ(got->length, 0);
  EXPECT_EQ(pending_error.load(), 0u);
  if (saved)
    setenv("DISPLAY", keep.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace
