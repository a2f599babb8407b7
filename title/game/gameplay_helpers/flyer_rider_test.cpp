/*
 * Checks the rider's reset and update, and the spawner's set-up and notification, against fake
 * guest functions. The fixture lays out an object, its vtable and its scene at fixed guest
 * addresses and seeds the constants the code reads. Tests write fields by raw byte offset, call
 * the guest function, then compare memory, the order of the logged calls and their arguments.
 * Because offsets are written as plain numbers, a changed layout constant shows up as a failure
 * here.
 */
#include "title/game/gameplay_helpers/flyer_group.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace flyer_rider_test {

using L = std::vector<std::string>;
// The blocks lie at least 0x1000 bytes apart, so the highest object offset used here, 1204, cannot
// run into the vtable.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kModelSet = 0x530000;
constexpr uint32_t kPairs = 0x540000;
constexpr uint32_t kPairData = 0x541000;

// Shared by the rider and spawner tests; both kinds of object use kSelf, since both keep the scene
// at offset 4.
class FlyerRiderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // 0.34906587 radians is 20 degrees, the bank limit in either direction.
    stf32(guest_data::Float_30ADD8, 0.34906587f);
    stf32(guest_data::Float_3210EC, -0.34906587f);
    stf32(guest_data::FloatZero, 0.0f);
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // The callee pops its own arguments, so a fake must state the byte count: 4 for the single
    // parameter-block pointer.
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "axes").pops(4);
  }
  // Clears the log first, so that each update's calls can be checked alone. The 0 compared here is
  // the number of argument bytes popped; the guest result is what is returned.
  uint32_t update() {
    clear_calls();
    EXPECT_EQ(call_this(FlyerRider_Update, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction* axes_ = nullptr;
};

TEST_F(FlyerRiderTest, ResetTakesTheDefaultPose) {
  // Starting from the finished state proves that the reset rewrites it.
  st32(kSelf + 956, 2);
  EXPECT_EQ(call_this(FlyerRider_Reset, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 956), 0u);
  // Pose and orientation are adjacent 16-byte vectors, so one read of eight floats covers both.
  EXPECT_EQ(floats_at(kSelf + 1164, 8), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(FlyerRiderTest, RidingShowsThePoseWithALimitedBank) {
  struct Case {
    float bank;
    uint32_t shown;
  };
  // Expected banks are compared as bits: the clamp stores a fixed bit pattern, and 0.1f is
  // 0x3DCCCCCD when copied untouched.
  for (Case k : {Case{1.0f, 0x3EB2B8C3u}, Case{-1.0f, 0xBEB2B8C3u}, Case{0.1f, 0x3DCCCCCDu}}) {
    SCOPED_TRACE(k.bank);
    put_floats(kSelf + 1164, {1, 2, 3, 4});
    // The bank is the third float of the orientation, at 1188, and is shown at scene offset 224,
    // the third float of the rotation at 216.
    put_floats(kSelf + 1180, {0.5f, 0.25f, k.bank, 0});
    // Set to 1 beforehand so that the later zero can come only from the update.
    st8(kScene + 126, 1);
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(ld32(kScene + 224), k.shown);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ldf32(kScene + 216), 0.5f);
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(axes_->call(0).args[0], kSelf + 1020);
  }
}

TEST_F(FlyerRiderTest, DefeatSpawnsTheDroppedObjectThenRemoval) {
  st32(kSelf + 956, 1);
  // The attachment list points 4 bytes into the item, which the update must subtract again.
  st32(kScene + 316, kItem + 4);
  st32(kItem + 28, 0xABC);
  fake(guest_addr::SceneObject_QueryAttachments, "point").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    // The position starts 16 bytes into the point record, so the spawn should receive 7, 8, 9, 1
    // as arguments 2 to 5.
    put_floats(k.args[1] + 16, {7, 8, 9, 1});
    g.g_eax = 1;
  });
  auto& spawn = fake(guest_addr::SpawnAtPosition, "spawn");
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"point", "spawn", "axes"}));
  EXPECT_EQ(spawn.call(0).args[0], 0xABCu);
  EXPECT_EQ(spawn.call(0).args[1], 0x04000068u);
  EXPECT_EQ(spawn.call(0).arg_f32(2), 7.0f);
  EXPECT_EQ(spawn.call(0).arg_f32(5), 1.0f);
  EXPECT_EQ(ld32(kSelf + 956), 2u);
  // In state 2 the update returns before its first call, so even the axes call is absent.
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  // Without the drop point nothing is spawned, and the state still moves on.
  st32(kSelf + 956, 1);
  fake(guest_addr::SceneObject_QueryAttachments, "point").pops(16).returns(0);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"point", "axes"}));
  EXPECT_EQ(ld32(kSelf + 956), 2u);
}

