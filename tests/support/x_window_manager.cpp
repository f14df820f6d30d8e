// A window manager for tests of windows that do not get the size they ask for: it maps
// every window at one fixed size and refuses every later size request, answering each
// with a synthetic ConfigureNotify of the size it keeps (as window managers do). It has a
// connection and a thread of its own, so it can run on a private X server.
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "tests/support/support.h"

struct FixedSizeWindowManager {
  Display *display = nullptr;
  int width = 0, height = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
};

namespace {

void tell_kept_size(Display *display, Window window, int width, int height) {
  XEvent notice;
  memset(&notice, 0, sizeof notice);
  notice.xconfigure.type = ConfigureNotify;
  notice.xconfigure.event = window;
  notice.xconfigure.window = window;
  notice.xconfigure.width = width;
  notice.xconfigure.height = height;
  XSendEvent(display, window, False, StructureNotifyMask, &notice);
}

void manage(FixedSizeWindowManager *wm) {
  Display *display = wm->display;
  const int fd = ConnectionNumber(display);
  while (!wm->stop.load()) {
    if (XPending(display) == 0) {
      pollfd p = {fd, POLLIN, 0};
      poll(&p, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapRequest) {
      XMoveResizeWindow(display, event.xmaprequest.window, 0, 0, unsigned(wm->width),
                        unsigned(wm->height));
      XMapWindow(display, event.xmaprequest.window);
    } else if (event.type == ConfigureRequest) {
      tell_kept_size(display, event.xconfigurerequest.window, wm->width, wm->height);
    }
    XFlush(display);
  }
}

int ignore_errors(Display *, XErrorEvent *) { return 0; }

}  // namespace

FixedSizeWindowManager *fixed_size_wm_start(const std::string &display_name, int width,
                                            int height) {
  Display *display = XOpenDisplay(display_name.c_str());
  if (!display) return nullptr;
  XSetErrorHandler(ignore_errors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  auto *wm = new FixedSizeWindowManager;
  wm->display = display;
  wm->width = width;
  wm->height = height;
  wm->thread = std::thread(manage, wm);
  return wm;
}

void fixed_size_wm_stop(FixedSizeWindowManager *wm) {
  if (!wm) return;
  wm->stop = true;
  wm->thread.join();
  XCloseDisplay(wm->display);
  delete wm;
}
