#include <bit>
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace point_clones_test {

constexpr uint32_t kElement = 0x500000;
constexpr uint32_t kRef = 0x510000;
constexpr uint32_t kRefVtable = 0x511000;
constexpr uint32_t kCacheItem = 0x512000;
constexpr uint32_t kAsset = 0x513000;
constexpr uint32_t kPoints = 0x514000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kRefPoint = 0x1000;  // code addresses of the test's fakes
constexpr uint32_t kItemUpdate = 0x1010;

class PointClonesTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_vtable(kRefVtable, {0, kRefPoint});
    st32(kRef, kRefVtable);
    st32(kRef + 4, kCacheItem);
    st32(kCacheItem + 8, kAsset);
    st32(kAsset + 72, 5);
    point_ = &fake(kRefPoint, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kPoints + 16 * k.args[1];
    });
    for (uint32_t i = 0; i < 5; ++i) put_floats(kPoints + 16 * i, {float(i), float(10 * i), float(100 * i), 1.0f});
    put_floats(guest_data::Float_30E270, {0.75f});
    put_floats(guest_data::RandomRateSpan, {0.5f});
    st32(kItem, kItemVtable);
    put_vtable(kItemVtable, {0, 0, 0, 0, kItemUpdate});
    update_ = &fake(kItemUpdate, "Update");
    st32(kElement, kItem);
  }
  FakeGuestFunction *point_, *update_;
};

TEST_F(PointClonesTest, PickNextPointSkipsTheCurrentAndThePrevious) {
  struct Case {
    int32_t n, current;
    uint32_t draw;
    int32_t index;
    size_t int_draws;
  };
  for (const Case& k : {Case{5, 1, 7, 3, 1}, Case{5, 4, 2, 2, 1}, Case{5, 0, 3, 1, 1}, Case{2, 1, 0, 0, 0},
                        Case{2, 0, 0, 1, 0}, Case{3, 2, 99, 0, 1}}) {
    clear_calls();
    st32(kAsset + 72, static_cast<uint32_t>(k.n));
    st32(kElement + 32, static_cast<uint32_t>(k.current));
    int_draws({k.draw});
    draws({0.5});
    EXPECT_EQ(call_this(PointClone_PickNextPoint, kElement, kRef), 4);
    EXPECT_EQ(lds32(kElement + 32), k.index);
    EXPECT_EQ(ri_->count(), k.int_draws);
    EXPECT_EQ(point_->calls().back().ecx, kRef);
    EXPECT_EQ(point_->calls().back().args[1], static_cast<uint32_t>(k.index));
    EXPECT_EQ(floats_at(kElement + 4, 4), (std::vector<float>{float(k.index), float(10 * k.index),
                                                              float(100 * k.index), 1.0f}));
    EXPECT_EQ(ld32(kElement + 28), 0x7F7FFFFFu);
    EXPECT_EQ(ldf32(kElement + 24), 1.0f);  // 0.75 + 0.5 x 0.5
  }
}

