/*
 * Checks the creators, constructors, destructors and accessors of the spawner classes against
 * guest memory, with the engine calls replaced by recording fakes. Each test starts with an
 * allocator that hands out one fixed block, filled with a marker pattern, so a field that was set
 * can be told from one left alone. Offsets and sizes are written as plain numbers instead of the
 * class constants, so a layout constant that changes by accident makes a test fail. The value
 * returned by the call helpers is the number of argument bytes the guest function pops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace spawner_classes_test {

using namespace object_interface_support;

constexpr uint32_t kBlock = 0x530000;

// Sets up what the construction tests share: a game clock of 3.5, which the timer checks look for,
// and fakes for the allocator and the base constructor.
class SpawnerClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 3.5f);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    go_ = &fake(guest_addr::GameObject_Construct, "Go");
    // 400 words are 1600 bytes, enough to cover the largest class here, 1528 bytes.
    guest_fill32(kBlock, 0xA5A5A5A5u, 400);
  }
  FakeGuestFunction *alloc_, *go_;
};

TEST_F(SpawnerClassesTest, CreatorsAndStubs) {
  // These constructors are faked so that the only vtable stores are the ones made by the code
  // under test.
  fake(guest_addr::PathFollower_Construct, "Follower");
  fake(guest_addr::ObjectParamBlock_ctor, "Opb");
  fake(guest_addr::AnimatedGameObjectBase_Construct, "Anim");
  struct Creator {
    uint32_t fn, stub, size, vtable;
  } creators[] = {
      {guest_addr::PathSteeredObject_Create, guest_addr::PathSteeredObject_Create_Entry73910, 1092,
       guest_data::PathSteeredObject_vtable},
      {guest_addr::GroupSpawner_Create, guest_addr::GroupSpawner_Create_Entry736F0, 1068,
       guest_data::GroupSpawner_vtable},
      {guest_addr::PathWalker30CC40_Create, guest_addr::PathWalker30CC40_Create_Entry73760, 1112,
       guest_data::PathWalker_vtable},
      {guest_addr::ModelSpawner_Create, guest_addr::ModelSpawner_Create_Entry737F0, 1444,
       guest_data::ModelSpawner_vtable},
      {guest_addr::RoutedCreature_Create, guest_addr::RoutedCreature_Create_Entry738A0, 1528,
       guest_data::RoutedCreature_vtable},
  };
  // Each creator is run through its own address and through its stub, and both must ask for the
  // same size and leave the same final vtable.
  for (const Creator& k : creators) {
    for (uint32_t fn : {k.fn, k.stub}) {
      alloc_->returns(kBlock);
      EXPECT_EQ(icall_std(fn), 0);
      EXPECT_EQ(c.g_eax, kBlock);
      EXPECT_EQ(alloc_->calls().back().args[0], k.size);
      // For classes built in layers this also proves the order of the stores: the most derived
      // vtable has to be the last one written.
      EXPECT_EQ(ld32(kBlock), k.vtable) << std::hex << k.fn;
    }
    // With a failed allocation the creator must return 0 and construct nothing.
    alloc_->returns(0);
    EXPECT_EQ(icall_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(SpawnerClassesTest, ConstructorDefaults) {
  EXPECT_EQ(call_this(PathSteeredObject_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  // Both list IDs start as none (-1), while the two list pointers after them start as null.
  EXPECT_EQ(lds32(kBlock + 1020), -1);
  EXPECT_EQ(lds32(kBlock + 1024), -1);
  EXPECT_EQ(ld32(kBlock + 1028), 0u);
  EXPECT_EQ(ld32(kBlock + 1032), 0u);
  EXPECT_EQ(floats_at(kBlock + 1044, 3), (std::vector<float>{0.02f, 0.3f, 0.2f}));
  EXPECT_EQ(ldf32(kBlock + 1080), 0.0f);
  EXPECT_EQ(ldf32(kBlock + 1084), 3.5f);
  EXPECT_EQ(ld8(kBlock + 1088), 0u);
  // Restores the marker pattern, so that values left by the previous constructor cannot satisfy
  // the next checks.
  guest_fill32(kBlock, 0xA5A5A5A5u, 400);
  EXPECT_EQ(call_this(SpawnerBase_Construct, kBlock), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::SpawnerBase_vtable);
  // The eleven words that must start as none, in the order they are stored in no particular sense;
  // a missing one would still show the marker.
  for (uint32_t off : {1164u, 1168u, 1172u, 1176u, 1204u, 1208u, 1224u, 1228u, 1232u, 1180u, 1184u}) {
    EXPECT_EQ(lds32(kBlock + off), -1) << off;
  }
  EXPECT_EQ(ld32(kBlock + 1160), 0u);
  EXPECT_EQ(ld32(kBlock + 1020), 1u);
  EXPECT_EQ(ld32(kBlock + 1024), 2u);
  // Confirms that the raw word 0x41200000 reads back as the float 10.0.
  EXPECT_EQ(ldf32(kBlock + 1028), 10.0f);
  EXPECT_EQ(ld32(kBlock + 1152), 0u);
  EXPECT_EQ(ldf32(kBlock + 1200), 3.5f);
  // The marker is still there, so the constructor leaves +1188 unset; giving it a default would be
  // a change of behaviour.
  EXPECT_EQ(ld32(kBlock + 1188), 0xA5A5A5A5u);
  guest_fill32(kBlock, 0xA5A5A5A5u, 400);
  auto& follower = fake(guest_addr::PathFollower_Construct, "Follower");
  EXPECT_EQ(call_this(PathWalker30CC40_Construct, kBlock), 0);
  EXPECT_EQ(follower.call(0).ecx, kBlock + 1020);
  // Only the halfword at +1084 is cleared, hence the 16-bit read.
  EXPECT_EQ(ld16(kBlock + 1084), 0u);
  EXPECT_EQ(ldf32(kBlock + 1108), 3.5f);
  // The walker's state word stays untouched by the constructor.
  EXPECT_EQ(ld32(kBlock + 1080), 0xA5A5A5A5u);
  guest_fill32(kBlock, 0xA5A5A5A5u, 400);
  fake(guest_addr::AnimatedGameObjectBase_Construct, "Anim");
  // The creature has no constructor function to call, so its defaults are checked through the
  // creator.
  EXPECT_EQ(icall_std(guest_addr::RoutedCreature_Create), 0);
  EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kBlock + 856), 0x0100008Fu);
  EXPECT_EQ(ldf32(kBlock + 1508), 3.5f);
  EXPECT_EQ(ld32(kBlock + 1516), 0u);
  guest_fill32(kBlock, 0xA5A5A5A5u, 400);
  EXPECT_EQ(icall_std(guest_addr::GroupSpawner_Create), 0);
  EXPECT_EQ(ld32(kBlock + 1048), 0u);
  EXPECT_EQ(ldf32(kBlock + 1052), 3.5f);
  EXPECT_EQ(ld8(kBlock + 1064), 0u);
}

TEST_F(SpawnerClassesTest, Destructors) {
  constexpr uint32_t kMemVt = 0x5E0000, kMemDel = 0x5E1000, kA = 0x540000, kB = 0x541000;
  // A vtable with one entry is enough, as members are deleted through slot 0.
  put_vtable(kMemVt, {kMemDel});
  put_object(kA, kMemVt);
  put_object(kB, kMemVt);
  auto& del = fake(kMemDel, "Delete").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "BaseDtor");
  st32(kObj + 1028, kA);
  st32(kObj + 1032, kB);
  EXPECT_EQ(call_this(PathSteeredObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::PathSteeredObject_vtable);
  // The object at +1032 is deleted before the one at +1028.
  EXPECT_EQ(del.call(0).ecx, kB);
  EXPECT_EQ(del.call(1).ecx, kA);
  // The argument 1 asks the deleting destructor to free the memory too.
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_EQ(base.calls().size(), 1u);
  // Zero members are skipped.
  EXPECT_EQ(call_this(PathSteeredObject_Destruct, kObj), 0);
  // The second run found both fields zero, so the count stays at the two deletions of the first.
  EXPECT_EQ(del.calls().size(), 2u);
  auto& anim = fake(guest_addr::AnimatedGameObjectBase_Destruct, "AnimDtor");
  st32(kObj + 1516, kA);
  EXPECT_EQ(call_this(RoutedCreature_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::RoutedCreature_vtable);
  // The same delete fake is still counting, so the creature's route is its third call, index 2.
  EXPECT_EQ(del.call(2).ecx, kA);
  EXPECT_EQ(anim.calls().size(), 1u);
  auto& reset = fake(guest_addr::PathFollower_Reset, "Reset");
  EXPECT_EQ(call_this(PathWalker30CC40_Destruct, kObj), 0);
  EXPECT_EQ(reset.call(0).ecx, kObj + 1020);
  fake(guest_addr::MemFree, "MemFree");
  expect_deleting_dtor(PathWalker_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t) {});
  auto& sb = fake(guest_addr::SlotRingObject_Destruct, "SbDtor");
  // Besides the shared deleting checks, the destructor that ran must have received the object
  // itself.
  expect_deleting_dtor(SpawnerBase_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(sb.calls().back().ecx, self); });
}

TEST_F(SpawnerClassesTest, GroupSpawnerDestroysItsMembers) {
  constexpr uint32_t kM1 = 0x540000, kM2 = 0x541000, kM3 = 0x542000;
  std::vector<uint32_t> chain = {kObj, kM1, kM2, kM3};
  // Stands in for the linked list: the link of each object, at +884, leads to the next entry of
  // the chain, and the last one, kM3, matches nothing and gives 0, which ends the walk.
  fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([chain](GuestContext& g, const FakeCall& k) {
    g.g_eax = 0;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      if (k.args[0] == chain[i] + 884) g.g_eax = chain[i + 1];
    }
  });
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  fake(guest_addr::GameObject_Destruct, "BaseDtor");
  EXPECT_EQ(call_this(GroupSpawner_Destruct, kObj), 0);
  ASSERT_EQ(destroy.calls().size(), 3u);
  EXPECT_EQ(destroy.call(0).ecx, kM1);
  EXPECT_EQ(destroy.call(2).ecx, kM3);
  EXPECT_EQ(unlink.call(0).ecx, kObj + 884);
  // The base destructor has to be the last call of all, after the members and the unlink.
  EXPECT_EQ(call_log().back(), "BaseDtor");
}

TEST_F(SpawnerClassesTest, Accessors) {
  // The scene object pointer sits at +4, and the position 200 bytes into the scene object.
  st32(kObj + 4, 0x550000);
  EXPECT_EQ(call_this(SpawnerBase_GetPositionAddress, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x550000u + 200);
  EXPECT_EQ(call_this(ModelSpawner_GetHomePosition, kObj), 0);
  // No scene object is involved: the result is the spawner's address plus 1284.
  EXPECT_EQ(c.g_eax, kObj + 1284);
}

}  // namespace spawner_classes_test
