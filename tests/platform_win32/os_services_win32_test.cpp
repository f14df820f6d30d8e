// The Windows halves of the operating-system services: the environment, files and folders
// by name, and child processes through CreateProcess and cmd.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"

namespace {

// A fresh, empty folder of the test's own under the temporary folder, ending in '\'.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    path = std::string(base) + "rt_os_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(path.c_str(), nullptr);
  }
  ~ScratchFolder() {
    std::vector<PlatformFolderEntry> entries;
    platform_folder_list(path, &entries);
    for (const PlatformFolderEntry &e : entries) {
      if (e.name == "." || e.name == "..") continue;
      if (e.is_folder)
        RemoveDirectoryA((path + e.name).c_str());
      else
        DeleteFileA((path + e.name).c_str());
    }
    RemoveDirectoryA(path.c_str());
  }
};

void write_file(const std::string &path, const std::string &text) {
  const int fd = platform_file_create_exclusive(path);
  ASSERT_GE(fd, 0) << path;
  ASSERT_TRUE(platform_fd_write_all(fd, text.data(), text.size()));
  ASSERT_TRUE(platform_fd_close(fd));
}

std::string read_file(const std::string &path) {
  const int fd = platform_file_open_read(path);
  if (fd < 0) return "<missing>";
  char buffer[256];
  const int64_t n = platform_fd_read_all(fd, buffer, sizeof buffer);
  platform_fd_close(fd);
  return std::string(buffer, size_t(n));
}

TEST(WindowsOs, EnvironmentSetReadListAndRemove) {
  const std::string name = "RT_WIN_ENV_TEST";
  ASSERT_TRUE(platform_environment_set(name, "a value=with equals"));
  std::string value;
  ASSERT_TRUE(platform_environment_get(name, &value));
  EXPECT_EQ(value, "a value=with equals");
  bool listed = false;
  std::string entry;
  for (int n = 1; platform_environment_entry(n, &entry); ++n)
    listed = listed || entry == name + "=a value=with equals";
  EXPECT_TRUE(listed);
  // The process's own environment, which children inherit, has it too.
  char own[64] = {};
  EXPECT_GT(GetEnvironmentVariableA(name.c_str(), own, sizeof own), 0u);
  EXPECT_STREQ(own, "a value=with equals");
  ASSERT_TRUE(platform_environment_set(name, ""));  // empty removes
  EXPECT_FALSE(platform_environment_get(name, &value));
  EXPECT_FALSE(platform_environment_entry(0, &entry));
}

TEST(WindowsOs, FilesAndFoldersByName) {
  ScratchFolder scratch;
  const std::string a = scratch.path + "a.txt", b = scratch.path + "b.txt";
  write_file(a, "first");
  write_file(b, "second");
  EXPECT_EQ(platform_file_create_exclusive(a), PLATFORM_ALREADY_EXISTS);
  EXPECT_EQ(read_file(a), "first");

  // A rename never replaces: the target keeps its text and the source stays.
  EXPECT_EQ(platform_rename_no_replace(a, b), PLATFORM_ALREADY_EXISTS);
  EXPECT_EQ(read_file(b), "second");
  EXPECT_EQ(platform_rename_no_replace(a, scratch.path + "c.txt"), 0);
  EXPECT_FALSE(platform_path_exists(a));
  EXPECT_EQ(read_file(scratch.path + "c.txt"), "first");
  EXPECT_EQ(platform_rename_no_replace(a, scratch.path + "d.txt"), PLATFORM_FILE_NOT_FOUND);

  const std::string sub = scratch.path + "sub";
  EXPECT_EQ(platform_folder_make(sub), 0);
  EXPECT_EQ(platform_folder_make(sub), PLATFORM_ALREADY_EXISTS);
  EXPECT_TRUE(platform_folder_exists(sub));
  EXPECT_FALSE(platform_folder_exists(b));
  EXPECT_EQ(platform_file_open_read(sub), -1);  // a folder is not a file to read
  write_file(sub + "\\inner.txt", "x");
  EXPECT_EQ(platform_folder_remove(sub), PLATFORM_ALREADY_EXISTS);  // not empty
  EXPECT_EQ(platform_file_delete(sub + "\\inner.txt"), 0);
  EXPECT_EQ(platform_file_delete(sub + "\\inner.txt"), PLATFORM_FILE_NOT_FOUND);
  EXPECT_EQ(platform_folder_remove(sub), 0);
  EXPECT_EQ(platform_folder_remove(sub), PLATFORM_FILE_NOT_FOUND);
  EXPECT_EQ(platform_folder_make(scratch.path + "no\\such\\parent"), PLATFORM_PATH_NOT_FOUND);

  std::vector<PlatformFolderEntry> entries;
  ASSERT_EQ(platform_folder_list(scratch.path, &entries), 0);
  std::vector<std::string> names;
  for (const PlatformFolderEntry &e : entries) names.push_back(e.name + (e.is_folder ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"../", "./", "b.txt", "c.txt"}));
  EXPECT_EQ(platform_folder_list(scratch.path + "missing\\", &entries), PLATFORM_PATH_NOT_FOUND);

  EXPECT_GT(platform_free_bytes(scratch.path), 0);
  EXPECT_GT(platform_free_bytes(""), 0);
  std::string here;
  ASSERT_TRUE(platform_current_folder(&here));
  EXPECT_TRUE(platform_folder_exists(here));
}

