// The resolver: the type of every expression with the dialect's promotion rules, names
// that are variables, arrays, constants or routines, and the errors of wrong programs.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

using tarn::Type;

// The type of the expression assigned on the program's last line ("v = <expr>" with v a
// string when the expression is one).
Type type_of(const std::string &declarations, const std::string &expression) {
  // The expression is printed rather than assigned, so string and numeric expressions both pass,
  // and its type is read from the first expression of the last top-level statement, the PRINT.
  auto t = translate_text(declarations + "\nPRINT " + expression + "\n");
  EXPECT_TRUE(t->program) << expression << "\n" << t->errors();
  // EXPECT_TRUE does not return, so a failed translation returns Type::None here and makes the
  // caller's comparison fail too.
  if (!t->program) return Type::None;
  const auto &last = t->program->main.body.back();
  return last->exprs[0]->type;
}

struct TypeCase {
  const char *expression;
  Type type;
};

TEST(TarnResolver, ExpressionTypes) {
  // The five typed names let each case mix the kinds; a name outside this DIM, such as x, falls
  // back to the suffix or the default type.
  const char *decl = "DIM i AS INTEGER, l AS LONG, s AS SINGLE, d AS DOUBLE, t AS STRING";
  // Per the table, 40000 is past the INTEGER range and becomes Long, and 3000000000 is past Long
  // and becomes Double. &HFFFF stays Integer while &H10000 is Long. "/" and "^" always give a
  // floating type, "\" and MOD give an integer one, and a comparison gives Integer.
  const TypeCase cases[] = {
      {"1", Type::Integer},         {"40000", Type::Long},        {"3000000000", Type::Double},
      {".5", Type::Single},         {"1.23456789", Type::Double}, {"1D0", Type::Double},
      {"&HFFFF", Type::Integer},    {"&H10000", Type::Long},      {"2#", Type::Double},
      {"i + i", Type::Integer},     {"i + l", Type::Long},        {"l * s", Type::Single},
      {"s - d", Type::Double},      {"i / i", Type::Single},      {"d / i", Type::Double},
      {"i \\ i", Type::Integer},    {"s \\ i", Type::Long},       {"d MOD 2", Type::Long},
      {"i ^ 2", Type::Single},      {"d ^ 2", Type::Double},      {"-i", Type::Integer},
      {"i AND i", Type::Integer},   {"NOT s", Type::Long},        {"s < d", Type::Integer},
      {"t = \"a\"", Type::Integer}, {"t + \"a\"", Type::String},  {"LEFT$(t, 1)", Type::String},
      {"ABS(i)", Type::Integer},    {"ABS(d)", Type::Double},     {"INT(s)", Type::Single},
      {"SQR(i)", Type::Single},     {"SQR(d)", Type::Double},     {"CINT(d)", Type::Integer},
      {"x%", Type::Integer},        {"x&", Type::Long},           {"x", Type::Single},
      {"INKEY$", Type::String},     {"TIMER", Type::Double},      {"LEN(t)", Type::Long},
  };
  for (const TypeCase &c : cases) EXPECT_EQ(type_of(decl, c.expression), c.type) << c.expression;
}

TEST(TarnResolver, DeftypeSetsTheDefaultOfLaterNames) {
  // DEFINT A-C and DEFSTR S split by a colon sit on one line before the PRINT. d lies in neither
  // range and keeps the Single default.
  EXPECT_EQ(type_of("DEFINT A-C: DEFSTR S", "b"), Type::Integer);
  EXPECT_EQ(type_of("DEFINT A-C: DEFSTR S", "s"), Type::String);
  EXPECT_EQ(type_of("DEFINT A-C: DEFSTR S", "d"), Type::Single);
  // DEFLNG makes q Long while the ! suffix makes q! Single, and Single plus Long is Single, as in
  // "l * s".
  EXPECT_EQ(type_of("DEFLNG A-Z", "q! + q"), Type::Single);
  // The letter range matches regardless of case, so lower-case x gets Double from DEFDBL X.
  EXPECT_EQ(type_of("DEFDBL X", "x"), Type::Double);
}

