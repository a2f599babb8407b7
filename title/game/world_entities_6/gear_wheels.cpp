// The gear wheels: a driven wheel turns by its input step, a free one coasts at the rate its
// neighbour sent it; each frame a wheel sends its own speed to the objects attached to it.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/common/layouts.h"

namespace {

namespace Wheel = WorldEntity32FE08;

// The single-precision bits of 10.0, stored whole with st32 when the accumulator passes its upper
// bound. The comparison itself reads FloatTen from guest memory, so the two have to stay the same
// value.
constexpr uint32_t kWheelTenBits = 0x41200000;

void wheel_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// Rounds to single precision first and then copies the bits, because PairArray_Append takes its
// float value as a plain 32-bit argument.
uint32_t wheel_f32_bits(double v) {
  float f = static_cast<float>(v);
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// The plain wheel's inline constructor after the base.
void wheel_construct_fields(uint32_t self) {
  st32(self, guest_data::WorldEntity32FE08_vtable);
  // With zero remaining, the coasting branch of TurnStep leaves the timer alone until a driven
  // frame has set it.
  st32(self + Wheel::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + Wheel::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Turns the scene object by the signed amount (its world matrix invalidated).
void wheel_turn(GuestContext& c, uint32_t self, double delta_sign, uint32_t amount_at) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t angle = scene + SceneNode::kRotation + Vec4::kZ;
  st8(scene + SceneNode::kWorldValid, 0);
  // amount_at is the offset of a field in the wheel, not the amount itself. The sum is rounded as
  // the control word asks and then once more by the float store: angle 1.0, amount 0.1 and sign -1
  // give 0.9.
  stf32(angle, static_cast<float>(c.fprec(static_cast<double>(ldf32(angle)) +
                                          delta_sign * ldf32(self + amount_at))));
}

// Sends the pairs to the listening attachments and frees the record.
template <class Fill>
void wheel_broadcast(GuestContext& c, GuestSite site, int n, uint32_t self, Fill fill) {
  // Site numbers n + 1 and n + 2 are left free here for the calls that fill makes. With n = 3, as
  // both updates pass, those are sites 4 and 5.
  c.icall_std(site(n), guest_addr::SmallRecord28_Create, Wheel::kRecordCapacity);
  uint32_t record = c.g_eax;
  // A failed allocation drops this frame's message: fill is not run, nobody is notified and there
  // is nothing to free. The caller goes on with the rest of its update.
  if (record == 0) return;
  fill(record);
  // The record is still in use during the notification, so its destructor and the free have to
  // come after it, in that order.
  c.icall_this(site(n + 3), guest_addr::ListenerRegistry_NotifyAllAttachments,
               guest_data::ListenerRegistry, self, record, Wheel::kBroadcast);
  c.icall_this(site(n + 4), guest_addr::SmallRecord28_dtor, record);
  c.icall_cdecl(site(n + 5), guest_addr::MemFree, record);
}

// Allocates and constructs inside a linked exception frame. State 0 is set only while the
// constructor runs, and the frame is unlinked whether or not the allocation worked. EAX is written
// last because the calls in between change it; it holds the new object, or 0 when MemAlloc failed.
template <class Create>
void wheel_group_create(GuestContext& c, GuestSite site, uint32_t size, Create construct) {
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntityGroupB_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    construct(block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x18AB40, GetTypeDescriptor32FD44) { wheel_answer(c, guest_data::TypeDescriptor32FD44); }
GUEST_FUNCTION(0x18ABC0, GetTypeDescriptor32FD54) { wheel_answer(c, guest_data::TypeDescriptor32FD54); }
GUEST_FUNCTION(0x18AC50, GetTypeDescriptor32FD64) { wheel_answer(c, guest_data::TypeDescriptor32FD64); }
GUEST_FUNCTION(0x18AC60, GetTypeDescriptor32FD94) { wheel_answer(c, guest_data::TypeDescriptor32FD94); }
GUEST_FUNCTION(0x18BBF0, GetTypeDescriptor32FD74) { wheel_answer(c, guest_data::TypeDescriptor32FD74); }
GUEST_FUNCTION(0x18BC00, GetTypeDescriptor32FD84) { wheel_answer(c, guest_data::TypeDescriptor32FD84); }

// The destructor of the group's PlainGameObject classes: the base's.
GUEST_FUNCTION(0x18AC70, PlainEntity_Destruct) {
  // A tail jump: ECX still holds the object, and the base destructor returns straight to the
  // caller, which is why no c.ret follows.
  c.ijump(guest_addr::SegmentObject_Destruct);
}

GUEST_FUNCTION(0x18AB50, PlainEntity_DeletingDestruct) {
  deleting_dtor(c, site, PlainEntity_Destruct);
}

// Builds on the plain wheel by running the same field set-up after the base constructor. The speed
// and the target speed are not written here; WorldEntity32FE08_InitFromResource sets those two.
GUEST_FUNCTION(0x18AB70, WorldEntity330000_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SegmentObject_Construct, self);
  wheel_construct_fields(self);
  st32(self + Wheel::kCoastRate, 0);
  st32(self + Wheel::kLastStep, 0);
  st32(self + Wheel::kAccumulator, 0);
  st32(self + Wheel::kFactor, 0);
  // Has to come after wheel_construct_fields, which stores the plain wheel's vtable in the same
  // word. The last store decides the class of the object.
  st32(self, guest_data::WorldEntity330000_vtable);
  c.g_eax = self;
  c.ret(0);
}

// The plain wheel's constructor is written out in the lambda: base first, since the vtable store
// must replace the base's, then the timer, last step and coast rate.
GUEST_FUNCTION(0x18AC80, WorldEntity32FE08_Create) {
  wheel_group_create(c, site, Wheel::kSize, [&](uint32_t block) {
    c.icall_this(site(2), guest_addr::SegmentObject_Construct, block);
    wheel_construct_fields(block);
    st32(block + Wheel::kLastStep, 0);
    st32(block + Wheel::kCoastRate, 0);
  });
}
// The stub has no c.ret of its own; the one in the factory returns to the guest caller.
GUEST_FUNCTION(0x18AD10, WorldEntity32FE08_CreateStub) { WorldEntity32FE08_Create(); }

GUEST_FUNCTION(0x18AD70, WorldEntity330000_Create) {
  wheel_group_create(c, site, Wheel::kAccumulatorSize, [&](uint32_t block) {
    c.call_this(site(2), WorldEntity330000_Construct, block);
  });
}
GUEST_FUNCTION(0x18ADD0, WorldEntity330000_CreateStub) { WorldEntity330000_Create(); }

GUEST_FUNCTION(0x18AD20, WorldEntity32FE08_InitFromResource) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  st32(self + Wheel::kSpeed, 0);
  st32(self + Wheel::kTargetSpeed, 0);
  // The node's word is copied as raw bits, as both sides hold a float. A node value of 4.5 gives
  // target 4.5 and speed 0; without a node both are 0.
  if (node != 0) st32(self + Wheel::kTargetSpeed, ld32(node + EntityClassParams::kWord52));
  c.g_edx = 0;
  c.g_eax = 2;
  c.ret(0);
}

namespace {

// (message, record), pops 8: the first pair's value into the field. EAX = the pair data or 0,
// EDX = the value copied.
void wheel_receive(GuestContext& c, uint32_t field) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  uint32_t data = 0;
  // A null record leaves the field and EDX as they were and still pops both arguments. The key is
  // not looked at and only the first pair is read, so the second pair of a forced wheel's record
  // has no effect here.
  if (record != 0) {
    data = ld32(record + WheelPairRecord::kData);
    uint32_t value = ld32(data + WheelPairRecord::kFirstValue);
    st32(self + field, value);
    c.g_edx = value;
  }
  c.g_eax = data;
  c.ret(8);
}

}  // namespace

// The rate lasts for one frame: WorldEntity32FE08_Update clears it at its end, so a free plain
// wheel stands still unless a neighbour sends again.
GUEST_FUNCTION(0x18AD50, WorldEntity32FE08_ReceiveRate) { wheel_receive(c, Wheel::kCoastRate); }
// The factor is kept until the next message and scales what WorldEntity330000_Update sends.
GUEST_FUNCTION(0x18AEB0, WorldEntity330000_ReceiveFactor) { wheel_receive(c, Wheel::kFactor); }

GUEST_FUNCTION(0x18B870, WorldEntity32FE08_TurnStep) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, Wheel::kSlotDriven);
  bool driven = c.al() != 0;
  // Read after the virtual call, so a change made by that call is kept. Both branches write this
  // copy back with only bit 0 altered.
  uint32_t flags = ld32(self + Wheel::kDriven);
  float zero = ldf32(guest_data::FloatZero);
  if (driven) {
    st32(self + Wheel::kLastStep, ld32(self + Wheel::kInputStep));
    st32(self + Wheel::kDriven, flags | 1u);
    // A driven wheel turns by minus its step and a free one by plus the rate it received, so a
    // step of 0.1 turns the driver by -0.1 and its neighbour by +0.1.
    wheel_turn(c, self, -1.0, Wheel::kInputStep);
    double speed = ldf32(self + Wheel::kSpeed);
    // Moves the speed a fixed fraction of the way to the target. From speed 1 to target 3 with a
    // fraction of 0.5 it is 1 + (3 - 1) x 0.5 = 2. Each fprec stands for one x87 rounding, so
    // regrouping the terms can change the last bit.
    double s = c.fprec(
        c.fprec(c.fprec(ldf32(self + Wheel::kTargetSpeed) - speed) * ldf32(guest_data::Float_2F3888)) +
        speed);
    stf32(self + Wheel::kSpeed, static_cast<float>(s));
    // The new speed is also the time the wheel will take to run down. The clock is stamped in each
    // driven frame, so the first coasting frame subtracts only the time since the last drive.
    stf32(self + Wheel::kTimer + CountdownTimer::kRemaining, static_cast<float>(s));
    st32(self + Wheel::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  } else {
    st32(self + Wheel::kDriven, flags & ~1u);
    wheel_turn(c, self, 1.0, Wheel::kCoastRate);
    uint32_t timer = self + Wheel::kTimer;
    // Exactly zero means the timer has run out, and then the last clock is not touched either. It
    // need not be, since the driven branch stamps it again when it restarts the timer.
    if (ldf32(timer + CountdownTimer::kRemaining) != zero) {
      double clock = ldf32(guest_data::GameClock);
      double r = c.fprec(ldf32(timer + CountdownTimer::kRemaining) -
                         c.fprec(clock - ldf32(timer + CountdownTimer::kLastClock)));
      stf32(timer + CountdownTimer::kRemaining, static_cast<float>(r));
      // The stored float is what gets compared, and anything at or below zero becomes exactly 0: 1
      // - (9 - 7) = -1 is stored as 0.
      if (static_cast<float>(r) <= zero) st32(timer + CountdownTimer::kRemaining, 0);
      st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    // The coasting speed is the time left divided by the target speed. The quotient 1 / target is
    // not rounded to float on the way: target 3 and 1 left give 0.333.
    double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) /
                       ldf32(self + Wheel::kTargetSpeed));
    stf32(self + Wheel::kSpeed,
          static_cast<float>(c.fprec(k * ldf32(timer + CountdownTimer::kRemaining))));
  }
  c.set_al(0);
  c.ret(0);
}

