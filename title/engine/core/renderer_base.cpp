// The renderer's base class: the list of render items in drawing order (plain items, then middle
// items, then last items, head to tail), the per-frame pass over them, the search for the item
// under a screen point (from the tail, the topmost), the title-safe rectangle, records lent from a
// pooled table, and the projection of points to the screen.
#include "title/engine/core/renderer_base.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

uint32_t item_of(uint32_t node) { return node - RenderItem::kNode; }
uint32_t item_flags(uint32_t node) { return ld32(item_of(node) + RenderItem::kFlags); }
// The node of an item, 0 for no item.
uint32_t node_of(uint32_t item) { return item != 0 ? item + RenderItem::kNode : 0; }

int32_t at_least(int32_t v, int32_t floor) { return v < floor ? floor : v; }

// Every item, head to tail, gets its pass A (or B). The title walks the list with List_ForEach and
// a callback of its own that runs the pass on the node's item and answers true; that callback has
// no known guest address, so the walk is done here as List_ForEach does it: the successor is read
// before the call (the pass may unlink its item), and no answer stops the walk.
void for_each_item(GuestContext& c, uint32_t ret, uint32_t self, uint32_t pass) {
  for (uint32_t node = ld32(self + RendererBase::kListHead); node != 0;) {
    uint32_t next = ld32(node + ListNode::kNext);
    c.icall_this(ret, pass, item_of(node));
    node = next;
  }
}

}  // namespace

// --- construction and destruction ---------------------------------------------------------------

// Empty list, empty name, cleared flags, the renderer globals reset, a record pool, and the two
// debug settings bound to the flag bytes +53 and +49. EAX = this.
GUEST_FUNCTION(0x1C1320, RendererBase_ctor) {
  uint32_t self = c.g_ecx;
  st32(self + RendererBase::kVtable, guest_data::RendererBase_vtable);
  guest_fill32(self + RendererBase::kCleared, 0u, RendererBase::kClearedSize / 4);
  st8(self + RendererBase::kVblankSync, 1);
  st32(self + RendererBase::kListHead, 0);
  st32(self + RendererBase::kListTail, 0);
  st32(self + RendererBase::kCachedItemA, 0);
  st32(self + RendererBase::kCachedItemB, 0);
  // The name starts as a null string before the assignment: the block is fresh heap memory, and
  // the assignment would release whatever pointer it found there.
  st32(self + RendererBase::kName, 0);
  c.icall_this(site(1), guest_addr::RefString_AssignCStr, self + RendererBase::kName,
               guest_data::TextEmpty);  // RefString_AssignCStr
  for (uint32_t i = 0; i < RendererBase::kFlagBytes; ++i) st8(self + RendererBase::kFlags + i, 0);

  uint32_t one = ld32(guest_data::FloatOne);
  for (uint32_t m = 0; m < RendererBase::kMatrixCount; ++m) {
    for (uint32_t e = 0; e < 16; ++e) {
      st32(guest_data::RendererMatrices + RendererBase::kMatrixSize * m + 4 * e,
           e % 5 == 0 ? one : 0);
    }
  }
  for (uint32_t i = 0; i < RendererBase::kStateByteCount; ++i)
    st8(guest_data::RendererStateBytes + i, 0);
  st32(guest_data::CurrentConsole, 0);
  for (uint32_t i = 0; i < RendererBase::kScaleCount; ++i)
    stf32(guest_data::RendererScales + 4 * i, 1.0f);

  c.icall_cdecl(site(2), guest_addr::MemAlloc, RecordPool::kSize, 0u);
  uint32_t pool = c.g_eax;
  if (pool != 0) {
    guest_fill32(pool, 0u, RecordPool::kClearedSize / 4);
  }
  st32(self + RendererBase::kPool, pool);

  uint32_t table = ld32(guest_data::NamedTableObject);
  c.icall_this(site(3), guest_addr::NamedTable_Find, table, guest_data::TextSettingsRootGroup,
               0u);  // NamedTable_Find
  uint32_t root = c.g_eax;
  c.icall_this(site(4), guest_addr::NamedTable_AddGroup, table, guest_data::TextToolsMenu,
               root);  // NamedTable_BuildPath
  named_table_show_group(table, c.g_eax);
  c.icall_this(site(5), guest_addr::NamedTable_Find, table, guest_data::TextToolsMenu,
               1u);  // NamedTable_Find
  uint32_t group = c.g_eax;
  c.icall_this(site(6), guest_addr::NamedTable_Register, table, guest_data::TextRendererSettingA,
               group, NamedTable::kKindByte,
               self + RendererBase::kShowSafeArea);  // NamedTable_Register
  c.icall_this(site(7), guest_addr::NamedTable_ResetEntry, table, c.g_eax,
               1u);  // NamedTable_ResetEntry

  c.icall_this(site(8), guest_addr::NamedTable_Find, table, guest_data::TextSettingsRootGroup,
               0u);  // NamedTable_Find
  root = c.g_eax;
  c.icall_this(site(9), guest_addr::NamedTable_AddGroup, table, guest_data::TextRendererGroup,
               root);  // NamedTable_BuildPath
  group = c.g_eax;
  named_table_show_group(table, group);
  c.icall_this(site(10), guest_addr::NamedTable_Register, table, guest_data::TextRendererSettingB,
               group, NamedTable::kKindByte,
               self + RendererBase::kDebugFlagA);  // NamedTable_Register
  c.icall_this(site(11), guest_addr::NamedTable_ResetEntry, table, c.g_eax,
               0u);  // NamedTable_ResetEntry

  st32(self + RendererBase::kLentCount, 0);
  c.g_eax = self;
  c.ret(0);
}

