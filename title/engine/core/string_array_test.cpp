/*
 * Runs the string array and the splitter as guest routines on records in guest memory, then reads
 * back the record's words, the element slots and the recorded allocator calls. The helper
 * call_this answers the bytes of stack arguments the routine popped, hence the comparisons with 4,
 * 8 and 12, while results arrive in EAX through the context c. Arrays and outside strings share
 * counted text, so reference counts and live heap blocks show whether ownership was taken and
 * given up correctly. The starting arrays come from init, fill or raw words, and all() reads the
 * contents back for comparison.
 */
#include "title/engine/core/string_array.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/ref_string_testing.h"
#include "title/engine/core/ref_string.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/platform.h"

namespace string_array_test {

using ::testing::ElementsAre;

constexpr uint32_t kArray = 0x500000;    // a StringArray
constexpr uint32_t kArray2 = 0x500040;   // a second one
constexpr uint32_t kStrings = 0x501000;  // RefString objects, 16 bytes apart
constexpr uint32_t kTexts = 0x510000;

// The readers decode the record straight from guest memory, so a check does not lean on the
// routines being tested.
class StringArrayTest : public RefStringFixture {
 protected:
  StringArrayTest() : RefStringFixture(kStrings, kTexts) {}
  void SetUp() override {
    RefStringFixture::SetUp();
    // This routine takes its arguments in registers: EAX is the first slot, ECX the number of
    // slots. The fake must really write the zeros, since the array counts on it for empty new
    // slots, and it leaves EAX just past the last one.
    clear_ = &fake(guest_addr::StringHandles_InitEmpty, "PointerSlots_Clear")
                  .does([](GuestContext& g, const FakeCall&) {
                    for (uint32_t i = 0; i < g.g_ecx; ++i) st32(g.g_eax + 4 * i, 0);
                    g.g_eax += 4 * g.g_ecx;
                  });
  }

  // Negative values travel as 32-bit words, so -1 arrives as 0xFFFFFFFF. With the defaults the
  // array has no block and a step of 8, not 0, because Init raises small steps.
  void init(uint32_t array, int32_t initial = 0, int32_t step = 0) {
    call_this(StringArray_Init, array, static_cast<uint32_t>(initial), static_cast<uint32_t>(step));
  }
  static int32_t capacity(uint32_t a) { return lds32(a + StringArray::kCapacity); }
  static int32_t grow_by(uint32_t a) { return lds32(a + StringArray::kGrowBy); }
  static int32_t size(uint32_t a) { return lds32(a + StringArray::kCount); }
  // Read again on each use, because growing may move the block; a slot address taken earlier is
  // stale after a reallocation.
  static uint32_t block(uint32_t a) { return ld32(a + StringArray::kData); }
  static uint32_t slot(uint32_t a, int i) { return block(a) + 4 * static_cast<uint32_t>(i); }
  static uint32_t chars_at(uint32_t a, int i) { return ld32(slot(a, i)); }
  // A null element reads as "<null>", which keeps it apart from a string that has a representation
  // of length zero.
  static std::string at(uint32_t a, int i) {
    uint32_t p = chars_at(a, i);
    return p == 0 ? "<null>" : guest_string(p);
  }
  static std::vector<std::string> all(uint32_t a) {
    std::vector<std::string> v;
    for (int i = 0; i < size(a); ++i) v.push_back(at(a, i));
    return v;
  }
  static int32_t count_of(uint32_t chars) { return lds32(ref_rep_count(chars)); }
  // An array of n elements "s0", "s1", ... in a block of exactly n slots, growth step `step`.
  void fill(uint32_t a, int n, int32_t step) {
    // Init leaves no block, so the SetSize below allocates exactly n slots and also stores the
    // step as given, even below 8.
    init(a, 0, 8);
    call_this(StringArray_SetSize, a, static_cast<uint32_t>(n), static_cast<uint32_t>(step));
    for (int i = 0; i < n; ++i) {
      uint32_t s = make(0, "s" + std::to_string(i));
      call_this(StringArray_SetAtGrow, a, static_cast<uint32_t>(i), s);
      // Dropping the outside reference leaves the element as sole owner with a count of 1, so
      // tests can expect the text's heap block to die with the element.
      call_this(RefString_Release, s);
    }
  }

