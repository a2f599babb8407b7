// Character G's frame-countdown, timed-countdown and nearest-object-watch state handlers.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// Passed to the restart call when the frame countdown is entered; the timed countdown starts no
// animation of its own.
inline constexpr uint32_t kCountdownAnimation = 0x090000F6u;
inline constexpr uint32_t kCountdownType = 0x01000040u;
inline constexpr uint32_t kCountdownSpawn = 0x0400007Du;
inline constexpr uint32_t kTimedType = 0x0100008Au;
inline constexpr uint32_t kTimedSpawn = 0x040000F2u;
// Entering stores 60, the next sixty steps bring the count down to 0, and the step after those
// runs the finish.
inline constexpr uint32_t kCountdownFrames = 60;
inline constexpr uint32_t kCountdownRumbleStrength = 128;
inline constexpr uint32_t kCountdownRumbleFrames = 10;
// Entering the timed countdown sets this bit, and countdown_finish later adds kEndedFlag to the
// same word, so from a clear word the flags go 8, then 10.
inline constexpr uint32_t kHeldFlag = 0x8;      // of +1360
inline constexpr uint32_t kEndedFlag = 0x2;     // of +1360
inline constexpr uint32_t kReleasedFlag = 0x20; // of a game object's +552

// Rounds to single precision at the point of storing. Keep intermediate values in double until
// then, because an earlier rounding can change the last bit of the stored float.
float countdown_f32(double v) { return static_cast<float>(v); }

// Follows two pointers, the global to its owner and the owner to its camera, on each call instead
// of caching the result. Both must be set up before a handler runs.
uint32_t countdown_camera() {
  return ld32(ld32(guest_data::CameraOwnerPtr) + CharacterGStates::kCameraOwnerCamera);
}

// The flag is ORed in, so other bits in the camera's word survive and setting it again on a later
// step changes nothing.
void countdown_mark_camera(uint32_t flag) {
  uint32_t camera = countdown_camera();
  st32(camera + CharacterGHandlers::kCameraFlags, ld32(camera + CharacterGHandlers::kCameraFlags) | flag);
}

// The list head points at a node embedded in the item, not at the item's start, so the node offset
// is subtracted first: a head of 0x530004 with the node at offset 4 gives item 0x530000. Only the
// first item loses bit 0 (0xFF becomes 0xFE), and an empty list is left alone.
void countdown_clear_item_flag(uint32_t scene) {
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  if (head == 0) return;
  uint32_t item = head - CharacterGScene::kItemListNode;
  st8(item + CharacterGHandlers::kItemFlags16, ld8(item + CharacterGHandlers::kItemFlags16) & ~1u);
}

// (x, y, z) with w = K0, scaled to unit length when long enough; the new components stay on the
// x87 stack.
void countdown_normalise(GuestContext& c, double* d, double& w) {
  double zero = ldf32(guest_data::FloatZero);
  w = zero;
  // The sum is built as x² + y², then z², with each result cut to the current x87 precision.
  // Reordering it can change the last bit.
  double sq = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
  // Written as a negated comparison so that a NaN sum also leaves here, with d unchanged and w at
  // zero.
  if (!(sq >= zero)) return;
  double len = c.fprec_sqrt(sq);
  // A vector at or below the minimum length keeps its components, which avoids dividing by a
  // length near zero. Callers therefore can't assume a unit result.
  if (!(len > ldf32(guest_data::NormaliseMinLength_2F03A0))) return;
  // One reciprocal is taken and multiplied into each component. Dividing each component by len
  // would round differently.
  double k = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
  for (int i = 0; i < 3; ++i) d[i] = c.fprec_mul(d[i], k);
  w = c.fprec_mul(zero, k);
}

// Sent on each step that gets past both state checks, the finishing step included. The caller
// passes its own call-site value in ret, so the shared helper still reports distinct sites.
void countdown_rumble(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kCountdownRumbleStrength,
               kCountdownRumbleFrames);
}

// The flag word is read after the notify call, so a change the callee makes to it is kept. The
// counter and timer are not touched, so another step in the same state comes through here again.
void countdown_finish(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterG_NotifyCursorEntry60, self);
  st32(self + CharacterG::kBehaviourFlags, ld32(self + CharacterG::kBehaviourFlags) | kEndedFlag);
}

}  // namespace

