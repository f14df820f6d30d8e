// The x86 interpreter's operands: instruction fetch, ModR/M decoding in its 16-bit forms
// and its 32-bit forms with a SIB byte, registers, and emulated memory and stack held to
// the segment limit.
#include "runtime/memory/x86_internal.h"

namespace {

// Indexed by the encoding number of a register. Byte accesses reuse the first four entries through
// reg & 3.
constexpr uint32_t X86Cpu::*GENERAL[8] = {&X86Cpu::ax, &X86Cpu::cx, &X86Cpu::dx, &X86Cpu::bx,
                                          &X86Cpu::sp, &X86Cpu::bp, &X86Cpu::si, &X86Cpu::di};
// Follows X86Segment order, the same order as cpu.base. x86_segment_register indexes it without a
// range check, so callers pass 0 to 5.
constexpr uint16_t X86Cpu::*SEGMENT[6] = {&X86Cpu::es, &X86Cpu::cs, &X86Cpu::ss,
                                          &X86Cpu::ds, &X86Cpu::fs, &X86Cpu::gs};
constexpr int8_t NONE = -1;
constexpr int8_t BX = 3, SP = 4, BP = 5, SI = 6, DI = 7;

// The 16-bit forms: base and index register of each r/m value.
constexpr int8_t BASE16[8] = {BX, BX, BP, BP, NONE, NONE, BP, BX};
// For r/m 4 to 7 the address uses one register only. r/m 6 under mod 0 is a bare 16-bit
// displacement, because decode16 clears its BP base.
constexpr int8_t INDEX16[8] = {SI, DI, SI, DI, SI, DI, NONE, NONE};

constexpr uint32_t SEGMENT_LIMIT = 0xFFFF;

// Checks that the last byte, offset + size - 1, stays at or below FFFFh, written so that no sum
// can overflow. A 2-byte access at FFFFh fails because FFFFh > FFFEh, and so does any large 32-bit
// offset.
bool within_limit(uint32_t offset, int32_t size) {
  return offset <= SEGMENT_LIMIT + 1 - uint32_t(size);
}

// Records the segment register's value, not its index, and returns false so that callers can
// return its result directly.
bool limit_stop(X86Context &c, int32_t segment, uint32_t offset) {
  c.stop = X86_SEGMENT_LIMIT;
  c.fault->segment = x86_segment_register(c.cpu, segment);
  c.fault->offset = offset;
  return false;
}

void decode16(X86Context &c, X86Operand &op) {
  op.base = BASE16[op.rm];
  op.index = INDEX16[op.rm];
  if (op.mod == 0 && op.rm == 6) {
    op.base = NONE;
    op.displacement = x86_fetch16(c);
  } else if (op.mod == 1) {
    // The 8-bit displacement is sign-extended to 32 bits. The 16-bit mask in x86_operand_offset
    // then wraps it, so BX=0010h with F0h gives offset 0.
    op.displacement = uint32_t(int32_t(int8_t(x86_fetch8(c))));
  } else if (op.mod == 2) {
    op.displacement = x86_fetch16(c);
  }
}

void decode32(X86Context &c, X86Operand &op) {
  op.base = int8_t(op.rm);
  // r/m 4 brings in a SIB byte, and index 4 in it means no index. Base 5 under mod 0 means a
  // 32-bit displacement with no base, while under mod 1 or 2 it keeps EBP.
  if (op.rm == 4) {
    const uint8_t sib = x86_fetch8(c);
    op.scale = uint8_t(sib >> 6);
    op.index = int8_t((sib >> 3) & 7);
    if (op.index == SP) op.index = NONE;  // no index
    op.base = int8_t(sib & 7);
    if (op.base == BP && op.mod == 0) {
      op.base = NONE;
      op.displacement = x86_fetch32(c);
    }
  } else if (op.mod == 0 && op.rm == 5) {
    op.base = NONE;
    op.displacement = x86_fetch32(c);
  }
  // These displacements follow the SIB byte, so they are fetched after it.
  if (op.mod == 1) op.displacement = uint32_t(int32_t(int8_t(x86_fetch8(c))));
  if (op.mod == 2) op.displacement = x86_fetch32(c);
}

}  // namespace

void x86_segment_load(X86Cpu &cpu, int32_t reg, uint16_t value) {
  if (reg < 0 || reg > 5) return;
  cpu.*SEGMENT[reg] = value;
  // The base is kept in step with the register, so every access just adds it. For example, 1234h
  // gives 12340h.
  cpu.base[reg] = uint32_t(value) * 16;
}

uint16_t x86_segment_register(const X86Cpu &cpu, int32_t reg) { return cpu.*SEGMENT[reg]; }

uint8_t x86_fetch8(X86Context &c) {
  const uint8_t byte = real_byte_load(c.cpu.base[SEG_CS] + c.cpu.ip);
  // IP wraps to 16 bits, so code fetch never leaves CS's 64 KB.
  c.cpu.ip = uint16_t(c.cpu.ip + 1);
  return byte;
}

uint16_t x86_fetch16(X86Context &c) {
  // The local forces the low byte to be fetched first; inside one expression the two fetches would
  // have no set order.
  const uint16_t low = x86_fetch8(c);
  return uint16_t(low | (x86_fetch8(c) << 8));
}

