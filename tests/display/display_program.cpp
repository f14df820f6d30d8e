// A small program on the runtime for the display tests and the CPU measurement. Its first
// argument picks what the main module does, the second names a work folder: the program
// writes the newest composed frame there as "frame.bin" (width, height, then the 32-bit
// pixels) and waits for files named "go1", "go2", ... that the driver creates. Every report
// goes to stdout, one line each.
//   text      draws text cells on the start-up text screen
//   screen12  SCREEN 12 and a picture
//   manual    SCREEN 12, then manual frames: what is shown changes only at rt_display_now
//   held      manual frames from the start: the window keeps its created size until go1
//   title     sets the title, then draws
//   titleshell  while the window is being created (a file "delay" in the work folder holds
//             how many milliseconds after start-up allowed it), sets the title, then
//             SHELL "sleep 4"
//   fullscreen  asks for full screen, reports the query, then leaves it again
//   stretch   SCREEN 12 with resizing on and stretched drawing
//   hide      SCREEN 12 and a picture, hides the window, shows it again at go1
//   hidestart hides the window while the window thread is creating it, shows it at go1
//   idle12    SCREEN 12 and a picture, then waits for a key with SLEEP (CPU measurement)
//   end12     SCREEN 12 and a picture, then END waits for a key (CPU measurement)
//   anim12    SCREEN 12 and a bar moving 30 times a second (CPU measurement)
//   manual12  as anim12 with manual frames: rt_display_now after every change
//   rows      SCREEN 12 and a picture; at go1 one row changes, at go2 full screen is asked
//             for and left again ("windowed" once back)
//   rowsstretch  as rows with resizing on and stretched drawing ("resized W H" reports)
//   rowsmoving  as rows, then at go1 row 300 changes again and again, every 10 ms
//   wakeups   SCREEN 12 and a picture, manual frames; at go1, 100 bursts of 20 frames 0-4 ms apart
//             (so new frames meet the presenter at every stage of its work), after each the
//             newest frame must be on the window within 2 s ("stalled N" if not; "done")
//   keys      SCREEN 12 with manual frames; for every key press read, a white block in the
//             next place and "key N read_us shown_us" (CLOCK_MONOTONIC microseconds when
//             the key was read and when its frame was published; key_latency measures)
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/os/os.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

std::string mode, folder;

void statement_end() { program_park_on_stop(); }

void pause_ms(int ms) { program_pause_ms(ms, statement_end); }

void wait_for_file(const std::string &name) { program_wait_for_file(folder, name, statement_end); }

void wait_for_window() { program_wait_for_window(statement_end); }

// Writes the newest composed frame and reports its size. The composer is kept out while
// the frame is read: with automatic frames on, the program switches to manual frames for
// the moment (the switch composes the current state), and back afterwards.
void dump_frame() {
  const bool automatic = rt_control.autodisplay.load() != 0;
  if (automatic) rt_display_now();
  int s = frame_ring.ring_newest.load();
  const FrameSlot &f = frame_ring.slot[s];
  int32_t w = f.width.load(), h = f.height.load();
  std::string path = folder + "/frame.bin";
  FILE *out = fopen((path + ".part").c_str(), "wb");
  if (out == nullptr) {
    if (automatic) rt_autodisplay();
    say("cannot write " + path);
    return;
  }
  fwrite(&w, 4, 1, out);
  fwrite(&h, 4, 1, out);
  fwrite(f.pixels.load(), 4, static_cast<size_t>(w) * h, out);
  fclose(out);
  rename((path + ".part").c_str(), path.c_str());
  if (automatic) rt_autodisplay();
  say("frame " + std::to_string(w) + " " + std::to_string(h));
}

void show_and_dump() {
  display_wait_frame();
  display_wait_frame();
  dump_frame();
}

void put_text(int col, int row, const char *text, uint8_t attribute) {
  Image *page = display_image;
  uint8_t *cells = static_cast<uint8_t *>(page->pixels);
  for (int i = 0; text[i]; i++) {
    size_t at = (static_cast<size_t>(row) * page->size_x + col + i) * 2;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attribute;
  }
}

// A picture with every one of the 16 colours and fine detail.
void draw_picture(int variant) {
  Image *page = display_image;
  for (int y = 0; y < page->size_y; y++)
    for (int x = 0; x < page->size_x; x++)
      image_pixel_put(page, x, y, static_cast<uint32_t>((x / 40 + y / 30 + variant) % 16));
  for (int i = 0; i < 200; i++) image_pixel_put(page, 100 + i, 100 + i / 2, 15);
}

