// The options screen's start-up step, three methods of the storage flow, the two routines that
// hand a storage request to the front-end save object and the two vibration setters.
#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/save_image.h"
#include "title/game/global_setup/storage_flow.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace {

namespace storage_setters {
// FrontEndSave
constexpr uint32_t kSaveFlags = 60;
constexpr uint32_t kSaveRequestFlag = 0x4000;
constexpr uint32_t kSaveByte = 137916;
constexpr uint32_t kRunningRequest = 138028;
constexpr uint32_t kRequestStartSlot = 3;
// StaticStorageRequest
constexpr uint32_t kRequestA = 8;
constexpr uint32_t kRequestC = 12;
constexpr uint32_t kRequestB = 16;
// The options panel (a menu screen of 440 bytes).
constexpr uint32_t kPanelSize = 440;
constexpr uint32_t kPanelWord436 = 436;
}  // namespace storage_setters

}  // namespace

// No this: the options menu screen and the options panel built.
GUEST_FUNCTION(0x15AE0, OptionsScreen_Build) {
  uint32_t eh = guest_eh_link(c, guest_addr::OptionsScreen_Build_Unwind);
  c.icall_this(site(1), guest_addr::MenuHolder_Instantiate, guest_data::OptionsMenuHolder);
  uint32_t screen = c.g_eax;
  st32(guest_data::OptionsMenuScreen, screen);
  st32(screen + TaskNode::kFlags, ld32(screen + TaskNode::kFlags) & ~TaskNode::kFlagHolderMade);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, storage_setters::kPanelSize, 0u);
  uint32_t panel = c.g_eax;
  if (panel != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(3), guest_addr::ScreenObject_ctor, panel);
    st32(panel, guest_data::MenuScreen_vtable);
    guest_fill32(panel + MenuScreen::kFirstNode, 0u, 4);  // +348..+360
    c.icall_this(site(4), guest_addr::Init364Block, panel);
    st32(panel + storage_setters::kPanelWord436, 0);
    st32(panel, guest_data::OptionsPanel_vtable);
    guest_eh_set_state(eh, -1);
  }
  st32(guest_data::OptionsPanelInstance, panel);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// this = the storage flow: state 1, the panel's hold released, the save object's selection reset.
GUEST_FUNCTION(0x15E10, StorageFlow_Start) {
  uint32_t self = c.g_ecx;
  st32(self + StorageFlow::kState, 1);
  uint32_t save = ld32(guest_data::FrontEndSaveInstance);
  c.icall_this(site(1), guest_addr::FrontEndSave_ReleasePanelHold, save);
  save = ld32(guest_data::FrontEndSaveInstance);
  st8(save + storage_setters::kSaveByte, 0);
  if (ld32(self + StorageFlow::kSaveMode) == 0) {
    st32(save + FrontEndSaveFlow::kSelectedSlot, 0xFFFFFFFFu);
  }
  c.ret(0);
}

// (argument): the modes cleared, then the save object's restart with the same argument.
GUEST_FUNCTION(0x15E50, StorageFlow_Reset) {
  uint32_t self = c.g_ecx;
  st32(self + StorageFlow::kMode, 0xFFFFFFFFu);
  st32(self + StorageFlow::kSaveMode, 0xFFFFFFFFu);
  st32(self + StorageFlow::kWord20, 0xFFFFFFFFu);
  c.ijump(guest_addr::FrontEndSave_EndTask, 4);
}

// (argument): in state 20 the saving request is built; EAX = 0.
GUEST_FUNCTION(0x15E70, StorageFlow_HandleState20) {
  uint32_t self = c.g_ecx;
  if (ld32(self + StorageFlow::kState) == StorageFlow::kStateSaving) {
    c.icall_cdecl(site(1), guest_addr::DrawSavingIcon, c.arg(0), 50u, 20u);
  }
  c.g_eax = 0;
  c.ret(4);
}

// this = the front-end save object, (request): the request started and made the running one.
GUEST_FUNCTION(0x16040, FrontEndSave_StartRequest) {
  uint32_t self = c.g_ecx;
  uint32_t request = c.arg(0);
  st32(self + storage_setters::kSaveFlags,
       ld32(self + storage_setters::kSaveFlags) | storage_setters::kSaveRequestFlag);
  if (request != 0) c.vcall(site(1), request, storage_setters::kRequestStartSlot);
  st32(self + storage_setters::kRunningRequest, request);
  c.ret(4);
}

// (a, b, c), removed by the caller: the title's static request filled in, started and made the
// running one.
GUEST_FUNCTION(0x16110, FrontEndSave_StartStaticRequest) {
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t d = c.arg(2);
  if (a != 0 && b != 0) {
    title_precondition_stop("FrontEndSave_StartStaticRequest: a and b both set", site.entry);
  }
  uint32_t request = guest_data::StaticStorageRequest;
  st32(request + storage_setters::kRequestA, a);
  st32(request + storage_setters::kRequestB, b);
  st32(request + storage_setters::kRequestC, d);
  uint32_t save = ld32(guest_data::FrontEndSaveInstance);
  st32(save + storage_setters::kSaveFlags,
       ld32(save + storage_setters::kSaveFlags) | storage_setters::kSaveRequestFlag);
  c.vcall(site(1), request, storage_setters::kRequestStartSlot);
  st32(ld32(guest_data::FrontEndSaveInstance) + storage_setters::kRunningRequest, request);
  c.ret(0);
}

// this = the pad manager, (port, enable): the low byte of enable is the port's vibration byte;
// a port switched off stops rumbling first.
GUEST_FUNCTION(0x16170, PadManager_SetVibration) {
  uint32_t self = c.g_ecx;
  uint32_t port = c.arg(0);
  uint8_t e = static_cast<uint8_t>(c.arg(1));
  if (e == 0) c.icall_this(site(1), guest_addr::PadManager_StopRumble, self, port);
  st8(self + PadManagerBase::kRumbleEnabled + port, e);
  c.ret(8);
}

// this = the options block: the saved vibration choice applied to the active pad.
GUEST_FUNCTION(0x161B0, OptionsBlock_ApplyVibration) {
  uint32_t self = c.g_ecx;
  uint8_t e = ld32(self + OptionsBlock::kVibration) != 0 ? 1 : 0;
  uint32_t port = ld32(guest_data::ActivePadIndex);
  if (e == 0) {
    c.icall_this(site(1), guest_addr::PadManager_StopRumble, ld32(guest_data::PadManagerObject),
                 port);
  }
  st8(ld32(guest_data::PadManagerObject) + PadManagerBase::kRumbleEnabled + port, e);
  c.ret(0);
}