GUEST_FUNCTION(0x18ADE0, WorldEntity330000_TurnStep) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, Wheel::kSlotDriven);
  bool driven = c.al() != 0;
  uint32_t flags = ld32(self + Wheel::kDriven);
  if (driven) {
    float zero = ldf32(guest_data::FloatZero);
    st32(self + Wheel::kLastStep, ld32(self + Wheel::kInputStep));
    // The accumulator is kept between 0 and 10, and a step that would cross a bound does not turn
    // the wheel at all. 5 + 1 gives 6 and a turn of -1; 9.5 + 1 gives 10 and no turn; 0.5 - 1
    // gives 0 and no turn.
    stf32(self + Wheel::kAccumulator,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + Wheel::kAccumulator)) +
                                     ldf32(self + Wheel::kInputStep))));
    if (ldf32(self + Wheel::kAccumulator) < zero) {
      st32(self + Wheel::kAccumulator, 0);
      st32(self + Wheel::kLastStep, 0);
    }
    // A sum of exactly 10 is not past the bound, so that step still turns the wheel.
    if (ldf32(self + Wheel::kAccumulator) > ldf32(guest_data::FloatTen)) {
      st32(self + Wheel::kAccumulator, kWheelTenBits);
      st32(self + Wheel::kLastStep, 0);
    }
    st32(self + Wheel::kDriven, flags | 1u);
    // Uses the last step and not the input step, since only the last step was zeroed at a bound.
    wheel_turn(c, self, -1.0, Wheel::kLastStep);
  } else {
    st32(self + Wheel::kDriven, flags & ~1u);
    wheel_turn(c, self, 1.0, Wheel::kCoastRate);
  }
  c.set_al(0);
  c.ret(0);
}

