/*
 * Keeps a shadow copy of every string the test holds in the runtime's string storage and drives
 * that storage with random operations. step picks an operation by fixed weights. Each op_ function
 * calls the runtime, updates entries_ the same way (bytes, kind, temporary flag, segment slot) and
 * returns a name for the test's tally, "skip" when it cannot run or "fault" after fail. check runs
 * the runtime's own storage check, then compares every entry and every count with the model. The
 * baselines taken at construction exclude the low strings and descriptors that existed before the
 * model began.
 */
#include "tests/support/string_model.h"

#include <algorithm>
#include <cstring>

#include "runtime/memory/memory.h"
#include "runtime/runtime.h"
#include "runtime/values/string_storage.h"

namespace {

// Program text that read-only temporaries point into.
const uint8_t *literal_text() {
  static uint8_t text[4096];
  static bool made = false;
  // The text is filled on the first call only, so every later call returns the same bytes.
  if (!made) {
    for (size_t i = 0; i < sizeof text; i++) text[i] = uint8_t(i * 131 + (i >> 7) * 17);
    made = true;
  }
  return text;
}

constexpr int SEGMENT_SLOT_SIZE = 32;        // fixed strings in the data segment use offsets 0..255
constexpr size_t BIG_STRING_LIMIT = 4096;    // a "big" string for the creation limits
constexpr size_t FULL_COMPARE_LIMIT = 1024;  // longer ones: ends and windows between deep checks
// Upper bound on entries. The operations that create strings skip once it is reached, but a join
// in op_add can still add one more.
constexpr size_t MAX_LIVE = 400;
// Joins that would pass this are skipped: doubling strings up to the largest one the
// runtime allows only exhausts a long fuzzing run's memory without exploring anything new.
constexpr size_t JOIN_LIMIT = size_t(1) << 20;

// Fixed strings placed in the data segment start here, one 32-byte slot each.
uint8_t *segment() { return real_memory + LOW_SEGMENT_OFFSET; }

// Counts the occupied slots of a string list, that is, those not marked FREED_ENTRY.
int live_entries(const StringList &list) {
  int live = 0;
  for (int32_t i = 0; i < list.count; i++)
    if (list.entries[i] != FREED_ENTRY) live++;
  return live;
}

bool same_bytes(const BasicString *s, const std::string &bytes, bool full) {
  if (size_t(s->length) != bytes.size()) return false;
  // An empty string matches at once, before any memcmp touches its data.
  if (bytes.empty()) return true;
  // Deep checks, and strings of at most 1024 bytes, are always compared in full.
  if (full || bytes.size() <= FULL_COMPARE_LIMIT)
    return std::memcmp(s->data, bytes.data(), bytes.size()) == 0;
  // Long strings between deep checks and heap moves: the ends and a few windows.
  size_t n = bytes.size();
  // Here n is over 1024, so both 256-byte ends fit. The 15 windows of 16 bytes sit at n*k/16: for
  // n = 2000 they start at 125, 250, and so on up to 1875.
  if (std::memcmp(s->data, bytes.data(), 256) != 0) return false;
  if (std::memcmp(s->data + n - 256, bytes.data() + n - 256, 256) != 0) return false;
  for (size_t k = 1; k < 16; k++) {
    size_t at = n * k / 16;
    if (at + 16 <= n && std::memcmp(s->data + at, bytes.data() + at, 16) != 0) return false;
  }
  return true;
}

}  // namespace

StringModel::StringModel(std::function<uint32_t(uint32_t)> pick) : pick_(std::move(pick)) {
  // A second strings_startup keeps the storage, so the baselines record the low strings and
  // descriptor slots already in use. check counts only what the model adds on top of them.
  strings_startup();
  low_baseline_ = live_entries(low_pool.list);
  low_descriptor_baseline_ = low_descriptors_in_use();
}

// 4-byte descriptor slots handed out below the top and not released.
int32_t StringModel::low_descriptors_in_use() {
  // Slots are handed out downward from the start-up top, 4 bytes each. For example, a top 40 bytes
  // below it with 3 released slots gives 10 - 3 = 7 in use.
  return (LOW_DESCRIPTOR_TOP_STARTUP - low_pool.descriptor_top) / 4 - low_pool.free_slot_count;
}

