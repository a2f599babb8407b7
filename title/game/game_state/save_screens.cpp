// The save flow's screens: construction, destruction and type getters, their input, result and
// release methods, the slot screen, the message panel and its drawing.
#include "title/game/game_state/save_screens.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/game_state/front_end_save.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/task_methods.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Shared body of the creators: allocates the block, constructs it and leaves its address in EAX,
// or 0 when the allocation fails. It performs the guest return itself, so a creator must do
// nothing after calling it, and it uses numbers 1 and 2 of the caller's call sites.
void create_screen(GuestContext& c, const GuestSite& site, uint32_t size, GuestFn ctor) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), ctor, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

// The message-box fields every construction of a box sets.
void message_box_fields(uint32_t box) {
  // Must run after SaveScreenBase_ctor, which stores the base vtable that is replaced here.
  // MessageBoxScreen_ctor uses it for a box of its own and SavePanel_ctor for the box embedded in
  // the panel.
  for (uint32_t field : {SaveScreenBase::kActive, SaveScreenBase::kResultLatched, MessageBoxScreen::kFlags,
                         MessageBoxScreen::kDescriptor, MessageBoxScreen::kExtra, MessageBoxScreen::kBuffer}) {
    st32(box + field, 0);
  }
  st32(box, guest_data::MessageBoxScreen_vtable);
  st32(box + SaveScreenBase::kLatchedResult, 0xFFFFFFFFu);
  // Minus one differs from the 0 that MessageBoxScreen_HandleInput asks for before it looks at the
  // cancel button, so a box left in this state answers to the confirm mask alone.
  st32(box + MessageBoxScreen::kTextId, 0xFFFFFFFFu);
}

// Reads the pointer anew at each call. The callers add field offsets to it without a test, so the
// save object must exist before a slot screen is opened or has its items checked.
uint32_t front_end_save() { return ld32(guest_data::FrontEndSaveInstance); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x26120, SaveScreenBase_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  // The vtable word follows the order of construction: the menu class stands here while its item
  // list and the block after it are set up, and the save screen's own vtable replaces it near the
  // end.
  st32(self, guest_data::MenuScreen_vtable);
  guest_fill32(self + SaveScreenBase::kItemList, 0u, SaveScreenBase::kItemListWords);
  c.icall_this(site(2), guest_addr::Init364Block, self);
  st32(self + SaveScreenBase::kActive, 0);
  // This flag, not the value, tells whether a result is waiting; the -1 stored below is just the
  // idle filling.
  st32(self + SaveScreenBase::kResultLatched, 0);
  st32(self, guest_data::SaveScreenBase_vtable);
  st32(self + SaveScreenBase::kLatchedResult, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

// The creators below keep an exception frame around the construction whose handler no document
// gives; no exception reaches it here, so it stays out.
GUEST_FUNCTION(0x27BA0, SaveScreenBase_Create) { create_screen(c, site, SaveScreenBase::kSize, SaveScreenBase_ctor); }

GUEST_FUNCTION(0x26190, SaveScreenBase_DeletingDtor) { deleting_dtor(c, site, guest_addr::ScreenObject_dtorForward); }

// The base part comes first, because its constructor writes the vtable and the latch fields that
// the box then sets for itself.
GUEST_FUNCTION(0x26240, MessageBoxScreen_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), SaveScreenBase_ctor, self);
  message_box_fields(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x264E0, MessageBoxScreen_Create) {
  create_screen(c, site, MessageBoxScreen::kSize, MessageBoxScreen_ctor);
}

// Has no constructor of its own to call: the slot screen's vtable and fields are set here, on top
// of a finished SaveScreenBase. EAX is the block, or 0 when the allocation fails.
GUEST_FUNCTION(0x265A0, SaveSlotScreen_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SaveSlotScreen::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), SaveScreenBase_ctor, block);
    st32(block, guest_data::SaveSlotScreen_vtable);
    // The handle words start at -1, the filling SaveSlotScreen_Open writes again later. The
    // descriptor starts at -1 as well, which SaveSlotScreen_Step counts as present since it
    // compares with 0.
    for (uint32_t field : {SaveSlotScreen::kHandle, SaveSlotScreen::kHandle + 4, SaveSlotScreen::kHandleFlags,
                           SaveSlotScreen::kDescriptor, SaveSlotScreen::kWord452}) {
      st32(block + field, 0xFFFFFFFFu);
    }
    st32(block + SaveSlotScreen::kWord468, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

// Gives the handle back before the base part goes, then jumps to the base destructor, which
// returns straight to this routine's caller.
GUEST_FUNCTION(0x25100, SaveSlotScreen_dtor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ResourceHandle_Release, self + SaveSlotScreen::kHandle);
  // The release call took the handle's address in ECX, so the object has to be put back for the
  // jump.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenBase_Destruct);
}

GUEST_FUNCTION(0x26220, SaveSlotScreen_DeletingDtor) { deleting_dtor(c, site, SaveSlotScreen_dtor); }

