// Real keys typed into the runtime's window with xdotool under the X display arrive as the
// runtime's key codes (key-hit queue) and PC keystrokes (INKEY$).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"

// After the test headers: Xlib defines names (None, Bool) that they use.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

const std::string program = KEYBOARD_PROGRAM;

class WindowKeys : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, ProcessOptions{}, &window));
    ASSERT_TRUE(child_wait_stdout(&child, "ready\n", 10000)) << child.out;
    ASSERT_TRUE(child_wait_stdout(&child, "caps ", 10000)) << child.out;
    caps_was_on = child.out.find("caps on\n") != std::string::npos;
  }
  // Caps Lock off (the letters typed are lower case) and the focus in the window, from a z
  // typed and read back.
  void take_focus_with_caps_off() {
    if (caps_was_on) {
      ASSERT_TRUE(x_send_keys(window, {"Caps_Lock"}));
      ASSERT_TRUE(child_wait_stdout(&child, "hit -100301\n", 5000)) << child.out;
    }
    ASSERT_TRUE(x_send_keys(window, {"z"}));
    ASSERT_TRUE(child_wait_stdout(&child, "inkey 122\n", 10000)) << child.out;
  }
  bool caps_was_on = false;  // the display keeps its lock state between clients
};

TEST_F(WindowKeys, TypedKeysArriveAsTheRuntimesCodes) {
  if (caps_was_on) {  // letters in lower case need Caps Lock off
    ASSERT_TRUE(x_send_keys(window, {"Caps_Lock"}));
    ASSERT_TRUE(child_wait_stdout(&child, "hit -100301\n", 5000)) << child.out;
  }
  const size_t start = child.out.size();
  ASSERT_TRUE(x_send_keys(window, {"a", "shift+a", "ctrl+a", "BackSpace", "Return", "Up", "Down",
                                   "Left", "Right", "F1", "z"}));
  // The last key's keystroke marks the end of the output.
  ASSERT_TRUE(child_wait_stdout(&child, "inkey 122\n", 10000)) << child.out;
  child_wait_stdout(&child, "hit -122\n", 2000);

  const std::string typed = child.out.substr(start);
  if (caps_was_on) x_send_keys(window, {"Caps_Lock"});  // back as it was
  const std::vector<std::string> inkey = output_lines_with(typed, "inkey ");
  EXPECT_EQ(inkey, (std::vector<std::string>{"97", "65", "1", "8", "13", "0,72", "0,80", "0,75",
                                             "0,77", "0,59", "122"}));

  std::vector<int> presses, releases;
  for (const std::string &hit : output_lines_with(typed, "hit ")) {
    const int k = std::stoi(hit);
    (k > 0 ? presses : releases).push_back(k > 0 ? k : -k);
  }
  EXPECT_EQ(presses, (std::vector<int>{97, 100304, 65, 100306, 97, 8, 13, 0x4800, 0x5000, 0x4B00,
                                       0x4D00, 0x3B00, 122}));
  // Every press is released, by its own code, whatever order the modifiers went up in.
  std::sort(presses.begin(), presses.end());
  std::sort(releases.begin(), releases.end());
  EXPECT_EQ(releases, presses);
}

// A key press sent to the window alone with XSendEvent: the X server's own key state (and
// so the state of later events) does not change, as with a press another program made up.
bool send_synthetic_press(unsigned long window, KeySym keysym) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.time = CurrentTime;
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(display, keysym);
  bool sent = XSendEvent(display, window, True, KeyPressMask, &event) != 0;
  XSync(display, False);
  XCloseDisplay(display);
  return sent;
}

// Another program sends the window a lone Alt press (XSendEvent, no release), as automation
// tools do. The keys typed next carry the real modifier state, without Alt: the Alt is
// let go, so a and Enter arrive as themselves, not as Alt+A and the full-screen toggle.
TEST_F(WindowKeys, ASyntheticAltPressWithoutItsReleaseHoldsNothing) {
  ASSERT_NO_FATAL_FAILURE(take_focus_with_caps_off());
  const size_t start = child.out.size();
  ASSERT_TRUE(send_synthetic_press(window, XK_Alt_L));
  ASSERT_TRUE(child_wait_stdout(&child, "hit 100308\n", 10000)) << child.out;
  ASSERT_TRUE(xdotool({"key", "--delay", "30", "a", "Return", "Return", "x"}));
  child_wait_stdout(&child, "hit -120\n", 10000);
  const std::string typed = child.out.substr(start);
  if (caps_was_on) x_send_keys(window, {"Caps_Lock"});
  EXPECT_EQ(output_lines_with(typed, "inkey "), (std::vector<std::string>{"97", "13", "13", "120"}))
      << typed;
  EXPECT_NE(typed.find("hit -100308\n"), std::string::npos) << "Alt let go: " << typed;
}

