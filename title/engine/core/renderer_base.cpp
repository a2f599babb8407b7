// The renderer's base class: the list of render items in drawing order (plain items, then middle
// items, then last items, head to tail), the per-frame pass over them, the search for the item
// under a screen point (from the tail, the topmost), the title-safe rectangle, records lent from a
// pooled table, and the projection of points to the screen.
#include "title/engine/core/renderer_base.h"

#include "runtime/core/guest.h"
#include "title/engine/core/deleting_dtor.h"
#include "title/table/engine_core_functions.h"

namespace {

// Guest routines called by address.
constexpr uint32_t kListNodeInsertAfter = 0x1F5DC0;
constexpr uint32_t kListForEach = 0x1F5E20;
constexpr uint32_t kListPushFront = 0x1F5E60;
constexpr uint32_t kListAppend = 0x1F5E90;
constexpr uint32_t kListPopBack = 0x1F5F10;
constexpr uint32_t kListRemove = 0x1F60D0;
constexpr uint32_t kRenderItemPassA = 0x1BC7C0;
constexpr uint32_t kRenderItemIsRelated = 0x1BC8D0;
constexpr uint32_t kRenderItemFrameCallback = 0x1BC9F0;
constexpr uint32_t kRenderItemPassB = 0x1BCC40;
constexpr uint32_t kRenderItemHitTest = 0x1BCE00;
constexpr uint32_t kItemDebugDataRelease = 0x1E16B0;
constexpr uint32_t kNamedTableBuildPath = 0x1D9CB0;
constexpr uint32_t kNamedTableRegister = 0x1D9FD0;
constexpr uint32_t kNamedTableResetEntry = 0x1DA040;
constexpr uint32_t kNamedTableFind = 0x1DA220;
constexpr uint32_t kRecordPoolDtor = 0x235A10;
constexpr uint32_t kRecordPoolAlloc = 0x235BF0;
constexpr uint32_t kRecordPoolFree = 0x235DF0;
constexpr uint32_t kRecordPoolIndexOf = 0x235E60;
constexpr uint32_t kVectorTransform = 0x296237;

uint32_t item_of(uint32_t node) { return node - kRenderItemNode; }
uint32_t item_flags(uint32_t node) { return ld32(item_of(node) + kRenderItemFlags); }
// The node of an item, 0 for no item.
uint32_t node_of(uint32_t item) { return item != 0 ? item + kRenderItemNode : 0; }

// Sets the 16-bit "shown" word of the settings table's group record.
void show_settings_group(uint32_t table, uint32_t group) {
  uint32_t records = ld32(table + kNamedTableRecords);
  st16(records + kNamedTableRecordSize * group + kNamedTableRecordShown, 1);
}

int32_t at_least(int32_t v, int32_t floor) { return v < floor ? floor : v; }

}  // namespace

// --- construction and destruction ---------------------------------------------------------------

