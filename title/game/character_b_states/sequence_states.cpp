// Character B's three sequence handlers whose current animation picks a body through the title's
// switch tables: the entry-object sequence of animations 0x090000A4 to 0x090000A6, the held launch
// of animation 0x09000006, and the rise of animation 0x0900003D from a stored height.
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace SqS = CharacterBSequence;

// These helpers load their pointers again on each use, so a scene object, model or animation
// changed by a guest call is seen by the next reader. None of them checks for zero.
uint32_t seq_scene(uint32_t self) { return ld32(self + CharacterObject::kSceneObject); }
uint32_t seq_motion(uint32_t self) { return ld32(seq_scene(self) + CharacterScene::kModel); }
uint32_t seq_anim(uint32_t self) { return ld32(seq_scene(self) + CharacterScene::kAnimationId); }
// A mask of several bits answers true as soon as one of them is set.
bool seq_event(uint32_t self, uint32_t bit) { return (ld32(self + CharacterObject::kEventFlags) & bit) != 0; }

// The set is applied before the clear, so a bit given in both masks ends up cleared. The other
// bits of the byte are kept.
void seq_motion_flags(uint32_t self, uint32_t set, uint32_t clear) {
  uint32_t at = seq_motion(self) + SqS::kMotionFlags;
  st8(at, (ld8(at) | set) & ~clear);
}

bool seq_ask(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self) {
  c.icall_this(ret_site, target, self);
  return c.al() != 0;
}

bool seq_ask1(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self, uint32_t arg) {
  c.icall_this(ret_site, target, self, arg);
  return c.al() != 0;
}

// The param reaches the new state as the last argument. It defaults to 0; the rise passes 1 on
// some of its exits.
void seq_state(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t state, uint32_t param = 0) {
  c.icall_this(ret_site, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

void seq_anim_request(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t anim) {
  c.icall_this(ret_site, guest_addr::Character_RequestAnimation, self, anim);
}

// The body an animation selects through a two-level table, as an offset from the routine's start;
// an animation outside the table's range gives `none`.
uint32_t seq_body(uint32_t entry, uint32_t anim, uint32_t first, uint32_t last, uint32_t index_table,
                  uint32_t jump_table, uint32_t none, uint32_t& target) {
  // The subtraction is unsigned, so an animation below the first wraps to a huge index (one below
  // gives 0xFFFFFFFF) and the single comparison rejects both ends. `last` is therefore the highest
  // index, not an animation id.
  uint32_t k = anim - first;
  if (k > last) {
    target = entry + none;
    return none;
  }
  // The byte table maps the index to a slot, and the slot picks a 32-bit guest address. Several
  // animations can share one body this way. The address goes out through `target` for the jump,
  // and the offset from the entry is what callers compare.
  target = ld32(jump_table + 4 * ld8(index_table + k));
  return target - entry;
}

// The smoothed stick value held to 0..0.75 on landing.
void seq_cap_stick(uint32_t self) {
  // The second test reads the field again after the first may have written it. Values inside the
  // range are not rewritten.
  if (ldf32(self + SqS::kSmoothedStick) > ldf32(guest_data::FloatThreeQuarters)) {
    stf32(self + SqS::kSmoothedStick, SqS::kLandingStickCap);
  }
  if (ldf32(self + SqS::kSmoothedStick) < ldf32(guest_data::FloatZero)) stf32(self + SqS::kSmoothedStick, 0.0f);
}

// The per-frame downward term of the held launch and the rise: -(+1732 x +1712) into accumulator A.
void seq_fall_term(GuestContext& c, uint32_t ret_site, uint32_t self) {
  // The product is rounded to float before it is negated. A scale of 2 and a stick value of 0.25
  // pass -0.5 as the third component.
  float p = static_cast<float>(c.fprec_mul(ldf32(self + SqS::kSpeedScale), ldf32(self + SqS::kSmoothedStick)));
  c.icall_this(ret_site, guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -p);
}

void seq_turn(GuestContext& c, uint32_t ret_site, uint32_t self) {
  c.icall_this(ret_site, guest_addr::CharacterB_StickMoveStep, self, 0.1f, 0.0628318563f, 0.2094395161f, 0u);
}

double seq_frame_time() { return ldf32(guest_data::BaseOverFrameRate); }

// ---- The entry-object sequence (animations 0x090000A4, 0x090000A5, 0x090000A6).

void entry_seq_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  seq_anim_request(c, site(2), self, SqS::kAnimA4);
  // The speed and the hold bit are written after the animation request, so they have the last word
  // on the motion record for this phase.
  stf32(seq_motion(self) + SqS::kMotionSpeed, 0.0f);
  seq_motion_flags(self, SqS::kHoldMotion, 0);
  // The frames only add bits to these words, so they must start at zero; a window or press left
  // from an earlier use would otherwise count at once. The rise handler keeps its own bits at the
  // same offsets.
  st32(self + SqS::kBits, 0);
  st32(self + SqS::kLatch, 0);
  st32(self + SqS::kWord1784, 0);
  stf32(self + SqS::kFactor, 0.0f);
  GuestVec4 p{self + SqS::kEdgePoint};
  // Only y is computed; x, z and w are passed on as raw words. With 2 in the constant, an edge
  // point at height 10 creates the object at 8.
  float y = static_cast<float>(c.fprec_sub(p.get(1), ldf32(guest_data::FloatTwo)));
  c.icall_cdecl(site(3), guest_addr::CreateTypedObject, SqS::kObjectKey, SqS::kEntryObject, ld32(p.at(0)), y,
                ld32(p.at(2)), ld32(p.at(3)), 0u, ld32(self + SqS::kTargetYaw), 0u, 0u, 0u, 1.0f);
  c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, 4u);
}

