// Message boxes drawn with plain Xlib on a connection of their own, so that a box can be
// shown from the program thread while the window thread owns the game window's connection.
// A fresh X server may have nothing but the core fonts, so the box uses the core font
// "fixed" and draws its buttons itself.
#include "runtime/platform/message_box_internal.h"
#include "runtime/platform/platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Waits for the next event of the box's connection, asking the cancel predicate every
// 16 ms; false when the box is to be taken away.
bool next_event_unless_cancelled(Display *d, XEvent *event) {
  // Checks for queued events first and polls only when none are queued. poll waits at most 16 ms
  // on the connection's socket, so an idle box asks the cancel predicate about every 16 ms, and
  // arriving data ends the wait at once.
  while (!XPending(d)) {
    if (message_box_cancelled()) return false;
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    // The result of poll is not needed: a timeout and a readable socket both lead back to
    // XPending, which reads whatever has arrived.
    poll(&connection, 1, 16);
  }
  XNextEvent(d, event);
  return true;
}

// Layout sizes in pixels, used by layout, draw_box and line_height.
constexpr int MARGIN = 16;
constexpr int BUTTON_GAP = 10;
constexpr int BUTTON_MIN_WIDTH = 75;
constexpr int LINE_GAP = 2;

// One button: its label, the answer it returns when chosen, and its rectangle in window
// coordinates, which layout fills in.
struct BoxButton {
  const char *label;
  int answer;
  int x, y, width, height;
};

// Everything one open box holds, from opening its private connection to closing it. own_font
// records whether font came from XLoadQueryFont (freed with XFreeFont) or from XQueryFont (only
// its info freed).
struct Box {
  Display *display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XFontStruct *font = nullptr;
  bool own_font = false;
  unsigned long face = 0, light = 0, shadow = 0, text = 0;
  std::vector<std::string> lines;
  BoxButton buttons[2] = {};
  int button_count = 0;
  int focused = 0;   // button that Enter and Space answer
  int pressed = -1;  // button under a held mouse button
  int width = 0, height = 0;
  Atom wm_delete = 0;
};

// '\n' ends a line and '\r' is dropped, so "a\r\nb" gives "a" and "b". The last line is always
// pushed, even when empty: "" gives one empty line and "a\n" gives "a" and "". layout therefore
// always sees at least one line.
std::vector<std::string> split_lines(const char *text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char *p = text; *p; ++p) {
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (*p != '\r') {
      line.push_back(*p);
    }
  }
  lines.push_back(line);
  return lines;
}

// Asks the default colormap for the closest cell to the 16-bit components. When the colormap
// cannot supply one, the caller's fallback pixel (black or white) is used instead.
unsigned long named_colour(Display *d, int screen, unsigned short r, unsigned short g,
                           unsigned short b, unsigned long fallback) {
  XColor colour{};
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  colour.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(d, DefaultColormap(d, screen), &colour)) return colour.pixel;
  return fallback;
}

int text_width(const Box &box, const std::string &s) {
  return XTextWidth(box.font, s.data(), int(s.size()));
}

// The distance from one baseline to the next.
int line_height(const Box &box) { return box.font->ascent + box.font->descent + LINE_GAP; }

// Paints the face, then a two-tone bevel, the focus frame and the centred label. While the mouse
// holds the button down, the label is shifted one pixel right and down.
void draw_button(Box &box, int index) {
  Display *d = box.display;
  const BoxButton &b = box.buttons[index];
  bool down = box.pressed == index;
  XSetForeground(d, box.gc, box.face);
  XFillRectangle(d, box.window, box.gc, b.x, b.y, unsigned(b.width), unsigned(b.height));
  // Raised bevel; sunken while the mouse holds it down.
  XSetForeground(d, box.gc, down ? box.shadow : box.light);
  XDrawLine(d, box.window, box.gc, b.x, b.y, b.x + b.width - 1, b.y);
  XDrawLine(d, box.window, box.gc, b.x, b.y, b.x, b.y + b.height - 1);
  XSetForeground(d, box.gc, down ? box.light : box.shadow);
  XDrawLine(d, box.window, box.gc, b.x, b.y + b.height - 1, b.x + b.width - 1, b.y + b.height - 1);
  XDrawLine(d, box.window, box.gc, b.x + b.width - 1, b.y, b.x + b.width - 1, b.y + b.height - 1);
  XSetForeground(d, box.gc, box.text);
  // The frame starts 2 pixels outside the button and is width+3 wide, which leaves a one-pixel gap
  // on every side.
  if (index == box.focused)
    XDrawRectangle(d, box.window, box.gc, b.x - 2, b.y - 2, unsigned(b.width + 3),
                   unsigned(b.height + 3));
  std::string label = b.label;
  // Example: a 75-pixel button with a 16-pixel label gives (75-16)/2 = 29, so the label starts 29
  // pixels in.
  int tx = b.x + (b.width - text_width(box, label)) / 2 + (down ? 1 : 0);
  int ty = b.y + (b.height - (box.font->ascent + box.font->descent)) / 2 + box.font->ascent +
           (down ? 1 : 0);
  XDrawString(d, box.window, box.gc, tx, ty, label.data(), int(label.size()));
}

