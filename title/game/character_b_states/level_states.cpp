// Character B's handlers around the reference level: the three that end in states 92 and 94, the
// steered handler whose animation rate follows the height below the level, and the two-stage
// action handler with its object query and rumble.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

namespace LvS = CharacterBLevelStates;
namespace LvL = CharacterBLevel;

// Follows two pointers, character to scene object to model record, without a null check, so
// callers need a character whose scene object has a model.
uint32_t lv_motion_record(uint32_t self) {
  return ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel);
}

// Looks at AL alone. A guest predicate may leave other bits in the rest of EAX, as
// Character_TestModelByte348Bit2 does with its pointer bytes, so testing the whole register would
// give false positives.
bool lv_ask(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self) {
  c.icall_this(ret_site, target, self);
  return c.al() != 0;
}

bool lv_ask1(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self, uint32_t arg) {
  c.icall_this(ret_site, target, self, arg);
  return c.al() != 0;
}

// The word between state and param is zero for all callers here. The param stays zero too, except
// for the request for state 92 at the end of the steered handler.
void lv_set_state(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t state, uint32_t param = 0) {
  c.icall_this(ret_site, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

// The comparison is strict, so a magnitude equal to the threshold, or a NaN, counts as a stick at
// rest.
bool lv_stick_pushed(uint32_t self) {
  return ldf32(self + CharacterObject::kDelayedStickMagnitude) > ldf32(guest_data::FloatTenth);
}

bool lv_event(uint32_t self, uint32_t bit) { return (ld32(self + CharacterObject::kEventFlags) & bit) != 0; }

// The vertical-speed floor: below the title's limit the speed becomes -0.1 (a NaN stays).
void lv_speed_floor(uint32_t self) {
  uint32_t m = lv_motion_record(self);
  if (ldf32(m + LvL::kMotionSpeed) < ldf32(guest_data::Float_318B88)) stf32(m + LvL::kMotionSpeed, LvL::kSpeedFloor);
}

// The usual guards: a return to the default state, the queued state, the state-5 trigger.
bool lv_guards(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self) {
  // The order matters because the first guard that answers true skips the rest. The guards use
  // three consecutive call sites from first, and a true result means the caller must leave the
  // frame's work undone and return.
  if (lv_ask(c, site(first), guest_addr::Character_ReturnToDefaultState, self)) return true;
  if (lv_ask(c, site(first + 1), guest_addr::Character_ApplyQueuedBehaviourState, self)) return true;
  return lv_ask1(c, site(first + 2), guest_addr::Character_CheckState5Trigger, self, 10u);
}

// Looks the marker up by serial instead of keeping a pointer, so a marker that has already gone is
// simply skipped. The stored serial is left as it was.
void lv_marker_cleanup(GuestContext& c, uint32_t find_site, uint32_t destroy_site, uint32_t self) {
  c.icall_this(find_site, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + LvL::kMarkerSerial), 0u);
  uint32_t marker = c.g_eax;
  if (marker != 0) c.icall_this(destroy_site, guest_addr::RegisteredObject_RequestDestroy, marker);
}

// The rate of the scene object's first attachment, the animated model. Without an attachment the
// guest would write through a null item; the call is skipped instead.
void lv_set_rate(GuestContext& c, uint32_t ret_site, uint32_t self, float rate) {
  uint32_t head = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kAttachHead);
  if (head == 0) return;
  // The list head points at the link embedded in the attached item, so the link's offset is
  // subtracted to get the item itself.
  c.icall_this(ret_site, guest_addr::RateNode_SetRate, head - CharacterScene::kAttachNode, rate);
}

