// The emulated real-mode memory of the PC: one zero-filled block standing for conventional
// memory (address 0 = byte 0). It holds the BIOS data area (keyboard fields, tick count),
// the low string pool, the SCREEN 0 and SCREEN 13 pages and whatever PEEK and POKE reach.
// Most of it belongs to the program thread; the BIOS fields below are also written by the
// window and main-loop threads, so those bytes go through the atomic accessors.
#pragma once
#include <atomic>
#include <cstdint>

constexpr uint32_t REAL_MEMORY_SIZE = 1114099;
extern uint8_t real_memory[REAL_MEMORY_SIZE];
// The program's default data segment starts this far into the emulated memory.
constexpr uint32_t LOW_SEGMENT_OFFSET = 1280;

// ---- BIOS data area ---------------------------------------------------------------------
constexpr uint32_t BIOS_SHIFT_FLAGS = 0x417;    // right/left Shift, Ctrl, Alt, locks, Insert
constexpr uint32_t BIOS_SHIFT_FLAGS_2 = 0x418;  // left Ctrl/Alt, SysRq, Pause, Scroll, Insert
constexpr uint32_t BIOS_KEY_HEAD = 0x41A;       // offsets relative to 400h
constexpr uint32_t BIOS_KEY_TAIL = 0x41C;
constexpr uint32_t BIOS_KEY_BUFFER_START = 0x1E;  // 16 two-byte slots at 41Eh-43Dh
constexpr uint32_t BIOS_KEY_BUFFER_END = 0x3E;
constexpr uint32_t BIOS_KEYBOARD_FLAGS_3 = 0x496;  // right Ctrl/Alt
constexpr uint32_t BIOS_TICK_COUNT = 0x46C;

// Byte access for fields that other threads read or write.
inline uint8_t real_byte_load(uint32_t address) {
  return std::atomic_ref<uint8_t>(real_memory[address]).load(std::memory_order_acquire);
}
inline void real_byte_store(uint32_t address, uint8_t value) {
  std::atomic_ref<uint8_t>(real_memory[address]).store(value, std::memory_order_release);
}
