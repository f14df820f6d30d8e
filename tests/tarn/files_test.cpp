// The file statements through the passes: how the parser lays out OPEN, CLOSE, PRINT #,
// WRITE, INPUT #, GET, PUT, FIELD and SEEK, the errors that name what is wrong, and the
// runtime calls the emitter makes of them.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

using tarn::StmtKind;

// Checks only that the fragment appears somewhere in the emitted C++, so the code around it can
// change without breaking a row.
bool has(const std::string &cpp, const std::string &piece) {
  return cpp.find(piece) != std::string::npos;
}

// One expected parse for a statement that must come out as exactly one statement in the program's
// main body.
struct LayoutCase {
  const char *source;
  StmtKind kind;
  const char *name;
  const char *operands;  // one letter per operand: e an expression, - left out
  // Compared only for File statements; for OPEN the mode sits in the low bits, access is shifted
  // left by 4 and lock by 8, and for PRINT # USING it is 1.
  int flags;
};

TEST(TarnFiles, ParserLaysOutEachForm) {
  // OPEN mode codes as the parser stores them; OUTPUT is 4, as the rt_open rows below show. For
  // example, RANDOM ACCESS READ WRITE LOCK WRITE gives 1 | 1 << 4 | 4 << 8 = 1 + 16 + 1024 = 1041.
  const int RANDOM = 1, BINARY = 2, INPUT = 3, APPEND = 5;
  // OPEN without FOR stores RANDOM. GET #1 keeps two empty slots, for the record and the variable.
  // WRITE without # holds an empty first slot where the file number would go. NAME parses as a
  // Call rather than a File statement. SEEK( in an expression leaves an Assign with an empty name.
  const LayoutCase cases[] = {
      {"OPEN \"f\" FOR INPUT AS #1", StmtKind::File, "OPEN", "ee-", INPUT},
      {"OPEN f$ AS 2 LEN = 64", StmtKind::File, "OPEN", "eee", RANDOM},
      {"OPEN f$ FOR RANDOM ACCESS READ WRITE LOCK WRITE AS 2 LEN = 64", StmtKind::File, "OPEN",
       "eee", RANDOM | 1 << 4 | 4 << 8},
      {"OPEN f$ FOR BINARY ACCESS WRITE SHARED AS #n", StmtKind::File, "OPEN", "ee-",
       BINARY | 3 << 4 | 1 << 8},
      {"OPEN f$ FOR APPEND LOCK READ AS 1", StmtKind::File, "OPEN", "ee-", APPEND | 3 << 8},
      {"OPEN f$ FOR INPUT ACCESS READ LOCK READ WRITE AS 1", StmtKind::File, "OPEN", "ee-",
       INPUT | 2 << 4 | 2 << 8},
      {"OPEN \"O\", #1, \"f\", 20", StmtKind::File, "OPEN LEGACY", "eeee", 0},
      {"OPEN m$, 1, f$", StmtKind::File, "OPEN LEGACY", "eee-", 0},
      {"CLOSE", StmtKind::File, "CLOSE", "", 0},
      {"CLOSE #1, 2, #n + 1", StmtKind::File, "CLOSE", "eee", 0},
      {"PRINT #1,", StmtKind::File, "PRINT #", "e", 0},
      {"PRINT #1, a; , b", StmtKind::File, "PRINT #", "ee-e", 0},
      {"PRINT #1, USING \"##\"; 1; 2;", StmtKind::File, "PRINT # USING", "eeee", 1},
      {"WRITE #2, a$, 1", StmtKind::File, "WRITE #", "eee", 0},
      {"WRITE", StmtKind::File, "WRITE", "-", 0},
      {"WRITE 1, \"a\"", StmtKind::File, "WRITE", "-ee", 0},
      {"INPUT #f, a, b$", StmtKind::File, "INPUT #", "eee", 0},
      {"LINE INPUT #1, l$", StmtKind::File, "LINE INPUT #", "ee", 0},
      {"GET #1", StmtKind::File, "GET #", "e--", 0},
      {"GET #1, , r", StmtKind::File, "GET #", "e-e", 0},
      {"PUT 1, 5", StmtKind::File, "PUT #", "ee-", 0},
      {"PUT #1, 5, x%", StmtKind::File, "PUT #", "eee", 0},
      {"FIELD #1, 8 AS a$, 4 AS b$", StmtKind::File, "FIELD #", "eeeee", 0},
      {"SEEK #1, 10", StmtKind::File, "SEEK #", "ee", 0},
      {"SEEK 1, p + 1", StmtKind::File, "SEEK #", "ee", 0},
      {"NAME \"a\" AS \"b\"", StmtKind::Call, "NAME", "ee", 0},
      {"LOCK #1", StmtKind::File, "LOCK #", "e--", 0},
      {"LOCK 1, 4", StmtKind::File, "LOCK #", "ee-", 0},
      {"UNLOCK #1, 2 TO 5", StmtKind::File, "UNLOCK #", "eee", 0},
      {"UNLOCK #1, TO 5", StmtKind::File, "UNLOCK #", "e-e", 0},
      {"x = SEEK(1) + LOF(1)", StmtKind::Assign, "", "ee", 0},
  };
  // Each row becomes a one-line program. The newline ends that line.
  for (const LayoutCase &c : cases) {
    auto t = translate_text(std::string(c.source) + "\n");
    // Stops at the first row that fails to translate and prints its source with the errors, since
    // the checks below would dereference a null program.
    ASSERT_TRUE(t->program) << c.source << "\n" << t->errors();
    ASSERT_EQ(t->program->main.body.size(), 1u) << c.source;
    const tarn::Stmt &s = *t->program->main.body[0];
    EXPECT_EQ(s.kind, c.kind) << c.source;
    EXPECT_EQ(s.name, c.name) << c.source;
    std::string operands;
    // A null expression stands for a left-out operand and shows as '-'. That keeps every operand
    // at its position, so "a; , b" gives "ee-e": the file number, a, an empty item and b.
    for (auto &e : s.exprs) operands += e ? 'e' : '-';
    EXPECT_EQ(operands, c.operands) << c.source;
    // Call and Assign rows carry 0 in flags, which is never compared.
    if (c.kind == StmtKind::File) {
      EXPECT_EQ(s.flags, c.flags) << c.source;
    }
    // The statement keeps its own source text, without the newline that was added.
    EXPECT_EQ(s.basic, c.source);
  }
}

