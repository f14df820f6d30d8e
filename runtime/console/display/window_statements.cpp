// Window statements and the reshape callback: resizing and stretching, full screen, the
// title, showing and hiding. Program-thread statements only record requests; every
// window-system call is made on the window thread (the presenter and its tick).
#include <cstring>
#include <new>

#include "runtime/console/display/display_internal.h"
#include "runtime/console/window_backend/window_backend.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"

WindowState window_state;

namespace {
// The title the window shows; owned by the window thread.
char *window_title = nullptr;

}  // namespace

void display_reset() {
  display_startup();
  prev_frame_valid.store(0);
  frame_done.store(0);
  delete[] window_state.title_pending.exchange(nullptr);
  // A fresh record gives every field its declared start value, including fields added
  // later; it holds only atomics and plain values.
  window_state.~WindowState();
  new (&window_state) WindowState();
  delete[] window_title;
  window_title = nullptr;
}

void display_contents_lost() {
  window_state.force_redraw = 1;
  display_keep_ticking();
}

void display_window_visible(bool visible) {
  window_state.window_visible = visible;
  display_keep_ticking();
}

void display_register_callbacks() {
  backend_register_callbacks(BackendDisplayEvents{on_glut_display, on_glut_reshape,
                                                  display_contents_lost, display_window_visible});
}

void on_glut_reshape(int width, int height) {
  WindowState &ws = window_state;
  ws.resize_width = width;
  ws.resize_height = height;
  ws.resize_seen = -1;
  ws.prev_window_width = ws.window_width;
  ws.prev_window_height = ws.window_height;
  ws.window_width = width;
  ws.window_height = height > 0 ? height : 1;
  ws.reshape_pending = 0;
  ws.force_redraw = 1;
  if (width == ws.asked_width && height == ws.asked_height) ws.asked_width = ws.asked_height = 0;
  display_keep_ticking();
}

// ---- title --------------------------------------------------------------------------------

void rt_title(BasicString *text) {
  if (rt_error_pending()) return;
  int32_t n = text != nullptr && text->length > 0 ? text->length : 0;
  char *copy = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (copy == nullptr) {
    rt_error(ERR_OUT_OF_MEMORY);
    return;
  }
  if (n > 0) std::memcpy(copy, text->data, static_cast<size_t>(n));
  copy[n] = 0;
  // The window thread takes the newest request; one it never took is ours to free.
  delete[] window_state.title_pending.exchange(copy);
  display_post_request();
}

static void take_pending_title() {
  char *t = window_state.title_pending.exchange(nullptr);
  if (t == nullptr) return;
  delete[] window_title;
  window_title = t;
  if (rt_control.window_created.load() != 0) backend_set_title(window_title);
}

const char *window_title_text() {
  take_pending_title();
  return window_title != nullptr ? window_title : "Untitled";
}

void window_apply_requests() {
  take_pending_title();
  int32_t request = window_state.visibility_request.exchange(VISIBILITY_NO_REQUEST);
  if (request == VISIBILITY_SHOW)
    backend_show_window();
  else if (request == VISIBILITY_HIDE)
    backend_hide_window();
}

// ---- showing and hiding -------------------------------------------------------------------

// The request is posted even before the window exists: start-up may be creating it at this
// moment (allowed before the program hid it), and the window thread carries the request
// out as soon as its event loop runs. Showing or hiding a window already so does nothing.
void rt_screen_show() {
  if (rt_error_pending()) return;
  window_state.visibility_request = VISIBILITY_SHOW;
  if (rt_control.window_created.load() == 0) rt_control.window_allowed = 1;
  rt_control.screen_hidden = 0;
  display_post_request();
}

void rt_screen_hide() {
  if (rt_error_pending()) return;
  window_state.visibility_request = VISIBILITY_HIDE;
  rt_control.screen_hidden = 1;
  display_post_request();
}

// ---- resizing ------------------------------------------------------------------------------

void rt_resize_mode(int32_t on_off, int32_t scaling) {
  if (rt_error_pending()) return;
  if (scaling < 0 || scaling > 2) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (on_off == 1)
    window_state.resize_locked = 0;
  else if (on_off == 2)
    window_state.resize_locked = 1;
  window_state.resize_stretch = scaling;
}

int32_t rt_resize_query() {
  if (rt_error_pending()) return 0;
  if (window_state.resize_locked.load() != 0) return 0;
  return window_state.resize_seen.exchange(0) != 0 ? -1 : 0;
}

int32_t rt_resize_width() { return rt_error_pending() ? 0 : window_state.resize_width.load(); }
int32_t rt_resize_height() { return rt_error_pending() ? 0 : window_state.resize_height.load(); }

// ---- full screen ---------------------------------------------------------------------------

void rt_fullscreen(int32_t mode, int32_t flags) {
  if (rt_error_pending()) return;
  if (mode < 0 || mode > 3) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  window_state.fullscreen_smooth = flags & 1;
  // One request at a time; the presenter serves it at its next pass (not while hidden).
  while (window_state.fullscreen_request.load() != FULLSCREEN_NO_REQUEST &&
         rt_control.stop_all.load() == 0 && rt_control.screen_hidden.load() == 0)
    platform_sleep_ms(1);
  display_wait_frame();
  // The statement's mode: 1 _OFF, 3 _SQUAREPIXELS, else (0 or 2) _STRETCH.
  window_state.fullscreen_request = mode == 1   ? FULLSCREEN_WINDOWED
                                    : mode == 3 ? FULLSCREEN_SQUARE_PIXELS
                                                : FULLSCREEN_STRETCH;
  display_post_request();
}

int32_t rt_fullscreen_query() {
  return rt_error_pending() ? 0 : window_state.fullscreen_mode.load();
}

void display_fullscreen_toggle() {
  // A request already waiting is served first; the toggle never queues a second one.
  int32_t expected = FULLSCREEN_NO_REQUEST;
  window_state.fullscreen_request.compare_exchange_strong(
      expected, window_state.fullscreen_mode.load() != FULLSCREEN_WINDOWED ? FULLSCREEN_WINDOWED
                                                                           : FULLSCREEN_STRETCH);
  display_post_request();
}

int32_t display_fullscreen_mode() { return window_state.fullscreen_mode.load(); }

bool display_fullscreen_request_pending() {
  return window_state.fullscreen_request.load() != FULLSCREEN_NO_REQUEST;
}

void display_fullscreen_request(int32_t request) {
  if (request >= FULLSCREEN_WINDOWED && request <= FULLSCREEN_SQUARE_PIXELS) {
    window_state.fullscreen_request = request;
    display_post_request();
  }
}
