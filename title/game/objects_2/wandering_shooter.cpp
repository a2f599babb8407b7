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
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// The phase travels as the raw bits of a float, and the closing 0 stands where the request lambda
// in WanderingShooter_Update passes its restart word. The call site comes from the caller, so two
// requests within one routine keep separate return sites.
void shooter_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t animation, uint32_t phase_bits) {
  c.icall_this(ret, guest_addr::Object_RequestAnimationWithPhase, self, animation, phase_bits, 0u);
}

}  // namespace

GUEST_FUNCTION(0x4C810, WanderingShooter_Create) {
  // A failed allocation skips the set-up and returns 0 in EAX, so callers must test the result.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, WanderingShooter::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + WanderingShooter::kParamBlock);
    // The vtable goes in after the base constructor has run, so whatever that call left in the
    // first word is replaced. The flags must start at 0 because WanderingShooter_Init tests
    // kFinished before it does anything else; the strike, recovery and point-list fields are left
    // for Init to clear.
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
  // The early exit needs a record, its bit 0 and kFinished together, and it comes before the
  // reset, so this routine changes nothing in the object. Without the record bit a finished object
  // is set up again.
  if (record != 0 && (ld8(record + Objects2Record::kFlags) & 1u) != 0 &&
      (ld32(self + WanderingShooter::kFlags) & WanderingShooter::kFinished) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::PhasedObject_ResetBlock, self);
  // These fields are cleared before slot 41 is called, so a strike count stored by that slot
  // survives. The point list is the exception: with a record it is overwritten just after the
  // call.
  st32(self + WanderingShooter::kRecovery, 0);
  st32(self + WanderingShooter::kLeftBehind, 0);
  st32(self + WanderingShooter::kPointList, 0);
  st32(self + WanderingShooter::kStrikes, 0);
  c.vcall(site(2), self, WanderingShooter::kSlotInit41);
  uint32_t r = c.g_eax;
  if (record != 0) {
    uint32_t list = ld32(record + Objects2Record::kPathAssetId);
    // The record's marker for no list becomes 0, the one value that the choose-point state of
    // WanderingShooter_Update tests before it picks a point.
    st32(self + WanderingShooter::kPointList, list == WanderingShooter::kNoPointList ? 0u : list);
  }
  if (r == 2) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    c.icall_this(site(4), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, Objects2Record::kAttachParam,
                 Objects2Record::kAttachType);
    c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, 1u);
    // The goal starts at the object's own position, so a walk that begins before a point has been
    // picked heads for the starting place and not for leftover memory.
    GuestVec4{self + WanderingShooter::kGoal}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  }
  c.g_eax = r;
  c.ret(0);
}

// Requests the idle animation, then continues in PhasedObject_RandomizeCountdown.
GUEST_FUNCTION(0x4B3D0, WanderingShooter_BeginAnim27) {
  uint32_t self = c.g_ecx;
  shooter_request(c, site(1), self, WanderingShooter::kAnimIdle, Objects2::kOneBits);
  // ECX is loaded again because the request may have changed it. The jump adds no return address,
  // so PhasedObject_RandomizeCountdown returns straight to this routine's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::PhasedObject_RandomizeCountdown);
}

// (word, not read), pops 4; EAX = 1.
GUEST_FUNCTION(0x4B420, WanderingShooter_MarkStruck) {
  // Only a bit is set here; WanderingShooter_ApplyStrike does the counting. Several hits between
  // two updates therefore count as one, and WanderingShooter_Update clears the bit at its end
  // whether or not its state looked at it.
  st32(c.g_ecx + WanderingShooter::kFlags, ld32(c.g_ecx + WanderingShooter::kFlags) | WanderingShooter::kStruck);
  c.g_eax = 1;
  c.ret(4);
}

