// The mouse's costs: a motion event on the window thread (two queue events, and a device
// state once the device list exists), and the program reading one event with its position
// on a text page.
#include <benchmark/benchmark.h>

#include "runtime/runtime.h"
#include "runtime/screen/screen.h"

namespace {

void set_up() {
  screen_startup();
  screen_load_builtin_data();
  display_startup();
  screen_enter_start_mode();
  mouse_reset();
  devices_reset();
}

void BM_MotionCallback(benchmark::State &state) {
  set_up();
  if (state.range(0) != 0) rt_devices();
  int x = 0;
  for (auto _ : state) {
    on_glut_passive_motion(x & 511, x & 255);
    ++x;
    // Keep the device history from filling, as a program reading it would.
    if (state.range(0) != 0 && (x & 511) == 0)
      while (rt_device_input(2, 1) == -1) {
      }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MotionCallback)->Arg(0)->Arg(1)->ArgNames({"devices"});

void BM_ReadEventAndPosition(benchmark::State &state) {
  set_up();
  float sum = 0;
  for (auto _ : state) {
    if (rt_mouse_input() == 0) {
      state.PauseTiming();
      for (int i = 0; i < 60000; ++i) on_glut_mouse(0, i & 1, i & 511, i & 255);
      state.ResumeTiming();
      rt_mouse_input();
    }
    sum += rt_mouse_x() + rt_mouse_y() + float(rt_mouse_button(1));
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadEventAndPosition);

}  // namespace
