// X errors for every display connection of the process (the window's, the composer's
// wake-up, the message boxes', the host key states'). Xlib's own handlers end the process
// with exit() from whichever thread noticed: when the server goes away, each thread's
// connection fails and several threads run the exit handlers at once. Here the first
// thread to notice a lost connection hands the runtime its exit, and the others wait for it.
#include <X11/Xlib.h>

#include <atomic>

#include "runtime/platform/platform.h"

namespace {

std::atomic<void (*)()> display_lost_handler{nullptr};
std::atomic<int> display_lost_seen{0};

int on_io_error(Display *) {
  if (display_lost_seen.exchange(1) == 0) {
    if (void (*handler)() = display_lost_handler.load()) handler();  // ends the process
    platform_exit(1);
  }
  for (;;) platform_sleep_ms(100);  // the first thread ends the process
}

// A request that failed (most often on a window that went away meanwhile) is no reason to
// end the program: the connection still works.
int on_protocol_error(Display *, XErrorEvent *) { return 0; }

}  // namespace

void platform_display_errors_install(void (*display_lost)()) {
  display_lost_handler.store(display_lost);
  XSetIOErrorHandler(on_io_error);
  XSetErrorHandler(on_protocol_error);
}
