// RANDOM and BINARY files: GET and PUT of variables and strings, record positions,
// FIELD buffers, SEEK, LOC, LOF and EOF.
#include <cstring>

#include "tests/files/files_fixture.h"

namespace {

// The bytes are copied into a string so that comparisons include NUL bytes.
std::string bytes_of(const void *p, size_t n) {
  return std::string(static_cast<const char *>(p), n);
}

TEST_F(FilesTest, RandomRecordsAddressWholeRecords) {
  std::string content;
  // The file holds 50 distinct bytes, '0' onward: five records of 10.
  for (int i = 0; i < 50; i++) content.push_back(char('0' + i));
  write_file("r.dat", content);
  ASSERT_EQ(open("r.dat", OPEN_RANDOM, 1, 0, 0, 10, 1), 0);
  char rec[10];
  // Record 3 starts at (3 - 1) * 10 = 20.
  rt_get(1, 3, rec, 10, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(bytes_of(rec, 10), content.substr(20, 10)) << "record 3 is bytes 20 to 29";
  // After record 3 is read, LOC and the next position both give record 4.
  EXPECT_EQ(rt_loc(1), 4);
  EXPECT_EQ(rt_seek_pos(1), 4);

  // A short variable still moves on by a whole record.
  int16_t two;
  // With the record not passed (0), GET reads the next record. Record 4 gives bytes 30 and 31, and
  // then record 5 gives bytes 40 and 41.
  rt_get(1, 0, &two, 2, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(bytes_of(&two, 2), content.substr(30, 2));
  rt_get(1, 0, &two, 2, 0);
  EXPECT_EQ(bytes_of(&two, 2), content.substr(40, 2));

  // Past the end: zeros and EOF true, no error.
  std::memset(rec, 'x', sizeof rec);
  // Record 7 would start at byte 60, past the 50 in the file.
  rt_get(1, 7, rec, 10, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(bytes_of(rec, 10), std::string(10, '\0'));
  EXPECT_EQ(rt_eof(1), -1);

  // With records of 10 bytes, record (2^62)/10 + 2 has an offset of 2^62 + 6, so it is refused; a
  // length of 11 is longer than the record.
  const struct {
    int64_t record;
    int64_t length;
    int32_t error;
  } bad[] = {{0, 10, ERR_BAD_RECORD_NUMBER},
             {-1, 10, ERR_BAD_RECORD_NUMBER},
             {INT64_MAX, 10, ERR_BAD_RECORD_NUMBER},  // the offset overflows
             {(int64_t(1) << 62) / 10 + 2, 10, ERR_BAD_RECORD_NUMBER},
             {1, 11, ERR_BAD_RECORD_LENGTH}};
  for (const auto &b : bad) {
    char big[11] = {};
    rt_put(1, b.record, big, b.length, 1);
    EXPECT_EQ(take_error(), b.error) << b.record;
    rt_get(1, b.record, big, b.length, 1);
    EXPECT_EQ(take_error(), b.error) << b.record;
  }
  // LOF is still 50, so none of the refused PUTs wrote anything.
  EXPECT_EQ(rt_lof(1), 50) << "a refused PUT writes nothing";
  char row[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
  // Record 6 starts at byte 50, exactly at the end, so this PUT appends.
  rt_put(1, 6, row, 10, 1);
  EXPECT_EQ(take_error(), 0);
  close(1);
  EXPECT_EQ(read_file("r.dat"), content + "abcdefghij");
}

// In BINARY mode, positions count bytes from 1. The PUT at 3 writes bytes 3 to 6 and leaves bytes
// 1 and 2 as zeros.
TEST_F(FilesTest, BinaryPositionsAreBytes) {
  ASSERT_EQ(open("b.bin", OPEN_BINARY, 1), 0);
  int32_t v = 0x44434241;
  rt_put(1, 3, &v, 4, 1);
  EXPECT_EQ(take_error(), 0);
  // LOC gives the last byte written (6), and the SEEK position gives the next one (7).
  EXPECT_EQ(rt_loc(1), 6);
  EXPECT_EQ(rt_seek_pos(1), 7);
  EXPECT_EQ(rt_lof(1), 6);
  rt_seek(1, 1);
  int16_t w = 0;
  rt_get(1, 0, &w, 2, 0);
  EXPECT_EQ(w, 0);
  rt_get(1, 0, &w, 2, 0);
  // On a little-endian host the value's bytes are A B C D, so bytes 3 and 4 read back as "AB".
  EXPECT_EQ(bytes_of(&w, 2), "AB");
  rt_seek(1, 0);
  // Positions start at 1, so SEEK 0 is refused.
  EXPECT_EQ(take_error(), ERR_BAD_RECORD_NUMBER);
  close(1);
  EXPECT_EQ(read_file("b.bin"), std::string("\0\0ABCD", 6));
}

TEST_F(FilesTest, GetAndPutNeedTheRightModeAndAccess) {
  write_file("t.txt", "text");
  ASSERT_EQ(open("t.txt", OPEN_INPUT, 1), 0);
  int32_t v = 0;
  rt_get(1, 1, &v, 4, 1);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_MODE);
  ASSERT_EQ(open("t.txt", OPEN_BINARY, 2, OPEN_ACCESS_READ), 0);
  rt_put(2, 1, &v, 4, 1);
  // The file was opened for reading only, so the PUT is refused and the text stays.
  EXPECT_EQ(take_error(), ERR_PATH_FILE_ACCESS);
  EXPECT_EQ(read_file("t.txt"), "text");
}

TEST_F(FilesTest, RandomStringsCarryTheirLength) {
  ASSERT_EQ(open("s.dat", OPEN_RANDOM, 1, 0, 0, 40008, 1), 0);
  BasicString *shortone = variable("hello");
  BasicString *longone = variable(std::string(40000, 'L'));
  // A short string is stored as a 2-byte length, here 5, followed by its bytes.
  rt_put_string(1, 1, shortone, 1);
  rt_put_string(1, 2, longone, 1);
  EXPECT_EQ(take_error(), 0);
  close(1);
  std::string file = read_file("s.dat");
  // Record 1 fills all 40008 bytes, while the file ends right after record 2's 8-byte header and
  // 40000 bytes.
  ASSERT_EQ(file.size(), 40008u + 8 + 40000);
  EXPECT_EQ(file.substr(0, 7), std::string("\x05\x00hello", 7));
  // 40000 = 0x9C40: low 15 bits 0x1C40 with the top bit set, then 40000 >> 15 = 1.
  EXPECT_EQ(file.substr(40008, 8), std::string("\x40\x9c\x01\x00\x00\x00\x00\x00", 8));

  ASSERT_EQ(open("s.dat", OPEN_RANDOM, 1, 0, 0, 40008, 1), 0);
  BasicString *back = variable();
  rt_get_string(1, 2, back, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(text_of(back), std::string(40000, 'L'));
  rt_get_string(1, 1, back, 1);
  EXPECT_EQ(text_of(back), "hello");
  // Record 9 lies past the end. GET gives the empty string and raises no error.
  rt_get_string(1, 9, back, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(text_of(back), "") << "a record past the end is the empty string";
  close(1);

  // 40000 bytes need a record of 40008.
  ASSERT_EQ(open("t.dat", OPEN_RANDOM, 2, 0, 0, 40007, 1), 0);
  rt_put_string(2, 1, longone, 1);
  EXPECT_EQ(take_error(), ERR_BAD_RECORD_LENGTH);
  EXPECT_EQ(rt_lof(2), 0);
}

// In each case the stored length cannot fit the record. The first has length 9 with room for 3
// bytes. The second has its top bit set, which asks for an 8-byte header in a 7-byte record. The
// third is all ones.
TEST_F(FilesTest, CorruptStringHeadersChangeNothing) {
  const struct {
    const char *what;
    std::string record;
    int64_t len;
  } cases[] = {
      {"length beyond the record",
       std::string("\x09\x00"
                   "abc",
                   5),
       5},
      {"long header in a short record", std::string("\x01\x80\x00\x00\x00\x00\x00", 7), 7},
      {"huge long header",
       std::string("\xff\xff\xff\xff\xff\xff\xff\xff"
                   "ab",
                   10),
       10},
  };
  for (const auto &c : cases) {
    // The record is written twice, so record 2 exists, and GET reads it from the position set by
    // SEEK.
    write_file("c.dat", c.record + c.record);
    ASSERT_EQ(open("c.dat", OPEN_RANDOM, 1, 0, 0, c.len, 1), 0);
    BasicString *s = variable("keep");
    rt_seek(1, 2);
    rt_get_string(1, 0, s, 0);
    EXPECT_EQ(take_error(), ERR_BAD_RECORD_LENGTH) << c.what;
    EXPECT_EQ(text_of(s), "keep") << c.what;
    // After the refusal, the position is back at the start of record 2 and the variable keeps
    // "keep".
    EXPECT_EQ(rt_seek_pos(1), 2) << c.what << ": back at the record's start";
    close(1);
  }
  // This opens the c.dat left by the last case with a record of 1 byte, too short even for the
  // 2-byte header.
  ASSERT_EQ(open("c.dat", OPEN_RANDOM, 1, 0, 0, 1, 1), 0);
  BasicString *s = variable("keep");
  rt_get_string(1, 1, s, 1);
  EXPECT_EQ(take_error(), ERR_BAD_RECORD_LENGTH) << "a record of one byte holds no header";
}

TEST_F(FilesTest, BinaryStringsTransferTheirCurrentBytes) {
  ASSERT_EQ(open("b.bin", OPEN_BINARY, 1), 0);
  BasicString *s = variable("abcdef");
  rt_put_string(1, 1, s, 1);
  BasicString *t = variable("123");
  // In BINARY mode, GET reads as many bytes as the string holds now: 3 bytes from position 2 give
  // "bcd".
  rt_get_string(1, 2, t, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(text_of(t), "bcd");
}

TEST_F(FilesTest, FieldBindsStringsToTheRecordBuffer) {
  // The fields are 8 + 4 bytes, which fills the 12-byte record.
  ASSERT_EQ(open("f.dat", OPEN_RANDOM, 1, 0, 0, 12, 1), 0);
  BasicString *name = variable();
  BasicString *code = variable("old");
  rt_field_begin(1);
  rt_field(name, 8);
  rt_field(code, 4);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(text_of(name), std::string(8, '\0')) << "bound strings show the zeroed buffer";
  EXPECT_EQ(text_of(code), std::string(4, '\0'));

  // LSET and plain assignment write into the buffer: padded with spaces, or cut.
  uint32_t m = bstr_temp_mark();
  // LSET pads with spaces on the right; assigning to a bound string cuts "ABCDEFG" to the field's
  // 4 bytes.
  rt_lset(name, bstr_from_cstr("Ann"));
  bstr_set(code, bstr_from_cstr("ABCDEFG"));
  bstr_free_temporaries(m, 0);
  EXPECT_EQ(text_of(name), "Ann     ");
  EXPECT_EQ(text_of(code), "ABCD");
  rt_put_record(1, 1, 1);
  m = bstr_temp_mark();
  // RSET pads on the left, and the assignment pads "Z" with spaces, so record 2 is "      BoZ   ".
  rt_rset(name, bstr_from_cstr("Bo"));
  bstr_set(code, bstr_from_cstr("Z"));
  bstr_free_temporaries(m, 0);
  rt_put_record(1, 2, 1);
  EXPECT_EQ(take_error(), 0);

  // GET loads record 1 into the buffer, which the bound strings show.
  rt_get_record(1, 1, 1);
  EXPECT_EQ(text_of(name), "Ann     ") << "GET refreshes the bound strings";
  EXPECT_EQ(text_of(code), "ABCD");
  close(1);
  EXPECT_EQ(read_file("f.dat"), "Ann     ABCD      BoZ   ");

  // After CLOSE and a new OPEN the old binding is ignored: an ordinary assignment.
  ASSERT_EQ(open("f.dat", OPEN_RANDOM, 1, 0, 0, 12, 1), 0);
  m = bstr_temp_mark();
  bstr_set(code, bstr_from_cstr("free again"));
  bstr_free_temporaries(m, 0);
  EXPECT_EQ(text_of(code), "free again");
  // After the new OPEN the string has no binding, so the new record buffer stays zeroed and record
  // 1 is written as 12 NULs.
  EXPECT_EQ(code->field_binding, nullptr);
  rt_put_record(1, 1, 1);
  close(1);
  EXPECT_EQ(read_file("f.dat").substr(0, 12), std::string(12, '\0'));
}

TEST_F(FilesTest, FieldErrors) {
  ASSERT_EQ(open("f.dat", OPEN_RANDOM, 1, 0, 0, 10, 1), 0);
  write_file("t.txt", "x");
  ASSERT_EQ(open("t.txt", OPEN_INPUT, 2), 0);
  BasicString *a = variable();
  // FIELD on an INPUT file is refused, and so is FIELD on unopened number 3.
  rt_field_begin(2);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_MODE);
  rt_field_begin(3);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_NAME_OR_NUMBER);
  rt_field_begin(1);
  rt_field(a, -1);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_field_begin(1);
  // 6 + 5 = 11 bytes do not fit the record of 10, so the second field overflows.
  rt_field(a, 6);
  rt_field(variable(), 5);
  EXPECT_EQ(take_error(), ERR_FIELD_OVERFLOW);
}

TEST_F(FilesTest, FreeingABoundStringAfterCloseIsSafe) {
  // The binding belongs to the string: freeing it after CLOSE (and after the record is
  // reused by another file) touches nothing of the new file.
  ASSERT_EQ(open("a.dat", OPEN_RANDOM, 1, 0, 0, 4, 1), 0);
  // The string is made outside variables so the test can free it itself while file 1 is open
  // again.
  BasicString *s = bstr_new(0, 0);
  rt_field_begin(1);
  rt_field(s, 4);
  close(1);
  ASSERT_EQ(open("b.dat", OPEN_RANDOM, 1, 0, 0, 4, 1), 0);
  BasicString *t = variable();
  rt_field_begin(1);
  rt_field(t, 4);
  bstr_free(s);
  uint32_t m = bstr_temp_mark();
  bstr_set(t, bstr_from_cstr("ok"));
  bstr_free_temporaries(m, 0);
  // The bound string still pads to its 4 bytes after the freed string is gone.
  EXPECT_EQ(text_of(t), "ok  ");
  EXPECT_EQ(take_error(), 0);
}

}  // namespace