// Releases the items' debug data, deletes every item from the tail, frees the record pool and
// releases the name.
GUEST_FUNCTION(0x1C1500, RendererBase_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + RendererBase::kVtable, guest_data::RendererBase_vtable);
  for (uint32_t node = ld32(self + RendererBase::kListTail); node != 0;
       node = ld32(node + ListNode::kPrevious)) {
    uint32_t data = ld32(item_of(node) + RenderItem::kDebugData);
    if (data != 0)
      c.icall_this(site(1), guest_addr::NamedList_ClosePanel, data);  // ItemDebugData_Release
  }
  for (uint32_t node = ld32(self + RendererBase::kListTail); node != 0;
       node = ld32(self + RendererBase::kListTail)) {
    c.icall_this(site(2), guest_addr::List_PopBack, self + RendererBase::kList);  // List_PopBack
    c.vcall(site(3), item_of(node), RenderItem::kSlotDelete, 1u);  // deleting destructor
  }
  uint32_t pool = ld32(self + RendererBase::kPool);
  if (pool != 0) {
    c.icall_this(site(4), guest_addr::AssetRecordPool_Destroy, pool);  // RecordPool_dtor
    c.icall_cdecl(site(5), guest_addr::MemFree, pool);
  }
  c.icall_this(site(6), guest_addr::RefString_Release, self + RendererBase::kName);
  c.ret(0);
}

GUEST_FUNCTION(0x1C1B80, RendererBase_DeletingDtor) { deleting_dtor(c, site, RendererBase_dtor); }

// --- the item list ------------------------------------------------------------------------------

// (item): unlinks the item and forgets it where it was cached.
GUEST_FUNCTION(0x1C1150, RendererBase_RemoveItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  c.icall_this(site(1), guest_addr::List_Remove, self + RendererBase::kList,
               node_of(item));  // List_Remove
  if (ld32(self + RendererBase::kCachedItemA) == item) st32(self + RendererBase::kCachedItemA, 0);
  if (ld32(self + RendererBase::kCachedItemB) == item) st32(self + RendererBase::kCachedItemB, 0);
  c.ret(4);
}

// (item): puts the item back into its class after its flags changed: last items at the tail,
// middle items behind the last one that is not a last item, plain items behind the last plain one.
GUEST_FUNCTION(0x1C16D0, RendererBase_RelinkItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t flags = ld32(item + RenderItem::kFlags);
  uint32_t node = node_of(item);
  if ((flags & RenderItem::kKeepsPlace) != 0 || ld32(item + RenderItem::kPinned) != 0 ||
      node == ld32(self + RendererBase::kListTail)) {
    c.ret(4);
    return;
  }
  uint32_t list = self + RendererBase::kList;
  c.icall_this(site(1), guest_addr::List_Remove, list, node);  // List_Remove
  if (flags & RenderItem::kLast) {
    c.icall_this(site(2), guest_addr::List_Append, list, node);  // List_Append
    c.ret(4);
    return;
  }
  // Walk back from the tail over the items of the classes that come after this one.
  uint32_t after_mask =
      (flags & RenderItem::kMiddle) ? RenderItem::kLast : (RenderItem::kLast | RenderItem::kMiddle);
  uint32_t tail = ld32(self + RendererBase::kListTail);
  uint32_t at = tail;
  while (at != 0 && (item_flags(at) & after_mask) != 0) at = ld32(at + ListNode::kPrevious);
  if (at == 0) {
    c.icall_this(site(3), guest_addr::List_PushFront, list, node);  // List_PushFront
  } else if (at == tail) {
    c.icall_this(site(4), guest_addr::List_Append, list, node);  // List_Append
  } else {
    c.icall_this(site(5), guest_addr::ListNode_InsertAfter, at, node);  // ListNode_InsertAfter
  }
  c.ret(4);
}

