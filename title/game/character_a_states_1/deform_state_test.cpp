/*
 * Tests CharacterA_HandlerEBC90 with its services and its two virtual calls replaced by logging
 * fakes. A test writes factors into the character and a scale into the scene, picks the answers
 * and event bits that lead down one branch, runs a phase and compares both sets of floats, since a
 * step first updates the factors and then copies them to the scene. SetUp also writes the guest
 * constants the handler reads, so the expected values can be worked out by hand.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_2.h"

namespace deform_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
// The first word of the character points here, and slot n lies at 4 * n, so the handler's virtual
// calls 133 and 134 land on the two fakes.
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot133 = 0x550000;
constexpr uint32_t kSlot134 = 0x551000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;

class DeformStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // 0.25, 1.5 and 1 are the targets and 0.5 is the rate. All are exact in binary, so tests that
    // keep them can compare floats for equality.
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_3090D0, 1.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::PortalFadeScale, 0.5f);
    st32(kChar, kVtable);
    st32(kVtable + 4 * 133, kSlot133);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    flag1504_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    model_flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    return_ = &fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    motion_ = &fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    reset_ = &fake(guest_addr::Character_ResetBoundedCounter, "Reset");
    slot133_ = &fake(kSlot133, "Slot133").pops(4).returns(0);
    slot134_ = &fake(kSlot134, "Slot134");
  }
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_HandlerEBC90, kChar, phase, 7u), 8); }
  // Three floats in a row from the y field, in the order y, x, z, whereas scale() starts at the x
  // field and gives x, y, z. The same step therefore reads as 0.625, 1.25, 1.25 here and 1.25,
  // 0.625, 1.25 there.
  Floats factors() { return floats_at(kChar + CA::kDeformY, 3); }
  Floats scale() { return floats_at(kScene + CS::kScaleX, 3); }
  FakeGuestFunction *request_, *flag1504_, *model_flag_, *return_, *motion_, *set_state_, *reset_,
      *slot133_, *slot134_;
};

TEST_F(DeformStateTest, EnterSetsUnitFactors) {
  put_floats(kChar + CA::kDeformY, {7.0f, 8.0f, 9.0f});
  run(1);
  EXPECT_EQ(call_log(), (Log{"Request", "Flag1504", "Slot134"}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000124u);
  EXPECT_EQ(flag1504_->call(0).args[0], 0u);
  EXPECT_EQ(flag1504_->call(0).args[1], 0u);
  EXPECT_EQ(factors(), (Floats{1.0f, 1.0f, 1.0f}));
}

// Leaving writes 1 straight into the scene. The character's factors stay as the last step left
// them, and the next entry sets them to 1.
TEST_F(DeformStateTest, LeaveRestoresUnitScaleKeepsFactors) {
  put_floats(kChar + CA::kDeformY, {0.4f, 1.2f, 1.3f});
  put_floats(kScene + CS::kScaleX, {2.0f, 3.0f, 4.0f});
  st8(kScene + CS::kTransformCurrent, 1);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(flag1504_->call(0).args[0], 1u);
  EXPECT_EQ(flag1504_->call(0).args[1], 0u);
  EXPECT_EQ(scale(), (Floats{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0u);
  EXPECT_EQ(factors(), (Floats{0.4f, 1.2f, 1.3f}));
}

TEST_F(DeformStateTest, StepEasesTowardsDeformedTargets) {
  run(1);
  // Set beforehand so that the check below sees the 0 which goes with each scale write.
  st8(kScene + CS::kTransformCurrent, 1);
  run(0);
  // Rate 0.5: y 1 -> 1 + (0.25 - 1) * 0.5 = 0.625; x, z 1 -> 1 + (1.5 - 1) * 0.5 = 1.25.
  EXPECT_EQ(factors(), (Floats{0.625f, 1.25f, 1.25f}));
  // x scale takes +1748, y scale +1744, z scale +1752.
  EXPECT_EQ(scale(), (Floats{1.25f, 0.625f, 1.25f}));
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0u);
  // This step starts from the results of the first: y 0.625 + (0.25 - 0.625) * 0.5 = 0.4375, x and
  // z 1.25 + (1.5 - 1.25) * 0.5 = 1.375.
  run(0);
  EXPECT_EQ(factors(), (Floats{0.4375f, 1.375f, 1.375f}));
  EXPECT_EQ(model_flag_->call(0).args[0], 1u);
  EXPECT_EQ(model_flag_->call(0).args[1], 0u);
  EXPECT_EQ(set_state_->count(), 0u);
  EXPECT_EQ(slot133_->count(), 0u);
}

TEST_F(DeformStateTest, EasingRoundsEachOperationToSingle) {
  // 0.1 has no exact binary form, so rounding now shows. The expected values go through named
  // floats in the handler's own three operations, because a wider intermediate could change the
  // last bit.
  stf32(guest_data::PortalFadeScale, 0.1f);
  put_floats(kChar + CA::kDeformY, {1.0f, 0.3f, 0.7f});
  run(0);
  float d = 0.25f - 1.0f, m = d * 0.1f;
  float y = 1.0f + m;
  float dx = 1.5f - 0.3f, mx = dx * 0.1f;
  float x = 0.3f + mx;
  EXPECT_EQ(factors()[0], y);
  EXPECT_EQ(factors()[1], x);
}

TEST_F(DeformStateTest, ExitsBeforeEasing) {
  struct Case {
    uint32_t ret, motion;
    uint8_t events;
    uint32_t state;  // 0: none
  };
  // Later conditions hold as well, so the order is tested: in the first row, lost contact and bit
  // 0x1 would ask for state 5 or 1 if the step went on.
  const Case cases[] = {
      {1, 0, 0x1, 0},  // the default state acted
      {0, 0, 0x1, 5},  // contact lost comes before the event bit
      {0, 1, 0x1, 1},
  };
  for (const Case& k : cases) {
    set_state_->clear();
    return_->returns(k.ret);
    motion_->returns(k.motion);
    st8(kChar + CA::kEventBits, k.events);
    // With this bit set, a step that got past the exits would call slot 133, so its count of 0
    // shows that it stopped earlier.
    st8(kChar + CA::kEventBitsSeen, 0x8);
    put_floats(kChar + CA::kDeformY, {1.0f, 1.0f, 1.0f});
    put_floats(kScene + CS::kScaleX, {3.0f, 3.0f, 3.0f});
    run(0);
    ASSERT_EQ(set_state_->count(), k.state ? 1u : 0u) << k.state;
    if (k.state) {
      EXPECT_EQ(set_state_->call(0).args[0], k.state);
    }
    EXPECT_EQ(factors(), (Floats{1.0f, 1.0f, 1.0f}));
    // Factors of 1 would not move when eased towards 1. The scale staying at 3 is what shows that
    // the copy was not reached either.
    EXPECT_EQ(scale(), (Floats{3.0f, 3.0f, 3.0f}));
    EXPECT_EQ(slot133_->count(), 0u);
  }
}

TEST_F(DeformStateTest, ReleaseBitEasesToOneOrEnds) {
  st8(kChar + CA::kEventBitsSeen, 0x8);
  put_floats(kChar + CA::kDeformY, {0.5f, 2.0f, 3.0f});
  run(0);
  EXPECT_EQ(slot133_->call(0).args[0], 0u);
  // Each factor goes halfway to 1: 0.5 to 0.75, 2 to 1.5, 3 to 2.
  EXPECT_EQ(factors(), (Floats{0.75f, 1.5f, 2.0f}));
  EXPECT_EQ(scale(), (Floats{1.5f, 0.75f, 2.0f}));
  // The query answers: the animation and the counter reset, factors held, scale still copied.
  slot133_->returns(1);
  put_floats(kScene + CS::kScaleX, {9.0f, 9.0f, 9.0f});
  // The handler neither clears the release bit nor records that it has ended the deformation, so
  // each further step requests the animation and resets the counter again: two runs, two of each.
  for (int i = 0; i < 2; ++i) run(0);
  EXPECT_EQ(factors(), (Floats{0.75f, 1.5f, 2.0f}));
  EXPECT_EQ(scale(), (Floats{1.5f, 0.75f, 2.0f}));
  EXPECT_EQ(reset_->count(), 2u);
  ASSERT_EQ(request_->count(), 2u);
  EXPECT_EQ(request_->call(1).args[0], 0x09000113u);
  EXPECT_EQ(call_log().back(), "Reset");
}

// Only 0, 1 and 2 have a branch. For 3 the handler just pops its arguments, which run() checks.
TEST_F(DeformStateTest, OtherPhasesDoNothing) {
  put_floats(kChar + CA::kDeformY, {0.5f, 2.0f, 3.0f});
  run(3);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(factors(), (Floats{0.5f, 2.0f, 3.0f}));
}

}  // namespace deform_state_test
