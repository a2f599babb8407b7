#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace shop_ring_transform_test {

constexpr uint32_t kShop = 0x5D0000;
constexpr uint32_t kModel = 0x5D1000;

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class ShopRingTransformTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatTwoPi, 4.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTenth, 0.25f);
    st32(kShop + 356, kModel);
    st32(kShop + 820, 8);
    st32(kShop + 824, 2);
    stf32(kModel + 220, 0.125f);
    st8(kModel + 126, 1);
    for (uint32_t i = 0; i < 16; ++i) stf32(kShop + 360 + 4 * i, 99.0f);
    basis_ = &fake(guest_addr::VectorRoutineB, "VectorRoutineB").does([this](GuestContext&, const FakeCall& k) {
      v_ = floats_at(k.args[1], 4);
      up_ = floats_at(k.args[2], 4);
      put_floats(k.args[0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 1.0f, 7.0f});
    });
    lerp_ = &fake(guest_addr::AngleLerp, "AngleLerp").returns_st0(0.75);
    rot_ = &fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([this](GuestContext&, const FakeCall& k) {
      given_ = floats_at(k.ecx, 16);
      put_floats(k.ecx, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    });
  }
  FakeGuestFunction *basis_, *lerp_, *rot_;
  std::vector<float> v_, up_, given_;
};

TEST_F(ShopRingTransformTest, RebuildsTheMatrixFromScratch) {
  EXPECT_EQ(call_this(ShopScreen_UpdateRingTransform, kShop), 0);
  EXPECT_EQ(v_, (std::vector<float>{0, 0, 5.5f, 0}));
  EXPECT_EQ(basis_->call(0).args[2], guest_data::ShopRingUpVector);
  EXPECT_EQ(up_, (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(ld32(guest_data::ShopRingUpVectorGuard) & 1u, 1u);
  EXPECT_EQ(given_, kIdentity);
  EXPECT_EQ(rot_->call(0).args[0], kModel + 216);
  EXPECT_EQ(rot_->call(0).args[1], 4u);
  // B: translation (0.5, 0.25, 1.0) + (0, 0, 5.5), w = 1. S x B flattens row 2 to 0.6; the
  // rotation swaps rows 0 and 1 and doubles row 2.
  const float z = 2.0f * 0.6f;
  EXPECT_EQ(floats_at(kShop + 360, 16),
            (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, z, 0, 0.5f, 0.25f, 6.5f, 1.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"VectorRoutineB", "AngleLerp", "Rotation"}));
}

TEST_F(ShopRingTransformTest, EasesTheModelTowardsTheSelectedSlot) {
  call_this(ShopScreen_UpdateRingTransform, kShop);
  // 2 of 8 slots: a quarter of the ring's span 4.0; t = 0.5 x 0.25.
  EXPECT_EQ(lerp_->call(0).args[0], 0x3E000000u);  // 0.125, the current angle
  EXPECT_EQ(lerp_->call(0).args[1], 0x3F800000u);  // 1.0
  EXPECT_EQ(lerp_->call(0).args[2], 0x3E000000u);  // 0.125
  EXPECT_EQ(lerp_->call(0).ret, guest_addr::ShopScreen_UpdateRingTransform + 4);
  EXPECT_EQ(ldf32(kModel + 220), 0.75f);
  EXPECT_EQ(ld8(kModel + 126), 0u);
  EXPECT_EQ(c.g_fpu_top, 0u);  // the result was popped
}

// The target angle bit for bit: slot 3 of 5, the quotient of the two integers kept on the x87
// stack and multiplied by 2 pi before the argument is stored; the step 1/60 x 0.1 is one product.
// Worked out with exact fractions, each step rounded to 53 or 24 bits by the control word, the
// stores to float.
TEST_F(ShopRingTransformTest, TargetAngleBitExact) {
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  st32(kShop + 820, 5);
  st32(kShop + 824, 3);
  struct Case {
    uint16_t cw;
    uint32_t target;
  } cases[] = {{0x037F, 0x4071463Au}, {0x007F, 0x4071463Bu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(ShopScreen_UpdateRingTransform, kShop);
    EXPECT_EQ(lerp_->calls().back().args[1], k.target) << k.cw;
    EXPECT_EQ(lerp_->calls().back().args[2], 0x3ADA740Fu) << k.cw;
  }
}

TEST_F(ShopRingTransformTest, UpVectorWrittenOnlyOnFirstUse) {
  st32(guest_data::ShopRingUpVectorGuard, 0x5);
  put_floats(guest_data::ShopRingUpVector, {9, 9, 9, 9});
  call_this(ShopScreen_UpdateRingTransform, kShop);
  EXPECT_EQ(up_, (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(ld32(guest_data::ShopRingUpVectorGuard), 0x5u);
}

}  // namespace shop_ring_transform_test
