// The mode-stack object's animation-chain step (spawning events counted, a chain of animations
// with a side test on the character's movement round the object) and its burst-spawn and launch
// steps.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace {
namespace M = ModeStackObject;
namespace CH = ModeStackChain;
namespace BU = ModeStackBurst;

// Clears the event before the animation is requested, so the next step does not dispatch the same
// event a second time. The ret argument is the return address of the calling site, which differs
// for each chain body.
void mode_stack_chain_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t animation) {
  st32(self + GameObject::kEventId, 0);
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, animation);
}

// The facing angle by the side the character went round the object since it was last seen.
void mode_stack_side_test(GuestContext& c, uint32_t self) {
  // The comparison is signed and strict: with the limit of 8, a count of 8 still gets a side angle
  // and 9 sets the angle to 0.
  if (lds32(self + M::kSpawnEvents) > CH::kCountLimit) {
    st32(self + M::kFacingAngle, 0);
    return;
  }
  // The title reads the character unchecked; without one the angle stays as it is.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return;
  uint32_t o = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  uint32_t ch = ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  // Both offsets stay on the x87 stack into the cross product.
  double a[3], b[3];
  // a is the character's present offset from the object and b its offset when last seen. Storing
  // either as a float first could flip the sign of the product below when the two are nearly in
  // line.
  for (uint32_t k = 0; k < 3; ++k) {
    a[k] = c.fprec_sub(ldf32(ch + 4 * k), ldf32(o + 4 * k));
    b[k] = c.fprec_sub(ldf32(self + M::kLastCharacter + 4 * k), ldf32(o + 4 * k));
  }
  // Only X and Z enter, so height differences play no part. With a = (1, 0) and b = (0, 1) in X
  // and Z, cy is 1 * 1 - 0 * 0 = 1 and the angle is positive; swapping the two gives -1 and the
  // negative angle.
  double cy = c.fprec_sub(c.fprec_mul(a[0], b[2]), c.fprec_mul(a[2], b[0]));
  // Written as a negated "greater than", so a zero product counts as left too. A character who has
  // not moved (a equal to b) therefore gets the negative angle.
  bool left = !(cy > static_cast<double>(ldf32(guest_data::FloatZero)));
  stf32(self + M::kFacingAngle, left ? -CH::kSideAngle : CH::kSideAngle);
}

// The timer argument is the byte offset of a CountdownTimer inside the object. Remaining time and
// clock stamp are set as a pair; the stamp is copied as a raw word, so no float conversion touches
// it.
void mode_stack_start(uint32_t self, uint32_t timer, float seconds) {
  stf32(self + timer + CountdownTimer::kRemaining, seconds);
  st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The frame's end of the burst and launch steps: turn, then the proximity trigger's answer.
void mode_stack_turn_and_trigger(GuestContext& c, uint32_t turn_ret, uint32_t near_ret, uint32_t self) {
  // The trigger has to come last: the callers return without setting EAX, so its answer becomes
  // the answer of the whole step.
  c.icall_this(turn_ret, guest_addr::ModeStackObject_TurnToTarget, self);
  c.icall_this(near_ret, guest_addr::ModeStackObject_TriggerWhenCharacterNear, self);
}
}  // namespace

