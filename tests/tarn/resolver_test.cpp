// The resolver: the type of every expression with the dialect's promotion rules, names
// that are variables, arrays, constants or routines, and the errors of wrong programs.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

using tarn::Type;

// The type of the expression assigned on the program's last line ("v = <expr>" with v a
// string when the expression is one).
Type type_of(const std::string &declarations, const std::string &expression) {
  auto t = translate_text(declarations + "\nPRINT " + expression + "\n");
  EXPECT_TRUE(t->program) << expression << "\n" << t->errors();
  if (!t->program) return Type::None;
  const auto &last = t->program->main.body.back();
  return last->exprs[0]->type;
}

struct TypeCase {
  const char *expression;
  Type type;
};

TEST(TarnResolver, ExpressionTypes) {
  const char *decl = "DIM i AS INTEGER, l AS LONG, s AS SINGLE, d AS DOUBLE, t AS STRING";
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
  EXPECT_EQ(type_of("DEFINT A-C: DEFSTR S", "b"), Type::Integer);
  EXPECT_EQ(type_of("DEFINT A-C: DEFSTR S", "s"), Type::String);
  EXPECT_EQ(type_of("DEFINT A-C: DEFSTR S", "d"), Type::Single);
  EXPECT_EQ(type_of("DEFLNG A-Z", "q! + q"), Type::Single);
  EXPECT_EQ(type_of("DEFDBL X", "x"), Type::Double);
}

TEST(TarnResolver, NamesFindTheirDeclarations) {
  auto t = translate_text(
      "DIM SHARED total AS LONG\nCONST limit = 10\nx = f(2) + a(3) + limit\n"
      "FUNCTION f (n)\nf = n + total + limit\nEND FUNCTION\n");
  ASSERT_TRUE(t->program) << t->errors();
  const auto &x = t->program->main.body[2]->exprs[1];
  const tarn::Expr &sum = *x->args[0];  // f(2) + a(3)
  EXPECT_TRUE(sum.args[0]->routine);    // a FUNCTION used before its definition
  ASSERT_TRUE(sum.args[1]->symbol);     // an array that no DIM names: 0 TO 10
  EXPECT_EQ(sum.args[1]->symbol->kind, tarn::SymbolKind::Array);
  ASSERT_TRUE(x->args[1]->symbol);
  EXPECT_EQ(x->args[1]->symbol->kind, tarn::SymbolKind::Constant);
  // Inside the FUNCTION, total is the shared LONG of the main module.
  const auto &body = t->program->routines[0]->body[0];
  const tarn::Expr &inner = *body->exprs[1]->args[0]->args[1];
  ASSERT_TRUE(inner.symbol);
  EXPECT_TRUE(inner.symbol->shared);
  EXPECT_EQ(inner.type, Type::Long);
}

struct ErrorCase {
  const char *source;
  const char *errors;
};

TEST(TarnResolver, WrongProgramsGetErrors) {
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
      {"DIM m(2, 2)\n", "1:5: arrays of several dimensions are not built yet in tarn\n"},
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
  };
  for (const ErrorCase &c : cases) {
    auto t = translate_text(c.source);
    EXPECT_FALSE(t->program) << c.source;
    EXPECT_EQ(t->errors(), c.errors) << c.source;
  }
}

}  // namespace
