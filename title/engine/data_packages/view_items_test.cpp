/*
 * Tests how view items are created, flattened and set up for a frame, using a fake heap for their
 * storage and fakes for the sound, renderer and package calls. The list code is run for real, with
 * a fake resize that grows storage on that heap, so lists can be compared by their contents. The
 * construction tests come first, then a hand-linked cell tree is flattened twice to show that
 * storage is reused. The last test runs the whole per-frame set-up and checks the order of its
 * outside calls, once with every optional step and once with these left out.
 */
#include <string>
#include <vector>

#include "title/common/layouts.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/sound/queue/sound_update.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"

namespace view_items_test {

// Fixed guest addresses for the objects that the tests write by hand. View items are not among
// them: they come from the fake heap.
constexpr uint32_t kMgr = 0x3100000;
constexpr uint32_t kQueue = 0x3110000;
constexpr uint32_t kListener = 0x3120000;
constexpr uint32_t kCells = 0x3200000;  // CellStates
constexpr uint32_t kRenderer = 0x3300000;
constexpr uint32_t kRendererVtable = 0x3300100;
constexpr uint32_t kCamera = 0x3310000;
constexpr uint32_t kCameraVtable = 0x3310100;
constexpr uint32_t kMatrix = 0x3320000;
constexpr uint32_t kPrepareFn = 0x3330000;
constexpr uint32_t kRefreshFn = 0x3330010;

uint32_t cell(uint32_t i) { return kCells + CellState::kSize * i; }

// Supplies the listener and resize fakes, plus helpers to read a list back and to link cells into
// trees.
class ViewItemsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::SoundQueueObject, kQueue);
    // The two manager lists are not set up by any constructor here, so they need a step by hand.
    // With a step of 0 the fake resize below would loop without end.
    st32(kMgr + AssetManager::kViewItems + WordList::kStep, 4);
    st32(kMgr + AssetManager::kViewItems2 + WordList::kStep, 4);
    listener_ = &fake(guest_addr::SoundQueue_AddListener, "CreateListener").returns(kListener);
    resize_ =
        &fake(guest_addr::Array_Resize, "Resize")
             .pops(4)
             .does([this](GuestContext&, const FakeCall& k) {
               // Grows by whole steps until the wanted count fits: from capacity 0 with step 4, a
               // request for 1 gives 4. The appends that follow then need no further call.
               uint32_t want = k.args[0];
               int32_t cap = lds32(k.ecx + WordList::kCapacity) + lds32(k.ecx + WordList::kStep);
               while (cap < static_cast<int32_t>(want)) cap += lds32(k.ecx + WordList::kStep);
               // Reallocating keeps the words already stored, while the data pointer may change,
               // as the append code has to allow for.
               st32(k.ecx + WordList::kData, heap_.realloc(ld32(k.ecx + WordList::kData), 4 * cap));
               st32(k.ecx + WordList::kCapacity, static_cast<uint32_t>(cap));
             });
  }
  std::vector<uint32_t> words(uint32_t array) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ld32(array + WordList::kCount); ++i) {
      out.push_back(ld32(ld32(array + WordList::kData) + 4 * i));
    }
    return out;
  }
  // Links cell `child` into the child list of cell `parent` (or the visible-cell list).
  void link(uint32_t list, uint32_t child) {
    // The flattening code takes the cell from the node's owner word, so it must be set before the
    // node is linked. A cell's list node sits at its very start, which is why one address serves
    // for both.
    st32(child + ListNode::kOwner, child);
    c.call_this(kTestReturn, List_Append, list, child);
  }
  FakeGuestFunction *listener_, *resize_;
};

