// Raw memory access costs: PEEK and POKE over the emulated memory, the range check before
// every access through a memory block, and the CALL ABSOLUTE interpreter's instruction
// rate on straight-line code (register moves, memory moves, pushes and pops).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/memory/memory.h"

namespace {

void BM_Poke(benchmark::State &state) {
  rt_def_seg(0x2000, 1);
  int32_t offset = 0;
  for (auto _ : state) {
    rt_poke(offset & 0xFFFF, offset);
    ++offset;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Poke);

void BM_Peek(benchmark::State &state) {
  rt_def_seg(0x2000, 1);
  int32_t offset = 0, sum = 0;
  for (auto _ : state) {
    sum += rt_peek(offset & 0xFFFF);
    ++offset;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Peek);

void BM_MemCheck(benchmark::State &state) {
  static uint8_t bytes[4096];
  MemBlock m = rt_mem_at(reinterpret_cast<uintptr_t>(bytes), sizeof bytes);
  uintptr_t at = m.offset;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rt_mem_check(&m, at + (state.iterations() & 1023), 4));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemCheck);

// One pass of a routine of `count` instructions ending in RETF, run from CALL ABSOLUTE.
void run_routine(benchmark::State &state, const std::vector<uint8_t> &body, int32_t per_body) {
  constexpr uint32_t CODE = 0x30000;
  const int32_t repeats = int32_t((65536 - 16) / body.size());
  std::vector<uint8_t> code;
  for (int32_t i = 0; i < repeats; i++) code.insert(code.end(), body.begin(), body.end());
  code.push_back(0xCB);  // retf
  std::memcpy(real_memory + CODE, code.data(), code.size());
  rt_def_seg(0x3000, 1);
  for (auto _ : state) rt_call_absolute(0, nullptr, 0);
  if (pending_error.load() != 0) state.SkipWithError("the routine raised an error");
  state.SetItemsProcessed(state.iterations() * (int64_t(repeats) * per_body + 1));
  state.SetLabel("items = instructions");
}

void BM_InterpretRegisterMoves(benchmark::State &state) {
  // mov ax, 1234h; mov bx, ax; mov cl, bh; mov edx, 12345678h
  run_routine(state, {0xB8, 0x34, 0x12, 0x89, 0xC3, 0x88, 0xF9, 0x66, 0xBA, 0x78, 0x56, 0x34, 0x12},
              4);
}
BENCHMARK(BM_InterpretRegisterMoves);

void BM_InterpretMemoryMoves(benchmark::State &state) {
  // mov [bx+si+10h], ax; mov cx, [bx+si+10h]; mov word [200h], 5555h; mov dx, [200h]
  run_routine(state,
              {0x89, 0x40, 0x10, 0x8B, 0x48, 0x10, 0xC7, 0x06, 0x00, 0x02, 0x55, 0x55, 0x8B, 0x16,
               0x00, 0x02},
              4);
}
BENCHMARK(BM_InterpretMemoryMoves);

void BM_InterpretPushPop(benchmark::State &state) {
  // push ax; push es; pop es; pop bx; push 12h; pop cx
  run_routine(state, {0x50, 0x06, 0x07, 0x5B, 0x6A, 0x12, 0x59}, 6);
}
BENCHMARK(BM_InterpretPushPop);

}  // namespace
