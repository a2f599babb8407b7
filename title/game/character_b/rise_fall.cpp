// Character B's rise, fall and impact state: a short rise that shrinks each frame, an eased fall
// until contact, then the impact (camera shake, impact object, nearby scan) and a landing
// animation that may be left early.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace R = CharacterBRiseFall;

// The current camera from the camera owner, or 0 (the camera call is then skipped).
uint32_t rise_fall_camera(GuestContext& c, const GuestSite& site, int at) {
  // The caller passes its own call number, since the three lookups in the handler are separate
  // call sites.
  c.icall_cdecl(site(at), guest_addr::CameraOwner_GetCurrentCamera);
  return c.g_eax;
}

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x1038D0, CharacterB_RiseFallImpactState) {
  // Code 1 sets the state up, code 2 puts scale and camera back, and code 0 runs one frame. Other
  // codes just release the arguments.
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, R::kAnimRise);
    // The rise starts at 0.075 per frame and the fall from rest. The window word is cleared as
    // well, because its bit is latched during landing and would otherwise let the next landing be
    // left from its first frame.
    stf32(self + R::kRiseSpeed, 0.075f);
    stf32(self + R::kFallSpeed, 0.0f);
    st32(self + R::kWindow, 0);
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, R::kProgressFlag);
  } else if (code == 2) {
    // Scale goes back to (1, 1, 1) with a zero w, whatever point the state was left at.
    GuestVec4 scale{scene + R::kSceneScale};
    scale.set(0, 1.0f);
    scale.set(1, 1.0f);
    scale.set(2, 1.0f);
    st32(scale.at(3), 0);
    // Byte 126 is cleared after a write to the scene's scale or position; the push-back handler
    // clears the same byte as its transform-valid mark.
    st8(scene + CharacterBFrame::kSceneByte126, 0);
    // Both the owner and its camera may be null, and the camera is read directly here instead of
    // through the lookup call used in the fall.
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    if (owner != 0) {
      uint32_t camera = ld32(owner + CharacterBStick::kCameraOwnerCamera);
      // An owner without a current camera has no vector to restore.
      if (camera != 0) {
        GuestVec4{camera + R::kCameraVector}.copy_from(GuestVec4{camera + R::kCameraDefault});
      }
    }
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (code == 0) {
    c.icall_this(site(5), guest_addr::Character_SetQueryMasks, self, 3u, 512u);
    double rise = ldf32(self + R::kRiseSpeed);
    // The rise does not depend on the animation phase. The position takes the speed as it was
    // before this frame's reduction, so the first frame adds the full 0.075. Once the speed is no
    // longer above zero the block is skipped, and a last value below zero is not applied.
    if (rise > static_cast<double>(ldf32(guest_data::FloatZero))) {
      uint32_t y = scene + R::kScenePositionY;
      stf32(y, static_cast<float>(c.fprec(static_cast<double>(ldf32(y)) + rise)));
      st8(scene + CharacterBFrame::kSceneByte126, 0);
      stf32(self + R::kRiseSpeed, static_cast<float>(c.fprec(rise - ldf32(guest_data::Float_31BE44))));
    }
    // A non-zero AL from either of these two calls ends the frame before any phase work. The rise
    // above has already been applied by then.
    c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(7), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    // The subtraction is unsigned, so an animation below the first one wraps to a huge number and
    // is rejected by the same upper bound: one below gives 0xFFFFFFFF.
    uint32_t k = ld32(scene + CharacterBStrike::kSceneAnimation) - R::kFirstAnimation;
    if (k > R::kLastIndex) {
      c.ret(8);
      return;
    }
    // The choice takes two tables: a byte per animation gives a case index, and that index selects
    // a 4-byte code address. Several animations can thus share a phase. Taking off the handler's
    // own address leaves an offset to compare with the phase constants.
    uint32_t index = ld8(guest_data::CharacterB_RiseFallImpactState_CaseIndex + k);
    uint32_t target = ld32(guest_data::CharacterB_RiseFallImpactState_JumpTable + 4 * index);
    uint32_t phase = target - guest_addr::CharacterB_RiseFallImpactState;
    if (phase == R::kPhaseHold) {
      uint32_t record = ld32(scene + SceneObject::kLinkB);
      // Sets bit 0 and keeps the other bits of the byte.
      st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) | 1u);
      double m = ldf32(record + CharacterBFrame::kMotionFloat124);
      // Adds -m times the factor, which leaves m x (1 - factor). With a factor of 0.25, for
      // instance, 1.0 becomes 0.75 and then 0.5625, so the value shrinks by a share and not by a
      // fixed amount.
      double step = c.fprec(static_cast<double>(ldf32(guest_data::Float_311510)) * -m);
      stf32(record + CharacterBFrame::kMotionFloat124, static_cast<float>(c.fprec(m + step)));
      if ((ld32(self + CharacterBObject::kEventBits) & R::kEventEnded) != 0) {
        c.icall_this(site(8), guest_addr::Character_RequestAnimation, self, R::kAnimHold);
      }
    } else if (phase == R::kPhaseFall) {
      uint32_t camera = rise_fall_camera(c, site, 9);
      // Repeated on each frame of the fall that finds a camera; the contact branch below undoes it
      // with the matching reset.
      if (camera != 0) c.icall_this(site(10), guest_addr::Camera_SetVector756, camera, 3.0f, 6.0f, 3.0f);
      c.icall_this(site(11), guest_addr::Character_TestMotionCondition, self, 0u);
      // AL = 0 means that the fall goes on; any other answer takes the impact branch.
      if (c.al() == 0) {
        // q is the share of the remaining gap closed in one frame, with the frame rate ratio in
        // the divisor. As an example, a divisor of 8 and a final speed of 0.5 take the fall speed
        // from 0 to 0.0625 and then to 0.1171875, in ever smaller steps.
        double q = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) /
                           c.fprec(static_cast<double>(ldf32(guest_data::Float_2F1A44)) *
                                   ldf32(guest_data::BaseOverFrameRate)));
        double v = ldf32(self + R::kFallSpeed);
        double gap = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AF0)) - v);
        float eased = static_cast<float>(c.fprec(v + c.fprec(gap * q)));
        stf32(self + R::kFallSpeed, eased);
        // The stored speed is positive, so it is negated here to move the character down.
        c.icall_this(site(12), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, -eased, 0.0f);
        // The masks are set again directly before the object query, in this branch and in the
        // impact branch.
        c.icall_this(site(13), guest_addr::Character_SetQueryMasks, self, 3u, 512u);
        c.icall_this(site(14), guest_addr::Character_QueryObjectsAndReact, self);
      } else {
        c.icall_this(site(15), guest_addr::Character_SetQueryMasks, self, 3u, 512u);
        c.icall_this(site(16), guest_addr::Character_QueryObjectsAndReact, self);
        camera = rise_fall_camera(c, site, 17);
        if (camera != 0) {
          c.icall_this(site(18), guest_addr::Camera_SetVector724, camera, 0.0f, 1.8f, 0.0f, 0.0f, 0.0f);
        }
        // The phase is looked up from the scene's animation on each frame, so this request is what
        // leads on from the fall to the landing.
        c.icall_this(site(19), guest_addr::Character_RequestAnimation, self, R::kAnimLanding);
        // The camera is looked up afresh after the calls in between, and a missing one skips just
        // the camera call, not the rest of the impact.
        camera = rise_fall_camera(c, site, 20);
        if (camera != 0) c.icall_this(site(21), guest_addr::Camera_ResetVector756, camera);
        GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
        // The position is passed as raw words, so the float bits reach the new object unchanged.
        c.icall_cdecl(site(22), guest_addr::CreateTypedObject, R::kImpactId, R::kImpactType, ld32(pos.at(0)),
                      ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
        c.icall_this(site(23), guest_addr::Character_ScanObjectList, self, 1u, 5.5f);
      }
    } else if (phase == R::kPhaseLanding) {
      c.icall_this(site(24), guest_addr::Character_SetModelFlag, self, 1u, 0u);
      // Read once, so the end test and the window test below see the same event bits.
      uint32_t e = ld32(self + CharacterBObject::kEventBits);
      if ((e & R::kEventEnded) != 0) {
        {
          // The inner braces end the local's lifetime before the calls that follow.
          GuestLocal one(c, Vec4::kSize);
          stf32(one + Vec4::kX, 1.0f);
          stf32(one + Vec4::kY, 1.0f);
          stf32(one + Vec4::kZ, 1.0f);
          st32(one + Vec4::kW, 0);
          c.icall_this(site(25), guest_addr::SceneObject_SetScale, scene, one.addr());
        }
        c.icall_this(site(26), guest_addr::Character_ConsumeAction, self, 0u);
        c.icall_this(site(27), guest_addr::Character_ConsumeAction, self, 1u);
        st32(self + R::kLandingValue, 0);
        // The end of the animation goes to state 1 and returns, so the early exits below are not
        // tried in that frame.
        c.icall_this(site(28), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
        c.ret(8);
        return;
      }
      // The event bit is latched in the window word: after the frame that reports it, the early
      // exits stay open until the state is entered again.
      if ((e & R::kEventWindow) != 0) st32(self + R::kWindow, ld32(self + R::kWindow) | 1u);
      if ((ld32(self + R::kWindow) & 1u) != 0) {
        // The exits are tried in order of priority, and the first to answer non-zero ends the
        // frame, so a later one cannot replace the state just chosen. Reordering these calls
        // changes which action wins when several apply.
        c.icall_this(site(29), guest_addr::Character_ReturnToDefaultState, self);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        c.icall_this(site(30), guest_addr::Character_ApplyQueuedBehaviourState, self);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        c.icall_this(site(31), guest_addr::Character_CheckStickToState16, self, 1u);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        c.icall_this(site(32), guest_addr::Character_CheckState5Trigger, self, 10u);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        c.icall_this(site(33), guest_addr::Character_TryAction0ToState8, self, 1u);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        // The last three choices exclude one another through the nested else branches: state 78
        // first, then 81, then 32. If none applies, the landing simply continues.
        c.icall_this(site(34), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
        if (c.al() != 0) {
          c.icall_this(site(35), guest_addr::Character_SetBehaviourState, self, 78u, 0u, 0u);
        } else {
          c.icall_this(site(36), guest_addr::Character_WasActionPressed, self, 1u);
          if (c.al() != 0) {
            c.icall_this(site(37), guest_addr::Character_SetBehaviourState, self, 81u, 0u, 0u);
          } else {
            c.icall_this(site(38), guest_addr::Character_TestPoint10000010, self, 1u);
            if (c.al() != 0) c.icall_this(site(39), guest_addr::Character_SetBehaviourState, self, 32u, 0u, 0u);
          }
        }
      }
    } else if (phase != R::kPhaseNone) {
      // A phase address the handler does not hold: the runtime's indirect path.
      c.ijump(target, 8);
      return;
    }
  }
  c.ret(8);
}
