/*
 * Runs the set-up, range, placement and target code of the point wanderers on hand-laid guest
 * memory, with faked callees. The fixture links one object to a scene node and fills the shared
 * constants; a test then writes the fields its function reads, calls it and checks the results at
 * raw byte offsets. A change to the object layout therefore has to be repeated in these offsets.
 * The value call_this gives back is the number of argument bytes the function popped, so it must
 * agree with the function's argument list.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace wanderer_setup_test {

// The blocks lie 0x10000 bytes apart, so object fields, used here up to offset 1260, cannot run
// into the scene node.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharScene = 0x520000;
constexpr uint32_t kRec = 0x530000;
constexpr float kPi = 3.14159265f;

class WandererSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offset 4 holds the scene node pointer, which the range tests, the reaction and the target
    // point follow to reach a position or yaw.
    st32(kObj + 4, kScene);
    // Place compares the record's distance and range with this constant to recognise an unset
    // field.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatPi, kPi);
    // The range tests take this as the squared distance when there is no active character.
    stf32(guest_data::LargeDistanceSentinel, 1.0e6f);
  }
};

TEST_F(WandererSetupTest, SetUpsAttachTheModelAndStoreTheRanges) {
  struct Case {
    GuestFn fn;
    uint32_t type;
    uint32_t near_sq, far_sq;
    float param;
    bool clears_placed;
  };
  // The ranges are float bits of squared distances: 0x408D1EB7 is about 4.41 (2.1 squared),
  // 0x412E3D70 about 10.89 (3.3 squared) and 0x41FAE147 about 31.36 (5.6 squared).
  for (const Case& k : {Case{PointWanderer_Setup, 0x010000B5u, 0x408D1EB7u, bits(16.0f), 2.0f, false},
                        Case{PointWandererVariant_Setup, 0x010000CEu, 0x412E3D70u, 0x41FAE147u, 3.0f, true}}) {
    clear_calls();
    auto& attach = fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(0x600000);
    // Both low bits are set so that clearing bit 0 (0x3 to 0x2) can be told from wiping the whole
    // word.
    st32(kObj + 952, 0x3);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    ASSERT_EQ(attach.count(), 1u);
    EXPECT_EQ(attach.call(0).ecx, kObj);
    EXPECT_EQ(attach.call(0).args[0], 0x03000002u);
    EXPECT_EQ(attach.call(0).args[1], k.type);
    EXPECT_EQ(attach.call(0).args[2], 0u);
    EXPECT_EQ(attach.call(0).args[3], 1u);
    EXPECT_EQ(ldf32(kObj + 1208), 25.0f);
    EXPECT_EQ(ld32(kObj + 1240), k.near_sq);
    EXPECT_EQ(ld32(kObj + 1244), k.far_sq);
    EXPECT_EQ(ldf32(kObj + 1248), k.param);
    EXPECT_EQ(ld32(kObj + 952), k.clears_placed ? 0x2u : 0x3u);

    // No model: -1 and nothing stored.
    st32(kObj + 1240, 0);
    // The first call may have changed this word, so it is seeded again; a failed attach must leave
    // both bits alone.
    st32(kObj + 952, 0x3);
    fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(0);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kObj + 1240), 0u);
    EXPECT_EQ(ld32(kObj + 952), 0x3u);
  }
}

TEST_F(WandererSetupTest, AttachAreaRefStoresTheReferenceAndAnswers) {
  for (uint32_t made : {0x610000u, 0u}) {
    auto& create = fake(guest_addr::AssetRefB_Create, "Create").pops(8).returns(made);
    // A stale value shows that a failed creation still overwrites the field, with 0.
    st32(kObj + 1228, 0xDEAD);
    EXPECT_EQ(call_this(PointWanderer_AttachAreaRef, kObj, 0x05000010u, 7u), 8);
    EXPECT_EQ(create.call(0).args[0], 0x05000010u);
    EXPECT_EQ(create.call(0).args[1], 7u);
    EXPECT_EQ(ld32(kObj + 1228), made);
    EXPECT_EQ(c.g_eax, made != 0 ? 2u : 0xFFFFFFFFu);
  }
}

TEST_F(WandererSetupTest, RangeTestsCompareTheFlatSquaredDistance) {
  // This object at (1, 50, 2), the character at (4, -9, 6): 3² + 4² = 25 (y ignored).
  put_floats(kScene + 200, {1, 50, 2, 1});
  put_floats(kCharScene + 200, {4, -9, 6, 1});
  struct Case {
    bool character;
    float range;
    uint8_t want;
  };
  for (GuestFn fn : {PointWanderer_IsCharacterInNearRange, PointWanderer_IsCharacterInFarRange}) {
    uint32_t field = fn == PointWanderer_IsCharacterInNearRange ? 1240 : 1244;
    // The limit itself counts as inside (25 <= 25), 24.99 is outside, and a NaN range fails the
    // comparison. Without a character the sentinel 1.0e6 is compared instead, so a range of 1.0e6
    // still answers 1.
    for (const Case& k : {Case{true, 25.0f, 1}, Case{true, 24.99f, 0}, Case{true, 100.0f, 1},
                          Case{true, std::nanf(""), 0}, Case{false, 1.0e6f, 1}, Case{false, 999999.9f, 0}}) {
      st32(guest_data::ActiveCharacterSceneObject, k.character ? kCharScene : 0);
      // Both ranges are zeroed before one is set, so a function reading the wrong field would
      // compare 25 with 0 and answer 0.
      st32(kObj + 1240, 0);
      st32(kObj + 1244, 0);
      stf32(kObj + field, k.range);
      // The low byte starts as 0x55, neither 0 nor 1, so the function has to write AL for both
      // answers.
      c.g_eax = 0xABCDEF00u | 0x55;
      EXPECT_EQ(call_this(fn, kObj), 0);
      EXPECT_EQ(c.al(), k.want) << field << " " << k.range;
    }
  }
}

// Follows the rounding order of offset_by_angle: the product is rounded to float before the
// subtraction, and the difference is rounded again. Rounding once at the end could differ in the
// last bit and break the exact comparisons.
float minus_scaled(float p, float d, double trig) {
  return static_cast<float>(static_cast<double>(p) - static_cast<double>(static_cast<float>(d * trig)));
}

TEST_F(WandererSetupTest, PlaceWithUnsetFieldsUsesTwoAndEight) {
  put_floats(kObj + 1228, {10, 1, 20, 1});
  put_floats(kObj + 1244, {10, 1, 20, 1});
  // The record holds angle, distance and range at 0, 4 and 8, with the flags at 12.
  put_floats(kRec, {0.0f, 0.0f, 0.0f});
  st32(kRec + 12, 0x81);
  EXPECT_EQ(call_this(TwinPointBehaviourObject_Place, kObj, kRec), 4);
  EXPECT_EQ(ldf32(kRec + 4), 2.0f);
  EXPECT_EQ(ldf32(kRec), kPi);
  // Point A at angle 0: (10 - 0, 20 - 2); point B at angle pi: (10 - 2 sin pi, 20 + 2).
  EXPECT_EQ(floats_at(kObj + 1228, 4), (std::vector<float>{10, 1, 18, 1}));
  // The float pi is not exactly pi, so its sine is tiny but not zero; the helper computes the
  // expected value instead of assuming 10.
  EXPECT_EQ(ldf32(kObj + 1244), minus_scaled(10, 2, std::sin(static_cast<double>(kPi))));
  EXPECT_EQ(ldf32(kObj + 1252), 22.0f);
  EXPECT_EQ(ldf32(kObj + 1248), 1.0f);
  EXPECT_EQ(ldf32(kObj + 1260), 8.0f);
  EXPECT_EQ(ld32(kObj + 952), 0x81u);
}

TEST_F(WandererSetupTest, PlaceTwiceMovesThePointsTwice) {
  put_floats(kObj + 1228, {0, 0, 0, 0});
  put_floats(kObj + 1244, {0, 0, 0, 0});
  const float angle = 0.5f;
  put_floats(kRec, {angle, 3.0f, 5.0f});
  call_this(TwinPointBehaviourObject_Place, kObj, kRec);
  EXPECT_EQ(ldf32(kRec + 4), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1260), 5.0f);
  float a1 = angle + kPi;
  EXPECT_EQ(ldf32(kRec), a1);
  float ax = minus_scaled(0, 3, std::sin(0.5));
  EXPECT_EQ(ldf32(kObj + 1228), ax);
  // Place changes both the record and the points, so a repeated call starts from the moved point
  // and the advanced angle. Point A's x goes from 0 to about -1.44 (3 sin 0.5), then back by the
  // same amount.
  call_this(TwinPointBehaviourObject_Place, kObj, kRec);
  EXPECT_EQ(ldf32(kRec), a1 + kPi);
  // The second step at angle + pi takes point A back next to where it started.
  EXPECT_NEAR(ldf32(kObj + 1228), 0.0f, 1e-6f);
  EXPECT_NEAR(ldf32(kObj + 1236), 0.0f, 1e-6f);
}

TEST_F(WandererSetupTest, ReactToCharacterPicksStateByDistance) {
  stf32(kObj + 1260, 5.0f);
  struct Case {
    uint32_t flags;
    double distance;
    bool state12;
  };
  // The comparison is strict, unlike the range tests: 5.0 against a range of 5.0 gives state 11,
  // and so does a NaN. With bit 0 of the flags clear, the distance is not even asked for.
  for (const Case& k : {Case{1, 4.0, true}, Case{1, 5.0, false}, Case{1, std::nan(""), false},
                        Case{0, 1.0, false}}) {
    clear_calls();
    auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Distance").returns_st0(k.distance);
    auto& s12 = fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
    auto& s11 = fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
    st32(kObj + 952, k.flags);
    EXPECT_EQ(call_this(TwinPointBehaviourObject_ReactToCharacter, kObj), 0);
    if (k.flags != 0) {
      ASSERT_EQ(dist.count(), 1u);
      EXPECT_EQ(dist.call(0).args[0], kScene + 200);
      EXPECT_EQ(dist.call(0).args[1], 0u);
    } else {
      EXPECT_EQ(dist.count(), 0u);
    }
    if (k.state12) {
      EXPECT_EQ(call_log().back(), "State12");
      EXPECT_EQ(s12.call(0).ecx, kObj);
      EXPECT_EQ(s12.call(0).args[0], 0u);
      EXPECT_EQ(s11.count(), 0u);
    } else {
      EXPECT_EQ(call_log().back(), "State11");
      EXPECT_EQ(s11.call(0).ecx, kObj);
      EXPECT_EQ(s11.call(0).arg_f32(0), 3.4028235e38f);
      EXPECT_EQ(s11.call(0).args[1], 0u);
      EXPECT_EQ(s12.count(), 0u);
    }
  }
}

TEST_F(WandererSetupTest, OffsetPointByAngleWritesOnlyXAndZ) {
  constexpr uint32_t kSrc = 0x540000, kDst = 0x540100;
  put_floats(kSrc, {1, 2, 3, 4});
  put_floats(kDst, {9, 9, 9, 9});
  uint32_t esp0 = c.g_esp;
  // Arguments go on the stack from last to first: distance 2, angle 0, destination, source.
  c.push(bits(2.0f));
  c.push(bits(0.0f));
  c.push(kDst);
  c.push(kSrc);
  c.call(kTestReturn, OffsetPointByAngle);
  EXPECT_EQ(c.g_esp, esp0 - 16);  // cdecl: the caller pops
  c.g_esp = esp0;
  // At angle 0 the sine is 0 and the cosine 1, so x stays 1 and z becomes 3 - 2 = 1; the 9s are
  // the untouched y and w.
  EXPECT_EQ(floats_at(kDst, 4), (std::vector<float>{1, 9, 1, 9}));
}

TEST_F(WandererSetupTest, SetTargetBehindHomeUsesTheSceneYaw) {
  stf32(kScene + 220, kPi / 2);
  put_floats(kObj + 672, {5, 6, 7, 8});
  // The w of 42 differs from the home point's 8, so copying the whole home vector would be
  // noticed.
  put_floats(kObj + 740, {0, 0, 0, 42});
  stf32(kObj + 1188, 4.0f);
  EXPECT_EQ(call_this(SetTargetBehindHome, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 692), kPi / 2);
  // yaw pi/2: x = 5 - 4, z = 7 - 4 cos(pi/2) (a hair off 7), y = 6, w untouched.
  EXPECT_EQ(ldf32(kObj + 740), 1.0f);
  EXPECT_EQ(ldf32(kObj + 744), 6.0f);
  EXPECT_EQ(ldf32(kObj + 748), minus_scaled(7, 4, std::cos(static_cast<double>(kPi / 2))));
  EXPECT_EQ(ldf32(kObj + 752), 42.0f);
}

}  // namespace wanderer_setup_test
