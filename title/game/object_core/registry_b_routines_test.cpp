#include "title/game/object_core/registry_b_routines.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/platform.h"

namespace registry_b_routines_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;

class RegistryBTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kVtable + 4 * 37, 0x7A0000);
    st32(kObj + 4, kScene);
    st32(kScene + 328, kModel);
    for (uint32_t a : {guest_addr::GameObject_SnapshotTransform, guest_addr::Object_ClearModelSlotA,
                       guest_addr::Object_ClearModelSlotB, guest_addr::Object_UpdateMotionRecordLoad,
                       guest_addr::TimedObject_MoveAndCarry, guest_addr::TimedObject_StepTimers}) {
      fake(a, "Step");
    }
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0x530000);
    setup_ = &fake(0x7A0000, "Setup37").pops(8);
  }
  uint32_t run(GuestFn fn) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *attach_, *setup_;
};

TEST_F(RegistryBTest, SetupsAttachTheirModels) {
  EXPECT_EQ(run(RegistryBObject_InitModel17), 2u);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x02000017u, 0x0100000Bu, 0, 0, 1}));
  EXPECT_EQ(setup_->call(0).args[0], 1u);
  EXPECT_EQ(setup_->call(0).args[1], 0u);
  auto& timed = fake(guest_addr::Object_StartTimedValues, "Timed").pops(12);
  EXPECT_EQ(run(RegistryBObject_InitModel17Timed), 2u);
  EXPECT_EQ(timed.call(0).arg_f32(0), 0.8f);
  EXPECT_EQ(timed.call(0).arg_f32(1), 1.2f);
  EXPECT_EQ(timed.call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1060), 30.0f);
  EXPECT_EQ(setup_->call(1).args[0], 32u);
  st32(kObj + 4, 0);
  clear_calls();
  for (GuestFn fn : {RegistryBObject_InitModel17, RegistryBObject_InitModel17Timed, RegistryBObject_InitHeightRange}) {
    EXPECT_EQ(run(fn), 0xFFFFFFFFu);
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RegistryBTest, PlainStepRunsTheSharedUpdates) {
  EXPECT_EQ(run(RegistryBObject_PlainStep), 2u);
  EXPECT_EQ(call_log().size(), 5u);
}

TEST_F(RegistryBTest, HeightRangeMovesWithinItsBounds) {
  stf32(guest_data::RaisedPointHeight, 3.0f);
  stf32(guest_data::Float_2F3888, 0.5f);
  put_floats(kScene + 200, {1.0f, 10.0f, 2.0f, 1.0f});
  EXPECT_EQ(run(RegistryBObject_InitHeightRange), 2u);
  EXPECT_EQ(attach_->call(0).args[0], 0x02000016u);
  EXPECT_EQ(ld16(kModel + 224), 16u);
  EXPECT_EQ(ldf32(kModel + 228), 0.5f);
  EXPECT_EQ(floats_at(kObj + 1128, 4), (std::vector<float>{1.0f, 10.0f, 2.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1112, 4), (std::vector<float>{1.0f, 13.0f, 2.0f, 1.0f}));
  struct Case {
    float y, value, y_after, drop;
  } cases[] = {{11.0f, 2.0f, 12.0f, -1.0f}, {12.5f, 4.0f, 13.0f, -0.5f}, {10.5f, -4.0f, 10.0f, 0.5f},
               {11.0f, 0.0f, 11.0f, 0.0f}};
  for (const Case& k : cases) {
    stf32(kObj + 1028, k.y);
    stf32(kModel + 232, k.value);
    EXPECT_EQ(run(RegistryBObject_HeightRangeStep), 2u);
    EXPECT_EQ(ldf32(kObj + 1028), k.y_after);
    EXPECT_EQ(ldf32(kObj + 1060), k.drop);
  }
  // A raised y below the home y pins the point to the raised y.
  put_floats(kObj + 1112, {0.0f, 8.0f});
  stf32(kObj + 1028, 11.0f);
  stf32(kModel + 232, 0.0f);
  run(RegistryBObject_HeightRangeStep);
  EXPECT_EQ(ldf32(kObj + 1028), 8.0f);
}

// The step model value x factor stays on the x87 stack for the sum: 11.523 + 0.3243 x 0.141, and
// the drop is the old y minus the stored new one. Worked out with exact fractions, each step
// rounded to 53 or 24 bits and the stores to float.
TEST_F(RegistryBTest, HeightRangeStepBitExact) {
  stf32(guest_data::Float_2F3888, 0.141f);
  put_floats(kObj + 1112, {0.0f, 13.0f});  // raised y
  put_floats(kObj + 1128, {0.0f, 10.0f});  // home y
  struct Case {
    uint16_t cw;
    uint32_t y, drop;
  } cases[] = {{0x037F, 0x41391981u, 0xBD3B4C00u}, {0x007F, 0x41391980u, 0xBD3B4B00u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kObj + 1028, 11.523f);
    stf32(kModel + 232, 0.3243f);
    EXPECT_EQ(run(RegistryBObject_HeightRangeStep), 2u);
    EXPECT_EQ(bits(ldf32(kObj + 1028)), k.y) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 1060)), k.drop) << k.cw;
  }
}