// (item): AL = 1 when the walk from the head reaches the item or an item related to it.
GUEST_FUNCTION(0x1C1190, RendererBase_IsItemReached) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t target = node_of(item);
  for (uint32_t node = ld32(self + RendererBase::kListHead); node != 0;
       node = ld32(node + ListNode::kNext)) {
    if (node == target) {
      c.set_al(1);
      c.ret(4);
      return;
    }
    c.icall_this(site(1), guest_addr::Window_IsAncestorOf, item_of(node),
                 item);  // RenderItem_IsRelated
    if (c.al() != 0) {
      c.set_al(1);
      c.ret(4);
      return;
    }
  }
  c.set_al(0);
  c.ret(4);
}

// The frame pass: the items' frame callback over the whole list, then the item callback below,
// which is the renderer's draw walk over its windows.
GUEST_FUNCTION(0x1C17F0, RendererBase_FrameItems) {
  uint32_t self = c.g_ecx;
  uint32_t head = ld32(self + RendererBase::kListHead);
  if (head != 0) {
    c.icall_this(site(1), guest_addr::List_ForEach, head, guest_addr::RenderItem_FrameCallback,
                 0u);  // List_ForEach
  }
  head = ld32(self + RendererBase::kListHead);
  if (head != 0) {
    c.icall_this(site(2), guest_addr::List_ForEach, head,
                 guest_addr::RendererBase_FrameItemCallback,
                 0u);  // List_ForEach, RendererBase_FrameItemCallback
  }
  c.ret(0);
}

// List_ForEach callback (node, context): hidden items pass; the others run their slots 10 and 14
// (a window's projector pass and its draw), and slot 14's answer goes on (false stops the walk).
GUEST_FUNCTION(0x1C17B0, RendererBase_FrameItemCallback) {
  uint32_t item = item_of(c.arg(0));
  if (ld32(item + RenderItem::kFlags) & RenderItem::kHidden) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.vcall(site(1), item, RenderItem::kSlotFrame);
  c.vcall(site(2), item, RenderItem::kSlotFrameDone);
  c.ret(0);
}

// (point, after): the topmost visible item below after (from the top when 0) that claims the
// point moved by the screen offset; EAX = its hit test's answer, or 0.
GUEST_FUNCTION(0x1C1820, RendererBase_FindItemAt) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t after = c.arg(1);
  uint32_t result = 0;
  {
    GuestLocal test(c, WordPair::kSize);  // the point {x, y} moved by the screen offset
    st32(test + WordPair::kFirst, ld32(point + WordPair::kFirst) + ld32(guest_data::ScreenOffsetX));
    st32(test + WordPair::kSecond,
         ld32(point + WordPair::kSecond) + ld32(guest_data::ScreenOffsetY));
    bool started = after == 0;
    uint32_t after_node = node_of(after);
    for (uint32_t node = ld32(self + RendererBase::kListTail); node != 0;
         node = ld32(node + ListNode::kPrevious)) {
      uint32_t item = item_of(node);
      if (ld32(item + RenderItem::kFlags) & RenderItem::kHidden) continue;
      if (!started) {
        if (node == after_node) {
          started = true;
        } else {
          c.icall_this(site(1), guest_addr::Window_IsAncestorOf, item,
                       after);  // RenderItem_IsRelated
          if (c.al() != 0) started = true;
        }
        continue;
      }
      c.icall_this(site(2), guest_addr::Window_HitTest, item, test.addr());  // RenderItem_HitTest
      if (c.g_eax != 0) {
        result = c.g_eax;
        break;
      }
    }
  }
  c.g_eax = result;
  c.ret(8);
}

GUEST_FUNCTION(0x1C1200, RendererBase_ForEachItemA) {
  for_each_item(c, site(1), c.g_ecx, guest_addr::TextConsole_Reset);  // RenderItem_PassA
  c.ret(0);
}

GUEST_FUNCTION(0x1C1240, RendererBase_ForEachItemB) {
  for_each_item(c, site(1), c.g_ecx, guest_addr::TextConsole_ResetAll);  // RenderItem_PassB
  c.ret(0);
}

// --- safe area, records and projection -----------------------------------------------------------

