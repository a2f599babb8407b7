/*
 * Drives CharacterF_LaunchAtFacingTarget against faked callees and checks where the object starts,
 * which vector it is launched along and what is left behind in guest memory. The fixture's fakes
 * copy the start and launch vectors while the calls are running, and the tests compare those
 * copies. The direction has three sources, covered in turn: a given point, the facing target, and
 * the facing axis when neither exists. Further tests cover the meter's threshold, the rounding of
 * the kept x87 steps and the case where no object is created.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace facing_launch_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kTarget = 0x530000;
constexpr uint32_t kTargetScene = 0x531000;
constexpr uint32_t kEffect = 0x540000;
constexpr uint32_t kEffectScene = 0x541000;
constexpr uint32_t kPoint = 0x550000;

// Holds one character, a possible facing target and an effect, each with its scene at + 4.
// fake_all must run before the launch is called, since it registers the callees.
class CharacterFFacingLaunchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kTarget + 4, kTargetScene);
    st32(kEffect + 4, kEffectScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0001f);
    stf32(guest_data::PanRearSectorWidth, 10.0f);
    stf32(guest_data::Float_30D778, 100.0f);
    // Position at + 200, followed by the rotation at + 216. The raised start is therefore (1, 3,
    // 4, 1), which most expected values below build on.
    put_floats(kScene + 200, {1.0f, 2.0f, 4.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f});
  }
  // Both vectors are passed as guest addresses of temporary locals, so the fakes copy the floats
  // out during the call. They keep the last call's values until the next one overwrites them.
  std::vector<float> launch;
  std::vector<float> start;
  FakeGuestFunction* query = nullptr;
  FakeGuestFunction* factory = nullptr;
  FakeGuestFunction* spawn = nullptr;
  // obj is what the factory returns, facing what the target lookup returns, and value the y
  // component handed out for the height factor. A 0 for obj, facing or effect plays the case where
  // that object does not exist.
  void fake_all(uint32_t obj, uint32_t facing, float value, uint32_t effect = kEffect) {
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    query = &fake(guest_addr::SceneObject_QueryAttachments, "Point").pops(16).does(
        [](GuestContext& g, const FakeCall& k) {
          // Fills the record with a point unlike the raised position, and with 8 as fourth
          // component, so the tests can tell which start was taken and that four components were
          // copied.
          put_vec(k.args[1], 5.0f, 6.0f, 7.0f, 8.0f);
          g.g_eax = 1;
        });
    factory = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(obj).does(
        [this](GuestContext&, const FakeCall& k) { start = floats_at(k.args[2], 4); });
    // The fourth component is 0.5 on purpose: the scaled paths store 0 there, so 0.5 in the result
    // shows that the axis was passed on unchanged.
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does(
        [](GuestContext&, const FakeCall& k) { put_vec(k.args[0], 0.6f, 0.0f, -0.8f, 0.5f); });
    fake(guest_addr::LookupRegistryObjectByField56, "Facing").returns(facing);
    fake(guest_addr::ObjectValueToVectorY, "Value").returns(1).does([value](GuestContext&, const FakeCall& k) {
      put_vec(k.args[1], 0.0f, value, 0.0f, 0.0f);
    });
    fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { launch = floats_at(k.args[0], 4); });
    fake(guest_addr::ObjectModel_SetVector216, "Rotation").pops(4).does([](GuestContext&, const FakeCall& k) {
      // First and last component of the character's own rotation: the object takes over its
      // orientation, whatever the launch direction is.
      EXPECT_EQ(ldf32(k.args[0]), 0.1f);
      EXPECT_EQ(ldf32(k.args[0] + 12), 0.4f);
    });
    spawn = &fake(guest_addr::CreateTypedObject, "Effect").returns(effect);
  }
  // Static, so that the fakes' lambdas can call it without capturing the fixture.
  static void put_vec(uint32_t at, float x, float y, float z, float w) {
    stf32(at, x);
    stf32(at + 4, y);
    stf32(at + 8, z);
    stf32(at + 12, w);
  }
};

TEST_F(CharacterFFacingLaunchTest, TowardsAGivenPoint) {
  fake_all(kObj, 0, 0.0f);
  // The difference from the start is (0, 0, 3, 8). The 8 must not reach the launch vector.
  put_floats(kPoint, {1.0f, 3.0f, 7.0f, 9.0f});
  // Set beforehand so that the clearing of this byte can be seen.
  st8(kEffectScene + 126, 1);
  EXPECT_EQ(call_this(CharacterF_LaunchAtFacingTarget, kChar, 2u, kPoint), 8);
  EXPECT_EQ(c.al(), 1u);
  // Mode 2 asks for no hand point, and a given point needs neither the axis nor the facing lookup,
  // so those three fakes are missing from the log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Consume", "Factory", "Motion", "Rotation", "Effect"}));
  EXPECT_EQ(start, (std::vector<float>{1.0f, 3.0f, 4.0f, 1.0f}));  // the raised position
  EXPECT_EQ(launch, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));  // (0, 0, 3) scaled, w = 0
  EXPECT_EQ(factory->calls()[0].args[0], 0x410000A4u);
  EXPECT_EQ(factory->calls()[0].args[1], 0x41000001u);
  EXPECT_EQ(ldf32(kChar + 4856), 20.0f);
  const FakeCall& e = spawn->calls()[0];
  EXPECT_EQ(e.args[0], 0x01000088u);
  EXPECT_EQ(e.args[1], 0x0400006Au);
  // The effect is spawned at zero; its position is copied into its scene afterwards, as the next
  // check shows.
  EXPECT_EQ(e.args[2], 0u);
  EXPECT_EQ(floats_at(kEffectScene + 200, 4), (std::vector<float>{1.0f, 3.0f, 4.0f, 1.0f}));
  EXPECT_EQ(ld8(kEffectScene + 126), 0u);
  // A point at the start: nothing to scale.
  fake_all(kObj, 0, 0.0f);
  // The length is 0, which is not above the minimum 0.0001, so the scaling is skipped and no
  // division by zero takes place.
  put_floats(kPoint, {1.0f, 3.0f, 4.0f, 1.0f});
  call_this(CharacterF_LaunchAtFacingTarget, kChar, 2u, kPoint);
  EXPECT_EQ(launch, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(CharacterFFacingLaunchTest, HandPointsStartTheLaunchAndTheEffect) {
  for (uint32_t mode : {0u, 1u}) {
    clear_calls();
    fake_all(kObj, 0, 0.0f);
    call_this(CharacterF_LaunchAtFacingTarget, kChar, mode, 0u);
    // Asserted because the next line reads the first recorded call.
    ASSERT_EQ(query->calls().size(), 1u);
    EXPECT_EQ(query->calls()[0].args[0], mode == 0 ? 0x10000035u : 0x10000036u);
    EXPECT_EQ(start, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
    // The effect has to appear at the hand point too, not at the character's raised position.
    EXPECT_EQ(floats_at(kEffectScene + 200, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
    // No facing target: the facing axis with its own fourth component.
    EXPECT_EQ(launch, (std::vector<float>{0.6f, 0.0f, -0.8f, 0.5f}));
  }
}

TEST_F(CharacterFFacingLaunchTest, TowardsTheFacingTargetWithItsHeightFactor) {
  struct Case { float value; float ty; };
  // Start (1, 3, 4); D = target - start; D.y += factor x 0.5 with factor = value above 1, else 1.
  const Case cases[] = {{0.25f, 2.5f}, {1.0f, 2.5f}, {2.0f, 2.0f}};
  for (const Case& k : cases) {
    fake_all(kObj, kTarget, k.value);
    put_floats(kTargetScene + 200, {1.0f, k.ty, 7.0f, 3.0f});
    call_this(CharacterF_LaunchAtFacingTarget, kChar, 2u, 0u);
    EXPECT_EQ(launch, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f})) << k.value;
  }
}

TEST_F(CharacterFFacingLaunchTest, TheLaunchMeterRisesToItsCeiling) {
  struct Case { float meter, after; };
  // Each launch adds 10. 89 gives 99, still below the threshold of 100; 90 gives exactly 100 and
  // already jumps to 900, so the comparison includes equality.
  for (const Case& k : {Case{50.0f, 60.0f}, Case{89.0f, 99.0f}, Case{90.0f, 900.0f}, Case{95.0f, 900.0f}}) {
    fake_all(kObj, 0, 0.0f, 0);  // no effect object: ignored
    stf32(guest_data::GameProgressRecord + 44, k.meter);
    call_this(CharacterF_LaunchAtFacingTarget, kChar, 2u, 0u);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 44), k.after) << k.meter;
  }
}

TEST_F(CharacterFFacingLaunchTest, TheLaunchVectorAndTheMeterKeepTheirX87Steps) {
  // D = target - S, the height term factor x gain, q = D0^2 + D2^2 + D1^2, its root and 1 / len
  // are all kept; D x (1 / len) is stored. Expected bits from a python model of those steps (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store); rounding any
  // one kept value changes a component at 53 bits for one of the inputs.
  struct Input {
    float pos[3], target[3];  // the scene position and the point or the facing target's position
    bool facing;                     // through the facing target (value v, gain) or towards the point
    float value, gain;
  };
  const Input inputs[] = {
      {{4.10f, 2.70f, -2.79f}, {1.99f, -4.65f, 0.06f}, false, 0.0f, 0.5f},
      {{-1.90f, -2.10f, 1.01f}, {4.96f, 4.03f, 0.11f}, false, 0.0f, 0.5f},
      {{3.54f, 1.23f, 0.21f}, {-3.48f, 4.68f, -0.77f}, true, 1.79f, 0.55f},
  };
  // cw is the x87 control word; 0x007F cuts the kept steps to 24 bits. The two settings give
  // different words for the same input, for example in the second component of input 1, so
  // ignoring the precision setting fails.
  struct Case { int input; uint32_t cw; std::vector<uint32_t> v; };
  const Case cases[] = {
      {0, 0x037F, {0xBE6E2BF3, 0xBF6BA1C7, 0x3EA0D9BE, 0}}, {0, 0x007F, {0xBE6E2BF2, 0xBF6BA1C7, 0x3EA0D9BD, 0}},
      {1, 0x037F, {0x3F4BE487, 0x3F187943, 0xBDD5FF87, 0}}, {1, 0x007F, {0x3F4BE487, 0x3F187944, 0xBDD5FF87, 0}},
      {2, 0x037F, {0xBF642ACA, 0x3EDF4260, 0xBDFED1B4, 0}}, {2, 0x007F, {0xBF642ACB, 0x3EDF4260, 0xBDFED1B4, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    c.g_fpu_cw = k.cw;
    fake_all(kObj, in.facing ? kTarget : 0, in.value);
    // Three components are enough: the scaling sets the fourth to zero whatever the difference
    // was.
    for (uint32_t i = 0; i < 3; ++i) {
      stf32(kScene + 200 + 4 * i, in.pos[i]);
      stf32((in.facing ? kTargetScene + 200 : kPoint) + 4 * i, in.target[i]);
    }
    // Replaces the constant 0.5 by the row's gain. It matters for the last input alone, the one
    // that goes through the facing target.
    stf32(guest_data::FloatHalf, in.gain);
    call_this(CharacterF_LaunchAtFacingTarget, kChar, 2u, in.facing ? 0u : kPoint);
    // Compared as raw words, since the differences looked for are a single unit in the last place.
    EXPECT_EQ(float_words(launch), k.v);
  }
  // The meter's sum 99.63 + 0.37 is compared with the ceiling 100 before it is stored: just
  // below it at 53 bits (stored as 100.0), at 24 bits it rounds to 100 and stores 900.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    fake_all(kObj, 0, 0.0f);
    stf32(guest_data::PanRearSectorWidth, 0.37f);
    stf32(guest_data::GameProgressRecord + 44, 99.63f);
    call_this(CharacterF_LaunchAtFacingTarget, kChar, 2u, 0u);
    EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 44), cw == 0x037F ? 100.0f : 900.0f) << cw;
  }
}

TEST_F(CharacterFFacingLaunchTest, NoObjectMeansOnlyTheConsumedPress) {
  fake_all(0, 0, 0.0f);
  // Nonzero starting values, so that a countdown or a meter written by mistake would show up.
  stf32(kChar + 4856, 3.0f);
  stf32(guest_data::GameProgressRecord + 44, 5.0f);
  EXPECT_EQ(call_this(CharacterF_LaunchAtFacingTarget, kChar, 2u, 0u), 8);
  EXPECT_EQ(c.al(), 0u);
  // The start is worked out and the factory asked, but nothing after a failed creation may run.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Consume", "Factory"}));
  EXPECT_EQ(ldf32(kChar + 4856), 3.0f);
  EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 44), 5.0f);
}

}  // namespace facing_launch_test
