// Printing: LPRINT onto a printer page and printing images, both to the system's default
// printer. The page is 640 x 960 pixels (60 lines of 80 characters, black on white) and goes
// to the printer when it is full, when LPRINT has been idle for 10 seconds, on CHR$(12) and
// at exit. Printing never waits for the printer: pages are handed to a printer thread. No
// printer, no spooler or a refused job print nothing and raise no error.
#pragma once
#include <cstdint>

#include "runtime/values/values.h"

struct Image;

// 1 while the printer page holds text that has not been printed.
int printer_page_pending();
// The main loop's pass: prints the pending page when no LPRINT is in progress and the last
// LPRINT lies 10 seconds or more back, or at once once shutdown has begun (stop_all).
// Clears the page afterwards.
void printer_flush_page();
// At exit (the other threads parked): prints a pending page, then waits at most
// PRINTER_EXIT_WAIT_MS for the printer thread to hand every page to the spooler.
constexpr int PRINTER_EXIT_WAIT_MS = 10000;
void printer_shutdown();

// LPRINT: one call per printed item, like PRINT; newline non-zero ends the line.
void rt_lprint(BasicString *text, int32_t newline);
// LPRINT's comma, TAB and SPC, counted on the printer page.
void rt_lprint_next_zone();
// The PRINT engine's page hooks (runtime_hooks.text_window_full, text_page_event): act only
// on the printer page inside an LPRINT statement and answer false for every other image.
bool lprint_page_full(Image *image);
bool lprint_page_event(Image *image, int32_t event);
BasicString *rt_lprint_tab(int32_t n);
BasicString *rt_lprint_spc(int32_t n);
// LPOS(n): the printer column (n 0 to 3); any other n raises 5 and returns 0.
int32_t rt_lpos(int32_t n);
// Prints an image or screen page (handle as everywhere) stretched over one sheet's printable
// area. Raises 258 for a bad image handle.
void rt_print_image(int32_t handle);

// The printer page's idle time before it is printed.
constexpr int64_t PRINTER_IDLE_MS = 10000;
// The page: 640 x 960 pixels, screen mode 13, font 16, 60 text rows.
constexpr int32_t PRINTER_PAGE_WIDTH = 640, PRINTER_PAGE_HEIGHT = 960, PRINTER_PAGE_ROWS = 60;

// Test seam: observer(width, height, pixels) sees every sheet handed to the printer, on the
// handing thread, before it is queued (pixels 0x..RRGGBB, valid during the call). The
// shipped program never installs one.
using PrinterPageObserver = void (*)(int32_t width, int32_t height, const uint32_t *pixels);
void printer_set_page_observer(PrinterPageObserver observer);
// Test support: waits at most timeout_ms until the printer thread has sent every sheet
// handed over; true when it has.
bool printer_wait_idle(int timeout_ms);
// Test support: back to the start state (no page, column 1); every sheet handed over
// before is still printed.
void printer_state_reset();
