// The INPUT editor in-process: a typist thread plays the window thread's part (key events
// into the keyboard layer) while the test thread runs rt_input as the program would; the
// targets and the screen are judged afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/console/input/input.h"
#include "runtime/errors/errors.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_text.h"

namespace {

constexpr KeyCode ENTER = 13, BACKSPACE = 8, TAB = 9, LEFT = 0x4B00, F1 = 0x3B00;

std::vector<KeyCode> keys_of(const std::string &text) {
  std::vector<KeyCode> keys;
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class InputEditor : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    keyboard_reset();
    keyboard_startup();
    rt_control.stop_all = 0;
    rt_control.autodisplay = 1;
  }
  void TearDown() override {
    if (typist.joinable()) typist.join();
    keyboard_reset();
    rt_control.stop_all = 0;
    pending_error = 0;
  }
  // Runs rt_input while the keys are typed one by one (each pressed and released).
  void input(const std::vector<KeyCode> &keys, int32_t count, int32_t end_line = 1) {
    typist = std::thread([keys] {
      for (KeyCode k : keys) {
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        key_press_event(k);
        key_release_event(k);
      }
    });
    rt_input(count, end_line);
    typist.join();
  }
  static void prompt(const std::string &text) { print_item(text); }
  static BasicString *string_var() { return bstr_new(0, 0); }
  static std::string text_of(BasicString *s) {
    return std::string(reinterpret_cast<const char *>(s->data), size_t(s->length));
  }

  std::thread typist;
};

TEST_F(InputEditor, IntegerRefusesWhatWouldOverflow) {
  int16_t n = 99;
  input_targets[1] = {&n, 16};
  prompt("? ");
  input(keys_of("40000") + std::vector<KeyCode>{ENTER}, 1);
  EXPECT_EQ(n, 4000);
  EXPECT_EQ(dest_text(1, 1), "? 4000");
  EXPECT_EQ(dest_image->cur_row, 2);  // the line was ended
  EXPECT_EQ(dest_image->cur_col, 1);
}

TEST_F(InputEditor, StringAndNumberFieldsAndARefusedThirdField) {
  BasicString *a = string_var();
  float b = 7;
  input_targets[1] = {a, INPUT_STRING};
  input_targets[2] = {&b, INPUT_FLOAT | 32};
  input(keys_of("x,5,") + std::vector<KeyCode>{ENTER}, 2);
  EXPECT_EQ(text_of(a), "x");
  EXPECT_EQ(b, 5.0f);
  EXPECT_EQ(dest_text(1, 1), "x,5");
}

TEST_F(InputEditor, QuotedFieldKeepsCommasAndOnlyACommaFollows) {
  BasicString *a = string_var();
  input_targets[1] = {a, INPUT_STRING};
  input(keys_of("\"a, b\"c") + std::vector<KeyCode>{ENTER}, 1);
  EXPECT_EQ(text_of(a), "a, b");
  EXPECT_EQ(dest_text(1, 1), "\"a, b\"");
}

TEST_F(InputEditor, LineInputStoresCommasAndQuotesAsTyped) {
  BasicString *a = string_var();
  input_targets[1] = {a, INPUT_STRING | INPUT_LINE};
  input(keys_of("a,\"b\" c") + std::vector<KeyCode>{ENTER}, 1);
  EXPECT_EQ(text_of(a), "a,\"b\" c");
}

TEST_F(InputEditor, BackspaceEmptiesAFieldAndCursorKeysDoNothing) {
  BasicString *a = string_var();
  int32_t b = 5;
  input_targets[1] = {a, INPUT_STRING};
  input_targets[2] = {&b, 32};
  input(std::vector<KeyCode>{BACKSPACE, LEFT, F1} + keys_of("hi,12") +
            std::vector<KeyCode>{BACKSPACE, BACKSPACE, BACKSPACE, ENTER},
        2);
  EXPECT_EQ(text_of(a), "hi");
  EXPECT_EQ(b, 0);  // field 2 was emptied again
  EXPECT_EQ(dest_text(1, 1), "hi");
}

