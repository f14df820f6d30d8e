// The presenter: the display callback on the window thread. It takes the newest frame of
// the ring, keeps the window sized to it, carries out full-screen switches and draws the
// frame with OpenGL: unscaled with glDrawPixels, or scaled as one textured quad (with black
// bars when full screen keeps square pixels). It does nothing while no new frame exists
// and the window was not reshaped. The drawing itself is the window back-end's.
#include <cstdlib>

#include "runtime/console/display/display_internal.h"
#include "runtime/console/window_backend/window_backend.h"
#include "runtime/platform/platform.h"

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

// Where a frame goes: one to one at the window's top left, or scaled into a target area
// (with black bars when full screen keeps square pixels).
struct Placement {
  bool scaled = false;
  int32_t window_width = 0, window_height = 0;
  int32_t frame_width = 0, frame_height = 0;
  ScaledDraw area{};
  bool operator==(const Placement &o) const {
    return scaled == o.scaled && window_width == o.window_width &&
           window_height == o.window_height && frame_width == o.frame_width &&
           frame_height == o.frame_height && area.area_width == o.area.area_width &&
           area.area_height == o.area.area_height && area.x0 == o.area.x0 && area.y0 == o.area.y0 &&
           area.dw == o.area.dw && area.dh == o.area.dh && area.bars == o.area.bars &&
           area.smooth == o.area.smooth && area.set_viewport == o.area.set_viewport;
  }
};

Placement place_frame(int32_t w, int32_t h) {
  const WindowState &ws = window_state;
  Placement p;
  p.window_width = ws.window_width;
  p.window_height = ws.window_height;
  p.frame_width = w;
  p.frame_height = h;
  p.scaled = !(ws.fullscreen_mode.load() == FULLSCREEN_WINDOWED && ws.resize_stretch.load() == 0 &&
               !frame_size_refused(w, h));
  if (!p.scaled) return p;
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
  p.area = ScaledDraw{W, H, x0, y0, dw, dh, bars, smooth, windowed};
  return p;
}

void store_mouse_mapping(const Placement &p) {
  const int32_t w = p.frame_width, h = p.frame_height;
  if (!p.scaled) {
    mouse_mapping_store(MouseMapping{0, 0, 1.0f, 1.0f, w - 1, h - 1});
    return;
  }
  // The limits are the frame's own, so the whole frame stays reachable in a window
  // smaller than the frame.
  const ScaledDraw &a = p.area;
  mouse_mapping_store(
      MouseMapping{-a.x0, -a.y0, static_cast<float>(w) / static_cast<float>(a.dw > 0 ? a.dw : 1),
                   static_cast<float>(h) / static_cast<float>(a.dh > 0 ? a.dh : 1), w - 1, h - 1});
}

// What the window shows: the frame numbered `serial` (0: nothing known), placed so. The
// back buffer, and after scaled drawing the frame texture, hold the same picture.
struct Drawn {
  uint32_t serial = 0;
  Placement placement;
};
Drawn drawn;

// Draws the whole frame and shows the whole area.
void draw_whole(const uint32_t *pixels, const Placement &p) {
  backend_begin_frame();
  if (p.scaled)
    backend_draw_scaled(pixels, p.frame_width, p.frame_height, p.area);
  else
    backend_draw_unscaled(pixels, p.frame_width, p.frame_height, p.window_width, p.window_height);
}

// Draws rows top .. top + rows - 1 of a frame whose other rows are on the window already,
// and shows the window rows they cover.
void draw_rows(const uint32_t *pixels, const Placement &p, int32_t top, int32_t rows) {
  if (rows < 1) return;
  backend_begin_rows();
  if (!p.scaled) {
    backend_draw_unscaled_rows(pixels, p.frame_width, top, rows, p.window_width, p.window_height);
    // A window the user made smaller than the frame shows only its top rows.
    const int32_t width = p.frame_width < p.window_width ? p.frame_width : p.window_width;
    const int32_t shown = top + rows <= p.window_height ? rows : p.window_height - top;
    if (shown > 0) backend_present_rows(p.window_height, 0, top, width, shown);
    return;
  }
  // The window rows whose pixels sample the changed texture rows, with a margin of two
  // texels for the linear filters and for rounding at texel edges.
  const ScaledDraw &a = p.area;
  const int64_t h = p.frame_height, dh = a.dh;
  const int64_t margin = 2 * (dh / h + 1);
  int64_t from = a.y0 + (top * dh) / h - margin;
  int64_t to = a.y0 + ((top + rows) * dh + h - 1) / h + margin;
  if (from < a.y0) from = a.y0;
  if (to > a.y0 + dh) to = a.y0 + dh;
  if (to <= from) return;
  const int32_t area_top = static_cast<int32_t>(from);
  const int32_t area_rows = static_cast<int32_t>(to - from);
  backend_draw_scaled_rows(pixels, p.frame_width, top, rows, a, area_top, area_rows);
  backend_present_rows(a.area_height, a.x0, area_top, a.dw, area_rows);
}

}  // namespace

namespace {
// force_redraw: 1 when a reshape, an exposure or a full-screen switch lost the picture; the
// repeat of such a drawing asks with 2, which asks for nothing further.
constexpr int32_t FORCE_REDRAW_EVENT = 1, FORCE_REDRAW_REPEAT = 2;
// Set by the window thread's tick just before it requests a redisplay. A display call without it
// comes from the window system (the window was shown or uncovered and its contents are
// gone), so the newest frame is drawn again, whole, even though it was shown before.
bool redisplay_from_timer = false;
}  // namespace

