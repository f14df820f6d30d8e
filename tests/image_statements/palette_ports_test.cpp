// PALETTE, PALETTE USING, palette entries of images and the emulated VGA ports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "runtime/errors/errors.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_text.h"

namespace {

// Fixture that resets the emulated VGA ports after the base setup, so no port state carries over
// from an earlier test; TearDown clears any pending error.
class PaletteTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    vga_ports_reset();
  }
  void TearDown() override { pending_error = 0; }
  static void screen(int mode) { rt_screen(mode, 0, 0, 0, 0, 1); }
  static uint32_t error() { return pending_error.load(); }
};

// One PALETTE call: mode, attribute and colour in, then the entry expected to change and its
// value.
struct PaletteCase {
  const char *name;
  int mode, attribute, colour;
  int entry;  // -1: refused with error 5
  uint32_t value;
};

TEST_F(PaletteTest, EntriesWrittenPerMode) {
  // Colours hold 6-bit components, red in bits 0-5, green in 8-13 and blue in 16-21, each scaled
  // to 8 bits: 0x3F2001 gives red 04h, green 82h and blue FFh, stored as 0x0482FF. In mode 13 the
  // attribute is taken modulo 256, so 300 writes entry 44 and -1 writes entry 255. The expected
  // values for modes 0, 8 and 9 carry a top byte of FFh; those for 11, 12 and 13 do not.
  const PaletteCase cases[] = {
      {"12: pure red", 12, 1, 63, 1, 0xFF0000},
      {"12: all components", 12, 15, 0x3F2001, 15, 0x0482FF},
      {"12: component 64", 12, 1, 64, -1, 0},
      {"12: bit outside the fields", 12, 1, 0x400000, -1, 0},
      {"12: attribute 16", 12, 16, 1, -1, 0},
      {"12: negative colour", 12, 1, -1, -1, 0},
      {"13: attribute 300", 13, 300, 0x3F, 44, 0xFF0000},
      {"13: attribute -1", 13, -1, 0x3F00, 255, 0x00FF00},
      {"11: attribute 1", 11, 1, 0x3F3F3F, 1, 0xFFFFFF},
      {"11: attribute 2", 11, 2, 0, -1, 0},
      {"10: attribute 3, colour 8", 10, 3, 8, 7, 8},
      {"10: colour 9", 10, 0, 9, -1, 0},
      {"9: EGA colour 63", 9, 2, 63, 2, 0xFFFFFFFF},
      {"9: colour 64", 9, 2, 64, -1, 0},
      {"0: EGA colour 4", 0, 1, 4, 1, 0xFFAA0000},
      {"8: VGA colour 14", 8, 3, 14, 3, 0xFFFFFF55},
      {"2: attribute 2", 2, 2, 1, -1, 0},
      {"1: colour 16", 1, 0, 16, -1, 0},
  };
  for (const PaletteCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a freshly reset runtime, so the earlier case's writes do not become
    // the 'before' state.
    runtime_state_reset();
    screen(c.mode);
    uint32_t before[256];
    // A snapshot of all 256 entries lets each case check that a refusal changes nothing and that a
    // success changes only its one entry.
    std::memcpy(before, dest_image->palette, sizeof before);
    rt_palette(c.attribute, c.colour, 1);
    if (c.entry < 0) {
      EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
      EXPECT_EQ(std::memcmp(before, dest_image->palette, sizeof before), 0);
      pending_error = 0;
      continue;
    }
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(dest_image->palette[c.entry], c.value);
    for (int i = 0; i < 256; i++)
      if (i != c.entry) {
        EXPECT_EQ(dest_image->palette[i], before[i]) << i;
      }
  }
}

TEST_F(PaletteTest, PaletteWithoutArgumentsRestoresTheDefaults) {
  screen(12);
  uint32_t defaults[16];
  std::memcpy(defaults, dest_image->palette, sizeof defaults);
  for (int a = 0; a < 16; a++) rt_palette(a, 0x2A, 1);
  // The flag 0 means no arguments were given, which puts back the mode's default palette; entry 1
  // then reads as 0xFF0000AA through rt_palette_color.
  rt_palette(0, 0, 0);
  EXPECT_EQ(std::memcmp(defaults, dest_image->palette, sizeof defaults), 0);
  EXPECT_EQ(rt_palette_color(1, 0, 0), 0xFF0000AAu);
}

TEST_F(PaletteTest, PaletteOnA32BitImageIsRefused) {
  // A 32-bit image has no palette for PALETTE to change.
  rt_set_dest(rt_new_image(10, 10, 32, 1));
  rt_palette(1, 1, 1);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
}

// Builds a dimensioned array descriptor over caller-owned elements; step is the element size in
// bytes.
ArrayDescriptor make_array(void *elements, uint32_t count, uint32_t step) {
  ArrayDescriptor a{};
  a.elements = static_cast<uint8_t *>(elements);
  a.element_count = count;
  a.element_step = step;
  a.flags = ARRAY_DIMENSIONED;
  return a;
}