TEST_F(FlyerRiderTest, SpawnerSetupTakesTheModelSetWithDefaults) {
  constexpr uint32_t kResource = 0x550000;
  constexpr uint32_t kRecord = 0x551000;
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "attach").pops(20).returns(kItem);
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "destroy").pops(4);
  fake(guest_addr::GameObject_ProcessNodeWord144, "params").pops(4);
  // Vtable entries are 4 bytes wide, which puts slot 37 at byte 148.
  st32(kVtable + 4 * 37, 0x7E0000);
  fake(0x7E0000, "slot37").pops(8);
  st32(kItem + 28, kResource);
  st32(kResource + 36, kRecord);
  st32(kRecord + 4, 0x01000123);
  st32(kSelf + 16, kModelSet);
  // Distinct values show which source word reached which field: the word at 44 must land at 1168
  // and the word at 36 at 1172.
  put_words(kModelSet + 36, {0x11, 0, 0x44, 0, 0x52, 0x56});
  // Four zeros make the speed, growth, maximum and aim height take their defaults.
  put_floats(kModelSet + 60, {0, 0, 0, 0});
  st32(kModelSet + 84, 0x84);
  EXPECT_EQ(call_this(ArcProjectileSpawner_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (L{"attach", "destroy", "params", "slot37"}));
  EXPECT_EQ(attach.call(0).args[0], 0x020000B4u);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(destroy.call(0).ecx, kScene);
  EXPECT_EQ(destroy.call(0).args[0], kItem);
  EXPECT_EQ(ld32(kSelf + 1164), 0x01000123u);
  EXPECT_EQ(ld32(kSelf + 1168), 0x44u);
  EXPECT_EQ(ld32(kSelf + 1172), 0x11u);
  EXPECT_EQ(ld32(kSelf + 1176), 0x52u);
  EXPECT_EQ(ld32(kSelf + 1180), 0x56u);
  EXPECT_EQ(floats_at(kSelf + 1184, 1)[0], 0.2f);
  EXPECT_EQ(floats_at(kSelf + 1192, 3), (std::vector<float>{0.5f, 0.22f, 3.8f}));
  EXPECT_EQ(ld32(kSelf + 1204), 0x84u);
  // The source order is speed, growth, maximum, aim, but the object keeps aim before growth; hence
  // 0.75, 0.1, 2.0 at 1192.
  put_floats(kModelSet + 60, {1.5f, 0.1f, 2.0f, 0.75f});
  EXPECT_EQ(call_this(ArcProjectileSpawner_Setup, kSelf), 0);
  EXPECT_EQ(floats_at(kSelf + 1184, 1)[0], 1.5f);
  EXPECT_EQ(floats_at(kSelf + 1192, 3), (std::vector<float>{0.75f, 0.1f, 2.0f}));
  // The failures are added from the last check to the first, so each new one is reached although
  // the earlier ones stay in place.
  st32(kSelf + 16, 0);
  EXPECT_EQ(call_this(ArcProjectileSpawner_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  attach.returns(0);
  EXPECT_EQ(call_this(ArcProjectileSpawner_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(ArcProjectileSpawner_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(FlyerRiderTest, SpawnerNotificationCreatesAnAimedProjectile) {
  constexpr uint32_t kDrop = 0x560000;
  constexpr uint32_t kAim = 0x561000;
  put_floats(kDrop, {1, 2, 3, 1});
  put_floats(kAim, {4, 5, 6, 1});
  st32(kPairs + 24, kPairData);
  // The drop point's address is at offset 4 of the data and the aim point's at offset 12.
  put_words(kPairData, {0, kDrop, 0, kAim});
  std::vector<float> p, q;
  auto& factory = fake(guest_addr::ObjectFactory_Create, "factory").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    // The point is a stack local of the notification, so it has to be read during the call, not
    // afterwards.
    p = floats_at(k.args[2], 4);
    g.g_eax = 0x600000;
  });
  auto& init = fake(guest_addr::ArcProjectile_Init, "init").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    q = floats_at(k.args[1], 4);
    g.g_eax = 0;
  });
  EXPECT_EQ(call_this(ArcProjectileSpawner_OnNotify, kSelf, 7u, kPairs), 8);
  EXPECT_EQ(factory.call(0).args[0], 0x4100006Eu);
  EXPECT_EQ(factory.call(0).args[1], 0x42000001u);
  EXPECT_EQ(p, (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(init.call(0).ecx, 0x600000u);
  EXPECT_EQ(init.call(0).args[0], kSelf + 1164);
  EXPECT_EQ(init.call(0).args[2], kSelf + 1020);
  EXPECT_EQ(q, (std::vector<float>{4, 5, 6, 1}));
  clear_calls();
  EXPECT_EQ(call_this(ArcProjectileSpawner_OnNotify, kSelf, 7u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  // With no object from the factory, the projectile's init must not run.
  fake(guest_addr::ObjectFactory_Create, "factory").pops(20).returns(0);
  EXPECT_EQ(call_this(ArcProjectileSpawner_OnNotify, kSelf, 7u, kPairs), 8);
  EXPECT_EQ(call_log(), (L{"factory"}));
}

}  // namespace flyer_rider_test
