// Character B's surface state (animations 0x090000C1..0x090000CF): the character holds on to the
// surface ahead, turns to its normal, moves across it at a stick-driven rate, varies its idle
// pose and can be displaced and jump off.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_angle_maths.h"

namespace {

namespace SF = CharacterBSurface;

enum class SurfaceNext { kTail, kReturn, kJumped };

// Returns 0 both when there is no owner and when the owner has no camera, so callers need a single
// test.
uint32_t surface_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
}

// Overwrites the camera vector on entry and again on each phase 0 call; phase 2 copies the
// camera's default vector back.
void surface_hold_camera(uint32_t camera) {
  if (camera == 0) return;
  GuestVec4 v{camera + CharacterBFillSequence::kCameraVector};
  v.set(0, 25.0f);
  v.set(1, 10.0f);
  v.set(2, 0.0f);
  v.set(3, 0.0f);
}

// Working set for one phase 0 call: the character, its scene object and the stick sample, read
// once. The `at` arguments are call-site numbers, and helpers also use the numbers that follow:
// surface_step(15) covers 15 to 17 and rate_step(18) covers 18 and 19, so a new call must not
// reuse one of these.
struct Surface {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t scene;
  float sx, sy;

  uint32_t events() const { return ld32(self + CharacterBObject::kEventBits); }
  void request(int at, uint32_t anim) { c.icall_this(site(at), guest_addr::Character_RequestAnimation, self, anim); }
  bool probe_points(int at) {
    c.icall_this(site(at), guest_addr::CharacterB_CheckLedgeProbe, self);
    return c.al() != 0;
  }
  void set_rate(int at, float rate) {
    c.icall_this(site(at), guest_addr::SceneObject_GetFirstAttachment, scene);
    c.icall_this(site(at + 1), guest_addr::RateNode_SetRate, c.g_eax, rate);
  }
  // The distance is used only when AL is nonzero, since the probe can store a new distance and
  // still report failure. It is negated, so a distance of 0.25 adds -0.25 on the third component.
  void surface_step(int at) {
    if ((events() & 1u) != 0) c.icall_this(site(at), guest_addr::CharacterB_SelectStickDirectionMove, self, 0u);
    c.icall_this(site(at + 1), guest_addr::CharacterB_ProbeSurfaceAhead, self, 0u);
    if (c.al() != 0) {
      c.icall_this(site(at + 2), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
                   -ldf32(self + SF::kProbeDistance));
    } else {
      guest_fill32(self + SF::kProbeStart, 0, 4);
    }
  }
  // Maps a stick component to a rate along a straight line and limits the result. Callers choose
  // the sign so that a push in the block's own direction is positive: left passes -sx, right sx,
  // up -sy and down sy. The slope constant doubles as the lower limit, so changing it moves both.
  void rate_step(int at, double s) {
    double slope = ldf32(guest_data::Float_2F0790);
    double r = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F2EA8)) +
                       c.fprec(slope * c.fprec(s - ldf32(guest_data::Float_2F7758))));
    float rate = static_cast<float>(r);
    if (r > static_cast<double>(ldf32(guest_data::BodyImpulseLimit))) {
      rate = 80.0f;
    } else if (r < slope) {
      rate = 60.0f;
    }
    set_rate(at, rate);
  }
  // True means the behaviour state has already been changed, so the caller must return kReturn at
  // once; going on to the tail would write the control mode and hold point after the switch. The
  // kAtRest word, set to 1 on entry, blocks this exit while it is nonzero.
  bool motion_exit(int at) {
    if (ld32(self + SF::kAtRest) != 0) return false;
    c.icall_this(site(at), guest_addr::Character_TestMotionCondition, self, 22u);
    if (c.al() == 0) return false;
    st32(self + SF::kExitValue, 0);
    c.icall_this(site(at + 1), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
    return true;
  }

  // Moves each component a fixed fraction of its remaining distance per call, so it slows as it
  // nears the target. With a fraction of 0.1, a value of 1 heading for 3 becomes 1.2, then 1.38.
  void ease_hold() {
    const float targets[4] = {0.0f, ldf32(guest_data::FloatThree), ldf32(guest_data::FloatMinusOne), 0.0f};
    double k = ldf32(guest_data::FloatTenth);
    GuestVec4 h{self + SF::kHoldOffset};
    for (int i = 0; i < 4; ++i) {
      double v = h.get(i);
      double step = c.fprec(c.fprec(static_cast<double>(targets[i]) - v) * k);
      h.set(i, static_cast<float>(c.fprec(v + step)));
    }
  }

  SurfaceNext hold() {
    c.icall_this(site(40), guest_addr::CharacterB_SelectStickDirectionMove, self, 1u);
    bool moved = c.al() != 0;
    // Easing is skipped during the idle animation; otherwise it would pull the offset away from
    // the values the chosen variation wrote.
    if (ld32(scene + CharacterBStrike::kSceneAnimation) != SF::kAnimIdle) ease_hold();
    if ((events() & 1u) == 0 || moved || ld32(self + SF::kIdleCountdown) != 0) return SurfaceNext::kTail;
    request(41, SF::kAnimIdle);
    c.icall_this(site(42), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // The low two bits plus one give a count from 1 to 4: a random 7 gives 4 and an 8 gives 1. It
    // is never 0, so the next pass through hold() can't start another variation until the count
    // has been brought down.
    st32(self + SF::kIdleCountdown, (c.g_eax & 3u) + 1u);
    c.icall_this(site(43), guest_addr::Random_Int, guest_data::GameRandomSeed);
    uint32_t k = c.g_eax % SF::kVariations;
    return block(ld32(guest_data::CharacterB_Anim0C1StateHandler_VariationTable + 4 * k));
  }

  // Spends the stored displacement a part at a time, then checks for a jump, and only then for the
  // end of the animation. Both results use the value from before the decay: with factors of 0.1
  // and 0.9, a displacement of 10 moves the scene by 1 and leaves 9.
  SurfaceNext displace() {
    set_rate(50, 60.0f);
    st32(self + SF::kControlMode, 3);
    {
      GuestLocal t(c, Vec4::kSize, 4);
      GuestVec4 d{self + SF::kDisplacement};
      GuestVec4 tv{t.addr()};
      double k = ldf32(guest_data::FloatTenth);
      double decay = ldf32(guest_data::Float_30E270);
      for (int i = 0; i < 4; ++i) {
        double v = d.get(i);
        tv.set(i, static_cast<float>(c.fprec(v * k)));
        d.set(i, static_cast<float>(c.fprec(v * decay)));
      }
      c.icall_this(site(52), guest_addr::SceneObject_Translate, scene, t.addr());
    }
    uint32_t e = events();
    // These bits persist between calls and phase 1 clears them. Event 0x4 sets 4, event 0x800 sets
    // 1, and an accepted press sets 2. For example, 4 becomes 6 on the press and 7 on event 0x800.
    uint32_t bits = ld32(self + SF::kJumpBits);
    if ((e & 0x4u) != 0) bits |= 4u;
    if ((e & 0x800u) != 0) bits |= 1u;
    st32(self + SF::kJumpBits, bits);
    // True once event 0x4 has been seen and no press is recorded yet, so the speed call is made
    // once per jump and an earlier press is not considered.
    if ((bits & 6u) == 4u) {
      c.icall_this(site(53), guest_addr::Character_WasAction4Pressed, self);
      if (c.al() != 0) {
        st32(self + SF::kJumpBits, ld32(self + SF::kJumpBits) | 2u);
        c.icall_this(site(54), guest_addr::SqrtScaledSpeed, ld32(scene + SceneObject::kLinkB), 2.0f);
      }
    }
    // Read again because the press branch may just have added bit 2 to the stored word. While that
    // bit is set, the motion bit that the handler sets at the start of each call is cleared again.
    bits = ld32(self + SF::kJumpBits);
    if ((bits & 2u) != 0) {
      uint32_t record = ld32(scene + SceneObject::kLinkB);
      st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) & ~1u);
    }
    // The jump needs both the press and event 0x800, in either order. It is tested before the
    // event bit below, so it takes precedence when both happen in the same call.
    if ((bits & 3u) == 3u) {
      c.icall_this(site(55), guest_addr::Character_SetBehaviourState, self, 80u, 0u, 0u);
      return SurfaceNext::kReturn;
    }
    if ((events() & 1u) == 0) return SurfaceNext::kTail;
    float m = ldf32(self + CharacterBFrame::kDelayedStickMagnitude);
    // Passes the stick magnitude on to the next state with a ceiling: 0.3 stays 0.3, while 0.8
    // becomes 0.5.
    stf32(self + SF::kExitValue, m <= ldf32(guest_data::FloatHalf) ? m : 0.5f);
    c.icall_this(site(56), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
    return SurfaceNext::kReturn;
  }

  // Runs the block at a guest address, identified by its offset from the handler's start.
  // Variation blocks are matched first because they only write a hold offset; hold() calls back in
  // here with an address from the variation table.
  SurfaceNext block(uint32_t target) {
    uint32_t off = target - guest_addr::CharacterB_Anim0C1StateHandler;
    for (uint32_t k = 0; k < SF::kVariations; ++k) {
      if (off == SF::kVariationBlocks[k]) {
        GuestVec4 h{self + SF::kHoldOffset};
        h.set(0, SF::kVariationX[k]);
        h.set(1, SF::kVariationY[k]);
        h.set(2, -1.0f);
        h.set(3, 0.0f);
        return SurfaceNext::kTail;
      }
    }
    switch (off) {
      case SF::kBlockEnter:
        if ((events() & 1u) != 0) {
          request(10, SF::kAnimHold);
          // hold() starts no idle variation until this count reads 0.
          st32(self + SF::kIdleCountdown, 10);
          st32(self + SF::kEntering, 0);
        }
        c.icall_this(site(11), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.01f, 0.0f);
        if (probe_points(12)) request(13, SF::kAnimMove);
        return SurfaceNext::kTail;
      case SF::kBlockHoldStart:
        if ((events() & 1u) != 0) request(14, SF::kAnimHold);
        return hold();
      case SF::kBlockHold:
        return hold();
      case SF::kBlockLeft:
        surface_step(15);
        rate_step(18, -static_cast<double>(sx));
        return SurfaceNext::kTail;
      case SF::kBlockRight:
        surface_step(15);
        rate_step(18, sx);
        return SurfaceNext::kTail;
      case SF::kBlockUp:
        surface_step(15);
        if (probe_points(20)) request(21, SF::kAnimMove);
        rate_step(18, -static_cast<double>(sy));
        return SurfaceNext::kTail;
      case SF::kBlockNone:
        return SurfaceNext::kTail;
      case SF::kBlockDown:
        surface_step(15);
        // Tested before the rate is set, so a character that leaves the surface here gets no new
        // rate.
        if (motion_exit(22)) return SurfaceNext::kReturn;
        rate_step(18, sy);
        return SurfaceNext::kTail;
      // Differs from the next block only by the ledge check, then shares its step, exit test and
      // fixed rate. The rate of 70 lies midway between the two limit values in rate_step.
      case SF::kBlockProbeFast:
        if (probe_points(24)) request(25, SF::kAnimMove);
        [[fallthrough]];
      case SF::kBlockFast:
        surface_step(15);
        if (motion_exit(22)) return SurfaceNext::kReturn;
        set_rate(26, 70.0f);
        return SurfaceNext::kTail;
      case SF::kBlockDisplace:
        return displace();
      default:
        // A block address the handler does not hold: the runtime's indirect path.
        c.ijump(target, 8);
        return SurfaceNext::kJumped;
    }
  }
};

}  // namespace

