/*
 * Gives the file-test fixture its bodies. SetUp makes a fresh folder under /tmp, records the
 * current temporary-string mark and clears any leftover error. Each statement helper wraps one
 * runtime call between a temporary mark and its release, as translated code does, then returns the
 * pending error through take_error, which also clears it. TearDown closes every file, drops the
 * error that closing may raise, frees the test's variables and all temporaries back to the SetUp
 * mark, then deletes the folder tree.
 */
#include "tests/files/files_fixture.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Callback for nftw. Because the walk is depth-first, every entry is removed before its folder, so
// ::remove always meets an empty folder; a nonzero return would stop the walk.
int remove_entry(const char *p, const struct stat *, int, FTW *) { return ::remove(p); }

}  // namespace

void FilesTest::SetUp() {
  RuntimeTest::SetUp();
  char pattern[] = "/tmp/files_test_XXXXXX";
  // mkdtemp rewrites the XXXXXX in pattern itself, so dir is read from pattern afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir = pattern;
  // TearDown frees every temporary made after this mark, including any a test makes without its
  // own mark.
  mark = bstr_temp_mark();
  take_error();
}

void FilesTest::TearDown() {
  // Files are closed before the folder is removed, and the error that closing may raise is cleared
  // so it cannot reach the next test.
  files_close_all();
  take_error();
  for (BasicString *s : variables) bstr_free(s);
  variables.clear();
  bstr_free_temporaries(mark, 0);
  // FTW_PHYS removes symbolic links themselves instead of following them; 16 is the most
  // descriptors the walk may hold open.
  nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void FilesTest::write_file(const std::string &name, const std::string &bytes) const {
  std::ofstream out(path(name), std::ios::binary);
  out << bytes;
}

std::string FilesTest::read_file(const std::string &name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool FilesTest::exists(const std::string &name) const {
  struct stat st;
  return ::stat(path(name).c_str(), &st) == 0;
}

int32_t FilesTest::take_error() {
  int32_t e = int32_t(pending_error.load());
  pending_error.store(0);
  // The event flag is cleared with the error, so a raised error leaves no event for the next
  // statement to see.
  rt_control.event_pending.store(0);
  return e;
}

int32_t FilesTest::open(const std::string &name, int32_t mode, int32_t n, int32_t access,
                        int32_t lock, int64_t len, int32_t len_passed, bool raw) {
  // raw lets a test pass host names as they are, such as /dev/full or names with backslashes.
  std::string full = raw ? name : path(name);
  uint32_t m = bstr_temp_mark();
  // rt_open takes access and lock before the file number, so the wrapper reorders its arguments
  // here.
  rt_open(bstr_from_text(full.data(), int32_t(full.size())), mode, access, lock, n, len,
          len_passed);
  bstr_free_temporaries(m, 0);
  return take_error();
}

int32_t FilesTest::print(int32_t n, const std::string &text, bool line_end, bool space, bool zone) {
  uint32_t m = bstr_temp_mark();
  rt_print_file(n, bstr_from_text(text.data(), int32_t(text.size())), space, zone, line_end);
  bstr_free_temporaries(m, 0);
  return take_error();
}

int32_t FilesTest::line_input(int32_t n, std::string *out) {
  // The variable starts as "unchanged", so a test can tell whether a failing read touched it.
  BasicString *s = variable("unchanged");
  rt_line_input_file(n, s);
  *out = text_of(s);
  return take_error();
}

int32_t FilesTest::input_string(int32_t n, std::string *out) {
  BasicString *s = variable("unchanged");
  rt_input_file_string(n, s);
  *out = text_of(s);
  return take_error();
}

int32_t FilesTest::input_chars(int32_t count, int32_t n, std::string *out) {
  uint32_t m = bstr_temp_mark();
  // The result is a temporary, so its text is copied out before the temporaries are freed.
  BasicString *r = rt_input_chars(count, n, 1);
  *out = text_of(r);
  bstr_free_temporaries(m, 0);
  return take_error();
}

int32_t FilesTest::close(int32_t n) {
  rt_close(n, 1);
  return take_error();
}

std::string FilesTest::text_of(const BasicString *s) {
  // An empty string gives an empty result without reading its data.
  return s->length == 0 ? std::string()
                        : std::string(reinterpret_cast<const char *>(s->data), size_t(s->length));
}

BasicString *FilesTest::variable(const std::string &text) {
  // The variable is permanent; only the temporary made for its text is freed. It is recorded so
  // TearDown frees it.
  BasicString *s = bstr_new(0, 0);
  uint32_t m = bstr_temp_mark();
  bstr_set(s, bstr_from_text(text.data(), int32_t(text.size())));
  bstr_free_temporaries(m, 0);
  variables.push_back(s);
  return s;
}
