// CHAIN in one process: the names a CHAIN name stands for, the state file read back onto a
// fresh screen, files that must be ignored whole, the resume's command line, and a CHAIN
// that finds no program.
#include <filesystem>

#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/os/os_fixture.h"
#include "tests/support/screen_text.h"

namespace {

// Each row gives a CHAIN name and the four parts chain_names must split it into. The executable
// column is a bare name, and the platform suffix is added before comparing. A trailing .EXE is
// dropped and the source becomes .bas, but a given .BAS keeps its spelling. Backslashes turn into
// slashes in the folder. The argument tail keeps its leading space. A dot in a folder such as
// "v1.2/" or in the arguments is not read as an extension.
TEST(ChainNames, ProgramArgumentsSourceAndFolder) {
  struct Case {
    const char *name, *folder, *executable, *arguments, *source;
  } cases[] = {
      {"GAME2", "", "GAME2", "", "GAME2.bas"},
      {"GAME2 a b", "", "GAME2", " a b", "GAME2.bas"},
      {"GAME2.BAS", "", "GAME2", "", "GAME2.BAS"},
      {"game2.bas x", "", "game2", " x", "game2.bas"},
      {"GAME2.EXE x", "", "GAME2", " x", "GAME2.bas"},
      {"dir\\sub/GAME2", "dir/sub/", "GAME2", "", "GAME2.bas"},
      {"/abs/p.exe", "/abs/", "p", "", "p.bas"},
      {" lead", "", " lead", "", " lead.bas"},
      {"../b/second x", "../b/", "second", " x", "second.bas"},
      {"v1.2/game.bas", "v1.2/", "game", "", "game.bas"},
      {"v1.2/game x.y/z", "v1.2/", "game", " x.y/z", "game.bas"},
  };
  for (const Case &c : cases) {
    ChainNames n = chain_names(c.name);
    EXPECT_EQ(n.folder, c.folder) << c.name;
    EXPECT_EQ(n.executable, std::string(c.executable) + platform_program_suffix()) << c.name;
    EXPECT_EQ(n.arguments, c.arguments) << c.name;
    EXPECT_EQ(n.source, c.source) << c.name;
  }
}

class ChainTest : public OsTest {
 protected:
  // Installs s as the runtime's command line, the string that rt_chain_resume later trims. The
  // copy is skipped for an empty s, which leaves a zero-length string.
  void set_command(const std::string &s) {
    BasicString *b = bstr_new(uint32_t(s.size()), 0);
    if (!s.empty()) memcpy(b->data, s.data(), s.size());
    rt_control.command_line = b;
  }
  // Reads rt_command() by its length field rather than up to a zero byte, so the result is exactly
  // the stored bytes.
  std::string command() {
    BasicString *c = rt_command();
    return std::string(reinterpret_cast<char *>(c->data), size_t(c->length));
  }
  // Keeps only names that start with "chain" and are 12 characters long, the shape of
  // "chain123.tmp": 5 + 3 digits + ".tmp". Other files in the folder are not counted.
  static std::vector<std::string> state_files(const std::string &folder) {
    std::vector<std::string> found;
    for (auto &e : std::filesystem::directory_iterator(folder)) {
      std::string name = e.path().filename().string();
      if (name.rfind("chain", 0) == 0 && name.size() == 12) found.push_back(name);
    }
    return found;
  }
};

// A SCREEN 12 picture with text on two pages and a changed palette entry.
std::string make_screen12_state(std::string *expected_text) {
  // The caller gets the screen text as dest_text() saw it before writing, so the restored screen
  // can be compared with it exactly.
  rt_screen(12, 0, 0, 0, 0, PASSED_1);
  rt_color(14, 0, 0, PASSED_1 | PASSED_2);
  print_line("CARRIED OVER");
  rt_locate(5, 10, 0, 0, 0, PASSED_1 | PASSED_2);
  print_item("ROW FIVE");
  // Sets the entry straight in the image table, so it comes back only if the state file carries
  // the palette itself.
  image_table[page_list[0]].palette[3] = 0xFF123456;
  *expected_text = dest_text();
  EXPECT_NE(expected_text->find("CARRIED OVER"), std::string::npos);
  return chain_state_write("/tmp");
}

TEST_F(ChainTest, StateFileCarriesTheScreenToAFreshRuntime) {
  std::string expected;
  std::string state = make_screen12_state(&expected);
  ASSERT_EQ(take_error(), 0u);
  // Clears the runtime between write and apply, so everything checked afterwards can only have
  // come from the state bytes.
  runtime_state_reset();
  std::string folder;
  ASSERT_TRUE(
      chain_state_apply(reinterpret_cast<const uint8_t *>(state.data()), state.size(), &folder));
  EXPECT_EQ(folder, "/tmp");
  const Image &screen = image_table[page_list[0]];
  EXPECT_EQ(screen.mode, 12);
  EXPECT_EQ(dest_text(), expected);
  EXPECT_EQ(screen.palette[3], 0xFF123456u);
  EXPECT_EQ(dest_image->fore_colour, 14u);
  EXPECT_EQ(dest_image->cur_row, 5);
  // LOCATE put the cursor at column 10, and the 8 characters of "ROW FIVE" moved it to 18.
  EXPECT_EQ(dest_image->cur_col, 18);
  // Printing goes on where it stopped.
  print_item("!");
  EXPECT_NE(dest_text().find("ROW FIVE!"), std::string::npos);
}

TEST_F(ChainTest, TextScreenWithItsWidthAndAnImageScreen) {
  // The 40-column width must survive the round trip along with the text.
  rt_width(0, 40, 25, 3);
  print_line("FORTY COLUMNS");
  std::string state = chain_state_write("");
  runtime_state_reset();
  std::string folder;
  ASSERT_TRUE(
      chain_state_apply(reinterpret_cast<const uint8_t *>(state.data()), state.size(), &folder));
  EXPECT_EQ(image_table[page_list[0]].size_x, 40);
  EXPECT_EQ(dest_text(1, 1), "FORTY COLUMNS");

  runtime_state_reset();
  // A 100x60 image with mode 32 becomes the screen. Pixel (5,5) lies on the line from (0,0) to
  // (9,9), so its colour shows the pixels were carried.
  int32_t handle = rt_new_image(100, 60, 32, 1);
  rt_screen(handle, 0, 0, 0, 0, PASSED_1);
  rt_line(0, 0, 9, 9, 0xFF00FF00u, 2, 0, PASSED_1 | 8);
  state = chain_state_write("");
  runtime_state_reset();
  ASSERT_TRUE(
      chain_state_apply(reinterpret_cast<const uint8_t *>(state.data()), state.size(), &folder));
  EXPECT_EQ(image_table[page_list[0]].size_x, 100);
  EXPECT_EQ(image_table[page_list[0]].mode, 32);
  EXPECT_EQ(image_pixel_get(&image_table[page_list[0]], 5, 5), 0xFF00FF00u);
}

TEST_F(ChainTest, CorruptOrHostileFilesAreIgnoredWhole) {
  std::string expected;
  std::string good = make_screen12_state(&expected);
  // Returns a copy of the good file with one 4-byte word overwritten at offset, in the machine's
  // byte order.
  auto with_word = [&](size_t offset, uint32_t v) {
    std::string s = good;
    memcpy(&s[offset], &v, 4);
    return s;
  };
  // Layout: 512, n, "/tmp" | 256, 12 | 259, font | 260, page, width, height, bytes each,
  // count, pixels, record (176) | 261, active, visible | 262, palette | 511 | 0.
  const size_t record = 52 + 640 * 480;
  auto with_short = [&](size_t offset, uint16_t v) {
    std::string s = good;
    memcpy(&s[offset], &v, 2);
    return s;
  };
  auto words = [](std::initializer_list<uint32_t> list) {
    std::string s;
    for (uint32_t v : list) s.append(reinterpret_cast<const char *>(&v), 4);
    return s;
  };
  // Each case breaks the good file in one way. With "/tmp" as the folder, the offsets are fixed:
  // tag 256 at 12, mode at 16, font at 24, page width at 36, byte count at 48, pixels from 52. The
  // 640x480 page's 307200 pixel bytes put its record at 52 + 307200. The active-page word sits 4
  // bytes past the 176-byte record's end, after tag 261.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"wrong magic", with_word(0, 513)},
      {"huge folder length", with_word(4, 0x7FFFFFFF)},
      {"negative folder length", with_word(4, 0xFFFFFFFF)},
      {"mode 3", with_word(16, 3)},
      {"font that is not built in", with_word(24, 7)},
      {"page width", with_word(36, 641)},
      {"page byte count", with_word(48, 16)},
      {"cursor row below the page", with_short(record + 22, 99)},
      {"text window ending above row 1", with_short(record + 18, 0)},
      {"active page not in the file", with_word(record + 176 + 4, 1)},
      {"unknown tag", with_word(12, 300)},
      {"trailing byte", good + "x"},
      {"no final zero", good.substr(0, good.size() - 4)},
      // A huge screen image with no pixels behind it: nothing is made.
      {"screen image without its page", words({512, 0, 257, 32, 65535, 65535, 511, 0})},
      {"text size WIDTH refuses", words({512, 0, 256, 0, 258, 81, 25, 511, 0})},
  };

