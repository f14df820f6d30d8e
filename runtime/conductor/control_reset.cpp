// Back to the start values of the cross-thread flags, for a process that runs the runtime's
// pieces again without restarting (the in-process tests).
#include <new>

#include "runtime/conductor/conductor.h"

void runtime_control_reset() {
  // A fresh record gives every flag its declared start value, including flags added later.
  // The record holds only atomics and plain values; COMMAND$ lives in the string pool,
  // which the strings' own start-up releases.
  rt_control.~RuntimeControl();
  new (&rt_control) RuntimeControl();
  mainloop_running.store(0);
  window_hook_set_observer(nullptr);
  rt_set_event_routine(nullptr);
}
