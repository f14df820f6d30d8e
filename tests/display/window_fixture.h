// The window tests' fixture: a real program on the runtime (display_program) in its own
// work folder, its window under the X display, the frames it reports and captures of the
// window compared with them pixel for pixel.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"

namespace display_window {

const std::string program = DISPLAY_PROGRAM;

struct Frame {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

inline bool read_frame(const std::string &path, Frame *frame) {
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char *>(&frame->width), 4) ||
      !in.read(reinterpret_cast<char *>(&frame->height), 4))
    return false;
  frame->pixels.resize(static_cast<size_t>(frame->width) * frame->height);
  return static_cast<bool>(
      in.read(reinterpret_cast<char *>(frame->pixels.data()), frame->pixels.size() * 4));
}

// Pixels of the capture that differ from the frame (RGB; alpha is not shown).
inline long mismatches(const Frame &frame, const std::vector<uint8_t> &rgb, int w, int h) {
  if (w != frame.width || h != frame.height) return -1;
  long bad = 0;
  for (size_t i = 0; i < frame.pixels.size(); i++) {
    uint32_t p = frame.pixels[i];
    if (rgb[i * 3] != ((p >> 16) & 255) || rgb[i * 3 + 1] != ((p >> 8) & 255) ||
        rgb[i * 3 + 2] != (p & 255))
      bad++;
  }
  return bad;
}

class DisplayWindow : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    if (!IsSkipped()) make_work_folder("display_test");
  }

  void start(const std::string &mode) {
    ProcessOptions options;
    options.args = {mode, folder};
    ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, options, &window));
    ASSERT_NO_FATAL_FAILURE(move_window_to_origin(window));
  }
  void go(int n) { std::ofstream(folder + "/go" + std::to_string(n)) << "go\n"; }
  // Waits for the program's next "frame W H" report and reads that frame.
  Frame next_frame() {
    Frame frame;
    std::string line = "frame ";
    size_t from = child.out.size();
    for (int waited = 0; waited < 10000; waited += 10) {
      child_poll(&child);
      size_t at = child.out.find("frame ", from);
      if (at != std::string::npos && child.out.find('\n', at) != std::string::npos) {
        EXPECT_TRUE(read_frame(folder + "/frame.bin", &frame));
        return frame;
      }
      usleep(10000);
    }
    ADD_FAILURE() << "no frame report; stdout: " << child.out << " stderr: " << child.err;
    return frame;
  }
  // Captures the window until it shows the frame exactly (the presenter runs at every tick);
  // returns the mismatching pixel count of the last capture (-1: the size differs).
  long capture_until_equal(const Frame &frame, int timeout_ms = 5000) {
    long bad = -2;
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
      std::vector<uint8_t> rgb;
      int w = 0, h = 0;
      if (x_capture_rgb(window, &rgb, &w, &h)) {
        bad = mismatches(frame, rgb, w, h);
        if (bad == 0) return 0;
      }
      usleep(50000);
    }
    return bad;
  }
  long capture_now(const Frame &frame) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!x_capture_rgb(window, &rgb, &w, &h)) return -2;
    return mismatches(frame, rgb, w, h);
  }
  bool wait_size(int want_w, int want_h, int timeout_ms = 5000) {
    int w = 0, h = 0;
    for (int waited = 0; waited <= timeout_ms; waited += 20) {
      if (x_window_size(window, &w, &h) && w == want_w && h == want_h) return true;
      usleep(20000);
    }
    ADD_FAILURE() << "window is " << w << "x" << h << ", expected " << want_w << "x" << want_h;
    return false;
  }

  // The next frame, which must be w x h, into *frame; the window follows its size and
  // shows it.
  void expect_frame_shown(int w, int h, Frame *frame) {
    *frame = next_frame();
    ASSERT_EQ(frame->width, w);
    ASSERT_EQ(frame->height, h);
    EXPECT_TRUE(wait_size(w, h));
    EXPECT_EQ(capture_until_equal(*frame), 0);
  }
};

}  // namespace display_window
