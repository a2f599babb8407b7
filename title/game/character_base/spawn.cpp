// The controlled character's spawn from the spawn record, its respawn as another kind in place, its
// destruction, and the camera reset that follows it.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Kinds run from 1 to 8; the same number bounds the jump table index and the search through the
// bodies.
inline constexpr uint32_t kSpawnKinds = 8;
inline constexpr uint32_t kTemplateKey = 0x42000001u;
inline constexpr uint32_t kLastBodyCameraType = 11;
inline constexpr uint8_t kGameStateBit2 = 0x04;
inline constexpr uint32_t kAssetA = 0x0B000041u;
inline constexpr uint32_t kAssetB = 0x0B000042u;
inline constexpr uint32_t kOverrideCameraType = 6;
// Besides being passed on, this mode rules out reusing the current camera.
inline constexpr uint32_t kOverrideCameraMode = 1;
inline constexpr uint32_t kKeepCameraType = 8;
inline constexpr uint32_t kRespawnCameraType = 1;
inline constexpr uint32_t kRespawnCameraMode = 2;
inline constexpr uint32_t kResetCameraFromType = 12;
inline constexpr uint32_t kFlag8Slot = 120;
inline constexpr uint8_t kBehaviourFlag8 = 0x08;

// Pairs a jump table target with the class that its code creates.
struct SpawnBody {
  uint32_t entry;
  uint32_t class_key;
};
// Searched by entry address and not by kind, so the guest's jump table decides which kind gets
// which class. The last row also changes the camera type, so its position matters.
const SpawnBody kSpawnBodies[kSpawnKinds] = {
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC2F58, 0x410000EDu},
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC2F7D, 0x410000ECu},
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC2FA2, 0x41000041u},
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC2FC7, 0x41000042u},
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC2FEC, 0x41000048u},
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC300E, 0x41000087u},
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC3030, 0x41000091u},
    {guest_addr::SpawnActiveCharacterFromRecord_EntryC3052, 0x41000054u},
};

// Yields 0 both without an owner and without a current camera, so callers need one test before
// reading camera fields.
uint32_t spawn_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
}

// The destruction of the controlled character; afterwards neither it nor its scene object may be
// left (the title stops in its assertion trap otherwise).
void spawn_destroy_active(GuestContext& c, uint32_t ret, uint32_t active, uint32_t routine_entry,
                          const char* routine) {
  // The request must have cleared both globals by the time it returns, since they are read
  // straight afterwards.
  c.icall_this(ret, guest_addr::RegisteredObject_RequestDestroy, active);
  // One leftover is enough to stop, even a scene object whose character is already gone.
  if (ld32(guest_data::ActiveCharacter) != 0 || ld32(guest_data::ActiveCharacterSceneObject) != 0) {
    title_precondition_stop(routine, routine_entry);
  }
}

}  // namespace

// EAX = the controlled character after creating the record's kind at its place and pointing the
// camera at it.
GUEST_FUNCTION(0x0C2EE0, SpawnActiveCharacterFromRecord) {
  // Only the low byte counts, so 0x100 still runs the camera step.
  uint32_t keep_camera = c.arg(0) & 0xFF;
  uint32_t rec = guest_data::ObjectTableCursor;
  uint32_t kind = ld32(rec + SpawnRecord::kKind);
  uint32_t type = ld32(rec + SpawnRecord::kCameraType);
  uint32_t mode = ld32(rec + SpawnRecord::kCameraMode);
  {
    GuestLocal position(c, 16, 4);
    GuestLocal rotation(c, 16, 4);
    GuestVec4{position.addr()}.copy_from(GuestVec4{rec + SpawnRecord::kPosition});
    GuestVec4{rotation.addr()}.copy_from(GuestVec4{rec + SpawnRecord::kRotation});
    // Kind 0 wraps to 0xFFFFFFFF, so the single unsigned test below rejects it together with 9 and
    // above.
    uint32_t index = kind - 1;
    if (index < kSpawnKinds) {
      uint32_t target = ld32(guest_data::SpawnActiveCharacterFromRecord_JumpTable + 4 * index);
      for (uint32_t b = 0; b < kSpawnKinds; ++b) {
        // A target that matches no row creates nothing, and the rest of the spawn still runs.
        if (kSpawnBodies[b].entry != target) continue;
        c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kSpawnBodies[b].class_key,
                     kTemplateKey, position.addr(), rotation.addr(), 0u);
        // Changes the local value alone; the record keeps its own camera type.
        if (b == kSpawnKinds - 1) type = kLastBodyCameraType;
        break;
      }
    }
  }
  // Stored even when the kind was out of range and nothing was created.
  st32(rec + SpawnRecord::kLastKind, kind);
  // Both assets must be found for the override, and the second is looked up only after the first.
  // It comes after the creation step, so it also replaces the type 11 set there.
  if ((ld8(guest_data::GameStateFlags) & kGameStateBit2) != 0) {
    c.icall_this(site(2), guest_addr::AssetManager_Find, guest_data::AssetManager, kAssetA);
    if (c.g_eax != 0) {
      c.icall_this(site(3), guest_addr::AssetManager_Find, guest_data::AssetManager, kAssetB);
      if (c.g_eax != 0) {
        type = kOverrideCameraType;
        mode = kOverrideCameraMode;
      }
    }
  }
  if (keep_camera == 0) {
    uint32_t camera = spawn_current_camera();
    // Read after the creation, so that the camera gets the new character's scene object.
    uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
    // A camera of the wanted type is pointed at the new scene object instead of being replaced,
    // unless the mode is 1.
    if (camera != 0 && mode != kOverrideCameraMode && ld32(camera + CharacterCamera::kType) == type) {
      c.vcall(site(4), camera, CharacterCamera::kRetargetSlot, scene, kind);
    } else {
      c.icall_cdecl(site(5), guest_addr::CameraCreateByType, type, mode, scene, kind, 0u);
    }
  }
  c.icall_cdecl(site(6), guest_addr::FindSmallObjectAtCharacter, 1u);
  // Reloaded because the calls above may have replaced the character; if nothing was created, the
  // one already there is returned.
  c.g_eax = ld32(guest_data::ActiveCharacter);
  c.ret(0);
}

