/*
 * Runs the asset manager's construction, destruction, removal and shutdown routines on a fake
 * guest heap, then checks the memory and recorded calls they leave behind. The fixture fakes the
 * lighting constructor and the deleting entries of lighting and packages, so ownership shows up as
 * a call on a known object. construct() lets the constructor under test set up the lists, and
 * add_package() and add_view_item() then fill them. Slots and the package list are separate arrays
 * naming the same packages, so removal has to update both.
 */
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"

namespace asset_manager_lifecycle_test {

constexpr uint32_t kPackageVtable = 0x3100000;
constexpr uint32_t kPackageDelete = 0x3100100;
constexpr uint32_t kFile = 0x3200000;
constexpr uint32_t kDp = 0x3210000;
constexpr uint32_t kLightingVtable = 0x3220000;
constexpr uint32_t kLightingDelete = 0x3220100;

class AssetManagerLifecycleTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // The lighting object's constructor gives it a table whose slot 0 deletes it.
    put_vtable(kLightingVtable, {kLightingDelete});
    lighting_ = &fake(guest_addr::LightPool_Construct, "LightingCtor")
                     .does([](GuestContext& g, const FakeCall& k) {
                       st32(k.ecx, kLightingVtable);
                       g.g_eax = k.ecx;
                     });
    // The fake frees the block itself, because a deleting destructor called with flag 1 gives back
    // its own memory. Without this the live count after the base destructor would be one too high.
    lighting_delete_ = &fake(kLightingDelete, "DeleteLighting")
                            .pops(4)
                            .does([this](GuestContext&, const FakeCall& k) { heap_.free(k.ecx); });
    put_vtable(kPackageVtable, {kPackageDelete});
    // By default this fake only records the call and leaves the package block live, so a test that
    // counts live blocks has to replace it with one that frees.
    delete_ = &fake(kPackageDelete, "DeletePackage").pops(4);
  }
  // The constructor also publishes the new manager in ActiveAssetManager. The defaults 3 and 0
  // give 3 + 5 = 8 group heads and 0 + 1 = 1 object head.
  uint32_t construct(uint32_t a = 3, uint32_t b = 0) {
    uint32_t self = heap_.alloc(AssetManager::kBaseSize);
    c.call_this(kTestReturn, AssetManager_BaseCtor, self, a, b);
    return self;
  }
  // A package in a new slot of section key `key` of kFile, on the package list.
  uint32_t add_package(uint32_t self, uint32_t key, bool in_list = true) {
    uint32_t p = heap_.alloc(Package::kSize);
    put_object(p, kPackageVtable);
    st32(p + Package::kFile, kFile);
    st32(p + Package::kId, key);
    GuestLocal v(c, 16, 4);
    // The third word is the slot's own number, taken from the count before the append. The
    // constructor has already made slot 0, so the first package gets number 1 and lands in slot 1.
    put_words(v.addr(), {kFile, key, ld32(self + AssetManager::kSlots + WordList::kCount), p});
    c.call_this(kTestReturn, PackageSlotArray_AppendCopies, self + AssetManager::kSlots, v.addr(),
                1u);
    if (in_list) append(self + AssetManager::kPackages, p);
    return p;
  }
  // Storage comes from heap_ so that the routines under test can release it. A full array grows to
  // n + 8 words: an empty one gets 8, and the ninth append finds 8 < 9 and moves to 16.
  void append(uint32_t array, uint32_t word) {
    uint32_t n = ld32(array + WordList::kCount);
    if (ld32(array + WordList::kCapacity) < n + 1) {
      uint32_t q = heap_.realloc(ld32(array + WordList::kData), 4 * (n + 8));
      st32(array + WordList::kData, q);
      st32(array + WordList::kCapacity, n + 8);
    }
    // The data pointer is read again because the realloc above may have moved the block.
    st32(ld32(array + WordList::kData) + 4 * n, word);
    st32(array + WordList::kCount, n + 1);
  }
  std::vector<uint32_t> words(uint32_t array) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ld32(array + WordList::kCount); ++i) {
      out.push_back(ld32(ld32(array + WordList::kData) + 4 * i));
    }
    return out;
  }
  uint32_t slot_package(uint32_t self, uint32_t s) {
    return ld32(ld32(self + AssetManager::kSlots + WordList::kData) + 16 * s +
                PackageSlot::kPackage);
  }
  // A view item with cell-list counts set, in the manager's first list.
  uint32_t add_view_item(uint32_t self) {
    uint32_t item = heap_.alloc(ViewItem::kSize);
    guest_fill(item, 0, ViewItem::kSize);
    // The counts have no cell data behind them. They are markers that a routine dropping the cells
    // must bring back to 0.
    st32(item + ViewItem::kCells0 + WordList::kCount, 5);
    st32(item + ViewItem::kCells1 + WordList::kCount, 6);
    append(self + AssetManager::kViewItems, item);
    return item;
  }
  FakeGuestFunction *lighting_, *lighting_delete_, *delete_;
};

