#include "tests/support/runtime_fixture.h"

#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/memory/memory.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "runtime/sound/sound.h"
#include "runtime/values/string_storage.h"
#include "runtime/values/values.h"

void runtime_state_reset() {
  errors_reset();
  runtime_control_reset();
  platform_set_clock_source(nullptr, nullptr);
  platform_set_message_box_handler(nullptr);
  time_reset();
  // Real-mode memory cleared first (the keyboard's reset below fills its BIOS buffer
  // there), but for the low string segment: the string storage is made once per process
  // (a second strings_startup keeps it), and its low strings and descriptors live there.
  std::memset(real_memory, 0, LOW_SEGMENT_OFFSET);
  std::memset(real_memory + LOW_SEGMENT_OFFSET + LOW_SEGMENT_SIZE, 0,
              sizeof real_memory - (LOW_SEGMENT_OFFSET + LOW_SEGMENT_SIZE));
  // Start-up's own order from here on.
  display_reset();
  keyboard_reset();
  keyboard_startup();
  timers_reset();
  sound_reset();
  screen_startup();
  variable_storage_startup();
  strings_startup();
  return_stack_reset();
  screen_load_builtin_data();
  screen_enter_start_mode();
}

void expect_each_raises(std::initializer_list<FailingStatement> statements, uint32_t error) {
  for (const FailingStatement &s : statements) {
    SCOPED_TRACE(s.name);
    pending_error = 0;
    s.run();
    EXPECT_EQ(pending_error.load(), error);
  }
}
