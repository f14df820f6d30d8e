// The desktop: its size and pixels through the screen's device context (one memory context
// and bitmap kept between reads, made again only when the size asked for changes), a
// synthetic left click and synthetic keys through SendInput.
#include <windows.h>

#include <vector>

#include "runtime/platform/platform.h"

namespace {

// The kept capture context; used by the program thread only.
HDC capture_context = nullptr;
HBITMAP capture_bitmap = nullptr;
int capture_width = 0, capture_height = 0;

bool capture_ready(HDC screen, int w, int h) {
  if (capture_context != nullptr && w == capture_width && h == capture_height) return true;
  if (capture_context != nullptr) {
    DeleteDC(capture_context);
    DeleteObject(capture_bitmap);
    capture_context = nullptr;
    capture_bitmap = nullptr;
  }
  capture_context = CreateCompatibleDC(screen);
  capture_bitmap = capture_context ? CreateCompatibleBitmap(screen, w, h) : nullptr;
  if (capture_bitmap == nullptr) {
    if (capture_context) DeleteDC(capture_context);
    capture_context = nullptr;
    return false;
  }
  SelectObject(capture_context, capture_bitmap);
  capture_width = w;
  capture_height = h;
  return true;
}

WORD virtual_key_of(int key) {
  switch (key) {
    case DESKTOP_KEY_TAB: return VK_TAB;
    case DESKTOP_KEY_BACKSPACE: return VK_BACK;
    case DESKTOP_KEY_ENTER: return VK_RETURN;
    case DESKTOP_KEY_LEFT: return VK_LEFT;
    case DESKTOP_KEY_RIGHT: return VK_RIGHT;
    case DESKTOP_KEY_UP: return VK_UP;
    case DESKTOP_KEY_DOWN: return VK_DOWN;
    case DESKTOP_KEY_INSERT: return VK_INSERT;
    case DESKTOP_KEY_HOME: return VK_HOME;
    case DESKTOP_KEY_DELETE: return VK_DELETE;
    case DESKTOP_KEY_END: return VK_END;
    case DESKTOP_KEY_PAGE_DOWN: return VK_NEXT;
    case DESKTOP_KEY_PAGE_UP: return VK_PRIOR;
    default: return 0;
  }
}

bool extended_key(WORD vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT: return true;
    default: return false;
  }
}

INPUT key_input(WORD vk, bool release) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (release ? KEYEVENTF_KEYUP : 0) | (extended_key(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  return in;
}

}  // namespace

bool platform_desktop_size(int *width, int *height) {
  // Asked on every call: the desktop may have changed its size since the last one.
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
  return *width > 0 && *height > 0;
}

bool platform_desktop_read(int x, int y, int w, int h, uint32_t *pixels) {
  int dw, dh;
  if (!platform_desktop_size(&dw, &dh) || x < 0 || y < 0 || w < 1 || h < 1 || x + w > dw ||
      y + h > dh)
    return false;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  bool ok = capture_ready(screen, w, h) &&
            BitBlt(capture_context, 0, 0, w, h, screen, x, y, SRCCOPY | CAPTUREBLT);
  ReleaseDC(nullptr, screen);
  if (!ok) return false;
  // 32-bit rows top to bottom: each pixel's bytes blue, green, red, unused, which is
  // 0x00RRGGBB read as a little-endian word.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  if (GetDIBits(capture_context, capture_bitmap, 0, UINT(h), pixels, &info, DIB_RGB_COLORS) != h)
    return false;
  for (size_t i = 0; i < size_t(w) * size_t(h); i++) pixels[i] &= 0x00FFFFFFu;
  return true;
}

bool platform_desktop_click(int x, int y) {
  int dw, dh;
  if (!platform_desktop_size(&dw, &dh)) return false;
  INPUT in[3]{};
  in[0].type = INPUT_MOUSE;
  // Absolute positions run 0..65535 across the primary screen.
  in[0].mi.dx = LONG(int64_t(x) * 65535 / (dw > 1 ? dw - 1 : 1));
  in[0].mi.dy = LONG(int64_t(y) * 65535 / (dh > 1 ? dh - 1 : 1));
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].type = INPUT_MOUSE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].type = INPUT_MOUSE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(3, in, sizeof(INPUT)) == 3;
}

bool platform_desktop_key(int key, char character, int modifiers) {
  WORD vk = 0;
  if (key != 0) {
    vk = virtual_key_of(key);
  } else {
    // The key that types the character on the current layout, and the Shift it needs.
    const SHORT scan = VkKeyScanA(character);
    if (scan == -1) return false;
    vk = WORD(scan & 0xFF);
    if (scan & 0x100) modifiers |= DESKTOP_WITH_SHIFT;
    if (scan & 0x200) modifiers |= DESKTOP_WITH_CTRL;
  }
  if (vk == 0) return false;
  std::vector<INPUT> in;
  if (modifiers & DESKTOP_WITH_CTRL) in.push_back(key_input(VK_CONTROL, false));
  if (modifiers & DESKTOP_WITH_SHIFT) in.push_back(key_input(VK_SHIFT, false));
  in.push_back(key_input(vk, false));
  in.push_back(key_input(vk, true));
  if (modifiers & DESKTOP_WITH_SHIFT) in.push_back(key_input(VK_SHIFT, true));
  if (modifiers & DESKTOP_WITH_CTRL) in.push_back(key_input(VK_CONTROL, true));
  return SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) == in.size();
}