// Every ';' and ',' is kept in order, including the trailing ';'. The empty item between "; ,"
// adds no separator of its own.
TEST(TarnFiles, PrintFileKeepsPrintSeparators) {
  auto t = translate_text("PRINT #1, a; , b;\n");
  ASSERT_TRUE(t->program) << t->errors();
  const tarn::Stmt &s = *t->program->main.body[0];
  const std::vector<std::string> seps = {";", ",", ";"};
  EXPECT_EQ(s.seps, seps);
}

// The operand list ends at ELSE, even where no comma follows the file number. "PRINT #1 ELSE"
// parses here, while "PRINT #1 \"a\"" is an error in the test below.
TEST(TarnFiles, OperandsEndAtElse) {
  auto t = translate_text(
      "IF a THEN CLOSE ELSE CLOSE 1\n"
      "IF a THEN WRITE ELSE PRINT #1,\n"
      "IF a THEN PRINT #1 ELSE WRITE #1\n");
  ASSERT_TRUE(t->program) << t->errors();
  const auto &b = t->program->main.body;
  ASSERT_EQ(b.size(), 3u);
  const char *const names[3][2] = {
      {"CLOSE", "CLOSE"}, {"WRITE", "PRINT #"}, {"PRINT #", "WRITE #"}};
  // "PRINT #1" and "PRINT #1," both keep one operand, the file number. The bare WRITE keeps one
  // empty slot, as in the layout rows.
  const size_t operands[3][2] = {{0, 1}, {1, 1}, {1, 1}};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(b[i]->branches.size(), 2u) << i;
    for (size_t k = 0; k < 2; ++k) {
      ASSERT_EQ(b[i]->branches[k].body.size(), 1u) << i;
      EXPECT_EQ(b[i]->branches[k].body[0]->name, names[i][k]);
      EXPECT_EQ(b[i]->branches[k].body[0]->exprs.size(), operands[i][k]) << i << " " << k;
    }
  }
}