GUEST_FUNCTION(0x18BC10, WorldEntity32FE08_Update) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), WorldEntity32FE08_TurnStep, self);
  // Clears the input step, so it must follow TurnStep, which has by now copied the step into
  // kLastStep. The broadcast below sends that copy.
  c.icall_this(site(2), guest_addr::SegmentObject_SetField1024, self, 0u);
  // The title reads the resource flags without a test; an object without a node counts as having
  // no flags.
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  auto node_flags = [&] { return node != 0 ? ld32(node + EntityClassParams::kWord36) : 0u; };
  // TurnStep may just have cleared the driven bit; the resource flag sets it again, so a forced
  // wheel sends in frames where it coasted too.
  if ((node_flags() & Wheel::kForceDriven) != 0) {
    st32(self + Wheel::kDriven, ld32(self + Wheel::kDriven) | 1u);
  }
  if ((ld32(self + Wheel::kDriven) & 1u) != 0) {
    wheel_broadcast(c, site, 3, self, [&](uint32_t record) {
      if ((node_flags() & Wheel::kForceDriven) != 0) {
        c.icall_this(site(4), guest_addr::CountdownTimer_UpdateB, self + Wheel::kTimer);
        double r = c.fpop();
        double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) /
                           ldf32(self + Wheel::kTargetSpeed));
        // The time left over the target goes first and the stored speed second, under the same
        // key. The order matters because wheel_receive takes the first pair: target 4 with 2 left
        // sends 0.5.
        c.icall_this(site(5), guest_addr::PairArray_Append, record,
                     wheel_f32_bits(c.fprec_mul(k, r)), Wheel::kSpeedKey);
        c.icall_this(site(5), guest_addr::PairArray_Append, record, ld32(self + Wheel::kSpeed),
                     Wheel::kSpeedKey);
      } else {
        c.icall_this(site(5), guest_addr::PairArray_Append, record, ld32(self + Wheel::kLastStep),
                     Wheel::kSpeedKey);
      }
    });
  }
  // Runs whether or not anything was sent, so a received rate is used for one turn only.
  st32(self + Wheel::kCoastRate, 0);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x18BCD0, WorldEntity330000_Update) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), WorldEntity330000_TurnStep, self);
  c.icall_this(site(2), guest_addr::SegmentObject_SetField1024, self, 0u);
  // The accumulator runs from 0 to 10, so a tenth of it is a share from 0 to 1, which the factor
  // then scales: 4 x 0.1 x 2.5 = 1. This wheel sends in driven and coasting frames alike and keeps
  // its coast rate.
  double v = c.fprec(c.fprec(static_cast<double>(ldf32(self + Wheel::kAccumulator)) *
                             ldf32(guest_data::FloatTenth)) *
                     ldf32(self + Wheel::kFactor));
  wheel_broadcast(c, site, 3, self, [&](uint32_t record) {
    c.icall_this(site(4), guest_addr::PairArray_Append, record, wheel_f32_bits(v),
                 Wheel::kSpeedKey);
  });
  c.g_eax = 2;
  c.ret(0);
}
