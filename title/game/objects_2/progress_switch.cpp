// The progress switch: creator, initialisation from its record and the contact that switches it.
// The creator runs inside the compiler's exception frame in the title; no document gives its
// handler, so the frame stays out (and with it the entry that resumes at the frame's link).
#include "title/game/objects_2/progress_switch.h"

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

// TestProgressFlag into a word that starts at 0: true when the call answers and the bit is set.
bool switch_flag_set(GuestContext& c, uint32_t ret, uint32_t flag) {
  GuestLocal v(c, 4);
  st32(v.addr(), 0);
  c.icall_this(ret, guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, v.addr());
  return c.al() != 0 && ld32(v.addr()) != 0;
}

void switch_packages(GuestContext& c, uint32_t ret, uint32_t self, bool done) {
  uint32_t on = ld32(self + ProgressSwitch::kPackageOn);
  uint32_t off = ld32(self + ProgressSwitch::kPackageOff);
  if (on != 0) c.icall_cdecl(ret, guest_addr::PackageObject_SetState128ById, on, done ? 0u : 1u);
  if (off != 0) c.icall_cdecl(ret + 1, guest_addr::PackageObject_SetState128ById, off, done ? 1u : 0u);
}

}  // namespace

GUEST_FUNCTION(0x4C8B0, ProgressSwitch_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ProgressSwitch::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::ProgressSwitch_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4C920, ProgressSwitch_Create_Entry4C920, ProgressSwitch_Create);

// EAX = 2, or -1 without the record or its type record.
GUEST_FUNCTION(0x4B6C0, ProgressSwitch_Init) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::ResourceNode_FindTypeRecord, record);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t type_id = ld32(ld32(c.g_eax + ProgressSwitch::kTypeRecordWord) + ProgressSwitch::kTypeId);
  for (uint32_t i = 0; i < ProgressSwitch::kWordCount; ++i) {
    st32(self + ProgressSwitch::kEnableFlag + 4 * i, ld32(record + ProgressSwitch::kRecordWords + 4 * i));
  }
  if (ld32(self + ProgressSwitch::kEnableFlag) == ProgressSwitch::kNoFlag) st32(self + ProgressSwitch::kEnableFlag, 0);
  if (ld32(self + ProgressSwitch::kOwnFlag) == ProgressSwitch::kNoFlag) st32(self + ProgressSwitch::kOwnFlag, 0);
  if (ld32(self + ProgressSwitch::kScreenId) == ProgressSwitch::kNoScreenId) st32(self + ProgressSwitch::kScreenId, 0);
  uint32_t variant = ld32(self + ProgressSwitch::kVariant);
  if (variant == 0 || variant == ProgressSwitch::kNoVariant) st32(self + ProgressSwitch::kVariant, ProgressSwitch::kDefaultVariant);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelById, self, ld32(self + ProgressSwitch::kVariant), type_id);
  st32(self + ProgressSwitch::kItem, c.g_eax);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, 1u);
  st32(self + ProgressSwitch::kState, 0);
  c.icall_this(site(5), guest_addr::ModelItem_SetMode, ld32(self + ProgressSwitch::kItem), 1u);
  uint32_t own = ld32(self + ProgressSwitch::kOwnFlag);
  if (own != 0 && switch_flag_set(c, site(6), own)) {
    st32(self + ProgressSwitch::kState, ProgressSwitch::kFoundDone);
    c.icall_this(site(7), guest_addr::ModelItem_SetMode, ld32(self + ProgressSwitch::kItem), 0u);
    switch_packages(c, site(8), self, true);
  } else {
    switch_packages(c, site(10), self, false);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (contact record), pops 4; EAX = 1.
GUEST_FUNCTION(0x4B850, ProgressSwitch_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(0);
  auto done = [&]() {
    c.g_eax = 1;
    c.ret(4);
  };
  if ((ld8(contact + ProgressSwitch::kContactFlags) & 1u) == 0 || ld32(self + ProgressSwitch::kState) != 0) return done();
  uint32_t enable = ld32(self + ProgressSwitch::kEnableFlag);
  if (enable != 0 && !switch_flag_set(c, site(1), enable)) return done();
  c.icall_this(site(2), guest_addr::ModelItem_SetMode, ld32(self + ProgressSwitch::kItem), 0u);
  st32(self + ProgressSwitch::kState, ProgressSwitch::kSwitched);
  uint32_t own = ld32(self + ProgressSwitch::kOwnFlag);
  if (own != 0) c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, own);
  uint32_t screen_id = ld32(self + ProgressSwitch::kScreenId);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen_id != 0 && screen != 0) {
    c.icall_this(site(4), guest_addr::ScreenObject_Member396Request, screen, screen_id, ProgressSwitch::kScreenSecondsBits);
  }
  c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  switch_packages(c, site(6), self, true);
  uint32_t count = 0;
  for (uint32_t i = 0; i < 5; ++i) {
    if (switch_flag_set(c, site(8), ProgressSwitch::kGroupFlags[i])) ++count;
  }
  if (count == 5) c.icall_this(site(9), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ProgressSwitch::kCompletionFlag);
  done();
}
