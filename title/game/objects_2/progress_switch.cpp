// The progress switch: creator, initialisation from its record and the contact that switches it.
// The creator runs inside the compiler's exception frame in the title; no document gives its
// handler, so the creator leaves the frame out. Its second entry, which resumes at the frame's
// link with the frame's words pushed by whoever enters there, links and unlinks them.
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

constexpr uint32_t kSwitchFrameLocal = 4;  // the contact routine's local word, above the saved ESI

// TestProgressFlag into the contact routine's local word, cleared first.
bool switch_flag_test(GuestContext& c, uint32_t ret, uint32_t flag, uint32_t local) {
  st32(local, 0);
  c.icall_this(ret, guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, local);
  return c.al() != 0 && ld32(local) != 0;
}

// The contact routine's end: EAX = 1, ESI restored, the local word dropped, pops 4.
void switch_contact_return(GuestContext& c) {
  c.g_eax = 1;
  c.g_esi = c.pop();
  c.g_ecx = c.pop();
  c.ret(4);
}

// MemAlloc and the GameObject base with the class's table; within the exception frame at `eh`
// (0 when the frame is left out) the construction runs in state 0.
uint32_t switch_create(GuestContext& c, GuestSite& site, uint32_t eh) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ProgressSwitch::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    if (eh != 0) guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::ProgressSwitch_vtable);
    if (eh != 0) guest_eh_set_state(eh, -1);
  }
  return block;
}

}  // namespace

// The creator with its exception frame's words (state, handler, previous head) already on the
// stack: the frame is linked here and unlinked at the end, as the creator does with its own.
GUEST_FUNCTION(0x4C8BE, ProgressSwitch_Create_Entry4C8BE) {
  uint32_t eh = c.g_esp;
  st32(c.g_fs_base, eh);
  uint32_t block = switch_create(c, site, eh);
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x4C8B0, ProgressSwitch_Create) {
  c.g_eax = switch_create(c, site, 0);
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

// The contact routine keeps ESI and one local word (the answer of TestProgressFlag) on the guest
// stack: [ESP] = the caller's ESI, [ESP + 4] = the local word, then the return address and the
// contact record. Three further entries resume it inside; each ends like the routine: EAX = 1,
// ESI restored, the local dropped, pops 4.

// ESI = this: the object switches over.
GUEST_FUNCTION(0x4B8A6, ProgressSwitch_OnContact_Entry4B8A6) {
  uint32_t self = c.g_esi;
  uint32_t local = c.g_esp + kSwitchFrameLocal;
  c.icall_this(site(1), guest_addr::ModelItem_SetMode, c.g_ecx, 0u);
  st32(self + ProgressSwitch::kState, ProgressSwitch::kSwitched);
  uint32_t own = ld32(self + ProgressSwitch::kOwnFlag);
  if (own != 0) c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, own);
  uint32_t screen_id = ld32(self + ProgressSwitch::kScreenId);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen_id != 0 && screen != 0) {
    c.icall_this(site(3), guest_addr::ScreenObject_Member396Request, screen, screen_id, ProgressSwitch::kScreenSecondsBits);
  }
  c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  switch_packages(c, site(5), self, true);
  uint32_t count = 0;
  for (uint32_t i = 0; i < 5; ++i) {
    if (switch_flag_test(c, site(7), ProgressSwitch::kGroupFlags[i], local)) ++count;
  }
  if (count == 5) c.icall_this(site(8), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ProgressSwitch::kCompletionFlag);
  switch_contact_return(c);
}

// EAX = the enabling flag, the local word's address already pushed: the flag is tested.
GUEST_FUNCTION(0x4B881, ProgressSwitch_OnContact_Entry4B881) {
  uint32_t self = c.g_esi;
  uint32_t local = ld32(c.g_esp);
  c.push(c.g_eax);
  c.g_ecx = guest_data::ProgressFlags;
  c.icall(site(1), guest_addr::TestProgressFlag);
  if (c.al() == 0 || ld32(local) == 0) return switch_contact_return(c);
  c.g_ecx = ld32(self + ProgressSwitch::kItem);
  ProgressSwitch_OnContact_Entry4B8A6();
}

// EAX = the enabling flag, ECX = the local word's address.
GUEST_FUNCTION(0x4B880, ProgressSwitch_OnContact_Entry4B880) {
  c.push(c.g_ecx);
  ProgressSwitch_OnContact_Entry4B881();
}

// (contact record), pops 4; EAX = 1.
GUEST_FUNCTION(0x4B850, ProgressSwitch_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(0);
  c.push(0);  // the local word
  c.push(c.g_esi);
  c.g_esi = self;
  if ((ld8(contact + ProgressSwitch::kContactFlags) & 1u) == 0 || ld32(self + ProgressSwitch::kState) != 0) {
    return switch_contact_return(c);
  }
  uint32_t enable = ld32(self + ProgressSwitch::kEnableFlag);
  if (enable == 0) {
    c.g_ecx = ld32(self + ProgressSwitch::kItem);
    return ProgressSwitch_OnContact_Entry4B8A6();
  }
  c.g_eax = enable;
  c.g_ecx = c.g_esp + kSwitchFrameLocal;
  ProgressSwitch_OnContact_Entry4B880();
}
