// The point 0x10000010 test that character B's and character F's handlers use as the condition
// of a state change, and three small state handlers of character B.
#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"

namespace {

uint32_t point_model(uint32_t self) {
  return ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel);
}

}  // namespace

// thiscall (withRange), 4 bytes released; AL = the point exists, the button pair is held and,
// with withRange, +1824 lies below the title's limit.
GUEST_FUNCTION(0x10A4A0, Character_TestPoint10000010) {
  uint32_t self = c.g_ecx;
  uint32_t with_range = c.arg(0);
  bool result = false;
  if ((ld32(self + CharacterObject::kControlFlags) & CharacterBPointTest::kControlNoPoint) == 0 &&
      (ld8(point_model(self) + CharacterModel::kFlags) & CharacterBPointTest::kModelNoPoint) == 0) {
    uint32_t found;
    {
      GuestLocal record(c, CharacterBPointTest::kQueryRecordSize, 4);
      c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(self + CharacterObject::kSceneObject),
                   CharacterBPointTest::kPointId, record.addr(), CharacterBPointTest::kQueryFlags, 0u);
      found = c.g_eax;
    }
    if (found != 0) {
      if (with_range == 0) {
        c.icall_this(site(2), guest_addr::Character_IsButtonPairHeld, self, 0u);
        result = c.al() != 0;
      } else {
        c.icall_this(site(3), guest_addr::Character_IsButtonPairHeld, self, 1u);
        if (c.al() != 0) {
          float value = ldf32(self + CharacterObject::kTimer1824);
          result = value < ldf32(guest_data::FloatTenThousandth);  // ordered: NaN fails
        }
      }
    }
  }
  c.set_al(result ? 1 : 0);
  c.ret(4);
}

// thiscall (phase, param), 8 bytes released: the 0x09000021 state, left only through the
// common returns.
GUEST_FUNCTION(0x109CC0, CharacterB_Anim021StateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, CharacterBPointTest::kAnim021);
  } else if (phase == 0) {
    c.icall_this(site(2), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() == 0) {
      c.icall_this(site(3), guest_addr::Character_ApplyQueuedBehaviourState, self);
      if (c.al() == 0) c.icall_this(site(4), guest_addr::Character_CheckState5Trigger, self, 10u);
    }
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released: the 0x090000EA state. After a countdown of 100
// frames it lowers the progress count by up to 32 and resets the bounded counter every frame.
GUEST_FUNCTION(0x109D00, CharacterB_Anim0EAStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, CharacterBPointTest::kAnim0EA);
    st32(self + CharacterBPointTest::kCountdown, CharacterBPointTest::kCountdownStart);
  } else if (phase == 0) {
    uint32_t flags = point_model(self) + CharacterBPointTest::kModelFlags8;
    st8(flags, static_cast<uint8_t>(ld8(flags) | CharacterBPointTest::kModelMarkBit));
    c.icall_this(site(2), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      st32(self + CharacterObject::kBehaviourFlags,
           ld32(self + CharacterObject::kBehaviourFlags) & ~CharacterBPointTest::kBehaviourClearBits);
    } else if (ld32(self + CharacterBPointTest::kCountdown) != 0) {
      st32(self + CharacterBPointTest::kCountdown, ld32(self + CharacterBPointTest::kCountdown) - 1);
    } else {
      int32_t n = lds32(guest_data::GameProgressRecord + GameProgressRecord::kClampedInt);
      int32_t d = n < CharacterBPointTest::kProgressStep ? n : CharacterBPointTest::kProgressStep;
      c.icall_this(site(3), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                   static_cast<uint32_t>(n - d));
      c.icall_this(site(4), guest_addr::Character_ResetBoundedCounter, self);
    }
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released: the 0x09000002 state. Its update continues in
// Character_SetModelFlag(1, 0) on its own argument slots, which that routine pops.
GUEST_FUNCTION(0x10A470, CharacterB_Anim002StateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 0) {
    st32(c.arg_addr(0), 1u);
    st32(c.arg_addr(1), 0u);
    c.g_ecx = self;
    c.ijump(guest_addr::Character_SetModelFlag);
    return;
  }
  if (phase == 1) c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, CharacterBPointTest::kAnim002);
  c.ret(8);
}
