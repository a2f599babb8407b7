// The controls' set-up every character runs, the press test of the state handlers and the return
// to the default behaviour state.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Pad bits indexed by action number. Several actions share a button: 0 and 2 both use 0x2000, and
// 1, 5 and 6 all use 0x8000, so one press can satisfy more than one action.
inline constexpr uint32_t kDefaultActionMasks[CharacterObject::kActionCount] = {
    0x2000, 0x8000, 0x2000, 0x1000, 0x4000, 0x8000, 0x8000, 1u << 20, 1u << 22};
inline constexpr uint32_t kControlsAllSuppressed = 0xFFFFFFFFu;
inline constexpr uint32_t kLookModeAfterSetUp = 3;
inline constexpr uint32_t kOwnerWord116 = 116;
inline constexpr uint32_t kOwnerBit2 = 4;
// Floats are kept as bit patterns because the set-up writes them with integer stores, which need
// no x87 conversion.
inline constexpr uint32_t kOneBits = 0x3F800000u;       // 1.0
inline constexpr uint32_t kHundredBits = 0x42C80000u;   // 100.0
// Bits 4 and 7 of the control flags; either one alone blocks the press test.
inline constexpr uint32_t kControlsBlocked = 0x90;
inline constexpr uint32_t kDefaultCameraType = 1;
inline constexpr uint32_t kDefaultCameraMode = 2;
inline constexpr uint32_t kControlsResult = 2;

struct KeyValue {
  uint32_t key;
  uint32_t value;
};
const KeyValue kClassRecords[] = {
    {0x17000005u, guest_data::TypeDescriptor_31894C}, {0x17000001u, guest_data::TypeDescriptor_31892C},
    {0x17000002u, guest_data::TypeDescriptor_31890C}, {0x17000006u, guest_data::TypeDescriptor_31895C},
    {0x1700000Eu, guest_data::TypeDescriptor_31896C}, {0x1700000Fu, guest_data::TypeDescriptor_31893C},
};

// Reads one word for the active pad. The global holds a pointer to the manager, and each field is
// an array of words indexed by pad, so field 4 with pad 2 reads manager + 12.
uint32_t controls_pad_word(uint32_t field) {
  return ld32(ld32(guest_data::PadManagerObject) + field + 4 * static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)));
}

}  // namespace

// Prepares the button masks so that a button already held during set-up does not count as a press,
// then resets motion and overlay fields and registers the class records on the camera owner.
GUEST_FUNCTION(0x0C6D80, Character_InitControls) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < CharacterObject::kActionCount; ++i) {
    st32(self + CharacterObject::kActionMasks + 4 * i, kDefaultActionMasks[i]);
  }
  st32(self + CharacterObject::kSuppressedMask, kControlsAllSuppressed);
  // Buttons that are up become armed; a held one keeps whatever armed bit it had. With 0x2000 held
  // and an old mask of 1, the result is 0xFFFFDFFF.
  st32(self + CharacterObject::kArmedMask,
       ld32(self + CharacterObject::kArmedMask) | ~controls_pad_word(PadManagerBase::kHeld));
  uint32_t pressed = controls_pad_word(PadManagerBase::kPressed);
  st32(self + CharacterObject::kLookMode, kLookModeAfterSetUp);
  // Replaces the all-ones value stored above: just the buttons newly pressed in this frame are
  // left unsuppressed.
  st32(self + CharacterObject::kSuppressedMask, ~pressed);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  st32(owner + kOwnerWord116, ld32(owner + kOwnerWord116) & ~kOwnerBit2);
  st32(self + CharacterObject::kCameraOwnerTarget, 0);
  st32(self + CharacterObject::kWord1364, 0);
  st8(self + CharacterObject::kByte4840, 0);
  st32(self + CharacterObject::kMotionScale, kOneBits);
  st32(self + CharacterObject::kLastFloat, kOneBits);
  st32(self + CharacterObject::kKeepMinFloat, kOneBits);
  st32(self + CharacterObject::kFloat1828, 0);
  st32(self + CharacterObject::kTimer1824, kHundredBits);
  st8(self + CharacterObject::kByte1632, 0);
  st32(self + CharacterObject::kMotionVector + Vec4::kW, 0);
  st32(self + CharacterObject::kMotionVector + Vec4::kZ, 0);
  st32(self + CharacterObject::kMotionVector + Vec4::kY, 0);
  st32(self + CharacterObject::kMotionVector + Vec4::kX, 0);
  st32(self + CharacterObject::kOverlayFirst, 0);
  st32(self + CharacterObject::kOverlaySecond, 0);
  c.icall_this(site(1), guest_addr::Object_EnsureSub212, owner);
  uint32_t records = c.g_eax;
  // A null result skips the registration but not the return value, which is 2 on both paths.
  if (records != 0) {
    // Call site 1 belongs to the ensure call, so the pre-increment numbers the record calls from 2
    // upwards.
    uint32_t n = 1;
    for (const KeyValue& kv : kClassRecords) {
      c.icall_this(site(++n), guest_addr::KeyValueArray_Set, records, kv.key, kv.value);
    }
  }
  c.g_eax = kControlsResult;
  c.ret(0);
}

