#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace character_spot_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharVt = 0x521000;
constexpr uint32_t kNearSlot = 0x3B00000;  // the character's slot 140 (a test address)
constexpr uint32_t kCharScene = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kOut = 0x560000;
constexpr double kPi = std::numbers::pi;

struct Pair { double a, m; };
const Pair kPairs[7] = {{-0.3 * kPi, 0.25 * kPi}, {0.3 * kPi, 0.25 * kPi}, {-0.3 * kPi, 0.35 * kPi},
                        {0.3 * kPi, 0.35 * kPi},  {0.1 * kPi, 0.25 * kPi}, {-0.2 * kPi, 0.15 * kPi},
                        {0.0, 0.35 * kPi}};

class CharacterSpotTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::Float_2F6B50, 0.5f);  // Kv
    // Index k (1..7) names case body k, index 7 the body of pair 1 again.
    const uint32_t bodies[7] = {0x17, 0x20, 0x31, 0x42, 0x4B, 0x5C, 0x17};
    for (uint32_t k = 0; k < 7; ++k) {
      st32(guest_data::ComputeSpotAroundActiveCharacter_JumpTable + 4 * k,
           guest_addr::ComputeSpotAroundActiveCharacter + bodies[k]);
    }
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar, kCharVt);
    st32(kCharVt + 4 * 140, kNearSlot);
    st32(kChar + 4, kCharScene);
    st32(kChar + 1352, 3);
    put_floats(kCharScene + 200, {10.0f, 20.0f, 30.0f, 4.0f});
    stf32(kCharScene + 220, 0.5f);
    near_ = &fake(kNearSlot, "near").pops(4).does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
    st32(kObj + 4, kScene);
  }
  std::vector<float> spot(uint32_t index) {
    EXPECT_EQ(call_this(ComputeSpotAroundActiveCharacter, kObj, kOut, index), 8);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
  // The standard form worked out from the pair.
  static std::vector<double> standard(double base, double r, double a, double m, double dv = 0) {
    double h = base + a + kPi;
    return {10.0 - r * std::sin(h), 20.0 + r * std::cos(m) + dv, 30.0 - r * std::cos(h), 4.0};
  }
  static void expect_near(const std::vector<float>& got, const std::vector<double>& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << i;
  }
  FakeGuestFunction* near_;
};

TEST_F(CharacterSpotTest, PairsByIndexThroughTheTable) {
  for (uint32_t index = 0; index < 8; ++index) {
    const Pair& p = kPairs[index == 7 ? 1 : index];
    expect_near(spot(index), standard(0.5, 1.2, p.a, p.m));
  }
  EXPECT_EQ(spot(8), spot(0));  // only the low three bits count
}

TEST_F(CharacterSpotTest, CameraType3UsesTheCameraAngleForEveryIndex) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 3);
  stf32(kCamera + 564, 1.25f);
  for (uint32_t index : {0u, 3u, 5u}) expect_near(spot(index), standard(1.25, 3.0, 0.0, 0.35 * kPi));
  st32(kCamera + 988, 2);
  expect_near(spot(0), standard(0.5, 1.2, kPairs[0].a, kPairs[0].m));
}

TEST_F(CharacterSpotTest, TheCharacterCanLowerTheElevation) {
  near_->does([](GuestContext& g, const FakeCall& k) { g.set_al(k.args[0] == 0 ? 1 : 0); });
  expect_near(spot(1), standard(0.5, 1.2, kPairs[1].a, 0.15 * kPi));
  EXPECT_EQ(near_->count(), 2u);
  near_->does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  expect_near(spot(1), standard(0.5, 1.2, kPairs[1].a, kPairs[1].m));
}

TEST_F(CharacterSpotTest, KindCorrections) {
  st32(kChar + 1352, 2);
  expect_near(spot(0), standard(0.5, 1.2, kPairs[0].a, kPairs[0].m, 3.0));
  st32(kChar + 1352, 4);
  expect_near(spot(0), standard(0.5, 1.2, kPairs[0].a, kPairs[0].m, 1.0));
}

TEST_F(CharacterSpotTest, CloseFormInTheWatchedStates) {
  st32(kChar + 1352, 7);
  st32(kChar + 2028, 18);
  double u = 0.5 + kPairs[2].a;
  std::vector<double> want = {10.0 - 2 * std::sin(u), 20.0 - 0.5 * std::cos(kPairs[2].m),
                              30.0 - 2 * std::cos(u), 4.0};
  expect_near(spot(2), want);
  st32(kChar + 2028, 49);
  st32(kCharScene + 376, 0x0900008A);
  expect_near(spot(2), want);
  st32(kCharScene + 376, 0x0900008B);
  expect_near(spot(2), standard(0.5, 1.2, kPairs[2].a, kPairs[2].m));
}

// The angles, their sines and cosines and the offsets stay on the x87 stack (the sine and cosine
// unrounded at every control word) until the spot's components are stored. Expected bits from a
// model of the steps with exact fractions, the sines and cosines as the correctly rounded doubles
// (every angle here is below pi/4), each arithmetic step rounded to 53 or 24 bits as the control
// word says and the stored components to f32.
TEST_F(CharacterSpotTest, SpotKeepsTheAnglesAndOffsetsOnTheX87Stack) {
  stf32(guest_data::Float_2F6B50, 0.7f);  // Kv
  struct Case {
    uint16_t cw;
    std::vector<float> standard, close;
  };
  const Case cases[] = {
      {0x037F, {-0x1.00eb8ep-1f, 0x1.95a89ap+1f, -0x1.d8d766p-1f, 4.0f},
       {-0x1.3c5e5cp-2f, -0x1.728966p-1f, -0x1.566c46p+0f, 4.0f}},
      {0x007F, {-0x1.00eb9p-1f, 0x1.95a89cp+1f, -0x1.d8d768p-1f, 4.0f},
       {-0x1.3c5e5cp-2f, -0x1.728968p-1f, -0x1.566c44p+0f, 4.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // Pair 1 with the elevation lowered to 0.15 pi, kind 2: (yaw + 0.3 pi) + pi, v = -r cos m - 3.
    near_->does([](GuestContext& g, const FakeCall& n) { g.set_al(n.args[0] == 0 ? 1 : 0); });
    st32(kChar + 1352, 2);
    st32(kChar + 2028, 0);
    put_floats(kCharScene + 200, {-0.7f, -0.9f, 0.26f, 4.0f});
    stf32(kCharScene + 220, -4.25f);
    EXPECT_EQ(spot(1), k.standard);
    // Pair 5 in the close form: yaw - 0.2 pi, v = Kv cos(0.15 pi).
    near_->does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
    st32(kChar + 1352, 7);
    st32(kChar + 2028, 18);
    put_floats(kCharScene + 200, {0.38f, -0.1f, 0.54f, 4.0f});
    stf32(kCharScene + 220, 0.98f);
    EXPECT_EQ(spot(5), k.close);
  }
}

TEST_F(CharacterSpotTest, RandomPlacementOfTheCompanion) {
  auto& rnd = fake(guest_addr::Random_Int, "rand").returns(0x1234567D);
  st32(kObj + 1200, 0xFFFFFFFF);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(PlaceCompanionAtRandomSpot, kObj), 0);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ld32(kObj + 1200), 5u);
  expect_near(floats_at(kScene + 200, 4), standard(0.5, 1.2, kPairs[5].a, kPairs[5].m));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

}  // namespace character_spot_test
