// Printing from a real program in a window: the page at exit and after the idle time come
// out of a private CUPS daemon; with no print server at all, printing returns at once and
// the program and its close button keep working.
#include <unistd.h>

#include "runtime/print/print.h"
#include "tests/print/page_reader.h"
#include "tests/print/private_cups.h"
#include "tests/support/program_window.h"

namespace {

constexpr int SHEET_WAIT_MS = 30000;

class PrintWindow : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    ASSERT_TRUE(private_cups_start(&cups, "600dpi", &why)) << why;
  }
  void TearDown() override {
    ProgramWindowTest::TearDown();
    private_cups_stop(&cups);
  }
  void start(const std::string &mode, const std::vector<std::string> &env) {
    ProcessOptions options;
    options.args = {mode};
    options.env_set = env;
    options.env_unset = {"PRINTER", "LPDEST"};
    ASSERT_NO_FATAL_FAILURE(start_program_window(&child, PRINT_PROGRAM, options, &window));
    ASSERT_TRUE(child_wait_stdout(&child, "printed\n", 10000)) << child.out << child.err;
  }
  std::string sheet_text(const std::string &pdf) {
    GreyPicture sheet;
    if (!pdf_render_grey(pdf, 300, &sheet)) return "<unreadable " + pdf + ">";
    return joined(page_lines_of_sheet(sheet));
  }
  PrivateCups cups;
};

TEST_F(PrintWindow, ThePendingPageIsPrintedAtExit) {
  start("exit", cups_environment(cups));
  ProcessResult r = child_wait(&child, 20000);
  EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
  // The exit path waited for the printer thread: the job is with the spooler already.
  std::vector<std::string> sheets = cups_wait_for_pdfs(cups, 1, SHEET_WAIT_MS);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheet_text(sheets[0]), "Printed at the end\nsecond line\nthird line");
}

TEST_F(PrintWindow, ThePageIsPrintedOnceLprintHasBeenIdleTenSeconds) {
  start("idle", cups_environment(cups));
  std::vector<std::string> sheets = cups_wait_for_pdfs(cups, 1, SHEET_WAIT_MS);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheet_text(sheets[0]), "Printed when idle\nsecond line");
  ASSERT_TRUE(x_send_delete_window(window));
  ProcessResult r = child_wait(&child, 20000);
  EXPECT_TRUE(r.exited && r.exit_code == 0);
  EXPECT_EQ(cups_pdf_count(cups), 1u) << "nothing was pending at exit";
}

TEST_F(PrintWindow, WithoutAPrintServerTheProgramAndTheCloseButtonKeepWorking) {
  start("burst", {"CUPS_SERVER=" + cups.folder + "/nobody-listens.sock"});
  ASSERT_TRUE(child_wait_stdout(&child, "alive\nalive\n", 5000)) << child.out;
  ASSERT_TRUE(x_send_delete_window(window));
  ProcessResult r = child_wait(&child, 20000);
  EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(cups_pdf_count(cups), 0u);
}

}  // namespace
