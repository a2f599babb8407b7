/*
 * Runs the reward table and its screen functions against guest memory filled by hand, with the
 * routines they call replaced by fakes that record their arguments. Three fixtures build on each
 * other: the first covers loading and condition evaluation, the second adds a screen, a panel and
 * a pad for selection and load steps, and the third adds a draw context that collects texts and
 * icons. Most tests write raw words into the table, call one function and check the table, the
 * recorded calls or their order. Reward states live in a map shared by the raising and reading
 * fakes.
 */
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace reward_table_test {

constexpr uint32_t kT = guest_data::RewardTable;
// The spacing leaves each item 0x1000 bytes, room for 146 records of 28 bytes, and 16 items before
// the hand-built groups begin.
constexpr uint32_t kItems = 0x560000;     // package item records, 0x1000 apart
constexpr uint32_t kEntryTable = 0x55F000;
constexpr uint32_t kGroups = 0x570000;    // hand-built groups
constexpr uint32_t kEntries = 0x571000;   // hand-built entries
constexpr uint32_t kPlace = 0x572000;     // a registered place object
// The default player place differs from kPlace, so listing by presence happens only in a test that
// asks for it.
constexpr uint32_t kOther = 0x573000;     // the player's place elsewhere
constexpr uint32_t kScreen = 0x574000;
constexpr uint32_t kPanel = 0x575000;
constexpr uint32_t kCtx = 0x576000;
constexpr uint32_t kCtxVt = 0x577000;
constexpr uint32_t kPad = 0x578000;
constexpr uint32_t kElement = 0x579000;
constexpr uint32_t kInGame = 0x57A000;
constexpr uint32_t kRect = 0x57B000;
constexpr uint32_t kKeys = 0x57B100;
constexpr uint32_t kStranger = 0x57C000;
// The draw context's virtual slots.
constexpr uint32_t kSetClip = 0x5A0000, kMeasure = 0x5A0100, kDrawText = 0x5A0200, kSprite = 0x5A0300;

// Puts the reward class in the top byte; raised() strips it again so that expectations can use the
// small numbers.
uint32_t reward(uint32_t n) { return 0x45000000u | n; }

// Condition kinds of the test's two-level table: kind k reaches body k - 1 of the list below.
enum Kind : uint8_t { kCounters = 1, kByte87, kByte86, kFlag, kWord12, kDerived, kNever };

// One recorded text draw: the resolved text and the box it was given.
struct Text {
  uint32_t text;
  int32_t x, y, w, h;
};
// One recorded sprite draw. The sprite record holds no icon ID, so the ID comes from the package
// query made just before the draw.
struct Icon {
  int16_t x, y;
  uint32_t colour;
  uint32_t id;
};

// Holds the condition tables, the fakes for states, places, progress values and the package, and
// the helpers that write package items or a ready-made table. Tests change what the fakes answer
// through the members at the end of the class.
class RewardTableTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    const uint32_t bodies[] = {guest_addr::RewardTable_EvaluateCondition_Entry1A7E02,
                               guest_addr::RewardTable_EvaluateCondition_Entry1A7E1A,
                               guest_addr::RewardTable_EvaluateCondition_Entry1A7E26,
                               guest_addr::RewardTable_EvaluateCondition_Entry1A7E51,
                               guest_addr::RewardTable_EvaluateCondition_Entry1A7E88,
                               guest_addr::RewardTable_EvaluateCondition_Entry1A7EAA,
                               guest_addr::RewardTable_EvaluateCondition_Entry1A7ED8};
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::RewardTable_EvaluateCondition_JumpTable + 4 * i, bodies[i]);
    // Every valid kind first leads to the last body, which holds for nothing; the next loop then
    // points kinds 1 to 7 at their own bodies. Kind 20, for example, keeps case index 6.
    for (uint32_t k = 1; k <= 32; ++k) st8(guest_data::RewardTable_EvaluateCondition_CaseIndex + k, 6);
    for (uint32_t k = kCounters; k <= kNever; ++k) st8(guest_data::RewardTable_EvaluateCondition_CaseIndex + k, k - 1);

    // Bits are only added, so raising a reward that is already earned to the listed value leaves
    // it at 3.
    raise_ = &fake(guest_addr::TwoBitIdStates_Raise, "Raise").pops(8).does([this](GuestContext&, const FakeCall& k) {
      states_[k.args[0]] |= static_cast<uint8_t>(k.args[1]);
    });
    // An ID without a state leaves the output byte unwritten, which makes the list code depend on
    // having cleared it beforehand.
    fake(guest_addr::TwoBitIdStates_Get, "Get").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      auto it = states_.find(k.args[0]);
      if (it != states_.end()) st8(k.args[1], it->second);
      g.g_eax = 1;
    });
    fake(guest_addr::FindSmallObjectAtCharacter, "AtCharacter").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = player_place_;
    });
    by_keys_ = &fake(guest_addr::FindSmallObjectByKeys, "ByKeys").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      // The first key 0xBAD means a place that is not registered; any other key finds kPlace.
      g.g_eax = k.args[0] == 0xBAD ? 0 : kPlace;
    });
    // The three progress values 5, 7 and 8 all differ, so a kind that reads the wrong one fails at
    // least one of its two threshold cases.
    counter_ = &fake(guest_addr::SmallObject_GetRecordCounter, "Counter").pops(4).returns(5);
    fake(guest_addr::GameProgress_GetByte87, "Byte87").returns(7);
    fake(guest_addr::GameProgress_GetByte86, "Byte86").returns(8);
    flag_ = &fake(guest_addr::TestProgressFlag, "TestFlag").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = flag_valid_ ? 1 : 0;
      // The output is written only for a valid flag, so an invalid one shows what the caller put
      // there itself.
      if (flag_valid_) st32(k.args[1], flag_bit_);
    });
    // The package entry.
    bind_ = &fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = bound_ ? kEntryTable : 0;
      // Offset 4 is the reference's table pointer, through which the loader then reads the item
      // count.
      st32(g.g_ecx + 4, g.g_eax);
      bind_args_ = {k.args[0], k.args[1]};
    });
    fake(guest_addr::PackageEntryRef_GetItem, "GetItem").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kItems + 0x1000 * k.args[0];
    });
    fake(guest_addr::PackageEntryRef_GetItemWord, "GetItemWord").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // The checked access throws if the loader asks for an item past the last one defined.
      g.g_eax = item_counts_.at(k.args[0]);
    });
  }

  // A package item of records: headers {-1, key 1, key 2} and entries {id, value, name, ...}.
  void put_item(uint32_t i, std::vector<std::vector<uint32_t>> records) {
    // Items may be added in any order; the table's item count is rewritten each time to cover the
    // highest index. Words that a record leaves out are not written.
    if (item_counts_.size() <= i) item_counts_.resize(i + 1);
    item_counts_[i] = static_cast<uint32_t>(records.size());
    st32(kEntryTable, static_cast<uint32_t>(item_counts_.size()));
    for (uint32_t r = 0; r < records.size(); ++r) {
      uint32_t a = kItems + 0x1000 * i + 28 * r;
      for (uint32_t w = 0; w < records[r].size(); ++w) st32(a + 4 * w, records[r][w]);
    }
  }
  // An entry of the hand-built table: reward n, value, name, flags, kinds and thresholds.
  void put_entry(uint32_t i, uint32_t n, uint8_t kind_a = 0, int32_t th_a = 0, uint8_t kind_b = 0, int32_t th_b = 0,
                 uint8_t flags = 0) {
    uint32_t e = kEntries + 28 * i;
    st32(e, reward(n));
    // Value and name IDs carry the reward number in separate ranges, so a test can tell which of
    // the two was used and for which entry.
    st32(e + 4, 0x28000000u + n);
    st32(e + 8, 0x28001000u + n);
    st8(e + 12, flags);
    st8(e + 13, kind_a);
    st32(e + 16, static_cast<uint32_t>(th_a));
    st8(e + 20, kind_b);
    st32(e + 24, static_cast<uint32_t>(th_b));
  }
  void put_group(uint32_t g, uint32_t key1, uint32_t key2, uint32_t first_entry, uint32_t count) {
    uint32_t a = kGroups + 16 * g;
    put_words(a, {key1, key2, kEntries + 28 * first_entry, count});
    st32(kT + 20, kGroups);
    // The group count only grows, so writing group 0 again keeps the groups after it.
    if (g + 1 > ld16(kT + 24)) st16(kT + 24, static_cast<uint16_t>(g + 1));
  }
  // Reward numbers raised to exactly this value, in call order and with repeats kept.
  std::vector<uint32_t> raised(uint32_t value) const {
    std::vector<uint32_t> v;
    for (const FakeCall& k : raise_->calls())
      if (k.args[1] == value) v.push_back(k.args[0] & 0xFFFFFF);
    return v;
  }

  std::map<uint32_t, uint8_t> states_;
  std::vector<uint32_t> item_counts_;
  std::vector<uint32_t> bind_args_;
  FakeGuestFunction* raise_ = nullptr;
  FakeGuestFunction* by_keys_ = nullptr;
  FakeGuestFunction* counter_ = nullptr;
  FakeGuestFunction* flag_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  uint32_t player_place_ = kOther;
  bool bound_ = true;
  bool flag_valid_ = true;
  uint32_t flag_bit_ = 1;
};

