// The front-end menu screen: creators, the build that creates the items and decorations from
// descriptors and fits the layout, start and finish, cancelling, and sub-screens.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Both boxes of a child become relative to the menu's layout box.
void menu_link_boxes(uint32_t menu, uint32_t child) {
  // Both of the child's boxes hang from the menu's layout box, not from its fit box. The flag is
  // ORed in, so the child's other box flags survive.
  for (uint32_t b : {ScreenRecord::kLayout, ScreenRecord::kFitLayout}) {
    st32(child + b + ScreenBox::kParent, menu + ScreenRecord::kLayout);
    st32(child + b + ScreenBox::kFlags,
         ld32(child + b + ScreenBox::kFlags) | ScreenBox::kRelativeToParent);
  }
}

// Appends a node at the tail of a list head {first, last, count}.
void menu_append(uint32_t head, uint32_t node) {
  // The old tail is read before the head changes, because the new node's back link needs it. In an
  // empty list it is 0, so the node gets no predecessor and also becomes the first entry.
  uint32_t last = ld32(head + ScreenListLink::kLast);
  st32(node + ScreenListLink::kList, head);
  st32(node + ScreenListLink::kNext, 0u);
  st32(node + ScreenListLink::kPrev, last);
  if (last != 0) {
    st32(last + ScreenListLink::kNext, node);
  } else {
    st32(head + ScreenListLink::kFirst, node);
  }
  st32(head + ScreenListLink::kLast, node);
  // MenuScreen_AddItem derives default IDs from this count, so it has to include the node just
  // linked.
  st32(head + ScreenListLink::kCount, ld32(head + ScreenListLink::kCount) + 1);
}

// Turns a box into a root of 1280 by 960. The leading words include the parent link, and the flags
// are overwritten rather than masked, so an earlier relative-to-parent setting is dropped.
void menu_full_screen(uint32_t box) {
  guest_fill32(box, 0u, ScreenBox::kLeadWords);
  stf32(box + ScreenBox::kWidth, ScreenBox::kFullWidth);
  stf32(box + ScreenBox::kHeight, ScreenBox::kFullHeight);
  st32(box + ScreenBox::kFlags, 0u);
}

// MemAlloc(436), the screen-object constructor, the menu table and fields; 0 when out of memory.
uint32_t menu_create(GuestContext& c, const GuestSite& site) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MenuBlock::kSize, 0u);
  uint32_t menu = c.g_eax;
  // Leaves before anything is written through a null address; the callers pass the 0 on as their
  // answer.
  if (menu == 0) return 0;
  c.icall_this(site(2), guest_addr::ScreenObject_ctor, menu);
  st32(menu, guest_data::MenuScreen_vtable);
  // menu_append takes a last pointer of 0 to mean an empty list, so these words must be zero
  // before the first item is added.
  guest_fill32(menu + MenuBlock::kItems, 0u, 4);
  c.icall_this(site(3), guest_addr::Init364Block, menu);
  return menu;
}

}  // namespace

GUEST_FUNCTION(0x1AEA50, MenuScreen_Create) {
  c.g_eax = menu_create(c, site);
  c.ret(0);
}

GUEST_FUNCTION(0x1AEDE0, MenuPageD_Create) {
  uint32_t menu = menu_create(c, site);
  // The table is swapped only after the shared creation has ended, so Init364Block still runs with
  // the MenuScreen table in place.
  if (menu != 0) st32(menu, guest_data::MenuPageD_vtable);
  c.g_eax = menu;
  c.ret(0);
}

GUEST_FUNCTION(0x1AEAE0, MenuItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MenuItemBlock::kSize, 0u);
  uint32_t mem = c.g_eax;
  // When the allocation fails, EAX still holds its 0 and that is the answer. Otherwise the caller
  // receives what the constructor leaves in EAX.
  if (mem != 0) c.icall_this(site(2), guest_addr::ListItemScreen_ctor, mem);
  c.ret(0);
}