// Repaints the whole box on every call: the background, each text line at baselines stepping by
// line_height from MARGIN+ascent, then every button. Callers therefore need not track what
// changed.
void draw_box(Box &box) {
  Display *d = box.display;
  XSetForeground(d, box.gc, box.face);
  XFillRectangle(d, box.window, box.gc, 0, 0, unsigned(box.width), unsigned(box.height));
  XSetForeground(d, box.gc, box.text);
  int y = MARGIN + box.font->ascent;
  for (const std::string &line : box.lines) {
    XDrawString(d, box.window, box.gc, MARGIN, y, line.data(), int(line.size()));
    y += line_height(box);
  }
  for (int i = 0; i < box.button_count; ++i) draw_button(box, i);
  XFlush(d);
}

// Rectangles are half-open, so the pixel at x+width belongs to no button; -1 means no button is
// hit.
int button_at(const Box &box, int x, int y) {
  for (int i = 0; i < box.button_count; ++i) {
    const BoxButton &b = box.buttons[i];
    if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return i;
  }
  return -1;
}

// Sets up the buttons, then sizes the window around the widest of the text, the button row and 180
// pixels. Example: one 100-pixel line with a font 13 pixels high gives button_h 25, button_w 75,
// width max(100,75,180)+32 = 212, height 16+13+16+25+16 = 86, and the OK button at x = (212-75)/2
// = 68, y = 45.
void layout(Box &box, int buttons) {
  if (buttons == MESSAGE_BOX_YES_NO) {
    box.buttons[0] = {"Yes", MESSAGE_BOX_ANSWER_YES, 0, 0, 0, 0};
    box.buttons[1] = {"No", MESSAGE_BOX_ANSWER_NO, 0, 0, 0, 0};
    box.button_count = 2;
  } else {
    box.buttons[0] = {"OK", MESSAGE_BOX_ANSWER_OK, 0, 0, 0, 0};
    box.button_count = 1;
  }
  int text_w = 0;
  for (const std::string &line : box.lines) text_w = std::max(text_w, text_width(box, line));
  int font_h = box.font->ascent + box.font->descent;
  int button_h = font_h + 12;
  int button_w = BUTTON_MIN_WIDTH;
  for (int i = 0; i < box.button_count; ++i)
    button_w = std::max(button_w, text_width(box, box.buttons[i].label) + 24);
  // Two buttons of width w take 2w+10 pixels.
  int row_w = box.button_count * button_w + (box.button_count - 1) * BUTTON_GAP;
  box.width = std::max({text_w, row_w, 180}) + 2 * MARGIN;
  // There is no LINE_GAP after the last line.
  int text_h = int(box.lines.size()) * line_height(box) - LINE_GAP;
  box.height = MARGIN + text_h + MARGIN + button_h + MARGIN;
  int x = (box.width - row_w) / 2;
  int y = box.height - MARGIN - button_h;
  for (int i = 0; i < box.button_count; ++i) {
    box.buttons[i].x = x;
    box.buttons[i].y = y;
    box.buttons[i].width = button_w;
    box.buttons[i].height = button_h;
    x += button_w + BUTTON_GAP;
  }
}

// Sets the title both as WM_NAME (XStoreName) and as _NET_WM_NAME tagged UTF8_STRING, with the
// title's bytes unchanged. It adds a class hint and the process id for the window manager.
void set_title(Box &box, const char *title) {
  Display *d = box.display;
  XStoreName(d, box.window, title);
  Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, box.window, net_wm_name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(title), int(std::strlen(title)));
  XClassHint class_hint;
  char name[] = "message_box", class_name[] = "MessageBox";
  class_hint.res_name = name;
  class_hint.res_class = class_name;
  XSetClassHint(d, box.window, &class_hint);
  // Xlib takes format-32 property data as an array of long, so the pid is widened to long first.
  long pid = long(getpid());
  XChangeProperty(d, box.window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char *>(&pid), 1);
}

