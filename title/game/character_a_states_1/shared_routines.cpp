// Shared routines of character A's handlers: the transitions to states 19 and 37, the heading
// and point tests, the action-3 test, the selection of a nearby object of kind 0x41000053 and
// the no-op hook the dispatcher runs before every switch.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kAction2 = 2;
constexpr uint32_t kSharedAction3 = 3;
constexpr uint32_t kKindSelectable = 0x41000053;
constexpr uint32_t kAnyVariant = 0x42000001;
constexpr uint32_t kPointId = 0x10000010;
constexpr uint32_t kPointQueryFlags = 0x14;
// The point record the attachments fill: room for a transform and a point.
constexpr uint32_t kPointRecordSize = 80;

constexpr uint32_t kBlockPointTest = 0x20;
constexpr uint32_t kBlockAction3 = 0x200;
constexpr uint32_t kBlockState37 = 0x8000;
constexpr uint8_t kMotionNoPoint = 0x80;
constexpr uint8_t kMotionHeadingTest = 0x02;
constexpr uint32_t kProgressAbility8000 = 0x8000;

}  // namespace

// Thiscall, no arguments: while action 2 is held, switches to state 19.
GUEST_FUNCTION(0xEC5C0, CharacterA_TryAction2HeldToState19) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_IsActionHeld, self, kAction2);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 19u, 0u, 0u);
  c.set_al(1);
  c.ret(0);
}

// Thiscall (limit), pops 4: the heading axis against the motion record's vector, d summed in
// the order x, z, y; true when -limit > d.
GUEST_FUNCTION(0xEC5F0, CharacterA_IsHeadingAgainstModelVector) {
  uint32_t self = c.g_ecx;
  double limit = c.arg_f32(0);
  uint32_t mr = character_a_motion_record(self);
  if ((ld8(mr + MR::kFlags) & kMotionHeadingTest) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  double d;
  {
    GuestLocal h(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, h.addr());
    d = c.fprec(c.fprec(static_cast<double>(ldf32(h + Vec4::kX)) * ldf32(mr + MR::kVector)) +
                c.fprec(static_cast<double>(ldf32(h + Vec4::kZ)) * ldf32(mr + MR::kVectorZ)));
    d = c.fprec(d + c.fprec(static_cast<double>(ldf32(h + Vec4::kY)) * ldf32(mr + MR::kVectorY)));
  }
  c.set_al(-limit > d ? 1 : 0);
  c.ret(4);
}

// Thiscall (two words it does not read), pops 8: the first object of kind 0x41000053 that
// accepts the character is selected by serial ID into +5008.
GUEST_FUNCTION(0xEC660, CharacterA_SelectObject41000053) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               kKindSelectable, kAnyVariant, 0u, 0u);
  uint32_t o = c.g_eax;
  while (o != 0) {
    c.icall_this(site(2), guest_addr::HelixColumn_TestCharacter, o, self);
    if (c.al() != 0) {
      st32(self + CA::kSelectedObject, ld32(o + RegisteredObject::kSerialId));
      c.set_al(1);
      c.ret(8);
      return;
    }
    c.icall_this(site(3), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 kKindSelectable, kAnyVariant, o, 0u);
    o = c.g_eax;
  }
  c.set_al(0);
  c.ret(8);
}

// Thiscall, no arguments: EAX = the selected object, or 0 when none is selected or it is gone.
GUEST_FUNCTION(0xECC30, CharacterA_GetSelectedObject) {
  uint32_t id = ld32(c.g_ecx + CA::kSelectedObject);
  if (id == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  c.ret(0);
}

// Thiscall (int), pops 4: the hook run before every state switch does nothing; AL = 0.
GUEST_FUNCTION(0xED0A0, CharacterA_PreDispatchNoOp) {
  c.set_al(0);
  c.ret(4);
}

// Thiscall (withLimit), pops 4: point 0x10000010 on the model, a camera of type 1 or 3 (or none)
// and the button pair held; with the limit also +1824 below the title's minimum.
GUEST_FUNCTION(0xED120, CharacterA_TestPoint10000010) {
  uint32_t self = c.g_ecx;
  uint32_t with_limit = c.arg(0);
  auto answer = [&](bool v) {
    c.set_al(v ? 1 : 0);
    c.ret(4);
  };
  if ((ld32(self + CA::kInputFlags) & kBlockPointTest) != 0 ||
      (ld8(character_a_motion_record(self) + MR::kBlockFlags) & kMotionNoPoint) != 0) {
    answer(false);
    return;
  }
  {
    GuestLocal record(c, kPointRecordSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(self + CA::kSceneObject),
                 kPointId, record.addr(), kPointQueryFlags, 0u);
  }
  if (c.g_eax == 0) {
    answer(false);
    return;
  }
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    uint32_t camera = ld32(owner + CameraOwner::kCurrent);
    if (camera != 0) {
      uint32_t type = ld32(camera + CameraModeState::kType);
      if (type != 1 && type != 3) {
        answer(false);
        return;
      }
    }
  }
  if (with_limit == 0) {
    c.icall_this(site(2), guest_addr::Character_IsButtonPairHeld, self, 0u);
    answer(c.al() != 0);
    return;
  }
  c.icall_this(site(3), guest_addr::Character_IsButtonPairHeld, self, 1u);
  if (c.al() == 0) {
    answer(false);
    return;
  }
  answer(ldf32(self + CA::kCountdownTimer) < ldf32(guest_data::FloatTenThousandth));
}

// Thiscall (setState), pops 4: the tests of state 37; with setState non-zero the switch too.
GUEST_FUNCTION(0xED1D0, CharacterA_TryEnterState37) {
  uint32_t self = c.g_ecx;
  uint32_t set_state = c.arg(0);
  auto answer = [&](bool v) {
    c.set_al(v ? 1 : 0);
    c.ret(4);
  };
  if ((ld32(self + CA::kInputFlags) & kBlockState37) != 0) {
    answer(false);
    return;
  }
  c.icall_this(site(1), guest_addr::Character_HasLink908Or912, self);
  if (c.al() != 0) {
    answer(false);
    return;
  }
  float limit = ldf32(guest_data::Float_2FD954);
  if (!(ldf32(self + CA::kProbe2Height) > limit) || !(ldf32(self + CA::kProbe3Height) > limit) ||
      ld32(character_a_motion_record(self) + MR::kStepCounter) != 0) {
    answer(false);
    return;
  }
  if (set_state != 0) {
    c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 37u, 0u, 0u);
  }
  answer(true);
}

// Thiscall, no arguments: a new press of action 3 while progress bit 0x8000 is set and +1356
// bit 0x200 is clear; not consumed.
GUEST_FUNCTION(0xED250, CharacterA_WasAction3PressedWithAbility8000) {
  uint32_t self = c.g_ecx;
  if ((ld32(guest_data::ProgressDerivedBits) & kProgressAbility8000) == 0 ||
      (ld32(self + CA::kInputFlags) & kBlockAction3) != 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kSharedAction3);
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}