// One block holds two screens: the panel itself and a complete message box at kBox, with a vtable
// of its own. The box is built in place, so its address is fixed for the life of the panel.
GUEST_FUNCTION(0x26310, SavePanel_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  st32(self, guest_data::SavePanel_vtable);
  c.call_this(site(2), SaveScreenBase_ctor, self + SavePanel::kBox);
  message_box_fields(self + SavePanel::kBox);
  // No ID and no text: SavePanel_Draw prints no message of its own in this state.
  st32(self + SavePanel::kMessageId, 0xFFFFFFFFu);
  st32(self + SavePanel::kMessageText, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x26540, SavePanel_Create) { create_screen(c, site, SavePanel::kSize, SavePanel_ctor); }

// Takes the parts down in reverse order of construction, the embedded box and then the panel. The
// box is part of the panel's block, so it is destroyed here but must not be freed by itself.
GUEST_FUNCTION(0x26480, SavePanel_dtor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenBase_Destruct, self + SavePanel::kBox);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenBase_Destruct);
}

GUEST_FUNCTION(0x26460, SavePanel_DeletingDtor) { deleting_dtor(c, site, SavePanel_dtor); }

// The vtable is stored after PromptHandle_ctor so that a value set by that constructor cannot
// replace it. A failed allocation skips both steps and returns 0.
GUEST_FUNCTION(0x24A70, SmallHandle_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SmallHandleFields::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::PromptHandle_ctor, block);
    st32(block, guest_data::SmallHandle_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x25180, SmallHandle_dtor) { c.ijump(guest_addr::PromptHandle_dtor); }

GUEST_FUNCTION(0x25160, SmallHandle_DeletingDtor) { deleting_dtor(c, site, SmallHandle_dtor); }

// Returns the address of static data and reads nothing from ECX, so it gives the same answer for
// any object. The same goes for the four getters that follow.
GUEST_FUNCTION(0x24A60, ClassDescriptorGetter24a60) {
  c.g_eax = guest_data::SmallHandle_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x26180, ClassDescriptorGetter26180) {
  c.g_eax = guest_data::ClassDescriptor_2F15DC;
  c.ret(0);
}

GUEST_FUNCTION(0x261B0, ClassDescriptorGetter261b0) {
  c.g_eax = guest_data::ClassDescriptor_2F162C;
  c.ret(0);
}

GUEST_FUNCTION(0x26290, ClassDescriptorGetter26290) {
  c.g_eax = guest_data::ClassDescriptor_2F15EC;
  c.ret(0);
}

GUEST_FUNCTION(0x263B0, ClassDescriptorGetter263b0) {
  c.g_eax = guest_data::ClassDescriptor_2F15FC;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Screen methods
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x24F50, SaveScreenBase_Release) {
  // With the flag down, a later SaveScreenBase_SetResult goes straight to MenuScreen_Finish
  // instead of waiting in the latch. ECX still holds the screen for the jump.
  st32(c.g_ecx + SaveScreenBase::kActive, 0);
  c.ijump(guest_addr::ScreenObject_ForwardRelease);
}

// (value): finishes at once unless the screen takes part in the save flow, where the first
// result is latched for the input step.
GUEST_FUNCTION(0x24F60, SaveScreenBase_SetResult) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SaveScreenBase::kActive) == 0) {
    // The value stays where the caller pushed it and becomes the argument of MenuScreen_Finish,
    // which returns to that caller.
    c.ijump(guest_addr::MenuScreen_Finish, 4);
    return;
  }
  // The first result wins: after a call with 6, a call with 2 changes nothing until the flag is
  // cleared, as MessageBoxScreen_Reset does.
  if (ld32(self + SaveScreenBase::kResultLatched) == 0) {
    st32(self + SaveScreenBase::kResultLatched, 1);
    st32(self + SaveScreenBase::kLatchedResult, c.arg(0));
  }
  c.ret(4);
}

// The base input step, then the storage flag: a storage status finishes the screen, a set flag
// finishes it with -5, else a latched result does.
GUEST_FUNCTION(0x25A50, SaveScreenBase_HandleInput) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::MenuScreen_Step, self);
  // Kept aside because the calls below overwrite EAX, while the caller is to get the answer of the
  // menu step.
  uint32_t base = c.g_eax;
  // The state is read after the menu step, since that step may have closed the screen; a closed
  // one must not be finished again here.
  if ((ld32(self + SaveScreenObject::kStateFlags) & SaveScreenObject::kStateClosed) == 0 &&
      ld32(self + SaveScreenBase::kActive) != 0) {
    uint8_t flag;
    uint32_t status;
    {
      // The flag is returned through an address, so it needs a byte in guest memory. It is zeroed
      // in case the query leaves it alone, and read before the scope gives the stack space back.
      GuestLocal byte(c, 4, 4);
      st8(byte.addr(), 0);
      c.icall_this(site(2), guest_addr::PromptController_QueryFlag, guest_data::SaveStorageObject, byte.addr());
      status = c.g_eax;
      flag = ld8(byte.addr());
    }
    // Status 0 does nothing, so a latched result waits for a later step. Status 1 lets the flag
    // and then the latch decide, and another status is itself the result. With 6 latched, status 3
    // finishes with 3, status 1 with a clear flag finishes with 6, and status 1 with a set flag
    // finishes with -5.
    if (status != 0) {
      if (status != 1) {
        c.icall_this(site(3), guest_addr::MenuScreen_Finish, self, status);
      } else if (flag != 0) {
        c.icall_this(site(4), guest_addr::MenuScreen_Finish, self, SaveScreenResults::kFlagSet);
      } else if (ld32(self + SaveScreenBase::kResultLatched) != 0) {
        c.icall_this(site(5), guest_addr::MenuScreen_Finish, self, ld32(self + SaveScreenBase::kLatchedResult));
      }
    }
  }
  c.g_eax = base;
  c.ret(0);
}