TEST(TarnResolver, NamesFindTheirDeclarations) {
  auto t = translate_text(
      "DIM SHARED total AS LONG\nCONST limit = 10\nx = f(2) + a(3) + limit\n"
      "FUNCTION f (n)\nf = n + total + limit\nEND FUNCTION\n");
  ASSERT_TRUE(t->program) << t->errors();
  // exprs[1] is the value assigned. + groups to the left, so args[0] is f(2) + a(3) and args[1] is
  // limit.
  const auto &x = t->program->main.body[2]->exprs[1];
  const tarn::Expr &sum = *x->args[0];  // f(2) + a(3)
  EXPECT_TRUE(sum.args[0]->routine);    // a FUNCTION used before its definition
  ASSERT_TRUE(sum.args[1]->symbol);     // an array that no DIM names: 0 TO 10
  EXPECT_EQ(sum.args[1]->symbol->kind, tarn::SymbolKind::Array);
  ASSERT_TRUE(x->args[1]->symbol);
  EXPECT_EQ(x->args[1]->symbol->kind, tarn::SymbolKind::Constant);
  // Inside the FUNCTION, total is the shared LONG of the main module.
  const auto &body = t->program->routines[0]->body[0];
  // In "f = n + total + limit", args[0] is n + total and its args[1] is total.
  const tarn::Expr &inner = *body->exprs[1]->args[0]->args[1];
  ASSERT_TRUE(inner.symbol);
  EXPECT_TRUE(inner.symbol->shared);
  // The type comes from DIM SHARED ... AS LONG, not from the Single default.
  EXPECT_EQ(inner.type, Type::Long);
}

// Static arrays (constant bounds, or used without DIM) keep their storage: ERASE empties
// them and REDIM is error 10. Variable bounds, REDIM and $DYNAMIC make dynamic ones.
TEST(TarnResolver, ArraysAreStaticOrDynamic) {
  struct Case {
    const char *source;
    bool dynamic;
  };
  // A bound built only from CONSTs, such as 2 * n + 1, keeps the array static, while a plain
  // variable n makes it dynamic. A metacommand is case-insensitive and works from the next line.
  // $STATIC switches back, "$DYNAMICS" is not taken as a metacommand, and SHARED a() in a SUB
  // makes a dynamic array.
  const Case cases[] = {
      {"DIM a(10)\n", false},
      {"CONST n = 4\nDIM a(n, 2 * n + 1)\n", false},
      {"a(3) = 1\n", false},
      {"n = 4\nDIM a(n)\n", true},
      {"REDIM a(10)\n", true},
      {"' $DYNAMIC\nDIM a(10)\n", true},
      {"DIM a(10) REM $Dynamic\n", false},  // from the next line on
      {"REM $dynamic\n' $STATIC\nDIM a(10)\n", false},
      {"' $DYNAMICS\nDIM a(10)\n", false},
      {"SUB s\nSHARED a()\nEND SUB\n", true},
  };
  for (const Case &c : cases) {
    auto t = translate_text(c.source);
    ASSERT_TRUE(t->program) << c.source << t->errors();
    // Symbol keys are the upper-case name, the type suffix and "()" for arrays.
    auto it = t->program->main.symbols.find("A!()");
    ASSERT_NE(it, t->program->main.symbols.end()) << c.source;
    EXPECT_EQ(it->second->dynamic, c.dynamic) << c.source;
  }
}

// SHARED names the main module's variables (making those it never used); STATIC locals and
// every local of a STATIC routine become variables of the whole run, each with its own name.
TEST(TarnResolver, SharedAndStaticInRoutines) {
  // u is never used in the main module, so SHARED creates U! there, and "a() AS LONG" creates
  // A&(). h keeps the INTEGER of its DIM.
  auto t = translate_text(
      "DIM h AS INTEGER\nSUB s\nSHARED h, u, a() AS LONG\nSTATIC n\nk = h + u + a(1)\nEND SUB\n"
      "SUB z STATIC\nn = 1\nEND SUB\n");
  ASSERT_TRUE(t->program) << t->errors();
  const tarn::Program &p = *t->program;
  const tarn::Routine &s = *p.routines[0];
  const tarn::Routine &z = *p.routines[1];
  ASSERT_EQ(s.shared_names.size(), 3u);
  EXPECT_EQ(s.shared_names.at("H%"), p.main.symbols.at("H%").get());  // declared AS INTEGER
  EXPECT_EQ(s.shared_names.at("U!"), p.main.symbols.at("U!").get());
  EXPECT_EQ(s.shared_names.at("A&()"), p.main.symbols.at("A&()").get());
  // In s only the name listed by STATIC is static, and plain k is not. In z, the STATIC routine
  // makes every local static.
  EXPECT_TRUE(s.symbols.at("N!")->is_static);
  EXPECT_FALSE(s.symbols.at("K!")->is_static);
  EXPECT_TRUE(z.symbols.at("N!")->is_static);
  // Both routines have a static N!, so each needs its own C++ name or the two would share storage.
  EXPECT_NE(s.symbols.at("N!")->cpp, z.symbols.at("N!")->cpp);
  // The SUB's sum reads the main module's cells.
  const tarn::Expr &sum = *s.body[2]->exprs[1];
  EXPECT_EQ(sum.args[0]->args[0]->symbol, p.main.symbols.at("H%").get());
}