// Returns false when the frame has ended inside the body.
bool entry_seq_second_body(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (seq_event(self, SqS::kEventEnd)) seq_anim_request(c, site(10), self, SqS::kAnimA6);
  uint32_t bits = self + SqS::kBits;
  // The event is turned into a stored bit, so the window remains open on later frames when the
  // event flag is gone.
  if (seq_event(self, SqS::kEventWindow)) {
    st32(bits, ld32(bits) | SqS::kWindowOpen);
    c.icall_this(site(11), guest_addr::Character_ConsumeAction, self, 0u);
  }
  // The stored bit is tested first, so the press is no longer asked for once taken and the speed
  // is applied a single time.
  if ((ld32(bits) & SqS::kAction4Taken) == 0 && seq_ask(c, site(12), guest_addr::Character_WasAction4Pressed, self)) {
    st32(bits, ld32(bits) | SqS::kAction4Taken);
    c.icall_this(site(13), guest_addr::SqrtScaledSpeed, seq_motion(self), SqS::kAction4Speed);
  }
  // The handler sets this flag again at the start of every call, so it has to be cleared on each
  // frame after the press, not just once.
  if ((ld32(bits) & SqS::kAction4Taken) != 0) seq_motion_flags(self, 0, SqS::kKeepMotion);
  // A press of action 4 made before the window is remembered and leads to state 80 as soon as the
  // window opens. It also wins over action 0.
  if ((ld32(bits) & SqS::kWindowOpen) != 0) {
    if ((ld32(bits) & SqS::kAction4Taken) != 0) {
      seq_state(c, site(14), self, 80);
      return false;
    }
    if (seq_ask1(c, site(15), guest_addr::Character_WasActionPressed, self, 0u)) {
      // The height goes in before the action is taken, because rise_enter measures its climb from
      // this field. If the take is refused, the new height stays and the frame goes on.
      st32(self + SqS::kHeight, ld32(seq_scene(self) + CharacterScene::kPosition + Vec4::kY));
      if (seq_ask1(c, site(16), guest_addr::Character_TakeAction0ToState11, self, 0u)) return false;
    }
  }
  return true;
}

