// The companion's waypoint list (up to 100 points) and the small routines beside it.
#include "runtime/core/guest.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

uint32_t waypoint_at(uint32_t self, int32_t k) {
  return self + ThirteenModeObject::kWaypoints + static_cast<uint32_t>(k) * ThirteenModeObject::kWaypointSize;
}

constexpr uint32_t kCharacterKind1 = 1;
constexpr uint32_t kCharacterKind7 = 7;
constexpr uint32_t kCharacterKind8 = 8;
constexpr uint32_t kState17 = 17;
constexpr uint32_t kState18 = 18;
constexpr uint32_t kState49 = 49;
constexpr uint32_t kState49Animation = 0x0900008A;
constexpr uint32_t kProgressCap = 32;

}  // namespace

// thiscall (w) -> AL: 1 when appended, 0 when the list is full.
GUEST_FUNCTION(0x09C2D0, ThirteenModeObject_PushWaypoint) {
  uint32_t self = c.g_ecx;
  int32_t count = lds32(self + ThirteenModeObject::kWaypointCount);
  if (count < ThirteenModeObject::kMaxWaypoints) {
    GuestVec4{waypoint_at(self, count)}.copy_from(GuestVec4{c.arg(0)});
    st32(self + ThirteenModeObject::kWaypointCount, static_cast<uint32_t>(count + 1));
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}

// thiscall (w) -> AL = 1: the list becomes the one point w.
GUEST_FUNCTION(0x09C320, ThirteenModeObject_ResetWaypoints) {
  uint32_t self = c.g_ecx;
  st32(self + ThirteenModeObject::kWaypointCount, 0);
  GuestVec4{waypoint_at(self, 0)}.copy_from(GuestVec4{c.arg(0)});
  st32(self + ThirteenModeObject::kWaypointCount, 1);
  c.set_al(1);
  c.ret(4);
}

// With three or more points the first is removed and the rest move down; with two the second is
// the one that drops out; then the count shrinks by one unless it is 0.
GUEST_FUNCTION(0x09C370, ThirteenModeObject_PopWaypoint) {
  uint32_t self = c.g_ecx;
  int32_t count = lds32(self + ThirteenModeObject::kWaypointCount);
  if (count > 2) {
    for (int32_t k = 0; k <= count - 2; ++k) {
      GuestVec4{waypoint_at(self, k)}.copy_from(GuestVec4{waypoint_at(self, k + 1)});
    }
  }
  if (count != 0) st32(self + ThirteenModeObject::kWaypointCount, static_cast<uint32_t>(count - 1));
  c.ret(0);
}

// thiscall (delta): in mode 3 only, the scene position moves by all four components of delta.
GUEST_FUNCTION(0x09C3D0, ThirteenModeObject_OffsetPositionInMode3) {
  uint32_t self = c.g_ecx;
  uint32_t delta = c.arg(0);
  if (lds32(self + ThirteenModeObject::kMode) == ThirteenModeObject::kModeFollow) {
    uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
    GuestVec4 pos{scene + SceneObjectApi::kPosition};
    GuestVec4 d{delta};
    for (uint32_t i = 0; i < 4; ++i) pos.set(i, pos.get(i) + d.get(i));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.ret(4);
}

// cdecl -> AL: the active character is of kind 1, 7 or 8 and in state 17 or 18, or in state 49
// while its animation is 0x0900008A. The upper bytes of EAX are left as they are.
GUEST_FUNCTION(0x09C000, ActiveCharacter_IsInState17Or18Or49) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  bool yes = false;
  if (ch != 0) {
    uint32_t kind = ld32(ch + CharacterObject::kKind);
    if (kind == kCharacterKind1 || kind == kCharacterKind7 || kind == kCharacterKind8) {
      uint32_t state = ld32(ch + CharacterObject::kState);
      if (state == kState17 || state == kState18) {
        yes = true;
      } else if (state == kState49) {
        uint32_t scene = ld32(ch + CharacterObject::kSceneObject);
        yes = ld32(scene + CharacterScene::kAnimationId) == kState49Animation;
      }
    }
  }
  c.set_al(yes ? 1 : 0);
  c.ret(0);
}

// cdecl -> EAX: the progress counter, capped at 32 through its setter.
GUEST_FUNCTION(0x09C570, GameProgress_CapInt4At32) {
  uint32_t v = ld32(guest_data::ProgressClampedValue);
  if (v > kProgressCap) {
    c.icall_this(site(1), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                 kProgressCap);
    c.g_eax = kProgressCap;
  } else {
    c.g_eax = v;
  }
  c.ret(0);
}
