// The text clipboard as the X11 CLIPBOARD selection.
//
// Owning: a thread of its own, on a connection of its own, holds the selection and serves
// other programs' requests (TARGETS, UTF8_STRING, TEXT, STRING) until another owner takes
// it. The program thread hands it a new text through an atomic pointer and a wake-up
// message, and waits for the acknowledgement. Reading: the program thread asks the owner
// on a second connection and waits in short steps up to a deadline, so a stuck owner
// never holds it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstring>

#include "runtime/platform/platform.h"

namespace {

struct Atoms {
  Atom clipboard, utf8, targets, text, incr, property, wake;
};

Atoms atoms_of(Display *d) {
  Atoms a;
  a.clipboard = XInternAtom(d, "CLIPBOARD", False);
  a.utf8 = XInternAtom(d, "UTF8_STRING", False);
  a.targets = XInternAtom(d, "TARGETS", False);
  a.text = XInternAtom(d, "TEXT", False);
  a.incr = XInternAtom(d, "INCR", False);
  a.property = XInternAtom(d, "BASIC_CLIPBOARD", False);
  a.wake = XInternAtom(d, "BASIC_CLIPBOARD_WAKE", False);
  return a;
}

Window small_window(Display *d) {
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, w, PropertyChangeMask);
  return w;
}

// ---- the owner thread ------------------------------------------------------------------
std::atomic<int> owner_state{0};   // 0 not started, 1 running, -1 failed to start
Display *owner_display = nullptr;  // written before owner_state becomes 1
Window owner_window = 0;
std::atomic<std::string *> handed_text{nullptr};  // a new text for the owner thread
std::atomic<int> handed_ack{0};                   // 1 once the owner took it
std::atomic<bool> owning{false};

std::string latin1_of(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    uint8_t b = uint8_t(utf8[i]);
    if (b < 0x80) {
      out.push_back(char(b));
      i++;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      uint32_t cp = ((b & 0x1Fu) << 6) | (uint8_t(utf8[i + 1]) & 0x3Fu);
      out.push_back(cp < 256 ? char(cp) : '?');
      i += 2;
    } else {
      out.push_back('?');
      i++;
      while (i < utf8.size() && (uint8_t(utf8[i]) & 0xC0) == 0x80) i++;
    }
  }
  return out;
}

void answer(Display *d, const Atoms &a, const XSelectionRequestEvent &r, const std::string &text) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = d;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  Atom property = r.property != None ? r.property : r.target;  // obsolete clients
  reply.property = None;
  // Texts beyond one request would need the incremental protocol: refused instead.
  // (With the big-requests extension one request holds up to 16 MB.)
  long units = XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
  size_t limit = size_t(units) * 4 - 256;
  if (owning.load() && r.selection == a.clipboard) {
    if (r.target == a.targets) {
      Atom list[] = {a.targets, a.utf8, a.text, XA_STRING};
      XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(list), 4);
      reply.property = property;
    } else if ((r.target == a.utf8 || r.target == a.text || r.target == XA_STRING) &&
               text.size() <= limit) {
      std::string bytes = r.target == XA_STRING ? latin1_of(text) : text;
      Atom type = r.target == XA_STRING ? XA_STRING : a.utf8;
      XChangeProperty(d, r.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
      reply.property = property;
    }
  }
  XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
  XFlush(d);
}

void owner_thread() {
  platform_thread_set_name("rt-clipboard");
  Display *d = owner_display;
  Atoms a = atoms_of(d);
  std::string text;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage && e.xclient.message_type == a.wake) {
      if (std::string *given = handed_text.exchange(nullptr)) {
        text = std::move(*given);
        delete given;
        XSetSelectionOwner(d, a.clipboard, owner_window, CurrentTime);
        owning = XGetSelectionOwner(d, a.clipboard) == owner_window;
      }
      handed_ack = 1;
    } else if (e.type == SelectionClear && e.xselectionclear.selection == a.clipboard) {
      owning = false;
      text.clear();
    } else if (e.type == SelectionRequest) {
      answer(d, a, e.xselectionrequest, text);
    }
  }
}

bool owner_start() {
  if (owner_state.load() != 0) return owner_state.load() == 1;
  owner_display = XOpenDisplay(nullptr);
  if (owner_display == nullptr) {
    owner_state = -1;
    return false;
  }
  owner_window = small_window(owner_display);
  atoms_of(owner_display);
  XSync(owner_display, False);
  if (!platform_thread_start(owner_thread)) {
    owner_state = -1;
    return false;
  }
  owner_state = 1;
  return true;
}

// ---- the program thread's own connection --------------------------------------------------
Display *reader_display = nullptr;
Window reader_window = 0;
bool reader_failed = false;

