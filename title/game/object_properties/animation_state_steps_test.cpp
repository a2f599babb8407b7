/*
 * Runs the animation-state steps against an emulated guest memory in which the routines they call
 * are replaced by recording fakes. Each test writes the object's fields and the guest constants,
 * calls one step, then checks the recorded arguments, the changed fields and the number of
 * argument bytes the step pops. StepsTest supplies the object, a character and the common fakes,
 * and TurnTest adds a setup in which a finished turn does not replay. Several tests make
 * successive calls on the same object, so later expectations depend on the state left by earlier
 * ones.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace animation_state_steps_test {

namespace As = AnimationStateObject;
using Log = std::vector<std::string>;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
// Fake code addresses for the virtual slots, 16 bytes apart: slot 32 is at kSlots + 512.
constexpr uint32_t kSlots = 0x600000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kRecord = 0x530000;

// The object and the character share one vtable, so a fake at slot n answers for both. Tests check
// ECX where it matters which of them was called.
class StepsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // This control word selects 24-bit x87 precision, so intermediate results round as floats
    // unless a test changes it.
    c.g_fpu_cw = 0x007F;
    // The table must reach past slot 122, the highest one these tests fake.
    for (uint32_t n = 0; n < 130; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kObj, kVtable);
    put_object(kChar, kVtable);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    stf32(guest_data::FloatOne, 1.0f);
    // Equal to the phase of a heavy hit, so by default that phase is not above the limit and no
    // random number replaces it.
    stf32(guest_data::Float_30D778, 1.0f);
    // The pops value is the callee's argument size in bytes, 4 for each word. It must match the
    // real routine, or the stack would be off after the call returns.
    delta_ = &fake(guest_addr::GameObject_ApplyModelDeltaFull, "ApplyDelta").pops(4);
    play_ = &fake(guest_addr::AnimationStateObject_PlayAnimation, "Play").pops(8);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "SetModelEntryValue").pops(8);
  }
  FakeGuestFunction* delta_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
};

TEST_F(StepsTest, HoldInitialPoseWaitsThenPlays) {
  st32(kObj + As::kFinishedToWait, 1);
  // The extra low bit shows later that only kStartInPose is cleared from the behaviour word.
  st32(kObj + As::kBehaviour, As::kStartInPose | 1);
  EXPECT_EQ(call_this(AnimationStateObject_HoldInitialPose, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"ApplyDelta", "ApplyDelta"}));
  EXPECT_EQ(delta_->call(0).args[0], 4u);
  EXPECT_EQ(delta_->call(1).args[0], 1u);
  EXPECT_EQ(ldf32(kObj + As::kPhase), 1.0f);
  EXPECT_EQ(ld32(kObj + As::kFinishedToWait), 1u);  // not finished: no count

  // The step does not clear this flag, the update does, so it holds for both calls below: the
  // first takes the count from 1 to 0, the second plays.
  st8(kObj + As::kAnimationFinished, 1);
  EXPECT_EQ(call_this(AnimationStateObject_HoldInitialPose, kObj), 0);
  EXPECT_EQ(ld32(kObj + As::kFinishedToWait), 0u);
  EXPECT_EQ(play_->count(), 0u);
  EXPECT_EQ(call_this(AnimationStateObject_HoldInitialPose, kObj), 0);
  ASSERT_EQ(play_->count(), 1u);
  EXPECT_EQ(play_->call(0).args[0], 0x090000E0u);
  EXPECT_EQ(play_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ld32(kObj + As::kBehaviour), 1u);
}

TEST_F(StepsTest, StrikePushesTheCharacterInRange) {
  // 0x77 is a marker to be found again as the last argument of the push.
  auto& value = fake(kSlots + 16 * 32, "slot32").pops(4).returns(0x77);
  std::vector<uint32_t> tail;
  // 52 bytes are the thirteen argument words of the push.
  auto& push = fake(kSlots + 16 * 122, "slot122").pops(52).does(
      [&](GuestContext&, const FakeCall& k) {
        // Reads the arguments from the guest stack during the call. The added 4 skips the return
        // address, so i = 8 is the ninth word.
        for (uint32_t i = 8; i < 13; ++i) tail.push_back(ld32(k.esp + 4 + 4 * i));
      });
  st32(guest_data::ActiveCharacter, kChar);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  // Yaw 0 makes the direction easy to check: sine 0 and cosine 1.
  stf32(kScene + 220, 0.0f);
  stf32(kObj + As::kStrikeRange, 4.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The equal distance, a greater one and NaN must all fail the range test.
  for (float d : {4.5f, 5.0f, nan}) {
    stf32(kObj + As::kCharacterDistance, d);
    EXPECT_EQ(call_this(AnimationStateObject_StrikeInRange, kObj), 0);
  }
  EXPECT_EQ(push.count(), 0u);
  stf32(kObj + As::kCharacterDistance, 4.0f);
  EXPECT_EQ(call_this(AnimationStateObject_StrikeInRange, kObj), 0);
  ASSERT_EQ(push.count(), 1u);
  EXPECT_EQ(value.call(0).arg_f32(0), 0.0f);
  const FakeCall& k = push.call(0);
  EXPECT_EQ(k.ecx, kChar);
  // Arguments 0 to 2 are the fixed words, 3 to 6 the object's position and 7 to 10 the direction
  // vector.
  EXPECT_EQ(k.args[0], 0x20u);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], 1u);
  EXPECT_EQ(k.arg_f32(3), 1.0f);
  EXPECT_EQ(k.arg_f32(5), 3.0f);
  EXPECT_EQ(k.arg_f32(7), 1.0f);  // a = 1 - sin 0
  // b = 1 - cos 0 = 0, then 0, the force 10 and slot 32's answer.
  EXPECT_EQ(tail, (std::vector<uint32_t>{0u, bits(0.0f), bits(0.0f), bits(10.0f), 0x77u}));
}

TEST_F(StepsTest, ReceiveEventRecordsAndShows) {
  auto& broadcast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  st32(kRecord + 12, 0x16000004);
  st32(kObj + 592, 9);
  // The top bit stands for the hidden state and the low bit for unrelated behaviour. After the
  // show event only the low bit may remain.
  st32(kObj + As::kBehaviour, 0x80000001u);
  // The second argument is passed because the handler pops eight bytes, although it reads only the
  // record.
  EXPECT_EQ(call_this(AnimationStateObject_ReceiveEvent, kObj, kRecord, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0x16000004u);
  // The word at 592 goes from 9 to 0 on an ordinary event too, not just on the show event.
  EXPECT_EQ(ld32(kObj + 592), 0u);
  EXPECT_EQ(broadcast.count(), 0u);
  st32(kRecord + 12, 0x1600002F);
  EXPECT_EQ(call_this(AnimationStateObject_ReceiveEvent, kObj, kRecord, 0u), 8);
  ASSERT_EQ(broadcast.count(), 1u);
  EXPECT_EQ(broadcast.call(0).ecx, kScene);
  EXPECT_EQ(broadcast.call(0).args[0], 0x020000BAu);
  EXPECT_EQ(broadcast.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObj + As::kBehaviour), 1u);
}

TEST_F(StepsTest, ReceiveHitByFlags) {
  // Refusing every hit in the table shows that the end and hit animations depend on the flags and
  // not on acceptance.
  auto& accept = fake(kSlots + 16 * 69, "slot69").pops(4).returns(0);
  auto& react = fake(kSlots + 16 * 70, "slot70").pops(4);
  fake(guest_addr::Random_Float, "Random_Float").returns_st0(0.25);
  // The end field means the end animation is requested, the other field that kHitAnimation is
  // played. 0x040 belongs to neither group, and 0x003 belongs to both, where the end wins.
  const struct {
    uint32_t flags;
    bool end;
    float phase;
    bool other;
  } cases[] = {
      {0x001, true, 0.0f, false}, {0x008, true, 0.0f, false}, {0x010, true, 0.0f, false},
      {0x100, true, 1.0f, false}, {0x800, true, 1.0f, false}, {0x002, false, 0, true},
      {0x004, false, 0, true},    {0x040, false, 0, false},   {0x003, true, 0.0f, false},
  };
  for (const auto& k : cases) {
    // The fakes keep their calls between cases, so they are cleared to make each count belong to
    // one set of flags.
    request_->clear();
    play_->clear();
    st32(kRecord + 64, k.flags);
    EXPECT_EQ(call_this(AnimationStateObject_ReceiveHit, kObj, kRecord), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(request_->count(), k.end ? 1u : 0u) << k.flags;
    if (k.end) {
      EXPECT_EQ(request_->call(0).args[0], 0x09000073u);
      EXPECT_EQ(ldf32(kObj + As::kPhase), k.phase) << k.flags;
    }
    EXPECT_EQ(play_->count(), k.other ? 1u : 0u) << k.flags;
    if (k.other) {
      EXPECT_EQ(play_->call(0).args[0], 0x0900020Cu);
      EXPECT_EQ(play_->call(0).arg_f32(1), 1000.0f);
    }
  }
  EXPECT_EQ(react.count(), 0u);
  // An accepted hit reacts and is remembered; a phase above the limit is drawn.
  accept.returns(1);
  // With the limit lowered to 0.5, the heavy phase 1.0 is above it and gives way to the faked
  // random 0.25.
  stf32(guest_data::Float_30D778, 0.5f);
  st32(kRecord + 64, 0x200);
  st32(kObj + As::kBehaviour, 0);
  EXPECT_EQ(call_this(AnimationStateObject_ReceiveHit, kObj, kRecord), 4);
  // The accept fake was also called for each table case, so the latest call is the one to check.
  EXPECT_EQ(accept.calls().back().args[0], 0x200u);
  ASSERT_EQ(react.count(), 1u);
  EXPECT_EQ(react.call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(ld32(kObj + As::kBehaviour), 0x10000000u);
  EXPECT_EQ(ldf32(kObj + As::kPhase), 0.25f);
}

TEST_F(StepsTest, EnterTurnAnimationStrikesAndPicksTheNext) {
  // Leaves a value on the x87 stack as the real slot does, for the step to pop.
  auto& model = fake(kSlots + 16 * 34, "slot34").pops(4).returns_st0(3.0);
  auto& strike = fake(guest_addr::AnimationStateObject_StrikeInRange, "Strike");
  auto& rnd = fake(guest_addr::Random_Int, "Random_Int").returns(0x1235);
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  stf32(guest_data::FloatHalf, 0.5f);
  st32(kObj + GameObject::kEventId, 0x1600001A);
  // Exactly the threshold: the comparison is strict, so the event alone must not strike.
  stf32(kObj + As::kPhase, 1.5f);
  EXPECT_EQ(call_this(AnimationStateObject_EnterTurnAnimation, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"slot34", "ApplyDelta"}));  // not above 1.5: no strike
  EXPECT_EQ(model.call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(delta_->call(0).args[0], 4u);
  stf32(kObj + As::kPhase, 1.75f);
  EXPECT_EQ(call_this(AnimationStateObject_EnterTurnAnimation, kObj, 0u), 4);
  EXPECT_EQ(strike.count(), 1u);
  EXPECT_EQ(strike.call(0).ecx, kObj);

  // Without the strike event, the remaining calls test only the choice of the next animation. The
  // strike count at the end must still be 1.
  st32(kObj + GameObject::kEventId, 0);
  st8(kObj + As::kAnimationFinished, 1);
  stf32(kObj + As::kPhase, 0.25f);
  EXPECT_EQ(call_this(AnimationStateObject_EnterTurnAnimation, kObj, 1u), 4);
  EXPECT_EQ(play_->call(0).args[0], 0x09000011u);
  EXPECT_EQ(play_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ld32(kObj + As::kFinishedToWait), 13u);  // 8 + (0x1235 & 7)
  EXPECT_EQ(call_this(AnimationStateObject_EnterTurnAnimation, kObj, 0u), 4);
  EXPECT_EQ(play_->call(1).args[0], 0x09000003u);
  // The half mark itself belongs to the rest animation, since only a smaller phase goes on
  // turning.
  stf32(kObj + As::kPhase, 0.5f);
  EXPECT_EQ(call_this(AnimationStateObject_EnterTurnAnimation, kObj, 0u), 4);
  EXPECT_EQ(play_->call(2).args[0], 0x0900002Au);
  EXPECT_EQ(play_->call(2).arg_f32(1), 1000.0f);
  EXPECT_EQ(strike.count(), 1u);
}

// The baseline is a target inside the area, a distant character and five loops left, so each
// replay rule can be triggered on its own.
class TurnTest : public StepsTest {
 protected:
  void SetUp() override {
    StepsTest::SetUp();
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_30EAA4, 2.0f);
    // Together with the faked random 0.25 these two constants give a cooldown of 2 + 4 x 0.25 = 3.
    stf32(guest_data::BodyImpulseLimit, 2.0f);
    stf32(guest_data::Float_2F0A9C, 4.0f);
    // A fixed answer separates the phase formula from the angle: whatever goes in, the phase is 1
    // + 2 x 0.5.
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").returns_st0(0.5);
    area_ = &fake(guest_addr::GameObject_TestPositionInArea, "TestInArea").pops(16).returns(1);
    fake(guest_addr::Random_Float, "Random_Float").returns_st0(0.25);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(kScene + 220, 0.0f);
    stf32(kObj + As::kStrikeRange, 2.0f);
    stf32(kObj + As::kCharacterDistance, 100.0f);
    st32(kObj + As::kFinishedToWait, 5);
  }
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* area_ = nullptr;
};

TEST_F(TurnTest, PhaseFollowsTheAngleToTheTarget) {
  // Any non-zero value will do, because the step tests the pointer without following it.
  st32(kObj + GameObject::kTargetPointer, 1);
  put_floats(kObj + GameObject::kTargetPoint, {-1.0f, 0.0f, -1.0f, 1.0f});
  EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 0u), 4);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.78539819f);  // atan2(1, 1)
  EXPECT_EQ(ldf32(kObj + As::kPhase), 2.0f);            // 1 + 2 x 0.5
  // The area test is missing from the log because it runs only after an animation has finished.
  EXPECT_EQ(call_log(), (Log{"ApplyDelta", "WrapAngle", "ApplyDelta"}));

  // Without a target the active character's position is used.
  st32(kObj + GameObject::kTargetPointer, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0x540000);
  // The offsets are dx = 0 and dz = -1, so the expected angle is pi. This also catches swapped
  // arguments of the arctangent.
  put_floats(0x540000 + 200, {0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 0u), 4);
  EXPECT_EQ(wrap_->call(1).arg_f32(0), static_cast<float>(std::atan2(0.0, -1.0)));
}

// The offsets to the target stay on the x87 stack for the arctangent, the yaw comes off it in one
// rounding (handed on as a float), and the phase 1 + 1.6278 x the folded angle 0.3217654321
// (answered as a double) rounds once more: from (2.1332, -1.9843) toward (-0.9797, 0.9014) in x
// and z, yaw 0.7698. Worked out with exact fractions, each step rounded to 53 or 24 bits, the
// arctangent the C library's and the stores rounded to float.
TEST_F(TurnTest, AngleAndPhaseBitExact) {
  stf32(guest_data::Float_30EAA4, 1.6278f);
  wrap_->returns_st0(0.3217654321);
  st32(kObj + GameObject::kTargetPointer, 1);
  put_floats(kObj + GameObject::kTargetPoint, {-0.9797f, 0.0f, 0.9014f, 1.0f});
  put_floats(kScene + 200, {2.1332f, 0.0f, -1.9843f, 1.0f});
  stf32(kScene + 220, 0.7698f);
  // The two control words give results one unit apart in the last place, in opposite directions
  // for the angle and the phase. An extra or missing rounding would therefore show.
  struct Case {
    uint16_t cw;
    uint32_t angle, phase;
  } cases[] = {{0x037F, 0x3FC63677u, 0x3FC30AE3u}, {0x007F, 0x3FC63676u, 0x3FC30AE4u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 0u), 4);
    // Compared as raw words, since the difference of one bit is the point of the test.
    EXPECT_EQ(wrap_->calls().back().args[0], k.angle) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + As::kPhase)), k.phase) << k.cw;
  }
}

TEST_F(TurnTest, ReplayRules) {
  // TurnToTarget leaves this flag set, so each call below counts as a finished animation and
  // lowers the loop count by one.
  st8(kObj + As::kAnimationFinished, 1);
  // Counting down, in the area, far: nothing.
  EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + As::kFinishedToWait), 4u);
  EXPECT_EQ(play_->count(), 0u);
  // Near (100 -> 2.5 < 1.5 x 2): which 1 plays 0x090000E0 with phase 2.
  stf32(kObj + As::kCharacterDistance, 2.5f);
  // The loop count is still positive, so nearness alone causes this replay.
  EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 1u), 4);
  EXPECT_EQ(play_->call(0).args[0], 0x090000E0u);
  EXPECT_EQ(play_->call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 0u), 4);
  EXPECT_EQ(play_->call(1).args[0], 0x09000062u);
  EXPECT_EQ(play_->call(1).arg_f32(1), 1.0f);
  // Far, out of the area: replays with phase 1.
  stf32(kObj + As::kCharacterDistance, 100.0f);
  // Now the area test alone causes the replay. The count is still above zero and the character is
  // far away.
  area_->returns(0);
  EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 1u), 4);
  EXPECT_EQ(play_->call(2).arg_f32(1), 1.0f);
  // Count run out: the cooldown restarts and the turn replays.
  area_->returns(1);
  // With the target back in the area and the character far, only the spent count can trigger the
  // replay.
  st32(kObj + As::kFinishedToWait, 0);
  EXPECT_EQ(call_this(AnimationStateObject_TurnToTarget, kObj, 0u), 4);
  EXPECT_EQ(ldf32(kObj + As::kCooldown), 3.0f);
  EXPECT_EQ(play_->count(), 4u);
}

}  // namespace animation_state_steps_test