// Frees whatever the model still holds.
StringModel::~StringModel() { clear(); }

uint32_t StringModel::length_choice() {
  // In eight draws, one gives an empty string, one a length under 300, one under 2000, and the
  // other five under 40.
  switch (pick_(8)) {
    case 0: return 0;
    case 1: return pick_(300);
    case 2: return pick_(2000);
    default: return pick_(40);
  }
}

// Writes the same bytes into the runtime string and the model copy. The length comes from s, so a
// fixed string gets exactly its fixed length.
void StringModel::fill_random(BasicString *s, std::string *bytes) {
  bytes->resize(size_t(s->length));
  uint8_t seed = uint8_t(pick_(256));
  for (int32_t i = 0; i < s->length; i++) {
    // Each byte is seed + 7i + i/256, kept to 8 bits. For seed 10 and i = 300 that is 10 + 52
    // (2100 mod 256) + 1 = 63.
    uint8_t value = uint8_t(seed + uint8_t(i * 7) + uint8_t(i >> 8));
    s->data[i] = value;
    (*bytes)[size_t(i)] = char(value);
  }
}

void StringModel::add_entry(BasicString *s, std::string bytes, Kind kind, bool temporary) {
  Entry e;
  e.s = s;
  e.bytes = std::move(bytes);
  e.kind = kind;
  e.temporary = temporary;
  // -1 means no segment slot. op_new_fixed sets a slot after this call when it used one.
  e.segment_slot = -1;
  entries_.push_back(std::move(e));
}

int StringModel::find(BasicString *s) const {
  // This is a linear search by descriptor pointer, and it returns -1 when the model does not hold
  // s.
  for (size_t i = 0; i < entries_.size(); i++)
    if (entries_[i].s == s) return int(i);
  return -1;
}

// Drops an entry the runtime has already freed.
void StringModel::forget(int index) {
  Entry &e = entries_[size_t(index)];
  // Releasing the slot lets op_new_fixed place a new string in it again.
  if (e.segment_slot >= 0) segment_slots_[e.segment_slot] = false;
  // The last entry is moved into the gap, so an index taken before forget may name a different
  // entry afterwards. Callers forget last or go by pointer.
  if (size_t(index) != entries_.size() - 1) entries_[size_t(index)] = std::move(entries_.back());
  entries_.pop_back();
}

void StringModel::forget_pointer(BasicString *s) {
  int index = find(s);
  // Does nothing when the model does not hold s.
  if (index >= 0) forget(index);
}

// A random live entry: temporaries only, permanents only, or any.
int StringModel::pick_entry(bool want_temporary, bool any) {
  std::vector<int> candidates;
  for (size_t i = 0; i < entries_.size(); i++)
    if (any || entries_[i].temporary == want_temporary) candidates.push_back(int(i));
  if (candidates.empty()) return -1;
  return candidates[pick_(uint32_t(candidates.size()))];
}

const char *StringModel::op_new_heap(bool temporary, bool big) {
  if (entries_.size() >= MAX_LIVE) return "skip";
  size_t big_live = 0;
  // This counts every entry over 4096 bytes, joins included, so a fifth such string blocks new big
  // ones.
  for (const Entry &e : entries_) big_live += e.bytes.size() > BIG_STRING_LIMIT;
  if (big && big_live >= 4) return "skip";
  // Big lengths fall between 50000 and 449999.
  uint32_t length = big ? 50000 + pick_(400000) : length_choice();
  BasicString *s = bstr_new(length, temporary);
  std::string bytes;
  fill_random(s, &bytes);
  add_entry(s, std::move(bytes), KIND_HEAP, temporary);
  return big ? "new big" : temporary ? "new temp" : "new";
}

const char *StringModel::op_new_low(bool temporary) {
  size_t low_live = 0;
  for (const Entry &e : entries_) low_live += e.kind == KIND_LOW;
  // At most 150 low entries, each shorter than 64 bytes, keep the 64 KiB low pool from filling.
  if (entries_.size() >= MAX_LIVE || low_live >= 150) return "skip";
  BasicString *s = bstr_new_low(pick_(64), temporary);
  std::string bytes;
  fill_random(s, &bytes);
  add_entry(s, std::move(bytes), KIND_LOW, temporary);
  return temporary ? "new_low temp" : "new_low";
}

