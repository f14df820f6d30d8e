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
  static PrivateCups cups;
  static std::string start_failure;
  static void SetUpTestSuite() {
    if (!private_cups_start(&cups, "600dpi", &start_failure) && start_failure.empty())
      start_failure = "unknown";
  }
  static void TearDownTestSuite() { private_cups_stop(&cups); }
  void SetUp() override {
    ProgramWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(start_failure, "") << "the private CUPS daemon did not start";
    first_new = cups_pdf_count(cups);
  }
  // The sheets printed since the test began.
  std::vector<std::string> new_sheets(size_t count) {
    std::vector<std::string> all = cups_wait_for_pdfs(cups, first_new + count, SHEET_WAIT_MS);
    if (all.size() < first_new) return {};
    return std::vector<std::string>(all.begin() + static_cast<long>(first_new), all.end());
  }
  size_t first_new = 0;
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
};
PrivateCups PrintWindow::cups;
std::string PrintWindow::start_failure;

TEST_F(PrintWindow, ThePendingPageIsPrintedAtExit) {
  start("exit", cups_environment(cups));
  ProcessResult r = child_wait(&child, 20000);
  EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
  // The exit path waited for the printer thread: the job is with the spooler already.
  std::vector<std::string> sheets = new_sheets(1);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheet_text(sheets[0]), "Printed at the end\nsecond line\nthird line");
}

TEST_F(PrintWindow, ThePageIsPrintedOnceLprintHasBeenIdleTenSeconds) {
  start("idle", cups_environment(cups));
  std::vector<std::string> sheets = new_sheets(1);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheet_text(sheets[0]), "Printed when idle\nsecond line");
  ASSERT_TRUE(x_send_delete_window(window));
  ProcessResult r = child_wait(&child, 20000);
  EXPECT_TRUE(r.exited && r.exit_code == 0);
  EXPECT_EQ(cups_pdf_count(cups), first_new + 1) << "nothing was pending at exit";
}

TEST_F(PrintWindow, WithoutAPrintServerTheProgramAndTheCloseButtonKeepWorking) {
  start("burst", {"CUPS_SERVER=" + cups.folder + "/nobody-listens.sock"});
  ASSERT_TRUE(child_wait_stdout(&child, "alive\nalive\n", 5000)) << child.out;
  ASSERT_TRUE(x_send_delete_window(window));
  ProcessResult r = child_wait(&child, 20000);
  EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(cups_pdf_count(cups), first_new);
}

}  // namespace