void entry_seq_frame(GuestContext& c, const GuestSite& site, uint32_t self, bool& jumped) {
  c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(6), guest_addr::Character_SetWord1720, self, 1.0f, 0u);
  // This pointer is loaded once and used for the rest of the frame, unlike the seq_scene calls
  // elsewhere.
  uint32_t scene = seq_scene(self);
  {
    GuestLocal step(c, Vec4::kSize, 4);
    GuestVec4 v{self + CharacterObject::kTargetPoint};
    GuestVec4 d{step.addr()};
    // The step is a fraction of the stored vector, which is then shrunk, so the movement fades
    // from frame to frame. The step must be worked out before the shrinking: with a tenth in the
    // constant, (10, 0, 0, 0) moves the scene object by 1 and only then decays. No frame time is
    // involved.
    double k = ldf32(guest_data::FloatTenth);
    for (uint32_t i = 0; i < 4; ++i) d.set(i, static_cast<float>(c.fprec_mul(v.get(i), k)));
    double decay = ldf32(guest_data::Float_30E270);
    for (uint32_t i = 0; i < 4; ++i) v.set(i, static_cast<float>(c.fprec_mul(v.get(i), decay)));
    c.icall_this(site(7), guest_addr::SceneObject_Translate, scene, step.addr());
  }
  c.icall_std(site(8), guest_addr::TurnAngleTowardsByMode, ldf32(scene + CharacterScene::kYaw),
              ldf32(self + SqS::kTargetYaw), SqS::kTurnRate, std::numbers::pi_v<float>, 0u);
  // The new angle comes back on the x87 stack, and the pop also balances it. The yaw is written
  // directly into the scene object, so the transform's valid byte is cleared along with it.
  stf32(scene + CharacterScene::kYaw, static_cast<float>(c.fpop()));
  st8(scene + CharacterScene::kTransformValid, 0);
  // `finished` lasts for this frame only, while the latch set by the input event stays set until
  // the state is entered again.
  bool finished = false;
  if (seq_event(self, SqS::kEventFinish)) finished = true;
  if (seq_event(self, SqS::kEventInput)) st32(self + SqS::kLatch, 1);

  uint32_t target = 0;
  uint32_t body = seq_body(site.entry, seq_anim(self), SqS::kSeqFirstAnim, SqS::kSeqLastIndex,
                           guest_data::CharacterB_StateHandler10B2D0_CaseIndex,
                           guest_data::CharacterB_StateHandler10B2D0_JumpTable, SqS::kSeqBodyNone, target);
  if (body == SqS::kSeqBodyA5) {
    if (seq_event(self, SqS::kEventEnd)) seq_anim_request(c, site(9), self, SqS::kAnimA5);
  } else if (body == SqS::kSeqBodyA6) {
    if (!entry_seq_second_body(c, site, self)) return;
  } else if (body == SqS::kSeqBodyEnd) {
    if (seq_event(self, SqS::kEventEnd)) finished = true;
  } else if (body != SqS::kSeqBodyNone) {
    // ecx doesn't survive the guest calls above, so it is loaded with the object again before
    // control passes to a body not handled here. `jumped` tells the handler that the target does
    // the return.
    c.g_ecx = self;
    c.ijump(target, 8);
    jumped = true;
    return;
  }

  if (seq_ask(c, site(17), guest_addr::Character_ReturnToDefaultState, self)) return;
  bool ending = finished;
  // The actions are open only after the input event. The first one that answers decides the state,
  // in the order 8, 78, 81, 32; a stick sample alone just ends the sequence.
  if (ld32(self + SqS::kLatch) != 0) {
    if (seq_ask1(c, site(18), guest_addr::Character_WasActionPressed, self, 0u)) {
      c.icall_this(site(19), guest_addr::Character_ConsumeAction, self, 0u);
      seq_state(c, site(20), self, 8);
      return;
    }
    c.icall_this(site(21), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
    if (c.al() != 0) {
      seq_state(c, site(22), self, 78);
      return;
    }
    if (seq_ask(c, site(23), guest_addr::Character_WasAction1Pressed, self)) {
      seq_state(c, site(24), self, 81);
      return;
    }
    if (seq_ask1(c, site(25), guest_addr::Character_TestPoint10000010, self, 1u)) {
      seq_state(c, site(26), self, 32);
      return;
    }
    if (seq_ask(c, site(27), guest_addr::Character_TakeDelayedStickSample, self)) ending = true;
  }
  // While the sequence goes on, the hold bit is set again on each frame. The linked object is
  // optional, and zero skips the virtual call.
  if (!ending) {
    seq_motion_flags(self, SqS::kHoldMotion, 0);
    uint32_t linked = ld32(scene + SqS::kLinkedObject);
    if (linked != 0) c.vcall(site(28), linked, SqS::kLinkedSlot);
    return;
  }
  if (seq_ask(c, site(29), guest_addr::Character_TakeDelayedStickSample, self)) {
    float m = ldf32(self + CharacterObject::kDelayedStickMagnitude);
    // The delayed magnitude is held to the half limit before it seeds the smoothed value: 0.3
    // stays 0.3, while 0.8 becomes the constant. It is written before state 16 is set.
    stf32(self + SqS::kSmoothedStick, m < ldf32(guest_data::FloatHalf) ? m : SqS::kStickHalf);
    seq_state(c, site(30), self, 16);
    return;
  }
  // Without a stick sample the sequence ends in state 1, and the old smoothed value is brought
  // into 0 to half after the state call.
  seq_state(c, site(31), self, 1);
  if (ldf32(self + SqS::kSmoothedStick) > ldf32(guest_data::FloatHalf)) stf32(self + SqS::kSmoothedStick, SqS::kStickHalf);
  if (ldf32(self + SqS::kSmoothedStick) < ldf32(guest_data::FloatZero)) stf32(self + SqS::kSmoothedStick, 0.0f);
}

