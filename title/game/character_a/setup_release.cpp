// Character A's set-up entry and its release when it leaves play.
#include "runtime/core/guest.h"
#include "title/game/character_a/character_a.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace {

inline constexpr uint32_t kDefaultDefinition = 0x0300001A;
inline constexpr uint32_t kReleaseResult = 2;
inline constexpr uint32_t kModeSlotRelease = 8;
inline constexpr uint32_t kOwnedRelease = 0xFFFFFFFFu;  // -1: release the owned objects
inline constexpr uint32_t kReleaseObjectRemove = 0x20;

// The first screen overlay (+3336) and the words that decide its slot-5 call.
inline constexpr uint32_t kOverlay = 3336;
inline constexpr uint32_t kOverlayWord88 = 88;
inline constexpr uint32_t kOverlayWord92 = 92;
inline constexpr uint32_t kOverlayKindKept = 4;
inline constexpr uint32_t kOverlaySlotHide = 5;
inline constexpr uint32_t kOverlaySlotRelease = 28;

}  // namespace

// No arguments: EAX = 2, the result of the second control reset.
GUEST_FUNCTION(0xDEB70, CharacterA_SetupDefault) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_InitControls, self);
  c.icall_this(site(2), guest_addr::CharacterA_Setup, self, kDefaultDefinition);
  c.icall_this(site(3), guest_addr::Character_InitControls, self);
  c.ret(0);
}

// No arguments: EAX = 2.
GUEST_FUNCTION(0xDEBA0, CharacterA_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_ReleaseResources, self);
  uint32_t thirteen = ld32(guest_data::CurrentThirteenModeObject);
  if (thirteen != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, thirteen);
    st32(guest_data::CurrentThirteenModeObject, 0);
  }
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  uint32_t overlay = ld32(self + kOverlay);
  if (overlay != 0) {
    if (!(ld32(overlay + kOverlayWord88) == kOverlayKindKept &&
          ld32(overlay + kOverlayWord92) != 0)) {
      c.vcall(site(3), overlay, kOverlaySlotHide);
    }
    overlay = ld32(self + kOverlay);
    if (overlay != 0) c.vcall(site(4), overlay, kOverlaySlotRelease, 1u);
    st32(self + kOverlay, 0);
  }
  c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterA::kCompanionSerial), 0u);
  uint32_t o = c.g_eax;
  if (o != 0) {
    st32(o + GameObject::kFlags, ld32(o + GameObject::kFlags) | kReleaseObjectRemove);
    st32(self + CharacterA::kCompanionSerial, 0);
  }
  c.icall_this(site(6), guest_addr::CharacterA_CreateSlotItems, self);
  uint32_t n = 6;
  for (uint32_t sub : {CharacterA::kModeDefault, CharacterA::kMode4, CharacterA::kMode2,
                       CharacterA::kModeLarge}) {
    c.vcall(site(++n), self + sub, kModeSlotRelease);
  }
  c.icall_this(site(11), guest_addr::CharacterA_UpdateRadarOverlay, self, kOwnedRelease, 0u);
  n = 11;
  for (uint32_t list : {CharacterA::kSoundList2, CharacterA::kSoundList1}) {
    c.icall_this(site(++n), guest_addr::SoundList_IsAnyActive, self + list);
    if (c.al() != 0) c.icall_this(site(++n), guest_addr::Sound_StopList, self + list);
  }
  c.g_eax = kReleaseResult;
  c.ret(0);
}