const char *StringModel::op_new_fixed(bool temporary) {
  if (entries_.size() >= MAX_LIVE) return "skip";
  int slot = -1;
  // Half of the permanent fixed strings go into the first free slot of eight. Eight slots of 32
  // bytes cover offsets 0..255.
  if (!temporary && pick_(2) == 0) {
    for (int i = 0; i < 8; i++)
      if (!segment_slots_[i]) {
        slot = i;
        break;
      }
  }
  // The length is 0..32, so a string in a segment slot never runs past its slot.
  uint32_t length = pick_(SEGMENT_SLOT_SIZE + 1);
  std::unique_ptr<uint8_t[]> buffer;
  uint8_t *address;
  if (slot >= 0) {
    address = segment() + slot * SEGMENT_SLOT_SIZE;
  } else {
    // Outside the segment, the bytes live in a buffer one byte longer than length. The entry takes
    // ownership of it, and moving the entry keeps the buffer's address.
    buffer.reset(new uint8_t[length + 1]);
    address = buffer.get();
  }
  BasicString *s = bstr_new_fixed(address, length, temporary);
  std::string bytes;
  fill_random(s, &bytes);
  add_entry(s, std::move(bytes), KIND_FIXED, temporary);
  entries_.back().buffer = std::move(buffer);
  if (slot >= 0) {
    entries_.back().segment_slot = slot;
    segment_slots_[slot] = true;
  }
  return slot >= 0 ? "new_fixed in segment" : "new_fixed";
}

const char *StringModel::op_from_text() {
  if (entries_.size() >= MAX_LIVE) return "skip";
  // start under 4000 plus length under 96 ends at most at byte 4094, inside the 4096-byte text.
  uint32_t start = pick_(4000);
  uint32_t length = pick_(96);
  BasicString *s = bstr_from_text(literal_text() + start, int32_t(length));
  add_entry(s, std::string(reinterpret_cast<const char *>(literal_text() + start), length),
            KIND_READ_ONLY, true);
  return "from_text";
}

// target = source, with a permanent target; a temporary source is consumed.
const char *StringModel::op_set() {
  int t = pick_entry(false, false);
  if (t < 0) return "skip";
  // One time in four the source is another permanent, which may be the target itself. Otherwise it
  // is a temporary.
  int src = pick_(4) == 0 ? pick_entry(false, false) : pick_entry(true, false);
  if (src < 0) return "skip";
  Entry &target = entries_[size_t(t)];
  if (target.kind == KIND_READ_ONLY) return "skip";
  // The low pool is 64 KiB: keep its strings short.
  if (target.kind == KIND_LOW && entries_[size_t(src)].bytes.size() > 128) return "skip";
  BasicString *source = entries_[size_t(src)].s;
  // The value is copied because a fixed target changes it before storing it.
  std::string value = entries_[size_t(src)].bytes;
  bool consumed = entries_[size_t(src)].temporary && src != t;
  BasicString *result = bstr_set(target.s, source);
  if (result != target.s) return fail("set returned another string");
  // A fixed target keeps its length: a shorter value is padded with spaces and a longer one cut.
  // "AB" into a 4-byte target gives "AB  ".
  if (target.kind == KIND_FIXED) {
    value.resize(target.bytes.size(), ' ');
  }
  target.bytes = value;
  // The source is forgotten last, since moving the last entry into its place could move the
  // target.
  if (consumed) forget(src);
  return "set";
}

