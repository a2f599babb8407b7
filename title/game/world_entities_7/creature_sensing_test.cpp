/*
 * Checks how a creature senses a point and turns its head to it, with each helper routine faked
 * and the object, scene and thresholds written straight into guest memory. The view and range
 * tests grade a point 3, 2 or 1 by how far it lies off the facing, or 0 when it is not sensed, and
 * record nearness in bit 2 of the byte at +1346. The angle does not come from the geometry: the
 * faked difference routine returns whatever the test last put in the shared field. The
 * head-tracking tests reuse that set-up and judge the result by the order of the logged calls and
 * by one bit of +952.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"
#include "title/symbols/platform.h"

namespace creature_sensing_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kPoint = 0x580000;

// Narrow limit 0.3, wide limit pi/4; the point (3, 4, 0, 0) lies 5 from the origin.
class SensingTest : public creature_fixture::CreatureTest {
 protected:
  // The defaults let a point through every check, so a test only has to break one condition. The
  // base set-up must run first, since the later writes go into the objects it prepares.
  void SetUp() override {
    CreatureTest::SetUp();
    put_floats(guest_data::Float_30C744, {0.3f});
    put_floats(guest_data::FloatQuarterPi, {0.7853982f});
    put_floats(guest_data::FloatHalfPi, {1.5707964f});
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    area_ = &fake(guest_addr::GameObject_TestPositionInArea, "InArea").pops(16).returns(1);
    fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
    // Reads the field at call time rather than fixing a return value, so a test can change the
    // angle between calls without faking the routine again.
    diff_ =
        &fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall&) {
          g.fpush(angle_);
        });
    put_floats(kPoint, {3.0f, 4.0f, 0.0f, 0.0f});
    // The view test needs bit 0 of +560, while the range test needs bit 7 of +952, set on the next
    // line.
    st8(kObj + 560, 1);
    st32(kObj + 952, 0x80);
    // Reach is the scale argument times 2: a scale of 3 reaches 6, past the point at distance 5.
    stf32(kObj + 1376, 2.0f);
    stf32(kObj + 1380, 2.0f);
    // A vertical tolerance of 10 keeps the height difference of 4 from deciding anything until a
    // test lowers it.
    stf32(kObj + 1412, 10.0f);
  }
  // Clearing first makes the log describe this call alone. The 8 is the stack the method pops, two
  // 4-byte arguments.
  uint32_t view(float scale) {
    clear_calls();
    EXPECT_EQ(call_this(AnimatedEntity_SensePointInView, kObj, kPoint, scale), 8);
    return c.g_eax;
  }
  uint32_t range(float scale) {
    clear_calls();
    EXPECT_EQ(call_this(AnimatedEntity_SensePointInRange, kObj, kPoint, scale), 8);
    return c.g_eax;
  }
  double angle_ = 0.0;
  FakeGuestFunction *test_, *tick_, *area_, *diff_;
};

TEST_F(SensingTest, GradesByFacing) {
  // Both limits are exclusive and the sign is ignored: -0.29 is still grade 3, exactly 0.3f drops
  // to 2 and exactly pi/4 drops to 1. The limits are widened from float so that they equal the
  // stored values bit for bit.
  const std::pair<double, uint32_t> rows[] = {{0.0, 3},
                                              {-0.29, 3},
                                              {static_cast<double>(0.3f), 2},
                                              {-0.7, 2},
                                              {static_cast<double>(0.7853982f), 1},
                                              {3.0, 1}};
  for (const auto& r : rows) {
    angle_ = r.first;
    EXPECT_EQ(view(3.0f), r.second) << r.first;  // range 6 > 5
    EXPECT_EQ(range(3.0f), r.second) << r.first;
    EXPECT_EQ(ld8(kObj + 1346), 0x04);
  }
}

TEST_F(SensingTest, OutOfRangeClearsTheNearBit) {
  // The comparison with the reach is strict, so 2.5 x 2 = 5 fails at a distance of exactly 5.
  for (float scale : {2.5f, 2.0f}) {  // range 5 (exactly at the point) and 4
    st8(kObj + 1346, 0);
    EXPECT_EQ(view(scale), 0u);
    EXPECT_EQ(ld8(kObj + 1346), 0);
    EXPECT_EQ(range(scale), 0u);
    EXPECT_EQ(ld8(kObj + 1346), 0);
  }
}

TEST_F(SensingTest, EarlyExitsOfTheViewTest) {
  st32(guest_data::ActiveCharacter, kChar);
  // A flagged character ends the test before the distance is looked at, which is why the near bit
  // stays clear. The mask asked for is 0x103.
  test_->returns(0x100);
  EXPECT_EQ(view(3.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
  EXPECT_EQ(test_->calls()[0].args[0], 0x103u);
  test_->returns(0);
  st8(kObj + 560, 0);
  EXPECT_EQ(view(3.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
  st8(kObj + 560, 1);
  // The running timer is checked after the distance: the answer is 0, yet the near bit has already
  // been set.
  tick_->returns(1);
  EXPECT_EQ(view(3.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0x04);  // stays set
  EXPECT_EQ(tick_->calls()[0].ecx, kObj + 1224);
  tick_->returns(0);
  // Bit 4 of +1280 bypasses the reach: x = 300 is far beyond 1 x 2 and still gets the full grade.
  // The near bit is cleared beforehand to show that this path sets it too.
  st32(kObj + 1280, 0x10);
  st8(kObj + 1346, 0);
  put_floats(kPoint, {300.0f, 4.0f, 0.0f, 0.0f});
  EXPECT_EQ(view(1.0f), 3u);  // always sensed, however far
  EXPECT_EQ(ld8(kObj + 1346), 0x04);
  st32(kObj + 1280, 0);
  put_floats(kPoint, {3.0f, 4.0f, 0.0f, 0.0f});
  area_->returns(0);
  EXPECT_EQ(view(3.0f), 0u);
  EXPECT_EQ(area_->calls()[0].arg_f32(0), 3.0f);
  EXPECT_EQ(area_->calls()[0].arg_f32(1), 4.0f);
  area_->returns(1);
  stf32(kObj + 1412, 3.5f);  // |D.y| = 4 beyond the vertical tolerance
  EXPECT_EQ(view(3.0f), 0u);
  // The vertical check comes after the area test, and a failure there ends the method before the
  // yaw and angle routines are called.
  EXPECT_EQ(call_log(), (Log{"Test", "Tick", "InArea"}));
}

// An eye 1.0 forward: the transformed offset (0, 0, -1, 0) moves the eye to (0, 0, -1); the point
// (3, 4, 0) then lies sqrt(26) away.
TEST_F(SensingTest, EyeOffsetMovesTheEye) {
  // The matrix builder does nothing and the transform copies its input, so the offset reaches the
  // eye unrotated.
  auto& build = fake(guest_addr::BuildRotationMatrix, "Build").pops(8);
  auto& xf = fake(guest_addr::Xgx_VectorTransform, "Transform")
                 .pops(12)
                 .does([](GuestContext&, const FakeCall& k) {
                   for (uint32_t i = 0; i < 4; ++i)
                     st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
                 });
  stf32(kObj + 1384, 1.0f);
  EXPECT_EQ(view(2.55f), 3u);  // 5.1 > sqrt(26) = 5.099
  EXPECT_EQ(build.calls()[0].args[0], kScene + 216);
  EXPECT_EQ(build.calls()[0].args[1], 4u);
  EXPECT_EQ(xf.calls().size(), 1u);
  EXPECT_EQ(view(2.5f), 0u);  // 5.0 < 5.099
}

// The eye at z = 100.1 moved by the offset 0.7 lies 99.3999985 from the point at the origin as the
// x87 keeps the sum; rounded to a float it would be 99.4000015, the reach 2 x 49.7000008 itself.
// So the point is in reach at 0x037F and not at 0x007F (worked out apart with exact fractions).
TEST_F(SensingTest, EyeIsMovedOnTheX87StackAtBothPrecisions) {
  fake(guest_addr::BuildRotationMatrix, "Build").pops(8);
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
  });
  // Control word 0x037F keeps 64-bit significands and 0x007F rounds each result to 24 bits. In the
  // second case the distance lands exactly on the reach, and the strict comparison refuses it.
  const struct {
    uint16_t cw;
    uint32_t grade;
  } cases[] = {{0x037F, 3}, {0x007F, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.0f, 0.0f, 100.1f, 0.0f});
    put_floats(kPoint, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(kObj + 1384, 0.7f);
    // The scale is given by its bits because the case depends on the last bit of the float.
    EXPECT_EQ(view(std::bit_cast<float>(0x4246CCCDu)), k.grade);
  }
}

TEST_F(SensingTest, RangeTestEnableBits) {
  st32(kObj + 952, 0);
  EXPECT_EQ(range(3.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
  st32(kObj + 952, 0x80);
  // Unlike in the view test, a running timer stops the range test before the near bit is set.
  tick_->returns(1);
  EXPECT_EQ(range(3.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
}

class TrackTest : public SensingTest {
 protected:
  void SetUp() override {
    SensingTest::SetUp();
    // Slot 33 supplies the tracked point from the two fields, so a test can move it between runs.
    slot(33, 4).does([this](GuestContext&, const FakeCall& k) {
      floats_into(k.args[0], {vx_, 1.0f, vz_, 0.0f});
    });
    slot(141, 4);
    fake(guest_addr::GameObject_ReleaseControllerTarget, "Release");
    target_ = &fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
    stf32(kScene + 220, 0.5f);
  }
  void run() {
    clear_calls();
    EXPECT_EQ(call_this(AnimatedEntity_TrackPointWithHead, kObj, 0x99u), 4);
    // The method leaves a floating-point result on the x87 stack; popping it checks the value and
    // keeps the stack level for the next run.
    EXPECT_EQ(c.fpop(), 0.0);
  }
  float vx_ = 3.0f, vz_ = 4.0f;
  FakeGuestFunction* target_;
};

TEST_F(TrackTest, AimsInsideTheConeAndReleasesOutside) {
  // Bit 15 of +952 marks a released head. It starts set, is cleared when 1.5 falls inside the
  // half-pi cone, and is set again when -1.6 falls outside.
  st32(kObj + 952, 0x8080);
  angle_ = 1.5;
  run();
  EXPECT_EQ(call_log(), (Log{"slot33", "Diff", "Target"}));
  EXPECT_EQ(ld32(kObj + 952), 0x80u);
  EXPECT_EQ(diff_->calls()[0].arg_f32(0), 0.5f);
  // The heading is taken from the point back to the creature, hence both components negated.
  EXPECT_EQ(diff_->calls()[0].arg_f32(1), static_cast<float>(std::atan2(-3.0, -4.0)));
  EXPECT_EQ(target_->calls()[0].args[1], 1u);
  angle_ = -1.6;
  run();
  EXPECT_EQ(call_log(), (Log{"slot33", "Diff", "slot141", "Release"}));
  EXPECT_EQ(ld32(kObj + 952), 0x8080u);
  // Straight above (within one unit horizontally): no cone test.
  vx_ = 0.5f;
  vz_ = 0.5f;
  run();
  EXPECT_EQ(call_log(), (Log{"slot33", "Target"}));
  // The angle is still -1.6, which would fail the cone test, so aiming here shows that it was
  // skipped. Bit 15 keeps its value from the release before.
  EXPECT_EQ(ld32(kObj + 952), 0x8080u);
}

}  // namespace creature_sensing_test
