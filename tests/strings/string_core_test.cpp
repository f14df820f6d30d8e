// Creating, assigning, concatenating, freeing and comparing runtime strings.
#include "tests/strings/string_fixture.h"

namespace {

// Startup creates "" and " " in the low pool as permanents. The loop expects each descriptor's 4
// bytes to match the string's length and segment offset. It also expects each descriptor slot to
// lie between the pool's current descriptor top and LOW_DESCRIPTOR_TOP_STARTUP.
TEST_F(StringTest, StartupMakesTheSharedLowStrings) {
  ASSERT_NE(blank_string, nullptr);
  ASSERT_NE(space_string, nullptr);
  EXPECT_EQ(blank_string->length, 0);
  EXPECT_EQ(text_of(space_string), " ");
  for (BasicString *s : {blank_string, space_string}) {
    EXPECT_EQ(s->in_low_memory, 1);
    EXPECT_EQ(s->temporary, 0);
    ASSERT_NE(s->low_descriptor, nullptr);
    EXPECT_EQ(low_descriptor_of(s), std::make_pair(uint32_t(s->length), segment_offset(s)));
    EXPECT_GE(s->low_descriptor_offset, low_pool.descriptor_top);
    EXPECT_LT(s->low_descriptor_offset, LOW_DESCRIPTOR_TOP_STARTUP);
  }
  EXPECT_LE(low_pool.descriptor_top, LOW_DESCRIPTOR_TOP_STARTUP);
  EXPECT_GE(segment_offset(blank_string), uint32_t(LOW_POOL_START));
  // Freeing a shared string would pull "" out from under PRINT: it is ignored.
  bstr_free(blank_string);
  bstr_free(space_string);
  // The ignored free must leave the bytes readable, and expect_sound then confirms the storage
  // lists were not disturbed by the attempt.
  EXPECT_EQ(text_of(space_string), " ");
  expect_sound();
}

TEST_F(StringTest, TextsBecomeReadOnlyTemporariesWithoutCopying) {
  // bstr_from_cstr is expected to point at the caller's bytes rather than copy them, so the text
  // must outlive the temporary; a static array guarantees that.
  static const char hello[] = "HELLO";
  BasicString *s = bstr_from_cstr(hello);
  EXPECT_EQ(s->data, reinterpret_cast<const uint8_t *>(hello));
  EXPECT_EQ(s->length, 5);
  EXPECT_EQ(s->read_only, 1);
  EXPECT_EQ(s->temporary, 1);
  EXPECT_NE(s->temp_index, 0);

  BasicString *none = bstr_from_cstr(nullptr);
  EXPECT_EQ(none->length, 0);
  EXPECT_EQ(none->read_only, 1);
  EXPECT_EQ(none->temporary, 1);
  EXPECT_NE(none->temp_index, 0);

  // The length is given explicitly, so the embedded zero byte is kept; text_of builds its result
  // from length, never from a terminator.
  BasicString *bytes = bstr_from_text("A\0B", 3);  // any byte, no terminator
  EXPECT_EQ(text_of(bytes), std::string("A\0B", 3));
  // A negative length gives an empty string, yet it still takes a slot on the temporary list.
  EXPECT_EQ(bstr_from_text("X", -4)->length, 0);
  // Four slots were taken past the mark (s, none, bytes and the negative-length one) and none is
  // released until the statement ends.
  EXPECT_EQ(bstr_temp_mark(), mark + 4);
}

TEST_F(StringTest, NewHeapStringCarriesSlackAndGoesOnTheLists) {
  size_t fill = string_heap.fill;
  // With STRING_SLACK at 32, a 10-byte string placed at fill 100 occupies bytes 100..109 and moves
  // the fill mark to 142.
  BasicString *s = bstr_new(10, 1);
  EXPECT_EQ(s->data, string_heap.base + fill);
  EXPECT_EQ(string_heap.fill, fill + 10 + STRING_SLACK);
  EXPECT_EQ(string_heap.list.entries[s->list_index], s);
  EXPECT_EQ(temp_list.entries[s->temp_index], s);
  // A fresh temporary takes the slot at the current mark, which is why the mark then moves up by
  // exactly one.
  EXPECT_EQ(uint32_t(s->temp_index), mark);
  EXPECT_EQ(bstr_temp_mark(), mark + 1);
}

// Fixed-length targets keep their length: shorter values are padded with spaces, longer
// ones cut.
TEST_F(StringTest, FixedLengthAssignmentPadsOrCuts) {
  struct Case {
    const char *value;
    const char *stored;
  } cases[] = {
      {"HELLO", "HELLO   "},
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"", "        "},
      {"12345678", "12345678"},
  };
  for (const Case &c : cases) {
    // The buffer is two bytes longer than the fixed length, so the trailing '#' bytes show that
    // assignment writes exactly 8 bytes and never past them.
    uint8_t buffer[10] = {'#', '#', '#', '#', '#', '#', '#', '#', '#', '#'};
    BasicString *f = bstr_new_fixed(buffer, 8, 0);
    BasicString *r = bstr_set(f, literal(c.value));
    // For a fixed target bstr_set returns the target itself, and length and data stay as created
    // whatever the value's length.
    EXPECT_EQ(r, f);
    EXPECT_EQ(f->length, 8);
    EXPECT_EQ(f->data, buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 10), std::string(c.stored) + "##")
        << c.value;
    // The literal was consumed.
    EXPECT_EQ(bstr_temp_mark(), mark);
    bstr_free(f);
  }
  // From a heap temporary too: consumed, bytes copied, the fixed string owns nothing new.
  uint8_t buffer[4];
  BasicString *f = bstr_new_fixed(buffer, 4, 0);
  // "xy" into a 4-byte fixed target: 2 bytes copied, 2 spaces padded, and the temporary is freed
  // because a fixed string cannot adopt heap bytes.
  bstr_set(f, temporary("xy"));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 4), "xy  ");
  EXPECT_EQ(bstr_temp_mark(), mark);
  bstr_free(f);
}

