#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_object_modes.h"

namespace clear_line_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kCharScene = 0x520000;

class ClearLineTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf32(guest_data::Float_315094, 0.75f);  // K5
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    set_fraction(1.0);
  }
  void set_fraction(double t) {
    cast_ = &fake(guest_addr::Segment_CastFraction, "cast").does(
        [this, t](GuestContext& g, const FakeCall& k) {
          cast_args_.clear();
          for (int i = 0; i < 9; ++i) cast_args_.push_back(ld32(k.esp + 4 + 4 * i));
          g.fpush(t);
        });
  }
  std::vector<float> cast_floats() {
    std::vector<float> f;
    for (int i = 0; i < 8; ++i) f.push_back(std::bit_cast<float>(cast_args_[i]));
    return f;
  }
  int clamp(std::vector<float> point, std::vector<float> start, float margin) {
    return call_std(ClampToClearLine, point[0], point[1], point[2], point[3], start[0], start[1],
                    start[2], start[3], kOut, margin);
  }
  FakeGuestFunction* cast_ = nullptr;
  std::vector<uint32_t> cast_args_;
};

TEST_F(ClearLineTest, OpenSpaceGivesThePointBack) {
  EXPECT_EQ(clamp({0, 0, 10, 0}, {0, 0, 0, 0}, 0.5f), 0);
  EXPECT_EQ(c.al(), 0u);
  // The segment runs past the point by the margin along the unit direction.
  EXPECT_EQ(cast_floats(), (std::vector<float>{0, 0, 0, 0, 0, 0, 10.5f, 0}));
  EXPECT_EQ(cast_args_[8], 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 10, 0}));
}

TEST_F(ClearLineTest, AWallHalfwayPullsBackByTheMargin) {
  struct Case { double t; uint8_t blocked; float z; };
  for (Case k : {Case{0.5, 1, 4.75f}, Case{0.75, 1, 7.375f}, Case{0.875, 0, 8.6875f},
                 Case{std::nan(""), 1, std::nanf("")}}) {
    set_fraction(k.t);
    clamp({0, 0, 10, 0}, {0, 0, 0, 0}, 0.5f);
    EXPECT_EQ(c.al(), k.blocked) << k.t;
    if (std::isnan(k.z)) {
      EXPECT_TRUE(std::isnan(ldf32(kOut + 8)));
    } else {
      EXPECT_EQ(ldf32(kOut + 8), k.z) << k.t;
    }
  }
}

