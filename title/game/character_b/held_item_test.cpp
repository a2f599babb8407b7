/*
 * Runs the held-item state handler in simulated guest memory through entering, easing, bringing
 * the item out, releasing and leaving. The fixture supplies the scene, one model item, the pad
 * data and the easing constants, and fakes the calls common to the per-frame paths. A test chooses
 * the handler's phase by writing the scene's animation id and the event bits, then checks the item
 * shown, the flags and the animation or state requested. Memory persists between calls within a
 * test, so the order of the frames matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace held_item_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kShowFn = 0x600000;
constexpr uint32_t kPads = 0x530000;

// c1 0.5, c2 0.25, c3 0.1, c4 -0.05, c0 0; the active port 1.
class HeldItemTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The scene points 4 bytes into the item, at its list node; the handler must arrive back at
    // kItem.
    st32(kScene + 316, kItem + 4);
    put_object(kItem, kItemVtable);
    // Slot 6 is the virtual call that shows an item, so the Show fake sees every swap.
    st32(kItemVtable + 4 * 6, kShowFn);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 1);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_2FABC0, 0.1f);
    stf32(guest_data::Float_3090C0, -0.05f);
    stf32(guest_data::FloatZero, 0.0f);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    // By default no return is pending, which lets frames reach the animation logic.
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
  }
  // Stick records are 64 bytes apart and the x value of port 0 is at 132, so port 1 is read at
  // 196.
  void stick(float x) { stf32(kPads + 132 + 64 * 1, x); }
  // Runs the handler once with code 0. Event bit 0 tells it that the current animation has ended.
  uint32_t frame(uint32_t anim, uint32_t events, uint32_t param = 0) {
    st32(kScene + 376, anim);
    st32(kChar + 1960, events);
    return call_this(CharacterB_Action3HeldItemState, kChar, 0u, param);
  }
};

TEST_F(HeldItemTest, EnterStartsTheAnimation) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  // A stale value that entering the state must reset to zero.
  stf32(kChar + 1744, 3.0f);
  EXPECT_EQ(call_this(CharacterB_Action3HeldItemState, kChar, 1u, 0u), 8);
  EXPECT_EQ(req.calls()[0].args[0], 0x090000DCu);
  EXPECT_EQ(consume.calls()[0].args[0], 3u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
}

TEST_F(HeldItemTest, ValueEasesWithALimitedStep) {
  struct Case { float x, start, want; };
  const Case cases[] = {
      {0.0f, 0.4f, 0.425f},   // target 0.5: step 0.025
      {1.0f, 0.0f, 0.1f},     // target 1: step 0.25 -> c3
      {-1.0f, 0.5f, 0.45f},   // target 0: step -0.125 -> c4
  };
  // The animation id used below is neither start nor end, so the handler asks whether the action
  // is held. Answering yes keeps it from starting the release.
  fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(1);  // the item stays out
  for (const Case& k : cases) {
    stick(k.x);
    // Each case sets its own start value, because the handler stores its result in the same field.
    stf32(kChar + 1744, k.start);
    frame(0x09000001, 0);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), k.want) << k.x;
  }
}

TEST_F(HeldItemTest, StartEndBringsTheItemOut) {
  auto& show = fake(kShowFn, "Show").pops(8);
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& value = fake(guest_addr::GameObject_SetModelEntryValue, "Value").pops(8);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  // While the start animation is still running nothing may be shown; the next call is identical
  // except for the end bit.
  frame(0x090000DC, 0);
  EXPECT_TRUE(show.calls().empty());
  frame(0x090000DC, 1);
  EXPECT_EQ(show.calls()[0].ecx, kItem);
  EXPECT_EQ(show.calls()[0].args[0], 0x777u);
  EXPECT_EQ(show.calls()[0].args[1], 0x0300003Du);
  EXPECT_EQ(req.calls()[0].args[0], 0x090000D8u);
  // One flag is set in each of two words: 0x100 at +1356 and 0x10 at +1360. Both words started at
  // zero.
  EXPECT_EQ(ld32(kChar + 1356), 0x100u);
  EXPECT_EQ(ld32(kChar + 1360), 0x10u);
  EXPECT_EQ(value.calls()[0].args[0], kChar + 1744);
  EXPECT_EQ(value.calls()[0].args[1], 0u);
  EXPECT_EQ(flag.calls()[0].args[0], 0x4400017Au);
}

TEST_F(HeldItemTest, ReleaseAndEnd) {
  auto& show = fake(kShowFn, "Show").pops(8);
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(1);
  // Bit 0 is set beside the item flag in both words to show that releasing clears the item flags
  // and nothing else.
  st32(kChar + 1356, 0x101);
  st32(kChar + 1360, 0x11);
  frame(0x090000D8, 0);
  // With the action still held, the hold frame leaves the item alone. The fake is then replaced to
  // answer no, which triggers the release.
  EXPECT_TRUE(show.calls().empty());
  fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0);
  frame(0x090000D8, 0);
  EXPECT_EQ(show.calls()[0].args[1], 0x03000002u);
  EXPECT_EQ(req.calls()[0].args[0], 0x090000DDu);
  EXPECT_EQ(ld32(kChar + 1356), 0x1u);
  EXPECT_EQ(ld32(kChar + 1360), 0x1u);
  // Parameter 0x8001 leads to state 92 and 0 to state 1. The speed at +1712 is preset each time,
  // since the handler zeroes it in both cases.
  for (uint32_t param : {0u, 0x8001u}) {
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    stf32(kChar + 1712, 0.5f);
    frame(0x090000DD, 1, param);
    EXPECT_EQ(set.calls()[0].args[0], param == 0x8001u ? 92u : 1u);
    EXPECT_EQ(ld32(kChar + 1712), 0u);
  }
}

TEST_F(HeldItemTest, LeaveAndPendingReturnPutTheItemBack) {
  auto& show = fake(kShowFn, "Show").pops(8);
  st32(kScene + 376, 0x090000D8);
  st32(kChar + 1356, 0x100);
  // State 34 as the next state leaves the item out, so neither the item nor the flag changes.
  // State 1 then restores both.
  st32(kChar + 2036, 34);
  EXPECT_EQ(call_this(CharacterB_Action3HeldItemState, kChar, 2u, 0u), 8);
  EXPECT_TRUE(show.calls().empty());
  EXPECT_EQ(ld32(kChar + 1356), 0x100u);
  st32(kChar + 2036, 1);
  EXPECT_EQ(call_this(CharacterB_Action3HeldItemState, kChar, 2u, 0u), 8);
  EXPECT_EQ(show.calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0u);
  st32(kChar + 1356, 0x100);
  fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(1);
  // The start animation has ended, which would normally bring the held item out, but the pending
  // return wins and the default item is shown instead.
  frame(0x090000DC, 1);
  EXPECT_EQ(show.calls().size(), 2u);
  EXPECT_EQ(show.calls()[1].args[1], 0x03000002u);
  EXPECT_EQ(ld32(kChar + 1356), 0u);
}

}  // namespace held_item_test
