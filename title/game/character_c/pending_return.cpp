// The pending-return handler that the behaviour dispatchers run while a return to the default
// state is pending.
#include "runtime/core/guest.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"

namespace {
inline constexpr uint32_t kPendingReturnAnimation = 0x09000002u;
inline constexpr uint8_t kPendingReturnMarkB = 0x02;
inline constexpr uint8_t kPendingReturnMarkA = 0x01;
}  // namespace

// Marks the model record on every call; the enter call restarts the neutral animation and the
// per-frame call moves the character by the stick and then ends the pending return.
GUEST_FUNCTION(0x110400, Character_HandlePendingReturn) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t motion = ld32(ld32(self + CharacterC::kSceneObject) + CharacterCSetup::kSceneMotion);
  st8(motion + CharacterCSetup::kMotionByte8, ld8(motion + CharacterCSetup::kMotionByte8) | kPendingReturnMarkB);
  motion = ld32(ld32(self + CharacterC::kSceneObject) + CharacterCSetup::kSceneMotion);
  st8(motion + CharacterCSetup::kMotionByte8, ld8(motion + CharacterCSetup::kMotionByte8) | kPendingReturnMarkA);
  if (phase == 0) {
    c.icall_this(site(1), guest_addr::Character_PadFreeMoveStep, self);
    c.icall_this(site(2), guest_addr::Character_ReturnToDefaultState, self);
  } else if (phase == 1) {
    c.icall_this(site(3), guest_addr::Character_RestartAnimation, self, kPendingReturnAnimation);
  }
  c.ret(8);
}
