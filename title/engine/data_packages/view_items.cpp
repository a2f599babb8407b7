// View items: one viewer's record of the asset manager, its creation, and the per-frame set-up
// that places it, moves its sound listener and rebuilds its two cell lists.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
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

namespace {

// The renderer's per-frame preparation, asked before the cells are gathered.
constexpr uint32_t kRendererPrepareSlot = 6;

// Leaves an empty list without storage. With a capacity of 0 the first append has to go through
// the resize call, which sets up the data pointer.
void init_word_list(uint32_t array, int32_t step) {
  st32(array + WordList::kCapacity, 0);
  st32(array + WordList::kStep, static_cast<uint32_t>(step));
  st32(array + WordList::kCount, 0);
  st32(array + WordList::kData, 0);
}

// Appends a word, growing the list to count + 1 first when it is full.
void append_word(GuestContext& c, uint32_t ret, uint32_t array, uint32_t word) {
  // A list with count 4 and capacity 4 asks for room for 5, stores the word at index 4 and ends
  // with count 5.
  int32_t count = lds32(array + WordList::kCount);
  if (lds32(array + WordList::kCapacity) < count + 1) {
    c.icall_this(ret, guest_addr::Array_Resize, array, static_cast<uint32_t>(count + 1));
  }
  // The data pointer is read after the resize, because growing may move the storage.
  st32(ld32(array + WordList::kData) + 4 * static_cast<uint32_t>(count), word);
  st32(array + WordList::kCount, static_cast<uint32_t>(count + 1));
}

// The two cell lists lie back to back, so pass 0 gives the first and pass 1 the second. The
// callers here pass no other value.
uint32_t pass_cells(uint32_t item, uint32_t pass) {
  return item + ViewItem::kCells0 + pass * WordList::kSize;
}

// Calls fn(package) for every package of the list, in order.
template <class Fn>
void for_each_package(uint32_t self, Fn fn) {
  uint32_t packages = self + AssetManager::kPackages;
  for (uint32_t i = 0; i < ld32(packages + WordList::kCount); ++i) {
    fn(ld32(ld32(packages + WordList::kData) + 4 * i));
  }
}

}  // namespace

// A missing listener leaves +64 at 0 instead of writing its byte at address 80.
GUEST_FUNCTION(0x1D7C40, ViewItem_ctor) {
  uint32_t self = c.g_ecx;
  // The low byte alone is kept: an argument of 0x107 stores 7.
  uint32_t listener_byte = c.arg(0) & 0xFF;
  init_word_list(self + ViewItem::kCells0, ViewItem::kCellGrowBy);
  init_word_list(self + ViewItem::kCells1, ViewItem::kCellGrowBy);
  init_word_list(self + ViewItem::kPoints, ViewItem::kRecordGrowBy);
  init_word_list(self + ViewItem::kShapes, ViewItem::kRecordGrowBy);
  c.icall_this(site(1), guest_addr::SoundQueue_AddListener,
               ld32(guest_data::SoundQueueObject));  // SoundQueue_CreateListener
  uint32_t listener = c.g_eax;
  st32(self + ViewItem::kListener, listener);
  if (listener != 0) st8(listener + SoundListener::kActive, listener_byte);
  // Eight words cover both four-float vectors, which are adjacent.
  guest_fill32(self + ViewItem::kFirstVector, 0, 8);
  st8(self + ViewItem::kByte72, 0);
  st32(self + ViewItem::kOwned, 0);
  c.g_eax = self;
  c.ret(4);
}

// Returns the new item, or 0 when the allocation fails, in which case neither list is changed.
GUEST_FUNCTION(0x1D7CE0, AssetManager_CreateViewItem) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ViewItem::kSize, 0u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.call_this(site(2), ViewItem_ctor, item, c.arg(0));
    // Both lists receive the same pointer, so they hold the created items in the same order and
    // neither has a copy of its own.
    append_word(c, site(3), self + AssetManager::kViewItems, item);
    append_word(c, site(4), self + AssetManager::kViewItems2, item);
  }
  c.g_eax = item;
  c.ret(4);
}