// (code, param), pops 8.
GUEST_FUNCTION(0x133160, CharacterG_FrameCountdownStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  double zero = ldf32(guest_data::FloatZero);
  if (code == CharacterG::kPhaseEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, kCountdownAnimation);
    // Defaults for the timer and the sub-mode. The speed branches below overwrite them, so these
    // stores have to come first.
    stf32(self + CharacterGHandlers::kTimer, 60.0f);
    st32(self + CharacterGHandlers::kSubMode, 0);
    GuestVec4 v{self + CharacterGHandlers::kVelocity};
    // The components are copied out before anything is written back, since the across branch
    // overwrites the same vector.
    float vx = v.get(0), vy = v.get(1), vz = v.get(2);
    double flat = c.fprec(c.fprec(static_cast<double>(vx) * vx) + c.fprec(static_cast<double>(vz) * vz));
    double h = flat < zero ? 0.0 : c.fprec_sqrt(flat);  // kept on the x87 stack for the scaling below
    double all = c.fprec(c.fprec(c.fprec(static_cast<double>(vx) * vx) + c.fprec(static_cast<double>(vy) * vy)) +
                         c.fprec(static_cast<double>(vz) * vz));
    bool horizontal = false;
    // Squared length against a squared threshold, so no root is needed. With a threshold of 0.5,
    // (0.1, 0.1, 0.1) gives 0.03 and takes the slow branch, which is the one that sets kTimerB.
    if (all < ldf32(guest_data::Float_31EDC4)) {
      stf32(self + CharacterGHandlers::kTimerB, 60.0f);
      st32(self + CharacterGHandlers::kSubMode, 1);
    } else {
      double d[3] = {vx, vy, vz};
      double w;
      countdown_normalise(c, d, w);
      // With zero multiplying the other terms, u is the y component of the unit direction. The
      // flag therefore marks directions that don't point down too steeply: against -0.5, (3, -1,
      // 4) gives about -0.196 and passes, and so does straight up.
      double u = c.fprec_add(d[1], c.fprec_mul(zero, c.fprec_add(c.fprec_add(d[0], d[2]), w)));
      float flag = u > ldf32(guest_data::Float_31BDF0) ? 1.0f : 0.0f;
      horizontal = std::fabs(flag) != zero;
    }
    if (horizontal) {
      double hsq = c.fprec(c.fprec(static_cast<double>(vx) * vx) + c.fprec(0.0 * 0.0));
      if (hsq > ldf32(guest_data::Float_31B6E0)) {
        stf32(self + CharacterGHandlers::kTimer, 300.0f);
        st32(self + CharacterGHandlers::kSubMode, 3);
        // Drops y but keeps the full horizontal speed: (3, -1, 4) has h = 5 and unit direction
        // (0.6, 0, 0.8), which scales back to (3, 0, 4). The stored w becomes zero.
        double hn[3] = {vx, 0.0, vz};
        double wn;
        countdown_normalise(c, hn, wn);
        for (int i = 0; i < 3; ++i) v.set(i, countdown_f32(c.fprec_mul(hn[i], h)));
        v.set(3, countdown_f32(c.fprec_mul(wn, h)));
        // This call receives the address of the velocity, so the flattened vector must already be
        // stored.
        c.icall_this(site(2), guest_addr::Character_AddFrameScaledVecToAccumB, self, self + CharacterGHandlers::kVelocity);
      }
    }
    GuestVec4 p{scene + CharacterGScene::kPosition};
    c.icall_cdecl(site(3), guest_addr::CreateTypedObject, kCountdownType, kCountdownSpawn, p.get(0), p.get(1), p.get(2),
                  p.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // The result has to be taken from g_eax before another guest call can replace it.
    uint32_t object = c.g_eax;
    // Keeps the serial id, not the address, so the leave phase can look the object up again and
    // cope with it having gone.
    if (object != 0) st32(self + CharacterGHandlers::kSpawnedId, ld32(object + CharacterG::kSerialId));
    countdown_mark_camera(CharacterGHandlers::kCameraCountdownFlag);
    countdown_clear_item_flag(scene);
    st32(self + CharacterGHandlers::kFrameCountdown, kCountdownFrames);
  } else if (code == CharacterG::kPhaseStep) {
    // Two callees get the first say in each step. A non-zero AL from either ends the step, with no
    // rumble and no change to the count.
    c.icall_this(site(4), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() == 0) {
      c.icall_this(site(5), guest_addr::Character_ApplyQueuedBehaviourState, self);
      if (c.al() == 0) {
        countdown_rumble(c, site(6));
        int32_t n = lds32(self + CharacterGHandlers::kFrameCountdown);
        // The count is loaded as signed, so zero and negative values both go to the finish. The
        // test comes before the decrement, which is why 1 still becomes 0 without finishing.
        if (static_cast<double>(n) > zero) {
          st32(self + CharacterGHandlers::kFrameCountdown, static_cast<uint32_t>(n - 1));
        } else {
          countdown_finish(c, site(7), self);
        }
      }
    }
  } else if (code == CharacterG::kPhaseLeave) {
    c.icall_this(site(8), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + CharacterGHandlers::kSpawnedId), 0u);
    uint32_t object = c.g_eax;
    // A zero result means the object no longer exists, and there is nothing to flag.
    if (object != 0) {
      st32(object + LinkedSpawnObject::kObjectFlags, ld32(object + LinkedSpawnObject::kObjectFlags) | kReleasedFlag);
    }
  }
  c.ret(8);
}

