// The presenter: the display callback on the window thread. It takes the newest frame of
// the ring, keeps the window sized to it, carries out full-screen switches and draws the
// frame with OpenGL: unscaled with glDrawPixels, or scaled as one textured quad (with black
// bars when full screen keeps square pixels). It does nothing while no new frame exists
// and the window was not reshaped. The drawing itself is the window back-end's.
#include <cstdlib>

#include "runtime/frame/display/display_internal.h"
#include "runtime/frame/window_backend/window_backend.h"

namespace {

void mark_displayed_before_newest() {
  int s = frame_ring.ring_oldest.load();
  if (s == 0) return;
  const int newest = frame_ring.ring_newest.load();
  for (int guard = 0; s != newest && guard < FRAME_RING_SLOTS; guard++) {
    frame_ring.slot[s].displayed = 1;
    s = ring_next(s);
  }
}

// Asks for a window of the frame's size. Drawing waits a moment for the answer; a window
// manager that does not grant the size within it (or answers with another size) gets the
// frame drawn into the size the window has, and is asked again now and then.
constexpr int64_t SIZE_GRANT_WAIT_MS = 300;
constexpr int64_t SIZE_ASK_AGAIN_MS = 1000;
bool request_frame_size(int32_t w, int32_t h) {
  WindowState &ws = window_state;
  const int64_t now = clock_ms();
  const bool same_request = ws.asked_width == w && ws.asked_height == h;
  if (!same_request) ws.first_asked_ms = now;
  if (!same_request || now - ws.asked_at_ms >= SIZE_ASK_AGAIN_MS) {
    ws.asked_width = w;
    ws.asked_height = h;
    ws.asked_at_ms = now;
    backend_reshape_window(w, h);
    backend_post_redisplay();
    ws.reshape_pending = 1;
  }
  return now - ws.first_asked_ms >= SIZE_GRANT_WAIT_MS;
}

// Window sizing: the window follows the frame (or keeps the frame's aspect when the user
// stretches it). Returns false when a reshape was requested and drawing must wait for it.
bool size_window_to_frame(int32_t w, int32_t h) {
  WindowState &ws = window_state;
  const bool frame_size_changed = w != ws.last_frame_width || h != ws.last_frame_height;
  ws.last_frame_width = w;
  ws.last_frame_height = h;
  const float window_aspect = static_cast<float>(ws.window_width) /
                              static_cast<float>(ws.window_height > 0 ? ws.window_height : 1);
  const float frame_aspect = static_cast<float>(w) / static_cast<float>(h);
  if (ws.resize_stretch.load() == 0 || window_aspect == ws.kept_aspect ||
      window_aspect == frame_aspect) {
    if ((ws.window_width != w || ws.window_height != h) &&
        (ws.resize_locked.load() != 0 || frame_size_changed))
      return request_frame_size(w, h);
    return true;
  }
  // The user changed the window's aspect while stretching: keep the frame's aspect,
  // deriving the size from the side the user changed (the one that changed more).
  const int32_t dw = ws.window_width - ws.prev_window_width;
  const int32_t dh = ws.window_height - ws.prev_window_height;
  int32_t nw = ws.window_width, nh = ws.window_height;
  bool from_width;
  if (dw != 0 && dh == 0)
    from_width = true;
  else if (dh != 0 && dw == 0)
    from_width = false;
  else
    from_width = std::abs(dh) < std::abs(dw);
  if (from_width)
    nh = static_cast<int32_t>(static_cast<float>(nw) / frame_aspect);
  else
    nw = static_cast<int32_t>(frame_aspect * static_cast<float>(nh));
  if (nw < 1) nw = 1;
  if (nh < 1) nh = 1;
  ws.kept_aspect = static_cast<float>(nw) / static_cast<float>(nh);
  ws.reshape_pending = 1;
  backend_reshape_window(nw, nh);
  backend_post_redisplay();
  return true;
}

// A window that should follow the frame but kept another size: the frame is scaled into
// it with its aspect kept.
bool frame_size_refused(int32_t w, int32_t h) {
  const WindowState &ws = window_state;
  return ws.fullscreen_mode.load() == FULLSCREEN_WINDOWED && ws.resize_stretch.load() == 0 &&
         ws.resize_locked.load() != 0 && (ws.window_width != w || ws.window_height != h);
}

bool enter_game_mode(int32_t width, int32_t height, int32_t request) {
  WindowState &ws = window_state;
  if (!backend_game_mode_possible(width, height)) return false;
  if (ws.fullscreen_mode.load() == FULLSCREEN_WINDOWED) {
    ws.saved_window = backend_current_window();
    ws.saved_width = ws.window_width;
    ws.saved_height = ws.window_height;
  }
  if (!backend_enter_game_mode()) {
    if (ws.saved_window != 0) backend_set_current_window(ws.saved_window);
    return false;
  }
  ws.fullscreen_width = width;
  ws.fullscreen_height = height;
  display_register_callbacks();
  ws.fullscreen_mode = request;
  ws.fullscreen_request = FULLSCREEN_NO_REQUEST;
  return true;
}

// Full-screen switch; returns false when presentation ends here for this call.
bool switch_full_screen(int32_t w, int32_t h) {
  WindowState &ws = window_state;
  const int32_t request = ws.fullscreen_request.load();
  if (request == FULLSCREEN_WINDOWED) {
    if (ws.fullscreen_mode.load() != FULLSCREEN_WINDOWED) {
      backend_leave_game_mode();
      if (ws.saved_window != 0) backend_set_current_window(ws.saved_window);
      display_register_callbacks();
      // The game-mode window's reshapes changed the remembered client size; the window
      // we return to still has its own.
      ws.window_width = ws.prev_window_width = ws.saved_width;
      ws.window_height = ws.prev_window_height = ws.saved_height;
    }
    ws.fullscreen_request = FULLSCREEN_NO_REQUEST;
    ws.fullscreen_mode = FULLSCREEN_WINDOWED;
    ws.force_redraw = 1;
    backend_post_redisplay();
    return false;
  }
  if (enter_game_mode(w, h, request)) return false;
  if (enter_game_mode(backend_screen_width(), backend_screen_height(), request)) return false;
  // No full-screen mode at either size: the window stays as it is.
  ws.fullscreen_mode = FULLSCREEN_WINDOWED;
  ws.fullscreen_request = FULLSCREEN_NO_REQUEST;
  return true;
}

void draw_unscaled(const uint32_t *pixels, int32_t w, int32_t h) {
  const WindowState &ws = window_state;
  backend_draw_unscaled(pixels, w, h, ws.window_width, ws.window_height);
  mouse_mapping_store(MouseMapping{0, 0, 1.0f, 1.0f, w - 1, h - 1});
}

void draw_scaled(const uint32_t *pixels, int32_t w, int32_t h) {
  const WindowState &ws = window_state;
  const bool windowed = ws.fullscreen_mode.load() == FULLSCREEN_WINDOWED;
  const int32_t W = windowed ? ws.window_width : ws.fullscreen_width;
  const int32_t H = windowed ? ws.window_height : ws.fullscreen_height;
  const bool smooth = windowed ? ws.resize_stretch.load() == 2 : ws.fullscreen_smooth.load() != 0;

  // Target area: the whole window or screen, or centred with bars for square pixels.
  int32_t x0 = 0, y0 = 0, dw = W, dh = H;
  const float frame_aspect = static_cast<float>(w) / static_cast<float>(h);
  const float screen_aspect = static_cast<float>(W) / static_cast<float>(H > 0 ? H : 1);
  const bool keep_aspect =
      ws.fullscreen_mode.load() == FULLSCREEN_SQUARE_PIXELS || frame_size_refused(w, h);
  const bool bars = keep_aspect && screen_aspect != frame_aspect;
  if (bars) {
    if (screen_aspect > frame_aspect) {
      dw = static_cast<int32_t>(frame_aspect * static_cast<float>(H));
      x0 = (W - dw) / 2;
    } else {
      dh = static_cast<int32_t>(static_cast<float>(W) / frame_aspect);
      y0 = (H - dh) / 2;
    }
  }
  backend_draw_scaled(pixels, w, h, ScaledDraw{W, H, x0, y0, dw, dh, bars, smooth, windowed});
  // The limits are the frame's own, so the whole frame stays reachable in a window
  // smaller than the frame.
  mouse_mapping_store(
      MouseMapping{-x0, -y0, static_cast<float>(w) / static_cast<float>(dw > 0 ? dw : 1),
                   static_cast<float>(h) / static_cast<float>(dh > 0 ? dh : 1), w - 1, h - 1});
}

}  // namespace