// ---- The held launch (animations 0x09000006, 0x09000033, 0x09000032, 0x09000034).

// The factor held to 0..2.0, the speed from it, and the launch animation.
void hold_launch(GuestContext& c, uint32_t speed_site, uint32_t anim_site, uint32_t self) {
  // The held factor is written back, so the field and the speed agree. The speed is the factor
  // plus a fixed base, which means that a factor of 0 still launches.
  if (ldf32(self + SqS::kFactor) > ldf32(guest_data::FloatTwo)) stf32(self + SqS::kFactor, SqS::kFactorCap);
  if (ldf32(self + SqS::kFactor) < ldf32(guest_data::FloatZero)) stf32(self + SqS::kFactor, 0.0f);
  float speed = static_cast<float>(c.fprec_add(ldf32(self + SqS::kFactor), ldf32(guest_data::Float_31C9EC)));
  c.icall_this(speed_site, guest_addr::SqrtScaledSpeed, seq_motion(self), speed);
  seq_anim_request(c, anim_site, self, SqS::kAnimLaunch);
}

void hold_object(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = seq_scene(self);
  // The second question is asked only when the first answers false. Either one selects the object
  // that also receives the four words of the scene object's rotation; the plain object gets zeros
  // in their place.
  bool shaped = seq_ask1(c, site(10), guest_addr::Character_TestModelFlags1Not8, self, 0u) ||
                seq_ask(c, site(11), guest_addr::IsSceneState3Sub1, self);
  GuestVec4 pos{scene + CharacterScene::kPosition};
  if (shaped) {
    GuestVec4 vec{scene + CharacterScene::kRotation};
    c.icall_cdecl(site(12), guest_addr::CreateTypedObject, SqS::kObjectKey, SqS::kObjectShaped, ld32(pos.at(0)),
                  ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), ld32(vec.at(0)), ld32(vec.at(1)), ld32(vec.at(2)),
                  ld32(vec.at(3)), 0u, 1.0f);
  } else {
    c.icall_cdecl(site(13), guest_addr::CreateTypedObject, SqS::kObjectKey, SqS::kObjectPlain, ld32(pos.at(0)),
                  ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
  }
}

// Lands in state 10 with the stick value held and the landing words cleared.
void hold_land(GuestContext& c, uint32_t ret_site, uint32_t self, bool all_four) {
  // The state is set first, so the stick limit and the cleared words apply to whatever the state
  // change left there. A landing from the top clears three words and a landing from the fall
  // clears four.
  seq_state(c, ret_site, self, 10);
  seq_cap_stick(self);
  if (all_four) {
    guest_fill32(self + SqS::kLanding, 0, 4);
  } else {
    guest_fill32(self + SqS::kLandingTail, 0, 3);
  }
}

