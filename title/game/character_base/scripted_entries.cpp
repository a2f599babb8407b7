// The entries through which game objects and scripts take control of the character: control
// locks, the move to a point beside a partner object and back, and states 63, 74 and 75. Each
// runs the behaviour-state protocol itself, without the force flag.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace {

inline constexpr uint32_t kRefusingState = 15;
inline constexpr uint32_t kMoveState = 61;
inline constexpr uint32_t kQueuedAfterMove = 3;
inline constexpr uint32_t kState63 = 63;
inline constexpr uint32_t kState74 = 74;
inline constexpr uint32_t kState75 = 75;
inline constexpr uint32_t kScriptBlocks = 0x10;
inline constexpr uint32_t kScriptEnded = 0x80;
inline constexpr uint32_t kControlsLocked = 0x200;
inline constexpr uint32_t kState74Mode = 0x40;
inline constexpr uint32_t kScriptAllSuppressed = 0xFFFFFFFFu;
inline constexpr uint32_t kUnlockedFloat1828 = 0x43160000u;  // 150.0
inline constexpr uint32_t kState74Kinds[] = {1, 7, 8};
// The actions whose buttons an unlock disarms, in this order.
inline constexpr uint32_t kUnlockDisarmed[] = {4, 3, 1, 0};

// The state protocol with flags 0: leave, store, enter, history step, entry value. The two calls
// take the return addresses ret and ret + 1 of the caller's sites.
void script_protocol(GuestContext& c, GuestSite site, uint32_t first_site, uint32_t self, uint32_t state,
                     uint32_t param) {
  st32(self + CharacterObject::kRequestedState, state);
  if (ld32(self + CharacterObject::kState) == state) return;
  c.vcall(site(first_site), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyLeave, param);
  st32(self + CharacterObject::kState, state);
  c.vcall(site(first_site + 1), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyEnter, param);
  uint32_t i = (ld32(self + CharacterObject::kStateHistoryIndex) + 1) & (CharacterObject::kStateHistoryEntries - 1);
  st32(self + CharacterObject::kStateHistoryIndex, i);
  st32(self + CharacterObject::kStateHistory + 4 * i, ld32(self + CharacterObject::kState));
  st32(self + CharacterObject::kStateEntryValue, BehaviourState::kEntryValueBits);
}

bool script_refuses(uint32_t self) { return ld32(self + CharacterObject::kState) == kRefusingState; }

void script_or(uint32_t field, uint32_t bits) { st32(field, ld32(field) | bits); }
void script_clear(uint32_t field, uint32_t bits) { st32(field, ld32(field) & ~bits); }

}  // namespace

GUEST_FUNCTION(0x0C3170, Character_LockControls) {
  uint32_t self = c.g_ecx;
  script_or(self + CharacterObject::kBehaviourFlags, kControlsLocked);
  script_or(self + CharacterObject::kControlFlags, kScriptBlocks);
  c.g_eax = 1;
  c.ret(4);
}

// Releases the lock; the buttons held meanwhile count only once pressed anew.
GUEST_FUNCTION(0x0C3190, Character_UnlockControls) {
  uint32_t self = c.g_ecx;
  script_clear(self + CharacterObject::kBehaviourFlags, kControlsLocked);
  st32(self + CharacterObject::kControlFlags,
       (ld32(self + CharacterObject::kControlFlags) & ~kScriptBlocks) | kScriptEnded);
  for (uint32_t action : kUnlockDisarmed) {
    script_clear(self + CharacterObject::kArmedMask, ld32(self + CharacterObject::kActionMasks + 4 * action));
  }
  st32(self + CharacterObject::kSuppressedMask, kScriptAllSuppressed);
  st32(self + CharacterObject::kFloat1828, kUnlockedFloat1828);
  c.ret(4);
}

GUEST_FUNCTION(0x0C32E0, Character_EnterState75) {
  script_protocol(c, site, 1, c.g_ecx, kState75, 0);
  c.ret(4);
}

// Off: leaves state-74 mode and suppresses every action (AL = 0). On, for kinds 1, 7 and 8: enters
// state 74 (AL = 0), or in it answers whether the current camera's +916 is set.
GUEST_FUNCTION(0x0C3350, Character_SetState74Mode) {
  uint32_t self = c.g_ecx;
  uint8_t answer = 0;
  if ((c.arg(0) & 0xFF) == 0) {
    script_clear(self + CharacterObject::kBehaviourFlags, kState74Mode);
    st32(self + CharacterObject::kSuppressedMask, kScriptAllSuppressed);
  } else {
    uint32_t kind = ld32(self + CharacterObject::kKind);
    bool allowed = false;
    for (uint32_t k : kState74Kinds) allowed = allowed || kind == k;
    if (allowed) {
      if (ld32(self + CharacterObject::kState) == kState74) {
        uint32_t owner = ld32(guest_data::CameraOwnerPtr);
        uint32_t camera = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
        // Without a current camera there is no word to read: the answer is 0.
        answer = camera != 0 && ld32(camera + CharacterCamera::kWord916) != 0 ? 1 : 0;
      } else {
        script_or(self + CharacterObject::kBehaviourFlags, kState74Mode);
        script_protocol(c, site, 1, self, kState74, 0);
      }
    }
  }
  c.set_al(answer);
  c.ret(4);
}

