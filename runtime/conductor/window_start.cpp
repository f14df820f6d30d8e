// The window thread's last start-up steps: the window is created once start-up allows it,
// extended by the window layer's hook (close button, Pause and Break, raw mouse motion),
// and the thread then stays in the window system's event loop for the rest of the process.
#include "runtime/conductor/conductor.h"
#include "runtime/console/display/display.h"
#include "runtime/console/window_backend/window_backend.h"
#include "runtime/platform/platform.h"

[[noreturn]] void window_create_and_run(int argc, char **argv) {
  // The window system gets only the program's name: the arguments belong to the BASIC
  // program (COMMAND$), and options meant for it must not reconfigure the window.
  backend_window_create(argc > 0 ? argv[0] : nullptr, window_title_text(), 1024, 552);
  platform_display_errors_install(runtime_display_lost);
  platform_window_layer_install(window_hook);
  rt_control.window_created = 1;

  display_register_callbacks();
  backend_event_loop();
  // The loop returns only when its last window is gone; the main loop still ends the
  // process.
  for (;;) platform_sleep_ms(100);
}
