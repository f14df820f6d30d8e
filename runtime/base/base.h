// The base every runtime folder stands on: the record of cross-thread flags that the four
// threads (window, program, timer, main loop) hand work over with, the runtime's clock, and
// the hook table through which a lower layer triggers work that lives above it.
#pragma once
#include <atomic>
#include <cstdint>

struct BasicString;
struct Image;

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
  struct BasicString *command_line = nullptr;  // COMMAND$; written once at start-up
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

// 64-bit milliseconds since process start: the single time source of the runtime.
int64_t clock_ms();

// The program thread ends here when the program is over (END, a fatal error, shutdown): it
// reports itself parked and sleeps until the process exits.
[[noreturn]] void program_thread_park();
// 1 once start-up has started the main-loop thread: from then on a screen-mode change
// waits for the composer's acknowledgement (display_pause).
extern std::atomic<int32_t> mainloop_running;

// ---- the hook table ----------------------------------------------------------------------
// The one way a lower layer reaches code above it (docs/architecture.md, "Layers"). Each
// entry is filled in, as a constant, by the conductor (conductor/hooks.cpp), so it is set
// before any code runs and every process that links the runtime has it; tests may replace
// an entry and put it back.
struct RuntimeHooks {
  // errors: a critical error ends the process at once; what the program wrote must first
  // reach its files (files_close_all).
  void (*close_all_files)();
  // values: RANDOMIZE without a seed asks for one on the screen and reads it with the
  // INPUT editor; returns the INTEGER typed (0 when an error or shutdown came first).
  int16_t (*ask_random_seed)();
  // values: a string bound to a FIELD record buffer (BasicString::field_binding) is
  // released, assigned (true: the record took the value) or changed in place.
  void (*field_binding_detach)(BasicString *s);
  bool (*field_binding_assign)(BasicString *target, BasicString *source);
  void (*field_binding_write_back)(BasicString *s);
  // files: INPUT$ from the keyboard takes the next key as INKEY$ gives it.
  BasicString *(*read_key)();
  // screen: a screen start-up forgets every loaded font (fonts_startup).
  void (*forget_loaded_fonts)();
  // screen: releasing an image closes the memory-block lock a guard record holds on it
  // (image_guard_close); called only when the image's lock_serial is non-zero.
  void (*image_lock_free)(Image *image);
  // screen: soft-key text of ON KEY slot n (1..10, 30, 31) for the function-key line
  // (soft_key_label); a null result means no label.
  BasicString *(*soft_key_text)(int32_t slot);
  // screen: loaded fonts (ids 32 and up) give the PRINT engine their advance width and
  // paint their glyphs (font_print_advance, font_print_glyph). Null: loaded fonts advance
  // by 8 pixels and paint nothing.
  int32_t (*loaded_font_advance)(int32_t font, uint32_t code);
  void (*loaded_font_paint)(Image *image, int32_t font, uint32_t code, int32_t x, int32_t y);
  // screen: the new-line step ran past the bottom of the text window; true when the
  // printer page of LPRINT dealt with it (handed the page over and cleared it), false to
  // scroll as usual (lprint_page_full).
  bool (*text_window_full)(Image *image);
  // screen: the PRINT engine reports TEXT_EVENT_CHAR before each printable character (the
  // printer page may start a new line first), TEXT_EVENT_NEW_LINE after each new line and
  // TEXT_EVENT_FORM_FEED for code 12, which is answered with true when the printer page
  // dealt with it itself (no CLS then) (lprint_page_event).
  bool (*text_page_event)(Image *image, int32_t event);
  // screen: PRINT of CHR$(7) rings the bell (sound_bell).
  void (*ring_bell)();
};
extern RuntimeHooks runtime_hooks;
