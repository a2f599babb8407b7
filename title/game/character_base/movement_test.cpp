/*
 * Checks the character's movement helpers: accumulator additions, angle turners, axis queries, the
 * distance to the reference point and the segment query. The fixture links a character to a scene
 * object and sets the frame time to 0.5, so per-second inputs arrive halved. Results come back
 * through guest memory or on top of the x87 stack, from which a case pops them before going on.
 * Engine routines are replaced by fakes that record their arguments and, where the result depends
 * on it, imitate their effect.
 */
#include "title/game/character_base/character_object.h"

#include <numbers>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace movement_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVec = 0x520000;
// Kept as a double for the expected values, while the routines under test read the float copy in
// guest memory.
constexpr double kTwoPi = 6.283185307179586;

class MovementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatPi, static_cast<float>(std::numbers::pi));
    stf32(guest_data::FloatTwoPi, static_cast<float>(kTwoPi));
  }
  // WrapAngle as the title's: folded into (-pi, pi].
  FakeGuestFunction& wrap() {
    // Pushes its result, since the turners take the wrapped angle from the top of the x87 stack.
    return fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > std::numbers::pi) a -= kTwoPi;
      while (a < -std::numbers::pi) a += kTwoPi;
      g.fpush(a);
    });
  }
};

TEST_F(MovementTest, AccumulatorVectors) {
  put_floats(kChar + 2100, {10, 20, 30, 40});
  put_floats(kVec, {1, 2, 3, 4});
  EXPECT_EQ(call_this(Character_AddFrameScaledVecToAccumA, kChar, kVec), 4);
  // Each component gains half its input: 10 + 1 x 0.5 = 10.5, and w is included.
  EXPECT_EQ(floats_at(kChar + 2100, 4), (std::vector<float>{10.5f, 21, 31.5f, 42}));
  // B from its own fields: each adds half its old value.
  put_floats(kChar + 2116, {2, 4, 6, 8});
  // The accumulator is also the source here. All four products are formed before the first store,
  // so 2 becomes 2 + 2 x 0.5 = 3.
  EXPECT_EQ(call_this(Character_AddFrameScaledVecToAccumB, kChar, kChar + 2116), 4);
  EXPECT_EQ(floats_at(kChar + 2116, 4), (std::vector<float>{3, 6, 9, 12}));

  put_floats(kChar + 2100, {0, 0, 0, 7});
  EXPECT_EQ(call_this(Character_AddFrameScaledXyzToAccumA, kChar, 1.0f, -2.0f, 3.0f), 12);
  // The three-float form has no w argument and leaves the 7 as it was.
  EXPECT_EQ(floats_at(kChar + 2100, 4), (std::vector<float>{0.5f, -1, 1.5f, 7}));
  put_floats(kChar + 2116, {1, 1, 1, 7});
  EXPECT_EQ(call_this(Character_AddFrameScaledXyzToAccumB, kChar, 1.0f, -2.0f, 3.0f), 12);
  EXPECT_EQ(floats_at(kChar + 2116, 4), (std::vector<float>{1.5f, 0, 2.5f, 7}));
}

TEST_F(MovementTest, InnerEntriesResumeWithTheX87StackAsLeft) {
  // Entry 0xC1E90: ST0 is the new x; then y and z gain their products with the frame time 0.5.
  put_floats(kChar + 2100, {9, 1, 1, 7});
  c.fpush(4.0);
  // The x argument of 100 must have no effect, because the finished x is already on the stack.
  EXPECT_EQ(call_this(Character_AddFrameScaledXyzToAccumA_EntryC1E90, kChar, 100.0f, -2.0f, 3.0f), 12);
  EXPECT_EQ(floats_at(kChar + 2100, 4), (std::vector<float>{4, 0, 2.5f, 7}));
  // Entry 0xC1E9C: ST0 (here 2) scales y; z uses the frame time; x is left alone.
  put_floats(kChar + 2100, {9, 1, 1, 7});
  c.fpush(2.0);
  EXPECT_EQ(call_this(Character_AddFrameScaledXyzToAccumA_EntryC1E9C, kChar, 100.0f, -2.0f, 3.0f), 12);
  // In y, 1 + (-2 x 2) = -3 uses the stacked 2 and not the frame time; in z, 1 + 3 x 0.5 = 2.5.
  EXPECT_EQ(floats_at(kChar + 2100, 4), (std::vector<float>{9, -3, 2.5f, 7}));
}

