#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_object_core.h"

namespace plane_crossing_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMarkers = 0x520000;  // markers 0x1000 apart, their scene objects at +0x800

class PlaneCrossingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    put_floats(guest_data::FloatZero, {0.0f});
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "FindByKeys").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          uint32_t after = k.args[2];
          uint32_t next = after == 0 ? 0 : (after - kMarkers) / 0x1000 + 1;
          g.g_eax = next < count_ ? kMarkers + 0x1000 * next : 0;
        });
  }
  // A marker at the origin with radius r and the plane normal (0, 0, 1, 0).
  void add_marker(float r, float nz = 1.0f) {
    uint32_t m = kMarkers + 0x1000 * count_;
    st32(m + 4, m + 0x800);
    put_floats(m + 0x800 + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(m + 1020, {r, 0.0f, 0.0f, nz, 0.0f});
    ++count_;
  }
  uint8_t test(float z_now, float z_before, float x_now = 0.0f) {
    put_floats(kScene + 200, {x_now, 0.0f, z_now, 0.0f});
    put_floats(kChar + 2164, {0.0f, 0.0f, z_before, 0.0f});
    EXPECT_EQ(call_this(CharacterD_TestPlaneCrossing, kChar), 0);
    return c.al();
  }
  uint32_t count_ = 0;
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(PlaneCrossingTest, NoMarkersNoCrossing) {
  EXPECT_EQ(test(-1.0f, 1.0f), 0u);
  ASSERT_EQ(find_->calls().size(), 1u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x41000038u);
  EXPECT_EQ(find_->call(0).args[1], 0x42000001u);
  EXPECT_EQ(find_->call(0).args[2], 0u);
  EXPECT_EQ(find_->call(0).args[3], 0u);
}

TEST_F(PlaneCrossingTest, SidesAndRadius) {
  add_marker(2.0f);
  struct Case {
    float now, before, x;
    uint8_t crossed;
  };
  for (Case k : {Case{-1.0f, 1.0f, 0.0f, 1}, Case{1.0f, -1.0f, 0.0f, 0}, Case{0.0f, 1.0f, 0.0f, 0},
                 Case{-1.0f, 0.0f, 0.0f, 0}, Case{-1.0f, 5.0f, 0.0f, 1},  // the start may lie outside
                 Case{-1.0f, 1.0f, 1.5f, 1}}) {
    EXPECT_EQ(test(k.now, k.before, k.x), k.crossed) << k.now << " " << k.before << " " << k.x;
  }
}

TEST_F(PlaneCrossingTest, SideOfTheKeptDotProductAtBothControlWords) {
  // The current position lies a hair off the marker's plane: the differences P - O need more than
  // 24 bits, and the kept dot product is not below zero with 53-bit steps (no crossing) but is with
  // 24-bit steps (a crossing). Worked out in python, each x87 step rounded to 53 or to 24 bits.
  add_marker(10.0f);
  put_floats(kMarkers + 0x800 + 200, {0x1.1c85a8p+0f, 0x1.6a8386p+1f, 0x1.10c0d6p+0f, 0x1.fcb472p+0f});
  put_floats(kMarkers + 1024, {0x1.5a8d34p-1f, -0x1.7a4b62p-1f, 0x1.da72e0p-2f, 0x1.cc97fep-1f});
  struct Case {
    uint16_t cw;
    uint8_t crossed;
  };
  for (const Case& k : {Case{0x037F, 0}, Case{0x007F, 1}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0x1.55d57cp-9f, 0x1.797ff8p-8f, 0x1.04f92cp+1f, -0x1.571e8ap-10f});
    put_floats(kChar + 2164, {0x1.5b381ep+0f, -0x1.78d1e2p+0f, 0x1.7b95e4p+1f, 0x1.cc4236p+0f});
    EXPECT_EQ(call_this(CharacterD_TestPlaneCrossing, kChar), 0);
    EXPECT_EQ(c.al(), k.crossed) << std::hex << k.cw;
  }
}

TEST_F(PlaneCrossingTest, ExactlyOnTheRadiusIsOutside) {
  add_marker(5.0f);
  EXPECT_EQ(test(-4.0f, 1.0f, 3.0f), 0u);  // 9 + 16 = 25
  EXPECT_EQ(test(-4.0f, 1.0f, 2.9f), 1u);
}

TEST_F(PlaneCrossingTest, BlockedInState15) {
  add_marker(2.0f);
  st32(kChar + 2028, 15);
  EXPECT_EQ(test(-1.0f, 1.0f), 0u);
  EXPECT_EQ(find_->calls().size(), 1u);
}

TEST_F(PlaneCrossingTest, FirstPassingMarkerDecides) {
  add_marker(0.5f);   // too far
  add_marker(2.0f);   // passes
  add_marker(2.0f);   // not examined
  EXPECT_EQ(test(-1.0f, 1.0f), 1u);
  EXPECT_EQ(find_->calls().size(), 2u);
  EXPECT_EQ(find_->call(1).args[2], kMarkers);
}

}  // namespace plane_crossing_test
