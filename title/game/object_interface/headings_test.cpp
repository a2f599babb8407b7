#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"

namespace headings_test {

using namespace object_interface_support;

constexpr uint32_t kChar = 0x530000;  // the active character's scene object
constexpr double kPi = 3.141592653589793;

class HeadingsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    st32(guest_data::ActiveCharacterSceneObject, kChar);
    stf32(guest_data::FloatPi, static_cast<float>(kPi));
    stf64(guest_data::DoubleTwoPi, 2 * kPi);
    stf32(guest_data::FloatTwoPi, static_cast<float>(2 * kPi));
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatQuarterPi, static_cast<float>(kPi / 4));
    stf32(guest_data::NormaliseMinLength, 0.0001f);
  }
  double yaw_from_target() {
    EXPECT_EQ(call_this(GameObject_YawFromTarget, kObj), 0);
    return c.fpop();
  }
};

TEST_F(HeadingsTest, HeadingFollowsTheCharacterUntilATargetIsSet) {
  put_floats(kScene + 200, {0, 0, 10, 1});
  put_floats(kChar + 200, {0, 0, 0, 1});
  EXPECT_EQ(yaw_from_target(), 0.0);
  // The arc tangent is answered as the x87 leaves it, unrounded.
  put_floats(kScene + 200, {10, 0, 0, 1});
  EXPECT_EQ(yaw_from_target(), kPi / 2);
  put_floats(kChar + 200, {10, 0, 10, 1});
  EXPECT_EQ(yaw_from_target(), kPi);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{10, 0, 10, 1}));
  // A target set: the character no longer counts.
  st32(kObj + 736, kObj + 740);
  put_floats(kObj + 740, {10, 0, -10, 1});
  put_floats(kChar + 200, {0, 0, 0, 1});
  EXPECT_EQ(yaw_from_target(), 0.0);
}

// The heading is atan2 of the differences as the x87 holds them (rounded to 24 bits at 0x007F),
// answered without rounding: (1.3 - 0.2, 2.9 - 0.7) from the float inputs, worked out with exact
// fractions and a double arc tangent.
TEST_F(HeadingsTest, HeadingIsAnsweredUnrounded) {
  put_floats(kScene + 200, {1.3f, 0, 2.9f, 1});
  put_floats(kChar + 200, {0.2f, 0, 0.7f, 1});
  const struct {
    uint16_t cw;
    double h;
  } cases[] = {{0x037F, 0x1.dac66dca78cd8p-2}, {0x007F, 0x1.dac66d6d61867p-2}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(yaw_from_target(), k.h) << std::hex << k.cw;
  }
}

TEST_F(HeadingsTest, TurnTowardsTarget) {
  put_floats(kScene + 200, {10, 0, 0, 1});
  stf32(kScene + 220, 0.25f);
  st8(kScene + 126, 1);
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.5);
  EXPECT_EQ(call_this(GameObject_TurnTowardsTarget, kObj, bits(0.3f)), 4);
  EXPECT_EQ(c.fpop(), static_cast<double>(static_cast<float>(kPi / 2)));
  EXPECT_EQ(lerp.call(0).args[0], bits(0.25f));
  EXPECT_EQ(lerp.call(0).args[1], bits(static_cast<float>(kPi / 2)));
  EXPECT_EQ(lerp.call(0).args[2], bits(0.3f));
  EXPECT_EQ(ldf32(kScene + 220), 0.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(HeadingsTest, GuardedVariantsRefuseATargetCloseBehind) {
  // Target 5 away in x (flat squared distance 25), the yaw differs by more than the limit.
  put_floats(kScene + 200, {5, 0, 0, 1});
  st32(kObj + 736, kObj + 740);
  put_floats(kObj + 740, {0, 0, 0, 1});
  stf32(kScene + 220, -1.5f);
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(-3.0);
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.5);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(GameObject_TurnTowardsTargetGuarded, kObj, bits(5.1f), bits(0.3f)), 8);
  EXPECT_EQ(c.fpop(), -1.5);
  EXPECT_EQ(call_this(GameObject_FaceTargetGuarded, kObj, bits(5.1f)), 4);
  EXPECT_EQ(c.fpop(), -1.5);
  EXPECT_EQ(ldf32(kScene + 220), -1.5f);
  EXPECT_EQ(ld8(kScene + 126), 1u);
  EXPECT_TRUE(lerp.calls().empty());
  EXPECT_EQ(diff.call(0).args[0], bits(-1.5f));
  // At a flat distance equal to the radius it turns.
  EXPECT_EQ(call_this(GameObject_TurnTowardsTargetGuarded, kObj, bits(5.0f), bits(0.3f)), 8);
  EXPECT_EQ(c.fpop(), static_cast<double>(static_cast<float>(kPi / 2)));
  EXPECT_EQ(ldf32(kScene + 220), 0.5f);
  // Within the angle limit it turns whatever the distance.
  diff.returns_st0(0.5);
  EXPECT_EQ(call_this(GameObject_FaceTargetGuarded, kObj, bits(100.0f)), 4);
  EXPECT_EQ(c.fpop(), static_cast<double>(static_cast<float>(kPi / 2)));
  EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(kPi / 2));
}