TEST_F(MovementTest, YawRotatedVector) {
  // yaw -pi/2 plus the half turn is +pi/2: T = (v.z, v.y, -v.x).
  stf32(kScene + 220, static_cast<float>(-std::numbers::pi / 2));
  put_floats(kVec, {1, 2, 3, 99});
  put_floats(kChar + 2116, {10, 10, 10, 5});
  EXPECT_EQ(call_this(Character_AddYawRotatedVecToAccumB, kChar, kVec), 4);
  std::vector<float> acc = floats_at(kChar + 2116, 4);
  // The turned vector is (3, 2, -1), and half of it is added to 10, 10 and 10. The tolerance
  // covers pi being rounded to a float.
  EXPECT_NEAR(acc[0], 11.5f, 1e-5);
  EXPECT_NEAR(acc[1], 11.0f, 1e-5);
  EXPECT_NEAR(acc[2], 9.5f, 1e-5);
  EXPECT_EQ(acc[3], 5.0f);
}

// T = v x RotY(yaw + pi) stays at x87 precision before it is scaled by the frame time: at 0x037F
// the new x is 0x3DC86285, where T rounded to floats gives 0x3DC86284. The expected bits come from
// the steps evaluated apart (sine and cosine as the x87 gives them, each product and sum rounded
// once, to a double at 0x037F and to a float at 0x007F); they stay the same when the sine and
// cosine are off by an ulp.
TEST_F(MovementTest, YawRotatedVectorAtBothPrecisions) {
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  const struct {
    // Only the y word differs between the two control words, by one unit in the last place.
    uint32_t cw;
    uint32_t acc[3];
  } cases[] = {{0x037F, {0x3DC86285, 0xBF458BF3, 0xBE97E74C}}, {0x007F, {0x3DC86285, 0xBF458BF2, 0xBE97E74C}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // Adding pi leaves an angle of about -0.078. The turned x is then about -2.53, and 0.14 - 2.53
    // / 60 is about 0.098.
    stf32(kScene + 220, -3.22f);
    put_floats(kVec, {-2.6f, -1.9f, -0.8f, 99});
    // Written again for each row, because the call adds to what is there.
    put_floats(kChar + 2116, {0.14f, -0.74f, -0.28f, 5});
    EXPECT_EQ(call_this(Character_AddYawRotatedVecToAccumB, kChar, kVec), 4);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kChar + 2116 + 4 * i), k.acc[i]) << i;
    // Offset 2128 is the accumulator's w, which this routine does not change.
    EXPECT_EQ(ldf32(kChar + 2128), 5.0f);
  }
}

TEST_F(MovementTest, TurnersTakeTheirDirection) {
  wrap();
  struct Case {
    bool positive;
    float current, target, gain, max_step;
    double want;
  };
  // In the first limited row the difference of -0.1 becomes about 6.18 after a full turn is added,
  // is cut to 0.5 and gives 0.6. Equal angles give a difference of zero, which gets no extra turn,
  // so the angle stays.
  const Case cases[] = {
      {true, 0.1f, 0.0f, 1, 100, 0.1f + (kTwoPi - 0.1f)},  // nearly a full turn forwards
      {false, 0.0f, 0.1f, 1, 100, 0.1f - kTwoPi},          // nearly a full turn backwards
      {true, 0.5f, 0.5f, 1, 100, 0.5f},
      {false, 0.5f, 0.5f, 1, 100, 0.5f},
      {true, 0.1f, 0.0f, 1, 0.5f, 0.6f},                    // limited, positive x
      {false, 0.0f, 0.1f, 1, 0.5f, -0.5f},                  // limited, negative x keeps its sign
      {true, 0.0f, 1.0f, 0.5f, 100, 0.5},
  };
  for (const Case& k : cases) {
    uint32_t popped = k.positive
                          ? call_std(TurnAngleTowardsPositive, k.current, k.target, k.gain, k.max_step)
                          : call_std(TurnAngleTowardsNegative, k.current, k.target, k.gain, k.max_step);
    // The turners leave their arguments on the stack for the caller to remove.
    EXPECT_EQ(popped, 0u);
    // Popping in every pass keeps the x87 stack level across the loop.
    EXPECT_NEAR(c.fpop(), k.want, 1e-5) << k.positive << " " << k.current << " " << k.target;
  }
}

