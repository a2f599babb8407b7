// The companion-object behaviour state several characters share: a companion object rides on the
// character while it drifts about its anchor and keeps its spin; the state ends when the companion
// is gone.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The enter and leave reasons carry the same numbers as BehaviourState::kNotifyEnter (1) and
// kNotifyLeave (2); keep them equal, with 0 left for the running step.
inline constexpr uint32_t kReasonStep = 0;
inline constexpr uint32_t kReasonEnter = 1;
inline constexpr uint32_t kReasonLeave = 2;
inline constexpr uint32_t kCompanionAnimation = 0x090001EEu;
inline constexpr uint32_t kCompanionType = 0x01000004u;
inline constexpr uint32_t kCompanionVariant = 0x04000182u;
inline constexpr uint32_t kLeftBehindVariant = 0x0400015Bu;
inline constexpr float kCreateScale = 0.5f;
inline constexpr uint32_t kFloat1772Enter = 0x42F00000u;  // 120.0
// Bit pattern of 1.0f, written with a 32-bit integer store.
inline constexpr uint32_t kCompanionOneBits = 0x3F800000u;
inline constexpr uint32_t kEnterSlot = 134;
inline constexpr uint32_t kLookModeBit0 = 1;
inline constexpr uint32_t kCompanionControlFlag = 1u << 17;
inline constexpr uint32_t kItemFloat248 = 248;          // f32 of the first attachment item
inline constexpr uint32_t kObjectFlags552 = 552;        // GameObject flags
inline constexpr uint32_t kFinishRequest = 0x20;
inline constexpr uint32_t kPenalty = 32;
inline constexpr uint32_t kGoneState = 34;

// CreateTypedObject(type, variant, scene position, scene orientation, 0, 0.5); EAX = the object.
void companion_create(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t variant) {
  uint32_t p = scene + CharacterScene::kPosition;
  uint32_t o = scene + CharacterScene::kRotation;
  // Position and orientation go over as raw 32-bit words, so no float conversion can alter their
  // bits. The result stays in EAX, and a caller that needs it has to read it before making another
  // guest call.
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, kCompanionType, variant, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ),
                ld32(o + Vec4::kW), 0u, kCreateScale);
}

// Resolves the stored serial ID afresh at each use instead of keeping an address; a zero result is
// how the state learns that the companion no longer exists.
uint32_t companion_find(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterObject::kCompanionSerial), 0u);
  return c.g_eax;
}

}  // namespace