struct ErrorCase {
  const char *source;
  const char *first_error;  // "LINE:COL: message"
};

TEST(TarnFiles, ErrorsNameTheProblem) {
  // Columns count from 1 and point at the offending token. In the first row, R of READING is
  // character 14: OPEN takes 1–4, a space 5, "f" 6–8, a space 9, FOR 10–12 and a space 13.
  const ErrorCase cases[] = {
      {"OPEN \"f\" FOR READING AS 1\n",
       "1:14: expected INPUT, OUTPUT, APPEND, RANDOM or BINARY after FOR"},
      {"OPEN \"f\" FOR INPUT 1\n", "1:20: expected AS"},
      {"OPEN \"f\" FOR INPUT ACCESS ALL AS 1\n",
       "1:27: expected READ, WRITE or READ WRITE after ACCESS"},
      {"OPEN \"f\" FOR INPUT LOCK AS 1\n", "1:25: expected READ, WRITE or READ WRITE after LOCK"},
      {"OPEN \"f\" FOR INPUT AS 1 LEN 5\n", "1:29: expected '='"},
      {"OPEN 1 FOR INPUT AS 1\n", "1:6: type mismatch: OPEN needs a file name"},
      {"OPEN 1, 1, \"f\"\n", "1:6: type mismatch: OPEN needs a mode string"},
      {"OPEN \"f\" FOR INPUT AS #\"1\"\n", "1:24: type mismatch: a file number must be a number"},
      {"PRINT #\"a\", 1\n", "1:8: type mismatch: a file number must be a number"},
      {"PRINT #1 \"a\"\n", "1:10: expected ','"},
      {"PRINT #1, USING 5; 1\n", "1:17: type mismatch: PRINT USING needs a format string"},
      {"LINE INPUT #1, a\n", "1:16: type mismatch: LINE INPUT # needs a string variable"},
      {"INPUT #1, 3\n", "1:11: INPUT # needs a variable here"},
      {"INPUT #1\n", "1:9: expected ','"},
      {"GET #1, 1, \"x\"\n", "1:12: GET needs a variable here"},
      {"PUT #1, \"1\", x\n", "1:9: type mismatch: a record number must be a number"},
      {"FIELD #1, 4 AS a\n", "1:16: type mismatch: FIELD needs a variable-length string variable"},
      {"FIELD #1, 4 a$\n", "1:13: expected AS"},
      {"SEEK #1\n", "1:8: expected ','"},
      {"LOCK #1,\n", "1:9: expected a record or TO"},
      {"UNLOCK #1, 1 TO \"a\"\n", "1:17: type mismatch: a record number must be a number"},
      {"NAME \"a\" \"b\"\n", "1:10: expected AS"},
      {"KILL 1\n", "1:6: type mismatch: argument type"},
      {"CLOSE #a$\n", "1:8: type mismatch: a file number must be a number"},
      {"x = EOF(\"a\")\n", "1:5: wrong arguments for EOF"},
      {"x = LEN(3)\n", "1:5: wrong arguments for LEN"},
      {"CONST k = 2\nx = LEN(k)\n", "2:5: wrong arguments for LEN"},
      {"GET (0, 0)-(9, 9), a\n", "1:20: GET needs a numeric array"},
      {"PUT STEP(0, 0), a\n", "1:17: PUT needs a numeric array"},
      {"DIM r AS T\nTYPE T\n a AS INTEGER\nEND TYPE\nWRITE #1, r\n",
       "5:11: type mismatch: WRITE cannot show a TYPE variable"},
  };
  // The program must be null. Only the first diagnostic is compared; when there is no '\n', find
  // returns npos and substr takes the whole string.
  for (const ErrorCase &c : cases) {
    auto t = translate_text(c.source);
    EXPECT_FALSE(t->program) << c.source;
    std::string errors = t->errors();
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.first_error) << c.source;
  }
}

