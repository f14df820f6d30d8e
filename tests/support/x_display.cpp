// The X display seen from outside the program under test: a separate connection of the
// test process finds the program's window, sends it what a window manager or a user would,
// and reads back its pixels.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/support.h"

namespace {

// One connection for the test process, opened on first use.
Display *test_display() {
  // The open is attempted only once: after a failure every later call returns nullptr at once.
  // XOpenDisplay(nullptr) reads $DISPLAY itself, and the check skips opening when it is unset or
  // empty.
  static Display *display = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const char *name = getenv("DISPLAY");
    if (name && *name) display = XOpenDisplay(nullptr);
  }
  return display;
}

// Errors for windows that vanish between the query and the use are expected here.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// RAII scope that ignores X errors and puts back the previous handler when it ends. X errors
// arrive asynchronously, so each user calls XSync before the trap goes out of scope; the errors
// its requests caused are then handled while they are still being ignored.
struct ErrorTrap {
  int (*previous)(Display *, XErrorEvent *);
  ErrorTrap() { previous = XSetErrorHandler(ignore_x_error); }
  ~ErrorTrap() { XSetErrorHandler(previous); }
};

bool window_pid(Display *display, Window window, long *pid) {
  // With only_if_exists True, the atom is None when no client ever interned _NET_WM_PID, so no
  // window can carry that property.
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  // Asks for one CARDINAL item. Xlib hands format-32 data back as longs, which is why a long is
  // read below.
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success)
    return false;
  // A property of another type comes back with no items, so it is refused here.
  bool found = data && count == 1 && format == 32;
  if (found) *pid = *reinterpret_cast<long *>(data);
  if (data) XFree(data);
  return found;
}

// Depth-first search: each window is checked before its children, and the first match wins. The
// root is depth 0, and windows down to four levels below it are checked.
Window search(Display *display, Window window, pid_t pid, int depth) {
  long owner;
  if (window_pid(display, window, &owner) && owner == pid) return window;
  if (depth > 3) return 0;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  // A window that vanished makes XQueryTree fail, and its subtree is skipped.
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i)
    found = search(display, children[i], pid, depth + 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

bool x_display_available() { return test_display() != nullptr; }

unsigned long x_find_window_of_pid(pid_t pid, int timeout_ms) {
  Display *display = test_display();
  if (!display) return 0;
  ErrorTrap trap;
  // The do-while runs at least one search even when timeout_ms is 0.
  int64_t end = monotonic_us() + int64_t(timeout_ms) * 1000;
  do {
    Window found = search(display, DefaultRootWindow(display), pid, 0);
    // Synced while the trap is alive, so errors from windows that vanished during the search are
    // ignored.
    XSync(display, False);
    if (found) return found;
    usleep(20000);
  } while (monotonic_us() < end);
  return 0;
}

// The window's attributes; false when there is no display or no such window.
static bool window_attributes(unsigned long window, XWindowAttributes *attributes) {
  Display *display = test_display();
  if (!display || !window) return false;
  ErrorTrap trap;
  // Zero means failure: no such window, or no display.
  bool ok = XGetWindowAttributes(display, window, attributes) != 0;
  XSync(display, False);
  return ok;
}

bool x_window_viewable(unsigned long window) {
  XWindowAttributes attributes;
  // IsViewable needs the window and all of its ancestors to be mapped.
  return window_attributes(window, &attributes) && attributes.map_state == IsViewable;
}

bool x_wait_mapped(unsigned long window, int timeout_ms) {
  int64_t end = monotonic_us() + int64_t(timeout_ms) * 1000;
  do {
    // Checked before the first sleep, so a window that is already viewable returns at once.
    if (x_window_viewable(window)) return true;
    usleep(10000);
  } while (monotonic_us() < end);
  return false;
}

bool x_send_delete_window(unsigned long window) {
  Display *display = test_display();
  if (!display || !window) return false;
  XEvent event;
  // Zeroed so that every field not set below goes out as zero.
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // WM_PROTOCOLS with WM_DELETE_WINDOW in l[0] and a timestamp in l[1] is the form of a window
  // manager's close request.
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  ErrorTrap trap;
  // With NoEventMask the event goes to the client that created the window. The result only says
  // that it was sent, not that the program acted on it.
  Status ok = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return ok != 0;
}

bool x_send_keys(unsigned long window, const std::vector<std::string> &keys, int delay_ms) {
  if (!window) return false;
  std::string id = std::to_string(window);
  // Without a window manager the focus follows the pointer: put it inside the window too.
  ProcessOptions move;
  move.args = {"mousemove", "--window", id, "20", "20"};
  move.timeout_ms = 10000;
  // exit_code stays -1 when xdotool could not start or was killed, so both count as failure.
  if (run_process("/usr/bin/xdotool", move).exit_code != 0) return false;
  ProcessOptions type;
  // --sync waits until the focus has moved before typing. For example, keys {"ctrl+Pause", "a"}
  // with delay 30 add "key --delay 30 ctrl+Pause a".
  type.args = {"windowfocus", "--sync", id, "key", "--delay", std::to_string(delay_ms)};
  for (const std::string &k : keys) type.args.push_back(k);
  type.timeout_ms = 20000;
  return run_process("/usr/bin/xdotool", type).exit_code == 0;
}

std::string x_window_title(unsigned long window) {
  Display *display = test_display();
  if (!display || !window) return std::string();
  ErrorTrap trap;
  std::string title;
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  // Prefers _NET_WM_NAME as UTF8_STRING, reading up to 1024 32-bit units; for 8-bit data count is
  // the length in bytes.
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data && count > 0)
    title.assign(reinterpret_cast<char *>(data), count);
  if (data) XFree(data);
  // Falls back to WM_NAME when _NET_WM_NAME is missing or empty.
  if (title.empty()) {
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  XSync(display, False);
  return title;
}

bool x_window_size(unsigned long window, int *width, int *height) {
  XWindowAttributes attributes;
  // The outputs are written only on success.
  if (!window_attributes(window, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

bool x_capture_rgb(unsigned long window, std::vector<uint8_t> *rgb, int *width, int *height,
                   int *readable_left, int *readable_top) {
  int w, h;
  if (!x_window_size(window, &w, &h)) return false;
  Display *display = test_display();
  ErrorTrap trap;
  // Reading a window fails for any part outside the screen (a window created without a
  // position starts at -1, -1), so only the part on the screen is read.
  int screen_x = 0, screen_y = 0;
  Window child;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &screen_x,
                             &screen_y, &child))
    return false;
  // Clips to the screen. For example, a 640x400 window at (-1, -1) on a 1024x768 screen gives left
  // 1, top 1, right 640, bottom 400, so 639x399 pixels are read.
  int left = screen_x < 0 ? -screen_x : 0, top = screen_y < 0 ? -screen_y : 0;
  int right = w, bottom = h;
  int screen_w = DisplayWidth(display, DefaultScreen(display));
  int screen_h = DisplayHeight(display, DefaultScreen(display));
  if (screen_x + right > screen_w) right = screen_w - screen_x;
  if (screen_y + bottom > screen_h) bottom = screen_h - screen_y;
  // No part of the window is on the screen.
  if (right <= left || bottom <= top) return false;
  XImage *image = XGetImage(display, window, left, top, unsigned(right - left),
                            unsigned(bottom - top), AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image) return false;
  // Zeroed first, so the parts that were not read stay black.
  rgb->assign(size_t(w) * size_t(h) * 3, 0);
  // Shifts the mask down to its lowest set bit and scales to 0..255. With mask 0xFF00 and pixel
  // 0x123456, the value is 0x34 and max is 0xFF, giving 0x34; a 5-bit channel at 31 gives 255.
  auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long value = (pixel & mask) >> shift;
    unsigned long max = mask >> shift;
    return uint8_t(value * 255 / max);
  };
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      // The image is addressed from the read origin and the output from the window's corner.
      unsigned long pixel = XGetPixel(image, x - left, y - top);
      uint8_t *out = rgb->data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
      out[0] = channel(pixel, image->red_mask);
      out[1] = channel(pixel, image->green_mask);
      out[2] = channel(pixel, image->blue_mask);
    }
  XDestroyImage(image);
  *width = w;
  *height = h;
  if (readable_left) *readable_left = left;
  if (readable_top) *readable_top = top;
  return true;
}

