// The debug item list: a list of renderable items reachable through a guest global, from which
// a debug page can hand the n-th item to the renderer, with its debug toggles. Nothing in the
// title adds items, but the list is created, installed and destroyed at start-up and shut-down.
#include "title/engine/core/debug_item_list.h"

#include "runtime/core/guest.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/table/engine_core_functions.h"

namespace {

constexpr uint32_t kEmptyStateHandler = 0x103200;    // Character_EmptyStateHandler (method, pops 8)
constexpr uint32_t kRendererHasItem = 0x1BCA10;      // Renderer_HasItem (method on the item)
constexpr uint32_t kRendererAddItem = 0x1C1580;      // Renderer_AddItem (method: item)
constexpr uint32_t kNamedTableFind = 0x1DA220;       // NamedTable_Find (method: text, flag)
constexpr uint32_t kNamedTableBuildPath = 0x1D9CB0;  // NamedTable_BuildPath (method: text, parent)
constexpr uint32_t kNamedTableRegister = 0x1D9FD0;   // NamedTable_Register (method, 4 args)
constexpr uint32_t kNamedTableResetEntry = 0x1DA040;  // NamedTable_ResetEntry (method: entry, flag)

// Marks a group of the debug settings table as shown.
void show_group(uint32_t group) {
  uint32_t groups = ld32(ld32(kSettingsTableObject) + kSettingsTableGroups);
  st16(groups + group * kSettingsTableGroupSize + kSettingsTableGroupShown, 1);
}

// Registers one byte toggle under a group and makes its entry visible; two call sites.
void register_toggle(GuestContext& c, uint32_t site, uint32_t name, uint32_t group,
                     uint32_t variable) {
  c.icall_this(site, kNamedTableRegister, ld32(kSettingsTableObject), name, group,
               kSettingsKindByte, variable);  // NamedTable_Register
  uint32_t entry = c.g_eax;
  c.icall_this(site + 1, kNamedTableResetEntry, ld32(kSettingsTableObject), entry,
               1u);  // NamedTable_ResetEntry
}

// The path group, or the root group found again when there is none.
uint32_t parent_group(GuestContext& c, uint32_t site, uint32_t path) {
  if (path != 0) return path;
  c.icall_this(site, kNamedTableFind, ld32(kSettingsTableObject), kDebugTextRoot,
               0u);  // NamedTable_Find
  return c.g_eax;
}

}  // namespace

// Builds the item's debug name into a named object on the stack and hands the item's four values
// and whether the renderer holds it, each with its label, to the title's empty routine.
GUEST_FUNCTION(0x1BF260, DebugItem_Describe) {
  uint32_t item = c.g_ecx;
  {
    GuestLocal frame(c, 32);
    const uint32_t prefixed = frame + 0;  // RefString: prefix + name
    const uint32_t name = frame + 4;      // RefString: prefix + name + suffix
    const uint32_t label = frame + 8;     // RefString: the label of one value
    const uint32_t object = frame + 16;   // NamedObject
    c.icall_cdecl(0x1BF261, guest_addr::RefString_ConcatCStrString, prefixed, kDebugItemNamePrefix,
                  item + kDebugItemName);  // RefString_ConcatCStrString
    c.icall_cdecl(0x1BF262, guest_addr::RefString_ConcatStringCStr, name, prefixed,
                  kDebugItemNameSuffix);  // RefString_ConcatStringCStr
    c.icall_this(0x1BF263, guest_addr::NamedObject_ctor, object, name);
    c.icall_this(0x1BF264, guest_addr::RefString_Release, name);
    c.icall_this(0x1BF265, guest_addr::RefString_Release, prefixed);
    struct Shown {
      uint32_t label;
      uint32_t field;
    };
    const Shown shown[] = {{kDebugItemLabelA, kDebugItemValueA},
                           {kDebugItemLabelB, kDebugItemValueB},
                           {kDebugItemLabelC, kDebugItemValueC},
                           {kDebugItemLabelD, kDebugItemValueD}};
    uint32_t next_site = 0x1BF265;
    for (const Shown& s : shown) {
      c.icall_this(++next_site, guest_addr::RefString_InitFromCStr, label, s.label);
      c.icall_this(++next_site, kEmptyStateHandler, object, label,
                   ld32(item + s.field));  // Character_EmptyStateHandler
      c.icall_this(++next_site, guest_addr::RefString_Release, label);
    }
    c.icall_this(0x1BF272, kRendererHasItem, item);  // Renderer_HasItem
    uint32_t held = c.al() != 0 ? 1 : 0;
    c.icall_this(0x1BF273, guest_addr::RefString_InitFromCStr, label, kDebugItemLabelShown);
    c.icall_this(0x1BF274, kEmptyStateHandler, object, label, held);
    c.icall_this(0x1BF275, guest_addr::RefString_Release, label);
    c.icall_this(0x1BF276, guest_addr::NamedObject_dtor, object);
  }
  c.ret(0);
}