// The speed factor bit for bit: 0.81 + r x 0.37 with the draw r = 0.8060468380335744 (a double),
// the product kept on the x87 stack until the sum is stored. Worked out with exact fractions,
// each step rounded to 53 or 24 bits by the control word, the store to float.
TEST_F(PointClonesTest, PickNextPointSpeedFactorBitExact) {
  put_floats(guest_data::Float_30E270, {0.81f});
  put_floats(guest_data::RandomRateSpan, {0.37f});
  struct Case {
    uint16_t cw;
    uint32_t factor;
  } cases[] = {{0x037F, 0x3F8DDAB9u}, {0x007F, 0x3F8DDAB8u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    int_draws({0});
    draws({0.8060468380335744});
    call_this(PointClone_PickNextPoint, kElement, kRef);
    EXPECT_EQ(bits(ldf32(kElement + 24)), k.factor) << k.cw;
  }
}

TEST_F(PointClonesTest, PickNextPointOnAnEmptyPathKeepsTheTarget) {
  st32(kAsset + 72, 0);
  st32(kElement + 32, 3);
  EXPECT_EQ(call_this(PointClone_PickNextPoint, kElement, kRef), 4);
  EXPECT_EQ(ld32(kElement + 32), 3u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PointClonesTest, InitBindsPicksAndTurnsOnce) {
  ease_angle_->does([](GuestContext&, const FakeCall& k) { stf32(k.args[0], 1.25f); });
  put_floats(kItem + 200, {3.0f, 0.0f, 400.0f, 1.0f});
  put_floats(kItem + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  st8(kItem + 126, 1);
  int_draws({1});
  draws({0.5, 0.25});
  EXPECT_EQ(call_this(PointClone_Init, kElement, kItem, kRef, 2u), 12);
  EXPECT_EQ(ld32(kElement), kItem);
  EXPECT_EQ(ldf32(kItem + 248), 0.5f * 0.5f + 0.75f);
  EXPECT_EQ(ld8(kItem + 124), 1u);
  EXPECT_EQ(ldf32(kElement + 20), 0.125f);
  EXPECT_EQ(ld32(kElement + 32), 4u);  // (1 + 2 + 1) mod 5
  EXPECT_EQ(ldf32(kElement + 24), 0.75f + 0.25f * 0.5f);
  // Towards point 4 (4, 40, 400): atan2(3 - 4, 400 - 400), divisor 5.
  EXPECT_FLOAT_EQ(ease_angle_->calls().back().arg_f32(1), static_cast<float>(std::atan2(-1.0, 0.0)));
  EXPECT_EQ(ease_angle_->calls().back().arg_f32(2), 5.0f);
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{0.1f, 1.25f, 0.3f, 0.4f}));
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(calls_without_draws(), (std::vector<std::string>{"Point", "EaseAngle"}));
}

// The set-up bit for bit: the rate r x 0.37 + 0.81 with r = 0.2533117560380147, the product
// kept until the sum is stored; the item at (-2.58, -1.63) turns towards point 4 (4, 40, 400),
// the differences kept for the arc tangent. Worked out with exact fractions, each step rounded to
// 53 or 24 bits by the control word (atan2 of the C library), the stores to float.
TEST_F(PointClonesTest, InitRateAndTurnBitExact) {
  put_floats(guest_data::Float_30E270, {0.81f});
  put_floats(guest_data::RandomRateSpan, {0.37f});
  put_floats(kItem + 200, {-2.58f, 0.0f, -1.63f, 1.0f});
  struct Case {
    uint16_t cw;
    uint32_t rate, yaw;
  } cases[] = {{0x037F, 0x3F675A8Bu, 0xC0480374u}, {0x007F, 0x3F675A8Cu, 0xC0480375u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    int_draws({1});
    draws({0.2533117560380147, 0.5});
    call_this(PointClone_Init, kElement, kItem, kRef, 2u);
    EXPECT_EQ(bits(ldf32(kItem + 248)), k.rate) << k.cw;
    EXPECT_EQ(bits(ease_angle_->calls().back().arg_f32(1)), k.yaw) << k.cw;
  }
}

class PointStepTest : public PointClonesTest {
 protected:
  void SetUp() override {
    PointClonesTest::SetUp();
    put_floats(guest_data::FloatFifty, {50.0f});
    put_floats(guest_data::Float_328880, {0.9f});
    put_floats(guest_data::Float_32887C, {-0.9f});
    put_floats(guest_data::FloatEighth, {0.125f});
    put_floats(guest_data::Float_306E60, {2.0f});
    put_floats(guest_data::Float_306E64, {-0.5f});
    put_floats(guest_data::FloatSixthPi, {0.5f});
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(0));
    });
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
    fake(guest_addr::Xgx_VectorTransform, "Turn").pops(12).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
    });
    put_floats(kItem + 200, {0.0f, 3.0f, 10.0f, 1.0f});
    put_floats(kItem + 216, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kElement + 4, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kElement + 20, {1.0f, 2.0f, 1000.0f});
  }
  FakeGuestFunction *wrap_, *matrix_;
};

TEST_F(PointStepTest, SteersMovesAndRecordsTheClosestApproach) {
  EXPECT_EQ(call_this(PointClone_Step, kElement, kRef), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EaseAngle", "EaseAngle", "Wrap", "EaseAngle", "EaseFloat", "Matrix",
                                                  "Turn", "Update"}));
  const auto& e = ease_angle_->calls();
  EXPECT_FLOAT_EQ(e[0].arg_f32(1), 0.0f);                                     // atan2(0, 10)
  EXPECT_FLOAT_EQ(e[1].arg_f32(1), static_cast<float>(-std::atan2(3.0, 10.0)));  // above the target
  EXPECT_EQ(e[0].arg_f32(2), 50.0f);
  EXPECT_EQ(matrix_->calls().back().args[1], 4u);
  // Speed target: v = 2 x 0.125, pitch 0: v + v x (2 x 0).
  EXPECT_EQ(ease_float_->calls().back().args[0], kElement + 20);
  EXPECT_EQ(ease_float_->calls().back().arg_f32(1), 0.25f);
  EXPECT_EQ(ease_float_->calls().back().arg_f32(2), 10.0f);
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{0.0f, 3.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ldf32(kElement + 28), 90.0f);  // 3^2 + 9^2
  EXPECT_EQ(update_->calls().back().ecx, kItem);
}

