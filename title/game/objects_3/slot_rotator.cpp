// The slot rotator: each of its first five slots holds an angle for a while, then turns towards
// the next angle of its list by a fixed step per update; every update reports each slot's angle
// to the object attached in that slot.
#include <bit>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace {

// One record per slot: where the slot starts, how long it first holds, and its four targets.
struct SlotRotatorRecord {
  uint32_t start_index;
  float start_hold;
  uint32_t angles[4];  // float bit patterns
};

constexpr uint32_t kQ = SlotRotatorObject::kQuarterTurnBits;
constexpr SlotRotatorRecord kSlotRotatorTable[SlotRotatorObject::kSlots] = {
    {0, 0.0f, {0, kQ, 0, kQ}},
    {1, 2.0f, {0, kQ, SlotRotatorObject::kHalfTurnBits, SlotRotatorObject::kThreeQuarterTurnBits}},
    {0, 0.0f, {0, kQ, 0, kQ}},
    {0, 0.0f, {0, kQ, 0, kQ}},
    {0, 0.0f, {0, kQ, 0, kQ}},
    {0, 0.0f, {0, kQ, 0, kQ}},
    {0, 0.0f, {0, kQ, 0, kQ}},
    {0, 0.0f, {0, kQ, 0, kQ}},
};

// The timer advance of the game objects: a running timer loses the game time since its last
// update, clamped to +0.0; answers whether it has run out.
bool slot_timer_advance(GuestContext& c, uint32_t timer) {
  float zero = ldf32(guest_data::FloatZero);
  float remaining = ldf32(timer + CountdownTimer::kRemaining);
  if (remaining == zero) return true;
  double elapsed = c.fprec(static_cast<double>(ldf32(guest_data::GameClock)) -
                           static_cast<double>(ldf32(timer + CountdownTimer::kLastClock)));
  float left = static_cast<float>(c.fprec(static_cast<double>(remaining) - elapsed));
  stf32(timer + CountdownTimer::kRemaining, left);
  if (left <= zero) st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  return ldf32(timer + CountdownTimer::kRemaining) == zero;
}

void slot_timer_start(uint32_t timer, uint32_t seconds_bits) {
  st32(timer + CountdownTimer::kRemaining, seconds_bits);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// AngleDifference(target, angle): angle - target within half a turn, on the x87 stack.
double slot_angle_difference(GuestContext& c, uint32_t ret, float target, float angle) {
  c.icall_cdecl(ret, guest_addr::AngleDifference, target, angle);
  return c.fpop();
}

// The multiplication of the angle parameter by the turn and the second factor, each product
// rounded to single precision.
void slot_rotator_store_angle_param(GuestContext& c, uint32_t self, double raw) {
  float a =
      static_cast<float>(c.fprec_mul(raw, static_cast<double>(ldf32(guest_data::FloatTwoPi))));
  a = static_cast<float>(c.fprec(static_cast<double>(a) * static_cast<double>(ldf32(guest_data::Float_2F619C))));
  stf32(self + SlotRotatorObject::kAngleParam, a);
}

}  // namespace

GUEST_FUNCTION(0x51CB0, SlotRotatorObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SlotRotatorObject_vtable);
  for (uint32_t i = 0; i < SlotRotatorObject::kSlots; ++i) {
    slot_timer_start(self + SlotRotatorObject::kTimers + i * CountdownTimer::kSize, 0);
  }
  st32(self + SlotRotatorObject::kTurnTime, SlotRotatorObject::kDefaultTimeBits);
  st32(self + SlotRotatorObject::kHoldTime, SlotRotatorObject::kDefaultTimeBits);
  st32(self + SlotRotatorObject::kTurnStep, 0);
  for (uint32_t i = 0; i < SlotRotatorObject::kSlots; ++i) {
    st16(self + SlotRotatorObject::kPhases + 2 * i, 0);
    st16(self + SlotRotatorObject::kTargetIndex + 2 * i, 0);
    st32(self + SlotRotatorObject::kAngles + 4 * i, 0);
    st32(self + SlotRotatorObject::kTimers + i * CountdownTimer::kSize + CountdownTimer::kRemaining, 0);
  }
  st32(self + SlotRotatorObject::kAngleParam, SlotRotatorObject::kQuarterTurnBits);
  c.g_eax = self;
  c.ret(0);
}

// A 1,164-byte block with the rotator built in it, or 0.
GUEST_FUNCTION(0x51F40, SlotRotatorObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SlotRotatorObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), SlotRotatorObject_Construct, block);
    c.g_eax = block;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x51FA0, SlotRotatorObject_CreateStub) { SlotRotatorObject_Create(); }