GUEST_FUNCTION(0x1AEC40, MenuScreen_CreateDecor) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  // MenuScreen_Build passes 0 and 1 as the index; a zero descriptor word means that this
  // decoration does not exist.
  uint32_t desc = ld32(self + MenuBlock::kDecorDescs + 4 * index);
  if (desc != 0) {
    c.vcall(site(1), desc, ChildDescriptor::kSlotCreate);
    uint32_t child = c.g_eax;
    menu_link_boxes(self, child);
    // The child joins two structures: the task tree through TaskNode_AddChild and the menu's own
    // child list through its sibling link.
    c.icall_this(site(2), guest_addr::TaskNode_AddChild, self, child, MenuBlock::kLinkFlags);
    c.icall_this(site(3), guest_addr::ListInsert, self + ScreenRecord::kChildList,
                 child + ScreenRecord::kSiblingLink, MenuBlock::kLinkFlags);
    st32(self + MenuBlock::kDecor + 4 * index, child);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1ADDE0, MenuScreen_CreateItems) {
  uint32_t self = c.g_ecx;
  uint32_t descs = c.arg(0);
  int32_t count = static_cast<int32_t>(c.arg(1));
  // The count is signed, so zero or a negative value creates nothing.
  for (int32_t i = 0; i < count; ++i) {
    uint32_t d = descs + static_cast<uint32_t>(i) * MenuBlock::kItemDescSize;
    c.vcall(site(1), d, MenuBlock::kItemDescSlotCreate, self);
    uint32_t item = c.g_eax;
    // A descriptor may answer 0, and that entry is skipped. Adding goes through the menu's virtual
    // slot, so a derived table can supply its own version.
    if (item != 0) c.vcall(site(2), self, MenuBlock::kSlotAddItem, item);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1AEBA0, MenuScreen_AddItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  menu_link_boxes(self, item);
  menu_append(self + MenuBlock::kItems, item + MenuItemBlock::kNode);
  // An ID of -1 asks for the item's list position, which is why the append comes first: the third
  // item sees a count of 3 and gets ID 2, whatever IDs the earlier ones carry.
  if (lds32(item + MenuBlock::kObjectId) == -1) {
    st32(item + MenuBlock::kObjectId, ld32(self + MenuBlock::kItemsCount) - 1);
  }
  c.icall_this(site(1), guest_addr::TaskNode_AddChild, self, item, MenuBlock::kLinkFlags);
  c.icall_this(site(2), guest_addr::ListInsert, self + ScreenRecord::kChildList,
               item + ScreenRecord::kSiblingLink, MenuBlock::kLinkFlags);
  c.ret(4);
}

// Decoration 0 is created before the items and decoration 1 after them, and the layout is set once
// all of them are linked. Without item descriptors only the final reset runs, and the decorations
// are skipped too.
GUEST_FUNCTION(0x1AECC0, MenuScreen_Build) {
  uint32_t self = c.g_ecx;
  uint32_t descs = ld32(self + MenuBlock::kItemDescs);
  if (descs != 0) {
    menu_full_screen(self + ScreenRecord::kLayout);
    c.call_this(site(1), MenuScreen_CreateDecor, self, 0u);
    c.call_this(site(2), MenuScreen_CreateItems, self, descs, ld32(self + MenuBlock::kItemDescCount));
    c.call_this(site(3), MenuScreen_CreateDecor, self, 1u);
    c.icall_this(site(4), guest_addr::ScreenObject_SetLayout, self, ld32(self + MenuBlock::kMarginX),
                 ld32(self + MenuBlock::kMarginY), ldf32(self + MenuBlock::kAnchorX),
                 ldf32(self + MenuBlock::kAnchorY));
  }
  c.icall_this(site(5), guest_addr::ScreenObject_ResetLayout, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1AE2C0, MenuScreen_Start) {
  uint32_t self = c.g_ecx;
  st32(self + MenuBlock::kSelectedId, 0xFFFFFFFFu);
  st32(self + MenuBlock::kMenuResult, 0xFFFFFFFFu);
  uint32_t flags = ld32(self + MenuBlock::kMenuFlags);
  st32(self + MenuBlock::kMenuFlags, (flags & ~MenuBlock::kFinished) | MenuBlock::kActive);
  // The two decoration pointers are only forgotten here, not released, so a Start after a Build
  // loses the menu's direct references to them.
  st32(self + MenuBlock::kDecor, 0u);
  st32(self + MenuBlock::kDecor + WordPair::kSecond, 0u);
  c.icall_this(site(1), guest_addr::ClearField112, self);
  // Saved because the SetField76 call below may change EAX, while Start must answer with this
  // first result.
  uint32_t result = c.g_eax;
  st32(self + ScreenRecord::kDrawTarget,
       ld32(ld32(guest_data::CameraOwnerPtr) + MenuBlock::kOwnerDrawTarget));
  c.icall_this(site(2), guest_addr::SetField76, self, guest_data::MenuScreen_StartRecord);
  menu_full_screen(self + ScreenRecord::kLayout);
  menu_full_screen(self + ScreenRecord::kFitLayout);
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x1ADDB0, MenuScreen_Finish) {
  uint32_t self = c.g_ecx;
  // Stores the result and swaps active for finished, which is the bit a waiting parent menu polls
  // in MenuScreen_Step.
  st32(self + MenuBlock::kMenuResult, c.arg(0));
  uint32_t flags = ld32(self + MenuBlock::kMenuFlags);
  st32(self + MenuBlock::kMenuFlags, (flags & ~MenuBlock::kActive) | MenuBlock::kFinished);
  c.ret(4);
}

GUEST_FUNCTION(0x1ADD40, MenuScreen_Cancel) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + MenuBlock::kMenuFlags) & MenuBlock::kCancelChooses) != 0) {
    c.vcall(site(1), self, MenuBlock::kSlotChoose, ld32(self + MenuBlock::kCancelId));
  } else {
    c.vcall(site(2), self, MenuBlock::kSlotClose, 0u);
  }
  // The answer is 0 whatever the chosen slot returned.
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0x1AED80, MenuScreen_OpenSubScreen) {
  uint32_t self = c.g_ecx;
  uint32_t sub = c.arg(0);
  st32(self + MenuBlock::kSubScreen, sub);
  // While the state is waiting, MenuScreen_Step handles no input and only watches the sub-screen's
  // finished flag.
  st32(self + MenuBlock::kMenuState, static_cast<uint32_t>(MenuBlock::kWaiting));
  c.icall_this(site(1), guest_addr::TaskNode_AddChild, self, sub, MenuBlock::kSubScreenLinkFlags);
  // Linked directly at the tail instead of through ListInsert, so the sub-screen is certain to be
  // the last child.
  menu_append(self + ScreenRecord::kChildList, sub + ScreenRecord::kSiblingLink);
  c.icall_this(site(2), guest_addr::TaskNode_AddHoldRecursive, self, 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x1ADD70, MenuScreen_CloseSubScreen) {
  uint32_t self = c.g_ecx;
  st32(self + MenuBlock::kMenuState, static_cast<uint32_t>(MenuBlock::kRunning));
  // Pairs with the hold taken in MenuScreen_OpenSubScreen. The sub-screen pointer is cleared last
  // because the close call still needs it.
  c.icall_this(site(1), guest_addr::TaskNode_ReleaseHoldRecursive, self, 0u);
  c.vcall(site(2), ld32(self + MenuBlock::kSubScreen), MenuBlock::kSlotClose, 0u);
  st32(self + MenuBlock::kSubScreen, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x1AE3A0, MenuScreen_UpdateChildren) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_UpdateChildren, self, c.arg(0));
  c.ret(4);
}

// Continues in the object's own virtual slot 39 with the caller's stack.
GUEST_FUNCTION(0x1ADDD0, ScreenObject_ForwardSlot39) {
  // This is a jump, not a call: ECX and the stack stay as the caller left them, so the slot
  // returns straight to that caller.
  uint32_t self = c.g_ecx;
  c.ijump(ld32(ld32(self) + 4 * MenuBlock::kSlotForward), 4);
}
