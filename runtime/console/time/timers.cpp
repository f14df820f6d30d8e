// ON TIMER: the timer table, the timer thread that watches it and the timer part of the
// event dispatch. The program thread owns the table; the timer thread reads it without a
// lock and only ever raises `pending` from 0 to 1. The one change the thread must not see
// half done, moving the table to a bigger block, happens while the thread is suspended.
#include <cmath>
#include <new>

#include "runtime/base/base.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/console/time/time.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/real_memory/real_memory.h"

TimerSlot *timer_table = nullptr;
std::atomic<int32_t> timer_count{0};

namespace {

// TimerSlot::state, TimerSlot::pending (the timer thread marks an event WAITING, the event
// dispatch on the program thread takes it to RUNNING and back to NONE) and the actions of
// rt_timer_switch.
constexpr uint8_t TIMER_OFF = 0, TIMER_ON = 1, TIMER_STOPPED = 2;
constexpr uint8_t EVENT_NONE = 0, EVENT_WAITING = 1, EVENT_RUNNING = 2;
constexpr int32_t ACTION_ON = 1, ACTION_OFF = 2, ACTION_STOP = 3, ACTION_FREE = 4;

int32_t timer_capacity = 0;
int32_t *free_slots = nullptr;  // released slot numbers, reused before the table grows
int32_t free_capacity = 0;
int32_t free_top = 0;

// Set while the timer thread runs; a suspend request waits for it only then.
std::atomic<int32_t> timer_thread_running{0};

// Counts changes the timer thread must look at (a timer armed or switched, a suspend
// request, shutdown). With no timer on, the thread sleeps on it until it moves: a wait
// without a time-out, which no clock (nor a faked one) can hold up.
std::atomic<uint32_t> timer_changes{0};
void timer_table_changed() {
  timer_changes.fetch_add(1);
  timer_changes.notify_all();
}

// While timers are on, the thread sleeps until the next one is due, in steps of at most
// this many milliseconds (a timer switched on meanwhile is seen after one step at most).
constexpr double TIMER_STEP_MS = 8;

void copy_slot(TimerSlot &to, const TimerSlot &from) {
  to.in_use.store(from.in_use.load());
  to.handler.store(from.handler.load());
  to.handler_arg.store(from.handler_arg.load());
  to.state.store(from.state.load());
  to.pending.store(from.pending.load());
  to.interval.store(from.interval.load());
  to.last.store(from.last.load());
}

// Room for one more slot; false when memory is exhausted.
bool table_make_room() {
  if (timer_count.load() < timer_capacity) return true;
  const int32_t capacity = timer_capacity ? timer_capacity * 2 : 8;
  TimerSlot *grown = new (std::nothrow) TimerSlot[capacity];
  if (!grown) return false;
  // The timer thread must not read the table while it moves.
  rt_control.timer_suspend.store(HANDSHAKE_REQUESTED);
  timer_table_changed();
  while (rt_control.timer_suspend.load() == HANDSHAKE_REQUESTED && timer_thread_running.load())
    platform_sleep_ms(0);
  for (int32_t i = 0; i < timer_count.load(); ++i) copy_slot(grown[i], timer_table[i]);
  delete[] timer_table;
  timer_table = grown;
  timer_capacity = capacity;
  rt_control.timer_suspend.store(HANDSHAKE_NONE);
  return true;
}

bool free_push(int32_t slot) {
  if (free_top == free_capacity) {
    const int32_t capacity = free_capacity ? free_capacity * 2 : 8;
    int32_t *grown = new (std::nothrow) int32_t[capacity];
    if (!grown) return false;
    for (int32_t i = 0; i < free_top; ++i) grown[i] = free_slots[i];
    delete[] free_slots;
    free_slots = grown;
    free_capacity = capacity;
  }
  free_slots[free_top++] = slot;
  return true;
}

// The slot named by a statement, or null (error 5 raised) when it does not exist.
TimerSlot *slot_of(int32_t slot) {
  if (slot < 0 || slot >= timer_count.load() || !timer_table[slot].in_use.load()) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return nullptr;
  }
  return &timer_table[slot];
}

void discard_waiting(TimerSlot &s) {
  uint8_t waiting = EVENT_WAITING;
  s.pending.compare_exchange_strong(waiting, EVENT_NONE);
}

}  // namespace

void timer_startup() {
  if (!table_make_room()) return;
  TimerSlot &classic = timer_table[0];
  classic.in_use.store(1);
  classic.handler.store(0);
  classic.state.store(TIMER_OFF);
  timer_count.store(1);
}

void timers_reset() {
  for (int32_t i = 0; i < timer_capacity; ++i) copy_slot(timer_table[i], TimerSlot{});
  free_top = 0;
  timer_count.store(0);
  rt_control.timer_suspend.store(HANDSHAKE_NONE);
  timer_startup();
  timer_table_changed();
}

void timer_thread_wake() { timer_table_changed(); }