class OscillateTest : public RegistryBTest {
 protected:
  void SetUp() override {
    RegistryBTest::SetUp();
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F3880, 2.0f);
    stf32(guest_data::FloatThousandth, 0.5f);
    stf32(guest_data::PortalFadeScale, 3.0f);
    stf32(guest_data::Float_2F387C, 0.25f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F0A98, 0.1f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwoPow32, 0x1p32f);  // the unsigned conversion's addend
    add_ = &fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does([this](GuestContext&, const FakeCall& k) {
      added_ = floats_at(k.args[0], 4);
    });
  }
  FakeGuestFunction* add_;
  std::vector<float> added_;
};

TEST_F(OscillateTest, IdleOscillationFollowsTheFrameCounter) {
  st32(guest_data::FrameCounter, 20);  // t = 2.0 (x87 precision)
  double t = static_cast<double>(20) * static_cast<double>(0.1f);
  EXPECT_EQ(run(RegistryBObject_OscillateStep), 2u);
  std::vector<float> osc = floats_at(kObj + 1096, 4);
  EXPECT_NEAR(osc[0], 2.0 * std::sin(t), 1e-6);
  EXPECT_NEAR(osc[1], 0.1 * (std::sin(2 * t) + std::cos(t)), 1e-6);
  EXPECT_NEAR(osc[2], 0.5 * std::cos(3.0 * t), 1e-6);
  EXPECT_EQ(osc[3], 0.0f);
  EXPECT_NEAR(added_[0], 0.25 * std::sin(t), 1e-6);
  EXPECT_EQ(added_[1], 0.0f);
  EXPECT_NEAR(added_[2], 0.5 * std::cos(0.5 * t), 1e-6);
  // Past 2^31 the counter stays positive.
  st32(guest_data::FrameCounter, 0x80000010u);
  run(RegistryBObject_OscillateStep);
  double big = static_cast<double>(0x80000010u) * static_cast<double>(0.1f);
  EXPECT_NEAR(added_[0], 0.25 * std::sin(big), 1e-3);
}

