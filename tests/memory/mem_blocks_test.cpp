// Memory blocks over addresses, new memory, real arrays, routine locals and images: their
// guard records, the range check with its scratch area, fill and copy, and every error
// 300-313 in the order that applies.
#include <cstdint>
#include <cstring>

#include "runtime/screen/screen.h"
#include "runtime/screen/screen_internal.h"
#include "runtime/values/values.h"
#include "tests/memory/memory_fixture.h"

namespace {

using MemBlockTest = MemoryTest;

uintptr_t address_of(const void *p) { return reinterpret_cast<uintptr_t>(p); }

TEST_F(MemBlockTest, ABlockOverAnAddressChecksItsRange) {
  uint8_t bytes[16] = {};
  const uintptr_t at = address_of(bytes);
  MemBlock m = rt_mem_at(at, 16);
  EXPECT_EQ(m.offset, at);
  EXPECT_EQ(m.size, 16);
  EXPECT_EQ(m.type, MEM_TYPE_RAW);
  EXPECT_EQ(m.element_size, 1);
  EXPECT_EQ(m.image, -1);
  // rt_mem_exists answers in BASIC style: -1 for a live block, 0 for one freed or never made.
  EXPECT_EQ(rt_mem_exists(&m), -1);
  EXPECT_EQ(rt_mem_check(&m, at, 16), at);
  EXPECT_EQ(rt_mem_check(&m, at + 15, 1), at + 15);
  // A zero-length range is inside even at the block's end (at + 16), because its end does not pass
  // at + 16.
  EXPECT_EQ(rt_mem_check(&m, at + 16, 0), at + 16);
  EXPECT_EQ(take_error(), 0u);
  struct Range {
    uintptr_t address;
    int64_t length;
  };
  // Outside, or negative: out of range, and the address handed back is zeroed scratch
  // memory, never inside the block.
  const Range outside[] = {{at + 1, 16}, {at - 1, 2}, {at + 17, 0}, {at + 12, 8}, {at, -1}};
  // Each case breaks one bound: at + 1 with 16 ends at at + 17, at - 1 starts before, at + 17 with
  // 0 starts past the end, at + 12 with 8 ends at at + 20, and -1 is a negative length.
  for (const Range &r : outside) {
    SCOPED_TRACE(testing::Message() << r.address - at << " " << r.length);
    const uintptr_t got = rt_mem_check(&m, r.address, r.length);
    EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_REGION_OUT_OF_RANGE));
    // The address handed back after a failure must not point into the block, so a write through it
    // cannot change the block's bytes.
    EXPECT_TRUE(got < at || got >= at + 16);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(got)[0], 0);
  }
  // Ranges whose end wraps past the top of the address space are outside too.
  const Range wrapping[] = {
      {at + 8, INT64_MAX}, {UINTPTR_MAX, 2}, {at + 4, INT64_MIN}, {at + 1, -1}};
  // In each case the address plus the length overflows or the length is negative, so an end
  // computed naively would wrap below the start and seem to fit.
  for (const Range &r : wrapping) EXPECT_FALSE(mem_range_inside(&m, r.address, r.length));
  // A scratch area written by one failed access reads zeros at the next.
  auto *scratch = reinterpret_cast<uint8_t *>(rt_mem_check(&m, at + 20, 4));
  // The 0xEE written here must not survive into the next failed check, which hands back zeros
  // again.
  std::memset(scratch, 0xEE, 4);
  scratch = reinterpret_cast<uint8_t *>(rt_mem_check(&m, at + 20, 4));
  EXPECT_EQ(scratch[3], 0);
  // Discards the out-of-range errors the two scratch checks left pending, so the free below is
  // judged alone.
  take_error();
  rt_mem_free(&m);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(MemBlockTest, FreeingTwiceAndFreeingThroughACopy) {
  uint8_t byte = 0;
  MemBlock m = rt_mem_at(address_of(&byte), 1);
  MemBlock copy = m;
  rt_mem_free(&m);
  EXPECT_EQ(take_error(), 0u);
  // Freeing marks the freed block itself with MEM_FREED_ID, and the copy, which shares the guard
  // record, reads as freed as well.
  EXPECT_EQ(m.lock_id, MEM_FREED_ID);
  EXPECT_EQ(rt_mem_exists(&m), 0);
  EXPECT_EQ(rt_mem_exists(&copy), 0);
  // A second free through the block already marked gives ERR_MEMORY_ALREADY_FREED, while a check
  // through the unmarked copy gives ERR_MEMORY_FREED.
  rt_mem_free(&m);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_ALREADY_FREED));
  rt_mem_check(&copy, address_of(&byte), 1);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_FREED));
  // The record is reused by the next block; the freed one stays freed.
  MemBlock next = rt_mem_at(address_of(&byte), 1);
  // The copy stays freed even though next reuses its record, so liveness depends on more than
  // which record a block points to.
  EXPECT_EQ(rt_mem_exists(&copy), 0);
  EXPECT_EQ(rt_mem_exists(&next), -1);
  // A zero-initialised block was never made, and both free and check report
  // ERR_MEMORY_NOT_INITIALIZED for it.
  MemBlock never{};
  rt_mem_free(&never);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_NOT_INITIALIZED));
  rt_mem_check(&never, 0, 1);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_NOT_INITIALIZED));
}

