/*
 * Checks the steering object's set-up, readiness test, state-timer query, steering step and update
 * against faked guest functions, with fields written to guest memory by raw offset. The fixture
 * supplies an object with scene node, placement record and vtable, plus float constants that the
 * code reads from guest data. Each test adds the fakes its routine needs, then compares fields,
 * return values and, where order matters, the log of calls. Two tests compare exact float bits
 * under two x87 control words, since the results depend on where the code rounds.
 */
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace steering_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x550000;
constexpr uint32_t kSlots = 0x560000;
constexpr uint32_t kHit = 0x16000004;
constexpr float kPi = 3.14159265f;

class SteeringTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // Slot n is read at +4n of the vtable and leads to a fake at 16n in its own block: slot 34 at
    // +136 points to kSlots + 544.
    for (uint32_t slot : {34u, 43u}) st32(kVtable + 4 * slot, kSlots + 16 * slot);
    fake(kSlots + 16 * 34, "Slot34").pops(4).returns_st0(0.0);
    fake(kSlots + 16 * 43, "Slot43");
    stf32(guest_data::FloatPi, kPi);
    stf32(guest_data::FloatQuarterPi, kPi / 4);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFifty, 50.0f);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer");
    busy_ = &fake(guest_addr::Character_TestFlags, "Busy").pops(4);
  }
  // The calls of the set-up; the saved transform puts home at +672, the placed position is kept.
  void fake_setup_calls(std::array<float, 4> home) {
    attach_ = &fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(1);
    fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
    // The array is captured by value, as the fake runs after fake_setup_calls has returned.
    fake(guest_addr::Object_SaveModelTransform, "Save").does([home](GuestContext&, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) stf32(k.ecx + 672 + 4 * i, home[i]);
    });
    fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does([this](GuestContext&, const FakeCall& k) {
      // Copied during the call, because the position lies on the guest stack and is gone after the
      // set-up.
      placed_ = floats_at(k.args[0], 3);
    });
    fake(guest_addr::PickOrbitTargetPoint, "Pick");
    fake(guest_addr::BehaviourObject_EnterState18, "State18");
    fake(guest_addr::GameObject_ShrinkScale, "Shrink");
    fake(guest_addr::GameObject_ShrinkModelToPoint, "ShrinkToPoint");
    fake(guest_addr::GameObject_SetFullScaleMode, "FullScale");
    fake(guest_addr::BehaviourObject_EnterState5, "State5").pops(4);
    // No asset is found, which sends a transfer into state 5.
    fake(guest_addr::LookupIdOrNone, "Lookup").returns(0);
  }
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
  std::vector<float> placed_;
  FakeGuestFunction* timer_;
  FakeGuestFunction* busy_;
};

TEST_F(SteeringTest, SetupDefaultsAndEntries) {
  fake_setup_calls({10, 2, 20, 1});
  auto& attach = *attach_;
  auto& flags = *flags_;
  std::vector<float>& placed = placed_;
  // On the circle: angle = yaw - pi = 0, position (10 - r sin 0, 2, 20 - r cos 0).
  stf32(kScene + 220, kPi);
  put_words(kNode + 36, {0x1});
  // Radius, +1228 word, range and duration: the zeros turn into 20, 10 and 5, while -3 is not zero
  // and stays.
  put_floats(kNode + 52, {0.0f, 0.0f, -3.0f, 0.0f});
  st32(kNode + 68, 0x05000009);
  st32(kObj + 952, 0);
  st32(kObj + 1220, 0);
  stf32(kObj + 936, 7.0f);
  EXPECT_EQ(call_this(SteeringObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the transform has to be saved before the position is set, as that is worked
  // out from home.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Group", "SetFlags", "Save", "SetPosition", "Pick",
                                                  "State18", "Shrink"}));
  EXPECT_EQ(attach.call(0).args[1], 0x010000D0u);
  EXPECT_EQ(flags.call(0).args[0], 0x66u);
  EXPECT_EQ(ldf32(kObj + 1188), 20.0f);
  EXPECT_EQ(ldf32(kObj + 1228), 10.0f);
  EXPECT_EQ(ldf32(kObj + 1208), -3.0f);
  EXPECT_EQ(ldf32(kObj + 1224), 5.0f);
  EXPECT_EQ(ldf32(kObj + 936), 0.0f);
  EXPECT_EQ(ld32(kObj + 1220), 0x7000u);
  EXPECT_EQ(ldf32(kObj + 692), 0.0f);
  // 10 - 20 * sin 0 = 10 and 20 - 20 * cos 0 = 0, with the height taken from home.
  EXPECT_EQ(placed, (std::vector<float>{10, 2, 0}));
  // In place, by transfer: the unknown asset falls back to state 5.
  clear_calls();
  st32(kNode + 36, 0x4);
  // The set-up ORs the record's flags in, so a leftover 0x1 would choose the circle again.
  st32(kObj + 952, 0);
  EXPECT_EQ(call_this(SteeringObject_Setup, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Group", "SetFlags", "Save", "ShrinkToPoint", "Lookup",
                                                  "State5", "FullScale"}));
  // Refusals.
  for (const char* w : {"no scene", "no model", "no record", "refused"}) {
    std::string s = w;
    // Each round takes away one condition and puts the others back, so a refusal has one cause.
    st32(kObj + 4, s == "no scene" ? 0 : kScene);
    attach.returns(s == "no model" ? 0 : 1);
    st32(kObj + 16, s == "no record" ? 0 : kNode);
    st32(kNode + 36, s == "refused" ? 0x20080u : 0u);
    st32(kObj + 952, 0);
    EXPECT_EQ(call_this(SteeringObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu) << s;
  }
}

