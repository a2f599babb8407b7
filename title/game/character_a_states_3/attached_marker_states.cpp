// Character A's attached-marker states: animations that leave a marker object bound to the
// character's attachment point when the surface probe reports a high enough surface, and a state
// with a rumble of the active pad whose routine has a second entry after its prologue.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_progress_flags.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kAttachedMarkerPackage = 0x01000040;
constexpr uint32_t kAttachedMarkerItem = 0x040000B4;
constexpr uint32_t kAttachedMarkerPoint = 0x10000006;
constexpr uint32_t kMarkerUnbound = 0x20;  // the marker's +552 bit when the binding failed
constexpr uint32_t kMarkerFlags = 552;
constexpr uint32_t kAnimFA780 = 0x09000093;
constexpr uint32_t kAnimFA920 = 0x09000095;
constexpr uint32_t kAnimFB100 = 0x090000D9;
constexpr uint32_t kRumbleStrength = 128;
constexpr uint32_t kRumbleDuration = 50;
constexpr uint32_t kEndSlot = 133;         // picks between the two follow-up states
constexpr uint32_t kClearedFlags = 5;      // bits 0 and 2 of +1356
constexpr float kHoldTime = 60.0f;

void set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t s, uint32_t flags, uint32_t param) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, flags, param);
}

bool ask(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self) {
  c.icall_this(ret, fn, self);
  return c.al() != 0;
}

bool animation_ended(uint32_t self) { return (ld32(self + CA::kEventBits) & 1) != 0; }

// The marker at the character's position, bound to its attachment point; `z` stands for every 0
// the routine passes (the value of EBX in the routine with the second entry).
void create_attached_marker(GuestContext& c, uint32_t ret_create, uint32_t ret_bind, uint32_t self, uint32_t z) {
  uint32_t pos = ld32(self + CA::kSceneObject) + CharacterScene::kPosition;
  c.icall_cdecl(ret_create, guest_addr::CreateTypedObject, kAttachedMarkerPackage, kAttachedMarkerItem, ld32(pos + Vec4::kX),
                ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), z, z, z, z, z, 1.0f);
  uint32_t obj = c.g_eax;
  if (obj == 0) return;
  c.icall_this(ret_bind, guest_addr::SpawnedObject_BindToObjectById, obj, ld32(self + CA::kSerialId),
               kAttachedMarkerPoint, z, z);
  if (c.al() == 0) st32(obj + kMarkerFlags, ld32(obj + kMarkerFlags) | kMarkerUnbound);
}

void attached_marker_step(GuestContext& c, uint32_t ret_create, uint32_t ret_bind, uint32_t self) {
  if (ld8(self + S3::kProbeHit) == 0) return;
  if (!(ldf32(self + S3::kProbeOffset) > ldf32(guest_data::FloatTwo))) return;
  create_attached_marker(c, ret_create, ret_bind, self, 0);
}

// Model record: bit 0 of +8 and bit 1 of +9 set, +124 = the zero word; +1356 bits 0 and 2 cleared.
void hold_model(uint32_t self, uint32_t z) {
  uint32_t model = character_a_motion_record(self);
  st8(model + MR::kMotionFlags, ld8(model + MR::kMotionFlags) | 1);
  st8(model + MR::kBlockFlags, ld8(model + MR::kBlockFlags) | 2);
  st32(model + MR::kVerticalSpeed, z);
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kClearedFlags);
}

bool surface_entry_refused(uint32_t self) {
  return (ld32(guest_data::ProgressDerivedBits) & S3::kProgressIgnoreSurface) == 0 &&
         (ld32(self + CA::kInputFlags) & S3::kSurfaceBit13) != 0;
}

