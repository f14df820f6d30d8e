// Presenting only what changed: a frame that differs from the one on the window in one
// row redraws that row alone, so a stain painted on the window from outside survives it
// while the row changes; an exposure, a resize and a trip to full screen and back draw the
// whole frame again, stain gone. Unscaled and stretched windows alike.
#include <cmath>
#include <functional>

#include "tests/display/window_fixture.h"
// After the test headers: Xlib's macros (None, Bool) would clash with them.
#include <X11/Xlib.h>

namespace {

using namespace display_window;

// The stain: a rectangle far from the changed row (frame row 300), in window pixels.
constexpr int STAIN_X = 20, STAIN_Y = 20, STAIN_W = 100, STAIN_H = 40;
constexpr uint32_t STAIN_RGB = 0x123456;

bool in_stain(int x, int y) {
  return x >= STAIN_X && x < STAIN_X + STAIN_W && y >= STAIN_Y && y < STAIN_Y + STAIN_H;
}

class PartialPresent : public DisplayWindow {
 protected:
  void SetUp() override {
    DisplayWindow::SetUp();
    if (IsSkipped()) return;
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
    DisplayWindow::TearDown();
  }

  // Paints the stain straight into the window, as another client could.
  void stain() {
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, STAIN_RGB);
    XFillRectangle(display, window, gc, STAIN_X, STAIN_Y, STAIN_W, STAIN_H);
    XFreeGC(display, gc);
    XSync(display, False);
  }

  // Covers part of the window (not the stain) with another window, then uncovers it.
  void cover_and_uncover() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFFFFFF;
    Window cover =
        XCreateWindow(display, DefaultRootWindow(display), 300, 100, 200, 200, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    usleep(100000);
    XDestroyWindow(display, cover);
    XSync(display, False);
  }

  // Compares a capture of the window (W x H) with the frame scaled to it (nearest pixel),
  // leaving out window pixels that sample exactly on a texel edge, where rounding may go
  // either way. Counts mismatches outside the stain, and stain pixels that no longer
  // show it.
  struct Comparison {
    long outside = -1, stain_lost = 0;
  };
  Comparison compare(const Frame &frame) {
    Comparison c;
    std::vector<uint8_t> rgb;
    int W = 0, H = 0;
    if (!x_capture_rgb(window, &rgb, &W, &H) || W < 1 || H < 1) return c;
    c.outside = 0;
    for (int y = 0; y < H; y++) {
      const double fy = (y + 0.5) * frame.height / H;
      const double ey = fy - std::floor(fy);
      for (int x = 0; x < W; x++) {
        const uint8_t *p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
        const uint32_t shown = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        if (in_stain(x, y)) {
          c.stain_lost += shown != STAIN_RGB;
          continue;
        }
        const double fx = (x + 0.5) * frame.width / W;
        const double ex = fx - std::floor(fx);
        if (ex < 0.02 || ex > 0.98 || ey < 0.02 || ey > 0.98) continue;
        const uint32_t want =
            frame.pixels[static_cast<size_t>(fy) * frame.width + static_cast<size_t>(fx)];
        c.outside += shown != (want & 0xFFFFFF);
      }
    }
    return c;
  }
  // Polls until the capture shows the frame everywhere outside the stain.
  Comparison compare_until_shown(const Frame &frame) {
    Comparison c;
    for (int waited = 0; waited <= 5000; waited += 50) {
      c = compare(frame);
      if (c.outside == 0) break;
      usleep(50000);
    }
    return c;
  }

  // The frame changes in row 300 alone: the window shows the new row, and the stain,
  // which the presenter did not draw over, is still there.
  void change_one_row(Frame *changed) {
    stain();
    go(1);
    *changed = next_frame();
    const Comparison c = compare_until_shown(*changed);
    EXPECT_EQ(c.outside, 0);
    EXPECT_EQ(c.stain_lost, 0) << "pixels outside the changed row were drawn again";
  }