GUEST_FUNCTION(0x1D7F40, AssetManager_BeginView) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t camera = c.arg(1);
  uint32_t matrix = c.arg(2);
  // Runs before the cell lists are built, so a pending reset cannot take packages away from under
  // lists already made for this view.
  if (ld8(self + AssetManager::kResetPending) != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_ResetPackages, self);
  }
  c.vcall(site(2), ld32(guest_data::RendererObject), kRendererPrepareSlot);
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue != 0) c.icall_this(site(3), guest_addr::SetField76, queue, 0u);
  // The camera is refreshed before its vectors are copied, otherwise the item would get the values
  // from before the refresh.
  c.vcall(site(4), camera, ViewCamera::kRefreshSlot);
  guest_copy(item + ViewItem::kFirstVector, camera + ViewCamera::kFirstVector, ::Vec4::kSize);
  guest_copy(item + ViewItem::kSecondVector, camera + ViewCamera::kSecondVector, ::Vec4::kSize);
  // The view point is the matrix's translation, while the item's own position comes from the
  // camera. The two cell walks start from these two different points.
  guest_copy(guest_data::ViewPoint, matrix + Matrix4::kTranslation, ::Vec4::kSize);
  uint32_t listener = ld32(item + ViewItem::kListener);
  if (listener != 0) {
    // Four zero words serve as the listener's second argument. They live on the guest stack and
    // are valid just until the block ends.
    GuestLocal still(c, ::Vec4::kSize, 4);
    guest_fill32(still.addr(), 0, 4);
    c.icall_this(site(5), guest_addr::SoundListener_Set, listener, guest_data::ViewPoint,
                 still.addr(), matrix);
  }
  // Has to come last: the viewer walk locates the item's first vector and the other walk the
  // global view point, both written above.
  c.call_this(site(6), AssetManager_BuildVisibleCells, self, item);
  c.ret(12);
}

// The two walks share the manager's single visible-cell list. Each is followed at once by a
// flatten that drains it, since cells left over from the viewer walk would otherwise end up in
// pass 1. The per-package frame reset comes before both walks, and the merge of levels after both.
GUEST_FUNCTION(0x1D6B10, AssetManager_BuildVisibleCells) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  for_each_package(self, [&](uint32_t p) {
    c.icall_this(site(1), guest_addr::CellSet_ResetFrame, p + Package::kCellSet);
  });
  c.icall_this(site(2), guest_addr::AssetManager_AddViewerCell, self, item);
  c.call_this(site(3), AssetManager_FlattenCellTree, self, item, 0u);
  c.icall_this(site(4), guest_addr::AssetManager_AddViewPointCells, self);
  c.call_this(site(5), AssetManager_FlattenCellTree, self, item, 1u);
  for_each_package(self, [&](uint32_t p) {
    c.icall_this(site(6), guest_addr::CellSet_MergeCellLevels, p + Package::kCellSet);
  });
  c.ret(4);
}

// Empties the manager's visible-cell list into the pass's cell list, each root with its subtree.
GUEST_FUNCTION(0x1D6810, AssetManager_FlattenCellTree) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t pass = c.arg(1);
  uint32_t cells = pass_cells(item, pass);
  // The list keeps its capacity and storage from the last frame. Setting the count to 0 discards
  // the old cells, and the larger step applies from the next growth on.
  st32(cells + WordList::kStep, ViewItem::kCellGrowBySetUp);
  st32(cells + WordList::kCount, 0);
  for (;;) {
    // The node is off the list before its subtree is handled, and its owner word gives the cell to
    // append.
    c.icall_this(site(1), guest_addr::List_PopFront, self + AssetManager::kVisibleCells);
    uint32_t node = c.g_eax;
    if (node == 0) break;
    c.call_this(site(2), AssetManager_AppendCellTree, self, item, ld32(node + ListNode::kOwner),
                pass);
  }
  c.ret(8);
}

// The cell, then depth first the subtrees of its children, which leave its child list empty.
GUEST_FUNCTION(0x1D6130, AssetManager_AppendCellTree) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t cell = c.arg(1);
  uint32_t pass = c.arg(2);
  // The cell goes in before its children. A root 0 with children 1 and 2, which have the children
  // 3 and 4, gives 0, 1, 3, 2, 4.
  append_word(c, site(1), pass_cells(item, pass), cell);
  for (;;) {
    // The recursion goes as deep as the tree of cells. Each child is popped before its own subtree
    // is appended, so the loop ends when the list is used up.
    c.icall_this(site(2), guest_addr::List_PopFront, cell + CellState::kChildHead);
    uint32_t node = c.g_eax;
    if (node == 0) break;
    c.call_this(site(3), AssetManager_AppendCellTree, self, item, ld32(node + ListNode::kOwner),
                pass);
  }
  c.ret(12);
}