  // Truncations inside the magic (3), inside "/tmp" (11), inside the page header (40), halfway
  // through the pixels, and 5 bytes before the end, inside the closing words.
  for (size_t cut : {size_t(3), size_t(11), size_t(40), good.size() / 2, good.size() - 5})
    cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
  for (auto &[name, bytes] : cases) {
    runtime_state_reset();
    std::string folder;
    EXPECT_FALSE(
        chain_state_apply(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &folder))
        << name;
    // A rejected file must leave the reset start-up screen as it was, with no runtime error
    // raised.
    EXPECT_EQ(image_table[page_list[0]].mode, 0) << name;  // the start-up screen, untouched
    EXPECT_EQ(take_error(), 0u) << name;
  }
}

// COMMON values go with the screen and come back in order, as far as the chained
// program's list agrees with the chaining one's.
TEST_F(ChainTest, CommonValuesTravelInTheStateFileUpToTheFirstMismatch) {
  // Empties the COMMON list, so exactly the four items below go out.
  chain_common_clear_put();
  int16_t small = 7;
  double ratio = 1.0 / 3;
  rt_common_put(1, &small, 2);
  BasicString *name = bstr_from_cstr("Ada");
  rt_common_put_string(name);
  rt_common_put(4, &ratio, 8);
  rt_common_put(1, &small, 2);
  std::string state = chain_state_write("/tmp");
  chain_common_clear_put();
  // The COMMON block adds a tag and byte count (2 x 4), then a type and length word per item (4 x
  // 8), then the payloads 2 + 3 + 8 + 2. That is 55 bytes more than the file written with an empty
  // list.
  EXPECT_EQ(chain_state_write("/tmp").size() + 2 * 4 + 4 * 8 + 2 + 3 + 8 + 2, state.size());

  runtime_state_reset();
  std::string folder;
  ASSERT_TRUE(
      chain_state_apply(reinterpret_cast<const uint8_t *>(state.data()), state.size(), &folder));
  int16_t got_small = 0;
  EXPECT_TRUE(rt_common_take(1, &got_small, 2));
  EXPECT_EQ(got_small, 7);
  BasicString *got_name = bstr_new(0, 0);
  EXPECT_TRUE(rt_common_take_string(got_name));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(got_name->data), size_t(got_name->length)), "Ada");
  float single = 0;
  // Type 3 with 4 bytes does not match the type 4 DOUBLE that was put, so it is refused and single
  // stays 0. From then on, the remaining SHORT is refused too.
  EXPECT_FALSE(rt_common_take(3, &single, 4));  // a SINGLE where a DOUBLE was put
  EXPECT_FALSE(rt_common_take(1, &got_small, 2));
  EXPECT_EQ(single, 0.0f);

  // Items that claim more bytes than the block holds are never read.
  auto words = [](std::initializer_list<uint32_t> list) {
    std::string s;
    for (uint32_t v : list) s.append(reinterpret_cast<const char *>(&v), 4);
    return s;
  };
  runtime_state_reset();
  const std::string plain = chain_state_write("/tmp");
  // head is the plain file without its closing 511, 0 words, so a block can be spliced in before
  // the end.
  const std::string head = plain.substr(0, plain.size() - 8), end = words({511, 0});
  // Block 263 holds 12 bytes: one item of type 1 that claims 1000 bytes with only 4 behind it. The
  // file is accepted, but the item is never handed out.
  std::string hostile = head + words({263, 12, 1, 1000, 7}) + end;
  runtime_state_reset();
  ASSERT_TRUE(chain_state_apply(reinterpret_cast<const uint8_t *>(hostile.data()), hostile.size(),
                                &folder));
  int16_t untouched = 3;
  EXPECT_FALSE(rt_common_take(1, &untouched, 2));
  EXPECT_EQ(untouched, 3);
  // A block longer than the file makes the file unusable as a whole.
  std::string too_long = head + words({263, 100}) + end;
  runtime_state_reset();
  EXPECT_FALSE(chain_state_apply(reinterpret_cast<const uint8_t *>(too_long.data()),
                                 too_long.size(), &folder));
  EXPECT_EQ(take_error(), 0u);
}