  // Events that lose or change the window's contents draw the whole frame: stain gone.
  void expect_whole_frame_after(const Frame &frame, const std::function<void()> &event) {
    stain();
    event();
    Comparison c;
    for (int waited = 0; waited <= 5000; waited += 50) {
      c = compare(frame);
      if (c.outside == 0 && c.stain_lost == STAIN_W * STAIN_H) break;
      usleep(50000);
    }
    EXPECT_EQ(c.outside, 0);
    EXPECT_EQ(c.stain_lost, STAIN_W * STAIN_H) << "the stain survived a whole redraw";
  }

  // An override-redirect window over window pixels x, y (w x h), in the given colour.
  Window cover_window(int x, int y, int w, int h, unsigned long rgb) {
    int root_x = 0, root_y = 0;
    Window child_window;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y,
                          &child_window);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    return XCreateWindow(display, DefaultRootWindow(display), root_x, root_y, w, h, 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel, &attributes);
  }

  // Pixels of the window's rectangle x, y (w x h) that differ from the frame (unscaled).
  long mismatches_in(const Frame &frame, int x0, int y0, int w, int h) {
    std::vector<uint8_t> rgb;
    int W = 0, H = 0;
    if (!x_capture_rgb(window, &rgb, &W, &H) || W != frame.width || H != frame.height) return -1;
    long bad = 0;
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) {
        const uint8_t *p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
        const uint32_t shown = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        bad += shown != (frame.pixels[static_cast<size_t>(y) * W + x] & 0xFFFFFF);
      }
    return bad;
  }

  void resize(int w, int h) {
    char command[96];
    std::snprintf(command, sizeof command, "xdotool windowsize %lu %d %d", window, w, h);
    ASSERT_EQ(std::system(command), 0);
  }

  Display *display = nullptr;
};

TEST_F(PartialPresent, UnscaledWindowRedrawsTheChangedRowOnlyAndTheWholeFrameWhenNeeded) {
  start("rows");
  Frame first;
  ASSERT_NO_FATAL_FAILURE(expect_frame_shown(640, 480, &first));
  Frame changed;
  ASSERT_NO_FATAL_FAILURE(change_one_row(&changed));
  ASSERT_NE(first.pixels, changed.pixels);

  expect_whole_frame_after(changed, [&] { cover_and_uncover(); });
  // The window follows the frame: a resize by the user is undone, and drawn whole.
  expect_whole_frame_after(changed, [&] { resize(500, 300); });
  EXPECT_TRUE(wait_size(640, 480));
  expect_whole_frame_after(changed, [&] {
    go(2);
    ASSERT_TRUE(child_wait_stdout(&child, "windowed 0\n", 10000)) << child.out;
  });
  EXPECT_EQ(capture_now(changed), 0);
}

// While the window stays partly covered, further windows that come and go over it only
// expose it (its visibility does not change): each exposure must draw the uncovered part
// again even while frames that change one row keep arriving.
TEST_F(PartialPresent, ExposuresWhileRowsKeepChangingDrawTheUncoveredPartAgain) {
  start("rowsmoving");
  Frame first;
  ASSERT_NO_FATAL_FAILURE(expect_frame_shown(640, 480, &first));
  go(1);  // row 300 changes from now on, every 10 ms
  const Window corner = cover_window(500, 400, 140, 80, 0x00FF00);
  XMapRaised(display, corner);
  XSync(display, False);
  usleep(100000);
  // Exposures at random moments against the stream of frames.
  constexpr int X = 100, Y = 60, W = 300, H = 180;
  const Window passing = cover_window(X, Y, W, H, 0xFFFFFF);
  long worst = 0;
  for (int i = 0; i < 40; i++) {
    XMapRaised(display, passing);
    XSync(display, False);
    usleep(15000 + 1000 * (i % 7));
    XUnmapWindow(display, passing);
    XSync(display, False);
    usleep(150000);
    const long bad = mismatches_in(first, X, Y, W, H);
    if (bad != 0) worst = bad;
    if (bad != 0) break;
  }
  EXPECT_EQ(worst, 0) << "an uncovered part of the window was not drawn again";
  XDestroyWindow(display, passing);
  XDestroyWindow(display, corner);
  XSync(display, False);
}

