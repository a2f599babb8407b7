// The animated family's animation-state setters: each starts an animation, binds model entry 0
// to one of the object's float fields with a value, may tell the group, and rewrites the state
// bits; the paced ones take their value from the argument or from the shared random step.
#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace {

constexpr uint32_t kModelEntry = 0;
constexpr uint8_t kKeepStateBits = 0x70;
constexpr uint16_t kClearedState1348 = 0xAF;
constexpr uint8_t kAlternateAnimation = 0x10;  // bit 4 of +1348
constexpr uint8_t kSwitchedToB = 0x20;         // bit 5 of +1347
constexpr uint16_t kStepBitA = 0x1000;         // bit 12 of +1346
constexpr uint16_t kStepBitB = 0x2000;         // bit 13 of +1346
constexpr uint16_t kRandomAccent = 0x20;       // bit 5 of +1348
constexpr uint32_t kTriggered = 0x08;
constexpr uint32_t kIdleWithAccent = 0x09000029u;

enum class Start { kRequest, kRestart };
enum class Value { kArgument, kZero, kOne, kKept };

// One setter: its animation (a fixed ID, or the ID in a field when `anim_field` is set), its
// model field and value, its group message and its rewrite of +1347 (keep, set); `state` false
// leaves +1347 and +1348 alone.
struct SetterRow {
  Start start;
  uint32_t anim;
  uint32_t anim_field;
  bool clear_target;
  uint32_t field;
  Value value;
  uint16_t message;
  bool state;
  uint8_t keep;
  uint8_t set;
};

void setters_start(GuestContext& c, GuestSite site, int at, uint32_t self, Start start, uint32_t anim) {
  c.icall_this(site(at), start == Start::kRequest ? guest_addr::GameObject_RequestAnimation
                                                  : guest_addr::GameObject_RestartAnimation,
               self, anim);
}

void setters_bind(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t field) {
  c.icall_this(site(at), guest_addr::GameObject_SetModelEntryValue, self, self + field, kModelEntry);
}

void setters_notify(GuestContext& c, GuestSite site, int at, uint32_t self, uint16_t message) {
  if (message != 0 && (ld16(self + AnimObj::kGroupMessages) & message) != 0)
    c.icall_this(site(at), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self,
                 static_cast<uint32_t>(message));
}

void setters_state(uint32_t self, uint8_t keep, uint8_t set) {
  st8(self + AnimObj::kState1347, static_cast<uint8_t>((ld8(self + AnimObj::kState1347) & keep) | set));
  st16(self + AnimObj::kState1348, static_cast<uint16_t>(ld16(self + AnimObj::kState1348) & kClearedState1348));
}

// The common steps of a setter row; `flag` picks 0x09000061 for the two rows with a flag.
void setters_run(GuestContext& c, GuestSite site, uint32_t self, const SetterRow& row, float value, bool flag) {
  uint32_t anim = row.anim_field != 0 ? ld32(self + row.anim_field) : row.anim;
  bool send = row.message != 0;
  if (flag) {
    anim = 0x09000061u;
    send = false;
  }
  setters_start(c, site, 1, self, row.start, anim);
  if (row.clear_target)
    st8(self + AnimObj::kTargetFlags, static_cast<uint8_t>(ld8(self + AnimObj::kTargetFlags) & ~0x30));
  switch (row.value) {
    case Value::kArgument: stf32(self + row.field, value); break;
    case Value::kZero: stf32(self + row.field, 0.0f); break;
    case Value::kOne: stf32(self + row.field, 1.0f); break;
    case Value::kKept: break;
  }
  setters_bind(c, site, 2, self, row.field);
  if (send) setters_notify(c, site, 3, self, row.message);
  if (row.state) setters_state(self, row.keep, row.set);
}

constexpr uint32_t kNoField = 0;
constexpr bool kState = true;
constexpr bool kNoState = false;

// The title's random value: one step of the shared seed, its upper 31 bits times a scale.
float setters_random(GuestContext& c, uint32_t scale) {
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  return static_cast<float>(c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)),
                                        static_cast<double>(ldf32(scale))));
}

// The pace value: the argument when it is above zero, else the random value.
float setters_pace(GuestContext& c, float value) {
  if (static_cast<double>(value) > static_cast<double>(ldf32(guest_data::FloatZero))) return value;
  return setters_random(c, guest_data::RandomFloatScale);
}

