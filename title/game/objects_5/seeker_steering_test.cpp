#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace seeker_steering_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kZone = 0x520000;
constexpr uint32_t kHeads = 0x530000;
constexpr uint32_t kNodes = 0x531000;   // node i at +16 i
constexpr uint32_t kOwners = 0x540000;  // scene object i at +0x1000 i
constexpr uint32_t kObjects = 0x560000; // game object i at +0x1000 i
constexpr uint32_t kKeys = 0x580000;
constexpr uint32_t kOtherKeys = 0x580010;
constexpr uint32_t kCharScene = 0x590000;

class SeekerSteeringTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 1032, kZone);
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    put_floats(guest_data::GameClock, {5.0f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    put_words(kKeys, {0x41000082, 0x4200002D});
    put_words(kOtherKeys, {0x41000082, 0x4200002E});
    st32(guest_data::AssetManager + 136, kHeads);
    link_ = &fake(guest_addr::SceneObject_GetLink324, "Link").does([](GuestContext& g, const FakeCall&) {
      g.g_eax = kObjects + (g.g_ecx - kOwners);
    });
  }
  // Group list 0 with n objects at the given positions, keyed as asked.
  void group(const std::vector<std::vector<float>>& positions, const std::vector<bool>& keyed) {
    st32(kHeads, positions.empty() ? 0 : kNodes);
    for (uint32_t i = 0; i < positions.size(); ++i) {
      uint32_t node = kNodes + 16 * i;
      st32(node + 4, i + 1 < positions.size() ? node + 16 : 0);
      st32(node + 8, kOwners + 0x1000 * i);
      uint32_t obj = kObjects + 0x1000 * i;
      uint32_t scene = kOwners + 0x1000 * i + 0x800;
      st32(obj + 4, scene);
      st32(obj + 12, keyed[i] ? kKeys : kOtherKeys);
      put_floats(scene + 200, {positions[i][0], positions[i][1], positions[i][2], positions[i][3]});
    }
  }
  int crowded(float x, float z, float radius) {
    EXPECT_EQ(call_this(SeekerObject_IsCrowded, kObj, x, 1.0f, z, 1.0f, radius), 20);
    return c.al();
  }
  FakeGuestFunction* link_ = nullptr;
};

TEST_F(SeekerSteeringTest, CrowdingAgainstTheCache) {
  group({{10.0f, 1.0f, 20.0f, 1.0f}, {13.0f, 0.0f, 24.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, {true, true, false});
  // The own entry is skipped; the other lies 5 away from (10, 20).
  EXPECT_EQ(crowded(10.0f, 20.0f, 5.5f), 1);
  EXPECT_EQ(ld32(guest_data::SeekerCrowdCache), 2u);
  EXPECT_EQ(floats_at(guest_data::SeekerCrowdCache + 4, 1), (std::vector<float>{5.0f}));
  EXPECT_EQ(floats_at(guest_data::SeekerCrowdCache + 8 + 16, 4), (std::vector<float>{13.0f, 0.0f, 24.0f, 1.0f}));
  EXPECT_EQ(link_->count(), 3u);
  EXPECT_EQ(crowded(10.0f, 20.0f, 5.0f), 0);  // exactly at the radius
  EXPECT_EQ(link_->count(), 3u);              // the cache is kept
}

TEST_F(SeekerSteeringTest, CrowdingComparesTheDistanceAsTheX87HoldsIt) {
  // dx = 2 - 2^-22, dz = 2^-10 - 2^-34: with 53-bit steps the squared sum is 4 - 2^-44 and its
  // root lies below the radius 2; with 24-bit steps the sum rounds up to 4, the root is 2, not
  // below it (exact fractions, each step rounded).
  group({{0x1.000004p+0f, 0.0f, 0.0f, 1.0f}}, {true});
  for (auto [cw, want] : {std::pair<uint16_t, int>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(crowded(3.0f, 0x1.fffffep-11f, 2.0f), want) << std::hex << cw;
  }
}

TEST_F(SeekerSteeringTest, CacheHoldsTwentyAndRebuildsWhenEmpty) {
  std::vector<std::vector<float>> pos;
  for (int i = 0; i < 25; ++i) pos.push_back({100.0f + i, 0.0f, 0.0f, 1.0f});
  group(pos, std::vector<bool>(25, true));
  EXPECT_EQ(crowded(0.0f, 0.0f, 1.0f), 0);
  EXPECT_EQ(ld32(guest_data::SeekerCrowdCache), 20u);
  EXPECT_EQ(link_->count(), 20u);
  // An empty list leaves the count at 0: each test walks again.
  st32(guest_data::SeekerCrowdCache, 0);
  group({}, {});
  EXPECT_EQ(crowded(0.0f, 0.0f, 1.0f), 0);
  EXPECT_EQ(crowded(0.0f, 0.0f, 1.0f), 0);
  EXPECT_EQ(ld32(guest_data::SeekerCrowdCache), 0u);
}

TEST_F(SeekerSteeringTest, ChooseTheFreeHeadingNearestTheGoal) {
  put_floats(guest_data::FloatPi, {0.0f});
  put_floats(guest_data::FloatSixthPi, {std::numbers::pi_v<float> / 6});
  put_floats(kScene + 220, {0.0f});
  group({}, {});
  std::vector<bool> zone_hits(12, false);
  int probe = 0;
  auto& zone = fake(guest_addr::PathAsset_InAnyCircle, "Zone").pops(4).does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = zone_hits[static_cast<size_t>(probe++ % 12)] ? 1 : 0;
  });
  std::vector<float> set;
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16).does(
      [&](GuestContext&, const FakeCall& k) { set = {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3)}; });
  constexpr uint32_t kGoal = 0x5A0000;
  put_floats(kGoal, {10.0f, 0.0f, 10.0f, 1.0f});  // straight down z
  EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, kGoal), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(zone.count(), 12u);
  EXPECT_EQ(zone.call(0).ecx, kZone);
  EXPECT_EQ(set, (std::vector<float>{10.0f, 1.0f, 16.0f, 1.0f}));
  // Heading 0 in a zone: the next one (pi/6) wins the tie with 11 pi/6.
  zone_hits[0] = true;
  probe = 0;
  EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, kGoal), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_NEAR(set[0], 8.0f, 1e-5);
  EXPECT_NEAR(set[2], 20.0f - 4.0f * std::cos(std::numbers::pi_v<float> / 6), 1e-5);
  // Every probe rejected, or no goal: false and no target.
  zone_hits.assign(12, true);
  probe = 0;
  EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, kGoal), 4);
  EXPECT_EQ(c.al(), 0);
  zone_hits.assign(12, false);
  EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(zone.count(), 48u);
  EXPECT_EQ(target.count(), 2u);
  // Without a zone record: false at once.
  st32(kObj + 1032, 0);
  EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, kGoal), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(zone.count(), 48u);
}