// --- loading --------------------------------------------------------------------------------------

TEST_F(RewardTableTest, LoadSplitsHeadersAndEntries) {
  // The old arrays come from the fake heap so that their release can be seen.
  uint32_t old_entries = heap_.alloc(28);
  uint32_t old_groups = heap_.alloc(16);
  // The words pack two 16-bit fields each: 0x00050001 is one group with the group cursor at 5, and
  // the last word puts the entry cursor at 2. Both cursors must be back at 0 afterwards.
  put_words(kT, {old_entries, 1, 0, 0, 0, old_groups, 0x00050001, 0x00000002});
  put_item(0, {{0xFFFFFFFF, 0x100, 0xFFFFFFFF}, {reward(1), 11, 21, 0x0201}, {reward(2), 12, 22}});
  // The header sits between two entries on purpose: reward 3 comes before it and must still fall
  // into the second group.
  put_item(1, {{reward(3), 13, 23}, {0xFFFFFFFF, 0x200, 0x300}, {reward(4), 14, 24, 0, 0, 0, 7}});
  EXPECT_EQ(call_this(RewardTable_Load, kT, 0u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(bind_args_, (std::vector<uint32_t>{0x01000050, 0x14000011}));
  EXPECT_FALSE(heap_.live(old_entries));
  EXPECT_FALSE(heap_.live(old_groups));
  EXPECT_EQ(ld16(kT + 4), 4u);
  EXPECT_EQ(ld16(kT + 24), 2u);
  EXPECT_EQ(ld16(kT + 26), 0u);
  EXPECT_EQ(ld16(kT + 28), 0u);
  uint32_t e = ld32(kT);
  uint32_t g = ld32(kT + 20);
  // Exact sizes: 4 entries of 28 bytes and 2 groups of 16 bytes.
  EXPECT_EQ(heap_.size(e), 112u);
  EXPECT_EQ(heap_.size(g), 32u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(e + 28 * i), reward(i + 1));
  EXPECT_EQ(ld32(e + 8), 21u);
  EXPECT_EQ(ld32(e + 12), 0x0201u);
  EXPECT_EQ(ld32(e + 3 * 28 + 24), 7u);
  // Group 0: key 2 of -1 stored as 0, first entry of item 0, two entries; group 1: its item's
  // first entry (reward 3, before the header), to the end.
  EXPECT_EQ(ld32(g), 0x100u);
  EXPECT_EQ(ld32(g + 4), 0u);
  EXPECT_EQ(ld32(g + 8), e);
  EXPECT_EQ(ld32(g + 12), 2u);
  EXPECT_EQ(ld32(g + 16), 0x200u);
  EXPECT_EQ(ld32(g + 20), 0x300u);
  EXPECT_EQ(ld32(g + 24), e + 56);
  EXPECT_EQ(ld32(g + 28), 2u);
}

// A missing package entry is not reported as a failure: AL stays 1, the old entries are freed and
// both cursors return to 0.
TEST_F(RewardTableTest, LoadWithoutTheEntryLeavesAnEmptyTable) {
  uint32_t old_entries = heap_.alloc(28);
  put_words(kT, {old_entries, 3, 0, 0, 0, 0, 0x00070000, 0x00000004});
  bound_ = false;
  call_this(RewardTable_Load, kT, 0u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_FALSE(heap_.live(old_entries));
  EXPECT_EQ(ld32(kT), 0u);
  EXPECT_EQ(ld16(kT + 4), 0u);
  EXPECT_EQ(ld16(kT + 26), 0u);
  EXPECT_EQ(ld16(kT + 28), 0u);
}

TEST_F(RewardTableTest, LoadWithAFailedAllocationLeavesNoCounts) {
  put_item(0, {{0xFFFFFFFF, 0x100, 0}, {reward(1)}});
  // The first pass fails the request for the entries, the second the one for the groups. Either
  // way AL is 0 and both counts are 0.
  for (int failing = 0; failing < 2; ++failing) {
    int n = 0;
    // The counter n starts again in each pass, so exactly one request of that load returns 0.
    alloc_->does([&](GuestContext& g, const FakeCall& k) { g.g_eax = n++ == failing ? 0 : heap_.alloc(k.args[0]); });
    call_this(RewardTable_Load, kT, 0u);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(ld16(kT + 4), 0u);
    EXPECT_EQ(ld16(kT + 24), 0u);
    // Nothing reads the missing arrays afterwards.
    clear_calls();
    // With a group count of 0 the walk ends before any place is looked up, which is what the empty
    // call list shows.
    call_this(RewardTable_Evaluate, kT, 0u);
    EXPECT_EQ(by_keys_->calls().size(), 0u);
  }
}

// --- evaluation -----------------------------------------------------------------------------------

TEST_F(RewardTableTest, IncrementalEvaluationVisitsFourEntriesOfOneGroupPerCall) {
  // Threshold 0 on the signed progress word makes each first condition hold while that word reads
  // 0, so the raised numbers show which entries were visited. The second kind is 0 and raises
  // nothing.
  for (uint32_t i = 0; i < 11; ++i) put_entry(i, i + 1, kWord12, 0);
  put_group(0, 0x100, 0, 0, 9);
  put_group(1, 0x200, 5, 9, 2);
  // Nine entries take calls of 4, 4 and 1. The second group waits for its own call, and the fifth
  // call starts again at the first group.
  const std::vector<std::vector<uint32_t>> expected = {
      {1, 2, 3, 4}, {5, 6, 7, 8}, {9}, {10, 11}, {1, 2, 3, 4}};
  for (const auto& want : expected) {
    clear_calls();
    EXPECT_EQ(call_this(RewardTable_Evaluate, kT, 0x101u), 4);  // only the low byte is the flag
    EXPECT_EQ(raised(1), want);
  }
  EXPECT_EQ(by_keys_->calls()[0].ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(by_keys_->calls()[0].args[0], 0x100u);
  // The fifth call stopped inside group 0 after four entries, so the cursors stay at group 0,
  // entry 4.
  EXPECT_EQ(ld16(kT + 26), 0u);
  EXPECT_EQ(ld16(kT + 28), 4u);
}

// The cursors start at group 1, entry 1, and must be ignored. Groups 1 and 2 overlap at reward 11,
// so its single appearance comes from group 2, while reward 10 is missing because its only place
// is unregistered.
TEST_F(RewardTableTest, FullEvaluationWalksEveryGroupFromTheFirst) {
  for (uint32_t i = 0; i < 11; ++i) put_entry(i, i + 1, kWord12, 0);
  put_group(0, 0x100, 0, 0, 9);
  put_group(1, 0xBAD, 0, 9, 2);  // place not registered: nothing changes
  put_group(2, 0x300, 0, 10, 1);
  st16(kT + 26, 1);
  st16(kT + 28, 1);
  call_this(RewardTable_Evaluate, kT, 0u);
  EXPECT_EQ(raised(1), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
  EXPECT_EQ(by_keys_->calls().size(), 3u);
  EXPECT_EQ(ld16(kT + 26), 0u);
  EXPECT_EQ(ld16(kT + 28), 0u);
}

// Pairs a threshold that holds with one just past it for each numeric kind, then tries the body
// that holds for nothing and the kinds on both sides of the valid range.
TEST_F(RewardTableTest, ConditionBodies) {
  struct Case {
    const char* name;
    uint8_t kind;
    int32_t threshold;
    bool holds;
  };
  // As a signed value this is at least -2 but below 0. An unsigned comparison would wrongly hold
  // at threshold 0.
  st32(guest_data::ProgressRecordWord12, 0xFFFFFFFF);  // -1
  const Case cases[] = {
      {"counters at threshold", kCounters, 5, true}, {"counters below", kCounters, 6, false},
      {"byte 87", kByte87, 7, true},                 {"byte 87 below", kByte87, 8, false},
      {"byte 86", kByte86, 8, true},                 {"byte 86 below", kByte86, 9, false},
      {"word 12 signed", kWord12, -2, true},         {"word 12 below", kWord12, 0, false},
      {"even derived", kDerived, 2, true},           {"odd derived, bit clear", kDerived, 3, false},
      {"never", kNever, -100, false},                {"kind 0", 0, -100, false},
      {"kind 33", 33, -100, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    put_entry(0, 7);
    // The extra 0x100 in the kind and in the state value must be dropped: kind 0x101 is read as 1
    // and value 0x103 as 3.
    EXPECT_EQ(call_std(RewardTable_EvaluateCondition, kEntries, kPlace, kOther, 0x100u + k.kind,
                       static_cast<uint32_t>(k.threshold), 0x103u),
              24)
        << k.name;
    EXPECT_EQ(raised(3), k.holds ? std::vector<uint32_t>{7} : std::vector<uint32_t>{}) << k.name;
    if (k.kind == kCounters) {
      EXPECT_EQ(counter_->calls()[0].ecx, kPlace) << k.name;
      EXPECT_EQ(counter_->calls()[0].args[0], 0xFFFFFFFFu) << k.name;
    }
  }
  // With the derived bit set, the odd threshold that failed in the table above now holds.
  st32(guest_data::ProgressDerivedBits, 0x4000);
  clear_calls();
  call_std(RewardTable_EvaluateCondition, kEntries, kPlace, kOther, static_cast<uint32_t>(kDerived), 3u, 1u);
  EXPECT_EQ(raised(1), std::vector<uint32_t>{7});
}

// The value 4 shows that any nonzero flag word counts, not just 1. In the invalid case the fake
// writes nothing, so the result rests on the false return and the cleared output.
TEST_F(RewardTableTest, ProgressFlagConditionNeedsAValidSetFlag) {
  put_entry(0, 7);
  struct Case {
    bool valid;
    uint32_t bit;
    bool holds;
  };
  for (const Case& k : {Case{true, 4, true}, Case{true, 0, false}, Case{false, 4, false}}) {
    clear_calls();
    flag_valid_ = k.valid;
    flag_bit_ = k.bit;
    call_std(RewardTable_EvaluateCondition, kEntries, kPlace, kOther, static_cast<uint32_t>(kFlag), 0x0B000123u, 3u);
    EXPECT_EQ(flag_->calls()[0].ecx, guest_data::ProgressFlags);
    EXPECT_EQ(flag_->calls()[0].args[0], 0x0B000123u);
    EXPECT_EQ(raised(3).size(), k.holds ? 1u : 0u);
  }
}

// The entry's flag and the matching place list the reward first, with value 1; then the condition,
// which also holds, raises it to 3. The order of the two calls is part of the check.
TEST_F(RewardTableTest, PlayerAtThePlaceListsAFlaggedReward) {
  put_entry(0, 7, 0, 0, 0, 0, 1);
  call_std(RewardTable_EvaluateCondition, kEntries, kPlace, kPlace, static_cast<uint32_t>(kWord12), 0u, 3u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Raise", "Raise"}));
  EXPECT_EQ(raise_->calls()[0].ecx, guest_data::TwoBitIdStates);
  EXPECT_EQ(raise_->calls()[0].args[1], 1u);
  EXPECT_EQ(raise_->calls()[1].args[1], 3u);
  clear_calls();
  // Four calls that must raise nothing: the player elsewhere, the flag clear, a null entry, and a
  // null place that equals a null player place.
  call_std(RewardTable_EvaluateCondition, kEntries, kPlace, kOther, 0u, 0u, 3u);  // elsewhere
  st8(kEntries + 12, 0);
  call_std(RewardTable_EvaluateCondition, kEntries, kPlace, kPlace, 0u, 0u, 3u);  // flag clear
  call_std(RewardTable_EvaluateCondition, 0u, kPlace, kPlace, static_cast<uint32_t>(kWord12), 0u, 3u);
  call_std(RewardTable_EvaluateCondition, kEntries, 0u, 0u, static_cast<uint32_t>(kWord12), 0u, 3u);
  EXPECT_EQ(raise_->calls().size(), 0u);
}

TEST_F(RewardTableTest, AConditionTableWordOutsideTheBodiesIsEntered) {
  auto& other = fake(kStranger, "Stranger").pops(24);
  // Offset 24 is table slot 6, the slot that kind 20 was given by the fixture.
  st32(guest_data::RewardTable_EvaluateCondition_JumpTable + 24, kStranger);  // kind 20 reaches it
  put_entry(0, 7);
  // The 24 popped bytes are those of the entered routine, which finds the original arguments in
  // their places.
  EXPECT_EQ(call_std(RewardTable_EvaluateCondition, kEntries, kPlace, kOther, 20u, 0u, 3u), 24);
  EXPECT_EQ(other.calls().size(), 1u);
  EXPECT_EQ(other.calls()[0].args[0], kEntries);
}

// The listed mark is value 1 and the earned mark is value 3, each with the reward ID passed on
// unchanged.
TEST_F(RewardTableTest, MarkListedAndEarned) {
  EXPECT_EQ(call_this(RewardStates_MarkListed, kT, reward(9)), 4);
  EXPECT_EQ(call_this(RewardStates_MarkEarned, kT, reward(10)), 4);
  ASSERT_EQ(raise_->calls().size(), 2u);
  EXPECT_EQ(raise_->calls()[0].ecx, guest_data::TwoBitIdStates);
  EXPECT_EQ(raise_->calls()[0].args[0], reward(9));
  EXPECT_EQ(raise_->calls()[0].args[1], 1u);
  EXPECT_EQ(raise_->calls()[1].args[0], reward(10));
  EXPECT_EQ(raise_->calls()[1].args[1], 3u);
}

TEST_F(RewardTableTest, ResetViewClearsTheViewAndMayEvaluate) {
  put_entry(0, 1, kWord12, 0);
  put_group(0, 0x100, 0, 0, 1);
  // The first word holds entry count 3 and selection 7, the second holds first visible row 5 and 2
  // fitting rows, so each view field starts out different from its reset value.
  put_words(kT + 4, {0x00070003, 0x00020005});
  put_floats(kT + 12, {3.0f, 4.0f});
  st16(kT + 26, 1);
  // 0x100 has a low byte of 0 and must therefore count as no request for an evaluation.
  EXPECT_EQ(call_this(RewardTable_ResetView, kT, 0x100u), 4);  // low byte 0: no evaluation
  EXPECT_EQ(ld16(kT + 6), 0xFFFFu);
  EXPECT_EQ(ld16(kT + 8), 0u);
  EXPECT_EQ(ld16(kT + 10), 0u);
  EXPECT_EQ(floats_at(kT + 12, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(raise_->calls().size(), 0u);
  // The group cursor was left at 1 with a single group; the reward is still raised because the
  // full walk starts from the first group.
  call_this(RewardTable_ResetView, kT, 1u);
  EXPECT_EQ(raised(1), std::vector<uint32_t>{1});
}

// --- the list screen ----------------------------------------------------------------------------------

class RewardListTest : public RewardTableTest {
 protected:
  // Adds one panel with keys 0x100 and 0x55 and the same pair in kKeys, so the input function can
  // be called directly or through the screen.
  void SetUp() override {
    RewardTableTest::SetUp();
    show_ = &fake(guest_addr::ScreenItemB_ShowElement, "Show").pops(12);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 2);
    st32(kScreen + 788, kPanel);
    put_words(kPanel + 396, {0x100, 0x55});
    put_words(kKeys, {0x100, 0x55});
  }
  // n entries in group 0; listed ones as given by their states.
  void put_rows(const std::vector<uint8_t>& states) {
    for (uint32_t i = 0; i < states.size(); ++i) {
      put_entry(i, i + 1);
      // A state of 0 is left out of the map, so the reading fake writes nothing for that entry.
      if (states[i] != 0) states_[reward(i + 1)] = states[i];
    }
    put_group(0, 0x100, 0x55, 0, static_cast<uint32_t>(states.size()));
  }
  // The active pad is number 2, so its word is two words further on. The upper three bytes are all
  // ones to show that only the low byte is read as pressed bits.
  void press(uint8_t bits) { st32(kPad + 68 + 4 * 2, 0xFFFFFF00u | bits); }
  void input() { EXPECT_EQ(call_this(RewardTable_HandleListInput, kT, kKeys, kPanel), 8); }
  FakeGuestFunction* show_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(RewardListTest, FreshStartSelectsTheFirstListedUnearnedRow) {
  put_rows({3, 0, 3, 3, 3, 1, 3, 1});
  st16(kT + 6, 0xFFFF);
  input();
  // Rows are the listed entries 0, 2, 3, 4, 5, 6, 7; row 4 (entry 5) is the first not earned.
  EXPECT_EQ(ld16(kT + 6), 4u);
  ASSERT_EQ(show_->calls().size(), 2u);
  EXPECT_EQ(show_->calls()[0].ecx, kPanel);
  EXPECT_EQ(show_->calls()[0].args[0], 0x6100004Fu);
  EXPECT_EQ(show_->calls()[0].args[1], 1u);
  EXPECT_EQ(show_->calls()[0].args[2], 0u);  // no transition on a fresh start
  EXPECT_EQ(show_->calls()[1].args[0], 0x61000050u);
  EXPECT_EQ(show_->calls()[1].args[1], 1u);
  EXPECT_EQ(show_->calls()[1].args[2], 0u);
  // The selection has been stored by now, so this call is no longer a fresh start and the arrows
  // are shown with the transition argument set.
  input();
  EXPECT_EQ(show_->calls()[2].args[2], 1u);
}

// Three of the four entries are listed and all are earned, so the last row, 2, is selected and the
// down arrow goes off. With no states left there are no rows, and the selection stays 0xFFFF.
TEST_F(RewardListTest, AllEarnedSelectsTheLastRowAndNoRowsKeepsNone) {
  put_rows({3, 3, 0, 3});
  st16(kT + 6, 0xFFFF);
  input();
  EXPECT_EQ(ld16(kT + 6), 2u);
  EXPECT_EQ(show_->calls()[1].args[1], 0u);
  states_.clear();
  st16(kT + 6, 0xFFFF);
  clear_calls();
  input();
  EXPECT_EQ(ld16(kT + 6), 0xFFFFu);
  EXPECT_EQ(show_->calls()[0].args[1], 1u);  // the upper arrow tests the selection against 0
  EXPECT_EQ(show_->calls()[1].args[1], 0u);
}

TEST_F(RewardListTest, PadMovesTheSelectionAndTheFirstVisibleRow) {
  put_rows({1, 1, 1, 1, 1, 1, 1, 1});
  put_words(kT + 6, {0x00000002, 0x00000005});  // selected 2, first visible 0, 5 fit
  struct Step {
    uint8_t pad;
    uint16_t selected, top;
  };
  // Selection 4 with top 0 is more than three rows down, so the top becomes 1. It stops at 3,
  // which is 8 rows less 5 fitting. In the last step 0x33 presses both ways: up gives row 3 and
  // top 2, then down returns to row 4 without scrolling.
  const Step steps[] = {{0x20, 3, 0}, {0x02, 4, 1}, {0x22, 5, 2}, {0x22, 6, 3}, {0x22, 7, 3},
                        {0x22, 7, 3}, {0x01, 6, 3}, {0x10, 5, 3}, {0x11, 4, 3}, {0x33, 4, 2}};
  for (const Step& s : steps) {
    press(s.pad);
    input();
    EXPECT_EQ(ld16(kT + 6), s.selected) << int(s.pad);
    EXPECT_EQ(ld16(kT + 8), s.top) << int(s.pad);
  }
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF00010u);
  // Up at the top row moves the first visible row along.
  put_words(kT + 6, {0x00020003, 0x00000005});
  press(0x01);
  input();
  EXPECT_EQ(ld16(kT + 6), 2u);
  EXPECT_EQ(ld16(kT + 8), 1u);
}

// Row 6 lies outside a box of 3 rows that starts at row 0. Even with nothing pressed the top moves
// to 6 - 3 + 1 = 4.
TEST_F(RewardListTest, FirstVisibleRowFollowsASelectionBeyondTheBox) {
  put_rows({1, 1, 1, 1, 1, 1, 1, 1});
  put_words(kT + 6, {0x00000006, 0x00000003});
  press(0);
  input();
  EXPECT_EQ(ld16(kT + 8), 4u);
}

// A fitting count of 0 means no draw has counted rows yet, so both directions are pressed and
// neither the selection nor the sound reacts.
TEST_F(RewardListTest, PadIsIgnoredBeforeTheFirstDraw) {
  put_rows({1, 1, 1});
  put_words(kT + 6, {0x00000001, 0});
  press(0x33);
  input();
  EXPECT_EQ(ld16(kT + 6), 1u);
  EXPECT_EQ(sound_->calls().size(), 0u);
}

// The number of rows is read off the down arrow: a fresh selection of row 0 leaves it off for the
// one-row group and turns it on for the two-row group.
TEST_F(RewardListTest, GroupChoiceFallsBackToTheFirstGroup) {
  put_rows({1, 1});
  put_entry(2, 3);
  states_[reward(3)] = 1;
  put_group(1, 0x200, 0, 2, 1);
  st16(kT + 6, 0xFFFF);
  put_words(kKeys, {0x200, 0x77});  // group 1's key 2 is 0: it matches
  input();
  EXPECT_EQ(show_->calls()[1].args[1], 0u);  // one row
  put_words(kKeys, {0x999, 0});  // no group: the first one
  st16(kT + 6, 0xFFFF);
  clear_calls();
  input();
  EXPECT_EQ(show_->calls()[1].args[1], 1u);  // two rows
}

TEST_F(RewardListTest, ResetUpdateAndConstruct) {
  put_words(kT + 4, {0x00070003, 0x00020005});
  put_floats(kT + 12, {3.0f, 4.0f});
  auto& eval = fake(guest_addr::RewardTable_Evaluate, "Evaluate").pops(4);
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  EXPECT_EQ(call_this(RewardListScreen_Reset, kScreen), 0);
  // The 1 comes from the last routine the reset jumps to, which shows that its result is passed
  // on.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld16(kT + 6), 0xFFFFu);
  EXPECT_EQ(ld16(kT + 8), 0u);
  EXPECT_EQ(ld16(kT + 10), 0u);
  EXPECT_EQ(floats_at(kT + 12, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(eval.calls()[0].ecx, kT);
  EXPECT_EQ(eval.calls()[0].args[0], 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Evaluate", "Clear112"}));

  // The pair is checked inside the fake because it is a local of the update function and exists
  // only during this call.
  auto& handle = fake(guest_addr::RewardTable_HandleListInput, "Handle").pops(8).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0]), 0x100u);
    EXPECT_EQ(ld32(k.args[0] + 4), 0x55u);
  });
  auto& animate = fake(guest_addr::ScreenItem_Animate, "Animate").returns(0x5A);
  EXPECT_EQ(call_this(RewardListScreen_Update, kScreen), 0);
  EXPECT_EQ(c.g_eax, 0x5Au);
  EXPECT_EQ(handle.calls()[0].ecx, kT);
  EXPECT_EQ(handle.calls()[0].args[1], kPanel);
  EXPECT_EQ(animate.calls()[0].ecx, kScreen);
  // Without a panel both keys must arrive as 0xFFFFFFFF.
  st32(kScreen + 788, 0);
  handle.does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0]), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(k.args[0] + 4), 0xFFFFFFFFu);
  });
  call_this(RewardListScreen_Update, kScreen);

  // The base returns 0 here, so the screen address in EAX must have been set by the derived
  // constructor.
  auto& base = fake(guest_addr::ScreenItemA_Construct, "ItemA").returns(0);
  EXPECT_EQ(call_this(SimpleScreenItem_Construct, kScreen), 0);
  EXPECT_EQ(c.g_eax, kScreen);
  EXPECT_EQ(base.calls()[0].ecx, kScreen);
  EXPECT_EQ(ld32(kScreen), guest_data::SimpleScreenItem_vtable);
}

TEST_F(RewardListTest, PanelLoadStepWaitsForTheRecord) {
  constexpr uint32_t kRecord = 0x57D000, kEntry = 0x57D100, kObject = 0x57D200, kPkg = 0x57D300;
  constexpr uint32_t kScreenVt = 0x57E000, kPanelVt = 0x57E100, kScreenSlot4 = 0x57E200, kPanelSlot4 = 0x57E300;
  // Five words put the routine at slot 4, the one the load step calls on both objects.
  put_vtable(kScreenVt, {0, 0, 0, 0, kScreenSlot4});
  put_vtable(kPanelVt, {0, 0, 0, 0, kPanelSlot4});
  st32(kScreen, kScreenVt);
  st32(kPanel, kPanelVt);
  auto& screen4 = fake(kScreenSlot4, "ScreenSlot4").pops(4);
  auto& panel4 = fake(kPanelSlot4, "PanelSlot4").pops(4);
  uint32_t record = 0;
  // Captures the variable by reference, so each case can decide whether the record is found.
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").does([&](GuestContext& g, const FakeCall&) { g.g_eax = record; });
  auto& entry = fake(guest_addr::DataPackage_FindEntry16, "FindEntry").pops(4).returns(kEntry);
  fake(guest_addr::ScreenObject_PollResource, "Poll").returns(0x77);
  st32(kScreen + 632, 0x01000099);
  st32(kScreen + 640, 0x0A000001);
  struct Case {
    const char* name;
    uint32_t rec, type, package, object, object_type;
    bool ready;
  };
  // Each container case lacks one link of the chain. The one without a package has a ready object
  // behind it, and the record of another type has a complete chain, yet neither may count as
  // ready.
  const Case cases[] = {
      {"no record", 0, 0, 0, 0, 0, false},          {"loaded", kRecord, 5, 0, 0, 0, true},
      {"container ready", kRecord, 3, kPkg, kObject, 5, true},
      {"container loading", kRecord, 3, kPkg, kObject, 4, false},
      {"container without object", kRecord, 3, kPkg, 0, 0, false},
      {"container without package", kRecord, 3, 0, kObject, 5, false},
      {"other type", kRecord, 4, kPkg, kObject, 5, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    record = k.rec;
    st32(kRecord + 24, k.type);
    st32(kRecord + 36, k.package);
    st32(kEntry + 12, k.object);
    st32(kObject + 24, k.object_type);
    st32(kScreen + 92, 0);
    EXPECT_EQ(call_this(PanelScreen_LoadStep, kScreen), 0) << k.name;
    // 0x77 is the poll routine's result and shows that the step jumped to it; the request word
    // must then stay 0.
    EXPECT_EQ(c.g_eax, k.ready ? 1u : 0x77u) << k.name;
    EXPECT_EQ(ld32(kScreen + 92), k.ready ? 2u : 0u) << k.name;
    if (k.ready) {
      EXPECT_EQ(panel4.calls().back().ecx, kPanel);
      EXPECT_EQ(panel4.calls().back().args[0], 0u);
      EXPECT_EQ(screen4.calls().back().ecx, kScreen);
      // The screen's activation is the last call of all, so the panel's came before it.
      EXPECT_EQ(call_log().back(), "ScreenSlot4");
    }
    if (k.type == 3 && k.package != 0) {  // a container: its entry is looked up
      EXPECT_EQ(entry.calls()[0].ecx, kPkg) << k.name;
      EXPECT_EQ(entry.calls()[0].args[0], 0x0A000001u) << k.name;
    }
  }
  EXPECT_EQ(find.calls()[0].args[0], 0x01000099u);
}

// --- drawing ---------------------------------------------------------------------------------------------

class RewardDrawTest : public RewardListTest {
 protected:
  void SetUp() override {
    RewardListTest::SetUp();
    // Clears more slots than are used, the highest being 77, so no slot holds leftover memory.
    for (uint32_t s = 0; s < 80; ++s) st32(kCtxVt + 4 * s, 0);
    st32(kCtxVt + 4 * 40, kSetClip);
    st32(kCtxVt + 4 * 43, kSprite);
    st32(kCtxVt + 4 * 71, kMeasure);
    st32(kCtxVt + 4 * 77, kDrawText);
    st32(kCtx, kCtxVt);
    clip_ = &fake(kSetClip, "SetClip").pops(16);
    fake(kMeasure, "Measure").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // Heights are looked up by the low 12 bits, which the resolving fake keeps from the name ID.
      // A name that was given no height measures 0.
      st32(k.args[0] + 4, heights_[k.args[1] & 0xFFF]);
      g.g_eax = k.args[0];
    });
    fake(kDrawText, "DrawText").pops(20).does([this](GuestContext&, const FakeCall& k) {
      uint32_t b = k.args[1];
      texts_.push_back({k.args[0], lds32(b), lds32(b + 4), lds32(b + 8), lds32(b + 12)});
      EXPECT_EQ(k.arg_f32(2), 1.0f);
      EXPECT_EQ(k.args[3], 4u);
      EXPECT_EQ(k.arg_f32(4), 0.0f);
    });
    fake(kSprite, "Sprite").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t r = k.args[0];
      EXPECT_EQ(ld16(r + 8), 32u);
      EXPECT_EQ(ld16(r + 10), 32u);
      EXPECT_EQ(floats_at(r + 12, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
      // Pairs the position and colour with the icon queried last, so the query must come before
      // the sprite draw.
      icons_.push_back({static_cast<int16_t>(ld16(r + 4)), static_cast<int16_t>(ld16(r + 6)), ld32(r), last_icon_});
    });
    fake(guest_addr::SceneObject_QueryPackageEntry, "Query").pops(16).does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kCtx);
      EXPECT_EQ(k.args[0], 0x5E0000u);
      last_icon_ = k.args[1];
    });
    // Modulation by the colour block: marks the colour so that its use shows.
    modulate_ = &fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      // Inverting the colour makes it visible whether a drawn colour went through the modulation:
      // an unmodulated one would not match the expected complement.
      st32(k.args[0], ~k.args[1]);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::TextIdContainer);
      g.g_eax = 0x600000 + (k.args[0] & 0xFFF);
    });
    font_ = &fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
    glow_ = &fake(guest_addr::PictureQuad_BuildGlow, "Glow");
    fake(guest_addr::SpriteQuad_Draw, "Quad").pops(4);
    st32(guest_data::GameStateInGameScreen, kInGame);
    st32(kInGame + 684, 0x5E0000);
    st32(guest_data::TextIconPackage, 0x5D0000);
    st32(guest_data::FloatTenth, 0x3DCCCCCD);  // 0.1f
    put_words(kRect, {100, 200, 300, 150});
    // The colour block argument.
    for (uint32_t i = 0; i < 8; ++i) st32(kBlock + 4 * i, 0xC0C0C0C0u + i);
  }
  uint32_t draw() {
    // Builds the stack as RewardListScreen_Draw does: the 32-byte colour block first, then the
    // keys, the rectangle and the context, so the context is argument 0. ECX holds the table.
    c.g_esp -= 32;
    for (uint32_t i = 0; i < 8; ++i) st32(c.g_esp + 4 * i, ld32(kBlock + 4 * i));
    c.push(kKeys);
    c.push(kRect);
    c.push(kCtx);
    uint32_t esp0 = c.g_esp;
    c.g_ecx = kT;
    c.call(0x1234, RewardTable_DrawList);
    // The callee removes its own 44 bytes of arguments, 32 for the block and 12 for the pointers.
    EXPECT_EQ(c.g_esp, esp0 + 44);
    return c.g_eax;
  }
  static constexpr uint32_t kBlock = 0x57F000;
  std::map<uint32_t, int32_t> heights_;
  std::vector<Text> texts_;
  std::vector<Icon> icons_;
  uint32_t last_icon_ = 0;
  FakeGuestFunction* clip_ = nullptr;
  FakeGuestFunction* modulate_ = nullptr;
  FakeGuestFunction* font_ = nullptr;
  FakeGuestFunction* glow_ = nullptr;
};

