// Fixture for the file tests: a fresh temporary folder per test on the real file system,
// statements run the way translated code runs them (temporaries freed after each), and the
// pending error read and cleared by the test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"
#include "runtime/values/values.h"
#include "tests/support/runtime_fixture.h"

class FilesTest : public RuntimeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Full path of a name inside the test's folder.
  std::string path(const std::string &name) const { return dir + "/" + name; }
  void write_file(const std::string &name, const std::string &bytes) const;
  std::string read_file(const std::string &name) const;
  bool exists(const std::string &name) const;

  // The pending error (0 when none), cleared.
  static int32_t take_error();
  // OPEN by full host path (or as given when raw is set), then the error it raised.
  int32_t open(const std::string &name, int32_t mode, int32_t n, int32_t access = 0,
               int32_t lock = 0, int64_t len = 0, int32_t len_passed = 0, bool raw = false);
  // Each statement, then its error (the statement's temporaries freed).
  int32_t print(int32_t n, const std::string &text, bool line_end = true, bool space = false,
                bool zone = false);
  int32_t line_input(int32_t n, std::string *out);
  int32_t input_string(int32_t n, std::string *out);
  int32_t input_chars(int32_t count, int32_t n, std::string *out);
  int32_t close(int32_t n);

  static std::string text_of(const BasicString *s);
  // A permanent string variable freed at the end of the test.
  BasicString *variable(const std::string &text = "");

  std::string dir;
  uint32_t mark = 0;
  std::vector<BasicString *> variables;
};
