#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"

namespace swing_checks_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kStick = 0x510000;

namespace CA = CharacterAState;
using Log = std::vector<std::string>;

class SwingChecksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalfPi, 0.5f);    // offset of the reversal window
    stf32(guest_data::FloatPi, 2.0f);        // the half turn
    stf32(guest_data::Float_2F7760, -0.5f);  // pull-back threshold
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    // WrapAngle answers its argument: the angles used here are already in range.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap");
    wrap_->does([this](GuestContext&, const FakeCall& k) { wrap_->returns_st0(k.arg_f32(0)); });
  }
  uint8_t jump_off() {
    EXPECT_EQ(call_this(CharacterA_SwingCheckJumpOff, kChar), 0);
    return c.al();
  }
  uint8_t reverse(float along) {
    stf32(kStick + Vec4::kZ, along);
    EXPECT_EQ(call_this(CharacterA_SwingCheckReverse, kChar, kStick), 4);
    return c.al();
  }
  void swing(float angle, float rate) {
    stf32(kChar + CA::kSwingAngle, angle);
    stf32(kChar + CA::kSwingRate, rate);
  }
  FakeGuestFunction *pressed_, *wrap_;
};

TEST_F(SwingChecksTest, JumpOffIsLatchedUntilTheWindow) {
  swing(0.5f, 0.25f);  // outside [0, 0.25]
  pressed_->returns(1);
  EXPECT_EQ(jump_off(), 0);
  EXPECT_EQ(ld32(kChar + CA::kSwingRequest), 3u);
  EXPECT_EQ(pressed_->call(0).args[0], 0u);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.5f);
  pressed_->returns(0);
  for (float a : {0.0f, 0.125f, 0.25f}) {
    swing(a, 0.25f);
    EXPECT_EQ(jump_off(), 1) << a;
  }
  swing(-0.125f, 0.25f);
  EXPECT_EQ(jump_off(), 0);
  // A negative rate leaves no window.
  swing(0.0f, -0.25f);
  EXPECT_EQ(jump_off(), 0);
  // In the window without a request.
  st32(kChar + CA::kSwingRequest, 0);
  swing(0.125f, 0.25f);
  EXPECT_EQ(jump_off(), 0);
}

TEST_F(SwingChecksTest, ReverseByThePulledStick) {
  swing(0.75f, -0.5f);  // wrapped 0.25 lies in [0, |rate|]
  stf32(kChar + CA::kLinkFacing, 0.5f);
  EXPECT_EQ(reverse(-1.0f), 1);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.25f);
  EXPECT_EQ(ldf32(kChar + CA::kLinkFacing), 2.5f);
  EXPECT_EQ(ld32(kChar + CA::kSwingReversal), 2u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 2u);
  EXPECT_EQ(ldf32(kChar + CA::kSwingRate), 0.5f);
  EXPECT_EQ(ld32(kChar + CA::kSwingRequest), 0u);
}

TEST_F(SwingChecksTest, ReverseCases) {
  struct Case {
    uint32_t request, reversal;
    float along, angle;
    uint8_t answer;
    uint32_t request_after, marker;
  };
  const Case cases[] = {
      {3, 0, -1.0f, 0.75f, 0, 3, 0},                     // a jump-off is pending
      {0, 1, -1.0f, 0.75f, 0, 0, 1},                     // reversed already
      {0, 0, -0.5f, 0.75f, 0, 0, 0},                     // not pulled back far enough
      {0, 0, -1.0f, 1.5f, 0, 0x80000002u, 0},            // recorded outside the window
      {0, 0, -1.0f, 0.25f, 0, 0x80000002u, 0},           // below the window
      {0x00010002, 0, 0.0f, 0.75f, 1, 0, 1},             // earlier request, not negative
      {0x80000002u, 0, 0.0f, 1.0f, 1, 0, 2},             // at the window's upper end
  };
  for (const Case& k : cases) {
    st32(kChar + CA::kSwingRequest, k.request);
    st32(kChar + CA::kSwingReversal, k.reversal);
    swing(k.angle, 0.5f);
    EXPECT_EQ(reverse(k.along), k.answer) << k.request << " " << k.angle;
    EXPECT_EQ(ld32(kChar + CA::kSwingRequest), k.request_after) << k.request << " " << k.angle;
    EXPECT_EQ(ld32(kChar + CA::kSwingReversal), k.marker) << k.request << " " << k.angle;
  }
}

}  // namespace swing_checks_test
