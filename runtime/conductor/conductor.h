// Start-up, threads and shutdown: the process entry, the record of cross-thread flags that
// the four threads (window, program, timer, main loop) hand work over with, the window
// layer's hook, END, COMMAND$ and the exit path.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/values/values.h"

// The process-wide record of cross-thread flags. Every hand-over is a flag written by
// one side and sleep-polled by the other; there are no locks.
struct RuntimeControl {
  std::atomic<uint8_t> exit_now{0};
  std::atomic<uint8_t> stop_all{0};
  std::atomic<int32_t> event_pending{0};
  std::atomic<int32_t> program_ended{0};
  std::atomic<int32_t> threads_done{0};  // THREAD_DONE_* bits
  std::atomic<int32_t> exit_request{0};  // EXIT_REQUEST_* bits
  std::atomic<int32_t> exit_polled{0};
  std::atomic<uint8_t> paused{0};            // PAUSED_BY_KEY bit
  std::atomic<int32_t> display_hold{0};      // DISPLAY_HOLD_*
  std::atomic<int32_t> autodisplay{1};       // AUTODISPLAY_*
  std::atomic<int32_t> display_pause{0};     // HANDSHAKE_*
  std::atomic<int32_t> mainloop_suspend{0};  // HANDSHAKE_*
  std::atomic<int32_t> timer_suspend{0};     // HANDSHAKE_*
  std::atomic<int32_t> window_allowed{0};
  std::atomic<int32_t> window_created{0};
  std::atomic<int32_t> screen_hidden{0};
  std::atomic<int32_t> frame_counter{0};
  std::atomic<int32_t> retrace_latch{0};
  std::atomic<int32_t> in_retrace{0};
  std::atomic<int32_t> key_wake{0};
  std::atomic<int64_t> clock_start_ms{0};
  std::atomic<int64_t> day_start_ms{0};
  BasicString *command_line = nullptr;  // COMMAND$; written once at start-up
  int32_t env_count = 0;
};
extern RuntimeControl rt_control;

// ---- the values of RuntimeControl's hand-over flags -------------------------------------
// A request to get a thread out of the way (display_pause: the composer; mainloop_suspend:
// the main loop; timer_suspend: the timer thread): the requester writes REQUESTED, the
// served thread answers GRANTED and waits until the requester writes NONE again.
constexpr int32_t HANDSHAKE_NONE = 0, HANDSHAKE_REQUESTED = 1, HANDSHAKE_GRANTED = 2;
// display_hold (SHELL): a request for one last frame, then the main loop holds the display
// until the requester writes NONE.
constexpr int32_t DISPLAY_HOLD_NONE = 0, DISPLAY_HOLD_REQUESTED = 1, DISPLAY_HOLD_HOLDING = -1;
// autodisplay: frames composed by the main loop (ON) or on the program's request (OFF);
// SWITCHING asks the main loop to hand composing over, and it answers with OFF.
constexpr int32_t AUTODISPLAY_ON = 1, AUTODISPLAY_OFF = 0, AUTODISPLAY_SWITCHING = -1;
// threads_done bits, set by each thread as it stops; the exit path waits for both.
constexpr int32_t THREAD_DONE_PROGRAM = 1, THREAD_DONE_TIMER = 2;
constexpr int32_t THREADS_ALL_DONE = THREAD_DONE_PROGRAM | THREAD_DONE_TIMER;
// exit_request bits: what asked the program to end.
constexpr int32_t EXIT_REQUEST_CLOSE_BUTTON = 1, EXIT_REQUEST_BREAK = 2;
// paused bit: the Pause key holds the program and freezes the window.
constexpr uint8_t PAUSED_BY_KEY = 1;

// Puts every flag of rt_control back to its start value (no thread may be running), clears
// mainloop_running, the window hook's observer and the event routine.
void runtime_control_reset();

// 64-bit milliseconds since process start: the single time source of the runtime.
int64_t clock_ms();

// Process entry: runs start-up on the calling (window) thread, starts the program thread
// running main_module, and never returns.
[[noreturn]] void runtime_main(int argc, char **argv, void (*main_module)());

[[noreturn]] void program_thread_park();
[[noreturn]] void rt_end();
int32_t rt_exit_query();
BasicString *rt_command();  // COMMAND$
// Called by the window layer on the window thread with a WindowHookKind (close button,
// Pause/Break, raw mouse motion, a wake-up: the tick or a new frame, keyboard focus with
// a: 1 gained, 0 lost). Returns 0 when handled, -1 otherwise.
int window_hook(int kind, int a, int b);

// The event dispatch run by the per-statement event check: ON KEY first, then ON TIMER.
void key_event_dispatch();
void timer_event_dispatch();
// The translated program's event routine (ON KEY / ON TIMER handlers by number); a program
// without handlers installs none.
void rt_set_event_routine(void (*routine)(int32_t handler, int32_t argument));

// The program's main routine, as handed to runtime_main; the error trap path re-enters it.
extern void (*program_main_module)();
// 1 once start-up has started the main-loop thread: from then on a screen-mode change
// waits for the composer's acknowledgement (display_pause).
extern std::atomic<int32_t> mainloop_running;
// Thread entries started by runtime_main.
void program_thread_main();
void mainloop_thread_main();
// The window thread's last start-up steps: create the window, install the window layer's
// hook, register the callbacks and run the window system's event loop.
[[noreturn]] void window_create_and_run(int argc, char **argv);
// Any thread whose connection to the X display failed (the server went away): a message on
// stderr, the other threads stopped, files closed, exit code 1. Called once.
[[noreturn]] void runtime_display_lost();
// The program's name for messages (argv[0], or "the program").
const char *program_name();
// The exit path of the main-loop thread: stop the other threads, flush the printer page,
// close files and connections, end the process with code 0.
[[noreturn]] void runtime_exit_path();
// The working directory for an executable path: the path up to its last '/' or '\'
// (separator removed) or up to and including a ':' met first from the end; the whole path
// when it has neither.
std::string executable_folder(const std::string &path);
// COMMAND$ text: argv[1] .. argv[argc-1] joined with single blanks.
std::string join_command_line(int argc, char **argv);
// Test seam: called with every window_hook call before it is handled (nullptr: none).
void window_hook_set_observer(void (*observer)(int kind, int a, int b));
