// BSAVE and BLOAD on the emulated memory.
#include <cstring>

#include "runtime/memory/memory.h"
#include "tests/files/files_fixture.h"

namespace {

// A segment is 16 bytes per unit of its number, so segment 0x1000 begins at byte 65536 of
// real_memory.
int64_t segment_base() { return int64_t(files_segment()) * 16; }

TEST_F(FilesTest, BsaveThenBloadRestoresTheBytes) {
  // Each byte is i * 7 cut to 8 bits, so byte 5 holds 35, which the last check reads.
  for (int i = 0; i < 300; i++) real_memory[segment_base() + 1000 + i] = uint8_t(i * 7);
  std::string name = path("mem.bin");
  // The name string is a temporary, freed back to the mark after each call.
  uint32_t m = bstr_temp_mark();
  rt_bsave(bstr_from_cstr(name.c_str()), 1000, 300);
  bstr_free_temporaries(m, 0);
  EXPECT_EQ(take_error(), 0);
  std::string file = read_file("mem.bin");
  // 7 header bytes plus the 300 data bytes. The header is 0xFD, then the segment, offset and
  // length, each 16-bit little-endian.
  ASSERT_EQ(file.size(), 307u);
  uint16_t seg = uint16_t(files_segment());
  EXPECT_EQ(file.substr(0, 7),
            std::string({char(0xFD), char(seg & 0xFF), char(seg >> 8), char(1000 & 0xFF),
                         char(1000 >> 8), char(300 & 0xFF), char(300 >> 8)}));

  // To another offset, then to the stored place.
  m = bstr_temp_mark();
  // A passed flag of 1 loads at the given offset 5000 instead of the stored 1000.
  rt_bload(bstr_from_cstr(name.c_str()), 5000, 1);
  bstr_free_temporaries(m, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(
      std::memcmp(real_memory + segment_base() + 5000, real_memory + segment_base() + 1000, 300),
      0);
  std::memset(real_memory + segment_base() + 1000, 0, 300);
  m = bstr_temp_mark();
  // A passed flag of 0 uses the stored offset 1000, restoring the bytes that were zeroed, so byte
  // 5 is 5 * 7 = 35 again.
  rt_bload(bstr_from_cstr(name.c_str()), 0, 0);
  bstr_free_temporaries(m, 0);
  EXPECT_EQ(real_memory[segment_base() + 1000 + 5], uint8_t(35));
}

TEST_F(FilesTest, BsaveAndBloadRefuseBadInput) {
  std::string name = path("m.bin");
  auto bsave = [&](int64_t offset, int64_t length) {
    uint32_t m = bstr_temp_mark();
    rt_bsave(bstr_from_cstr(name.c_str()), offset, length);
    bstr_free_temporaries(m, 0);
    return take_error();
  };
  // An offset or a length past 16 bits is an overflow, and the file is never created.
  EXPECT_EQ(bsave(65536, 1), ERR_OVERFLOW);
  EXPECT_EQ(bsave(0, 65537), ERR_OVERFLOW);
  EXPECT_FALSE(exists("m.bin"));

  auto bload = [&](const std::string &bytes, int64_t offset, int32_t passed) {
    write_file("m.bin", bytes);
    // The last byte of the emulated memory must stay unchanged, showing that no refused load wrote
    // up to the end.
    uint8_t before = real_memory[REAL_MEMORY_SIZE - 1];
    uint32_t m = bstr_temp_mark();
    rt_bload(bstr_from_cstr(name.c_str()), offset, passed);
    bstr_free_temporaries(m, 0);
    EXPECT_EQ(real_memory[REAL_MEMORY_SIZE - 1], before);
    return take_error();
  };
  // An empty file, a short header, the marker 0xFC, and a header claiming 5 bytes with only 2
  // present each give bad file mode.
  EXPECT_EQ(bload("", 0, 0), ERR_BAD_FILE_MODE);
  EXPECT_EQ(bload("\xFD\x00\x00", 0, 0), ERR_BAD_FILE_MODE);
  EXPECT_EQ(bload(std::string("\xFC\0\0\0\0\1\0x", 8), 0, 0), ERR_BAD_FILE_MODE);
  EXPECT_EQ(bload(std::string("\xFD\0\0\0\0\5\0ab", 9), 0, 0), ERR_BAD_FILE_MODE) << "short";
  // Segment FFFF offset FFFF: past the end of the emulated memory.
  EXPECT_EQ(bload(std::string("\xFD\xFF\xFF\xFF\xFF\x10\0", 7) + std::string(16, 'z'), 0, 0),
            ERR_ILLEGAL_FUNCTION_CALL);
  // A stored length of 0 with a long file must not reach past the memory either.
  EXPECT_EQ(bload(std::string("\xFD\0\0\0\0\0\0", 7) + std::string(1200000, 'q'), 0, 0),
            ERR_ILLEGAL_FUNCTION_CALL);
  // Loading 2 bytes at offset REAL_MEMORY_SIZE would start past the memory, so the call is
  // refused.
  EXPECT_EQ(bload(std::string("\xFD\0\0\0\0\2\0ab", 9), REAL_MEMORY_SIZE, 1),
            ERR_ILLEGAL_FUNCTION_CALL);
  uint32_t m = bstr_temp_mark();
  // A missing file gives file not found.
  rt_bload(bstr_from_cstr(path("none.bin").c_str()), 0, 0);
  bstr_free_temporaries(m, 0);
  EXPECT_EQ(take_error(), ERR_FILE_NOT_FOUND);
}

}  // namespace
