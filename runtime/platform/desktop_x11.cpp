// The desktop: its size and pixels (the root window), a synthetic left click and synthetic
// keys through the XTest extension. The program thread keeps one connection of its own.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "runtime/platform/platform.h"

namespace {

Display *desktop = nullptr;
bool desktop_failed = false;
int xtest_state = 0;  // 0 unknown, 1 present, -1 missing

Display *desktop_open() {
  if (!desktop && !desktop_failed) {
    desktop = XOpenDisplay(nullptr);
    desktop_failed = desktop == nullptr;
  }
  return desktop;
}

bool xtest_ready() {
  if (!desktop_open()) return false;
  if (xtest_state == 0) {
    int event, error, major, minor;
    xtest_state = XTestQueryExtension(desktop, &event, &error, &major, &minor) ? 1 : -1;
  }
  return xtest_state == 1;
}

int component(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) shift++;
  unsigned long max = mask >> shift;
  return int(((pixel & mask) >> shift) * 255 / max);
}

void tap(KeyCode code) {
  XTestFakeKeyEvent(desktop, code, True, CurrentTime);
  XTestFakeKeyEvent(desktop, code, False, CurrentTime);
}

KeySym keysym_of(int key) {
  switch (key) {
    case DESKTOP_KEY_TAB: return XK_Tab;
    case DESKTOP_KEY_BACKSPACE: return XK_BackSpace;
    case DESKTOP_KEY_ENTER: return XK_Return;
    case DESKTOP_KEY_LEFT: return XK_Left;
    case DESKTOP_KEY_RIGHT: return XK_Right;
    case DESKTOP_KEY_UP: return XK_Up;
    case DESKTOP_KEY_DOWN: return XK_Down;
    case DESKTOP_KEY_INSERT: return XK_Insert;
    case DESKTOP_KEY_HOME: return XK_Home;
    case DESKTOP_KEY_DELETE: return XK_Delete;
    case DESKTOP_KEY_END: return XK_End;
    case DESKTOP_KEY_PAGE_DOWN: return XK_Next;
    case DESKTOP_KEY_PAGE_UP: return XK_Prior;
    default: return NoSymbol;
  }
}

}  // namespace

bool platform_desktop_size(int *width, int *height) {
  if (!desktop_open()) return false;
  Window root;
  int x, y;
  unsigned int w, h, border, depth;
  // Asked on every call: the desktop may have changed its size since the last one.
  if (!XGetGeometry(desktop, DefaultRootWindow(desktop), &root, &x, &y, &w, &h, &border, &depth))
    return false;
  *width = int(w);
  *height = int(h);
  return true;
}

bool platform_desktop_read(int x, int y, int w, int h, uint32_t *pixels) {
  int dw, dh;
  if (!platform_desktop_size(&dw, &dh) || x < 0 || y < 0 || w < 1 || h < 1 || x + w > dw ||
      y + h > dh)
    return false;
  XImage *image = XGetImage(desktop, DefaultRootWindow(desktop), x, y, unsigned(w), unsigned(h),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  for (int row = 0; row < h; row++)
    for (int col = 0; col < w; col++) {
      unsigned long p = XGetPixel(image, col, row);
      pixels[size_t(row) * size_t(w) + size_t(col)] =
          uint32_t(component(p, image->red_mask)) << 16 |
          uint32_t(component(p, image->green_mask)) << 8 | uint32_t(component(p, image->blue_mask));
    }
  XDestroyImage(image);
  return true;
}

bool platform_desktop_click(int x, int y) {
  if (!xtest_ready()) return false;
  XTestFakeMotionEvent(desktop, DefaultScreen(desktop), x, y, CurrentTime);
  XTestFakeButtonEvent(desktop, 1, True, CurrentTime);
  XTestFakeButtonEvent(desktop, 1, False, CurrentTime);
  XSync(desktop, False);
  return true;
}

bool platform_desktop_key(int key, char character, int modifiers) {
  if (!xtest_ready()) return false;
  KeySym sym = key ? keysym_of(key) : KeySym(uint8_t(character));
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(desktop, sym);
  if (code == 0) return false;
  // Shift when the character is the key's shifted symbol on this layout.
  if (!key && XkbKeycodeToKeysym(desktop, code, 0, 0) != sym &&
      XkbKeycodeToKeysym(desktop, code, 0, 1) == sym)
    modifiers |= DESKTOP_WITH_SHIFT;
  KeyCode ctrl = XKeysymToKeycode(desktop, XK_Control_L);
  KeyCode shift = XKeysymToKeycode(desktop, XK_Shift_L);
  if ((modifiers & DESKTOP_WITH_CTRL) && ctrl) XTestFakeKeyEvent(desktop, ctrl, True, CurrentTime);
  if ((modifiers & DESKTOP_WITH_SHIFT) && shift)
    XTestFakeKeyEvent(desktop, shift, True, CurrentTime);
  tap(code);
  if ((modifiers & DESKTOP_WITH_SHIFT) && shift)
    XTestFakeKeyEvent(desktop, shift, False, CurrentTime);
  if ((modifiers & DESKTOP_WITH_CTRL) && ctrl) XTestFakeKeyEvent(desktop, ctrl, False, CurrentTime);
  XSync(desktop, False);
  return true;
}