// EAX = 2, or what the follow-on switch answers in the block that ends the mode.
GUEST_FUNCTION(0xBAFA0, ModeStackObject_StepAnimationChain) {
  uint32_t self = c.g_ecx;
  // An answer of 1 ends the step here, before the event is read or cleared and without turning to
  // the target.
  c.icall_this(site(1), guest_addr::ModeStackObject_TriggerWhenCharacterNear, self);
  if (c.g_eax == 1) {
    c.g_eax = M::kGoOn;
    return c.ret(0);
  }
  uint32_t base = guest_addr::ModeStackObject_StepAnimationChain;
  // The subtraction is unsigned, so ids below the first event wrap to large values and one
  // comparison rejects both ends. A cleared event gives 0 - 0x16000004 = 0xE9FFFFFC and falls to
  // the default body.
  uint32_t e = ld32(self + GameObject::kEventId) - ModeStackModes::kEventAnimationEnded;
  uint32_t target = base + CH::kBodyDefault;
  if (e <= CH::kEventSpan) {
    // The lookup has two levels: a byte per event picks an entry in a table of code addresses. The
    // address is then compared with the known body offsets instead of being jumped to at once.
    target = ld32(guest_data::ModeStackObject_StepAnimationChain_EventTable +
                  4 * ld8(guest_data::ModeStackObject_StepAnimationChain_EventIndex + e));
  }
  if (target == base + CH::kBodyDispatch) {
    // The same wrap-around range test and two-level lookup, now on the current animation. The
    // target goes back to the default first, so an animation outside the range does nothing but
    // turn.
    uint32_t a = ld32(self + GameObject::kCurrentAnimation) - CH::kAnimationFirst;
    target = base + CH::kBodyDefault;
    if (a <= CH::kAnimationSpan) {
      target = ld32(guest_data::ModeStackObject_StepAnimationChain_AnimationTable +
                    4 * ld8(guest_data::ModeStackObject_StepAnimationChain_AnimationIndex + a));
    }
  }
  int32_t spawn = -1;
  if (target == base + CH::kBodySpawn0) spawn = 0;
  if (target == base + CH::kBodySpawn1) spawn = 1;
  if (target == base + CH::kBodySpawn2) spawn = 2;
  // A spawn of -1 means that no spawn body was chosen, since 0 is a real argument. The count is
  // read again after the call and then raised; it later decides between the side test and a zero
  // angle, and between repeating the chain and leaving it.
  if (spawn >= 0) {
    st32(self + GameObject::kEventId, 0);
    c.icall_this(site(2), guest_addr::ModeStackObject_SpawnObjects, self, static_cast<uint32_t>(spawn));
    st32(self + M::kSpawnEvents, ld32(self + M::kSpawnEvents) + 1);
  } else if (target == base + CH::kBody204) {
    mode_stack_chain_request(c, site(3), self, CH::kAnim204);
  } else if (target == base + CH::kBody206) {
    mode_stack_chain_request(c, site(4), self, CH::kAnim206);
  } else if (target == base + CH::kBody207) {
    mode_stack_chain_request(c, site(5), self, CH::kAnim207);
  } else if (target == base + CH::kBody205) {
    mode_stack_chain_request(c, site(6), self, CH::kAnim205);
    // The side test reads the spawn count, so it depends on the spawn events handled so far. The
    // pause started next is the one the wait body ticks.
    mode_stack_side_test(c, self);
    mode_stack_start(self, M::kBurstTimer, CH::kPauseSeconds);
  } else if (target == base + CH::kBodyWait) {
    // The event is cleared even while the pause still runs, so the timer is ticked again only when
    // another event leads to this body. Above the count limit the pause is not consulted at all.
    st32(self + GameObject::kEventId, 0);
    if (lds32(self + M::kSpawnEvents) > CH::kCountLimit) {
      c.icall_this(site(7), guest_addr::GameObject_RequestAnimation, self, CH::kAnim208);
    } else {
      c.icall_this(site(8), guest_addr::CountdownTimer_TickRunning, self + M::kBurstTimer);
      if (c.al() == 0) c.icall_this(site(9), guest_addr::GameObject_RequestAnimation, self, CH::kAnim204);
    }
  } else if (target == base + CH::kBodyEnd) {
    // The mode ends by a tail jump: ECX must hold the object, and EAX is whatever AdvanceMode
    // answers. The event is left in place, and the turn below is not reached.
    st32(self + M::kFacingMode, 0);
    c.g_ecx = self;
    c.ijump(guest_addr::ModeStackObject_AdvanceMode);
    return;
  } else if (target != base + CH::kBodyDefault) {
    c.ijump(target);
    return;
  }
  // The spawn, request, wait and default bodies all meet here. EAX is written after the call
  // because the calls before it may have changed it.
  c.icall_this(site(10), guest_addr::ModeStackObject_TurnToTarget, self);
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// Bursts of three factory objects on a circle round the object through the character's place,
// one per wait or per burst event; the mode ends once the third burst's longer wait is over.
GUEST_FUNCTION(0xBB440, ModeStackObject_StepBurstSpawns) {
  uint32_t self = c.g_ecx;
  auto running = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::CountdownTimer_TickRunning, self + M::kBurstTimer);
    return c.al() != 0;
  };
  // The order of the test matters, because running() ticks the timer. Below the burst limit this
  // line leaves the timer alone, and the tick happens further down.
  if (lds32(self + M::kBurstCount) >= BU::kBursts && !running(site(1))) {
    c.g_ecx = self;
    c.ijump(guest_addr::ModeStackObject_AdvanceMode);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t o = scene + SceneObjectApi::kPosition;
  uint32_t event = ld32(self + GameObject::kEventId);
  // A burst event starts a burst without ticking the timer; otherwise the burst waits for the
  // timer to run out.
  if (event == BU::kEventBurst || !running(site(2))) {
    int32_t count = lds32(self + M::kBurstCount) + 1;
    st32(self + M::kBurstCount, static_cast<uint32_t>(count));
    st32(self + GameObject::kEventId, 0);
    // The count has already been raised, so bursts one and two get the short wait and the third,
    // with count 3, gets the long one.
    mode_stack_start(self, M::kBurstTimer, count < BU::kBursts ? BU::kShortWait : BU::kLongWait);
    // The title reads the character unchecked; without one the burst is placed on this object.
    uint32_t character = ld32(guest_data::ActiveCharacter);
    uint32_t ch = character != 0 ? ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition : o;
    GuestLocal q(c, Vec4::kSize);
    GuestLocal rot(c, Vec4::kSize);
    GuestLocal record(c, BU::kRecordWords * 4);
    GuestLocal matrix(c, Matrix4::kSize, 16);
    GuestLocal rel(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    // X, Z and W come from the character, but the height is this object's own plus an offset, so
    // the circle stays level whatever height the character is at.
    st32(q + Vec4::kX, ld32(ch + Vec4::kX));
    stf32(q + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(o + Vec4::kY), ldf32(guest_data::SpawnHeightOffset))));
    st32(q + Vec4::kZ, ld32(ch + Vec4::kZ));
    st32(q + Vec4::kW, ld32(ch + Vec4::kW));
    guest_fill32(rot.addr(), 0, 4);
    double angle = ldf64(guest_data::Double_317988);
    c.fpush(angle);
    x87_op_fcos(c);
    float cs = static_cast<float>(c.fpop());
    c.fpush(angle);
    x87_op_fsin(c);
    float sn = static_cast<float>(c.fpop());
    // A rotation about the Y axis: row and column 1 hold nothing but the 1 on the diagonal, so
    // turning a spot leaves its height alone.
    guest_fill32(matrix.addr(), 0, Matrix4::kSize / 4);
    stf32(matrix + Matrix4::element(0, 0), cs);
    stf32(matrix + Matrix4::element(0, 2), -sn);
    stf32(matrix + Matrix4::element(1, 1), 1.0f);
    stf32(matrix + Matrix4::element(2, 0), sn);
    stf32(matrix + Matrix4::element(2, 2), cs);
    stf32(matrix + Matrix4::element(3, 3), 1.0f);
    for (uint32_t k = 0; k < BU::kPerBurst; ++k) {
      c.icall_this(site(3), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // The lowest bit is dropped before the remainder is taken: a draw of 4 becomes 2, and 2 mod
      // 3 picks the third variant with its matching type.
      uint32_t r = (c.g_eax >> 1) % 3;
      const uint32_t words[BU::kRecordWords] = {ModeStackSetup::kPackageSetKey, BU::kVariants[r], ModeStackSetup::kPackageSetKey,
                                                BU::kTypes[r], BU::kRecordSound};
      for (uint32_t w = 0; w < BU::kRecordWords; ++w) st32(record + 4 * w, words[w]);
      bool skip = false;
      // Only the first spot lies at the character's own place, so it alone is left out when a busy
      // flag is set. The draw above and the turn below still happen, so the other two objects keep
      // their places on the circle.
      if (k == 0 && character != 0) {
        c.icall_this(site(4), guest_addr::Character_TestFlags, character, EncounterCharacter::kBusyFlags);
        skip = c.g_eax != 0;
      }
      if (!skip) {
        c.icall_this(site(5), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, BU::kBurstKey41, BU::kKey42,
                     q.addr(), rot.addr(), record.addr());
      }
      // The spot is moved relative to the object, turned and moved back. q is overwritten, so each
      // spot starts from the previous one and the angles add up: none, one and two turns.
      for (uint32_t i = 0; i < 4; ++i) stf32(rel + 4 * i, static_cast<float>(c.fprec_sub(ldf32(q + 4 * i), ldf32(o + 4 * i))));
      c.icall_std(site(6), guest_addr::Xgx_VectorTransform, out.addr(), rel.addr(), matrix.addr());
      for (uint32_t i = 0; i < 4; ++i) stf32(q + 4 * i, static_cast<float>(c.fprec_add(ldf32(out + 4 * i), ldf32(o + 4 * i))));
    }
  } else if (event == BU::kEventSingle) {
    GuestLocal node(c, BU::kQueryRecordSize);
    GuestLocal n(c, Vec4::kSize);
    // The object's own position is the fallback; it is replaced only if the query answers nonzero,
    // with the first four floats of its record.
    GuestVec4{n.addr()}.copy_from(GuestVec4{o});
    c.icall_this(site(7), guest_addr::SceneObject_QueryAttachments, scene, BU::kSinglePoint, node.addr(), 0u, 0u);
    if (c.g_eax != 0) GuestVec4{n.addr()}.copy_from(GuestVec4{node.addr()});
    c.icall_this(site(8), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, BU::kSingleKey41, BU::kKey42, n.addr(),
                 0u, 0u);
  } else if (event == ModeStackModes::kEventAnimationEnded) {
    st32(self + GameObject::kEventId, 0);
    c.icall_this(site(9), guest_addr::GameObject_RequestAnimation, self, ModeStackModes::kAnimChain);
  }
  mode_stack_turn_and_trigger(c, site(10), site(11), self);
  c.ret(0);
}

