// Reads and writes through memory blocks: the range check before every access, filling a
// range with a repeated pattern and copying between blocks. Every range test is written so
// that no sum can overflow: a negative length or a range that wraps past the end of the
// address space is simply outside.
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/memory/memory.h"
#include "runtime/values/values.h"

namespace {

// One scratch area for every failed check, grown on demand: a failed access reads zeros
// and writes go nowhere that matters.
uint8_t *scratch = nullptr;
size_t scratch_size = 0;
constexpr size_t SCRATCH_MINIMUM = 64;

uintptr_t scratch_area(int64_t length) {
  // The caller touches length bytes: always a real object's size, so a length that cannot
  // be had means memory itself has run out.
  size_t wanted = length > 0 ? size_t(length) : 0;
  if (wanted < SCRATCH_MINIMUM) wanted = SCRATCH_MINIMUM;
  if (wanted > scratch_size) {
    void *grown = std::realloc(scratch, wanted);
    if (!grown) rt_error(ERR_CRITICAL_MEMORY_BLOCKS);  // ends the process
    scratch = static_cast<uint8_t *>(grown);
    scratch_size = wanted;
  }
  std::memset(scratch, 0, wanted);
  return reinterpret_cast<uintptr_t>(scratch);
}

bool range_inside(const MemBlock *block, uintptr_t address, int64_t length) {
  if (length < 0 || block->size < 0 || address < block->offset) return false;
  const uint64_t size = uint64_t(block->size), len = uint64_t(length);
  return len <= size && address - block->offset <= size - len;
}

}  // namespace

bool mem_range_inside(const MemBlock *block, uintptr_t address, int64_t length) {
  return mem_block_valid(block) && range_inside(block, address, length);
}

uintptr_t rt_mem_check(const MemBlock *block, uintptr_t address, int64_t length) {
  if (mem_range_inside(block, address, length)) return address;
  if (!block->lock)
    rt_error(ERR_MEMORY_NOT_INITIALIZED);
  else if (!mem_block_valid(block))
    rt_error(ERR_MEMORY_FREED);
  else
    rt_error(ERR_MEMORY_REGION_OUT_OF_RANGE);
  return scratch_area(length);
}

void rt_mem_fill(const MemBlock *block, uintptr_t address, int64_t length, const void *pattern,
                 int32_t pattern_size) {
  if (rt_error_pending()) return;
  if (!block->lock) {
    rt_error(ERR_MEMORY_NOT_INITIALIZED);
    return;
  }
  if (!mem_block_valid(block)) {
    rt_error(ERR_MEMORY_FREED);
    return;
  }
  if (length < 0 || pattern_size < 1 || !pattern) {
    rt_error(ERR_MEMORY_INVALID_SIZE);
    return;
  }
  if (!range_inside(block, address, length)) {
    rt_error(ERR_MEMORY_REGION_OUT_OF_RANGE);
    return;
  }
  auto *to = reinterpret_cast<uint8_t *>(address);
  const size_t total = size_t(length);
  if (pattern_size == 1) {
    std::memset(to, *static_cast<const uint8_t *>(pattern), total);
    return;
  }
  // The first copy of the pattern, then the filled part doubled until the range is full.
  size_t done = total < size_t(pattern_size) ? total : size_t(pattern_size);
  std::memcpy(to, pattern, done);
  while (done < total) {
    const size_t step = done <= total - done ? done : total - done;
    std::memcpy(to + done, to, step);
    done += step;
  }
}

void rt_mem_copy(const MemBlock *source, uintptr_t source_address, int64_t length,
                 const MemBlock *destination, uintptr_t destination_address) {
  if (rt_error_pending()) return;
  const bool source_made = source->lock != nullptr, destination_made = destination->lock != nullptr;
  if (!source_made || !destination_made) {
    rt_error(!source_made && !destination_made ? ERR_MEMORY_BOTH_NOT_INITIALIZED
             : !destination_made               ? ERR_MEMORY_DESTINATION_NOT_INITIALIZED
                                               : ERR_MEMORY_SOURCE_NOT_INITIALIZED);
    return;
  }
  const bool source_valid = mem_block_valid(source);
  const bool destination_valid = mem_block_valid(destination);
  if (!source_valid || !destination_valid) {
    rt_error(!source_valid && !destination_valid ? ERR_MEMORY_BOTH_FREED
             : !source_valid                     ? ERR_MEMORY_SOURCE_FREED
                                                 : ERR_MEMORY_DESTINATION_FREED);
    return;
  }
  if (length < 0) {
    rt_error(ERR_MEMORY_INVALID_SIZE);
    return;
  }
  const bool source_inside = range_inside(source, source_address, length);
  const bool destination_inside = range_inside(destination, destination_address, length);
  if (!source_inside) {
    rt_error(destination_inside ? ERR_MEMORY_SOURCE_OUT_OF_RANGE : ERR_MEMORY_BOTH_OUT_OF_RANGE);
    return;
  }
  if (!destination_inside) {
    rt_error(ERR_MEMORY_DESTINATION_OUT_OF_RANGE);
    return;
  }
  if (length > 0)
    std::memmove(reinterpret_cast<void *>(destination_address),
                 reinterpret_cast<const void *>(source_address), size_t(length));
}
