/*
 * Drives the object's update against hand-built guest memory and fakes for the routines it calls,
 * then checks the order of the calls, the answer in EAX and the fields left behind. The fixture
 * lays out an object, its scene object, a target at a known position and small dispatch tables.
 * Each update writes the animation and event, clears the call log and returns the calls made, so a
 * test can state its expected path as a list of names.
 */
#include "title/game/gameplay_helpers/path_animated.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_angle_maths.h"

namespace update_by_animation_test {

using L = std::vector<std::string>;
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTargetObj = 0x520000;
constexpr uint32_t kTargetScene = 0x530000;
constexpr uint32_t kSlotFns = 0x7E0000;
constexpr uint32_t kStray = 0x7F8000;  // a table word naming no body

class UpdateByAnimationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // A nonzero attachment head takes an update past the missing-item exit; one test clears it to
    // reach that exit.
    st32(kScene + 316, 0x540004);
    st32(kTargetObj + 4, kTargetScene);
    put_floats(kTargetScene + 200, {1, 2, 3, 4});
    // The fakes pop their own stack arguments: this one takes two words, hence 8.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kTargetObj);
    fake(guest_addr::GameObjectP_EnterState2, "enter");
    fake(guest_addr::GameObject_ApplyCameraAxes, "axes").pops(4);
    // A zero answer sends the tail through slot 77, which is why that slot is in the expected
    // lists.
    fake(guest_addr::CountdownTimer_TickRunning, "running").returns(0);
    fake(guest_addr::ArcThrower_ResetToIdle, "restart");
    fake(guest_addr::SceneObject_BroadcastSlot19, "broadcast").pops(8);
    for (uint32_t n : {40u, 77u, 137u, 155u, 156u, 157u, 161u, 162u}) slot(n).pops(n == 77 || n == 156 || n == 161 || n == 162 ? 4 : 0);
    // Table A: anim 0x0900003C -> A4, 0x0900003D -> A5, 0x0900003E -> N, 0x0900003F -> a stray word.
    put_words(guest_data::PathAnimatedObject_UpdateByAnimation_CaseIndexA, {0x03020100u});
    // The index word is little-endian, so its bytes lie in memory as 0, 1, 2, 3: animation
    // 0x0900003E has offset 2, reads byte 2 and takes the third address.
    put_words(guest_data::PathAnimatedObject_UpdateByAnimation_JumpTableA,
              {guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15988B,
               guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159897,
               guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15985A, kStray});
    // Table B: anim 0x09000002 -> B1, 0x09000003 -> B5.
    put_words(guest_data::PathAnimatedObject_UpdateByAnimation_CaseIndexB, {0x0100u});
    put_words(guest_data::PathAnimatedObject_UpdateByAnimation_JumpTableB,
              {guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15943D,
               guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159650});
  }
  // Gives vtable word n an address of its own, so each slot is logged under its number: for slot
  // 156 the word at 0x501270 holds 0x7E09C0.
  FakeGuestFunction& slot(uint32_t n) {
    st32(kVtable + 4 * n, kSlotFns + 16 * n);
    return fake(kSlotFns + 16 * n, "slot" + std::to_string(n));
  }
  L update(uint32_t anim, uint32_t event = 0) {
    st32(kSelf + 964, anim);
    st32(kSelf + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(PathAnimatedObject_UpdateByAnimation, kSelf), 0);
    return call_log();
  }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(UpdateByAnimationTest, NoTargetChangesNothing) {
  find_->returns(0);
  st32(guest_data::ActiveCharacter, 0);
  // 9 is neither 2 nor -1, so this answer can only come from the stored field.
  st32(kSelf + 944, 9);
  EXPECT_EQ(update(0x0900003B), (L{"find"}));
  EXPECT_EQ(c.g_eax, 9u);
  EXPECT_EQ(ld32(kSelf + 1504), 0u);
}

