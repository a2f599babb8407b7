#include <deque>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace ledge_probe_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

// At the origin facing -z; K_lift 5, K_down 4, K_dmin 1.5, K_dmax 6, K_above 0.5, K_len 3,
// K_reach 2, K_step 1.
class LedgeProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(kScene + 220, 0.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_2FD954, 6.0f);
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_2F61A0, 1.0f);
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          stf32(k.args[0], 0.0f);
          stf32(k.args[0] + 4, 0.0f);
          stf32(k.args[0] + 8, -1.0f);
          stf32(k.args[0] + 12, 0.0f);
        });
    fake(guest_addr::Character_FindScenePointForPosition, "Cast").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          starts.push_back(floats_at(k.args[0], 4));
          vectors.push_back(floats_at(k.args[1], 4));
          g.fpush(fractions.front());
          fractions.pop_front();
        });
    fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, k.args[1 + i]);  // yaw 0: unchanged
      g.g_eax = k.args[0];
    });
    put_floats(kChar + 2308, {9, 9, 9, 9, 9, 9, 9, 9});
  }
  uint8_t probe(std::deque<double> f) {
    fractions = f;
    starts.clear();
    vectors.clear();
    EXPECT_EQ(call_this(CharacterB_CheckLedgeProbe, kChar), 0);
    return c.al();
  }
  std::deque<double> fractions;
  std::vector<std::vector<float>> starts, vectors;
};

TEST_F(LedgeProbeTest, LedgeFoundStoresTheAnchor) {
  EXPECT_EQ(probe({0.5, 1.0, 0.5}), 1u);  // t1 = 2, t2 = 3, t3 = 1.5
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], (std::vector<float>{0.0f, 5.0f, -2.0f, 1.0f}));
  EXPECT_EQ(vectors[0], (std::vector<float>{0.0f, -4.0f, 0.0f, 0.0f}));
  EXPECT_EQ(starts[1], (std::vector<float>{0.0f, 3.5f, 0.0f, 1.0f}));  // (5 - 2) + 0 + 0.5
  EXPECT_EQ(vectors[1], (std::vector<float>{0.0f, 0.0f, -3.0f, 0.0f}));
  EXPECT_EQ(starts[2], (std::vector<float>{0.0f, 2.5f, 0.0f, 1.0f}));
  // r = (0, 0, -1.5, 1); a = (0, 3, -1.5, 1); anchor = a - (0, 2.75, -1.75, 0).
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{0.0f, 0.25f, 0.25f, 1.0f}));
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{0.0f, 0.25f, 0.25f, 0.0f}));
}

TEST_F(LedgeProbeTest, HitDistancesAndTheHeightTermAsTheirRulesSay) {
  // t1 and t3 are used as stored floats after their first tests; K_lift - t1 enters the probe
  // start unrounded and the anchor as the stored float u; the w product of the ledge point is not
  // rounded before its sum. Each of these done the other way changes a word at 53 bits. Expected
  // bits from a python model of the steps (fractions).
  fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {-0x1.3b1110p-1f, 0, -0x1.93948ap-1f, 0x1.59ad80p-2f});
  });
  struct Case {
    uint32_t cw, start_y;
    std::vector<uint32_t> anchor;
  };
  for (const Case& k : {Case{0x037F, 0x3FCA0F9E, {0x3FABCACE, 0xBF2BE0C8, 0xBF8F15F4, 0xBD721C22}},
                        Case{0x007F, 0x3FCA0F9C, {0x3FABCACE, 0xBF2BE0C8, 0xBF8F15F4, 0xBD721C20}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0x1.230244p+1f, -0x1.14a796p+0f, -0x1.acc0f0p+0f, -0x1.23dcd4p-1f});
    ASSERT_EQ(probe({0x1.d7392d47f3436p-2, 0x1.73b92dd009c35p-1, 0x1.024fa82739ff2p-1}), 1u);
    EXPECT_EQ(bits(starts[2][1]), k.start_y);
    std::vector<uint32_t> a;
    for (uint32_t i = 0; i < 4; ++i) a.push_back(ld32(kChar + 2324 + 4 * i));
    EXPECT_EQ(a, k.anchor);
  }
}

TEST_F(LedgeProbeTest, BoundsPassAndFailuresKeepTheAnchor) {
  struct Case { std::deque<double> f; uint8_t al; size_t casts; };
  const Case cases[] = {
      {{0.375, 1.0, 0.5}, 1, 3},         // t1 = K_dmin
      {{1.5, 1.0, 0.5}, 1, 3},           // t1 = K_dmax
      {{0.5, 2.0 / 3.0, 2.0 / 3.0}, 1, 3},  // t2 = t3 = K_reach (within rounding of 3 x 2/3)
      {{0.25, 1.0, 0.5}, 0, 1},          // too shallow
      {{1.75, 1.0, 0.5}, 0, 1},          // too deep
      {{0.5, 0.5, 0.5}, 0, 2},           // upper probe hits at 1.5: blocked
      {{0.5, 1.0, 0.9}, 0, 3},           // lower probe hits beyond reach
  };
  for (const Case& k : cases) {
    put_floats(kChar + 2308, {9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(probe(k.f), k.al) << k.f[0] << " " << k.f[1] << " " << k.f[2];
    EXPECT_EQ(starts.size(), k.casts);
    if (k.al == 0) {
      EXPECT_EQ(floats_at(kChar + 2308, 8), (std::vector<float>{9, 9, 9, 9, 9, 9, 9, 9}));
    }
  }
}

}  // namespace ledge_probe_test