// Concatenation, then (mostly) assignment of the result to a permanent.
const char *StringModel::op_add() {
  int ia = pick_entry(false, true);
  // Both operands come from any entry and may be the same one, as in a$ + a$.
  int ib = pick_entry(false, true);
  if (ia < 0 || ib < 0) return "skip";
  BasicString *a = entries_[size_t(ia)].s;
  BasicString *b = entries_[size_t(ib)].s;
  if (entries_[size_t(ia)].bytes.size() + entries_[size_t(ib)].bytes.size() > JOIN_LIMIT)
    return "skip";
  std::string joined = entries_[size_t(ia)].bytes + entries_[size_t(ib)].bytes;
  bool a_temp = entries_[size_t(ia)].temporary;
  bool b_temp = entries_[size_t(ib)].temporary;
  BasicString *r = bstr_add(a, b);
  // When either operand is empty, the runtime must hand back the other one. The model then neither
  // adds an entry nor forgets an operand.
  if (b->length == 0 && find(b) >= 0 && entries_[size_t(find(b))].bytes.empty()) {
    if (r != a) return fail("add with empty right operand did not return the left");
  } else if (entries_[size_t(ia)].bytes.empty()) {
    if (r != b) return fail("add with empty left operand did not return the right");
  } else {
    // Otherwise the result is a fresh heap temporary, and temporary operands are consumed. The b
    // != a test keeps one temporary used on both sides from being dropped twice.
    if (a_temp) forget_pointer(a);
    if (b_temp && b != a) forget_pointer(b);
    add_entry(r, joined, KIND_HEAP, true);
  }
  // Three times in four the result is assigned to a permanent other than r itself. A low target
  // only takes results of at most 128 bytes, as in op_set.
  if (pick_(4) != 0) {
    int t = pick_entry(false, false);
    if (t >= 0 && entries_[size_t(t)].s != r &&
        (entries_[size_t(t)].kind != KIND_LOW || joined.size() <= 128)) {
      Entry &target = entries_[size_t(t)];
      int ri = find(r);
      // r is temporary when it is the fresh join, or a temporary operand handed back as it was.
      // bstr_set consumes it in either case.
      bool consumed = ri >= 0 && entries_[size_t(ri)].temporary;
      bstr_set(target.s, r);
      std::string value = joined;
      if (target.kind == KIND_FIXED) value.resize(target.bytes.size(), ' ');
      target.bytes = value;
      if (consumed) forget_pointer(r);
      return "add and set";
    }
  }
  return "add";
}

const char *StringModel::op_free() {
  // One time in three a temporary is freed, otherwise a permanent.
  int i = pick_(3) == 0 ? pick_entry(true, false) : pick_entry(false, false);
  if (i < 0) return "skip";
  bstr_free(entries_[size_t(i)].s);
  forget(i);
  return "free";
}

// Enter a routine (save a mark), or leave the innermost one (free its temporaries), or
// end a statement of the outermost level.
const char *StringModel::op_free_temporaries() {
  // Choice 0 saves a mark while fewer than 8 are held, and choice 1 leaves the innermost saved
  // mark. Every other case, including choice 0 at eight marks or choice 1 with none, frees from
  // mark 1 and drops all saved marks.
  uint32_t choice = pick_(3);
  if (choice == 0 && marks_.size() < 8) {
    marks_.push_back(bstr_temp_mark());
    return "mark";
  }
  uint32_t mark = 1;
  if (choice == 1 && !marks_.empty()) {
    mark = marks_.back();
    marks_.pop_back();
  } else {
    marks_.clear();
  }
  uint32_t count_before = temp_list.count;
  std::vector<BasicString *> freed;
  for (const Entry &e : entries_)
    if (e.temporary && uint32_t(e.s->temp_index) >= mark) freed.push_back(e.s);
  // A value in -500..499 must come back unchanged.
  int32_t value = int32_t(pick_(1000)) - 500;
  if (bstr_free_temporaries(mark, value) != value)
    return fail("free_temporaries changed the value");
  // If the list held at least mark entries before the call, its count must end exactly at mark.
  // For example, 7 entries and mark 3 leave 3.
  if (count_before >= mark && temp_list.count != mark)
    return fail("free_temporaries left the count off the mark");
  // Entries are forgotten through the pointers collected before the call, because forget reorders
  // entries_.
  for (BasicString *s : freed) forget_pointer(s);
  return "free_temporaries";
}

const char *StringModel::op_make_temporary() {
  int i = pick_entry(false, false);
  if (i < 0) return "skip";
  if (bstr_make_temporary(entries_[size_t(i)].s) != entries_[size_t(i)].s)
    return fail("make_temporary returned another");
  // The descriptor stays the same and only its temporary state changes, so the model flips its
  // flag.
  entries_[size_t(i)].temporary = true;
  return "make_temporary";
}

