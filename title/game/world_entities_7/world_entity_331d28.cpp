// WorldEntity331D28: a small creature (scale 0.1) configured from its placement and parameter
// records; it chases a point with an eased speed and reacts to the settle event through the
// camera owner.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

constexpr uint32_t kD28AttachParam = 0x0200005Fu;
constexpr uint32_t kD28AttachType = 0x0100000Du;
constexpr uint16_t kD28OptionBits = 0x1001;
constexpr uint8_t kD28OptionHighClear = 0xFE;  // bit 8 of +606
constexpr int32_t kD28Configured = 9;
// The group bit and the message below share a value but not a role: one is tested in the object's
// group word, the other is sent to the listeners.
constexpr uint16_t kD28GroupBit = 0x200;  // bit 9 of +1342
constexpr uint32_t kD28GroupMessage = 0x200;
constexpr uint32_t kD28CharacterMask = 0x203;
// The next three constants are all 0x10 but apply to different fields, so they are not
// interchangeable.
constexpr uint8_t kD28Watching = 0x10;      // bit 4 of +1348
constexpr uint16_t kD28FixedTarget = 0x10;  // bit 4 of +560
constexpr uint32_t kD28AskRate = 0x10;      // bit 4 of +952
constexpr uint32_t kD28Snapping = 0x400;    // bit 10 of +952
constexpr uint32_t kD28SenseWord = 32;
constexpr uint32_t kD28CameraEntry = 0x1900000Au;

}  // namespace

// Sets the tuning defaults, shrinks the scene object and creates the asset and area records. The
// ids for those records are the words Configure stores from the placement, so Configure has to
// come first for them to be the placement's.
GUEST_FUNCTION(0x190E20, WorldEntity331D28_Init) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kD28AttachParam,
               kD28AttachType);
  stf32(self + CreatureObj::kTuning1356, 100.0f);
  stf32(self + CreatureObj::kTuning1368, 100.0f);
  stf32(self + CreatureObj::kTuning1400, 100.0f);
  stf32(self + CreatureObj::kChaseDistance, 5.0f);
  stf32(self + CreatureObj::kTuning1380, 4.0f);
  st32(self + CreatureObj::kTuning1364, 0u);
  st32(self + CreatureObj::kTuning1404, 0u);
  st32(self + CreatureObj::kTuning1384, 0u);
  stf32(self + CreatureObj::kTimerDuration, 2.0f);
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  // Without a scene object only the option bits and the scale are skipped, and the records below
  // are still created.
  if (scene != 0) {
    st16(self + CreatureObj2::kOptionWord,
         static_cast<uint16_t>(ld16(self + CreatureObj2::kOptionWord) | kD28OptionBits));
    st8(self + CreatureObj2::kOptionHigh,
        static_cast<uint8_t>(ld8(self + CreatureObj2::kOptionHigh) & kD28OptionHighClear));
    stf32(self + CreatureObj2::kScaleValue, 0.1f);
    stf32(scene + CreatureSceneScale::kScale + Vec4::kX, 0.1f);
    stf32(scene + CreatureSceneScale::kScale + Vec4::kY, 0.1f);
    stf32(scene + CreatureSceneScale::kScale + Vec4::kZ, 0.1f);
    // Only x, y and z are scaled, and w stays at 1.
    stf32(scene + CreatureSceneScale::kScale + Vec4::kW, 1.0f);
    st8(scene + CreatureScene::kTransformValid, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_CreateAssetRef1168, self,
               ld32(self + CreatureObj::kNodeWord1192));
  c.icall_this(site(3), guest_addr::GameObject_EnsureAreaRecord1176, self,
               ld32(self + CreatureObj::kNodeWord1196), 0u);
  st8(self + CreatureObj::kGroupBits,
      static_cast<uint8_t>(ld8(self + CreatureObj::kGroupBits) | 0x01));
  c.g_eax = 2;
  c.ret(0);
}