// n, the segment's end e and the result are stored; d, |d|^2, |d|, its reciprocal and the reached
// point start + t e (t a double from the cast) stay on the x87 stack. Expected bits from a model of
// the steps with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says
// (t e once from the exact product) and every stored value to f32.
TEST_F(ClearLineTest, TheDirectionAndTheReachedPointAreKeptOnTheX87Stack) {
  set_fraction(0.3141592653589793);
  struct Case {
    uint16_t cw;
    std::vector<float> end, out;
  };
  const Case cases[] = {
      {0x037F, {-0x1.6159fcp+0f, 0x1.152374p-2f, -0x1.684792p-3f, 0x1.9999ap-4f},
       {-0x1.bbbcb6p+0f, -0x1.248f2p+1f, 0x1.6a52cap+1f, 0x1.057b84p+0f}},
      {0x007F, {-0x1.6159fcp+0f, 0x1.152374p-2f, -0x1.684794p-3f, 0x1.9999ap-4f},
       {-0x1.bbbcb4p+0f, -0x1.248f2p+1f, 0x1.6a52ccp+1f, 0x1.057b84p+0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clamp({-2.68f, -2.1f, 2.71f, 1.09f}, {-1.66f, -2.3f, 2.84f, 0.99f}, 0.37f);
    EXPECT_EQ(c.al(), 1u);
    const std::vector<float> cast = cast_floats();
    EXPECT_EQ(std::vector<float>(cast.begin() + 4, cast.end()), k.end);
    EXPECT_EQ(floats_at(kOut, 4), k.out);
  }
}

// D = point - start is not stored before the segment's end is formed: with the point at
// x = 0.5 + 1025 x 2^-24 and the start at -1023, D = 1023.5 + 1025 x 2^-24 is no float, and
// E = D + 0.5 rounds up to 1024 + 2^-13 at 53 bits (the result 0.5 + 2^-13 with a clear line).
// D stored as a float would be 1023.5 + 2^-14, and E the midpoint 1024 + 2^-14, rounding to 1024;
// at 24 bits E is 1024 as well. Worked out by hand.
TEST_F(ClearLineTest, TheDifferenceIsKeptForTheSegmentsEnd) {
  const float px = 0.5f + 0x401p-24f;
  struct Case {
    uint16_t cw;
    float end, out;
  } cases[] = {{0x037F, 1024.0f + 0x1p-13f, 0.5f + 0x1p-13f}, {0x007F, 1024.0f, 0.5f}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    clamp({px, 0, 0, 0}, {-1023.0f, 0, 0, 0}, 0.5f);
    EXPECT_EQ(cast_floats()[4], k.end) << std::hex << k.cw;
    EXPECT_EQ(ldf32(kOut), k.out) << std::hex << k.cw;
  }
}

TEST_F(ClearLineTest, TheFourthComponentFollowsTheSameFormula) {
  stf32(guest_data::FloatZero, 0.25f);  // K0, the w of the direction before scaling
  set_fraction(0.5);
  clamp({3, 0, 4, 6}, {0, 0, 0, 2}, 1.0f);
  // D = (3, 0, 4, 4), L = 5: n = (0.6, 0, 0.8, 0.05); E = D + n = (3.6, 0, 4.8, 4.05).
  auto e = cast_floats();
  EXPECT_FLOAT_EQ(e[4], 3.6f);
  EXPECT_FLOAT_EQ(e[6], 4.8f);
  EXPECT_FLOAT_EQ(e[7], 4.05f);
  auto o = floats_at(kOut, 4);
  EXPECT_FLOAT_EQ(o[0], 1.8f - 0.6f);
  EXPECT_FLOAT_EQ(o[2], 2.4f - 0.8f);
  EXPECT_FLOAT_EQ(o[3], 2.0f + 2.025f - 0.05f);
}

TEST_F(ClearLineTest, ACoincidentPointKeepsTheRawDifference) {
  stf32(guest_data::FloatZero, 0.01f);
  clamp({1, 1, 1, 1}, {1, 1, 1, 1}, 0.5f);
  auto e = cast_floats();
  EXPECT_EQ(e[4], 0.0f);
  EXPECT_EQ(e[7], 0.005f);  // n.w = K0, unscaled
}

TEST_F(ClearLineTest, KindValueByKind) {
  struct Case { uint32_t kind; float value; };
  for (Case k : {Case{2, 3.0f}, Case{4, 1.5f}, Case{1, 0.5f}, Case{7, 0.5f}}) {
    st32(kChar + 1352, k.kind);
    EXPECT_EQ(call_std(ActiveCharacterKindValue), 0);
    EXPECT_EQ(c.fpop(), k.value);
  }
}

TEST_F(ClearLineTest, FromTheActiveCharacterRaisedByTheHeight) {
  put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_std(ClampToClearLineFromActiveCharacter, 1.0f, 2.5f, 13.0f, 4.0f, kOut, 0.5f,
                     0.5f),
            0);
  auto e = cast_floats();
  EXPECT_EQ(std::vector<float>(e.begin(), e.begin() + 4), (std::vector<float>{1, 2.5f, 3, 4}));
  EXPECT_EQ(std::vector<float>(e.begin() + 4, e.end()), (std::vector<float>{0, 0, 10.5f, 0}));
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.5f, 13.0f, 4.0f}));
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace clear_line_test