// The common tail of the paced steps.
void setters_tail(GuestContext& c, GuestSite site, int at, uint32_t self, bool copy_repeat) {
  stf32(self + AnimObj::kTurnFactor, 0.0f);
  if (copy_repeat) st32(self + AnimObj::kRepeatCount, ld32(self + AnimObj::kRepeatSeed));
  setters_bind(c, site, at, self, AnimObj::kRandomValue);
  setters_state(self, kKeepStateBits, 0x01);
}

}  // namespace

// The setters, one row each: animation, model field and value, group message, state rewrite.
GUEST_FUNCTION(0x83420, GameObjectP_RequestAnim16F) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x0900016Fu, kNoField, false, AnimObj::kTurnFactor, Value::kArgument, 0, kNoState, 0, 0};
  setters_run(c, site, c.g_ecx, kRow, c.arg_f32(0), false);
  c.ret(4);
}

GUEST_FUNCTION(0x83450, GameObjectP_RestartAnim129Off) {
  static constexpr SetterRow kRow = {Start::kRestart, 0x09000129u, kNoField, false, AnimObj::kTurnFactor, Value::kZero, 0, kNoState, 0, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x83480, GameObjectP_RestartAnim129On) {
  static constexpr SetterRow kRow = {Start::kRestart, 0x09000129u, kNoField, false, AnimObj::kTurnFactor, Value::kOne, 0, kNoState, 0, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x834B0, GameObjectP_RestartAnim1C6Off) {
  static constexpr SetterRow kRow = {Start::kRestart, 0x090001C6u, kNoField, false, AnimObj::kTurnFactor, Value::kZero, 0, kNoState, 0, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x834E0, GameObjectP_RestartAnim1C6On) {
  static constexpr SetterRow kRow = {Start::kRestart, 0x090001C6u, kNoField, false, AnimObj::kTurnFactor, Value::kOne, 0, kNoState, 0, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x844C0, GameObjectP_RestartAnim029) {
  static constexpr SetterRow kRow = {Start::kRestart, 0x09000029u, kNoField, false, AnimObj::kRandomValue, Value::kZero, 0x100, kState, 0x70, 0x31};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x84520, GameObjectP_RestartAnim029On) {
  static constexpr SetterRow kRow = {Start::kRestart, 0x09000029u, kNoField, false, AnimObj::kRandomValue, Value::kOne, 0, kState, 0x40, 0x01};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x84610, GameObjectP_RequestAnim0DF) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x090000DFu, kNoField, false, AnimObj::kRandomValue, Value::kArgument, 0, kState, 0x70, 0x18};
  setters_run(c, site, c.g_ecx, kRow, c.arg_f32(0), false);
  c.ret(4);
}

GUEST_FUNCTION(0x84650, GameObjectP_RequestAnim0D3) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x090000D3u, kNoField, false, AnimObj::kModelValue, Value::kArgument, 0x400, kState, 0x70, 0x14};
  setters_run(c, site, c.g_ecx, kRow, c.arg_f32(0), false);
  c.ret(4);
}

GUEST_FUNCTION(0x84720, GameObjectP_RequestAnim062) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x09000062u, kNoField, false, AnimObj::kTurnFactor, Value::kArgument, 0, kState, 0x70, 0};
  setters_run(c, site, c.g_ecx, kRow, c.arg_f32(0), false);
  c.ret(4);
}

GUEST_FUNCTION(0x84760, GameObjectP_RequestAnim1316) {
  static constexpr SetterRow kRow = {Start::kRequest, 0, AnimObj::kAnimation1316, false, AnimObj::kTurnFactor, Value::kZero, 0, kState, 0x70, 0x02};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x847A0, GameObjectP_RequestAnim003) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x09000003u, kNoField, false, AnimObj::kTurnFactor, Value::kKept, 0, kState, 0x70, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x847D0, GameObjectP_RequestAnim00D) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x0900000Du, kNoField, false, AnimObj::kTurnFactor, Value::kKept, 0, kState, 0x70, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x84800, GameObjectP_RequestAnim1A7) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x090001A7u, kNoField, false, AnimObj::kTurnFactor, Value::kZero, 0, kState, 0x70, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x84840, GameObjectP_RequestAnim1A7Value) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x090001A7u, kNoField, true, AnimObj::kTurnFactor, Value::kArgument, 0, kState, 0x70, 0};
  setters_run(c, site, c.g_ecx, kRow, c.arg_f32(0), false);
  c.ret(4);
}