TEST_F(RewardDrawTest, RowsAreLaidOutDownTheRectangle) {
  put_rows({1, 0, 3, 1});
  // The first height is below the minimum row height of 32 and gets raised to it; the second is
  // taller than an icon, which shows the centring.
  heights_[0x001] = 20;  // names 0x28001000 + n
  heights_[0x003] = 50;
  heights_[0x004] = 32;
  put_words(kT + 6, {0x00000001, 0x00000000});  // selected row 1, first visible 0
  EXPECT_EQ(draw(), 0x28000003u);                 // the value of row 1 (entry 2)
  // x = 105, w = 290, first row at y = 205; heights 32 (raised), 50, 32; 10 between.
  ASSERT_EQ(texts_.size(), 3u);
  EXPECT_EQ(texts_[0].text, 0x600001u);
  // The text starts 35 to the right of the list's left edge, 105 + 35, and loses the same 35 from
  // its width, 290 - 35 = 255.
  EXPECT_EQ(texts_[0].x, 140);
  EXPECT_EQ(texts_[0].y, 205);
  EXPECT_EQ(texts_[0].w, 255);
  EXPECT_EQ(texts_[0].h, 32);
  // Each row starts below the previous one plus the gap: 205 + 32 + 10 = 247, then 247 + 50 + 10 =
  // 307.
  EXPECT_EQ(texts_[1].y, 247);
  EXPECT_EQ(texts_[1].h, 50);
  EXPECT_EQ(texts_[2].y, 307);
  ASSERT_EQ(icons_.size(), 3u);
  EXPECT_EQ(icons_[0].x, 109);
  EXPECT_EQ(icons_[0].y, 205);
  EXPECT_EQ(icons_[0].id, 0x0600003Eu);
  // The 32-high icon is centred in the 50-high row, (50 - 32) / 2 = 9 below its top.
  EXPECT_EQ(icons_[1].y, 247 + 9);
  EXPECT_EQ(icons_[1].id, 0x0600003Fu);  // earned
  EXPECT_EQ(icons_[0].colour, ~0x80FFFFFFu);
  // The highlight of the selected row.
  ASSERT_EQ(glow_->calls().size(), 1u);
  uint32_t area = glow_->calls()[0].args[1];
  EXPECT_EQ(lds32(area), 105);
  EXPECT_EQ(lds32(area + 4), 247);
  EXPECT_EQ(lds32(area + 8), 290);
  EXPECT_EQ(lds32(area + 12), 50);
  EXPECT_EQ(glow_->calls()[0].args[2], ~0x50808080u);
  // Font, text colour and scale; the colour block argument modulates every colour.
  EXPECT_EQ(font_->calls()[0].args[0], 0x5D0000u);
  EXPECT_EQ(font_->calls()[0].args[1], 0x07000001u);
  EXPECT_EQ(ld32(kCtx + 132), ~0x80326480u);
  EXPECT_EQ(ldf32(kCtx + 984), 1.0f);
  for (const FakeCall& k : modulate_->calls()) EXPECT_EQ(ld32(k.ecx), 0xC0C0C0C0u);
  // Rows that end inside the rectangle (bottom 350): 237 and 297 fit, 339 fits too.
  EXPECT_EQ(ld16(kT + 10), 3u);
  EXPECT_EQ(ldf32(kT + 12), 0.0f);
}