int32_t rt_free_timer() {
  if (rt_error_pending()) return 0;
  int32_t slot;
  if (free_top > 0) {
    slot = free_slots[--free_top];
  } else {
    if (!table_make_room()) {
      rt_error(ERR_TIMER_OUT_OF_MEMORY);
      return 0;
    }
    slot = timer_count.load();
    timer_table[slot].pending.store(EVENT_NONE);
  }
  TimerSlot &s = timer_table[slot];
  s.state.store(TIMER_OFF);
  s.handler.store(0);
  s.last.store(0);
  s.in_use.store(1);
  if (slot == timer_count.load()) timer_count.store(slot + 1);
  return slot;
}

void rt_on_timer(int32_t slot, double interval, int32_t handler, int64_t argument) {
  if (rt_error_pending()) return;
  TimerSlot *s = slot_of(slot);
  if (!s) return;
  discard_waiting(*s);
  s->interval.store(interval);
  s->handler_arg.store(argument);
  s->last.store(0);
  s->handler.store(handler);
  timer_table_changed();
}

void rt_timer_switch(int32_t slot, int32_t action, int32_t slot_passed) {
  if (rt_error_pending()) return;
  if (!(slot_passed & PASSED_1)) slot = 0;
  if (action < ACTION_ON || action > ACTION_FREE) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  TimerSlot *s = slot_of(slot);
  if (!s) return;
  switch (action) {
    case ACTION_ON:  // an event kept while stopped is delivered now
      s->state.store(TIMER_ON);
      if (s->pending.load() == EVENT_WAITING) rt_control.event_pending.store(1);
      break;
    case ACTION_OFF:
      s->state.store(TIMER_OFF);
      discard_waiting(*s);
      s->last.store(0);
      break;
    case ACTION_STOP:  // a waiting event stays
      s->state.store(TIMER_STOPPED);
      break;
    case ACTION_FREE:
      if (slot == 0) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      s->state.store(TIMER_OFF);
      discard_waiting(*s);
      s->handler.store(0);
      s->in_use.store(0);
      if (!free_push(slot)) rt_error(ERR_TIMER_OUT_OF_MEMORY);
      break;
  }
  timer_table_changed();
}

void timer_thread_main() {
  timer_thread_running.store(1);
  while (!rt_control.stop_all.load()) {
    // Read before the table: a change made while this pass looks is seen by the wait.
    const uint32_t changes = timer_changes.load();
    int32_t expected = HANDSHAKE_REQUESTED;
    rt_control.timer_suspend.compare_exchange_strong(expected, HANDSHAKE_GRANTED);
    if (rt_control.timer_suspend.load() != HANDSHAKE_NONE) {
      platform_sleep_ms(0);
      continue;
    }
    const double now = double(clock_ms()) * 0.001;
    bool any_armed = false, suspended = false;
    double next_due = 0;  // seconds; 0 = none of the armed timers can fire yet
    const int32_t count = timer_count.load();
    for (int32_t i = 0; i < count; ++i) {
      TimerSlot &s = timer_table[i];
      if (s.in_use.load() && s.handler.load() && s.state.load() == TIMER_ON) {
        any_armed = true;
        const double interval = s.interval.load();
        double last = s.last.load();
        // The first look starts the interval whatever the clock reads: the clock counts
        // from process start, so waiting for it to pass one interval first would delay the
        // first event of a timer switched on early by up to another interval.
        if (s.pending.load() == EVENT_NONE && (last == 0 || now - last > interval)) {
          if (last == 0) {
            s.last.store(now);  // the first interval starts now
          } else {
            last += interval;
            if (std::fabs(now - last) >= interval) last = now;  // behind: resynchronise
            s.last.store(last);
            s.pending.store(EVENT_WAITING);
            rt_control.event_pending.store(1);
          }
        }
        if (s.pending.load() == EVENT_NONE) {
          const double due = s.last.load() + interval;
          if (next_due == 0 || due < next_due) next_due = due;
        }
      }
      if (rt_control.timer_suspend.load() == HANDSHAKE_REQUESTED) {
        suspended = true;
        break;
      }
    }
    if (suspended) continue;
    if (!any_armed) {
      // No timer on: sleep until the table changes (or shutdown wakes us).
      if (!rt_control.stop_all.load()) timer_changes.wait(changes);
      continue;
    }
    // Until the next timer is due (it fires once the clock has passed its time), in short
    // steps; a timer whose event is still being handled is looked at again after a step.
    double wait_ms = TIMER_STEP_MS;
    if (next_due != 0) {
      const double until_due = std::floor((next_due - now) * 1000.0) + 1;
      if (until_due < wait_ms) wait_ms = until_due;
    }
    platform_sleep_ms(wait_ms < 1 ? 1 : static_cast<int>(wait_ms));
  }
  timer_thread_running.store(0);
  rt_control.threads_done.fetch_or(THREAD_DONE_TIMER);
}

void timer_event_dispatch() {
  for (int32_t i = 0; i < timer_count.load() && !rt_error_pending(); ++i) {
    TimerSlot &s = timer_table[i];
    if (!s.in_use.load() || !s.handler.load() || s.state.load() != TIMER_ON) continue;
    uint8_t waiting = EVENT_WAITING;
    if (!s.pending.compare_exchange_strong(waiting, EVENT_RUNNING)) continue;
    program_event_call(s.handler.load(), s.handler_arg.load());
    s.pending.store(EVENT_NONE);
    rt_control.key_wake.store(1);
  }
}
