/*
 * Runs the group-wide element operations against nine fake elements laid out in guest memory, with
 * the reset, count-up and query routines replaced by recording fakes. The fixture writes the jump
 * tables, the group's element array and one record per element; each test then calls a routine and
 * checks EAX, the bytes popped, the element fields and the recorded calls. Offsets appear as plain
 * numbers, such as 866 for forced attention and 867 for held back, so a layout change in the
 * header must be repeated here.
 */
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_group_elements_test {

constexpr uint32_t kGroup = 0x560000;
constexpr uint32_t kArr = 0x561000;
// The 0x400 stride leaves room for a whole 912-byte element; el(8) is 0x572000.
constexpr uint32_t kEl = 0x570000;  // element i at kEl + 0x400 * i
constexpr uint32_t kRec = 0x562000; // record i at kRec + 0x40 * i
constexpr uint32_t kNone = 0xFFFFFFFFu;

uint32_t el(int i) { return kEl + 0x400 * i; }

// When record is false the element gets a null record pointer, although the record's bytes are
// still written.
struct ElementLayout {
  uint32_t id;
  uint32_t type;
  uint8_t flags;
  bool record;
};

// 0 currency, 1 goal list, 2 optional with its flag, 3 optional without, 4 the plain value 9,
// 5 another record type, 6 no record, 7 held back, 8 goal icons.
const ElementLayout kLayouts[] = {
    {0x61000015, 0x60000004, 0, true},    {0x6100001D, 0x60000004, 0, true}, {0x6100001B, 0x60000004, 0x10, true},
    {0x6100001B, 0x60000004, 0, true},    {9, 0x60000004, 0, true},          {0x61000016, 0x60000005, 0, true},
    {0x61000016, 0x60000004, 0, false},   {0x61000018, 0x60000004, 0, true}, {0x6100001E, 0x60000004, 0, true},
};
// Must equal the number of rows in kLayouts, since SetUp indexes the rows up to this count.
constexpr int kCount = 9;

class ScreenGroupElementsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const uint32_t fe = guest_addr::ScreenGroup_ForEachElement;
    const uint32_t sel_cases[11] = {0x21, 0x28, 0x2F, 0x36, 0x3D, 0x44, 0x4B, 0x52, 0x59, 0x60, 0x65};
    const uint32_t sel2_cases[11] = {0x1C, 0x23, 0x2A, 0x31, 0x38, 0x3F, 0x46, 0x4D, 0x54, 0x5B, 0x60};
    // Index = selector + 1: -1 takes the no-ID case, selector n the n-th row.
    for (uint32_t s = 0; s < 11; ++s) {
      // For example, s = 0 (selector -1) takes row 10, offset 0x65, while s = 1 (selector 0) takes
      // row 0, offset 0x21, which stands for ID 0x61000015.
      uint32_t row = s == 0 ? 10 : s - 1;
      st32(guest_data::ScreenGroup_ForEachElement_JumpTable + 4 * s, fe + sel_cases[row]);
      st32(guest_data::ScreenGroup_SelectElement_JumpTable + 4 * s,
           guest_addr::ScreenGroup_SelectElement + sel2_cases[row]);
    }
    const uint32_t op_cases[8] = {0x127, 0x133, 0x146, 0x14F, 0x158, 0x161, 0x186, 0x195};
    // Stored in operation order, so op k leads to case k.
    for (uint32_t k = 0; k < 8; ++k) st32(guest_data::ScreenGroup_ForEachElement_OpJumpTable + 4 * k, fe + op_cases[k]);
    st32(kGroup + 376, kArr);
    st32(kGroup + 380, kCount);
    for (int i = 0; i < kCount; ++i) {
      st32(kArr + 4 * i, el(i));
      uint32_t r = kRec + 0x40 * i;
      st32(el(i) + 768, kLayouts[i].record ? r : 0);
      st8(r + 2, kLayouts[i].flags);
      st32(r + 24, kLayouts[i].type);
      st32(r + 28, kLayouts[i].id);
    }
    // Element 7 starts held back, so that forced attention has an element to refuse.
    st8(el(7) + 867, 1);
    reset_ = &fake(guest_addr::HudElement_Reset, "Reset").pops(4);
    count_ = &fake(guest_addr::HudElement_StartCount, "StartCount").pops(4);
    // Returns the element address plus the flag, so a single EAX value shows both which element
    // was queried and with which flag: el(0) + 1 means element 0 with flag 1.
    query_ = &fake(guest_addr::HudElement_Query, "Query").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = g.g_ecx + k.args[0];
    });
  }
  // Expects 12 because the routine pops its three stack arguments itself.
  uint32_t each(int32_t selector, uint32_t op, uint32_t value) {
    EXPECT_EQ(call_this(ScreenGroup_ForEachElement, kGroup, static_cast<uint32_t>(selector), op, value), 12);
    return c.g_eax;
  }
  std::vector<uint32_t> selves(const FakeGuestFunction* f) const {
    std::vector<uint32_t> v;
    for (const FakeCall& k : f->calls()) v.push_back(k.ecx);
    return v;
  }
  std::vector<int> forced() const {
    std::vector<int> v;
    for (int i = 0; i < kCount; ++i)
      if (ld8(el(i) + 866) != 0) v.push_back(i);
    return v;
  }
  FakeGuestFunction* reset_ = nullptr;
  FakeGuestFunction* count_ = nullptr;
  FakeGuestFunction* query_ = nullptr;
};