void idle_forever() {
  for (;;) pause_ms(9);
}

void main_module() {
  if (mode == "titleshell") {
    int delay_ms = 0;
    if (FILE *f = std::fopen((folder + "/delay").c_str(), "r")) {
      if (std::fscanf(f, "%d", &delay_ms) != 1) delay_ms = 0;
      std::fclose(f);
    }
    while (!rt_control.window_allowed.load()) platform_sleep_ms(0);
    platform_sleep_ms(delay_ms);
    static uint8_t text[] = "Before the shell";
    BasicString title{};
    title.data = text;
    title.length = static_cast<int32_t>(sizeof text - 1);
    rt_title(&title);
    say("titled");
    static uint8_t command[] = "sleep 4";
    BasicString shell{};
    shell.data = command;
    shell.length = static_cast<int32_t>(sizeof command - 1);
    rt_shell(&shell, 1);
    say("shell done");
    idle_forever();
  }
  if (mode == "hidestart") {
    // Start-up has allowed the window; the window thread may be creating it right now.
    while (!rt_control.window_allowed.load()) platform_sleep_ms(0);
    rt_screen_hide();
    say(rt_control.window_created.load() ? "hidden after creation" : "hidden during creation");
    wait_for_file("go1");
    rt_screen_show();
    say("shown");
    idle_forever();
  }
  if (mode == "held") {
    rt_control.autodisplay = 0;  // no frame until the program asks for one
    wait_for_window();
    say("ready");
    wait_for_file("go1");
    rt_display_now();
    dump_frame();
    idle_forever();
  }
  wait_for_window();
  if (mode == "text") {
    put_text(0, 0, "Hallway Breakout", 0x0F);
    put_text(10, 5, "light grey on black", 0x07);
    put_text(20, 24, "yellow on blue", 0x1E);
    show_and_dump();
    idle_forever();
  }
  if (mode == "title") {
    static uint8_t text[] = "Hallway Breakout";
    BasicString title{};
    title.data = text;
    title.length = static_cast<int32_t>(sizeof text - 1);
    rt_title(&title);
    say("titled");
    idle_forever();
  }
  rt_screen(12, 0, 0, 0, 0, 1);
  if (mode == "hide") {
    draw_picture(3);
    show_and_dump();
    rt_screen_hide();
    say("hidden");
    wait_for_file("go1");
    rt_screen_show();
    say("shown");
    idle_forever();
  }
  if (mode == "end12") {
    draw_picture(0);
    show_and_dump();
    rt_end();  // "Press any key to continue", then waits for the key
  }
  if (mode == "screen12") {
    draw_picture(0);
    show_and_dump();
    idle_forever();
  }
  if (mode == "idle12") {  // as a BASIC program waits: SLEEP without an argument
    draw_picture(0);
    show_and_dump();
    for (;;) {
      rt_sleep(0, 0);
      statement_end();
    }
  }
  if (mode == "manual") {
    draw_picture(0);
    rt_display_now();  // manual frames from here on: picture 0 is shown
    draw_picture(5);   // drawn but not shown
    dump_frame();
    wait_for_file("go1");
    rt_display_now();  // now picture 5 is shown
    dump_frame();
    wait_for_file("go2");
    draw_picture(9);
    rt_autodisplay();  // automatic frames again: picture 9 appears by itself
    show_and_dump();
    idle_forever();
  }
  if (mode == "stretch") {
    draw_picture(0);
    rt_resize_mode(1, 1);
    show_and_dump();
    for (;;) {
      if (rt_resize_query() != 0)
        say("resized " + std::to_string(rt_resize_width()) + " " +
            std::to_string(rt_resize_height()));
      pause_ms(9);
    }
  }
  if (mode == "fullscreen") {
    draw_picture(0);
    show_and_dump();
    rt_fullscreen(3, 0);
    rt_fullscreen(0, 0);  // waits until the first request has been served
    for (int i = 0; i < 20; i++) display_wait_frame();
    say("fullscreen " + std::to_string(rt_fullscreen_query()));
    wait_for_file("go1");
    rt_fullscreen(1, 0);
    rt_fullscreen(0, 0);
    for (int i = 0; i < 20; i++) display_wait_frame();
    say("fullscreen " + std::to_string(rt_fullscreen_query()));
    idle_forever();
  }
  if (mode == "wakeups") {
    draw_picture(0);
    show_and_dump();
    rt_display_now();      // manual frames: each change is published at once
    wait_for_file("go1");  // once the test has seen the first frame whole
    Image *page = display_image;
    for (int burst = 0; burst < 100; burst++) {
      for (int k = 0; k < 20; k++) {
        for (int x = 0; x < page->size_x; x++) image_pixel_put(page, x, 300, (burst + k) % 15 + 1);
        rt_display_now();
        platform_sleep_ms((burst + k) % 5);
      }
      bool shown = false;
      for (int waited = 0; waited < 2000 && !shown; waited++) {
        platform_sleep_ms(1);
        statement_end();
        const int newest = frame_ring.ring_newest.load();
        shown = newest != 0 && frame_ring.slot[newest].shown.load() != 0;
      }
      if (!shown) {
        say("stalled " + std::to_string(burst));
        idle_forever();
      }
    }
    say("done");
    idle_forever();
  }
  if (mode == "rowsmoving") {
    draw_picture(0);
    show_and_dump();
    wait_for_file("go1");
    Image *page = display_image;
    for (int n = 0;; n++) {
      for (int x = 0; x < page->size_x; x++) image_pixel_put(page, x, 300, (x / 7 + n) % 16);
      pause_ms(10);
    }
  }
  if (mode == "rows" || mode == "rowsstretch") {
    draw_picture(0);
    if (mode == "rowsstretch") rt_resize_mode(1, 1);
    show_and_dump();
    wait_for_file("go1");
    Image *page = display_image;
    for (int x = 0; x < page->size_x; x++) image_pixel_put(page, x, 300, (x / 7) % 16);
    show_and_dump();
    for (int n = 2;; n++) {
      wait_for_file("go" + std::to_string(n));
      if (n == 2) {
        rt_fullscreen(3, 0);
        rt_fullscreen(1, 0);
        rt_fullscreen(0, 0);  // waits until the request to leave has been taken
        for (int i = 0; i < 10; i++) display_wait_frame();
        say("windowed " + std::to_string(rt_fullscreen_query()));
      }
      if (rt_resize_query() != 0)
        say("resized " + std::to_string(rt_resize_width()) + " " +
            std::to_string(rt_resize_height()));
    }
  }
  if (mode == "keys") {
    rt_display_now();  // manual frames: each key's block is published by rt_display_now
    say("ready");
    auto now_us = [] {
      timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    };
    for (int n = 0;; n++) {
      // The key is taken as soon as it is there (a 1 ms poll, unlike the game's 30 Hz).
      while (rt_keyhit() <= 0) {
        platform_sleep_ms(1);
        statement_end();
      }
      const int64_t read_us = now_us();
      const int x = (n % 30) * 20, y = 100 + (n / 30 % 10) * 20;
      image_fill_plain(display_image, x, y, x + 15, y + 15, 15);
      rt_display_now();
      const int64_t published_us = now_us();
      say("key " + std::to_string(n) + " " + std::to_string(read_us) + " " +
          std::to_string(published_us));
    }
  }
  if (mode == "anim12" || mode == "manual12") {
    draw_picture(0);
    show_and_dump();
    Image *page = display_image;
    int64_t next = clock_ms();
    for (int step = 0;; step++) {
      int x0 = (step * 4) % 600;
      image_fill_plain(page, 0, 200, 639, 240, 0);
      image_fill_plain(page, x0, 200, x0 + 39, 240, 14);
      if (mode == "manual12") rt_display_now();  // as the game's command line does
      next += 33;
      while (clock_ms() < next) {
        platform_sleep_ms(1);
        statement_end();
      }
    }
  }
  say("unknown mode " + mode);
  idle_forever();
}

}  // namespace

// Under ThreadSanitizer: the software OpenGL driver synchronises its worker threads in
// ways the sanitizer cannot see, and reports races inside the driver alone. Those are not
// ours; our own code stays fully checked.
extern "C" const char *__tsan_default_suppressions() { return "called_from_lib:swrast_dri.so\n"; }

int main(int argc, char **argv) {
  if (argc > 1) mode = argv[1];
  if (argc > 2) folder = argv[2];
  runtime_main(argc, argv, main_module);
}
