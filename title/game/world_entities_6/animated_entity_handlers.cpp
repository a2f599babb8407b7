// The animated entity 330E08's spawn-event handler, its hit handler and its hand-off of a
// record to the record pool.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/engine_core.h"

namespace {

namespace Anim = WorldEntity330E08;
namespace Pool = EntityPoolRecord;

// The constants ending in Bits are single-precision float patterns, stored with st32 or passed as
// argument words without conversion: 0x3DCCCCCD is 0.1, 0x3F800000 is 1.0 and 0x3F000000 is 0.5.
constexpr uint32_t kHandlerTenthBits = 0x3DCCCCCD;
constexpr uint32_t kHandlerOneBits = 0x3F800000;
constexpr uint32_t kHandlerHalfBits = 0x3F000000;
constexpr uint32_t kHandlerArcBits = 0x43480000;  // 200.0
constexpr uint32_t kHandlerTurnBits = 0x40C90FDB; // 2 pi
constexpr uint32_t kHandlerSpawnPoint = 0x1000001B;
constexpr uint32_t kHandlerSpawnFlags = 0x1028;
// EmitPoolRecord treats this ID like 0xFFFFFFFF: it is not dispatched.
constexpr uint32_t kHandlerNoClass52 = 0x52100000;
constexpr uint32_t kHandlerPoolClass = 0x5100001C;
constexpr uint32_t kHandlerCode = 1340;           // u16 of the object
constexpr uint32_t kHandlerCooldown = 936;        // CountdownTimer
constexpr uint32_t kHandlerClass52 = 1204;
constexpr uint32_t kHandlerHitAnswer = 1324;

// Writes the remaining time and the clock reading as a pair; a new remaining time beside an old
// reading would be measured from the wrong moment.
void arm_handler_cooldown(uint32_t self) {
  st32(self + kHandlerCooldown + CountdownTimer::kRemaining, kHandlerOneBits);
  st32(self + kHandlerCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

void handler_lose_health(GuestContext& c, uint32_t self) {
  double h = c.fprec(static_cast<double>(ldf32(self + Anim::kHealth)) - ldf32(guest_data::FloatOne));
  stf32(self + Anim::kHealth, static_cast<float>(h));
  if (!(ldf32(self + Anim::kHealth) > ldf32(guest_data::FloatZero))) st32(self + Anim::kHealth, 0);
}

}  // namespace

// thiscall (vector), pops 4: event 0x1600001A spawns a projectile aimed at the vector; event
// 0x16000017 restarts the spawn cycle.
GUEST_FUNCTION(0x18F020, WorldEntity330E08_HandleSpawnEvents) {
  uint32_t self = c.g_ecx;
  uint32_t vec = c.arg(0);
  // Slot 34 runs whatever the event is. It returns a float on the x87 stack, which must be popped
  // even though it is unused, or the stack would fill up.
  c.vcall(site(1), self, 34, kHandlerTenthBits);
  c.fpop();
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (event == 0x1600001Au) {
    // One local block holds the queried vector first and the spawn order right behind it. It has
    // to be released on the early return as well.
    GuestLocal locals(c, Vec4::kSize + SpawnOrder::kSize);
    uint32_t node = locals.addr(), order = node + Vec4::kSize;
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, kHandlerSpawnPoint, node,
                 0u, 0u);
    // Without an attachment point the handler leaves before the spawn count drops, so a failed
    // attempt uses up nothing.
    if (c.g_eax == 0) {
      locals.release();
      c.ret(4);
      return;
    }
    st32(order + SpawnOrder::kSource, ld32(self + RegisteredObject::kSceneObject));
    GuestVec4{order + SpawnOrder::kStart}.copy_from(GuestVec4{node});
    st32(order + SpawnOrder::kArcDistance, kHandlerArcBits);
    GuestVec4{order + SpawnOrder::kTarget}.copy_from(GuestVec4{vec});
    st32(order + SpawnOrder::kModelType, Anim::kModelType);
    st32(order + SpawnOrder::kModelVariant, 0x0200009Du);
    st32(order + SpawnOrder::kEndType, 0x01000040u);
    st32(order + SpawnOrder::kEndSecond, 0x04000068u);
    st32(order + SpawnOrder::kNotifyId, ld32(self + RegisteredObject::kSerialId));
    c.icall_cdecl(site(3), guest_addr::SpawnConfiguredEntity, order, kHandlerSpawnFlags);
    c.icall_this(site(4), guest_addr::SceneObject_BroadcastSlot19,
                 ld32(self + RegisteredObject::kSceneObject), 0x020000EEu, 0u);
    // One is taken off per spawn; the restart event below reads this count to choose between going
    // on at once and pausing.
    st32(self + Anim::kSpawnCount, ld32(self + Anim::kSpawnCount) - 1);
  }
  // The event ID is read from the object again, so a change made by one of the calls above counts
  // here.
  if (ld32(self + GameObject::kEventId) == 0x16000017u) {
    st32(self + Anim::kEntryValue, 0);
    c.icall_this(site(5), guest_addr::GameObject_RestartAnimation, self, 0x09000119u);
    c.icall_this(site(6), guest_addr::GameObject_SetModelEntryValue, self, self + Anim::kEntryValue, 0u);
    uint32_t timer = self + Anim::kWaitTimer;
    // The comparison is signed, so a count of zero or below reloads. With reload 4 and pause 1.5,
    // a count of 2 gives a wait of 0 and stays 2, while a count of 0 gives a wait of 1.5 and
    // becomes 4.
    if (lds32(self + Anim::kSpawnCount) > 0) {
      st32(self + Anim::kWait, 0);
      st32(timer + CountdownTimer::kRemaining, 0);
    } else {
      st32(self + Anim::kWait, ld32(self + Anim::kPause));
      st32(self + Anim::kSpawnCount, ld32(self + Anim::kSpawnReload));
      st32(timer + CountdownTimer::kRemaining, ld32(self + Anim::kPause));
    }
    st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(4);
}

// thiscall (hit record), pops 4: damage with a one-second cooldown, or the hit passed on to
// slot 185.
GUEST_FUNCTION(0x18F1B0, WorldEntity330E08_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t f = ld32(rec + EntityContact::kFlags);
  uint16_t o = ld16(self + GameObject::kHitFlags);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(4);
  };
  // Bit 3 of the behaviour state is set by ReactToHit on death. With it set and the death or hurt
  // animation playing, the hit is swallowed before the mask test or the cooldown is touched.
  if ((ld8(self + GameObject::kBehaviourState) & 8u) != 0 &&
      (anim == Anim::kAnimDeath || anim == Anim::kAnimHurt)) {
    answer(0);
    return;
  }
  // True when the mask test accepts the flags and the cooldown timer then reports nonzero; a
  // failed mask test leaves the timer alone. It uses call sites n and n + 1, so the number after n
  // must stay free.
  auto cooled = [&](int n) {
    c.icall_this(site(n), guest_addr::GameObject_TestHitMask, self, f);
    if (c.g_eax == 0) return false;
    c.icall_this(site(n + 1), guest_addr::CountdownTimer_Update, self + kHandlerCooldown);
    return c.al() != 0;
  };
  bool pass_on = false;
  if ((f & 0x8FFu) != 0) {
    // Bit 0 of the hit flags refuses damage altogether. Flags in 0x11 still trigger slot 53 and
    // restart the cooldown.
    if ((o & 1u) != 0) {
      if ((f & 0x11u) != 0) {
        c.vcall(site(1), self, 53);
        arm_handler_cooldown(self);
      }
      answer(0);
      return;
    }
    // Bit 2 lets through only hits with a flag in 0x22, and bit 4 only those with a flag in 0x88;
    // with both set the hit needs one of each. For example, bit 2 with flags 0x800 answers 0, but
    // flags 0x2 go on.
    if (((o & 4u) != 0 && (f & 0x22u) == 0) || ((o & 0x10u) != 0 && (f & 0x88u) == 0)) {
      answer(0);
      return;
    }
    if (!cooled(2)) {
      pass_on = true;
    } else {
      // Within 0x8FF this leaves hits made up of 0x11 and 0x800 bits only. A hit with an 0xEE bit
      // still gets its reaction below, but costs no health and does not restart the cooldown.
      if ((f & 0xEEu) == 0) {
        arm_handler_cooldown(self);
        handler_lose_health(c, self);
      }
      // Called after the health has dropped, so the reaction sees the new value.
      c.vcall(site(4), self, 153, kHandlerOneBits, 0u, f);
      answer(0);
      return;
    }
  } else {
    if ((o & 1u) != 0) {
      if ((f & 0x700u) != 0) c.vcall(site(5), self, 54);
      answer(0);
      return;
    }
    // In this branch the flags hold no bit of 0x22 or 0x88, so either restriction bit is enough to
    // refuse the hit.
    if ((o & 0x14u) != 0) {
      answer(0);
      return;
    }
    if (!cooled(6)) {
      pass_on = true;
    } else {
      // Peer flag bit 11 answers 2 with no damage, no reaction and no new cooldown.
      if ((ld16(self + Anim::kPeerFlags) & (1u << 11)) != 0) {
        answer(2);
        return;
      }
      arm_handler_cooldown(self);
      handler_lose_health(c, self);
      c.vcall(site(8), self, 153, kHandlerHalfBits, 1u, f);
      answer(ld32(self + kHandlerHitAnswer));
      return;
    }
  }
  if (pass_on) {
    // EAX is left as slot 185 returned it, which makes that value the answer to the hit.
    c.vcall(site(9), self, 185, rec);
    c.ret(4);
  }
}

// AL = whether the class-0x52 dispatcher took the object's ID, or the pool took its record.
GUEST_FUNCTION(0x18F3A0, WorldEntity330E08_EmitPoolRecord) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(self + kHandlerClass52);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (id != 0xFFFFFFFFu && id != kHandlerNoClass52) {
    uint32_t p = scene + SceneNode::kPosition;
    c.icall_std(site(1), guest_addr::DispatchClass52Id, id, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
    // A zero result does not end the method: the object then falls back to the pool record.
    if (c.g_eax != 0) {
      c.set_al(1);
      c.ret(0);
      return;
    }
  }
  // Slot 75 fills the first part of this block; the pool record is built in the second.
  GuestLocal locals(c, Pool::kSlotRecordBytes + Pool::kRecordSize);
  uint32_t local = locals.addr(), rec = local + Pool::kSlotRecordBytes;
  // When slot 75 declines, the method returns AL = 0 without notifying the listeners or adding a
  // record.
  c.vcall(site(2), self, 75, local);
  if (c.al() == 0) {
    locals.release();
    c.set_al(0);
    c.ret(0);
    return;
  }
  double size = ldf32(local + Pool::kSlotRecordSize);
  c.icall_this(site(3), guest_addr::GameObject_GetPointPosition, self, rec + Pool::kPosition);
  scene = ld32(self + RegisteredObject::kSceneObject);
  st32(rec + Pool::kWord32, 0);
  // Near and far are fractions of the size from slot 75: a size of 2.0 gives 0.6 and 1.0.
  stf32(rec + Pool::kNear, static_cast<float>(c.fprec(size * ldf32(guest_data::FloatThreeTenths))));
  stf32(rec + Pool::kSize, static_cast<float>(size));
  stf32(rec + Pool::kFar, static_cast<float>(c.fprec(size * ldf32(guest_data::FloatHalf))));
  st32(rec + Pool::kYaw, ld32(scene + SceneNode::kRotation + Vec4::kY));
  st32(rec + Pool::kTurn, kHandlerTurnBits);
  st32(rec + Pool::kWord56, 0);
  // The pool flag, set by InitAsSpawned and cleared by Reset, replaces the object's own code with
  // 5 and fills in a class ID that is otherwise 0.
  bool pooled = ld8(self + Anim::kPoolFlag) != 0;
  st32(rec + Pool::kClassId, pooled ? kHandlerPoolClass : 0u);
  st16(rec + Pool::kCode, pooled ? 5u : ld16(self + kHandlerCode));
  st16(rec + Pool::kNoModel, ld32(scene + SceneObject::kLinkB) == 0 ? 8u : 0u);
  // The listeners are told before the record is added, so they hear of it even if the pool then
  // refuses.
  c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
               self, 1u, 0u);
  c.icall_this(site(5), guest_addr::RecordPool_Add, guest_data::RecordPool, rec);
  // The pool's answer is kept across the release of the locals and put back in AL afterwards.
  uint8_t ok = c.al();
  locals.release();
  c.set_al(ok);
  c.ret(0);
}
