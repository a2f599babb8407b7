// The in-game display object: construction with its two message boxes, destruction, the reset
// that its open step runs, and the small virtual overrides that forward to the screen-item base.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace SG = ScreenGroup;

// Builds the base first, then the two boxes, and returns the object's own address in EAX. The
// number passed to guest_eh_set_state tracks how far construction has come: 0 after the base, 1
// after the dialogue box, 2 after the caption box. Each number is set only once the constructor
// before it has returned, so move a call and its state together.
GUEST_FUNCTION(0x19F330, ScreenGroup_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ScreenGroup_Construct_Unwind);
  c.icall_this(site(1), guest_addr::ScreenItemB_Construct, self);
  guest_eh_set_state(eh, 0);
  // Written after the base constructor, so that this class's table replaces whatever the base
  // installed.
  st32(self, guest_data::ScreenGroup_vtable);
  c.icall_this(site(2), guest_addr::DialogueBox_Construct, self + SG::kDialogueBox);
  guest_eh_set_state(eh, 1);
  c.icall_this(site(3), guest_addr::CaptionBox_Construct, self + SG::kCaptionBox);
  guest_eh_set_state(eh, 2);
  c.icall_cdecl(site(4), guest_addr::SortedKeyTable_Find, SG::kPackageKey);
  // The lookup leaves its result in EAX, so it has to be stored before the next call overwrites
  // the register.
  st32(self + SG::kPackage, c.g_eax);
  c.icall_this(site(5), guest_addr::AssetRefManager_Request, guest_data::AssetRefManager,
               ld32(guest_data::ScreenGroupPackageId), SG::kAcquire);
  uint32_t console = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kOverlay);
  // One drawing object serves both boxes and the group. The two box fields sit at the same offset
  // inside their members: 440 - 396 = 44 and 552 - 508 = 44.
  st32(self + SG::kDialogueConsole, console);
  st32(self + SG::kCaptionConsole, console);
  st32(self + SG::kConsole, console);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// The members are destroyed in reverse order, then the base. (The guest links an exception frame
// here whose handler no document places; it is left out.)
GUEST_FUNCTION(0x19DEE0, ScreenGroup_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts this class's table back first, so that virtual calls made while the members are torn down
  // resolve at this level.
  st32(self, guest_data::ScreenGroup_vtable);
  c.icall_this(site(1), guest_addr::TextPanel_Destruct, self + SG::kCaptionBox);
  c.icall_this(site(2), guest_addr::TextPanel_Destruct, self + SG::kDialogueBox);
  c.icall_this(site(3), guest_addr::ScreenItemB_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x19F3E0, ScreenGroup_DeletingDestruct) { deleting_dtor(c, site, ScreenGroup_Destruct); }

// Puts every display field back to its start value, then opens through the base.
GUEST_FUNCTION(0x19F400, ScreenGroup_Reset) {
  uint32_t self = c.g_ecx;
  // Table pointer and count are cleared together, so no count is left over a null table.
  st32(self + SG::kGoalTable, 0);
  st32(self + SG::kGoalCount, 0);
  stf32(self + SG::kTimer, 0.0f);
  st8(self + SG::kPopupCount, 0);
  st8(self + SG::kTimerMode, 0);
  st32(self + SG::kActionFlags, 0);
  st8(self + SG::kFlag580, 0);
  st8(self + SG::kByte585, 0);
  st8(self + SG::kTimerShown, 0);
  stf32(self + SG::kGoalFraction, 1.0f);
  st8(self + SG::kFlag581, 1);
  // The bar value is a float; an integer zero has the same bits as 0.0f.
  st32(self + SG::kBarValue, 0);
  st8(self + SG::kCounterMode, 0);
  st8(self + SG::kHeldBack, 0);
  st32(self + SG::kCounterShown, 0);
  st32(self + SG::kCounterTotal, SG::kCounterTotalDefault);
  st8(self + SG::kSuspended, 0);
  st32(self + SG::kCursorKind, ld32(guest_data::LastSpawnedCharacterKind));
  c.icall_this(site(1), guest_addr::ObjectTableCursor_GetWord40, guest_data::ObjectTableCursor);
  st32(self + SG::kCursorWord, c.g_eax);
  st32(self + SG::kPictureKind, 0);
  st32(self + SG::kAssetRecord, guest_data::LinkedScreenItemMember_vtable);
  st32(self + SG::kOpenValue, 0);
  st32(self + SG::kElementSet, SG::kDefaultSet);
  c.icall_this(site(2), guest_addr::SetField76, self, guest_data::ScreenGroupAssetList);
  // ECX must hold the object again, because the calls above may have changed it. The jump replaces
  // a return: the base routine returns straight to the caller, and its EAX becomes the result.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItemB_Activate);
}

// Draws both boxes before the child update, which alone receives the caller's argument. That
// argument is the one stack word popped by ret(4).
GUEST_FUNCTION(0x19F4D0, ScreenGroup_DrawMembers) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  c.icall_this(site(1), guest_addr::DialogueBox_Draw, self + SG::kDialogueBox);
  c.icall_this(site(2), guest_addr::CaptionBox_Draw, self + SG::kCaptionBox);
  c.icall_this(site(3), guest_addr::TaskNode_UpdateChildren, self, value);
  c.ret(4);
}

// A plain jump leaves ECX and the stack as the caller set them, so the base routine sees the
// original call and does the return itself.
GUEST_FUNCTION(0x19DF60, ScreenGroup_CloseBase) {
  c.ijump(guest_addr::ScreenItemB_Release);
}

GUEST_FUNCTION(0x19DF50, ScreenGroup_RefreshBase) {
  c.ijump(guest_addr::ScreenItemB_EnsureDrawTarget);
}

GUEST_FUNCTION(0x19E120, ScreenGroup_UpdateSequences) {
  c.ijump(guest_addr::ScreenOwner_UpdateAttached);
}