TEST_F(MemBlockTest, MakingBlocksWithBadSizes) {
  // A negative size gives different errors: ERR_MEMORY_INVALID_SIZE from rt_mem_at,
  // ERR_ILLEGAL_FUNCTION_CALL from rt_mem_new, and both leave offset and size at 0.
  MemBlock m = rt_mem_at(0x1000, -1);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_INVALID_SIZE));
  EXPECT_EQ(m.offset, 0u);
  EXPECT_EQ(m.size, 0);
  EXPECT_EQ(m.type, 0);
  m = rt_mem_new(-1);
  EXPECT_EQ(take_error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  EXPECT_EQ(m.offset, 0u);
  EXPECT_EQ(m.size, 0);
  // With an error already pending, rt_mem_new makes nothing: no offset and no guard record.
  pending_error = ERR_OVERFLOW;
  m = rt_mem_new(8);
  EXPECT_EQ(m.offset, 0u);
  EXPECT_EQ(m.lock, nullptr);
  pending_error = 0;
}

TEST_F(MemBlockTest, NewMemoryIsOwnedAndAnEmptyBlockSitsAtOne) {
  MemBlock empty = rt_mem_new(0);
  // An empty new block sits at offset 1, not the 0 that failed makes leave, and still exists and
  // frees without error.
  EXPECT_EQ(empty.offset, 1u);
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(rt_mem_exists(&empty), -1);
  rt_mem_free(&empty);
  EXPECT_EQ(take_error(), 0u);
  MemBlock m = rt_mem_new(64);
  ASSERT_NE(m.offset, 0u);
  EXPECT_EQ(m.lock->guard_kind, GUARD_OWNED_MEMORY);
  EXPECT_EQ(m.lock->guard_memory, reinterpret_cast<void *>(m.offset));
  // Bytes 60 to 63 are the last four of the 64 allocated, so the check passes and the write stays
  // inside.
  auto *p = reinterpret_cast<uint8_t *>(rt_mem_check(&m, m.offset + 60, 4));
  std::memset(p, 7, 4);  // the sanitizer build sees any write past the allocation
  rt_mem_free(&m);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(rt_mem_exists(&m), 0);
}