// Zeroes the four words; EAX = this.
GUEST_FUNCTION(0x1BF390, DebugItemList_Init) {
  uint32_t self = c.g_ecx;
  st32(self + kDebugItemListFirst, 0);
  st32(self + kDebugItemListSecond, 0);
  st32(self + kDebugItemListThird, 0);
  st32(self + kDebugItemListFirstNumber, 0);
  c.g_eax = self;
  c.ret(0);
}

// Picks the item of the given number (counted from the list's first number over the nodes that
// hold an item) and, unless the renderer already holds it, hands it to the renderer and
// describes it. AL = 0 for a number below the first, else 1 (also when there is no such item).
GUEST_FUNCTION(0x1BF3A0, DebugItemList_ShowItem) {
  uint32_t self = c.g_ecx;
  int32_t k = static_cast<int32_t>(c.arg(0) - ld32(self + kDebugItemListFirstNumber));
  if (k < 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  for (uint32_t node = ld32(self + kDebugItemListFirst); node != 0;
       node = ld32(node + kDebugNodeNext)) {
    uint32_t item = ld32(node + kDebugNodeItem);
    if (item == 0) continue;
    if (k-- != 0) continue;
    c.icall_this(0x1BF3A1, kRendererHasItem, item);  // Renderer_HasItem
    if (c.al() == 0) {
      c.icall_this(0x1BF3A2, kRendererAddItem, ld32(kRendererObject), item);  // Renderer_AddItem
      c.call_this(0x1BF3A3, DebugItem_Describe, item);
    }
    break;
  }
  c.set_al(1);
  c.ret(4);
}

// Publishes the list and registers its debug toggles: a path group under the root group, and
// under it (or under the root when the path group is 0) two groups of byte toggles.
GUEST_FUNCTION(0x1BF410, DebugItemList_Install) {
  uint32_t list = c.arg(0);
  st32(kDebugItemListPointer, list);

  c.icall_this(0x1BF411, kNamedTableFind, ld32(kSettingsTableObject), kDebugTextRoot,
               0u);  // NamedTable_Find
  uint32_t root = c.g_eax;
  c.icall_this(0x1BF412, kNamedTableBuildPath, ld32(kSettingsTableObject), kDebugTextPath,
               root);  // NamedTable_BuildPath
  uint32_t path = c.g_eax;
  show_group(path);

  uint32_t parent = parent_group(c, 0x1BF413, path);
  c.icall_this(0x1BF414, kNamedTableBuildPath, ld32(kSettingsTableObject), kDebugTextGroupA,
               parent);  // NamedTable_BuildPath
  uint32_t group = c.g_eax;
  show_group(group);
  register_toggle(c, 0x1BF415, kDebugTextToggle1, group, kDebugToggleA1);
  register_toggle(c, 0x1BF417, kDebugTextToggle2, group, kDebugToggleA2);
  register_toggle(c, 0x1BF419, kDebugTextToggle3, group, kDebugToggleA3);

  parent = parent_group(c, 0x1BF41B, path);
  c.icall_this(0x1BF41C, kNamedTableBuildPath, ld32(kSettingsTableObject), kDebugTextGroupB,
               parent);  // NamedTable_BuildPath
  group = c.g_eax;
  show_group(group);
  register_toggle(c, 0x1BF41D, kDebugTextToggle1, group, kDebugToggleB1);
  register_toggle(c, 0x1BF41F, kDebugTextToggle2, group, kDebugToggleB2);

  c.set_al(1);
  c.ret(0);
}

// Deletes every item through its deleting destructor (which unlinks its node) and frees the list;
// the global keeps its value. The title re-read the first node after each deletion and so never
// got past a node without an item; such nodes are stepped over here.
GUEST_FUNCTION(0x1BF550, DebugItemList_Destroy) {
  uint32_t list = ld32(kDebugItemListPointer);
  if (list != 0) {
    st32(list + kDebugItemListThird, 0);
    uint32_t passed = 0;  // the last node without an item, 0 while there is none
    for (;;) {
      uint32_t node =
          passed != 0 ? ld32(passed + kDebugNodeNext) : ld32(list + kDebugItemListFirst);
      if (node == 0) break;
      uint32_t item = ld32(node + kDebugNodeItem);
      if (item == 0) {
        passed = node;
        continue;
      }
      c.vcall(0x1BF551, item, kDebugItemSlotDelete, 1u);  // the item's deleting destructor
    }
    c.icall_cdecl(0x1BF552, guest_addr::MemFree, list);
  }
  c.ret(0);
}
