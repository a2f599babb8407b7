#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace zigzag_path_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kFirst = 0x530000;
constexpr uint32_t kQ = 0x540000;

const float kPi = static_cast<float>(std::numbers::pi);

class ZigzagTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTenth, {0.5f});
    put_floats(guest_data::FloatPi, {kPi});
    put_floats(guest_data::FloatHalfPi, {kPi / 2});
    put_floats(guest_data::FloatTwoPi, {2 * kPi});
    put_floats(guest_data::Float_2F61A0, {0.25f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-4f});
    put_floats(guest_data::Vector_34DCD8, {0.0f, 1.0f, 0.0f});
    put_floats(guest_data::Float_2FCE58, {2.0f});
    put_floats(guest_data::Float_2F0AA0, {1.0f});
    put_floats(guest_data::Float_2F7758, {2.0f});
    put_floats(guest_data::FloatSixTenths, {1.0f});  // step length 0.5 x 2 + 1 = 2
    put_floats(guest_data::Float_2FABC0, {3.0f});
    put_floats(guest_data::FloatHundred, {100.0f});
    put_floats(guest_data::Float_318244, {0.5f});
    put_floats(guest_data::Float_31BA0C, {-0.5f});
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {10.0f, 5.0f, 20.0f, 1.0f});
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
    make_ = &fake(guest_addr::CreateItemForTypedRecord, "Make").returns(kItem);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    link_ = &fake(guest_addr::RegisteredObject_AddListedItemA, "Link").pops(8);
    fake(guest_addr::Random_Float, "Rand").returns_st0(0.5);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fake(guest_addr::ClampedArcSin, "Asin").does([](GuestContext& g, const FakeCall& k) { g.fpush(std::asin(k.arg_f32(0))); });
    st32(kItem + 260, kItem + 0x800);
    st8(kItem + 16, 0x3);
    st32(kScene + 316, kFirst + 4);
    st8(kFirst + 16, 0x3);
  }
  std::vector<float> point(uint32_t j) { return floats_at(kObj + 1060 + 16 * j, 4); }
  FakeGuestFunction *make_, *attach_, *link_, *mask_, *flags_;
};

TEST_F(ZigzagTest, SetUpLaysThePath) {
  EXPECT_EQ(call_this(ZigzagPathObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(make_->calls()[0].args[0], 0x777u);
  EXPECT_EQ(make_->calls()[0].args[1], 0x0300002Au);
  EXPECT_EQ(attach_->calls()[0].ecx, kScene);
  EXPECT_EQ(ld8(kItem + 124), 0x13u);
  EXPECT_EQ(link_->calls()[0].ecx, kObj);
  EXPECT_EQ(link_->calls()[0].args[1], kObj + 3716);
  EXPECT_EQ(ld8(kItem + 16), 0x2u);
  EXPECT_EQ(ld32(kObj + 3740), kObj);
  // Random parameters with every draw 0.5.
  EXPECT_EQ(floats_at(kObj + 1032, 3), (std::vector<float>{2.0f, 2.0f, 3.25f}));
  EXPECT_EQ(floats_at(kObj + 1052, 1)[0], 50.0f);
  // Lowered by one for P0 and home, then once more for the scene object.
  EXPECT_EQ(floats_at(kObj + 1572, 4), (std::vector<float>{10.0f, 4.0f, 20.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10.0f, 3.0f, 20.0f, 1.0f}));
  // Heading 0: V = (0, 0, 0.5), U = (0, 0, 1), N = (1, 0, 0), step 2.
  EXPECT_EQ(point(0), (std::vector<float>{10.0f, 4.0f, 19.0f, 1.0f}));
  EXPECT_EQ(point(1), (std::vector<float>{10.0f, 4.0f, 19.5f, 1.0f}));
  EXPECT_EQ(point(2), (std::vector<float>{10.25f, 4.0f, 20.0f, 1.0f}));
  EXPECT_EQ(point(3), (std::vector<float>{9.75f, 4.0f, 22.0f, 1.0f}));
  EXPECT_EQ(point(29), (std::vector<float>{9.75f, 4.0f, 74.0f, 1.0f}));
  // Target: (0, 0, 2) turned by pi, added to home.
  std::vector<float> t = floats_at(kObj + 1588, 4);
  EXPECT_NEAR(t[0], 10.0f, 1e-5);
  EXPECT_EQ(t[1], 4.0f);
  EXPECT_NEAR(t[2], 18.0f, 1e-5);
  EXPECT_EQ(lds32(kObj + 1020), 5);
  EXPECT_EQ(ld32(kScene + 384), 3u);
  EXPECT_EQ(mask_->calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->calls()[0].args[1], 1u);
  EXPECT_EQ(flags_->calls()[0].args[0], 0x3Fu);
  EXPECT_EQ(ld8(kFirst + 16), 0x2u);
}

// The target's angle reaches the sine and cosine unrounded: the last draw 0.113 gives
// 0.113 x 2 pi, the target (0.3, 0.7, 0.9) + (2 sin, 0, 2 cos). Worked out with exact fractions
// from the host's sin and cos, each step rounded to 53 or 24 bits; a float angle gives x
// 0x3FCD44F9 at 0x037F.
TEST_F(ZigzagTest, TargetAngleStaysUnrounded) {
  put_floats(kScene + 200, {0.3f, 1.7f, 0.9f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0.3f, 0.0f, 0.0f});
  put_floats(guest_data::FloatTenth, {0.37f});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3FCD44FAu, 0x401AAB9Au}, {0x007F, 0x3FCD44FAu, 0x401AAB9Au}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.3f, 1.7f, 0.9f, 1.0f});
    int draw = 0;
    fake(guest_addr::Random_Float, "Rand").does([&](GuestContext& g, const FakeCall&) {
      const float draws[] = {0.5f, 0.29f, 0.5f, 0.5f, 0.113f};
      g.fpush(draws[draw++ % 5]);
    });
    call_this(ZigzagPathObject_SetUp, kObj);
    EXPECT_EQ(bits(ldf32(kObj + 1588)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 1596)), k.z) << k.cw;
  }
}