  FakeGuestFunction* clear_ = nullptr;
};

// --- construction and growth ------------------------------------------------------------------

TEST_F(StringArrayTest, InitKeepsAGrowthStepOfAtLeastEight) {
  struct Case {
    int32_t step;
    int32_t kept;
  };
  for (const Case& k : {Case{0, 8}, Case{-1, 8}, Case{8, 8}, Case{20, 20}}) {
    // Junk in all four words proves that Init writes each field itself and does not rely on zeroed
    // memory.
    put_words(kArray, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD});
    EXPECT_EQ(call_this(StringArray_Init, kArray, 0u, static_cast<uint32_t>(k.step)), 8);
    EXPECT_EQ(c.g_eax, kArray);
    EXPECT_EQ(capacity(kArray), 0);
    EXPECT_EQ(grow_by(kArray), k.kept) << k.step;
    EXPECT_EQ(size(kArray), 0);
    EXPECT_EQ(block(kArray), 0u);
  }
  EXPECT_EQ(alloc_->count(), 0u);
}

TEST_F(StringArrayTest, InitWithElementsMakesThemEmpty) {
  init(kArray, 3, 2);
  ASSERT_EQ(alloc_->count(), 1u);
  // Three elements of 4 bytes each: the first block is sized exactly, without adding the step.
  EXPECT_EQ(alloc_->call(0).args[0], 12u);
  EXPECT_EQ(capacity(kArray), 3);
  EXPECT_EQ(size(kArray), 3);
  EXPECT_EQ(grow_by(kArray), 8);
  EXPECT_THAT(all(kArray), ElementsAre("<null>", "<null>", "<null>"));
}

TEST_F(StringArrayTest, FirstAddTakesOneSlotAndTheSecondGrowsByTheStep) {
  init(kArray);
  uint32_t s = make(0, "abc");
  EXPECT_EQ(call_this(StringArray_Add, kArray, s), 4);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(alloc_->count(), 2u);  // the string's, then the element block's
  EXPECT_EQ(alloc_->call(1).args[0], 4u);
  EXPECT_EQ(capacity(kArray), 1);
  uint32_t first_block = block(kArray);

  EXPECT_EQ(call_this(StringArray_Add, kArray, s), 4);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(realloc_->call(0).args[0], first_block);
  // The full one-slot array grows by its step of 8: 1 + 8 = 9 slots, 36 bytes.
  EXPECT_EQ(realloc_->call(0).args[1], 36u);
  EXPECT_EQ(capacity(kArray), 9);
  EXPECT_EQ(size(kArray), 2);
  // Both elements share the string's representation.
  EXPECT_EQ(chars_at(kArray, 0), ld32(s));
  EXPECT_EQ(chars_at(kArray, 1), ld32(s));
  // One reference for the outside string and one for each of the two elements.
  EXPECT_EQ(count_of(ld32(s)), 3);
}

TEST_F(StringArrayTest, AStepOfZeroGrowsByAnEighthWithinFourTo1024) {
  struct Case {
    int n;
    int32_t grown;
  };
  // One eighth of the count, then the limits: 10 / 8 = 1 is raised to 4, giving 14; 100 / 8 = 12
  // gives 112; 20000 / 8 = 2500 is cut to 1024, giving 21024; 40 / 8 = 5 gives 45.
  for (const Case& k : {Case{10, 14}, Case{100, 112}, Case{20000, 21024}, Case{40, 45}}) {
    // A full array of n empty elements with growth step 0.
    put_words(kArray, {0, 0, 0, 0});
    // Starting from a zeroed record instead of Init is what lets the step be 0, as Init would have
    // made it 8.
    call_this(StringArray_SetSize, kArray, static_cast<uint32_t>(k.n), 0u);
    ASSERT_EQ(capacity(kArray), k.n);
    uint32_t old = block(kArray);
    size_t calls = realloc_->count();
    call_this(StringArray_SetSize, kArray, static_cast<uint32_t>(k.n + 1), 0xFFFFFFFFu);
    ASSERT_EQ(realloc_->count(), calls + 1);
    EXPECT_EQ(realloc_->call(calls).args[0], old);
    EXPECT_EQ(realloc_->call(calls).args[1], 4u * static_cast<uint32_t>(k.grown)) << k.n;
    EXPECT_EQ(capacity(kArray), k.grown) << k.n;
    EXPECT_EQ(size(kArray), k.n + 1);
    EXPECT_EQ(grow_by(kArray), 0);
    call_this(StringArray_Clear, kArray);
  }
}

