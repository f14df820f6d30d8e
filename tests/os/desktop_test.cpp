// Desktop capture, a synthetic click and synthetic typing, seen by a window of the test's
// own on the X display.

#include <chrono>
#include <thread>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/screen/screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/support.h"
// Xlib last: its None macro would clash with GoogleTest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Fixture that opens its own connection to the X display and puts up a W×H window at X,Y in root
// coordinates, filled with one known colour and listening for clicks, keys and exposure, so the
// tests can check captures, clicks and typing against it.
class DesktopTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // When skipped, d stays null, so TearDown does nothing.
    if (!x_display_available()) GTEST_SKIP() << "no X display";
    d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes a{};
    a.background_pixel = 0x00C08040;  // on the 24-bit TrueColor visual: R C0, G 80, B 40
    // Override-redirect keeps a window manager from moving or decorating the window, so it sits
    // exactly at X,Y; the capture and click expectations depend on that.
    a.override_redirect = True;
    a.event_mask = ButtonPressMask | KeyPressMask | ExposureMask;
    w = XCreateWindow(d, DefaultRootWindow(d), X, Y, W, H, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(d, w);
    XSync(d, False);
    // Waits up to 500 × 5 ms (2.5 s) for the first Expose, so the background is painted before
    // anything is captured; if none arrives, the test goes on anyway.
    XEvent e;
    for (int i = 0; i < 500 && !XCheckTypedWindowEvent(d, w, Expose, &e); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void TearDown() override {
    // d is null if the test was skipped before the display was opened.
    if (d) {
      XDestroyWindow(d, w);
      XCloseDisplay(d);
    }
  }
  // Events of the given type that reach the window within a short time.
  std::vector<XEvent> events(int type, size_t want) {
    // Polls up to 400 rounds of 5 ms (about 2 s), draining every queued event of this type each
    // round, and stops early once want have come.
    std::vector<XEvent> got;
    for (int i = 0; i < 400 && got.size() < want; i++) {
      XEvent e;
      while (XCheckTypedWindowEvent(d, w, type, &e)) got.push_back(e);
      if (got.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Anything more that is on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // After the pause, XSync flushes the request stream, so the final drain also catches events
    // beyond want and a test can see duplicates.
    XSync(d, False);
    XEvent e;
    while (XCheckTypedWindowEvent(d, w, type, &e)) got.push_back(e);
    return got;
  }
  static constexpr int X = 100, Y = 120, W = 64, H = 48;
  Display *d = nullptr;
  Window w = 0;
};

TEST_F(DesktopTest, CaptureCopiesDesktopPixelsIntoANew32BitImage) {
  // Corners are inclusive: X to X+W-1 spans W columns. A valid image comes back as a handle below
  // -1, and its negation indexes image_table.
  int32_t handle = rt_screen_image(X, Y, X + W - 1, Y + H - 1, 1);
  ASSERT_EQ(pending_error.load(), 0u);
  ASSERT_LT(handle, -1);
  const Image &image = image_table[-handle];
  EXPECT_EQ(image.size_x, W);
  EXPECT_EQ(image.size_y, H);
  EXPECT_EQ(image.mode, 32);
  // Samples a 3×3 grid: the corners, the edge midpoints and the centre.
  for (int y : {0, H / 2, H - 1})
    for (int x : {0, W / 2, W - 1}) EXPECT_EQ(image_pixel_get(&image, x, y), 0xFFC08040u);

  // All-zero corners with a last argument of 0 capture the whole desktop; pixel (X+1, Y+1) of that
  // capture lies inside the test window.
  int32_t whole = rt_screen_image(0, 0, 0, 0, 0);
  ASSERT_LT(whole, -1);
  EXPECT_EQ(image_table[-whole].size_x, DisplayWidth(d, DefaultScreen(d)));
  EXPECT_EQ(image_table[-whole].size_y, DisplayHeight(d, DefaultScreen(d)));
  EXPECT_EQ(image_pixel_get(&image_table[-whole], X + 1, Y + 1), 0xFFC08040u);

  // The rectangle is cut to the desktop: columns -10..5 become 0..5 (6 wide) and rows -20..6
  // become 0..6 (7 high).
  int32_t clamped = rt_screen_image(-10, -20, 5, 6, 1);
  ASSERT_LT(clamped, -1);
  EXPECT_EQ(image_table[-clamped].size_x, 6);
  EXPECT_EQ(image_table[-clamped].size_y, 7);
}

TEST_F(DesktopTest, RectanglesWithNothingOnTheDesktopAreIllegal) {
  // Each rectangle either has its corners in the wrong order or lies wholly outside the desktop.
  expect_each_raises(
      {
          {"inverted", [] { rt_screen_image(10, 10, 5, 20, 1); }},
          {"inverted rows", [] { rt_screen_image(10, 10, 20, 5, 1); }},
          {"right of the desktop", [] { rt_screen_image(100000, 0, 100010, 10, 1); }},
          {"above the desktop", [] { rt_screen_image(0, -50, 10, -1, 1); }},
      },
      ERR_ILLEGAL_FUNCTION_CALL);
  // Clears the error that the last case left pending.
  pending_error = 0;
}

TEST_F(DesktopTest, ClickLandsOnThePixelGiven) {
  // Root coordinates; the event reports them relative to the window, so they should come back as
  // 20,10.
  rt_screen_click(X + 20, Y + 10);
  std::vector<XEvent> got = events(ButtonPress, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].xbutton.button, 1u);
  EXPECT_EQ(got[0].xbutton.x, 20);
  EXPECT_EQ(got[0].xbutton.y, 10);
}

TEST_F(DesktopTest, TypingSendsTheKeyTable) {
  // Key events go to the focused window, so focus is taken first and synced before typing.
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  // The test asserts exactly the ten presses of the expected table, in this order, so some units
  // of this string yield no key press.
  std::string keys = std::string("aB\t") + std::string("\0K", 2) + "\x01" +
                     std::string("\0\x0F", 2) + "\x08\r" + std::string("\0I", 2) + "\xC8" +
                     std::string("\0\x05", 2) + "~" + std::string("\0", 1);
  rt_screen_print(bstr_from_text(keys.data(), int32_t(keys.size())));
  struct Expected {
    KeySym sym;
    unsigned state;
  } expected[] = {
      {XK_a, 0},           {XK_b, ShiftMask}, {XK_Tab, 0},    {XK_Left, 0},  {XK_a, ControlMask},
      {XK_Tab, ShiftMask}, {XK_BackSpace, 0}, {XK_Return, 0}, {XK_Prior, 0}, {XK_grave, ShiftMask},
  };
  std::vector<XEvent> got = events(KeyPress, std::size(expected));
  // Modifier keys themselves arrive as key presses too: keep the others.
  std::vector<XKeyEvent> keys_only;
  // Sending a shifted or control key also produces presses of Shift_L or Control_L; those are
  // dropped so the remaining presses line up with the table.
  for (XEvent &e : got) {
    KeySym sym = XLookupKeysym(&e.xkey, 0);
    if (sym != XK_Shift_L && sym != XK_Control_L) keys_only.push_back(e.xkey);
  }
  ASSERT_EQ(keys_only.size(), std::size(expected));
  for (size_t i = 0; i < keys_only.size(); i++) {
    // Index 0 gives the unshifted keysym, so 'B' reads as XK_b and '~' as XK_grave, and the shift
    // appears only in state.
    KeySym sym = XLookupKeysym(&keys_only[i], 0);  // the key itself, unshifted
    EXPECT_EQ(sym, expected[i].sym) << i;
    // Only Shift and Control are compared, so lock bits such as NumLock on the test machine do not
    // matter.
    EXPECT_EQ(keys_only[i].state & (ShiftMask | ControlMask), expected[i].state) << i;
  }
}

}  // namespace
