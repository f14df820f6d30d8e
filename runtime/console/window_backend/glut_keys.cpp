// Every key of the window system enters the runtime here: freeglut's typed characters with
// the modifiers held at the time, its special keys translated from freeglut's numbers into
// key codes, and Pause and Break, which the window layer catches before freeglut.
#include <GL/freeglut.h>

#include "runtime/console/keyboard/keyboard.h"
#include "runtime/console/window_backend/window_backend.h"
#include "runtime/platform/platform.h"

static_assert(KEY_MOD_SHIFT == GLUT_ACTIVE_SHIFT && KEY_MOD_CTRL == GLUT_ACTIVE_CTRL &&
              KEY_MOD_ALT == GLUT_ACTIVE_ALT);

void glut_key_special(int key, int press) {
  KeyCode k;
  if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F10) {
    k = 0x3B00 + (key - GLUT_KEY_F1) * 0x100;
  } else {
    switch (key) {
      case GLUT_KEY_F11: k = 0x8500; break;
      case GLUT_KEY_F12: k = 0x8600; break;
      case GLUT_KEY_LEFT: k = 0x4B00; break;
      case GLUT_KEY_UP: k = 0x4800; break;
      case GLUT_KEY_RIGHT: k = 0x4D00; break;
      case GLUT_KEY_DOWN: k = 0x5000; break;
      case GLUT_KEY_PAGE_UP: k = 0x4900; break;
      case GLUT_KEY_PAGE_DOWN: k = 0x5100; break;
      case GLUT_KEY_HOME: k = 0x4700; break;
      case GLUT_KEY_END: k = 0x4F00; break;
      case GLUT_KEY_INSERT: k = KEY_INSERT; break;
      case GLUT_KEY_DELETE: k = KEY_DELETE; break;
      case GLUT_KEY_SHIFT_L: k = KEY_LEFT_SHIFT; break;
      case GLUT_KEY_SHIFT_R: k = KEY_RIGHT_SHIFT; break;
      case GLUT_KEY_CTRL_L: k = KEY_LEFT_CTRL; break;
      case GLUT_KEY_CTRL_R: k = KEY_RIGHT_CTRL; break;
      case GLUT_KEY_ALT_L: k = KEY_LEFT_ALT; break;
      case GLUT_KEY_ALT_R: k = KEY_RIGHT_ALT; break;
      default: return;
    }
  }
  if (press)
    key_press_event(k);
  else
    key_release_event(k);
}

void glut_key_ascii(int c, int press, int modifiers) {
  keyboard_modifiers_seen(modifiers);
  if (modifiers & KEY_MOD_CTRL) {
    // Ctrl+letter arrives as its control code; Enter, Backspace and Tab arrive as
    // themselves (10 on hosts that report Ctrl+Enter as a line feed).
    if (c == 10)
      c = 13;
    else if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13)
      c += (modifiers & KEY_MOD_SHIFT) ? 64 : 96;
  }
  if (c == 127) c = KEY_DELETE;
  if (press)
    key_press_event(c);
  else
    // The release belongs to the key, whatever character the modifiers now make of it.
    key_character_release(c);
}

bool backend_host_key(int code, int press) {
  if (code != HOST_KEY_PAUSE && code != HOST_KEY_BREAK) return false;
  if (press)
    key_press_event(code);
  else
    key_release_event(code);
  return true;
}

// Held keys repeat as presses alone (the window system would otherwise put a release before
// every repeat). Switched on with the first key, on the window thread, before any repeat.
namespace {
void key_repeat_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  platform_key_repeat_presses_only();
}
}  // namespace

void on_glut_keyboard(unsigned char key, int, int) {
  key_repeat_setup();
  glut_key_ascii(key & 0xFF, 1, glutGetModifiers());
}
void on_glut_keyboard_up(unsigned char key, int, int) {
  glut_key_ascii(key & 0xFF, 0, glutGetModifiers());
}
namespace {
// A modifier's own event carries the state from before it; only other keys tell.
bool modifier_key(int key) { return key >= GLUT_KEY_SHIFT_L && key <= GLUT_KEY_ALT_R; }
}  // namespace

void on_glut_special(int key, int, int) {
  key_repeat_setup();
  if (!modifier_key(key)) keyboard_modifiers_seen(glutGetModifiers());
  glut_key_special(key, 1);
}
void on_glut_special_up(int key, int, int) {
  if (!modifier_key(key)) keyboard_modifiers_seen(glutGetModifiers());
  glut_key_special(key, 0);
}