TEST_F(MemBlockTest, BlocksOverAnArrayShareItsGuard) {
  ArrayDescriptor *a = rt_dim(1, 10, 4, 0, 0);
  // The ten 4-byte elements take 40 bytes, and the block takes the array's own guard, so it lives
  // as long as the array does.
  MemBlock first = rt_mem_var(address_of(a->elements), 40, 4, 4, a->guard);
  MemBlock second = first;
  EXPECT_EQ(first.type, 4);
  EXPECT_EQ(rt_mem_exists(&first), -1);
  // Freeing a block over a variable leaves the variable's guard open.
  rt_mem_free(&first);
  EXPECT_EQ(rt_mem_exists(&first), 0);
  EXPECT_EQ(rt_mem_exists(&second), -1);
  // A nonzero guard_id shows the array's guard is still open after one of its blocks was freed.
  EXPECT_NE(a->guard->guard_id, 0u);
  int32_t value = 0x01020304;
  // Offset 36 is the last of the ten elements, the one rt_array_element reaches with index 10.
  std::memcpy(reinterpret_cast<void *>(rt_mem_check(&second, second.offset + 36, 4)), &value, 4);
  EXPECT_EQ(*static_cast<int32_t *>(rt_array_element(a, 10)), 0x01020304);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(MemBlockTest, ABlockOverALocalIsFreedWhenItsRoutineReturns) {
  RoutineFrame frame;
  rt_routine_enter(&frame);
  auto *local = static_cast<double *>(rt_var_alloc(sizeof(double)));
  // The block takes the frame's guard, so rt_routine_exit ends it with the local.
  MemBlock m = rt_mem_var(address_of(local), sizeof(double), 8, 8, frame.guard);
  EXPECT_EQ(rt_mem_exists(&m), -1);
  rt_routine_exit(&frame);
  EXPECT_EQ(rt_mem_exists(&m), 0);
  rt_mem_check(&m, m.offset, 8);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_FREED));
}

TEST_F(MemBlockTest, ImageBlocksCoverThePixelsAndDieWithTheImage) {
  rt_screen(13, 0, 0, 0, 0, 1);
  MemBlock screen = rt_mem_image(0, 0);
  EXPECT_EQ(screen.offset, address_of(dest_image->pixels));
  // Mode 13 is 320 by 200 at one byte a pixel, so 64000 bytes, and the type adds those bytes per
  // pixel to MEM_TYPE_IMAGE.
  EXPECT_EQ(screen.size, 64000);
  EXPECT_EQ(screen.type, MEM_TYPE_IMAGE + 1);
  EXPECT_EQ(screen.element_size, 1);
  EXPECT_EQ(screen.image, -dest_index);
  const int32_t handle = rt_new_image(30, 20, 32, 1);
  MemBlock a = rt_mem_image(handle, 1), b = rt_mem_image(handle, 1);
  // A 32-bit image has 4 bytes a pixel: 30 * 20 * 4 = 2400, and the type carries that 4.
  EXPECT_EQ(a.size, 30 * 20 * 4);
  EXPECT_EQ(a.type, MEM_TYPE_IMAGE + 4);
  EXPECT_EQ(a.image, handle);
  EXPECT_EQ(a.lock, b.lock);  // one guard per image
  EXPECT_EQ(a.lock->guard_kind, GUARD_IMAGE);
  // Freeing one block over the image leaves the shared image guard open, so b still exists.
  rt_mem_free(&a);
  EXPECT_EQ(rt_mem_exists(&b), -1);
  uint32_t red = 0xFFFF0000u;
  // Row 1, column 1 of a 30-pixel-wide row is pixel 31, at byte offset 4 * 31 = 124.
  std::memcpy(reinterpret_cast<void *>(rt_mem_check(&b, b.offset + 4 * (30 + 1), 4)), &red, 4);
  EXPECT_EQ(image_pixel_get(&image_table[-handle], 1, 1), red);
  // Freeing the image closes its guard, so every block over it reads as freed.
  rt_free_image(handle, 1);
  EXPECT_EQ(rt_mem_exists(&b), 0);
  rt_mem_check(&b, b.offset, 4);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_FREED));
  // A mode change replaces the screen's pages.
  EXPECT_EQ(rt_mem_exists(&screen), -1);
  rt_screen(12, 0, 0, 0, 0, 1);
  EXPECT_EQ(rt_mem_exists(&screen), 0);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(MemBlockTest, ImageBlocksOfPagesAndStaleHandles) {
  // Asking for a page that does not exist yet makes it; a text page is 80 by 25 cells at 2 bytes a
  // cell, 4000 bytes.
  MemBlock page = rt_mem_image(3, 1);  // page 3 made on the way
  EXPECT_EQ(take_error(), 0u);
  ASSERT_LT(3, page_count);
  EXPECT_NE(page_list[3], 0);
  EXPECT_EQ(page.image, 3);
  EXPECT_EQ(page.size, 80 * 25 * 2);
  const int32_t handle = rt_new_image(8, 8, 13, 1);
  rt_free_image(handle, 1);
  // A freed handle gives ERR_INVALID_HANDLE and a block with no offset or size, marked freed so it
  // never reads as live.
  MemBlock stale = rt_mem_image(handle, 1);
  EXPECT_EQ(take_error(), uint32_t(ERR_INVALID_HANDLE));
  EXPECT_EQ(stale.offset, 0u);
  EXPECT_EQ(stale.size, 0);
  EXPECT_EQ(stale.lock_id, MEM_FREED_ID);
  EXPECT_EQ(rt_mem_exists(&stale), 0);
}