// Makes a used box ready to take another answer: the latch is emptied and the selection and result
// go back to -1. kActive is left as it is, so a box in the save flow stays in it.
GUEST_FUNCTION(0x25A10, MessageBoxScreen_Reset) {
  uint32_t self = c.g_ecx;
  st32(self + SaveScreenBase::kLatchedResult, 0xFFFFFFFFu);
  st32(self + SaveScreenObject::kSelectedId, 0xFFFFFFFFu);
  st32(self + SaveScreenObject::kResult, 0xFFFFFFFFu);
  // The closed bit has to go, because SaveScreenBase_HandleInput skips the storage query and the
  // latch while it is set. The other state bits are kept.
  st32(self + SaveScreenObject::kStateFlags,
       (ld32(self + SaveScreenObject::kStateFlags) & ~SaveScreenObject::kStateClosed) | SaveScreenObject::kStateOpen);
  st32(self + SaveScreenBase::kResultLatched, 0);
  st32(self + SaveScreenObject::kDecorFirst, 0);
  st32(self + SaveScreenObject::kDecorSecond, 0);
  c.ijump(guest_addr::ClearField112);
}

// Confirm is tested first and hides cancel in the same step. Cancel counts just for a box whose
// descriptor and text ID are both 0. Either answer is sent through the object's message slot, and
// the base step follows in each case.
GUEST_FUNCTION(0x25BE0, MessageBoxScreen_HandleInput) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::Input_TakeNewlyPressed, ld32(self + SaveScreenObject::kConfirmMask), 1u);
  if (c.g_eax != 0) {
    c.vcall(site(2), self, SaveScreenObject::kSlotMessage, MessageBoxScreen::kConfirmAnswer);
  } else if (ld32(self + MessageBoxScreen::kDescriptor) == 0 && ld32(self + MessageBoxScreen::kTextId) == 0) {
    c.icall_cdecl(site(3), guest_addr::Input_TakeNewlyPressed, MessageBoxScreen::kCancelButton, 1u);
    if (c.g_eax != 0) c.vcall(site(4), self, SaveScreenObject::kSlotMessage, MessageBoxScreen::kCancelAnswer);
  }
  // The base step runs last, so a result latched while the message was handled can finish the
  // screen in this same step. It also does the guest return for this routine, so nothing may come
  // after it.
  c.g_ecx = self;
  SaveScreenBase_HandleInput();
}

// Frees the text buffer the box holds, if there is one, before the common release.
GUEST_FUNCTION(0x262D0, MessageBoxScreen_Release) {
  uint32_t self = c.g_ecx;
  uint32_t buffer = ld32(self + MessageBoxScreen::kBuffer);
  if (buffer != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, buffer);
    // Clearing the pointer keeps a second release from freeing the same buffer again.
    st32(self + MessageBoxScreen::kBuffer, 0);
  }
  st32(self + SaveScreenBase::kActive, 0);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ForwardRelease);
}

// (owner).
GUEST_FUNCTION(0x262A0, MessageBoxScreen_Dismiss) {
  uint32_t self = c.g_ecx;
  // A box set up by SavePanel_ShowMessage has the address of the panel's descriptor copy here and
  // takes the lower path; one without a descriptor is handed to MenuScreen_Show.
  if (ld32(self + MessageBoxScreen::kDescriptor) == 0) {
    c.ijump(guest_addr::MenuScreen_Show);
    return;
  }
  // The mask covers all 32 button bits, and the answer is not looked at.
  c.icall_cdecl(site(1), guest_addr::Input_TakeNewlyPressed, 0xFFFFFFFFu, 1u);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_EnsureDrawTarget);
}

// SaveSlotScreen_dtor releases the same handle, so a screen that is released and later destroyed
// passes it to ResourceHandle_Release twice.
GUEST_FUNCTION(0x261C0, SaveSlotScreen_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ResourceHandle_Release, self + SaveSlotScreen::kHandle);
  st32(self + SaveScreenBase::kActive, 0);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ForwardRelease);
}

// (value, not read): the result 6.
GUEST_FUNCTION(0x261E0, SaveSlotScreen_SetCancelResult) {
  // Overwrites the caller's argument in its stack slot, because SaveScreenBase_SetResult reads the
  // value from there on the latching path and leaves it there for MenuScreen_Finish on the other.
  // That routine also pops the argument.
  st32(c.arg_addr(0), SaveSlotScreen::kCancelResult);
  SaveScreenBase_SetResult();
}

