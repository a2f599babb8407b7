// Character D's small virtual methods: hits that record the hit and throw it out of mode 1, the
// ejection itself, deactivation, a flag pair, the stop-pending accessors of its model record, and
// the removal of the two emitters a game object owns.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

constexpr uint32_t kCharacterDHitCategory = 0;

// The hit handlers act only outside the free mode, outside state 15 and with flags 0 and 1 clear.
bool character_d_hit_allowed(GuestContext& c, uint32_t ret, uint32_t self) {
  if (ld8(self + CharacterD::kFreeMode) != 0) return false;
  if (ld32(self + CharacterD::kState) == CharacterDHit::kBlockedState) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, self, CharacterDHit::kGateFlags);
  return c.g_eax == 0;
}

}  // namespace

GUEST_FUNCTION(0x118580, Object_StopOwnedEmitters) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::FindEmitterByOwnerAndKey, scene, 1u);
  uint32_t e1 = c.g_eax;
  c.icall_cdecl(site(2), guest_addr::FindEmitterByOwnerAndKey, scene, 2u);
  uint32_t e2 = c.g_eax;
  if (e2 != 0) {
    c.icall_this(site(3), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
    c.vcall(site(4), c.g_eax, CharacterDHit::kEmitterSlotRemove, e2);
  }
  if (e1 != 0) {
    c.icall_this(site(5), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
    c.vcall(site(6), c.g_eax, CharacterDHit::kEmitterSlotRemove, e1);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x11A2F0, CharacterD_Eject) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + CharacterD::kMode) & CharacterD::kModePath) == 0) {
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, CharacterDSetup::kPackageKey);
  uint32_t key = c.g_eax;
  GuestVec4 pos{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
  c.icall_cdecl(site(2), guest_addr::SpawnAtPosition, key, CharacterDHit::kEjectKind, ld32(pos.at(0)),
                ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u, 0u, 0u, CharacterDNormal::kSpawnOwner,
                CharacterDNormal::kSpawnValue);
  c.vcall(site(3), self, CharacterD::kSlot126, 1u);
  st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) & ~CharacterD::kModePath);
  uint32_t flags = ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kFlags;
  st8(flags, ld8(flags) & ~CharacterDModelRecord::kFlagPath1);
  st8(flags, ld8(flags) & ~CharacterDModelRecord::kFlagPath0);
  st32(self + CharacterD::kBehaviourFlags, ld32(self + CharacterD::kBehaviourFlags) | CharacterDHit::kEjectFlags);
  for (uint32_t field : {CharacterD::kPart2, CharacterD::kPart3, CharacterD::kPart1}) {
    uint32_t part = ld32(self + field);
    if (part != 0) st16(part + CharacterDHit::kPartFlags, ld16(part + CharacterDHit::kPartFlags) | CharacterDHit::kPartHidden);
  }
  st32(self + CharacterD::kPart2, 0);
  st32(self + CharacterD::kPart3, 0);
  st32(self + CharacterD::kPart1, 0);
  c.call_this(site(4), Object_StopOwnedEmitters, self);
  c.icall_this(site(5), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CharacterDHit::kRumbleStrength,
               CharacterDHit::kRumbleDuration);
  c.ret(0);
}

GUEST_FUNCTION(0x11A400, CharacterD_HitWithRecord) {
  uint32_t self = c.g_ecx;
  if (character_d_hit_allowed(c, site(1), self)) {
    for (uint32_t i = 0; i < CharacterDHit::kRecordWords; ++i) {
      st32(self + CharacterD::kHitRecord + 4 * i, c.arg(static_cast<int>(i)));
    }
    c.call_this(site(2), CharacterD_Eject, self);
  }
  c.ret(56);
}

GUEST_FUNCTION(0x11A4C0, CharacterD_HitAtPoint) {
  uint32_t self = c.g_ecx;
  if (character_d_hit_allowed(c, site(1), self)) {
    uint32_t a1 = c.arg(0), a3 = c.arg(2), source = c.arg(3), a5 = c.arg(4);
    uint32_t rec = self + CharacterD::kHitRecord;
    st32(rec + CharacterDHit::kKind, a1);
    st32(rec + CharacterDHit::kWord4, a1);
    st32(rec + CharacterDHit::kWord8, a3);
    uint32_t src = source + CharacterDHit::kSourcePoint;
    GuestVec4{rec + CharacterDHit::kPoint}.copy_from(GuestVec4{src});
    GuestVec4 pos{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
    GuestVec4 sv{src};
    GuestVec4 out{rec + CharacterDHit::kVector};
    for (int k = 0; k < 4; ++k) {
      out.set(k, static_cast<float>(c.fprec(static_cast<double>(pos.get(k)) - static_cast<double>(sv.get(k)))));
    }
    st32(rec + CharacterDHit::kWord48, a5);
    c.call_this(site(2), CharacterD_Eject, self);
  }
  c.ret(24);
}

// EAX = 2.
GUEST_FUNCTION(0x1188B0, CharacterD_Deactivate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_ReleaseResources, self);
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) {
    st8(screen + CharacterDGauge::kOn, 0);
    st8(screen + CharacterDGauge::kOff, 0);
    st32(screen + CharacterDGauge::kWord612, 0);
    st32(screen + CharacterDGauge::kValue, 0);
  }
  c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterD::kCompanionSerial), kCharacterDHitCategory);
  uint32_t companion = c.g_eax;
  if (companion != 0) {
    st32(companion + CharacterDAction::kCompanionFlags,
         ld32(companion + CharacterDAction::kCompanionFlags) | CharacterDAction::kCompanionMarked);
  }
  c.call_this(site(3), Object_StopOwnedEmitters, self);
  c.g_eax = CharacterDHit::kDeactivateResult;
  c.ret(0);
}

GUEST_FUNCTION(0x118DC0, CharacterD_SetFlag1356Bit4) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterD::kControlFlags, ld32(self + CharacterD::kControlFlags) | CharacterD::kControlSuspended);
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x118DD0, CharacterD_ClearFlag1356Bit4) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterD::kControlFlags, ld32(self + CharacterD::kControlFlags) & ~CharacterD::kControlSuspended);
  c.ret(4);
}

// EAX = the model record (0 without one).
GUEST_FUNCTION(0x118540, CharacterD_SetStopPending) {
  uint32_t model = ld32(c.g_ecx + CharacterD::kModelRecord);
  if (model != 0) st8(model + CharacterDModelRecord::kStopPending, static_cast<uint8_t>(c.arg(0)));
  c.g_eax = model;
  c.ret(4);
}

// AL = the model record's stop-pending byte; EAX = 0 without a model record.
GUEST_FUNCTION(0x118560, CharacterD_GetStopPending) {
  uint32_t model = ld32(c.g_ecx + CharacterD::kModelRecord);
  c.g_eax = model;
  if (model != 0) c.set_al(ld8(model + CharacterDModelRecord::kStopPending));
  c.ret(0);
}
