/*
 * Drives the camera owner's push, release, constructor and deleting destructor on guest memory,
 * with the functions they call replaced by fakes. A test lays out a chain in which each camera
 * holds the serial of the one beneath, pushes a camera with a flag word, then checks the owner's
 * current camera, the links and the recorded calls. The destroy, deactivate and reactivate fakes
 * only record ECX, so they leave the links and the current camera to the code under test.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace camera_owner_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kCams = 0x510000;  // camera i at + 0x1000 i, serial 0x40000000 + i
constexpr uint32_t kCamVtable = 0x530000;
constexpr uint32_t kCamSlots = 0x630000;

class CameraOwnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Slot n points at kCamSlots + 16 n, so a fake placed at kCamSlots + 16 * 35 = 0x630230
    // answers virtual slot 35 for all eight cameras.
    for (uint32_t n = 0; n < 40; ++n) st32(kCamVtable + 4 * n, kCamSlots + 16 * n);
    for (uint32_t i = 0; i < 8; ++i) {
      put_object(cam(i), kCamVtable);
      st32(cam(i) + ChainCamera::kSerial, 0x40000000u + i);
      st32(cam(i) + ChainCamera::kNextId, ChainCamera::kNoNext);
    }
    // Resolves a link by serial: a next id of 0x40000003 gives cam(3) = 0x513000, and kNoNext
    // gives 0, the end of the chain.
    fake(guest_addr::Camera_GetLinked, "GetLinked").does([](GuestContext& g, const FakeCall&) {
      uint32_t id = ld32(g.g_ecx + ChainCamera::kNextId);
      g.g_eax = id == ChainCamera::kNoNext ? 0 : cam(id - 0x40000000u);
    });
    fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy")
        .does([this](GuestContext& g, const FakeCall&) { destroyed.push_back(g.g_ecx); });
    fake(guest_addr::RegisteredObject_Deactivate, "Deactivate")
        .does([this](GuestContext& g, const FakeCall&) { deactivated.push_back(g.g_ecx); });
    fake(guest_addr::RegisteredObject_Reactivate, "Reactivate")
        .does([this](GuestContext& g, const FakeCall&) { reactivated.push_back(g.g_ecx); });
    // Slot 35 takes one argument, which the fake must pop to keep the guest stack balanced; slot
    // 11 takes none.
    notified = &fake(kCamSlots + 16 * 35, "AlreadyInChain").pops(4);
    activated = &fake(kCamSlots + 16 * 11, "Activate");
  }
  static uint32_t cam(uint32_t i) { return kCams + 0x1000 * i; }
  // Cameras chain[0] (current) -> chain[1] -> ...
  void put_chain(std::vector<uint32_t> chain) {
    // The last camera gets kNoNext, and an empty list leaves the owner with a null current camera.
    // Cameras outside the list keep the link they had.
    for (size_t k = 0; k < chain.size(); ++k) {
      st32(cam(chain[k]) + ChainCamera::kNextId,
           k + 1 < chain.size() ? 0x40000000u + chain[k + 1] : ChainCamera::kNoNext);
    }
    st32(kOwner + CameraOwner::kCurrent, chain.empty() ? 0 : cam(chain[0]));
  }
  void push(uint32_t camera, uint32_t flags) {
    // 8 is the count of argument bytes popped by the callee (camera and flags), not a value in
    // EAX.
    EXPECT_EQ(call_this(CameraOwner_PushCamera, kOwner, camera, flags), 8);
  }
  uint32_t current() { return ld32(kOwner + CameraOwner::kCurrent); }
  // One entry per call in call order, so comparing a whole list also checks the order and catches
  // repeats.
  std::vector<uint32_t> destroyed, deactivated, reactivated;
  FakeGuestFunction *notified = nullptr, *activated = nullptr;
};

TEST_F(CameraOwnerTest, PushingTheCurrentCameraDestroysNothing) {
  put_chain({0, 1});
  push(cam(0), 0x0C);
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(ld32(cam(0) + ChainCamera::kFlags) & ChainCamera::kFlagMarked,
            ChainCamera::kFlagMarked);
  ASSERT_EQ(notified->calls().size(), 1u);
  EXPECT_EQ(notified->calls()[0].args[0], cam(0));
  EXPECT_EQ(reactivated, (std::vector<uint32_t>{cam(0)}));
  EXPECT_EQ(current(), cam(0));
}

// The chain is unwound from the top until the pushed camera is reached: 0 goes first, then 1,
// while 3 beneath it is not destroyed. With flags 0, slot 35 is not called.
TEST_F(CameraOwnerTest, PushingAQueuedCameraDestroysTheOnesAbove) {
  put_chain({0, 1, 2, 3});
  push(cam(2), 0);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(0), cam(1)}));
  EXPECT_EQ(current(), cam(2));
  EXPECT_TRUE(notified->calls().empty());
}

TEST_F(CameraOwnerTest, PushOverQueuesTheOldCameraBeneath) {
  for (uint32_t flags : {0x01u, 0x03u, 0x101u}) {  // 0x01 wins over 0x02; high bits ignored
    destroyed.clear();
    deactivated.clear();
    put_chain({0});
    // The round before linked cam(5) to cam(0), so the link is reset along with the recorded
    // lists.
    st32(cam(5) + ChainCamera::kNextId, ChainCamera::kNoNext);
    push(cam(5), flags);
    EXPECT_EQ(ld32(cam(5) + ChainCamera::kNextId), 0x40000000u);
    EXPECT_EQ(deactivated, (std::vector<uint32_t>{cam(0)}));
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(current(), cam(5));
  }
}

TEST_F(CameraOwnerTest, ReplaceTakesTheOldCamerasPlace) {
  put_chain({0, 1});
  push(cam(5), 0x02);
  // The new camera inherits the link to cam(1), and the replaced one loses it, so the two never
  // share the camera beneath.
  EXPECT_EQ(ld32(cam(5) + ChainCamera::kNextId), 0x40000001u);
  EXPECT_EQ(ld32(cam(0) + ChainCamera::kNextId), ChainCamera::kNoNext);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(0)}));
  EXPECT_EQ(current(), cam(5));
}

// kFlagStays keeps cam(0) current. Its old successor cam(1) is destroyed, and cam(5) takes that
// place, deactivated because it is not the camera in use.
TEST_F(CameraOwnerTest, APlainPushBeneathAPersistentCameraQueuesIt) {
  put_chain({0, 1});
  st32(cam(0) + ChainCamera::kFlags, ChainCamera::kFlagStays);
  push(cam(5), 0);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(1)}));
  EXPECT_EQ(ld32(cam(0) + ChainCamera::kNextId), 0x40000005u);
  EXPECT_EQ(deactivated, (std::vector<uint32_t>{cam(5)}));
  EXPECT_TRUE(reactivated.empty());
  EXPECT_EQ(current(), cam(0));
}

TEST_F(CameraOwnerTest, PersistentFlagAndActivationHook) {
  constexpr uint32_t kScene = 0x540000;
  put_chain({});
  st32(cam(5) + ChainCamera::kSceneObject, kScene);
  st8(cam(5) + ChainCamera::kActivation, 0x06);
  push(cam(5), 0x10);
  // The whole flag word is compared, so push flag 0x10 must set kFlagStays and leave no other bit
  // on.
  EXPECT_EQ(ld32(cam(5) + ChainCamera::kFlags), ChainCamera::kFlagStays);
  EXPECT_EQ(ld32(kScene + 352), 1u);
  EXPECT_EQ(activated->calls().size(), 1u);
  EXPECT_EQ(current(), cam(5));
}

// With no camera to install, the chain is unwound until one that stays: cam(0) is destroyed and
// cam(1) becomes current.
TEST_F(CameraOwnerTest, ANullCameraClearsTheChain) {
  put_chain({0, 1});
  st32(cam(1) + ChainCamera::kFlags, ChainCamera::kFlagStays);
  push(0, 0x10);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(0)}));
  EXPECT_EQ(current(), cam(1));
}

TEST_F(CameraOwnerTest, ReleaseDropsThePersistenceOfTheCurrentCamera) {
  put_chain({5, 0});
  st32(cam(5) + ChainCamera::kFlags, ChainCamera::kFlagStays);
  // The camera beneath is persistent as well, which shows that one release removes only the
  // current camera.
  st32(cam(0) + ChainCamera::kFlags, ChainCamera::kFlagStays);
  st32(guest_data::CameraOwnerPtr, kOwner);
  EXPECT_EQ(call_std(CameraOwner_ReleaseCurrentCameraGlobal), 0);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(5)}));
  EXPECT_EQ(current(), cam(0));
  EXPECT_TRUE(reactivated.empty());  // not reactivated by the release
  // With no camera owner set, the release must return without destroying anything.
  st32(guest_data::CameraOwnerPtr, 0);
  destroyed.clear();
  EXPECT_EQ(call_std(CameraOwner_ReleaseCurrentCameraGlobal), 0);
  EXPECT_TRUE(destroyed.empty());
}

TEST_F(CameraOwnerTest, ConstructorBuildsTheMenuRootWhenItCan) {
  // The second round makes the allocation fail. Word 220 still holds the first round's block by
  // then, so reading 0 shows that the null result was stored.
  for (uint32_t block : {0x550000u, 0u}) {
    clear_calls();
    fake(guest_addr::Object2f0400_ctor, "BaseCtor");
    fake(guest_addr::CameraView_ctor, "ViewCtor");
    fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
    fake(guest_addr::NamedList_ctor, "NodeCtor").does([](GuestContext& g, const FakeCall&) {
      g.g_eax = g.g_ecx;
      // Set to 1 here so that the 0 checked below must come from a write made after the node's
      // constructor.
      st8(g.g_ecx + 4, 1);
    });
    fake(guest_addr::CameraOwner_RegisterCameraMenu, "RegisterMenu");
    fake(guest_addr::RefString_InitFromCStr, "Init").pops(4);
    auto& add = fake(guest_addr::NamedList_AddExisting, "AddExisting").pops(8);
    fake(guest_addr::RefString_Release, "Release");
    // Nonzero filler: the zeros checked below must then have been written by the constructor.
    put_words(kOwner + 1208, {7, 7});
    st32(kOwner + 1360, 7);
    EXPECT_EQ(call_this(CameraOwner_ctor, kOwner), 0);
    EXPECT_EQ(c.g_eax, kOwner);
    EXPECT_EQ(ld32(guest_data::CameraOwnerPtr), kOwner);
    EXPECT_EQ(ld32(kOwner), guest_data::CameraOwner_vtable);
    EXPECT_EQ(ld32(kOwner + 1208), 0u);
    EXPECT_EQ(ld32(kOwner + 1212), 0u);
    EXPECT_EQ(ld32(kOwner + 1360), 0u);
    EXPECT_EQ(ld32(kOwner + 220), block);
    if (block != 0) {
      EXPECT_EQ(call_log(),
                (std::vector<std::string>{"BaseCtor", "ViewCtor", "MemAlloc", "NodeCtor",
                                          "RegisterMenu", "Init", "AddExisting", "Release"}));
      EXPECT_EQ(add.calls()[0].ecx, block);
      EXPECT_EQ(add.calls()[0].args[1], 0x100000u);
      EXPECT_EQ(ld8(block + 4), 0u);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseCtor", "ViewCtor", "MemAlloc"}));
    }
  }
}

TEST_F(CameraOwnerTest, DeletingDtorRunsTheDestructorThenFrees) {
  auto& dtor = fake(guest_addr::CameraOwner_dtor, "Dtor");
  expect_deleting_dtor(CameraOwner_DeletingDtor, guest_addr::MemFree, kOwner,
                       [&](uint32_t, uint32_t) {
                         // The destructor must have run exactly once, on the owner itself, and
                         // from the call site recorded as the function's address plus 1.
                         ASSERT_EQ(dtor.count(), 1u);
                         EXPECT_EQ(dtor.call(0).ecx, kOwner);
                         EXPECT_EQ(dtor.call(0).ret, guest_addr::CameraOwner_DeletingDtor + 1);
                       });
}

}  // namespace camera_owner_test
