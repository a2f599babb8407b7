/*
 * Runs the small trial routines on objects laid out in guest memory, with fakes in place of the
 * routines they call. Fields are written and read at literal offsets such as +388, not through the
 * routines' own constants, so a shifted constant shows up as a failure. The number a call helper
 * gives back is the count of argument bytes the routine pops, and results are then read from the
 * registers, from memory and from the log of faked calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace trial_accessors_test {

// The blocks lie 0x10000 apart, so even the highest offset used, +586 of the screen, stays inside
// its own block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x510000;
constexpr uint32_t kScreen = 0x520000;
constexpr uint32_t kRecord = 0x530000;

class TrialAccessorsTest : public GuestTest {};

TEST_F(TrialAccessorsTest, SmallAccessors) {
  // 0x41 becomes 0x61: the hold bit 0x20 is added and the bits already set survive.
  st8(kNode + 24, 0x41);
  EXPECT_EQ(call_std(GroupNode_SetHoldFlag, kNode, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kNode + 24), 0x61u);

  struct Case {
    uint32_t word, eax;
  };
  // The word counts as signed, so 0xFFFFFFFF is -1 and 0x80000000 the lowest value, and both
  // answer 0.
  for (const Case& k : {Case{1, 1}, Case{0, 0}, Case{0xFFFFFFFF, 0}, Case{0x7FFFFFFF, 1}, Case{0x80000000, 0}}) {
    st32(kObj + 196, k.word);
    EXPECT_EQ(call_this(SmallObject_IsField196Positive, kObj), 0);
    EXPECT_EQ(c.al(), k.eax);
  }

  struct Limit {
    int32_t limit, delta, result;
  };
  // 10 - 10 lands on 0 exactly, while 10 - 11 would be -1 and is held at 0.
  for (const Limit& k : {Limit{180, 20, 200}, Limit{10, -4, 6}, Limit{10, -10, 0}, Limit{10, -11, 0}}) {
    st32(kObj + 388, static_cast<uint32_t>(k.limit));
    EXPECT_EQ(call_this(TrialObject_AdjustLimit, kObj, static_cast<uint32_t>(k.delta)), 4);
    EXPECT_EQ(static_cast<int32_t>(ld32(kObj + 388)), k.result);
  }

  st32(kObj + 396, 5);
  EXPECT_EQ(call_this(TrialObject_GetField396, kObj), 0);
  EXPECT_EQ(c.g_eax, 5u);
}

TEST_F(TrialAccessorsTest, ScreenFlagAndActivation) {
  st32(guest_data::GameStateInGameScreen, kScreen);
  struct Case {
    uint32_t flags, applied;
    bool clears;
  };
  // Either condition is enough to clear the mark. 0xF7 sets each bit of the low byte except 0x8,
  // so with one applied record the mark stays.
  for (const Case& k : {Case{0x8, 0, true}, Case{0, 3, true}, Case{0, 2, false}, Case{0xF7, 1, false}}) {
    st32(guest_data::GameStateFlags, k.flags);
    st32(kObj + 424, k.applied);
    // Set again for each case, or a clear from the case before would carry over.
    st8(kScreen + 586, 1);
    EXPECT_EQ(call_this(SmallObject_ClearFlagOnGlobalObject, kObj), 0);
    EXPECT_EQ(ld8(kScreen + 586), k.clears ? 0u : 1u);
  }

  auto& select = fake(guest_addr::ScreenGroup_SelectElement, "Select").pops(4);
  auto& activate = fake(guest_addr::SmallObject_Activate23d90, "Activate");
  EXPECT_EQ(call_this(TrialObject_ActivateWithScreen, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Select", "Activate"}));
  EXPECT_EQ(select.call(0).ecx, kScreen);
  EXPECT_EQ(select.call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(activate.call(0).ecx, kObj);
  // The routine jumps instead of calling, so the activation sees the test's own return address on
  // the stack.
  EXPECT_EQ(activate.call(0).ret, kTestReturn);  // continues in the base activation
}

TEST_F(TrialAccessorsTest, LinkRecordCarriesTheProgressValue) {
  // The faked fill returns the record's address in EAX; the routine must write +36 there and hand
  // the same address back.
  auto& fill = fake(guest_addr::Update43cd6c, "Fill").pops(8).returns(kRecord);
  st32(kObj + 396, 4);
  EXPECT_EQ(call_this(SmallObject_LinkRecordTo396, kObj, 0x1111u, 0x2222u), 8);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(fill.call(0).ecx, kObj);
  EXPECT_EQ(fill.call(0).args[0], 0x1111u);
  EXPECT_EQ(fill.call(0).args[1], 0x2222u);
  EXPECT_EQ(ld32(kRecord + 36), 4u);
}

TEST_F(TrialAccessorsTest, ResetLinkForgetsAndRegistersTheKey) {
  auto& add = fake(guest_addr::KeyedWordTable_Add, "Add").pops(4);
  // A filler that is neither 0 nor -1 shows which words the routine really wrote.
  for (uint32_t off = 296; off < 428; off += 4) st32(kObj + off, 0x5555);
  // 0x101 with the link bit 0x10 gives 0x111.
  st32(kObj + 148, 0x101);
  st32(kObj + 220, 0x010000D3);
  EXPECT_EQ(call_this(SmallObject_ResetLink, kObj), 0);
  EXPECT_EQ(add.call(0).ecx, guest_data::BestValueTable);
  EXPECT_EQ(add.call(0).args[0], 0x010000D3u);
  for (uint32_t off : {408u, 412u, 416u}) EXPECT_EQ(ld32(kObj + off), 0xFFFFFFFFu) << off;
  for (uint32_t off : {304u, 320u, 324u, 420u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ldf32(kObj + 404), -1.0f);
  EXPECT_EQ(ld32(kObj + 148), 0x111u);
  EXPECT_EQ(ld32(kObj + 328), 0x5555u);  // the stage count stays
}

TEST_F(TrialAccessorsTest, KeyFlagGroupsFollowTheTables) {
  auto& set = fake(guest_addr::SetProgressFlag, "Set").pops(4);
  // Five case bodies inside the routine, in order, and entry 4 outside it.
  constexpr uint32_t kBodies[] = {0x61140, 0x61180, 0x611D0, 0x61210, 0x61230};
  // The table is out of address order on purpose: the group follows the target's rank by address,
  // not the entry number. Key 0x01000092 has index 0 and case byte 1, which leads to 0x61140, the
  // lowest body, so group a.
  put_words(guest_data::TrialObject_SetKeyProgressFlags_JumpTable, {kBodies[2], kBodies[0], kBodies[4], kBodies[1], kBodies[3]});
  // Entry 2 leads to the last body, which has no flag group, so the keys not overridden below set
  // nothing.
  for (uint32_t i = 0; i < 70; ++i) st8(guest_data::TrialObject_SetKeyProgressFlags_CaseIndex + i, 2);
  st8(guest_data::TrialObject_SetKeyProgressFlags_CaseIndex + 0, 1);   // body 0: group a
  st8(guest_data::TrialObject_SetKeyProgressFlags_CaseIndex + 1, 3);   // body 1: group b
  st8(guest_data::TrialObject_SetKeyProgressFlags_CaseIndex + 2, 0);   // body 2: group c
  st8(guest_data::TrialObject_SetKeyProgressFlags_CaseIndex + 69, 4);  // body 3: group d
  struct Case {
    uint32_t key;
    std::vector<uint32_t> flags;
  };
  // 0x010000D7 is index 69, the last one accepted, and 0x010000D8 is 70. 0x01000091 wraps to
  // 0xFFFFFFFF as unsigned and fails the same range check.
  for (const Case& k :
       {Case{0x01000092, {0x44000070, 0x44000065, 0x44000066, 0x44000067, 0x44000068, 0x44000072}},
        Case{0x01000093, {0x44000126, 0x44000127, 0x44000128, 0x44000129, 0x4400012A, 0x4400012B, 0x44000199}},
        Case{0x01000094, {0x44000121, 0x44000122, 0x44000123, 0x44000124, 0x44000125}},
        Case{0x010000D7, {0x4400012C}}, Case{0x01000095, {}}, Case{0x010000D8, {}}, Case{0x01000091, {}}}) {
    clear_calls();
    EXPECT_EQ(call_this(TrialObject_SetKeyProgressFlags, kObj, k.key), 4);
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < set.count(); ++i) {
      EXPECT_EQ(set.call(i).ecx, guest_data::ProgressFlags);
      seen.push_back(set.call(i).args[0]);
    }
    EXPECT_EQ(seen, k.flags) << std::hex << k.key;
  }
}

}  // namespace trial_accessors_test
