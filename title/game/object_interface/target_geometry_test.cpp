/*
 * Checks the position, yaw, elevation, distance and nearest-object routines of a game object on
 * guest memory laid out by hand. The object leads to a scene object whose position is the four
 * floats at +200, and most tests move that position or a point in kPoint before a call. A float
 * result comes back on the x87 stack, so it has to be popped after the call. The integer that a
 * call helper returns is the number of argument bytes the routine removed.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace target_geometry_test {

using namespace object_interface_support;

constexpr uint32_t kPoint = 0x530000;
constexpr uint32_t kOut = 0x531000;

class TargetGeometryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // DistanceTo reads this word as its lower bound, so it has to be 0 for the plain distances;
    // DistanceCases raises it later.
    stf32(guest_data::FloatZero, 0.0f);
  }
  // Sets both positions, calls DistanceTo and pops the result, so repeated calls leave nothing
  // behind on the x87 stack.
  double distance(std::initializer_list<float> so, std::initializer_list<float> p) {
    put_floats(kScene + 200, so);
    put_floats(kPoint, p);
    EXPECT_EQ(call_this(GameObject_DistanceTo, kObj, kPoint), 4);
    return c.fpop();
  }
};

// Both getters copy the default orientation while their global is unset, then the real position
// once it is set.
TEST_F(TargetGeometryTest, CharacterPositionsOrTheFallback) {
  put_floats(guest_data::DefaultOrientation, {7.0f, 8.0f, 9.0f, 1.0f});
  EXPECT_EQ(call_std(GetActiveCharacterPosition, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(call_std(GetCharacterAuxObjectPosition, kOut + 16), 4);
  EXPECT_EQ(floats_at(kOut + 16, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  EXPECT_EQ(call_std(GetActiveCharacterPosition, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // This global holds a game object, not a scene object, so the position is reached through the
  // object's scene object.
  st32(guest_data::CurrentThirteenModeObject, kObj);
  EXPECT_EQ(call_std(GetCharacterAuxObjectPosition, kOut + 16), 4);
  EXPECT_EQ(floats_at(kOut + 16, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

// The lerp gets the current yaw 1.0, the stored heading 2.0 and the step 0.1. Its answer becomes
// the new yaw, while the value returned on the x87 stack is the heading itself. Byte 126 must be
// cleared along with the yaw write.
TEST_F(TargetGeometryTest, TurnYawTowardsTheStoredHeading) {
  stf32(kScene + 220, 1.0f);
  stf32(kObj + 692, 2.0f);
  st8(kScene + 126, 1);
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(1.1);
  EXPECT_EQ(call_this(GameObject_TurnYawTowards692, kObj), 0);
  EXPECT_EQ(c.fpop(), 2.0);
  EXPECT_EQ(lerp.call(0).args[0], 0x3F800000u);
  EXPECT_EQ(lerp.call(0).args[1], 0x40000000u);
  EXPECT_EQ(lerp.call(0).args[2], bits(0.1f));
  EXPECT_EQ(ldf32(kScene + 220), 1.1f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// 0x2D becomes 0x1D: bit 0x20 is cleared, bit 0x10 is set and the low bits 0x0D stay. The pointer
// at +736 must refer to the object's own copy at +740.
TEST_F(TargetGeometryTest, SetTargetPointLeavesOnlyTheFixedBit) {
  st8(kObj + 560, 0x2D);
  EXPECT_EQ(call_this(GameObject_SetTargetPoint, kObj, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, kObj + 740);
  EXPECT_EQ(ld8(kObj + 560), 0x1Du);
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(ld32(kObj + 740), 1u);
  EXPECT_EQ(ld32(kObj + 752), 4u);
}

TEST_F(TargetGeometryTest, YawAndElevation) {
  put_floats(kScene + 200, {3.0f, 0.0f, 4.0f, 0.0f});
  put_floats(kPoint, {0.0f, 0.0f, 0.0f, 0.0f});
  // The differences run from the point to the object: atan2(3, 4) = 0.6435, x over z.
  EXPECT_EQ(call_this(GameObject_YawFromPoint, kObj, kPoint), 4);
  EXPECT_NEAR(c.fpop(), 0.6435011087932844, 1e-15);
  // Straight above at height 2: atan2(2, 2), not a right angle.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  // The ground distance is 0 here and 4 in the next case, so these two tell it apart from the full
  // distance used as divisor.
  put_floats(kPoint, {0.0f, 2.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(GameObject_ElevationToPoint, kObj, kPoint), 4);
  EXPECT_NEAR(c.fpop(), 0.7853981633974483, 1e-15);
  // 3-4-5 below: atan2(-3, 5).
  put_floats(kPoint, {4.0f, -3.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(GameObject_ElevationToPoint, kObj, kPoint), 4);
  EXPECT_NEAR(c.fpop(), -0.5404195002705842, 1e-15);
}

TEST_F(TargetGeometryTest, DistanceCases) {
  EXPECT_EQ(distance({0, 0, 0, 0}, {3, 0, 4, 0}), 5.0);
  EXPECT_EQ(distance({1, 2, 3, 4}, {1, 2, 3, 6}), 2.0);  // only w differs
  // The bound is compared with the squared sum and returned as it is, without a root. For 0.3 the
  // square 0.09 is under 0.25, so 0.25 comes back although the distance is larger. NaN fails the
  // comparison and takes the same way out.
  stf32(guest_data::FloatZero, 0.25f);
  EXPECT_EQ(distance({1, 2, 3, 4}, {1, 2, 3, 4}), 0.25);
  EXPECT_EQ(distance({0.3f, 0, 0, 0}, {0, 0, 0, 0}), 0.25);  // 0.09 is below the bound
  EXPECT_EQ(distance({NAN, 0, 0, 0}, {0, 0, 0, 0}), 0.25);
}

TEST_F(TargetGeometryTest, FindNearestKeepsTheFirstOfTheClosest) {
  constexpr uint32_t kA = 0x560000, kB = 0x561000, kC = 0x562000, kD = 0x563000;
  constexpr uint32_t kSa = 0x570000, kSb = 0x571000, kSc = 0x572000;
  put_floats(kScene + 200, {1.0f, 1.0f, 1.0f, 1.0f});
  st32(kA + 4, kSa);
  put_floats(kSa + 200, {3.0f, 1.0f, 1.0f, 1.0f});  // 4
  st32(kB + 4, kSb);
  put_floats(kSb + 200, {1.0f, 1.0f, 1.0f, 2.0f});  // 1
  st32(kC + 4, kSc);
  put_floats(kSc + 200, {1.0f, 0.0f, 1.0f, 1.0f});  // 1, later
  st32(kD + 4, 0);                                  // no scene object
  auto& find = fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        // The third argument is the previous find, 0 at the start, which gives the walk A, B, D,
        // C, end.
        uint32_t after = k.args[2];
        g.g_eax = after == 0 ? kA : after == kA ? kB : after == kB ? kD : after == kD ? kC : 0;
      });
  struct Case {
    float bound;
    // The comparison is strict: bound 1.0 rejects B and C at exactly 1, and C cannot replace B on
    // a tie. With 4.5, A is taken first and then gives way to B.
    uint32_t want;
  } cases[] = {{100.0f, kB}, {1.0f, 0}, {0.0f, 0}, {4.5f, kB}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(GameObject_FindNearestByKeys, kObj, 0x41000010u, 0x42000015u, bits(k.bound)),
              12);
    EXPECT_EQ(c.g_eax, k.want) << k.bound;
  }
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x41000010u);
  EXPECT_EQ(find.call(0).args[1], 0x42000015u);
  EXPECT_EQ(find.call(0).args[3], 0u);
  // Four walks of five calls each, the last of which answers 0. D's missing scene object does not
  // stop a walk, nor does a bound of 0.
  EXPECT_EQ(find.calls().size(), 20u);
}

}  // namespace target_geometry_test