void hold_frame(GuestContext& c, const GuestSite& site, uint32_t self, bool& jumped) {
  // Turning and the movement term come before any state decision, so they also apply on the frame
  // that leaves the state.
  seq_turn(c, site(4), self);
  c.icall_this(site(5), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  seq_fall_term(c, site(6), self);
  if (seq_ask(c, site(7), guest_addr::Character_ReturnToDefaultState, self) ||
      seq_ask(c, site(8), guest_addr::Character_ApplyQueuedBehaviourState, self)) {
    return;
  }
  uint32_t event = ld32(self + CharacterObject::kLastEventId);
  // After the launch event the frame goes on, and the body is picked from the animation id the
  // scene object holds after the request. The timer gives the launch body a window in which a held
  // action 0 leads to state 8.
  if (event == SqS::kEventLaunch) {
    hold_launch(c, site(40), site(41), self);
    stf32(self + SqS::kTimer1772, SqS::kWindow);
  } else if (event == SqS::kEventLeave) {
    seq_state(c, site(9), self, 104);
    return;
  }
  uint32_t target = 0;
  uint32_t body = seq_body(site.entry, seq_anim(self), SqS::kHoldFirstAnim, SqS::kHoldLastIndex,
                           guest_data::CharacterB_StateHandler10C450_CaseIndex,
                           guest_data::CharacterB_StateHandler10C450_JumpTable, SqS::kHoldBodyNone, target);
  if (body == SqS::kHoldBodyHold) {
    if (seq_ask1(c, site(14), guest_addr::Character_TestMotionCondition, self, 0u)) hold_object(c, site, self);
    // While action 0 is held and action 4 is not pressed, the factor grows by a fixed amount per
    // frame, with the motion speed kept at 0. Letting go, or pressing action 4, falls through to
    // the launch below.
    if (seq_ask1(c, site(15), guest_addr::Character_IsActionHeld, self, 0u) &&
        !seq_ask(c, site(16), guest_addr::Character_WasAction4Pressed, self)) {
      stf32(self + SqS::kFactor,
            static_cast<float>(c.fprec_add(ldf32(self + SqS::kFactor), ldf32(guest_data::Float_2F61A0))));
      seq_motion_flags(self, SqS::kKeepMotion, 0);
      stf32(seq_motion(self) + SqS::kMotionSpeed, 0.0f);
      return;
    }
    hold_launch(c, site(17), site(18), self);
    // The timer is zeroed on this path, so the launch body skips its held test. Only the launch
    // event opens that window.
    stf32(self + SqS::kTimer1772, 0.0f);
  } else if (body == SqS::kHoldBodyLaunch) {
    if (seq_ask1(c, site(19), guest_addr::Character_TakeAction0ToState11, self, 0u)) return;
    uint32_t window = self + SqS::kTimer1772;
    // The window runs down by the frame time. Letting go of the action once sets it to 0, so
    // holding it again later in the same launch doesn't count.
    if (ldf32(window) > ldf32(guest_data::FloatZero)) {
      stf32(window, static_cast<float>(c.fprec_sub(ldf32(window), seq_frame_time())));
      if (seq_ask1(c, site(20), guest_addr::Character_IsActionHeld, self, 0u)) {
        seq_state(c, site(21), self, 8);
        seq_motion_flags(self, SqS::kKeepMotion, 0);
      } else {
        stf32(window, 0.0f);
      }
    }
    // Slowing below the limit and reaching the animation's end both lead to the top animation; if
    // both hold on one frame, it is requested twice.
    if (ldf32(seq_motion(self) + SqS::kMotionSpeed) < ldf32(guest_data::FloatThree)) {
      seq_anim_request(c, site(22), self, SqS::kAnimTop);
    }
    if (seq_event(self, SqS::kEventEnd)) seq_anim_request(c, site(23), self, SqS::kAnimTop);
    // Only one of these outcomes is taken per frame: action 4 first, then action 1, and the push
    // probe last.
    if (seq_ask(c, site(24), guest_addr::Character_WasAction4Pressed, self)) {
      seq_state(c, site(25), self, 80);
    } else if (seq_ask(c, site(26), guest_addr::Character_TakeAction1Press, self)) {
      seq_state(c, site(27), self, 83);
    } else {
      seq_ask(c, site(28), guest_addr::CharacterB_CheckPushProbeToState87, self);
    }
  } else if (body == SqS::kHoldBodyTop) {
    // The order decides what wins at the top: action 0, then the ledge, the landing and action 4.
    // The end event is looked at only if none of them has left the body.
    if (seq_ask1(c, site(29), guest_addr::Character_TakeAction0ToState11, self, 0u)) return;
    if (seq_ask(c, site(30), guest_addr::CharacterB_ProbeLedgeAhead, self)) {
      seq_state(c, site(31), self, 12);
      return;
    }
    if (seq_ask1(c, site(32), guest_addr::Character_TestMotionCondition, self, 0u)) {
      hold_land(c, site(33), self, false);
      stf32(seq_motion(self) + SqS::kMotionSpeed, 0.0f);
      return;
    }
    if (seq_ask(c, site(34), guest_addr::Character_WasAction4Pressed, self)) {
      seq_state(c, site(35), self, 80);
      return;
    }
    if (seq_event(self, SqS::kEventEnd)) {
      seq_anim_request(c, site(36), self, SqS::kAnimFall);
      // The countdown starts together with the fall animation; the fall body uses it up before it
      // goes to state 5.
      stf32(self + SqS::kTimer1752, SqS::kCountdown);
    }
    if (seq_ask(c, site(37), guest_addr::Character_TakeAction1Press, self)) {
      seq_state(c, site(38), self, 83);
    } else {
      seq_ask(c, site(39), guest_addr::CharacterB_CheckPushProbeToState87, self);
    }
  } else if (body == SqS::kHoldBodyFall) {
    if (seq_ask1(c, site(42), guest_addr::Character_TestMotionCondition, self, 0u)) {
      hold_land(c, site(43), self, true);
      c.icall_this(site(44), guest_addr::Character_ConsumeAction, self, 0u);
      return;
    }
    // The stored height follows the fall at a fixed distance below the character and must be
    // written before action 0 is tried. With 2 in the constant, a rise entered at the same y finds
    // a climb of 2 already made.
    stf32(self + SqS::kHeight, static_cast<float>(c.fprec_sub(ldf32(seq_scene(self) + CharacterScene::kPosition +
                                                                     Vec4::kY),
                                                               ldf32(guest_data::FloatTwo))));
    if (seq_ask1(c, site(45), guest_addr::Character_TakeAction0ToState11, self, 0u)) return;
    if (seq_ask(c, site(46), guest_addr::CharacterB_ProbeLedgeAhead, self)) {
      seq_state(c, site(47), self, 12);
      return;
    }
    if (seq_ask(c, site(48), guest_addr::Character_TakeAction1Press, self)) {
      seq_state(c, site(49), self, 83);
      return;
    }
    if (seq_ask(c, site(50), guest_addr::CharacterB_CheckPushProbeToState87, self)) return;
    uint32_t timer = self + SqS::kTimer1752;
    // The timer may pass below zero on its last step, and the frame still returns. With 0.01 left
    // and a frame time of 0.03 it becomes -0.02, and state 5 follows on the next frame that gets
    // this far.
    if (ldf32(timer) > ldf32(guest_data::FloatZero)) {
      stf32(timer, static_cast<float>(c.fprec_sub(ldf32(timer), seq_frame_time())));
      return;
    }
    seq_state(c, site(51), self, 5);
  } else if (body != SqS::kHoldBodyNone) {
    c.g_ecx = self;
    c.ijump(target, 8);
    jumped = true;
  }
}

// ---- The rise (animation 0x0900003D and the animations after it).

void rise_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t param) {
  seq_motion_flags(self, SqS::kKeepMotion, 0);
  // The speed is zeroed here and replaced further down by the one derived from the height, once
  // the animation has been requested.
  stf32(seq_motion(self) + SqS::kMotionSpeed, 0.0f);
  st32(self + SqS::kFactor, 0x80000000u);   // -0.0
  st32(self + SqS::kBits, param);
  st32(self + SqS::kLatch, 0);
  st32(self + SqS::kWord1784, 0);
  // State 11 stands here until the latch body finds a ledge and replaces it with 12, which is how
  // the later tests know about the ledge.
  st32(self + CharacterObject::kQueuedState, 11);
  seq_anim_request(c, site(1), self, SqS::kAnimRise);
  // The speed comes from the height still missing. At y 12 with a stored height of 10 the climb is
  // 2, so the argument is the constant less 2. Once the climb reaches the constant, the argument
  // is held at 0 and does not go negative.
  double climbed = c.fprec_sub(ldf32(seq_scene(self) + CharacterScene::kPosition + Vec4::kY),
                               ldf32(self + SqS::kHeight));
  double h = c.fprec_sub(ldf32(guest_data::Float_2F7754), climbed);
  float d = static_cast<double>(ldf32(guest_data::FloatZero)) < h ? static_cast<float>(h) : 0.0f;
  c.icall_this(site(2), guest_addr::SqrtScaledSpeed, seq_motion(self), d);
  c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, 4u);
  c.icall_this(site(4), guest_addr::SetProgressFlag, guest_data::ProgressFlags, SqS::kRiseFlag);
}

