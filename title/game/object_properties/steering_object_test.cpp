/*
 * Drives the steering object's members against fake guest functions and compares angles,
 * positions, states and call order. Steering reads the scene object's position, works out yaw and
 * pitch to a point, passes both through the angle ease, then moves along the new facing by the
 * speed from virtual slot 123. The approach test builds on that path and adds the closest distance
 * and the state change. Several tests run the same inputs under two x87 control words, because the
 * code compares or combines values before rounding them to floats.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"

namespace steering_object_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRange = 0x530000;
// Addresses for virtual functions, named after their slot numbers; the fixture writes each one at
// vtable + 4 * slot, and a test that reaches a slot has to put a fake there.
constexpr uint32_t kSlot32 = 0x601000;
constexpr uint32_t kSlot75 = 0x602000;
constexpr uint32_t kSlot123 = 0x603000;
constexpr uint32_t kSlot124 = 0x604000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;
constexpr uint32_t kCharSignal = 0x605000;
constexpr uint32_t kCharScene = 0x550000;
constexpr float kPi = std::numbers::pi_v<float>;

// Gives every test an object with a scene object at the origin, no rotation and a forward speed of
// 2. The angle ease, the speed slot and the matrix builder are faked here; a test adds the other
// fakes it needs.
class SteeringObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    st32(kVtable + 4 * 32, kSlot32);
    st32(kVtable + 4 * 75, kSlot75);
    st32(kVtable + 4 * 123, kSlot123);
    st32(kVtable + 4 * 124, kSlot124);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    // Position is four floats from offset 200 and rotation four from 216, so height is at 204,
    // pitch at 216 and yaw at 220.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
    // A nonzero start value lets the tests see that a turn or step marks the stored transform as
    // stale.
    st8(kScene + 126, 1);
    stf32(guest_data::FloatOne, 1.0f);
    // The step along the facing is the speed times this constant, which makes forward the negative
    // z direction.
    stf32(guest_data::FloatMinusOne, -1.0f);
    // the eases jump straight to their target, so the turn shows in the rotation
    ease_ = &fake(guest_addr::EaseAngleTowards, "EaseAngle").does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], k.arg_f32(1));
    });
    // The speed comes back on the x87 stack rather than in EAX, so the fake has to leave a value
    // in ST0 for the caller to pop.
    speed_ = &fake(kSlot123, "slot123").returns_st0(2.0);
    fake(guest_addr::BuildRotationMatrix, "BuildRotationMatrix").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          // Keeps the rotation's address and the mode for a later check, then writes an identity
          // matrix so that the step is not turned by the angles just computed.
          rotation_args_ = {k.args[0], k.args[1]};
          put_floats(k.ecx, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        });
  }
  // SetUp runs before each test and assigns both pointers, so a test can inspect the ease calls or
  // change the speed.
  FakeGuestFunction* ease_ = nullptr;
  FakeGuestFunction* speed_ = nullptr;
  std::vector<uint32_t> rotation_args_;
};

TEST_F(SteeringObjectTest, ScaledStep) {
  stf32(guest_data::FrameRateF, 50.0f);
  stf32(guest_data::Float_30039C, 3.0f);
  stf32(guest_data::Float_30F3F8, 5.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  // The frame step is 1 / 50 = 0.02, giving a low end of 0.02 * 0.1 = 0.002 and a top of 0.02 * 3
  // = 0.06. Speed 0.5 lies halfway: 0.002 + 0.058 * 0.5 = 0.031. Speed 2 is held at 1 but takes
  // the other rate, 0.02 * 5 = 0.1; exactly 1 still uses the first.
  const struct {
    float speed;
    double step;
  } cases[] = {{0.0f, 0.002}, {1.0f, 0.06}, {2.0f, 0.1}, {0.5f, 0.031}};
  for (const auto& k : cases) {
    stf32(kObj + SteeringObject::kSpeed, k.speed);
    EXPECT_EQ(call_this(SteeringObject_ScaledStep, kObj), 0);
    EXPECT_NEAR(c.fpop(), k.step, 1e-8) << k.speed;
  }
}

// The step stays on the x87 stack from the frame time 1 / 31.8982 through the two rates to the
// answer b + (a - b) x speed: rate 5.3538, speed 0.4293. Worked out with exact fractions, each
// step rounded to 53 or 24 bits (the answer a double).
TEST_F(SteeringObjectTest, ScaledStepBitExact) {
  stf32(guest_data::FrameRateF, 31.8982f);
  stf32(guest_data::Float_30039C, 5.3538f);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(kObj + SteeringObject::kSpeed, 0.4293f);
  struct Case {
    uint16_t cw;
    // The 0x007F answer has its low 29 bits clear, as a double holding a float value does; the
    // 0x037F answer uses them.
    uint64_t step;
  } cases[] = {{0x037F, 0x3FB2E75EB335E22Bu}, {0x007F, 0x3FB2E75EC0000000u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(SteeringObject_ScaledStep, kObj), 0);
    // Compares bit patterns, since a tolerance would hide the difference between the two
    // precisions.
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), k.step) << k.cw;
  }
}

TEST_F(SteeringObjectTest, UpdateVerticalMargin) {
  bool valid = true;
  fake(kSlot75, "slot75").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0] + 32, 2.5f);
    // Only the low byte of EAX counts as the answer, so 0x100 means no record. The fake writes 2.5
    // either way, which shows that the 1.0 comes from the fallback and not from the record.
    g.g_eax = valid ? 1 : 0x100;
  });
  EXPECT_EQ(call_this(SteeringObject_UpdateVerticalMargin, kObj), 0);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kMargin), 2.5f);
  valid = false;
  EXPECT_EQ(call_this(SteeringObject_UpdateVerticalMargin, kObj), 0);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kMargin), 1.0f);
}

TEST_F(SteeringObjectTest, SteerToPointTurnsThenStepsAlongTheFacing) {
  // Differences are position minus target. For the first case they are (1, -1, 1), so yaw is
  // atan2(1, 1) = pi / 4 and pitch is -atan2(-1, sqrt(2)). Straight above or below, the horizontal
  // distance is 0: yaw falls to 0 and pitch to plus or minus pi / 2.
  const struct {
    Floats target;
    float yaw, pitch;
  } cases[] = {
      {{-1.0f, 1.0f, -1.0f, 1.0f}, kPi / 4, static_cast<float>(std::atan2(1.0, std::sqrt(2.0)))},
      {{0.0f, 3.0f, 0.0f, 1.0f}, 0.0f, kPi / 2},    // straight above
      {{0.0f, -3.0f, 0.0f, 1.0f}, 0.0f, -kPi / 2},  // straight below
      {{0.0f, 0.0f, -5.0f, 1.0f}, 0.0f, 0.0f},
  };
  for (const auto& k : cases) {
    clear_calls();
    // The previous pass moved the scene object by its step, so the position has to go back to the
    // origin before the angles are compared.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    st8(kScene + 126, 1);
    // The 24 is the size of six 4-byte arguments: four for the point, then the divisor and the
    // clamp flag. The clamp is requested, yet no range record is set, so it does not run.
    EXPECT_EQ(call_this(SteeringObject_SteerToPoint, kObj, k.target[0], k.target[1], k.target[2], k.target[3],
                        8.0f, 1u),
              24);
    EXPECT_EQ(call_log(), (Log{"EaseAngle", "EaseAngle", "slot123", "BuildRotationMatrix"}));
    EXPECT_NEAR(ldf32(kScene + 220), k.yaw, 1e-6);
    EXPECT_NEAR(ldf32(kScene + 216), k.pitch, 1e-6);
    EXPECT_EQ(ease_->call(0).args[2], std::bit_cast<uint32_t>(8.0f));
    // the forward step: (0, 0, -speed) through the rotation (identity here)
    EXPECT_EQ(floats_at(kScene + 200, 4), (Floats{0.0f, 0.0f, -2.0f, 1.0f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(rotation_args_, (std::vector<uint32_t>{kScene + 216, 4}));
    // The function reserves its matrix and vectors on the guest stack; the pointer must be back
    // where it started.
    EXPECT_EQ(c.g_esp, kStackTop);
  }
  // a zero speed turns the object but leaves it in place
  speed_->returns_st0(0.0);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  call_this(SteeringObject_SteerToPoint, kObj, 0.0f, 2.0f, 3.0f, 1.0f, 8.0f, 0u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (Floats{1.0f, 2.0f, 3.0f, 1.0f}));
  // The target lies 1 unit along negative x at the same height and z, so yaw is atan2(1, 0) = pi /
  // 2.
  EXPECT_NEAR(ldf32(kScene + 220), kPi / 2, 1e-6);
}

TEST_F(SteeringObjectTest, SteerToPointPathAndClamp) {
  st32(kObj + SteeringObject::kRangeRecord, kRange);
  stf32(kObj + SteeringObject::kMargin, 0.25f);
  bool answers = true;
  // The query is handed the point's address and a record to fill. It writes its own point at
  // offset 32 on each call, so when it answers 0 the unchanged yaw proves that the record was
  // ignored.
  auto& query = fake(guest_addr::PathAsset_SteerQuery, "SteerQuery").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(floats_at(k.args[1], 4), (Floats{9.0f, 9.0f, 9.0f, 1.0f}));
        put_floats(k.args[2] + 32, {-1.0f, 0.0f, 0.0f, 1.0f});
        g.g_eax = answers ? 1 : 0;
      });
  // Input and output are the same vector, and the 7.0 written here is the height that later
  // reaches the scene object.
  auto& clampf = fake(guest_addr::AssetRefB_ClampHeight, "ClampHeight").pops(12).does(
      [&](GuestContext&, const FakeCall& k) { stf32(k.args[1] + 4, 7.0f); });
  // Aiming at (9, 9, 9) from the origin gives atan2(-9, -9) = -3 * pi / 4, while the path's point
  // (-1, 0, 0) gives pi / 2, so yaw tells which point was used. The clamp flag is read as a byte,
  // so 0x100 counts as 0 and the height stays 0.
  const struct {
    uint8_t path_flag;
    bool answers;
    uint32_t clamp;
    Log log;
    float yaw, y;
  } cases[] = {
      {1, true, 1u, {"SteerQuery", "EaseAngle", "EaseAngle", "slot123", "BuildRotationMatrix", "ClampHeight"}, kPi / 2, 7.0f},
      {1, false, 0x100u, {"SteerQuery", "EaseAngle", "EaseAngle", "slot123", "BuildRotationMatrix"}, -3 * kPi / 4, 0.0f},
      {0, true, 1u, {"EaseAngle", "EaseAngle", "slot123", "BuildRotationMatrix", "ClampHeight"}, -3 * kPi / 4, 7.0f},
  };
  for (const auto& k : cases) {
    clear_calls();
    answers = k.answers;
    st8(kRange + 8, k.path_flag);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(call_this(SteeringObject_SteerToPoint, kObj, 9.0f, 9.0f, 9.0f, 1.0f, 8.0f, k.clamp), 24);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_NEAR(ldf32(kScene + 220), k.yaw, 1e-6);
    EXPECT_EQ(ldf32(kScene + 204), k.y);
    // The query is not reached in the case with path flag 0, so its arguments are checked only
    // where a call was recorded.
    if (query.count() != 0) {
      EXPECT_EQ(query.call(0).ecx, kRange);
      EXPECT_EQ(query.call(0).args[0], kScene);
      EXPECT_EQ(query.call(0).args[3], 1u);
    }
    if (clampf.count() != 0) {
      EXPECT_EQ(clampf.call(0).ecx, kRange);
      EXPECT_EQ(clampf.call(0).args[0], clampf.call(0).args[1]);
      EXPECT_EQ(clampf.call(0).arg_f32(2), 0.25f);
    }
  }
  // without a record neither the path nor the clamp runs
  clear_calls();
  st32(kObj + SteeringObject::kRangeRecord, 0);
  call_this(SteeringObject_SteerToPoint, kObj, 9.0f, 9.0f, 9.0f, 1.0f, 8.0f, 1u);
  EXPECT_EQ(call_log(), (Log{"EaseAngle", "EaseAngle", "slot123", "BuildRotationMatrix"}));
}

TEST_F(SteeringObjectTest, FaceActiveCharacter) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(call_this(SteeringObject_FaceActiveCharacter, kObj), 0);
  // With no character scene object the function returns before turning anything.
  EXPECT_EQ(call_log(), Log{});
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {-5.0f, -1.0f, 0.0f, 1.0f});  // raised by 1.0: level with the object
  EXPECT_EQ(call_this(SteeringObject_FaceActiveCharacter, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"EaseAngle", "EaseAngle"}));
  // The character is 5 units along negative x, so the x difference is 5 and the z difference 0.
  // The raised height matches the object's, which makes the pitch 0.
  EXPECT_NEAR(ldf32(kScene + 220), kPi / 2, 1e-6);
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);
  EXPECT_EQ(ease_->call(0).arg_f32(2), 30.0f);
  // Facing only turns: the position stays the same although the transform is marked stale.
  EXPECT_EQ(floats_at(kScene + 200, 4), (Floats{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

// The difference to the point stays at x87 precision for both angles (which are rounded as the
// arguments). Expected bits from the steps evaluated apart (atan2 and the square root as the x87
// gives them, each x87 result a double at 0x037F and a float at 0x007F); with the differences
// rounded to floats 0x037F would give 0xBB04878E and 0xBDF128E5.
TEST_F(SteeringObjectTest, FaceActiveCharacterAnglesAtBothPrecisions) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  const struct {
    uint32_t cw, yaw, pitch;
  } cases[] = {{0x037F, 0xBB04878Fu, 0xBDF128E6u}, {0x007F, 0xBB04878Eu, 0xBDF128E6u}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clear_calls();
    // Both vectors are rewritten on each pass, so the control word is the only input that differs.
    // The target's height becomes -3.9 + 1 = -2.9 before the differences are taken.
    put_floats(kScene + 200, {1.28f, -1.73f, 1.99f, 1.0f});
    put_floats(kCharScene + 200, {1.3f, -3.9f, -7.9f, 1.0f});
    EXPECT_EQ(call_this(SteeringObject_FaceActiveCharacter, kObj), 0);
    // Stops the test if an ease call is absent, because the next lines index both: yaw is eased
    // first, pitch second.
    ASSERT_EQ(ease_->calls().size(), 2u);
    EXPECT_EQ(ease_->call(0).args[1], k.yaw);
    EXPECT_EQ(ease_->call(1).args[1], k.pitch);
  }
}

TEST_F(SteeringObjectTest, SignalCharacter) {
  fake(kSlot32, "slot32").pops(4).returns(0x77);
  fake(kSlot124, "slot124");
  std::vector<float> position;
  auto& signal = fake(kCharSignal, "signal").pops(20).does([&](GuestContext&, const FakeCall& k) {
    // Copied while the call runs, because the record lives on the guest stack and is released
    // before the function returns.
    position = floats_at(k.args[3] + 20, 4);
  });
  put_object(kChar, kCharVtable);
  st32(kCharVtable + 4 * 121, kCharSignal);
  st32(guest_data::ActiveCharacter, kChar);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  // The speed must be at least 1.0. NaN fails that comparison and so counts as too slow, and both
  // early exits still answer 1 in EAX.
  const struct {
    float speed;
    Log log;
  } cases[] = {
      {0.5f, {}},
      {std::numeric_limits<float>::quiet_NaN(), {}},
      {1.0f, {"slot32", "signal", "slot124"}},
  };
  for (const auto& k : cases) {
    clear_calls();
    stf32(kObj + SteeringObject::kSpeed, k.speed);
    EXPECT_EQ(call_this(SteeringObject_SignalCharacter, kObj, 5u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(call_log(), k.log);
  }
  // The calls are cleared at the start of each pass, so the record left after the loop belongs to
  // the last case, the only one that signals.
  const auto& s = signal.call(0);
  EXPECT_EQ(s.ecx, kChar);
  // Argument 3 is the record's guest address and is left out; argument 4 passes on the 0x77 that
  // slot 32 returned.
  EXPECT_EQ(std::vector<uint32_t>({s.args[0], s.args[1], s.args[2], s.args[4]}),
            (std::vector<uint32_t>{0x20, 0, 1, 0x77}));
  EXPECT_EQ(position, (Floats{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(SteeringObjectTest, SignalOrStayAndOrExitSetTheirArgument) {
  // Both members overwrite their own stack argument, here 0x55, with 0 or 1 and then jump, so the
  // target sees the original caller's return address and object and itself removes the 4 bytes.
  auto& leave = fake(guest_addr::SteeringObject_SignalOrLeave, "SignalOrLeave").pops(4).returns(2);
  EXPECT_EQ(call_this(SteeringObject_SignalOrStay, kObj, 0x55u), 4);
  EXPECT_EQ(call_this(SteeringObject_SignalOrExit, kObj, 0x55u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(leave.count(), 2u);
  EXPECT_EQ(leave.call(0).args[0], 0u);
  EXPECT_EQ(leave.call(1).args[0], 1u);
  EXPECT_EQ(leave.call(1).ecx, kObj);
  EXPECT_EQ(leave.call(1).ret, kTestReturn);
  map(guest_addr::SteeringObject_SignalOrLeave, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(SteeringObject_SignalOrStay, kObj, 0x55u), 4);
  EXPECT_EQ(call_this(SteeringObject_SignalOrExit, kObj, 0x55u), 4);
}

TEST_F(SteeringObjectTest, ApproachTarget) {
  auto& ease = fake(guest_addr::EaseFloatTowards, "EaseFloat");
  put_floats(kObj + GameObject::kTargetPoint, {3.0f, 4.0f, 0.0f, 1.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 2.0f, 1.0f});
  // A speed of 0 holds the scene object still, so the distance is the same on every call.
  speed_->returns_st0(0.0);
  stf32(kObj + SteeringObject::kTargetSpeed, 0.75f);
  // These are the bits of the largest finite float, so the first measured distance counts as
  // closer.
  st32(kObj + SteeringObject::kClosest, 0x7F7FFFFFu);
  // Starts at 3 so that a change to state 2 stands out.
  st32(kObj + SteeringObject::kState, 3);
  // another event: nothing more, the event kept
  st32(kObj + GameObject::kEventId, 0x1600002E);
  EXPECT_EQ(call_this(SteeringObject_ApproachTarget, kObj), 0);
  EXPECT_EQ(ease.call(0).args[0], kObj + 1168);
  EXPECT_EQ(ease.call(0).arg_f32(1), 0.75f);
  EXPECT_EQ(ease.call(0).arg_f32(2), 30.0f);
  EXPECT_EQ(ease_->call(0).arg_f32(2), 30.0f);  // steered with divisor 30
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0x1600002Eu);
  EXPECT_EQ(ld32(kObj + SteeringObject::kClosest), 0x7F7FFFFFu);
  // the first event records the distance (9 + 16 + 4)
  st32(kObj + GameObject::kEventId, 0x16000004);
  EXPECT_EQ(call_this(SteeringObject_ApproachTarget, kObj), 0);
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kClosest), 29.0f);
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 3u);
  // no closer (equal): state 2
  st32(kObj + GameObject::kEventId, 0x16000004);
  EXPECT_EQ(call_this(SteeringObject_ApproachTarget, kObj), 0);
  // 29 is not less than the recorded 29, so reaching the same distance again already ends the
  // approach.
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 2u);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kClosest), 29.0f);
  EXPECT_EQ(c.g_esp, kStackTop);
}

// The squared distance is compared at x87 precision: (0.7, 1.5, 1.8) to (2.7, 1.4, 2.5) gives
// 4.50000031 at 0x037F, below the recorded 0x40900001 it rounds to, so the object still comes
// closer; at 0x007F the sum is 0x40900001 itself and the state goes to 2.
TEST_F(SteeringObjectTest, ApproachTargetComparesTheUnroundedDistance) {
  fake(guest_addr::EaseFloatTowards, "EaseFloat");
  speed_->returns_st0(0.0);
  const struct {
    uint32_t cw, state;
  } cases[] = {{0x037F, 3}, {0x007F, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kObj + GameObject::kTargetPoint, {2.7f, 1.4f, 2.5f, 1.0f});
    put_floats(kScene + 200, {0.7f, 1.5f, 1.8f, 1.0f});
    // At the higher precision the sum is below this value but rounds to it when stored, so the
    // recorded distance looks the same in both cases and only the state shows which branch ran.
    st32(kObj + SteeringObject::kClosest, 0x40900001u);
    st32(kObj + SteeringObject::kState, 3);
    // The handler clears the event once it is used, so each pass has to set it again.
    st32(kObj + GameObject::kEventId, 0x16000004);
    EXPECT_EQ(call_this(SteeringObject_ApproachTarget, kObj), 0);
    EXPECT_EQ(ld32(kObj + SteeringObject::kState), k.state);
    EXPECT_EQ(ld32(kObj + SteeringObject::kClosest), 0x40900001u);
  }
}

TEST_F(SteeringObjectTest, CreateAndDestructorEntries) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct").returns(kObj);
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
  // A leftover value in the block; the creator has to zero this field itself, because the faked
  // constructors write nothing.
  st32(kObj + SteeringObject::kRangeRecord, 0x1234);
  EXPECT_EQ(call_std(SteeringObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "GameObject_Construct", "ObjectParamBlock_ctor"}));
  EXPECT_EQ(alloc.call(0).args[0], 1200u);
  EXPECT_EQ(params.call(0).ecx, kObj + 1024);
  EXPECT_EQ(ld32(kObj), guest_data::SteeringObject_vtable);
  EXPECT_EQ(ld32(kObj + SteeringObject::kRangeRecord), 0u);
  clear_calls();
  // When the allocation answers 0, the log must stop after MemAlloc: nothing may be constructed at
  // address 0.
  alloc.returns(0);
  EXPECT_EQ(call_std(SteeringObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));

  clear_calls();
  auto& dtor = fake(guest_addr::SteeringObject_Destruct, "Destruct");
  fake(guest_addr::MemFree, "MemFree");
  // Flag 1 destroys and then frees, in that order, while flag 0 further down only destroys. EAX
  // still holds the object's address after the memory is released.
  EXPECT_EQ(call_this(SteeringObject_DeletingDestructorB, kObj, 1u), 4);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (Log{"Destruct", "MemFree"}));
  EXPECT_EQ(dtor.call(0).ecx, kObj);
  clear_calls();
  EXPECT_EQ(call_this(SteeringObject_DeletingDestructorB, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"Destruct"}));

  EXPECT_EQ(call_this(GetTypeDescriptor30EF9C, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor30EF9C);
  EXPECT_EQ(call_this(GetTypeDescriptor30EFBC, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor30EFBC);
}

}  // namespace steering_object_test