TEST_F(StringTest, FixedStringInTheDataSegmentGetsALowDescriptor) {
  // The fixed string starts 40 bytes into the low segment, so its descriptor is expected to record
  // {6, 40}.
  uint8_t *address = real_memory + LOW_SEGMENT_OFFSET + 40;
  BasicString *f = bstr_new_fixed(address, 6, 0);
  ASSERT_NE(f->low_descriptor, nullptr);
  EXPECT_EQ(low_descriptor_of(f), std::make_pair(6u, 40u));
  bstr_set(f, literal("AB"));
  // A shorter value leaves the descriptor at {6, 40}, since a fixed string keeps both its length
  // and its address.
  EXPECT_EQ(low_descriptor_of(f), std::make_pair(6u, 40u));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(address), 6), "AB    ");
  bstr_free(f);

  // Temporaries and strings outside the segment get none.
  EXPECT_EQ(bstr_new_fixed(address, 6, 1)->low_descriptor, nullptr);
  uint8_t outside[6];
  BasicString *g = bstr_new_fixed(outside, 6, 0);
  EXPECT_EQ(g->low_descriptor, nullptr);
  bstr_free(g);
}

// LEFT$ of a permanent is a fresh temporary; assigning it hands its bytes to the target.
TEST_F(StringTest, AssignmentTakesOverATemporaryWithoutCopying) {
  BasicString *source = variable("HELLO WORLD");
  BasicString *target = variable("old value");
  uint64_t take_overs = string_stats.take_overs;
  // rt_left returns a new 5-byte temporary; the source keeps its own bytes and stays permanent.
  BasicString *left = rt_left(source, 5);
  ASSERT_NE(left, source);
  ASSERT_EQ(left->temporary, 1);
  uint8_t *bytes = left->data;
  int32_t index = left->list_index;
  EXPECT_EQ(bstr_temp_mark(), mark + 1);
  // The target adopts the temporary's data pointer and heap-list slot, and the list entry is
  // repointed to the target. The temporary's slot is released, and take_overs counts the event.
  EXPECT_EQ(bstr_set(target, left), target);
  EXPECT_EQ(target->data, bytes);
  EXPECT_EQ(target->list_index, index);
  EXPECT_EQ(string_heap.list.entries[index], target);
  EXPECT_EQ(text_of(target), "HELLO");
  EXPECT_EQ(target->temporary, 0);
  EXPECT_EQ(bstr_temp_mark(), mark);
  EXPECT_EQ(string_stats.take_overs, take_overs + 1);
  expect_sound();
}

