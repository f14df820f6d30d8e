// Start-up, threads and shutdown: the process entry, the record of cross-thread flags that
// the four threads (window, program, timer, main loop) hand work over with, the window
// layer's hook, END, COMMAND$ and the exit path.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/base/base.h"
#include "runtime/values/values.h"

// Puts every flag of rt_control back to its start value (no thread may be running), clears
// mainloop_running, the window hook's observer and the event routine.
void runtime_control_reset();

// Process entry: runs start-up on the calling (window) thread, starts the program thread
// running main_module, and never returns.
[[noreturn]] void runtime_main(int argc, char **argv, void (*main_module)());
// Process entry of a console program (a program with no window): its screen is the console
// image (PRINT writes to standard output), INPUT and LINE INPUT read standard input, and
// an unhandled error is reported on standard error with its line and ends the process
// with CONSOLE_EXIT_ERROR. The same start-up tables as runtime_main and the program,
// timer and main-loop threads, but no display and no window.
[[noreturn]] void runtime_console_main(int argc, char **argv, void (*main_module)());
constexpr int CONSOLE_EXIT_ERROR = 1;

[[noreturn]] void rt_end();
// SYSTEM: ends the program as END does, files closed, but without the prompt's key wait.
[[noreturn]] void rt_system();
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
// COMMAND$ text: argv[1] .. argv[argc-1] joined with single blanks.
std::string join_command_line(int argc, char **argv);
// Test seam: called with every window_hook call before it is handled (nullptr: none).
void window_hook_set_observer(void (*observer)(int kind, int a, int b));