// Copies the records into the object and then asks a slot for the state. `params` may be null, in
// which case its three fields keep their old values, but `placement` is read without a check and
// must be valid.
GUEST_FUNCTION(0x190EF0, WorldEntity331D28_Configure) {
  uint32_t self = c.g_ecx;
  uint32_t placement = c.arg(0);
  uint32_t params = c.arg(1);
  if (params != 0) {
    // Bits 4 and 10 of this word later steer ChaseStep: whether it asks the rate slot and whether
    // it uses the bounded move.
    st32(self + CreatureObj::kObjectBits, ld32(params + CreatureParams::kFlags));
    st32(self + CreatureObj::kModelVariant, ld32(params + CreatureParams::kModelVariant));
    st32(self + CreatureObj::kModelType, ld32(params + CreatureParams::kModelType));
  }
  st32(self + CreatureObj::kMode, static_cast<uint32_t>(kD28Configured));
  st32(self + CreatureObj::kNodeWord1196, ld32(placement + CreaturePlacement::kAreaId));
  st32(self + CreatureObj::kNodeWord1192, ld32(placement + CreaturePlacement::kAssetId));
  st32(self + CreatureObj::kNodeWord1200, ld32(placement + CreaturePlacement::kExtraId));
  st32(self + CreatureObj2::kQueryMask, ld32(placement + CreaturePlacement::kQueryMask));
  // Called after the fields are filled so that the slot can rely on them. Its answer is stored and
  // also stays in eax as the return value.
  c.vcall(site(1), self, CreatureObj2::kSlotState);
  st32(self + CreatureObj::kState, c.g_eax);
  c.ret(8);
}

GUEST_FUNCTION(0x190F60, WorldEntity331D28_StartAnimation1312) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self,
               ld32(self + CreatureObj::kAnimation1312));
  if ((ld16(self + CreatureObj2::kGroupWord) & kD28GroupBit) != 0)
    c.icall_this(site(2), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry,
                 self, kD28GroupMessage);
  stf32(self + CreatureObj::kTargetSpeed, 0.2f);
  // The zero is stored first because the call below receives the field's address, not its value.
  stf32(self + CreatureObj::kModelParam, 0.0f);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self,
               self + CreatureObj::kModelParam, 0u);
  // Keeps bits 4 to 6, clears the rest and sets the low part to 2, so 0xF5 becomes 0x72.
  st8(self + CreatureObj::kAnimState,
      static_cast<uint8_t>((ld8(self + CreatureObj::kAnimState) & 0x70) | 0x02));
  // Clears bits 4 and 6. Bit 4 is the watching flag, so an alert in ChaseStep no longer leads to
  // the act slot until a flagged character sets it again.
  st8(self + CreatureObj::kAnimState2,
      static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState2) & 0xAF));
  c.ret(0);
}