// Tells the window manager what the box is: a fixed-size dialog that takes input, kept
// above other windows when system-modal.
void set_window_manager_hints(Box &box, bool system_modal) {
  Display *d = box.display;
  int screen = DefaultScreen(d);
  XSizeHints *size = XAllocSizeHints();
  if (size) {
    // Equal minimum and maximum sizes keep the box from being resized; the position centres it on
    // the screen.
    size->flags = PPosition | PSize | PMinSize | PMaxSize;
    size->x = (DisplayWidth(d, screen) - box.width) / 2;
    size->y = (DisplayHeight(d, screen) - box.height) / 2;
    size->width = size->min_width = size->max_width = box.width;
    size->height = size->min_height = size->max_height = box.height;
    XSetWMNormalHints(d, box.window, size);
    XFree(size);
  }
  XWMHints *hints = XAllocWMHints();
  if (hints) {
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XSetWMHints(d, box.window, hints);
    XFree(hints);
  }
  // Registering WM_DELETE_WINDOW makes the window manager's close button arrive as a
  // ClientMessage, which run_box turns into the Esc answer.
  box.wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, box.window, &box.wm_delete, 1);
  Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(d, box.window, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char *>(&dialog), 1);
  if (system_modal) {
    Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom states[2] = {XInternAtom(d, "_NET_WM_STATE_ABOVE", False),
                      XInternAtom(d, "_NET_WM_STATE_MODAL", False)};
    XChangeProperty(d, box.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(states), 2);
  }
}

// Gives the box the keyboard focus once it is viewable (focusing a window that is not
// viewable is a protocol error), and asks a window manager to activate it.
bool take_focus(Box &box) {
  // A false return is not final: run_box calls this again on each MapNotify or VisibilityNotify
  // until it succeeds.
  Display *d = box.display;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, box.window, &attributes) || attributes.map_state != IsViewable)
    return false;
  XSetInputFocus(d, box.window, RevertToParent, CurrentTime);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = box.window;
  message.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = 2;  // request from a pager-like source: honoured at once
  message.xclient.data.l[1] = CurrentTime;
  // Client messages to a window manager go to the root window with these masks. Without a window
  // manager the message has no effect.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &message);
  XFlush(d);
  return true;
}

// A box with two buttons is the Yes/No box.
int escape_answer(const Box &box) {
  return box.button_count == 2 ? MESSAGE_BOX_ANSWER_NO : MESSAGE_BOX_ANSWER_OK;
}

// Returns the answer for a key press, or 0 when the key answers nothing.
int key_answer(Box &box, XKeyEvent *event) {
  // Only the keysym is used; the text XLookupString writes into buffer is ignored. Shifted and
  // unshifted Y and N are both listed.
  char buffer[8];
  KeySym sym = NoSymbol;
  XLookupString(event, buffer, sizeof buffer, &sym, nullptr);
  bool yes_no = box.button_count == 2;
  switch (sym) {
    case XK_y:
    case XK_Y: return yes_no ? MESSAGE_BOX_ANSWER_YES : 0;
    case XK_n:
    case XK_N: return yes_no ? MESSAGE_BOX_ANSWER_NO : 0;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space: return box.buttons[box.focused].answer;
    case XK_Escape: return escape_answer(box);
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_Left:
    case XK_Right:
      // All four keys cycle focus forward. With two buttons, 1 becomes 0; with one button focus
      // stays on 0.
      box.focused = (box.focused + 1) % box.button_count;
      draw_box(box);
      return 0;
    default: return 0;
  }
}