TEST_F(ScreenGroupElementsTest, BadSelectorReturnsZeroAndTouchesNothing) {
  // The range test is unsigned on selector + 1: 10 gives 11, just past the limit of 10, while -2
  // wraps to 0xFFFFFFFF and 0x7FFFFFFF becomes 0x80000000.
  for (int32_t s : {10, -2, 0x7FFFFFFF}) {
    EXPECT_EQ(each(s, 0, 0x3F800000), 0u) << s;
    EXPECT_EQ(call_this(ScreenGroup_SelectElement, kGroup, static_cast<uint32_t>(s)), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(call_log().empty());
  EXPECT_TRUE(forced().empty());
}

// A valid selector that matches nothing returns -1, unlike the 0 of a bad selector.
TEST_F(ScreenGroupElementsTest, SelectorWithoutElementReturnsMinusOne) {
  st32(kRec + 28, 0x61000099);  // the currency element gone
  EXPECT_EQ(each(0, 0, 0x3F800000), kNone);
  EXPECT_EQ(each(8, 4, 0), kNone);  // 0x61000022: none there
  EXPECT_TRUE(call_log().empty());
}

// Element 7 passes the filter and counts as a match, but HudElement_ForceAttention leaves it alone
// because it is held back.
TEST_F(ScreenGroupElementsTest, AttentionForAllSkipsTheListsAndHeldBack) {
  EXPECT_EQ(each(-1, 0, std::bit_cast<uint32_t>(90.0f)), 1u);
  // Goal list, optional-with-flag, plain 9, other type, no record, goal icons skipped; 7 held back.
  EXPECT_EQ(forced(), (std::vector<int>{0, 3}));
  EXPECT_EQ(ldf32(el(0) + 832), 90.0f);
  EXPECT_EQ(ldf32(el(3) + 832), 90.0f);
  // A selector naming the goal list reaches it.
  EXPECT_EQ(each(6, 0, std::bit_cast<uint32_t>(5.0f)), 1u);
  EXPECT_EQ(ldf32(el(1) + 832), 5.0f);
  EXPECT_EQ(ld8(el(1) + 866), 1u);
}

// Ops 1 to 3 bypass the all-elements filter, so even the goal list and icons are changed. Elements
// 5 and 6 stay out because they lack a record of the HUD type.
TEST_F(ScreenGroupElementsTest, DismissHoldAndReleaseReachEveryHudElement) {
  for (int i = 0; i < kCount; ++i) st8(el(i) + 866, 1);
  EXPECT_EQ(each(-1, 1, 0), 1u);
  for (int i : {0, 1, 2, 3, 4, 7, 8}) {
    EXPECT_EQ(ld8(el(i) + 866), 0u) << i;
    EXPECT_EQ(ldf32(el(i) + 836), 1.0f) << i;
  }
  EXPECT_EQ(ld8(el(5) + 866), 1u);
  EXPECT_EQ(each(-1, 2, 0), 1u);
  EXPECT_EQ(ld8(el(8) + 867), 1u);
  EXPECT_EQ(ld8(el(5) + 867), 0u);
  // Selector 7 names the goal icons, so only element 8 is released and element 1 stays held.
  EXPECT_EQ(each(7, 3, 0), 1u);
  EXPECT_EQ(ld8(el(8) + 867), 0u);
  EXPECT_EQ(ld8(el(1) + 867), 1u);
}

TEST_F(ScreenGroupElementsTest, ResetAndCountCalls) {
  EXPECT_EQ(each(-1, 4, 0), 1u);
  // Reset is filtered like attention, but being held back does not stop it, so element 7 is
  // included.
  EXPECT_EQ(selves(reset_), (std::vector<uint32_t>{el(0), el(3), el(7)}));
  EXPECT_EQ(reset_->call(0).args[0] & 0xFF, 1u);
  EXPECT_EQ(each(-1, 5, 250), 1u);  // the count-up is not filtered
  EXPECT_EQ(selves(count_), (std::vector<uint32_t>{el(0), el(1), el(2), el(3), el(4), el(7), el(8)}));
  EXPECT_EQ(count_->call(0).args[0], 250u);
}

// Op 6 queries with flag 0 and op 7 with flag 1; both return at the first match, leaving that
// query's EAX as the result.
TEST_F(ScreenGroupElementsTest, QueriesEndAtTheFirstElement) {
  EXPECT_EQ(each(-1, 6, 0), el(0));
  EXPECT_EQ(each(-1, 7, 0), el(0) + 1);
  EXPECT_EQ(each(6, 7, 0), el(1) + 1);
  EXPECT_EQ(query_->count(), 3u);
  // A match sets the result to 1 before the op is range-checked, hence 1 without any call.
  EXPECT_EQ(each(-1, 8, 0), 1u);  // an op beyond the table does nothing
  EXPECT_EQ(query_->count(), 3u);
  EXPECT_TRUE(forced().empty());
}

TEST_F(ScreenGroupElementsTest, ElementCountIsReadAgainEachStep) {
  // The first reset shrinks the count to 1, so the loop ends before elements 3 and 7, which would
  // otherwise be reset too.
  reset_->does([](GuestContext&, const FakeCall&) { st32(kGroup + 380, 1); });
  each(-1, 4, 0);
  EXPECT_EQ(reset_->count(), 1u);
}

TEST_F(ScreenGroupElementsTest, UnknownTableWordGoesToDispatch) {
  fake(0x5F0000, "Elsewhere").pops(12).returns(0x99);
  // Overwrites entry 0, the one selector -1 reads. The word matches no known case, so control
  // jumps to it and its EAX comes back unchanged.
  st32(guest_data::ScreenGroup_ForEachElement_JumpTable, 0x5F0000);
  EXPECT_EQ(each(-1, 0, 0), 0x99u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Elsewhere"}));
}

TEST_F(ScreenGroupElementsTest, ApplyTimedDefaultsZeroDuration) {
  put_floats(guest_data::FloatZero, {0.0f});
  put_floats(guest_data::FrameRateF, {60.0f});
  put_floats(guest_data::FloatThree, {3.0f});
  struct Case {
    float in, want;
  };
  // Only an exact zero picks the default, 60 * 3 = 180 frames; the negative duration passes
  // through untouched.
  for (const Case& k : {Case{0.0f, 180.0f}, Case{-1.0f, -1.0f}, Case{1.0f, 1.0f}, Case{180.0f, 180.0f}}) {
    EXPECT_EQ(call_this(ScreenGroup_ApplyTimed, kGroup, 0u, k.in), 8);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ldf32(el(0) + 832), k.want) << k.in;
  }
}

TEST_F(ScreenGroupElementsTest, ApplyOp1AndHeldBack) {
  st8(el(0) + 866, 1);
  EXPECT_EQ(call_this(ScreenGroup_ApplyOp1, kGroup, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(el(0) + 866), 0u);
  // A marker value that shows whether the group flag was written at all.
  st8(kGroup + 587, 0x55);
  EXPECT_EQ(call_this(ScreenGroup_SetHeldBack, kGroup, 0u, 1u), 8);
  EXPECT_EQ(ld8(el(0) + 867), 1u);
  EXPECT_EQ(ld8(kGroup + 587), 0x55u);  // only the all-elements form sets the group flag
  // Only the low byte of the flag counts, so 0x100 selects op 3 and also stores 0 in the group
  // flag.
  EXPECT_EQ(call_this(ScreenGroup_SetHeldBack, kGroup, kNone, 0x100u), 8);  // flag byte 0: release
  EXPECT_EQ(ld8(el(0) + 867), 0u);
  EXPECT_EQ(ld8(el(7) + 867), 0u);
  EXPECT_EQ(ld8(kGroup + 587), 0u);
  EXPECT_EQ(call_this(ScreenGroup_SetHeldBack, kGroup, kNone, 1u), 8);
  EXPECT_EQ(ld8(el(8) + 867), 1u);
  EXPECT_EQ(ld8(kGroup + 587), 1u);
}

TEST_F(ScreenGroupElementsTest, GoalStatus) {
  struct Case {
    uint32_t icons;  // Query(icons, 0)
    uint32_t list;   // Query(list, 0)
    bool has_list;
    uint32_t want, out;
  };
  // In the first row the icons answer 1, so the result is 2 and the output keeps its 0xABCD
  // marker. In the fourth row -1 is not above zero as a signed value, so the list decides. Without
  // a list the remaining count stays -1, giving result 0.
  const Case cases[] = {{1, 5, true, 2, 0xABCD}, {0, 0, true, 1, 0}, {0, 3, true, 0, 3},
                        {kNone, 0, true, 1, 0}, {0, 0, false, 0, kNone}};
  for (const Case& k : cases) {
    query_->does([k](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx == el(8) ? k.icons : k.list; });
    st32(kRec + 0x40 * 1 + 28, k.has_list ? 0x6100001D : 0x61000099);
    st32(0x580000, 0xABCD);
    EXPECT_EQ(call_this(ScreenGroup_GoalStatus, kGroup, 0x580000u), 4);
    EXPECT_EQ(c.g_eax, k.want);
    EXPECT_EQ(ld32(0x580000), k.out);
  }
  EXPECT_EQ(call_this(ScreenGroup_GoalStatus, kGroup, 0u), 4);  // no output: fine
}

TEST_F(ScreenGroupElementsTest, ListEntryWords) {
  uint32_t entry = 0x590000;
  // Little-endian halves: the word at +0 is 7, at +2 is 0xFFFE (-2) and at +4 is 0xFFFF (-1). The
  // negative ones must come back sign-extended to 32 bits.
  put_words(entry, {0xFFFE0007, 0x0000FFFF});
  query_->does([entry](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(g.g_ecx, el(1));
    EXPECT_EQ(k.args[0] & 0xFF, 1u);
    g.g_eax = entry;
  });
  EXPECT_EQ(call_this(ScreenGroup_ListEntryWord0, kGroup), 0);
  EXPECT_EQ(c.g_eax, 7u);
  call_this(ScreenGroup_ListEntryWord2, kGroup);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFEu);
  call_this(ScreenGroup_ListEntryWord4, kGroup);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Both 0 and -1 from the query mean no entry. EAX is preset to 5 so that the zero has to come
  // from the routine.
  for (uint32_t none : {0u, kNone}) {
    query_->returns(none);
    query_->does({});
    c.g_eax = 5;
    call_this(ScreenGroup_ListEntryWord4, kGroup);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // With no goal list among the elements, the result is 0 and no query is made.
  st32(kRec + 0x40 * 1 + 28, 0);
  query_->clear();
  call_this(ScreenGroup_ListEntryWord0, kGroup);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(query_->count(), 0u);
}

TEST_F(ScreenGroupElementsTest, SelectElementResetsWithoutTheAllFilter) {
  EXPECT_EQ(call_this(ScreenGroup_SelectElement, kGroup, kNone), 4);
  // EAX is the whole element count, 9, not the seven elements that were reset.
  EXPECT_EQ(c.g_eax, static_cast<uint32_t>(kCount));
  EXPECT_EQ(selves(reset_), (std::vector<uint32_t>{el(0), el(1), el(2), el(3), el(4), el(7), el(8)}));
  reset_->clear();
  call_this(ScreenGroup_SelectElement, kGroup, 5u);  // no 0x6100001c element
  EXPECT_EQ(reset_->count(), 0u);
  call_this(ScreenGroup_SelectElement, kGroup, 2u);  // 0x61000018
  EXPECT_EQ(selves(reset_), (std::vector<uint32_t>{el(7)}));
}

TEST_F(ScreenGroupElementsTest, CurrencyGainStartsTheCount) {
  // The loop follows the pointer array and does not look for duplicates, so an element listed
  // twice is started twice.
  st32(kArr + 4 * 4, el(0));  // the currency element listed twice
  EXPECT_EQ(call_this(ScreenGroup_ShowCurrencyGain, kGroup, 40u), 4);
  EXPECT_EQ(selves(count_), (std::vector<uint32_t>{el(0), el(0)}));
  EXPECT_EQ(count_->call(1).args[0], 40u);
}

TEST_F(ScreenGroupElementsTest, ForceAttentionAndActivate) {
  // Cleared first so that a wrongly accepted request on the held-back element would show.
  st8(el(7) + 866, 0);
  EXPECT_EQ(call_this(HudElement_ForceAttention, el(7), 3.0f), 4);
  EXPECT_EQ(ld8(el(7) + 866), 0u);
  EXPECT_EQ(call_this(HudElement_ForceAttention, el(0), 3.0f), 4);
  EXPECT_EQ(ld8(el(0) + 866), 1u);
  EXPECT_EQ(ldf32(el(0) + 832), 3.0f);
  fake(guest_addr::ScreenObject_EnsureDrawTarget, "BaseRefresh").returns(0x42);
  put_floats(el(0) + 204, {12.5f, -3.0f});
  EXPECT_EQ(call_this(HudElement_Activate, el(0)), 0);
  // Activation ends in a jump to the base refresh, so the refresh's EAX is what the caller gets.
  EXPECT_EQ(c.g_eax, 0x42u);
  EXPECT_EQ(floats_at(el(0) + 816, 2), (std::vector<float>{12.5f, -3.0f}));
  EXPECT_EQ(ld8(el(0) + 866), 0u);
  // The order matters: the element is re-bound before the base refresh runs.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "BaseRefresh"}));
  EXPECT_EQ(reset_->call(0).ecx, el(0));
  EXPECT_EQ(reset_->call(0).args[0] & 0xFF, 1u);
}

}  // namespace screen_group_elements_test