// (word, not read): the three slot choices, the highlighted one from the selected slot.
GUEST_FUNCTION(0x251D0, SaveSlotScreen_Open) {
  uint32_t self = c.g_ecx;
  // The built bit is cleared and the choices, their count and the margins are set before
  // MenuScreen_Build, which is to find them in place.
  st32(self + SaveScreenObject::kScreenFlags, ld32(self + SaveScreenObject::kScreenFlags) & ~SaveScreenObject::kFlagBuilt);
  st32(self + SaveScreenObject::kChoices, guest_data::SlotChoiceTable);
  st32(self + SaveScreenObject::kChoiceCount, SaveSlotScreen::kChoiceCount);
  st32(self + SaveScreenObject::kMarginX, SaveSlotScreen::kChoiceSize);
  st32(self + SaveScreenObject::kMarginY, SaveSlotScreen::kChoiceSize);
  c.icall_this(site(1), guest_addr::MenuScreen_Build, self);
  // Done after the build, so the screen starts with no handle whatever the build did to these
  // words.
  guest_fill32(self + SaveSlotScreen::kHandle, 0xFFFFFFFFu, 3);
  // From here on the screen takes part in the save flow: results are latched and
  // SaveScreenBase_HandleInput watches the storage status.
  st32(self + SaveScreenBase::kActive, 1);
  c.icall_this(site(2), guest_addr::TaskNode_AddHoldToDescendants, self);
  int32_t slot = lds32(front_end_save() + FrontEndSave::kSelectedSlot);
  // Slots count from 0 and choices from 1: slot 0 highlights choice 1, slot 1 choice 2 and slot 2
  // choice 3. A value outside that range, such as -1, falls back to choice 1.
  st32(self + SaveScreenObject::kHighlight, slot == 1 ? 2u : slot == 2 ? 3u : 1u);
  c.ret(4);
}

// (object): objects of an empty slot are not stepped.
GUEST_FUNCTION(0x25190, SaveSlotScreen_Step) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  // Without a descriptor no item is held back, whatever its slot contains.
  if (ld32(self + SaveSlotScreen::kDescriptor) != 0) {
    uint32_t number = ld32(object + SaveSlotScreen::kItemNumber);
    // The range test comes first because the number becomes an index: item 2 reads the second slot
    // word, 4 bytes past kFirst. Items with other numbers belong to no slot and go on to the
    // menu's handler.
    if (number >= 1 && number <= SaveSlotScreen::kChoiceCount &&
        ld32(front_end_save() + FrontEndSave::kSaveData + SaveSlotWords::kFirst + 4 * (number - 1)) == 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  c.ijump(guest_addr::MenuScreen_OnItemChosen, 4);
}

// (arg): with the handle's flag bit, the button table decides.
GUEST_FUNCTION(0x24B40, SaveSlotScreen_HandleButtons) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  // With the bit clear the ordinary menu handling takes over, with the argument still on the
  // stack. The descriptor is not read on this path.
  if ((ld8(self + SaveSlotScreen::kHandleFlags) & 1u) == 0) {
    c.ijump(guest_addr::MenuScreen_HandleInput, 4);
    return;
  }
  // The descriptor tells how many leading entries of the shared button table apply to this screen,
  // as a 16-bit count.
  uint32_t count = ld16(ld32(self + SaveSlotScreen::kDescriptor) + SaveSlotScreen::kDescriptorButtons);
  c.call_cdecl(site(1), FindNewlyPressedEntry, static_cast<uint32_t>(guest_data::ButtonMessageTable), count);
  int32_t index = static_cast<int32_t>(c.g_eax);
  if (index >= 0) {
    // A nonzero argument goes back through the answer slot and the entry's message is not used;
    // with 0 the message of the pressed entry is sent instead. When nothing was pressed the index
    // is -1 and neither call is made.
    if (arg != 0) {
      c.vcall(site(2), self, SaveScreenObject::kSlotAnswer, arg);
    } else {
      uint32_t entry = guest_data::ButtonMessageTable + static_cast<uint32_t>(index) * ButtonEntry::kSize;
      c.vcall(site(3), self, SaveScreenObject::kSlotMessage, ld32(entry + ButtonEntry::kMessage));
    }
  }
  c.ret(4);
}

// Adds no step of its own: the object and the argument go on to the child update unchanged.
GUEST_FUNCTION(0x25270, SaveSlotScreen_UpdateChildren) {
  c.ijump(guest_addr::TaskNode_UpdateChildren, 4);
}

GUEST_FUNCTION(0x263C0, SavePanel_Attach) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ClearField112, self);
  // The owner is whatever the global pointer holds at this moment; a later change of that pointer
  // does not reach the panel.
  st32(self + SaveScreenObject::kOwner, ld32(guest_data::OverlayObjectPtr));
  c.ret(0);
}