TEST_F(StringArrayTest, GrowingPastTheStepTakesTheNewCount) {
  init(kArray);
  call_this(StringArray_SetSize, kArray, 2u, 0xFFFFFFFFu);
  // Count 2 plus step 8 would give only 10 slots, so the requested 30 becomes the capacity: 30 * 4
  // = 120 bytes.
  call_this(StringArray_SetSize, kArray, 30u, 0xFFFFFFFFu);
  EXPECT_EQ(capacity(kArray), 30);
  EXPECT_EQ(realloc_->call(0).args[1], 120u);
  // The new slots are made empty by the data-package routine, from the old count on.
  ASSERT_EQ(clear_->count(), 1u);
  // Two old elements of 4 bytes lie before the first new slot, leaving 30 - 2 = 28 to empty.
  EXPECT_EQ(clear_->call(0).eax, block(kArray) + 8);
  EXPECT_EQ(clear_->call(0).ecx, 28u);
  EXPECT_EQ(all(kArray), std::vector<std::string>(30, "<null>"));
}

TEST_F(StringArrayTest, SetSizeStoresAStepUnlessItIsMinusOne) {
  init(kArray, 0, 16);
  call_this(StringArray_SetSize, kArray, 1u, 0xFFFFFFFFu);
  EXPECT_EQ(grow_by(kArray), 16);
  // The minimum of 8 belongs to Init alone: SetSize stores 3 unchanged, even though the count
  // stays at 1.
  EXPECT_EQ(call_this(StringArray_SetSize, kArray, 1u, 3u), 8);
  EXPECT_EQ(grow_by(kArray), 3);
  call_this(StringArray_SetSize, kArray, 0u, 0u);
  EXPECT_EQ(grow_by(kArray), 0);
}

TEST_F(StringArrayTest, SetSizeWithinTheCapacity) {
  fill(kArray, 4, 8);
  uint32_t b = block(kArray);
  uint32_t s3 = chars_at(kArray, 3);
  uint32_t s2 = chars_at(kArray, 2);
  call_this(StringArray_SetSize, kArray, 2u, 0xFFFFFFFFu);  // shrink: the dropped ones go
  EXPECT_EQ(block(kArray), b);
  EXPECT_EQ(capacity(kArray), 4);
  EXPECT_THAT(all(kArray), ElementsAre("s0", "s1"));
  EXPECT_FALSE(heap_.live(s2 - 8));
  EXPECT_FALSE(heap_.live(s3 - 8));
  // Dropped slots are zeroed as well as released, so no stale pointer stays behind the count.
  EXPECT_EQ(ld32(b + 8), 0u);
  EXPECT_EQ(ld32(b + 12), 0u);

  // The shrink left this slot at 0, so junk is needed to show that growing clears it again.
  st32(b + 8, 0x51515151);  // an uninitialised slot
  size_t clears = clear_->count();
  call_this(StringArray_SetSize, kArray, 3u, 0xFFFFFFFFu);  // grow within the capacity
  ASSERT_EQ(clear_->count(), clears + 1);
  EXPECT_EQ(clear_->call(clears).eax, b + 8);
  EXPECT_EQ(clear_->call(clears).ecx, 1u);
  EXPECT_THAT(all(kArray), ElementsAre("s0", "s1", "<null>"));
  EXPECT_EQ(realloc_->count(), 0u);
}