TEST(WindowsOs, SameFileAndLocksOfOtherOpens) {
  ScratchFolder scratch;
  const std::string a = scratch.path + "a.bin", b = scratch.path + "b.bin";
  write_file(a, "aaaa");
  write_file(b, "bbbb");
  const int fd = platform_file_open_read(a);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(platform_same_file(fd, a));
  EXPECT_FALSE(platform_same_file(fd, b));
  EXPECT_FALSE(platform_same_file(fd, scratch.path + "missing"));
  platform_fd_close(fd);

  EXPECT_FALSE(platform_file_locked_elsewhere(a));
  HANDLE other =
      CreateFileA(a.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  at.Offset = 2;
  ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  EXPECT_TRUE(platform_file_locked_elsewhere(a));
  UnlockFileEx(other, 0, 1, 0, &at);
  EXPECT_FALSE(platform_file_locked_elsewhere(a));
  CloseHandle(other);
  // An open that shares nothing counts as a lock too.
  other = CreateFileA(a.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(platform_file_locked_elsewhere(a));
  CloseHandle(other);
}

TEST(WindowsOs, ShellCommandsRunAndReportTheirExitCode) {
  ASSERT_TRUE(platform_shell_available());
  ScratchFolder scratch;
  const std::string out = scratch.path + "out.txt";
  const int pid = platform_shell_start("echo made>\"" + out + "\"& exit 3", true, true);
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_EQ(platform_process_wait(pid, &code, 30000), 1);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(read_file(out), "made\r\n");
  // Once collected, the child is no longer known.
  EXPECT_EQ(platform_process_poll(pid, &code), -1);
  EXPECT_EQ(code, 1);
}

TEST(WindowsOs, ProgramsStartDirectlyWithTheirArgumentsWhole) {
  ScratchFolder scratch;
  char system_folder[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system_folder, MAX_PATH), 0u);
  const std::string cmd = std::string(system_folder) + "\\cmd.exe";
  const std::string out = scratch.path + "args.txt";
  // The argument with spaces goes quoted, one argument; cmd.exe takes the quotes off.
  const int pid = platform_process_start(cmd, {"cmd.exe", "/c", "echo ok>" + out}, true);
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_EQ(platform_process_wait(pid, &code, 30000), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file(out), "ok\r\n");

  // A program named without ".exe", as programs are named on Linux.
  const int bare =
      platform_process_start(std::string(system_folder) + "\\cmd", {"cmd", "/c", "exit 5"}, true);
  ASSERT_GT(bare, 0);
  ASSERT_EQ(platform_process_wait(bare, &code, 30000), 1);
  EXPECT_EQ(code, 5);

  EXPECT_EQ(platform_process_start(scratch.path + "missing.exe", {"missing.exe"}, true), -1);
  EXPECT_EQ(platform_process_poll(999999, &code), -1);

  // A child still running reports 0 and can be let go without waiting.
  const int slow = platform_shell_start("ping -n 3 127.0.0.1 >NUL", true, false);
  ASSERT_GT(slow, 0);
  EXPECT_EQ(platform_process_poll(slow, &code), 0);
  platform_process_release(slow);
  EXPECT_EQ(platform_process_poll(slow, &code), -1);
}

// The printer is the one service the Windows build does not have yet: it answers as a
// machine with no default printer does. (The clipboard and the desktop are real and are
// tested under wine by tests/wine.)
TEST(WindowsOs, MissingPrinterAnswersAsAbsent) {
  PlatformPrinterMedia media{};
  EXPECT_EQ(platform_printer_open(&media), nullptr);
}

}  // namespace