TEST_F(ZigzagTest, SetUpWithoutItemOrAttachment) {
  make_->returns(0);
  call_this(ZigzagPathObject_SetUp, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10.0f, 4.0f, 20.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  make_->returns(kItem);
  st32(kScene + 316, 0);
  call_this(ZigzagPathObject_SetUp, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(lds32(kObj + 1020), 5);
}

class ZigzagSteerTest : public ZigzagTest {
 protected:
  void SetUp() override {
    ZigzagTest::SetUp();
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 0.7f, 0.9f});
    put_floats(kObj + 1036, {2.0f});
    for (uint32_t j = 0; j <= 30; ++j) put_floats(kObj + 1060 + 16 * j, {static_cast<float>(j), 0.0f, 0.0f, 0.0f});
  }
  double steer(GuestFn fn, float qx, float qy, float qz, float h) {
    put_floats(kQ, {qx, qy, qz, 1.0f});
    EXPECT_EQ(call_this(fn, kObj, kQ, h), 8);
    return c.fpop();
  }
};

TEST_F(ZigzagSteerTest, MovesBackAlongTheHeadingTowardsThePoint) {
  // The point lies straight behind (-z): atan2(0, -4) + pi = 2 pi, wrapped as given, then cut.
  double left = steer(ZigzagPathObject_SteerStep, 0.0f, 0.0f, -4.0f, 1.0f);
  std::vector<float> rot = floats_at(kScene + 216, 4);
  EXPECT_EQ(rot[1], 0.5f);  // cut to the largest turn
  EXPECT_EQ(rot[0], 0.0f);
  EXPECT_EQ(rot[2], 0.7f);
  EXPECT_EQ(rot[3], 0.9f);
  // Moved by -U = (0, 0, -1) with the old heading.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(left, 9.0);
  // Zigzag: w = sin(pi/2 (1 + 2 x 0.5)) = sin(pi) ~ 0: head points on the new position.
  std::vector<float> p0 = point(0);
  EXPECT_NEAR(p0[0], 0.0f, 1e-6);
  EXPECT_EQ(p0[2], -2.0f);
  EXPECT_EQ(point(1)[2], -1.5f);
  EXPECT_EQ(point(2)[0], 2.0f);  // no shift yet
}