// Empty list, empty name, cleared flags, the renderer globals reset, a record pool, and the two
// debug settings bound to the flag bytes +53 and +49. EAX = this.
GUEST_FUNCTION(0x1C1320, RendererBase_ctor) {
  uint32_t self = c.g_ecx;
  st32(self + kRendererVtable, kRendererBaseVtable);
  for (uint32_t i = 0; i < kRendererClearedSize; i += 4) st32(self + kRendererCleared + i, 0);
  st8(self + kRendererByte24, 1);
  st32(self + kRendererListHead, 0);
  st32(self + kRendererListTail, 0);
  st32(self + kRendererCachedItemA, 0);
  st32(self + kRendererCachedItemB, 0);
  // The name starts as a null string before the assignment: the block is fresh heap memory, and
  // the assignment would release whatever pointer it found there.
  st32(self + kRendererName, 0);
  c.icall_this(0x1C1321, guest_addr::RefString_AssignCStr, self + kRendererName,
               kEmptyText);  // RefString_AssignCStr
  for (uint32_t i = 0; i < kRendererFlagBytes; ++i) st8(self + kRendererFlags + i, 0);

  uint32_t one = ld32(kFloatOne);
  for (uint32_t m = 0; m < kRendererMatrixCount; ++m) {
    for (uint32_t e = 0; e < 16; ++e) {
      st32(kRendererMatrices + kMatrixSize * m + 4 * e, e % 5 == 0 ? one : 0);
    }
  }
  for (uint32_t i = 0; i < kRendererStateByteCount; ++i) st8(kRendererStateBytes + i, 0);
  st32(kRendererStateWord, 0);
  for (uint32_t i = 0; i < kRendererScaleCount; ++i) stf32(kRendererScales + 4 * i, 1.0f);

  c.icall_cdecl(0x1C1322, guest_addr::MemAlloc, kRecordPoolSize, 0u);
  uint32_t pool = c.g_eax;
  if (pool != 0) {
    for (uint32_t i = 0; i < kRecordPoolClearedSize; i += 4) st32(pool + i, 0);
  }
  st32(self + kRendererPool, pool);

  uint32_t table = ld32(kSettingsTableObject);
  c.icall_this(0x1C1323, kNamedTableFind, table, kRendererSettingsRootText, 0u);  // NamedTable_Find
  uint32_t root = c.g_eax;
  c.icall_this(0x1C1324, kNamedTableBuildPath, table, kRendererSettingsGroupAText,
               root);  // NamedTable_BuildPath
  show_settings_group(table, c.g_eax);
  c.icall_this(0x1C1325, kNamedTableFind, table, kRendererSettingsGroupAText,
               1u);  // NamedTable_Find
  uint32_t group = c.g_eax;
  c.icall_this(0x1C1326, kNamedTableRegister, table, kRendererSettingsNameBText, group,
               kNamedTableKindByte,
               self + kRendererDebugFlagB);                           // NamedTable_Register
  c.icall_this(0x1C1327, kNamedTableResetEntry, table, c.g_eax, 1u);  // NamedTable_ResetEntry

  c.icall_this(0x1C1328, kNamedTableFind, table, kRendererSettingsRootText, 0u);  // NamedTable_Find
  root = c.g_eax;
  c.icall_this(0x1C1329, kNamedTableBuildPath, table, kRendererSettingsGroupBText,
               root);  // NamedTable_BuildPath
  group = c.g_eax;
  show_settings_group(table, group);
  c.icall_this(0x1C132A, kNamedTableRegister, table, kRendererSettingsNameAText, group,
               kNamedTableKindByte,
               self + kRendererDebugFlagA);                           // NamedTable_Register
  c.icall_this(0x1C132B, kNamedTableResetEntry, table, c.g_eax, 0u);  // NamedTable_ResetEntry

  st32(self + kRendererLentCount, 0);
  c.g_eax = self;
  c.ret(0);
}

// Releases the items' debug data, deletes every item from the tail, frees the record pool and
// releases the name.
GUEST_FUNCTION(0x1C1500, RendererBase_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + kRendererVtable, kRendererBaseVtable);
  for (uint32_t node = ld32(self + kRendererListTail); node != 0;
       node = ld32(node + kListNodePrevious)) {
    uint32_t data = ld32(item_of(node) + kRenderItemDebugData);
    if (data != 0) c.icall_this(0x1C1501, kItemDebugDataRelease, data);  // ItemDebugData_Release
  }
  for (uint32_t node = ld32(self + kRendererListTail); node != 0;
       node = ld32(self + kRendererListTail)) {
    c.icall_this(0x1C1502, kListPopBack, self + kRendererList);   // List_PopBack
    c.vcall(0x1C1503, item_of(node), kRenderItemSlotDelete, 1u);  // deleting destructor
  }
  uint32_t pool = ld32(self + kRendererPool);
  if (pool != 0) {
    c.icall_this(0x1C1504, kRecordPoolDtor, pool);  // RecordPool_dtor
    c.icall_cdecl(0x1C1505, guest_addr::MemFree, pool);
  }
  c.icall_this(0x1C1506, guest_addr::RefString_Release, self + kRendererName);
  c.ret(0);
}

