// DEF SEG, PEEK and POKE over the emulated real-mode memory: segment arithmetic, the
// ranges that overflow, the segment BLOAD and BSAVE share, and the BIOS bytes that other
// threads keep up to date.
#include "runtime/files/files.h"
#include "runtime/runtime.h"
#include "tests/memory/memory_fixture.h"

namespace {

using DefSegTest = MemoryTest;

TEST_F(DefSegTest, SegmentAndOffsetMakeTheAddress) {
  struct Case {
    int32_t segment, offset;
    uint32_t address;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0x1234, 0x10, 0x12350},
      {-1, 0, 0xFFFF0},       // -1 is segment FFFFh
      {-1, 65535, 0x10FFEF},  // the highest address there is
      {0xA000, -1, 0xAFFFF},  // offsets are used AND FFFFh too
      {-65536, 5, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.segment << ":" << c.offset);
    rt_def_seg(c.segment, 1);
    rt_poke(c.offset, 0x1A5);  // the low 8 bits are stored
    EXPECT_EQ(real_memory[c.address], 0xA5);
    EXPECT_EQ(rt_peek(c.offset), 0xA5);
    real_memory[c.address] = 0x3C;
    EXPECT_EQ(rt_peek(c.offset), 0x3C);
    real_memory[c.address] = 0;
    EXPECT_EQ(take_error(), 0u);
  }
}

TEST_F(DefSegTest, TheDefaultIsTheProgramsDataSegment) {
  EXPECT_EQ(files_segment(), DEFAULT_DATA_SEGMENT);
  real_memory[LOW_SEGMENT_OFFSET + 7] = 0x77;
  EXPECT_EQ(rt_peek(7), 0x77);
  real_memory[LOW_SEGMENT_OFFSET + 7] = 0;
  rt_def_seg(0xB800, 1);
  EXPECT_EQ(files_segment(), 0xB800);  // BSAVE and BLOAD see it
  rt_def_seg(0, 0);
  EXPECT_EQ(files_segment(), DEFAULT_DATA_SEGMENT);
}

TEST_F(DefSegTest, OutOfRangeValuesOverflow) {
  expect_each_raises({{"DEF SEG = 65536", [] { rt_def_seg(65536, 1); }},
                      {"DEF SEG = -65537", [] { rt_def_seg(-65537, 1); }},
                      {"PEEK(65536)", [] { rt_peek(65536); }},
                      {"POKE -65537", [] { rt_poke(-65537, 1); }}},
                     ERR_OVERFLOW);
  EXPECT_EQ(files_segment(), DEFAULT_DATA_SEGMENT);  // unchanged by the failed DEF SEG
}

TEST_F(DefSegTest, NothingHappensWhileAnErrorIsPending) {
  rt_def_seg(0x2000, 1);
  pending_error = ERR_ILLEGAL_FUNCTION_CALL;
  rt_poke(0, 9);
  rt_def_seg(0x3000, 1);
  EXPECT_EQ(rt_peek(0), 0);
  pending_error = 0;
  EXPECT_EQ(real_memory[0x20000], 0);
  EXPECT_EQ(files_segment(), 0x2000);
}

// The keyboard writes the BIOS shift flags from the window thread; PEEK sees them.
TEST_F(DefSegTest, PeekReadsTheBiosDataArea) {
  rt_def_seg(0, 1);
  real_byte_store(BIOS_TICK_COUNT, 0x5D);
  EXPECT_EQ(rt_peek(int32_t(BIOS_TICK_COUNT)), 0x5D);
  rt_def_seg(0x40, 1);
  real_byte_store(BIOS_SHIFT_FLAGS, 0x40);
  EXPECT_EQ(rt_peek(0x17), 0x40);
}

}  // namespace