// Tries four situations in order: a flagged character, no fixed target, an alert while watching,
// and otherwise the chase itself. Only the last one steers and moves.
GUEST_FUNCTION(0x190FD0, WorldEntity331D28_ChaseStep) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  {
    // The steering query gets this copy, while the slots and the reach check get the caller's
    // point. The inner scope releases the copy before the return.
    GuestLocal t(c, 16, 4);
    GuestVec4{t.addr()}.copy_from(GuestVec4{point});
    if (creature_character_flagged(c, site(1), kD28CharacterMask)) {
      st8(self + CreatureObj::kAnimState2,
          static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState2) | kD28Watching));
      c.vcall(site(2), self, CreatureObj::kSlotAct, 10.0f);
    } else if ((ld16(self + CreatureObj::kTargetFlags) & kD28FixedTarget) == 0) {
      // Without a fixed target the creature is sent back to its home point and slot 151 is told
      // so.
      creature_target_home(self);
      c.vcall(site(3), self, CreatureObj::kSlot151, 1u);
    } else if (ld32(self + CreatureObj::kEvent) == CreatureEvent::kAlert &&
               (ld8(self + CreatureObj::kAnimState2) & kD28Watching) != 0) {
      c.vcall(site(4), self, CreatureObj::kSlotAct, 10.0f);
    } else {
      if (ld32(self + CreatureObj::kEvent) != CreatureEvent::kAlert &&
          (ld32(self + CreatureObj::kObjectBits) & kD28AskRate) != 0) {
        c.vcall(site(5), self, CreatureObj2::kSlotRate, point, 1.0f);
        // Unsigned, so 3 and above count. The target speed drops to 0 but the step goes on, still
        // turning and moving the creature this frame. ReactStep uses a lower limit of 2 for the
        // same slot.
        if (c.g_eax > 2) {
          stf32(self + CreatureObj::kTargetSpeed, 0.0f);
          c.vcall(site(6), self, CreatureObj::kSlot149, 2.0f);
        }
      }
      c.vcall(site(7), self, CreatureObj::kSlotSense, kD28SenseWord, 0.0f);
      // Only the low byte is the answer. A duration of zero means there is no timer to restart;
      // Init sets it to 2.
      if ((c.g_eax & 0xFF) != 0 &&
          ldf32(self + CreatureObj::kTimerDuration) != ldf32(guest_data::FloatZero))
        creature_restart_timer(self, ld32(guest_data::GameClock));
      c.icall_this(site(8), guest_addr::GameObject_SteerQueryOnRecord, self, t.addr());
      c.icall_this(site(9), guest_addr::GameObject_TurnTowardsTargetGuarded, self, 1.0f, 0.1f);
      // The turn's float result is not needed, but it must come off the x87 stack.
      c.fpop();
      if ((ld32(self + CreatureObj::kObjectBits) & kD28Snapping) != 0) {
        c.icall_this(site(10), guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, self);
        // A nonzero answer from the bounded move leads to the reach check: within reach the
        // creature stops, otherwise it turns back to its home point.
        if ((c.g_eax & 0xFF) != 0) {
          c.icall_this(site(11), guest_addr::GameObjectP_UpdateTargetInReach, self, point);
          if ((c.g_eax & 0xFF) != 0) {
            stf32(self + CreatureObj::kTargetSpeed, 0.0f);
            c.vcall(site(12), self, CreatureObj::kSlot149, 2.0f);
          } else {
            c.icall_this(site(13), guest_addr::GameObject_TargetHomePoint, self);
            c.vcall(site(14), self, CreatureObj::kSlot151, 1u);
          }
        }
      } else {
        c.icall_this(site(15), guest_addr::WorldEntity331D28_EaseSpeedAndMove, self);
      }
    }
  }
  c.ret(4);
}

// Handles the settle event. Each path through it ends with exactly one bounded move and pops the
// one argument, so a new early exit has to do both as well.
GUEST_FUNCTION(0x1911D0, WorldEntity331D28_ReactStep) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  c.vcall(site(1), self, CreatureObj2::kSlotSpeed, 0.1f);
  c.fpop();
  c.vcall(site(2), self, CreatureObj::kSlotSense, kD28SenseWord, 0.0f);
  c.icall_this(site(3), guest_addr::GameObject_UpdatePoint41, self, kD28CameraEntry);
  // Without a settle event only the speed slot, the sense slot and the point update run before the
  // move.
  if (ld32(self + CreatureObj::kEvent) != CreatureEvent::kSettle) {
    c.icall_this(site(4), guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, self);
    c.ret(4);
    return;
  }
  c.icall_this(site(5), guest_addr::GameObject_NotifyCameraOwner, self, kD28CameraEntry);
  // With a timer set, it is restarted and the rate slot is not asked. With a zero duration the
  // rate decides, and an answer of 2 or more ends the step here.
  if (ldf32(self + CreatureObj::kTimerDuration) != ldf32(guest_data::FloatZero)) {
    creature_restart_timer(self, ld32(guest_data::GameClock));
  } else {
    c.vcall(site(6), self, CreatureObj2::kSlotRate, point, 1.0f);
    if (c.g_eax >= 2) {
      c.icall_this(site(7), guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, self);
      c.ret(4);
      return;
    }
  }
  // Only a fixed target can start the animation, and only if the close slot answers nonzero.
  // Otherwise control falls through to the act slot.
  if ((ld8(self + CreatureObj::kTargetFlags) & kD28FixedTarget) != 0) {
    c.vcall(site(8), self, CreatureObj2::kSlotClose, point);
    if (c.g_eax != 0) {
      c.call_this(site(9), WorldEntity331D28_StartAnimation1312, self);
      c.icall_this(site(10), guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, self);
      c.ret(4);
      return;
    }
  }
  c.vcall(site(11), self, CreatureObj::kSlotAct, 10.0f);
  c.icall_this(site(12), guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, self);
  c.ret(4);
}