uint32_t x86_fetch32(X86Context &c) {
  const uint32_t low = x86_fetch16(c);
  return low | (uint32_t(x86_fetch16(c)) << 16);
}

X86Operand x86_decode_operand(X86Context &c) {
  const uint8_t modrm = x86_fetch8(c);
  X86Operand op{};
  op.mod = uint8_t(modrm >> 6);
  op.reg = uint8_t((modrm >> 3) & 7);
  op.rm = uint8_t(modrm & 7);
  op.is_register = op.mod == 3;
  op.base = op.index = NONE;
  if (op.is_register) return op;
  if (c.address32)
    decode32(c, op);
  else
    decode16(c, op);
  // Addresses based on BP or SP use the stack segment unless a prefix names another.
  const bool stack_based = op.base == BP || op.base == SP;
  // A prefix wins. Otherwise a 16-bit [BP+SI] uses SS and [BX+SI] uses DS.
  op.segment = c.segment >= 0 ? c.segment : stack_based ? SEG_SS : SEG_DS;
  return op;
}

uint32_t x86_operand_offset(const X86Context &c, const X86Operand &op) {
  uint32_t offset = op.displacement;
  if (op.base != NONE) offset += x86_register(c.cpu, op.base, 4);
  if (op.index != NONE) offset += x86_register(c.cpu, op.index, 4) << op.scale;
  // Full 32-bit registers are summed. Without 67h only the low 16 bits count, so BX=FFFFh plus
  // SI=2 gives offset 1.
  return c.address32 ? offset : offset & 0xFFFF;
}

uint32_t x86_register(const X86Cpu &cpu, int32_t reg, int32_t size) {
  if (size == 1) {
    const uint32_t word = cpu.*GENERAL[reg & 3];
    // reg 4 to 7 are AH, CH, DH and BH, the high bytes of the same four registers.
    return reg < 4 ? word & 0xFF : (word >> 8) & 0xFF;
  }
  const uint32_t value = cpu.*GENERAL[reg & 7];
  return size == 2 ? value & 0xFFFF : value;
}

void x86_register_set(X86Cpu &cpu, int32_t reg, int32_t size, uint32_t value) {
  if (size == 1) {
    uint32_t &word = cpu.*GENERAL[reg & 3];
    if (reg < 4)
      word = (word & ~0xFFu) | (value & 0xFF);
    else
      word = (word & ~0xFF00u) | ((value & 0xFF) << 8);
    return;
  }
  uint32_t &target = cpu.*GENERAL[reg & 7];
  target = size == 2 ? (target & 0xFFFF0000u) | (value & 0xFFFF) : value;
}

bool x86_read(X86Context &c, int32_t segment, uint32_t offset, int32_t size, uint32_t *value) {
  if (!within_limit(offset, size)) return limit_stop(c, segment, offset);
  const uint32_t linear = c.cpu.base[segment] + offset;
  // After the offset check, the linear address base + offset must also leave size bytes inside the
  // emulated memory.
  if (linear > REAL_MEMORY_SIZE - uint32_t(size)) return limit_stop(c, segment, offset);
  uint32_t v = 0;
  // Reading the highest byte first builds the little-endian value by shifting.
  for (int32_t i = size - 1; i >= 0; i--) v = (v << 8) | real_byte_load(linear + uint32_t(i));
  *value = v;
  return true;
}

bool x86_write(X86Context &c, int32_t segment, uint32_t offset, int32_t size, uint32_t value) {
  if (!within_limit(offset, size)) return limit_stop(c, segment, offset);
  const uint32_t linear = c.cpu.base[segment] + offset;
  if (linear > REAL_MEMORY_SIZE - uint32_t(size)) return limit_stop(c, segment, offset);
  for (int32_t i = 0; i < size; i++)
    real_byte_store(linear + uint32_t(i), uint8_t(value >> (8 * i)));
  return true;
}

bool x86_operand_read(X86Context &c, const X86Operand &op, int32_t size, uint32_t *value) {
  if (op.is_register) {
    *value = x86_register(c.cpu, op.rm, size);
    return true;
  }
  return x86_read(c, op.segment, x86_operand_offset(c, op), size, value);
}

bool x86_operand_write(X86Context &c, const X86Operand &op, int32_t size, uint32_t value) {
  if (op.is_register) {
    x86_register_set(c.cpu, op.rm, size, value);
    return true;
  }
  return x86_write(c, op.segment, x86_operand_offset(c, op), size, value);
}

bool x86_push(X86Context &c, int32_t size, uint32_t value) {
  // SP is written back only after the store succeeds, so a failed push leaves it unchanged. With
  // SP=0, a 2-byte push goes to FFFEh.
  const uint32_t sp = (c.cpu.sp - uint32_t(size)) & 0xFFFF;
  if (!x86_write(c, SEG_SS, sp, size, value)) return false;
  x86_register_set(c.cpu, SP, 2, sp);
  return true;
}

bool x86_pop(X86Context &c, int32_t size, uint32_t *value) {
  const uint32_t sp = c.cpu.sp & 0xFFFF;
  if (!x86_read(c, SEG_SS, sp, size, value)) return false;
  // The 16-bit register write wraps SP, so popping 2 bytes at FFFEh leaves SP at 0.
  x86_register_set(c.cpu, SP, 2, sp + uint32_t(size));
  return true;
}
