// The reference level of character B's model record: the level tests, the marker object kept at
// the level above the character, and the handlers that wrap three others with the marker and the
// vertical-speed floor.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace LvM = CharacterBLevel;

uint32_t level_motion_record(uint32_t self) {
  return ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel);
}

bool level_applies(uint32_t self) {
  return (ld8(level_motion_record(self) + LvM::kMotionLevelFlags) & LvM::kLevelApplies) != 0;
}

// The floor of the vertical speed: a speed below the title's limit becomes -0.1 (a NaN stays).
void level_speed_floor(uint32_t self) {
  uint32_t m = level_motion_record(self);
  if (ldf32(m + LvM::kMotionSpeed) < ldf32(guest_data::Float_318B88)) stf32(m + LvM::kMotionSpeed, LvM::kSpeedFloor);
}

// Destroys the marker when the registry still knows its serial ID.
void level_marker_cleanup(GuestContext& c, uint32_t find_site, uint32_t destroy_site, uint32_t self) {
  c.icall_this(find_site, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + LvM::kMarkerSerial), 0u);
  uint32_t marker = c.g_eax;
  if (marker != 0) c.icall_this(destroy_site, guest_addr::RegisteredObject_RequestDestroy, marker);
}

// The wrappers: the floor on every phase, the inner handler with the wrappers' own param, then
// the marker kept per frame and destroyed on leave.
void level_wrap(GuestContext& c, const GuestSite& site, uint32_t inner) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  level_speed_floor(self);
  c.icall_this(site(1), inner, self, phase, LvM::kInnerParam);
  if (phase == 0) {
    c.icall_this(site(2), guest_addr::CharacterB_SyncLevelMarker, self, 1u);
  } else if (phase == 2) {
    level_marker_cleanup(c, site(3), site(4), self);
  }
  c.ret(8);
}

}  // namespace

// thiscall, no arguments: AL = bit 2 of the model record's byte +348; the upper bytes of EAX are
// those of the scene object pointer the guest loads on the way.
GUEST_FUNCTION(0x10E380, Character_TestModelByte348Bit2) {
  uint32_t scene = ld32(c.g_ecx + CharacterObject::kSceneObject);
  uint32_t bit = (ld8(ld32(scene + CharacterScene::kModel) + LvM::kMotionLevelFlags) >> LvM::kLevelBitShift) & 1u;
  c.g_eax = (scene & 0xFFFFFF00u) | bit;
  c.ret(0);
}

// thiscall, no arguments: AL true when the character stands more than the title's distance below
// the reference level, outside the states the title's table excludes.
GUEST_FUNCTION(0x10E3A0, CharacterB_IsBelowModelLevel) {
  uint32_t self = c.g_ecx;
  if (!level_applies(self)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + CharacterObject::kState);
  if (state >= LvM::kFirstTableState && state <= LvM::kLastTableState) {
    uint32_t index = ld8(guest_data::CharacterB_IsBelowModelLevel_CaseIndex + (state - LvM::kFirstTableState));
    uint32_t target = ld32(guest_data::CharacterB_IsBelowModelLevel_JumpTable + 4 * index);
    uint32_t body = target - site.entry;
    if (body == LvM::kCaseFalse) {
      c.set_al(0);
      c.ret(0);
      return;
    }
    if (body != LvM::kCaseTest) {
      c.ijump(target);
      return;
    }
  }
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  double d = c.fprec_sub(ldf32(level_motion_record(self) + LvM::kMotionLevel), ldf32(scene + CharacterScene::kPosition +
                                                                                 Vec4::kY));
  c.set_al(d > static_cast<double>(ldf32(guest_data::FloatTenth)) ? 1 : 0);
  c.ret(0);
}

// thiscall (enable), 4 bytes released: while the level applies and enable is set, the marker is
// made when missing and placed at the level above the character; otherwise it is destroyed.
GUEST_FUNCTION(0x10E440, CharacterB_SyncLevelMarker) {
  uint32_t self = c.g_ecx;
  uint32_t enable = c.arg(0);
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + LvM::kMarkerSerial), 0u);
  uint32_t marker = c.g_eax;
  if (level_applies(self) && enable != 0) {
    if (marker == 0) {
      c.icall_cdecl(site(2), guest_addr::CreateTypedObject, LvM::kMarkerKey, LvM::kMarkerType, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                    0u, 0u, 1.0f);
      if (c.g_eax != 0) st32(self + LvM::kMarkerSerial, ld32(c.g_eax + LvM::kObjectSerial));
    }
    c.icall_this(site(3), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + LvM::kMarkerSerial), 0u);
    marker = c.g_eax;
    if (marker == 0) {
      c.ret(4);
      return;
    }
    uint32_t scene = ld32(self + CharacterObject::kSceneObject);
    uint32_t to = ld32(marker + LvM::kObjectScene);
    uint32_t from = scene + CharacterScene::kPosition;
    uint32_t at = to + CharacterScene::kPosition;
    st32(at + Vec4::kW, ld32(from + Vec4::kW));
    stf32(at + Vec4::kX, static_cast<float>(x87_load_f32(from + Vec4::kX)));
    double y = c.fprec_add(ldf32(level_motion_record(self) + LvM::kMotionLevel), ldf32(guest_data::FloatTenth));
    stf32(at + Vec4::kY, static_cast<float>(y));
    stf32(at + Vec4::kZ, static_cast<float>(x87_load_f32(from + Vec4::kZ)));
    st8(to + CharacterScene::kTransformValid, 0);
  } else if (marker != 0) {
    c.icall_this(site(4), guest_addr::RegisteredObject_RequestDestroy, marker);
  }
  c.ret(4);
}

// thiscall (phase, param), 8 bytes released each: the level marker around three of character B's
// handlers.
GUEST_FUNCTION(0x10F040, CharacterB_StateHandler10F040) { level_wrap(c, site, guest_addr::CharacterB_LaunchAimState); }

GUEST_FUNCTION(0x10F0C0, CharacterB_StateHandler10F0C0) {
  level_wrap(c, site, guest_addr::CharacterB_Action3HeldItemState);
}

GUEST_FUNCTION(0x10F140, CharacterB_StateHandler10F140) {
  level_wrap(c, site, guest_addr::CharacterB_AimCameraStateHandler);
}
