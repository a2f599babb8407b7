// The debug item list: a list of renderable items reachable through a guest global, from which
// a debug page can hand the n-th item to the renderer, with its debug toggles. Nothing in the
// title adds items, but the list is created, installed and destroyed at start-up and shut-down.
#include "title/engine/core/debug_item_list.h"

#include "runtime/core/guest.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_b.h"

namespace {

// Registers one byte toggle under a group and makes its entry visible: call sites n and n + 1.
void register_toggle(GuestContext& c, GuestSite site, uint32_t n, uint32_t name, uint32_t group,
                     uint32_t variable) {
  c.icall_this(site(n), guest_addr::NamedTable_Register, ld32(guest_data::NamedTableObject), name,
               group, NamedTable::kKindByte, variable);  // NamedTable_Register
  uint32_t entry = c.g_eax;
  c.icall_this(site(n + 1), guest_addr::NamedTable_ResetEntry, ld32(guest_data::NamedTableObject),
               entry,
               1u);  // NamedTable_ResetEntry
}

// The path group, or the root group found again when there is none.
uint32_t parent_group(GuestContext& c, uint32_t ret, uint32_t path) {
  if (path != 0) return path;
  c.icall_this(ret, guest_addr::NamedTable_Find, ld32(guest_data::NamedTableObject),
               guest_data::TextSettingsRootGroup,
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
    c.icall_cdecl(site(1), guest_addr::RefString_ConcatCStrString, prefixed,
                  guest_data::TextDebugItemNamePrefix,
                  item + DebugItem::kName);  // RefString_ConcatCStrString
    c.icall_cdecl(site(2), guest_addr::RefString_ConcatStringCStr, name, prefixed,
                  guest_data::TextDebugItemNameSuffix);  // RefString_ConcatStringCStr
    c.icall_this(site(3), guest_addr::NamedObject_ctor, object, name);
    c.icall_this(site(4), guest_addr::RefString_Release, name);
    c.icall_this(site(5), guest_addr::RefString_Release, prefixed);
    struct Shown {
      uint32_t label;
      uint32_t field;
    };
    const Shown shown[] = {{guest_data::TextDebugItemLabelA, DebugItem::kValueA},
                           {guest_data::TextDebugItemLabelB, DebugItem::kValueB},
                           {guest_data::TextDebugItemLabelC, DebugItem::kValueC},
                           {guest_data::TextDebugItemLabelD, DebugItem::kValueD}};
    uint32_t n = 5;
    for (const Shown& s : shown) {
      c.icall_this(site(++n), guest_addr::RefString_InitFromCStr, label, s.label);
      c.icall_this(site(++n), guest_addr::Character_EmptyStateHandler, object, label,
                   ld32(item + s.field));
      c.icall_this(site(++n), guest_addr::RefString_Release, label);
    }
    c.icall_this(site(18), guest_addr::Window_IsInRendererTree, item);  // Renderer_HasItem
    uint32_t held = c.al() != 0 ? 1 : 0;
    c.icall_this(site(19), guest_addr::RefString_InitFromCStr, label,
                 guest_data::TextDebugItemLabelShown);
    c.icall_this(site(20), guest_addr::Character_EmptyStateHandler, object, label, held);
    c.icall_this(site(21), guest_addr::RefString_Release, label);
    c.icall_this(site(22), guest_addr::NamedObject_dtor, object);
  }
  c.ret(0);
}

// Zeroes the four words; EAX = this.
GUEST_FUNCTION(0x1BF390, DebugItemList_Init) {
  uint32_t self = c.g_ecx;
  st32(self + DebugItemList::kFirst, 0);
  st32(self + DebugItemList::kSecond, 0);
  st32(self + DebugItemList::kThird, 0);
  st32(self + DebugItemList::kFirstNumber, 0);
  c.g_eax = self;
  c.ret(0);
}

// Picks the item of the given number (counted from the list's first number over the nodes that
// hold an item) and, unless the renderer already holds it, hands it to the renderer and
// describes it. AL = 0 for a number below the first, else 1 (also when there is no such item).
GUEST_FUNCTION(0x1BF3A0, DebugItemList_ShowItem) {
  uint32_t self = c.g_ecx;
  int32_t k = static_cast<int32_t>(c.arg(0) - ld32(self + DebugItemList::kFirstNumber));
  if (k < 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  for (uint32_t node = ld32(self + DebugItemList::kFirst); node != 0;
       node = ld32(node + DebugItemList::kNodeNext)) {
    uint32_t item = ld32(node + DebugItemList::kNodeItem);
    if (item == 0) continue;
    if (k-- != 0) continue;
    c.icall_this(site(1), guest_addr::Window_IsInRendererTree, item);  // Renderer_HasItem
    if (c.al() == 0) {
      c.icall_this(site(2), guest_addr::Renderer_AddItem, ld32(guest_data::RendererObject),
                   item);  // Renderer_AddItem
      c.call_this(site(3), DebugItem_Describe, item);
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
  st32(guest_data::DebugItemListPointer, list);

  c.icall_this(site(1), guest_addr::NamedTable_Find, ld32(guest_data::NamedTableObject),
               guest_data::TextSettingsRootGroup,
               0u);  // NamedTable_Find
  uint32_t root = c.g_eax;
  c.icall_this(site(2), guest_addr::NamedTable_AddGroup, ld32(guest_data::NamedTableObject),
               guest_data::TextDebugItemsGroup,
               root);  // NamedTable_BuildPath
  uint32_t path = c.g_eax;
  named_table_show_group(ld32(guest_data::NamedTableObject), path);

  uint32_t parent = parent_group(c, site(3), path);
  c.icall_this(site(4), guest_addr::NamedTable_AddGroup, ld32(guest_data::NamedTableObject),
               guest_data::TextDebugItemsSubgroup1,
               parent);  // NamedTable_BuildPath
  uint32_t group = c.g_eax;
  named_table_show_group(ld32(guest_data::NamedTableObject), group);
  register_toggle(c, site, 5, guest_data::TextDebugItemsToggle1, group,
                  guest_data::DebugItemsToggleA1);
  register_toggle(c, site, 7, guest_data::TextDebugItemsToggle2, group,
                  guest_data::DebugItemsToggleA2);
  register_toggle(c, site, 9, guest_data::TextDebugItemsToggle3, group,
                  guest_data::PackageTraceFlag);

  parent = parent_group(c, site(11), path);
  c.icall_this(site(12), guest_addr::NamedTable_AddGroup, ld32(guest_data::NamedTableObject),
               guest_data::TextDebugItemsSubgroup2,
               parent);  // NamedTable_BuildPath
  group = c.g_eax;
  named_table_show_group(ld32(guest_data::NamedTableObject), group);
  register_toggle(c, site, 13, guest_data::TextDebugItemsToggle1, group,
                  guest_data::DebugItemsToggleB1);
  register_toggle(c, site, 15, guest_data::TextDebugItemsToggle2, group,
                  guest_data::DebugItemsToggleB2);

  c.set_al(1);
  c.ret(0);
}

// Deletes every item through its deleting destructor (which unlinks its node) and frees the list;
// the global keeps its value. The title re-read the first node after each deletion and so never
// got past a node without an item; such nodes are stepped over here.
GUEST_FUNCTION(0x1BF550, DebugItemList_Destroy) {
  uint32_t list = ld32(guest_data::DebugItemListPointer);
  if (list != 0) {
    st32(list + DebugItemList::kThird, 0);
    uint32_t passed = 0;  // the last node without an item, 0 while there is none
    for (;;) {
      uint32_t node = passed != 0 ? ld32(passed + DebugItemList::kNodeNext)
                                  : ld32(list + DebugItemList::kFirst);
      if (node == 0) break;
      uint32_t item = ld32(node + DebugItemList::kNodeItem);
      if (item == 0) {
        passed = node;
        continue;
      }
      c.vcall(site(1), item, DebugItem::kSlotDelete, 1u);  // the item's deleting destructor
    }
    c.icall_cdecl(site(2), guest_addr::MemFree, list);
  }
  c.ret(0);
}
