/*
 * Runs CharacterF_LaunchObject against a small guest memory image in which the functions it calls
 * are fakes, then checks the call order, the memory it changed and the vectors it passed on. SetUp
 * writes the position, the charge and the constants, fake_all registers the fakes, and record()
 * replaces three of them with ones that copy out the spawn point, the motion and the rotation. A
 * test therefore calls fake_all first, record() second, and puts its own overrides after both. The
 * fixture's vectors carry the copies from the fakes to the checks.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace launch_object_test {

// The bases are 0x10000 apart, so the highest character offset used here, +4860 (0x12FC), stays
// clear of the scene.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObj = 0x520000;

class CharacterFLaunchObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0001f);
    // 0.25 is a power of two, so the products and sums in the expected vectors are exact and can
    // be compared with EXPECT_EQ. The x87 test stores 0.3 instead, to make rounding show.
    stf32(guest_data::FloatThreeTenths, 0.25f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    // Eight floats in a row: the position at +200 and the rotation at +216, which puts the yaw at
    // +220.
    put_floats(kScene + 200, {1.0f, 2.0f, 4.0f, 1.0f, 0.1f, 0.0f, 0.3f, 0.4f});
    stf32(kChar + 1816, 2.0f);
    // Charge 30 against the maximum 60 at +1972 gives a ratio of 0.5.
    stf32(kChar + 1968, 30.0f);
    stf32(kChar + 1972, 60.0f);
    st16(guest_data::GameProgressRecord + 84, 5);
  }
  struct Fakes {
    FakeGuestFunction* consume;
    FakeGuestFunction* query;
    FakeGuestFunction* factory;
    FakeGuestFunction* motion;
    FakeGuestFunction* rotation;
    FakeGuestFunction* flag;
  };
  // point_answer is what the attachment query returns; 0 also leaves its output vector unwritten.
  // obj is what the factory returns, with 0 for a failed creation. The pops values are the
  // argument bytes the callee removes, so four arguments make 16.
  Fakes fake_all(uint32_t point_answer, uint32_t obj) {
    Fakes f;
    f.consume = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    f.query = &fake(guest_addr::SceneObject_QueryAttachments, "Point").pops(16).does(
        [point_answer](GuestContext& g, const FakeCall& k) {
          if (point_answer != 0) {
            stf32(k.args[1], 1.0f);
            stf32(k.args[1] + 4, 5.0f);
            stf32(k.args[1] + 8, 1.0f);
            stf32(k.args[1] + 12, 1.0f);
          }
          g.g_eax = point_answer;
        });
    f.factory = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(obj);
    // The answer is the same for any angle: one unit along -z with no height, so a flat launch has
    // a known direction.
    fake(guest_addr::RotateVectorAboutY, "RotateY").does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 0.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -1.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 1.0f);
      stf32(k.args[0] + 4, 2.0f);
      stf32(k.args[0] + 8, 3.0f);
      stf32(k.args[0] + 12, 4.0f);
    });
    f.motion = &fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4);
    f.rotation = &fake(guest_addr::ObjectModel_SetVector216, "Rotation").pops(4);
    f.flag = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    return f;
  }
  // A launch overwrites spawn_point and motion, but rotation grows by four words each time, so a
  // test that reads it must launch once.
  std::vector<float> spawn_point;
  std::vector<float> motion;
  std::vector<uint32_t> rotation;
  // The arguments are guest addresses, so the values are copied out while the call is running. The
  // factory fake set here returns kObj whatever object fake_all was given.
  void record() {
    fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kObj).does(
        [this](GuestContext&, const FakeCall& k) { spawn_point = floats_at(k.args[2], 4); });
    fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { motion = floats_at(k.args[0], 4); });
    fake(guest_addr::ObjectModel_SetVector216, "Rotation").pops(4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) rotation.push_back(ld32(k.args[0] + 4 * i));
    });
  }
};

TEST_F(CharacterFLaunchObjectTest, HandPointLaunchAlongTheFlatDirection) {
  Fakes f = fake_all(1, kObj);
  record();
  // The 4 is the number of argument bytes popped; the function's own answer is in AL.
  EXPECT_EQ(call_this(CharacterF_LaunchObject, kChar, 2u), 4);  // hand 2: no point, flat direction
  EXPECT_EQ(c.al(), 1u);
  // "Point" is absent although that fake would have answered 1, so hand 2 skips the query
  // altogether.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Consume", "Factory", "RotateY", "Offset", "Motion", "Rotation",
                                                  "Flag"}));
  EXPECT_EQ(f.consume->calls()[0].args[0], 1u);
  // No point: the raised origin, which lies straight above the position, so no horizontal offset.
  EXPECT_EQ(spawn_point, (std::vector<float>{1.0f, 3.0f, 4.0f, 1.0f}));
  // (0, 0, -1) x (30 / 60 x 0.25) + the offset (1, 2, 3, 4) x 2.
  EXPECT_EQ(motion, (std::vector<float>{2.0f, 4.0f, 5.875f, 8.0f}));
  EXPECT_EQ(rotation, (std::vector<uint32_t>{bits(0.1f), bits(0.0f), bits(0.3f), bits(0.4f)}));
  EXPECT_EQ(ld32(kObj + 1024) & 1u, 1u);
  // 60 is the value SetUp stores at +1972, not the 30 at +1968.
  EXPECT_EQ(ldf32(kChar + 4860), 60.0f);
  // The launch takes one from the 5 that SetUp stored.
  EXPECT_EQ(lds16(guest_data::GameProgressRecord + 84), 4);
  EXPECT_EQ(f.flag->calls()[0].ecx, guest_data::ProgressFlags);
  EXPECT_EQ(f.flag->calls()[0].args[0], 0x4400018Du);
}

TEST_F(CharacterFLaunchObjectTest, HandPointsAndTheSpawnOffset) {
  // point is compared only when queried is true, so the 0 in the last row is never used.
  struct Case { uint32_t hand; uint32_t point; bool queried; std::vector<float> spawn; };
  const Case cases[] = {
      // The point (1, 5, 1): the horizontal direction to the position (1, 4) is +z; K = 0.25.
      {0, 0x10000035u, true, {1.0f, 5.0f, 1.25f, 1.0f}},
      {1, 0x10000036u, true, {1.0f, 5.0f, 1.25f, 1.0f}},
      {0xFFFFFFFFu, 0, false, {1.0f, 3.0f, 4.0f, 1.0f}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // The fakes are registered again for each hand, and clear_calls keeps the query count to one
    // launch.
    Fakes f = fake_all(1, kObj);
    record();
    call_this(CharacterF_LaunchObject, kChar, k.hand);
    // An ASSERT, because calls()[0] below must not be read from an empty list.
    ASSERT_EQ(f.query->calls().size(), k.queried ? 1u : 0u);
    if (k.queried) {
      EXPECT_EQ(f.query->calls()[0].ecx, kScene);
      EXPECT_EQ(f.query->calls()[0].args[0], k.point);
      EXPECT_EQ(f.query->calls()[0].args[2], 0u);
      EXPECT_EQ(f.query->calls()[0].args[3], 0u);
    }
    EXPECT_EQ(spawn_point, k.spawn) << k.hand;
  }
  // A point that does not answer leaves the raised origin.
  clear_calls();
  fake_all(0, kObj);
  record();
  call_this(CharacterF_LaunchObject, kChar, 0u);
  EXPECT_EQ(spawn_point, (std::vector<float>{1.0f, 3.0f, 4.0f, 1.0f}));
}

// 90 / 60 = 1.5 is cut to 1, which leaves the full strength of 0.25, so y and z come out near
// 0.1768 and -0.1768. The 0 at +1816 scales the offset away, and the motion is then the tilted
// direction alone.
TEST_F(CharacterFLaunchObjectTest, TheDefaultDirectionIsTiltedUp) {
  fake_all(0, kObj);
  record();
  stf32(kScene + 220, 0.0f);   // yaw 0: forward is -z
  stf32(kChar + 1968, 90.0f);  // beyond the maximum: the ratio is cut to 1
  put_floats(kChar + 1816, {0.0f});
  call_this(CharacterF_LaunchObject, kChar, 0u);
  // n = (0, 1, -1) normalised, x 0.25; the offset contributes 0.
  double r = 0.25 / std::sqrt(2.0);
  ASSERT_EQ(motion.size(), 4u);
  EXPECT_EQ(motion[0], 0.0f);
  EXPECT_NEAR(motion[1], r, 1e-7);
  EXPECT_NEAR(motion[2], -r, 1e-7);
  EXPECT_EQ(motion[3], 0.0f);
}

// For input 0 the horizontal difference is (0.43, 1.24) with length 1.3124; scaled to 0.3 it is
// about (0.0983, 0.2834), which moves the spawn point from (0.69, 2.16) to about (0.7883, 2.4434).
TEST_F(CharacterFLaunchObjectTest, TheSpawnPointAndTheMotionKeepTheirX87Steps) {
  // A hand point whose horizontal differences to the position are exact floats: the direction's
  // squared length, root and factor, k x h, the charge ratio and the strength, the sine and the
  // tilted direction's normalisation, and n x strength stay on the x87 stack until the spawn point
  // and the motion are stored (the offset x 2 is exact). Rounding one of those changes the bits at
  // 53 bits for one of the two inputs. Expected bits from a python model of the steps (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store; sine and cosine
  // from the C library, the yaw below pi/4).
  stf32(guest_data::FloatThreeTenths, 0.3f);
  struct Input {
    std::vector<float> pos, point;
    float charge, yaw;
    std::vector<float> offset;
  };
  const Input inputs[] = {
      {{1.12f, 2.0f, 3.4f, 1.0f}, {0.69f, 5.0f, 2.16f, 1.0f}, 28.67f, 0.55f, {-0.1f, 0.01f, 0.04f, 0.0f}},
      {{1.22f, 2.0f, 3.57f, 1.0f}, {0.64f, 5.0f, 2.43f, 1.0f}, 34.07f, 0.29f, {0.01f, 0.05f, 0.03f, 0.0f}},
  };
  // Bits 8 and 9 of the control word select the x87 precision: both are clear in 0x007F, for 24
  // bits, and both set in 0x037F, the wide setting. Results are compared as words because they may
  // differ in the last bit alone, as spawn x does with 0x3F49CD63 and 0x3F49CD62.
  struct Case {
    int input;
    uint32_t cw;
    std::vector<uint32_t> spawn, motion;
  };
  const Case cases[] = {
      {0, 0x037F, {0x3F49CD63, 0x40A00000, 0x401C6159, 0x3F800000}, {0xBE8186CC, 0x3DF88D90, 0xBBD235B4, 0}},
      {0, 0x007F, {0x3F49CD62, 0x40A00000, 0x401C6158, 0x3F800000}, {0xBE8186CC, 0x3DF88D90, 0xBBD235B0, 0}},
      {1, 0x037F, {0x3F46AA5F, 0x40A00000, 0x402CA1EE, 0x3F800000}, {0xBC6CA8DF, 0x3E61BF20, 0xBD630641, 0}},
      {1, 0x007F, {0x3F46AA60, 0x40A00000, 0x402CA1EE, 0x3F800000}, {0xBC6CA8DC, 0x3E61BF20, 0xBD630641, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    c.g_fpu_cw = k.cw;
    clear_calls();
    fake_all(1, kObj);
    record();
    // Set after fake_all, which registers its own Point and Offset answers and would otherwise
    // replace these. Capturing in by reference holds because inputs outlives the loop.
    fake(guest_addr::SceneObject_QueryAttachments, "Point").pops(16).does([this, &in](GuestContext& g, const FakeCall& call) {
      put_floats(call.args[1], {in.point[0], in.point[1], in.point[2], in.point[3]});
      g.g_eax = 1;
    });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this, &in](GuestContext&, const FakeCall& call) {
      put_floats(call.args[0], {in.offset[0], in.offset[1], in.offset[2], in.offset[3]});
    });
    // For input 0 the strength is 28.67 / 60 x 0.3 = 0.14335. Divided by sqrt(2) and multiplied by
    // -sin(0.55) it gives about -0.053, and the offset -0.1 x 2 brings motion x to about -0.253.
    put_floats(kScene + 200, {in.pos[0], in.pos[1], in.pos[2], in.pos[3], 0.1f, in.yaw, 0.3f, 0.4f});
    stf32(kChar + 1968, in.charge);
    call_this(CharacterF_LaunchObject, kChar, 0u);
    EXPECT_EQ(float_words(spawn_point), k.spawn);
    EXPECT_EQ(float_words(motion), k.motion);
  }
}

// Scaled by 2 the offset is (2, -4, -6, 0). The -4 does not reach the motion, whose y ends at 0,
// while x and z keep their shares. In the first test a positive y of 2 x 2 = 4 does pass through.
TEST_F(CharacterFLaunchObjectTest, ADownwardDisplacementAddsNoLift) {
  fake_all(0, kObj);
  record();
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 1.0f);
    stf32(k.args[0] + 4, -2.0f);
    stf32(k.args[0] + 8, -3.0f);
    stf32(k.args[0] + 12, 0.0f);
  });
  call_this(CharacterF_LaunchObject, kChar, 2u);
  EXPECT_EQ(motion, (std::vector<float>{2.0f, 0.0f, -0.125f - 6.0f, 0.0f}));
}

// 1 drops to 0, 0 stays, and -3 is brought up to 0, so the result is clamped and not just left
// alone when nothing remains. The counter is a signed 16-bit value, hence the cast for the store
// and lds16 for the read.
TEST_F(CharacterFLaunchObjectTest, TheCounterNeverGoesNegative) {
  for (int16_t start : {1, 0, -3}) {
    fake_all(0, kObj);
    st16(guest_data::GameProgressRecord + 84, static_cast<uint16_t>(start));
    call_this(CharacterF_LaunchObject, kChar, 0u);
    EXPECT_EQ(lds16(guest_data::GameProgressRecord + 84), 0) << start;
  }
}

// record() is left out on purpose: its factory fake returns kObj and would undo the 0 given here.
TEST_F(CharacterFLaunchObjectTest, NoObjectMeansOnlyTheConsumedPress) {
  fake_all(0, 0);
  stf32(kChar + 4860, 7.0f);
  EXPECT_EQ(call_this(CharacterF_LaunchObject, kChar, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
  // The log ends at the factory, so the press is consumed before it is known whether an object can
  // be made, and no motion, rotation or flag follows.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Consume", "Point", "Factory"}));
  // The 7 written above and the counter's 5 both survive a failed creation.
  EXPECT_EQ(ldf32(kChar + 4860), 7.0f);
  EXPECT_EQ(lds16(guest_data::GameProgressRecord + 84), 5);
}

}  // namespace launch_object_test