// The title-safe rectangle for the mode bits: 16 on every side (bit 0 or 2), 50/35/50/37 (bit 1).
GUEST_FUNCTION(0x1C18A0, RendererBase_UpdateSafeArea) {
  uint32_t self = c.g_ecx;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  st32(self + RendererBase::kSafeLeft, 0);
  st32(self + RendererBase::kSafeTop, 0);
  st32(self + RendererBase::kSafeWidth, 0);
  st32(self + RendererBase::kSafeHeight, 0);
  uint8_t mode = ld8(self + RendererBase::kSafeMode);
  if (mode == 0) mode = RendererBase::kSafeModeDefault;
  if (mode & RendererBase::kSafeModeSmall) {
    left = at_least(left, RendererBase::kSafeSmallMargin);
    top = at_least(top, RendererBase::kSafeSmallMargin);
    right = at_least(right, RendererBase::kSafeSmallMargin);
    bottom = at_least(bottom, RendererBase::kSafeSmallMargin);
  }
  if (mode & RendererBase::kSafeModeLarge) {
    left = at_least(left, RendererBase::kSafeLargeLeft);
    top = at_least(top, RendererBase::kSafeLargeTop);
    right = at_least(right, RendererBase::kSafeLargeRight);
    bottom = at_least(bottom, RendererBase::kSafeLargeBottom);
  }
  int32_t width = ld16(self + RendererBase::kWidth);
  int32_t height = ld16(self + RendererBase::kHeight);
  st32(self + RendererBase::kSafeLeft, static_cast<uint32_t>(left));
  st32(self + RendererBase::kSafeTop, static_cast<uint32_t>(top));
  st32(self + RendererBase::kSafeWidth, static_cast<uint32_t>(width - right - left));
  st32(self + RendererBase::kSafeHeight, static_cast<uint32_t>(height - top - bottom));
  c.ret(0);
}

// (first, a, b, c): a record from the pool whose embedded object accepts (a, b, c) through its slot
// 5; EAX = the record, or 0. The first argument is not used.
GUEST_FUNCTION(0x1C1260, RendererBase_AcquireRecord) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(1);
  uint32_t b = c.arg(2);
  uint32_t k = c.arg(3);
  uint32_t pool = ld32(self + RendererBase::kPool);
  c.g_eax = 0;
  if (pool == 0) {
    c.ret(16);
    return;
  }
  c.icall_this(site(1), guest_addr::AssetRecordPool_Allocate, pool);  // RecordPool_Alloc
  uint32_t index = c.g_eax;
  if (static_cast<int32_t>(index) < 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  uint32_t chunk =
      ld32(ld32(pool + RecordPool::kChunks) + 4 * (index / RecordPool::kRecordsPerChunk));
  uint32_t record = chunk + RecordPool::kRecordSize * (index % RecordPool::kRecordsPerChunk);
  if (record == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  c.vcall(site(2), record + RecordPool::kRecordObject, RecordPool::kObjectSlotAcquire, a, b, k);
  if (c.al() != 0) {
    st32(self + RendererBase::kLentCount, ld32(self + RendererBase::kLentCount) + 1);
    c.g_eax = record;
  } else {
    c.icall_this(site(3), guest_addr::AssetRecordPool_Free, pool, index);  // RecordPool_Free
    c.g_eax = 0;
  }
  c.ret(16);
}

// (record): the embedded object's slot 6, then the record goes back to the pool.
GUEST_FUNCTION(0x1C12E0, RendererBase_ReleaseRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t pool = ld32(self + RendererBase::kPool);
  c.icall_this(site(1), guest_addr::AssetRecordPool_IndexOf, pool, record);  // RecordPool_IndexOf
  uint32_t index = c.g_eax;
  c.vcall(site(2), record + RecordPool::kRecordObject, RecordPool::kObjectSlotRelease);
  c.icall_this(site(3), guest_addr::AssetRecordPool_Free, pool, index);  // RecordPool_Free
  st32(self + RendererBase::kLentCount, ld32(self + RendererBase::kLentCount) - 1);
  c.ret(4);
}

// (out, in), caller-popped: the point at in through the view x auxiliary matrix (ViewAuxB) to
// screen coordinates, (0, 0) when W is 0. The point's address goes to the four-component
// transform as it is, so the float after the point's three is its fourth component.
GUEST_FUNCTION(0x1C1970, RendererBase_ProjectPoint) {
  uint32_t out = c.arg(0);
  uint32_t in = c.arg(1);
  float x, y, w;
  {
    GuestLocal matrix(c, RendererBase::kMatrixSize);
    for (uint32_t i = 0; i < RendererBase::kMatrixSize; i += 4)
      st32(matrix + i, ld32(guest_data::ViewAuxB + i));
    GuestLocal result(c, 16);
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, result.addr(), in,
                matrix.addr());  // Xgx_VectorTransform
    x = ldf32(result.addr());
    y = ldf32(result + Vec4::kY);
    w = ldf32(result + Vec4::kW);
  }
  if (w == 0.0f) {
    stf32(out, 0.0f);
    stf32(out + Vec4::kY, 0.0f);
  } else {
    float inv = 1.0f / w;
    stf32(out, x * inv - static_cast<float>(lds32(guest_data::ScreenOffsetX)));
    stf32(out + Vec4::kY, y * inv - static_cast<float>(lds32(guest_data::ScreenOffsetY)));
  }
  c.ret(0);
}