// The text screen takes 16 attributes (its colour mask covers the whole cell).
TEST_F(PaletteTest, PaletteUsingOnTheTextScreen) {
  int16_t colours[16];
  // Element i holds 63 - i; the -1 put in element 3 leaves that entry as it was.
  for (int i = 0; i < 16; i++) colours[i] = int16_t(63 - i);
  colours[3] = -1;
  uint32_t entry3 = dest_image->palette[3];
  ArrayDescriptor a = make_array(colours, 16, 2);
  // The second argument matches the element width in bits: 16 for these int16_t elements, 32 for
  // the int32_t array in the next test.
  rt_palette_using(&a, 16);
  ASSERT_EQ(error(), 0u);
  EXPECT_EQ(dest_image->palette[0], ega_colours[63]);
  EXPECT_EQ(dest_image->palette[15], ega_colours[48]);
  EXPECT_EQ(dest_image->palette[3], entry3);
  // An array of 15 elements is too short for 16 attributes.
  ArrayDescriptor short_array = make_array(colours, 15, 2);
  rt_palette_using(&short_array, 16);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
}

TEST_F(PaletteTest, PaletteUsingRefusalsChangeNothing) {
  screen(12);
  int32_t colours[16];
  for (int i = 0; i < 16; i++) colours[i] = 0x3F;
  // -2 is refused, and the palette stays unchanged even though elements 0 to 8 are valid, so no
  // entry is written before every element passes.
  colours[9] = -2;
  uint32_t before[256];
  std::memcpy(before, dest_image->palette, sizeof before);
  ArrayDescriptor a = make_array(colours, 16, 4);
  rt_palette_using(&a, 32);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  EXPECT_EQ(std::memcmp(before, dest_image->palette, sizeof before), 0);
  pending_error = 0;
  colours[9] = 64;  // out of the VGA range
  rt_palette_using(&a, 32);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  EXPECT_EQ(std::memcmp(before, dest_image->palette, sizeof before), 0);
  pending_error = 0;
  colours[9] = 0;
  int16_t narrow[16] = {};
  ArrayDescriptor b = make_array(narrow, 16, 2);
  rt_palette_using(&b, 16);  // 16-bit elements cannot hold VGA colours
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  // With element 9 at 0 the call succeeds: entry 9 becomes black and entry 15 gets 3Fh as red,
  // 0xFF0000.
  rt_palette_using(&a, 32);
  EXPECT_EQ(error(), 0u);
  EXPECT_EQ(dest_image->palette[9], 0u);
  EXPECT_EQ(dest_image->palette[15], 0xFF0000u);
}

