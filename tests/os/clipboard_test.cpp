// The clipboard with another real program, xclip, on the X display: both ways, non-ASCII
// text through code page 437, no owner, and an owner that never answers.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/platform/platform.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/support.h"
// Xlib last: its None macro would clash with GoogleTest.
#include <X11/Xlib.h>

namespace {

class ClipboardTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    if (!x_display_available()) GTEST_SKIP() << "no X display";
    if (system("command -v xclip > /dev/null") != 0) GTEST_SKIP() << "xclip is not installed";
  }
  static std::string get() {
    BasicString *s = rt_clipboard_get();
    return std::string(reinterpret_cast<char *>(s->data), size_t(s->length));
  }
  static BasicString *text(const std::string &s) {
    return bstr_from_text(s.data(), int32_t(s.size()));
  }
  // What xclip reads from the clipboard in the target asked for.
  static std::string xclip_read(const char *target = "UTF8_STRING") {
    ProcessOptions options;
    options.args = {"-o", "-selection", "clipboard", "-t", target};
    options.timeout_ms = 5000;
    return run_process("/usr/bin/xclip", options).out;
  }
  // xclip takes the clipboard with the UTF-8 text and serves it until it is killed.
  static bool xclip_own(Child *owner, const std::string &utf8) {
    ProcessOptions shell;
    shell.args = {"-c", "printf '%s' \"$0\" | exec xclip -quiet -selection clipboard -i", utf8};
    if (!child_start(owner, "/bin/sh", shell)) return false;
    for (int i = 0; i < 500; i++) {
      if (!platform_clipboard_owned() && !get().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(ClipboardTest, SetTextIsReadByAnotherProgramAndByUs) {
  std::string bytes =
      "caf\x82 \x9C"
      "5 \xFE";  // café £5 ■ in code page 437
  rt_clipboard_set(text(bytes));
  EXPECT_TRUE(platform_clipboard_owned());
  EXPECT_EQ(xclip_read(),
            "caf\xC3\xA9 \xC2\xA3"
            "5 \xE2\x96\xA0");
  EXPECT_EQ(xclip_read("STRING"),
            "caf\xE9 \xA3"
            "5 ?");  // Latin-1 has no ■
  EXPECT_EQ(get(), bytes);
  rt_clipboard_set(text(std::string("up to\0 here", 11)));
  EXPECT_EQ(xclip_read(), "up to");
  EXPECT_EQ(get(), "up to");
}

TEST_F(ClipboardTest, ALargeTextReachesAnotherProgramWhole) {
  std::string big(2 << 20, 'x');  // 2 MB: more than one request without big requests
  for (size_t i = 0; i < big.size(); i += 61) big[i] = '\n';
  rt_clipboard_set(text(big));
  EXPECT_EQ(xclip_read(), big);
}

TEST_F(ClipboardTest, ALargeTextOfAnotherProgramArrivesInPieces) {
  std::string big(3 << 20, 'y');  // xclip sends texts above 1 MB in pieces
  for (size_t i = 0; i < big.size(); i += 77) big[i] = char('a' + i % 26);
  std::string path = testing::TempDir() + "/clipboard_big.txt";
  std::ofstream(path, std::ios::binary) << big;
  Child owner;
  ProcessOptions options;
  options.args = {"-c", "exec xclip -quiet -selection clipboard -i < \"$0\"", path};
  ASSERT_TRUE(child_start(&owner, "/bin/sh", options));
  // Once xclip owns the clipboard, one read.
  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  for (int i = 0; i < 500 && (platform_clipboard_owned() || XGetSelectionOwner(d, clipboard) == 0);
       i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  XCloseDisplay(d);
  std::string got = get();
  EXPECT_EQ(got == big, true) << got.size();
  child_kill(&owner);
  std::remove(path.c_str());
}

TEST_F(ClipboardTest, TextOwnedByAnotherProgramIsConverted) {
  Child owner;
  ASSERT_TRUE(xclip_own(&owner, "h\xC3\xA9llo \xE2\x96\x91 \xE4\xB8\xAD"));  // héllo ░ 中
  EXPECT_FALSE(platform_clipboard_owned());  // xclip took it from us
  EXPECT_EQ(get(), "h\x82llo \xB0 ?");
  child_kill(&owner);
  // With its owner gone, nobody owns the clipboard.
  for (int i = 0; i < 200 && !get().empty(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(get(), "");
  EXPECT_EQ(pending_error.load(), 0u);
}

TEST_F(ClipboardTest, AnOwnerThatNeverAnswersGivesEmptyTextInTime) {
  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  XSync(d, False);  // this connection reads no event from here on: requests go unanswered
  int64_t start = monotonic_us();
  EXPECT_EQ(get(), "");
  double seconds = double(monotonic_us() - start) / 1e6;
  EXPECT_LT(seconds, 10.0);  // the deadline held; no endless wait
  XCloseDisplay(d);
}

}  // namespace
