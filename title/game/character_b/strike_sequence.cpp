// Character B's strike sequence state: two airborne phases steered by the stick under two eased
// speeds, a fixed push, and a ground slide that raises dust and offers the ways out.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace {

namespace S = CharacterBStrikeSequence;

// One eased step of `field` toward the title float at `target`: q = k1 / (k2 * frame time).
void strike_ease(GuestContext& c, uint32_t field, uint32_t target) {
  // Moves by a share of the remaining gap: with k2 x frame time = 2, q is 0.5 and a field at 2
  // with target 10 becomes 6. If that product is below k1, q exceeds one and the step passes the
  // target. Each step is rounded through fprec and narrowed once, at the store; merging steps
  // would change the low bits.
  double q = c.fprec_div(ldf32(guest_data::FloatOne),
                         c.fprec(static_cast<double>(ldf32(guest_data::Float_2F1A44)) *
                                 ldf32(guest_data::BaseOverFrameRate)));
  double v = ldf32(field);
  double gap = c.fprec(static_cast<double>(ldf32(target)) - v);
  stf32(field, static_cast<float>(c.fprec(v + c.fprec(gap * q))));
}

// Uses the one call site number `at`. The helpers below use a run of consecutive numbers starting
// there, so an extra call inside one shifts the numbers its callers may use next.
void strike_steer(GuestContext& c, const GuestSite& site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::CharacterB_StickMoveStep, self, 0.1f, 0.06283186f, 0.20943952f, 0u);
}

// Steer, both easings and the airborne push.
void strike_air(GuestContext& c, const GuestSite& site, int at, uint32_t self) {
  strike_steer(c, site, at, self);
  strike_ease(c, self + S::kSpeedZ, guest_data::Float_2F61A8);
  strike_ease(c, self + S::kSpeedY, guest_data::Float_2FABC0);
  // Reads both speeds after the easings, so the push already uses this frame's values.
  c.icall_this(site(at + 1), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f,
               -ldf32(self + S::kSpeedY), -ldf32(self + S::kSpeedZ));
}

// The masks go in before the query, and the result field is read after it. Four site numbers are
// taken even when there is no hit.
void strike_query(GuestContext& c, const GuestSite& site, int at, uint32_t self, uint32_t scene) {
  c.icall_this(site(at), guest_addr::Character_SetQueryMasks, self, S::kQueryMaskA, S::kQueryMaskB);
  c.icall_this(site(at + 1), guest_addr::Character_QueryObjectsAndReact, self);
  if (ld32(self + CharacterBStrike::kQueryResult) != 0) {
    c.icall_this(site(at + 2), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CharacterBStrike::kRumbleStrength,
                 CharacterBStrike::kRumbleFrames);
    c.icall_cdecl(site(at + 3), guest_addr::Sound_StartAtObject, CharacterBStrike::kHitSound, scene);
  }
}

// The field that held the eased Y speed in the air becomes the slide speed here: the ground phase
// starts from 0.35 and decays it. Clearing the window drops an earlier opening.
void strike_land(GuestContext& c, const GuestSite& site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::Character_RequestAnimation, self, S::kAnimLand);
  stf32(self + S::kSpeedY, 0.35f);
  st32(self + S::kWindow, 0);
}

void strike_consume_and_land(GuestContext& c, const GuestSite& site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::Character_ConsumeAction, self, 0u);
  c.icall_this(site(at + 1), guest_addr::Character_ConsumeAction, self, 1u);
  strike_land(c, site, at + 2, self);
}

