// Measures the runtime's own share of the time from a key press to the frame that shows it
// (run by scripts/measure_game.sh, not a test): display_program in its "keys" mode reads
// each key as soon as it is there and publishes a frame with a new block at once. With
// the times it reports on the shared monotonic clock, each press splits into: the key
// event sent to the program's read (X server, window thread, key buffer) and the frame
// published to its pixels in the window (wake-up, presenter, OpenGL, X server). Key
// presses are real X key events (XTest, loaded at run time).
//   usage: key_latency <display_program> <keys>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

Display *display = nullptr;
int (*fake_key)(Display *, unsigned int, Bool, unsigned long) = nullptr;

// True when the middle pixel of block n (see display_program's "keys" mode) is lit.
bool block_lit(unsigned long window, int n) {
  const int x = (n % 30) * 20 + 8, y = 100 + (n / 30 % 10) * 20 + 8;
  XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const bool lit = (XGetPixel(image, 0, 0) & 0xFFFFFF) > 0x808080;
  XDestroyImage(image);
  return lit;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(const char *what, const std::vector<double> &ms) {
  printf("  %-38s median %6.2f ms, worst %6.2f ms, best %6.2f ms\n", what, median(ms),
         *std::max_element(ms.begin(), ms.end()), *std::min_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: key_latency <display_program> <keys>\n");
    return 2;
  }
  const int keys = std::max(1, std::min(300, atoi(argv[2])));
  display = XOpenDisplay(nullptr);
  XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
  void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (xtst)
    fake_key = reinterpret_cast<int (*)(Display *, unsigned int, Bool, unsigned long)>(
        dlsym(xtst, "XTestFakeKeyEvent"));
  if (!display || !fake_key) {
    fprintf(stderr, "needs an X display and libXtst.so.6\n");
    return 2;
  }
  char folder[] = "/tmp/key_latency_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  Child child;
  ProcessOptions options;
  options.args = {"keys", folder};
  if (!child_start(&child, argv[1], options)) return 1;
  const unsigned long window = x_find_window_of_pid(child.pid, 15000);
  if (!window || !child_wait_stdout(&child, "ready\n", 15000) || !x_wait_mapped(window, 10000)) {
    fprintf(stderr, "no window: %s\n", child.err.c_str());
    child_kill(&child);
    return 1;
  }
  // Without a window manager the window sits one pixel off the screen and focus follows
  // the pointer: move it onto the screen and put the pointer in it.
  XMoveWindow(display, window, 0, 0);
  XWarpPointer(display, None, window, 0, 0, 0, 0, 20, 20);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  usleep(300000);

  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym("a"));
  std::vector<double> to_read, to_pixels, runtime_share, whole;
  for (int n = 0; n < keys; n++) {
    const int64_t sent = monotonic_us();
    fake_key(display, code, True, 0);
    fake_key(display, code, False, 0);
    XFlush(display);
    int64_t shown = 0;
    while (monotonic_us() - sent < 2000000) {
      if (block_lit(window, n)) {
        shown = monotonic_us();
        break;
      }
      usleep(250);  // short pauses: a busy loop of image reads would slow the drawing
    }
    const std::string line = "key " + std::to_string(n) + " ";
    if (shown == 0 || !child_wait_stdout(&child, line, 2000)) {
      fprintf(stderr, "key %d never appeared\n", n);
      child_kill(&child);
      return 1;
    }
    const size_t at = child.out.find(line);
    for (int waited = 0; child.out.find('\n', at) == std::string::npos && waited < 2000; waited++) {
      usleep(1000);
      child_poll(&child);
    }
    long long read_us = 0, published_us = 0;
    sscanf(child.out.c_str() + at + line.size(), "%lld %lld", &read_us, &published_us);
    to_read.push_back(double(read_us - sent) / 1000);
    to_pixels.push_back(double(shown - published_us) / 1000);
    runtime_share.push_back(to_read.back() + to_pixels.back());
    whole.push_back(double(shown - sent) / 1000);
    usleep(60000 + (n * 37 % 40) * 1000);  // spread the presses over the main loop's phase
  }
  printf("key to frame, runtime's share, over %d keys (a program that reads each key at once):\n",
         keys);
  report("key event sent to the program's read", to_read);
  report("frame published to pixels on screen", to_pixels);
  report("runtime's share (the two together)", runtime_share);
  report("key event to pixels", whole);
  child_kill(&child);
  std::system((std::string("rm -rf ") + folder).c_str());
  return 0;
}
