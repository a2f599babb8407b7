// The extender: when an object comes within its trigger radius it extends along its local Y axis,
// holds, retracts and pauses. While extending it broadcasts its contact event and passes a
// reported contact on to the active character; the end of the hold credits the object that
// triggered it.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace EP = ExtenderParams;

constexpr uint32_t kWaiting = 0;
constexpr uint32_t kExtending = 1;
constexpr uint32_t kHolding = 2;
constexpr uint32_t kRetracting = 3;

// Restarts the hold and pause timer with the seconds at `seconds_at`.
void restart_timer(uint32_t self, uint32_t seconds_at) {
  st32(self + EP::kTimer + CountdownTimer::kRemaining, ld32(self + seconds_at));
  st32(self + EP::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

GUEST_FUNCTION(0x587B0, ExtenderObject_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, EP::kModel, 0u, 0u, 0u,
               1u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 EP::kGroupMask);
  }
  c.icall_this(site(4), guest_addr::ExtenderObject_LoadParameters, self);
  float full = ldf32(self + EP::kFullExtension);
  if (full < ldf32(guest_data::FloatZero)) {
    st32(self + GameObject::kBehaviourState, EP::kNegativeMark);
    stf32(self + EP::kFullExtension, -full);
  }
  st32(self + EP::kPhase, kWaiting);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x58830, ExtenderObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t phase = ld32(self + EP::kPhase);
  if (phase == kExtending) {
    float full = ldf32(self + EP::kFullExtension);
    if (ldf32(self + EP::kExtension) < full) {
      stf32(self + EP::kExtension, ldf32(self + EP::kExtension) + ldf32(self + EP::kExtendStep));
    }
    if (ldf32(self + EP::kExtension) >= full) {
      stf32(self + EP::kExtension, full);
      st32(self + EP::kPhase, kHolding);
      restart_timer(self, EP::kHoldTime);
      c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, EP::kSoundExtended,
                    ld32(self + RegisteredObject::kSceneObject));
    }
    GuestLocal block(c, ModelSetups::kEventSize);
    st32(block.addr() + ModelSetups::kEventWord56, 0xFFFFFFFFu);
    st32(block.addr() + ModelSetups::kEventWord68, 0);
    c.icall_cdecl(site(2), guest_addr::Object_TouchesActiveCharacter,
                  ld32(self + RegisteredObject::kSceneObject), block.addr());
    if (c.al() != 0) {
      c.vcall(site(3), self, ModelSetups::kSlotStrikeWord);
      uint32_t word = c.g_eax;
      // Without an active character there is no one to tell (the title would call through a
      // null object here).
      uint32_t character = ld32(guest_data::ActiveCharacter);
      if (character != 0) {
        c.vcall(site(4), character, ModelSetups::kSlotMessage, EP::kEventMessage, 1u, 1u,
                block.addr(), word, 1u);
      }
    }
  } else if (phase == kHolding) {
    c.icall_this(site(5), guest_addr::CountdownTimer_Update, self + EP::kTimer);
    if (c.al() != 0) {
      st32(self + EP::kPhase, kRetracting);
      uint32_t serial = ld32(self + EP::kCreditId);
      if (serial != 0) {
        c.icall_this(site(6), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                     serial, 0u);
        uint32_t obj = c.g_eax;
        if (obj != 0) st32(obj + EP::kCredited, ld32(obj + EP::kCredited) + 1);
      }
      st32(self + EP::kCreditId, 0);
    }
  } else if (phase == kRetracting) {
    float zero = ldf32(guest_data::FloatZero);
    if (ldf32(self + EP::kExtension) > zero) {
      stf32(self + EP::kExtension, ldf32(self + EP::kExtension) - ldf32(self + EP::kRetractStep));
    }
    if (ldf32(self + EP::kExtension) <= zero) {
      stf32(self + EP::kExtension, 0.0f);
      st32(self + EP::kPhase, kWaiting);
      restart_timer(self, EP::kPauseTime);
    }
  }
  c.icall_this(site(7), guest_addr::PlaceAlongLocalY, self, ld32(self + EP::kExtension));
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (position, serial ID), pops 8: a waiting extender whose pause is over starts a cycle
// for an object strictly inside its trigger radius (measured across the ground plane). An
// extender without a scene object has no position to measure from and ignores the approach.
GUEST_FUNCTION(0x589F0, ExtenderObject_Approach) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0), serial = c.arg(1);
  if (ld32(self + EP::kPhase) == kWaiting) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + EP::kTimer);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (c.al() != 0 && scene != 0) {
      uint32_t own = scene + RiserPlacement::kScenePosition;
      float dx = ldf32(own + Vec4::kX) - ldf32(position + Vec4::kX);
      float dz = ldf32(own + Vec4::kZ) - ldf32(position + Vec4::kZ);
      double d2 = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
      float r = ldf32(self + EP::kSixth);
      if (d2 < c.fprec_mul(r, r)) {
        st32(self + EP::kPhase, kExtending);
        st32(self + EP::kCreditId, serial);
      }
    }
  }
  c.ret(8);
}