TEST_F(SeekerSteeringTest, ChosenProbeKeepsTheSineProductsOnTheX87Stack) {
  // Only the first probe (heading = yaw, below pi/4) is free: X = x - 4 sin a and Z = z - 4 cos a
  // with the sine, the cosine and the products unstored. Expected bits from exact fractions, each
  // step rounded to 53 or 24 bits, sine and cosine of the C library, the stores to floats.
  put_floats(guest_data::FloatPi, {0.0f});
  put_floats(guest_data::FloatSixthPi, {0.5f});
  put_floats(kScene + 200, {0x1.197128p+3f, 1.0f, 0x1.49e7fcp+4f, 1.0f});
  put_floats(kScene + 220, {0x1.55fff6p-1f});
  group({}, {});
  int probe = 0;
  fake(guest_addr::PathAsset_InAnyCircle, "Zone").pops(4).does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = probe++ % 12 == 0 ? 0 : 1;
  });
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  constexpr uint32_t kGoal = 0x5A0000;
  put_floats(kGoal, {0.0f, 0.0f, 0.0f, 1.0f});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  for (const Case& k : {Case{0x037F, 0x40CA28E9, 0x418BD49B}, Case{0x007F, 0x40CA28E8, 0x418BD49A}}) {
    c.g_fpu_cw = k.cw;
    probe = 0;
    EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, kGoal), 4);
    EXPECT_EQ(c.al(), 1);
    const FakeCall& set = target.call(target.count() - 1);
    EXPECT_EQ(set.args[0], k.x) << std::hex << k.cw;
    EXPECT_EQ(set.args[2], k.z) << std::hex << k.cw;
  }
}

TEST_F(SeekerSteeringTest, ChooseInvalidatesTheCacheOncePerClock) {
  put_floats(guest_data::FloatSixthPi, {0.5f});
  fake(guest_addr::PathAsset_InAnyCircle, "Zone").pops(4).returns(1);
  st32(guest_data::SeekerCrowdCache, 3);
  put_floats(guest_data::SeekerCrowdCache + 4, {5.0f});
  EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, 0u), 4);
  EXPECT_EQ(ld32(guest_data::SeekerCrowdCache), 3u);  // same clock: kept
  put_floats(guest_data::SeekerCrowdCache + 4, {4.0f});
  group({}, {});
  EXPECT_EQ(call_this(SeekerObject_ChooseFreeDirection, kObj, 0u), 4);
  EXPECT_EQ(ld32(guest_data::SeekerCrowdCache), 0u);
}

TEST_F(SeekerSteeringTest, DistanceToTargetOrCharacter) {
  std::vector<float> point;
  auto& dist = fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(2.5).does(
      [&](GuestContext&, const FakeCall& k) { point = floats_at(k.args[0], 4); });
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kObj + 740, {5.0f, 6.0f, 7.0f, 8.0f});
  EXPECT_EQ(call_this(GameObject_DistanceToTargetOrCharacter, kObj), 0);
  EXPECT_EQ(c.fpop(), 2.5);
  EXPECT_EQ(point, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  st32(kObj + 736, kObj + 740);
  EXPECT_EQ(call_this(GameObject_DistanceToTargetOrCharacter, kObj), 0);
  c.fpop();
  EXPECT_EQ(point, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(dist.call(0).ecx, kObj);
}

}  // namespace seeker_steering_test