TEST_F(SteeringTest, SetupOnTheCircleKeepsTheProductsOnTheStack) {
  // r x sin a and r x cos a stay on the x87 stack until the position is stored. Expected bits from
  // a separate model with exact fractions, each x87 step rounded to 53 or 24 bits, the sine and
  // cosine of a (below pi/4, a float either way) from the C library.
  fake_setup_calls({0x1.55ce0ap+2f, 2, 0x1.0941e4p+3f, 1});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  for (const Case& k : {Case{0x037F, 0xc0a8f3fa, 0xc1356e9b}, Case{0x007F, 0xc0a8f3fb, 0xc1356e9a}}) {
    // The two rounds run the same input and expect results one unit apart in the last place, so a
    // change in where the products round can show up.
    c.g_fpu_cw = k.cw;
    stf32(kScene + 220, 0x1.d19b48p+1f);
    put_words(kNode + 36, {0x1});
    put_floats(kNode + 52, {0x1.6515b8p+4f, 0.0f, 0.0f, 0.0f});
    st32(kObj + 952, 0);
    EXPECT_EQ(call_this(SteeringObject_Setup, kObj), 0);
    EXPECT_EQ(ld32(kObj + 692), 0x3efdee48u);
    ASSERT_EQ(placed_.size(), 3u);
    EXPECT_EQ(bits(placed_[0]), k.x) << std::hex << k.cw;
    EXPECT_EQ(bits(placed_[2]), k.z) << std::hex << k.cw;
  }
}

TEST_F(SteeringTest, StateTimerDoneOnlyInTimedStates) {
  // The timer answers 1 throughout, so a 0 can come only from the state test.
  timer_->returns(1);
  for (uint32_t state : {0u, 15u, 16u, 17u, 18u, 25u}) {
    st32(kObj + 956, state);
    EXPECT_EQ(call_this(SteeringObject_IsStateTimerDone, kObj, 9u), 4);
    bool timed = state != 16 && state < 18;
    EXPECT_EQ(c.al(), timed ? 1u : 0u) << state;
  }
}

