// In-process tests of the operating-system services: each test works in a fresh temporary
// folder that is the working folder while it runs.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "tests/support/runtime_fixture.h"

class OsTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    saved = std::filesystem::current_path();
    char pattern[] = "/tmp/os_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(saved);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  static BasicString *text(const std::string &s) {
    return bstr_from_text(s.data(), int32_t(s.size()));
  }
  void write_file(const std::string &name, const std::string &contents = "x") {
    std::ofstream(dir + "/" + name, std::ios::binary) << contents;
  }
  bool exists(const std::string &name) { return std::filesystem::exists(dir + "/" + name); }
  std::string read_file(const std::string &name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The error the statement raised (0 none); the pending error is cleared afterwards.
  static uint32_t take_error() { return pending_error.exchange(0); }

  std::filesystem::path saved;
  std::string dir;
};
