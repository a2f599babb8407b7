/*
 * Checks when the jump and the travel bump fire, and with which numbers, against faked model
 * slots, segment queries and rumble. Fixture fields steer the fakes: u_ is the velocity they
 * report, hit_ and fraction_ the outcome of the ground probe, while w_ and down_ keep vectors the
 * code passed out. The base fixture also fills the guest constants the arithmetic loads, so
 * expected values can be worked out by hand. A derived fixture adds a block, positions and a seed
 * with which one call produces a bump.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace jump_bump_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kBlock = 0x540000;
constexpr uint32_t kPad = 0x550000;
constexpr uint32_t kFn = 0x600000;

// Copies the bits instead of converting the number, so 0x7F7FFFFF turns into the largest finite
// float.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class JumpBumpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kChar + 4908, kModel);
    put_object(kModel, kModelVtable);
    // The table offsets use decimal slot numbers 15, 16 and 21; the hexadecimal suffixes merely
    // give each fake an address of its own.
    st32(kModelVtable + 4 * 15, kFn + 0x15);
    st32(kModelVtable + 4 * 16, kFn + 0x16);
    st32(kModelVtable + 4 * 21, kFn + 0x21);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::FloatThree, {3.0f});
    // Compared with the squared speed, not with the speed itself.
    put_floats(guest_data::Float_318258, {0.5f});
    put_floats(guest_data::Float_2FD954, {0.5f});
    // 2^-31 maps the 31-bit random draw into the range from 0 to just under 1.
    put_floats(guest_data::RandomFloatScale, {static_cast<float>(std::ldexp(1.0, -31))});
    put_floats(guest_data::FloatColourMax, {255.0f});
    put_floats(guest_data::Float_2F0790, {0.5f});
    st32(guest_data::BaseRate, 60);
    st32(guest_data::PadManagerObject, kPad);
    // The jump's reach is this 1.5 plus three, so 4.5 is the limit in the airborne cases.
    put_floats(kBlock + 4, {1.5f});
    st32(kBlock + 44, 0x777);
    // Fills the caller's buffer from u_ at the time of the call, so a test can change the velocity
    // between calls.
    velocity_ = &fake(kFn + 0x16, "GetVelocity").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, u_[i]);
      g.g_eax = k.args[0];
    });
    jump_ = &fake(kFn + 0x21, "Jump").pops(12);
    // The vector is copied during the call because the buffer belongs to the code under test,
    // which releases it before returning.
    set_vector_ = &fake(kFn + 0x15, "SetVector").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { w_ = floats_at(k.args[0], 4); });
    segment_ = &fake(guest_addr::Segment_Set, "SegmentSet").pops(24).does(
        [this](GuestContext&, const FakeCall& k) {
          // Has to be checked inside the fake: the record is a local of the jump code and is gone
          // once that returns.
          EXPECT_EQ(ld32(k.ecx + 156), 0u);
          down_ = floats_at(k.args[1], 4);
        });
    query_a_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "QueryPackage").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          // Only the package query writes a result. The object query's fake leaves the record
          // alone, so this outcome is the one the jump code reads.
          st8(k.args[0] + 192, hit_ ? 1 : 0);
          stf32(k.args[0] + 144, fraction_);
        });
    query_b_ = &fake(guest_addr::AssetManager_SegmentQueryObjects, "QueryObjects").pops(4);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  }
  float u_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  bool hit_ = false;
  float fraction_ = 1.0f;
  std::vector<float> w_, down_;
  FakeGuestFunction* velocity_ = nullptr;
  FakeGuestFunction* jump_ = nullptr;
  FakeGuestFunction* set_vector_ = nullptr;
  FakeGuestFunction* segment_ = nullptr;
  FakeGuestFunction* query_a_ = nullptr;
  FakeGuestFunction* query_b_ = nullptr;
  FakeGuestFunction* rumble_ = nullptr;
};

TEST_F(JumpBumpTest, OnTheGroundAlwaysJumps) {
  st8(kModel + 346, 1);
  // Rising, with the countdown still running: in the air and unarmed this would be refused, so the
  // jump comes from the ground flag alone.
  u_[1] = 5.0f;
  put_floats(guest_data::CharacterDJumpCountdown, {3.0f});
  EXPECT_EQ(call_this(CharacterD_TryJump, kChar, kBlock), 4);
  // No segment or query call appears in the log, since the probe is skipped on the ground.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetVelocity", "Jump"}));
  EXPECT_EQ(jump_->call(0).args[0], 0x777u);
  EXPECT_EQ(jump_->call(0).args[1], 1u);
  EXPECT_EQ(jump_->call(0).args[2], 1u);
  // On the ground the stored distance is the block's own parameter.
  EXPECT_EQ(ldf32(kChar + 4876), 1.5f);
  EXPECT_EQ(ld8(kChar + 4872), 0u);
  EXPECT_EQ(ldf32(guest_data::CharacterDJumpCountdown), 60.0f);
}

TEST_F(JumpBumpTest, AirborneProbeAndJumpChoice) {
  struct Case {
    bool hit;
    float fraction, u1;
    uint8_t armed;
    float countdown;
    int flag;  // -1 no jump
    float distance;
  };
  // The reach is 4.5 in all rows, and a fraction of 0.2 over a probe of length ten gives a
  // distance of 2. The last row depends on rounding: 0.45f times ten lies slightly below 4.5 and
  // becomes exactly 4.5 when stored as a float, which the strict comparison rejects.
  for (const Case& k : {
           Case{false, 1.0f, -1.0f, 1, 5.0f, -1, as_float(0x7F7FFFFFu)},  // nothing below
           Case{true, 0.2f, -1.0f, 0, 5.0f, 0, 2.0f},                      // close, falling: flag 0
           Case{true, 0.2f, 0.0f, 0, 5.0f, 0, 2.0f},
           Case{true, 0.2f, 1.0f, 1, 5.0f, 1, 2.0f},                       // rising but armed
           Case{true, 0.2f, 1.0f, 0, 5.0f, -1, 2.0f},                      // rising, not armed
           Case{true, 0.2f, 1.0f, 0, 0.0f, 1, 2.0f},                       // the expired countdown arms
           Case{true, 0.45f, -1.0f, 1, 5.0f, -1, 4.5f},                    // exactly the allowance: too far
       }) {
    hit_ = k.hit;
    fraction_ = k.fraction;
    u_[1] = k.u1;
    // Armed byte and countdown are rewritten for each row, because a jump in an earlier row
    // changes both.
    st8(kChar + 4872, k.armed);
    put_floats(guest_data::CharacterDJumpCountdown, {k.countdown});
    // The fake keeps its calls across rows, so the test looks at the increase and not at the
    // total.
    size_t jumps = jump_->calls().size();
    call_this(CharacterD_TryJump, kChar, kBlock);
    EXPECT_EQ(ldf32(kChar + 4876), k.distance) << k.fraction << " " << k.u1;
    if (k.flag < 0) {
      EXPECT_EQ(jump_->calls().size(), jumps) << k.fraction << " " << k.u1;
    } else {
      ASSERT_EQ(jump_->calls().size(), jumps + 1) << k.fraction << " " << k.u1;
      EXPECT_EQ(jump_->calls().back().args[2], static_cast<uint32_t>(k.flag));
      EXPECT_EQ(ld8(kChar + 4872), 0u);
    }
  }
  EXPECT_EQ(segment_->call(0).args[0], kScene + 200);
  EXPECT_EQ(down_, (std::vector<float>{0.0f, -10.0f, 0.0f, 0.0f}));
  EXPECT_EQ(query_a_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(query_a_->call(0).args[1], 0u);
  // Both queries must receive the same record, or the second could not refine what the first one
  // found.
  EXPECT_EQ(query_b_->call(0).args[0], query_a_->call(0).args[0]);
}

// The starting state passes each check: the squared speed 1 is above 0.5, and the body is 3 away
// from a reference point at the origin with a block distance of 1.
class TravelBumpTest : public JumpBumpTest {
 protected:
  void SetUp() override {
    JumpBumpTest::SetUp();
    put_floats(kBlock + 60, {1.0f, 1.0f, 3.0f});  // distance, low, high
    u_[1] = 1.0f;                                   // S = 1
    put_floats(kScene + 200, {3.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kChar + 4856, {0.0f, 0.0f, 0.0f, 0.0f});
    // Deliberately unlike u_, so the expected output shows which of the two velocities the kick is
    // added to.
    put_floats(kModel + 120, {0.5f, 1.0f, 1.5f, 2.0f});
    // A fixed seed makes the draw repeatable: from zero the next seed is 1013904223, and half of
    // that, rounded down, is 506952111.
    st32(guest_data::RandomSeed, 0);
    st8(guest_data::ActivePadIndex, 1);
  }
};

TEST_F(TravelBumpTest, KickAndRumbleFromTheRandomDraw) {
  put_floats(kBlock + 64, {0.5f, 1.5f});
  EXPECT_EQ(call_this(CharacterD_TravelBump, kChar, kBlock), 4);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 1013904223u);
  // A = 0.5 + (1.5 - 0.5) x (1 x 0.5) = 1; X = 0.5 + ((1 - 0.5) x 506952111) x 2^-31 = 0.61803...
  float x = static_cast<float>(0.5 + 0.5 * 506952111.0 * std::ldexp(1.0, -31));
  ASSERT_EQ(rumble_->calls().size(), 1u);
  EXPECT_EQ(rumble_->call(0).ecx, kPad);
  EXPECT_EQ(rumble_->call(0).args[0], 1u);
  EXPECT_EQ(rumble_->call(0).args[1], static_cast<uint32_t>(static_cast<double>(x) * 255.0));
  // 0.618 times 255 is about 157.6, and the conversion truncates.
  EXPECT_EQ(rumble_->call(0).args[1], 157u);
  EXPECT_EQ(rumble_->call(0).args[2], 1u);
  // The reference point has moved to the scene position.
  EXPECT_EQ(floats_at(kChar + 4856, 4), (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(guest_data::CharacterDBumpSpacing), 2u);
  // The vertical part is 0.5 x (1 + 0.618), about 0.809; the other three are just half the stored
  // velocity.
  EXPECT_EQ(w_, (std::vector<float>{0.25f, 0.5f * (1.0f + x), 0.75f, 1.0f}));
}

// The speed S counts all four components: spread over them (0.25 each) it is the same S = 1 and
// gives the same kick and rumble as above.
TEST_F(TravelBumpTest, TheSpeedCountsEveryComponent) {
  put_floats(kBlock + 64, {0.5f, 1.5f});
  for (float& v : u_) v = 0.5f;
  call_this(CharacterD_TravelBump, kChar, kBlock);
  float x = static_cast<float>(0.5 + 0.5 * 506952111.0 * std::ldexp(1.0, -31));
  ASSERT_EQ(rumble_->calls().size(), 1u);
  EXPECT_EQ(rumble_->call(0).args[1], 157u);
  EXPECT_EQ(w_, (std::vector<float>{0.25f, 0.5f * (1.0f + x), 0.75f, 1.0f}));
}

// A = low + (high - low) x (S x K) stays on the x87 stack into the draw, X is stored as a float.
// With low 0.1, high 0.7 and u1 3.3 the 53-bit A is no float: rounding it would give W1 one unit
// higher (0x3F6F8499). Worked out step by step with exact fractions rounded to 53 or 24 bits.
TEST_F(TravelBumpTest, KickKeepsTheSpreadOnTheX87Stack) {
  // The control words differ in the precision field, bits 8 and 9, which holds 3 in the first and
  // 0 in the second. The same result bits are expected under both.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    // The first pass advances the seed, sets the spacing and moves the reference point; without
    // this reset the second pass would not bump.
    st32(guest_data::RandomSeed, 0);
    st32(guest_data::CharacterDBumpSpacing, 0);
    put_floats(kChar + 4856, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kBlock + 64, {0.1f, 0.7f});
    u_[1] = 3.3f;
    size_t before = rumble_->calls().size();
    call_this(CharacterD_TravelBump, kChar, kBlock);
    ASSERT_EQ(rumble_->calls().size(), before + 1) << cw;
    EXPECT_EQ(rumble_->calls().back().args[1], 222u) << cw;  // trunc(X x 255), X = 0x3F5F0931
    ASSERT_EQ(w_.size(), 4u);
    // Compared as bits, because the wrong rounding differs by a single unit in the last place.
    EXPECT_EQ(bits(w_[1]), 0x3F6F8498u) << cw;
  }
}

TEST_F(TravelBumpTest, StrengthIsCappedAt255) {
  // A is 2 + 2 x 0.5 = 3 and X is 2 + 1 x 0.236, so the uncapped strength would be about 570.
  put_floats(kBlock + 64, {2.0f, 4.0f});  // X about 2.x: Y above 255
  call_this(CharacterD_TravelBump, kChar, kBlock);
  EXPECT_EQ(rumble_->call(0).args[1], 255u);
}

TEST_F(TravelBumpTest, ThreeFramesGiveOneBump) {
  for (int i = 0; i < 3; ++i) {
    // The bump in the first frame moves the reference point onto the body; put back at the origin,
    // the later frames are held up by the spacing alone.
    put_floats(kChar + 4856, {0.0f, 0.0f, 0.0f, 0.0f});
    call_this(CharacterD_TravelBump, kChar, kBlock);
  }
  EXPECT_EQ(rumble_->calls().size(), 1u);
  EXPECT_EQ(set_vector_->calls().size(), 1u);
  // The first frame sets the spacing to 2 and the next two count it down to 0, so a fourth
  // qualifying frame would bump again.
  EXPECT_EQ(ld32(guest_data::CharacterDBumpSpacing), 0u);
  EXPECT_NE(ld32(guest_data::RandomSeed), 1013904223u);  // every qualifying frame draws
}

TEST_F(TravelBumpTest, NoBumpWhenAnythingIsMissing) {
  struct Case {
    float low, high, speed, distance, x;
  };
  for (const Case& k : {Case{0.0f, 3.0f, 1.0f, 1.0f, 3.0f}, Case{1.0f, 0.0f, 1.0f, 1.0f, 3.0f},
                        Case{1.0f, 3.0f, 0.5f, 1.0f, 3.0f},   // S not above the threshold
                        Case{1.0f, 3.0f, 1.0f, 3.0f, 3.0f}}) {  // distance not beyond the block's
    put_floats(kBlock + 60, {k.distance, k.low, k.high});
    // Only this component is non-zero, so its square is S. The float root of 0.5 squares to
    // slightly less than 0.5, which is not above the threshold.
    u_[1] = std::sqrt(k.speed);
    put_floats(kScene + 200, {k.x, 0.0f, 0.0f, 0.0f});
    call_this(CharacterD_TravelBump, kChar, kBlock);
    EXPECT_EQ(rumble_->calls().size(), 0u) << k.low << " " << k.high << " " << k.speed << " " << k.distance;
  }
  // All four rows leave before the draw, so the seed is untouched.
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0u);
}

TEST_F(TravelBumpTest, ZeroBlockDistanceBumpsAnywhereOffThePoint) {
  // Writes only the distance; low and high keep the fixture's 1 and 3, so the bump stays enabled.
  put_floats(kBlock + 60, {0.0f});
  // The squared distance is about 0.000001, which is still greater than zero squared.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.001f, 0.0f});
  call_this(CharacterD_TravelBump, kChar, kBlock);
  EXPECT_EQ(rumble_->calls().size(), 1u);
}

}  // namespace jump_bump_test