TEST_F(StringTest, AssigningAStringToItselfKeepsIt) {
  BasicString *v = variable("SAME");
  // Self-assignment must neither free the bytes before copying nor drop a temporary from the
  // temporary list.
  EXPECT_EQ(bstr_set(v, v), v);
  EXPECT_EQ(text_of(v), "SAME");
  BasicString *t = temporary("TEMP");
  EXPECT_EQ(bstr_set(t, t), t);
  EXPECT_EQ(text_of(t), "TEMP");
  EXPECT_EQ(temp_list.entries[t->temp_index], t);
  expect_sound();
}

TEST_F(StringTest, ShorterValueIsCopiedOverTheTargetsBytes) {
  BasicString *v = variable("ABCDEFGH");
  BasicString *other = variable("12");
  uint8_t *bytes = v->data;
  // "12" fits in the 8 bytes v already owns, so the pointer stays, only the length shrinks, and
  // the permanent source is left intact.
  bstr_set(v, other);
  EXPECT_EQ(v->data, bytes);
  EXPECT_EQ(text_of(v), "12");
  EXPECT_EQ(text_of(other), "12");
}

// A variable followed by another string has only its 32 spare bytes to grow into.
TEST_F(StringTest, GrowthUsesTheSpareBytesThenRelocates) {
  BasicString *v = bstr_new(0, 0);
  permanents.push_back(v);
  BasicString *after = variable("next");
  // This pins the layout: v's zero bytes are followed only by its STRING_SLACK spare bytes, then
  // by "next".
  ASSERT_EQ(after->data, v->data + STRING_SLACK);

  std::string twenty(20, 'a');
  uint8_t *bytes = v->data;
  bstr_set(v, literal(twenty));
  EXPECT_EQ(v->data, bytes) << "20 bytes fit in the spare bytes";
  EXPECT_EQ(text_of(v), twenty);

  std::string hundred(100, 'b');
  size_t fill = string_heap.fill;
  bstr_set(v, literal(hundred));
  // 100 bytes exceed the spare room before "next", so v is copied to the fill mark and takes the
  // last heap-list slot.
  EXPECT_EQ(v->data, string_heap.base + fill) << "100 bytes move to the fill mark";
  EXPECT_EQ(string_heap.fill, fill + 100) << "a relocated string gets no spare bytes";
  EXPECT_EQ(v->list_index, string_heap.list.count - 1);
  EXPECT_EQ(text_of(v), hundred);
  EXPECT_EQ(text_of(after), "next");
  expect_sound();
}

// The most recent heap string sits at the end of the heap and grows where it is.
TEST_F(StringTest, LastHeapStringGrowsInPlace) {
  BasicString *v = bstr_new(0, 0);
  permanents.push_back(v);
  uint8_t *bytes = v->data;
  std::string hundred(100, 'c');
  // v is the newest heap string, so nothing follows its bytes and growing to 100 just advances the
  // fill mark to their end.
  bstr_set(v, literal(hundred));
  EXPECT_EQ(v->data, bytes);
  EXPECT_EQ(string_heap.fill, size_t(v->data - string_heap.base) + 100);
  EXPECT_EQ(text_of(v), hundred);
}

// A growing string may use a gap left by freed strings behind it.
TEST_F(StringTest, GrowthFillsAGapLeftByFreedStrings) {
  BasicString *v = variable("v");
  BasicString *gap = variable(std::string(200, 'g'));
  BasicString *after = variable("after");
  // Layout v | gap | after: freeing the 200-byte gap leaves a hole directly behind v.
  bstr_free(gap);
  // It is dropped from permanents so TearDown does not free it a second time.
  permanents.erase(std::find(permanents.begin(), permanents.end(), gap));
  uint8_t *bytes = v->data;
  std::string grown(150, 'v');
  // The freed gap behind v gives it room for 150 bytes in place; 400 bytes exceed that room and
  // force a relocation, while "after" is untouched.
  bstr_set(v, literal(grown));
  EXPECT_EQ(v->data, bytes);
  EXPECT_EQ(text_of(v), grown);
  EXPECT_EQ(text_of(after), "after");
  std::string too_long(400, 'w');
  bstr_set(v, literal(too_long));
  EXPECT_NE(v->data, bytes);
  EXPECT_EQ(text_of(v), too_long);
  EXPECT_EQ(text_of(after), "after");
}