// Sends the character to the point beside partner in state 61 (queueing state 3); AL = 0 in state
// 15, else 1.
GUEST_FUNCTION(0x0C3430, Character_BeginMoveToPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t raise = c.arg(1);
  uint32_t partner = c.arg(2);
  if (script_refuses(self)) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  uint32_t target = self + CharacterObject::kTargetPoint;
  st32(target + Vec4::kY, ld32(point + Vec4::kY));
  st32(target + Vec4::kX, ld32(point + Vec4::kX));
  st32(target + Vec4::kZ, ld32(point + Vec4::kZ));
  st32(target + Vec4::kW, ld32(point + Vec4::kW));
  st32(self + CharacterObject::kMoveRaise, raise);
  st32(self + CharacterObject::kPartnerSerial, ld32(partner + RegisteredObject::kSerialId));
  st32(self + CharacterObject::kQueuedState, kQueuedAfterMove);
  script_or(self + CharacterObject::kControlFlags, kScriptBlocks);
  script_protocol(c, site, 1, self, kMoveState, 0);
  c.set_al(1);
  c.ret(12);
}

// Back to the default state; the button held during the move does not act at once.
GUEST_FUNCTION(0x0C3510, Character_EndMoveToPoint) {
  uint32_t self = c.g_ecx;
  if (script_refuses(self)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  script_clear(self + CharacterObject::kControlFlags, kScriptBlocks);
  script_protocol(c, site, 1, self, BehaviourState::kDefaultState, 0);
  script_or(self + CharacterObject::kControlFlags, kScriptEnded);
  script_clear(self + CharacterObject::kArmedMask, ld32(self + CharacterObject::kActionMasks));
  c.set_al(1);
  c.ret(0);
}

// AL = 1 when the character is in state 63 after the change.
GUEST_FUNCTION(0x0C3620, Character_TryEnterState63) {
  uint32_t self = c.g_ecx;
  if (script_refuses(self)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  script_protocol(c, site, 1, self, kState63, c.arg(0));
  c.set_al(ld32(self + CharacterObject::kState) == kState63 ? 1 : 0);
  c.ret(4);
}

namespace {

inline constexpr uint32_t kStateMark = 0x08;
inline constexpr uint8_t kAttachmentBit0 = 0x01;
inline constexpr uint32_t kAttachmentItemFlags = 16;  // byte of the first attachment item
inline constexpr uint32_t kScriptedInputBlocked = 0x90;
inline constexpr uint32_t kPairBlockingCamera = 8;
inline constexpr uint32_t kButtonPair = (1u << 21) | (1u << 20);  // the buttons of bits 21 and 20

}  // namespace

// Restore 0: changes to state and sets the mark (+1360 bit 3), clearing bit 0 of the first
// attachment item. Restore non-zero: only while marked, changes to state and lifts the mark.
GUEST_FUNCTION(0x0C52D0, Character_SetStateToggleFlag8) {
  uint32_t self = c.g_ecx;
  bool restore = (c.arg(0) & 0xFF) != 0;
  uint32_t state = c.arg(1);
  if (!restore) {
    script_protocol(c, site, 1, self, state, 0);
    script_or(self + CharacterObject::kBehaviourFlags, kStateMark);
    uint32_t head = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kAttachHead);
    // A scene object without attachments has no item to clear.
    if (head != 0) {
      uint32_t item = head - CharacterScene::kAttachNode;
      st8(item + kAttachmentItemFlags, ld8(item + kAttachmentItemFlags) & ~kAttachmentBit0);
    }
  } else if ((ld32(self + CharacterObject::kBehaviourFlags) & kStateMark) != 0) {
    script_protocol(c, site, 3, self, state, 0);
    script_clear(self + CharacterObject::kBehaviourFlags, kStateMark);
  }
  c.ret(8);
}

// AL = value != 0; the upper bytes of EAX keep the value's.
GUEST_FUNCTION(0x0C5250, Character_IsNonZero) {
  uint32_t value = c.arg(0);
  c.g_eax = value;
  c.set_al(value != 0 ? 1 : 0);
  c.ret(4);
}

// AL = 1 when input is not blocked, the current camera is not of type 8 and either button of the
// pair is held on the active port.
GUEST_FUNCTION(0x0C5260, Character_IsButtonPairHeld) {
  uint32_t self = c.g_ecx;
  uint8_t answer = 0;
  if ((ld32(self + CharacterObject::kControlFlags) & kScriptedInputBlocked) == 0) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
    // Without a current camera there is no type to refuse: the buttons decide.
    if (camera == 0 || ld32(camera + CharacterCamera::kType) != kPairBlockingCamera) {
      uint32_t held = ld32(ld32(guest_data::PadManagerObject) + PadManagerBase::kHeld +
                           4 * static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)));
      answer = (held & kButtonPair) != 0 ? 1 : 0;
    }
  }
  c.set_al(answer);
  c.ret(4);
}
