// The console start-up: a program with no window. Its screen is the console image (PRINT
// writes to standard output), INPUT and LINE INPUT read standard input, and an unhandled
// error is reported on standard error with its line and ends the process with exit code 1,
// so BASIC programs run in a terminal, a pipe or a script.
#pragma once
#include <cstdint>

// Process entry of a console program: the same start-up tables as runtime_main, the
// program, timer and main-loop threads, but no display and no window. Never returns.
[[noreturn]] void runtime_console_main(int argc, char **argv, void (*main_module)());

// INPUT / LINE INPUT on standard input for input_targets[1..count] (see input.h): reads one
// line, splits it into comma-separated fields (quotes keep commas in strings; LINE INPUT
// takes the whole line), checks each field against its target's type and stores them. A
// line that does not fit gets "Redo from start" and is read again; the end of the input
// raises error 62 (Input past end of file). end_line 0 when the statement ends with ';'.
void console_input(int32_t count, int32_t end_line);

// Exit code of a console program ended by an unhandled error.
constexpr int CONSOLE_EXIT_ERROR = 1;
