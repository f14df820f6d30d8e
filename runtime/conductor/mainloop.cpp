// The main-loop thread paces the emulated machine: a vertical retrace about every 16 ms,
// the BIOS tick count, a composed frame every second iteration and, on the others, the
// lock-key synchronisation. It alone ends the process, after the program and timer
// threads have stopped. Also here: parking the program thread, the close-request query
// and the window layer's hook.
#include <atomic>
#include <cstdio>

#include "runtime/conductor/conductor.h"
#include "runtime/console/display/display.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/console/mouse/mouse.h"
#include "runtime/console/time/time.h"
#include "runtime/console/window_backend/window_backend.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/print/print.h"

namespace {
std::atomic<void (*)(int, int, int)> hook_observer{nullptr};

// Someone (the device table) needs this thread out of the way: grant it and wait until the
// requester takes the request back.
void serve_suspend_request(RuntimeControl &c) {
  if (c.mainloop_suspend.load() != HANDSHAKE_REQUESTED) return;
  c.mainloop_suspend = HANDSHAKE_GRANTED;
  while (c.mainloop_suspend.load() == HANDSHAKE_GRANTED) platform_sleep_ms(1);
}

// The emulated vertical retrace: about 15 ms of drawing time, then a retrace of about 1 ms
// (the latch lets the program see one it missed). The two are slept in one piece, the
// retrace's millisecond kept by the clock (display_retrace_begin): one wake-up per pass.
// The window thread's tick goes with it while the window thread has work waiting; an idle
// window is left asleep. Ends the process when an exit is due.
void wait_for_retrace(RuntimeControl &c) {
  platform_sleep_ms(16);
  if (display_tick_wanted()) platform_window_wake();
  display_retrace_begin();
  if (c.exit_now.load()) {
    c.mainloop_suspend = HANDSHAKE_GRANTED;  // nobody may wait for this thread any more
    runtime_exit_path();
  }
}

// The process ends once: a second thread on its way out (the close button while the
// display is lost) waits for the first.
std::atomic<int> exit_path_taken{0};
void claim_exit_path() {
  if (exit_path_taken.exchange(1) != 0)
    for (;;) platform_sleep_ms(100);
}
}  // namespace

void runtime_exit_path() {
  claim_exit_path();
  rt_control.stop_all = 1;
  rt_control.event_pending = 1;  // the program thread reaches its event check and parks
  timer_thread_wake();
  while (rt_control.threads_done.load() != THREADS_ALL_DONE) platform_sleep_ms(16);
  printer_shutdown();  // the pending page, and a bounded wait for the printer thread
  files_close_all();
  platform_exit(0);
}

void runtime_display_lost() {
  claim_exit_path();
  std::fprintf(stderr, "%s: the connection to the X display was lost, so the program ends.\n",
               program_name());
  rt_control.stop_all = 1;
  rt_control.event_pending = 1;
  timer_thread_wake();
  // The program may itself be the thread that noticed (its message box), so the wait for
  // the other threads is bounded; what they have written is then closed and flushed.
  for (int waited = 0; rt_control.threads_done.load() != THREADS_ALL_DONE && waited < 1000;
       waited += 16)
    platform_sleep_ms(16);
  files_close_all();
  platform_exit(1);
}

void mainloop_thread_main() {
  RuntimeControl &c = rt_control;
  int phase = 0;
  bool end_request_taken = false;
  for (;;) {
    serve_suspend_request(c);
    // A request from outside (kill, Ctrl+C, the terminal closed) counts as the close
    // button: the same orderly exit, or the program's own answer when it polls for closes.
    if (!end_request_taken && platform_end_requested()) {
      end_request_taken = true;
      c.exit_request.fetch_or(EXIT_REQUEST_CLOSE_BUTTON);
    }
    // The close button or Break, and the program does not poll for them.
    if (c.exit_request.load() != 0 && c.exit_polled.load() == 0) runtime_exit_path();
    bios_tick_update();
    bool compose = false;
    // SHELL holds the display: one last frame, then nothing until it lets go.
    if (int32_t hold = c.display_hold.load(); hold != DISPLAY_HOLD_NONE) {
      if (hold == DISPLAY_HOLD_HOLDING) {
        platform_sleep_ms(64);
        // The window still carries out what the program asked for before the child started
        // (a title, say), should the wake-up have come before the window could take it.
        if (display_tick_wanted()) platform_window_wake();
        continue;
      }
      // Only a request still standing becomes the hold: a release written meanwhile (a
      // child process that ended at once) must not be overwritten, or the display would
      // stay held for good.
      if (!c.display_hold.compare_exchange_strong(hold, DISPLAY_HOLD_HOLDING)) continue;
      compose = true;  // one last frame
    }
    if (!compose) {
      wait_for_retrace(c);
      // A printer page whose last LPRINT lies far enough back.
      if (printer_page_pending()) printer_flush_page();
      phase ^= 1;  // a frame on every second pass
      compose = phase == 1;
    }
    if (compose) {
      if (c.autodisplay.load() != AUTODISPLAY_OFF) frame_compose();
      c.frame_counter.fetch_add(1);
    }
    c.in_retrace = 0;
    // The passes without a frame synchronise the lock keys (not while the display is held).
    if (c.display_hold.load() != DISPLAY_HOLD_NONE || phase == 1) continue;
    lock_key_sync();
  }
}

int32_t rt_exit_query() {
  rt_control.exit_polled = 1;
  return rt_control.exit_request.exchange(0);
}

void window_hook_set_observer(void (*observer)(int kind, int a, int b)) {
  hook_observer.store(observer);
}

int window_hook(int kind, int a, int b) {
  if (auto observer = hook_observer.load()) observer(kind, a, b);
  switch (kind) {
    case WINDOW_HOOK_CLOSE_BUTTON:  // the window stays; the main loop or the program decides
      rt_control.exit_request.fetch_or(EXIT_REQUEST_CLOSE_BUTTON);
      return 0;
    case WINDOW_HOOK_PAUSE_BREAK: return backend_host_key(a, b > 0) ? 0 : -1;
    case WINDOW_HOOK_MOUSE_MOTION: mouse_raw_motion(a, b); return 0;
    case WINDOW_HOOK_FRAME_READY:  // the main loop's tick or the composer's new frame
      // Xlib calls this while it reads the event: the tick runs once the event is in.
      if (rt_control.window_created.load() != 0) backend_run_once_idle(on_window_tick);
      return 0;
    case WINDOW_HOOK_EXPOSED: display_contents_lost(); return 0;
    case WINDOW_HOOK_FOCUS:
      if (a != 0)
        keyboard_focus_gained();
      else
        keyboard_focus_lost();
      return 0;
  }
  return -1;
}
