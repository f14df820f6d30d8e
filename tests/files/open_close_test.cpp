// OPEN, CLOSE and FREEFILE against real files: modes, errors, names and share modes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/files/files_fixture.h"

namespace {

using OpenCase = struct {
  const char *what;
  std::string name;  // relative to the test folder; "<dir>" is the folder itself
  int32_t mode;
  int32_t n;
  int64_t len;
  // len_passed says whether LEN was given; every case without LEN passes len 0 and is not refused
  // for it.
  int32_t len_passed;
  int32_t error;
};

// Each cause gets its own code. A missing folder differs from a missing file, and a path that runs
// through a regular file counts as a missing folder.
TEST_F(FilesTest, OpenErrorsFollowTheCause) {
  write_file("plain.txt", "x");
  ::mkdir(path("sub").c_str(), 0777);
  const OpenCase cases[] = {
      {"missing file", "missing.txt", OPEN_INPUT, 1, 0, 0, ERR_FILE_NOT_FOUND},
      {"missing folder", "nofolder/a.txt", OPEN_INPUT, 1, 0, 0, ERR_PATH_NOT_FOUND},
      {"missing folder for output", "nofolder/a.txt", OPEN_OUTPUT, 1, 0, 0, ERR_PATH_NOT_FOUND},
      {"path through a file", "plain.txt/a.txt", OPEN_OUTPUT, 1, 0, 0, ERR_PATH_NOT_FOUND},
      {"a folder", "sub", OPEN_INPUT, 1, 0, 0, ERR_PERMISSION_DENIED},
      {"a folder as RANDOM", "sub", OPEN_RANDOM, 1, 0, 0, ERR_PERMISSION_DENIED},
      {"number 0", "plain.txt", OPEN_INPUT, 0, 0, 0, ERR_BAD_FILE_NAME_OR_NUMBER},
      {"negative number", "plain.txt", OPEN_INPUT, -3, 0, 0, ERR_BAD_FILE_NAME_OR_NUMBER},
      {"number above the cap", "plain.txt", OPEN_INPUT, 2000000000, 0, 0,
       ERR_BAD_FILE_NAME_OR_NUMBER},
      {"LEN 0", "r.dat", OPEN_RANDOM, 1, 0, 1, ERR_ILLEGAL_FUNCTION_CALL},
      {"LEN negative", "r.dat", OPEN_RANDOM, 1, -5, 1, ERR_ILLEGAL_FUNCTION_CALL},
      {"LEN above the largest string", "r.dat", OPEN_RANDOM, 1, int64_t(1) << 40, 1,
       ERR_ILLEGAL_FUNCTION_CALL},
      {"bad mode", "plain.txt", 9, 1, 0, 0, ERR_BAD_FILE_MODE},
  };
  for (const OpenCase &c : cases) {
    EXPECT_EQ(open(c.name, c.mode, c.n, 0, 0, c.len, c.len_passed), c.error) << c.what;
    // Any case that opened a file is closed again, so number 1 is free for the next case.
    files_close_all();
  }
  // The LEN cases name r.dat in RANDOM mode, which would create the file, so its absence shows the
  // checks come before the file is created.
  EXPECT_FALSE(exists("r.dat")) << "a refused OPEN creates nothing";
}

TEST_F(FilesTest, OpenModesCreateEmptyOrContinue) {
  write_file("a.txt", "old text");
  ASSERT_EQ(open("a.txt", OPEN_OUTPUT, 1), 0);
  // OUTPUT empties the file when it opens it, before any PRINT or CLOSE.
  EXPECT_EQ(read_file("a.txt"), "") << "OUTPUT empties the file";
  close(1);

  write_file("b.txt", "first\r\n");
  ASSERT_EQ(open("b.txt", OPEN_APPEND, 1), 0);
  print(1, "second");
  close(1);
  // APPEND keeps the old bytes, and PRINT ends its line with CR LF.
  EXPECT_EQ(read_file("b.txt"), "first\r\nsecond\r\n");

  ASSERT_EQ(open("new.bin", OPEN_BINARY, 2), 0);
  EXPECT_TRUE(exists("new.bin"));
  ASSERT_EQ(open("new.dat", OPEN_RANDOM, 3), 0);
  EXPECT_TRUE(exists("new.dat"));
  // Number 2 is already bound, and that is refused whatever the file.
  EXPECT_EQ(open("new.bin", OPEN_INPUT, 2), ERR_FILE_ALREADY_OPEN);
  EXPECT_EQ(open("missing.txt", OPEN_INPUT, 4), ERR_FILE_NOT_FOUND);
  EXPECT_FALSE(exists("missing.txt")) << "INPUT never creates";
}

// The mode comes first as a string. A single letter in either case and the word INPUT are
// accepted; an empty or unknown mode is refused.
TEST_F(FilesTest, LegacyModeLetters) {
  write_file("a.txt", "A\r\n");
  const struct {
    const char *mode;
    int32_t error;
  } cases[] = {{"i", 0},
               {"INPUT", 0},
               {"o", 0},
               {"A", 0},
               {"r", 0},
               {"b", 0},
               {"", ERR_BAD_FILE_MODE},
               {"x", ERR_BAD_FILE_MODE},
               {"Q", ERR_BAD_FILE_MODE}};
  for (const auto &c : cases) {
    std::string name = path("a.txt");
    uint32_t m = bstr_temp_mark();
    rt_open_legacy(bstr_from_cstr(c.mode), 1, bstr_from_text(name.data(), int32_t(name.size())), 0,
                   0);
    bstr_free_temporaries(m, 0);
    EXPECT_EQ(take_error(), c.error) << c.mode;
    files_close_all();
  }
}

// FREEFILE returns the lowest unbound number. With 1 and 3 open it gives 2; with 1 to 3 open it
// gives 4; after closing 1 it gives 1 again.
TEST_F(FilesTest, FreefileGivesTheLowestFreeNumber) {
  EXPECT_EQ(rt_freefile(), 1);
  ASSERT_EQ(open("a", OPEN_OUTPUT, 1), 0);
  ASSERT_EQ(open("c", OPEN_OUTPUT, 3), 0);
  EXPECT_EQ(rt_freefile(), 2);
  ASSERT_EQ(open("b", OPEN_OUTPUT, 2), 0);
  EXPECT_EQ(rt_freefile(), 4);
  close(1);
  EXPECT_EQ(rt_freefile(), 1);
}

TEST_F(FilesTest, HugeNumbersInQueriesNeitherAllocateNorCrash) {
  // Each of these would need gigabytes if a query grew the number map.
  EXPECT_EQ(rt_eof(2000000000), 0);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_NAME_OR_NUMBER);
  rt_loc(2147483647);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_NAME_OR_NUMBER);
  rt_lof(2147483647);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(close(2147483647), 0) << "closing an unbound number is no error";
  // None of the queries above bound a number, so 1 is still the lowest free one.
  EXPECT_EQ(rt_freefile(), 1);
}