TEST_F(InputEditor, BackspaceAfterAWrappedLineRestoresTheScreen) {
  rt_locate(3, 75, 0, 0, 0, 3);
  prompt("> ");
  BasicString *a = string_var();
  input_targets[1] = {a, INPUT_STRING};
  std::vector<KeyCode> keys = keys_of("abcdefghij");
  for (int i = 0; i < 6; ++i) keys.push_back(BACKSPACE);
  keys.push_back(ENTER);
  input(keys, 1, 0);
  EXPECT_EQ(text_of(a), "abcd");
  EXPECT_EQ(dest_text(3, 4), std::string(74, ' ') + "> abcd\n");
  // ';': the cursor stays after the text, held in the last column.
  EXPECT_EQ(dest_image->cur_row, 3);
  EXPECT_EQ(dest_image->cur_col, 80);
  EXPECT_EQ(dest_image->wrap_pending, 1);
}

// A field that fills the row to its last column, then a refused and a valid character:
// the valid one goes to the next row instead of over the last one.
TEST_F(InputEditor, RefusedCharacterAtTheLastColumnKeepsTheHeldMargin) {
  rt_locate(5, 1, 0, 0, 0, 3);
  prompt(std::string(76, '.'));
  int32_t n = 0;
  input_targets[1] = {&n, 32};
  input(keys_of("1234x5") + std::vector<KeyCode>{ENTER}, 1);
  EXPECT_EQ(n, 12345);
  EXPECT_EQ(dest_text(5, 6), std::string(76, '.') + "1234\n5");
}

TEST_F(InputEditor, TabTypesBlanksToTheNextMultipleOfEight) {
  BasicString *a = string_var();
  input_targets[1] = {a, INPUT_STRING};
  input(keys_of("ab") + std::vector<KeyCode>{TAB} + keys_of("c") + std::vector<KeyCode>{ENTER}, 1);
  EXPECT_EQ(text_of(a), "ab      c");
}

TEST_F(InputEditor, ALineHoldsAtMost255Characters) {
  BasicString *a = string_var();
  input_targets[1] = {a, INPUT_STRING};
  input(keys_of(std::string(254, 'a') + "bcd") + std::vector<KeyCode>{ENTER}, 1, 0);
  EXPECT_EQ(text_of(a), std::string(254, 'a') + "b");
}

TEST_F(InputEditor, FixedLengthStringIsFilledAndLimited) {
  uint8_t cells[3] = {'q', 'q', 'q'};
  BasicString *fixed = bstr_new_fixed(cells, 3, 0);
  input_targets[1] = {fixed, INPUT_STRING};
  input(keys_of("abcd") + std::vector<KeyCode>{ENTER}, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(cells), 3), "abc");
  EXPECT_EQ(dest_text(1, 1), "abc");
  input(std::vector<KeyCode>{ENTER}, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(cells), 3), "   ");
}

TEST_F(InputEditor, EveryTypeStoresItsValue) {
  int8_t i8 = 1;
  uint16_t u16 = 1;
  int64_t i64 = 1;
  double d = 1;
  long double x = 1;
  input_targets[1] = {&i8, 8};
  input_targets[2] = {&u16, INPUT_UNSIGNED | 16};
  input_targets[3] = {&i64, 64};
  input_targets[4] = {&d, INPUT_FLOAT | 64};
  input_targets[5] = {&x, INPUT_FLOAT | 256};
  input(keys_of("-128,&HFFFF,-9223372036854775808,1D2,2.5") + std::vector<KeyCode>{ENTER}, 5);
  EXPECT_EQ(i8, -128);
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(i64, INT64_MIN);
  EXPECT_EQ(d, 100.0);
  EXPECT_EQ(x, 2.5L);
  EXPECT_EQ(dest_text(1, 1), "-128,&HFFFF,-9223372036854775808,1D2,2.5");
}