bool reader_open() {
  if (reader_display) return true;
  if (reader_failed) return false;
  reader_display = XOpenDisplay(nullptr);
  if (!reader_display) {
    reader_failed = true;
    return false;
  }
  reader_window = small_window(reader_display);
  return true;
}

constexpr size_t CLIPBOARD_READ_LIMIT = size_t(256) << 20;

// Reads and deletes the reader window's property; false when it cannot be read as bytes.
bool take_property(Display *d, Atom property, std::string *bytes, Atom *type) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  int status = XGetWindowProperty(d, reader_window, property, 0, 0x1FFFFFFF, True, AnyPropertyType,
                                  type, &format, &count, &after, &data);
  bool ok = status == Success && (format == 8 || format == 32) && data != nullptr;
  if (ok) bytes->assign(reinterpret_cast<char *>(data), format == 8 ? count : 0);
  if (data) XFree(data);
  return ok;
}

// Waits for an event of the type on the reader window; false after timeout_ms.
template <typename Accept>
bool wait_event(Display *d, int type, XEvent *e, int timeout_ms, Accept accept) {
  int64_t start = platform_elapsed_ms();
  for (;;) {
    while (XCheckTypedWindowEvent(d, reader_window, type, e))
      if (accept(*e)) return true;
    if (platform_elapsed_ms() - start >= timeout_ms) return false;
    platform_sleep_ms(2);
  }
}

// Asks the owner for the target; 1 text received, 0 refused, -1 no answer in time. Large
// texts arrive in pieces (the incremental protocol), each with its own deadline.
int convert(const Atoms &a, Atom target, std::string *out, int timeout_ms) {
  Display *d = reader_display;
  XEvent e;  // answers that came after an earlier request had given up
  while (XCheckTypedWindowEvent(d, reader_window, SelectionNotify, &e)) {
  }
  XDeleteProperty(d, reader_window, a.property);
  XConvertSelection(d, a.clipboard, target, a.property, reader_window, CurrentTime);
  XFlush(d);
  if (!wait_event(d, SelectionNotify, &e, timeout_ms, [](const XEvent &) { return true; }))
    return -1;
  if (e.xselection.property == None) return 0;
  XSync(d, False);
  while (XCheckTypedWindowEvent(d, reader_window, PropertyNotify, &e)) {
  }
  Atom type = None;
  if (!take_property(d, a.property, out, &type)) return 0;
  if (type == a.incr) {
    out->clear();
    XFlush(d);  // the deletion tells the owner to send the first piece
    for (;;) {
      bool arrived = wait_event(d, PropertyNotify, &e, timeout_ms, [&](const XEvent &p) {
        return p.xproperty.atom == a.property && p.xproperty.state == PropertyNewValue;
      });
      std::string piece;
      if (!arrived || !take_property(d, a.property, &piece, &type)) return -1;
      XFlush(d);
      if (piece.empty()) break;
      if (out->size() + piece.size() > CLIPBOARD_READ_LIMIT) return 0;
      *out += piece;
    }
  }
  if (type == XA_STRING) {  // Latin-1 to UTF-8
    std::string utf8;
    for (unsigned char c : *out) {
      if (c < 0x80) {
        utf8.push_back(char(c));
      } else {
        utf8.push_back(char(0xC0 | (c >> 6)));
        utf8.push_back(char(0x80 | (c & 0x3F)));
      }
    }
    *out = utf8;
  }
  return 1;
}

}  // namespace

bool platform_clipboard_set(const std::string &utf8) {
  if (!owner_start()) return false;
  if (!reader_open()) return false;
  handed_ack = 0;
  delete handed_text.exchange(new std::string(utf8));
  XClientMessageEvent wake{};
  wake.type = ClientMessage;
  wake.window = owner_window;
  wake.format = 32;
  wake.message_type = XInternAtom(reader_display, "BASIC_CLIPBOARD_WAKE", False);
  XSendEvent(reader_display, owner_window, False, NoEventMask, reinterpret_cast<XEvent *>(&wake));
  XFlush(reader_display);
  int64_t start = platform_elapsed_ms();
  while (handed_ack.load() == 0 && platform_elapsed_ms() - start < 1000) platform_sleep_ms(1);
  return owning.load();
}

bool platform_clipboard_get(std::string *utf8, int timeout_ms) {
  utf8->clear();
  if (!reader_open()) return false;
  Atoms a = atoms_of(reader_display);
  if (XGetSelectionOwner(reader_display, a.clipboard) == None) return false;
  int got = convert(a, a.utf8, utf8, timeout_ms);
  if (got == 0) got = convert(a, XA_STRING, utf8, timeout_ms);
  return got == 1;
}

bool platform_clipboard_owned() { return owning.load(); }