// +1712 = 0.5 unless the delayed stick magnitude is at most the bound.
void strike_write_exit(uint32_t self) {
  // A NaN magnitude fails the comparison and gives 0.5. The bound is title data while the cap is a
  // literal; with a bound of 0.5, 0.25 is stored as it is and 0.75 becomes 0.5.
  float m = ldf32(self + CharacterBFrame::kDelayedStickMagnitude);
  if (m <= ldf32(guest_data::FloatHalf)) {
    stf32(self + S::kExitValue, m);
  } else {
    stf32(self + S::kExitValue, 0.5f);
  }
}

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x103D20, CharacterB_StrikeSequenceState) {
  // Code 1 enters, 2 leaves, 0 runs a frame and other codes just return. ecx is copied at once
  // because callees may overwrite it, and each early c.ret must release the 8 argument bytes.
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, S::kAnimEnter);
    stf32(self + S::kSpeedY, 0.0f);
    st32(self + S::kLoops, 0);
    // Length of the x and z parts with the weight inside the root: x = 3, z = 4, w = 4 gives
    // sqrt(36 + 64) = 10.
    double w = ldf32(self + S::kCarryWeight);
    double x = ldf32(self + S::kCarryX);
    double z = ldf32(self + S::kCarryZ);
    double sum = c.fprec(c.fprec(c.fprec(x * x) * w) + c.fprec(c.fprec(z * z) * w));
    stf32(self + S::kSpeedZ, static_cast<float>(c.fprec_sqrt(sum)));
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (code == 2) {
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (code == 0) {
    c.icall_this(site(4), guest_addr::Character_SetQueryMasks, self, S::kQueryMaskA, S::kQueryMaskB);
    c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
    // A nonzero al from this call or the next ends the frame before any phase work.
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(6), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    // Unsigned subtraction folds two range checks into one: an id below the first wraps to a huge
    // index and is rejected like one above the last.
    uint32_t k = ld32(scene + CharacterBStrike::kSceneAnimation) - S::kFirstAnimation;
    if (k > S::kLastIndex) {
      c.ret(8);
      return;
    }
    // The phase follows the table in guest memory, not the animation id alone. The entry becomes
    // an offset from the function's start, such as 0x103DEC - 0x103D20 = 0xCC, to be matched
    // against the known phases.
    uint32_t target = ld32(guest_data::CharacterB_StrikeSequenceState_JumpTable + 4 * k);
    uint32_t phase = target - guest_addr::CharacterB_StrikeSequenceState;
    uint32_t e = ld32(self + CharacterBObject::kEventBits);
    if (phase == S::kPhaseAir) {
      strike_air(c, site, 7, self);
      if ((e & S::kEventEnded) != 0) c.icall_this(site(9), guest_addr::Character_RequestAnimation, self, S::kAnimAirLoop);
      // Contact is tested even on a frame that has just requested the loop animation; the landing
      // request then comes second.
      c.icall_this(site(10), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 0u);
        strike_land(c, site, 12, self);
      }
    } else if (phase == S::kPhaseAirLoop) {
      strike_air(c, site, 13, self);
      c.icall_this(site(15), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        c.icall_this(site(16), guest_addr::Character_SetModelFlag, self, 1u, 0u);
        strike_query(c, site, 17, self, scene);
        strike_consume_and_land(c, site, 21, self);
      } else {
        strike_query(c, site, 24, self, scene);
        if ((e & S::kEventEnded) != 0) {
          // Stored before the test, so state 5 is requested by the ended loop that takes the count
          // past the limit. Entering the state resets the count.
          uint32_t n = ld32(self + S::kLoops) + 1;
          st32(self + S::kLoops, n);
          if (n > S::kMaxLoops) c.icall_this(site(28), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
        }
      }
    } else if (phase == S::kPhasePush) {
      c.icall_this(site(29), guest_addr::Character_SetModelFlag, self, 1u, 0u);
      c.icall_this(site(30), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -0.35f);
      if ((e & S::kEventEnded) != 0) strike_consume_and_land(c, site, 31, self);
    } else if (phase == S::kPhaseGround) {
      strike_steer(c, site, 34, self);
      c.icall_this(site(35), guest_addr::Character_SetModelFlag, self, 1u, 0u);
      strike_query(c, site, 36, self, scene);
      // Pushes with the speed before this frame's decay: a speed of 4 moves by 4, and a factor of
      // 0.5 then leaves 2.
      c.icall_this(site(40), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
                   -ldf32(self + S::kSpeedY));
      float slide = static_cast<float>(
          c.fprec(static_cast<double>(ldf32(self + S::kSpeedY)) * ldf32(guest_data::Float_30E270)));
      stf32(self + S::kSpeedY, slide);
      // Compares the value as stored, and strictly, so a speed equal to the bound raises no dust.
      if (static_cast<double>(slide) > static_cast<double>(ldf32(guest_data::Float_2F0AA4))) {
        GuestLocal d(c, Vec4::kSize, 4);
        uint32_t rot = scene + S::kSceneOrientation;
        c.icall_cdecl(site(41), guest_addr::RotateVector, d.addr(), 0.0f, 0.0f, -1.0f, 0.0f, ld32(rot + Vec4::kX),
                      ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ), ld32(rot + Vec4::kW), S::kRotateMode);
        GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
        GuestVec4 off{d.addr()};
        float p[4];
        // Offsets the scene position by the rotated (0, 0, -1): (1, 2, 3, 4) plus (0.5, 0, 0.25,
        // 0) gives (1.5, 2, 3.25, 4).
        for (int i = 0; i < 4; ++i) p[i] = static_cast<float>(c.fprec(static_cast<double>(pos.get(i)) + off.get(i)));
        c.icall_cdecl(site(42), guest_addr::CreateTypedObject, S::kDustId, S::kDustType, p[0], p[1], p[2], p[3], 0u,
                      0u, 0u, 0u, 0u, 1.0f);
      }
      double dot;
      {
        GuestLocal axis(c, Vec4::kSize, 4);
        c.icall_this(site(43), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
        GuestVec4 a{axis.addr()};
        GuestVec4 m{ld32(scene + SceneObject::kLinkB) + S::kMotionVector};
        dot = c.fprec(static_cast<double>(a.get(0)) * m.get(0));
        for (int i = 1; i < 4; ++i) dot = c.fprec(dot + c.fprec(static_cast<double>(a.get(i)) * m.get(i)));
      }
      // Motion against the facing ends the slide before the event bits are looked at. A NaN dot
      // fails this test and the slide goes on.
      if (dot < static_cast<double>(ldf32(guest_data::Float_308ECC))) {
        strike_write_exit(self);
        c.icall_this(site(44), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
        c.ret(8);
        return;
      }
      // Read again, because the calls made since the first read may have changed the bits.
      e = ld32(self + CharacterBObject::kEventBits);
      if ((e & S::kEventEnded) != 0) {
        c.icall_this(site(45), guest_addr::Character_CheckStickToState16, self, 1u);
        if (c.al() != 0) {
          strike_write_exit(self);
        } else {
          c.icall_this(site(46), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
        }
        c.ret(8);
        return;
      }
      // A latch: once opened, the window stays open on later frames until strike_land clears it.
      if ((e & S::kEventWindow) != 0) st32(self + S::kWindow, 1);
      if (ld32(self + S::kWindow) != 0) {
        // With the window open the ways out are tried in this order, and the first to accept ends
        // the frame. Of these, just the stick also writes the exit value.
        c.icall_this(site(47), guest_addr::Character_CheckStickToState16, self, 1u);
        if (c.al() != 0) {
          strike_write_exit(self);
          c.ret(8);
          return;
        }
        c.icall_this(site(48), guest_addr::Character_ReturnToDefaultState, self);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        c.icall_this(site(49), guest_addr::Character_TryAction0ToState8, self, 1u);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        c.icall_this(site(50), guest_addr::Character_CheckState5Trigger, self, 10u);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        // The remaining tests only report, so the state is chosen here; 0 means that none accepted
        // and the slide continues.
        uint32_t next = 0;
        c.icall_this(site(51), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
        if (c.al() != 0) {
          next = 78;
        } else {
          c.icall_this(site(52), guest_addr::Character_WasActionPressed, self, 1u);
          if (c.al() != 0) {
            next = 81;
          } else {
            c.icall_this(site(53), guest_addr::Character_TestPoint10000010, self, 1u);
            if (c.al() != 0) {
              next = 32;
            } else {
              c.icall_this(site(54), guest_addr::Character_TestModelFlags1Not8, self, 0u);
              if (c.al() != 0) next = 16;
            }
          }
        }
        if (next != 0) c.icall_this(site(55), guest_addr::Character_SetBehaviourState, self, next, 0u, 0u);
      }
    } else {
      // A phase address the handler does not hold: the runtime's indirect path.
      c.ijump(target, 8);
      return;
    }
  }
  c.ret(8);
}