// The shared routine of CharacterA_StateHandlerFB100 and CharacterA_StateHandlerFB108. `phase_delta` is the phase minus the zero word `z`.
void fb100_routine(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t phase_delta, uint32_t param,
                   uint32_t z) {
  st32(self + CA::kForwardSpeed, z);
  if (phase_delta == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimFB100);
    c.icall_this(site(2), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kRumbleStrength, kRumbleDuration);
    st32(self + S3::kStateWord, z);
    if (param == z) {
      st32(self + S3::kStateMode, 5);
      return;
    }
    st32(self + S3::kStateMode, z);
    create_attached_marker(c, site(3), site(4), self, z);
    return;
  }
  if (phase_delta != 0) return;
  if (ask(c, site(5), guest_addr::Character_ReturnToDefaultState, self)) return;
  if (ask(c, site(6), guest_addr::Character_ApplyQueuedBehaviourState, self)) return;
  st32(self + CA::kAccumAZ, z);
  if (ld32(self + S3::kStateMode) == z) {
    hold_model(self, z);
    if (animation_ended(self)) set_state(c, site(7), self, 49, z, 4);
    return;
  }
  // The probe test of Character_TestFlag4840Floats, made in place.
  if (ld8(self + S3::kProbeHit) != (z & 0xFF) &&
      static_cast<double>(ldf32(self + S3::kProbeOffset)) >= ldf32(guest_data::Float_2F0AF0) &&
      static_cast<double>(ldf32(self + S3::kProbeMeasure)) > ldf32(guest_data::FloatOne)) {
    set_state(c, site(8), self, 48, z, z);
    return;
  }
  c.icall_this(site(9), guest_addr::Character_TestMotionCondition, self, z);
  if (c.al() != 0) {
    set_state(c, site(10), self, 10, z, z);
    return;
  }
  if (!animation_ended(self)) return;
  c.icall_this(site(11), guest_addr::Character_TestMotionCondition, self, z);
  set_state(c, site(12), self, c.al() != 0 ? 1 : 5, z, z);
}
}  // namespace

// (phase, param); pops 8.
GUEST_FUNCTION(0xFA780, CharacterA_StateHandlerFA780) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    if (surface_entry_refused(self)) {
      set_state(c, site(1), self, 36, 0, 0);
    } else {
      c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kAnimFA780);
      attached_marker_step(c, site(3), site(4), self);
    }
  } else if (phase == 0) {
    stf32(self + CA::kFlagBitTimer, kHoldTime);
    hold_model(self, 0);
    if (ldf32(self + S3::kProbeOffset) < ldf32(guest_data::Float_2F0AF0)) {
      set_state(c, site(5), self, 53, 0, 1);
    } else if (animation_ended(self)) {
      c.vcall(site(6), self, kEndSlot, 0u);
      if (c.al() != 0) {
        set_state(c, site(7), self, 54, 0, 0);
      } else {
        set_state(c, site(8), self, 49, 0, 4);
      }
    }
  }
  c.ret(8);
}

// (phase, param); pops 8.
GUEST_FUNCTION(0xFA920, CharacterA_StateHandlerFA920) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, kAnimFA920);
    st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) | 1);
    attached_marker_step(c, site(2), site(3), self);
  } else if (phase == 0) {
    if (!ask(c, site(4), guest_addr::Character_ApplyQueuedBehaviourState, self) &&
        !ask(c, site(5), guest_addr::Character_ReturnToDefaultState, self)) {
      hold_model(self, 0);
      if (animation_ended(self)) {
        c.icall(site(6), guest_addr::Character_ResetBoundedCounter);
        st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) | 2);
      }
    }
  }
  c.ret(8);
}

// (phase, param); pops 8.
GUEST_FUNCTION(0xFB100, CharacterA_StateHandlerFB100) {
  fb100_routine(c, site, c.g_ecx, c.arg(0), c.arg(1), 0);
  c.ret(8);
}

// The same routine entered after its prologue: EAX = phase, EBX = the routine's zero word, the
// stack holds the saved ESI and EBX above the return address, phase and param. Restores ESI and
// EBX from the stack and pops 8.
GUEST_FUNCTION(0xFB108, CharacterA_StateHandlerFB108) {
  uint32_t z = c.g_ebx;
  uint32_t param = ld32(c.g_esp + RumbleStateEntryStack::kParam);
  fb100_routine(c, GuestSite{guest_addr::CharacterA_StateHandlerFB100}, c.g_ecx, c.g_eax - z, param, z);
  c.g_esi = c.pop();
  c.g_ebx = c.pop();
  c.ret(8);
}
