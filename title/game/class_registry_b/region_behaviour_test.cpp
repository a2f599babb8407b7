/*
 * Drives the region creature's behaviour methods on an object built in guest memory and checks the
 * fields, registers and outgoing calls they leave behind. SetUp builds the object, its scene
 * pointer and its virtual slots; a test then plants fields and constants, installs fakes for
 * routines the method calls, runs it through call_this and reads memory back. The number call_this
 * returns is the count of argument bytes the method popped; the method's own answer is in eax, al
 * or on the x87 stack. Several tests repeat an input under two x87 control words, because the
 * rounding of intermediate steps must be kept.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace region_behaviour_test {

// The blocks lie 0x10000 apart, so creature fields past +1500 cannot run into the scene, the table
// or the region.
constexpr uint32_t kCreature = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kRegion = 0x530000;

// Holds one creature whose virtual slots lead to addresses that can be faked. The two animation
// calls are faked for the whole fixture, and bind_ and request_ keep those fakes so that a test
// can read the recorded arguments.
class RegionBehaviourTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kCreature, kVtable);
    // The word at +4 is the scene object. The tests keep the position at scene +200 and the yaw at
    // scene +220.
    st32(kCreature + 4, kScene);
    // Gives these slots distinct addresses, so fake(slot_addr(n)) catches only calls through slot
    // n. Slot 57, for example, is the word at table +228 and leads to 0x600390. A method that
    // starts to call another slot needs its number added here.
    for (uint32_t slot : {52u, 56u, 57u, 86u, 128u, 149u, 151u, 169u, 176u, 177u, 183u}) st32(kVtable + 4 * slot, slot_addr(slot));
    // The pops value has to match the argument bytes the callee removes, here two words, or the
    // guest stack is off after the call.
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    // The fake also stores the requested id at +964, the current animation. The later expectations
    // on that field, such as 0x09000028 in HitReactions, rest on this write.
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx + 964, k.args[0]);
    });
  }
  static uint32_t slot_addr(uint32_t slot) { return 0x600000 + 0x10 * slot; }
  // A chase step on the chase event with the target mode and the reach test set; the model offset,
  // the local move and the home test answer as in any frame.
  void chase_frame() {
    // Bit 0x10 is the target mode. Without it the step takes the way home that
    // ChaseStepGoesHomeWithoutTargetMode checks.
    st16(kCreature + 560, 0x10);
    st32(kCreature + 588, 0x16000008);
    st8(kCreature + 952, 0x20);
    fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8);
    fake(guest_addr::GameObject_MoveLocal, "Move").pops(4);
    fake(guest_addr::GameObjectP_TestHomePoint, "Home").returns(1);
  }
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
};

// Random_Float answers on the x87 stack; the scaled draw is rounded only where it is stored. With
// 53-bit precision a 31-bit draw rounded to a float first ends one unit off (values worked out in
// exact arithmetic); at 24 bits the draw itself is already a float.
TEST_F(RegionBehaviourTest, RandomDrawsAreScaledUnrounded) {
  // A row exercises one method: a non-zero pause picks PauseOnEvent17, and a zero pause picks
  // PlayAnimation02 and the speed column.
  struct Case {
    uint16_t cw;
    double draw;
    uint32_t pause;  // x 1.5 at +1220 and +1224
    uint32_t speed;  // x 10 at +1452
  };
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  stf32(guest_data::FloatTen, 10.0f);
  st32(guest_data::GameClock, 0x41200000u);
  fake(slot_addr(176), "Slot176").pops(8);
  fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  // In the first row 0x1.42c6c6dp-1 x 1.5 is 0x1.e42a2a38p-1, stored as 0x3F721515. Were the draw
  // rounded to a float first, it would lose its last digit, and the product 0x1.e42a29p-1 would be
  // a tie that goes to the even 0x3F721514.
  for (const Case& k : std::vector<Case>{
           {0x037F, 0x1.42c6c6dp-1, 0x3F721515u, 0},
           {0x007F, 0x1.42c6c6p-1, 0x3F721514u, 0},
           {0x037F, 0x1.06bdf448p-1, 0, 0x40A436B9u},
           {0x007F, 0x1.06bdf4p-1, 0, 0x40A436B8u},
       }) {
    c.g_fpu_cw = k.cw;
    fake(guest_addr::Random_Float, "Random").returns_st0(k.draw);
    if (k.pause != 0) {
      st32(kCreature + 588, 0x16000017u);
      EXPECT_EQ(call_this(RegionCreature_PauseOnEvent17, kCreature, 0u), 4);
      // The pause length and the remaining time of its timer get the same bits, and the timer's
      // second word takes the game clock planted above.
      EXPECT_EQ(ld32(kCreature + 1220), k.pause) << std::hex << k.cw;
      EXPECT_EQ(ld32(kCreature + 1224), k.pause) << std::hex << k.cw;
      EXPECT_EQ(ld32(kCreature + 1228), 0x41200000u);
    } else {
      call_this(RegionCreature_PlayAnimation02, kCreature, 0.0f);
      EXPECT_EQ(ld32(kCreature + 1452), k.speed) << std::hex << k.cw;
    }
  }
}

TEST_F(RegionBehaviourTest, AnimationStartsBindTheModelParameter) {
  call_this(RegionCreature_PlayAnimation1BC, kCreature);
  EXPECT_EQ(request_->call(0).args[0], 0x090001BCu);
  EXPECT_EQ(ldf32(kCreature + 1452), 1.0f);
  // The model is handed the address of the parameter at +1452, not its value.
  EXPECT_EQ(bind_->call(0).args[0], kCreature + 1452);
  EXPECT_EQ(bind_->call(0).args[1], 0u);
  // A zero value draws a random speed; any other is kept as it is.
  stf32(guest_data::FloatTen, 10.0f);
  // The draw of 0.25 times the planted 10.0 gives the 2.5 expected below.
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  // Starting from 0xFF shows which flag bits survive: the method clears 0x86 in +1347, leaving
  // 0x79, and bit 4 in +1348, leaving 0xEF.
  st8(kCreature + 1347, 0xFF);
  st8(kCreature + 1348, 0xFF);
  EXPECT_EQ(call_this(RegionCreature_PlayAnimation02, kCreature, 0.0f), 4);
  EXPECT_EQ(ldf32(kCreature + 1452), 2.5f);
  EXPECT_EQ(ld32(kCreature + 968), 4u);
  EXPECT_EQ(ld8(kCreature + 1347), 0x79u);
  EXPECT_EQ(ld8(kCreature + 1348), 0xEFu);
  call_this(RegionCreature_PlayAnimation02, kCreature, 7.0f);
  EXPECT_EQ(ldf32(kCreature + 1452), 7.0f);
  // Restart: 0.6 with bit 4 of +1348, else 10.0 and eight repeats.
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  st8(kCreature + 1348, 0x10);
  st32(kCreature + 968, 1);
  call_this(RegionCreature_RestartAnimation2A, kCreature);
  EXPECT_EQ(ld32(kCreature + 1452), 0x3F19999Au);
  EXPECT_EQ(ld32(kCreature + 968), 1u);
  // Nothing is planted between the two calls. The first one used up bit 4 of +1348, so this one
  // has to take the other branch.
  call_this(RegionCreature_RestartAnimation2A, kCreature);
  EXPECT_EQ(ldf32(kCreature + 1452), 10.0f);
  EXPECT_EQ(ld32(kCreature + 968), 8u);
  EXPECT_EQ(restart.call(0).args[0], 0x0900002Au);
}

TEST_F(RegionBehaviourTest, EventReceptionDrawsIdleSpeeds) {
  constexpr uint32_t kEvent = 0x540000;
  st32(kEvent + 12, 0x16000001);
  // The scale is 2^-30, which turns a 31-bit draw into a speed from 0 up to just under 2.
  stf32(guest_data::RandomFloatScale, 1.0f / 1073741824.0f);
  st32(guest_data::RandomSeed, 0);
  st32(kCreature + 968, 0);
  EXPECT_EQ(call_this(RegionCreature_ReceiveAnimationEvent, kCreature, kEvent, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  // The two generator states are worked out here independently of the method. From seed 0 the
  // first state is the increment itself, and its upper 31 bits give a speed of about 0.472. The
  // second has low bits 2, so the repeats are 2 + 5 = 7, within the possible 5 to 8. Speed must be
  // drawn before repeats, or both values change.
  uint32_t s1 = 1013904223u, s2 = s1 * 1664525u + 1013904223u;
  EXPECT_EQ(ldf32(kCreature + 1452), static_cast<float>(static_cast<double>(static_cast<int32_t>(s1 >> 1)) / 1073741824.0));
  EXPECT_EQ(ld32(kCreature + 968), (s2 & 3) + 5);
  EXPECT_EQ(ld32(guest_data::RandomSeed), s2);
  call_this(RegionCreature_ReceiveAnimationEvent, kCreature, kEvent, 0u);
  EXPECT_EQ(ldf32(kCreature + 1452), 10.0f);
  // This is 50.0. The repeat count is read after the second call, so only a change made by the
  // third one would be noticed.
  st32(kCreature + 1452, 0x42480000);
  uint32_t repeats = ld32(kCreature + 968);
  call_this(RegionCreature_ReceiveAnimationEvent, kCreature, kEvent, 0u);
  EXPECT_EQ(ld32(kCreature + 968), repeats);
  EXPECT_EQ(ld32(kCreature + 588), 0x16000001u);
}

TEST_F(RegionBehaviourTest, HitReactions) {
  // During the hit animation nothing changes.
  st32(kCreature + 964, 0x09000028);
  st8(kCreature + 1347, 0xFF);
  EXPECT_EQ(call_this(RegionCreature_ReactToHit, kCreature, 3.0f, 1u, 0x88u), 12);
  EXPECT_EQ(ld8(kCreature + 1347), 0xFFu);
  // Bits 0x88 go to slot 56.
  st32(kCreature + 964, 0x09000002);
  auto& s56 = fake(slot_addr(56), "Slot56").pops(4);
  // The earlier call left +1347 at 0xFF. A hit that is let through clears 0x8F of it, hence the
  // 0x70 below.
  call_this(RegionCreature_ReactToHit, kCreature, 3.0f, 1u, 0x08u);
  EXPECT_EQ(s56.call(0).args[0], 8u);
  EXPECT_EQ(ld8(kCreature + 1347), 0x70u);
  // First form with strength left: the hit animation at the given speed and the flag bit.
  stf32(kCreature + 1436, 2.0f);
  call_this(RegionCreature_ReactToHit, kCreature, 3.0f, 1u, 0x01u);
  EXPECT_EQ(ld32(kCreature + 964), 0x09000028u);
  EXPECT_EQ(ldf32(kCreature + 1452), 3.0f);
  EXPECT_EQ(ld8(kCreature + 1348) & 1u, 1u);
  // No strength left: the remains and the down animation, finished.
  auto& drop = fake(guest_addr::CreateTypedObject, "Drop");
  // The previous reaction left 0x09000028 here. Unless it is replaced, the next call returns
  // early, as in the first case of this test.
  st32(kCreature + 964, 0x09000002);
  stf32(kCreature + 1436, 0.0f);
  call_this(RegionCreature_ReactToHit, kCreature, 3.0f, 0u, 0x01u);
  EXPECT_EQ(drop.call(0).args[1], 0x04000068u);
  EXPECT_EQ(ld32(kCreature + 964), 0x09000073u);
  EXPECT_EQ(ld32(kCreature + 956) & 8u, 8u);
  // Second form with bit 0x100: the guard timer from the record, 50.0.
  st8(kCreature + 1277, 0x10);
  st32(kCreature + 964, 0x09000002);
  stf32(guest_data::FloatFive, 5.0f);
  stf32(guest_data::GameClock, 11.0f);
  call_this(RegionCreature_ReactToHit, kCreature, 3.0f, 0u, 0x100u);
  EXPECT_EQ(ld32(kCreature + 1452), 0x42480000u);
  // The remaining time equals the 5.0 planted in FloatFive, and the timer starts from the current
  // game clock.
  EXPECT_EQ(ldf32(kCreature + 1504), 5.0f);
  EXPECT_EQ(ldf32(kCreature + 1508), 11.0f);
}

TEST_F(RegionBehaviourTest, HandleEventAndResults) {
  st32(kCreature + 588, 0x16000020);
  auto& s86 = fake(slot_addr(86), "Slot86");
  call_this(RegionCreature_HandleAnimationEvent, kCreature);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(s86.count(), 1u);
  // Event 0x16000020 goes to slot 86, sets the result word to -1 and answers 1, whereas event
  // 0x16000001 below answers 0.
  EXPECT_EQ(ld32(kCreature + 944), 0xFFFFFFFFu);
  st32(kCreature + 588, 0x16000001);
  auto& s128 = fake(slot_addr(128), "Slot128").pops(4);
  call_this(RegionCreature_HandleAnimationEvent, kCreature);
  EXPECT_EQ(c.al(), 0u);
  // The argument is 10.0. Once +1452 holds 50.0, the same event starts animation 0x090001BB at
  // speed 1.0 instead.
  EXPECT_EQ(s128.call(0).args[0], 0x41200000u);
  st32(kCreature + 1452, 0x42480000);
  call_this(RegionCreature_HandleAnimationEvent, kCreature);
  EXPECT_EQ(ld32(kCreature + 964), 0x090001BBu);
  EXPECT_EQ(ldf32(kCreature + 1452), 1.0f);
  // Strength loss only in the first form; the result methods answer 1 + bit 4 of +1277.
  stf32(guest_data::FloatOne, 1.0f);
  stf32(kCreature + 1436, 3.0f);
  st8(kCreature + 1277, 0);
  EXPECT_EQ(call_this(RegionCreature_LoseStrength, kCreature, 0u), 4);
  // The loss is the value in FloatOne: 3.0 - 1.0 = 2.0, and the call also starts animation
  // 0x09000186.
  EXPECT_EQ(ldf32(kCreature + 1436), 2.0f);
  EXPECT_EQ(ld32(kCreature + 964), 0x09000186u);
  fake(guest_addr::GameObjectP_OnContactWithHitTimer, "Timers").pops(4);
  st8(kCreature + 1277, 0x10);
  call_this(RegionCreature_StepTimersResult, kCreature, 0u);
  EXPECT_EQ(c.g_eax, 2u);
  // Bit 4 of +1277 stays set from here on, so the timer alone makes the difference: the answer is
  // 1 while the update gives 0, and 2 once it gives 1.
  auto& update = fake(guest_addr::CountdownTimer_Update, "Update").returns(0);
  call_this(RegionCreature_Slot936Result, kCreature, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(update.call(0).ecx, kCreature + 936);
  update.returns(1);
  call_this(RegionCreature_Slot936Result, kCreature, 0u);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(RegionBehaviourTest, MoveForwardKeepsToTheRegion) {
  auto& move = fake(guest_addr::GameObject_MoveLocal, "Move").pops(4);
  auto& inside = fake(guest_addr::PointListAsset_TestPosition, "Inside").pops(4).returns(1);
  st32(kCreature + 1176, kRegion);
  EXPECT_EQ(call_this(RegionCreature_MoveForwardInRegion, kCreature, 2.0f), 4);
  // A zero in al means that the creature stayed inside after the move; 1 means that it had reached
  // the edge.
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(move.call(0).args[0], bits(2.0f));
  EXPECT_EQ(inside.call(0).ecx, kRegion);
  EXPECT_EQ(inside.call(0).args[0], kScene + 200);
  inside.returns(0);
  // The closest outline point comes back through the second argument as four floats.
  fake(guest_addr::PathAsset_ClosestOutlinePoint, "Snap").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[1], 7.0f);
    stf32(k.args[1] + 4, 8.0f);
    stf32(k.args[1] + 8, 9.0f);
    stf32(k.args[1] + 12, 1.0f);
  });
  // Planted as 1 so that the clearing is visible: when the position is overwritten by the snapped
  // point, this byte has to drop to 0.
  st8(kScene + 126, 1);
  call_this(RegionCreature_MoveForwardInRegion, kCreature, 2.0f);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Without a region: the home-point test decides.
  st32(kCreature + 1176, 0);
  fake(guest_addr::GameObjectP_TestHomePoint, "Home").returns(0);
  call_this(RegionCreature_MoveForwardInRegion, kCreature, 2.0f);
  // The sense is turned round here: a home test that answers 0 gives 1 in al.
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(RegionBehaviourTest, RateTargetPointBounds) {
  put_floats(kScene + 200, {0, 0, 0, 0});
  stf32(kCreature + 1376, 8.0f);
  stf32(kCreature + 1400, 25.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::FloatQuarterPi, 0.78f);
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(-0.05);
  constexpr uint32_t kPoint = 0x550000;
  struct Case {
    float x;
    uint32_t rating;
  };
  // The inner bound is exclusive and the outer one inclusive: 8.0 is rejected, 8.5 and 25.0 are
  // rated, and 25.5 is rejected.
  for (Case k : {Case{8.0f, 0}, Case{8.5f, 3}, Case{25.0f, 3}, Case{25.5f, 0}}) {
    put_floats(kPoint, {k.x, 0, 0, 0});
    EXPECT_EQ(call_this(RegionCreature_RateTargetPoint, kCreature, kPoint), 4);
    EXPECT_EQ(c.g_eax, k.rating) << k.x;
  }
  put_floats(kPoint, {10, 0, 0, 0});
  // The rating falls as the angle grows, whatever its sign: 0.05 is within the tenth and gives 3,
  // 0.5 is within 0.78 and gives 2, and 2.0 is beyond both and gives 1.
  diff.returns_st0(0.5);
  call_this(RegionCreature_RateTargetPoint, kCreature, kPoint);
  EXPECT_EQ(c.g_eax, 2u);
  diff.returns_st0(-2.0);
  call_this(RegionCreature_RateTargetPoint, kCreature, kPoint);
  EXPECT_EQ(c.g_eax, 1u);
}

// The probe point r = position + the forward offset stays on the x87 stack into the distance: from
// (-1.71, 2.56, 1.97, 0) moved 4.13 along z to the point (5.4, -5.5, -3.4, 0) the distance is
// 14.3445357 at 0x037F and 14.3445349 at 0x007F, both within the outer bound 0x41658338
// (14.3445358); with r rounded to floats first it would be 14.3445359 at 0x037F, beyond it.
// Worked out with exact fractions, each step rounded to 53 or 24 bits.
TEST_F(RegionBehaviourTest, RateTargetPointFromTheUnroundedProbe) {
  put_floats(kScene + 200, {-1.71f, 2.56f, 1.97f, 0});
  stf32(kCreature + 1376, 8.0f);
  stf32(kCreature + 1384, 4.13f);
  st32(kCreature + 1400, 0x41658338u);
  stf32(guest_data::FloatTenth, 0.1f);
  // Writes an identity matrix to the address in ecx (elements 0, 5, 10 and 15 are 1), so the
  // forward offset is added to z alone: 1.97 + 4.13 = 6.1.
  fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([](GuestContext& g, const FakeCall&) {
    for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  });
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
  fake(guest_addr::AngleDifference, "Diff").returns_st0(-0.05);
  constexpr uint32_t kPoint = 0x550000;
  put_floats(kPoint, {5.4f, -5.5f, -3.4f, 0});
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    call_this(RegionCreature_RateTargetPoint, kCreature, kPoint);
    // A distance beyond the outer bound would give 0, so a rating of 3 shows that the probe was
    // not rounded on the way.
    EXPECT_EQ(c.g_eax, 3u) << std::hex << cw;
  }
}

TEST_F(RegionBehaviourTest, KeepApartIgnoresItselfAndTheCharacter) {
  constexpr uint32_t kNodes = 0x560000, kOther = 0x570000, kOtherScene = 0x580000, kKeys = 0x590000, kPos = 0x5A0000;
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::WindClothMeshWindY, 0.5f);
  st32(guest_data::CreatureListHead, kNodes);
  // Node 1: this creature; node 2: the other creature one unit away in x.
  put_words(kNodes, {0, kNodes + 16, kScene, 0, 0, 0, kOtherScene});
  fake(guest_addr::SceneObject_GetLink324, "Link").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx == kScene ? kCreature : kOther;
  });
  // Both creatures carry the same keys, so this creature cannot be passed over for lack of a
  // matching key; it has to recognise itself.
  st32(kCreature + 12, kKeys);
  st32(kOther + 12, kKeys);
  st32(kOther + 4, kOtherScene);
  put_words(kKeys, {0x4100009E, 0x42000001});
  // The heights differ by 5 on purpose. Only x and z count, so the distance is 1.
  put_floats(kScene + 200, {1, 5, 0, 0});
  put_floats(kOtherScene + 200, {0, 0, 0, 0});
  EXPECT_EQ(call_this(RegionCreature_KeepApart, kCreature, 3.0f, kPos), 8);
  EXPECT_EQ(c.al(), 0u);
  // Pushed along +x by (3 + 0.5) - 1 = 2.5; y unchanged.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{3.5f, 5, 0, 0}));
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{3.5f, 5, 0, 0}));
  // The same other object as the active character's scene object: ignored.
  st32(guest_data::ActiveCharacterSceneObject, kOtherScene);
  put_floats(kScene + 200, {1, 5, 0, 0});
  call_this(RegionCreature_KeepApart, kCreature, 3.0f, kPos);
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);
}

TEST_F(RegionBehaviourTest, KeepApartPushesByTheKeptLength) {
  // d (stored floats) over the length √(d.x² + d.z²) kept; the push (radius + K) - length kept
  // into position + d × push. Expected bits from exact fractions, each x87 step rounded to 53 or
  // 24 bits, each store to a float.
  constexpr uint32_t kNodes = 0x560000, kOther = 0x570000, kOtherScene = 0x580000, kKeys = 0x590000, kPos = 0x5A0000;
  stf32(guest_data::FloatOne, 1.0f);
  st32(guest_data::CreatureListHead, kNodes);
  put_words(kNodes, {0, 0, kOtherScene});
  fake(guest_addr::SceneObject_GetLink324, "Link").returns(kOther);
  st32(kOther + 12, kKeys);
  st32(kOther + 4, kOtherScene);
  put_words(kKeys, {0x4100009E, 0x42000001});
  struct Case {
    float px, pz, ox, oz, r, k;
    uint16_t cw;
    uint32_t x, z;
  };
  // The rows come in pairs with equal input and different precision. In the first pair z nearly
  // cancels to zero, which widens a small rounding difference to 467 units in the last place; in
  // the second pair only x differs, by one unit.
  const Case cases[] = {
      {0x1.574032p+0f, 0x1.7788b8p-3f, -0x1.8a2292p-1f, 0x1.8a4d3p-1f, 0x1.47af3cp+1f, 0x1.477e06p-2f, 0x037F,
       0x40004F34, 0xBAA123D3},
      {0x1.574032p+0f, 0x1.7788b8p-3f, -0x1.8a2292p-1f, 0x1.8a4d3p-1f, 0x1.47af3cp+1f, 0x1.477e06p-2f, 0x007F,
       0x40004F33, 0xBAA12200},
      {0x1.bb9876p-2f, 0x1.b03f54p-1f, -0x1.e24322p-1f, -0x1.1cfcdcp-1f, 0x1.94130ep+1f, 0x1.caa7e6p-2f, 0x037F,
       0x3FCAA8E6, 0x40010372},
      {0x1.bb9876p-2f, 0x1.b03f54p-1f, -0x1.e24322p-1f, -0x1.1cfcdcp-1f, 0x1.94130ep+1f, 0x1.caa7e6p-2f, 0x007F,
       0x3FCAA8E7, 0x40010372},
  };
  for (const Case& k : cases) {
    put_floats(kScene + 200, {k.px, 5, k.pz, 0});
    put_floats(kOtherScene + 200, {k.ox, 0, k.oz, 0});
    stf32(guest_data::WindClothMeshWindY, k.k);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(RegionCreature_KeepApart, kCreature, k.r, kPos), 8);
    EXPECT_EQ(ld32(kScene + 200), k.x) << std::hex << k.cw << " " << k.px;
    EXPECT_EQ(ld32(kScene + 208), k.z) << std::hex << k.cw << " " << k.px;
  }
}

TEST_F(RegionBehaviourTest, ChaseStepGoesHomeWithoutTargetMode) {
  put_floats(kCreature + 672, {4, 5, 6, 7});
  st16(kCreature + 560, 0x0001);
  auto& home = fake(slot_addr(151), "GoHome").pops(4);
  constexpr uint32_t kPoint = 0x550000;
  EXPECT_EQ(call_this(RegionCreature_ChaseStep, kCreature, kPoint), 4);
  // The home point at +672 is copied to the target point, and the target pointer is set to that
  // copy. The mode word gains bit 0x20 and keeps what it had: 0x01 becomes 0x21.
  EXPECT_EQ(floats_at(kCreature + 740, 4), (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(ld16(kCreature + 560), 0x21u);
  EXPECT_EQ(ld32(kCreature + 736), kCreature + 740);
  EXPECT_EQ(home.call(0).args[0], 1u);
}


TEST_F(RegionBehaviourTest, TurnTowardsTheActiveCharacter) {
  constexpr uint32_t kCharScene = 0x5B0000;
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {0, 0, 4, 0});
  put_floats(kScene + 200, {0, 0, 0, 0});
  stf32(kScene + 220, 0.5f);
  // The method reads both angles from these cells, so the expected target yaw below subtracts
  // exactly the 1.5 stored here.
  stf32(guest_data::FloatHalfPi, 1.5f);
  stf32(guest_data::FloatQuarterPi, 0.75f);
  fake(guest_addr::AngleDifference, "Diff").returns_st0(1.0);
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.25);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(RegionCreature_TurnTowardsTarget, kCreature), 0);
  // With dx = 0 and dz = 0 - 4 the yaw is pi, rounded to a float.
  float yaw = static_cast<float>(std::atan2(0.0, -4.0));
  // The answer is the yaw before the 1.5 is taken off. It has to be popped here, as it is left on
  // the x87 stack.
  EXPECT_EQ(c.fpop(), static_cast<double>(yaw));
  EXPECT_EQ(floats_at(kCreature + 740, 4), (std::vector<float>{0, 0, 4, 0}));
  EXPECT_EQ(lerp.call(0).args[0], bits(0.5f));
  EXPECT_EQ(lerp.call(0).args[1], bits(yaw - 1.5f));
  // The blend weight is 0.05, so a step covers a twentieth of the way from 0.5 to about 1.64.
  EXPECT_EQ(lerp.call(0).args[2], 0x3D4CCCCDu);
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(RegionBehaviourTest, ChaseStepSteersAndMoves) {
  constexpr uint32_t kPoint = 0x550000;
  put_floats(kPoint, {1, 2, 3, 4});
  chase_frame();
  // The creature stands right under the point: x and z agree, so the squared distance is 0 and the
  // limit of 1.0 is not exceeded.
  put_floats(kScene + 200, {1, 0, 3, 0});
  stf32(guest_data::PanLeftSectorStart, 1.0f);
  fake(slot_addr(183), "Reach").pops(4).returns(0);
  auto& steer = fake(slot_addr(149), "Steer").pops(4);
  fake(guest_addr::GameObject_SteerQueryOnRecord, "Query").pops(4).returns(1);
  // The target point is passed by value as four words, hence the 16 bytes popped.
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  fake(guest_addr::GameObject_FaceTargetGuarded, "Face").pops(4).returns_st0(0.0);
  EXPECT_EQ(call_this(RegionCreature_ChaseStep, kCreature, kPoint), 4);
  EXPECT_EQ(ldf32(kCreature + 1440), 1.0f);
  EXPECT_EQ(steer.call(0).args[0], bits(1.0f));
  EXPECT_EQ(target.call(0).args[0], bits(1.0f));
  EXPECT_EQ(target.call(0).args[3], bits(4.0f));
  // The home test has to come last, after the creature has been steered and moved.
  EXPECT_EQ(call_log().back(), "Home");
}

TEST_F(RegionBehaviourTest, ChaseStepComparesTheKeptSquaredDistance) {
  // dx = 2, dz = 2^-11: dx² + dz² = 4 + 2^-22 with 53-bit steps, above the reach limit 4; 24-bit
  // steps round the tie to 4, which is not above it (exact fractions).
  constexpr uint32_t kPoint = 0x550000;
  put_floats(kPoint, {3.0f, 2.0f, 0x1p-11f, 4.0f});
  chase_frame();
  put_floats(kScene + 200, {1.0f, 0, 0, 0});
  stf32(guest_data::PanLeftSectorStart, 4.0f);
  fake(slot_addr(183), "Reach").pops(4).returns(1);
  fake(guest_addr::GameObject_SteerQueryOnRecord, "Query").pops(4).returns(0);
  fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").pops(4).returns_st0(0.0);
  // A squared distance above the limit stores 0.0 at +1440, and one that equals it stores 1.0, so
  // the one rounding step decides between the two.
  for (auto [cw, reach] : {std::pair<uint16_t, float>{0x037F, 0.0f}, {0x007F, 1.0f}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(RegionCreature_ChaseStep, kCreature, kPoint), 4);
    EXPECT_EQ(ldf32(kCreature + 1440), reach) << std::hex << cw;
  }
}

}  // namespace region_behaviour_test
