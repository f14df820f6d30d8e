// The freeglut window: creation, the event loop, callback registration, title, showing and
// hiding, reshape and redisplay requests and full-screen (game) mode. No freeglut timer is
// used: freeglut measures them with the wall clock, so the window thread is woken by the
// runtime instead (window hook 4). Every call
// here runs on the window thread.
#include <GL/freeglut.h>

#include <cstdio>

#include "runtime/console/mouse/mouse.h"
#include "runtime/console/window_backend/window_backend.h"

void backend_window_create(char *program_name, const char *title, int width, int height) {
  static char fallback_name[] = "basic";
  int glut_argc = 1;
  char *glut_argv[] = {program_name != nullptr ? program_name : fallback_name, nullptr};
  glutInit(&glut_argc, glut_argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(width, height);
  // Should a close message ever reach the window system, the process must not end in the
  // middle of the other threads' work: the main loop ends it.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutCreateWindow(title);
}

void backend_event_loop() { glutMainLoop(); }

namespace {
// The display's handlers, written once on the window thread before the event loop runs.
BackendDisplayEvents display_events_registered{};

// A window that becomes visible again has lost its contents: draw the newest frame again.
void on_glut_window_status(int state) {
  if (state != GLUT_HIDDEN) display_events_registered.contents_lost();
  display_events_registered.visible(state == GLUT_FULLY_RETAINED ||
                                    state == GLUT_PARTIALLY_RETAINED);
}
}  // namespace

void backend_register_callbacks(const BackendDisplayEvents &display_events) {
  display_events_registered = display_events;
  glutDisplayFunc(display_events.draw);
  glutKeyboardFunc(on_glut_keyboard);
  glutKeyboardUpFunc(on_glut_keyboard_up);
  glutSpecialFunc(on_glut_special);
  glutSpecialUpFunc(on_glut_special_up);
  glutMouseFunc(on_glut_mouse);
  glutMotionFunc(on_glut_motion);
  glutPassiveMotionFunc(on_glut_passive_motion);
  glutReshapeFunc(display_events.reshape);
  glutMouseWheelFunc(on_glut_wheel);
  glutWindowStatusFunc(on_glut_window_status);
}

void backend_set_title(const char *title) { glutSetWindowTitle(title); }
void backend_show_window() { glutShowWindow(); }
void backend_hide_window() { glutHideWindow(); }
void backend_reshape_window(int width, int height) { glutReshapeWindow(width, height); }
void backend_post_redisplay() { glutPostRedisplay(); }

namespace {
void (*idle_once)() = nullptr;
void on_glut_idle() {
  glutIdleFunc(nullptr);  // once: an idle function left in place would keep the loop busy
  void (*fn)() = idle_once;
  idle_once = nullptr;
  if (fn) fn();
}
}  // namespace

void backend_run_once_idle(void (*fn)()) {
  idle_once = fn;
  glutIdleFunc(on_glut_idle);
}
int backend_screen_width() { return glutGet(GLUT_SCREEN_WIDTH); }
int backend_screen_height() { return glutGet(GLUT_SCREEN_HEIGHT); }

int backend_current_window() { return glutGetWindow(); }
void backend_set_current_window(int window) { glutSetWindow(window); }

bool backend_game_mode_possible(int width, int height) {
  char mode_text[48];
  std::snprintf(mode_text, sizeof mode_text, "%dx%d:32", width, height);
  glutGameModeString(mode_text);
  return glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) != 0;
}

bool backend_enter_game_mode() { return glutEnterGameMode() != 0; }

void backend_leave_game_mode() { glutLeaveGameMode(); }
