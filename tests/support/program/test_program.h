// The small programs on the runtime that window and process tests run as child processes.
// They report on standard output, one line at a time, flushed at once so that the test sees
// each line as it happens, and they stand in for translated code after each statement.
#pragma once
#include <string>

// Writes one line to standard output and flushes it.
void say(const std::string &line);

// What translated code does after a statement, reduced to shutdown: takes a pending event
// and parks the program thread once the main loop has begun to stop; announce, when given,
// is said just before parking.
void program_park_on_stop(const char *announce = nullptr);

// What translated code does after a statement: the event check when an event is pending
// (ON TIMER, ON KEY, shutdown and the rest).
void program_event_check();

// Reports a pending error as "error N" and clears it.
void program_report_error();

// The statement end each program uses, called while it waits below.
using StatementEnd = void (*)();

// Sleeps ms milliseconds in 5 ms steps, ending a statement after each.
void program_pause_ms(int ms, StatementEnd statement_end);

// Waits (ending statements) until folder/name exists: the driving test moves the program on
// by creating files there.
void program_wait_for_file(const std::string &folder, const std::string &name,
                           StatementEnd statement_end);

// Waits (ending statements) until the window has been created.
void program_wait_for_window(StatementEnd statement_end);

// Ends the program the way END does after its key wait.
[[noreturn]] void program_finish();
