/*
 * Runs three world-entity routines against guest memory, with the guest functions they call
 * replaced by recording fakes: one snaps the entity to a path point, one advances it along the
 * path and one derives a target from a home offset. The fixture builds a three-point asset and a
 * starting position. A test then writes the entity's fields, calls the routine and compares the
 * fields it changed, mostly bit for bit or by exact float value. The last test also switches the
 * x87 control word, because the rounding precision shows in the result.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/platform.h"

namespace path_points_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kItem = 0x580000;
constexpr uint32_t kAsset = 0x590000;
constexpr uint32_t kPoints = 0x591000;

class PathPointsTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // Snap gets from the acquired item to the asset through this word, while the Advance test's
    // lookup hands back kAsset directly.
    st32(kItem + 8, kAsset);
    st32(kAsset + 72, 3);
    // The table offset counts from the field that holds it: 0x591000 - 0x59004C = 0xFB4.
    st32(kAsset + 76, kPoints - (kAsset + 76));
    // Points are 40 bytes apart and no two coordinates are equal, so a wrong index or axis shows
    // up; point 2 is (21, 22, 23).
    for (uint32_t i = 0; i < 3; ++i) put_floats(kPoints + 40 * i, {10.0f * i + 1, 10.0f * i + 2, 10.0f * i + 3});
    // This start matches no point and has w = 1, so both the copy and the cleared w can be seen.
    put_floats(kScene + 200, {7, 8, 9, 1});
  }
};

TEST_F(PathPointsTest, SnapPutsTheEntityOnTheMatchingPoint) {
  auto& ctor = fake(guest_addr::AssetRef_Construct, "Ctor");
  auto& acq = fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st32(k.ecx + 4, kItem);
    g.g_eax = 0xFFFFFF01u;
  });
  auto& find = fake(guest_addr::PathFollower_FindPointForPosition, "Find").pops(4).returns(2);
  auto& dtor = fake(guest_addr::AssetRef_Destroy, "Destroy");
  st32(kEnt + 952, 0x1);
  st8(kScene + 126, 1);
  // The 4 is the size of the one stack argument the routine pops.
  EXPECT_EQ(call_this(WorldEntity_SnapToPathPoint, kEnt, 0x0D000007u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ctor", "Acquire", "Find", "Destroy"}));
  EXPECT_EQ(acq.call(0).args[0], 0x0D000007u);
  // Acquire, find and destroy must work on the same reference object that was constructed.
  EXPECT_EQ(acq.call(0).ecx, ctor.call(0).ecx);
  EXPECT_EQ(find.call(0).ecx, ctor.call(0).ecx);
  EXPECT_EQ(dtor.call(0).ecx, ctor.call(0).ecx);
  EXPECT_EQ(find.call(0).args[0], kScene + 200);
  EXPECT_EQ(ld8(kEnt + 1224), 2u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{21, 22, 23, 0}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Bit 8 is added and bit 0, set beforehand, survives.
  EXPECT_EQ(ld32(kEnt + 952), 0x101u);
}

TEST_F(PathPointsTest, SnapWithoutAssetLeavesTheEntity) {
  // The first id ends after two logged calls, the second after three because its acquire fails;
  // the reference is destroyed last in both cases.
  for (uint32_t id : {0x0B000000u, 0x0D000007u}) {
    clear_calls();
    fake(guest_addr::AssetRef_Construct, "Ctor");
    // The low byte is 0 but the upper bits are set, so a caller testing the whole of eax would
    // take this for success.
    fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(0xFFFFFF00u);
    fake(guest_addr::AssetRef_Destroy, "Destroy");
    st8(kEnt + 1224, 5);
    st32(kEnt + 952, 0);
    EXPECT_EQ(call_this(WorldEntity_SnapToPathPoint, kEnt, id), 4);
    EXPECT_EQ(call_log().back(), "Destroy");
    EXPECT_EQ(call_log().size(), id == 0x0B000000u ? 2u : 3u);
    EXPECT_EQ(ld8(kEnt + 1224), 5u);
    EXPECT_EQ(ld32(kEnt + 952), 0u);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7, 8, 9, 1}));
  }
}

TEST_F(PathPointsTest, AdvanceStepsAndWraps) {
  auto& look = fake(guest_addr::LookupIdOrNone, "Lookup").returns(kAsset);
  st32(kEnt + 1168, 0x0D000009u);
  // Bit 8 puts the entity on the path; the next test sets the eight bits below it and gets the
  // other branch.
  st32(kEnt + 952, 0x100);
  st8(kEnt + 1224, 0);
  // The height offset goes into the target's y alone: point 1 has y = 12, its target 12.5.
  stf32(kEnt + 1176, 0.5f);
  std::vector<uint32_t> seen;
  for (int n = 0; n < 4; ++n) {
    // Sets w back to 1.0 in each round, so each step has to clear it again.
    st32(kEnt + 684, 0x3F800000u);
    EXPECT_EQ(call_this(WorldEntity_AdvancePathPoint, kEnt), 0);
    uint32_t i = ld8(kEnt + 1224);
    seen.push_back(i);
    EXPECT_EQ(floats_at(kEnt + 672, 4), (std::vector<float>{10.0f * i + 1, 10.0f * i + 2, 10.0f * i + 3, 0}));
    EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{10.0f * i + 1, 10.0f * i + 2.5f, 10.0f * i + 3, 0}));
  }
  // From index 0 the steps give 1 and 2, then 3 equals the count and wraps to 0.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0, 1}));
  EXPECT_EQ(look.call(0).args[0], 0x0D000009u);
  // 0x7F7FFFFF is the largest finite float.
  EXPECT_EQ(ld32(kEnt + 1220), 0x7F7FFFFFu);
  EXPECT_EQ(ld32(kEnt + 956), 8u);
}

TEST_F(PathPointsTest, AdvanceOffThePathCopiesTheHomePoint) {
  st32(kEnt + 952, 0xFF);
  put_floats(kEnt + 672, {1, 2, 3, 4});
  stf32(kEnt + 1176, -1.0f);
  EXPECT_EQ(call_this(WorldEntity_AdvancePathPoint, kEnt), 0);
  EXPECT_TRUE(call_log().empty());
  // y is 2 - 1 = 1, and w is copied as 4 here, whereas the path branch clears it.
  EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{1, 1, 3, 4}));
  EXPECT_EQ(ld32(kEnt + 956), 8u);
}

TEST_F(PathPointsTest, TargetFromHomeOffsetTurnsTowardsTheEntity) {
  put_floats(kEnt + 1172, {1.0f, 2.0f, 0.0f, 0.5f});
  put_floats(kEnt + 672, {10.0f, 0.0f, 10.0f, 1.0f});
  struct Case {
    float px, pz;
    std::vector<float> target;
  };
  // Entity straight along +x from home: a = pi/2, o = (x cos a + z sin a, y, -x sin a + z cos a, w) = (0, 2, -1, .5).
  // Entity on the home point: a = 0, the offset unturned.
  for (const Case& k : {Case{15.0f, 10.0f, {10.0f, 2.0f, 9.0f, 1.5f}}, Case{10.0f, 10.0f, {11.0f, 2.0f, 10.0f, 1.5f}}}) {
    // In the first case home (10, 0, 10, 1) plus the turned offset (0, 2, -1, .5) gives (10, 2, 9,
    // 1.5).
    put_floats(kScene + 200, {k.px, 0.0f, k.pz, 1.0f});
    EXPECT_EQ(call_this(WorldEntity_SetTargetFromHomeOffset, kEnt), 0);
    std::vector<float> t = floats_at(kEnt + 740, 4);
    // A tolerance is needed because the cosine of a rounded pi/2 is not exactly 0.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(t[i], k.target[i], 1e-6f);
    EXPECT_EQ(ld32(kEnt + 1216), 0x7F7FFFFFu);
    EXPECT_EQ(ld32(kEnt + 956), 9u);
  }
}

// The differences from the home point stay on the x87 stack; the angle is FPATAN's result and its
// cosine and sine are stored into the matrix. Expected bits from a model with exact fractions, each
// difference rounded to 53 or 24 bits as the control word says, the angle, cosine and sine from
// the C library (the angle below pi/4) and rounded to f32.
TEST_F(PathPointsTest, HomeOffsetTurnUsesTheKeptDifferences) {
  std::vector<float> m;
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    // The matrix is copied while the call runs, as the routine may keep it in stack space that is
    // gone afterwards.
    m = floats_at(k.args[2], 16);
  });
  put_floats(kEnt + 672, {0x1.ac4552p-1f, 0.0f, -0x1.9f7756p+0f, 1.0f});
  put_floats(kScene + 200, {0x1.02e7bep+3f, 0.0f, 0x1.e4789ep+3f, 1.0f});
  struct Case {
    uint16_t cw;
    float cos, sin;
  };
  // 0x007F selects 24-bit precision, which moves the cosine and the sine by one unit in the last
  // place of a float.
  for (const Case& k : {Case{0x037F, 0x1.d5e2aep-1f, 0x1.96b3c0p-2f}, Case{0x007F, 0x1.d5e2acp-1f, 0x1.96b3c2p-2f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(WorldEntity_SetTargetFromHomeOffset, kEnt), 0);
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(bits(m[0]), bits(k.cos));
    EXPECT_EQ(bits(m[2]), bits(-k.sin));
    EXPECT_EQ(bits(m[8]), bits(k.sin));
    EXPECT_EQ(bits(m[10]), bits(k.cos));
  }
}

}  // namespace path_points_test
