// The Windows host layer as the runtime relies on it: clocks, the executable path, the
// working folder, threads, x87 precision, the integer division fault and message boxes
// that a shutting-down process takes away.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/platform/platform.h"

namespace {

// The elapsed clock is checked across a 30 ms sleep, calendar seconds against std::time, and local
// time both for now and for a fixed instant.
TEST(WindowsHost, ClocksAgreeWithTheSystem) {
  const int64_t a = platform_elapsed_ms();
  platform_sleep_ms(30);
  const int64_t b = platform_elapsed_ms();
  EXPECT_GE(b - a, 29);  // Sleep never returns early by more than the clock's rounding
  EXPECT_GE(a, 0);
  const int64_t now = platform_calendar_seconds();
  // The tolerance of one second allows for the two reads falling on either side of a second's
  // tick.
  EXPECT_LE(std::llabs(now - int64_t(std::time(nullptr))), 1);
  LocalTime t{};
  ASSERT_TRUE(platform_local_time(now, &t));
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.weekday >= 0 && t.weekday <= 6);
  // 2000-01-01 was a Saturday everywhere at noon UTC.
  ASSERT_TRUE(platform_local_time(946728000, &t));
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.weekday, 6);
}

TEST(WindowsHost, ExecutablePathAndWorkingFolder) {
  const std::string exe = platform_executable_path();
  ASSERT_GT(exe.size(), 4u);
  EXPECT_EQ(exe.substr(exe.size() - 4), ".exe") << exe;
  EXPECT_NE(exe.find("test_platform_win32"), std::string::npos) << exe;
  char before[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, before), 0u);
  // The folder is the executable path cut at its last backslash, so the test needs a Windows-style
  // path.
  const std::string folder = exe.substr(0, exe.find_last_of('\\'));
  ASSERT_TRUE(platform_chdir(folder));
  char now[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, now);
  EXPECT_EQ(lstrcmpiA(now, folder.c_str()), 0) << now;
  EXPECT_FALSE(platform_chdir(folder + "\\no such folder"));
  // Restoring the starting folder keeps later tests in the process unaffected by this one.
  ASSERT_TRUE(platform_chdir(before));
  EXPECT_GT(platform_environment_count(), 0);
}

// The counter is atomic because the started thread writes it while the test thread polls it.
std::atomic<int> thread_ran{0};

TEST(WindowsHost, ThreadsStartAndNameThemselves) {
  ASSERT_TRUE(platform_thread_start([] {
    platform_thread_set_name("rt-a-name-longer-than-fifteen");
    thread_ran = 1;
  }));
  // Polls for at most 500 × 10 ms, about five seconds, before the thread counts as never having
  // run.
  for (int i = 0; i < 500 && thread_ran.load() == 0; ++i) platform_sleep_ms(10);
  EXPECT_EQ(thread_ran.load(), 1);
  platform_thread_set_name(nullptr);  // nothing to name: nothing happens
}

TEST(WindowsHost, ExtendedPrecisionKeepsSixtyFourBitsOfMantissa) {
  platform_set_extended_precision();
  const uint16_t cw = platform_x87_control_word();
  // Bits 8–9 are the precision field, where 11 selects the 64-bit mantissa; bits 10–11 are the
  // rounding field.
  EXPECT_EQ(cw & 0x0300, 0x0300);  // 64-bit mantissa
  EXPECT_EQ(cw & 0x0C00, 0x0000);  // round to nearest
  EXPECT_EQ(cw & 0x003F, 0x003F);  // every exception masked
  // 2^-62 survives the addition only with a 64-bit mantissa; with a 53-bit double it rounds away.
  // volatile stops the compiler from folding the sum.
  volatile long double one = 1.0L, tiny = 1.0L / (1ULL << 62);
  EXPECT_NE(one + tiny, one);
}

[[noreturn]] void report_fault(int signal_number) {
  std::fprintf(stderr, "fault %d\n", signal_number);
  // stderr is flushed before exiting so the death test's pattern can match the text.
  std::fflush(stderr);
  platform_exit(77);
}

TEST(WindowsHost, IntegerDivisionByZeroReachesTheHandlerInOrdinaryContext) {
  // EXPECT_EXIT runs the body in a child process. volatile keeps the division by zero at run time.
  EXPECT_EXIT(
      {
        ASSERT_TRUE(platform_install_float_signal(report_fault));
        volatile int zero = 0;
        volatile int result = 10 / zero;
        (void)result;
      },
      ::testing::ExitedWithCode(77), "fault " + std::to_string(SIGFPE));
}

std::atomic<int> cancel_asked{0};

TEST(WindowsHost, AnOpenMessageBoxIsTakenAwayWithItsEscapeAnswer) {
  platform_set_message_box_handler(nullptr);
  // fetch_add returns 0, 1, 2, 3…, so the callback first answers true on its fourth call. That is
  // why at least four calls are expected.
  platform_set_message_box_cancel([] { return cancel_asked.fetch_add(1) >= 3; });
  EXPECT_EQ(platform_message_box("Line:5\nOverflow\nContinue?", "Unhandled Error #6",
                                 MESSAGE_BOX_YES_NO, true),
            MESSAGE_BOX_ANSWER_NO);
  EXPECT_GE(cancel_asked.load(), 4);
  cancel_asked = 0;
  EXPECT_EQ(platform_message_box("Division by zero", "Critical Error", MESSAGE_BOX_OK, true),
            MESSAGE_BOX_ANSWER_OK);
  platform_set_message_box_cancel(nullptr);
}

TEST(WindowsHost, ModifierKeysReadAsNotHeldWhenNobodyPressesThem) {
  for (HostKey key : {HOST_KEY_LEFT_SHIFT, HOST_KEY_RIGHT_CTRL, HOST_KEY_LEFT_ALT})
    EXPECT_EQ(platform_host_key_state(key) & HOST_KEY_HELD, 0) << key;
  // A key value outside the known set reads as 0.
  EXPECT_EQ(platform_host_key_state(HostKey(99)), 0);
}

}  // namespace