// Counts the lines of the program's output that are exactly line.
size_t lines_equal(const std::string &output, const std::string &line) {
  size_t count = 0;
  for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
    if (at == 0 || output[at - 1] == '\n') ++count;
  return count;
}

// The focus goes away and comes back while Shift is held (another program grabs the
// keyboard for a moment, or a click elsewhere): the Shift is let go when the focus goes and
// taken as held when it comes back, and its own release later does not reach the program
// a second time.
TEST_F(WindowKeys, AModifierHeldAcrossAFocusChangeIsReleasedOnce) {
  ASSERT_NO_FATAL_FAILURE(take_focus_with_caps_off());
  const size_t start = child.out.size();
  ASSERT_TRUE(xdotool({"keydown", "shift"}));
  ASSERT_TRUE(child_wait_stdout(&child, "hit 100304\n", 10000)) << child.out;
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  ASSERT_TRUE(child_wait_stdout(&child, "hit -100304\n", 10000)) << child.out;
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  // A key typed with the Shift still held comes after the focus in the event stream.
  ASSERT_TRUE(xdotool({"key", "x"}));
  ASSERT_TRUE(child_wait_stdout(&child, "inkey 88\n", 10000)) << child.out;
  ASSERT_TRUE(xdotool({"keyup", "shift"}));
  ASSERT_TRUE(xdotool({"key", "y"}));
  ASSERT_TRUE(child_wait_stdout(&child, "hit -121\n", 10000)) << child.out;
  const std::string typed = child.out.substr(start);
  if (caps_was_on) x_send_keys(window, {"Caps_Lock"});
  EXPECT_EQ(lines_equal(typed, "hit 100304\n"), 1u) << typed;
  EXPECT_EQ(lines_equal(typed, "hit -100304\n"), 1u) << typed;
  EXPECT_EQ(output_lines_with(typed, "inkey "), (std::vector<std::string>{"88", "121"})) << typed;
}

// Caps Lock and Num Lock reach the runtime through the lock-key synchronisation, which
// follows the host's lock lights: turning a lock on is a press of its code, off a release.
TEST_F(WindowKeys, LockKeysFollowTheHostsLockLights) {
  for (auto [keysym, code] : {std::pair{"Caps_Lock", 100301}, std::pair{"Num_Lock", 100300}}) {
    SCOPED_TRACE(keysym);
    const std::string on = "hit " + std::to_string(code) + "\n";
    const std::string off = "hit -" + std::to_string(code) + "\n";
    // The lock may be on already (the display keeps its state between clients): then the
    // first toggle turns it off.
    const size_t seen = child.out.size();
    ASSERT_TRUE(x_send_keys(window, {keysym}));
    bool turned_on = false, turned_off = false;
    for (int i = 0; i < 250 && !turned_on && !turned_off; ++i) {
      child_poll(&child);
      turned_on = child.out.find(on, seen) != std::string::npos;
      turned_off = child.out.find(off, seen) != std::string::npos;
      if (!turned_on && !turned_off) usleep(20000);
    }
    ASSERT_TRUE(turned_on || turned_off) << child.out;
    const bool was_on = turned_off;
    ASSERT_TRUE(x_send_keys(window, {keysym}));  // back as it was
    ASSERT_TRUE(child_wait_stdout(&child, was_on ? on : off, 5000)) << child.out;
  }
}

// A held key repeats its press (each repeat a keystroke) and is released once.
TEST_F(WindowKeys, HoldingAKeyRepeatsItsPressAndReleasesItOnce) {
  if (caps_was_on) GTEST_SKIP() << "Caps Lock is on on this display";
  const size_t start = child.out.size();
  ASSERT_TRUE(x_send_keys(window, {"b"}));  // the first key switches repeats to presses only
  ASSERT_TRUE(child_wait_stdout(&child, "hit -98\n", 5000)) << child.out;
  ProcessOptions hold;
  hold.args = {"keydown", "x", "sleep", "1.2", "keyup", "x"};
  ASSERT_EQ(run_process("/usr/bin/xdotool", hold).exit_code, 0);
  ASSERT_TRUE(child_wait_stdout(&child, "hit -120\n", 5000)) << child.out;
  usleep(100000);
  child_poll(&child);
  const std::string held = child.out.substr(start);
  const std::vector<std::string> hits = output_lines_with(held, "hit ");
  const long presses = std::count(hits.begin(), hits.end(), "120");
  const long releases = std::count(hits.begin(), hits.end(), "-120");
  EXPECT_GE(presses, 3) << held;
  EXPECT_EQ(releases, 1) << held;
  const std::vector<std::string> keys = output_lines_with(held, "inkey ");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "120"), presses);
}

}  // namespace