// What LTRIM$/RIGHT$/MID$ do to a modifiable temporary: move data forward, shorten.
const char *StringModel::op_trim_in_place() {
  std::vector<int> candidates;
  for (size_t i = 0; i < entries_.size(); i++) {
    const BasicString *s = entries_[i].s;
    // Only heap temporaries with at least one byte qualify. Fixed, read-only and low strings are
    // left out.
    if (s->temporary && !s->fixed_length && !s->read_only && !s->in_low_memory && s->length > 0)
      candidates.push_back(int(i));
  }
  if (candidates.empty()) return "skip";
  Entry &e = entries_[size_t(candidates[pick_(uint32_t(candidates.size()))])];
  // front is 0..length and back is 0..length-front, so their sum never exceeds the length. For
  // length 10, front 3 and back 7 leave an empty string at data+3.
  uint32_t front = pick_(uint32_t(e.s->length) + 1);
  uint32_t back = pick_(uint32_t(e.s->length) - front + 1);
  // Only the descriptor's pointer and length change. The next check must still accept the
  // shortened string.
  e.s->data += front;
  e.s->length -= int32_t(front + back);
  e.bytes = e.bytes.substr(front, e.bytes.size() - front - back);
  return "trim in place";
}

const char *StringModel::op_compare() {
  int ia = pick_entry(false, true);
  int ib = pick_entry(false, true);
  if (ia < 0 || ib < 0) return "skip";
  const std::string &x = entries_[size_t(ia)].bytes;
  const std::string &y = entries_[size_t(ib)].bytes;
  int order = x.compare(y);  // std::string compares char_traits<char>, i.e. unsigned bytes
  BasicString *a = entries_[size_t(ia)].s;
  BasicString *b = entries_[size_t(ib)].s;
  // The runtime's comparisons return -1 for true and 0 for false.
  auto truth = [](bool v) { return v ? -1 : 0; };
  if (bstr_equal(a, b) != truth(order == 0) || bstr_not_equal(a, b) != truth(order != 0) ||
      bstr_less(a, b) != truth(order < 0) || bstr_greater(a, b) != truth(order > 0) ||
      bstr_less_equal(a, b) != truth(order <= 0) || bstr_greater_equal(a, b) != truth(order >= 0))
    return fail("comparison disagrees with the model");
  return "compare";
}

const char *StringModel::step() {
  // The weights are out of 40. For example, op_set gets cases 15..20 plus 38 and 39 through
  // default, so 8 in 40.
  switch (pick_(40)) {
    case 0:
    case 1:
    case 2: return op_new_heap(false, false);
    case 3:
    case 4:
    case 5:
    case 6: return op_new_heap(true, false);
    case 7:
    case 8: return op_new_low(false);
    case 9: return op_new_low(true);
    case 10: return op_new_fixed(false);
    case 11: return op_new_fixed(true);
    case 12:
    case 13:
    case 14: return op_from_text();
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20: return op_set();
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: return op_add();
    case 26:
    case 27:
    case 28: return op_free();
    case 29:
    case 30:
    case 31: return op_free_temporaries();
    case 32: return op_make_temporary();
    case 33:
    case 34: return op_trim_in_place();
    case 35:
    case 36: return op_compare();
    // One time in eight this makes a big heap string, temporary half the time. Otherwise it makes
    // an ordinary permanent one.
    case 37: return pick_(8) == 0 ? op_new_heap(pick_(2) != 0, true) : op_new_heap(false, false);
    default: return op_set();
  }
}

const char *StringModel::fail(const char *what) {
  // Only the first fault is kept, and check reports it from then on.
  if (fault_.empty()) fault_ = what;
  return "fault";
}