GUEST_FUNCTION(0x84880, GameObjectP_RequestAnim1A6) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x090001A6u, kNoField, false, AnimObj::kTurnFactor, Value::kKept, 0, kState, 0x70, 0x14};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x84930, GameObjectP_RequestAnim061) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x09000061u, kNoField, false, AnimObj::kTurnFactor, Value::kKept, 0, kState, 0x70, 0};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x84960, GameObjectP_RequestAnim1312) {
  static constexpr SetterRow kRow = {Start::kRequest, 0, AnimObj::kAnimation1312, false, AnimObj::kTurnFactor, Value::kZero, 0x200, kState, 0x70, 0x02};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, static_cast<uint8_t>(c.arg(0)) != 0);
  c.ret(4);
}

GUEST_FUNCTION(0x849E0, GameObjectP_RequestAnim03C) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x0900003Cu, kNoField, false, AnimObj::kTurnFactor, Value::kKept, 0x800, kState, 0x70, 0x80};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, static_cast<uint8_t>(c.arg(0)) != 0);
  c.ret(4);
}

GUEST_FUNCTION(0x84A50, GameObjectP_RequestAnim1316B) {
  static constexpr SetterRow kRow = {Start::kRequest, 0, AnimObj::kAnimation1316, false, AnimObj::kTurnFactor, Value::kZero, 0, kState, 0x78, 0x08};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

GUEST_FUNCTION(0x84A90, GameObjectP_RequestAnim1316Value) {
  static constexpr SetterRow kRow = {Start::kRequest, 0, AnimObj::kAnimation1316, true, AnimObj::kTurnFactor, Value::kArgument, 0, kState, 0x70, 0};
  setters_run(c, site, c.g_ecx, kRow, c.arg_f32(0), false);
  c.ret(4);
}

GUEST_FUNCTION(0x84AD0, GameObjectP_RequestAnim135) {
  static constexpr SetterRow kRow = {Start::kRequest, 0x09000135u, kNoField, false, AnimObj::kTurnFactor, Value::kZero, 0, kState, 0x78, 0x08};
  setters_run(c, site, c.g_ecx, kRow, 0.0f, false);
  c.ret(0);
}

// Restarts the idle animation +1296 with the value 0.0 and starts the state bits afresh: +1347 is
// 0x31 when the idle animation is 0x09000029, else 0x01.
GUEST_FUNCTION(0x841A0, GameObjectP_RestartIdleAnim) {
  uint32_t self = c.g_ecx;
  setters_start(c, site, 1, self, Start::kRestart, ld32(self + AnimObj::kIdleAnimation));
  stf32(self + AnimObj::kRandomValue, 0.0f);
  setters_bind(c, site, 2, self, AnimObj::kRandomValue);
  st16(self + AnimObj::kState1346, 0);
  st16(self + AnimObj::kState1348, 0);
  st8(self + AnimObj::kState1347, ld32(self + AnimObj::kIdleAnimation) == kIdleWithAccent ? 0x31 : 0x01);
  c.ret(0);
}

// (value): the movement step: the goal point, then by the object's state bits one of its two
// movement animations with the pace value, or a hand-over to slot 55, 131 or 132.
GUEST_FUNCTION(0x84200, GameObjectP_StepAnim1300) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  {
    GuestLocal q(c, Vec4::kSize);
    c.vcall(site(1), self, AnimObj::kSlotGoal, q.addr());
    c.vcall(site(2), self, AnimObj::kSlot186);
    if ((ld32(self + AnimObj::kSpentBits) & kTriggered) != 0) {
      c.vcall(site(3), self, AnimObj::kSlot55, 1u);
      q.release();
      c.ret(4);
      return;
    }
    uint32_t anim = 0;
    float pace = 0.0f;
    if ((ld8(self + AnimObj::kState1348) & kAlternateAnimation) != 0) {
      setters_start(c, site, 4, self, Start::kRestart, ld32(self + AnimObj::kMoveAnimationB));
      stf32(self + AnimObj::kRandomValue, 2.0f);
      setters_tail(c, site, 5, self, true);
      q.release();
      c.ret(4);
      return;
    }
    c.vcall(site(6), self, AnimObj::kSlotQuery184, ld32(q + Vec4::kX), ld32(q + Vec4::kY), ld32(q + Vec4::kZ),
            ld32(q + Vec4::kW));
    bool r = c.al() != 0;
    uint16_t bits = ld16(self + AnimObj::kState1346);
    bool switch_b = false;
    if (r) {
      if ((bits & kStepBitA) == 0) {
        c.vcall(site(7), self, AnimObj::kSlot131);
        q.release();
        c.ret(4);
        return;
      }
      anim = ld32(self + AnimObj::kMoveAnimationB);
      switch_b = true;
    } else if ((bits & kStepBitA) == 0) {
      anim = ld32(self + AnimObj::kMoveAnimationA);
    } else if ((bits & kStepBitB) != 0) {
      c.vcall(site(8), self, AnimObj::kSlot132);
      q.release();
      c.ret(4);
      return;
    } else {
      anim = ld32(self + AnimObj::kMoveAnimationB);
      switch_b = true;
    }
    setters_start(c, site, 9, self, Start::kRestart, anim);
    if (switch_b) st8(self + AnimObj::kState1347, static_cast<uint8_t>(ld8(self + AnimObj::kState1347) | kSwitchedToB));
    pace = setters_pace(c, value);
    stf32(self + AnimObj::kRandomValue, pace);
    setters_tail(c, site, 10, self, true);
  }
  c.ret(4);
}