// The idle oscillation bit for bit, with t = 3 x 0.0602 so that t, 2t, 2.9925 t and 0.5441 t
// stay below pi/4: t, 2t and the products' arguments stay on the x87 stack for the sines and
// cosines, sin 2t + cos t for its product with 0.0602; amplitudes 1.6826, 0.3961 and 0.1366.
// The counter is read as unsigned, the 2^32 added under the precision control: 0x8000007F
// arrives as 2^31 at 0x007F (with the exact 2^31 + 127 the first and fourth words there are
// 0x3E4EF23E and 0x3C8667D6). Worked out with exact fractions, each step rounded to 53 or 24
// bits, the sine and cosine the C library's and the stores rounded to float.
TEST_F(OscillateTest, IdleOscillationBitExact) {
  stf32(guest_data::Float_2F3880, 1.6826f);
  stf32(guest_data::FloatThousandth, 0.3961f);
  stf32(guest_data::PortalFadeScale, 2.9925f);
  stf32(guest_data::Float_2F387C, 0.1366f);
  stf32(guest_data::FloatHalf, 0.5441f);
  struct Case {
    uint16_t cw;
    uint32_t counter;
    float scale;
    std::vector<uint32_t> out;  // +1096, +1100, +1104, then the turn's x and z
  };
  const Case cases[] = {
      {0x037F, 3, 0.0602f, {0x3E9ABDADu, 0x3DA4DAC7u, 0x3EADE64Cu, 0x3CC8FFDFu, 0x3EC9D32Bu}},
      {0x007F, 3, 0.0602f, {0x3E9ABDACu, 0x3DA4DAC8u, 0x3EADE64Du, 0x3CC8FFDEu, 0x3EC9D32Bu}},
      {0x037F, 0x8000007Fu, 0.0602f * 0x1p-30f, {0x3E4EF23Eu, 0x2E97CC93u, 0x3EBDC81Au, 0x3C8667D6u, 0x3ECA5E42u}},
      {0x007F, 0x8000007Fu, 0.0602f * 0x1p-30f, {0x3E4EF23Du, 0x2E97CC93u, 0x3EBDC81Au, 0x3C8667D5u, 0x3ECA5E42u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(guest_data::FrameCounter, k.counter);
    stf32(guest_data::FloatTenth, k.scale);
    EXPECT_EQ(run(RegistryBObject_OscillateStep), 2u);
    std::vector<uint32_t> got;
    for (float f : floats_at(kObj + 1096, 3)) got.push_back(bits(f));
    got.push_back(bits(added_[0]));
    got.push_back(bits(added_[2]));
    EXPECT_EQ(got, k.out) << std::hex << k.cw << " counter " << k.counter;
  }
}

// The jump's rise 0.0736 x the vertical speed -2.9523 stays on the x87 stack for the sum with the
// height 0.6121 (exact fractions, rounded to 53 or 24 bits at each step).
TEST_F(OscillateTest, JumpRiseBitExact) {
  stf32(guest_data::Float_2F0A98, 0.0736f);
  stf32(kModel + 124, -2.9523f);
  struct Case {
    uint16_t cw;
    uint32_t height;
  } cases[] = {{0x037F, 0x3ECA24A1u}, {0x007F, 0x3ECA24A2u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st16(kObj + 560, 0x1001);
    st32(kObj + 956, 1);
    stf32(kObj + 1100, 0.6121f);
    EXPECT_EQ(run(RegistryBObject_OscillateStep), 2u);
    EXPECT_EQ(bits(ldf32(kObj + 1100)), k.height) << k.cw;
  }
}

TEST_F(OscillateTest, JumpStartsRisesAndEnds) {
  st16(kObj + 560, 0x1001);
  stf32(kObj + 1060, 4.0f);
  auto& speed = fake(guest_addr::SqrtScaledSpeed, "Speed").pops(4).does([](GuestContext& g, const FakeCall&) {
    stf32(g.g_ecx + 124, -5.0f);
  });
  put_floats(kObj + 1096, {0.7f, 0.6f, 0.3f, 0.1f});
  run(RegistryBObject_OscillateStep);
  EXPECT_EQ(speed.call(0).ecx, kModel);
  EXPECT_EQ(speed.call(0).arg_f32(0), 4.0f);
  EXPECT_EQ(ld32(kObj + 956) & 1, 1u);
  EXPECT_EQ(floats_at(kObj + 1096, 4), (std::vector<float>{0.7f, 0.6f, 0.3f, 0.1f}));
  run(RegistryBObject_OscillateStep);  // 0.6 - 0.5
  EXPECT_NEAR(ldf32(kObj + 1100), 0.1f, 1e-6);
  run(RegistryBObject_OscillateStep);  // below zero: the jump ends
  EXPECT_EQ(floats_at(kObj + 1096, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 956) & 1, 0u);
  EXPECT_EQ(ld16(kObj + 560), 0x8001u);
  EXPECT_EQ(add_->count(), 3u);
}

TEST_F(OscillateTest, NoModelRecordAnswersMinusOneAtOnce) {
  st32(kScene + 328, 0);
  EXPECT_EQ(run(RegistryBObject_OscillateStep), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace registry_b_routines_test
