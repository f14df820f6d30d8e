// Shared set-up of the benchmarks that draw: a freshly started screen engine in a chosen
// mode, or a 640 x 480 32-bit image as the destination.
#pragma once

// Starts the screen engine and the string heap from nothing and clears the pending error;
// mode 0 stays on the start-up text screen, any other mode is entered with SCREEN.
void bench_start_screen(int mode);

// SCREEN 12: a 640 x 480 palette page.
void bench_use_palette_page();

// A 640 x 480 32-bit image, filled with one colour, as source and destination.
void bench_use_32bit_page();
