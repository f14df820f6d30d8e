// Fuzz target: PLAY command strings. The input is the command string; a string variable
// holding a few notes and an X reference to itself is registered first, so the X command's
// paths (good references, bad ones, nesting) are reached too. Waits pass on a fake clock.
// PLAY must never crash or hang, may raise only error 5, and leaves at most 32 notes
// waiting.
#include <cstdint>
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "runtime/values/values.h"

namespace {

std::atomic<int64_t> fake_ms{1000};
int64_t fake_elapsed() { return fake_ms.load(); }
int64_t fake_calendar() { return 0; }
void fake_sleep(int ms) { fake_ms += ms > 0 ? ms : 1; }

BasicString *variable = nullptr;

void start() {
  strings_startup();
  platform_set_clock_source(fake_elapsed, fake_calendar);
  time_set_sleep_function(fake_sleep);
  variable = bstr_new(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    start();
    started = true;
  }
  pending_error = 0;
  rt_control.event_pending = 0;
  sound_reset();
  const uint32_t mark = bstr_temp_mark();
  // A$ = "L64 C X" + VARPTR$(A$): reference 0 names a string that plays itself.
  bstr_set(variable, bstr_add(bstr_from_cstr("L64 C X"), rt_varptr_string(variable)));
  BasicString *commands = bstr_from_text(data, int32_t(size));
  rt_play(commands);
  const uint32_t error = pending_error.load();
  if (error != 0 && error != ERR_ILLEGAL_FUNCTION_CALL) abort();
  pending_error = 0;
  if (rt_play_function(0) > 32) abort();
  bstr_free_temporaries(mark, 0);
  return 0;
}
