// The display pipeline: the composer turns the display image into 32-bit frames of a ring,
// the presenter draws the newest one in the window; the window statements (title, resize,
// full screen, show and hide).
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/base/base.h"
#include "runtime/values/values.h"

// The composer (frame_compose) turns the display image into 32-bit frames of a 64-slot
// ring; the presenter (on_glut_display, window thread) draws the newest frame with OpenGL.
// The composer writes slots and the ring indices; the presenter only sets the displayed and
// shown flags and reads the newest slot, which is never freed while among the four newest.
constexpr int FRAME_RING_SLOTS = 64;
struct FrameSlot {
  std::atomic<uint32_t *> pixels{nullptr};  // width x height 0xAARRGGBB, rows from the top
  std::atomic<int32_t> width{0}, height{0}, byte_size{0};
  std::atomic<uint8_t> displayed{0};  // a newer frame was presented: may be freed or reused
  std::atomic<uint8_t> shown{0};      // drawn on the window at least once
  // What changed: the frame numbered base_serial (0: none) differs from this one only in
  // rows dirty_top .. dirty_top + dirty_rows - 1, so a presenter showing that frame need
  // only draw those rows. Written before the frame is published.
  std::atomic<uint32_t> serial{0}, base_serial{0};
  std::atomic<int32_t> dirty_top{0}, dirty_rows{0};
};
struct FrameRing {
  FrameSlot slot[FRAME_RING_SLOTS + 1];  // slots 1..64; slot 0 is never used
  std::atomic<int32_t> ring_oldest{0};   // 0 = no frame yet
  std::atomic<int32_t> ring_newest{0};
};
extern FrameRing frame_ring;
// Set at the end of every composer call; display_wait_frame waits on it.
extern std::atomic<int32_t> frame_done;

void display_startup();  // clears the ring, builds the SCREEN 10 blink table
// Back to start values: display_startup, no composed frame yet, the window state and its
// pending requests as before the window existed (no window thread may be running).
void display_reset();
void frame_compose();  // main-loop thread, or the program thread in manual mode
void on_glut_display();
// Window thread, on every wake-up (window hook 4: the main loop's tick and the composer's
// new frames): carries out window requests and presents a new frame at once.
void on_window_tick();
void on_glut_reshape(int width, int height);
// Window thread: notes whether it has work for coming wake-ups (a frame not drawn yet, a
// reshape or a size asked for, a full-screen request).
void display_keep_ticking();
// Main-loop thread, every 16 ms: true when the window thread wants its tick (it has work
// waiting, or the program posted a request it has not taken yet).
bool display_tick_wanted();
// Program thread: a window request (title, show, hide, full screen) was stored; the
// window thread is woken to carry it out.
void display_post_request();
// Registers every window callback on the current window (creation and game-mode switches).
void display_register_callbacks();
// Window thread: the window system lost the window's contents (it was shown or uncovered);
// the newest frame is drawn again.
void display_contents_lost();
// Window thread: whether any of the window can be seen (not hidden, fully covered or
// wholly off-screen); no display callback comes while it cannot.
void display_window_visible(bool visible);

void rt_autodisplay();
void rt_display_now();
void display_wait_frame();
void rt_title(BasicString *text);
void rt_resize_mode(int32_t on_off, int32_t scaling);  // on_off: 1 ON, 2 OFF, else unchanged
int32_t rt_resize_query();
int32_t rt_resize_width();
int32_t rt_resize_height();
void rt_fullscreen(int32_t mode, int32_t flags);  // mode 0 none, 1 off, 2 stretch, 3 square
int32_t rt_fullscreen_query();
// Full-screen modes: what display_fullscreen_mode and _FULLSCREEN report, and what a
// request to the presenter asks for.
constexpr int32_t FULLSCREEN_WINDOWED = 0, FULLSCREEN_STRETCH = 1, FULLSCREEN_SQUARE_PIXELS = 2;
// For SHELL: the current full-screen mode and a request to the presenter (WINDOWED leaves
// full screen, the others enter it), served at its next pass.
int32_t display_fullscreen_mode();
void display_fullscreen_request(int32_t request);
// True while a full-screen request waits for the presenter.
bool display_fullscreen_request_pending();
void rt_screen_show();
void rt_screen_hide();
int32_t retrace_status();  // INP(&H3DA): 8 during or after a vertical retrace, else 0
// Main-loop thread: a vertical retrace begins (the latch is set and in_retrace with it);
// it lasts about 1 ms by the clock, and until the main loop clears in_retrace.
void display_retrace_begin();
// The title the window is created with ("Untitled" unless rt_title set one).
const char *window_title_text();
// Every presentation records the mouse mapping for the mouse functions: mouse_mapping_store
// (mouse.h).