TEST_F(UpdateByAnimationTest, MissingModelItemAnswersMinusOne) {
  st32(kScene + 316, 0);
  EXPECT_EQ(update(0x0900003B), (L{"find", "enter"}));
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1504), kTargetObj);
  EXPECT_EQ(ld32(kSelf + 944), 2u);
}

TEST_F(UpdateByAnimationTest, AnimationsPickTheirBodiesThenTheTail) {
  const L tail = {"running", "slot77", "slot40"};
  struct Case {
    uint32_t anim, event;
    L body;
  };
  // The rows cover both tables, the animation handled ahead of them, and three that fall below,
  // between and above their ranges.
  const Case cases[] = {
      {0x0900003B, 0, {"slot156"}},
      {0x0900003C, 0, {"slot157"}},
      {0x0900003D, 0, {"slot162"}},
      {0x0900003E, 0x1600001A, {"broadcast", "slot155"}},
      {0x0900003E, 0, {"slot155"}},
      {0x09000002, 0, {"restart"}},  // B1 without a target leg
      {0x09000003, 0, {"slot161"}},
      {0x09000030, 0, {"restart"}},  // between the tables
      {0x09000001, 0, {"restart"}},
      {0x0900011A, 0, {"restart"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.anim);
    L want = {"find", "enter", "axes"};
    want.insert(want.end(), k.body.begin(), k.body.end());
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(update(k.anim, k.event), want);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 588), 0u);
  }
}

TEST_F(UpdateByAnimationTest, BodiesGetTheTargetPosition) {
  // The float at +8 is the third component of the position (1, 2, 3, 4) that SetUp gives the
  // target's scene object.
  auto& s156 = slot(156).pops(4).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[0] + 8), 3.0f);
  });
  update(0x0900003B);
  // Guards against a callback that did not run, which would leave its inner check unmade.
  EXPECT_EQ(s156.calls().size(), 1u);
  // Any nonzero word does here, as this body only compares it with zero.
  st32(kSelf + 736, kSelf + 740);
  EXPECT_EQ(update(0x09000002), (L{"find", "enter", "axes", "slot137", "running", "slot77", "slot40"}));
}

TEST_F(UpdateByAnimationTest, OutsideItsAreaTheObjectKeepsItsTargetLeg) {
  // Table B: anim 0x09000004 -> B4. Its area test answers in AL alone.
  put_words(guest_data::PathAnimatedObject_UpdateByAnimation_CaseIndexB, {0x020100u});
  // 0x09000004 - 0x09000002 = 2 reads index byte 2, and word 2 lies 8 bytes into the table.
  st32(guest_data::PathAnimatedObject_UpdateByAnimation_JumpTableB + 8,
       guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159506);
  slot(181).pops(8).returns(0);
  // A zero answer lets the body go on to compare the object's setup value; that value is not above
  // the minimum here, so slot 148 is absent from the second list.
  auto& s177 = slot(177).pops(8).returns(0);
  fake(guest_addr::CountdownTimer_Update, "timer").returns(1);
  auto& area = fake(guest_addr::GameObject_TestPositionInArea, "area").pops(16).returns(0);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "delta").pops(4);
  EXPECT_EQ(update(0x09000004), (L{"find", "enter", "axes", "slot181", "timer", "area", "delta", "running",
                                   "slot77", "slot40"}));
  EXPECT_EQ(area.call(0).ecx, kSelf);
  EXPECT_EQ(s177.calls().size(), 0u);
  // Inside the area the leg is tried.
  area.returns(1);
  EXPECT_EQ(update(0x09000004), (L{"find", "enter", "axes", "slot181", "timer", "area", "slot177", "delta",
                                   "running", "slot77", "slot40"}));
}

TEST_F(UpdateByAnimationTest, AStrayTableWordIsEnteredAtItsAddress) {
  auto& stray = fake(kStray, "stray").returns(2);
  // The returned list is dropped, because only the entry at the stray address is checked.
  update(0x0900003F);
  EXPECT_EQ(stray.calls().size(), 1u);  // entered with the registers as the switch left them
}

}  // namespace update_by_animation_test