static bool presentation_due();
static void present_newest();

void on_glut_display() {
  present_newest();
  display_keep_ticking();
}

static void present_newest() {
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
  // A reshape, an exposure or a full-screen change draws the whole frame: the next frame
  // drawn, so a presentation that returns below before drawing leaves the request standing.
  bool redraw_only_changes =
      ws.force_redraw == 0 && ws.fullscreen_request.load() == FULLSCREEN_NO_REQUEST;

  // In a window, the window follows the frame's size.
  if (ws.fullscreen_mode.load() == FULLSCREEN_WINDOWED &&
      ws.fullscreen_request.load() == FULLSCREEN_NO_REQUEST)
    if (!size_window_to_frame(w, h)) return;

  // A full-screen request waiting: switch to or from full screen.
  if (ws.reshape_pending == 0 && ws.fullscreen_request.load() != FULLSCREEN_NO_REQUEST) {
    drawn.serial = 0;  // another window (or none) is current afterwards
    if (!switch_full_screen(w, h)) return;
    // No full-screen mode: the window stays, but it must still follow the frame, whose
    // size may have changed while the request was waiting.
    if (!size_window_to_frame(w, h)) return;
  }

  // Draw: pixel for pixel in a plain window, else scaled to the window or screen. A frame
  // that differs from the one on the window in a band of rows redraws that band alone.
  const Placement placement = place_frame(w, h);
  const int32_t forced = ws.force_redraw;
  ws.force_redraw = 0;
  const bool partial = redraw_only_changes && backend_partial_present_available() &&
                       drawn.serial != 0 && slot.base_serial.load() == drawn.serial &&
                       placement == drawn.placement;
  slot.shown = 1;
  if (partial)
    draw_rows(pixels, placement, slot.dirty_top.load(), slot.dirty_rows.load());
  else
    draw_whole(pixels, placement);
  store_mouse_mapping(placement);
  drawn.serial = slot.serial.load();
  drawn.placement = placement;

  if (!partial && (rt_control.paused.load() & PAUSED_BY_KEY) == 0) {
    backend_swap_buffers();
    // The swap leaves the back buffer undefined (and lets the renderer take up a new
    // window size); the bands of rows drawn next need the picture in it.
    if (backend_partial_present_available()) draw_whole(pixels, placement);
  }
  // Superseded frames may now be recycled: only after the last read of this frame's
  // pixels, since newer frames may have been published meanwhile and this one would be
  // among those marked.
  mark_displayed_before_newest();
  // A software renderer may still draw the first picture after a reshape into a back
  // buffer of an earlier size (cut or shifted in the window): it takes up the window's
  // size only after a swap. Rows drawn over such a picture would keep it wrong for good, so
  // a whole drawing that a reshape, an exposure or a full-screen switch asked for is drawn
  // again, whole, at the next tick (FORCE_REDRAW_REPEAT), whatever size it was drawn at.
  if (forced == FORCE_REDRAW_EVENT && ws.force_redraw == 0) ws.force_redraw = FORCE_REDRAW_REPEAT;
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

namespace {
// The window thread has work for coming wake-ups (a frame not drawn yet, a reshape or a
// size asked for and not granted, a full-screen request); written by the window thread.
std::atomic<int32_t> ticks_wanted{0};
// The program posted a request (title, showing, hiding, full screen) for the window thread.
std::atomic<int32_t> requests_posted{0};
}  // namespace

void display_keep_ticking() {
  const WindowState &ws = window_state;
  bool unseen_size_differs = false;
  if (!ws.window_visible && frame_ring.ring_oldest.load() != 0) {
    const FrameSlot &slot = frame_ring.slot[frame_ring.ring_newest.load()];
    unseen_size_differs =
        slot.width.load() != ws.window_width || slot.height.load() != ws.window_height;
  }
  ticks_wanted =
      presentation_due() || ws.reshape_pending != 0 || ws.asked_width != 0 || unseen_size_differs;
}

// A published frame not shown yet also asks for the tick: should a wake-up ever be lost
// between the window thread's last look and its wait, the frame is still shown at the next
// pass instead of when the window system happens to send an event.
bool display_tick_wanted() {
  if (ticks_wanted.load() != 0 || requests_posted.load() != 0) return true;
  const int newest = frame_ring.ring_newest.load();
  return frame_ring.ring_oldest.load() != 0 && newest != 0 &&
         frame_ring.slot[newest].shown.load() == 0;
}

void display_post_request() {
  requests_posted = 1;  // until the window thread takes it, the main loop's ticks wake it
  platform_window_wake();
}

// The window thread's pacing: it wakes when the composer has a new frame or the program a
// request, and, while it has work waiting (display_keep_ticking), at the main loop's ticks
// about every 16 ms, all on the runtime's monotonic clock. The window system's own timers
// follow the wall clock, which an administrator or a time service may step back or
// forward; nothing here waits on them. An idle window is not woken at all.
void on_window_tick() {
  if (rt_control.window_created.load() == 0) return;
  requests_posted = 0;  // before the requests are read: a later one wakes us again
  window_apply_requests();
  size_unseen_window();
  // The display callback runs when there is something to present (or when the window
  // system asks for it).
  if (presentation_due()) {
    redisplay_from_timer = true;
    backend_post_redisplay();
  }
  display_keep_ticking();
}