// An array parameter takes its dimensions from its first use in the routine.
TEST(TarnResolver, ArrayParametersTakeTheirDimensionsFromUse) {
  auto t = translate_text(
      "DIM m(2, 2)\nt m()\nSUB t (b())\nPRINT LBOUND(b, 2)\nb(1, 1) = UBOUND(b)\nEND SUB\n");
  ASSERT_TRUE(t->program) << t->errors();
  const tarn::Symbol &b = *t->program->routines[0]->symbols.at("B!()");
  EXPECT_TRUE(b.parameter);
  EXPECT_EQ(b.dims, 2);
}

struct ErrorCase {
  const char *source;
  const char *errors;
};

TEST(TarnResolver, WrongProgramsGetErrors) {
  // Each source is expected to give exactly one error, and the whole errors() text, trailing
  // newline included, is compared. A first use fixes an array's dimensions, so u(1, 2) makes the
  // later u(3) wrong. Column 19 in "DIM s AS STRING * 0" is where the length begins, and a
  // variable length counts as wrong even when its value would fit. A name starting with FN, such
  // as fname$, is read as a DEF FN function.
  const ErrorCase cases[] = {
      {"x = \"a\"\n", "1:5: type mismatch: a string cannot be stored in a SINGLE variable\n"},
      {"s$ = 1 + \"a\"\n", "1:8: type mismatch: a string and a number\n"},
      {"GOTO nowhere\n", "1:1: label NOWHERE is not defined\n"},
      {"GOSUB 100\n", "1:1: label 100 is not defined\n"},
      {"CALL missing(1)\n", "1:1: SUB MISSING is not defined\n"},
      {"s 1, 2\nSUB s (a)\nEND SUB\n", "1:1: S takes 1 arguments, not 2\n"},
      {"CONST c = 1\nc = 2\n", "2:1: CONST C cannot be assigned to\n"},
      {"DIM a(2)\nDIM a(3)\n", "2:5: A is defined twice\n"},
      {"x = 1\nx:\nx:\n", "3:1: label X is defined twice\n"},
      {"DIM m(2, 2)\nm(1) = 0\n", "2:1: array M has 2 dimensions, not 1\n"},
      {"x = u(1, 2)\nPRINT u(3)\n", "2:7: array U has 2 dimensions, not 1\n"},
      {"DIM m(1, 1, 1, 1, 1, 1, 1, 1, 1)\n", "1:5: tarn builds arrays of up to 8 dimensions\n"},
      {"DIM a(5)\nREDIM a(2, 2)\n", "2:7: array A has 1 dimensions, not 2\n"},
      {"DIM a(5)\nPRINT a()\n", "2:7: A() needs subscripts here\n"},
      {"x = 1\nREDIM x\n", "2:7: REDIM needs an array: X(bounds)\n"},
      {"PRINT LBOUND(3)\n", "1:7: LBOUND needs an array name: LBOUND(a [, dimension])\n"},
      {"PRINT UBOUND(q, 1)\n", "1:7: UBOUND needs an array name: UBOUND(a [, dimension])\n"},
      {"x = 1\nERASE x\n", "2:7: ERASE needs an array: X is none\n"},
      {"DIM a(2)\nOPTION BASE 1\n", "2:1: OPTION BASE must come before the arrays it sets\n"},
      {"a(1) = 2\nOPTION BASE 1\n", "1:1: OPTION BASE must come before the arrays it sets\n"},
      {"OPTION BASE 2\n", "1:13: OPTION BASE takes 0 or 1\n"},
      {"SHARED a\n", "1:1: SHARED belongs in a SUB or FUNCTION\n"},
      {"STATIC a\n", "1:1: STATIC belongs in a SUB or FUNCTION\n"},
      {"SUB s\nDIM SHARED a\nEND SUB\n", "2:1: DIM SHARED belongs to the main module\n"},
      {"DIM a%(3)\nt a%()\nSUB t (b!())\nEND SUB\n",
       "2:3: type mismatch: the array's type differs from the parameter's\n"},
      {"DIM a(3)\nt a(), 1\nSUB t (b(), c())\nEND SUB\n", "2:8: an array is needed here: name()\n"},
      {"DIM a(3)\nt a()\nSUB t (b)\nEND SUB\n",
       "2:3: a whole array cannot go to the parameter B\n"},
      {"DIM a(3)\nt a()\nSUB t (b())\nb(1, 1) = 2\nEND SUB\n",
       "2:3: array A has 1 dimensions; the parameter B() has 2\n"},
      {"EXIT FUNCTION\n", "1:1: EXIT FUNCTION outside its block\n"},
      {"PSET (\"a\", 2)\n", "1:7: type mismatch: PSET needs numbers here\n"},
      {"CIRCLE (1, 2), r$\n", "1:16: type mismatch: CIRCLE needs numbers here\n"},
      {"PAINT (1, 2), \"t\", 4, 0\n",
       "1:23: type mismatch: a PAINT tile's background is a string\n"},
      {"PAINT (1, 2), 1, \"b\"\n", "1:18: type mismatch: PAINT needs numbers here\n"},
      {"PALETTE USING x\n", "1:15: PALETTE USING needs an INTEGER or LONG array\n"},
      {"DIM s!(255)\nPALETTE USING s!(0)\n",
       "2:15: PALETTE USING needs an INTEGER or LONG array\n"},
      {"DRAW 1\n", "1:6: type mismatch: argument type\n"},
      {"PRINT FNa(1)\nDEF FNa (x) = x\n", "1:7: FNA is used before its DEF FN on line 2\n"},
      {"PRINT FNb\n", "1:7: function FNB is not defined (no DEF FNB)\n"},
      {"fname$ = \"x\"\n", "1:1: function FNAME$ is not defined (no DEF FNAME$)\n"},
      {"EXIT DEF\n", "1:1: EXIT DEF outside its block\n"},
      {"DEF FNa\nEXIT FUNCTION\nEND DEF\n", "2:1: EXIT FUNCTION outside its block\n"},
      {"ON TIMER(1) GOSUB t\nSUB s\nt:\nEND SUB\n",
       "1:1: label T is not defined in the main module\n"},
      {"SUB s\nON ERROR GOTO h\nEND SUB\n", "2:1: label H is not defined in the main module\n"},
      {"RESUME nowhere\n", "1:1: label NOWHERE is not defined in the main module\n"},
      {"RETURN nowhere\n", "1:1: label NOWHERE is not defined\n"},
      {"GOSUB x\nx: RETURN 0\n", "2:4: label 0 is not defined\n"},
      {"ON KEY(1) GOSUB 0\n", "1:1: label 0 is not defined in the main module\n"},
      {"RESTORE nowhere\n", "1:1: label NOWHERE is not defined\n"},
      {"KEY 1, 2\n", "1:8: type mismatch: KEY n needs a string\n"},
      {"ON KEY(\"a\") GOSUB t\nt: RETURN\n", "1:8: type mismatch: ON KEY needs a number\n"},
      {"DIM s AS STRING * 0\n", "1:19: STRING * n needs a whole number from 1 to 32767\n"},
      {"DIM s AS STRING * 40000\n", "1:19: STRING * n needs a whole number from 1 to 32767\n"},
      {"n = 3\nDIM s AS STRING * n\n", "2:19: STRING * n needs a whole number from 1 to 32767\n"},
      {"TYPE t\ns AS STRING * 0\nEND TYPE\n",
       "2:15: STRING * n needs a whole number from 1 to 32767\n"},
      {"SUB s (a AS STRING * 4)\nEND SUB\n", "1:20: STRING * n is not allowed here: use STRING\n"},
      {"DIM a(3) AS STRING * 4\nREDIM a(5) AS STRING * 5\n",
       "2:7: array A is STRING * 4, not STRING * 5\n"},
      {"DIM a(3) AS STRING * 4\nt a()\nSUB t (b$())\nEND SUB\n",
       "2:3: type mismatch: the array's type differs from the parameter's\n"},
      {"DIM f AS STRING * 4\nFIELD #1, 4 AS f\n",
       "2:16: type mismatch: FIELD needs a variable-length string variable\n"},
      {"DIM SHARED s AS STRING * 4\nSUB t\nSHARED s AS STRING * 5\nEND SUB\n",
       "3:8: S is STRING * 4 in the main module, not STRING * 5\n"},
      {"TYPE e\nEND TYPE\n", "1:1: TYPE E has no fields\n"},
  };
  for (const ErrorCase &c : cases) {
    auto t = translate_text(c.source);
    // Any error leaves no program.
    EXPECT_FALSE(t->program) << c.source;
    EXPECT_EQ(t->errors(), c.errors) << c.source;
  }
}

}  // namespace