// (value): slot 186, then the animation 0x090000E4 with the pace value.
GUEST_FUNCTION(0x843A0, GameObjectP_RestartAnim0E4) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  c.vcall(site(1), self, AnimObj::kSlot186);
  setters_start(c, site, 2, self, Start::kRestart, 0x090000E4u);
  stf32(self + AnimObj::kRandomValue, setters_pace(c, value));
  setters_tail(c, site, 3, self, true);
  c.ret(4);
}

// (value): the animation 0x09000137 with the pace value; the repeat counter is left alone.
GUEST_FUNCTION(0x84440, GameObjectP_RestartAnim137) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  setters_start(c, site, 1, self, Start::kRestart, 0x09000137u);
  stf32(self + AnimObj::kRandomValue, setters_pace(c, value));
  setters_tail(c, site, 2, self, false);
  c.ret(4);
}

// (value): the animation in +1308 with the value (a random value for 0.0), the group told, the
// state bits rewritten and the object counted in its group.
GUEST_FUNCTION(0x84560, GameObjectP_RequestAnim1308) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  setters_start(c, site, 1, self, Start::kRequest, ld32(self + AnimObj::kAnimation1308));
  float v = value != ldf32(guest_data::FloatZero) ? value : setters_random(c, guest_data::RandomFloatScale);
  stf32(self + AnimObj::kModelValue, v);
  setters_bind(c, site, 2, self, AnimObj::kModelValue);
  setters_notify(c, site, 3, self, 0x400);
  setters_state(self, kKeepStateBits, 0x14);
  c.icall_this(site(4), guest_addr::GameObjectP_CountInGroup, self);
  c.ret(4);
}

// (value): 0x09000062 for a negative value, else 0x09000061, with +1440 = 0.0.
GUEST_FUNCTION(0x846B0, GameObjectP_RequestAnimBySign) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  stf32(self + AnimObj::kTurnFactor, 0.0f);
  bool negative = static_cast<double>(value) < static_cast<double>(ldf32(guest_data::FloatZero));
  setters_start(c, site, 1, self, Start::kRequest, negative ? 0x09000062u : 0x09000061u);
  setters_bind(c, site, 2, self, AnimObj::kTurnFactor);
  setters_state(self, kKeepStateBits, 0);
  c.ret(4);
}

// (value): the animation 0x0900013E with the value when above zero, else a random value on the
// second scale; the random accent bit is cleared and +1347 kept.
GUEST_FUNCTION(0x848C0, GameObjectP_RequestAnim13E) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  setters_start(c, site, 1, self, Start::kRequest, 0x0900013Eu);
  float v = static_cast<double>(value) > static_cast<double>(ldf32(guest_data::FloatZero))
                ? value
                : setters_random(c, guest_data::Float_30F8B4);
  stf32(self + AnimObj::kRandomValue, v);
  setters_bind(c, site, 2, self, AnimObj::kRandomValue);
  st16(self + AnimObj::kState1348, static_cast<uint16_t>(ld16(self + AnimObj::kState1348) & ~kRandomAccent));
  c.ret(4);
}
