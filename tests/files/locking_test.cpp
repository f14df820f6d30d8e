// LOCK and UNLOCK between two opens of one file in this process and from another process.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/files/files_fixture.h"

namespace {

// Opens #1 and #2 are the same file, each with records of 10 bytes, so a lock taken through #1 is
// visible to #2.
TEST_F(FilesTest, LockedRecordsRefuseOtherOpens) {
  write_file("r.dat", std::string(100, 'x'));
  ASSERT_EQ(open("r.dat", OPEN_RANDOM, 1, 0, 0, 10, 1), 0);
  ASSERT_EQ(open("r.dat", OPEN_RANDOM, 2, 0, 0, 10, 1), 0);
  // The last argument tells which bounds are given: 1 only the start, 2 only the end, 3 both.
  rt_lock(1, 3, 4, 3);  // records 3 and 4: bytes 20..39
  EXPECT_EQ(take_error(), 0);
  char rec[10];
  rt_get(2, 3, rec, 10, 1);
  EXPECT_EQ(take_error(), ERR_PERMISSION_DENIED) << "reading a locked record";
  rt_put(2, 4, rec, 10, 1);
  EXPECT_EQ(take_error(), ERR_PERMISSION_DENIED) << "writing a locked record";
  rt_get(2, 5, rec, 10, 1);
  EXPECT_EQ(take_error(), 0) << "the next record is free";
  rt_get(1, 3, rec, 10, 1);
  EXPECT_EQ(take_error(), 0) << "the lock's own open may use it";
  // Record 4 alone overlaps the range held through #1, so this lock is refused as well.
  rt_lock(2, 4, 0, 1);
  EXPECT_EQ(take_error(), ERR_PERMISSION_DENIED);

  // UNLOCK must name exactly what was locked.
  rt_unlock(1, 3, 0, 1);
  // Record 3 alone does not match the 3 TO 4 that was locked, so nothing is unlocked.
  EXPECT_EQ(take_error(), ERR_PERMISSION_DENIED);
  rt_unlock(1, 3, 4, 3);
  EXPECT_EQ(take_error(), 0);
  rt_get(2, 3, rec, 10, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(read_file("r.dat"), std::string(100, 'x')) << "refused writes wrote nothing";
}

// Refused: record 0, a start after the end, a negative start, and an end of 0 given alone.
TEST_F(FilesTest, LockBounds) {
  ASSERT_EQ(open("b.bin", OPEN_BINARY, 1), 0);
  const struct {
    int64_t a, b;
    int32_t passed;
    int32_t error;
  } cases[] = {{0, 0, 1, ERR_ILLEGAL_FUNCTION_CALL},
               {5, 2, 3, ERR_ILLEGAL_FUNCTION_CALL},
               {-1, 3, 3, ERR_ILLEGAL_FUNCTION_CALL},
               {1, 0, 2, ERR_ILLEGAL_FUNCTION_CALL}};
  for (const auto &c : cases) {
    rt_lock(1, c.a, c.b, c.passed);
    EXPECT_EQ(take_error(), c.error) << c.a << " TO " << c.b;
  }
  ASSERT_EQ(open("r.dat", OPEN_RANDOM, 2, 0, 0, 1000, 1), 0);
  // With records of 1000 bytes, this record's byte offset overflows a 64-bit value.
  rt_lock(2, INT64_MAX / 10, 0, 1);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL) << "a record whose bytes cannot be named";
}

TEST_F(FilesTest, WholeFileLockOfSequentialFiles) {
  write_file("s.txt", "line\r\n");
  ASSERT_EQ(open("s.txt", OPEN_INPUT, 1), 0);
  ASSERT_EQ(open("s.txt", OPEN_INPUT, 2), 0);
  rt_lock(1, 5, 9, 3);  // bounds are ignored: the whole file
  EXPECT_EQ(take_error(), 0);
  std::string s;
  // The whole-file lock keeps #2 out even from reading; #1, which holds it, still reads.
  EXPECT_EQ(line_input(2, &s), ERR_PERMISSION_DENIED);
  EXPECT_EQ(line_input(1, &s), 0);
  EXPECT_EQ(s, "line");
  rt_unlock(1, 0, 0, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(line_input(2, &s), 0);
}

// The child process opens the file as #1 and locks bytes 11 to 20, then holds the lock until the
// done pipe wakes it.
TEST_F(FilesTest, LockFromAnotherProcess) {
  write_file("p.bin", std::string(64, 'p'));
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    rt_open(bstr_from_cstr(path("p.bin").c_str()), OPEN_BINARY, 0, 0, 1, 0, 0);
    rt_lock(1, 11, 20, 3);
    // The child only reports y or n through the pipe and leaves with _exit, which skips exit
    // handlers, so the assertions stay in the parent.
    char c = pending_error.load() == 0 ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  ASSERT_EQ(open("p.bin", OPEN_BINARY, 1), 0);
  char bytes[4] = {'n', 'e', 'w', '!'};
  // PUT at byte 15 writes bytes 15 to 18, inside the child's 11 TO 20.
  rt_put(1, 15, bytes, 4, 1);
  EXPECT_EQ(take_error(), ERR_PERMISSION_DENIED);
  rt_lock(1, 20, 30, 3);
  EXPECT_EQ(take_error(), ERR_PERMISSION_DENIED);
  rt_put(1, 1, bytes, 4, 1);
  EXPECT_EQ(take_error(), 0) << "bytes outside the lock";
  (void)!write(done[1], "x", 1);
  // Once waitpid returns the child has ended, and the test expects its lock to have ended with it.
  waitpid(child, nullptr, 0);
  rt_put(1, 15, bytes, 4, 1);
  EXPECT_EQ(take_error(), 0) << "the lock ended with its process";
  close(1);
  // Expected bytes: "new!" at 1 to 4, ten untouched p at 5 to 14, "new!" at 15 to 18.
  EXPECT_EQ(read_file("p.bin").substr(0, 18), "new!ppppppppppnew!");
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

}  // namespace