// The arguments carry extra bits above their low bytes on purpose: 0xFFFFFF03 must count as 3 and
// 0x100 as 0.
TEST_F(AssetManagerLifecycleTest, ConstructionLaysOutTheBaseAndPublishesIt) {
  uint32_t self = heap_.alloc(AssetManager::kBaseSize);
  EXPECT_EQ(call_this(AssetManager_BaseCtor, self, 0xFFFFFF03u, 0x100u), 8);
  EXPECT_EQ(c.g_eax, self);
  EXPECT_EQ(ld32(self), guest_data::AssetManager_vtable);
  EXPECT_EQ(ld32(guest_data::ActiveAssetManager), self);
  // One zero slot, capacity one step of 64.
  EXPECT_EQ(ld32(self + AssetManager::kSlots + WordList::kCount), 1u);
  EXPECT_EQ(ld32(self + AssetManager::kSlots + WordList::kCapacity), 64u);
  EXPECT_EQ(ld32(self + AssetManager::kSlots + WordList::kStep), 64u);
  for (uint32_t k = 0; k < 16; k += 4) {
    EXPECT_EQ(ld32(ld32(self + AssetManager::kSlots + WordList::kData) + k), 0u);
  }
  const uint32_t lists[3] = {AssetManager::kPackages, AssetManager::kViewItems,
                             AssetManager::kViewItems2};
  const uint32_t steps[3] = {8, 4, 4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(self + lists[i] + WordList::kStep), steps[i]);
    EXPECT_EQ(ld32(self + lists[i] + WordList::kCount), 0u);
    EXPECT_EQ(ld32(self + lists[i] + WordList::kData), 0u);
  }
  EXPECT_EQ(ld32(self + AssetManager::kVisibleCells), 0u);
  uint32_t params = self + AssetManager::kRenderParams;
  EXPECT_EQ(floats_at(params, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(ld16(params + RenderParams::kLevel), 0x7FFF);
  EXPECT_EQ(ld16(params + RenderParams::kFlags), 0);
  EXPECT_EQ(ld8(params + RenderParams::kPriority), 0);
  EXPECT_EQ(heap_.size(ld32(self + AssetManager::kLighting)), 4276u);
  EXPECT_EQ(lighting_->call(0).ecx, ld32(self + AssetManager::kLighting));
  EXPECT_EQ(ld32(self + AssetManager::kObjectLists), 0u);
  EXPECT_EQ(ld8(self + AssetManager::kResetPending), 1);
  EXPECT_EQ(ld8(self + AssetManager::kObjectHeadCount), 1);  // B = 0 in its low byte
  EXPECT_EQ(ld8(self + AssetManager::kGroupHeadCount), 8);
  // Each head takes 8 bytes, so 1 object head needs 8 and 8 group heads need 64.
  EXPECT_EQ(heap_.size(ld32(self + AssetManager::kObjectHeads)), 8u);
  EXPECT_EQ(heap_.size(ld32(self + AssetManager::kGroupHeads)), 64u);
  for (uint32_t k = 0; k < 64; k += 4)
    EXPECT_EQ(ld32(ld32(self + AssetManager::kGroupHeads) + k), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kWord144), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kWord148), 0xFFFFFFFFu);
}

