// Printing through a real CUPS daemon private to these tests (a PDF printer as the default
// printer): the sheets that come out are read back with pdftoppm, pdfinfo and pdfimages.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/print/print.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/print/page_reader.h"
#include "tests/print/private_cups.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/support.h"

namespace {

constexpr int SHEET_WAIT_MS = 30000;

std::atomic<int64_t> fake_ms{0};
int64_t fake_elapsed() { return fake_ms.load(); }

void lprint(const std::string &text) {
  rt_lprint(bstr_from_text(text.data(), static_cast<int32_t>(text.size())), 1);
  bstr_free_temporaries(0, 0);
}

class CupsTest : public RuntimeTest {
 protected:
  static PrivateCups cups;
  static std::string start_failure;
  static void SetUpTestSuite() {
    if (!private_cups_start(&cups, "600dpi", &start_failure) && start_failure.empty())
      start_failure = "unknown";
  }
  static void TearDownTestSuite() { private_cups_stop(&cups); }
  void SetUp() override {
    ASSERT_EQ(start_failure, "") << "the private CUPS daemon did not start";
    RuntimeTest::SetUp();
    ASSERT_TRUE(printer_wait_idle(SHEET_WAIT_MS));
    cups_use_in_this_process(cups);
    printer_state_reset();
    fake_ms = 1000;
    platform_set_clock_source(fake_elapsed, nullptr);
    first_new = cups_pdf_count(cups);
  }
  void TearDown() override { platform_set_clock_source(nullptr, nullptr); }
  // The sheets printed since the test began.
  std::vector<std::string> new_sheets(size_t count) {
    std::vector<std::string> all = cups_wait_for_pdfs(cups, first_new + count, SHEET_WAIT_MS);
    if (all.size() < first_new) return {};
    return std::vector<std::string>(all.begin() + static_cast<long>(first_new), all.end());
  }
  size_t first_new = 0;
};
PrivateCups CupsTest::cups;
std::string CupsTest::start_failure;

TEST_F(CupsTest, SixtyOneLinesComeOutOnTwoSheetsOfSixtyAndOneLine) {
  std::string expected_first;
  for (int i = 1; i <= 61; i++) {
    std::string line = "Line " + std::to_string(i) + " of the report: ~!@#$%^&*()_+{}|:<>?";
    lprint(line);
    if (i <= 60) expected_first += (i > 1 ? "\n" : "") + line;
  }
  fake_ms += PRINTER_IDLE_MS;
  printer_flush_page();  // the main loop's pass once LPRINT has been idle
  std::vector<std::string> sheets = new_sheets(2);
  ASSERT_EQ(sheets.size(), 2u);
  int pages = 0;
  double width = 0, height = 0;
  ASSERT_TRUE(pdf_info(sheets[0], &pages, &width, &height));
  EXPECT_EQ(pages, 1);
  EXPECT_NEAR(width, 595, 1);  // A4, the queue's paper
  EXPECT_NEAR(height, 842, 1);
  GreyPicture sheet;
  ASSERT_TRUE(pdf_render_grey(sheets[0], 300, &sheet));
  EXPECT_EQ(joined(page_lines_of_sheet(sheet)), expected_first);
  ASSERT_TRUE(pdf_render_grey(sheets[1], 300, &sheet));
  EXPECT_EQ(joined(page_lines_of_sheet(sheet)), "Line 61 of the report: ~!@#$%^&*()_+{}|:<>?");
}

TEST_F(CupsTest, AScreenIsStretchedOverTheWholeSheet) {
  // SCREEN 12 in four quadrants, white top left and bottom right, black elsewhere.
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_line(0, 0, 319, 239, 15, 2, 0xFFFF, 1 | 8);
  rt_line(320, 240, 639, 479, 15, 2, 0xFFFF, 1 | 8);
  rt_print_image(0);
  std::vector<std::string> sheets = new_sheets(1);
  ASSERT_EQ(sheets.size(), 1u);
  GreyPicture sheet;
  ASSERT_TRUE(pdf_render_grey(sheets[0], 72, &sheet));
  auto grey_at = [&](double fx, double fy) { return area_grey_at(sheet, fx, fy); };
  // The quadrants meet in the middle of the printable area, whatever its shape, and reach
  // its edges; the margins stay blank.
  struct Probe {
    double x, y;
    bool white;
  };
  const Probe probes[] = {{0.01, 0.01, true},  {0.48, 0.48, true},  {0.52, 0.48, false},
                          {0.48, 0.52, false}, {0.52, 0.52, true},  {0.99, 0.99, true},
                          {0.99, 0.01, false}, {0.01, 0.99, false}, {0.25, 0.75, false},
                          {-0.02, 0.25, true}, {0.5, 1.02, true}};
  for (const Probe &p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    if (p.white)
      EXPECT_GT(grey_at(p.x, p.y), 200);
    else
      EXPECT_LT(grey_at(p.x, p.y), 50);
  }
}

TEST_F(CupsTest, AFinePrinterGetsThreeHundredDotsPerInch) {
  ProcessOptions options;
  options.args = {"-p", "BasicPDF", "-o", "Resolution=1200dpi"};
  options.env_set = cups_environment(cups);
  ASSERT_EQ(run_process("/usr/sbin/lpadmin", options).exit_code, 0);
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_print_image(0);
  ASSERT_TRUE(printer_wait_idle(SHEET_WAIT_MS));
  options.args = {"-p", "BasicPDF", "-o", "Resolution=600dpi"};
  run_process("/usr/sbin/lpadmin", options);
  std::vector<std::string> sheets = new_sheets(1);
  ASSERT_EQ(sheets.size(), 1u);
  // The picture over the printable area (559 x 770 points) at 300 dpi: 2329 x 3208 pixels,
  // not 9317 x 12833.
  options = ProcessOptions{};
  options.args = {"-list", sheets[0]};
  ProcessResult images = run_process("/usr/bin/pdfimages", options);
  EXPECT_NE(images.out.find(" 2329  3208 "), std::string::npos) << images.out;
}

TEST_F(CupsTest, NoSuchPrinterOrARefusedJobPrintsNothingAndRaisesNothing) {
  rt_screen(12, 0, 0, 0, 0, 1);
  setenv("PRINTER", "NoSuchQueue", 1);  // the user's default names a queue that is gone
  rt_print_image(0);
  ASSERT_TRUE(printer_wait_idle(SHEET_WAIT_MS));
  unsetenv("PRINTER");
  ProcessOptions options;
  options.args = {"BasicPDF"};
  options.env_set = cups_environment(cups);
  ASSERT_EQ(run_process("/usr/sbin/cupsreject", options).exit_code, 0);
  lprint("refused");
  fake_ms += PRINTER_IDLE_MS;
  printer_flush_page();
  ASSERT_TRUE(printer_wait_idle(SHEET_WAIT_MS));
  ASSERT_EQ(run_process("/usr/sbin/cupsaccept", options).exit_code, 0);
  EXPECT_FALSE(rt_error_pending());
  EXPECT_EQ(printer_page_pending(), 0);
  EXPECT_EQ(cups_pdf_count(cups), first_new);
  // The queue takes jobs again: the next sheet comes out.
  lprint("accepted");
  fake_ms += PRINTER_IDLE_MS;
  printer_flush_page();
  std::vector<std::string> sheets = new_sheets(1);
  ASSERT_EQ(sheets.size(), 1u);
  GreyPicture sheet;
  ASSERT_TRUE(pdf_render_grey(sheets[0], 300, &sheet));
  EXPECT_EQ(joined(page_lines_of_sheet(sheet)), "accepted");
}

// A print server that takes the connection and then never answers.
TEST_F(CupsTest, AServerThatNeverAnswersHoldsNeitherLprintNorTheImage) {
  std::string path = cups.folder + "/silent.sock";
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  setenv("CUPS_SERVER", path.c_str(), 1);
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_print_image(0);
  for (int i = 1; i <= 61; i++) lprint("line " + std::to_string(i));
  // Both statements are done while the printer thread still waits for the server.
  EXPECT_FALSE(printer_wait_idle(200));
  close(listener);  // the waiting connection is dropped; the printer thread gives up
  EXPECT_TRUE(printer_wait_idle(PLATFORM_PRINTER_TIMEOUT_MS * 4));
  unlink(path.c_str());
}

}  // namespace
