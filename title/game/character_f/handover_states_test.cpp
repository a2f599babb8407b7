/*
 * Drives the two state handlers against a character, vtable and scene laid out by hand in guest
 * memory, with each engine call replaced by a named fake. A test writes the fields a handler
 * reads, calls it with an event number (0 frame, 1 enter, 2 leave), then compares the ordered call
 * log, the recorded arguments and the floats left in memory. The shared fakes are installed first,
 * and a test then fakes an address again when it needs another answer or a handle on the recorded
 * calls. Tables of cases cover the branch order, and the log shows which checks were never
 * reached.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_world_entities_2.h"

namespace handover_states_test {

// The blocks are spaced so they cannot overlap: the highest character field used ends at offset
// 2308, well below the vtable at 0x2000.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kFn = 0x600000;

using Log = std::vector<std::string>;

class CharacterFHandoverTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // Slots are four bytes wide, so slot 133 sits at byte 532.
    st32(kVtable + 4 * 133, kFn);
    st32(kChar + 4, kScene);
    // These title-data values are exact binary fractions, which lets the tests compare eased
    // floats for equality without a tolerance.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_3090D0, 2.0f);
    stf32(guest_data::PortalFadeScale, 0.5f);
  }
  // Slot 133 answers by its argument.
  void slot133(uint32_t at0, uint32_t at1) {
    // One answer serves argument 0 and the other any different argument, so a case can close the
    // windows and still allow the hand-over exit.
    fake(kFn, "Slot133").pops(4).does([at0, at1](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? at0 : at1;
    });
  }
  // Gives every handler call except slot 133 and the two shortcut queries a default answer. Call
  // it before any fake that is meant to replace one of these. The pops values are the argument
  // bytes each callee removes, four per argument.
  void fake_common(uint32_t stick, uint32_t common, uint32_t motion) {
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(motion);
    fake(guest_addr::Character_TakeDelayedStickSample, "Stick").returns(stick);
    fake(guest_addr::CharacterF_CheckCommonTransitions, "Common").pops(4).returns(common);
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    fake(guest_addr::CharacterF_ActivateCursorEntry, "Cursor");
    fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8").pops(4).returns(0);
    fake(guest_addr::Character_SetFloat1840KeepMin1836, "Keep").pops(8).returns_st0(0.0);
  }
};

TEST_F(CharacterFHandoverTest, EnterRestartsTheAnimationOrTakesTheShortcut) {
  // The first row stops at slot 133. The next three take the shortcut with its three animations,
  // and the last three each break one condition: clearance exactly 0.5, an unlisted animation, or
  // another history state. A wrong history also means the clearance is never asked for.
  struct Case { uint32_t slot1, history; float clearance; uint32_t anim; Log log; };
  const Case cases[] = {
      {1, 44, 1.0f, 0x0900007Cu, {"Slot133"}},
      {0, 44, 1.0f, 0x0900007Cu, {"Slot133", "History", "Clearance", "SetState"}},
      {0, 44, 1.0f, 0x09000118u, {"Slot133", "History", "Clearance", "SetState"}},
      {0, 44, 1.0f, 0x09000120u, {"Slot133", "History", "Clearance", "SetState"}},
      {0, 44, 0.5f, 0x0900007Cu, {"Slot133", "History", "Clearance", "Restart"}},
      {0, 44, 1.0f, 0x09000121u, {"Slot133", "History", "Clearance", "Restart"}},
      {0, 43, 1.0f, 0x0900007Cu, {"Slot133", "History", "Restart"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_common(0, 0, 1);
    slot133(0, k.slot1);
    fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(k.history);
    fake(guest_addr::Character_GetMinWeightAboveLimit, "Clearance").returns_st0(k.clearance);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    st32(kScene + 376, k.anim);
    // Nonzero momentum makes the clearing visible on the shortcut path and proves it untouched on
    // the others.
    put_floats(kChar + 2292, {1, 2, 3, 4});
    // The returned 8 is the stack bytes popped, two arguments of four bytes.
    EXPECT_EQ(call_this(CharacterF_HandoverStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), k.log) << k.history << " " << k.clearance << " " << k.anim;
    if (!set.calls().empty()) {
      EXPECT_EQ(set.calls()[0].args[0], 101u);
      EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 0}));
    } else {
      EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{1, 2, 3, 4}));
    }
    if (!restart.calls().empty()) {
      EXPECT_EQ(restart.calls()[0].args[0], 0x09000028u);
    }
  }
}

TEST_F(CharacterFHandoverTest, FrameWindowsAndTheHandOverEvent) {
  // slot0 and slot1 are the slot 133 answers for arguments 0 and 1. In seen, 0x4 opens the motion
  // window and 0x8 the input window; in events, 0x1 is the hand-over event. A state of 0 means no
  // state change is expected.
  struct Case { uint32_t slot0, slot1, seen, events, stick, common, motion; Log log; uint32_t state; };
  const Case cases[] = {
      // Motion window with the condition failing: state 5.
      {0, 0, 0x4, 0x1, 0, 0, 0, {"ModelFlag", "Slot133", "Motion", "SetState"}, 5},
      // Input window, nothing doing: four actions consumed, then the hand-over event leads to 46.
      {0, 0, 0xC, 0x1, 0, 0, 1,
       {"ModelFlag", "Slot133", "Motion", "Stick", "Common", "Consume", "Consume", "Consume", "Consume", "Slot133",
        "Stick", "Common", "SetState"},
       46},
      {0, 0, 0x8, 0x0, 1, 0, 1, {"ModelFlag", "Slot133", "Stick", "SetState"}, 1},
      {0, 0, 0x8, 0x1, 0, 1, 1, {"ModelFlag", "Slot133", "Stick", "Common"}, 0},
      // Slot 133 true at 0: the windows are skipped but the event still leads to 46.
      {1, 0, 0xC, 0x1, 0, 0, 0, {"ModelFlag", "Slot133", "Slot133", "Stick", "Common", "SetState"}, 46},
      {1, 1, 0xC, 0x1, 0, 0, 0, {"ModelFlag", "Slot133", "Slot133"}, 0},
      {0, 0, 0x0, 0x0, 0, 0, 1, {"ModelFlag", "Slot133"}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_common(k.stick, k.common, k.motion);
    slot133(k.slot0, k.slot1);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    st32(kChar + 1964, k.seen);
    st32(kChar + 1960, k.events);
    EXPECT_EQ(call_this(CharacterF_HandoverStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), k.log) << k.seen << " " << k.events;
    // Checked for every case, since the value is written whichever way the frame goes.
    EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
    if (k.state != 0) {
      ASSERT_EQ(set.calls().size(), 1u);
      EXPECT_EQ(set.calls()[0].args[0], k.state);
    } else {
      EXPECT_TRUE(set.calls().empty());
    }
    // Checks the order of the consumed actions, 0, 3, 4, 1. The log comparison above already fixes
    // how many there must be, so the size test only guards the indexing.
    if (consume.calls().size() == 4) {
      EXPECT_EQ(consume.calls()[0].args[0], 0u);
      EXPECT_EQ(consume.calls()[1].args[0], 3u);
      EXPECT_EQ(consume.calls()[2].args[0], 4u);
      EXPECT_EQ(consume.calls()[3].args[0], 1u);
    }
  }
}

TEST_F(CharacterFHandoverTest, ScaleRelaxEnterAndLeave) {
  fake_common(0, 0, 1);
  auto& request = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  call_this(CharacterF_ScaleRelaxStateHandler, kChar, 1u, 0u);
  EXPECT_EQ(request.calls()[0].args[0], 0x09000124u);
  // The character stores its factors in the order y, x, z, while the scene stores x, y, z.
  EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(flag.calls()[0].args[0], 0u);
  EXPECT_EQ(flag.calls()[0].args[1], 0u);
  // Scale, valid byte and factors all start away from the expected result. The factors 7, 8, 9
  // show that leaving writes 1.0 and does not copy them.
  put_floats(kScene + 232, {3, 4, 5});
  st8(kScene + 126, 1);
  put_floats(kChar + 1744, {7, 8, 9});
  call_this(CharacterF_ScaleRelaxStateHandler, kChar, 2u, 0u);
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(flag.calls()[1].args[0], 1u);
}

TEST_F(CharacterFHandoverTest, ScaleRelaxFrame) {
  // Outside the window: y towards 0.25, x and z towards 2.0, gain 0.5.
  fake_common(0, 0, 1);
  auto& keep = fake(guest_addr::Character_SetFloat1840KeepMin1836, "Keep").pops(8).returns_st0(0.0);
  fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8").pops(4).returns(1);
  // In y, x, z order: 1 + 0.5 x (0.25 - 1) = 0.625, 1 + 0.5 x (2 - 1) = 1.5, and 3 + 0.5 x (2 - 3)
  // = 2.5. The last shows that a factor above its target eases down.
  put_floats(kChar + 1744, {1.0f, 1.0f, 3.0f});
  call_this(CharacterF_ScaleRelaxStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{0.625f, 1.5f, 2.5f}));
  // The same three values with the first two swapped, because the scene keeps x before y.
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{1.5f, 0.625f, 2.5f}));
  EXPECT_EQ(keep.calls()[0].args[0], bits(0.1f));
  EXPECT_EQ(keep.calls()[0].args[1], 1u);
  // Inside the window: all towards 1.0.
  st32(kChar + 1964, 8);
  slot133(0, 0);
  call_this(CharacterF_ScaleRelaxStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{0.8125f, 1.25f, 1.75f}));
  // Slot 133 true in the window: the take-over animation, the factors applied again unchanged.
  clear_calls();
  slot133(1, 1);
  // Zeroing the scene scale proves that the handler writes it again even though the factors did
  // not move.
  put_floats(kScene + 232, {0, 0, 0});
  call_this(CharacterF_ScaleRelaxStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(call_log(), (Log{"Return", "Motion", "Slot133", "Request", "Cursor"}));
  EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{0.8125f, 1.25f, 1.75f}));
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{1.25f, 0.8125f, 1.75f}));
}

TEST_F(CharacterFHandoverTest, ScaleRelaxExits) {
  struct Case { uint32_t returned, motion, events; Log log; uint32_t state; };
  // The hand-over event is set in every row, so the first two show that returning to default and a
  // failed motion condition both win over it.
  const Case cases[] = {
      {1, 1, 1, {"Return"}, 0},
      {0, 0, 1, {"Return", "Motion", "SetState"}, 5},
      {0, 1, 1, {"Return", "Motion", "SetState"}, 1},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_common(0, 0, k.motion);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(k.returned);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    st32(kChar + 1960, k.events);
    // The scale of 3 must survive, as a frame that exits does not apply the factors.
    put_floats(kScene + 232, {3, 3, 3});
    call_this(CharacterF_ScaleRelaxStateHandler, kChar, 0u, 0u);
    EXPECT_EQ(call_log(), k.log);
    if (k.state != 0) {
      EXPECT_EQ(set.calls()[0].args[0], k.state);
    }
    EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{3, 3, 3}));
  }
}

}  // namespace handover_states_test
