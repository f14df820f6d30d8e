// The emitter: the contract of the translated program as text (each statement with its
// line and BASIC text, GOSUB through the return stack), literal bytes, determinism.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

bool has(const std::string &cpp, const std::string &piece) {
  return cpp.find(piece) != std::string::npos;
}

TEST(TarnEmitter, EveryStatementCarriesItsLineAndText) {
  auto t = translate_text("CLS\nPRINT \"hi\"; 1\nx% = x% + 1\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "STATEMENT(1, \"CLS\", rt_cls(0, 0, 0));"));
  EXPECT_TRUE(has(cpp,
                  "STATEMENT(2, \"PRINT \\\"hi\\\"; 1\", print_item(LIT(\"hi\")); "
                  "print_number(rt_str_integer(int16_t(1))); print_end_line());"));
  // A statement without strings needs no temporaries freed; integer sums are checked.
  EXPECT_TRUE(has(cpp,
                  "NUMERIC_STATEMENT(3, \"x% = x% + 1\", tarn_store((*v_x_int), "
                  "tarn_add16((*v_x_int), int16_t(1))));"));
}

TEST(TarnEmitter, GosubGoesThroughTheReturnStack) {
  auto t = translate_text("GOSUB s\nGOSUB s\nEND\ns: RETURN\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "rt_gosub(1);"));
  EXPECT_TRUE(has(cpp, "rt_gosub(2);"));
  EXPECT_TRUE(has(cpp, "#define TARN_RETURN_POINTS 2"));
  EXPECT_TRUE(has(cpp, "if ((point = rt_return(TARN_RETURN_POINTS))) goto tarn_resume"));
  EXPECT_TRUE(has(cpp, "case 2: goto tarn_return_2;"));
  EXPECT_FALSE(has(cpp, "setjmp"));
}

TEST(TarnEmitter, LiteralsKeepEveryByte) {
  auto t = translate_text(std::string("PRINT \"q\\") + "\x01\xe9" + "?\"\n");
  ASSERT_TRUE(t->program) << t->errors();
  EXPECT_TRUE(has(t->cpp(), "LIT(\"q\\\\\\001\\351?\")"));
}

TEST(TarnEmitter, EachRoutineIsOneFunction) {
  auto t = translate_text(
      "PRINT f$(\"a\")\nFUNCTION f$ (s$)\nf$ = s$ + s$\nEND FUNCTION\n"
      "SUB p (n%)\nn% = 1\nEND SUB\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "static BasicString *fn_f(BasicString *p_s_str) {"));
  EXPECT_TRUE(has(cpp, "static void sub_p(int16_t *p_n_int) {"));
  EXPECT_TRUE(has(cpp, "return bstr_make_temporary(result);"));
  // A string argument that is no variable goes in as a permanent copy.
  EXPECT_TRUE(has(cpp, "fn_f(TarnStringArgument(LIT(\"a\")).text)"));
}

TEST(TarnEmitter, OutputIsDeterministic) {
  const char *source = "DIM b(3)\nz = 1: y$ = \"a\": a = 2\nFOR i = 1 TO 3: b(i) = i: NEXT\n";
  auto one = translate_text(source);
  auto two = translate_text(source);
  ASSERT_TRUE(one->program);
  EXPECT_EQ(one->cpp(), two->cpp());
}

}  // namespace