GUEST_FUNCTION(0x263E0, SavePanel_LinkLayout) {
  uint32_t self = c.g_ecx;
  uint32_t box = self + SavePanel::kBox;
  // Both anchors of the box get the address of the panel's anchor, not a copy of its contents, so
  // the box follows later changes. The address stays valid because the box lives inside the panel.
  st32(box + SaveScreenObject::kAnchor, self + SaveScreenObject::kAnchor);
  st32(box + SaveScreenObject::kAnchor2, self + SaveScreenObject::kAnchor);
  st32(box + SaveScreenObject::kLayoutMode, ld32(box + SaveScreenObject::kLayoutMode) | SaveScreenObject::kAnchorLinked);
  st32(box + SaveScreenObject::kLayoutMode2, ld32(box + SaveScreenObject::kLayoutMode2) | SaveScreenObject::kAnchorLinked);
  // ECX has not been touched since entry, so the layout reset works on the panel and not on the
  // box.
  c.ijump(guest_addr::ScreenObject_ResetLayout);
}

// (owner, not passed on: the draw-target step takes no arguments).
GUEST_FUNCTION(0x26420, SavePanel_SetLayout) {
  uint32_t self = c.g_ecx;
  // Comes first so that the layout written below stands, whatever this step sets.
  c.icall_this(site(1), guest_addr::ScreenObject_EnsureDrawTarget, self);
  st32(self + SaveScreenObject::kLayoutMode, SaveScreenObject::kLayoutPanel);
  stf32(self + SaveScreenObject::kLayoutX, SavePanel::kLayoutCentreX);
  stf32(self + SaveScreenObject::kLayoutY, SavePanel::kLayoutCentreY);
  stf32(self + SaveScreenObject::kLayoutW, SavePanel::kLayoutSize);
  stf32(self + SaveScreenObject::kLayoutH, SavePanel::kLayoutSize);
  c.ret(4);
}

// (descriptor): a plain message by ID or text, or the message box as a drawn child.
GUEST_FUNCTION(0x27A30, SavePanel_ShowMessage) {
  uint32_t self = c.g_ecx;
  uint32_t descriptor = c.arg(0);
  // The box keeps a pointer to the descriptor, so the words are copied into the panel and the
  // caller may drop its own. The copy is shallow: the text of a plain message stays a pointer and
  // must remain valid while the panel draws it.
  uint32_t copy = self + SavePanel::kDescriptor;
  guest_copy(copy, descriptor, SavePanel::kDescriptorWords * 4);
  uint32_t kind = ld32(copy + MessageDescriptor::kKind);
  if (kind == 0) {
    st32(self + SavePanel::kMessageId, ld32(copy + MessageDescriptor::kTextId));
    st32(self + SavePanel::kMessageText, ld32(copy + MessageDescriptor::kText));
    c.ret(4);
    return;
  }
  // Kinds 1 and 2 share the path below; any other value stops here, before the box is changed.
  if (kind != 1 && kind != 2) title_precondition_stop("SavePanel_ShowMessage: unknown message kind", site.entry);
  uint32_t box = self + SavePanel::kBox;
  // Brings the embedded box back to its starting state, like message_box_fields, but with the
  // descriptor set and the vtable left alone. kActive is 0, so a result finishes the box at once
  // instead of being latched.
  st32(box + MessageBoxScreen::kDescriptor, copy);
  for (uint32_t field : {SaveScreenBase::kActive, SaveScreenBase::kResultLatched, MessageBoxScreen::kFlags,
                         MessageBoxScreen::kExtra, MessageBoxScreen::kBuffer}) {
    st32(box + field, 0);
  }
  st32(box + SaveScreenBase::kLatchedResult, 0xFFFFFFFFu);
  st32(box + MessageBoxScreen::kTextId, 0xFFFFFFFFu);
  st32(box + SaveScreenObject::kAnchor, self + SaveScreenObject::kAnchor);
  st32(box + SaveScreenObject::kAnchor2, self + SaveScreenObject::kAnchor);
  st32(box + SaveScreenObject::kLayoutMode, ld32(box + SaveScreenObject::kLayoutMode) | SaveScreenObject::kAnchorLinked);
  st32(box + SaveScreenObject::kLayoutMode2, ld32(box + SaveScreenObject::kLayoutMode2) | SaveScreenObject::kAnchorLinked);
  // The box enters two lists, the panel's children and its draw list. The second is linked through
  // a field inside the box, so the box must stay in place while it is listed.
  c.icall_this(site(1), guest_addr::TaskNode_AddChild, self, box, static_cast<uint32_t>(TaskAddFlags::kRequestStart));
  c.icall_this(site(2), guest_addr::ListInsert, self + ScreenDrawList::kList, box + ScreenDrawList::kLink,
               static_cast<uint32_t>(TaskAddFlags::kRequestStart));
  // Drops an earlier plain message, which SavePanel_Draw would otherwise print as well as drawing
  // the box.
  st32(self + SavePanel::kMessageText, 0);
  st32(self + SavePanel::kMessageId, 0xFFFFFFFFu);
  c.ret(4);
}

