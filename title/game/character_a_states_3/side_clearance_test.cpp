/*
 * Checks the yaw-to-heading conversion, the probing and easing of side clearances, and the
 * clear-path test against small hand-worked numbers. The heading tests run the real conversion.
 * The others replace the heading, scene probe and translate calls with fakes, so a test picks the
 * heading and the free fraction and then reads back the vectors passed in. Expected values rest on
 * the constants SetUp writes into guest memory, so changing one there shifts results in several
 * tests. Two tests also pin exact float bits under two x87 control words.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace side_clearance_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace SC = SideClearance;

// Guest addresses 0x10000 apart, so field offsets below that cannot make one object overlap
// another.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOut = 0x520000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The platform transform (row vector times matrix) is linked from the stand-ins.
class HeadingTest : public GuestTest {};

TEST_F(HeadingTest, HeadingFromYaw) {
  struct Case {
    float yaw;
  } cases[] = {{0.0f}, {std::numbers::pi_v<float> / 2}, {1.0f}, {-2.5f}};
  for (const Case& k : cases) {
    // The nines show that the zero components are written too, not left over from earlier memory.
    put_floats(kOut, {9, 9, 9, 9});
    EXPECT_EQ(call_std(HeadingVectorFromYaw, kOut, k.yaw), 0);
    EXPECT_EQ(c.g_eax, kOut);
    float s = static_cast<float>(std::sin(static_cast<double>(k.yaw)));
    float co = static_cast<float>(std::cos(static_cast<double>(k.yaw)));
    // At yaw 0 the first component may be -0, which still equals 0 in a float comparison.
    EXPECT_EQ(floats_at(kOut, 4), (Floats{-s, 0, -co, 0})) << k.yaw;
  }
  // Literal numbers fix the sign convention without relying on the sine and cosine above: yaw 0
  // faces along -z.
  call_std(HeadingVectorFromYaw, kOut, 0.0f);
  EXPECT_EQ(floats_at(kOut, 4), (Floats{0, 0, -1, 0}));
}

// Fixture with one character, its scene object and the three faked callees. Values such as 0.5, 2
// and 4 are exact in binary, so results can be compared for equality.
class SideClearanceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    // The fourth component is 4 so that a copy of just x, y and z would show up.
    put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
    stf32(kScene + CS::kYaw, 1.0f);
    stf32(kChar + SC::kYawOffset, 0.25f);
    put_floats(guest_data::SideProbeAxis, {0, 1, 0});  // the vertical
    stf32(guest_data::NormaliseMinLength, 3.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatTenThousandth, 0.5f);
    stf32(guest_data::Float_30B7E0, 2.0f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_31C754, 2.0f);
    // Ignores the yaw it is given and writes heading_value_, so the side direction depends on the
    // test alone. It returns the out pointer in EAX, as the real function does.
    heading_ = &fake(guest_addr::HeadingVectorFromYaw, "Heading").does([this](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, heading_value_[i]);
      g.g_eax = k.args[0];
    });
    // Pops two pointer arguments and leaves the fraction on the x87 stack, where the callers pop
    // it. The vectors are copied during the call because they live in the caller's guest locals,
    // which are released afterwards.
    probe_ = &fake(guest_addr::Character_FindScenePointForPosition, "Probe").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          starts_.push_back(floats_at(k.args[0], 4));
          vectors_.push_back(floats_at(k.args[1], 4));
          g.fpush(fraction_);
        });
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { moved_ = floats_at(k.args[0], 4); });
  }
  // Clears the records first, so index 0 is this run's first probe. The marker in ESI checks that
  // the function restores the register, and the result 4 is the bytes of arguments popped.
  void run_probe(uint32_t both) {
    clear_calls();
    starts_.clear();
    vectors_.clear();
    c.g_esi = 0x5151;
    EXPECT_EQ(call_this(CharacterA_ProbeSideClearances, kChar, both), 4);
    EXPECT_EQ(c.g_esi, 0x5151u);
  }
  Floats heading_value_ = {0, 0, -1, 0};
  double fraction_ = 0.5;
  std::vector<Floats> starts_, vectors_;
  Floats moved_;
  FakeGuestFunction *heading_, *probe_, *translate_;
};

TEST_F(SideClearanceTest, ProbesSideAThenSideB) {
  stf32(kChar + SC::kSideA, 0.0f);
  stf32(kChar + SC::kSideB, 0.0f);
  run_probe(1);
  EXPECT_EQ(call_log(), (Log{"Heading", "Probe", "Heading", "Probe"}));
  EXPECT_EQ(heading_->call(0).arg_f32(1), 0.75f);  // yaw minus the offset
  // d = (0, 0, -1): d x up = (1, 0, 0); up x d = (-1, 0, 0); scaled by 4.
  EXPECT_EQ(vectors_[0], (Floats{4, 0, 0, 0}));
  EXPECT_EQ(vectors_[1], (Floats{-4, 0, 0, 0}));
  EXPECT_EQ(starts_[0], (Floats{1, 2, 3, 4}));
  // 4 x the faked fraction 0.5 = 2.
  EXPECT_EQ(ldf32(kChar + SC::kSideA), 2.0f);
  EXPECT_EQ(ldf32(kChar + SC::kSideB), 2.0f);
}

// With probeBoth 0, a probe of side A ends the call, so B keeps its 0 in the first case. NaN < 3
// is false, so a NaN in A counts as needing no probe and B is probed instead.
TEST_F(SideClearanceTest, OneSidePerCallWithoutProbeBoth) {
  struct Case {
    float a, b;
    Log log;
    float a_after, b_after;
  } cases[] = {
      {0.0f, 0.0f, {"Heading", "Probe"}, 2.0f, 0.0f},
      {3.0f, 0.0f, {"Heading", "Probe"}, 3.0f, 2.0f},  // A at the reprobe bound: B instead
      {3.0f, 5.0f, {}, 3.0f, 5.0f},
      {kNaN, 0.0f, {"Heading", "Probe"}, kNaN, 2.0f},
  };
  for (const Case& k : cases) {
    stf32(kChar + SC::kSideA, k.a);
    stf32(kChar + SC::kSideB, k.b);
    run_probe(0);
    EXPECT_EQ(call_log(), k.log);
    // Compared as bits because NaN never equals itself.
    EXPECT_EQ(ld32(kChar + SC::kSideA), bits(k.a_after));
    EXPECT_EQ(ldf32(kChar + SC::kSideB), k.b_after);
  }
}

// The side is chosen by testing A against FloatFour, not by comparing A with B: at A = 4 and B =
// 6, side B is eased.
TEST_F(SideClearanceTest, KeepEasesTheCloserSide) {
  struct Case {
    float a, b, a_after, b_after;
    Floats move;
  } cases[] = {
      // A below 4: t = 0.5 x (3 - 2) = 0.5, moved along side A's (1, 0, 0).
      {3.0f, 6.0f, 2.5f, 6.0f, {0.5f, 0, 0, 0}},
      // A at 4: side B, t = 0.5 x (6 - 2) = 2 along (-1, 0, 0).
      {4.0f, 6.0f, 4.0f, 4.0f, {-2.0f, 0, 0, 0}},
      // At the keeping distance: t = 0, a zero move.
      {2.0f, 6.0f, 2.0f, 6.0f, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    clear_calls();
    stf32(kChar + SC::kSideA, k.a);
    stf32(kChar + SC::kSideB, k.b);
    EXPECT_EQ(call_this(CharacterA_KeepSideClearance, kChar), 0);
    // No probe appears, since easing works from the stored clearances, and the translate call is
    // made even when t is 0.
    EXPECT_EQ(call_log(), (Log{"Heading", "Translate"}));
    EXPECT_EQ(ldf32(kChar + SC::kSideA), k.a_after);
    EXPECT_EQ(ldf32(kChar + SC::kSideB), k.b_after);
    EXPECT_EQ(moved_, k.move);
    EXPECT_EQ(translate_->call(0).ecx, kScene);
  }
}

// The bound is strict, so a side exactly at 0.5 stops the move, and NaN fails the comparison as
// well. Neither the heading nor the translate call is then made.
TEST_F(SideClearanceTest, KeepNeedsBothSidesAboveTheLeast) {
  for (auto [a, b] : {std::pair{0.5f, 6.0f}, {6.0f, 0.5f}, {kNaN, 6.0f}}) {
    clear_calls();
    stf32(kChar + SC::kSideA, a);
    stf32(kChar + SC::kSideB, b);
    call_this(CharacterA_KeepSideClearance, kChar);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(SideClearanceTest, KeepNormalisesTheSideDirection) {
  heading_value_ = Floats{0, 0, -3, 0};  // n = (3, 0, 0): normalised to (1, 0, 0)
  stf32(kChar + SC::kSideA, 3.0f);
  stf32(kChar + SC::kSideB, 6.0f);
  call_this(CharacterA_KeepSideClearance, kChar);
  EXPECT_EQ(moved_, (Floats{0.5f, 0, 0, 0}));
  // Length 0 is not above the 0.001 minimum, so the division by length is skipped and the move is
  // zero rather than NaN.
  heading_value_ = Floats{0, 0, 0, 0};  // a zero direction is used as it is
  // The first call eased side A to 2.5, so it is put back; side B was not changed.
  stf32(kChar + SC::kSideA, 3.0f);
  call_this(CharacterA_KeepSideClearance, kChar);
  EXPECT_EQ(moved_, (Floats{0, 0, 0, 0}));
}

TEST_F(SideClearanceTest, KeepStoresTheSideLengthAsAFloat) {
  // The square root of the squared side length is stored as a float before 1 / length is taken;
  // at 53 bits keeping it would move the normalised side by one unit. The move is 0.5 x n.
  struct Case {
    float hx, hz;  // heading (hx, 0, hz, 0): side A = (-hz, 0, hx)
    uint16_t cw;
    uint32_t x, z;
  };
  // Control word 0x007F selects 24-bit x87 precision. The first heading gives the same bits under
  // both words, while the second differs by one unit in x and in z.
  const Case cases[] = {
      {0x1.9487a6p-1f, -0x1.6bf6d8p+0f, 0x037F, 0x3EDFC496u, 0x3E78B53Eu},
      {0x1.9487a6p-1f, -0x1.6bf6d8p+0f, 0x007F, 0x3EDFC496u, 0x3E78B53Eu},
      {0x1.f40b5p+0f, -0x1.481758p+1f, 0x037F, 0x3ECB9DC0u, 0x3E9B2A76u},
      {0x1.f40b5p+0f, -0x1.481758p+1f, 0x007F, 0x3ECB9DBFu, 0x3E9B2A75u},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.hx << ", " << k.hz << " cw 0x" << std::hex << k.cw);
    c.g_fpu_cw = k.cw;
    heading_value_ = Floats{k.hx, 0, k.hz, 0};
    stf32(kChar + SC::kSideA, 3.0f);
    stf32(kChar + SC::kSideB, 6.0f);
    call_this(CharacterA_KeepSideClearance, kChar);
    ASSERT_EQ(moved_.size(), 4u);
    // The y component is left out: with a vertical axis and a flat heading it is zero.
    EXPECT_EQ(bits(moved_[0]), k.x);
    EXPECT_EQ(bits(moved_[2]), k.z);
  }
}

TEST_F(SideClearanceTest, KeepScalesTheFourthComponentUnrounded) {
  // w' = C0 x k stays on the x87 stack until the move's t x w' is stored; rounding w' first gives
  // 0x3C7DB49C at 53 bits. With C0 above zero (a test value) and t = 0x1.d56ceap-2. Expected bits
  // from a python model of the steps (fractions).
  stf32(guest_data::FloatZero, 0x1.c215a4p-5f);
  // With side A at 3 and the keeping distance 2, t = this factor x (3 - 2), so t is the factor
  // itself.
  stf32(guest_data::Float_2F0AA4, 0x1.d56ceap-2f);
  struct Case {
    uint32_t cw, w;
  };
  for (Case k : {Case{0x037F, 0x3C7DB49Bu}, Case{0x007F, 0x3C7DB49Au}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    heading_value_ = Floats{0x1.9487a6p-1f, 0, -0x1.6bf6d8p+0f, 0};
    stf32(kChar + SC::kSideA, 3.0f);
    stf32(kChar + SC::kSideB, 6.0f);
    call_this(CharacterA_KeepSideClearance, kChar);
    ASSERT_EQ(moved_.size(), 4u);
    EXPECT_EQ(bits(moved_[3]), k.w);
  }
}

// With K = 2 the fractions give 2 x 2.5 = 5, above the threshold 4, then 4 and 2, which are not.
// Equality and NaN both count as not clear. The argument 0x1234 is ignored but still popped.
TEST_F(SideClearanceTest, ClearPathAhead) {
  put_floats(kChar + SC::kProbe, {1, 0, -2, 0.5f});
  struct Case {
    double fraction;
    uint8_t clear;
  } cases[] = {{2.5, 1}, {2.0, 0}, {1.0, 0}, {std::nan(""), 0}};
  for (const Case& k : cases) {
    fraction_ = k.fraction;
    starts_.clear();
    vectors_.clear();
    EXPECT_EQ(call_this(CharacterA_ProbeAheadClear, kChar, 0x1234u), 4);
    EXPECT_EQ(c.al(), k.clear) << k.fraction;
    EXPECT_EQ(vectors_[0], (Floats{2, 0, -4, 1}));
    // The start is lowered by a quarter, 2 - 0.25 = 1.75, with the other components unchanged.
    EXPECT_EQ(starts_[0], (Floats{1, 1.75f, 3, 4}));
  }
  // The lowering is done on a local copy, so the scene object's own position must stay as it was.
  EXPECT_EQ(floats_at(kScene + CS::kPosition, 4), (Floats{1, 2, 3, 4}));
}

}  // namespace side_clearance_test
