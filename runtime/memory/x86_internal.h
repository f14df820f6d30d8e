// The x86 interpreter's pieces shared by its files: one instruction's decoding context,
// operand decoding, and bounded access to registers, emulated memory and the stack. Every
// memory access is held to its segment's 64 KB (an offset past FFFFh is a segment-limit
// stop, as on a real processor in real mode), and so to the emulated memory: no access can
// reach host memory outside it.
#pragma once
#include <cstdint>

#include "runtime/memory/memory.h"

enum X86Segment : int32_t { SEG_ES = 0, SEG_CS, SEG_SS, SEG_DS, SEG_FS, SEG_GS };

// One instruction being executed. A failing step sets stop (and the fault) and returns
// false; the instruction then ends at once.
struct X86Context {
  X86Cpu &cpu;
  X86Fault *fault;
  X86Stop stop = X86_RETURNED;
  bool operand32 = false;  // 66h prefix
  bool address32 = false;  // 67h prefix
  int32_t segment = -1;    // segment override prefix, or -1
};

// A decoded ModR/M operand: a register, or a memory address whose offset is worked out
// when it is used (POP r/m addresses with the stack pointer after the pop).
struct X86Operand {
  uint8_t mod, reg, rm;
  bool is_register;
  int8_t base, index;  // registers in encoding order, -1 none
  uint8_t scale;       // shift of the index
  uint32_t displacement;
  int32_t segment;  // the override, or DS / SS by the base register
};

// Instruction bytes at CS:IP; IP wraps within the segment.
uint8_t x86_fetch8(X86Context &c);
uint16_t x86_fetch16(X86Context &c);
uint32_t x86_fetch32(X86Context &c);
// Reads the ModR/M byte and its SIB byte and displacement.
X86Operand x86_decode_operand(X86Context &c);
uint32_t x86_operand_offset(const X86Context &c, const X86Operand &op);

// General registers in encoding order (AX CX DX BX SP BP SI DI; bytes AL CL DL BL AH CH DH
// BH); a 16-bit write keeps the upper half.
uint32_t x86_register(const X86Cpu &cpu, int32_t reg, int32_t size);
void x86_register_set(X86Cpu &cpu, int32_t reg, int32_t size, uint32_t value);
uint16_t x86_segment_register(const X86Cpu &cpu, int32_t reg);

// Emulated memory at segment:offset, size 1, 2 or 4 bytes, little-endian.
bool x86_read(X86Context &c, int32_t segment, uint32_t offset, int32_t size, uint32_t *value);
bool x86_write(X86Context &c, int32_t segment, uint32_t offset, int32_t size, uint32_t value);
bool x86_operand_read(X86Context &c, const X86Operand &op, int32_t size, uint32_t *value);
bool x86_operand_write(X86Context &c, const X86Operand &op, int32_t size, uint32_t value);
// The stack at SS:SP with a 16-bit stack pointer.
bool x86_push(X86Context &c, int32_t size, uint32_t value);
bool x86_pop(X86Context &c, int32_t size, uint32_t *value);