// Runs one phase of the state per call, chosen by the first argument. Enter creates the companion
// and stores its serial ID, step adds drift and spin and looks that ID up, and leave uses the same
// ID to ask the companion to finish. Any other reason changes nothing.
GUEST_FUNCTION(0x0C4E50, Character_CompanionObjectStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t reason = c.arg(0);
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  double s = ldf32(self + CharacterObject::kMotionScale);
  if (reason == kReasonEnter) {
    st32(self + CharacterObject::kFloat1772, kFloat1772Enter);
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kCompanionAnimation);
    companion_create(c, site(2), scene, kCompanionVariant);
    uint32_t companion = c.g_eax;
    if (companion != 0) {
      uint32_t v = guest_data::DefaultOrientation;
      c.icall_this(site(3), guest_addr::SpawnedObject_PlaceAtObjectById, companion, ld32(self + RegisteredObject::kSerialId),
                   ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW));
      // Step and leave find the companion only through this ID, so it must be stored before either
      // of them runs.
      st32(self + CharacterObject::kCompanionSerial, ld32(companion + RegisteredObject::kSerialId));
    }
    {
      GuestLocal d(c, 16, 4);
      c.icall_this(site(4), guest_addr::Character_GetOffsetPosition, self, d.addr());
      uint32_t model = ld32(scene + CharacterScene::kModel);
      // Only the height part of the offset is used here, scaled by the motion scale and a
      // constant; the step phase handles the other components.
      double y = c.fprec(c.fprec(static_cast<double>(ldf32(d + Vec4::kY)) * s) *
                         static_cast<double>(ldf32(guest_data::Float_2F0790)));
      stf32(model + CharacterModel::kFloat124, static_cast<float>(y));
    }
    c.vcall(site(5), self, kEnterSlot);
    st32(self + CharacterObject::kLookMode, ld32(self + CharacterObject::kLookMode) & ~kLookModeBit0);
  } else if (reason == kReasonStep) {
    double dt = ldf32(guest_data::BaseOverFrameRate);
    {
      GuestLocal d(c, 16, 4);
      GuestLocal v(c, 16, 4);
      c.icall_this(site(6), guest_addr::Character_GetOffsetPosition, self, d.addr());
      // The base is pushed before the exponent, giving base^dt. A dt of 1 yields the base itself,
      // a dt of 2 its square.
      c.fpush(ldf64(guest_data::DriftDecayBase));
      c.fpush(dt);
      c.icall(site(7), guest_addr::Crt_pow);
      double f = c.fpop();
      stf32(v + Vec4::kX, static_cast<float>(c.fprec_mul(
                              c.fprec(static_cast<double>(ldf32(d + Vec4::kX)) * s), f)));
      // Height is zeroed so that the per-frame drift adds nothing vertical to the accumulator.
      st32(v + Vec4::kY, 0);
      stf32(v + Vec4::kZ, static_cast<float>(c.fprec_mul(
                              c.fprec(static_cast<double>(ldf32(d + Vec4::kZ)) * s), f)));
      stf32(v + Vec4::kW, static_cast<float>(c.fprec_mul(
                              c.fprec(static_cast<double>(ldf32(d + Vec4::kW)) * s), f)));
      c.icall_this(site(8), guest_addr::Character_AddFrameScaledVecToAccumB, self, v.addr());
    }
    double yaw = ldf32(scene + CharacterScene::kYaw);
    float turn = static_cast<float>(c.fprec(yaw - static_cast<double>(ldf32(self + CharacterObject::kPreviousYaw))));
    // When yaw crosses its wrap point, the raw difference is close to a full turn although the
    // character barely moved; wrapping recovers the small signed turn.
    c.icall_cdecl(site(9), guest_addr::WrapAngle, turn);
    double t = c.fprec_mul(c.fpop(), s);
    // Turns at or below the threshold leave both the yaw and the transform byte alone, so a fading
    // spin comes to rest.
    if ((t < 0 ? -t : t) > static_cast<double>(ldf32(guest_data::FloatHundredth))) {
      st8(scene + CharacterScene::kTransformValid, 0);
      double spin = c.fprec(c.fprec(t * dt) * static_cast<double>(ldf32(guest_data::Float_30E270)));
      stf32(scene + CharacterScene::kYaw, static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + CharacterScene::kYaw)) + spin)));
    }
    if (companion_find(c, site(10), self) == 0) {
      uint32_t counter = ld32(guest_data::GameProgressRecord + GameProgressRecord::kClampedInt);
      // The loss is capped at the counter itself because the subtraction is unsigned: 100 drops to
      // 68, while 20 drops to 0 instead of wrapping round.
      uint32_t loss = counter < kPenalty ? counter : kPenalty;
      c.icall_this(site(11), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord, counter - loss);
      // Recorded even if state 34 is already current; the notifications and history entry below
      // happen only on a real change.
      st32(self + CharacterObject::kRequestedState, kGoneState);
      if (ld32(self + CharacterObject::kState) != kGoneState) {
        // Leave is announced while kState still holds the old state, and enter only after the new
        // one is stored, so each notification sees the state it concerns.
        c.vcall(site(12), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyLeave, 0u);
        st32(self + CharacterObject::kState, kGoneState);
        c.vcall(site(13), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyEnter, 0u);
        // The mask wraps the eight-entry ring: after index 7 comes 0, overwriting the oldest
        // entry.
        uint32_t i = (ld32(self + CharacterObject::kStateHistoryIndex) + 1) & (CharacterObject::kStateHistoryEntries - 1);
        st32(self + CharacterObject::kStateHistoryIndex, i);
        // kState is read again here, so a change made during the enter notification would be what
        // the history records.
        st32(self + CharacterObject::kStateHistory + 4 * i, ld32(self + CharacterObject::kState));
        st32(self + CharacterObject::kStateEntryValue, BehaviourState::kEntryValueBits);
      }
    }
  } else if (reason == kReasonLeave) {
    uint32_t head = ld32(scene + CharacterScene::kAttachHead);
    // The list head points at the node inside the attachment, 4 bytes past its start: a head of
    // 0x1004 means an object at 0x1000. Both tests keep the write off a null object.
    if (head != 0 && head - CharacterScene::kAttachNode != 0) {
      st32(head - CharacterScene::kAttachNode + kItemFloat248, kCompanionOneBits);
    }
    uint32_t companion = companion_find(c, site(14), self);
    // The companion may already be gone, as when the step phase caused this leave, so the request
    // is made only if the lookup succeeds. The OR preserves the other flags.
    if (companion != 0) st32(companion + kObjectFlags552, ld32(companion + kObjectFlags552) | kFinishRequest);
    // Created whether or not the companion was found, and its address is not kept.
    companion_create(c, site(15), scene, kLeftBehindVariant);
    // Restores the look-mode bit that the enter phase cleared.
    st32(self + CharacterObject::kLookMode, ld32(self + CharacterObject::kLookMode) | kLookModeBit0);
    st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~kCompanionControlFlag);
  }
  // Pops both 32-bit arguments, although only the first is read.
  c.ret(8);
}
