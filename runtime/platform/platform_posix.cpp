// POSIX implementation of threads, sleeping, clocks and process services.
#include "runtime/platform/clock_internal.h"
#include "runtime/platform/platform.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Declared here so platform_environment_count can walk the process environment directly.
extern char **environ;

namespace {

// Adapts the plain void function smuggled through pthread's void pointer argument to the signature
// pthread_create expects.
void *thread_trampoline(void *arg) {
  auto fn = reinterpret_cast<void (*)()>(arg);
  fn();
  return nullptr;
}

}  // namespace

bool platform_thread_start(void (*fn)()) {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, thread_trampoline, reinterpret_cast<void *>(fn)) != 0)
    return false;
  // Detached, so the thread's resources are reclaimed when it ends and nobody ever joins it.
  pthread_detach(thread);
  return true;
}

void platform_sleep_ms(int ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  // Splits milliseconds into seconds and nanoseconds, e.g. 1500 becomes {1, 500000000}.
  timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
  // nanosleep writes the unslept remainder back into ts, so a signal interruption resumes for only
  // the time left.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

int64_t host_monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // E.g. 2 s and 345678901 ns give 2345 ms.
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t host_calendar_seconds() {
  time_t t = time(nullptr);
  return t == time_t(-1) ? -1 : int64_t(t);
}

bool host_local_tm(int64_t t, struct tm *out) {
  time_t tt = time_t(t);
  return localtime_r(&tt, out) != nullptr;
}

const char *platform_program_suffix() { return ""; }

std::string platform_executable_path() {
  std::vector<char> buffer(65536);
  // readlink adds no terminator, so the returned length n bounds the string; failure yields an
  // empty path.
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  return std::string(buffer.data(), size_t(n));
}

bool platform_chdir(const std::string &path) { return chdir(path.c_str()) == 0; }

int platform_environment_count() {
  int n = 0;
  // A null environ counts as zero variables.
  for (char **e = environ; e && *e; ++e) ++n;
  return n;
}

// Other threads are still running when the process ends, so static destructors must not
// run under them: flush what was written and leave at once.
void platform_exit(int code) {
  fflush(nullptr);
  _exit(code);
}