// The tag and its file name are cut off with the space before them, even when the file does not
// exist, and the folder stays the same. A name that does not have the state-file shape is left on
// the command line untouched.
TEST_F(ChainTest, ResumeTakesTheTagOffTheCommandLineAndKeepsTheFolder) {
  std::string before = std::filesystem::current_path();
  set_command(std::string("x ") + CHAIN_TAG + "chain123.tmp");  // no such file
  rt_chain_resume();
  EXPECT_EQ(command(), "x");
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  set_command(std::string(CHAIN_TAG) + "chain123.tmp");
  rt_chain_resume();
  EXPECT_EQ(command(), "");
  set_command(std::string("y ") + CHAIN_TAG + "../../x.tmp");  // not a state file name
  rt_chain_resume();
  EXPECT_EQ(command(), std::string("y ") + CHAIN_TAG + "../../x.tmp");
}

TEST_F(ChainTest, ResumeReadsAndDeletesTheStateFileThenEntersItsFolder) {
  std::string expected;
  std::string state = make_screen12_state(&expected);
  std::filesystem::create_directory(dir + "/work");
  // The folder written in the file: replace "/tmp" by the work folder.
  std::string folder = dir + "/work";
  // Keeps the 4-byte magic, writes the new folder length and folder, then appends everything after
  // the old length and "/tmp" (offset 8 + 4).
  std::string file = state.substr(0, 4);
  uint32_t n = uint32_t(folder.size());
  file.append(reinterpret_cast<const char *>(&n), 4);
  file += folder + state.substr(8 + 4);
  write_file("chain456.tmp", file);
  // Cleared first, so the matching screen text can only have come from the file.
  runtime_state_reset();
  set_command(std::string("args here ") + CHAIN_TAG + "chain456.tmp");
  rt_chain_resume();
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(command(), "args here");
  EXPECT_EQ(dest_text(), expected);
  EXPECT_FALSE(exists("chain456.tmp"));
  EXPECT_EQ(std::filesystem::current_path().string(), folder);
}

// State files beside the test's own executable are listed beforehand. The final check then shows
// that CHAIN added none, rather than assuming the folder was empty.
TEST_F(ChainTest, NoProgramAnywhereIs53AndLeavesNoStateFile) {
  std::string own = executable_folder(platform_executable_path());
  std::vector<std::string> own_before = state_files(own);
  std::filesystem::create_directory(dir + "/target");
  // A plain name, one with a folder and arguments, and a backslashed .bas source: none has a
  // program to run, and each must give ERR_FILE_NOT_FOUND.
  for (const char *name : {"no_such_program_x", "target/no_such_program_y a b", "target\\z.bas"}) {
    rt_chain(text(name));
    EXPECT_EQ(take_error(), uint32_t(ERR_FILE_NOT_FOUND)) << name;
  }
  rt_chain(text(""));
  EXPECT_EQ(take_error(), uint32_t(ERR_FILE_NOT_FOUND));
  EXPECT_TRUE(state_files(dir).empty());
  EXPECT_TRUE(state_files(dir + "/target").empty());
  EXPECT_EQ(state_files(own), own_before);
}

}  // namespace
