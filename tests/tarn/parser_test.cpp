// The parser: statement structure, the source line and BASIC text of each statement, and
// errors that name what is wrong without stopping the run.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

using tarn::StmtKind;

// Runs only the lexer and the parser, so the tests see the statement tree before any name or type
// checking. The caller owns f and d because d.file keeps a pointer to f, so f must outlive every
// read of d.
std::unique_ptr<tarn::Program> parse_only(const std::string &text, tarn::Diagnostics &d,
                                          tarn::SourceFile &f) {
  f.name = "p.bas";
  f.text = text;
  tarn::source_index_lines(f);
  d.file = &f;
  auto tokens = tarn::lex(f, d);
  // Errors from lexing and from parsing both land in d.list, which is what the tests check.
  return tarn::parse(f, tokens, d);
}

// The line starts with two spaces, so PRINT sits at 1-based column 3. The colon splits the line
// into two statements, and the trailing ' comment adds none, which gives three in all together
// with CLS.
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
  // The statement text keeps its inner spacing ("  x") but stops before the separator, so the
  // space before ':' is dropped.
  EXPECT_EQ(b[1]->basic, "PRINT \"a\";  x");
  EXPECT_EQ(b[2]->kind, StmtKind::Assign);
  // The text of the assignment ends before the apostrophe comment and its leading space.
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
  // gtest evaluates the streamed message only when the assertion fails, which means the list then
  // has at least one entry to index.
  ASSERT_TRUE(d.list.empty()) << d.list[0].message;
  const auto &b = p->main.body;
  // The five top-level statements are the single-line IF, the block IF, the outer FOR, the DO and
  // the SELECT CASE; the inner FOR sits in the outer one's body.
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0]->branches.size(), 2u);  // single-line IF with ELSE
  EXPECT_EQ(b[1]->branches.size(), 3u);  // IF, ELSEIF, ELSE
  // Counting the source lines: 1 is the single-line IF, 2 to 7 are IF b, PRINT 3, ELSEIF, PRINT 4,
  // ELSE and PRINT 5, and 8 is END IF.
  EXPECT_EQ(b[1]->end_line, 8);
  ASSERT_EQ(b[2]->kind, StmtKind::For);  // NEXT j, i closes both loops
  ASSERT_EQ(b[2]->body.size(), 1u);
  EXPECT_EQ(b[2]->body[0]->kind, StmtKind::For);
  EXPECT_EQ(b[3]->flags, 4);  // UNTIL at the bottom
  ASSERT_EQ(b[4]->branches.size(), 2u);
  // The three tests are "1", "2 TO 3" and "IS > 9". A range is told apart by kind, and an IS test
  // keeps its operator in op.
  EXPECT_EQ(b[4]->branches[0].tests.size(), 3u);
  EXPECT_EQ(b[4]->branches[0].tests[1].kind, 1);  // 2 TO 3
  EXPECT_EQ(b[4]->branches[0].tests[2].op, ">");
}

// "10 PRINT 1" yields a Label statement named "10" followed by the PRINT, and "start:" yields a
// Label whose name is upper-cased. SUB and FUNCTION go to p->routines, not to the main body, which
// leaves four statements.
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
  // b[3] is the GOTO, whose name holds its target.
  EXPECT_EQ(b[3]->name, "10");
  ASSERT_EQ(p->routines.size(), 2u);
  EXPECT_EQ(p->routines[0]->params.size(), 2u);
  EXPECT_TRUE(p->routines[1]->is_function);
  // The % suffix on the FUNCTION name sets its result type.
  EXPECT_EQ(p->routines[1]->type, tarn::Type::Integer);
}

TEST(TarnParser, DataItems) {
  tarn::SourceFile f;
  tarn::Diagnostics d;
  // Quotes keep the comma inside "a, b" and are removed. Unquoted items lose their surrounding
  // spaces but keep inner ones ("c d"). Two adjacent commas give an empty item. Items of every
  // DATA line join one list in source order.
  auto p = parse_only("DATA 1, \"a, b\" ,  c d , , 2.5\nDATA x\n", d, f);
  ASSERT_TRUE(d.list.empty());
  const std::vector<std::string> want = {"1", "a, b", "c d", "", "2.5", "x"};
  EXPECT_EQ(p->data, want);
}