TEST_F(StringArrayTest, SetSizeToZeroReleasesEverythingAndFreesTheBlock) {
  fill(kArray, 3, 5);
  uint32_t b = block(kArray);
  call_this(StringArray_SetSize, kArray, 0u, 0xFFFFFFFFu);
  EXPECT_FALSE(heap_.live(b));
  EXPECT_EQ(block(kArray), 0u);
  EXPECT_EQ(capacity(kArray), 0);
  EXPECT_EQ(size(kArray), 0);
  EXPECT_EQ(grow_by(kArray), 5);
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(StringArrayTest, ClearKeepsTheGrowthStep) {
  fill(kArray, 3, 7);
  uint32_t keep = make(1, "kept");
  // This also releases the old "s1"; the new text now has two references, one outside and one in
  // the array.
  call_this(StringArray_SetAtGrow, kArray, 1u, keep);  // shared with a string outside
  EXPECT_EQ(call_this(StringArray_Clear, kArray), 0);
  EXPECT_EQ(block(kArray), 0u);
  EXPECT_EQ(capacity(kArray), 0);
  EXPECT_EQ(size(kArray), 0);
  EXPECT_EQ(grow_by(kArray), 7);
  EXPECT_EQ(heap_.live_count(), 1);  // only the outside string's representation
  EXPECT_EQ(count_of(ld32(keep)), 1);
  EXPECT_EQ(guest_string(ld32(keep)), "kept");

  size_t frees = free_->count();
  call_this(StringArray_Clear, kArray);  // nothing allocated: nothing freed
  EXPECT_EQ(free_->count(), frees);
}

// --- elements ---------------------------------------------------------------------------------

TEST_F(StringArrayTest, SetAtGrowFillsTheGapWithEmptyElements) {
  init(kArray);
  uint32_t s = make(0, "x");
  // Index 3 in an empty array makes the count 4; only the last slot takes a reference to the text.
  EXPECT_EQ(call_this(StringArray_SetAtGrow, kArray, 3u, s), 8);
  EXPECT_THAT(all(kArray), ElementsAre("<null>", "<null>", "<null>", "x"));
  EXPECT_EQ(count_of(ld32(s)), 2);
}

TEST_F(StringArrayTest, SetAtGrowReplacesAnElement) {
  fill(kArray, 2, 8);
  uint32_t old = chars_at(kArray, 1);
  uint32_t s = make(0, "new");
  call_this(StringArray_SetAtGrow, kArray, 1u, s);
  EXPECT_THAT(all(kArray), ElementsAre("s0", "new"));
  EXPECT_FALSE(heap_.live(old - 8));
  EXPECT_EQ(size(kArray), 2);

  // An element assigned to itself stays as it is.
  uint32_t p = chars_at(kArray, 0);
  // The source is the slot itself and holds the only reference, so releasing it before taking a
  // new one would free the text still in use.
  call_this(StringArray_SetAtGrow, kArray, 0u, slot(kArray, 0));
  EXPECT_EQ(chars_at(kArray, 0), p);
  EXPECT_EQ(count_of(p), 1);

  st32(obj(5), 0);  // an empty value empties the element
  call_this(StringArray_SetAtGrow, kArray, 0u, obj(5));
  EXPECT_EQ(chars_at(kArray, 0), 0u);
  EXPECT_FALSE(heap_.live(p - 8));
}

TEST_F(StringArrayTest, RemoveAtReleasesAndMovesTheRestDown) {
  fill(kArray, 5, 8);
  // The fake copies the bytes for real, because the element checks below read the moved slots.
  auto& memmove =
      fake(guest_addr::Crt_memmove, "memmove").does([](GuestContext& g, const FakeCall& k) {
        std::memmove(guest_ptr(k.args[0]), guest_ptr(k.args[1]), k.args[2]);
        g.g_eax = k.args[0];
      });
  uint32_t s1 = chars_at(kArray, 1);
  uint32_t s2 = chars_at(kArray, 2);
  EXPECT_EQ(call_this(StringArray_RemoveAt, kArray, 1u, 2u), 8);
  ASSERT_EQ(memmove.count(), 1u);
  EXPECT_EQ(memmove.call(0).args[0], slot(kArray, 1));
  EXPECT_EQ(memmove.call(0).args[1], slot(kArray, 3));
  // Elements 3 and 4 move down to slots 1 and 2: two pointers, 8 bytes. Pointers move without any
  // change to their counts.
  EXPECT_EQ(memmove.call(0).args[2], 8u);
  EXPECT_THAT(all(kArray), ElementsAre("s0", "s3", "s4"));
  EXPECT_FALSE(heap_.live(s1 - 8));
  EXPECT_FALSE(heap_.live(s2 - 8));
  EXPECT_EQ(capacity(kArray), 5);

  call_this(StringArray_RemoveAt, kArray, 1u, 2u);  // the tail: nothing to move
  EXPECT_EQ(memmove.count(), 1u);
  EXPECT_THAT(all(kArray), ElementsAre("s0"));
}

TEST_F(StringArrayTest, RemoveAtWithTheRuntimeMemmove) {
  fill(kArray, 4, 8);
  // Removing one of four shifts three slots down by one, so source and destination overlap, unlike
  // in the test above.
  call_this(StringArray_RemoveAt, kArray, 0u, 1u);
  EXPECT_THAT(all(kArray), ElementsAre("s1", "s2", "s3"));
}

TEST_F(StringArrayTest, ReleaseRangeIsARegisterRoutine) {
  fill(kArray, 3, 8);
  uint32_t s = make(0, "shared");
  call_this(StringArray_SetAtGrow, kArray, 2u, s);
  uint32_t s0 = chars_at(kArray, 0);
  uint32_t s1 = chars_at(kArray, 1);
  c.g_esi = 0x12345678;
  c.g_edi = 0x9ABCDEF0;
  // ECX holds the first slot and EAX the number of slots; nothing goes on the stack, and ESI and
  // EDI must survive the call.
  c.g_ecx = slot(kArray, 0);
  c.g_eax = 3;
  uint32_t esp = c.g_esp;
  c.call(kTestReturn, StringArray_ReleaseRange);
  EXPECT_EQ(c.g_esp, esp);  // pops nothing
  EXPECT_EQ(c.g_esi, 0x12345678u);
  EXPECT_EQ(c.g_edi, 0x9ABCDEF0u);
  EXPECT_EQ(ld32(slot(kArray, 0)), 0u);
  EXPECT_EQ(ld32(slot(kArray, 1)), 0u);
  EXPECT_EQ(ld32(slot(kArray, 2)), 0u);
  EXPECT_FALSE(heap_.live(s0 - 8));
  EXPECT_FALSE(heap_.live(s1 - 8));
  EXPECT_EQ(count_of(ld32(s)), 1);

  size_t frees = free_->count();
  // A value that is no string pointer: it must stay untouched when the range is empty.
  st32(slot(kArray, 0), 0xBAD);
  c.g_ecx = slot(kArray, 0);
  c.g_eax = 0;
  c.call(kTestReturn, StringArray_ReleaseRange);
  EXPECT_EQ(ld32(slot(kArray, 0)), 0xBADu);  // nothing when EAX is 0
  EXPECT_EQ(free_->count(), frees);
}

// --- splitting --------------------------------------------------------------------------------

struct SplitCase {
  const char* s;
  const char* delimiters;
  // A full word, so that a case can set bits above the low byte.
  uint32_t keep_empty;
  std::vector<std::string> tokens;  // "<null>" for an empty element
};

TEST_F(StringArrayTest, SplitAppendsTheTokens) {
  const SplitCase cases[] = {
      {"a,,b", ",", 0, {"a", "b"}},
      {"a,,b", ",", 1, {"a", "<null>", "b"}},
      {",a,", ",", 0, {"a"}},
      {",a,", ",", 1, {"a"}},
      {",,a,,,b,,", ",", 1, {"<null>", "a", "<null>", "<null>", "b", "<null>"}},
      {"one two;three", " ;", 0, {"one", "two", "three"}},
      {"a b", "", 0, {"a b"}},
      {",,,", ",", 0, {}},
      {"x", ",", 0x100, {"x"}},
      {"a,,b", ",", 0x100, {"a", "b"}},  // keepEmpty: only the low byte counts
  };
  // With keep_empty set, a run of n delimiters yields n - 1 empty elements, at the ends too:
  // ",,a,,,b,," gives one before "a", two between and one after "b", while ",a," gives none.
  // Without it, runs yield nothing. An empty delimiter set makes the whole string one token.
  for (const SplitCase& k : cases) {
    init(kArray);
    uint32_t s = make(0, k.s);
    uint32_t d = make(1, k.delimiters);
    EXPECT_EQ(call_this(RefString_Split, s, kArray, d, k.keep_empty), 12);
    EXPECT_EQ(c.g_eax, k.tokens.size()) << k.s << " keep " << k.keep_empty;
    EXPECT_EQ(all(kArray), k.tokens) << k.s << " keep " << k.keep_empty;
    for (int i = 0; i < size(kArray); ++i) {
      if (chars_at(kArray, i) != 0) {
        // The array must be the only owner of each token, otherwise the Clear below would leave
        // blocks alive.
        EXPECT_EQ(count_of(chars_at(kArray, i)), 1);
      }
    }
    call_this(StringArray_Clear, kArray);
    call_this(RefString_Release, s);
    call_this(RefString_Release, d);
    EXPECT_EQ(heap_.live_count(), 0) << k.s;
  }
}

TEST_F(StringArrayTest, SplitAppendsBehindExistingElements) {
  fill(kArray, 2, 8);
  uint32_t s = make(0, "x y");
  uint32_t d = make(1, " ");
  call_this(RefString_Split, s, kArray, d, 0u);
  // EAX counts the tokens appended by this call, not the four elements now in the array.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_THAT(all(kArray), ElementsAre("s0", "s1", "x", "y"));
}

TEST_F(StringArrayTest, SplitOfAnEmptyStringLeavesTheArray) {
  init(kArray);
  // Junk words stand in for an array: the count must still be 0xCC afterwards, even with
  // keep_empty set.
  put_words(kArray2, {0xAA, 0xBB, 0xCC, 0xDD});
  uint32_t d = make(1, ",");
  for (bool zero_length : {false, true}) {
    if (zero_length) {
      call_this(RefString_InitFromCStrN, obj(0), text("abc"), 0u);  // a zero-length representation
    } else {
      st32(obj(0), 0);
    }
    // Taken after the source string is set up, so only allocations made by the split count.
    size_t allocs = alloc_->count();
    EXPECT_EQ(call_this(RefString_Split, obj(0), kArray2, d, 1u), 12);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kArray2 + StringArray::kCount), 0xCCu);
    EXPECT_EQ(alloc_->count(), allocs);
  }
}