// WIDTH gives a 32-bit image a new buffer: blocks made before it read as freed, and a
// block made after it covers the new buffer.
TEST_F(MemBlockTest, WidthReplacingTheBufferInvalidatesEarlierBlocks) {
  const int32_t handle = rt_new_image(64, 32, 32, 1);
  rt_set_dest(handle);
  MemBlock before = rt_mem_image(0, 0);
  rt_width(0, 10, 2, 3);
  ASSERT_EQ(take_error(), 0u);
  ASSERT_EQ(dest_image->size_x, 80);
  EXPECT_EQ(rt_mem_exists(&before), 0);
  // Filling through the stale block reports the freed block instead of writing into the buffer
  // that WIDTH replaced.
  rt_mem_fill(&before, before.offset, 4, "\1\2\3\4", 4);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_FREED));
  MemBlock after = rt_mem_image(0, 0);
  EXPECT_EQ(after.offset, address_of(dest_image->pixels));
  // The new buffer is 80 pixels wide by 32 high at 4 bytes a pixel, 10240 bytes.
  EXPECT_EQ(after.size, 80 * 32 * 4);
  EXPECT_EQ(rt_mem_exists(&after), -1);
}

// The size of a block over a large 32-bit image does not fit 32 bits.
TEST_F(MemBlockTest, ImageSizesAreSixtyFourBit) {
  static uint32_t never_touched;
  // The pixel pointer is a single word, and the test only asks about ranges, so no access reaches
  // past it.
  const int32_t index = image_make(&never_touched, 40000, 40000, 32);
  ASSERT_NE(index, 0);
  MemBlock m = rt_mem_image(-index, 1);
  // 40000 * 40000 * 4 is 6,400,000,000 bytes, above the 4,294,967,296 that 32 bits can count, so
  // the size is computed in 64 bits.
  EXPECT_EQ(m.size, int64_t{40000} * 40000 * 4);
  EXPECT_TRUE(mem_range_inside(&m, m.offset + uint64_t{6000000000}, 4));
  image_slot_free(index);
  EXPECT_EQ(rt_mem_exists(&m), 0);
}

TEST_F(MemBlockTest, FillRepeatsThePatternFromItsFirstByte) {
  uint8_t bytes[40] = {};
  MemBlock m = rt_mem_at(address_of(bytes), sizeof bytes);
  const uint8_t pattern[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  for (int32_t size : {1, 2, 4, 8, 32}) {
    SCOPED_TRACE(size);
    std::memset(bytes, 0xEE, sizeof bytes);
    // Thirty-seven bytes is not a multiple of any of the sizes, so the pattern stops partway
    // through: with size 8 the last byte, i = 36, gets pattern[36 % 8], which is 5.
    rt_mem_fill(&m, address_of(bytes) + 1, 37, pattern, size);
    EXPECT_EQ(take_error(), 0u);
    // Bytes 0 and 38 lie just outside the filled range and must keep their 0xEE.
    EXPECT_EQ(bytes[0], 0xEE);
    for (int32_t i = 0; i < 37; i++) ASSERT_EQ(bytes[1 + i], pattern[i % size]) << i;
    EXPECT_EQ(bytes[38], 0xEE);
  }
  struct Case {
    const char *name;
    uintptr_t address;
    int64_t length;
    int32_t pattern_size;
    uint32_t error;
  };
  const uintptr_t at = address_of(bytes);
  // A negative length or an empty pattern is ERR_MEMORY_INVALID_SIZE, found before any range
  // check, and an INT64_MAX length must not wrap into range.
  const Case cases[] = {{"negative length", at, -1, 1, ERR_MEMORY_INVALID_SIZE},
                        {"empty pattern", at, 4, 0, ERR_MEMORY_INVALID_SIZE},
                        {"past the end", at + 1, 40, 1, ERR_MEMORY_REGION_OUT_OF_RANGE},
                        {"wrapping length", at + 1, INT64_MAX, 2, ERR_MEMORY_REGION_OUT_OF_RANGE},
                        {"before the start", at - 1, 1, 1, ERR_MEMORY_REGION_OUT_OF_RANGE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(bytes, 0xEE, sizeof bytes);
    rt_mem_fill(&m, c.address, c.length, pattern, c.pattern_size);
    EXPECT_EQ(take_error(), c.error);
    EXPECT_EQ(bytes[0], 0xEE);
  }
  MemBlock never{};
  rt_mem_fill(&never, 0, 1, pattern, 1);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_NOT_INITIALIZED));
  MemBlock freed = m;
  rt_mem_free(&freed);
  // The freed copy shares m's guard, so m is freed too, and a freed block is reported ahead of its
  // invalid negative length.
  rt_mem_fill(&m, at, -1, pattern, 1);
  EXPECT_EQ(take_error(), uint32_t(ERR_MEMORY_FREED));
}