// Graphics statements keep their operands in fixed slots ('x' given, '.' left out) and the
// coordinate keywords in flags, as parser.cpp lays them out.
TEST(TarnParser, GraphicsStatementSlots) {
  struct Case {
    const char *source;
    const char *name;
    // One character per entry of Stmt::exprs, matching the loop below.
    const char *slots;
    int flags;
  };
  // LINE has six slots, the first four being the two points, so "LINE -(3, 4)" leaves the first
  // two empty. Places skipped with commas stay empty slots, as in the two skipped CIRCLE arguments
  // before .5. B and BF take no slot.
  const Case cases[] = {
      {"PSET (1, 2)", "PSET", "xx.", 0},
      {"PRESET STEP(1, 2), 3", "PRESET", "xxx", 1},
      {"LINE -(3, 4)", "LINE", "..xx..", 0},
      {"LINE -STEP(3, 4), 1", "LINE", "..xxx.", 2},
      {"LINE (1, 2)-STEP(3, 4), , BF", "LINE", "xxxx..", 1 | 2 | 512},
      {"LINE STEP(1, 2)-(3, 4), 5, , &HFF00", "LINE", "xxxxxx", 1 | 4},
      {"LINE (1, 2)-(3, 4), , B, 7", "LINE", "xxxx.x", 1 | 256},
      // B in the colour place is a variable; only the third place holds B or BF.
      {"LINE (1, 2)-(3, 4), b", "LINE", "xxxxx.", 1},
      {"CIRCLE STEP(1, 2), 3, , , 4", "CIRCLE", "xxx..x.", 1},
      {"CIRCLE (1, 2), 3, 4, , , .5", "CIRCLE", "xxxx..x", 0},
      {"PAINT (1, 2), , 4", "PAINT", "xx.x.", 0},
      {"PAINT STEP(1, 2), t$, 4, b$", "PAINT", "xxxxx", 1},
      {"VIEW", "VIEW", "", 0},
      {"VIEW SCREEN (1, 2)-(3, 4), , 5", "VIEW", "xxxx.x", 3},
      {"VIEW (1, 2)-(3, 4)", "VIEW", "xxxx..", 1},
      {"VIEW PRINT 2 TO 9", "VIEW PRINT", "xx", 1},
      {"VIEW PRINT", "VIEW PRINT", "", 0},
      {"WINDOW", "WINDOW", "", 0},
      {"WINDOW SCREEN (0, 0)-(1, 1)", "WINDOW", "xxxx", 3},
      {"PALETTE", "PALETTE", "", 0},
      {"PALETTE 1, 2", "PALETTE", "xx", 1},
      {"PALETTE USING a%(3)", "PALETTE USING", "x", 0},
  };
  for (const Case &c : cases) {
    // Each case gets its own file and diagnostics, since d points at f.
    tarn::SourceFile f;
    tarn::Diagnostics d;
    auto p = parse_only(std::string(c.source) + "\n", d, f);
    ASSERT_TRUE(d.list.empty()) << c.source << ": " << d.list[0].message;
    ASSERT_EQ(p->main.body.size(), 1u) << c.source;
    const tarn::Stmt &s = *p->main.body[0];
    EXPECT_EQ(s.kind, StmtKind::Graphics) << c.source;
    EXPECT_EQ(s.name, c.name) << c.source;
    std::string slots;
    // A null expression pointer marks an operand left out.
    for (const auto &e : s.exprs) slots += e ? 'x' : '.';
    EXPECT_EQ(slots, c.slots) << c.source;
    EXPECT_EQ(s.flags, c.flags) << c.source;
    // The source has no newline here, so the statement's text must equal the whole source.
    EXPECT_EQ(s.basic, c.source);
  }
  // A graphics statement in a single-line IF stops at ELSE.
  tarn::SourceFile f;
  tarn::Diagnostics d;
  // VIEW takes no operands here, so the parser must end it at ELSE and hand the rest to the ELSE
  // branch.
  auto q = parse_only("IF a THEN VIEW ELSE PSET (1, 2), 3\n", d, f);
  ASSERT_TRUE(d.list.empty()) << d.list[0].message;
  ASSERT_EQ(q->main.body[0]->branches.size(), 2u);
  EXPECT_EQ(q->main.body[0]->branches[0].body[0]->name, "VIEW");
  // PSET (1, 2), 3 fills all three of PSET's slots.
  EXPECT_EQ(q->main.body[0]->branches[1].body[0]->exprs.size(), 3u);
}

struct ErrorCase {
  const char *source;
  const char *first_error;  // "LINE:COL: message"
};

