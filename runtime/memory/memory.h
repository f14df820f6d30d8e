// The memory statements: memory blocks (_MEM), DEF SEG, PEEK, POKE and CALL ABSOLUTE's
// 16-bit x86 interpreter, over the emulated real-mode memory (runtime/real_memory).
#pragma once
#include <cstdint>

#include "runtime/real_memory/real_memory.h"

struct Image;

// ---- memory blocks -------------------------------------------------------------------------
// A memory block: a range of bytes together with the guard record that tells whether they
// are still there. Addresses and sizes are host-sized (64-bit), so a block can describe
// any object of the process.
struct GuardRecord;
struct MemBlock {
  uintptr_t offset;      // first byte
  int64_t size;          // length in bytes (never negative)
  uint64_t lock_id;      // copy of lock->guard_id taken when the block was made
  GuardRecord *lock;     // null: the block was never made
  int32_t type;          // MEM_TYPE_RAW, MEM_TYPE_IMAGE + bytes per pixel, or a variable's type
  int32_t element_size;  // bytes per element
  int32_t image;         // image handle of an image block, -1 otherwise
};
constexpr int32_t MEM_TYPE_RAW = 16384;
constexpr int32_t MEM_TYPE_IMAGE = 3200;
// The lock_id of a freed block: below every id a guard record is ever given.
constexpr uint64_t MEM_FREED_ID = 1073741821;
// Guard kind of a block that only describes memory it does not own.
constexpr int32_t GUARD_MEMORY_VIEW = 0;

MemBlock rt_mem_at(uintptr_t address, int64_t size);  // error 301 for a negative size
// A block over a variable or array, guarded by that variable's routine or array record.
MemBlock rt_mem_var(uintptr_t address, int64_t size, int32_t type, int32_t element_size,
                    GuardRecord *guard);
MemBlock rt_mem_new(int64_t size);  // not zeroed; error 5 for a negative size
// The pixels of an image (passed 1: handle given, else the destination); a page number
// >= 0 is a screen page, created when needed. Every block over one image shares its guard.
MemBlock rt_mem_image(int32_t handle, int32_t passed);
void rt_mem_free(MemBlock *block);             // 309 never made, 307 freed already
int32_t rt_mem_exists(const MemBlock *block);  // -1 valid, 0 otherwise
// The address to read or write length bytes at: address itself when the range lies in the
// valid block; otherwise error 309, 308 or 300 and a zero-filled scratch area of length
// bytes (reused from one failure to the next), so the access harms nothing.
uintptr_t rt_mem_check(const MemBlock *block, uintptr_t address, int64_t length);
// Fills length bytes from address by repeating the pattern's bytes (1, 2, 4, 8 or 32 of
// them; an 80-bit value's 32-byte pattern is the value followed by zero bytes).
void rt_mem_fill(const MemBlock *block, uintptr_t address, int64_t length, const void *pattern,
                 int32_t pattern_size);
// Moves length bytes between two blocks (overlap-safe), or raises the one error that
// applies first.
void rt_mem_copy(const MemBlock *source, uintptr_t source_address, int64_t length,
                 const MemBlock *destination, uintptr_t destination_address);
bool mem_block_valid(const MemBlock *block);  // made, and its guard still the same
// Closes the guard an image's memory blocks share (runtime_hooks.image_lock_free): the
// image goes away or its pixel buffer is replaced.
void image_guard_close(Image *image);
// True when the block is valid and [address, address + length) lies inside it; never
// overflows, whatever the arguments.
bool mem_range_inside(const MemBlock *block, uintptr_t address, int64_t length);

// ---- DEF SEG, PEEK, POKE -----------------------------------------------------------------
// Segments and offsets range over -65536 .. 65535 (error 6 outside) and are used AND FFFFh;
// the segment is shared with BLOAD and BSAVE. DEF SEG without one (passed 0) gives the
// program's data segment back.
constexpr int32_t DEFAULT_DATA_SEGMENT = LOW_SEGMENT_OFFSET / 16;
void rt_def_seg(int32_t segment, int32_t passed);
int32_t rt_peek(int32_t offset);
void rt_poke(int32_t offset, int32_t value);

// ---- CALL ABSOLUTE -------------------------------------------------------------------------
// Runs the 16-bit x86 routine at DEF SEG:offset inside the emulated memory (never on the
// host processor): the argument words are pushed in order, then a far return address of
// -1; the routine ends with a far return. Unknown instructions and accesses past a
// segment's 64 KB end the process after an "X86 Error" box (exit code 86); opcode 0 ends
// it with the byte at address 0 as exit code. Files are flushed and closed first.
void rt_call_absolute(int32_t argument_count, const uint16_t *arguments, int32_t offset);

// The interpreter's processor state, kept after the call.
struct X86Cpu {
  uint32_t ax, bx, cx, dx, si, di, bp, sp;  // 16 bits used unless an operand is 32-bit
  uint16_t cs, ss, ds, es, fs, gs, ip;
  uint32_t base[6];  // linear start of each segment, in encoding order ES CS SS DS FS GS
};
extern X86Cpu x86_cpu;

enum X86Stop {
  X86_RETURNED,        // a far return
  X86_UNKNOWN_OPCODE,  // fault.opcode: the byte not understood
  X86_ZERO_OPCODE,     // opcode 0: end the process with the byte at address 0
  X86_SEGMENT_LIMIT,   // fault.segment:fault.offset lies past the segment's 64 KB
  X86_BUDGET_SPENT,    // the instruction count ran out; call x86_run again to go on
};
struct X86Fault {
  uint8_t opcode;
  uint16_t segment;
  uint32_t offset;
};
// Sets a segment register (0 ES .. 5 GS) and its base.
void x86_segment_load(X86Cpu &cpu, int32_t reg, uint16_t value);
// Executes at most max_instructions instructions from CS:IP.
X86Stop x86_run(X86Cpu &cpu, uint64_t max_instructions, X86Fault *fault);
// INT n of the interpreter: 33h is the mouse driver; every other number does nothing.
void x86_interrupt(X86Cpu &cpu, uint8_t number);
// The "X86 Error" box text for a stop (empty for X86_RETURNED and X86_BUDGET_SPENT).
void x86_stop_text(X86Stop stop, const X86Fault &fault, char *text, int32_t room);

// Test seam: when handler is set, the process-ending stops of CALL ABSOLUTE call it with the
// exit code (after their box) instead of ending the process, and the call returns; with a
// budget above 0 a routine still running after that many instructions is left there. The
// shipped program never installs one.
void call_absolute_set_test_seam(void (*exit_handler)(int32_t code), uint64_t budget);