TEST_F(PaletteTest, PaletteColourGetSetAndCopy) {
  int32_t a = rt_new_image(4, 4, 13, 1), b = rt_new_image(4, 4, 13, 1);
  // The setter stores the value as given; the getter returns it with the top byte set to FFh.
  rt_set_palette_color(7, 0x00123456u, a, 1);
  EXPECT_EQ(image_table[-a].palette[7], 0x00123456u);  // stored unchanged
  EXPECT_EQ(rt_palette_color(7, a, 1), 0xFF123456u);
  rt_copy_palette(a, b, 3);
  // After the copy, both 256-entry palettes (1024 bytes each) are equal.
  EXPECT_EQ(std::memcmp(image_table[-a].palette, image_table[-b].palette, 1024), 0);
  // Entry numbers run 0 to 255; 256 and -1 are refused with illegal function call, and the getter
  // returns 0.
  EXPECT_EQ(rt_palette_color(256, a, 1), 0u);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  rt_palette_color(-1, a, 1);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  // A 32-bit image has no palette, so setting an entry in it or copying a palette into it is
  // refused.
  int32_t deep = rt_new_image(4, 4, 32, 1);
  rt_set_palette_color(1, 1, deep, 1);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  rt_copy_palette(a, deep, 3);
  EXPECT_EQ(error(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  // A handle with no image raises invalid handle rather than illegal function call.
  rt_palette_color(0, -7777, 1);
  EXPECT_EQ(error(), uint32_t(ERR_INVALID_HANDLE));
}

TEST_F(PaletteTest, ColourRegistersWriteAndReadTheDestinationsPalette) {
  screen(13);
  // Port 3C8h sets the write index; each three writes to 3C9h fill red, green and blue of one
  // entry and move to the next, so the six values fill entries 1 and 2, with 21 scaling to 55h.
  rt_out(0x3C8, 1);
  for (int v : {63, 0, 0, 0, 0x40 + 63, 21}) rt_out(0x3C9, v);  // 40h: only 6 bits count
  ASSERT_EQ(error(), 0u);
  EXPECT_EQ(dest_image->palette[1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(dest_image->palette[2] & 0xFFFFFF, 0x00FF55u);
  EXPECT_EQ(dest_image->palette[1] >> 24, vga_colours[1] >> 24);  // alpha untouched
  // Port 3C7h sets the read index, and reads of 3C9h return the stored components as 6-bit values
  // in the same order.
  rt_out(0x3C7, 1);
  int read[6];
  for (int &v : read) v = rt_inp(0x3C9);
  EXPECT_EQ(std::vector<int>(read, read + 6), (std::vector<int>{63, 0, 0, 0, 63, 21}));
  // Index wraps modulo 256.
  rt_out(0x3C8, 255);
  for (int v : {1, 2, 3, 4, 5, 6}) rt_out(0x3C9, v);
  // Writing from 255 wraps: 1, 2, 3 give entry 255 as 04h, 08h, 0Ch, and 4, 5, 6 go to entry 0 as
  // 10h, 14h, 18h.
  EXPECT_EQ(dest_image->palette[255] & 0xFFFFFF, 0x04080Cu);
  EXPECT_EQ(dest_image->palette[0] & 0xFFFFFF, 0x101418u);
  // The default palette reads back in 6 bits (AAh is 42).
  rt_out(0x3C7, 4);
  EXPECT_EQ(rt_inp(0x3C9), 42);
  EXPECT_EQ(rt_inp(0x3C9), 0);
  EXPECT_EQ(rt_inp(0x3C9), 0);
  // A negative port names the port of its 16-bit pattern.
  rt_out(0x3C7 - 65536, 4);
  EXPECT_EQ(rt_inp(0x3C9 - 65536), 42);
}

TEST_F(PaletteTest, PortNumbersAndMasksOutOfRangeRaiseOverflow) {
  // Ports outside the accepted range give overflow: 65536, -65537 and 70000 here. rt_wait also
  // checks its and-mask (65536) and its xor-mask (-32769).
  EXPECT_EQ(rt_inp(65536), 0);
  EXPECT_EQ(error(), uint32_t(ERR_OVERFLOW));
  pending_error = 0;
  rt_inp(-65537);
  EXPECT_EQ(error(), uint32_t(ERR_OVERFLOW));
  pending_error = 0;
  rt_out(70000, 1);
  EXPECT_EQ(error(), uint32_t(ERR_OVERFLOW));
  pending_error = 0;
  rt_wait(0x3DA, 65536, 0, 0);
  EXPECT_EQ(error(), uint32_t(ERR_OVERFLOW));
  pending_error = 0;
  rt_wait(0x3DA, 8, -32769, 1);
  EXPECT_EQ(error(), uint32_t(ERR_OVERFLOW));
  pending_error = 0;
  // A port that is not emulated reads 0 without raising an error.
  EXPECT_EQ(rt_inp(0x378), 0);  // not emulated
  EXPECT_EQ(error(), 0u);
}

TEST_F(PaletteTest, RetraceStatusAndWait) {
  // With the retrace latch set, port 3DAh reads 8; the read clears the latch, so the next read
  // gives 0.
  rt_control.retrace_latch = 1;
  EXPECT_EQ(rt_inp(0x3DA), 8);
  EXPECT_EQ(rt_inp(0x3DA), 0);  // the latch is cleared by the read
  rt_wait(0x378, 1, 0, 0);      // a port that is not emulated ends the wait at once
  // WAIT returns once the retrace flag comes up.
  std::atomic<bool> done{false};
  // WAIT runs in its own thread. After 30 ms with the latch down it must still be waiting, and
  // setting the latch lets it return; the join would block for good if it never did.
  std::thread waiter([&] {
    rt_wait(0x3DA, 8, 0, 0);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(done.load());
  rt_control.retrace_latch = 1;
  waiter.join();
  EXPECT_TRUE(done.load());
  // With the xor mask, WAIT ends while the flag is down.
  rt_wait(0x3DA, 8, 8, 1);
  EXPECT_EQ(error(), 0u);
}

// INP(&H60) reads the keyboard port: make and break codes, then the last byte again.
TEST_F(PaletteTest, KeyboardPortReadsScanCodes) {
  // Resets and starts the keyboard so the port holds only the codes of the events below; the final
  // reset leaves no keyboard state for later tests.
  keyboard_reset();
  keyboard_startup();
  key_press_event('a');
  key_release_event('a');
  // 'a' gives make code 1Eh and break code 9Eh, which is the make code with bit 7 set; a read with
  // nothing new returns the last byte again.
  EXPECT_EQ(rt_inp(0x60), 0x1E);
  EXPECT_EQ(rt_inp(0x60), 0x9E);
  EXPECT_EQ(rt_inp(0x60), 0x9E);
  keyboard_reset();
}

}  // namespace