// (target): the plain message inside the display inset by 16, then the children.
GUEST_FUNCTION(0x25CC0, SavePanel_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  int32_t x, y, w, h;
  {
    // The display rectangle is read into guest stack space and taken over into locals before that
    // space is given back.
    GuestLocal rect(c, ViewRect::kSize, 4);
    c.icall_this(site(1), guest_addr::CopyVector56, ld32(guest_data::RendererObject), rect.addr());
    x = lds32(rect.addr() + ViewRect::kX);
    y = lds32(rect.addr() + ViewRect::kY);
    w = lds32(rect.addr() + ViewRect::kWidth);
    h = lds32(rect.addr() + ViewRect::kHeight);
  }
  c.icall_this(site(2), guest_addr::TextRenderer_BeginPrint, target, ld32(guest_data::TextIconPackage),
               SaveDrawing::kFontEntry, SpriteQuad::kDefaultColour, 1.0f, SaveDrawing::kPrintMode);
  // Position is stored as a sign-extended 16-bit value and size as a zero-extended one. A display
  // at 0, 0 of 640 by 480 gives 16, 16 and 608 by 448; an x of -20 becomes -4 and keeps its sign.
  st32(target + Rect16Object::kX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x + SavePanel::kInset))));
  st32(target + Rect16Object::kY, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(y + SavePanel::kInset))));
  st32(target + Rect16Object::kWidth, static_cast<uint16_t>(w - 2 * SavePanel::kInset));
  st32(target + Rect16Object::kHeight, static_cast<uint16_t>(h - 2 * SavePanel::kInset));
  uint32_t id = ld32(self + SavePanel::kMessageId);
  // An ID takes precedence over a text. If the ID cannot be resolved nothing is printed, and the
  // text pointer is not tried instead.
  if (id != 0xFFFFFFFFu) {
    c.icall_this(site(3), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, id, 0u, 0u);
    if (c.g_eax != 0) c.icall_this(site(4), guest_addr::TextRenderer_PrintBlock, target, c.g_eax);
  } else if (ld32(self + SavePanel::kMessageText) != 0) {
    c.icall_this(site(5), guest_addr::TextRenderer_PrintBlockAlt, target, ld32(self + SavePanel::kMessageText));
  }
  // Last, so that a message box among the children is drawn over the plain message.
  c.icall_this(site(6), guest_addr::TaskNode_UpdateChildren, self, target);
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Drawing and utility routines
// ---------------------------------------------------------------------------------------------

// (table, count), cdecl: the first entry whose buttons were newly pressed, or -1.
GUEST_FUNCTION(0x24B00, FindNewlyPressedEntry) {
  uint32_t table = c.arg(0);
  int32_t count = static_cast<int32_t>(c.arg(1));
  uint32_t found = 0xFFFFFFFFu;
  // Table order is the priority: the search ends at the first hit and later masks are not queried.
  // The count is signed, so 0 or a negative one gives -1, which SaveSlotScreen_HandleButtons tests
  // by its sign.
  for (int32_t i = 0; i < count; ++i) {
    uint32_t entry = table + static_cast<uint32_t>(i) * ButtonEntry::kSize;
    c.icall_cdecl(site(1), guest_addr::Input_TakeNewlyPressed, ld32(entry + ButtonEntry::kMask), 1u);
    if (c.g_eax != 0) {
      found = static_cast<uint32_t>(i);
      break;
    }
  }
  c.g_eax = found;
  c.ret(0);
}

GUEST_FUNCTION(0x24FF0, SpriteQuad_Init) {
  uint32_t self = c.g_ecx;
  st32(self + SpriteQuad::kColour, SpriteQuad::kDefaultColour);
  // These eight bytes are the four 16-bit position and size fields. DrawIconAndNumber depends on
  // the zero size when its image is not found.
  guest_fill(self + SpriteQuad::kX, 0, 8);
  st32(self + SpriteQuad::kU0, 0);
  st32(self + SpriteQuad::kV0, 0);
  // Texture coordinates from 0 to 1 cover the whole image.
  stf32(self + SpriteQuad::kU1, 1.0f);
  stf32(self + SpriteQuad::kV1, 1.0f);
  st32(self + SpriteQuad::kImage, 0xFFFFFFFFu);
  st32(self + SpriteQuad::kPackageId, 0xFFFFFFFFu);
  st32(self + SpriteQuad::kPackage, 0);
  c.g_eax = self;
  c.ret(0);
}

// (a, b, c, d).
GUEST_FUNCTION(0x25030, TextItem_Init) {
  // Fills the record in place with fixed starting values and the caller's four words, and returns
  // it in EAX as a constructor would. The 16 bytes popped are those four arguments.
  uint32_t self = c.g_ecx;
  st32(self + TextItem::kWord4, 0xFFFFFFFFu);
  st32(self + TextItem::kWord8, 0);
  st32(self + TextItem::kWord12, 0);
  st32(self + TextItem::kDescriptor, guest_data::PanelHolder_DefaultDescriptor);
  st32(self + TextItem::kPackage, TextItem::kPackageValue);
  st32(self + TextItem::kWord24, 0xFFFFFFFFu);
  st32(self + TextItem::kWord28, 0);
  st32(self + TextItem::kWord32, 0);
  st32(self + TextItem::kWord36, 0);
  st32(self + TextItem::kA, c.arg(0));
  st32(self + TextItem::kWord44, TextItem::kWord44Value);
  st32(self + TextItem::kWord48, 0);
  st32(self + TextItem::kWord52, 0);
  st32(self + TextItem::kB, c.arg(1));
  st32(self + TextItem::kC, c.arg(2));
  st32(self + TextItem::kD, c.arg(3));
  c.g_eax = self;
  c.ret(16);
}