// On a graphics page the cursor is drawn while waiting and gone afterwards: the page
// equals the page at the call with the text printed on it.
TEST_F(InputEditor, GraphicsPageEndsAsTheScreenPlusTheEcho) {
  rt_screen(12, 0, 0, 0, 0, 1);
  prompt("Name? ");
  int32_t before = rt_copy_image(0, 0);
  BasicString *a = string_var();
  input_targets[1] = {a, INPUT_STRING};
  input(keys_of("Zed") + std::vector<KeyCode>{ENTER}, 1, 0);
  EXPECT_EQ(text_of(a), "Zed");
  int32_t page = dest_index;
  rt_set_dest(before);
  print_item("Zed");
  rt_set_dest(-page);
  EXPECT_EQ(std::memcmp(image_table[page].pixels, image_table[-before].pixels, 640 * 480), 0);
  EXPECT_EQ(dest_text(1, 1), "Name? Zed");
}

// An image smaller than one character cell: the cursor block is clipped to it.
TEST_F(InputEditor, CursorOnATinyImageStaysInside) {
  int32_t tiny = rt_new_image(12, 10, 12, 1);
  rt_set_dest(tiny);
  int32_t n = 0;
  input_targets[1] = {&n, 16};
  input(keys_of("7") + std::vector<KeyCode>{ENTER}, 1, 0);
  EXPECT_EQ(n, 7);
}

TEST_F(InputEditor, BadCallsRaiseError5) {
  int16_t n = 0;
  input_targets[1] = {&n, 16};
  rt_input(0, 1);
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  rt_input(257, 1);
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  input_targets[1] = {&n, 12};
  rt_input(1, 1);
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  input_targets[1] = {nullptr, 16};
  rt_input(1, 1);
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
}

TEST_F(InputEditor, ShutdownEndsTheWait) {
  int16_t n = 0;
  input_targets[1] = {&n, 16};
  int32_t images = image_count;
  typist = std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    rt_control.stop_all = 1;
  });
  rt_input(1, 1);
  typist.join();
  EXPECT_GE(image_count, images);  // returned (snapshots are left to the process end)
}

// In manual display mode the editor shows the screen live and hands back to manual frames
// after one last automatic frame: the composer's acknowledgement (here a stand-in thread
// that answers the request as the composer does) ends the wait, and so does shutdown.
TEST_F(InputEditor, ManualDisplayResumesAfterOneAutomaticFrame) {
  mainloop_running = 1;
  rt_control.autodisplay = 0;
  std::atomic<bool> running{true};
  std::atomic<int> live{0};
  std::thread composer([&] {
    while (running.load()) {
      if (rt_control.autodisplay.load() == 1) live = 1;
      int32_t requested = -1;
      rt_control.autodisplay.compare_exchange_strong(requested, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  int16_t n = 0;
  input_targets[1] = {&n, 16};
  input(keys_of("12") + std::vector<KeyCode>{ENTER}, 1);
  running = false;
  composer.join();
  EXPECT_EQ(n, 12);
  EXPECT_EQ(live.load(), 1);
  EXPECT_EQ(rt_control.autodisplay.load(), 0);

  // No composer answers: shutdown ends the wait.
  typist = std::thread([] {
    for (KeyCode k : std::vector<KeyCode>{'3', ENTER}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(12));
      key_press_event(k);
      key_release_event(k);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rt_control.stop_all = 1;
  });
  rt_input(1, 1);
  typist.join();
  EXPECT_EQ(n, 3);
  mainloop_running = 0;
  rt_control.autodisplay = 1;
}

TEST_F(InputEditor, RandomizeAsksForItsSeed) {
  uint32_t low = rnd_state & 255;
  typist = std::thread([] {
    for (KeyCode k : keys_of("-5") + std::vector<KeyCode>{ENTER}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(12));
      key_press_event(k);
      key_release_event(k);
    }
  });
  rt_randomize(0, RANDOMIZE_ASK);
  typist.join();
  EXPECT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(rnd_state, 0xFFFBu * 256 + low);
  EXPECT_EQ(dest_text(1, 1), "Random-number seed (-32768 to 32767)? -5");
}

}  // namespace