TEST_F(SteeringTest, ReadinessTest) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kScene + 200, {0, 0, 0, 1});
  stf32(kScene + 220, 0.0f);
  stf32(kObj + 1208, 10.0f);
  auto& dist = fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat");
  // The wrap answers the angle brought into (-pi, pi].
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    // The quotient is rounded to the nearest integer, so 2 pi comes out near 0. The float nearest
    // pi lies just above it and comes out near -pi, which the readiness test evens out by taking
    // the absolute value.
    g.fpush(std::remainder(static_cast<double>(k.arg_f32(0)), 2 * 3.14159265358979));
  });
  struct Case {
    uint32_t busy, expired;
    double d;
    float cz;
    uint32_t want;
  };
  // Character behind (z = +5): atan2(0, -5) + pi = 2pi -> 0: not ready; ahead (z = -5): pi: ready.
  for (const Case& k : {Case{1, 1, 1, -5, 0}, Case{0, 0, 1, -5, 0}, Case{0, 1, 10, -5, 0}, Case{0, 1, 9.9, -5, 1},
                        Case{0, 1, 9.9, 5, 0}}) {
    // The first three rows each fail one test: busy character, running timer, distance equal to
    // the range of 10. The fourth passes them all, and the fifth differs from it only in the
    // character's side.
    busy_->returns(k.busy);
    timer_->returns(k.expired);
    dist.returns_st0(k.d);
    put_floats(kCharScene + 200, {0, 0, k.cz, 1});
    EXPECT_EQ(call_this(SteeringObject_IsReady, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.busy << k.expired << k.d << k.cz;
  }
  EXPECT_EQ(busy_->call(0).args[0], 0x103u);
}

TEST_F(SteeringTest, SteerToMovesAlongTheEasedHeading) {
  auto& ease = fake(guest_addr::EaseAngleTowards, "Ease").does([](GuestContext& g, const FakeCall& k) {
    // Easing jumps straight to the wanted angle, so the expected results need no model of the
    // easing.
    stf32(k.args[0], k.arg_f32(1));
    g.set_al(1);
  });
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)));
  });
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    // Only z of the offset sets the speed, so -2 gives 2 units a step.
    stf32(k.args[0] + 8, -2.0f);
  });
  fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
    // Indices 0, 5, 10 and 15 are the diagonal: an identity matrix, which leaves the movement
    // along -z.
    for (int i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  });
  auto& pick = fake(guest_addr::PickOrbitTargetPoint, "Pick");
  stf32(guest_data::Float_306E74, 1.0f);
  stf32(guest_data::Float_306E70, -1.0f);
  stf32(guest_data::FloatSixthPi, 0.5f);
  stf32(guest_data::Float_306E64, -0.5f);
  stf32(guest_data::Float_306E60, 1.0f);
  stf32(guest_data::Float_2EE920, 0.5f);
  stf32(guest_data::Float_306E6C, 2.0f);
  // Level target straight ahead along -z: heading atan2(0, 10) = 0, pitch 0, roll 0.
  put_floats(kScene + 200, {0, 0, 10, 1});
  put_floats(kScene + 216, {0, 0, 0, 1});
  uint32_t esp0 = c.g_esp;
  // Eight words are passed, four for the target and four divisors, and the routine pops them all:
  // 32 bytes.
  EXPECT_EQ(call_this(SteeringObject_SteerTo, kObj, 0.0f, 0.0f, 0.0f, 1.0f, 20.0f, 20.0f, 20.0f, 0.0f), 32);
  EXPECT_EQ(c.g_esp, esp0);
  ASSERT_EQ(ease.count(), 3u);
  // Both pointers go into the same local rotation, y four bytes after x: the yaw is eased before
  // the pitch.
  EXPECT_EQ(ease.call(0).args[0] + 4, ease.call(1).args[0] + 8);  // &r.y, &r.x
  EXPECT_EQ(ease.call(0).arg_f32(2), 20.0f);
  // Speed |o.z| * (1 + 1 * 0 * 1) = 2 along (0, 0, -1): z 10 -> 8.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0, 0, 8, 1}));
  // At z = 8 the squared distance is 64, not below 4.
  EXPECT_EQ(pick.count(), 0u);
  // Close to the target: a new one is picked.
  put_floats(kScene + 200, {0, 0, 3, 1});
  call_this(SteeringObject_SteerTo, kObj, 0.0f, 0.0f, 0.0f, 1.0f, 20.0f, 20.0f, 20.0f, 0.0f);
  // From z = 3 the step ends at 1, and 1 is below 4.
  EXPECT_EQ(pick.count(), 1u);
}

TEST_F(SteeringTest, SteerToKeepsTheDifferencesLengthAndGainOnTheStack) {
  // d = position - target, the horizontal length and the speed's gain stay on the x87 stack until
  // the heading, the pitch and the speed are stored: at 0x037F with 53 bits, at 0x007F each step
  // rounded to 24. Expected bits from a separate model of the steps with exact fractions, each x87
  // step rounded to 53 or 24 bits, FPATAN taken from the C library and each store rounded to a
  // float.
  fake(guest_addr::EaseAngleTowards, "Ease").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0], k.arg_f32(1));
    g.set_al(1);
  });
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)));
  });
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0] + 8, -0x1.197a2p+1f);
  });
  fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8);
  uint32_t moved = 0;
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    // Catches the bits of z in the vector given to the transform, the negated speed, before it is
    // added to the position.
    moved = ld32(k.args[1] + 8);
    // A zero movement keeps the matrix, which its fake leaves unwritten, out of the result.
    put_floats(k.args[0], {0, 0, 0, 0});
  });
  fake(guest_addr::PickOrbitTargetPoint, "Pick");
  stf32(guest_data::Float_306E74, 1.0f);
  stf32(guest_data::Float_306E70, -1.0f);
  stf32(guest_data::FloatSixthPi, 0.5f);
  stf32(guest_data::Float_306E64, -0.5f);
  stf32(guest_data::Float_306E60, 0x1.2b89ep-1f);
  stf32(guest_data::Float_2EE920, 0x1.4721cap-1f);
  stf32(guest_data::Float_306E6C, 0x1.58500ap+0f);
  struct Case {
    uint16_t cw;
    uint32_t heading, pitch, speed;  // the first two eased angles and the stored -speed
  };
  for (const Case& k : {Case{0x037F, 0x3e896842, 0xbd0f0e0d, 0xc00e936c},
                        Case{0x007F, 0x3e896843, 0xbd0f0e0e, 0xc00e936d}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0x1.4d26d6p+3f, 0x1.0ff5bap+1f, 0x1.2c98cep+5f, 1});
    // The previous round wrote its eased angles here; the start has to be level again.
    put_floats(kScene + 216, {0, 0, 0, 1});
    call_this(SteeringObject_SteerTo, kObj, 0x1.13142ep-3f, 0x1.8a874ap-1f, 0x1.a5cd44p-3f, 1.0f, 20.0f, 20.0f, 20.0f,
              0.0f);
    // Pitch lies at x and heading at y, so they are compared in the reverse of the easing order.
    EXPECT_EQ(words_at(kScene + 216, 2), (std::vector<uint32_t>{k.pitch, k.heading})) << std::hex << k.cw;
    EXPECT_EQ(moved, k.speed) << std::hex << k.cw;
  }
}

