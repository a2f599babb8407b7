#include "title/game/character_base/character_object.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace plane_crossing_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kPlaneA = 0x530000;
constexpr uint32_t kPlaneB = 0x540000;
constexpr uint32_t kPlaneSceneA = 0x550000;
constexpr uint32_t kPlaneSceneB = 0x560000;

class PlaneCrossingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    st32(kChar + 2028, 1);
    // Plane A at (0, 0, 10), radius 2, normal +z; plane B at (0, 0, 20), radius 2, normal +z.
    st32(kPlaneA + 4, kPlaneSceneA);
    put_floats(kPlaneSceneA + 200, {0, 0, 10, 0});
    stf32(kPlaneA + 1020, 2.0f);
    put_floats(kPlaneA + 1024, {0, 0, 1, 0});
    st32(kPlaneB + 4, kPlaneSceneB);
    put_floats(kPlaneSceneB + 200, {0, 0, 20, 0});
    stf32(kPlaneB + 1020, 2.0f);
    put_floats(kPlaneB + 1024, {0, 0, 1, 0});
  }
  FakeGuestFunction& planes(std::vector<uint32_t> list) {
    return fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does(
        [list](GuestContext& g, const FakeCall& k) {
          uint32_t next = 0;
          if (k.args[2] == 0) {
            next = list.empty() ? 0 : list[0];
          } else {
            for (size_t i = 0; i + 1 < list.size(); ++i) {
              if (list[i] == k.args[2]) next = list[i + 1];
            }
          }
          g.g_eax = next;
        });
  }
  uint8_t test(std::vector<float> pos, std::vector<float> prev) {
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(kScene + 200 + 4 * i, pos[i]);
      stf32(kModel + 76 + 4 * i, prev[i]);
    }
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_TestPlaneCrossing, kChar), 0);
    return c.al();
  }
};

TEST_F(PlaneCrossingTest, CrossingCases) {
  auto& find = planes({kPlaneA, kPlaneB});
  const struct { std::vector<float> pos, prev; uint8_t want; } cases[] = {
      {{0, 0, 9.5f, 0}, {0, 0, 10.5f, 0}, 1},     // positive to negative through A
      {{0, 0, 10.5f, 0}, {0, 0, 9.5f, 0}, 0},     // the reverse never counts
      {{0, 0, 9.5f, 0}, {0, 0, 9.0f, 0}, 0},      // both negative
      {{0, 0, 10.0f, 0}, {0, 0, 10.5f, 0}, 0},    // exactly on the plane
      {{0, 0, 9.5f, 0}, {0, 0, 10.0f, 0}, 0},     // earlier point exactly on the plane
      {{0, 2.0f, 10.0f, 0}, {0, 0, 10.5f, 0}, 0}, // at distance r (and on the plane)
      {{1.9f, 0, 9.9f, 0}, {0, 0, 10.5f, 0}, 1},
      {{3, 0, 9.5f, 0}, {0, 0, 10.5f, 0}, 0},     // outside the radius
      {{0, 0, 19.5f, 0}, {0, 0, 20.5f, 0}, 1},    // through B, the second object
  };
  for (const auto& k : cases) {
    find.clear();
    EXPECT_EQ(test(k.pos, k.prev), k.want) << k.pos[0] << "," << k.pos[1] << "," << k.pos[2];
  }
  // The second object was reached by continuing behind the first.
  ASSERT_EQ(find.count(), 2u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x41000038u);
  EXPECT_EQ(find.call(0).args[1], 0x42000001u);
  EXPECT_EQ(find.call(0).args[2], 0u);
  EXPECT_EQ(find.call(1).args[2], kPlaneA);
  EXPECT_EQ(find.call(1).args[3], 0u);
}

TEST_F(PlaneCrossingTest, FourthComponentCounts) {
  planes({kPlaneA});
  put_floats(kPlaneA + 1024, {0, 0, 0, 1});
  EXPECT_EQ(test({0, 0, 10, -1}, {0, 0, 10, 1}), 1u);
}

TEST_F(PlaneCrossingTest, ForcedAndRefused) {
  auto& find = planes({});
  EXPECT_EQ(test({0, 0, 9.5f, 0}, {0, 0, 10.5f, 0}), 0u);
  st32(kModel + 348, 0x8000);
  EXPECT_EQ(test({0, 0, 0, 0}, {0, 0, 0, 0}), 1u);
  st32(kChar + 2028, 15);
  EXPECT_EQ(test({0, 0, 0, 0}, {0, 0, 0, 0}), 0u);
  EXPECT_EQ(find.count(), 3u);  // the first search runs before the state test
  // A NaN fails the tests.
  st32(kChar + 2028, 1);
  st32(kModel + 348, 0);
  planes({kPlaneA});
  st32(kPlaneA + 1020, 0x7FC00000u);
  EXPECT_EQ(test({0, 0, 9.5f, 0}, {0, 0, 10.5f, 0}), 0u);
}

// D stays at x87 precision for the distance test: with the character at (-10.57, -20.95, 9.06)
// and the plane at (-0.855, 0.072, -0.269), D.x^2 + D.y^2 + D.z^2 is 623.33598336 at 0x037F,
// below r^2 = 623.33599369 for r = 0x41C7BBCC, where D rounded to floats would give 623.33601504
// (worked out apart). At 0x007F the sum rounds to a float that is not below r^2.
TEST_F(PlaneCrossingTest, DistanceUsesTheUnroundedDifference) {
  planes({kPlaneA});
  put_floats(kPlaneSceneA + 200, {-0.855f, 0.072f, -0.269f, 0});
  st32(kPlaneA + 1020, 0x41C7BBCCu);
  put_floats(kPlaneA + 1024, {1, 0, 0, 0});
  const std::pair<uint32_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(test({-10.57f, -20.95f, 9.06f, 0}, {5, 0, 0, 0}), want);
  }
}

}  // namespace plane_crossing_test