// Handles events until one of them yields an answer, or until the cancel predicate gives the Esc
// answer.
int run_box(Box &box, bool system_modal) {
  Display *d = box.display;
  bool focused = false;
  for (;;) {
    XEvent event;
    if (!next_event_unless_cancelled(d, &event)) return escape_answer(box);
    // Only events for the box's window are handled; anything else arriving on the connection is
    // skipped.
    if (event.xany.window != box.window) continue;
    switch (event.type) {
      case Expose:
        // count 0 marks the last event of an exposure series, so the box is repainted once per
        // series.
        if (event.xexpose.count == 0) draw_box(box);
        break;
      case MapNotify:
      case VisibilityNotify:
        // Focus is taken once, on the first map or visibility event at which the window is
        // viewable.
        if (!focused) focused = take_focus(box);
        // Without a window manager nothing else keeps a system-modal box on top.
        if (event.type == VisibilityNotify && system_modal &&
            event.xvisibility.state != VisibilityUnobscured)
          XRaiseWindow(d, box.window);
        break;
      case KeyPress:
        if (int answer = key_answer(box, &event.xkey)) return answer;
        break;
      // A press only records and shows the button under the pointer, focusing it; the answer comes
      // on release.
      case ButtonPress:
        if (event.xbutton.button == Button1) {
          box.pressed = button_at(box, event.xbutton.x, event.xbutton.y);
          if (box.pressed >= 0) box.focused = box.pressed;
          draw_box(box);
        }
        break;
      case ButtonRelease:
        if (event.xbutton.button == Button1) {
          int hit = button_at(box, event.xbutton.x, event.xbutton.y);
          int was = box.pressed;
          box.pressed = -1;
          // A click counts only when press and release fall on the same button. Dragging off the
          // button before release answers nothing and redraws it raised.
          if (hit >= 0 && hit == was) return box.buttons[hit].answer;
          draw_box(box);
        }
        break;
      case ClientMessage:
        // The window manager's close button gives the same answer as Esc.
        if (Atom(event.xclient.data.l[0]) == box.wm_delete) return escape_answer(box);
        break;
      default: break;
    }
  }
}

// Used when no display can be opened or no font is found: the title and text go to standard error,
// and the answer is the Esc answer.
int answer_without_display(const char *text, const char *title, int buttons) {
  std::fprintf(stderr, "%s\n%s\n", title, text);
  std::fflush(stderr);
  return buttons == MESSAGE_BOX_YES_NO ? MESSAGE_BOX_ANSWER_NO : MESSAGE_BOX_ANSWER_OK;
}

}  // namespace

// Each call opens its own display connection and closes it before returning. Window creation,
// hints and the GC all come before mapping, so the window manager sees the hints when the window
// first appears.
int host_message_box(const char *text, const char *title, int buttons, bool system_modal) {
  Box box;
  box.display = XOpenDisplay(nullptr);
  if (!box.display) return answer_without_display(text, title, buttons);
  Display *d = box.display;
  int screen = DefaultScreen(d);

  // The core font "fixed" is tried first. Failing that, the font of the default GC is queried, and
  // own_font records which of the two free calls applies later.
  box.font = XLoadQueryFont(d, "fixed");
  box.own_font = box.font != nullptr;
  if (!box.font) box.font = XQueryFont(d, XGContextFromGC(DefaultGC(d, screen)));
  // With no font at all, the connection is closed and the text goes to standard error instead.
  if (!box.font) {
    XCloseDisplay(d);
    return answer_without_display(text, title, buttons);
  }
  box.lines = split_lines(text);
  layout(box, buttons);

  unsigned long black = BlackPixel(d, screen), white = WhitePixel(d, screen);
  box.face = named_colour(d, screen, 0xD4D4, 0xD0D0, 0xC8C8, white);
  box.light = named_colour(d, screen, 0xFFFF, 0xFFFF, 0xFFFF, white);
  box.shadow = named_colour(d, screen, 0x8080, 0x8080, 0x8080, black);
  box.text = black;

  XSetWindowAttributes attributes{};
  attributes.background_pixel = box.face;
  attributes.border_pixel = black;
  // StructureNotifyMask delivers MapNotify and VisibilityChangeMask delivers VisibilityNotify;
  // run_box uses these to take focus and to keep a system-modal box raised.
  attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                          StructureNotifyMask | VisibilityChangeMask;
  box.window = XCreateWindow(d, RootWindow(d, screen), (DisplayWidth(d, screen) - box.width) / 2,
                             (DisplayHeight(d, screen) - box.height) / 2, unsigned(box.width),
                             unsigned(box.height), 1, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  set_title(box, title);
  set_window_manager_hints(box, system_modal);
  // The GC is created on the box's window and given the font, so every draw call uses it.
  box.gc = XCreateGC(d, box.window, 0, nullptr);
  XSetFont(d, box.gc, box.font->fid);
  XMapRaised(d, box.window);
  XFlush(d);

  int answer = run_box(box, system_modal);

  // The GC and window are freed first, then the font by the way it was obtained, and the
  // connection last.
  XFreeGC(d, box.gc);
  XDestroyWindow(d, box.window);
  if (box.own_font)
    XFreeFont(d, box.font);
  else
    XFreeFontInfo(nullptr, box.font, 1);
  XCloseDisplay(d);
  return answer;
}