TEST_F(MovementTest, TurnByMode) {
  auto& w = wrap();
  auto& approach = fake(guest_addr::ApproachAngle, "Approach").returns_st0(0.75);
  // Modes other than 1 and 2 go to the shorter-way routine, shown here on both sides of that pair.
  for (uint32_t mode : {0u, 3u}) {
    approach.clear();
    EXPECT_EQ(call_std(TurnAngleTowardsByMode, 0.25f, 1.0f, 3.0f, 5.0f, mode), 20);
    EXPECT_EQ(c.fpop(), 0.75);
    ASSERT_EQ(approach.count(), 1u);
    EXPECT_EQ(approach.call(0).arg_f32(0), 0.25f);
    EXPECT_EQ(approach.call(0).arg_f32(1), 1.0f);
    // Gain and step limit reach the turner already scaled by the frame time: 3 x 0.5 and 5 x 0.5.
    EXPECT_EQ(approach.call(0).arg_f32(2), 1.5f);
    EXPECT_EQ(approach.call(0).arg_f32(3), 2.5f);
  }
  EXPECT_EQ(call_std(TurnAngleTowardsByMode, 0.25f, 1.0f, 1.0f, 0.2f, 1u), 20);
  // The scaled gain alone would turn by 0.75 x 0.5 = 0.375, so the limit of 0.1 decides and 0.25
  // becomes 0.35.
  EXPECT_NEAR(c.fpop(), 0.35, 1e-6);  // limited to 0.2 x 0.5
  ASSERT_EQ(w.count(), 1u);
  // The recorded return value is the calling routine's address plus its call site number, which
  // shows that the wrap was reached through the positive turner.
  EXPECT_EQ(w.call(0).ret, guest_addr::TurnAngleTowardsPositive + 1);
  EXPECT_EQ(call_std(TurnAngleTowardsByMode, 0.25f, 1.0f, 1.0f, 0.2f, 2u), 20);
  // The difference of 0.75 loses a full turn and becomes about -5.53; after gain and limit the
  // step is -0.1.
  EXPECT_NEAR(c.fpop(), 0.15, 1e-6);
  EXPECT_EQ(w.call(1).ret, guest_addr::TurnAngleTowardsNegative + 1);
  EXPECT_EQ(approach.count(), 1u);  // modes 1 and 2 never reach it
}

