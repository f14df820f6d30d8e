// $INCLUDE: files read in at their place (nested, relative to the including file's folder),
// errors with the included file's name and line, a missing file and a cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tarn/tarn.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, named from the run's random seed and the test name,
// with a lib subfolder for the nested includes.
struct IncludeFolder : ::testing::Test {
  fs::path root;
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("tarn_include_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left there by an earlier run with the same seed and name.
    fs::remove_all(root);
    fs::create_directories(root / "lib");
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string &name, const std::string &text) {
    // Binary mode writes the text byte for byte, so newlines stay as given.
    std::ofstream(root / name, std::ios::binary) << text;
  }
  // The program file expanded; its diagnostics printed.
  tarn::SourceFile expand(const std::string &name, std::string *report) {
    tarn::SourceFile f;
    f.name = (root / name).string();
    std::ifstream in(f.name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    f.text = text.str();
    // Lines are indexed before expansion. d.file is set only after expansion, so the printer maps
    // diagnostics through the expanded text.
    tarn::source_index_lines(f);
    tarn::Diagnostics d;
    tarn::source_expand_includes(f, d);
    d.file = &f;
    std::ostringstream out;
    tarn::diagnostics_print(d, out);
    *report = out.str();
    return f;
  }
  // Normalized so that the origins reported by the source can be compared whatever form their
  // paths take.
  std::string path(const std::string &name) { return (root / name).lexically_normal().string(); }
};

TEST_F(IncludeFolder, NestedFilesAreReadInAfterTheirLine) {
  // The metacommand line stays in the text, and the included lines follow it. main.bas ends
  // without a newline, and so does the expanded text.
  write("main.bas", "a = 1\n'$INCLUDE: 'lib/one.bi'\nb = 2");
  // The lower-case REM form, with a space before the colon, also includes.
  write("lib/one.bi", "c = 3\nrem $include : 'two.bi'  \nd = 4");  // two.bi beside one.bi
  write("lib/two.bi", "e = 5\n");
  std::string report;
  tarn::SourceFile f = expand("main.bas", &report);
  EXPECT_EQ(report, "");
  EXPECT_EQ(
      f.text,
      "a = 1\n'$INCLUDE: 'lib/one.bi'\nc = 3\nrem $include : 'two.bi'  \ne = 5\nd = 4\nb = 2");
  const std::pair<std::string, int32_t> origins[] = {
      {path("main.bas"), 1},   {path("main.bas"), 2},   {path("lib/one.bi"), 1},
      {path("lib/one.bi"), 2}, {path("lib/two.bi"), 1}, {path("lib/one.bi"), 3},
      {path("main.bas"), 3},
  };
  for (int32_t line = 1; line <= 7; ++line) {
    auto [name, at] = tarn::source_origin(f, line);
    EXPECT_EQ(fs::path(name).lexically_normal().string(), origins[line - 1].first) << line;
    EXPECT_EQ(at, origins[line - 1].second) << line;
  }
}

// x.bi is never written, so any attempt to include it would report an error. An empty report shows
// that none of these three lines tried.
TEST_F(IncludeFolder, OnlyAMetacommandInACommentIncludes) {
  write("main.bas",
        "PRINT \"'$INCLUDE: 'x.bi'\"\nremark = 1 ' $INCLUDE 'x.bi'\n'$INCLUDEX: 'x.bi'\n");
  std::string report;
  tarn::SourceFile f = expand("main.bas", &report);
  EXPECT_EQ(report, "");
  EXPECT_TRUE(f.origins.empty());  // nothing was read in
}

TEST_F(IncludeFolder, ErrorsNameTheIncludedFileAndItsLine) {
  write("main.bas", "x = 1\n'$INCLUDE: 'bad.bi'\nPRINT x\n");
  write("bad.bi", "y = 2\nPRINT \"a\" +\n");
  std::string report;
  tarn::SourceFile f = expand("main.bas", &report);
  ASSERT_EQ(report, "");
  tarn::Diagnostics d;
  EXPECT_FALSE(tarn::translate(f, d));
  std::ostringstream out;
  tarn::diagnostics_print(d, out);
  EXPECT_EQ(
      out.str().substr(0, out.str().find('\n')),
      fs::path(path("bad.bi")).string() + ":2:11: error: type mismatch: a string and a number");
  EXPECT_NE(out.str().find("  PRINT \"a\" +\n"), std::string::npos);
}

TEST_F(IncludeFolder, StatementsKeepTheirLineInTheirOwnFile) {
  write("main.bas", "'$INCLUDE: 'two.bi'\nPRINT 3\n");
  write("two.bi", "PRINT 1\nPRINT 2\n");
  std::string report;
  tarn::SourceFile f = expand("main.bas", &report);
  tarn::Diagnostics d;
  auto program = tarn::translate(f, d);
  ASSERT_TRUE(program);
  const auto &body = program->main.body;
  ASSERT_EQ(body.size(), 3u);
  EXPECT_EQ(body[0]->line, 1);  // two.bi
  EXPECT_EQ(body[1]->line, 2);  // two.bi
  // Numbered within main.bas, not within the expanded text.
  EXPECT_EQ(body[2]->line, 2);  // main.bas
}

// The column points at the '$'. The missing file's path is resolved against the folder of the file
// that names it.
TEST_F(IncludeFolder, AMissingFileAndACycleAreErrors) {
  write("missing.bas", "PRINT 1\n'$INCLUDE: 'nowhere.bi'\n");
  std::string report;
  expand("missing.bas", &report);
  EXPECT_EQ(
      report.substr(0, report.find('\n')),
      path("missing.bas") + ":2:2: error: $INCLUDE: cannot read '" + path("nowhere.bi") + "'");

  write("cycle.bas", "'$INCLUDE: 'a.bi'\n");
  write("a.bi", "PRINT 1\n'$INCLUDE: 'b.bi'\n");
  write("b.bi", "REM $INCLUDE: 'a.bi'\n");
  expand("cycle.bas", &report);
  EXPECT_EQ(report.substr(0, report.find('\n')),
            path("b.bi") + ":1:5: error: $INCLUDE: 'a.bi' includes itself (a cycle)");
}

// A device never ends and a chain of files each included twice doubles at every level:
// both are errors, not a tarn that reads for ever or runs out of memory.
TEST_F(IncludeFolder, ADeviceAndADoublingChainAreErrors) {
  // /dev/zero never ends, and it is reported as a file that cannot be read.
  write("device.bas", "'$INCLUDE: '/dev/zero'\n");
  std::string report;
  expand("device.bas", &report);
  EXPECT_EQ(report.substr(0, report.find('\n')),
            path("device.bas") + ":1:2: error: $INCLUDE: cannot read '/dev/zero'");

  // Ten levels of a 1 MB file, each included twice by the one before: 1 GB in all.
  write("chain.bas", "'$INCLUDE: 'c0.bi'\n");
  // Each level holds a 1 MB comment line of apostrophes and two includes of the next level, so
  // level k is read in 2 to the power k times.
  for (int level = 0; level < 10; ++level) {
    const std::string next = "c" + std::to_string(level + 1) + ".bi";
    write("c" + std::to_string(level) + ".bi",
          std::string(1 << 20, '\'') + "\n'$INCLUDE: '" + next + "'\n'$INCLUDE: '" + next + "'\n");
  }
  write("c10.bi", "PRINT 1\n");
  expand("chain.bas", &report);
  // Expects the error that names the 256 MB bound on the expanded program.
  EXPECT_NE(report.find("error: $INCLUDE: the program with its included files passes 256 MB"),
            std::string::npos)
      << report.substr(0, 300);
}

}  // namespace