// (packageKey, imageId): the image's width and height into the record's +8 and +10, when found.
GUEST_FUNCTION(0x24F90, ImageSize_Query) {
  uint32_t self = c.g_ecx;
  uint32_t image = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, c.arg(0));
  uint32_t package = c.g_eax;
  // If the package, its data or the image record is missing, the size fields keep what they held,
  // so the caller must have set them beforehand. A record without an image object is different: it
  // writes a size of 0.
  uint32_t data = package != 0 ? ld32(package + PackageFileFields::kData) : 0u;
  if (data != 0) {
    c.icall_this(site(2), guest_addr::Package_FindRecord196, data, image);
    uint32_t record = c.g_eax;
    if (record != 0) {
      uint32_t object = ld32(record + ImageRecord::kImage);
      st16(self + SpriteQuad::kWidth, object != 0 ? ld16(object + ImageRecord::kWidth) : 0);
      st16(self + SpriteQuad::kHeight, object != 0 ? ld16(object + ImageRecord::kHeight) : 0);
    }
  }
  c.ret(8);
}

// (target, xPercent, yPercent), cdecl: the blinking saving icon at that point of the display.
// When the sizing image is missing the record keeps the size of the previous draw.
GUEST_FUNCTION(0x256C0, DrawSavingIcon) {
  uint32_t target = c.arg(0);
  int32_t xp = static_cast<int32_t>(c.arg(1));
  int32_t yp = static_cast<int32_t>(c.arg(2));
  // The counter moves once per draw, so the blinking depends on how often the icon is drawn and
  // not on elapsed time.
  uint32_t blink = ld32(guest_data::FrontEndSaveRequestCount) + 1;
  st32(guest_data::FrontEndSaveRequestCount, blink);
  // A static record shared by all draws, which is why a size measured earlier is still there when
  // the lookup fails.
  uint32_t rec = guest_data::SavingIconDrawRecord;
  st32(rec + SpriteQuad::kImage, SaveDrawing::kIconImage);
  st32(rec + SpriteQuad::kPackageId, SaveDrawing::kPackage);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, SaveDrawing::kPackage);
  uint32_t package = c.g_eax;
  st32(rec + SpriteQuad::kPackage, package);
  uint32_t data = package != 0 ? ld32(package + PackageFileFields::kData) : 0u;
  if (data != 0) {
    // The size comes from a different image than the one drawn, with padding added to both sides'
    // totals before the icon is centred.
    c.icall_this(site(2), guest_addr::Package_FindRecord196, data, SaveDrawing::kIconSizeImage);
    uint32_t record = c.g_eax;
    if (record != 0) {
      uint32_t object = ld32(record + ImageRecord::kImage);
      uint32_t w = object != 0 ? ld16(object + ImageRecord::kWidth) : 0u;
      uint32_t h = object != 0 ? ld16(object + ImageRecord::kHeight) : 0u;
      st16(rec + SpriteQuad::kWidth, static_cast<uint16_t>(w + SaveDrawing::kIconPadding));
      st16(rec + SpriteQuad::kHeight, static_cast<uint16_t>(h + SaveDrawing::kIconPadding));
    }
  }
  uint32_t display = ld32(guest_data::RendererObject);
  int32_t sw = ld16(display + SaveDrawing::kDisplayWidth);
  int32_t sh = ld16(display + SaveDrawing::kDisplayHeight);
  // Multiplying before dividing keeps the fraction: 33 percent of 640 is 211, where dividing first
  // would give 0. Half the size is then taken off so the icon is centred on the point: 50 percent
  // of 640 with a width of 32 starts at 304.
  int32_t x = xp * sw / SaveDrawing::kPercent - static_cast<int32_t>(ld16(rec + SpriteQuad::kWidth) >> 1);
  int32_t y = yp * sh / SaveDrawing::kPercent - static_cast<int32_t>(ld16(rec + SpriteQuad::kHeight) >> 1);
  st16(rec + SpriteQuad::kX, static_cast<uint16_t>(x));
  st16(rec + SpriteQuad::kY, static_cast<uint16_t>(y));
  st32(rec + SpriteQuad::kColour, (blink & SaveDrawing::kBlinkBit) != 0 ? SaveDrawing::kIconDim : SaveDrawing::kIconBright);
  c.icall_this(site(3), guest_addr::SpriteQuad_Draw, rec, target);
  c.ret(0);
}