TEST_F(SteeringTest, UpdateBodies) {
  // States 4 to 12 reach bodies a to i in order, and 13 starts again at a.
  for (uint32_t s = 0; s < 19; ++s) st8(guest_data::SteeringObject_Update_CaseIndex + s, s % 9);
  for (uint32_t i = 0; i < 9; ++i) {
    // The entries are distinct, rising addresses, so that entry i is recognised as body i.
    st32(guest_data::SteeringObject_Update_JumpTable + 4 * i, guest_addr::SteeringObject_Update + 16 + 16 * i);
  }
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  fake(guest_addr::GameObject_EaseRotationToZero, "EaseRot").pops(8);
  fake(guest_addr::BehaviourObject_EnterState5, "State5").pops(4);
  auto& grow = fake(guest_addr::GameObject_RestoreModelScale, "Grow").pops(8).returns(1);
  fake(guest_addr::BehaviourObject_EnterState22, "State22");
  fake(guest_addr::BehaviourObject_EnterState18, "State18");
  fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
  fake(guest_addr::BehaviourObject_EnterState20, "State20").pops(4);
  fake(guest_addr::FireAimedEntityAtCharacter, "Fire");
  fake(guest_addr::SetTargetBehindHome, "Home");
  // An answer other than 2 shows that the closing hit passes it through.
  auto& spawn_at = fake(guest_addr::BehaviourObject_SpawnAtPoint, "SpawnAtPoint").pops(4).returns(0xFFFFFFFFu);
  stf32(guest_data::GameClock, 3.0f);
  struct Case {
    uint32_t state, event, f952, f1220;
    std::vector<std::string> body;
  };
  // States 3 and 23 lie just outside the indexed range of 4 to 22, so even a hit brings only the
  // two opening calls; state 10 has an empty body with the same result.
  const std::vector<Case> cases = {
      {6, kHit, 0, 0, {"EaseRot", "State12"}},
      {7, 0, 0, 0x10, {"State5"}},
      {8, 0, 0, 0, {"Grow", "State22"}},
      {9, 0, 0, 0, {"Slot34"}},
      {10, kHit, 0, 0, {}},
      {11, 0x16000023, 0, 0, {"Fire", "Slot34"}},
      {11, kHit, 1, 0, {"State22", "Slot34"}},
      {11, kHit, 0, 0, {"Home", "State20", "Slot34"}},
      {11, 0, 0, 0, {"EaseRot", "Slot34"}},
      {23, kHit, 0, 0, {}},
      {3, kHit, 0, 0, {}},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kObj + 956, k.state);
    st32(kObj + 588, k.event);
    st32(kObj + 952, k.f952);
    st32(kObj + 1220, k.f1220);
    stf32(kObj + 1212, 0.0f);
    stf32(kObj + 1224, 6.0f);
    EXPECT_EQ(call_this(SteeringObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // Each update makes these two calls whatever the state.
    std::vector<std::string> want = {"Axes", "Slot43"};
    want.insert(want.end(), k.body.begin(), k.body.end());
    EXPECT_EQ(call_log(), want) << k.state << " " << k.event;
    if (k.state == 11 && k.event == kHit) {
      // Remaining time taken from +1224 and the clock reading lie side by side: 6 and 3.
      EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{6.0f, 3.0f}));
    }
  }
  // Still growing (an answer in AL alone): no state 22.
  clear_calls();
  grow.returns(0);
  st32(kObj + 956, 8);
  st32(kObj + 588, 0);
  st32(kObj + 952, 0);
  st32(kObj + 1220, 0);
  EXPECT_EQ(call_this(SteeringObject_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "Grow"}));
  clear_calls();
  // State 12 has index 8, the closing body, which returns the spawn's answer on a hit.
  st32(kObj + 956, 12);
  st32(kObj + 588, kHit);
  EXPECT_EQ(call_this(SteeringObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(spawn_at.call(0).args[0], 1u);
}

}  // namespace steering_test
