// The Windows file services as the file layer uses them: share modes between opens, byte
// locks and the lock test, positioned reads and writes, and the error of each failed open.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "runtime/platform/platform.h"

namespace {

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    folder = std::string(temp) + "rt_files_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    path = folder + "\\data.bin";
  }
  void TearDown() override {
    for (int fd : opened) platform_file_close(fd);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
  }
  int open(const PlatformOpen &how, int *fd) {
    PlatformFile file;
    int r = platform_file_open(path, how, &file);
    if (r == 0) opened.push_back(file.fd);
    *fd = file.fd;
    return r;
  }
  std::string folder, path;
  std::vector<int> opened;
};

constexpr PlatformOpen READ_WRITE{true, true, false, false, PLATFORM_OPEN_ALWAYS};

TEST_F(WindowsFiles, PositionedWritesAndReadsAndTheSize) {
  int fd;
  ASSERT_EQ(open(READ_WRITE, &fd), 0);
  ASSERT_EQ(platform_file_write(fd, 4, "BASIC", 5), 0);
  ASSERT_EQ(platform_file_write(fd, 0, "ABCD", 4), 0);
  EXPECT_EQ(platform_file_size(fd), 9);
  char buffer[16] = {};
  int64_t got = 0;
  ASSERT_EQ(platform_file_read(fd, 2, buffer, 16, &got), 0);
  EXPECT_EQ(got, 7);  // short at the end, no error
  EXPECT_EQ(std::string(buffer, size_t(got)), "CDBASIC");
  ASSERT_EQ(platform_file_read(fd, 100, buffer, 4, &got), 0);
  EXPECT_EQ(got, 0);
}

TEST_F(WindowsFiles, FailedOpensSayWhy) {
  PlatformFile file;
  const PlatformOpen existing{true, false, false, false, PLATFORM_OPEN_EXISTING};
  EXPECT_EQ(platform_file_open(folder + "\\missing.txt", existing, &file), PLATFORM_FILE_NOT_FOUND);
  EXPECT_EQ(platform_file_open(folder + "\\no_folder\\x.txt", existing, &file),
            PLATFORM_PATH_NOT_FOUND);
  EXPECT_EQ(platform_file_open(folder, existing, &file), PLATFORM_ACCESS_DENIED);
  EXPECT_EQ(platform_file_open("", existing, &file), PLATFORM_FILE_NOT_FOUND);
}

TEST_F(WindowsFiles, ARefusedShareModeNeverEmptiesTheFile) {
  int writer;
  ASSERT_EQ(open(READ_WRITE, &writer), 0);
  ASSERT_EQ(platform_file_write(writer, 0, "keep", 4), 0);
  int denier;
  // An open that denies writing cannot join one that writes.
  const PlatformOpen deny_write{true, false, false, true, PLATFORM_OPEN_EXISTING};
  EXPECT_EQ(open(deny_write, &denier), PLATFORM_ACCESS_DENIED);
  // A second writer that would empty the file is refused when the first denies writing...
  platform_file_close(writer);
  opened.clear();
  const PlatformOpen exclusive{true, true, true, true, PLATFORM_OPEN_ALWAYS};
  int owner;
  ASSERT_EQ(open(exclusive, &owner), 0);
  int truncating;
  const PlatformOpen truncate{false, true, false, false, PLATFORM_OPEN_TRUNCATE};
  EXPECT_EQ(open(truncate, &truncating), PLATFORM_ACCESS_DENIED);
  // ...and the file still holds its bytes.
  EXPECT_EQ(platform_file_size(owner), 4);
  // Shared opens coexist, and emptying works once allowed.
  platform_file_close(owner);
  opened.clear();
  int a, b;
  ASSERT_EQ(open(READ_WRITE, &a), 0);
  ASSERT_EQ(open(truncate, &b), 0);
  EXPECT_EQ(platform_file_size(a), 0);
}

TEST_F(WindowsFiles, LocksHoldAgainstOtherOpensOnly) {
  int mine, other;
  ASSERT_EQ(open(READ_WRITE, &mine), 0);
  ASSERT_EQ(open(READ_WRITE, &other), 0);
  ASSERT_EQ(platform_file_write(mine, 0, "0123456789", 10), 0);
  ASSERT_EQ(platform_file_lock(mine, 2, 5, true), 0);
  // The holder's own lock is no obstacle to it; another open meets it on every byte.
  EXPECT_EQ(platform_file_lock_test(mine, 0, 10), 0);
  EXPECT_EQ(platform_file_lock_test(other, 5, 1), PLATFORM_ACCESS_DENIED);
  EXPECT_EQ(platform_file_lock_test(other, 6, 4), 0);
  EXPECT_EQ(platform_file_lock(other, 0, 2, true), PLATFORM_ACCESS_DENIED);
  // Beyond the end of the file and up to the limit, locks work the same.
  EXPECT_EQ(platform_file_lock(other, 1000, PLATFORM_LOCK_LIMIT + 5, true), 0);
  EXPECT_EQ(platform_file_lock_test(mine, 2000, 1), PLATFORM_ACCESS_DENIED);
  EXPECT_EQ(platform_file_lock(other, 1000, PLATFORM_LOCK_LIMIT - 1, false), 0);
  // Unlocking frees the bytes for the other open; a range never locked cannot be unlocked.
  EXPECT_EQ(platform_file_lock(mine, 2, 5, false), 0);
  EXPECT_EQ(platform_file_lock_test(other, 0, 10), 0);
  EXPECT_EQ(platform_file_lock(other, 2, 5, true), 0);
  EXPECT_EQ(platform_file_lock(mine, 7, 8, false), PLATFORM_ACCESS_DENIED);
  // Closing an open releases its locks.
  platform_file_close(other);
  std::erase(opened, other);
  EXPECT_EQ(platform_file_lock(mine, 0, 9, true), 0);
}

}  // namespace