TEST_F(ViewItemsTest, AViewItemStartsEmptyWithItsListener) {
  uint32_t item = heap_.alloc(ViewItem::kSize);
  // The argument has a bit above its low byte, to show that 7 and not 0x107 is stored.
  EXPECT_EQ(call_this(ViewItem_ctor, item, 0x107u), 4);
  EXPECT_EQ(c.g_eax, item);
  EXPECT_EQ(listener_->call(0).ecx, kQueue);
  EXPECT_EQ(ld32(item + ViewItem::kListener), kListener);
  EXPECT_EQ(ld8(kListener + SoundListener::kActive), 7);
  const uint32_t lists[4] = {ViewItem::kCells0, ViewItem::kCells1, ViewItem::kPoints,
                             ViewItem::kShapes};
  // The two cell lists begin with a small step and the two record lists with a larger one.
  const uint32_t steps[4] = {4, 4, 16, 16};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ld32(item + lists[i] + WordList::kStep), steps[i]);
    EXPECT_EQ(ld32(item + lists[i] + WordList::kCapacity), 0u);
    EXPECT_EQ(ld32(item + lists[i] + WordList::kCount), 0u);
    EXPECT_EQ(ld32(item + lists[i] + WordList::kData), 0u);
  }
  EXPECT_EQ(floats_at(item, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(ld32(item + ViewItem::kOwned), 0u);
  EXPECT_EQ(ld8(item + ViewItem::kByte72), 0);
  // No listener handed out: +64 stays 0 and nothing is written for it.
  listener_->returns(0);
  // This is the address a write through a null listener would hit. The mark 0x5A has to survive a
  // construction whose argument is 1.
  st8(SoundListener::kActive, 0x5A);
  call_this(ViewItem_ctor, item, 1u);
  EXPECT_EQ(ld32(item + ViewItem::kListener), 0u);
  EXPECT_EQ(ld8(SoundListener::kActive), 0x5A);
}

TEST_F(ViewItemsTest, CreatedItemsJoinBothListsInOrder) {
  // The manager goes in as the object, and the argument is passed on to the constructor as the
  // listener's byte.
  EXPECT_EQ(call_this(AssetManager_CreateViewItem, kMgr, 1u), 4);
  uint32_t a = c.g_eax;
  call_this(AssetManager_CreateViewItem, kMgr, 0u);
  uint32_t b = c.g_eax;
  EXPECT_EQ(heap_.size(a), ViewItem::kSize);
  EXPECT_EQ(words(kMgr + AssetManager::kViewItems), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(words(kMgr + AssetManager::kViewItems2), (std::vector<uint32_t>{a, b}));
  // Two items mean four appends, yet two resizes: each list grows from 0 to 4 at its first item
  // and has room for the second.
  EXPECT_EQ(resize_->count(), 2u);  // once per list: the first growth has room for four
  // From here on allocation fails, so the next call must return 0 and leave the two earlier
  // entries as they are.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(AssetManager_CreateViewItem, kMgr, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(words(kMgr + AssetManager::kViewItems).size(), 2u);
}

TEST_F(ViewItemsTest, ACellTreeFlattensDepthFirstAndEmptiesItsChildLists) {
  uint32_t item = heap_.alloc(ViewItem::kSize);
  call_this(ViewItem_ctor, item, 0u);
  // Root 0 with children 1 (child 3) and 2 (child 4); root 5 alone.
  link(cell(0) + CellState::kChildHead, cell(1));
  // Appended after cell 1, so cell 2 and its child must follow the complete subtree of cell 1.
  link(cell(0) + CellState::kChildHead, cell(2));
  link(cell(1) + CellState::kChildHead, cell(3));
  link(cell(2) + CellState::kChildHead, cell(4));
  link(kMgr + AssetManager::kVisibleCells, cell(0));
  link(kMgr + AssetManager::kVisibleCells, cell(5));
  EXPECT_EQ(call_this(AssetManager_FlattenCellTree, kMgr, item, 1u), 8);
  // Cell 3 comes before cell 2 because a subtree is finished before the next sibling starts. Root
  // 5 follows once all of root 0 is done.
  EXPECT_EQ(words(item + ViewItem::kCells1),
            (std::vector<uint32_t>{cell(0), cell(1), cell(3), cell(2), cell(4), cell(5)}));
  EXPECT_EQ(ld32(item + ViewItem::kCells1 + WordList::kStep), 16u);
  // The flatten ran for pass 1, so the list of pass 0 has to stay empty.
  EXPECT_EQ(words(item + ViewItem::kCells0).size(), 0u);
  EXPECT_EQ(ld32(kMgr + AssetManager::kVisibleCells + List::kHead), 0u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ld32(cell(i) + CellState::kChildHead), 0u) << i;
  // Again: the count starts over, the storage stays; a lone cell appends itself once.
  uint32_t storage = ld32(item + ViewItem::kCells1 + WordList::kData);
  // The child list of cell 0 is empty by now, so the call adds a single word and the count goes
  // from 6 to 7. The flatten after it must discard all seven.
  EXPECT_EQ(call_this(AssetManager_AppendCellTree, kMgr, item, cell(0), 1u), 12);
  link(kMgr + AssetManager::kVisibleCells, cell(0));
  call_this(AssetManager_FlattenCellTree, kMgr, item, 1u);
  EXPECT_EQ(words(item + ViewItem::kCells1), std::vector<uint32_t>{cell(0)});
  // Storage was made for 16 words at the first growth. Nothing here exceeds that, so the pointer
  // must not have moved.
  EXPECT_EQ(ld32(item + ViewItem::kCells1 + WordList::kData), storage);
}

TEST_F(ViewItemsTest, BeginViewPlacesTheItemAndRebuildsItsCells) {
  uint32_t item = heap_.alloc(ViewItem::kSize);
  call_this(ViewItem_ctor, item, 0u);
  st32(guest_data::RendererObject, kRenderer);
  // The preparation call is entry 6 of the renderer's table, and the camera's refresh is entry 1
  // of its own.
  put_vtable(kRendererVtable, {0, 0, 0, 0, 0, 0, kPrepareFn});
  put_object(kRenderer, kRendererVtable);
  put_vtable(kCameraVtable, {0, kRefreshFn});
  put_object(kCamera, kCameraVtable);
  for (uint32_t k = 0; k < 8; ++k) stf32(kCamera + ViewCamera::kFirstVector + 4 * k, 1.0f + k);
  // The elements run from 10 to 25, so the translation in elements 12 to 15 reads 22, 23, 24, 25
  // and cannot be mistaken for another row.
  for (uint32_t k = 0; k < 16; ++k) stf32(kMatrix + 4 * k, 10.0f + k);
  constexpr uint32_t kPackageList = 0x3400000, kP1 = 0x3410000, kP2 = 0x3420000;
  put_words(kPackageList, {kP1, kP2});
  st32(kMgr + AssetManager::kPackages + WordList::kCount, 2);
  st32(kMgr + AssetManager::kPackages + WordList::kData, kPackageList);
  st8(kMgr + AssetManager::kResetPending, 1);
  fake(guest_addr::AssetManager_ResetPackages, "Reset");
  fake(kPrepareFn, "Prepare");
  auto& field = fake(guest_addr::SetField76, "SetField76").pops(4);
  fake(kRefreshFn, "Refresh");
  auto& set = fake(guest_addr::SoundListener_Set, "ListenerSet")
                  .pops(12)
                  .does([](GuestContext&, const FakeCall& k) {
                    EXPECT_EQ(k.args[0], guest_data::ViewPoint);
                    // The four words are joined with OR, so a single nonzero bit in the still
                    // vector would fail the check.
                    EXPECT_EQ(ld32(k.args[1]) | ld32(k.args[1] + 4) | ld32(k.args[1] + 8) |
                                  ld32(k.args[1] + 12),
                              0u);
                    EXPECT_EQ(k.args[2], kMatrix);
                  });
  auto& frame = fake(guest_addr::CellSet_ResetFrame, "ResetFrame");
  auto& viewer = fake(guest_addr::AssetManager_AddViewerCell, "AddViewerCell").pops(4);
  fake(guest_addr::AssetManager_AddViewPointCells, "AddViewPointCells");
  auto& merge = fake(guest_addr::CellSet_MergeCellLevels, "Merge");
  // Constructing the item already logged a listener call, which would otherwise stand at the front
  // of the expected order.
  clear_calls();
  EXPECT_EQ(call_this(AssetManager_BeginView, kMgr, item, kCamera, kMatrix), 12);
  // The flatten steps are run for real and do not appear in the log. The two walks are fakes that
  // add no cells, so the visible list stays empty between them.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Reset", "Prepare", "SetField76", "Refresh", "ListenerSet",
                                      "ResetFrame", "ResetFrame", "AddViewerCell",
                                      "AddViewPointCells", "Merge", "Merge"}));
  EXPECT_EQ(field.call(0).ecx, kQueue);
  EXPECT_EQ(field.call(0).args[0], 0u);
  EXPECT_EQ(set.call(0).ecx, kListener);
  // Both package loops have to follow list order, so the second reset belongs to the second
  // package and the first merge to the first.
  EXPECT_EQ(frame.call(1).ecx, kP2 + Package::kCellSet);
  EXPECT_EQ(viewer.call(0).args[0], item);
  EXPECT_EQ(merge.call(0).ecx, kP1 + Package::kCellSet);
  EXPECT_EQ(floats_at(item, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(floats_at(guest_data::ViewPoint, 4), (std::vector<float>{22, 23, 24, 25}));
  // Reset done, sound off, no listener: those steps are left out.
  st8(kMgr + AssetManager::kResetPending, 0);
  st32(guest_data::SoundQueueObject, 0);
  st32(item + ViewItem::kListener, 0);
  clear_calls();
  call_this(AssetManager_BeginView, kMgr, item, kCamera, kMatrix);
  // With no reset pending the renderer comes first. The refresh follows directly, since the sound
  // queue step between them is skipped.
  EXPECT_EQ(call_log().front(), "Prepare");
  EXPECT_EQ(call_log()[1], "Refresh");
  EXPECT_EQ(set.count(), 0u);
  EXPECT_EQ(field.count(), 0u);
}

}  // namespace view_items_test