// (code, param), pops 8.
GUEST_FUNCTION(0x1335C0, CharacterG_TimedCountdownStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  if (code == CharacterG::kPhaseEnter) {
    GuestVec4 p{scene + CharacterGScene::kPosition};
    // Spawned at the character's position like the frame countdown's object, but the returned
    // object is not recorded.
    c.icall_cdecl(site(1), guest_addr::CreateTypedObject, kTimedType, kTimedSpawn, p.get(0), p.get(1), p.get(2),
                  p.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    countdown_mark_camera(CharacterGHandlers::kCameraCountdownFlag);
    st32(self + CharacterG::kBehaviourFlags, ld32(self + CharacterG::kBehaviourFlags) | kHeldFlag);
    countdown_clear_item_flag(scene);
    stf32(self + CharacterGHandlers::kTimer, 90.0f);
  } else if (code == CharacterG::kPhaseStep) {
    c.icall_this(site(2), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() == 0) {
      c.icall_this(site(3), guest_addr::Character_ApplyQueuedBehaviourState, self);
      if (c.al() == 0) {
        countdown_rumble(c, site(4));
        uint32_t timer = self + CharacterGHandlers::kTimer;
        // Counts down by BaseOverFrameRate per step, so the number of steps depends on that value:
        // at 1 it takes 90 steps, at 30 it takes 3. The finish runs on the step after the timer
        // reaches zero or below.
        if (ldf32(timer) > ldf32(guest_data::FloatZero)) {
          stf32(timer, countdown_f32(c.fprec(static_cast<double>(ldf32(timer)) - ldf32(guest_data::BaseOverFrameRate))));
        } else {
          countdown_finish(c, site(5), self);
        }
      }
    }
  }
  c.ret(8);
}

// (code, param), pops 8.
GUEST_FUNCTION(0x133700, CharacterG_NearestObjectWatchStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  if (code == CharacterG::kPhaseStep) {
    // The lambda lets each early return end the step while still reaching the single c.ret(8)
    // below, which has to run once on every path.
    [&] {
      c.icall_this(site(1), guest_addr::Character_ReturnToDefaultState, self);
      if (c.al() != 0) return;
      countdown_mark_camera(CharacterGHandlers::kCameraWatchFlag);
      uint32_t record = ld32(scene + SceneObject::kLinkB);
      st8(record + CharacterGScene::kMotionByte8, ld8(record + CharacterGScene::kMotionByte8) | 1u);
      st32(record + CharacterGScene::kMotionFloat124, 0);
      // Runs before the search and before the position is read, so the distance below reflects any
      // movement made here.
      c.icall_this(site(2), guest_addr::CharacterG_LargeStep130FB0, self, 1u);
      // Both vectors live in guest memory because the callee takes their addresses.
      GuestLocal point(c, Vec4::kSize, 4);
      GuestLocal info(c, Vec4::kSize, 4);
      GuestVec4 r{info.addr()};
      // The info vector goes both ways: range and drop are passed in, and component 2 is read back
      // after the search.
      r.set(0, CharacterGMove::kInfoRange);
      r.set(1, CharacterGMove::kInfoDrop);
      r.set(2, 0.0f);
      r.set(3, 0.0f);
      c.icall_this(site(3), guest_addr::Character_FindNearestKind99Object, self, point.addr(), info.addr());
      if (c.al() == 0) {
        c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
        return;
      }
      GuestVec4 p{point.addr()};
      GuestVec4 pos{scene + CharacterGScene::kPosition};
      // Height is ignored, and the differences stay unrounded until the root is taken. Storing
      // them as floats first could tip the comparison below.
      double dx = c.fprec(static_cast<double>(p.get(0)) - pos.get(0));
      double dz = c.fprec(static_cast<double>(p.get(2)) - pos.get(2));
      double dist = c.fprec_sqrt(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz)));
      // The test is strict. With a distance of 5 and a margin of 4, a value of 9 leaves the state
      // alone and 9.5 changes it. The last argument of 1 tells this case from the not-found case,
      // which passes 0.
      if (c.fprec(static_cast<double>(r.get(2)) - ldf32(guest_data::FloatFour)) > dist) {
        c.icall_this(site(5), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 1u);
        return;
      }
      if ((ld32(self + CharacterG::kEventBits) & 1u) == 0) return;
      uint32_t anim = ld32(scene + CharacterGScene::kAnimationId);
      // Each event moves the animation on by one stage, from base to hold start to hold loop.
      // Other ids, the loop included, are left playing.
      if (anim == CharacterGMainState::kAnimBase) {
        c.icall_this(site(6), guest_addr::Character_RestartAnimation, self, CharacterGMainState::kAnimHoldStart);
      } else if (anim == CharacterGMainState::kAnimHoldStart) {
        c.icall_this(site(7), guest_addr::Character_RestartAnimation, self, CharacterGMainState::kAnimHoldLoop);
      }
    }();
  } else if (code == CharacterG::kPhaseLeave) {
    // Clears only the watch bit, which the step phase sets again each time it gets past the first
    // check.
    uint32_t camera = countdown_camera();
    st32(camera + CharacterGHandlers::kCameraFlags,
         ld32(camera + CharacterGHandlers::kCameraFlags) & ~CharacterGHandlers::kCameraWatchFlag);
  }
  c.ret(8);
}
