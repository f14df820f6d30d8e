// A Windows window for the desktop input tests under wine (wine hands synthetic input to
// its own windows only): a borderless window at the position and size given, on top and in
// the foreground, that reports on stdout "ready", then "click X Y" for each left click (in
// its own pixels), "key VK" for each key pressed and "char C" for each character typed.
// It ends by itself after 60 seconds.
//   target_window X Y W H
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const char *format, int a, int b = 0) {
  std::printf(format, a, b);
  std::printf("\n");
  std::fflush(stdout);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_LBUTTONDOWN: say("click %d %d", short(LOWORD(l)), short(HIWORD(l))); return 0;
    case WM_KEYDOWN: say("key %d", int(w)); return 0;
    case WM_CHAR: say("char %d", int(w)); return 0;
    case WM_TIMER: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) return 2;
  WNDCLASSW c{};
  c.lpfnWndProc = procedure;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hbrBackground = CreateSolidBrush(RGB(0x40, 0x80, 0xC0));
  c.lpszClassName = L"TargetWindow";
  RegisterClassW(&c);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, c.lpszClassName, L"target", WS_POPUP | WS_VISIBLE,
                                std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                std::atoi(argv[4]), nullptr, nullptr, c.hInstance, nullptr);
  if (window == nullptr) return 1;
  SetForegroundWindow(window);
  SetFocus(window);
  SetTimer(window, 1, 60000, nullptr);
  MSG m;
  // Ready once the window has been shown and painted.
  for (int i = 0; i < 50 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); i++) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  say("ready %d", GetForegroundWindow() == window);
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
