/*
 * Checks the scene-object list, the passes over it and the small forwarding functions by running
 * them on hand-built guest memory. The list functions are the real ones, so order and links are
 * read back from memory, while virtual slots and outside engine calls are fakes that record
 * receiver and arguments. The fixture prepares a manager, eight objects and the fakes shared by
 * the tests; fakes needed by a single test are made there. Results of call_this and call_std are
 * the argument bytes popped, so those checks also guard each function's stack contract.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_lists.h"

namespace scene_objects_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kMgrVtable = 0x1000800;
constexpr uint32_t kObjectHeads = 0x1010000;
constexpr uint32_t kGroupHeads = 0x1020000;
constexpr uint32_t kObjects = 0x1100000;  // 0x200 apart
constexpr uint32_t kVtable = 0x1200000;
constexpr uint32_t kDeleteFn = 0x1210000, kSlot7Fn = 0x1210010, kSlot8Fn = 0x1210020;
constexpr uint32_t kReturnFn = 0x1210030, kLinkFn = 0x1210040;

uint32_t object(uint32_t i) { return kObjects + 0x200 * i; }

class SceneObjectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kMgr, kMgrVtable);
    // Slot 5 of the manager takes back objects from cell sets; its fake is registered in the one
    // test that reaches it.
    put_vtable(kMgrVtable, {0, 0, 0, 0, 0, kReturnFn});
    st32(kMgr + AssetManager::kObjectHeads, kObjectHeads);
    st32(kMgr + AssetManager::kGroupHeads, kGroupHeads);
    // Slot 0 deletes, slot 4 is the update of a linked object, and slots 7 and 8 are the two list
    // passes. Linked objects share this table.
    put_vtable(kVtable, {kDeleteFn, 0, 0, 0, kLinkFn, 0, 0, kSlot7Fn, kSlot8Fn});
    for (uint32_t i = 0; i < 8; ++i) put_object(object(i), kVtable);
    // Pops two words, the manager and the mask; the object itself is the receiver.
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    broadcast_ = &fake(guest_addr::SceneObject_BroadcastSlot10, "Broadcast").pops(4);
    delete_ = &fake(kDeleteFn, "Delete").pops(4);
    slot7_ = &fake(kSlot7Fn, "Slot7");
    slot8_ = &fake(kSlot8Fn, "Slot8");
  }
  std::vector<uint32_t> order() {
    std::vector<uint32_t> out;
    // Follows the real links from the head and converts each node back to its object's address.
    for (uint32_t n = ld32(kObjectHeads + List::kHead); n != 0; n = ld32(n + ListNode::kNext)) {
      out.push_back(n - TreeNode::kListNode);
    }
    return out;
  }
  void add(uint32_t i, uint32_t priority, uint32_t mask = 0x12) {
    EXPECT_EQ(call_this(AssetManager_AddSceneObject, kMgr, object(i), mask, priority), 12);
  }
  FakeGuestFunction *mask_, *broadcast_, *delete_, *slot7_, *slot8_;
};

// The list grows as 0, then 1 0, then 1 0 2, then 3 1 0 2: object 2 has the same priority as
// object 0 and stays behind it.
TEST_F(SceneObjectsTest, ObjectsAreKeptInPriorityOrder) {
  add(0, 5);
  add(1, 3);
  add(2, 5);
  add(3, 1);
  EXPECT_EQ(order(), (std::vector<uint32_t>{object(3), object(1), object(0), object(2)}));
  EXPECT_EQ(ld8(object(1) + SceneObject::kDrawPriority), 3);
  EXPECT_EQ(broadcast_->call(0).ecx, object(0));
  EXPECT_EQ(broadcast_->call(0).args[0], 1u);
  EXPECT_EQ(mask_->call(1).ecx, object(1));
  EXPECT_EQ(mask_->call(1).args[0], kMgr);
  EXPECT_EQ(mask_->call(1).args[1], 0x12u);
  // 0x104 is compared in full (after every byte priority) but stored as 4.
  add(4, 0x104);
  EXPECT_EQ(order().back(), object(4));
  EXPECT_EQ(ld8(object(4) + SceneObject::kDrawPriority), 4);
  EXPECT_EQ(call_this(AssetManager_RemoveSceneObject, kMgr, object(0)), 4);
  EXPECT_EQ(order(), (std::vector<uint32_t>{object(3), object(1), object(2), object(4)}));
  // Removal ends with a group mask of 0, whatever mask the object was added with.
  EXPECT_EQ(mask_->calls().back().args[1], 0u);
}

TEST_F(SceneObjectsTest, PassesCallEachObjectAndSlot7SkipsTheMarkedOnes) {
  add(0, 1);
  add(1, 2);
  add(2, 3);
  // The middle object is marked, so a pass that stopped at a marked object instead of skipping it
  // would miss object 2.
  st8(object(1) + TreeNode::kFlags, NodeFlags::kDelete);
  EXPECT_EQ(call_this(AssetManager_SceneObjectsSlot8, kMgr), 0);
  EXPECT_EQ(slot8_->count(), 3u);
  EXPECT_EQ(call_this(AssetManager_SceneObjectsSlot7, kMgr), 0);
  // Stops the test if the count is wrong, because the next line reads the second call.
  ASSERT_EQ(slot7_->count(), 2u);
  EXPECT_EQ(slot7_->call(1).ecx, object(2));
  // Destroying: each unlinked, ungrouped, then deleted.
  clear_calls();
  EXPECT_EQ(call_this(AssetManager_DestroyAllSceneObjects, kMgr), 0);
  EXPECT_TRUE(order().empty());
  ASSERT_EQ(delete_->count(), 3u);
  // Destruction starts at the head, so the object with the lowest priority goes first.
  EXPECT_EQ(delete_->call(0).ecx, object(0));
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  // The group call uses the object as its receiver and so has to come before the delete.
  EXPECT_EQ(call_log().front(), "SetGroupMask");
}

TEST_F(SceneObjectsTest, GroupZeroUpdatesTheLinkedObjectsAndTheObjectLists) {
  auto& link = fake(kLinkFn, "LinkUpdate");
  // Against the skip mask 0x22, 0 and 0x01 allow the update while 0x02 and 0x20 each block it.
  // Object 3 has the allowed 0x01 but is marked for removal further down, which leaves object 0 as
  // the single one updated.
  const uint8_t link_flags[4] = {0, 0x02, 0x20, 0x01};
  for (uint32_t i = 0; i < 4; ++i) {
    // The group node and the linked object sit at +0x100 and +0x180, inside the 0x200 bytes
    // between two objects. The pass finds the object through the node's owner word, so that must
    // be filled in.
    uint32_t node = object(i) + 0x100;
    st32(node + ListNode::kOwner, object(i));
    c.call_this(kTestReturn, List_Append, kGroupHeads, node);
    uint32_t linked = object(i) + 0x180;
    put_object(linked, kVtable);
    st8(linked + SceneObject::kLinkFlags, link_flags[i]);
    st32(object(i) + SceneObject::kLinkB, linked);
  }
  put_object(object(4), kVtable);
  st32(object(4) + 0x100 + ListNode::kOwner, object(4));
  c.call_this(kTestReturn, List_Append, kGroupHeads, object(4) + 0x100);  // no linked object
  st8(object(3) + TreeNode::kFlags, NodeFlags::kDelete);                  // marked: skipped
  constexpr uint32_t kLists = 0x1300000;
  st32(kMgr + AssetManager::kObjectLists, kLists);
  // An arbitrary bit pattern, enough to show that the word is handed over unchanged.
  st32(guest_data::FramePeriod, 0x4242);
  auto& update = fake(guest_addr::Sphere_GetBounds, "ObjectListsUpdate").pops(4);
  EXPECT_EQ(call_this(AssetManager_UpdateGroup0Links, kMgr), 0);
  ASSERT_EQ(link.count(), 1u);
  EXPECT_EQ(link.call(0).ecx, object(0) + 0x180);
  EXPECT_EQ(update.call(0).ecx, kLists);
  EXPECT_EQ(update.call(0).args[0], 0x4242u);
  // With bit 0 set the second run leaves the object lists alone, so the count stays at 1.
  st8(kLists + AssetManagerObjectLists::kFlags, 1);
  call_this(AssetManager_UpdateGroup0Links, kMgr);
  EXPECT_EQ(update.count(), 1u);
}

TEST_F(SceneObjectsTest, CellSetPassesSoundTheActivePackagesAndReleaseTheirObjects) {
  constexpr uint32_t kList = 0x1400000, kP0 = 0x1410000, kP1 = 0x1420000, kVector = 0x1430000;
  put_words(kList, {kP0, kP1});
  st32(kMgr + AssetManager::kPackages + WordList::kCount, 2);
  st32(kMgr + AssetManager::kPackages + WordList::kData, kList);
  // Package 0 stays inactive and gets no sound update. The release pass does not look at this
  // flag; package 0 merely owns no objects there.
  st8(kP1 + Package::kActive, 1);
  auto& sounds = fake(guest_addr::CellSet_UpdateSounds, "UpdateSounds");
  EXPECT_EQ(call_this(AssetManager_UpdateCellSetSounds, kMgr), 0);
  ASSERT_EQ(sounds.count(), 1u);
  EXPECT_EQ(sounds.call(0).ecx, kP1 + Package::kCellSet);
  // Covers the three kinds of entry: objects to hand back, an empty place, and object 1, which is
  // marked and so deleted.
  put_words(kVector, {object(0), 0, object(1), object(2)});
  st8(object(1) + TreeNode::kFlags, NodeFlags::kDelete);
  st32(kP1 + Package::kCellSet + CellSet::kOwnedCount, 4);
  st32(kP1 + Package::kCellSet + CellSet::kOwnedData, kVector);
  auto& handed = fake(kReturnFn, "ReturnObject").pops(4);
  EXPECT_EQ(call_this(AssetManager_ReleaseCellSetObjects, kMgr), 0);
  EXPECT_EQ(delete_->call(0).ecx, object(1));
  ASSERT_EQ(handed.count(), 2u);
  EXPECT_EQ(handed.call(0).ecx, kMgr);
  EXPECT_EQ(handed.call(0).args[0], object(0));
  EXPECT_EQ(handed.call(1).args[0], object(2));
  // Only the deleted object's entry turns to 0; the two handed back are still listed.
  const std::vector<uint32_t> want = {object(0), 0, 0, object(2)};
  for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(ld32(kVector + 4 * j), want[j]);
}

TEST_F(SceneObjectsTest, StreamsStartUnlessTheSameOneIsPlaying) {
  constexpr uint32_t kQueue = 0x1500000;
  auto& start = fake(guest_addr::SoundQueue_PlayStream, "StartStream").pops(20);
  st32(guest_data::SoundQueueObject, 0);
  // The function never uses its receiver, so 0 will do. Without a queue it still has to pop its
  // four arguments.
  EXPECT_EQ(call_this(AssetManager_PlayStream, 0u, 0x1B000001u, 0x10000u, 7u, 8u), 16);
  EXPECT_EQ(start.count(), 0u);
  st32(guest_data::SoundQueueObject, kQueue);
  st32(kQueue + SoundQueue::kStreamId, 0x1B000001);
  st8(kQueue + SoundQueue::kStreamFlag, 1);
  call_this(AssetManager_PlayStream, 0u, 0x1B000001u, 0x10000u, 7u, 8u);
  EXPECT_EQ(start.count(), 0u);
  // The same id no longer blocks the start once the flag is not 1.
  st8(kQueue + SoundQueue::kStreamFlag, 0);
  call_this(AssetManager_PlayStream, 0u, 0x1B000001u, 0x10000u, 7u, 8u);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.call(0).ecx, kQueue);
  // The arguments change places: 7 and 8 move up behind the id, bit 16 of 0x10000 arrives as 1 in
  // fourth place, and the last 1 is a constant.
  EXPECT_EQ(std::vector<uint32_t>(start.call(0).args, start.call(0).args + 5),
            (std::vector<uint32_t>{0x1B000001u, 7, 8, 1, 1}));
  // 0xFFFEFFFF has each bit set except bit 16, which shows that no other bit leaks into the
  // argument.
  call_this(AssetManager_PlayStream, 0u, 0x1B000002u, 0xFFFEFFFFu, 7u, 8u);
  EXPECT_EQ(start.call(1).args[3], 0u);
}

TEST_F(SceneObjectsTest, ForwardersPassTheirArgumentsOn) {
  // A record item gets an identity world matrix, not yet valid.
  constexpr uint32_t kItem = 0x1600000, kHolder = 0x1610000;
  stf32(guest_data::FloatOne, 1.0f);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(kItem);
  // Set beforehand so that the clearing can be seen.
  st8(kItem + SceneNode::kWorldValid, 1);
  EXPECT_EQ(call_this(AssetManager_CreateItemForRecord, 0u, kHolder, 0x55u, 0u), 12);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(create.call(0).args[0], kHolder + Package::kFile);
  EXPECT_EQ(create.call(0).args[1], 0x55u);
  EXPECT_EQ(floats_at(kItem + SceneNode::kWorld, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ld8(kItem + SceneNode::kWorldValid), 0);
  // When no item is made, the matrix and flag writes must be skipped, since they would land near
  // address 0.
  create.returns(0);
  call_this(AssetManager_CreateItemForRecord, 0u, kHolder, 0x55u, 0u);
  EXPECT_EQ(c.g_eax, 0u);

  auto& evaluate = fake(guest_addr::LightPool_PickForBox, "Evaluate").pops(4);
  st32(guest_data::ActiveLightingObject, 0x1620000);
  c.call_cdecl(kTestReturn, ActiveLighting_EvaluatePoint, 0x1630000u);
  EXPECT_EQ(evaluate.call(0).ecx, 0x1620000u);
  EXPECT_EQ(evaluate.call(0).args[0], 0x1630000u);
  st32(guest_data::ActiveLightingObject, 0);
  // A nonzero count beforehand shows that the branch without lighting resets it.
  stf32(guest_data::PickedLightCount, 3.0f);
  c.call_cdecl(kTestReturn, ActiveLighting_EvaluatePoint, 0x1630000u);
  EXPECT_EQ(ldf32(guest_data::PickedLightCount), 0.0f);

  auto& slot5 = fake(guest_addr::SceneNode_QueryIfEnabled, "CallSlot5").pops(8).returns(0x99);
  EXPECT_EQ(call_std(SceneItem_Slot5Callback, kItem, 1u, 2u, 3u), 16);
  // The value of the inner call comes back through eax untouched.
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(slot5.call(0).ecx, kItem);
  // The arguments shift by one place: the callback's third word, 2, is the method's second.
  EXPECT_EQ(slot5.call(0).args[1], 2u);
  auto& flag8 = fake(guest_addr::SceneNode_RefreshBounds, "Flag8");
  EXPECT_EQ(call_std(SceneItem_Flag8Callback, kItem), 4);
  EXPECT_EQ(flag8.call(0).ecx, kItem);

  constexpr uint32_t kOwner = 0x1640000, kPool = 0x1650000;
  st32(kOwner + RecordPoolOwner::kPool, kPool);
  auto& alloc = fake(guest_addr::LightPool_AllocRecord, "Alloc").returns(0x1660000);
  auto& init_a = fake(guest_addr::LightRecord_Init, "InitA").pops(12);
  auto& init_b = fake(guest_addr::LightRecord_InitAt, "InitB").pops(16);
  EXPECT_EQ(call_this(PooledRecord_SpawnA, kOwner, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.g_eax, 0x1660000u);
  EXPECT_EQ(alloc.call(0).ecx, kPool);
  EXPECT_EQ(init_a.call(0).ecx, 0x1660000u);
  EXPECT_EQ(init_a.call(0).args[2], 3u);
  EXPECT_EQ(call_this(PooledRecord_SpawnB, kOwner, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(init_b.call(0).args[3], 4u);
  // With the pool exhausted the result is 0 and the initialiser is not called, so its count stays
  // at 1 from the earlier spawn.
  alloc.returns(0);
  EXPECT_EQ(call_this(PooledRecord_SpawnB, kOwner, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(init_b.count(), 1u);
}

}  // namespace scene_objects_test