TEST_F(HeadingsTest, FaceTargetWrapsTheStoredYaw) {
  // Heading exactly pi: unrounded it lies inside the half turn (pi < the float pi), so it is stored
  // as the float pi and answered unrounded.
  put_floats(kScene + 200, {0, 0, -10, 1});
  put_floats(kChar + 200, {0, 0, 0, 1});
  EXPECT_EQ(call_this(GameObject_FaceTarget, kObj), 0);
  EXPECT_EQ(c.fpop(), kPi);
  EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(kPi));
  // The guarded variant keeps the heading in a float across its angle test: the float pi lies just
  // above pi, so it is wrapped and stored as -pi, and answered unwrapped.
  fake(guest_addr::AngleDifference, "Diff").returns_st0(0.5);
  EXPECT_EQ(call_this(GameObject_FaceTargetGuarded, kObj, bits(1.0f)), 4);
  float h = static_cast<float>(kPi);
  EXPECT_EQ(c.fpop(), static_cast<double>(h));
  EXPECT_EQ(ldf32(kScene + 220),
            static_cast<float>(std::fmod(static_cast<double>(h), 2 * kPi) -
                               static_cast<double>(static_cast<float>(2 * kPi))));
  // Inside the half turn it is stored as it is.
  put_floats(kScene + 200, {10, 0, 0, 1});
  EXPECT_EQ(call_this(GameObject_FaceTarget, kObj), 0);
  c.fpop();
  EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(kPi / 2));
}

TEST_F(HeadingsTest, TargetHomePoint) {
  st8(kObj + 560, 0x13);
  put_floats(kObj + 672, {1, 2, 3, 4});
  EXPECT_EQ(call_this(GameObject_TargetHomePoint, kObj), 0);
  EXPECT_EQ(ld8(kObj + 560), 0x23u);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
}

TEST_F(HeadingsTest, TurningTowardsTheActiveCharacter) {
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.75);
  stf32(guest_data::FloatZero, 0.0f);
  stf32(kScene + 220, 0.25f);
  put_floats(kChar + 200, {0, 0, 0, 1});
  // Within the limit, or straight above: no change, the zero constant.
  for (std::vector<float> p : {std::vector<float>{0.5f, 0, 0.5f, 1}, std::vector<float>{0, 9, 0, 1}}) {
    put_floats(kScene + 200, {p[0], p[1], p[2], p[3]});
    EXPECT_EQ(call_this(GameObject_TurnTowardsActiveCharacter, kObj, bits(0.5f)), 4);
    EXPECT_EQ(c.fpop(), 0.0);
    EXPECT_EQ(call_this(GameObject_FaceActiveCharacter, kObj), 0);
    EXPECT_EQ(c.fpop(), 0.0);
  }
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_TRUE(lerp.calls().empty());
  put_floats(kScene + 200, {3, 5, 4, 1});
  float h = static_cast<float>(std::atan2(3.0, 4.0));
  EXPECT_EQ(call_this(GameObject_TurnTowardsActiveCharacter, kObj, bits(0.5f)), 4);
  EXPECT_EQ(c.fpop(), static_cast<double>(h));
  EXPECT_EQ(lerp.call(0).args[1], bits(h));
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);
  EXPECT_EQ(call_this(GameObject_FaceActiveCharacter, kObj), 0);
  EXPECT_EQ(c.fpop(), std::atan2(3.0, 4.0));  // no call in between: unrounded
  EXPECT_EQ(ldf32(kScene + 220), h);
}

TEST_F(HeadingsTest, PoseSlots) {
  constexpr uint32_t kRec = 0x540000, kRot = 0x541000, kPos = 0x542000;
  put_floats(kRot, {3, 4, 0, 0});
  put_words(kPos, {1, 2, 3, 4});
  EXPECT_EQ(call_std(PoseTable_SetSlot, kRec, 2u, kPos, kRot), 16);
  EXPECT_EQ(floats_at(kRec + 4 + 32, 4), (std::vector<float>{0.6f, 0.8f, 0, 0}));
  EXPECT_EQ(ld32(kRec + 52 + 32), 1u);
  EXPECT_EQ(ld32(kRec + 52 + 44), 4u);
  // A zero rotation is stored as given.
  put_floats(kRot, {0, 0, 0, 0});
  put_floats(kRec + 4, {9, 9, 9, 9});
  EXPECT_EQ(call_std(PoseTable_SetSlot, kRec, 0u, 0u, kRot), 16);
  EXPECT_EQ(floats_at(kRec + 4, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kRec + 52), 0u);
  // Record 0: nothing.
  EXPECT_EQ(call_std(PoseTable_SetSlot, 0u, 0u, kPos, kRot), 16);
  EXPECT_EQ(ld32(52), 0u);
  EXPECT_EQ(ld32(4), 0u);
}

// The rotation's squared length, root and reciprocal stay on the x87 stack for the four products:
// (0.0165, 0.9669, 0.8683, 0.9891), worked out with exact fractions, each step rounded to 53 or
// 24 bits and the stores to float.
TEST_F(HeadingsTest, SetSlotNormalisesBitExact) {
  constexpr uint32_t kRec = 0x540000, kRot = 0x541000;
  put_floats(kRot, {0.0165f, 0.9669f, 0.8683f, 0.9891f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> rotation;
  };
  const Case cases[] = {{0x037F, {0x3C2585C8u, 0x3F178E7Eu, 0x3F081A01u, 0x3F1B094Eu}},
                        {0x007F, {0x3C2585C7u, 0x3F178E7Du, 0x3F081A00u, 0x3F1B094Du}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(PoseTable_SetSlot, kRec, 1u, 0u, kRot), 16);
    std::vector<uint32_t> got;
    for (float f : floats_at(kRec + 4 + 16, 4)) got.push_back(bits(f));
    EXPECT_EQ(got, k.rotation) << k.cw;
  }
}

}  // namespace headings_test