// The vector from the active character to the hang point, then state 12 with param 1.
void rise_landing(GuestContext& c, uint32_t ret_site, uint32_t self) {
  // The origin is the position of the active character's scene object, read through a global, not
  // through `self`. A hang point at (5, 3, 0) and an origin at (4, 1, 0) give (1, 2, 0).
  GuestVec4 o{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  GuestVec4 p{self + SqS::kHangPoint};
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec_sub(p.get(i), o.get(i)));
  // The four differences are complete before the first is stored, and the offset is in place
  // before state 12 is set.
  GuestVec4 out{self + SqS::kHangOffset};
  for (uint32_t i = 0; i < 4; ++i) out.set(i, d[i]);
  seq_state(c, ret_site, self, 12, 1);
}

void rise_land(GuestContext& c, uint32_t ret_site, uint32_t self) {
  // This landing passes param 1 and leaves the landing words alone, unlike hold_land.
  seq_state(c, ret_site, self, 10, 1);
  seq_cap_stick(self);
}

void rise_frame(GuestContext& c, const GuestSite& site, uint32_t self, bool& jumped) {
  seq_turn(c, site(5), self);
  c.icall_this(site(6), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  seq_fall_term(c, site(7), self);
  if (seq_ask(c, site(8), guest_addr::Character_ReturnToDefaultState, self)) return;
  if (seq_ask(c, site(9), guest_addr::Character_ApplyQueuedBehaviourState, self)) return;
  uint32_t target = 0;
  uint32_t body = seq_body(site.entry, seq_anim(self), SqS::kRiseFirstAnim, SqS::kRiseLastIndex,
                           guest_data::CharacterB_StateHandler10CA30_CaseIndex,
                           guest_data::CharacterB_StateHandler10CA30_JumpTable, SqS::kRiseBodyNone, target);
  // This is the address of the latch word, not its value, so each test below loads the current
  // bits.
  uint32_t latch = self + SqS::kLatch;
  if (body == SqS::kRiseBodyLatch) {
    // Events and presses are collected over several frames, in whatever order they come. A press
    // before its window is therefore kept until the window opens.
    if (seq_event(self, SqS::kEventWindow)) st32(latch, ld32(latch) | SqS::kLatchWindow);
    if (seq_event(self, SqS::kEventInput)) st32(latch, ld32(latch) | SqS::kLatchInput);
    if (seq_ask(c, site(10), guest_addr::Character_WasAction4Pressed, self)) {
      st32(latch, ld32(latch) | SqS::kLatchAction4);
    }
    if (seq_ask(c, site(11), guest_addr::Character_TakeAction1Press, self)) {
      st32(latch, ld32(latch) | SqS::kLatchAction1);
    }
    // Both bits are required: action 4 pressed without the window, or the window without the
    // press, changes nothing.
    if ((ld32(latch) & (SqS::kLatchWindow | SqS::kLatchAction4)) == (SqS::kLatchWindow | SqS::kLatchAction4)) {
      seq_state(c, site(12), self, 80);
      return;
    }
    // The ledge is probed only once the motion speed has dropped below the limit. A hit freezes
    // the motion at speed 0 and marks the ledge through the queued state, without leaving the body
    // yet.
    if (ldf32(seq_motion(self) + SqS::kMotionSpeed) < ldf32(guest_data::FloatOne) &&
        seq_ask(c, site(13), guest_addr::CharacterB_ProbeLedgeAhead, self)) {
      seq_motion_flags(self, SqS::kKeepMotion, 0);
      stf32(seq_motion(self) + SqS::kMotionSpeed, 0.0f);
      guest_fill32(self + SqS::kCleared, 0, SqS::kClearedWords);
      st32(self + CharacterObject::kQueuedState, 12);
    }
    bool ledge = ld32(self + CharacterObject::kQueuedState) == 12;
    // Nothing here happens before the input event has been seen. After it, action 1 goes ahead of
    // a found ledge, and the push probe is asked only when there is no ledge.
    if ((ld32(latch) & SqS::kLatchInput) != 0) {
      if ((ld32(latch) & SqS::kLatchAction1) != 0) {
        seq_state(c, site(14), self, 89);
        return;
      }
      if (ledge) {
        rise_landing(c, site(15), self);
        return;
      }
      if (seq_ask(c, site(16), guest_addr::CharacterB_CheckPushProbeToState87, self)) return;
    }
    if (seq_event(self, SqS::kEventEnd)) {
      // A ledge found earlier is also used at the end of the animation, even if the input event
      // did not come. Otherwise the next animation starts along with the countdown for the fall
      // body.
      if (ld32(self + CharacterObject::kQueuedState) == 12) {
        rise_landing(c, site(17), self);
        return;
      }
      seq_anim_request(c, site(18), self, SqS::kAnimA0);
      stf32(self + SqS::kTimer1752, SqS::kCountdown);
    }
  } else if (body == SqS::kRiseBodyRise) {
    if (seq_ask1(c, site(19), guest_addr::Character_TestMotionCondition, self, 0u)) {
      rise_land(c, site(20), self);
      return;
    }
    if (seq_ask(c, site(21), guest_addr::Character_WasAction4Pressed, self)) {
      seq_state(c, site(22), self, 80);
      return;
    }
    if (seq_event(self, SqS::kEventEnd)) seq_anim_request(c, site(23), self, SqS::kAnimA0);
    if (seq_ask(c, site(24), guest_addr::CharacterB_ProbeLedgeAhead, self)) {
      // This exit passes param 1 as rise_landing does, but doesn't write the hang offset. The fall
      // body's ledge exit passes 0.
      seq_state(c, site(25), self, 12, 1);
      return;
    }
    if (seq_ask(c, site(26), guest_addr::Character_TakeAction1Press, self)) {
      seq_state(c, site(27), self, 83);
      return;
    }
    seq_ask(c, site(28), guest_addr::CharacterB_CheckPushProbeToState87, self);
  } else if (body == SqS::kRiseBodyFall) {
    if (seq_ask1(c, site(29), guest_addr::Character_TestMotionCondition, self, 0u)) {
      rise_land(c, site(30), self);
      return;
    }
    if (seq_ask(c, site(31), guest_addr::Character_WasAction4Pressed, self)) {
      seq_state(c, site(32), self, 80);
      return;
    }
    if (seq_ask(c, site(33), guest_addr::CharacterB_ProbeLedgeAhead, self)) {
      seq_state(c, site(34), self, 12);
      return;
    }
    if (seq_ask(c, site(35), guest_addr::Character_TakeAction1Press, self)) {
      seq_state(c, site(36), self, 83);
      return;
    }
    // The answer matters here, unlike in the rise body: a true result must end the frame, or the
    // timer below could set state 5 over it.
    if (seq_ask(c, site(37), guest_addr::CharacterB_CheckPushProbeToState87, self)) return;
    uint32_t timer = self + SqS::kTimer1752;
    if (ldf32(timer) > ldf32(guest_data::FloatZero)) {
      stf32(timer, static_cast<float>(c.fprec_sub(ldf32(timer), seq_frame_time())));
      return;
    }
    seq_state(c, site(38), self, 5);
  } else if (body != SqS::kRiseBodyNone) {
    c.g_ecx = self;
    c.ijump(target, 8);
    jumped = true;
  }
}

}  // namespace

