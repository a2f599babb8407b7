// The front-end root: construction and destruction, the activation that chooses what the
// front-end screen shows first, and showing the screen with a given target.
#include "title/game/global_setup/front_end_root.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/game_start_task.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

// EAX = this.
GUEST_FUNCTION(0x12950, FrontEndRoot_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  for (uint32_t off : {FrontEndRoot::kIntro, FrontEndRoot::kScreen, FrontEndRoot::kGameStart,
                       FrontEndRoot::kWord136, FrontEndRoot::kWord120}) {
    st32(self + off, 0);
  }
  st32(self + TaskNode::kVtable, guest_data::FrontEndRoot_vtable);
  st32(self + FrontEndRoot::kWord140, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

// The children removed, then the three owned tasks destroyed (slot 28 with 1) and forgotten.
// The guest keeps an exception frame whose handler no document gives; no exception reaches it.
GUEST_FUNCTION(0x12000, FrontEndRoot_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + TaskNode::kVtable, guest_data::FrontEndRoot_vtable);
  c.icall_this(site(1), guest_addr::TaskNode_DestroyChildren, self);
  uint32_t n = 1;
  for (uint32_t off : {FrontEndRoot::kScreen, FrontEndRoot::kGameStart, FrontEndRoot::kIntro}) {
    ++n;
    uint32_t task = ld32(self + off);
    if (task != 0) {
      c.vcall(site(n), task, FrontEndRoot::kOwnedDeleteSlot, 1u);
      st32(self + off, 0);
    }
  }
  st32(self + TaskNode::kVtable, guest_data::TaskNode_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x122A0, FrontEndRoot_DeletingDtor) { deleting_dtor(c, site, FrontEndRoot_dtor); }

// (target): the screen's target first, so that its add notification sees it; then the screen
// goes at the head of the children with its second state word cleared.
GUEST_FUNCTION(0x11420, FrontEndRoot_ShowScreen) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(self + FrontEndRoot::kScreen);
  st32(screen + FrontEndScreen::kTarget, c.arg(0));
  c.icall_this(site(1), guest_addr::TaskNode_AddChildResetting, self, screen, 1u);
  c.ret(4);
}

// Chooses what the front-end screen shows first: the intro sequence and the shared screen object,
// or (with the intro skipped) the game-start task with fresh progress tables. Then the screen,
// the front-end save object and the sound stack become children.
// The guest keeps an exception frame whose handler no document gives; no exception reaches it.
GUEST_FUNCTION(0x11E50, FrontEndRoot_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(self + FrontEndRoot::kScreen);
  uint32_t settings = ld32(guest_data::SettingsBlockPointer);
  if (ld8(settings + FrontEndRoot::kSettingsSkipIntro) == 0) {
    st32(screen + FrontEndScreen::kChild, ld32(self + FrontEndRoot::kIntro));
    c.icall(site(1), guest_addr::GetSharedScreenObject);
    st32(screen + FrontEndScreen::kTarget, c.g_eax);
  } else {
    c.icall_this(site(2), guest_addr::GameProgress_Reset,
                 ld32(self + FrontEndRoot::kGameStart) + GameStartTask::kProgress);
    if (ld8(settings + FrontEndRoot::kSettingsLoadSettings) != 0) {
      // A persisted setting read through a named object: the read answers its default and
      // nothing changes, but the strings and the object are built and released in their order.
      GuestLocal object(c, 16, 4);
      GuestLocal name(c, 4, 4);
      GuestLocal key(c, 4, 4);
      c.icall_this(site(3), guest_addr::RefString_InitFromCStr, name.addr(),
                   guest_data::TextFrontEndSettingsName);
      c.icall_this(site(4), guest_addr::NamedObject_ctor, object.addr(), name.addr());
      c.icall_this(site(5), guest_addr::RefString_Release, name.addr());
      c.icall_this(site(6), guest_addr::RefString_InitFromCStr, key.addr(),
                   guest_data::TextFrontEndSettingsKey);
      c.icall_this(site(7), guest_addr::ReturnSecondArgument, object.addr(), key.addr(),
                   0xFFFFFFFFu);
      c.icall_this(site(8), guest_addr::RefString_Release, key.addr());
      c.icall_this(site(9), guest_addr::NamedObject_dtor, object.addr());
    }
    st32(screen + FrontEndScreen::kTarget, ld32(self + FrontEndRoot::kGameStart));
  }
  c.icall_this(site(10), guest_addr::TaskNode_AddChildResetting, self, screen, 1u);
  c.icall(site(11), guest_addr::FrontEndSave_Get);
  c.icall_this(site(12), guest_addr::TaskNode_AddChildNotifying, self, c.g_eax, 0u);
  c.icall_this(site(13), guest_addr::TaskNode_AddChildNotifying, self, guest_data::SoundStack, 0u);
  c.ret(0);
}