// AL = the action counts as pressed: newly pressed now, or held since an armed, unsuppressed press.
GUEST_FUNCTION(0x0C79B0, Character_WasActionPressed) {
  uint32_t self = c.g_ecx;
  // Used as an index into the mask array without a bound check, so callers must pass a value below
  // kActionCount.
  uint32_t action = c.arg(0);
  if ((ld8(self + CharacterObject::kControlFlags) & kControlsBlocked) != 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t mask = ld32(self + CharacterObject::kActionMasks + 4 * action);
  // A new press is accepted before the armed and suppressed masks are looked at; those matter just
  // for a button that is held on.
  if ((controls_pad_word(PadManagerBase::kPressed) & mask) != 0) {
    c.set_al(1);
  } else if ((ld32(self + CharacterObject::kSuppressedMask) & mask) != 0 ||
             (ld32(self + CharacterObject::kArmedMask) & mask) == 0) {
    c.set_al(0);
  } else {
    // Reached only when no bit of the mask is suppressed and at least one is armed. The whole of
    // EAX is tested, then reduced to 0 or 1 in AL.
    c.icall_this(site(1), guest_addr::Character_IsActionHeld, self, action);
    c.set_al(c.g_eax != 0 ? 1 : 0);
  }
  c.ret(4);
}

// A pending return to state 1: the state protocol (when not in it already) and the camera reset
// on the controlled character. AL = whether one was pending.
GUEST_FUNCTION(0x0C7A10, Character_ReturnToDefaultState) {
  uint32_t self = c.g_ecx;
  if (ld8(self + CharacterObject::kPendingDefault) == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Cleared before the notifications, so a request raised inside one of them stays pending for the
  // next call.
  st8(self + CharacterObject::kPendingDefault, 0);
  uint32_t state = BehaviourState::kDefaultState;
  st32(self + CharacterObject::kRequestedState, state);
  if (ld32(self + CharacterObject::kState) != state) {
    // The leave notification still sees the old state in kState, and the enter one sees the new
    // state; moving the store would break handlers that read it.
    c.vcall(site(1), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyLeave, 0u);
    st32(self + CharacterObject::kState, state);
    c.vcall(site(2), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyEnter, 0u);
    // The AND wraps the ring index and works only while the entry count is a power of two. With 8
    // entries, index 7 goes to 0.
    uint32_t i = (ld32(self + CharacterObject::kStateHistoryIndex) + 1) & (CharacterObject::kStateHistoryEntries - 1);
    st32(self + CharacterObject::kStateHistoryIndex, i);
    // Reads the state back from memory, so if the enter notification changed it again, the history
    // records that later state.
    st32(self + CharacterObject::kStateHistory + 4 * i, ld32(self + CharacterObject::kState));
    st32(self + CharacterObject::kStateEntryValue, BehaviourState::kEntryValueBits);
  }
  // Runs even when the state was already the default. The scene object and kind come from the
  // active character, which may differ from self and must exist here.
  c.icall_cdecl(site(3), guest_addr::CameraCreateByType, kDefaultCameraType, kDefaultCameraMode,
                ld32(guest_data::ActiveCharacterSceneObject),
                ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind), 0u);
  c.set_al(1);
  c.ret(0);
}