// thiscall (phase, param), 8 bytes released; param is not used. The sequence of animations
// 0x090000A4, 0x090000A5 and 0x090000A6 with the object created at the edge point on entry.
GUEST_FUNCTION(0x10B2D0, CharacterB_StateHandler10B2D0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // The flag and the cleared words are renewed on every call, whatever the phase;
  // entry_seq_second_body may clear the flag again later in the same frame.
  seq_motion_flags(self, SqS::kKeepMotion, 0);
  guest_fill32(self + SqS::kCleared, 0, SqS::kClearedWords);
  bool jumped = false;
  if (phase == 1) {
    entry_seq_enter(c, site, self);
  } else if (phase == 2) {
    // Leaving passes 0 where the enter and frame phases pass 1, which takes back the model flag
    // they set.
    c.icall_this(site(32), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (phase == 0) {
    entry_seq_frame(c, site, self, jumped);
  }
  // After a jump the target releases the 8 argument bytes itself; returning here as well would
  // unbalance the guest stack.
  if (!jumped) c.ret(8);
}

// thiscall (phase, param), 8 bytes released; param is not used. The held launch: the factor grows
// while action 0 stays held, the launch sets the speed from it, and the animations after it carry
// the rise, the top and the fall.
GUEST_FUNCTION(0x10C450, CharacterB_StateHandler10C450) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) | SqS::kControlBit);
  bool jumped = false;
  if (phase == 1) {
    // If this test answers true, the state is handed to 105 at once, and the factor and the height
    // keep their old values.
    if (seq_ask1(c, site(1), guest_addr::Character_TestModelFlags1Not8, self, 0u)) {
      seq_state(c, site(2), self, 105);
    } else {
      seq_anim_request(c, site(3), self, SqS::kAnimHold);
      stf32(self + SqS::kFactor, 0.0f);
      st32(self + SqS::kHeight, ld32(seq_scene(self) + CharacterScene::kPosition + Vec4::kY));
    }
  } else if (phase == 0) {
    hold_frame(c, site, self, jumped);
  }
  if (!jumped) c.ret(8);
}

// thiscall (phase, param), 8 bytes released. The rise from the stored height: the speed from the
// height still to climb, then the animations' events and the actions choose the next state.
GUEST_FUNCTION(0x10CA30, CharacterB_StateHandler10CA30) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // The vector (0, 1, 0, 0) is written on every call, before the phase is looked at.
  GuestVec4 up{self + SqS::kUp};
  up.set(0, 0.0f);
  up.set(1, 1.0f);
  up.set(2, 0.0f);
  up.set(3, 0.0f);
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) | SqS::kControlBit);
  bool jumped = false;
  if (phase == 1) {
    // The param is read in the enter phase only, where rise_enter stores it in the bits word.
    rise_enter(c, site, self, c.arg(1));
  } else if (phase == 0) {
    rise_frame(c, site, self, jumped);
  }
  if (!jumped) c.ret(8);
}