GUEST_FUNCTION(0x1C1B80, RendererBase_DeletingDtor) {
  deleting_dtor(c, 0x1C1B80, RendererBase_dtor);
}

// --- the item list ------------------------------------------------------------------------------

// (item): unlinks the item and forgets it where it was cached.
GUEST_FUNCTION(0x1C1150, RendererBase_RemoveItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  c.icall_this(0x1C1151, kListRemove, self + kRendererList, node_of(item));  // List_Remove
  if (ld32(self + kRendererCachedItemA) == item) st32(self + kRendererCachedItemA, 0);
  if (ld32(self + kRendererCachedItemB) == item) st32(self + kRendererCachedItemB, 0);
  c.ret(4);
}

// (item): puts the item back into its class after its flags changed: last items at the tail,
// middle items behind the last one that is not a last item, plain items behind the last plain one.
GUEST_FUNCTION(0x1C16D0, RendererBase_RelinkItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t flags = ld32(item + kRenderItemFlags);
  uint32_t node = node_of(item);
  if ((flags & kRenderItemKeepsPlace) != 0 || ld32(item + kRenderItemPinned) != 0 ||
      node == ld32(self + kRendererListTail)) {
    c.ret(4);
    return;
  }
  uint32_t list = self + kRendererList;
  c.icall_this(0x1C16D1, kListRemove, list, node);  // List_Remove
  if (flags & kRenderItemLast) {
    c.icall_this(0x1C16D2, kListAppend, list, node);  // List_Append
    c.ret(4);
    return;
  }
  // Walk back from the tail over the items of the classes that come after this one.
  uint32_t after_mask =
      (flags & kRenderItemMiddle) ? kRenderItemLast : (kRenderItemLast | kRenderItemMiddle);
  uint32_t tail = ld32(self + kRendererListTail);
  uint32_t at = tail;
  while (at != 0 && (item_flags(at) & after_mask) != 0) at = ld32(at + kListNodePrevious);
  if (at == 0) {
    c.icall_this(0x1C16D3, kListPushFront, list, node);  // List_PushFront
  } else if (at == tail) {
    c.icall_this(0x1C16D4, kListAppend, list, node);  // List_Append
  } else {
    c.icall_this(0x1C16D5, kListNodeInsertAfter, at, node);  // ListNode_InsertAfter
  }
  c.ret(4);
}

// (item): AL = 1 when the walk from the head reaches the item or an item related to it.
GUEST_FUNCTION(0x1C1190, RendererBase_IsItemReached) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t target = node_of(item);
  for (uint32_t node = ld32(self + kRendererListHead); node != 0;
       node = ld32(node + kListNodeNext)) {
    if (node == target) {
      c.set_al(1);
      c.ret(4);
      return;
    }
    c.icall_this(0x1C1191, kRenderItemIsRelated, item_of(node), item);  // RenderItem_IsRelated
    if (c.al() != 0) {
      c.set_al(1);
      c.ret(4);
      return;
    }
  }
  c.set_al(0);
  c.ret(4);
}

// The frame pass: the items' frame callback over the whole list, then the item callback below.
GUEST_FUNCTION(0x1C17F0, RendererBase_FrameItems) {
  uint32_t self = c.g_ecx;
  uint32_t head = ld32(self + kRendererListHead);
  if (head != 0) {
    c.icall_this(0x1C17F1, kListForEach, head, kRenderItemFrameCallback, 0u);  // List_ForEach
  }
  head = ld32(self + kRendererListHead);
  if (head != 0) {
    c.icall_this(0x1C17F2, kListForEach, head, 0x1C17B0u,
                 0u);  // List_ForEach, RendererBase_FrameItemCallback
  }
  c.ret(0);
}