// AL = 1 when a strike was taken (one strike less, or finished without strikes left).
GUEST_FUNCTION(0x4B430, WanderingShooter_ApplyStrike) {
  uint32_t self = c.g_ecx;
  // The limit itself does not count as recovered, since the comparison is strict.
  // WanderingShooter_Update runs this value down before its state body calls here, so the test
  // sees the current frame's time.
  bool recovered = static_cast<double>(ldf32(self + WanderingShooter::kRecovery)) <
                   static_cast<double>(ldf32(guest_data::Float_2F0AA4));
  uint32_t flags = ld32(self + WanderingShooter::kFlags);
  if (recovered && (flags & WanderingShooter::kStruck) != 0) {
    st32(self + WanderingShooter::kFlags, flags & ~WanderingShooter::kStruck);
    // The hit that finds the count at 0 is the one that finishes the object. With a count of 2,
    // the first two accepted hits leave 1 and then 0, and the third sets kFinished. The recovery
    // time is started only by the hits that use up a strike.
    uint32_t strikes = ld32(self + WanderingShooter::kStrikes);
    if (strikes != 0) {
      st32(self + WanderingShooter::kStrikes, strikes - 1);
      st32(self + WanderingShooter::kRecovery, WanderingShooter::kRecoveryBits);
      shooter_request(c, site(1), self, WanderingShooter::kAnimStruck, WanderingShooter::kRandomPhaseBits);
    } else {
      // The flags are read again because the local copy still holds the struck bit cleared above;
      // storing from that copy would bring the hit back.
      st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) | WanderingShooter::kFinished);
      shooter_request(c, site(2), self, WanderingShooter::kAnimFinish, WanderingShooter::kRandomPhaseBits);
    }
    c.set_al(1);
    return c.ret(0);
  }
  // A hit during recovery is thrown away, not saved up, so it cannot count as soon as the recovery
  // time runs out.
  if (!recovered) st32(self + WanderingShooter::kFlags, flags & ~WanderingShooter::kStruck);
  c.set_al(0);
  c.ret(0);
}

// AL = 1 when the active character has any of flag bits 3 (the flinch is requested).
GUEST_FUNCTION(0x4B4B0, WanderingShooter_CheckCharacterFlags) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::ActiveCharacter_TestFlags3);
  if (c.al() != 0) {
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
  // The answer is read as signed so that the conversion to a float below keeps its direction. An
  // answer of 0xFFFFFFFF is -1 and travels as the phase -1.0, bits 0xBF800000; read as unsigned it
  // would become about 4.29 billion. An answer of 0 means no turn, and nothing is requested.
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
  // One stack block holds the query's answer first and the launch record behind it. Only the
  // record is zeroed, as the answer is read just when the query reports success. The block must
  // last until the spawn call has returned, because that call receives the record's address.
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
    // Ahead of the object means minus the sine and cosine of its yaw, so yaw 0 faces towards lower
    // z. With a distance of 2 and a lift of 4, a position of (10, 20, 30) at yaw 0 gives (10, 24,
    // 28). The products stay at the control word's precision, and only the final sums are rounded
    // to floats.
    GuestVec4 pos{scene + SceneObjectApi::kPosition};
    double a = ldf32(scene + SceneObjectApi::kRotation + Vec4::kY);
    double d = ldf32(guest_data::Float_2FD954);
    c.fpush(a);
    x87_op_fsin(c);
    double sn = c.fpop();
    c.fpush(a);
    x87_op_fcos(c);
    double cs = c.fpop();
    point.set(0, static_cast<float>(c.fprec(static_cast<double>(pos.get(0)) - c.fprec_mul(d, sn))));
    point.set(2, static_cast<float>(c.fprec(static_cast<double>(pos.get(2)) - c.fprec_mul(d, cs))));
    point.set(1, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) + pos.get(1))));
    st32(point.at(3), ld32(pos.at(3)));
  }
  st32(record + ShooterLaunchRecord::kScene, scene);
  st32(record + ShooterLaunchRecord::kSpeed, ShooterLaunchRecord::kSpeedBits);
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (character_scene != 0) {
    // The position is copied at the moment of firing, so the record does not follow a character
    // that moves afterwards.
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
  // There is room for one event: a second message before the next update replaces the first.
  // WanderingShooter_Update acts on the stored id and then sets it back to 0.
  st32(self + GameObject::kEventId, event);
  st32(self + WanderingShooter::kEventWord, 0);
  c.g_eax = event == WanderingShooter::kEventCycleEnd ? 2u : 0u;
  c.ret(8);
}

