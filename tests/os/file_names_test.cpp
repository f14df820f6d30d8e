// KILL, NAME, MKDIR, RMDIR, CHDIR and FILES against real files and folders.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>

#include "runtime/files/files.h"
#include "runtime/screen/screen.h"
#include "tests/os/os_fixture.h"
#include "tests/support/screen_text.h"

namespace {

// Matching ignores letter case. Only * and ? are wildcards: brackets, braces and backslashes match
// themselves. "*.*" matches a name with no dot. The empty pattern matches nothing. The long run of
// a's against "*a*a*a*b" must still answer false.
TEST(DosMatch, WildcardsAreStarAndQuestionMarkOnly) {
  struct Case {
    const char *pattern, *name;
    bool match;
  } cases[] = {
      {"*.TXT", "readme.txt", true},
      {"*.txt", "README.TXT", true},
      {"*.txt", "readme.txt.bak", false},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"*.*", "noext", true},
      {"*", ".hidden", true},
      {"a*.*", "abc", true},
      {"rep[1].txt", "rep1.txt", false},
      {"rep[1].txt", "rep[1].txt", true},
      {"{a,b}.txt", "a.txt", false},
      {"~x", "~X", true},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"", "a", false},
      {"a\\b", "a\\b", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(dos_name_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// A name that fits 8.3 is upper-cased into twelve columns: up to 8 name characters padded with
// blanks, then '.' and the extension; "readme.txt" becomes README, two blanks, .TXT. A name with
// no dot pads to 12. Names that do not fit (name over 8, extension over 3, two dots, or a leading
// dot other than ".") come back unchanged.
TEST(FilesColumns, EightThreeNamesInTwelveColumnsOthersAsTheyAre) {
  EXPECT_EQ(files_column_name("readme.txt"), "README  .TXT");
  EXPECT_EQ(files_column_name("A.TXT"), "A       .TXT");
  EXPECT_EQ(files_column_name("docs"), "DOCS        ");
  EXPECT_EQ(files_column_name("."), ".           ");
  EXPECT_EQ(files_column_name("LongFileName.txt"), "LongFileName.txt");
  EXPECT_EQ(files_column_name("a.html"), "a.html");
  EXPECT_EQ(files_column_name("a.b.c"), "a.b.c");
  EXPECT_EQ(files_column_name(".hidden"), ".hidden");
}

using KillTest = OsTest;

TEST_F(KillTest, DeletesOnlyFilesTheLiteralOrWildcardNameMatches) {
  for (const char *f : {"a.tmp", "B.TMP", "c.txt", "rep1.txt", "rep[1].txt"}) write_file(f);
  std::filesystem::create_directory(dir + "/d.tmp");
  // Matching ignores case, so B.TMP goes too; the folder d.tmp matches but is not deleted.
  rt_kill(text("*.tmp"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_FALSE(exists("a.tmp"));
  EXPECT_FALSE(exists("B.TMP"));
  EXPECT_TRUE(exists("d.tmp"));  // folders are skipped
  EXPECT_TRUE(exists("c.txt"));
  // Brackets are literal, so only rep[1].txt is deleted.
  rt_kill(text("rep[1].txt"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_FALSE(exists("rep[1].txt"));
  EXPECT_TRUE(exists("rep1.txt"));
}

// A pattern that matches only a folder counts as not found, as do an empty spec, a missing name
// and a missing folder.
TEST_F(KillTest, NothingOrOnlyFoldersMatchedIsFileNotFound) {
  std::filesystem::create_directory(dir + "/only.tmp");
  write_file("keep.txt");
  for (const char *spec : {"*.tmp", "", "none.bas", "missing/*.*"}) {
    rt_kill(text(spec));
    EXPECT_EQ(take_error(), uint32_t(ERR_FILE_NOT_FOUND)) << spec;
  }
  EXPECT_TRUE(exists("keep.txt"));
  EXPECT_TRUE(exists("only.tmp"));
  // A zero byte in the name is a bad file name, and nothing is deleted.
  rt_kill(text(std::string("keep.txt\0x", 10)));
  EXPECT_EQ(take_error(), uint32_t(ERR_BAD_FILE_NAME));
  EXPECT_TRUE(exists("keep.txt"));
}

TEST_F(KillTest, AFileThisProgramHasOpenStopsTheDeletionThere) {
  for (const char *f : {"1.dat", "2.dat", "3.dat"}) write_file(f);
  // Opens 2.dat as file #1 of this program.
  rt_open(text("2.dat"), OPEN_INPUT, 0, 0, 1, 0, 0);
  ASSERT_EQ(take_error(), 0u);
  // The expectations show 1.dat handled before 2.dat and 3.dat after it: deletion stops at the
  // open file and leaves the rest.
  rt_kill(text(dir + "/*.dat"));
  EXPECT_EQ(take_error(), uint32_t(ERR_FILE_ALREADY_OPEN));
  EXPECT_FALSE(exists("1.dat"));  // deleted before the open one was met
  EXPECT_TRUE(exists("2.dat"));
  EXPECT_TRUE(exists("3.dat"));
  rt_close(1, 1);
  // With #1 closed, an upper-case pattern still matches the remaining lower-case files.
  rt_kill(text("*.DAT"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_FALSE(exists("3.dat"));
}

TEST_F(KillTest, AFileLockedByAnotherProgramIsNotDeleted) {
  write_file("locked.dat");
  int ready[2];
  // The pipe lets the child signal that it holds the lock before the parent tries the deletion.
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {  // another program: holds a lock on the file until it is killed
    int fd = open("locked.dat", O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The child takes an fcntl write lock on the whole file and exits 1 if it cannot open or lock
    // it.
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    // Keeps the lock until the SIGKILL below.
    pause();
    _exit(0);
  }
  char c;
  // Blocks until the child has written, that is, until the lock is in place.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  rt_kill(text("*.dat"));
  EXPECT_EQ(take_error(), uint32_t(ERR_FILE_ALREADY_OPEN));
  EXPECT_TRUE(exists("locked.dat"));
  // Killing and reaping the child drops its lock, so the next KILL succeeds.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  rt_kill(text("locked.dat"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_FALSE(exists("locked.dat"));
}

using NameTest = OsTest;

TEST_F(NameTest, RenamesAndNeverReplaces) {
  write_file("old.txt", "old");
  write_file("there.txt", "keep me");
  rt_name(text("old.txt"), text("new.txt"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(read_file("new.txt"), "old");
  EXPECT_FALSE(exists("old.txt"));

  // The target exists, so the rename fails and both files keep their contents.
  rt_name(text("new.txt"), text("there.txt"));
  EXPECT_EQ(take_error(), uint32_t(ERR_FILE_ALREADY_EXISTS));
  EXPECT_EQ(read_file("there.txt"), "keep me");
  EXPECT_EQ(read_file("new.txt"), "old");

  struct Case {
    std::string from, to;
    uint32_t error;
  } cases[] = {
      {"missing.txt", "x.txt", ERR_FILE_NOT_FOUND},
      {"new.txt", "nofolder/x.txt", ERR_FILE_NOT_FOUND},
      {std::string("new\0.txt", 8), "x.txt", ERR_BAD_FILE_NAME},
      {"new.txt", std::string("x\0", 2), ERR_BAD_FILE_NAME},
      {"", "x.txt", ERR_BAD_FILE_NAME},
  };
  // After every failing case, new.txt is untouched and no x.txt appears.
  for (const Case &c : cases) {
    rt_name(text(c.from), text(c.to));
    EXPECT_EQ(take_error(), c.error) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(read_file("new.txt"), "old");
  EXPECT_FALSE(exists("x.txt"));
}

// MKDIR of an existing folder and RMDIR of a non-empty one give a path/file access error; a
// missing parent or folder gives path not found, as does CHDIR to "" or to a missing folder.
TEST_F(NameTest, FoldersMadeRemovedAndEntered) {
  rt_mkdir(text("sub"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
  write_file("sub/f.txt");
  struct Case {
    void (*run)(BasicString *);
    const char *path;
    uint32_t error;
  } cases[] = {
      {rt_mkdir, "sub", ERR_PATH_FILE_ACCESS}, {rt_mkdir, "no/such", ERR_PATH_NOT_FOUND},
      {rt_rmdir, "sub", ERR_PATH_FILE_ACCESS}, {rt_rmdir, "none", ERR_PATH_NOT_FOUND},
      {rt_chdir, "none", ERR_PATH_NOT_FOUND},  {rt_chdir, "", ERR_PATH_NOT_FOUND},
  };
  for (const Case &c : cases) {
    c.run(text(c.path));
    EXPECT_EQ(take_error(), c.error) << c.path;
  }
  // "SUB" finds the folder "sub", so the working folder becomes dir/sub.
  rt_chdir(text("SUB"));  // letter case as DOS ignores it
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir) / "sub");
  // Emptying the folder from inside it lets RMDIR succeed after going back up.
  rt_kill(text("f.txt"));
  rt_chdir(text(".."));
  rt_rmdir(text("sub"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_FALSE(exists("sub"));
}

using FilesTest = OsTest;

TEST_F(FilesTest, ListsFolderEntriesInColumnsAndTheFreeSpace) {
  write_file("README.TXT");
  write_file("a.bas");
  write_file("verylongname.text");
  std::filesystem::create_directory(dir + "/DOCS");
  rt_files(nullptr, 0);
  ASSERT_EQ(take_error(), 0u);
  // The first line is the working folder; the listing follows until the line containing "Bytes
  // free".
  std::vector<std::string> lines = screen_lines(dest_index);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::filesystem::current_path().string());
  std::string listing;
  size_t i = 1;
  for (; i < lines.size() && lines[i].find("Bytes free") == std::string::npos; i++)
    listing += lines[i] + "|";
  // In name order whatever the letter case, 18 columns each; rows lose trailing blanks.
  EXPECT_EQ(listing,
            ".           <DIR> ..          <DIR> A       .BAS      DOCS        <DIR>|"
            "README  .TXT      verylongname.text|");
  ASSERT_LT(i, lines.size());
  // The free-space line starts with a blank, ends with " Bytes free", and std::stoll reads the
  // positive number before it.
  EXPECT_EQ(lines[i].front(), ' ');
  EXPECT_EQ(lines[i].substr(lines[i].size() - 11), " Bytes free");
  EXPECT_GT(std::stoll(lines[i]), 0);
}

TEST_F(FilesTest, PatternAndErrors) {
  write_file("x.bas");
  write_file("y.txt");
  rt_files(text("*.BAS"), 1);
  ASSERT_EQ(take_error(), 0u);
  // Reads from row 2, skipping the folder line, so "Y" cannot match the path.
  std::string all = dest_text(2);  // below the folder's own line
  EXPECT_NE(all.find("X       .BAS"), std::string::npos);
  EXPECT_EQ(all.find("Y"), std::string::npos);

  rt_files(text("*.zip"), 1);
  EXPECT_EQ(take_error(), uint32_t(ERR_FILE_NOT_FOUND));
  rt_files(text(std::string("a\0", 2)), 1);
  EXPECT_EQ(take_error(), uint32_t(ERR_BAD_FILE_NAME));
  // The working folder removed under the program: 5.
  std::filesystem::create_directory(dir + "/gone");
  // The process stands in a folder that no longer exists, so FILES cannot list it and raises
  // illegal function call.
  std::filesystem::current_path(dir + "/gone");
  std::filesystem::remove(dir + "/gone");
  rt_files(nullptr, 0);
  EXPECT_EQ(take_error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
}

}  // namespace