TEST_F(FilesTest, NegativeNumbersAreNoFiles) {
  rt_eof(-1);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_NAME_OR_NUMBER);
  rt_lof(-2);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_NAME_OR_NUMBER);
  int32_t v = 0;
  // A negative number is refused before the record or the variable is looked at.
  rt_get(-1, 0, &v, 4, 0);
  EXPECT_EQ(take_error(), ERR_BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(FilesTest, NamesOnThisHost) {
  // Backslashes separate folders.
  ::mkdir(path("Sub").c_str(), 0777);
  // The name is passed raw, so the host-path forward slashes of dir and the backslashes after it
  // reach the name handling unchanged.
  ASSERT_EQ(open(dir + "\\Sub\\back.txt", OPEN_OUTPUT, 1, 0, 0, 0, 0, true), 0);
  close(1);
  EXPECT_TRUE(exists("Sub/back.txt"));

  // A NUL would cut the name and reach another file: refused.
  write_file("a", "must stay");
  // A C call would read only up to the NUL and so open "a" itself; the test checks that "a" keeps
  // its bytes.
  std::string with_nul = path("a") + std::string(1, '\0') + "b";
  EXPECT_EQ(open(with_nul, OPEN_OUTPUT, 1, 0, 0, 0, 0, true), ERR_BAD_FILE_NAME);
  EXPECT_EQ(read_file("a"), "must stay");
  EXPECT_EQ(open("", OPEN_OUTPUT, 1, 0, 0, 0, 0, true), ERR_BAD_FILE_NAME);

  // Letter case: an existing entry that differs only in case is used, folder by folder.
  write_file("Sub/Data.TXT", "found\r\n");
  // "SUB" matches the folder "Sub", and "data.txt" matches "Data.TXT" inside it.
  ASSERT_EQ(open("SUB/data.txt", OPEN_INPUT, 2), 0);
  std::string line;
  EXPECT_EQ(line_input(2, &line), 0);
  EXPECT_EQ(line, "found");
  // A new file is created with the name as written, in the folder found by case.
  ASSERT_EQ(open("sub/NewFile.Txt", OPEN_OUTPUT, 3), 0);
  close(3);
  EXPECT_TRUE(exists("Sub/NewFile.Txt"));
}

TEST_F(FilesTest, ShareModesRefuseConflictingOpensWithoutDestroyingTheFile) {
  write_file("shared.txt", "precious\r\n");
  // LOCK READ WRITE denies every other open both reading and writing.
  ASSERT_EQ(open("shared.txt", OPEN_INPUT, 1, 0, OPEN_LOCK_READ_WRITE), 0);
  // OUTPUT would empty the file: the conflict must be seen first.
  EXPECT_EQ(open("shared.txt", OPEN_OUTPUT, 2), ERR_PERMISSION_DENIED);
  EXPECT_EQ(read_file("shared.txt"), "precious\r\n");
  EXPECT_EQ(open("shared.txt", OPEN_INPUT, 2), ERR_PERMISSION_DENIED);
  close(1);
  // After #1 is closed, the same INPUT open that was refused above is accepted.
  EXPECT_EQ(open("shared.txt", OPEN_INPUT, 2), 0) << "CLOSE ends the share mode";
  close(2);

  // LOCK WRITE lets readers in and keeps writers out; SHARED denies nothing.
  ASSERT_EQ(open("shared.txt", OPEN_INPUT, 1, 0, OPEN_LOCK_WRITE), 0);
  EXPECT_EQ(open("shared.txt", OPEN_INPUT, 2, 0, OPEN_LOCK_SHARED), 0);
  // APPEND would write, which LOCK WRITE on #1 denies.
  EXPECT_EQ(open("shared.txt", OPEN_APPEND, 3), ERR_PERMISSION_DENIED);
  // A new open that denies what an existing open does is refused as well.
  EXPECT_EQ(open("shared.txt", OPEN_BINARY, 4, OPEN_ACCESS_READ, OPEN_LOCK_READ),
            ERR_PERMISSION_DENIED);
}

// The child opens the file as #1 with LOCK READ WRITE and holds it until the done pipe is written;
// its result comes back as y or n.
TEST_F(FilesTest, ShareModesHoldAcrossProcesses) {
  write_file("other.txt", "data");
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    // The other process: open with LOCK READ WRITE and hold it until told to stop.
    rt_open(bstr_from_cstr(path("other.txt").c_str()), OPEN_BINARY, 0, OPEN_LOCK_READ_WRITE, 1, 0,
            0);
    char c = pending_error.load() == 0 ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  // The refused OUTPUT must not have emptied the file, as the next check reads back.
  EXPECT_EQ(open("other.txt", OPEN_OUTPUT, 1), ERR_PERMISSION_DENIED);
  EXPECT_EQ(read_file("other.txt"), "data");
  (void)!write(done[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(open("other.txt", OPEN_INPUT, 1), 0) << "the lock left with the process";
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// Opening a fifo that has no process on the other end is refused at once instead of waiting.
TEST_F(FilesTest, FifoNeverBlocksTheProgram) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
  // No writer: reading would wait for ever; no reader: writing would wait.
  EXPECT_EQ(open("fifo", OPEN_INPUT, 1), ERR_PERMISSION_DENIED);
  EXPECT_EQ(open("fifo", OPEN_OUTPUT, 1), ERR_PERMISSION_DENIED);

  // With a reader that then goes away, the write fails with an error and the process lives.
  int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A non-blocking reader is open, so the open for writing succeeds.
  ASSERT_EQ(open("fifo", OPEN_OUTPUT, 1), 0);
  ::close(reader);
  print(1, std::string(100, 'x'));
  // The reader is gone, so the buffered write fails no later than CLOSE. It fails as an access
  // error and does not end the process.
  EXPECT_EQ(close(1), ERR_PATH_FILE_ACCESS);
}

TEST_F(FilesTest, FullDiskIsReportedNeverSilent) {
  // Every write to /dev/full fails because the device reports no space.
  ASSERT_EQ(open("/dev/full", OPEN_OUTPUT, 1, 0, 0, 0, 0, true), 0);
  // The write-behind holds short lines; at the latest CLOSE reports the failure.
  int32_t error = 0;
  // Short lines may sit in the write-behind buffer, so the loop stops at the first PRINT that
  // reports the failure, up to 10000 lines.
  for (int i = 0; i < 10000 && error == 0; i++) error = print(1, "a line of text");
  if (error == 0) error = close(1);
  EXPECT_EQ(error, ERR_DISK_FULL);

  // PUT is not held back, so its failure shows on the statement itself.
  ASSERT_EQ(open("/dev/full", OPEN_BINARY, 2, OPEN_ACCESS_WRITE, 0, 0, 0, true), 0);
  int32_t v = 7;
  rt_put(2, 1, &v, 4, 1);
  EXPECT_EQ(take_error(), ERR_DISK_FULL) << "PUT writes at once";
}

// Every descriptor from 3 to 1023 is checked through /proc/self/fd for the one that points at
// a.txt. Exactly one must be found, and it must carry FD_CLOEXEC, so programs started with exec do
// not inherit it.
TEST_F(FilesTest, DescriptorsAreCloseOnExec) {
  ASSERT_EQ(open("a.txt", OPEN_OUTPUT, 1), 0);
  int found = 0;
  for (int fd = 3; fd < 1024; fd++) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) continue;
    char link[64], target[512] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n > 0 && std::string(target) == path("a.txt")) {
      found++;
      EXPECT_TRUE(flags & FD_CLOEXEC);
    }
  }
  EXPECT_EQ(found, 1);
}

TEST_F(FilesTest, CloseAllFlushesEveryFile) {
  ASSERT_EQ(open("one.txt", OPEN_OUTPUT, 1), 0);
  ASSERT_EQ(open("two.txt", OPEN_OUTPUT, 7), 0);
  print(1, "one");
  print(7, "two");
  EXPECT_EQ(read_file("one.txt"), "") << "short lines are held back";
  // File number 0 here closes every open file, which writes the held-back lines.
  rt_close(0, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(read_file("one.txt"), "one\r\n");
  EXPECT_EQ(read_file("two.txt"), "two\r\n");
  EXPECT_EQ(rt_freefile(), 1);
  // After closing all files, number 1 is unbound again.
  EXPECT_EQ(print(1, "x"), ERR_BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(FilesTest, StatementsDoNothingWhileAnErrorIsPending) {
  rt_error(ERR_ILLEGAL_FUNCTION_CALL);
  std::string name = path("never.txt");
  // The open runs while an error is pending. It must leave that error as it is and create nothing.
  rt_open(bstr_from_text(name.data(), int32_t(name.size())), OPEN_OUTPUT, 0, 0, 1, 0, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_FALSE(exists("never.txt"));
}

}  // namespace
