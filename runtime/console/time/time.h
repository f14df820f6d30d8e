// Time services: the time of day, TIMER, DATE$, TIME$, SLEEP, the delay statement, the
// frame-rate limiter and the ON TIMER slots watched by the timer thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/base/base.h"
#include "runtime/values/values.h"

// Time of day in milliseconds from the start-up base, wrapping at midnight.
uint32_t day_ms();
void bios_tick_update();  // main-loop thread: the BIOS tick count at 46Ch
double rt_timer(double accuracy, int32_t passed);
BasicString *rt_date();
BasicString *rt_time();
void rt_sleep(int32_t seconds, int32_t passed);
void rt_delay(double seconds);
void rt_limit(double rate);
// The limiter's schedule: the clock value of its last slot (0 = restart).
extern double limit_last;
// Test seam: the sleep used by SLEEP, the delay statement and the limiter (a test with a
// fake clock advances it here); nullptr restores the host's. The shipped program never
// installs one.
void time_set_sleep_function(void (*sleep_ms)(int ms));
// Back to start values: the host's sleep, the limiter's schedule restarted.
void time_reset();

// ON TIMER slots; slot 0 is the classic ON TIMER(n) timer.
struct TimerSlot {
  std::atomic<uint8_t> in_use{0};
  std::atomic<int32_t> handler{0};
  std::atomic<int64_t> handler_arg{0};
  std::atomic<uint8_t> state{0};    // 0 off, 1 on, 2 stopped
  std::atomic<uint8_t> pending{0};  // 0 none, 1 waiting, 2 handler running
  std::atomic<double> interval{0};  // seconds
  std::atomic<double> last{0};      // clock seconds of the last event; 0 = not started
};
extern TimerSlot *timer_table;
extern std::atomic<int32_t> timer_count;
void timer_startup();
// Back to start values: every ON TIMER slot released, slot 0 ready again (the timer thread
// must not be running).
void timers_reset();
void timer_thread_main();
// Wakes the timer thread to look at the table and at stop_all again (shutdown calls it
// after setting stop_all: with no timer on, the thread sleeps until woken).
void timer_thread_wake();
int32_t rt_free_timer();
void rt_on_timer(int32_t slot, double interval, int32_t handler, int64_t argument);
void rt_timer_switch(int32_t slot, int32_t action,
                     int32_t slot_passed);  // 1 ON 2 OFF 3 STOP 4 FREE
