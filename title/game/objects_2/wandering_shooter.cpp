// The wandering shooter's creator, initialisation and the small routines its update calls: the
// idle animation, strikes, the character-flag check, turning, firing and the event store. The
// creator runs inside the compiler's exception frame in the title; no document gives its handler,
// so the frame stays out.
#include "title/game/objects_2/wandering_shooter.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

void shooter_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t animation, uint32_t phase_bits) {
  c.icall_this(ret, guest_addr::Object_RequestAnimationWithPhase, self, animation, phase_bits, 0u);
}

}  // namespace

GUEST_FUNCTION(0x4C810, WanderingShooter_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, WanderingShooter::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + WanderingShooter::kParamBlock);
    st32(block, guest_data::WanderingShooter_vtable);
    st32(block + WanderingShooter::kFlags, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4C890, WanderingShooter_Create_Entry4C890, WanderingShooter_Create);

// EAX = the result of virtual slot 41, or -1 for a finished object whose record keeps it finished.
GUEST_FUNCTION(0x4B580, WanderingShooter_Init) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0 && (ld8(record + Objects2Record::kFlags) & 1u) != 0 &&
      (ld32(self + WanderingShooter::kFlags) & WanderingShooter::kFinished) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::PhasedObject_ResetBlock, self);
  st32(self + WanderingShooter::kRecovery, 0);
  st32(self + WanderingShooter::kLeftBehind, 0);
  st32(self + WanderingShooter::kPointList, 0);
  st32(self + WanderingShooter::kStrikes, 0);
  c.vcall(site(2), self, WanderingShooter::kSlotInit41);
  uint32_t r = c.g_eax;
  if (record != 0) {
    uint32_t list = ld32(record + Objects2Record::kWord52);
    st32(self + WanderingShooter::kPointList, list == WanderingShooter::kNoPointList ? 0u : list);
  }
  if (r == 2) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    c.icall_this(site(4), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, Objects2Record::kAttachParam,
                 Objects2Record::kAttachType);
    c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, 1u);
    GuestVec4{self + WanderingShooter::kGoal}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  }
  c.g_eax = r;
  c.ret(0);
}

// Requests the idle animation, then continues in PhasedObject_RandomizeCountdown.
GUEST_FUNCTION(0x4B3D0, WanderingShooter_BeginAnim27) {
  uint32_t self = c.g_ecx;
  shooter_request(c, site(1), self, WanderingShooter::kAnimIdle, Objects2::kOneBits);
  c.g_ecx = self;
  c.ijump(guest_addr::PhasedObject_RandomizeCountdown);
}

// (word, not read), pops 4; EAX = 1.
GUEST_FUNCTION(0x4B420, WanderingShooter_MarkStruck) {
  st32(c.g_ecx + WanderingShooter::kFlags, ld32(c.g_ecx + WanderingShooter::kFlags) | WanderingShooter::kStruck);
  c.g_eax = 1;
  c.ret(4);
}

// AL = 1 when a strike was taken (one strike less, or finished without strikes left).
GUEST_FUNCTION(0x4B430, WanderingShooter_ApplyStrike) {
  uint32_t self = c.g_ecx;
  bool recovered = static_cast<double>(ldf32(self + WanderingShooter::kRecovery)) <
                   static_cast<double>(ldf32(guest_data::Float_2F0AA4));
  uint32_t flags = ld32(self + WanderingShooter::kFlags);
  if (recovered && (flags & WanderingShooter::kStruck) != 0) {
    st32(self + WanderingShooter::kFlags, flags & ~WanderingShooter::kStruck);
    uint32_t strikes = ld32(self + WanderingShooter::kStrikes);
    if (strikes != 0) {
      st32(self + WanderingShooter::kStrikes, strikes - 1);
      st32(self + WanderingShooter::kRecovery, WanderingShooter::kRecoveryBits);
      shooter_request(c, site(1), self, WanderingShooter::kAnimStruck, WanderingShooter::kRandomPhaseBits);
    } else {
      st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) | WanderingShooter::kFinished);
      shooter_request(c, site(2), self, WanderingShooter::kAnimFinish, WanderingShooter::kRandomPhaseBits);
    }
    c.set_al(1);
    return c.ret(0);
  }
  if (!recovered) st32(self + WanderingShooter::kFlags, flags & ~WanderingShooter::kStruck);
  c.set_al(0);
  c.ret(0);
}