// thiscall (phase, param), 8 bytes released.
GUEST_FUNCTION(0x108360, CharacterB_Anim0C1StateHandler) {
  // Phase 1 sets the state up, phase 2 undoes the camera changes and phase 0 is the regular
  // update. The motion bit and the two speed values are written first, whatever the phase.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  st16(record + CharacterBFrame::kMotionByte8, static_cast<uint16_t>(ld16(record + CharacterBFrame::kMotionByte8) | 1u));
  stf32(self + CharacterBObject::kSpeedTarget, 1.0f);
  stf32(self + CharacterBObject::kSpeedResponse, 1.0f);
  float p0[4];
  // Copied before any block runs, so a translation made by displace() in this call does not enter
  // the hold point computed at the end.
  GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
  for (int i = 0; i < 4; ++i) p0[i] = pos.get(i);
  // Without a camera owner or a current camera the camera steps are skipped.
  uint32_t camera = surface_camera();
  if (phase == 1) {
    // A nonzero second argument starts directly in the hold animation instead of the entry one.
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self,
                 c.arg(1) != 0 ? SF::kAnimHold : SF::kAnimEnter);
    st32(self + SF::kWord1776, 0);
    st32(self + SF::kEntering, 1);
    st32(self + SF::kAtRest, 1);
    st32(self + SF::kJumpBits, 0);
    GuestVec4 h{self + SF::kHoldOffset};
    h.set(0, 0.0f);
    h.set(1, 3.0f);
    h.set(2, -1.0f);
    h.set(3, 0.0f);
    stf32(record + CharacterBFrame::kMotionFloat124, 0.0f);
    surface_hold_camera(camera);
    c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, SF::kProgressFlag);
  } else if (phase == 2) {
    uint32_t head = ld32(scene + SF::kSceneAttachments);
    // No attachment: no rate to set.
    if (head != 0) c.icall_this(site(3), guest_addr::RateNode_SetRate, head - SF::kAttachmentLink, 60.0f);
    st32(self + SF::kControlMode, 3);
    if (camera != 0) {
      st32(camera + SF::kCameraFlags, ld32(camera + SF::kCameraFlags) & ~SF::kCameraAiming);
      GuestVec4{camera + CharacterBFillSequence::kCameraVector}.copy_from(
          GuestVec4{camera + CharacterBFillSequence::kCameraDefault});
    }
    c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (phase == 0) {
    surface_hold_camera(camera);
    c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 1u);
    if (camera != 0) st32(camera + SF::kCameraFlags, ld32(camera + SF::kCameraFlags) | SF::kCameraAiming);
    // Read once so that the turn and the decay both use the old value. With factors of 0.1 and
    // 0.9, a delta of 1 lowers the yaw by 0.1 and leaves 0.9; repeated calls approach the full
    // turn of 1.
    double a = ldf32(self + SF::kYawDelta);
    double yaw = ldf32(scene + SF::kSceneYaw);
    stf32(scene + SF::kSceneYaw,
          static_cast<float>(c.fprec(yaw - c.fprec(static_cast<double>(ldf32(guest_data::FloatTenth)) * a))));
    st8(scene + CharacterBFrame::kSceneByte126, 0);
    stf32(self + SF::kYawDelta, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_30E270)) * a)));
    c.icall_this(site(6), guest_addr::Character_GetInputSample, self, 2u);
    uint32_t sample = c.g_eax;
    Surface s{c, site, self, scene, ldf32(sample + Vec4::kX), ldf32(sample + Vec4::kY)};
    // Unsigned, so an animation below the first wraps to a huge index and fails the range test
    // just like one above the last. Either way the table is not read and control goes straight to
    // the tail.
    uint32_t i = ld32(scene + CharacterBStrike::kSceneAnimation) - SF::kFirstAnimation;
    if (i <= SF::kLastIndex) {
      SurfaceNext next = s.block(ld32(guest_data::CharacterB_Anim0C1StateHandler_JumpTable + 4 * i));
      if (next == SurfaceNext::kJumped) return;
      if (next == SurfaceNext::kReturn) {
        c.ret(8);
        return;
      }
    }
    // Replaces the 3 that displace() writes whenever that block goes on to the tail; the 3 remains
    // only when it returns early.
    st32(self + SF::kControlMode, 5);
    GuestLocal v(c, Vec4::kSize, 4);
    GuestVec4 h{self + SF::kHoldOffset};
    // Uses the yaw already turned above, so the hold point follows the new heading. At yaw 0, an
    // offset of (0,3,-1,0) and a position of (10,20,30,1) give (10,23,29,1).
    c.icall_cdecl(site(7), guest_addr::RotateVectorAboutY, v.addr(), h.get(0), h.get(1), h.get(2), h.get(3),
                  ldf32(scene + SF::kSceneYaw));
    GuestVec4 vv{v.addr()};
    GuestVec4 out{self + SF::kHoldPoint};
    for (int k = 0; k < 4; ++k) out.set(k, static_cast<float>(c.fprec(static_cast<double>(p0[k]) + vv.get(k))));
    v.release();
  }
  c.ret(8);
}