TEST_F(StringArrayTest, SplitCutsLongTokensTo255Characters) {
  init(kArray);
  uint32_t s = make(0, std::string(300, 'a') + ",b");
  uint32_t d = make(1, ",");
  call_this(RefString_Split, s, kArray, d, 0u);
  ASSERT_EQ(size(kArray), 2);
  // The other 45 characters are dropped and do not become a token of their own; scanning resumes
  // at the delimiter.
  EXPECT_EQ(at(kArray, 0), std::string(255, 'a'));
  EXPECT_EQ(ld16(ref_rep_length(chars_at(kArray, 0))), 255);
  EXPECT_EQ(at(kArray, 1), "b");
}

TEST_F(StringArrayTest, SplitBuildsEachTokenWithReserve) {
  // Takes the length on the stack and the RefString in ECX. The block holds an 8-byte header, the
  // characters and a terminator, hence length + 9; the header starts with a count of 1, and the
  // string points just behind it.
  auto& reserve = fake(guest_addr::RefString_Reserve, "RefString_Reserve")
                      .pops(4)
                      .does([this](GuestContext& g, const FakeCall& k) {
                        uint32_t block = heap_.alloc(k.args[0] + 9);
                        put_words(block, {1, k.args[0] | ((k.args[0] + 1) << 16)});
                        st32(g.g_ecx, block + 8);
                      });
  init(kArray);
  uint32_t s = make(0, "ab,cde");
  uint32_t d = make(1, ",");
  call_this(RefString_Split, s, kArray, d, 0u);
  ASSERT_EQ(reserve.count(), 2u);
  // Each reservation is the exact token length, 2 for "ab" and 3 for "cde", without the
  // terminator.
  EXPECT_EQ(reserve.call(0).args[0], 2u);
  EXPECT_EQ(reserve.call(1).args[0], 3u);
  EXPECT_THAT(all(kArray), ElementsAre("ab", "cde"));
}

}  // namespace string_array_test