// AL = 1 when the active character has any of flag bits 3 (the flinch is requested).
GUEST_FUNCTION(0x4B4B0, WanderingShooter_CheckCharacterFlags) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::ActiveCharacter_TestFlags3);
  if (c.g_eax != 0) {
    shooter_request(c, site(2), self, WanderingShooter::kAnimFlinch, WanderingShooter::kRandomPhaseBits);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(0);
}

// (point by value), pops 16; AL = 1 when a turn was requested.
GUEST_FUNCTION(0x4B660, WanderingShooter_TurnTowards) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object_HeadingSectorToPoint, self, c.arg(0), c.arg(1), c.arg(2), c.arg(3));
  int32_t code = static_cast<int32_t>(c.g_eax);
  if (code == 0) {
    c.set_al(0);
    return c.ret(16);
  }
  shooter_request(c, site(2), self, WanderingShooter::kAnimTurn, std::bit_cast<uint32_t>(static_cast<float>(code)));
  c.set_al(1);
  c.ret(16);
}

// Fires an entity from the model's launch point (or ahead of the object) at the active character.
// The extra-item words of the launch record, which the title leaves unwritten, are 0 here (no
// extra item); without an active character the target words are 0.
GUEST_FUNCTION(0x4BA80, WanderingShooter_FireAtCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestLocal frame(c, ShooterLaunchRecord::kAnswerSize + ShooterLaunchRecord::kSize);
  uint32_t answer = frame.addr();
  uint32_t record = answer + ShooterLaunchRecord::kAnswerSize;
  guest_fill32(record, 0, ShooterLaunchRecord::kSize / 4);
  c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, ShooterLaunchRecord::kQueryKind, answer,
               ShooterLaunchRecord::kQueryFlags, 0u);
  GuestVec4 point{record + ShooterLaunchRecord::kPoint};
  if (c.g_eax != 0) {
    point.copy_from(GuestVec4{answer});
  } else {
    GuestVec4 pos{scene + SceneObjectApi::kPosition};
    double a = ldf32(scene + SceneObjectApi::kRotation + Vec4::kY);
    double d = ldf32(guest_data::Float_2FD954);
    c.fpush(a);
    x87_op_fsin(c);
    double sn = c.fpop();
    c.fpush(a);
    x87_op_fcos(c);
    double cs = c.fpop();
    point.set(0, static_cast<float>(c.fprec(static_cast<double>(pos.get(0)) - c.fprec(d * sn))));
    point.set(2, static_cast<float>(c.fprec(static_cast<double>(pos.get(2)) - c.fprec(d * cs))));
    point.set(1, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) + pos.get(1))));
    st32(point.at(3), ld32(pos.at(3)));
  }
  st32(record + ShooterLaunchRecord::kScene, scene);
  st32(record + ShooterLaunchRecord::kSpeed, ShooterLaunchRecord::kSpeedBits);
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (character_scene != 0) {
    GuestVec4{record + ShooterLaunchRecord::kTarget}.copy_from(GuestVec4{character_scene + SceneObjectApi::kPosition});
  }
  st32(record + ShooterLaunchRecord::kModelA, ShooterLaunchRecord::kModelAId);
  st32(record + ShooterLaunchRecord::kItem, ShooterLaunchRecord::kItemId);
  st32(record + ShooterLaunchRecord::kModelB, ShooterLaunchRecord::kModelBId);
  st32(record + ShooterLaunchRecord::kKind, ShooterLaunchRecord::kKindId);
  c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, record, ShooterLaunchRecord::kSpawnFlags);
  frame.release();
  c.ret(0);
}

// (message record, word not read), pops 8; EAX = 2 for the end of an animation cycle, else 0.
GUEST_FUNCTION(0x4B4E0, Object_StoreEventId) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(c.arg(0) + WanderingShooter::kMessageEvent);
  st32(self + GameObject::kEventId, event);
  st32(self + WanderingShooter::kEventWord, 0);
  c.g_eax = event == WanderingShooter::kEventCycleEnd ? 2u : 0u;
  c.ret(8);
}