namespace {
// Set by the window thread's tick just before it requests a redisplay. A display call without it
// comes from the window system (the window was shown or uncovered and its contents are
// gone), so the newest frame is drawn again even though it was shown before.
bool redisplay_from_timer = false;
}  // namespace

void on_glut_display() {
  WindowState &ws = window_state;
  if (!redisplay_from_timer) ws.force_redraw = 1;
  redisplay_from_timer = false;
  if (frame_ring.ring_oldest.load() == 0) return;
  // Every frame before the newest has been superseded.
  mark_displayed_before_newest();
  const int f = frame_ring.ring_newest.load();
  FrameSlot &slot = frame_ring.slot[f];
  const uint32_t *pixels = slot.pixels.load();
  const int32_t w = slot.width.load(), h = slot.height.load();
  if (pixels == nullptr || w < 1 || h < 1) return;

  // Only a new frame, a reshape or a full-screen change needs drawing.
  if (slot.shown.load() != 0 && ws.fullscreen_request.load() == FULLSCREEN_NO_REQUEST &&
      ws.force_redraw == 0)
    return;
  // The Pause key freezes the window: nothing is drawn or marked shown until it is
  // released, so the newest frame appears as soon as the program goes on.
  if ((rt_control.paused.load() & PAUSED_BY_KEY) != 0) return;
  ws.force_redraw = 0;

  // In a window, the window follows the frame's size.
  if (ws.fullscreen_mode.load() == FULLSCREEN_WINDOWED &&
      ws.fullscreen_request.load() == FULLSCREEN_NO_REQUEST)
    if (!size_window_to_frame(w, h)) return;

  // A full-screen request waiting: switch to or from full screen.
  if (ws.reshape_pending == 0 && ws.fullscreen_request.load() != FULLSCREEN_NO_REQUEST) {
    if (!switch_full_screen(w, h)) return;
    // No full-screen mode: the window stays, but it must still follow the frame, whose
    // size may have changed while the request was waiting.
    if (!size_window_to_frame(w, h)) return;
  }

  // Draw: pixel for pixel in a plain window, else scaled to the window or screen.
  slot.shown = 1;
  backend_begin_frame();
  if (ws.fullscreen_mode.load() == FULLSCREEN_WINDOWED && ws.resize_stretch.load() == 0 &&
      !frame_size_refused(w, h))
    draw_unscaled(pixels, w, h);
  else
    draw_scaled(pixels, w, h);

  // Superseded frames may now be recycled.
  mark_displayed_before_newest();
  if ((rt_control.paused.load() & PAUSED_BY_KEY) == 0) backend_swap_buffers();
  // A software renderer may still draw the first picture after a reshape into a back
  // buffer of the old size (shifted in the window); an unchanged frame would then stay
  // wrong, so the first drawing at a new window size is repeated at the next tick.
  static int32_t drawn_width = 0, drawn_height = 0;
  if (ws.window_width != drawn_width || ws.window_height != drawn_height) {
    drawn_width = ws.window_width;
    drawn_height = ws.window_height;
    ws.force_redraw = 1;
  }
}