// Both head counts are single bytes: 251 + 5 and 255 + 1 each make 256, which is stored as 0, so
// the object head block is allocated with size 0.
TEST_F(AssetManagerLifecycleTest, HeadCountsWrapInTheirBytesAndFailuresLeaveZero) {
  uint32_t self = heap_.alloc(AssetManager::kBaseSize);
  fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
    // Only the 4276-byte request, the lighting object, fails. The manager must then store 0 and
    // skip the lighting constructor, which would otherwise run on a null object.
    g.g_eax = k.args[0] == 4276 ? 0 : heap_.alloc(k.args[0]);
  });
  call_this(AssetManager_BaseCtor, self, 251u, 255u);
  EXPECT_EQ(ld8(self + AssetManager::kObjectHeadCount), 0);
  EXPECT_EQ(ld8(self + AssetManager::kGroupHeadCount), 0);
  EXPECT_EQ(heap_.size(ld32(self + AssetManager::kObjectHeads)), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kLighting), 0u);
  EXPECT_EQ(lighting_->count(), 0u);
}

TEST_F(AssetManagerLifecycleTest, DeletingDestructorRunsTheBaseDestructor) {
  // The check receives the flags the destructor ran with. Bit 0 makes it free the object too, so
  // the cleared fields can be read only when that bit is off.
  expect_deleting_dtor(
      AssetManager_DeletingDtor, guest_addr::MemFree, [&] { return construct(); },
      [&](uint32_t self, uint32_t flags) {
        if ((flags & 1) != 0) return;  // the object went back to the heap
        EXPECT_EQ(ld32(self + AssetManager::kObjectHeads), 0u);
        EXPECT_EQ(ld32(self + AssetManager::kLighting), 0u);
      });
}

TEST_F(AssetManagerLifecycleTest, BaseDestructorReleasesWhatTheManagerOwns) {
  uint32_t self = construct();
  uint32_t lighting = ld32(self + AssetManager::kLighting);
  uint32_t lists = heap_.alloc(64);
  st32(self + AssetManager::kObjectLists, lists);
  // This fake only records its call and frees nothing, so the final live count also proves that
  // the destructor gives back the 64-byte block itself.
  auto& release = fake(guest_addr::DynamicsWorld_dtor, "ObjectListsRelease");
  uint32_t p = add_package(self, 0x85000001);
  delete_->does([&](GuestContext&, const FakeCall& k) { heap_.free(k.ecx); });
  append(self + AssetManager::kViewItems2, 0x1234);
  call_this(AssetManager_BaseDtor, self);
  EXPECT_EQ(delete_->call(0).ecx, p);
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  EXPECT_EQ(release.call(0).ecx, lists);
  EXPECT_EQ(lighting_delete_->call(0).ecx, lighting);
  EXPECT_EQ(lighting_delete_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(self + AssetManager::kObjectLists), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kLighting), 0u);
  // Everything the manager held is back with the heap but the manager itself.
  EXPECT_EQ(heap_.live_count(), 1);
  EXPECT_TRUE(heap_.live(self));
}

// Removal goes from file and id to a package in two steps: the file's data package turns the id
// into a section key, and the slot with that file and key names the package. Here 0x05000009
// becomes 0x85000001, which is slot 1.
TEST_F(AssetManagerLifecycleTest, RemovingAPackageTakesItFromTheListAndItsSlot) {
  uint32_t self = construct();
  uint32_t p1 = add_package(self, 0x85000001);
  uint32_t p2 = add_package(self, 0x85000002);
  uint32_t item = add_view_item(self);
  st32(kFile + PackageFile::kDataPackage, kDp);
  auto& indexed =
      fake(guest_addr::DataPackage_FindTypedIndex, "IndexedKey").pops(4).returns(0x85000001);
  EXPECT_EQ(call_this(AssetManager_RemovePackage, self, kFile, 0x05000009u), 8);
  EXPECT_EQ(indexed.call(0).ecx, kDp);
  EXPECT_EQ(indexed.call(0).args[0], 0x05000009u);
  EXPECT_EQ(words(self + AssetManager::kPackages), std::vector<uint32_t>{p2});
  EXPECT_EQ(delete_->call(0).ecx, p1);
  // The slot is emptied, not taken out. Slot numbers are positions in the array, so closing the
  // gap would renumber p2 from 2 to 1.
  EXPECT_EQ(slot_package(self, 1), 0u);
  EXPECT_EQ(slot_package(self, 2), p2);
  EXPECT_EQ(ld32(self + AssetManager::kSlots + WordList::kCount), 3u);  // the slot stays
  // The view item was never tied to p1, yet its counts of 5 and 6 both go to 0.
  EXPECT_EQ(ld32(item + ViewItem::kCells0 + WordList::kCount), 0u);
  EXPECT_EQ(ld32(item + ViewItem::kCells1 + WordList::kCount), 0u);
  // The last package: the list storage goes back.
  indexed.returns(0x85000002);
  uint32_t storage = ld32(self + AssetManager::kPackages + WordList::kData);
  call_this(AssetManager_RemovePackage, self, kFile, 0x0500000Au);
  EXPECT_FALSE(heap_.live(storage));
  EXPECT_EQ(ld32(self + AssetManager::kPackages + WordList::kData), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kPackages + WordList::kCapacity), 0u);
  // A file without its root: nothing.
  st32(kFile + PackageFile::kDataPackage, 0);
  // The count is set to 5 again so that an early return can be told from a cleared list.
  st32(item + ViewItem::kCells0 + WordList::kCount, 5);
  call_this(AssetManager_RemovePackage, self, kFile, 0x0500000Au);
  EXPECT_EQ(indexed.count(), 2u);
  EXPECT_EQ(ld32(item + ViewItem::kCells0 + WordList::kCount), 5u);
}

