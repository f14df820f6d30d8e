// The image table's own bookkeeping: how it grows and the stack of released slots. Only
// the screen folder allocates and frees records; other folders use image_create,
// image_make and image_release (screen.h).
#pragma once
#include <cstdint>

#include "runtime/screen/screen.h"

constexpr int32_t IMAGE_TABLE_BLOCK = 4096;  // the table grows by this many records

extern int32_t image_capacity;    // records allocated
extern int32_t *image_free_list;  // stack of released indices
extern int32_t image_free_capacity;
extern int32_t image_free_top;  // -1 when empty

int32_t image_slot_alloc();  // index (table grows; 502/503 when it cannot)
// 1, or 0 when not in use. A record with a memory-block lock (lock_serial non-zero) has it
// closed first, through runtime_hooks.image_lock_free.
int32_t image_slot_free(int32_t index);
