// The parser: statement structure, the source line and BASIC text of each statement, and
// errors that name what is wrong without stopping the run.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

using tarn::StmtKind;

std::unique_ptr<tarn::Program> parse_only(const std::string &text, tarn::Diagnostics &d,
                                          tarn::SourceFile &f) {
  f.name = "p.bas";
  f.text = text;
  tarn::source_index_lines(f);
  d.file = &f;
  auto tokens = tarn::lex(f, d);
  return tarn::parse(f, tokens, d);
}

TEST(TarnParser, StatementsKeepLineAndText) {
  tarn::SourceFile f;
  tarn::Diagnostics d;
  auto p = parse_only("CLS\n  PRINT \"a\";  x : y = 2 ' note\n", d, f);
  ASSERT_TRUE(d.list.empty());
  const auto &b = p->main.body;
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0]->kind, StmtKind::Call);
  EXPECT_EQ(b[1]->kind, StmtKind::Print);
  EXPECT_EQ(b[1]->line, 2);
  EXPECT_EQ(b[1]->column, 3);
  EXPECT_EQ(b[1]->basic, "PRINT \"a\";  x");
  EXPECT_EQ(b[2]->kind, StmtKind::Assign);
  EXPECT_EQ(b[2]->basic, "y = 2");
}

TEST(TarnParser, BlocksNest) {
  tarn::SourceFile f;
  tarn::Diagnostics d;
  auto p = parse_only(
      "IF a THEN PRINT 1 ELSE PRINT 2\n"
      "IF b THEN\n PRINT 3\nELSEIF c THEN\n PRINT 4\nELSE\n PRINT 5\nEND IF\n"
      "FOR i = 1 TO 2\nFOR j = 1 TO 2\nPRINT i\nNEXT j, i\n"
      "DO\nLOOP UNTIL x\n"
      "SELECT CASE k\nCASE 1, 2 TO 3, IS > 9\nCASE ELSE\nEND SELECT\n",
      d, f);
  ASSERT_TRUE(d.list.empty()) << d.list[0].message;
  const auto &b = p->main.body;
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0]->branches.size(), 2u);  // single-line IF with ELSE
  EXPECT_EQ(b[1]->branches.size(), 3u);  // IF, ELSEIF, ELSE
  EXPECT_EQ(b[1]->end_line, 8);
  ASSERT_EQ(b[2]->kind, StmtKind::For);  // NEXT j, i closes both loops
  ASSERT_EQ(b[2]->body.size(), 1u);
  EXPECT_EQ(b[2]->body[0]->kind, StmtKind::For);
  EXPECT_EQ(b[3]->flags, 4);  // UNTIL at the bottom
  ASSERT_EQ(b[4]->branches.size(), 2u);
  EXPECT_EQ(b[4]->branches[0].tests.size(), 3u);
  EXPECT_EQ(b[4]->branches[0].tests[1].kind, 1);  // 2 TO 3
  EXPECT_EQ(b[4]->branches[0].tests[2].op, ">");
}

TEST(TarnParser, LineNumbersLabelsAndRoutines) {
  tarn::SourceFile f;
  tarn::Diagnostics d;
  auto p = parse_only(
      "10 PRINT 1\nstart: GOTO 10\nSUB s (a, b$)\nEND SUB\nFUNCTION f% (x)\nf% = x\nEND FUNCTION\n",
      d, f);
  ASSERT_TRUE(d.list.empty()) << d.list[0].message;
  const auto &b = p->main.body;
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0]->kind, StmtKind::Label);
  EXPECT_EQ(b[0]->name, "10");
  EXPECT_EQ(b[1]->basic_line, 10);  // ERL of the statement
  EXPECT_EQ(b[2]->name, "START");
  EXPECT_EQ(b[3]->name, "10");
  ASSERT_EQ(p->routines.size(), 2u);
  EXPECT_EQ(p->routines[0]->params.size(), 2u);
  EXPECT_TRUE(p->routines[1]->is_function);
  EXPECT_EQ(p->routines[1]->type, tarn::Type::Integer);
}

TEST(TarnParser, DataItems) {
  tarn::SourceFile f;
  tarn::Diagnostics d;
  auto p = parse_only("DATA 1, \"a, b\" ,  c d , , 2.5\nDATA x\n", d, f);
  ASSERT_TRUE(d.list.empty());
  const std::vector<std::string> want = {"1", "a, b", "c d", "", "2.5", "x"};
  EXPECT_EQ(p->data, want);
}

struct ErrorCase {
  const char *source;
  const char *first_error;  // "LINE:COL: message"
};

TEST(TarnParser, ErrorsNameTheProblem) {
  const ErrorCase cases[] = {
      {"IF x THEN\nPRINT 1\n", "1:1: IF without END IF"},
      {"FOR i = 1 TO 3\nPRINT i\n", "1:1: FOR without NEXT"},
      {"PRINT 1\nNEXT\n", "2:1: NEXT without its block"},
      {"DO\nPRINT\n", "1:1: DO without LOOP"},
      {"x = (1 + 2\n", "1:11: expected ')'"},
      {"x = 1 +\n", "1:8: expected an expression"},
      {"x = 1 2\n", "1:7: expected the end of the statement, found '2'"},
      {"BEEP\n", "1:1: BEEP is not built yet in tarn"},
      {"SOUND 440, 2\n", "1:1: SOUND is not built yet in tarn"},
      {"BLOAD \"f\"\n", "1:1: BLOAD is not built yet in tarn"},
      {"ON TIMER(1) GOSUB t\n", "1:4: ON TIMER is not built yet in tarn"},
      {"END IF\n", "1:1: END IF without its block"},
      {"EXIT WHILE\n", "1:6: expected DO, FOR, SUB or FUNCTION after EXIT"},
  };
  for (const ErrorCase &c : cases) {
    auto t = translate_text(c.source);
    EXPECT_FALSE(t->program) << c.source;
    std::string errors = t->errors();
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.first_error) << c.source;
  }
}

TEST(TarnParser, DeepNestingIsAnErrorNotACrash) {
  std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n";
  auto t = translate_text(deep);
  EXPECT_FALSE(t->program);
  EXPECT_NE(t->errors().find("expression nested too deeply"), std::string::npos);

  std::string blocks;
  for (int i = 0; i < 5000; ++i) blocks += "DO\n";
  auto b = translate_text(blocks);
  EXPECT_FALSE(b->program);
  EXPECT_NE(b->errors().find("blocks nested too deeply"), std::string::npos);
}

TEST(TarnParser, EveryErrorOfARunIsReported) {
  auto t = translate_text("PRINT (\nx = \nGOSUB\nPRINT \"fine\"\nBEEP\n");
  EXPECT_EQ(t->errors(),
            "1:8: expected an expression\n"
            "2:5: expected an expression\n"
            "3:6: expected a line number or a label\n"
            "5:1: BEEP is not built yet in tarn\n");
}

}  // namespace