TEST_F(AssetManagerLifecycleTest, UnloadAllDeletesThePackagesThatHaveASlot) {
  uint32_t self = construct();
  uint32_t p1 = add_package(self, 0x85000001);
  uint32_t p2 = add_package(self, 0x85000002);
  // This block is on the package list but has no slot and is given no vtable. The two deletions
  // expected below show that it leaves the list without being deleted.
  uint32_t loose = heap_.alloc(16);
  append(self + AssetManager::kPackages, loose);
  uint32_t item = add_view_item(self);
  EXPECT_EQ(call_this(AssetManager_UnloadAll, self), 0);
  ASSERT_EQ(delete_->count(), 2u);
  EXPECT_EQ(delete_->call(0).ecx, p1);
  EXPECT_EQ(delete_->call(1).ecx, p2);
  EXPECT_EQ(slot_package(self, 1), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kPackages + WordList::kCount), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kPackages + WordList::kData), 0u);
  EXPECT_EQ(ld32(item + ViewItem::kCells0 + WordList::kCount), 0u);
  // Empty: only the view items' counts.
  st32(item + ViewItem::kCells1 + WordList::kCount, 2);
  call_this(AssetManager_UnloadAll, self);
  EXPECT_EQ(delete_->count(), 2u);
  EXPECT_EQ(ld32(item + ViewItem::kCells1 + WordList::kCount), 0u);
}

TEST_F(AssetManagerLifecycleTest, ResetPackagesResetsEachCellSetInOrder) {
  uint32_t self = construct();
  uint32_t p1 = add_package(self, 0x85000001);
  uint32_t p2 = add_package(self, 0x85000002);
  st32(self + AssetManager::kVisibleCells + List::kHead, 0x777);
  st32(self + AssetManager::kVisibleCells + List::kTail, 0x778);
  auto& reset = fake(guest_addr::CellSet_Reset, "CellSetReset");
  EXPECT_EQ(call_this(AssetManager_ResetPackages, self), 0);
  ASSERT_EQ(reset.count(), 2u);
  EXPECT_EQ(reset.call(0).ecx, p1 + Package::kCellSet);
  EXPECT_EQ(reset.call(1).ecx, p2 + Package::kCellSet);
  EXPECT_EQ(ld32(self + AssetManager::kVisibleCells + List::kHead), 0u);
  EXPECT_EQ(ld32(self + AssetManager::kVisibleCells + List::kTail), 0u);
  // The constructor left this byte at 1, so 0 shows that the reset has cleared it.
  EXPECT_EQ(ld8(self + AssetManager::kResetPending), 0);
}