// Replaces the controlled character with one of another kind at the same place, keeping its
// behaviour flag 0x8.
GUEST_FUNCTION(0x0C4C40, RespawnActiveCharacterAsKind) {
  uint32_t kind = c.arg(0);
  uint32_t keep_camera = c.arg(1);
  uint32_t active = ld32(guest_data::ActiveCharacter);
  // Sampled before the destruction, as the flag has to outlive the old object.
  bool keep_flag8 = active != 0 && (ld8(active + CharacterObject::kBehaviourFlags) & kBehaviourFlag8) != 0;
  uint32_t camera = spawn_current_camera();
  if (camera != 0 && ld32(camera + CharacterCamera::kType) == kKeepCameraType) {
    // Forces the low byte to 1 and keeps the rest, so 0x300 becomes 0x301 and the spawn skips its
    // camera step.
    keep_camera = (keep_camera & ~0xFFu) | 1u;
  }
  uint32_t rec = guest_data::ObjectTableCursor;
  {
    // Holds position and rotation at the same distance from each other as in the scene object,
    // since that object will be gone when they are needed.
    GuestLocal saved(c, 32, 4);
    uint32_t scene = ld32(active + CharacterObject::kSceneObject);
    GuestVec4{saved.addr()}.copy_from(GuestVec4{scene + CharacterScene::kPosition});
    GuestVec4{saved.addr() + CharacterScene::kRotation - CharacterScene::kPosition}.copy_from(
        GuestVec4{scene + CharacterScene::kRotation});
    spawn_destroy_active(c, site(1), active, site.entry,
                         "RespawnActiveCharacterAsKind: the controlled character outlived its destruction");
    st32(rec + SpawnRecord::kWord56, 0);
    c.icall_this(site(2), guest_addr::ProgressMemberRecord_Reset, rec);
    // Written after the reset, so the saved place is what the spawn finds in the record.
    GuestVec4{rec + SpawnRecord::kPosition}.copy_from(GuestVec4{saved.addr()});
    GuestVec4{rec + SpawnRecord::kRotation}.copy_from(
        GuestVec4{saved.addr() + CharacterScene::kRotation - CharacterScene::kPosition});
  }
  // The spawn takes kind, camera type and mode from the record, not from arguments, so these have
  // to be in place before the call.
  st32(rec + SpawnRecord::kKind, kind);
  st32(rec + SpawnRecord::kWord40, 0);
  st32(rec + SpawnRecord::kWord44, 0xFFFFFFFFu);
  st32(rec + SpawnRecord::kCameraType, kRespawnCameraType);
  st32(rec + SpawnRecord::kCameraMode, kRespawnCameraMode);
  c.call_cdecl(site(3), SpawnActiveCharacterFromRecord, keep_camera);
  // The pointer is read anew, because the one in active belongs to the destroyed character.
  if (keep_flag8) c.vcall(site(4), ld32(guest_data::ActiveCharacter), kFlag8Slot, 0u);
  c.ret(0);
}

// Does nothing without a controlled character; otherwise it returns only once both globals are
// clear.
GUEST_FUNCTION(0x0C17C0, DestroyActiveCharacter) {
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active != 0) {
    spawn_destroy_active(c, site(1), active, site.entry,
                         "DestroyActiveCharacter: the controlled character outlived its destruction");
  }
  c.ret(0);
}

// A camera of type 12 is replaced by type 1 in mode 2 on the controlled character; AL = 1.
GUEST_FUNCTION(0x0C35D0, ResetCameraForActiveCharacter) {
  uint32_t camera = spawn_current_camera();
  if (camera != 0 && ld32(camera + CharacterCamera::kType) == kResetCameraFromType) {
    // The old type 12 camera is not retargeted; a new one is requested for the character's current
    // kind.
    c.icall_cdecl(site(1), guest_addr::CameraCreateByType, kRespawnCameraType, kRespawnCameraMode,
                  ld32(guest_data::ActiveCharacterSceneObject),
                  ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind), 0u);
  }
  // The answer is 1 whether or not a camera was replaced.
  c.set_al(1);
  c.ret(0);
}