// Uses the whole front end through translate_text, so resolver checks run too. Only the first
// error line is compared. Columns are 1-based: "x = (1 + 2" has 10 characters, so the missing ')'
// is reported at column 11.
TEST(TarnParser, ErrorsNameTheProblem) {
  const ErrorCase cases[] = {
      {"IF x THEN\nPRINT 1\n", "1:1: IF without END IF"},
      {"FOR i = 1 TO 3\nPRINT i\n", "1:1: FOR without NEXT"},
      {"PRINT 1\nNEXT\n", "2:1: NEXT without its block"},
      {"DO\nPRINT\n", "1:1: DO without LOOP"},
      {"x = (1 + 2\n", "1:11: expected ')'"},
      {"x = 1 +\n", "1:8: expected an expression"},
      {"x = 1 2\n", "1:7: expected the end of the statement, found '2'"},
      {"CALLS x\n", "1:1: CALLS is not built yet in tarn"},
      {"p = VARPTR(x)\n", "1:5: VARPTR is not built yet in tarn"},
      {"ON COM(1) GOSUB t\n", "1:4: ON COM is not built yet in tarn"},
      {"ON UEVENT GOSUB t\n", "1:4: ON UEVENT is not built yet in tarn"},
      {"_MOUSEMOVE 1\n", "1:1: _MOUSEMOVE needs more arguments"},
      {"DEF SEG 0\n", "1:9: expected the end of the statement, found '0'"},
      {"POKE 1\n", "1:1: POKE needs more arguments"},
      {"SHELL _HIDE 1\n", "1:13: type mismatch: argument type"},
      {"GET (0, 0)-(9, 9)\n", "1:18: expected ','"},
      {"PUT (0, 0), a, NOT\n", "1:16: expected PSET, PRESET, AND, OR or XOR"},
      {"GET (0, 0)-(1, 1), s$()\n", "1:20: GET needs a numeric array"},
      {"SUB s\nCOMMON x\nEND SUB\n", "2:1: COMMON belongs to the main module"},
      {"END IF\n", "1:1: END IF without its block"},
      {"EXIT WHILE\n", "1:6: expected DO, FOR, SUB, FUNCTION or DEF after EXIT"},
      {"TIMER GO\n", "1:7: expected ON, OFF or STOP after TIMER"},
      {"KEY(1) FREE\n", "1:8: expected ON, OFF or STOP after KEY"},
      {"PLAY STOP 1\n", "1:11: expected the end of the statement, found '1'"},
      {"ON TIMER(1) GOTO t\n", "1:13: expected GOSUB"},
      {"ON KEY 1 GOSUB t\nt: RETURN\n", "1:8: expected '('"},
      {"KEY 1 \"x\"\n", "1:7: expected ','"},
      {"DEF FNa (x)\nFNa = x\n", "1:1: DEF FN without END DEF"},
      {"SUB s\nDEF FNa = 1\nEND SUB\n", "2:5: DEF FN belongs in the main module"},
      {"PSET 1, 2\n", "1:6: expected '('"},
      {"LINE (1, 2) (3, 4)\n", "1:13: expected '-'"},
      {"LINE (1, 2)-(3, 4), 1, X\n", "1:24: expected B or BF, found 'X'"},
      {"CIRCLE (1, 2)\n", "1:14: expected ','"},
      {"PAINT (1 2)\n", "1:10: expected ','"},
      {"PALETTE 1\n", "1:10: expected ','"},
      {"WINDOW SCREEN\n", "1:14: expected '('"},
      {"VIEW PRINT 1, 2\n", "1:13: expected TO"},
      {"PALETTE USING 3\n", "1:15: expected an array name"},
  };
  for (const ErrorCase &c : cases) {
    auto t = translate_text(c.source);
    // Any error leaves the program null.
    EXPECT_FALSE(t->program) << c.source;
    std::string errors = t->errors();
    // find returns npos when there is no newline, and substr then keeps the whole string.
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.first_error) << c.source;
  }
}

TEST(TarnParser, DeepNestingIsAnErrorNotACrash) {
  // 100000 parentheses must produce a diagnostic instead of exhausting the stack.
  std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n";
  auto t = translate_text(deep);
  EXPECT_FALSE(t->program);
  EXPECT_NE(t->errors().find("expression nested too deeply"), std::string::npos);

  std::string blocks;
  // 5000 unclosed DO blocks must hit the block-depth limit, not just the DO-without-LOOP error.
  for (int i = 0; i < 5000; ++i) blocks += "DO\n";
  auto b = translate_text(blocks);
  EXPECT_FALSE(b->program);
  EXPECT_NE(b->errors().find("blocks nested too deeply"), std::string::npos);
}

TEST(TarnParser, EveryErrorOfARunIsReported) {
  auto t = translate_text("PRINT (\nx = \nGOSUB\nPRINT \"fine\"\nCALLS\n");
  EXPECT_EQ(t->errors(),
            "1:8: expected an expression\n"
            "2:5: expected an expression\n"
            "3:6: expected a line number or a label\n"
            "5:1: CALLS is not built yet in tarn\n");
}

}  // namespace