// A new frame wakes the window thread, which may be drawing the previous one just then:
// the wake-up must never be lost, or the window would keep an old picture until the next
// event from the window system. Nothing else happens on the display meanwhile.
TEST_F(PartialPresent, EveryNewFrameIsShownWhateverThePresenterWasDoing) {
  start("wakeups");
  Frame first;
  ASSERT_NO_FATAL_FAILURE(expect_frame_shown(640, 480, &first));
  go(1);
  for (int waited = 0; waited < 60000; waited += 20) {
    child_poll(&child);
    if (child.out.find("done") != std::string::npos ||
        child.out.find("stalled") != std::string::npos)
      break;
    usleep(20000);
  }
  EXPECT_NE(child.out.find("done"), std::string::npos) << child.out;
  EXPECT_EQ(child.out.find("stalled"), std::string::npos) << child.out;
}

// Thirty quick resizes to random sizes, as a user dragging a window edge or a tiling
// window manager laying windows out, while row 300 changes every 10 ms (a clock): once the
// window is back at the frame's size, the whole window shows the frame, not only the
// changing row over an empty or shifted picture.
TEST_F(PartialPresent, AfterAStormOfResizesTheWholeWindowShowsTheFrame) {
  start("rowsmoving");
  Frame first;
  ASSERT_NO_FATAL_FAILURE(expect_frame_shown(640, 480, &first));
  go(1);
  unsigned random = 12345;
  for (int storm = 0; storm < 3; storm++) {
    SCOPED_TRACE("storm " + std::to_string(storm + 1));
    for (int i = 0; i < 30; i++) {
      random = random * 1103515245u + 12345u;
      const int w = 100 + int((random >> 8) % 900), h = 80 + int((random >> 4) % 700);
      XResizeWindow(display, window, unsigned(w), unsigned(h));
      XSync(display, False);
      usleep((random >> 16) % 3 * 8000);  // 0, 8 or 16 ms apart
    }
    ASSERT_TRUE(wait_size(640, 480));
    // Every row but the changing one is the first frame's, read back from the window.
    long wrong = -1;
    for (int waited = 0; waited <= 3000 && wrong != 0; waited += 50) {
      std::vector<uint8_t> rgb;
      int W = 0, H = 0;
      if (!x_capture_rgb(window, &rgb, &W, &H) || W != 640 || H != 480) {
        usleep(50000);
        continue;
      }
      wrong = 0;
      for (int y = 0; y < H; y++) {
        if (y == 300) continue;
        for (int x = 0; x < W; x++) {
          const uint8_t *p = &rgb[(size_t(y) * W + x) * 3];
          const uint32_t shown = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
          wrong += shown != (first.pixels[size_t(y) * 640 + x] & 0xFFFFFF);
        }
      }
      if (wrong != 0) usleep(50000);
    }
    EXPECT_EQ(wrong, 0) << "window pixels that do not show the frame 3 s after the storm";
  }
}

TEST_F(PartialPresent, StretchedWindowRedrawsTheChangedBandOnlyAndTheWholeFrameWhenNeeded) {
  start("rowsstretch");
  Frame first;
  ASSERT_NO_FATAL_FAILURE(expect_frame_shown(640, 480, &first));
  resize(960, 720);
  ASSERT_TRUE(wait_size(960, 720));
  EXPECT_EQ(compare_until_shown(first).outside, 0);
  Frame changed;
  ASSERT_NO_FATAL_FAILURE(change_one_row(&changed));

  expect_whole_frame_after(changed, [&] { cover_and_uncover(); });
  expect_whole_frame_after(changed, [&] { resize(800, 600); });
  EXPECT_TRUE(wait_size(800, 600));
}

}  // namespace