TEST_F(StringTest, ConcatenationConsumesTemporariesAndKeepsPermanents) {
  BasicString *a = variable("HAL");
  // bstr_add makes a new temporary result; the temporary operand is consumed, while the permanent
  // one is only read.
  BasicString *r = bstr_add(a, temporary("LWAY"));
  EXPECT_EQ(text_of(r), "HALLWAY");
  EXPECT_EQ(r->temporary, 1);
  EXPECT_EQ(text_of(a), "HAL");
  // The operand temporary is gone; only the result is listed.
  EXPECT_EQ(bstr_temp_mark(), mark + 2);
  EXPECT_EQ(temp_list.entries[mark], FREED_ENTRY);
  EXPECT_EQ(temp_list.entries[mark + 1], r);

  // An empty operand returns the other one itself, permanent or not.
  EXPECT_EQ(bstr_add(a, literal("")), a);
  EXPECT_EQ(a->temporary, 0);
  EXPECT_EQ(bstr_add(blank_string, a), a);
  BasicString *t = temporary("T");
  EXPECT_EQ(bstr_add(bstr_from_cstr(nullptr), t), t);

  // The same permanent on both sides.
  EXPECT_EQ(text_of(bstr_add(a, a)), "HALHAL");
  // Operands in the low pool and read-only text.
  EXPECT_EQ(text_of(bstr_add(space_string, literal("X"))), " X");
}

TEST_F(StringTest, FreeingTheLastHeapStringPullsTheFillMarkBack) {
  BasicString *first = variable("12345");
  BasicString *second = variable("abc");
  size_t first_end = size_t(first->data - string_heap.base) + 5;
  bstr_free(second);
  permanents.pop_back();
  // Freeing the newest string pulls fill back to the end of first's 5 bytes plus its spare bytes.
  EXPECT_EQ(string_heap.fill, first_end + STRING_SLACK);

  // Freed strings in the middle do not move it; freeing the last walks back over them.
  BasicString *middle = variable("middle");
  BasicString *last = variable("last");
  // middle leaves a hole, so fill still ends after last's 4 bytes and slack.
  bstr_free(middle);
  size_t fill = string_heap.fill;
  EXPECT_EQ(fill, size_t(last->data - string_heap.base) + 4 + STRING_SLACK);
  // Freeing last walks back over middle's freed space, down to the end of first.
  bstr_free(last);
  // Only first remains in permanents after the two pops.
  permanents.resize(1);
  EXPECT_EQ(string_heap.fill, first_end + STRING_SLACK);
}

TEST_F(StringTest, FreeingEveryHeapStringEmptiesTheHeap) {
  // Runs with no heap strings of other tests alive.
  ASSERT_EQ(live(string_heap.list), 0);
  BasicString *a = bstr_new(7, 0);
  BasicString *b = bstr_new(9, 1);
  bstr_free(a);
  EXPECT_NE(string_heap.fill, 0u);
  // Once b, the last live string, is freed, the trailing freed entries are dropped, so fill and
  // the list count both reach 0.
  bstr_free(b);
  EXPECT_EQ(string_heap.fill, 0u);
  EXPECT_EQ(string_heap.list.count, 0);
}

TEST_F(StringTest, FreeTemporariesReturnsToTheMarkAndPassesTheValue) {
  BasicString *keep = temporary("outer");
  uint32_t inner = bstr_temp_mark();
  for (int i = 0; i < 5; i++) temporary("inner");
  literal("lit");
  bstr_free(temporary("freed early"));  // holes are fine
  // Everything from inner upward is freed, and the second argument comes back unchanged whatever
  // its value.
  EXPECT_EQ(bstr_free_temporaries(inner, -1), -1);
  EXPECT_EQ(bstr_temp_mark(), inner);
  // keep sits below inner, so it survives the inner free.
  EXPECT_EQ(temp_list.entries[keep->temp_index], keep);
  // With nothing above the mark the call does nothing but still returns its value.
  EXPECT_EQ(bstr_free_temporaries(inner, 12345), 12345);
  EXPECT_EQ(bstr_free_temporaries(mark, 0), 0);
  EXPECT_EQ(bstr_temp_mark(), mark);
}

