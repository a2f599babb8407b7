#include <numbers>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"

namespace floor_probe_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kActiveScene = 0x510000;

class FloorProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);         // h
    stf32(guest_data::Float_2F61A0, 2.0f);      // d
    stf32(guest_data::FloatTwenty, 20.0f);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    put_floats(kActiveScene + 200, {10.0f, 1.0f, -4.0f, 1.0f});
    stf32(kActiveScene + 220, 0.0f);  // yaw 0: ahead is +z
  }
  // The asset queries leave t in the query's +144 (the query Segment_Set was given).
  void fake_probe(float t) {
    fake(guest_addr::Segment_Set, "SegSet").pops(24);
    fake(guest_addr::AssetManager_SegmentQueryPackage, "QueryA").pops(8).does(
        [t](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 144, t); });
    fake(guest_addr::AssetManager_SegmentQueryObjects, "QueryB").pops(4);
    fake(guest_addr::Character_TestPlaneCrossing, "Plane").returns(0);
  }
};

TEST_F(FloorProbeTest, PhasesAlternateAndStoreTheirResults) {
  fake_probe(0.25f);  // r = 0.25 x 20 - 0.5 = 4.5
  auto& seg = fake(guest_addr::Segment_Set, "SegSet").pops(24);
  st32(kChar + 1356, 0x4);
  st32(kChar + 1908, 0);
  EXPECT_EQ(call_this(CharacterB_FloorProbeStep, kChar), 0);
  EXPECT_EQ(ld32(kChar + 1908), 1u);
  EXPECT_EQ(ldf32(kChar + 1848), 4.5f);
  EXPECT_EQ(floats_at(kChar + 1876, 4), (std::vector<float>{10.0f, 1.0f, -4.0f, 1.0f}));
  // P0 = (10, 1.5, -4, 1), then its y comes down by r; P1 = (10 + 0, 1.5, -4 + 2, 1).
  EXPECT_EQ(floats_at(guest_data::CharacterB_FloorProbeP0, 4), (std::vector<float>{10.0f, -3.0f, -4.0f, 1.0f}));
  EXPECT_EQ(floats_at(guest_data::CharacterB_FloorProbeP1, 4), (std::vector<float>{10.0f, 1.5f, -2.0f, 1.0f}));
  ASSERT_EQ(seg.calls().size(), 1u);
  EXPECT_EQ(seg.calls()[0].args[0], guest_data::CharacterB_FloorProbeP0);
  EXPECT_EQ(floats_at(seg.calls()[0].args[1], 4), (std::vector<float>{0.0f, -20.0f, 0.0f, 0.0f}));
  for (int i = 2; i < 6; ++i) EXPECT_EQ(seg.calls()[0].args[i], 0u);
  EXPECT_EQ(ld32(guest_data::CharacterB_FloorProbeInitBits) & 3u, 3u);

  // Phase 1 probes from P1 and returns to phase 0.
  fake_probe(0.5f);  // r = 9.5
  auto& seg2 = fake(guest_addr::Segment_Set, "SegSet").pops(24);
  EXPECT_EQ(call_this(CharacterB_FloorProbeStep, kChar), 0);
  EXPECT_EQ(ld32(kChar + 1908), 0u);
  EXPECT_EQ(ldf32(kChar + 1852), 9.5f);
  EXPECT_EQ(seg2.calls()[0].args[0], guest_data::CharacterB_FloorProbeP1);
  EXPECT_EQ(ldf32(guest_data::CharacterB_FloorProbeP1 + 4), -8.0f);
}

TEST_F(FloorProbeTest, AheadPointFollowsTheYaw) {
  fake_probe(0.0f);
  stf32(kActiveScene + 220, static_cast<float>(std::numbers::pi / 2));  // ahead is +x
  st32(kChar + 1356, 0x4);
  call_this(CharacterB_FloorProbeStep, kChar);
  std::vector<float> p1 = floats_at(guest_data::CharacterB_FloorProbeP1, 4);
  EXPECT_EQ(p1[0], 12.0f);
  EXPECT_NEAR(p1[2], -4.0f, 1e-6);
}

TEST_F(FloorProbeTest, TheAheadPointAndTheResultKeepTheirX87Steps) {
  // P1 = p + sin/cos(yaw) x 1.22 with the unrounded sine and cosine and their products kept;
  // r = t x 20 - 0.64 with the product kept, stored to +1848, and P0.y comes down by the
  // unrounded r. Expected bits from a python model (math.sin/cos of the yaw, below pi/4; exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store); rounding the
  // sine, the cosine, a product or r changes the bits at 53 bits.
  struct Case { uint32_t cw; uint32_t p1x, p1z, r, p0y; };
  const Case cases[] = {{0x037F, 0xBE4741F9, 0x3E925473, 0x408C28F5, 0xC0828F5C},
                        {0x007F, 0xBE4741FA, 0x3E925474, 0x408C28F5, 0xC0828F5B}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    fake_probe(0.251f);
    put_floats(kActiveScene + 200, {-0.52f, -0.34f, -0.89f, 1.0f});
    stf32(kActiveScene + 220, 0.27f);
    stf32(guest_data::Float_2F61A0, 1.22f);
    stf32(guest_data::FloatHalf, 0.64f);
    st32(kChar + 1356, 0x4);
    st32(kChar + 1908, 0);
    call_this(CharacterB_FloorProbeStep, kChar);
    EXPECT_EQ(ld32(kChar + 1848), k.r);
    EXPECT_EQ(ld32(guest_data::CharacterB_FloorProbeP0 + 4), k.p0y);
    EXPECT_EQ(ld32(guest_data::CharacterB_FloorProbeP1), k.p1x);
    EXPECT_EQ(ld32(guest_data::CharacterB_FloorProbeP1 + 8), k.p1z);
  }
}

TEST_F(FloorProbeTest, NoProbeWithoutBit2OrInAnotherPhase) {
  fake_probe(0.25f);
  for (auto [flags, phase] : {std::pair<uint32_t, uint32_t>{0u, 0u}, {0x4u, 2u}, {0xFBu, 1u}}) {
    clear_calls();
    st32(kChar + 1356, flags);
    st32(kChar + 1908, phase);
    call_this(CharacterB_FloorProbeStep, kChar);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Plane"}));
    EXPECT_EQ(ld32(kChar + 1908), phase);
  }
}

TEST_F(FloorProbeTest, PlaneCrossingEntersState40AndMakesACamera) {
  fake_probe(0.25f);
  fake(guest_addr::Character_TestPlaneCrossing, "Plane").returns(1);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  auto& cam = fake(guest_addr::CameraCreateByType, "Camera");
  st32(kChar + 1360, 0x100);
  call_this(CharacterB_FloorProbeStep, kChar);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Plane", "Set", "Camera"}));
  EXPECT_EQ(set.calls()[0].args[0], 40u);
  EXPECT_EQ(ld32(kChar + 1360), 0x102u);
  const uint32_t want[] = {9, 2, kActiveScene, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cam.calls()[0].args[i], want[i]);
}

}  // namespace floor_probe_test