// EAX = 2, or -1 after the finishing body. The state is the current animation; the title's byte
// and jump tables pick the body. The title reads the active character's scene object without a
// test; without one the heading and distance keep their values.
GUEST_FUNCTION(0x4BBD0, WanderingShooter_Update) {
  namespace U = WanderingShooterUpdate;
  uint32_t self = c.g_ecx;
  uint32_t result = 2;
  uint32_t s = ld32(self + RegisteredObject::kSceneObject);
  uint32_t h = ld32(guest_data::ActiveCharacterSceneObject);
  GuestVec4 sp{s + SceneObjectApi::kPosition};
  // The offset is taken before the base update and feeds the heading, while the distance further
  // down reads both positions again after it. Moving either step across that call would change the
  // result whenever the base update moves something.
  float d[4] = {0, 0, 0, 0};
  if (h != 0) {
    GuestVec4 hp{h + SceneObjectApi::kPosition};
    for (int i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(hp.get(i)) - sp.get(i)));
  }
  c.icall_this(site(1), guest_addr::PhasedObject_BaseUpdate, self);
  double zero = ldf32(guest_data::FloatZero);
  if (h != 0) {
    c.fpush(d[0]);
    c.fpush(d[2]);
    x87_op_fpatan(c);
    // The heading is pi plus the arctangent of x over z, in line with a yaw of 0 facing lower z. A
    // character straight towards higher z gives 0 + pi, and one straight towards lower z gives pi
    // + pi; the sum is stored without wrapping.
    stf32(
        self + WanderingShooter::kHeading,
        static_cast<float>(c.fprec_add(static_cast<double>(ldf32(guest_data::FloatPi)), c.fpop())));
    GuestVec4 hp{h + SceneObjectApi::kPosition};
    auto sq = [&](int i) {
      double v = c.fprec(static_cast<double>(sp.get(i)) - hp.get(i));
      return c.fprec(v * v);
    };
    // This distance includes height, unlike the DistanceXZ call in the walk state. Offsets of 3, 4
    // and 12 in x, y and z give 16 + 144, then + 9 = 169, so 13. The squares are added in the
    // order y, z, x because each step is rounded to the control word's precision.
    double sum = c.fprec(c.fprec(sq(1) + sq(2)) + sq(0));
    stf32(self + WanderingShooter::kDistance, static_cast<float>(sum < zero ? zero : c.fprec_sqrt(sum)));
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.icall_this(site(2), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, character);
    // The constant replaces the measured distance, so the range tests below all work from it in
    // this frame. With no scene object for the character nothing measures again, and the constant
    // stays in the field.
    if (c.al() != 0) st32(self + WanderingShooter::kDistance, U::kFarBits);
  }
  double recovery = ldf32(self + WanderingShooter::kRecovery);
  // The last step may pass below zero, for example 0.01 less a tick of 0.016 leaves -0.006, and
  // the countdown then stops there.
  if (recovery > zero) {
    stf32(self + WanderingShooter::kRecovery, static_cast<float>(c.fprec(recovery - ldf32(guest_data::TickOverFrameRate))));
  }

  auto f = [](uint32_t at) { return static_cast<double>(ldf32(at)); };
  auto ended = [&]() { return ld8(self + WanderingShooter::kAnimEnded) != 0; };
  auto distance = [&]() { return f(self + WanderingShooter::kDistance); };
  auto phase = [&]() { return f(self + WanderingShooter::kPhase); };
  auto request = [&](uint32_t ret, uint32_t anim, float p, uint32_t restart) {
    c.icall_this(ret, guest_addr::Object_RequestAnimationWithPhase, self, anim, p, restart);
  };
  // The character's flags come first: when they cause a flinch the strike is not looked at, and a
  // hit waiting in that frame is lost at the end of the update. Two call sites are used, which is
  // why callers skip a number, as from site(10) to site(12).
  auto flags_or_strike = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::WanderingShooter_CheckCharacterFlags, self);
    if (c.al() != 0) return true;
    c.icall_this(ret + 1, guest_addr::WanderingShooter_ApplyStrike, self);
    return c.al() != 0;
  };
  auto strike = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::WanderingShooter_ApplyStrike, self);
    return c.al() != 0;
  };
  auto flags3 = [&](uint32_t ret) {
    c.icall_cdecl(ret, guest_addr::ActiveCharacter_TestFlags3);
    return c.al() != 0;
  };
  auto timer_above = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::PhasedObject_IsCountdownAbove, self);
    return c.al() != 0;
  };
  auto step34 = [&](uint32_t ret) { c.vcall(ret, self, U::kSlotStep34, 0.1f); };
  auto delta = [&](uint32_t ret, uint32_t mode) { c.icall_this(ret, guest_addr::GameObject_ApplyModelDeltaFull, self, mode); };
  auto rephase = [&](uint32_t ret) { c.icall_this(ret, guest_addr::Object_SetPhase1028, self, -1000.0f); };
  auto timer130 = [&](uint32_t ret) { c.icall_this(ret, guest_addr::PhasedObject_RandomizeCountdown130, self); };
  auto leave_behind = [&](uint32_t ret) {
    if (phase() < f(guest_data::FloatHalf) && ld32(self + GameObject::kEventId) == U::kEventLeave) {
      uint32_t o = 0;
      // The earlier object is remembered by its serial id and looked up afresh, so a new one is
      // created only when the id is 0 or no longer finds anything. Old or new, the object is then
      // bound to this one again and its first attachment is given this object's rotation.
      uint32_t id = ld32(self + WanderingShooter::kLeftBehind);
      if (id != 0) {
        c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
        o = c.g_eax;
      }
      if (o == 0) {
        st32(self + WanderingShooter::kLeftBehind, 0);
        GuestVec4 r{s + SceneObjectApi::kRotation};
        c.icall_cdecl(ret + 1, guest_addr::CreateTypedObject, U::kLeftPackage, U::kLeftKind, ld32(sp.at(0)), ld32(sp.at(1)),
                      ld32(sp.at(2)), ld32(sp.at(3)), ld32(r.at(0)), ld32(r.at(1)), ld32(r.at(2)), ld32(r.at(3)), 0u,
                      Objects2::kOneBits);
        o = c.g_eax;
        if (o != 0) st32(self + WanderingShooter::kLeftBehind, ld32(o + RegisteredObject::kSerialId));
      }
      if (o != 0) {
        c.icall_this(ret + 2, guest_addr::SpawnedObject_BindToObjectById, o, ld32(self + RegisteredObject::kSerialId),
                     U::kBindPoint, 0u, 0u);
        c.icall_this(ret + 3, guest_addr::Object_GetFirstModelAttachment, o);
        if (c.g_eax != 0) c.icall_this(ret + 4, guest_addr::SceneObject_SetVector216, c.g_eax, s + SceneObjectApi::kRotation);
      }
    }
  };
  // The last step of the event body, which the events-only body runs as well.
  auto alert_when_ended = [&]() {
    if (ended()) request(site(66), U::kAnimAlert, -1000.0f, 0);
  };

  // The state is read once, after the base update, so a request made by a body does not lead to a
  // second body in the same frame.
  uint32_t anim = ld32(self + WanderingShooter::kAnimation);
  uint32_t body = 0;
  if (anim == U::kWaiting) {
    body = 1;
  } else if (anim - U::kHighFirst <= U::kHighLast - U::kHighFirst) {
    uint32_t index = ld8(guest_data::WanderingShooter_Update_CaseIndex2 + (anim - U::kHighFirst));
    body = ld32(guest_data::WanderingShooter_Update_JumpTable2 + 4 * index) - site.entry;
  } else if (anim - U::kLowFirst <= U::kLowLast - U::kLowFirst) {
    uint32_t index = ld8(guest_data::WanderingShooter_Update_CaseIndex + (anim - U::kLowFirst));
    body = ld32(guest_data::WanderingShooter_Update_JumpTable + 4 * index) - site.entry;
  }
  double t2 = f(guest_data::FloatHalf);
  switch (body) {
    case 1:  // waiting
      if (flags3(site(3))) {
        request(site(4), U::kAnimFlinch, -1000.0f, 0);
        break;
      }
      if (strike(site(5))) break;
      delta(site(6), U::kDeltaFull);
      if (!ended()) break;
      if (phase() < t2) {
        // The goal bit is cleared before this request because the walk state ends as soon as it
        // finds the bit set at the end of an animation; a leftover bit would cut the next walk
        // short.
        st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) & ~WanderingShooter::kGoalReached);
        request(site(7), U::kAnimHome, 1.0f, 0);
      } else {
        request(site(8), U::kAnimWander, -1000.0f, 0);
        timer130(site(9));
      }
      break;
    case U::kBodyNear:
      if (flags_or_strike(site(10))) break;
      delta(site(12), U::kDeltaOne);
      if (distance() < f(guest_data::Float_2FD964)) {
        request(site(13), U::kAnimTurnAway, 0.0f, 0);
        break;
      }
      if (ended()) request(site(14), U::kWaiting, 0.0f, 0);
      break;
    case U::kBodyLook:
      if (flags_or_strike(site(15))) break;
      step34(site(17));
      if (!ended()) break;
      // The range tests run from near to far, and the first match wins. With limits of 10 and,
      // say, 30, a distance of 8 goes idle, 20 takes the step animation and 40 attacks. Only this
      // attack request passes 1 as its restart word.
      if (!(phase() < t2)) {
        request(site(18), U::kAnimAlert, 0.0f, 0);
      } else if (flags3(site(19))) {
        request(site(20), U::kAnimAlert, -1000.0f, 0);
      } else if (distance() < f(guest_data::FloatTen)) {
        c.icall_this(site(21), guest_addr::WanderingShooter_BeginAnim27, self);
        timer130(site(22));
      } else if (distance() < f(guest_data::Float_2F4CD0)) {
        request(site(23), U::kAnimStep, -1000.0f, 0);
        timer130(site(24));
      } else {
        request(site(25), U::kAnimAttack, 1.0f, 1);
      }
      break;
    case U::kBodyAttack: {
      // Neither the character's flags nor strikes are checked in this state, so a hit that arrives
      // during an attack is dropped at the end of the update. The fire event broadcasts 0 before
      // the shot, and the fire-end event broadcasts 1.
      step34(site(26));
      uint32_t event = ld32(self + GameObject::kEventId);
      if (event == U::kEventFire) {
        c.icall_this(site(27), guest_addr::SceneObject_BroadcastSlot19, s, U::kBroadcastId, 0u);
        c.icall_this(site(28), guest_addr::WanderingShooter_FireAtCharacter, self);
      }
      if (event == U::kEventFireEnd) c.icall_this(site(29), guest_addr::SceneObject_BroadcastSlot19, s, U::kBroadcastId, 1u);
      if (ended()) request(site(30), U::kAnimAttack, 1.0f, 0);
      break;
    }
    case U::kBodyFinish:
      if (!ended()) break;
      c.icall_this(site(31), guest_addr::SceneObject_GetFirstAttachment, s);
      if (c.g_eax != 0) {
        GuestVec4 o{guest_data::DefaultOrientation};
        c.icall_cdecl(site(32), guest_addr::SpawnAtPosition, ld32(c.g_eax + U::kSpawnKey), U::kSpawnKind, ld32(sp.at(0)),
                      ld32(sp.at(1)), ld32(sp.at(2)), ld32(sp.at(3)), ld32(o.at(0)), ld32(o.at(1)), ld32(o.at(2)), ld32(o.at(3)),
                      0u, Objects2::kOneBits);
      }
      c.icall_this(site(33), guest_addr::GameObject_AddBurstRecord, self, U::kPoolA, U::kPoolB);
      // This is the one body that changes the result, and it does so only once its animation has
      // ended. The finished bit set with it is what lets WanderingShooter_Init refuse the object
      // later.
      result = 0xFFFFFFFFu;
      st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) | WanderingShooter::kFinished);
      break;
    case U::kBodyRephase:
      if (ended()) rephase(site(34));
      break;
    case U::kBodyChoosePoint: {
      if (flags_or_strike(site(35))) break;
      if (distance() < f(guest_data::Float_2FD964)) {
        request(site(37), U::kAnimTurnAway, 0.0f, 0);
        break;
      }
      if (timer_above(site(38)) || ld32(self + WanderingShooter::kPointList) == 0) {
        if (ended()) rephase(site(39));
        break;
      }
      if (!ended()) break;
      GuestLocal out(c, 16);
      c.icall_this(site(40), guest_addr::Object_PickAssetPointAwayFrom, self, out.addr(), ld32(self + WanderingShooter::kPointList),
                   U::kHalfBits, 0u);
      // The picked point is taken through the address in EAX, and it must be copied before the
      // next call replaces that register. A turn towards the goal makes its own request, so the
      // waiting animation is asked for only when no turn was needed.
      GuestVec4{self + WanderingShooter::kGoal}.copy_from(GuestVec4{c.g_eax});
      GuestVec4 goal{self + WanderingShooter::kGoal};
      c.icall_this(site(41), guest_addr::WanderingShooter_TurnTowards, self, ld32(goal.at(0)), ld32(goal.at(1)),
                   ld32(goal.at(2)), ld32(goal.at(3)));
      if (c.al() == 0) request(site(42), U::kWaiting, 0.0f, 0);
      break;
    }
    case U::kBodyIdle:
      if (flags_or_strike(site(43))) break;
      if (phase() < t2) step34(site(45));
      if (!ended()) break;
      if (phase() < t2) {
        request(site(46), U::kAnimAlert, 0.0f, 0);
      } else {
        request(site(47), U::kAnimWander, 0.0f, 0);
      }
      break;
    case U::kBodyDecide:
      if (flags_or_strike(site(48))) break;
      step34(site(50));
      // The order decides the outcome: distance and character flags override the countdown, and
      // the countdown holds back the idle and attack choices. Past the countdown, only a distance
      // from FloatTen up to but not including Float_2F4CD0 leads to an attack.
      if (distance() > f(guest_data::Float_2FD960) || flags3(site(51))) {
        request(site(52), U::kAnimTurnAway, 1.0f, 0);
      } else if (timer_above(site(53))) {
        if (ended()) rephase(site(54));
      } else if (distance() < f(guest_data::FloatTen)) {
        c.icall_this(site(55), guest_addr::WanderingShooter_BeginAnim27, self);
      } else if (!(distance() < f(guest_data::Float_2F4CD0))) {
        if (ended()) rephase(site(56));
      } else {
        request(site(57), U::kAnimAttack, 0.0f, 0);
      }
      break;
    case U::kBodyEvents:
      c.icall_this(site(58), guest_addr::WanderingShooter_CheckCharacterFlags, self);
      if (c.al() != 0) break;
      step34(site(59));
      // The knock needs the phase at one half or above and leave_behind needs it below, each with
      // its own event id. Strikes are not checked in this state.
      if (!(phase() < t2) && ld32(self + GameObject::kEventId) == U::kEventKnock &&
          !(distance() > f(guest_data::Float_2FD95C))) {
        c.icall_this(site(60), guest_addr::Object_SendDirectionToActiveCharacter, self, U::kKnockCode, 10.0f,
                     ld32(self + WanderingShooter::kHeading));
      }
      leave_behind(site(61));
      alert_when_ended();
      break;
    case U::kBodyWalk: {
      if (flags_or_strike(site(70))) break;
      delta(site(72), U::kDeltaFull);
      GuestVec4 goal{self + WanderingShooter::kGoal};
      c.icall_this(site(73), guest_addr::Object_RelativeHeadingToPoint, self, ld32(goal.at(0)), ld32(goal.at(1)),
                   ld32(goal.at(2)), ld32(goal.at(3)));
      // The relative heading comes back on the x87 stack and must be popped. It is stored as the
      // phase between the two model deltas, so the second call runs with the new value.
      stf32(self + WanderingShooter::kPhase, static_cast<float>(c.fpop()));
      delta(site(74), U::kDeltaOne);
      float g[4];
      for (int i = 0; i < 4; ++i) g[i] = static_cast<float>(c.fprec(static_cast<double>(goal.get(i)) - sp.get(i)));
      c.icall_cdecl(site(75), guest_addr::DistanceXZ, sp.at(0), goal.at(0));
      double dist = c.fpop();
      uint32_t yaw_at = s + SceneObjectApi::kRotation + Vec4::kY;
      c.icall_cdecl(site(76), guest_addr::WrapAngle, ldf32(yaw_at));
      double y = c.fpop();
      c.fpush(g[0]);
      c.fpush(g[2]);
      x87_op_fpatan(c);
      float toward = static_cast<float>(c.fprec_add(f(guest_data::FloatPi), c.fpop()));
      c.icall_cdecl(site(77), guest_addr::WrapAngle, toward);
      double a = c.fpop();
      c.icall_cdecl(site(78), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(a, y)));
      // Each update closes a fixed share of the remaining angle, with no scaling by time. From yaw
      // 0.2 towards 1.0 with a factor of 0.25, the step is 0.8 x 0.25 = 0.2 and the new yaw 0.4.
      // The difference is wrapped before scaling, so that a full turn between the two angles does
      // not count as distance to cover.
      double turn = c.fprec_mul(f(guest_data::Float_2EE920), c.fpop());
      stf32(yaw_at, static_cast<float>(c.fprec_add(y, turn)));
      // The yaw was written straight into the scene object, so its world-valid byte is cleared
      // along with it.
      st8(s + SceneObjectApi::kWorldValid, 0);
      // Coming close to the goal or to the character sets the same bit. It is kept in the flags
      // because either can happen in mid-animation, while the change to waiting is made only when
      // the animation has ended.
      if (dist < f(guest_data::FloatFive)) {
        st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) | WanderingShooter::kGoalReached);
      }
      if (distance() < f(guest_data::Float_2FD958)) {
        st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) | WanderingShooter::kGoalReached);
      }
      if (ended() && (ld32(self + WanderingShooter::kFlags) & WanderingShooter::kGoalReached) != 0) {
        st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) & ~WanderingShooter::kGoalReached);
        request(site(79), U::kWaiting, 1.0f, 0);
      }
      break;
    }
    case U::kBodyEventsOnly:
      step34(site(80));
      alert_when_ended();
      break;
    default:
      break;
  }
  // The flags are read again since the bodies may have changed them. Clearing the struck bit and
  // the event here limits both to a single update; an event left in place would, for instance,
  // fire a shot on each frame of the attack.
  st32(self + WanderingShooter::kFlags, ld32(self + WanderingShooter::kFlags) & ~WanderingShooter::kStruck);
  st32(self + GameObject::kEventId, 0);
  c.g_eax = result;
  c.ret(0);
}
