// Memory blocks: making them over addresses, variables, new memory and images, freeing
// them and telling whether they are still valid. Every block carries a guard record; once
// the record is closed or handed to another owner its id changes, and the block is known
// to be freed.
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/memory/memory.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

MemBlock empty_block() {
  MemBlock block{};
  block.image = -1;
  return block;
}

// A block over the record opened last, with the given kind.
MemBlock guarded_block(uintptr_t offset, int64_t size, int32_t kind) {
  MemBlock block = empty_block();
  block.lock_id = rt_guard_open();
  block.lock = current_guard;
  block.lock->guard_kind = kind;
  block.offset = offset;
  block.size = size;
  block.type = MEM_TYPE_RAW;
  block.element_size = 1;
  return block;
}

}  // namespace

// The image's guard, opened on first use and closed whenever the image goes away or its
// pixel buffer is replaced.
void image_guard_close(Image *image) {
  auto *record = static_cast<GuardRecord *>(image->lock_block);
  if (record && record->guard_id == image->lock_serial) rt_guard_close(record);
  image->lock_block = nullptr;
  image->lock_serial = 0;
}

namespace {

GuardRecord *image_guard(Image *image) {
  auto *record = static_cast<GuardRecord *>(image->lock_block);
  if (record && image->lock_serial != 0 && record->guard_id == image->lock_serial) return record;
  image->lock_serial = rt_guard_open();
  image->lock_block = current_guard;
  current_guard->guard_kind = GUARD_IMAGE;
  return current_guard;
}

}  // namespace

bool mem_block_valid(const MemBlock *block) {
  return block->lock != nullptr && block->lock->guard_id == block->lock_id;
}

MemBlock rt_mem_at(uintptr_t address, int64_t size) {
  if (rt_error_pending()) return empty_block();
  if (size < 0) {
    rt_error(ERR_MEMORY_INVALID_SIZE);
    return empty_block();
  }
  return guarded_block(address, size, GUARD_MEMORY_VIEW);
}

MemBlock rt_mem_var(uintptr_t address, int64_t size, int32_t type, int32_t element_size,
                    GuardRecord *guard) {
  if (rt_error_pending()) return empty_block();
  if (size < 0) {
    rt_error(ERR_MEMORY_INVALID_SIZE);
    return empty_block();
  }
  MemBlock block = empty_block();
  block.offset = address;
  block.size = size;
  block.type = type;
  block.element_size = element_size;
  block.lock = guard;
  block.lock_id = guard ? guard->guard_id : 0;
  return block;
}

MemBlock rt_mem_new(int64_t size) {
  if (rt_error_pending()) return empty_block();
  if (size < 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return guarded_block(0, 0, GUARD_MEMORY_VIEW);
  }
  // An empty block has a non-null address and nothing to free.
  if (size == 0) return guarded_block(1, 0, GUARD_MEMORY_VIEW);
  void *bytes = uint64_t(size) <= SIZE_MAX ? std::malloc(size_t(size)) : nullptr;
  if (!bytes) return guarded_block(0, 0, GUARD_MEMORY_VIEW);
  MemBlock block = guarded_block(reinterpret_cast<uintptr_t>(bytes), size, GUARD_OWNED_MEMORY);
  block.lock->guard_memory = bytes;
  return block;
}

MemBlock rt_mem_image(int32_t handle, int32_t passed) {
  MemBlock block = empty_block();
  block.lock_id = MEM_FREED_ID;
  if (rt_error_pending()) return block;
  const int32_t index = resolve_image_or_dest(handle, passed);
  if (index < 0 || rt_error_pending()) return block;
  if (!(passed & 1)) handle = -index;
  Image *image = &image_table[index];
  GuardRecord *guard = image_guard(image);
  block.offset = reinterpret_cast<uintptr_t>(image->pixels);
  block.size = int64_t{image->pixel_bytes} * image->size_x * image->size_y;
  block.lock = guard;
  block.lock_id = image->lock_serial;
  block.type = MEM_TYPE_IMAGE + image->pixel_bytes;
  block.element_size = image->pixel_bytes;
  block.image = handle;
  return block;
}

void rt_mem_free(MemBlock *block) {
  if (rt_error_pending()) return;
  if (!block->lock) {
    rt_error(ERR_MEMORY_NOT_INITIALIZED);
    return;
  }
  if (!mem_block_valid(block)) {
    rt_error(ERR_MEMORY_ALREADY_FREED);
    return;
  }
  // Image, routine and array records belong to their owners and stay open.
  const int32_t kind = block->lock->guard_kind;
  if (kind == GUARD_MEMORY_VIEW || kind == GUARD_OWNED_MEMORY) rt_guard_close(block->lock);
  block->lock_id = MEM_FREED_ID;
}

int32_t rt_mem_exists(const MemBlock *block) {
  if (rt_error_pending()) return 0;
  return mem_block_valid(block) ? -1 : 0;
}