// The file number expression n% + 1 is emitted once, into a const tarn_file, and every item then
// uses that local. A number is turned into a string by rt_str_integer before print_file_number. A
// trailing ',' becomes print_file_next_zone. The comma straight after "#1" is not an item
// separator, so the second statement only ends the line.
TEST(TarnFiles, FileNumberIsEvaluatedOnceAndPrintItemsGoToTheFile) {
  auto t = translate_text("PRINT #n% + 1, \"a\"; 2, \nPRINT #1,\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp,
                  "{ const int32_t tarn_file = int32_t(tarn_add16((*v_n_int), int16_t(1))); "
                  "print_file_item(tarn_file, LIT(\"a\")); print_file_number(tarn_file, "
                  "rt_str_integer(int16_t(2))); print_file_next_zone(tarn_file); }"));
  EXPECT_TRUE(has(cpp,
                  "{ const int32_t tarn_file = int32_t(int16_t(1)); "
                  "print_file_end_line(tarn_file); }"));
}

TEST(TarnFiles, EmitterCallsTheRuntime) {
  // Pairs a statement with a fragment its emitted C++ must contain.
  struct Case {
    const char *source;
    const char *code;
  };
  // rt_open's last argument is 1 only when LEN is given. A bare CLOSE, and RESET, pass (0, 0),
  // while each listed file number gets its own call with 1. A left-out GET/PUT record passes 0.
  // The LOCK/UNLOCK last argument adds 1 for a first record and 2 for TO, so "2 TO 4" gives 3.
  // WRITE without # uses file 0, and its second argument says whether a file was named. LEN of a
  // fixed-length field goes through rt_len, while other LEN calls use sizeof. INPUT$ passes 0, 0
  // when no file is given. Only the last of the four KILL/MKDIR/CHDIR/RMDIR statements is checked.
  const Case cases[] = {
      {"OPEN \"f\" FOR INPUT ACCESS READ AS #1 LEN = 128",
       "rt_open(LIT(\"f\"), 3, 2, 0, int32_t(int16_t(1)), int64_t(int16_t(128)), 1)"},
      {"OPEN \"f\" FOR OUTPUT LOCK WRITE AS 2",
       "rt_open(LIT(\"f\"), 4, 0, 4, int32_t(int16_t(2)), 0, 0)"},
      {"OPEN \"O\", #2, \"g\"",
       "rt_open_legacy(LIT(\"O\"), int32_t(int16_t(2)), LIT(\"g\"), 0, 0)"},
      {"CLOSE", "rt_close(0, 0)"},
      {"CLOSE 1, #2", "rt_close(int32_t(int16_t(1)), 1); rt_close(int32_t(int16_t(2)), 1)"},
      {"GET #1, 2.5, r",
       "rt_get(tarn_file, tarn_position(double(2.5f)), &(*v_r), "
       "int64_t(sizeof((*v_r))), 1)"},
      {"PUT #1, , r.tag", "rt_put(tarn_file, 0, (*v_r).f_tag, 8, 0)"},
      {"GET #1, , s$", "rt_get_string(tarn_file, 0, v_s_str, 0)"},
      {"PUT #1, 2&, x%",
       "rt_put(tarn_file, int64_t(int32_t(2)), &(*v_x_int), "
       "int64_t(sizeof((*v_x_int))), 1)"},
      {"GET 1", "rt_get_record(tarn_file, 0, 0)"},
      {"PUT 1, 7", "rt_put_record(tarn_file, int64_t(int16_t(7)), 1)"},
      {"INPUT #1, a%, b&, c!, d#, e$, r.tag",
       "rt_input_file_number(tarn_file, &(*v_a_int), NUMBER_INTEGER); "
       "rt_input_file_number(tarn_file, &(*v_b_lng), NUMBER_LONG); "
       "rt_input_file_number(tarn_file, &(*v_c_sng), NUMBER_SINGLE); "
       "rt_input_file_number(tarn_file, &(*v_d_dbl), NUMBER_DOUBLE); "
       "rt_input_file_string(tarn_file, v_e_str); "
       "rt_input_file_string(tarn_file, bstr_new_fixed((*v_r).f_tag, 8, 1))"},
      {"LINE INPUT #3, e$", "rt_line_input_file(tarn_file, v_e_str)"},
      {"WRITE #1, \"a\", 2",
       "tarn_write_string(tarn_file, 1, LIT(\"a\"), 0); "
       "tarn_write_number(tarn_file, 1, rt_str_integer(int16_t(2)), 1)"},
      {"WRITE 1.5",
       "{ const int32_t tarn_file = 0; tarn_write_number(tarn_file, 0, "
       "rt_str_single(1.5f), 1); }"},
      {"WRITE", "tarn_write_end(tarn_file, 0)"},
      {"PRINT #1, USING \"#\"; 5;",
       "rt_print_using_int64(u.format, int16_t(5), u.position, u.output); "
       "print_using_file_end(&u, tarn_file, 0)"},
      {"FIELD #1, 8 AS a$, 4 AS b$",
       "rt_field_begin(tarn_file); rt_field(v_a_str, int64_t(int16_t(8))); "
       "rt_field(v_b_str, int64_t(int16_t(4)))"},
      {"SEEK #1, 10", "rt_seek(tarn_file, int64_t(int16_t(10)))"},
      {"LOCK #1", "rt_lock(tarn_file, 0, 0, 0)"},
      {"LOCK #1, 3", "rt_lock(tarn_file, int64_t(int16_t(3)), 0, 1)"},
      {"UNLOCK #1, TO 4", "rt_unlock(tarn_file, 0, int64_t(int16_t(4)), 2)"},
      {"UNLOCK #1, 2 TO 4", "rt_unlock(tarn_file, int64_t(int16_t(2)), int64_t(int16_t(4)), 3)"},
      {"RESET", "rt_close(0, 0)"},
      {"x = SEEK(1) + LOF(1) + LOC(1) + EOF(1) + FREEFILE",
       "tarn_add32(tarn_add32(tarn_add32(tarn_add32(int32_t(rt_seek_pos(int16_t(1))), "
       "int32_t(rt_lof(int16_t(1)))), int32_t(rt_loc(int16_t(1)))), "
       "int32_t(int16_t(rt_eof(int16_t(1))))), int32_t(int16_t(rt_freefile())))"},
      {"x = LEN(r) + LEN(x%) + LEN(r.n) + LEN(r.tag)",
       "tarn_add32(tarn_add32(tarn_add32(int32_t(sizeof((*v_r))), int32_t(sizeof((*v_x_int)))), "
       "int32_t(sizeof((*v_r).f_n))), rt_len(bstr_new_fixed((*v_r).f_tag, 8, 1)))"},
      {"a$ = INPUT$(3, #2) + INPUT$(1)",
       "bstr_add(rt_input_chars(int16_t(3), int16_t(2), 1), rt_input_chars(int16_t(1), 0, 0))"},
      {"FILES", "rt_files(blank_string, 0)"},
      {"FILES \"*.bas\"", "rt_files(LIT(\"*.bas\"), 1)"},
      {"NAME \"a\" AS \"b\"", "rt_name(LIT(\"a\"), LIT(\"b\"))"},
      {"KILL \"a\": MKDIR \"d\": CHDIR \"d\": RMDIR \"e\"", "rt_rmdir(LIT(\"e\"))"},
  };
  for (const Case &c : cases) {
    auto t = translate_text(std::string("TYPE T\n tag AS STRING * 8\n n AS LONG\nEND TYPE\n") +
                            "DIM r AS T\n" + c.source + "\n");
    ASSERT_TRUE(t->program) << c.source << "\n" << t->errors();
    std::string cpp = t->cpp();
    // On failure, prints up to 600 characters of the C++ starting at the line-6 statement.
    EXPECT_TRUE(has(cpp, c.code)) << c.source << "\n" << cpp.substr(cpp.find("STATEMENT(6"), 600);
  }
}

}  // namespace