// One launch per burst event from the launch point along the line from the back point, until the
// mode timer runs out.
GUEST_FUNCTION(0xBB850, ModeStackObject_StepLaunchBetweenPoints) {
  uint32_t self = c.g_ecx;
  // The timer is ticked before the event is looked at, so an event that arrives on the step where
  // time runs out is not handled here.
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + M::kModeTimer);
  if (c.al() == 0) {
    c.g_ecx = self;
    c.ijump(guest_addr::ModeStackObject_AdvanceMode);
    return;
  }
  uint32_t event = ld32(self + GameObject::kEventId);
  if (event == ModeStackModes::kEventAnimationEnded) {
    st32(self + GameObject::kEventId, 0);
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, ModeStackModes::kAnimChain);
  } else if (event == BU::kEventBurst) {
    // Cleared before the points are queried, so a launch that fails for want of a point is dropped
    // and not tried again on the next step.
    st32(self + GameObject::kEventId, 0);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestLocal p1(c, BU::kQueryRecordSize);
    GuestLocal p2(c, BU::kQueryRecordSize);
    c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, BU::kLaunchPoint, p1.addr(), 0u, 0u);
    // Saved because the second query overwrites EAX; the launch needs both answers to be nonzero.
    uint32_t first = c.g_eax;
    c.icall_this(site(4), guest_addr::SceneObject_QueryAttachments, scene, BU::kBackPoint, p2.addr(), 0u, 0u);
    if (first != 0 && c.g_eax != 0) {
      c.icall_this(site(5), guest_addr::Random_Float, guest_data::GameRandomSeed);
      // The random value comes back on the x87 stack and must be popped, or the stack would stay
      // one deeper after each launch.
      float s = static_cast<float>(c.fprec_mul(c.fpop(), ldf32(guest_data::FloatTwoPi)));
      GuestLocal spread(c, Vec4::kSize);
      GuestLocal v(c, Vec4::kSize);
      stf32(spread + Vec4::kX, s);
      st32(spread + Vec4::kY, 0);
      stf32(spread + Vec4::kZ, s);
      st32(spread + Vec4::kW, 0);
      // The line between the points stays on the x87 stack through its normalising.
      double d[4];
      for (uint32_t k = 0; k < 4; ++k) d[k] = c.fprec_sub(ldf32(p1 + 4 * k), ldf32(p2 + 4 * k));
      // The squares are summed in the order Y, Z, W, X. The order affects rounding, so rearranging
      // the sum could change the last bit of the velocity.
      double q = c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(d[1], d[1]), c.fprec_mul(d[2], d[2])), c.fprec_mul(d[3], d[3])),
                             c.fprec_mul(d[0], d[0]));
      // A line no longer than the minimum skips the division and is scaled at its raw length. For
      // (3, 0, 4) q is 25 and the length 5, which gives (0.6, 0, 0.8) before scaling.
      if (q >= static_cast<double>(ldf32(guest_data::FloatZero))) {
        double len = c.fprec_sqrt(q);
        if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
          double k = c.fprec_div(ldf32(guest_data::FloatOne), len);
          for (double& x : d) x = c.fprec_mul(x, k);
        }
      }
      // The first rounding to float since the points were read; W is scaled along with the other
      // three.
      for (uint32_t k = 0; k < 4; ++k) stf32(v + 4 * k, static_cast<float>(c.fprec_mul(d[k], ldf32(guest_data::Float_2F61A0))));
      c.icall_std(site(6), guest_addr::ModeStackObject_LaunchObject, p1.addr(), spread.addr(),
                  v.addr());
    }
  }
  mode_stack_turn_and_trigger(c, site(7), site(8), self);
  c.ret(0);
}
