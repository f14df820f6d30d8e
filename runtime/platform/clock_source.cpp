// The clocks every host shares: elapsed time since start-up, the calendar and local time,
// each replaceable by a test's own source.
#include <atomic>

#include "runtime/platform/clock_internal.h"
#include "runtime/platform/platform.h"

namespace {

// Captured during static start-up, so "since process start" means since the runtime
// was loaded, before main runs.
const int64_t process_start_ms = host_monotonic_ms();

std::atomic<int64_t (*)()> elapsed_override{nullptr};
std::atomic<int64_t (*)()> calendar_override{nullptr};

}  // namespace

int64_t platform_elapsed_ms() {
  if (auto fn = elapsed_override.load(std::memory_order_acquire)) return fn();
  return host_monotonic_ms() - process_start_ms;
}

int64_t platform_calendar_seconds() {
  if (auto fn = calendar_override.load(std::memory_order_acquire)) return fn();
  return host_calendar_seconds();
}

bool platform_local_time(int64_t t, LocalTime *out) {
  struct tm tm {};
  if (!host_local_tm(t, &tm)) return false;
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  out->weekday = tm.tm_wday;
  return true;
}

void platform_set_clock_source(int64_t (*elapsed_ms)(), int64_t (*calendar_seconds)()) {
  elapsed_override.store(elapsed_ms, std::memory_order_release);
  calendar_override.store(calendar_seconds, std::memory_order_release);
}
