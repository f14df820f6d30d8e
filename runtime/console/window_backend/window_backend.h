// The window back-end: every freeglut and OpenGL call of the runtime is made behind these
// functions, all on the window thread. The rest of the frame sees one window, redisplay
// requests, key and mouse callbacks, full-screen (game) mode and two ways
// of drawing a 32-bit frame. Another window system would replace this folder alone.
#pragma once
#include <cstdint>

// ---- the window --------------------------------------------------------------------------
// Creates the double-buffered RGBA window with a depth buffer at width x height, with the
// program's name (the window system gets nothing else of the command line) and title.
void backend_window_create(char *program_name, const char *title, int width, int height);
// Runs the window system's event loop; returns only when its last window is gone.
void backend_event_loop();
// Registers every frame callback on the current window (display, keys, mouse, reshape,
// visibility).
// What the display hands the window back-end for the window's own events (the display
// sits above the back-end, so it passes them in rather than being called by name).
struct BackendDisplayEvents {
  void (*draw)();                          // the window needs drawing
  void (*reshape)(int width, int height);  // the window's size changed
  void (*contents_lost)();                 // the picture must be drawn whole again
  void (*visible)(bool visible);           // the window was shown or hidden
};
// Registers every window-system callback: the display's, and the keyboard's and mouse's,
// which this back-end translates into the runtime's key and mouse events.
void backend_register_callbacks(const BackendDisplayEvents &display_events);
// The window system's keys (glut_keys.cpp): characters and special keys, pressed and
// released.
void on_glut_keyboard(unsigned char key, int x, int y);
void on_glut_keyboard_up(unsigned char key, int x, int y);
void on_glut_special(int key, int x, int y);
void on_glut_special_up(int key, int x, int y);
// The same translation without freeglut's callback form: character c (already AND FFh) with
// the KEY_MOD_* bits held at the time, or a freeglut special key; pressed (1) or released (0).
void glut_key_ascii(int c, int press, int modifiers);
void glut_key_special(int key, int press);
// Pause or Break (HOST_KEY_PAUSE, HOST_KEY_BREAK) from the window layer, pressed (1) or
// released (0); false for any other code.
bool backend_host_key(int code, int press);
void backend_set_title(const char *title);
void backend_show_window();
void backend_hide_window();
void backend_reshape_window(int width, int height);
void backend_post_redisplay();
// Runs fn once on the window thread when the event loop has finished the events at hand
// (safe to ask from inside an event converter, where no window-system call may be made).
void backend_run_once_idle(void (*fn)());
int backend_screen_width();
int backend_screen_height();

// ---- full screen ----------------------------------------------------------------------------
// The window that is current (0 when none), and making a window current again.
int backend_current_window();
void backend_set_current_window(int window);
// Chooses full-screen mode at width x height with 32-bit colour; false when the display
// cannot show it. Entering it then fails (false) only when the switch itself fails.
bool backend_game_mode_possible(int width, int height);
bool backend_enter_game_mode();
void backend_leave_game_mode();

// ---- drawing a frame ----------------------------------------------------------------------
// Resets the fixed-function state the frame drawing relies on and clears the buffers.
void backend_begin_frame();
// Draws pixels (w x h 0xAARRGGBB, rows from the top) one to one at the window's top left.
void backend_draw_unscaled(const uint32_t *pixels, int32_t w, int32_t h, int32_t window_width,
                           int32_t window_height);
// Draws pixels as one textured quad into the rectangle (x0, y0, dw, dh) of an area of
// area_width x area_height, with black bars around it when bars is set; smooth chooses
// linear magnification. set_viewport makes the viewport the whole area (a window; the
// full-screen mode keeps its own).
struct ScaledDraw {
  int32_t area_width, area_height;
  int32_t x0, y0, dw, dh;
  bool bars, smooth, set_viewport;
};
void backend_draw_scaled(const uint32_t *pixels, int32_t w, int32_t h, const ScaledDraw &draw);
void backend_swap_buffers();

// ---- drawing only what changed -------------------------------------------------------------
// The window shows the frame drawn last, and the back buffer (and, after scaled drawing,
// the frame texture) still holds it, so a frame that differs in a band of rows is drawn by
// redrawing that band alone and showing those window rows.
// True when the window system can show a part of the back buffer, leaving the back buffer
// as it is (GLX_MESA_copy_sub_buffer); without it every frame is drawn whole and swapped.
bool backend_partial_present_available();
// Resets the fixed-function state for drawing rows into the picture kept in the back buffer.
void backend_begin_rows();
// Rows top .. top + rows - 1 of the frame, drawn one to one where a whole unscaled drawing
// puts them.
void backend_draw_unscaled_rows(const uint32_t *pixels, int32_t w, int32_t top, int32_t rows,
                                int32_t window_width, int32_t window_height);
// Uploads rows top .. top + rows - 1 of the frame into the texture and redraws the rows
// area_top .. area_top + area_rows - 1 of the area (counted from its top) within the
// target rectangle, as backend_draw_scaled would draw them.
void backend_draw_scaled_rows(const uint32_t *pixels, int32_t w, int32_t top, int32_t rows,
                              const ScaledDraw &draw, int32_t area_top, int32_t area_rows);
// Shows the rectangle (x, top, width, rows) of the back buffer, counted from the top of an
// area area_height high, in the window.
void backend_present_rows(int32_t area_height, int32_t x, int32_t top, int32_t width, int32_t rows);
