// Windows implementation of threads, sleeping, clocks, thread names and process services.
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/platform/clock_internal.h"
#include "runtime/platform/platform.h"

namespace {

DWORD WINAPI thread_trampoline(LPVOID arg) {
  auto fn = reinterpret_cast<void (*)()>(arg);
  fn();
  return 0;
}

// Sleep() rounds up to the system timer's tick (15.6 ms by default); the frame pacing
// needs millisecond steps, so the process asks for the finest tick once.
struct TimerResolution {
  TimerResolution() { timeBeginPeriod(1); }
} timer_resolution;

}  // namespace

bool platform_thread_start(void (*fn)()) {
  HANDLE thread =
      CreateThread(nullptr, 0, thread_trampoline, reinterpret_cast<void *>(fn), 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

void platform_thread_set_name(const char *name) {
  if (name == nullptr) return;
  // SetThreadDescription exists from Windows 10 1607 on; older systems keep no names.
  using SetDescription = HRESULT(WINAPI *)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  wchar_t wide[16];
  int n = 0;
  for (; n < 15 && name[n]; ++n) wide[n] = wchar_t(static_cast<unsigned char>(name[n]));
  wide[n] = 0;
  set_description(GetCurrentThread(), wide);
}

void platform_sleep_ms(int ms) {
  if (ms <= 0) {
    SwitchToThread();
    return;
  }
  Sleep(DWORD(ms));
}

int64_t host_monotonic_ms() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return int64_t(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Split to keep the product inside 64 bits for any uptime.
  return int64_t(now.QuadPart) / frequency * 1000 +
         int64_t(now.QuadPart) % frequency * 1000 / frequency;
}

int64_t host_calendar_seconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // 100-ns intervals since 1601-01-01 to seconds since 1970-01-01.
  int64_t ticks = (int64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return ticks / 10000000 - 11644473600LL;
}

bool host_local_tm(int64_t t, struct tm *out) {
  __time64_t tt = t;
  return _localtime64_s(out, &tt) == 0;
}

const char *platform_program_suffix() { return ".exe"; }

std::string platform_executable_path() {
  std::vector<char> buffer(32768);
  DWORD n = GetModuleFileNameA(nullptr, buffer.data(), DWORD(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::string();
  return std::string(buffer.data(), n);
}

bool platform_chdir(const std::string &path) { return SetCurrentDirectoryA(path.c_str()) != 0; }

int platform_environment_count() {
  LPCH block = GetEnvironmentStringsA();
  if (block == nullptr) return 0;
  int n = 0;
  // Entries whose name starts with '=' are the per-drive working folders, not variables.
  for (const char *e = block; *e; e += strlen(e) + 1)
    if (*e != '=') ++n;
  FreeEnvironmentStringsA(block);
  return n;
}

// Other threads are still running when the process ends, so static destructors must not
// run under them: flush what was written and leave at once.
void platform_exit(int code) {
  fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), UINT(code));
  _exit(code);
}
