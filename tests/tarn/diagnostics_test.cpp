// Errors as a person reads them: file:line:column, the source line and a caret.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/tarn/tarn_test_util.h"

namespace {

TEST(TarnDiagnostics, GccStyleWithSourceLineAndCaret) {
  auto t = translate_text("PRINT 1\n\tx = 1 +\nGOTO far\n");
  std::ostringstream out;
  tarn::diagnostics_print(t->diagnostics, out);
  EXPECT_EQ(out.str(),
            "prog.bas:2:9: error: expected an expression\n"
            "   x = 1 +\n"
            "          ^\n"
            "prog.bas:3:1: error: label FAR is not defined\n"
            "  GOTO far\n"
            "  ^\n");
}

// The stray byte is named in the message, echoed as '?' in the source line, and marked by the
// caret at column 7.
TEST(TarnDiagnostics, UnprintableBytesAreShownAsQuestionMarks) {
  auto t = translate_text("x = 1 \x02\n");
  std::ostringstream out;
  tarn::diagnostics_print(t->diagnostics, out);
  EXPECT_EQ(out.str(),
            "prog.bas:1:7: error: unexpected character '\\x02'\n"
            "  x = 1 ?\n"
            "        ^\n");
}

}  // namespace