bool StringModel::check(std::string *why, bool deep) {
  if (!fault_.empty()) {
    *why = fault_;
    return false;
  }
  char reason[256];
  StorageCounts counts;
  // The runtime's own consistency check runs first and also fills counts for the comparisons
  // below.
  if (!string_storage_check(reason, sizeof reason, &counts)) {
    *why = reason;
    return false;
  }
  uint64_t heap_events = string_stats.heap_compactions + string_stats.heap_growths;
  // A heap compaction or growth since the last check may have moved data, so this check compares
  // bytes in full.
  bool full = deep || heap_events != heap_events_seen_;
  heap_events_seen_ = heap_events;
  int heap_strings = 0, low_strings = 0, temporaries = 0, low_descriptors = 0;
  std::vector<const BasicString *> seen;
  seen.reserve(entries_.size());
  for (const Entry &e : entries_) seen.push_back(e.s);
  // The sorted pointers reveal duplicates here and serve binary_search in the deep check below.
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
    *why = "one descriptor held twice";
    return false;
  }
  for (const Entry &e : entries_) {
    const BasicString *s = e.s;
    if (!same_bytes(s, e.bytes, full)) {
      *why = "bytes of a live string changed (length " + std::to_string(s->length) + ", model " +
             std::to_string(e.bytes.size()) + ")";
      return false;
    }
    // Each flag must match the entry's kind: low memory only for low strings, fixed length only
    // for fixed ones, read-only only for program text.
    if ((s->temporary != 0) != e.temporary || (s->in_low_memory != 0) != (e.kind == KIND_LOW) ||
        (s->fixed_length != 0) != (e.kind == KIND_FIXED) ||
        (s->read_only != 0) != (e.kind == KIND_READ_ONLY)) {
      *why = "flags of a live string disagree with the model";
      return false;
    }
    // temp_index 0 means the string is not on the list, and the list slot at temp_index must point
    // back at s.
    if (e.temporary && (s->temp_index == 0 || temp_list.entries[s->temp_index] != s)) {
      *why = "a live temporary is not on the temporary list";
      return false;
    }
    // Permanent low strings and fixed strings in a segment slot need a 4-byte descriptor. Low
    // temporaries are exempt from both tests.
    bool wants_descriptor = (e.kind == KIND_LOW && !e.temporary) || e.segment_slot >= 0;
    if (wants_descriptor && s->low_descriptor == nullptr) {
      *why = "a permanent string in the data segment has no 4-byte descriptor";
      return false;
    }
    if (!wants_descriptor && e.kind != KIND_LOW && s->low_descriptor != nullptr) {
      *why = "a string outside the data segment has a 4-byte descriptor";
      return false;
    }
    if (!string_low_descriptor_check(s, reason, sizeof reason)) {
      *why = reason;
      return false;
    }
    low_descriptors += s->low_descriptor != nullptr;
    heap_strings += e.kind == KIND_HEAP;
    low_strings += e.kind == KIND_LOW;
    temporaries += e.temporary;
  }
  if (counts.heap_strings != heap_strings) {
    *why = "heap list holds " + std::to_string(counts.heap_strings) + " strings, model " +
           std::to_string(heap_strings);
    return false;
  }
  // The low counts include the strings and slots present when the model was built.
  if (counts.low_strings != low_strings + low_baseline_) {
    *why = "low list holds a different number of strings than the model";
    return false;
  }
  if (low_descriptors_in_use() != low_descriptors + low_descriptor_baseline_) {
    *why = "4-byte descriptor slots in use: " + std::to_string(low_descriptors_in_use()) +
           ", live strings with one: " + std::to_string(low_descriptors + low_descriptor_baseline_);
    return false;
  }
  if (counts.temporaries != temporaries) {
    *why = "temporary list holds " + std::to_string(counts.temporaries) + " strings, model " +
           std::to_string(temporaries);
    return false;
  }
  // Only in deep checks: no descriptor the model holds may sit on the pool's free stack.
  if (deep)
    for (uint32_t i = 0; i < descriptor_pool.free_count; i++)
      if (std::binary_search(seen.begin(), seen.end(), descriptor_pool.free_stack[i])) {
        *why = "a live descriptor sits on the free stack";
        return false;
      }
  return true;
}

void StringModel::clear() {
  for (Entry &e : entries_)
    if (!e.temporary) bstr_free(e.s);
  bstr_free_temporaries(1, 0);
  entries_.clear();
  marks_.clear();
  for (bool &slot : segment_slots_) slot = false;
}