// Each turn is added to its angle unrounded: from (0.3, 1.1, -0.7) with pitch 0.1 and yaw 0.2
// towards (-1.7, 1.9, -2.3), turn factor 0.37. Worked out with exact fractions from atan2 and
// asin in double, the wrapped arguments passed as floats, each step rounded to 53 or 24 bits;
// float turns give 0x3E333764 and 0x3EEA42C0 at 0x037F.
TEST_F(ZigzagSteerTest, TurnsAddUnrounded) {
  put_floats(guest_data::FloatTenth, {0.37f});
  struct Case {
    uint16_t cw;
    uint32_t rx, yaw;
  } cases[] = {{0x037F, 0x3E333765u, 0x3EEA42C1u}, {0x007F, 0x3E333766u, 0x3EEA42C2u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.3f, 1.1f, -0.7f, 1.0f});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.7f, 0.9f});
    steer(ZigzagPathObject_SteerStep, -1.7f, 1.9f, -2.3f, 0.0f);
    EXPECT_EQ(bits(ldf32(kScene + 216)), k.rx) << k.cw;
    EXPECT_EQ(bits(ldf32(kScene + 220)), k.yaw) << k.cw;
  }
}

TEST_F(ZigzagSteerTest, ZeroStepStillTurnsAndRewritesTheHead) {
  put_floats(kObj + 1024, {0.5f, 1.0f});
  double left = steer(ZigzagPathObject_SteerStep, 0.0f, 3.0f, 0.0f, 0.0f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 216, 1)[0], 0.5f);  // asin(1) cut to the largest turn
  EXPECT_EQ(left, 9.0);
  // The zigzag: w = sin(pi/2 (1 + 2 x 0.5)) = 0 -> point 0 = -2 V = (0, 0, -1).
  EXPECT_NEAR(point(0)[2], -1.0f, 1e-6);
  EXPECT_NEAR(point(1)[2], -0.5f, 1e-6);
  // A negative turn is cut to the smallest.
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
  steer(ZigzagPathObject_SteerStep, 0.0f, -3.0f, 0.0f, 0.0f);
  EXPECT_EQ(floats_at(kScene + 216, 1)[0], -0.5f);
}

TEST_F(ZigzagSteerTest, TrailShiftsOnlyPastTheStepLength) {
  put_floats(kObj + 1024, {1.0f, 0.0f});
  steer(ZigzagPathObject_SteerStep, 0.0f, 0.0f, -4.0f, 1.0f);  // clock reaches 2 = the step: no shift
  EXPECT_EQ(point(2)[0], 2.0f);
  std::vector<float> head1 = point(1);
  steer(ZigzagPathObject_SteerStep, 0.0f, 0.0f, -4.0f, 0.5f);  // 2.5 > 2
  EXPECT_EQ(floats_at(kObj + 1024, 1)[0], 0.5f);
  EXPECT_EQ(point(2), head1);
  EXPECT_EQ(point(3)[0], 2.0f);
  EXPECT_EQ(point(30)[0], 29.0f);
  EXPECT_EQ(point(29)[0], 28.0f);
}

TEST_F(ZigzagSteerTest, ThreeDimensionalStepLeavesAStraightTrail) {
  put_floats(kScene + 216, {kPi / 2, 0.0f, 0.0f, 0.0f});
  put_floats(kObj + 1028, {1.0f});
  steer(ZigzagPathObject_SteerStepB, 0.0f, 0.0f, 0.0f, 1.0f);
  // Pitch a quarter turn: V = (0, -0.5, 0) (approximately), U = (0, -1, 0): moved up by 1.
  std::vector<float> pos = floats_at(kScene + 200, 4);
  EXPECT_NEAR(pos[1], 1.0f, 1e-6);
  EXPECT_NEAR(pos[2], 0.0f, 1e-6);
  EXPECT_NEAR(point(0)[1], 2.0f, 1e-6);
  EXPECT_NEAR(point(1)[1], 1.5f, 1e-6);
  EXPECT_NEAR(point(0)[0], 0.0f, 1e-6);
}

}  // namespace zigzag_path_object_test
