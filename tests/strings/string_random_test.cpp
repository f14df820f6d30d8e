// A long random mix of string operations against a shadow model, with the whole storage
// checked after every operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "runtime/values/string_storage.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/string_model.h"

namespace {

// A fixed seed makes a failing run repeat exactly, and it is printed first so the log shows which
// run failed.
constexpr uint32_t SEED = 20261211;
constexpr int OPERATIONS = 300000;
constexpr int EPOCH = 4000;  // the program ends its outer routine and frees everything

using StringRandomTest = RuntimeTest;

TEST_F(StringRandomTest, MixedOperationsKeepEveryInvariant) {
  std::printf("string random test: seed %u, %d operations\n", SEED, OPERATIONS);
  std::mt19937 random(SEED);
  // The model makes every random choice through this lambda. A bound of 0 returns 0 instead of
  // taking a modulo by zero.
  StringModel model(
      [&random](uint32_t bound) { return bound == 0 ? 0 : uint32_t(random() % bound); });
  // The storage counters are global and keep growing across tests in the process, so the checks
  // below compare against this snapshot.
  StringStats before = string_stats;
  std::map<std::string, int> ran;
  std::string why;
  for (int i = 1; i <= OPERATIONS; i++) {
    const char *op = model.step();
    ran[op]++;
    // Every 1000th operation gets a deep check, with full byte comparison and a free-stack scan. A
    // "skip" changed nothing, so it is checked only on those operations.
    bool deep = i % 1000 == 0;
    if (deep || std::strcmp(op, "skip") != 0) {
      ASSERT_TRUE(model.check(&why, deep)) << "after operation " << i << " (" << op << "): " << why;
    }
    // Every EPOCH operations the model frees all it holds. No heap string may remain, and the
    // temporary mark must be back at 1.
    if (i % EPOCH == 0) {
      model.clear();
      ASSERT_TRUE(model.check(&why)) << "after clearing at " << i << ": " << why;
      EXPECT_EQ(string_heap.fill, 0u) << "no heap string left";
      EXPECT_EQ(bstr_temp_mark(), 1u);
    }
  }
  // std::map keeps the names sorted, so the tally prints in alphabetical order.
  for (const auto &[name, count] : ran) std::printf("  %-22s %d\n", name.c_str(), count);
  std::printf(
      "  heap compactions %llu, growths %llu, low compactions %llu, take-overs %llu, "
      "grown in place %llu, relocations %llu\n",
      (unsigned long long)(string_stats.heap_compactions - before.heap_compactions),
      (unsigned long long)(string_stats.heap_growths - before.heap_growths),
      (unsigned long long)(string_stats.low_compactions - before.low_compactions),
      (unsigned long long)(string_stats.take_overs - before.take_overs),
      (unsigned long long)(string_stats.grown_in_place - before.grown_in_place),
      (unsigned long long)(string_stats.relocations - before.relocations));
  // Every path the test is meant to reach was reached.
  EXPECT_GT(string_stats.heap_compactions, before.heap_compactions);
  // Heap growths are printed but are not required to happen.
  EXPECT_GT(string_stats.low_compactions, before.low_compactions);
  EXPECT_GT(string_stats.take_overs, before.take_overs);
  EXPECT_GT(string_stats.grown_in_place, before.grown_in_place);
  EXPECT_GT(string_stats.relocations, before.relocations);
  // Each name is a result string of StringModel::step, so each of these operations must have run
  // at least once. "skip" and "fault" are not required.
  for (const char *name :
       {"new", "new temp", "new big", "new_low", "new_low temp", "new_fixed",
        "new_fixed in segment", "from_text", "set", "add", "add and set", "free",
        "free_temporaries", "mark", "make_temporary", "trim in place", "compare"})
    EXPECT_GT(ran[name], 0) << name;
  // 300000 is a multiple of EPOCH, so the last iteration has already cleared the model. This call
  // then finds no entries and frees the temporaries from mark 1 again.
  model.clear();
}

}  // namespace