// One step bit for bit: from (6.3, 8.58, 5.48) towards (-8.85, 3.32, -2.3) at pitch -0.43,
// speed factor 1.49, climb factor 0.8 and speed 0.59. The differences, the ground length, the
// speed term and the squared distance after the move stay on the x87 stack; the yaw, the pitch
// target, the speed target and the closest distance are stored. Worked out with exact fractions,
// each step rounded to 53 or 24 bits by the control word (atan2 of the C library), the stores to
// float.
TEST_F(PointStepTest, StepBitExact) {
  put_floats(guest_data::Float_306E60, {0.8f});
  put_floats(kElement + 4, {-8.85f, 3.32f, -2.3f, 1.0f});
  put_floats(kItem + 216, {-0.43f, 0.0f, 0.0f, 0.0f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // yaw, pitch target, speed target, closest distance
  };
  const Case cases[] = {{0x037F, {0x3F8C5642u, 0xBE995F83u, 0x3E505533u, 0x439A716Fu}},
                        {0x007F, {0x3F8C5642u, 0xBE995F84u, 0x3E505532u, 0x439A7170u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    clear_calls();
    put_floats(kItem + 200, {6.3f, 8.58f, 5.48f, 1.0f});
    put_floats(kElement + 20, {0.59f, 1.49f, 1000.0f});
    call_this(PointClone_Step, kElement, kRef);
    const auto& e = ease_angle_->calls();
    EXPECT_EQ((std::vector<uint32_t>{bits(e[0].arg_f32(1)), bits(e[1].arg_f32(1)),
                                     bits(ease_float_->calls().back().arg_f32(1)), bits(ldf32(kElement + 28))}),
              k.out)
        << k.cw;
  }
}

TEST_F(PointStepTest, PastTheClosestApproachPicksTheNextPoint) {
  put_floats(kElement + 28, {89.0f});
  st32(kElement + 32, 0);
  int_draws({0});
  call_this(PointClone_Step, kElement, kRef);
  EXPECT_EQ(ld32(kElement + 32), 1u);
  EXPECT_EQ(ld32(kElement + 28), 0x7F7FFFFFu);
  EXPECT_EQ(calls_without_draws().back(), "Update");
}

TEST_F(PointStepTest, BankAndSpeedTargets) {
  struct Case {
    float eased_heading, pitch;
    float bank, speed;
  };
  const float kBank = std::bit_cast<float>(0x3F75BE0Cu);
  for (const Case& k : {Case{0.01f, 0.0f, 0.5f, 0.25f}, Case{0.02f, 0.0f, kBank, 0.25f}, Case{-0.02f, 0.0f, -kBank, 0.25f},
                        Case{0.018f, 0.0f, 0.9f, 0.25f}, Case{0.0f, -0.1f, 0.0f, 0.25f + 0.05f * (2.0f * 0.1f)},
                        Case{0.0f, 1.0f, 0.0f, 0.25f - 0.025f * (2.0f * 0.5f)},
                        Case{0.0f, -1.0f, 0.0f, 0.25f + 0.05f * (2.0f * 0.5f)}}) {
    clear_calls();
    put_floats(kItem + 216, {k.pitch, 0.0f, 0.0f, 0.0f});
    // The heading ease moves the heading; the pitch ease leaves the pitch.
    ease_angle_->does([&](GuestContext&, const FakeCall& call) {
      if (ease_angle_->count() == 1) stf32(call.args[0], k.eased_heading);
    });
    call_this(PointClone_Step, kElement, kRef);
    EXPECT_FLOAT_EQ(ease_angle_->calls()[2].arg_f32(1), k.bank);
    EXPECT_FLOAT_EQ(ease_float_->calls().back().arg_f32(1), k.speed);
  }
}

}  // namespace point_clones_test
