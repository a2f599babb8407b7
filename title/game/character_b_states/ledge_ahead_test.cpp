/*
 * Checks CharacterB_ProbeLedgeAhead by building a character and its scene object in guest memory
 * and replacing the engine calls the probe makes with scripted fakes. The probe asks for the
 * heading, casts at the wall, casts down for the top, casts again to the side, writes the ledge
 * fields and finishes with two clearance casts. Each test sets the scripted cast results, runs the
 * probe and reads back AL, the call log, the recorded cast vectors and the fields from +2232 on.
 * The scripted results are consumed in call order, so the order of the probe's casts is part of
 * what is tested.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/platform.h"

namespace ledge_ahead_test {

// The two blocks lie 0x10000 bytes apart, so the character fields used here, which end below
// +2356, cannot run into the scene object.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
using V4 = std::array<float, 4>;

// Holds the scripted answers and the recorded arguments. A test changes the answers first, then
// calls fake_all and probe; the fakes read these members when they are called, so a later change
// still takes effect.
class LedgeAheadTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    // The position sits at +200 of the scene object and the yaw at +220. A yaw of 0 makes the
    // faked heading point along negative z.
    for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, kPos[i]);
    stf32(kScene + 220, 0.0f);
    stf32(kChar + 1848, 1.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_308ED4, 1.0f);
    stf32(guest_data::Float_2F0AF0, 0.25f);
    stf32(guest_data::Float_31BE38, 4.0f);          // reach
    stf32(guest_data::FloatSixTenths, 0.6f);
    stf32(guest_data::Float_30B1D8, 2.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_31C9E8, 4.0f);          // top cast height
    stf32(guest_data::Float_2FD954, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatHundredth, 0.25f);       // side offset and wall tolerance
    stg64(guest_data::Double_31BE30, 0.25);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
  }
  // Stores a double as two 32-bit guest words, low half first, which is the little-endian layout
  // an 8-byte load expects.
  static void stg64(uint32_t a, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    st32(a, static_cast<uint32_t>(bits));
    st32(a + 4, static_cast<uint32_t>(bits >> 32));
  }
  static V4 ld4(uint32_t a) { return {ldf32(a), ldf32(a + 4), ldf32(a + 8), ldf32(a + 12)}; }
  // Installs the fakes and clears the log, the recorded vectors and the cast index. It leaves the
  // scripted answers alone, so a table test can set them before calling it.
  void fake_all() {
    clear_calls();
    starts.clear();
    deltas.clear();
    next = 0;
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([](GuestContext& g, const FakeCall& k) {
      float yaw = ldf32(kScene + 220);
      stf32(k.args[0], -std::sin(yaw));
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -std::cos(yaw));
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    // Answers on the x87 stack with a fraction of the cast's length. The four entries of casts
    // serve the wall, the side and the two clearance casts in turn, so next must be 0 before each
    // probe.
    fake(guest_addr::Character_FindScenePointForPosition, "Cast").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          starts.push_back(ld4(k.args[0]));
          deltas.push_back(ld4(k.args[1]));
          g.fpush(casts[next++]);
        });
    fake(guest_addr::Segment_Set, "SegSet").pops(24).does([this](GuestContext&, const FakeCall& k) {
      // The word at +156 must already be zero when the segment is set up; the fake then gives a
      // fraction of 1.0 and no hit as the starting result.
      EXPECT_EQ(ld32(k.ecx + 156), 0u);
      top_start = ld4(k.args[0]);
      top_delta = ld4(k.args[1]);
      stf32(k.ecx + 144, 1.0f);
      st8(k.ecx + 192, 0);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.ecx, guest_data::AssetManager);
          // Writes the scripted fraction and hit byte into the probe's own segment and remembers
          // the address of its +148 entry, which the Face fake expects as its object.
          stf32(k.args[0] + 144, top_t);
          st8(k.args[0] + 192, top_hit);
          entry = k.args[0] + 148;
        });
    // Changes nothing in the segment, so the package's answer is the one the probe goes on with.
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
    fake(guest_addr::EntryRef_GetU16At6, "Face").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, entry);
      g.g_eax = face;
    });
    fake(guest_addr::Character_GetLinkSide, "Side").does([this](GuestContext& g, const FakeCall&) { g.g_eax = side; });
    // Multiplies a row vector by a 4x4 matrix: component j of the result sums v[i] times the float
    // at row i, column j.
    fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t j = 0; j < 4; ++j) {
        double s = 0;
        for (uint32_t i = 0; i < 4; ++i) s += ldf32(k.args[1] + 4 * i) * ldf32(k.args[2] + 16 * i + 4 * j);
        stf32(k.args[0] + 4 * j, static_cast<float>(s));
      }
      g.g_eax = k.args[0];
    });
  }
  // Fills +2232 to +2352 with -99 before the call, so a field that still reads -99 afterwards was
  // not written. The 0 compared here is the count of argument bytes the callee releases; the
  // probe's verdict is in AL.
  uint8_t probe() {
    for (uint32_t f = 2232; f < 2356; f += 4) stf32(kChar + f, -99.0f);
    EXPECT_EQ(call_this(CharacterB_ProbeLedgeAhead, kChar), 0);
    return c.al();
  }
  static constexpr V4 kPos = {10.0f, 2.0f, 20.0f, 1.0f};
  std::vector<double> casts = {0.25, 0.3, 1.0, 1.0};   // wall 1.0 away, side 1.2, both clear 4.0
  float top_t = 0.5f;                                    // top 4 - 2 = 2.0 above
  uint8_t top_hit = 1;
  uint32_t face = 0;
  uint32_t side = 0;
  size_t next = 0;
  uint32_t entry = 0;
  V4 top_start{}, top_delta{};
  std::vector<V4> starts, deltas;
};

TEST_F(LedgeAheadTest, FindsTheLedgeFacingNegativeZ) {
  fake_all();
  EXPECT_EQ(probe(), 1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Heading", "Cast", "Heading", "SegSet", "Package", "Objects",
                                                  "Face", "Face", "Cast", "Transform", "Transform", "Cast",
                                                  "Cast"}));
  // The wall cast from eye height along 4 x heading.
  EXPECT_EQ(starts[0], (V4{10.0f, 2.75f, 20.0f, 1.0f}));
  EXPECT_EQ(deltas[0], (V4{-0.0f, 0.0f, -4.0f, 0.0f}));
  // The top cast 1.5 ahead from 4 above, straight down 3.9.
  EXPECT_EQ(top_start, (V4{10.0f, 6.0f, 18.5f, 1.0f}));
  EXPECT_EQ(top_delta, (V4{0.0f, -3.9f, 0.0f, 0.0f}));
  // The side cast: perpendicular (-1, 0, 0, 0) x 0.25 and 0.25 higher.
  EXPECT_EQ(starts[1], (V4{9.75f, 3.0f, 20.0f, 1.0f}));
  EXPECT_EQ(deltas[1], deltas[0]);
  // Facing: 0 - atan2(1.2 - 1.0, 0.25).
  float facing = ldf32(kChar + 2232);
  // The side ray is 0.3 x 4 = 1.2 long and the wall ray 1.0, so the wall recedes by 0.2 over a
  // side step of 0.25 and the yaw turns by about -0.675 radians.
  EXPECT_NEAR(facing, -std::atan2(0.2, 0.25), 1e-5);
  // Edge: position + 1.0 x heading, raised by the top height 2.
  V4 w = ld4(kChar + 2340);
  EXPECT_EQ(w, (V4{10.0f, 4.0f, 19.0f, 1.0f}));
  // Hang: edge + (1.5 sin f, -3.4, 1.5 cos f, 0).
  V4 g = ld4(kChar + 2324);
  EXPECT_NEAR(g[0], 10.0 + 1.5 * std::sin(facing), 1e-5);
  EXPECT_NEAR(g[1], 0.6, 1e-5);
  EXPECT_NEAR(g[2], 19.0 + 1.5 * std::cos(facing), 1e-5);
  EXPECT_FLOAT_EQ(g[3], 1.0f);
  V4 off = ld4(kChar + 2308);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(off[i], g[i] - kPos[i], 1e-5) << i;
  // Clearance casts from 0.5 above the edge, one each side of the hang point, along the new facing.
  double nx = -std::sin(facing), nz = -std::cos(facing);
  // Index 0 is the wall cast and index 1 the side cast, which leaves 2 and 3 for the clearance
  // pair.
  for (size_t k : {2u, 3u}) {
    EXPECT_NEAR(deltas[k][0], 4 * nx, 1e-5);
    EXPECT_NEAR(deltas[k][2], 4 * nz, 1e-5);
  }
  // (0, 1, 0) x a' normalised: (a'.z, 0, -a'.x) / 4.
  EXPECT_NEAR(starts[2][0], g[0] + nz, 1e-5);
  EXPECT_NEAR(starts[2][1], 4.5, 1e-5);
  EXPECT_NEAR(starts[2][2], g[2] - nx, 1e-5);
  EXPECT_NEAR(starts[3][0], g[0] - nz, 1e-5);
  EXPECT_NEAR(starts[3][2], g[2] + nx, 1e-5);
}

TEST_F(LedgeAheadTest, TheWallDistanceIsReadBackAsTheStoredFloat) {
  // D1 = reach x t1 is stored as a float and read back: the wall difference D2 - D1 and with it
  // the facing yaw +2232 = yaw - atan2(D2 - D1, 0.25) use the float; keeping D1 gives 0xBE9449FF
  // at 53 bits. Expected bits from a python model of the steps (fractions; the host's arc tangent).
  fake_all();
  // The scaled distances are about 1.835 and 1.910. They pass the wall and side limits, and their
  // small difference makes the rounding of the first one visible in the last bits of the yaw.
  casts = {0x1.d5dfaeb1bb274p-2, 0x1.e8f2392f0024ep-2, 1.0, 1.0};
  struct Case {
    uint32_t cw, yaw;
  };
  // Bits 8 and 9 of the control word select the x87 precision: 0x037F sets both, while 0x007F
  // clears them for single precision. The two expected yaws differ by 6 units in the last place.
  for (Case k : {Case{0x037F, 0xBE944A04u}, Case{0x007F, 0xBE944A0Au}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The fakes are installed once for both runs, so the index has to be rewound or the second run
    // would read beyond the four scripted casts.
    next = 0;
    EXPECT_EQ(probe(), 1);
    EXPECT_EQ(ld32(kChar + 2232), k.yaw);
  }
}

// Moves one input at a time to a limit and just past it, and checks that a refusal leaves the
// ledge fields alone unless it comes from the clearance casts.
TEST_F(LedgeAheadTest, RejectionTable) {
  struct Case {
    const char* name;
    float gate;
    std::vector<double> casts;
    float top_t;
    uint8_t hit;
    uint32_t face, side;
    bool want;
    bool written;   // the ledge fields were overwritten
  };
  // Fractions scale by the reach of 4: the wall is accepted from 0.15 (0.6) to 0.5 (2.0). The top
  // height is 4 - 4t, so 0.75 gives the least height 1.0 and 0.8125 gives 0.75, which is refused.
  // A side fraction of 0.3125 differs from the wall by 1.25 - 1.0 = 0.25, just within tolerance,
  // and 0.313 gives 0.252. Clearance needs 0.75, a free distance of 3.0.
  const std::vector<Case> cases = {
      {"gate below one", 0.99f, {0.25, 0.3, 1, 1}, 0.5f, 1, 0, 0, false, false},
      {"wall at the least distance", 1, {0.15, 0.15, 1, 1}, 0.5f, 1, 0, 0, true, true},
      {"wall too near", 1, {0.14, 0.14, 1, 1}, 0.5f, 1, 0, 0, false, false},
      {"wall at the greatest distance", 1, {0.5, 0.5, 1, 1}, 0.5f, 1, 0, 0, true, true},
      {"no wall", 1, {1.0, 1.0, 1, 1}, 0.5f, 1, 0, 0, false, false},
      {"top at the least height", 1, {0.25, 0.3, 1, 1}, 0.75f, 1, 0, 0, true, true},
      {"top too low", 1, {0.25, 0.3, 1, 1}, 0.8125f, 1, 0, 0, false, false},
      {"top at the reach", 1, {0.25, 0.3, 1, 1}, 0.0f, 1, 0, 0, true, true},
      {"top too high", 1, {0.25, 0.3, 1, 1}, -0.25f, 1, 0, 0, false, false},
      {"face refuses", 1, {0.25, 0.3, 1, 1}, 0.5f, 1, 0x82, 1, false, false},
      {"face for linked only, unlinked", 1, {0.25, 0.3, 1, 1}, 0.5f, 1, 0x80, 0, false, false},
      {"face for linked only, linked", 1, {0.25, 0.3, 1, 1}, 0.5f, 1, 0x80, 2, true, true},
      {"no hit: flags not asked", 1, {0.25, 0.3, 1, 1}, 0.5f, 0, 0x82, 0, true, true},
      {"side at the tolerance", 1, {0.25, 0.3125, 1, 1}, 0.5f, 1, 0, 0, true, true},
      {"side beyond the tolerance", 1, {0.25, 0.313, 1, 1}, 0.5f, 1, 0, 0, false, false},
      {"side below", 1, {0.25, 0.1875, 1, 1}, 0.5f, 1, 0, 0, true, true},
      {"first clearance blocked", 1, {0.25, 0.3, 0.74, 1}, 0.5f, 1, 0, 0, false, true},
      {"second clearance blocked", 1, {0.25, 0.3, 1, 0.74}, 0.5f, 1, 0, 0, false, true},
      {"clearance exactly free", 1, {0.25, 0.3, 0.75, 0.75}, 0.5f, 1, 0, 0, true, true},
  };
  for (const Case& k : cases) {
    casts = k.casts;
    top_t = k.top_t;
    top_hit = k.hit;
    face = k.face;
    side = k.side;
    fake_all();
    stf32(kChar + 1848, k.gate);
    EXPECT_EQ(probe(), k.want ? 1 : 0) << k.name;
    // A blocked clearance returns 0 with the fields already overwritten, so fresh values there do
    // not prove that the probe succeeded; AL does.
    EXPECT_EQ(ldf32(kChar + 2340) != -99.0f, k.written) << k.name;
    EXPECT_EQ(ldf32(kChar + 2232) != -99.0f, k.written) << k.name;
    if (k.gate < 1.0f) {
      // The gate at +1848 is tested before anything else, so a value below one ends the probe
      // without a single engine call.
      EXPECT_TRUE(call_log().empty());
    }
  }
}

}  // namespace ledge_ahead_test
