// Requests from outside to end the program: kill's SIGTERM, Ctrl+C's SIGINT in the
// terminal that started it, SIGHUP when that terminal closes. The handler only notes the
// request; the main loop sees it on its next pass and takes the orderly exit path (files
// flushed and closed, the printer page sent). The first request also gives the three
// signals back their default action, so a second one ends the process at once, as the
// user asking again expects when the orderly path is held up.
#include <signal.h>

#include <atomic>

#include "runtime/platform/platform.h"

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> end_requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "written by a signal handler");

void on_end_signal(int) {
  end_requested.store(1);
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int signal_number : END_SIGNALS) sigaction(signal_number, &fallback, nullptr);
}

}  // namespace

void platform_end_requests_watch() {
  struct sigaction action = {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : END_SIGNALS) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;  // the host calls under way go on undisturbed
  for (int signal_number : END_SIGNALS) {
    // A signal ignored when the process started (nohup, a shell's background job) stays so.
    struct sigaction before = {};
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

bool platform_end_requested() { return end_requested.load() != 0; }