// List_ForEach callback (node, context): hidden items pass; the others run their slots 10 and 14,
// and slot 14's answer goes on (false stops the walk).
GUEST_FUNCTION(0x1C17B0, RendererBase_FrameItemCallback) {
  uint32_t item = item_of(c.arg(0));
  if (ld32(item + kRenderItemFlags) & kRenderItemHidden) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.vcall(0x1C17B1, item, kRenderItemSlotFrame);
  c.vcall(0x1C17B2, item, kRenderItemSlotFrameDone);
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
    GuestLocal test(c, 8);
    st32(test + 0, ld32(point + 0) + ld32(kScreenOffsetX));
    st32(test + 4, ld32(point + 4) + ld32(kScreenOffsetY));
    bool started = after == 0;
    uint32_t after_node = node_of(after);
    for (uint32_t node = ld32(self + kRendererListTail); node != 0;
         node = ld32(node + kListNodePrevious)) {
      uint32_t item = item_of(node);
      if (ld32(item + kRenderItemFlags) & kRenderItemHidden) continue;
      if (!started) {
        if (node == after_node) {
          started = true;
        } else {
          c.icall_this(0x1C1821, kRenderItemIsRelated, item, after);  // RenderItem_IsRelated
          if (c.al() != 0) started = true;
        }
        continue;
      }
      c.icall_this(0x1C1822, kRenderItemHitTest, item, test.addr());  // RenderItem_HitTest
      if (c.g_eax != 0) {
        result = c.g_eax;
        break;
      }
    }
  }
  c.g_eax = result;
  c.ret(8);
}

// Every item's pass A.
GUEST_FUNCTION(0x1C1200, RendererBase_ForEachItemA) {
  uint32_t head = ld32(c.g_ecx + kRendererListHead);
  if (head != 0)
    c.icall_this(0x1C1201, kListForEach, head, 0x1C1202u,
                 0u);  // List_ForEach, RendererBase_PassACallback
  c.ret(0);
}

// Every item's pass B.
GUEST_FUNCTION(0x1C1240, RendererBase_ForEachItemB) {
  uint32_t head = ld32(c.g_ecx + kRendererListHead);
  if (head != 0)
    c.icall_this(0x1C1241, kListForEach, head, 0x1C1242u,
                 0u);  // List_ForEach, RendererBase_PassBCallback
  c.ret(0);
}

// The List_ForEach callbacks (node, context) of the two passes: run the item's pass and go on.
// Their guest addresses are not known; each is registered inside its owner's code (owner + 2),
// where no other guest function can begin.
GUEST_FUNCTION(0x1C1202, RendererBase_PassACallback) {
  c.icall_this(0x1C1203, kRenderItemPassA, item_of(c.arg(0)));  // RenderItem_PassA
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x1C1242, RendererBase_PassBCallback) {
  c.icall_this(0x1C1243, kRenderItemPassB, item_of(c.arg(0)));  // RenderItem_PassB
  c.set_al(1);
  c.ret(0);
}

// --- safe area, records and projection -----------------------------------------------------------

// The title-safe rectangle for the mode bits: 16 on every side (bit 0 or 2), 50/35/50/37 (bit 1).
GUEST_FUNCTION(0x1C18A0, RendererBase_UpdateSafeArea) {
  uint32_t self = c.g_ecx;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  st32(self + kRendererSafeLeft, 0);
  st32(self + kRendererSafeTop, 0);
  st32(self + kRendererSafeWidth, 0);
  st32(self + kRendererSafeHeight, 0);
  uint8_t mode = ld8(self + kRendererSafeMode);
  if (mode == 0) mode = kSafeModeDefault;
  if (mode & kSafeModeSmall) {
    left = at_least(left, kSafeSmallMargin);
    top = at_least(top, kSafeSmallMargin);
    right = at_least(right, kSafeSmallMargin);
    bottom = at_least(bottom, kSafeSmallMargin);
  }
  if (mode & kSafeModeLarge) {
    left = at_least(left, kSafeLargeLeft);
    top = at_least(top, kSafeLargeTop);
    right = at_least(right, kSafeLargeRight);
    bottom = at_least(bottom, kSafeLargeBottom);
  }
  int32_t width = ld16(self + kRendererWidth);
  int32_t height = ld16(self + kRendererHeight);
  st32(self + kRendererSafeLeft, static_cast<uint32_t>(left));
  st32(self + kRendererSafeTop, static_cast<uint32_t>(top));
  st32(self + kRendererSafeWidth, static_cast<uint32_t>(width - right - left));
  st32(self + kRendererSafeHeight, static_cast<uint32_t>(height - top - bottom));
  c.ret(0);
}

