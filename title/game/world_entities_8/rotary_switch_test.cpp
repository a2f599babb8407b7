/*
 * Drives the rotary switch's reset, placement setup and frame update on an object laid out in
 * guest memory, with raw offsets in place of the named members. The current turn angle sits at
 * 1068 and its target at 1072, and the state at 956 decides which target the update picks. Engine
 * calls and virtual slots are faked, and the Euler conversion fake also captures the turned
 * placement matrix, so the tests can check the easing and the rotation separately.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_data_packages.h"

namespace rotary_switch_test {

using namespace entity8_support;
constexpr uint32_t kQuarterBits = 0xBFC90FDBu;

class RotarySwitchTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 16, kNode);
    st32(kObject + 4, kScene);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    // This double is the X and Y angle of the turn matrix; zero leaves a pure turn about Z.
    stf64(guest_data::Double_2F8958, 0.0);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // RotationToEuler writes (1, 2, 3, 4) and keeps the matrix it was given.
  FakeGuestFunction& euler() {
    // Two stack arguments are popped by the callee, hence 8 bytes. The recognisable result 1 to 4
    // can then be looked for in the scene object.
    return fake(guest_addr::RotationToEuler, "RotationToEuler").pops(8).does([this](GuestContext&, const FakeCall& f) {
      product_ = floats_at(f.ecx, 16);
      put_floats(f.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
    });
  }
  std::vector<float> product_;
};

TEST_F(RotarySwitchTest, ResetClearsTheTurnAndRebuildsTheModel) {
  struct Case {
    uint32_t scene, node;
    size_t models;
  } cases[] = {{kScene, kNode, 1}, {0, kNode, 0}, {kScene, 0, 0}};
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 4, k.scene);
    st32(kObject + 16, k.node);
    put_words(kObject + 1068, {kQuarterBits, kQuarterBits});
    // The base reset answers something other than 2, so the 2 checked below must be set by the
    // class's own reset after that call.
    auto& base = fake(guest_addr::SwitchObject_Activate, "SwitchObject_Reset").returns(0xFFFFFFFFu);
    auto& model = fake(guest_addr::CreateModelForObject, "CreateModelForObject").pops(4);
    EXPECT_EQ(call_this(SwitchVariant6_Reset, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObject + 1068), 0u);
    EXPECT_EQ(ld32(kObject + 1072), 0u);
    EXPECT_EQ(base.call(0).ecx, kObject);
    ASSERT_EQ(model.count(), k.models);
    if (k.models != 0) {
      EXPECT_EQ(model.call(0).ecx, kScene);
      EXPECT_EQ(model.call(0).args[0], kNode);
    }
  }
}

TEST_F(RotarySwitchTest, SetupTakesThePlacementAndStartsTurnedInStateOne) {
  struct Case {
    uint32_t flags;
    uint32_t state_in, state_out;
    uint32_t angle;
  } cases[] = {{0x1, 2, 1, kQuarterBits}, {0x0, 1, 2, 0}, {0x3, 1, 1, kQuarterBits}, {0x2, 2, 2, 0}};
  // Bit 0 of the flags asks for state 1 and bit 1 keeps the state already there. So 0x1 turns
  // state 2 into 1, 0x0 turns 1 into 2, and 0x3 and 0x2 leave the state alone. The angles are
  // zeroed first because setup writes them only when the state ends up as 1.
  for (const auto& k : cases) {
    put_words(kObject + 1020, {0x0200001B, 0x0200001C, 0});
    st16(kObject + 1036, 0);
    put_words(kObject + 1068, {0, 0});
    st32(kObject + 956, k.state_in);
    // The words start at the record's flags. 0x40000000 is the float 2.0 of the delay, and the
    // last word, 0x02000000, is the "none" value.
    put_words(kNode + 36, {k.flags, 0, 0x77, 0, 0x40000000u, 0x9999, 0, 0x44000005, 0x02000010, 0x02000000});
    EXPECT_EQ(call_this(SwitchVariant6_SetupFromPlacement, kObject), 0);
    EXPECT_EQ(ld32(kObject + 952), k.flags);
    EXPECT_EQ(ldf32(kObject + 1044), 2.0f);
    EXPECT_EQ(ld32(kObject + 980), 0x9999u);
    EXPECT_EQ(ld32(kObject + 1028), 0x44000005u);
    EXPECT_EQ(ld32(kObject + 1020), 0x02000010u);
    // The record holds "none" for this variant, so the value the object had before must survive.
    EXPECT_EQ(ld32(kObject + 1024), 0x0200001Cu);
    EXPECT_EQ(ld16(kObject + 1036), 0u);  // the model bit is not touched
    EXPECT_EQ(ld32(kObject + 956), k.state_out);
    EXPECT_EQ(ld32(kObject + 1068), k.angle);
    EXPECT_EQ(ld32(kObject + 1072), k.angle);
  }
}

TEST_F(RotarySwitchTest, UpdateEasesTowardsTheTarget) {
  // With the constants from SetUp a frame covers 0.1 * 0.5 = 0.05 of the remaining angle. From 0
  // towards -pi/2 that gives about -0.0785, from -0.5 about -0.5535, and from -pi/2 back to 0
  // about -1.4923. Slot 125 is called only when state 1 meets a target still at zero, so a target
  // already set suppresses it.
  struct Case {
    uint32_t state;
    uint32_t angle_in, target_in;
    uint32_t target_out, angle_out;
    size_t switched;
  } cases[] = {
      {1, 0, 0, kQuarterBits, 0xBDA0D97Cu, 1},             // entering state 1: slot 125 once
      {1, 0xBF000000u, kQuarterBits, kQuarterBits, 0xBF0DB4C9u, 0},
      {3, kQuarterBits, kQuarterBits, 0, 0xBFBF0243u, 0},  // not exactly 1: back to 0
      {2, kQuarterBits, kQuarterBits, 0, 0xBFBF0243u, 0},
      {1, kQuarterBits, kQuarterBits, kQuarterBits, kQuarterBits, 0},  // at the target: unchanged
  };
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 956, k.state);
    put_words(kObject + 1068, {k.angle_in, k.target_in});
    auto& switched = slot_fake(125, "slot125");
    slot_fake(121, "slot121").returns(0x42);
    euler();
    EXPECT_EQ(call_this(SwitchVariant6_Update, kObject), 0);
    // The update sets no result of its own, so what slot 121 answers reaches the caller; that call
    // must stay last.
    EXPECT_EQ(c.g_eax, 0x42u);
    EXPECT_EQ(ld32(kObject + 1072), k.target_out);
    EXPECT_EQ(ld32(kObject + 1068), k.angle_out) << std::hex << k.angle_in;
    EXPECT_EQ(switched.count(), k.switched);
    EXPECT_EQ(call_log().back(), "slot121");
  }
}

TEST_F(RotarySwitchTest, UpdateTurnsThePlacementAndWritesTheSceneRotation) {
  st32(kObject + 956, 1);
  put_words(kObject + 1068, {kQuarterBits, kQuarterBits});
  put_floats(kNode + 132, {0.0f, 0.5f, 0.0f});
  // Marks the world matrix as valid, so that the update has something to clear.
  st8(kScene + 126, 1);
  slot_fake(121, "slot121").returns(0);
  auto& e = euler();
  call_this(SwitchVariant6_Update, kObject);
  ASSERT_EQ(e.count(), 1u);
  EXPECT_EQ(e.call(0).args[1], 5u);
  // Turn R(0, 0, -pi/2) first, then the placement R(0, 0.5, 0).
  const double cy = std::cos(0.5), sy = std::sin(0.5);
  // The turn's first row is (0, -1, 0), so the product's first row is minus the placement's second
  // row. Multiplying in the opposite order would give (0, -cy, -sy) there, so this also pins the
  // order.
  const double want[16] = {0, -1, 0, 0, cy, 0, -sy, 0, sy, 0, cy, 0, 0, 0, 0, 1};
  ASSERT_EQ(product_.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product_[i], want[i], 1e-6) << i;
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ((call_log()), (std::vector<std::string>{"RotationToEuler", "slot121"}));
}

// The turned placement bit for bit: the turn R(0.2, 0.2, a) with a = -0.1 eased by a tenth of
// 1/60 of the way to -pi/2 (0xBDD1D201, stored), times the placement R(-0.54, -0.05, 0.68). The
// products of each rotation element stay on the x87 stack until it is stored, and so do the sums
// of the matrix product. Worked out with exact fractions, each step rounded to 53 or 24 bits by
// the control word (sine and cosine of the C library), the stores to float.
TEST_F(RotarySwitchTest, TurnedPlacementBitExact) {
  // Non-zero X and Y angles make the sine and cosine products in the turn matrix matter, so a
  // change in rounding can show.
  stf64(guest_data::Double_2F8958, 0.2);
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  put_floats(kNode + 132, {-0.54f, -0.05f, 0.68f});
  slot_fake(121, "slot121").returns(0);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> rows;  // rows 0..2, three elements each
  };
  // Bits 8 and 9 of the control word select the precision: both are set in 0x037F and both clear
  // in 0x007F, which means 24 bits. The first element shows the effect, ending in 9A in one case
  // and 9B in the other.
  const Case cases[] = {{0x037F, {0x3F4E5D9Au, 0x3ECA9A6Du, 0xBEE14665u, 0xBF0BBBFBu, 0x3F48CE6Cu, 0xBE96D38Bu, 0x3E6A0B61u,
                                  0x3EF48C04u, 0x3F592AD7u}},
                        {0x007F, {0x3F4E5D9Bu, 0x3ECA9A6Fu, 0xBEE14664u, 0xBF0BBBFAu, 0x3F48CE6Bu, 0xBE96D38Au, 0x3E6A0B61u,
                                  0x3EF48C05u, 0x3F592AD6u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObject + 956, 1);
    put_words(kObject + 1068, {0xBDCCCCCDu, kQuarterBits});  // -0.1
    euler();
    call_this(SwitchVariant6_Update, kObject);
    EXPECT_EQ(ld32(kObject + 1068), 0xBDD1D201u) << k.cw;
    ASSERT_EQ(product_.size(), 16u);
    std::vector<uint32_t> got;
    for (uint32_t r = 0; r < 3; ++r)
      for (uint32_t e = 0; e < 3; ++e) got.push_back(bits(product_[4 * r + e]));
    EXPECT_EQ(got, k.rows) << k.cw;
  }
}

// Only the resource node is missing here; the scene object stays set. The angle must still move
// from -pi/2 to about -1.4923, while no matrix reaches the Euler conversion.
TEST_F(RotarySwitchTest, UpdateWithoutPlacementOnlyEases) {
  st32(kObject + 16, 0);
  st32(kObject + 956, 2);
  put_words(kObject + 1068, {kQuarterBits, 0});
  slot_fake(121, "slot121").returns(0);
  auto& e = euler();
  call_this(SwitchVariant6_Update, kObject);
  EXPECT_EQ(e.count(), 0u);
  EXPECT_EQ(ld32(kObject + 1068), 0xBFBF0243u);
}

}  // namespace rotary_switch_test
