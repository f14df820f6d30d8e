// The x86 interpreter's instruction loop: prefixes, then the MOV, PUSH and POP forms, INT
// and the far return. Anything else, including an encoding a supported opcode does not
// define (a seventh segment register, a MOV into CS, a /reg field that names another
// instruction), is an unknown opcode.
#include "runtime/memory/x86_internal.h"

namespace {

bool unknown(X86Context &c, uint8_t opcode) {
  c.stop = X86_UNKNOWN_OPCODE;
  c.fault->opcode = opcode;
  return false;
}

int32_t word_size(const X86Context &c) { return c.operand32 ? 4 : 2; }

// Prefixes, each at most once and in any order (assemblers put the segment first, real
// processors take any order); a second copy of one is read as the opcode. So an
// instruction never takes more than eight prefix bytes.
uint8_t prefixes(X86Context &c) {
  static constexpr uint8_t SEGMENT_PREFIX[6] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
  uint32_t seen = 0;
  for (;;) {
    const uint8_t byte = x86_fetch8(c);
    int32_t bit = -1, segment = -1;
    if (byte == 0x66) bit = 6;
    if (byte == 0x67) bit = 7;
    for (int32_t s = 0; s < 6; s++)
      if (byte == SEGMENT_PREFIX[s]) bit = segment = s;
    if (bit < 0 || (seen & (1u << bit))) return byte;
    seen |= 1u << bit;
    if (byte == 0x66) c.operand32 = true;
    if (byte == 0x67) c.address32 = true;
    if (segment >= 0) c.segment = segment;
  }
}

// 88-8B: MOV between a register and a register or memory.
bool mov_register_memory(X86Context &c, uint8_t opcode) {
  const int32_t size = (opcode & 1) ? word_size(c) : 1;
  const X86Operand op = x86_decode_operand(c);
  uint32_t value;
  if (opcode & 2) {
    if (!x86_operand_read(c, op, size, &value)) return false;
    x86_register_set(c.cpu, op.reg, size, value);
    return true;
  }
  return x86_operand_write(c, op, size, x86_register(c.cpu, op.reg, size));
}

// 8C: MOV r/m, Sreg (a register target takes the whole operand size, memory 16 bits).
bool mov_from_segment(X86Context &c) {
  const X86Operand op = x86_decode_operand(c);
  if (op.reg > SEG_GS) return unknown(c, 0x8C);
  const uint16_t value = x86_segment_register(c.cpu, op.reg);
  if (op.is_register) {
    x86_register_set(c.cpu, op.rm, word_size(c), value);
    return true;
  }
  return x86_operand_write(c, op, 2, value);
}

// 8E: MOV Sreg, r/m; CS cannot be loaded this way.
bool mov_to_segment(X86Context &c) {
  const X86Operand op = x86_decode_operand(c);
  if (op.reg > SEG_GS || op.reg == SEG_CS) return unknown(c, 0x8E);
  uint32_t value;
  if (!x86_operand_read(c, op, 2, &value)) return false;
  x86_segment_load(c.cpu, op.reg, uint16_t(value));
  return true;
}

// A0-A3: MOV between the accumulator and a direct offset (32 bits under 67h).
bool mov_accumulator(X86Context &c, uint8_t opcode) {
  const int32_t size = (opcode & 1) ? word_size(c) : 1;
  const uint32_t offset = c.address32 ? x86_fetch32(c) : x86_fetch16(c);
  const int32_t segment = c.segment >= 0 ? c.segment : SEG_DS;
  uint32_t value;
  if (opcode & 2) return x86_write(c, segment, offset, size, x86_register(c.cpu, 0, size));
  if (!x86_read(c, segment, offset, size, &value)) return false;
  x86_register_set(c.cpu, 0, size, value);
  return true;
}

// C6, C7: MOV r/m, immediate (/0 only).
bool mov_immediate_operand(X86Context &c, uint8_t opcode) {
  const int32_t size = (opcode & 1) ? word_size(c) : 1;
  const X86Operand op = x86_decode_operand(c);
  if (op.reg != 0) return unknown(c, opcode);
  const uint32_t value = size == 1 ? x86_fetch8(c) : size == 2 ? x86_fetch16(c) : x86_fetch32(c);
  return x86_operand_write(c, op, size, value);
}

bool push_segment(X86Context &c, int32_t segment) {
  return x86_push(c, word_size(c), x86_segment_register(c.cpu, segment));
}

bool pop_segment(X86Context &c, int32_t segment) {
  uint32_t value;
  if (!x86_pop(c, word_size(c), &value)) return false;
  x86_segment_load(c.cpu, segment, uint16_t(value));
  return true;
}

// 0F A0 / A8: PUSH FS / GS; 0F A1 / A9: POP FS / GS.
bool two_byte(X86Context &c) {
  switch (x86_fetch8(c)) {
    case 0xA0: return push_segment(c, SEG_FS);
    case 0xA8: return push_segment(c, SEG_GS);
    case 0xA1: return pop_segment(c, SEG_FS);
    case 0xA9: return pop_segment(c, SEG_GS);
    default: return unknown(c, 0x0F);
  }
}

// FF /6: PUSH r/m.
bool push_operand(X86Context &c) {
  const X86Operand op = x86_decode_operand(c);
  if (op.reg != 6) return unknown(c, 0xFF);
  uint32_t value;
  if (!x86_operand_read(c, op, word_size(c), &value)) return false;
  return x86_push(c, word_size(c), value);
}

// 8F /0: POP r/m; an address based on SP is taken after the pop, as the processor does.
bool pop_operand(X86Context &c) {
  const X86Operand op = x86_decode_operand(c);
  if (op.reg != 0) return unknown(c, 0x8F);
  uint32_t value;
  if (!x86_pop(c, word_size(c), &value)) return false;
  return x86_operand_write(c, op, word_size(c), value);
}

// CA, CB: the far return that ends the call; CA also drops its immediate count of bytes.
bool far_return(X86Context &c, uint8_t opcode) {
  const uint16_t drop = opcode == 0xCA ? x86_fetch16(c) : 0;
  uint32_t ip, cs;
  if (!x86_pop(c, word_size(c), &ip) || !x86_pop(c, word_size(c), &cs)) return false;
  c.cpu.ip = uint16_t(ip);
  x86_segment_load(c.cpu, SEG_CS, uint16_t(cs));
  x86_register_set(c.cpu, 4, 2, c.cpu.sp + drop);
  c.stop = X86_RETURNED;
  return false;
}

// Executes one instruction; false when it ended the run (c.stop says why).
bool step(X86Context &c) {
  const uint8_t opcode = prefixes(c);
  const int32_t size = word_size(c);
  uint32_t value;
  switch (opcode) {
    case 0x00: c.stop = X86_ZERO_OPCODE; return false;
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B: return mov_register_memory(c, opcode);
    case 0x8C: return mov_from_segment(c);
    case 0x8E: return mov_to_segment(c);
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3: return mov_accumulator(c, opcode);
    case 0xC6:
    case 0xC7: return mov_immediate_operand(c, opcode);
    case 0x06: return push_segment(c, SEG_ES);
    case 0x0E: return push_segment(c, SEG_CS);
    case 0x16: return push_segment(c, SEG_SS);
    case 0x1E: return push_segment(c, SEG_DS);
    case 0x07: return pop_segment(c, SEG_ES);
    case 0x17: return pop_segment(c, SEG_SS);
    case 0x1F: return pop_segment(c, SEG_DS);
    case 0x0F: return two_byte(c);
    case 0x68: return x86_push(c, size, size == 2 ? x86_fetch16(c) : x86_fetch32(c));
    case 0x6A: return x86_push(c, size, uint32_t(int32_t(int8_t(x86_fetch8(c)))));
    case 0xFF: return push_operand(c);
    case 0x8F: return pop_operand(c);
    case 0xCD: x86_interrupt(c.cpu, x86_fetch8(c)); return true;
    case 0xCA:
    case 0xCB: return far_return(c, opcode);
    default: break;
  }
  if (opcode >= 0xB0 && opcode <= 0xB7) {
    x86_register_set(c.cpu, opcode - 0xB0, 1, x86_fetch8(c));
    return true;
  }
  if (opcode >= 0xB8 && opcode <= 0xBF) {
    x86_register_set(c.cpu, opcode - 0xB8, size, size == 2 ? x86_fetch16(c) : x86_fetch32(c));
    return true;
  }
  if (opcode >= 0x50 && opcode <= 0x57)
    return x86_push(c, size, x86_register(c.cpu, opcode - 0x50, size));
  if (opcode >= 0x58 && opcode <= 0x5F) {
    if (!x86_pop(c, size, &value)) return false;
    x86_register_set(c.cpu, opcode - 0x58, size, value);
    return true;
  }
  return unknown(c, opcode);
}

}  // namespace

X86Stop x86_run(X86Cpu &cpu, uint64_t max_instructions, X86Fault *fault) {
  X86Fault ignored{};
  if (!fault) fault = &ignored;
  for (uint64_t done = 0; done < max_instructions; done++) {
    X86Context c{cpu, fault};
    if (!step(c)) return c.stop;
  }
  return X86_BUDGET_SPENT;
}