TEST_F(StringTest, FreeTemporariesStopsAtTheMarkEvenBelowAFreedEntry) {
  temporary("a");
  BasicString *b = temporary("b");
  uint32_t inner = bstr_temp_mark();
  temporary("c");
  // b's hole lies directly below inner; freeing back to inner must leave the mark at inner, not
  // let it drop over the hole.
  bstr_free(b);  // the entry just below the inner mark is now a hole
  bstr_free_temporaries(inner, 0);
  EXPECT_EQ(bstr_temp_mark(), inner);
}

TEST_F(StringTest, MakeTemporaryListsAPermanent) {
  BasicString *result = bstr_new(3, 0);
  std::memcpy(result->data, "FUN", 3);
  // bstr_make_temporary puts a permanent on the temporary list; a second call adds no slot, so the
  // mark rises by only one.
  EXPECT_EQ(bstr_make_temporary(result), result);
  EXPECT_EQ(result->temporary, 1);
  EXPECT_EQ(temp_list.entries[result->temp_index], result);
  EXPECT_EQ(bstr_make_temporary(result), result);  // already listed: unchanged
  EXPECT_EQ(bstr_temp_mark(), mark + 1);
  // The caller consumes it like any temporary.
  BasicString *v = variable("");
  bstr_set(v, result);
  EXPECT_EQ(text_of(v), "FUN");
  EXPECT_EQ(bstr_temp_mark(), mark);
}

TEST_F(StringTest, FreedDescriptorsAreReusedZeroFilled) {
  // The fixture object is used only as an address for a fixed temporary, whose descriptor is freed
  // and handed out again by the next bstr_new.
  BasicString *s = bstr_new_fixed(reinterpret_cast<uint8_t *>(this), 4, 1);
  bstr_free(s);
  BasicString *t = bstr_new(2, 0);
  EXPECT_EQ(t, s);
  // The reused descriptor must not carry over the fixed, temporary or binding fields of its
  // earlier use.
  EXPECT_EQ(t->fixed_length, 0);
  EXPECT_EQ(t->temporary, 0);
  EXPECT_EQ(t->temp_index, 0);
  EXPECT_EQ(t->field_binding, nullptr);
  bstr_free(t);
}

struct Comparison {
  std::string a, b;
  // Each field is the expected result of one comparison function, with -1 for true and 0 for
  // false.
  int32_t equal, not_equal, less, greater, less_equal, greater_equal;
};

TEST_F(StringTest, ComparisonsOrderBytesUnsignedAndShorterFirst) {
  const Comparison cases[] = {
      {"AB", "ABC", 0, -1, -1, 0, -1, 0},
      {"ABC", "AB", 0, -1, 0, -1, 0, -1},
      {"", "", -1, 0, 0, 0, -1, -1},
      {"", "A", 0, -1, -1, 0, -1, 0},
      {"\xC8", "A", 0, -1, 0, -1, 0, -1},  // CHR$(200) > "A"
      {"ABD", "ABC", 0, -1, 0, -1, 0, -1},
      {"B", "AAAA", 0, -1, 0, -1, 0, -1},
      {"SAME", "SAME", -1, 0, 0, 0, -1, -1},
      {std::string("A\0B", 3), std::string("A\0C", 3), 0, -1, -1, 0, -1, 0},
  };
  for (const Comparison &c : cases) {
    BasicString *a = variable(c.a);
    // The right operand is a temporary to show that comparing it neither consumes nor changes it.
    BasicString *b = temporary(c.b);
    uint32_t count = bstr_temp_mark();
    EXPECT_EQ(bstr_equal(a, b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(bstr_not_equal(a, b), c.not_equal) << c.a << " vs " << c.b;
    EXPECT_EQ(bstr_less(a, b), c.less) << c.a << " vs " << c.b;
    EXPECT_EQ(bstr_greater(a, b), c.greater) << c.a << " vs " << c.b;
    EXPECT_EQ(bstr_less_equal(a, b), c.less_equal) << c.a << " vs " << c.b;
    EXPECT_EQ(bstr_greater_equal(a, b), c.greater_equal) << c.a << " vs " << c.b;
    // Comparisons never consume.
    EXPECT_EQ(bstr_temp_mark(), count);
    EXPECT_EQ(text_of(b), c.b);
  }
}

}  // namespace
