// The text clipboard through the Windows clipboard. The text goes on as Unicode text, from
// which Windows itself answers programs that ask for plain (CF_TEXT) or OEM text, so every
// character the runtime shows arrives as it is. The clipboard belongs to a hidden window on
// a thread of its own that only answers messages: another program emptying the clipboard
// talks to it, never to a program thread that may be busy. Opening the clipboard is tried
// in short steps up to a deadline, so a program that keeps it open never holds us.
#include <windows.h>

#include <atomic>
#include <string>

#include "runtime/platform/platform.h"

namespace {

std::atomic<int> owner_state{0};  // 0 not started, 1 running, -1 failed to start
std::atomic<HWND> owner_window{nullptr};

LRESULT CALLBACK owner_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

void owner_thread_main() {
  platform_thread_set_name("clipboard");
  WNDCLASSW c{};
  c.lpfnWndProc = owner_procedure;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = L"BasicClipboardOwner";
  RegisterClassW(&c);
  HWND window = CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                c.hInstance, nullptr);
  if (window == nullptr) {
    owner_state.store(-1);
    return;
  }
  owner_window.store(window);
  owner_state.store(1);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
}

HWND owner() {
  int expected = 0;
  if (owner_state.compare_exchange_strong(expected, 2)) {
    if (!platform_thread_start(owner_thread_main)) owner_state.store(-1);
  }
  for (int i = 0; i < 500 && owner_state.load() == 2; i++) platform_sleep_ms(2);
  return owner_state.load() == 1 ? owner_window.load() : nullptr;
}

bool open_within(HWND window, int timeout_ms) {
  const int64_t deadline = platform_elapsed_ms() + (timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (OpenClipboard(window)) return true;
    if (platform_elapsed_ms() >= deadline) return false;
    platform_sleep_ms(5);
  }
}

constexpr int SET_TIMEOUT_MS = 1000;

std::wstring wide_of(const std::string &utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

std::string utf8_of(const wchar_t *wide, size_t length) {
  if (length == 0) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, int(length), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

bool platform_clipboard_set(const std::string &utf8) {
  HWND window = owner();
  if (window == nullptr || utf8.size() > size_t(INT32_MAX) / 2) return false;
  const std::wstring wide = wide_of(utf8);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return false;
  auto *copy = static_cast<wchar_t *>(GlobalLock(memory));
  if (copy == nullptr) {
    GlobalFree(memory);
    return false;
  }
  wide.copy(copy, wide.size());
  copy[wide.size()] = L'\0';
  GlobalUnlock(memory);
  if (!open_within(window, SET_TIMEOUT_MS)) {
    GlobalFree(memory);
    return false;
  }
  bool ok = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  if (!ok) GlobalFree(memory);  // the clipboard took it only on success
  CloseClipboard();
  return ok;
}

bool platform_clipboard_get(std::string *utf8, int timeout_ms) {
  utf8->clear();
  HWND window = owner();
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !open_within(window, timeout_ms)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto *text = static_cast<const wchar_t *>(GlobalLock(data))) {
      // Up to the first NUL, never past the end of the block.
      const size_t limit = GlobalSize(data) / sizeof(wchar_t);
      size_t length = 0;
      while (length < limit && text[length] != L'\0') length++;
      *utf8 = utf8_of(text, length);
      GlobalUnlock(data);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

bool platform_clipboard_owned() {
  HWND window = owner_state.load() == 1 ? owner_window.load() : nullptr;
  return window != nullptr && GetClipboardOwner() == window;
}