// (out, px, py, pw, ph): the rectangle's part by percentages. EAX = out.
GUEST_FUNCTION(0x26020, Rect_PercentSub) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  int32_t px = static_cast<int32_t>(c.arg(1));
  int32_t py = static_cast<int32_t>(c.arg(2));
  int32_t pw = static_cast<int32_t>(c.arg(3));
  int32_t ph = static_cast<int32_t>(c.arg(4));
  // The source is read in full and the result built in a local, so out may be the same rectangle
  // as the one in ECX.
  int32_t x = lds32(self + ViewRect::kX);
  int32_t y = lds32(self + ViewRect::kY);
  int32_t w = lds32(self + ViewRect::kWidth);
  int32_t h = lds32(self + ViewRect::kHeight);
  {
    GuestLocal part(c, ViewRect::kSize, 4);
    // Positions are offset by the source's origin and sizes are not. From 100, 50 with size 200 by
    // 80, the percentages 25, 50, 50, 25 give 150, 90 with size 100 by 20.
    st32(part.addr() + ViewRect::kX, static_cast<uint32_t>(x + px * w / SaveDrawing::kPercent));
    st32(part.addr() + ViewRect::kY, static_cast<uint32_t>(y + py * h / SaveDrawing::kPercent));
    st32(part.addr() + ViewRect::kWidth, static_cast<uint32_t>(pw * w / SaveDrawing::kPercent));
    st32(part.addr() + ViewRect::kHeight, static_cast<uint32_t>(ph * h / SaveDrawing::kPercent));
    c.icall_this(site(1), guest_addr::Rect_Copy, out, part.addr());
  }
  c.g_eax = out;
  c.ret(20);
}

// (target, rect, imageId, a, b): an icon at a third of the rectangle and two numbers beside it.
GUEST_FUNCTION(0x26640, DrawIconAndNumber) {
  uint32_t target = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t image = c.arg(2);
  uint32_t a = c.arg(3);
  uint32_t b = c.arg(4);
  {
    GuestLocal quad(c, SpriteQuad::kSize, 4);
    // Sets the size to 0 first, because ImageSize_Query writes nothing for an unknown image; the
    // position then falls on the centre point itself.
    c.call_this(site(1), SpriteQuad_Init, quad.addr());
    st32(quad.addr() + SpriteQuad::kImage, image);
    st32(quad.addr() + SpriteQuad::kPackageId, SaveDrawing::kPackage);
    c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, SaveDrawing::kPackage);
    st32(quad.addr() + SpriteQuad::kPackage, c.g_eax);
    c.call_this(site(3), ImageSize_Query, quad.addr(), SaveDrawing::kPackage, image);
    int32_t rx = lds32(rect + ViewRect::kX);
    int32_t ry = lds32(rect + ViewRect::kY);
    int32_t cx = rx + lds32(rect + ViewRect::kWidth) * SaveDrawing::kIconCentreX / SaveDrawing::kPercent;
    int32_t cy = ry + lds32(rect + ViewRect::kHeight) * SaveDrawing::kIconCentreY / SaveDrawing::kPercent;
    // The size has to be known by now, since half of it is taken off the centre point. The shift
    // rounds down: a width of 33 moves the icon 16 to the left.
    st16(quad.addr() + SpriteQuad::kX, static_cast<uint16_t>(cx - static_cast<int32_t>(ld16(quad.addr() + SpriteQuad::kWidth) >> 1)));
    st16(quad.addr() + SpriteQuad::kY, static_cast<uint16_t>(cy - static_cast<int32_t>(ld16(quad.addr() + SpriteQuad::kHeight) >> 1)));
    c.icall_this(site(4), guest_addr::SpriteQuad_Draw, quad.addr(), target);
  }
  // The text goes into a static buffer that the next call overwrites, so it is printed before this
  // routine returns.
  c.icall_cdecl(site(5), guest_addr::Crt_sprintf, static_cast<uint32_t>(guest_data::SaveIconTextBuffer),
                static_cast<uint32_t>(guest_data::IconNumberFormat), a, b);
  {
    GuestLocal part(c, ViewRect::kSize, 4);
    c.call_this(site(6), Rect_PercentSub, rect, part.addr(), SaveDrawing::kTextLeft, SaveDrawing::kTextTop,
                SaveDrawing::kTextWidth, SaveDrawing::kTextHeight);
    // Takes the low 16 bits of each field, signed for the position and unsigned for the size, as
    // SavePanel_Draw does. The target keeps this rectangle after the call, so the next print needs
    // its own.
    st32(target + Rect16Object::kX, static_cast<uint32_t>(static_cast<int32_t>(lds16(part.addr() + ViewRect::kX))));
    st32(target + Rect16Object::kY, static_cast<uint32_t>(static_cast<int32_t>(lds16(part.addr() + ViewRect::kY))));
    st32(target + Rect16Object::kWidth, ld16(part.addr() + ViewRect::kWidth));
    st32(target + Rect16Object::kHeight, ld16(part.addr() + ViewRect::kHeight));
  }
  c.icall_this(site(7), guest_addr::TextRenderer_PrintBlockAlt, target, static_cast<uint32_t>(guest_data::SaveIconTextBuffer));
  c.ret(20);
}

// (x, y, w, h, target): a gradient frame around the box.
GUEST_FUNCTION(0x25C50, DrawHighlightBox) {
  // The target is the last argument here but goes first, in ECX, to the frame routine; the box
  // follows unchanged. The 20 bytes popped are this routine's own five arguments.
  c.icall_this(site(1), guest_addr::ScreenObject_DrawGradientFrame, c.arg(4), c.arg(0), c.arg(1), c.arg(2), c.arg(3),
               SaveDrawing::kHighlightFrom, SaveDrawing::kHighlightTo, SaveDrawing::kHighlightSteps,
               SaveDrawing::kHighlightEdges);
  c.ret(20);
}
