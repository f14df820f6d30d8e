// The window layer's extension on Windows, beside freeglut: the window's procedure is
// wrapped so that the close button (WM_CLOSE) no longer destroys the window, Pause and
// Break (VK_PAUSE, and VK_CANCEL that Ctrl+Pause sends) reach the hook, raw relative mouse
// motion arrives through raw input (WM_INPUT), the focus changes are reported, and a
// private message wakes the window thread. Everything else goes on to freeglut.
#include <windows.h>

#include <atomic>

#include "runtime/platform/platform.h"

namespace {

constexpr UINT WAKE_MESSAGE = WM_APP + 0x2B;

// Written once on the window thread at installation, read there by the procedure.
int (*window_hook_fn)(int, int, int) = nullptr;
WNDPROC freeglut_procedure = nullptr;
std::atomic<HWND> hooked_window{nullptr};

LRESULT CALLBACK layer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: window_hook_fn(WINDOW_HOOK_CLOSE_BUTTON, 0, 0); return 0;
    case WM_ENDSESSION:
      if (wparam) platform_session_ending();
      return 0;
    case WAKE_MESSAGE: window_hook_fn(WINDOW_HOOK_FRAME_READY, 0, 0); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (wparam == VK_PAUSE || wparam == VK_CANCEL) {
        const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const bool ctrl = wparam == VK_CANCEL || (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        window_hook_fn(WINDOW_HOOK_PAUSE_BREAK, ctrl ? HOST_KEY_BREAK : HOST_KEY_PAUSE,
                       press ? 1 : 0);
        return 0;
      }
      break;
    case WM_INPUT: {
      RAWINPUT input;
      UINT size = sizeof input;
      if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lparam), RID_INPUT, &input, &size,
                          sizeof(RAWINPUTHEADER)) != UINT(-1) &&
          input.header.dwType == RIM_TYPEMOUSE &&
          (input.data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE) == 0 &&
          (input.data.mouse.lLastX != 0 || input.data.mouse.lLastY != 0))
        window_hook_fn(WINDOW_HOOK_MOUSE_MOTION, int(input.data.mouse.lLastX),
                       int(input.data.mouse.lLastY));
      break;  // the system's own processing of WM_INPUT still runs
    }
    case WM_SETFOCUS: window_hook_fn(WINDOW_HOOK_FOCUS, 1, 0); break;
    case WM_KILLFOCUS: window_hook_fn(WINDOW_HOOK_FOCUS, 0, 0); break;
    case WM_NCDESTROY: hooked_window.store(nullptr, std::memory_order_release); break;
  }
  return CallWindowProcA(freeglut_procedure, window, message, wparam, lparam);
}

}  // namespace

// Windows always has a desktop with OpenGL 1.1 (opengl32) for an interactive program.
DisplayCheck platform_display_check(std::string *name) {
  if (name) *name = "";
  return DISPLAY_OK;
}

bool platform_window_layer_install(int (*hook)(int kind, int a, int b)) {
  HDC dc = wglGetCurrentDC();
  HWND window = dc ? WindowFromDC(dc) : nullptr;
  if (!window || !hook) return false;
  window_hook_fn = hook;
  freeglut_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(layer_procedure)));
  if (!freeglut_procedure) return false;
  RAWINPUTDEVICE mouse{};
  mouse.usUsagePage = 0x01;  // generic desktop
  mouse.usUsage = 0x02;      // mouse
  mouse.hwndTarget = window;
  RegisterRawInputDevices(&mouse, 1, sizeof mouse);
  hooked_window.store(window, std::memory_order_release);
  return true;
}

void platform_window_wake() {
  // PostMessage may be called from any thread and never waits for the window thread.
  if (HWND window = hooked_window.load(std::memory_order_acquire))
    PostMessageA(window, WAKE_MESSAGE, 0, 0);
}

// A Windows program's window system cannot go away under it: nothing to watch.
void platform_display_errors_install(void (*)()) {}

// Windows reports a held key as repeated WM_KEYDOWN messages with one WM_KEYUP at the end,
// and freeglut passes them on that way while its key repeat is on.
bool platform_key_repeat_presses_only() { return true; }
