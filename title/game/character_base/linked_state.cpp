// The linked-object behaviour state several characters share: an entry countdown, then a second
// countdown once the thirteen-mode object raises its flag; either running out returns the
// character to state 1.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

inline constexpr uint32_t kLinkedStep = 0;
// The phase arrives as the handler's first argument; a value other than these three falls through
// every branch.
inline constexpr uint32_t kLinkedEnter = 1;
inline constexpr uint32_t kLinkedLeave = 2;
inline constexpr uint32_t kLinkedAnimation = 0x09000002u;
// These are single-precision bit patterns stored as raw words with st32 and read back with ldf32,
// so a new value must be encoded the same way.
inline constexpr uint32_t kEntryCountdownBits = 0x44160000u;   // 600.0
inline constexpr uint32_t kSecondCountdownBits = 0x43160000u;  // 150.0
inline constexpr uint32_t kStepTimerBits = 0x42700000u;        // 60.0
inline constexpr uint32_t kLinkedEnterSlot = 134;
inline constexpr uint32_t kLinkPrepared = 0x10;
inline constexpr uint32_t kCompanionFlags = 1224;              // byte of the thirteen-mode object
inline constexpr uint8_t kCompanionReady = 0x20;

void linked_to_default(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, BehaviourState::kDefaultState, 0u, 0u);
}

}  // namespace

// Takes two stack arguments and pops both, but reads only the first. The partner look-up runs
// before the phase is examined, so it happens for every phase although only entry uses its result.
GUEST_FUNCTION(0x0C7AC0, Character_LinkedObjectStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterObject::kPartnerSerial), 0u);
  uint32_t obj = c.g_eax;
  if (phase == kLinkedEnter) {
    c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kLinkedAnimation);
    uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
    // Without a thirteen-mode object there is nothing to link to: the call is skipped.
    if (companion != 0) c.icall_this(site(3), guest_addr::ThirteenModeObject_EnterMode11FromRecord, companion, obj);
    st32(self + CharacterObject::kFloat1772, kEntryCountdownBits);
    c.vcall(site(4), self, kLinkedEnterSlot);
    st32(self + CharacterObject::kSubPhase, 0);
  } else if (phase == kLinkedLeave) {
    c.icall(site(5), guest_addr::ResetCameraForActiveCharacter);
    // Clears one bit and keeps the rest: 0x31 becomes 0x21.
    st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~kLinkPrepared);
  } else if (phase == kLinkedStep) {
    // Reloaded on each step, even one that the return check below then cuts short.
    st32(self + CharacterObject::kFloat1828, kStepTimerBits);
    c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
    // A nonzero AL means neither countdown nor the sub-phase is touched in this step.
    if (c.al() == 0) {
      double dt = ldf32(guest_data::BaseOverFrameRate);
      double zero = ldf32(guest_data::FloatZero);
      double entry = ldf32(self + CharacterObject::kFloat1772);
      // Written as a negated comparison so that a NaN also counts as run out. From 1.0 with a step
      // of 0.5 the field goes to 0.5, then 0.0, and the third step asks for the default state.
      // Control then carries on to the sub-phase part below, so one step can make that request
      // twice.
      if (!(entry > zero)) {
        linked_to_default(c, site(7), self);
      } else {
        stf32(self + CharacterObject::kFloat1772, static_cast<float>(c.fprec(entry - dt)));
      }
      if (ld32(self + CharacterObject::kSubPhase) == 1) {
        double second = ldf32(self + CharacterObject::kFloat1768);
        if (second > zero) {
          stf32(self + CharacterObject::kFloat1768, static_cast<float>(c.fprec(second - dt)));
        } else {
          linked_to_default(c, site(8), self);
        }
      } else {
        // The global is read afresh on each waiting step, so an object that goes away after entry
        // is noticed here.
        uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
        if (companion == 0) {
          linked_to_default(c, site(9), self);
        } else if ((ld8(companion + kCompanionFlags) & kCompanionReady) != 0) {
          // The step that starts this countdown does not reduce it: 150.0 stays until the next
          // step, which makes it 149.5 at a step of 0.5.
          st32(self + CharacterObject::kFloat1768, kSecondCountdownBits);
          st32(self + CharacterObject::kSubPhase, 1);
        }
      }
    }
  }
  c.ret(8);
}