// Each parameter word replaces its default only when its raw word is non-zero.
GUEST_FUNCTION(0x51480, SlotRotatorObject_LoadParameters) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + GameObject::kWord952, ld32(node + PlacedParamWords::kPlacementFlags));
    const uint32_t fields[3][2] = {{PlacedParamWords::kWord52, SlotRotatorObject::kTurnStep},
                                   {PlacedParamWords::kWord56, SlotRotatorObject::kTurnTime},
                                   {PlacedParamWords::kWord60, SlotRotatorObject::kHoldTime}};
    for (const auto& f : fields) {
      uint32_t w = ld32(node + f[0]);
      if (w != 0) st32(self + f[1], w);
    }
    if (ld32(node + PlacedParamWords::kWord64) != 0) {
      slot_rotator_store_angle_param(c, self, static_cast<double>(ldf32(node + PlacedParamWords::kWord64)));
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// The last step of the parameter load entered on its own: the raw word in ST0, the word the
// load pushed on entry on top of the stack.
GUEST_FUNCTION(0x514CE, SlotRotatorObject_LoadParametersTail) {
  slot_rotator_store_angle_param(c, c.g_ecx, c.fpop());
  c.pop();
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x51FB0, SlotRotatorObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::SmallRecord28_Create, 1u);
  uint32_t list = c.g_eax;
  // A failed allocation leaves no list: the slots still turn, only the reports are left out.
  if (list != 0) c.icall_this(site(2), guest_addr::PairArray_AppendIndices, list, 1u);
  float turn = ldf32(guest_data::FloatTwoPi);
  float zero = ldf32(guest_data::FloatZero);
  for (uint32_t i = 0; i < SlotRotatorObject::kDrivenSlots; ++i) {
    const SlotRotatorRecord& r = kSlotRotatorTable[i];
    uint32_t a_at = self + SlotRotatorObject::kAngles + 4 * i;
    uint32_t t_at = self + SlotRotatorObject::kTimers + i * CountdownTimer::kSize;
    uint32_t p_at = self + SlotRotatorObject::kPhases + 2 * i;
    uint32_t b_at = self + SlotRotatorObject::kTargetIndex + 2 * i;
    uint16_t phase = ld16(p_at);
    if (phase == SlotRotatorObject::kPhaseTurning) {
      if (slot_timer_advance(c, t_at)) {
        slot_timer_start(t_at, ld32(self + SlotRotatorObject::kHoldTime));
        st16(p_at, SlotRotatorObject::kPhaseHolding);
      }
    } else if (phase == SlotRotatorObject::kPhaseHolding) {
      if (slot_timer_advance(c, t_at)) {
        slot_timer_start(t_at, ld32(self + SlotRotatorObject::kTurnTime));
        st16(b_at, static_cast<uint16_t>((ld16(b_at) + 1) & 3));
        st16(p_at, SlotRotatorObject::kPhaseTurning);
      }
    } else {
      st16(b_at, static_cast<uint16_t>(r.start_index));
      st32(a_at, r.angles[r.start_index]);
      slot_timer_start(t_at, std::bit_cast<uint32_t>(r.start_hold));
      st16(p_at, SlotRotatorObject::kPhaseHolding);
    }
    float target = std::bit_cast<float>(r.angles[ld16(b_at)]);
    float a = ldf32(a_at);
    if (a != target) {
      double step = ldf32(self + SlotRotatorObject::kTurnStep);
      double d = slot_angle_difference(c, site(3), target, a);
      // The three sign tests compare with the title's zero constant.
      if (d >= static_cast<double>(zero)) {
        a = static_cast<float>(c.fprec(static_cast<double>(a) - step));
        if (a < zero) a = static_cast<float>(c.fprec(static_cast<double>(a) + turn));
        stf32(a_at, a);
        if (slot_angle_difference(c, site(4), target, a) < static_cast<double>(zero)) {
          stf32(a_at, target);
        }
      } else {
        a = static_cast<float>(c.fprec(static_cast<double>(a) + step));
        if (a > turn) a = static_cast<float>(c.fprec(static_cast<double>(a) - turn));
        stf32(a_at, a);
        if (slot_angle_difference(c, site(5), target, a) >= static_cast<double>(zero)) {
          stf32(a_at, target);
        }
      }
    }
    if (list != 0) {
      c.icall_this(site(6), guest_addr::PairArray_SetAt, list, ld32(a_at), 0u, SlotRotatorObject::kAngleKey);
      c.icall_this(site(7), guest_addr::ListenerRegistry_NotifyAttachment, guest_data::ListenerRegistry, self, list,
                   i, 0u);
    }
  }
  if (list != 0) {
    c.icall_this(site(8), guest_addr::SmallRecord28_dtor, list);
    c.icall_cdecl(site(9), guest_addr::MemFree, list);
  }
  c.g_eax = 2;
  c.ret(0);
}