// The actions of the level states: 0 -> 95, 4 or 8 -> 97, 1 -> 96, 3 -> 98, the point -> 99.
bool lv_actions(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self) {
  // Tests in fixed priority, and the first match requests its state and ends the search, so two
  // actions in one frame lead to one state. It takes ten consecutive call sites from first: a
  // start at 14 uses 14 to 23, and the caller's next free site is 24.
  if (lv_ask1(c, site(first), guest_addr::Character_WasActionPressed, self, 0u)) {
    lv_set_state(c, site(first + 1), self, 95);
    return true;
  }
  // This test takes two arguments, so it is called directly instead of through lv_ask1.
  c.icall_this(site(first + 2), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
  if (c.al() != 0) {
    lv_set_state(c, site(first + 3), self, 97);
    return true;
  }
  if (lv_ask(c, site(first + 4), guest_addr::Character_WasAction1Pressed, self)) {
    lv_set_state(c, site(first + 5), self, 96);
    return true;
  }
  if (lv_ask(c, site(first + 6), guest_addr::Character_WasAction3Pressed, self)) {
    lv_set_state(c, site(first + 7), self, 98);
    return true;
  }
  if (lv_ask1(c, site(first + 8), guest_addr::Character_TestPoint10000010, self, 1u)) {
    lv_set_state(c, site(first + 9), self, 99);
    return true;
  }
  return false;
}

// Shared by the handlers that finish on the end event, so they agree on 94 for a pushed stick and
// 92 for one at rest.
uint32_t lv_end_state(uint32_t self) { return lv_stick_pushed(self) ? 94u : 92u; }

// The second stage of the two-stage handler: its animation, the latch cleared, the speed seeded
// from the damped +2092 over the frame time.
void two_stage_second(GuestContext& c, uint32_t ret_site, uint32_t self) {
  // Both callers reach this after the frame's damping loop. The stored speed gets its first decay
  // when the second animation is seen running, not here.
  c.icall_this(ret_site, guest_addr::Character_RequestAnimation, self, LvS::kAnimB4);
  st32(self + LvS::kStageLatch, 0);
  stf32(self + LvS::kSpeed,
        static_cast<float>(c.fprec_div(ldf32(self + LvS::kSeed), ldf32(guest_data::BaseOverFrameRate))));
}

}  // namespace