// True when a presentation would draw something: a frame not shown yet, a full-screen
// request or a reshape to answer.
static bool presentation_due() {
  if (frame_ring.ring_oldest.load() == 0) return false;
  const FrameSlot &f = frame_ring.slot[frame_ring.ring_newest.load()];
  return f.shown.load() == 0 || window_state.fullscreen_request.load() != FULLSCREEN_NO_REQUEST ||
         window_state.force_redraw != 0;
}

// No display callback comes while the window cannot be seen (covered, or moved and sized
// wholly off-screen), so the tick keeps such a window sized to the newest frame: size
// requests never wait for the window to be drawn.
static void size_unseen_window() {
  WindowState &ws = window_state;
  if (ws.window_visible || ws.fullscreen_mode.load() != FULLSCREEN_WINDOWED ||
      ws.fullscreen_request.load() != FULLSCREEN_NO_REQUEST || ws.resize_stretch.load() != 0)
    return;
  const int newest = frame_ring.ring_newest.load();
  if (frame_ring.ring_oldest.load() == 0 || newest == 0) return;
  const FrameSlot &slot = frame_ring.slot[newest];
  const int32_t w = slot.width.load(), h = slot.height.load();
  if (w < 1 || h < 1) return;
  size_window_to_frame(w, h);
}

// The window thread's pacing: the main loop wakes it about every 16 ms and the composer
// after each new frame, both on the runtime's monotonic clock. The window system's own
// timers follow the wall clock, which an administrator or a time service may step back or
// forward; nothing here waits on them.
void on_window_tick() {
  if (rt_control.window_created.load() == 0) return;
  window_apply_requests();
  size_unseen_window();
  // An idle screen costs only this wake-up: the display callback runs when there is
  // something to present (or when the window system asks for it).
  if (presentation_due()) {
    redisplay_from_timer = true;
    backend_post_redisplay();
  }
}
