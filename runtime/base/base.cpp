// The process-wide flag record, the runtime's clock and the program thread's parking place.
#include "runtime/base/base.h"
#include "runtime/platform/platform.h"

RuntimeControl rt_control;

int64_t clock_ms() {
  // The elapsed clock counts in milliseconds already: ticks x 1000 / 1000 ticks a second.
  return platform_elapsed_ms() * 1000 / 1000;
}

std::atomic<int32_t> mainloop_running{0};

void program_thread_park() {
  rt_control.program_ended = 1;
  rt_control.threads_done.fetch_or(THREAD_DONE_PROGRAM);
  for (;;) platform_sleep_ms(16);
}