// thiscall (phase, param), 8 bytes released: animation 0x09000158, the level marker, and the stick
// or the end event leading to 94 or 92.
GUEST_FUNCTION(0x10E680, CharacterB_StateHandler10E680) {
  // ECX also carries the object for the guest calls below, so self and phase are taken before the
  // first of them.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, LvS::kAnim158);
  } else if (phase == 2) {
    lv_marker_cleanup(c, site(2), site(3), self);
  } else if (phase == 0) {
    if (lv_guards(c, site, 4, self)) {
      // Both argument words are released on this path too; an exit without it would leave the
      // guest stack 8 bytes off.
      c.ret(8);
      return;
    }
    c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(8), guest_addr::CharacterB_SyncLevelMarker, self, 1u);
    lv_speed_floor(self);
    // The two tests are independent. If the end event arrives while the stick is pushed, state 94
    // is requested here and the next test then makes its own request from the stick's current
    // reading.
    if (lv_stick_pushed(self)) lv_set_state(c, site(9), self, 94);
    if (lv_event(self, LvS::kEventEnd)) lv_set_state(c, site(10), self, lv_end_state(self));
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released: animation 0x090000D2 (param set) or 0x0900015A, the
// level marker, and the actions that lead to states 95 to 99.
GUEST_FUNCTION(0x10E790, CharacterB_StateHandler10E790) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    // The param picks the starting animation: nonzero plays 0x090000D2 first, which phase 0 later
    // replaces with 0x0900015A; zero starts with 0x0900015A directly.
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self,
                 c.arg(1) != 0 ? LvS::kAnimD2 : LvS::kAnim15A);
  } else if (phase == 2) {
    lv_marker_cleanup(c, site(2), site(3), self);
  } else if (phase == 0) {
    if (lv_guards(c, site, 4, self)) {
      c.ret(8);
      return;
    }
    c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(8), guest_addr::CharacterB_SyncLevelMarker, self, 1u);
    lv_speed_floor(self);
    // There is no return after this request, so the level test and the actions below can still ask
    // for another state in the same frame.
    if (lv_stick_pushed(self)) lv_set_state(c, site(9), self, 94);
    uint32_t scene = ld32(self + CharacterObject::kSceneObject);
    // The end event counts only while 0x090000D2 is the current animation. The end of 0x0900015A
    // is ignored, and the handler stays in it until some input or guard changes the state.
    if (ld32(scene + CharacterScene::kAnimationId) == LvS::kAnimD2 && lv_event(self, LvS::kEventEnd)) {
      c.icall_this(site(10), guest_addr::Character_RequestAnimation, self, LvS::kAnim15A);
    }
    // Applied again after the state and animation requests, so whatever speed they leave is held
    // to the floor as well.
    lv_speed_floor(self);
    // Once the level no longer applies, state 16 takes precedence and the actions are not tested
    // at all.
    if ((ld8(lv_motion_record(self) + LvL::kMotionLevelFlags) & LvL::kLevelApplies) == 0) {
      lv_set_state(c, site(11), self, 16);
    } else {
      lv_actions(c, site, 12, self);
    }
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released: animation 0x09000157; the second event word's bit 2
// with the stick pushed, and the end event, lead to 94 or 92.
GUEST_FUNCTION(0x10EC20, CharacterB_StateHandler10EC20) {
  // This handler neither syncs nor destroys the marker, so phase 2 has nothing to do beyond
  // releasing the arguments.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, LvS::kAnim157);
  } else if (phase == 0) {
    if (lv_guards(c, site, 2, self)) {
      c.ret(8);
      return;
    }
    lv_speed_floor(self);
    if ((ld32(self + CharacterObject::kEventFlagsSeen) & LvS::kSeenTurn) != 0 && lv_stick_pushed(self)) {
      // The action is consumed before the state request here and in the end branch below, so the
      // new state's code runs after the consume call.
      c.icall_this(site(5), guest_addr::Character_ConsumeAction, self, 0u);
      lv_set_state(c, site(6), self, 94);
    }
    if (lv_event(self, LvS::kEventEnd)) {
      c.icall_this(site(7), guest_addr::Character_ConsumeAction, self, 0u);
      lv_set_state(c, site(8), self, lv_end_state(self));
    }
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released; param is not used. Animation 0x09000156 steered by
// the stick, its rate following the height below the reference level; model entry 0 reads +1756.
GUEST_FUNCTION(0x10E970, CharacterB_StateHandler10E970) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, LvS::kAnim156);
    // Hands over the address of the field, not its value. From then on the handler only has to
    // write the field to feed the model entry.
    c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + LvS::kBoundStick, 0u);
    float s = ldf32(self + LvS::kSmoothedStick);
    // Written as a negated less-or-equal so that a NaN is kept. A plain greater-than would turn it
    // into the floor value. A stick value equal to the limit does become the floor.
    float v = !(s <= ldf32(guest_data::Float_2F61A0)) ? s : LvS::kStickFloor;
    stf32(self + LvS::kSmoothedStick, v);
    stf32(self + LvS::kBoundStick, v);
  } else if (phase == 2) {
    lv_marker_cleanup(c, site(3), site(4), self);
    // Phase 0 changes the attachment's rate, so leaving puts back the resting rate; otherwise the
    // next state would inherit the last one set here.
    lv_set_rate(c, site(5), self, LvS::kRestRate);
  } else if (phase == 0) {
    c.icall_this(site(6), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // Copies the raw word before the heading step runs, so the model entry gets the value the
    // field held at the start of the frame.
    st32(self + LvS::kBoundStick, ld32(self + LvS::kSmoothedStick));
    c.icall_this(site(7), guest_addr::CharacterB_StickHeadingStep, self, 0u);
    uint32_t scene = ld32(self + CharacterObject::kSceneObject);
    // The difference is negative below the level: a height of 4.5 with the level at 5.0 gives
    // -0.5.
    double d = c.fprec_sub(ldf32(scene + CharacterScene::kPosition + Vec4::kY),
                           ldf32(lv_motion_record(self) + LvL::kMotionLevel));
    double rate = LvS::kRunRate;
    // Strictly inside the window the rate is a line in d: an offset plus two factors times d. On
    // either edge, outside the window or for a NaN, the fixed run rate stays. The two products are
    // formed one after the other because each is rounded to the guest's precision, and regrouping
    // them could change the last bits.
    if (d < static_cast<double>(ldf32(guest_data::FloatTenth)) && d > static_cast<double>(ldf32(guest_data::Float_31C9F8))) {
      double k1d = c.fprec_mul(ldf32(guest_data::PortalFadeScale), d);
      double k2 = c.fprec_mul(ldf32(guest_data::Float_2F1A28), k1d);
      rate = c.fprec_add(ldf32(guest_data::BodyImpulseLimit), k2);
    }
    lv_set_rate(c, site(8), self, static_cast<float>(rate));
    // Steering, rate and marker are updated before the guards in this handler, so they happen even
    // on a frame in which a guard takes over.
    c.icall_this(site(9), guest_addr::CharacterB_SyncLevelMarker, self, 1u);
    // The state-5 trigger is asked before the queued state, the reverse of lv_guards, so that
    // helper cannot replace these calls without changing which one wins.
    if (lv_ask(c, site(10), guest_addr::Character_ReturnToDefaultState, self) ||
        lv_ask1(c, site(11), guest_addr::Character_CheckState5Trigger, self, 10u) ||
        lv_ask(c, site(12), guest_addr::Character_ApplyQueuedBehaviourState, self)) {
      c.ret(8);
      return;
    }
    lv_speed_floor(self);
    if ((ld8(lv_motion_record(self) + LvL::kMotionLevelFlags) & LvL::kLevelApplies) == 0) {
      // The smoothed stick is scaled once on the way out to state 16, so the state that follows
      // starts from the scaled value.
      stf32(self + LvS::kSmoothedStick, static_cast<float>(c.fprec_mul(ldf32(self + LvS::kSmoothedStick),
                                                                        ldf32(guest_data::PortalFadeScale))));
      lv_set_state(c, site(13), self, 16);
    } else if (!lv_actions(c, site, 14, self)) {
      // Reached only when no action fired. If the stick is still pushed, the end event is ignored
      // and the steered state carries on.
      if (lv_event(self, LvS::kEventEnd) && !lv_stick_pushed(self)) lv_set_state(c, site(24), self, 92, 1);
    }
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released; param is not used. Animation 0x090000B3 arms an
// object query whose answer (or the end event with the stick at rest) starts 0x090000B4, which
// pushes the character forward by a decaying speed.
GUEST_FUNCTION(0x10ED10, CharacterB_StateHandler10ED10) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, LvS::kAnimB3);
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 1u);
    // Clearing the flags drops an armed or toggled bit left by an earlier run, which would
    // otherwise start the object query before this run's arming event.
    st32(self + LvS::kStageFlags, 0);
    stf32(self + LvS::kSpeed, 0.0f);
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (phase == 2) {
    c.icall_this(site(4), guest_addr::Character_SetWord1720, self, 0.2f, 0u);
    // Undoes the entry call, which passed 0 in the same place.
    c.icall_this(site(5), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    lv_marker_cleanup(c, site(6), site(7), self);
    lv_set_rate(c, site(8), self, LvS::kRestRate);
  } else if (phase == 0) {
    // A guard that answers true skips the damping and the stage logic as well as the marker, so a
    // frame lost to a guard does not decay any value.
    if (lv_guards(c, site, 9, self)) {
      c.ret(8);
      return;
    }
    c.icall_this(site(12), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(13), guest_addr::CharacterB_SyncLevelMarker, self, 1u);
    lv_speed_floor(self);
    c.icall_this(site(14), guest_addr::CharacterB_StickHeadingStep, self, 0u);
    // The four floats are multiplied once per phase-0 call, with no frame-time scaling, so the
    // decay depends on the number of frames. With a factor of 0.25, a value of 8 goes to 2 and
    // then 0.5.
    double damping = ldf32(guest_data::FloatQuarter);
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t at = self + LvS::kDamped + 4 * i;
      stf32(at, static_cast<float>(c.fprec_mul(ldf32(at), damping)));
    }
    // The stage is chosen from the animation the scene object reports, read once. When the first
    // stage requests the second animation, this frame still finishes in the first branch.
    uint32_t anim = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kAnimationId);
    uint32_t flags = self + LvS::kStageFlags;
    if (anim == LvS::kAnimB3) {
      c.icall_this(site(15), guest_addr::Character_SetQueryMasks, self, LvS::kQueryMode, LvS::kQueryMask);
      if (lv_event(self, LvS::kEventArm)) {
        c.icall_this(site(16), guest_addr::Character_ConsumeAction, self, 1u);
        stf32(self + LvS::kSpeedResponse, 1.0f);
        stf32(self + LvS::kSpeedTarget, 1.0f);
        // Nothing in this handler clears the armed bit until phase 1 runs again, so the query
        // repeats on every first-stage frame from here on, starting with this one.
        st32(flags, ld32(flags) | LvS::kArmed);
      }
      // Exclusive-or makes the event a switch: the first one turns the bit on, the second turns it
      // off. While it is on, the field written at the end of this branch is set to 1.0 on each
      // frame that gets there.
      if (lv_event(self, LvS::kEventToggle)) st32(flags, ld32(flags) ^ LvS::kToggled);
      // Tested before the query, and it returns, so the frame that ends the first animation never
      // queries objects even when armed.
      if (lv_event(self, LvS::kEventEnd)) {
        c.icall_this(site(17), guest_addr::Character_ConsumeAction, self, 1u);
        if (!lv_stick_pushed(self)) {
          two_stage_second(c, site(18), self);
        } else {
          lv_set_state(c, site(19), self, 94);
        }
        c.ret(8);
        return;
      }
      if ((ld32(flags) & LvS::kArmed) != 0) {
        c.icall_this(site(20), guest_addr::Character_QueryObjectsAndReact, self);
        // A nonzero result word is the hit. It triggers the rumble and moves on to the second
        // stage without waiting for the end event.
        if (ld32(self + CharacterObject::kQueryResult) != 0) {
          c.icall_this(site(21), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                       static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), LvS::kRumbleStrength,
                       LvS::kRumbleDuration);
          st32(flags, ld32(flags) | LvS::kRumbled);
          two_stage_second(c, site(22), self);
        }
      }
      if ((ld32(flags) & LvS::kToggled) != 0) stf32(self + LvS::kFloat4872, 1.0f);
    } else if (anim == LvS::kAnimB4) {
      // The decayed speed is stored and then used, so even the first push is already reduced. With
      // a factor of 0.25, a seeded speed of 8 pushes by 2, then 0.5. Only the third component is
      // nonzero.
      float speed = static_cast<float>(c.fprec_mul(ldf32(self + LvS::kSpeed), ldf32(guest_data::Float_2F0AF0)));
      stf32(self + LvS::kSpeed, speed);
      c.icall_this(site(23), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, speed);
      // Here the same event latches instead of switching: repeated events keep the bit set until
      // two_stage_second clears the word.
      if (lv_event(self, LvS::kEventToggle)) st32(self + LvS::kStageLatch, ld32(self + LvS::kStageLatch) | 1u);
      if (lv_event(self, LvS::kEventRelease)) {
        stf32(self + LvS::kSmoothedStick, 0.0f);
        // Clears the rumble bit only; the armed and toggled bits stay as the first stage left
        // them.
        st32(flags, ld32(flags) & ~LvS::kRumbled);
      }
      if (lv_event(self, LvS::kEventEnd)) {
        c.icall_this(site(24), guest_addr::Character_ConsumeAction, self, 1u);
        // The stick is read after the action has been consumed, so the choice between 94 and 92
        // reflects its reading at that moment.
        lv_set_state(c, site(25), self, lv_end_state(self));
      }
    }
  }
  c.ret(8);
}
