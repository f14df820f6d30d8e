// ENVIRON$ and ENVIRON on the real process environment.
#include <cstdlib>

#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "tests/os/os_fixture.h"

namespace {

using EnvironTest = OsTest;

// Copies length bytes, so embedded zero bytes survive.
std::string str(BasicString *s) {
  return std::string(reinterpret_cast<char *>(s->data), size_t(s->length));
}

TEST_F(EnvironTest, SetReplaceRemoveAndCount) {
  // Brings the runtime's count in line with the real environment before counting.
  rt_control.env_count = platform_environment_count();
  int before = rt_control.env_count;
  rt_environ_set(text("OS_TEST_VAR=one two"));
  ASSERT_EQ(take_error(), 0u);
  EXPECT_STREQ(getenv("OS_TEST_VAR"), "one two");
  EXPECT_EQ(str(rt_environ_name(text("OS_TEST_VAR"))), "one two");
  EXPECT_EQ(rt_control.env_count, before + 1);
  // Only the first '=' splits the name from the value, and replacing an entry leaves the count
  // unchanged.
  rt_environ_set(text("OS_TEST_VAR=x=y"));
  EXPECT_EQ(str(rt_environ_name(text("OS_TEST_VAR"))), "x=y");
  EXPECT_EQ(rt_control.env_count, before + 1);
  // The n-th entry, and nothing past the last one, also after the replacement.
  bool found = false;
  // Entries are numbered from 1 through env_count.
  for (int n = 1; n <= rt_control.env_count; n++)
    found |= str(rt_environ_index(n)) == "OS_TEST_VAR=x=y";
  EXPECT_TRUE(found);
  EXPECT_EQ(str(rt_environ_index(rt_control.env_count + 1)), "");
  // An empty value removes the variable, so the count drops back to before.
  rt_environ_set(text("OS_TEST_VAR="));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(getenv("OS_TEST_VAR"), nullptr);
  EXPECT_EQ(rt_control.env_count, before);
  EXPECT_EQ(str(rt_environ_name(text("OS_TEST_VAR"))), "");
}

TEST_F(EnvironTest, BadEntriesAndIndexes) {
  // No '=', an empty name, and an empty entry are all rejected.
  for (const char *bad : {"NOEQUALS", "=value", ""}) {
    rt_environ_set(text(bad));
    EXPECT_EQ(take_error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL)) << bad;
  }
  // A zero byte inside the name is rejected as well.
  rt_environ_set(text(std::string("A\0B=1", 5)));
  EXPECT_EQ(take_error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  // Index 0 and negative indexes give an empty string and raise the error; an empty name just
  // gives an empty string.
  for (int n : {0, -1}) {
    EXPECT_EQ(str(rt_environ_index(n)), "");
    EXPECT_EQ(take_error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL)) << n;
  }
  EXPECT_EQ(str(rt_environ_name(text(""))), "");
  EXPECT_EQ(take_error(), 0u);
}

}  // namespace