unsigned long x_create_filled_window(int x, int y, int width, int height, uint32_t rgb) {
  Display *display = test_display();
  if (!display) return 0;
  XSetWindowAttributes a{};
  a.background_pixel = rgb;  // on the 24-bit TrueColor visual: 0x00RRGGBB
  // Override-redirect keeps a window manager from intercepting the map, so the window stays
  // exactly at (x, y).
  a.override_redirect = True;
  Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                                unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWOverrideRedirect, &a);
  XMapRaised(display, window);
  XSync(display, False);
  // A window that is not viewable within 5 s is destroyed, and 0 is returned.
  if (!x_wait_mapped(window, 5000)) {
    x_destroy_window(window);
    return 0;
  }
  return window;
}

unsigned long x_create_window(int x, int y, int width, int height) {
  Display *display = test_display();
  if (!display) return 0;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                                      unsigned(height), 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  if (!x_wait_mapped(window, 5000)) {
    x_destroy_window(window);
    return 0;
  }
  return window;
}

void x_destroy_window(unsigned long window) {
  Display *display = test_display();
  if (!display || !window) return;
  // Trapped because the window may already be gone.
  ErrorTrap trap;
  XDestroyWindow(display, window);
  XSync(display, False);
}

bool x_send_fake_configure(unsigned long window, int width, int height) {
  Display *display = test_display();
  if (!display || !window) return false;
  ErrorTrap trap;
  XEvent event;
  memset(&event, 0, sizeof event);
  // Only the size and the windows are set, so x, y and border go out as zero. It is delivered to
  // the clients that select StructureNotify on the window.
  event.xconfigure.type = ConfigureNotify;
  event.xconfigure.event = window;
  event.xconfigure.window = window;
  event.xconfigure.width = width;
  event.xconfigure.height = height;
  const Status sent = XSendEvent(display, window, False, StructureNotifyMask, &event);
  XSync(display, False);
  return sent != 0;
}

bool xdotool(const std::vector<std::string> &args, int timeout_ms) {
  ProcessOptions options;
  options.args = args;
  options.timeout_ms = timeout_ms;
  return run_process("/usr/bin/xdotool", options).exit_code == 0;
}
