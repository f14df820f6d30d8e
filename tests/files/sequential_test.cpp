// Sequential files: PRINT # with its column count, LINE INPUT # with every line ending,
// INPUT # of strings and numbers, INPUT$ and EOF.
#include <cmath>

#include "tests/files/files_fixture.h"

namespace {

TEST_F(FilesTest, PrintWritesTextZonesAndLineEnds) {
  ASSERT_EQ(open("out.txt", OPEN_OUTPUT, 1), 0);
  // Zones are 14 columns wide, starting at columns 1, 15 and 29. After "A" the column is 2, so the
  // comma's padding is 13 spaces, reaching column 15.
  print(1, "A", false, false, true);               // one character, zone: 13 spaces, column 15
  print(1, "B", false, true, false);               // the space flag: one space
  print(1, "");                                    // line end
  // The 14 characters leave the column at 15, which is already a zone start. The comma still moves
  // on to column 29: one space, then 13 more, which is the 14 spaces expected below.
  print(1, "12345678901234", false, false, true);  // column 15, one space: 13 more
  print(1, "x", true);
  // After the CR, "bc" leaves the column at 3, so the zone padding is 12 spaces.
  print(1, "a\rbc", false, false, true);  // CR sets the column to 1: "bc" then zone to 15
  print(1, "");
  close(1);
  // Each line end is written as CR LF.
  EXPECT_EQ(read_file("out.txt"), "A" + std::string(13, ' ') + "B \r\n" + "12345678901234" +
                                      std::string(14, ' ') + "x\r\n" + "a\rbc" +
                                      std::string(12, ' ') + "\r\n");
}

TEST_F(FilesTest, PrintNeedsAnOutputFile) {
  write_file("in.txt", "x");
  ASSERT_EQ(open("in.txt", OPEN_INPUT, 1), 0);
  // INPUT and RANDOM opens both refuse PRINT #, and an unopened number gives a different error.
  EXPECT_EQ(print(1, "no"), ERR_BAD_FILE_MODE);
  ASSERT_EQ(open("r.dat", OPEN_RANDOM, 2), 0);
  EXPECT_EQ(print(2, "no"), ERR_BAD_FILE_MODE);
  EXPECT_EQ(print(3, "no"), ERR_BAD_FILE_NAME_OR_NUMBER);
  // The refused PRINT left the input file's byte untouched.
  EXPECT_EQ(read_file("in.txt"), "x");
}

TEST_F(FilesTest, LineInputEndsLinesAtEveryKindOfLineEnd) {
  // Each case gives the file's bytes and the lines LINE INPUT # must return, in order.
  const struct {
    const char *what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF, no final line end", "AB\r\nC", {"AB", "C"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"LF CR", "one\n\rtwo\n\r", {"one", "two"}},
      {"CR CR is two ends", "one\r\rtwo", {"one", "", "two"}},
      {"CR LF LF", "a\r\n\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"Ctrl-Z ends the input",
       "a\r\nb\x1a"
       "c\r\n",
       {"a", "b"}},
      {"bytes of every value",
       std::string("\x00\xff\x7f", 3) + "\r\n",
       {std::string("\x00\xff\x7f", 3)}},
  };
  for (const auto &c : cases) {
    write_file("lines.txt", c.bytes);
    ASSERT_EQ(open("lines.txt", OPEN_INPUT, 1), 0) << c.what;
    for (const std::string &expected : c.lines) {
      std::string line;
      EXPECT_EQ(line_input(1, &line), 0) << c.what;
      EXPECT_EQ(line, expected) << c.what;
    }
    // EOF reports true as -1 once the last line is read, even with no final line end.
    EXPECT_EQ(rt_eof(1), -1) << c.what;
    std::string line;
    // One read past the expected lines must fail. The fresh string must also stay empty.
    EXPECT_EQ(line_input(1, &line), ERR_INPUT_PAST_END) << c.what;
    EXPECT_EQ(line, "") << c.what;
    close(1);
  }
}

// A Ctrl-Z byte (26) ends sequential input without being consumed, so every later read meets it
// again.
TEST_F(FilesTest, CtrlZIsNeverConsumed) {
  write_file("z.txt",
             "\x1a"
             "after");
  ASSERT_EQ(open("z.txt", OPEN_INPUT, 1), 0);
  EXPECT_EQ(rt_eof(1), -1) << "a first byte of 26 is the end at once";
  std::string text;
  EXPECT_EQ(line_input(1, &text), ERR_INPUT_PAST_END);
  // A second LINE INPUT fails the same way, which shows the first failure did not step over the
  // 26.
  EXPECT_EQ(line_input(1, &text), ERR_INPUT_PAST_END);
  // input_chars takes the count first and the file number second.
  EXPECT_EQ(input_chars(1, 1, &text), ERR_INPUT_PAST_END);
}

// The reading loop DO UNTIL EOF(1): LINE INPUT #1, a$: LOOP over text files a DOS editor
// wrote, which end in a Ctrl-Z: EOF turns true at the Ctrl-Z, so the loop never reads past it.
TEST_F(FilesTest, EofIsTrueAtACtrlZ) {
  // The 65534 'a's plus CR LF fill 65536 bytes, so the Ctrl-Z is the first byte of the second 64
  // KB piece.
  const struct {
    const char *what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF lines, then Ctrl-Z", "one\r\ntwo\r\n\x1a", {"one", "two"}},
      {"LF lines, then Ctrl-Z", "one\ntwo\n\x1a", {"one", "two"}},
      {"bytes after the Ctrl-Z stay unread",
       "one\r\n\x1a"
       "junk\r\n",
       {"one"}},
      {"Ctrl-Z at a read-ahead piece's start",
       std::string(65534, 'a') + "\r\n\x1a",
       {std::string(65534, 'a')}},
      {"only a Ctrl-Z", "\x1a", {}},
  };
  for (const auto &c : cases) {
    write_file("dos.txt", c.bytes);
    ASSERT_EQ(open("dos.txt", OPEN_INPUT, 1), 0) << c.what;
    std::vector<std::string> read;
    // The guard caps the loop at 10 reads, so an EOF that never turns true fails the test instead
    // of hanging it.
    for (int guard = 0; rt_eof(1) == 0 && guard < 10; guard++) {
      std::string line;
      ASSERT_EQ(line_input(1, &line), 0) << c.what << ", line " << read.size() + 1;
      read.push_back(line);
    }
    EXPECT_EQ(read, c.lines) << c.what;
    // EOF stays true when asked a second time, because the Ctrl-Z is still unread.
    EXPECT_EQ(rt_eof(1), -1) << c.what << ": asked again";
    close(1);
  }
  // INPUT # stops there too.
  write_file("numbers.txt", "1, 2\r\n3\r\n\x1a");
  ASSERT_EQ(open("numbers.txt", OPEN_INPUT, 1), 0);
  std::vector<std::string> fields;
  for (int guard = 0; rt_eof(1) == 0 && guard < 10; guard++) {
    std::string field;
    ASSERT_EQ(input_string(1, &field), 0);
    fields.push_back(field);
  }
  // The comma and each line end split fields, and no field is read past the Ctrl-Z.
  EXPECT_EQ(fields, (std::vector<std::string>{"1", "2", "3"}));
  close(1);
}

// In BINARY and RANDOM files a 26 is a byte like any other.
TEST_F(FilesTest, EofOfBinaryAndRandomFilesIgnoresCtrlZ) {
  write_file("z.bin", std::string("\x1a\x1a", 2));
  ASSERT_EQ(open("z.bin", OPEN_BINARY, 1), 0);
  // Two bytes of 26 count as data, so EOF is false on opening.
  EXPECT_EQ(rt_eof(1), 0);
  uint8_t byte = 0;
  rt_get(1, 0, &byte, 1, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(byte, 26);
  // One of the two bytes is still unread, so EOF stays false after the first GET.
  EXPECT_EQ(rt_eof(1), 0);
  close(1);
  // The same bytes are opened again in RANDOM mode to check it treats 26 as data too.
  ASSERT_EQ(open("z.bin", OPEN_RANDOM, 1, 0, 0, 1, 1), 0);
  EXPECT_EQ(rt_eof(1), 0);
  rt_get(1, 0, &byte, 1, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(byte, 26);
  EXPECT_EQ(rt_eof(1), 0);
  close(1);
}

TEST_F(FilesTest, LineInputAcrossTheReadAheadPieces) {
  // Lines that straddle the 64 KB pieces of the read-ahead, with a CR LF split between two.
  std::string content, first(65535, 'a');
  // The CR of the first line end is byte 65535, the last of the first piece, and its LF is the
  // first byte of the next piece. The 70000 'b's are longer than a whole piece.
  content = first + "\r\n" + std::string(70000, 'b') + "\n" + "end";
  write_file("big.txt", content);
  ASSERT_EQ(open("big.txt", OPEN_INPUT, 1), 0);
  std::string line;
  EXPECT_EQ(line_input(1, &line), 0);
  EXPECT_EQ(line, first);
  EXPECT_EQ(line_input(1, &line), 0);
  EXPECT_EQ(line, std::string(70000, 'b'));
  // "end" is still unread, so EOF is false even though no line end follows it.
  EXPECT_EQ(rt_eof(1), 0);
  EXPECT_EQ(line_input(1, &line), 0);
  EXPECT_EQ(line, "end");
  EXPECT_EQ(rt_eof(1), -1);
}

TEST_F(FilesTest, InputStringFields) {
  // The field layout is: unquoted text padded with spaces, a quoted field holding a comma with
  // stray text after its closing quote, a tab before "last", a line end after a quoted field, and
  // a trailing comma.
  write_file("f.txt", "  plain  ,\"quoted, with comma\" ignored,\tlast\r\n\"q2\"\r\nnext,");
  ASSERT_EQ(open("f.txt", OPEN_INPUT, 1), 0);
  const char *expected[] = {"plain", "quoted, with comma", "last", "q2", "next"};
  for (const char *e : expected) {
    std::string s;
    EXPECT_EQ(input_string(1, &s), 0);
    // Spaces and tabs around unquoted text are dropped. Text between a closing quote and the next
    // comma is discarded.
    EXPECT_EQ(s, e);
  }
  std::string s;
  // After the trailing comma only the end of the file remains, so the next field fails and leaves
  // the string empty.
  EXPECT_EQ(input_string(1, &s), ERR_INPUT_PAST_END);
  EXPECT_EQ(s, "");
}

TEST_F(FilesTest, InputNumberReadsFieldsAndChecksRanges) {
  // Each case writes the text alone to a file and reads one number into the given type.
  const struct {
    const char *text;
    int32_t type;
    double value;  // expected when error is 0
    int32_t error;
  } cases[] = {
      {"12", NUMBER_LONG, 12, 0},
      {"  -7.5", NUMBER_DOUBLE, -7.5, 0},
      {"1.5E3", NUMBER_DOUBLE, 1500, 0},
      {"2.5d-1", NUMBER_DOUBLE, 0.25, 0},
      {"&HFF", NUMBER_LONG, 255, 0},
      {"&h7fff", NUMBER_INTEGER, 32767, 0},
      {"&O777", NUMBER_LONG, 511, 0},
      {"-&H10", NUMBER_LONG, -16, 0},
      {"&HFFFFFFFFFFFFFFFF", NUMBER_INTEGER64, -1, 0},
      {"&HFFFFFFFFFFFFFFFFF", NUMBER_INTEGER64, 0, ERR_OVERFLOW},
      {"&O1777777777777777777777", NUMBER_UINTEGER64, 18446744073709551615.0, 0},
      {"&O2777777777777777777777", NUMBER_UINTEGER64, 0, ERR_OVERFLOW},
      {"1E309", NUMBER_DOUBLE, 0, ERR_OVERFLOW},
      {"1.7976931348623157E308", NUMBER_DOUBLE, 1.7976931348623157E308, 0},
      {"1.7976931348623158E308", NUMBER_DOUBLE, 0, ERR_OVERFLOW},
      {"1E-400", NUMBER_DOUBLE, 0, 0},
      {"0.000123", NUMBER_DOUBLE, 0.000123, 0},
      {"000000000000000000000000000042", NUMBER_LONG, 42, 0},
      {"1E1234567890123456789", NUMBER_DOUBLE, 0, ERR_OVERFLOW},
      {"40000", NUMBER_INTEGER, 0, ERR_OVERFLOW},
      {"32767", NUMBER_INTEGER, 32767, 0},
      {"-32768", NUMBER_INTEGER, -32768, 0},
      {"-1", NUMBER_UBYTE, 0, ERR_OVERFLOW},
      {"2.5", NUMBER_LONG, 2, 0},
      {"3.5", NUMBER_LONG, 4, 0},
      {"4E38", NUMBER_SINGLE, 0, ERR_OVERFLOW},
      {"3E38", NUMBER_SINGLE, double(3E38f), 0},
      {"  ,x", NUMBER_LONG, 0, 0},
      {"abc", NUMBER_LONG, 0, 0},
      {"", NUMBER_LONG, 0, ERR_INPUT_PAST_END},
      {"   ", NUMBER_LONG, 0, ERR_INPUT_PAST_END},
  };
  for (const auto &c : cases) {
    write_file("n.txt", c.text);
    ASSERT_EQ(open("n.txt", OPEN_INPUT, 1), 0);
    // The union is wide enough for every target type, so one variable serves all the cases.
    union {
      int8_t b;
      uint8_t ub;
      int16_t i;
      int32_t l;
      int64_t q;
      uint64_t uq;
      float s;
      double d;
    } v;
    // The 0x55 pattern in all eight bytes lets a failed read be shown to write nothing to the
    // target.
    v.uq = 0x5555555555555555ull;
    rt_input_file_number(1, &v, c.type);
    EXPECT_EQ(take_error(), c.error) << c.text;
    if (c.error == 0) {
      // The value is read back through the member that matches the requested type, then widened to
      // double for comparison.
      double got = c.type == NUMBER_LONG         ? v.l
                   : c.type == NUMBER_INTEGER    ? v.i
                   : c.type == NUMBER_INTEGER64  ? double(v.q)
                   : c.type == NUMBER_UINTEGER64 ? double(v.uq)
                   : c.type == NUMBER_SINGLE     ? v.s
                   : c.type == NUMBER_UBYTE      ? v.ub
                                                 : v.d;
      EXPECT_DOUBLE_EQ(got, c.value) << c.text;
    } else {
      EXPECT_EQ(v.uq, 0x5555555555555555ull) << c.text << ": the target stays unchanged";
    }
    close(1);
  }
}

// Per the expected values, "12abc" yields 12 and drops the rest up to the comma. Spaces, commas,
// CR LF and LF CR all separate numbers.
TEST_F(FilesTest, InputNumberSeparators) {
  write_file("s.txt", "12abc,5  ,  7 8\r\n9\n\r10 , 11");
  ASSERT_EQ(open("s.txt", OPEN_INPUT, 1), 0);
  for (int32_t expected : {12, 5, 7, 8, 9, 10, 11}) {
    int32_t v = -1;
    rt_input_file_number(1, &v, NUMBER_LONG);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(v, expected);
  }
  int32_t v = -1;
  rt_input_file_number(1, &v, NUMBER_LONG);
  // After 11 nothing remains, so an eighth read fails.
  EXPECT_EQ(take_error(), ERR_INPUT_PAST_END);
}

TEST_F(FilesTest, InputCharsFromFiles) {
  write_file("c.bin", "hello world");
  ASSERT_EQ(open("c.bin", OPEN_INPUT, 1), 0);
  std::string s;
  EXPECT_EQ(input_chars(5, 1, &s), 0);
  EXPECT_EQ(s, "hello");
  // In INPUT mode, asking for 100 characters when only 6 remain is an error rather than a short
  // string.
  EXPECT_EQ(input_chars(100, 1, &s), ERR_INPUT_PAST_END);
  close(1);

  ASSERT_EQ(open("c.bin", OPEN_BINARY, 1), 0);
  EXPECT_EQ(input_chars(6, 1, &s), 0);
  EXPECT_EQ(s, "hello ");
  // BINARY: as much as there is, and room only for that (a count of 2 GB costs nothing).
  EXPECT_EQ(input_chars(2147483647, 1, &s), 0);
  EXPECT_EQ(s, "world");
  EXPECT_EQ(rt_eof(1), -1);
  // A negative count is rejected with the file-number error.
  EXPECT_EQ(input_chars(-1, 1, &s), ERR_BAD_FILE_NAME_OR_NUMBER);
  close(1);

  ASSERT_EQ(open("o.txt", OPEN_OUTPUT, 2), 0);
  // OUTPUT and RANDOM opens give past-end rather than bad file mode.
  EXPECT_EQ(input_chars(1, 2, &s), ERR_INPUT_PAST_END);
  ASSERT_EQ(open("r.dat", OPEN_RANDOM, 3), 0);
  EXPECT_EQ(input_chars(1, 3, &s), ERR_INPUT_PAST_END);
}

TEST_F(FilesTest, SequentialInputNeedsAnInputFile) {
  ASSERT_EQ(open("o.txt", OPEN_OUTPUT, 1), 0);
  std::string s;
  EXPECT_EQ(line_input(1, &s), ERR_BAD_FILE_MODE);
  EXPECT_EQ(s, "unchanged");
  EXPECT_EQ(input_string(1, &s), ERR_BAD_FILE_MODE);
  // File number 9 was never opened.
  EXPECT_EQ(line_input(9, &s), ERR_BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(FilesTest, LocOfSequentialFilesCountsBlocks) {
  ASSERT_EQ(open("o.txt", OPEN_OUTPUT, 1), 0);
  EXPECT_EQ(rt_loc(1), 1);
  // After 127 bytes LOC is still 1; after 129 bytes it moves to 2.
  print(1, std::string(127, 'x'), false);
  EXPECT_EQ(rt_loc(1), 1);
  print(1, "yy", false);  // position 129
  EXPECT_EQ(rt_loc(1), 2);
  EXPECT_EQ(rt_lof(1), 129) << "LOF counts what is held back";
  // SEEK gives the next byte's 1-based position: 129 written bytes plus 1.
  EXPECT_EQ(rt_seek_pos(1), 130);
}

}  // namespace

namespace {

TEST_F(FilesTest, InputCharsFromTheKeyboard) {
  keyboard_reset();
  keyboard_startup();
  // F1 is sent as the extended code 0x3B00, between 'b' and 'c'.
  for (KeyCode k : {KeyCode('a'), KeyCode('b'), KeyCode(0x3B00) /* F1 */, KeyCode('c')}) {
    key_press_event(k);
    key_release_event(k);
  }
  uint32_t m = bstr_temp_mark();
  BasicString *r = rt_input_chars(4, 0, 0);
  EXPECT_EQ(text_of(r), std::string("ab\0c", 4)) << "an extended key gives only its 0 byte";
  bstr_free_temporaries(m, 0);
  EXPECT_EQ(take_error(), 0);
  // The reset clears keyboard state so later tests do not inherit it.
  keyboard_reset();
}

}  // namespace