TEST_F(MovementTest, RotatedAxes) {
  std::vector<std::string> order;
  uint32_t matrix = 0;
  // The matrix address arrives in ECX; it is kept to show that the transform is given the same
  // matrix.
  auto& build = fake(guest_addr::BuildRotationMatrix, "Build").pops(8).does(
      [&](GuestContext& g, const FakeCall&) { matrix = g.g_ecx; });
  auto& transform = fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
  constexpr uint32_t kOut = 0x530000;
  EXPECT_EQ(call_this(Character_GetRotatedNegZAxis, kChar, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut) << "out, as the transform answers it";
  ASSERT_EQ(build.count(), 1u);
  // This is the start of the rotation block; the yaw used by the other cases lies 4 bytes into it.
  EXPECT_EQ(build.call(0).args[0], kScene + 216);
  EXPECT_EQ(build.call(0).args[1], 4u);
  ASSERT_EQ(transform.count(), 1u);
  EXPECT_EQ(transform.call(0).args[0], kOut);
  EXPECT_EQ(transform.call(0).args[2], matrix);
  // Read before the next guest call, because the axis is a local of the routine that has just
  // returned.
  EXPECT_EQ(floats_at(transform.call(0).args[1], 4), (std::vector<float>{0, 0, -1, 0}));
  EXPECT_EQ((std::vector<std::string>{"Build", "Transform"}), call_log());

  EXPECT_EQ(call_this(Character_RotateVecByOrientation, kChar, kVec, kOut), 8);
  ASSERT_EQ(transform.count(), 2u);
  EXPECT_EQ(transform.call(1).args[0], kOut);
  // The caller's vector is passed straight on in place of the fixed axis.
  EXPECT_EQ(transform.call(1).args[1], kVec);
  // Both axis routines share one helper that gets the caller's site, so the call is recorded under
  // the outer routine's address.
  EXPECT_EQ(transform.call(1).ret, guest_addr::Character_RotateVecByOrientation + 2);
}

TEST_F(MovementTest, HeadingAxis) {
  constexpr uint32_t kOut = 0x530000;
  // Filled with nonzero words so that a component the routine failed to write would show.
  put_words(kOut, {7, 7, 7, 7});
  stf32(kScene + 220, 0.0f);
  EXPECT_EQ(call_this(Character_GetHeadingNegZAxis, kChar, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut) << "the address it filled";
  // Compared as bits, since a float comparison would accept -0.0, which is what negating a zero
  // sine gives before +0.0 is added.
  EXPECT_EQ(ld32(kOut), 0u);  // +0.0
  EXPECT_EQ(ld32(kOut + 4), 0u);
  EXPECT_EQ(ldf32(kOut + 8), -1.0f);
  EXPECT_EQ(ld32(kOut + 12), 0u);
  stf32(kScene + 220, static_cast<float>(std::numbers::pi / 2));
  call_this(Character_GetHeadingNegZAxis, kChar, kOut);
  // At a quarter turn the axis is (-1, 0, 0, 0), with a cosine that is only nearly zero.
  EXPECT_NEAR(ldf32(kOut), -1.0f, 1e-6);
  EXPECT_NEAR(ldf32(kOut + 8), 0.0f, 1e-6);
}

TEST_F(MovementTest, DistanceToReferencePoint) {
  put_floats(kScene + 200, {1, 2, 3, 9});
  put_floats(kChar + 2164, {4, 6, 3, 100});
  EXPECT_EQ(call_this(Character_DistanceToPoint2164, kChar), 0);
  // Differences of 3, 4 and 0 give 5; the w values 9 and 100 do not count.
  EXPECT_EQ(c.fpop(), 5.0);
  put_floats(kChar + 2164, {1, 2, 3, -100});
  call_this(Character_DistanceToPoint2164, kChar);
  EXPECT_EQ(c.fpop(), 0.0);
  // A NaN coordinate makes the sum of squares NaN, and the routine then answers the zero constant
  // instead of passing NaN on.
  st32(kChar + 2164, 0x7FC00000u);
  call_this(Character_DistanceToPoint2164, kChar);
  EXPECT_EQ(c.fpop(), 0.0);
}

TEST_F(MovementTest, SegmentFreeFraction) {
  constexpr uint32_t kA = 0x530000;
  constexpr uint32_t kB = 0x530010;
  uint32_t query = 0;
  // Keeps the address of the routine's local query block so that the later calls can be matched
  // against it.
  auto& set = fake(guest_addr::Segment_Set, "Set").pops(24).does([&](GuestContext& g, const FakeCall&) {
    query = g.g_ecx;
    // The hit field has to be cleared before the segment is set up.
    EXPECT_EQ(ld32(query + 156), 0u);
    stf32(query + 144, 1.0f);
  });
  auto& package = fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
  // Lowers the limit from 1 to 0.25, so the final value shows that the fraction is read after both
  // queries have run.
  auto& objects = fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does(
      [&](GuestContext&, const FakeCall&) { stf32(query + 144, 0.25f); });
  EXPECT_EQ(call_std(Character_FindScenePointForPosition, kA, kB), 8);
  EXPECT_EQ(c.fpop(), 0.25);
  EXPECT_EQ(set.call(0).args[0], kA);
  EXPECT_EQ(set.call(0).args[1], kB);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(set.call(0).args[i], 0u);
  EXPECT_EQ(package.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(package.call(0).args[0], query);
  EXPECT_EQ(package.call(0).args[1], 0u);
  EXPECT_EQ(objects.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(objects.call(0).args[0], query);
  EXPECT_EQ((std::vector<std::string>{"Set", "Package", "Objects"}), call_log());
}

}  // namespace movement_test