// (first, a, b, c): a record from the pool whose embedded object accepts (a, b, c) through its slot
// 5; EAX = the record, or 0. The first argument is not used.
GUEST_FUNCTION(0x1C1260, RendererBase_AcquireRecord) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(1);
  uint32_t b = c.arg(2);
  uint32_t k = c.arg(3);
  uint32_t pool = ld32(self + kRendererPool);
  c.g_eax = 0;
  if (pool == 0) {
    c.ret(16);
    return;
  }
  c.icall_this(0x1C1261, kRecordPoolAlloc, pool);  // RecordPool_Alloc
  uint32_t index = c.g_eax;
  if (static_cast<int32_t>(index) < 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  uint32_t chunk = ld32(ld32(pool + kRecordPoolChunks) + 4 * (index / kPoolRecordsPerChunk));
  uint32_t record = chunk + kPoolRecordSize * (index % kPoolRecordsPerChunk);
  if (record == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  c.vcall(0x1C1262, record + kPoolRecordObject, kPoolObjectSlotAcquire, a, b, k);
  if (c.al() != 0) {
    st32(self + kRendererLentCount, ld32(self + kRendererLentCount) + 1);
    c.g_eax = record;
  } else {
    c.icall_this(0x1C1263, kRecordPoolFree, pool, index);  // RecordPool_Free
    c.g_eax = 0;
  }
  c.ret(16);
}

// (record): the embedded object's slot 6, then the record goes back to the pool.
GUEST_FUNCTION(0x1C12E0, RendererBase_ReleaseRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t pool = ld32(self + kRendererPool);
  c.icall_this(0x1C12E1, kRecordPoolIndexOf, pool, record);  // RecordPool_IndexOf
  uint32_t index = c.g_eax;
  c.vcall(0x1C12E2, record + kPoolRecordObject, kPoolObjectSlotRelease);
  c.icall_this(0x1C12E3, kRecordPoolFree, pool, index);  // RecordPool_Free
  st32(self + kRendererLentCount, ld32(self + kRendererLentCount) - 1);
  c.ret(4);
}

// (out, in), caller-popped: the point at in through the projection matrix to screen coordinates,
// (0, 0) when W is 0. The point's address goes to the four-component transform as it is, so the
// float after the point's three is its fourth component.
GUEST_FUNCTION(0x1C1970, RendererBase_ProjectPoint) {
  uint32_t out = c.arg(0);
  uint32_t in = c.arg(1);
  float x, y, w;
  {
    GuestLocal matrix(c, kMatrixSize);
    for (uint32_t i = 0; i < kMatrixSize; i += 4) st32(matrix + i, ld32(kProjectionMatrix + i));
    GuestLocal result(c, 16);
    c.icall_std(0x1C1971, kVectorTransform, result.addr(), in,
                matrix.addr());  // Xgx_VectorTransform
    x = ldf32(result + 0);
    y = ldf32(result + 4);
    w = ldf32(result + 12);
  }
  if (w == 0.0f) {
    stf32(out + 0, 0.0f);
    stf32(out + 4, 0.0f);
  } else {
    float inv = 1.0f / w;
    stf32(out + 0, x * inv - static_cast<float>(lds32(kScreenOffsetX)));
    stf32(out + 4, y * inv - static_cast<float>(lds32(kScreenOffsetY)));
  }
  c.ret(0);
}