TEST_F(AssetManagerLifecycleTest, ShutdownHookEmptiesThePublishedManager) {
  auto& destroy = fake(guest_addr::AssetManager_DestroyAllSceneObjects, "DestroyAll");
  // The hook is called with a null object and finds its target in ActiveAssetManager, so with
  // nothing published it must do nothing.
  st32(guest_data::ActiveAssetManager, 0);
  EXPECT_EQ(call_this(AssetManager_ShutdownHook, 0u), 0);
  EXPECT_EQ(destroy.count(), 0u);
  uint32_t self = construct();
  uint32_t p = add_package(self, 0x85000001);
  // Calls recorded during construction, such as the lighting constructor, are dropped so that the
  // log starts with the hook's own first call.
  clear_calls();
  call_this(AssetManager_ShutdownHook, 0u);
  EXPECT_EQ(destroy.call(0).ecx, self);
  EXPECT_EQ(delete_->call(0).ecx, p);
  // The scene objects are destroyed before the first package is deleted.
  EXPECT_EQ(call_log().front(), "DestroyAll");
}

TEST_F(AssetManagerLifecycleTest, RemovingAViewItemTakesItFromBothListsAndDestroysItOnce) {
  uint32_t self = construct();
  uint32_t other = add_view_item(self);
  uint32_t item = add_view_item(self);
  // The second list holds the pair in the opposite order, so the item leaves from the end of one
  // list and from the front of the other.
  append(self + AssetManager::kViewItems2, item);
  append(self + AssetManager::kViewItems2, other);
  fake(guest_addr::PtrArray_IndexOf, "IndexOf").does([](GuestContext& g, const FakeCall& k) {
    int32_t found = -1;
    for (uint32_t i = 0; i < ld32(k.args[0] + WordList::kCount); ++i) {
      if (ld32(ld32(k.args[0] + WordList::kData) + 4 * i) == k.args[1]) {
        found = static_cast<int32_t>(i);
        break;
      }
    }
    g.g_eax = static_cast<uint32_t>(found);
  });
  // What the item owns.
  constexpr uint32_t kQueue = 0x3400000, kOwnedVtable = 0x3400100, kOwnedDelete = 0x3400200;
  st32(guest_data::SoundQueueObject, kQueue);
  st32(item + ViewItem::kListener, 0x3400300);
  uint32_t owned = heap_.alloc(16);
  put_vtable(kOwnedVtable, {kOwnedDelete});
  put_object(owned, kOwnedVtable);
  st32(item + ViewItem::kOwned, owned);
  auto& owned_delete =
      fake(kOwnedDelete, "DeleteOwned").pops(4).does([&](GuestContext&, const FakeCall& k) {
        // This goes straight to heap_, so the owned block is not among the calls recorded by free_
        // and compared below.
        heap_.free(k.ecx);
      });
  auto& remove_listener = fake(guest_addr::SoundQueue_RemoveListener, "RemoveListener").pops(4);
  std::vector<uint32_t> arrays;
  // The order of this loop is the release order the test expects, as the blocks are collected here
  // and later compared with the recorded frees.
  for (uint32_t a : {ViewItem::kShapes, ViewItem::kPoints, ViewItem::kCells1, ViewItem::kCells0}) {
    uint32_t block = heap_.alloc(32);
    st32(item + a + WordList::kData, block);
    arrays.push_back(block);
  }
  free_->clear();
  EXPECT_EQ(call_this(AssetManager_RemoveViewItem, self, item), 4);
  EXPECT_EQ(words(self + AssetManager::kViewItems), std::vector<uint32_t>{other});
  EXPECT_EQ(words(self + AssetManager::kViewItems2), std::vector<uint32_t>{other});
  EXPECT_EQ(remove_listener.call(0).ecx, kQueue);
  EXPECT_EQ(remove_listener.call(0).args[0], 0x3400300u);
  EXPECT_EQ(owned_delete.call(0).args[0], 1u);
  std::vector<uint32_t> freed;
  for (const FakeCall& k : free_->calls()) freed.push_back(k.args[0]);
  // The item comes last, since its array pointers must be read before its own block is freed.
  arrays.push_back(item);
  EXPECT_EQ(freed, arrays);  // +104, +88, +60, +44, then the item
  // An absent item with the sound system off: only the lists are searched.
  free_->clear();
  st32(guest_data::SoundQueueObject, 0);
  EXPECT_EQ(call_this(AssetManager_RemoveViewItem, self, 0u), 4);
  EXPECT_EQ(free_->count(), 0u);
  EXPECT_EQ(words(self + AssetManager::kViewItems), std::vector<uint32_t>{other});
}

}  // namespace asset_manager_lifecycle_test
