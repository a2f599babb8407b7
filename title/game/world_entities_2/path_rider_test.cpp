/*
 * Runs the rider's methods against guest memory laid out by the placed-object fixture, with the
 * guest functions they call replaced by named fakes. A test seeds fields by raw offset, calls one
 * method through call_this, which gives back the number of stack bytes the method popped, then
 * checks EAX, the fields and the recorded calls. On the rider object, 936 is the removal timer,
 * 952 the flags, 956 the state, 980 the categories, 1164 the follower, 1168 the speed, 1172 the
 * marker id and 1176 the camera byte. The base fixture supplies a follower and a scene position,
 * and a derived one adds an attached model and a spawn fake. Call order matters in several tests
 * and is compared through the call log.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace path_rider_test {

using placed_fixture::kItem;
using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kFollower = 0x600000;
constexpr uint32_t kFollowerVt = 0x601000;
constexpr uint32_t kFollowerDelete = 0x602000;
constexpr uint32_t kSpawned = 0x610000;
constexpr uint32_t kMarker = 0x620000;
constexpr uint32_t kFound = 0x630000;
constexpr uint32_t kSerial = 0x1234;

// The attachment point the query answers: (9, 10, 11, 1).
void put_floats_for_test(uint32_t record) {
  // A free function, so that the lambda without captures in the activation test can call it to
  // fill the query record.
  stf32(record, 9.0f);
  stf32(record + 4, 10.0f);
  stf32(record + 8, 11.0f);
  stf32(record + 12, 1.0f);
}

// Gives the tests a rider that already owns a follower. Tests of Setup must clear that field
// first.
class PathRiderTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // The roll factor that StepAlongPath reads; 2.0 turns the follower's roll of 0.75 into 1.5.
    put_floats(guest_data::Float_2FD964, {2.0f});
    st32(kObj + 8, kSerial);
    st32(kObj + 1164, kFollower);
    st32(kFollower, kFollowerVt);
    st32(kFollowerVt, kFollowerDelete);
    // Four floats of position, then pitch 0.25, yaw 0.5, one float the step does not read, and
    // roll 0.75.
    put_floats(kFollower + 8, {1.0f, 2.0f, 3.0f, 1.0f, 0.25f, 0.5f, 0.0f, 0.75f});
    // Different from the follower's position, so a test can tell whether the scene object was
    // moved.
    put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  }
};

TEST_F(PathRiderTest, SetupPlacesTheRiderTwoStepsAlongItsPath) {
  st32(kObj + 16, kNode);
  // Cleared so that the check of this field at the end shows that Setup stored the follower
  // itself.
  st32(kObj + 1164, 0);
  // Bit 0x2 reaches the object through the flag merge and makes Setup call slot 37.
  st32(kNode + 36, 0x2);
  st32(kNode + 52, 0x0B000042);
  // The head of the guest's exception chain. Setup links a frame there, and the last check shows
  // that it was taken off again.
  uint32_t fs_before = ld32(c.g_fs_base);
  // pops gives the bytes that the callee removes: five stack arguments make 20. Fakes of cdecl
  // functions such as MemAlloc leave it out, since there the caller cleans up.
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  auto& ctor = fake(guest_addr::PathFollower_Construct, "Construct").returns(kFollower);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  auto& advance = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0);
  // The position is checked inside the fake because it lives in a stack local that Setup releases
  // after the call.
  auto& at = fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
      [](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[0] + 8), 3.0f); });
  slot(37, 8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& bits = fake(guest_addr::SceneObject_SetGroupBits, "Bits").pops(8);
  slot(41);
  slot(83, 4);
  // A non-zero seed, so the later check for 0 shows that Setup really resets the state.
  st32(kObj + 956, 5);
  EXPECT_EQ(call_this(PathRider323410_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Advance and AtEnd appear twice, once for each opening step, and must come before SetPosition,
  // which reads the follower's new position.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Alloc", "Construct", "Init", "Advance", "AtEnd",
                                                  "Advance", "AtEnd", "SetPosition", "slot37", "Flags", "Bits",
                                                  "slot41", "slot83"}));
  EXPECT_EQ(alloc.call(0).args[0], 60u);
  EXPECT_EQ(ctor.call(0).ecx, kFollower);
  EXPECT_EQ(init.call(0).args[0], 0x0B000042u);
  EXPECT_EQ(init.call(0).args[1], 0u);
  EXPECT_EQ(init.call(0).args[2], 1u);
  // 0x3C23D70A is the float 0.01, compared by its bits.
  EXPECT_EQ(advance.call(0).args[0], 0x3C23D70Au);
  EXPECT_EQ(advance.call(0).args[1], 1u);
  EXPECT_EQ(at.call(0).ecx, kScene);
  EXPECT_EQ(bits.call(0).args[1], 3u);
  EXPECT_EQ(ld32(kObj + 980), 0x411u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ld32(kObj + 1164), kFollower);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
}

// Three failures in a row on one object, each getting further than the one before. The exception
// chain is compared once at the end and so covers all three.
TEST_F(PathRiderTest, SetupFailures) {
  st32(kObj + 16, kNode);
  st32(kObj + 1164, 0);
  uint32_t fs_before = ld32(c.g_fs_base);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(0);
  fake(guest_addr::PathFollower_Construct, "Construct").returns(kFollower);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0);
  // A finished ride that may not be repeated.
  st32(kNode + 36, 0x8000);
  EXPECT_EQ(call_this(PathRider323410_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The refusal comes before the allocation, so there is no follower to release.
  EXPECT_EQ(alloc.calls().size(), 0u);
  // Repeatable, but no memory.
  st32(kNode + 36, (1u << 17) | 0x8000u);
  EXPECT_EQ(call_this(PathRider323410_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1164), 0u);
  // No path: the follower stays for the destructor.
  alloc.returns(kFollower);
  EXPECT_EQ(call_this(PathRider323410_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // One call in total: the first two attempts stopped before Init.
  EXPECT_EQ(init.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1164), kFollower);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
}

// For the methods that spawn something: the scene gets a first attachment and SpawnAtPosition
// returns kSpawned.
class RiderSpawnTest : public PathRiderTest {
 protected:
  void SetUp() override {
    PathRiderTest::SetUp();
    attach_item();
    // The model record that must turn up as the first spawn argument.
    st32(kItem + 28, 0x777);
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn").returns(kSpawned);
  }
  // Kept so that a test can change the returned object or inspect the spawn arguments.
  FakeGuestFunction* spawn_ = nullptr;
};

TEST_F(RiderSpawnTest, ActivatePlacesTheEffectAndCutsTheCamera) {
  st8(kObj + 1176, 1);
  // The camera option bit, which must arrive as 1 in the fourth camera argument.
  st32(kObj + 952, 0x4000);
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
      [](GuestContext&, const FakeCall& k) { put_floats_for_test(k.args[1]); });
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(1);
  // The y of 6.0 belongs to the scene position set by the fixture. It is read while the call runs,
  // since the stack copy is gone afterwards.
  auto& shot = fake(guest_addr::Camera_SwitchToObjectCamera, "Shot").does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[1] + 4), 6.0f);
  });
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  EXPECT_EQ(call_this(PathRider323410_Activate, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "Query", "Place", "Shot", "Flag"}));
  EXPECT_EQ(spawn_->call(0).args[0], 0x777u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x040001C8u);
  // The bits of 5.0, the x of the scene position.
  EXPECT_EQ(spawn_->call(0).args[2], 0x40A00000u);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x1000002Bu);
  EXPECT_EQ(query.call(0).args[2], 4u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  EXPECT_EQ(place.call(0).ecx, kSpawned);
  EXPECT_EQ(place.call(0).args[0], kSerial);
  EXPECT_EQ(place.call(0).args[1], 0x41100000u);  // 9.0, the point's x
  EXPECT_EQ(ld32(kSpawned + 568), kSerial);
  EXPECT_EQ(shot.call(0).args[0], kObj);
  // The bits of 10.0, the shot distance.
  EXPECT_EQ(shot.call(0).args[2], 0x41200000u);
  EXPECT_EQ(shot.call(0).args[3], 1u);
  EXPECT_EQ(flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.call(0).args[0], 0x44000169u);
  EXPECT_EQ(ld32(kObj + 956), 1u);
}

TEST_F(RiderSpawnTest, ActivateWithoutCameraOrPlace) {
  st8(kObj + 1176, 0);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(0);
  fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  // Bit 0 is seeded, so the expected 0x21 shows that the failure bit 0x20 is added without losing
  // what was there.
  st32(kSpawned + 552, 1);
  EXPECT_EQ(call_this(PathRider323410_Activate, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "Query", "Place", "Flag"}));
  EXPECT_EQ(ld32(kSpawned + 552), 0x21u);
  EXPECT_EQ(ld32(kSpawned + 568), 0u);
}

TEST_F(RiderSpawnTest, InteractionAndTrigger) {
  // With no attachment point found, Activate skips the placement, so this test needs no fake for
  // it. The progress flag calls serve to count activations.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  constexpr uint32_t kRecord = 0x640000;
  st32(kObj + 980, 0x411);
  // 0x411 and 0x100 share no bit, so this record must not activate the rider. The later 0x10 does
  // share one.
  st32(kRecord + 64, 0x100);
  EXPECT_EQ(call_this(PathRider323410_OnInteraction, kObj, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(flag.calls().size(), 0u);
  st32(kRecord + 64, 0x10);
  EXPECT_EQ(call_this(PathRider323410_OnInteraction, kObj, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(flag.calls().size(), 1u);
  // The arguments 5 and 6 are arbitrary; the method must pop both and activate regardless.
  EXPECT_EQ(call_this(PathRider323410_OnTrigger, kObj, 5u, 6u), 8);
  EXPECT_EQ(flag.calls().size(), 2u);
}

TEST_F(RiderSpawnTest, SpawnMarkerBindsTheMarker) {
  spawn_->returns(kMarker);
  // The marker's serial id, which the rider must store in place of the address.
  st32(kMarker + 8, 0x5678);
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  EXPECT_EQ(call_this(PathRider323410_SpawnMarker, kObj, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x040001CAu);
  EXPECT_EQ(bind.call(0).ecx, kMarker);
  EXPECT_EQ(bind.call(0).args[0], kSerial);
  EXPECT_EQ(bind.call(0).args[1], 0x1000002Bu);
  EXPECT_EQ(ld32(kObj + 1172), 0x5678u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // A marker that cannot be bound is flagged with 0x20 and its id is not recorded.
  bind.returns(0);
  st32(kObj + 1172, 0);
  EXPECT_EQ(call_this(PathRider323410_SpawnMarker, kObj, 0u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 1172), 0u);
  EXPECT_EQ(ld32(kMarker + 552), 0x20u);
  // Without a model the state still moves on.
  st32(kScene + 316, 0);
  st32(kObj + 956, 0);
  EXPECT_EQ(call_this(PathRider323410_SpawnMarker, kObj, 0u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(spawn_->calls().size(), 2u);
}

TEST_F(PathRiderTest, StepFollowsTheFollower) {
  auto& advance = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  // EAX is non-zero here while its low byte is 0, so a test of the full register would wrongly
  // take this for the end of the path.
  fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0x100);  // AL = 0
  // Seeded with 1 to show that the step clears the byte.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(PathRider323410_StepAlongPath, kObj, 0.5f), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(advance.call(0).ecx, kFollower);
  EXPECT_EQ(advance.call(0).args[0], 0x3F000000u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{-0.25f, 0.5f, 1.5f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0);
}

TEST_F(PathRiderTest, StepAtTheEndHidesSpawnsAndDropsTheMarker) {
  attach_item();
  // Bits 0 and 1 are set; hiding the model must remove bit 0 and leave 2.
  st8(kItem + 16, 3);
  st32(kObj + 1172, 0x5678);
  fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(1);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kFound);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  EXPECT_EQ(call_this(PathRider323410_StepAlongPath, kObj, 0.5f), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld8(kItem + 16), 2);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400018Fu);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x5678u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(destroy.call(0).ecx, kFound);
  EXPECT_EQ(ld32(kObj + 1172), 0u);
  EXPECT_EQ(clear.call(0).args[1], 3u);
  EXPECT_EQ(floats_at(kScene + 200, 1), (std::vector<float>{5.0f}));  // not moved
}

TEST_F(PathRiderTest, UpdateRidesThenWaitsAndEnds) {
  st32(kObj + 956, 2);
  st8(kObj + 1176, 1);
  put_floats(guest_data::GameClock, {40.0f});
  // The fake writes 0.04 to the speed field. Finding the same value in Advance shows that the
  // speed is read after the easing.
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease").returns(0).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[1], 0x3F4CCCCDu);  // 0.8
    EXPECT_EQ(k.args[2], 0x41A00000u);  // 20.0
    stf32(k.args[0], 0.04f);
  });
  auto& advance = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  auto& at_end = fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0);
  EXPECT_EQ(call_this(PathRider323410_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ease.call(0).args[0], kObj + 1168);
  EXPECT_EQ(advance.call(0).args[0], 0x3D23D70Au);  // the eased speed 0.04
  EXPECT_EQ(ld32(kObj + 956), 2u);
  at_end.returns(1);
  // No marker is found, so the end of the path is reached without a destroy call.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  EXPECT_EQ(call_this(PathRider323410_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 0u);
  // Two seconds remaining, followed by the game clock of 40 as the starting stamp.
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{2.0f, 40.0f}));
  EXPECT_EQ(ld32(kObj + 952), 0x8000u);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  // The timer still runs in the first call, so the result stays 2 and the camera is left alone; in
  // the next it has run out.
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& back = fake(guest_addr::Camera_SwitchToFollowCamera, "Back");
  EXPECT_EQ(call_this(PathRider323410_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(timer.call(0).ecx, kObj + 936);
  timer.returns(1);
  EXPECT_EQ(call_this(PathRider323410_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(back.calls().size(), 1u);
  // With the camera byte 0 the removal is still requested, but the count of camera returns stays
  // at 1.
  st8(kObj + 1176, 0);
  EXPECT_EQ(call_this(PathRider323410_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(back.calls().size(), 1u);
  // States 0 and 1 wait.
  for (uint32_t s : {0u, 1u}) {
    st32(kObj + 956, s);
    EXPECT_EQ(call_this(PathRider323410_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
}

TEST_F(PathRiderTest, DestructReleasesTheFollowerAndTheMarker) {
  st32(kObj + 1172, 0x5678);
  uint32_t fs_before = ld32(c.g_fs_base);
  // One stack argument, the deleting destructor's flag, popped by the callee.
  auto& del = fake(kFollowerDelete, "DeleteFollower").pops(4);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kFound);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(PathRider323410_Destruct, kObj), 0);
  // The follower and the marker go before the base destructor, which must run last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DeleteFollower", "Find", "Destroy", "Base"}));
  EXPECT_EQ(ld32(kObj), guest_data::PathRider323410_vtable);
  EXPECT_EQ(del.call(0).ecx, kFollower);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(destroy.call(0).ecx, kFound);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 1164), 0u);
  EXPECT_EQ(ld32(kObj + 1172), 0u);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  EXPECT_EQ(call_this(PathRider323410_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::PathRider323410_TypeDescriptor);
}

TEST_F(PathRiderTest, DeletingDestruct) {
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  // Without a follower, Destruct skips the call through slot 0, which leaves the base call to be
  // checked before the memory is freed.
  st32(kObj + 1164, 0);
  expect_deleting_dtor(PathRider323410_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  });
}

}  // namespace path_rider_test
