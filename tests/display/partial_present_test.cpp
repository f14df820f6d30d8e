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