TEST_F(MemBlockTest, CopyMovesOverlappingBytes) {
  uint8_t bytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  MemBlock m = rt_mem_at(address_of(bytes), 16);
  // The 8 source bytes 0 to 7 overlap their destination at 4 to 11, and the result holds the
  // original bytes, as if they were copied through a temporary buffer.
  rt_mem_copy(&m, address_of(bytes), 8, &m, address_of(bytes) + 4);
  EXPECT_EQ(take_error(), 0u);
  const uint8_t expected[16] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
}

// Exactly one error, the first that applies.
TEST_F(MemBlockTest, CopyRaisesTheFirstErrorThatApplies) {
  uint8_t s_bytes[8] = {}, d_bytes[8] = {};
  const uintptr_t s = address_of(s_bytes), d = address_of(d_bytes);
  const MemBlock src = rt_mem_at(s, 8), dst = rt_mem_at(d, 8);
  MemBlock src_freed = rt_mem_at(s, 8), dst_freed = rt_mem_at(d, 8);
  rt_mem_free(&src_freed);
  rt_mem_free(&dst_freed);
  src_freed.lock_id = dst_freed.lock_id = MEM_FREED_ID;
  const MemBlock never{};
  struct Case {
    const char *name;
    const MemBlock *from;
    uintptr_t from_at;
    int64_t length;
    const MemBlock *to;
    uintptr_t to_at;
    uint32_t error;
  };
  // From top to bottom the cases set the order of errors: never-made blocks first (312 both, 311
  // destination, 310 source), then freed blocks (313 both, 305 source, 306 destination), then a
  // negative length (301), and last the ranges (304 both, 302 source, 303 destination).
  const Case cases[] = {
      {"both never made", &never, s, 1, &never, d, 312},
      {"destination never made, source freed", &src_freed, s, 1, &never, d, 311},
      {"source never made", &never, s, -1, &dst, d, 310},
      {"both freed, negative length", &src_freed, s, -1, &dst_freed, d, 313},
      {"source freed", &src_freed, s, 1, &dst, d, 305},
      {"destination freed, out of range", &src, s, 100, &dst_freed, d, 306},
      {"negative length, both out of range", &src, s + 100, -1, &dst, d + 100, 301},
      {"both out of range", &src, s + 1, 8, &dst, d + 1, 304},
      {"source out of range", &src, s + 1, 8, &dst, d, 302},
      {"destination out of range", &src, s, 8, &dst, d + 1, 303},
      {"source wraps", &src, UINTPTR_MAX, 2, &dst, d, 302},
      {"in range", &src, s, 8, &dst, d, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    s_bytes[0] = 9;
    d_bytes[0] = 0;
    rt_mem_copy(c.from, c.from_at, c.length, c.to, c.to_at);
    EXPECT_EQ(take_error(), c.error);
    // The destination's first byte becomes the source's 9 only when there is no error, so a failed
    // copy is shown to have written nothing.
    EXPECT_EQ(d_bytes[0], c.error == 0 ? 9 : 0);
  }
}

}  // namespace