TEST_F(RewardDrawTest, ScrollEasesTowardsTheFirstVisibleRow) {
  put_rows({1, 1, 1, 1, 1, 1});
  put_words(kT + 6, {0x0002FFFF, 0x00000000});  // nothing selected, first visible 2
  // Rows of 32: row 2 starts at 205 + 84 = 289; its offset to the top is 84.
  draw();
  // The scroll is eased towards the target of the previous draw, which was 0, so the first draw
  // only stores the new target. The second then moves by 84 * 0.1.
  EXPECT_EQ(ldf32(kT + 16), 0.0f);
  EXPECT_EQ(ldf32(kT + 12), 84.0f);
  draw();  // eased by a tenth of the distance
  EXPECT_EQ(ldf32(kT + 16), static_cast<float>(84.0f * 0.1f));
  EXPECT_EQ(glow_->calls().size(), 0u);
}

// The scroll bit for bit: from 67.43 towards 40.14 by a tenth, the difference and its product
// stay on the x87 stack until the eased scroll is stored; row 2 then starts at
// 205 - 64 + 84 (the scroll truncated), and its offset to the top, (y + scroll) - 205, keeps the
// sum until it is stored. Worked out with exact fractions, each step rounded to 53 or 24 bits by
// the control word, the stores to float.
TEST_F(RewardDrawTest, ScrollBitExact) {
  put_rows({1, 1, 1, 1, 1, 1});
  put_words(kT + 6, {0x0002FFFF, 0x00000000});  // nothing selected, first visible 2
  // The two control words differ only in the precision field, and the expected results differ in
  // their last bits. One expected value set for both would therefore hide a wrong rounding step.
  struct Case {
    uint16_t cw;
    uint32_t scroll, target;
  } cases[] = {{0x037F, 0x428166E9u, 0x42A966E9u}, {0x007F, 0x428166EAu, 0x42A966E8u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Both floats are written again for each case because the draw replaces them.
    stf32(kT + 12, 40.14f);
    stf32(kT + 16, 67.43f);
    draw();
    EXPECT_EQ(ld32(kT + 16), k.scroll) << k.cw;
    EXPECT_EQ(ld32(kT + 12), k.target) << k.cw;
  }
}

TEST_F(RewardDrawTest, RowsFarAboveOrBelowAreSkipped) {
  put_rows({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  put_words(kT + 6, {0x00050000, 0x00000000});  // selected 0, first visible 5
  stf32(kT + 16, 300.0f);                       // scrolled: row y starts at 205 - 300 = -95
  // With the target equal to the scroll the easing adds nothing, so the row positions are exactly
  // those of scroll 300.
  stf32(kT + 12, 300.0f);
  EXPECT_EQ(draw(), 0xFFFFFFFFu);               // row 0 is above and not drawn
  // Rows at -95, -53, -11, 31, 73, 115, 157, 199, 241, 283 (bottom 350): rows 0..3 lie above the
  // top (200) and before row 4, row 4 is drawn for the transition, rows 5..9 are inside.
  std::vector<int32_t> ys;
  for (const Text& t : texts_) ys.push_back(t.y);
  EXPECT_EQ(ys, (std::vector<int32_t>{73, 115, 157, 199, 241, 283}));
}

// Unlike the input function, the list draw does not fall back to the first group. The fitting
// count and the target stay as they were, but the scroll is still eased, from 0 by a tenth of 5 to
// 0.5.
TEST_F(RewardDrawTest, NoMatchingGroupDrawsNothing) {
  put_rows({1, 1});
  st16(kT + 10, 7);
  stf32(kT + 12, 5.0f);
  put_words(kKeys, {0x999, 0x55});
  EXPECT_EQ(draw(), 0xFFFFFFFFu);
  EXPECT_TRUE(texts_.empty());
  EXPECT_EQ(ld16(kT + 10), 7u);
  EXPECT_EQ(ldf32(kT + 12), 5.0f);
  EXPECT_EQ(ldf32(kT + 16), 0.5f);
}

TEST_F(RewardDrawTest, ScreenDrawClipsDrawsAndShowsTheValue) {
  st32(kCtx + 24, 0);
  // The viewport sizes carry extra upper halves, so the difference between the stored full word
  // and the 16-bit value passed to the clip call can be seen.
  put_words(kCtx + 24, {1, 2, 0x00010280, 0x000201E0});
  fake(guest_addr::ScreenObject_GetRect192, "Rect").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[0], 10);
    st32(k.args[0] + 4, 20);
    st32(k.args[0] + 8, 30);
    st32(k.args[0] + 12, 40);
    g.g_eax = k.args[0];
  });
  auto& base = fake(guest_addr::ScreenItem_Draw, "ItemDraw").pops(4).returns(0x99);
  auto& list = fake(guest_addr::RewardTable_DrawList, "DrawList").pops(44).does([this](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.ecx, kT);
    EXPECT_EQ(k.args[0], kCtx);
    EXPECT_EQ(lds32(k.args[1]), 10);
    EXPECT_EQ(lds32(k.args[1] + 12), 40);
    EXPECT_EQ(ld32(k.args[2]), 0x100u);
    EXPECT_EQ(ld32(k.args[2] + 4), 0x55u);
    // The block arrives by value right after the three pointers, so its words are arguments 3
    // onward.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(k.args[3 + i], 0xB0B0B000u + i);
    // The clip is the screen's rectangle while the list draws.
    EXPECT_EQ(ld32(kCtx + 88), 10u);
    EXPECT_EQ(ld32(kCtx + 100), 40u);
    g.g_eax = 0x28000042;
  });
  fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).returns(kElement);
  auto& packed = fake(guest_addr::ColourBlock_SetPacked, "SetPacked").pops(4);
  auto& word = fake(guest_addr::ScreenObject_SetWord652, "SetWord").pops(4);
  for (uint32_t i = 0; i < 8; ++i) st32(kScreen + 296 + 4 * i, 0xB0B0B000u + i);
  EXPECT_EQ(call_this(RewardListScreen_Draw, kScreen, kCtx), 4);
  // 0x99 is the base item's result, which must outlast the calls made after it.
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(base.calls()[0].args[0], kCtx);
  EXPECT_EQ(list.calls().size(), 1u);
  ASSERT_EQ(clip_->calls().size(), 2u);
  EXPECT_EQ(clip_->calls()[0].args[0], 10u);
  EXPECT_EQ(clip_->calls()[0].args[3], 40u);
  EXPECT_EQ(clip_->calls()[1].args[0], 0u);
  EXPECT_EQ(clip_->calls()[1].args[1], 0u);
  // Only the low half of 0x00010280 reaches the clip call, while the field checked below keeps the
  // whole word.
  EXPECT_EQ(clip_->calls()[1].args[2], 0x280u);
  EXPECT_EQ(clip_->calls()[1].args[3], 0x1E0u);
  EXPECT_EQ(ld32(kCtx + 88), 1u);
  EXPECT_EQ(ld32(kCtx + 96), 0x00010280u);
  EXPECT_EQ(ld32(kElement + 348), 4u);
  EXPECT_EQ(modulate_->calls().back().ecx, kScreen + 296);
  EXPECT_EQ(packed.calls()[0].ecx, kElement + 296);
  EXPECT_EQ(packed.calls()[0].args[0], ~0x80326480u);
  EXPECT_EQ(word.calls()[0].ecx, kElement);
  // The value the list draw returned is what the panel's element receives.
  EXPECT_EQ(word.calls()[0].args[0], 0x28000042u);
  // The order matters: the base item draws before the clip is narrowed, the list draws between the
  // two clip calls, and the panel's element is changed only after the clip is restored.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rect", "ItemDraw", "SetClip", "DrawList", "SetClip", "Find",
                                                  "Modulate", "SetPacked", "SetWord"}));
}

}  // namespace reward_table_test
