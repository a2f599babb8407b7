// The flip wheel's per-frame update: steps started by its two triggers in turn, the carried and
// spinning children, the speed that ebbs away and completes the wheel when it gets high enough,
// the feedback near the character and the looping sound.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

// Widens to double so that intermediate results are rounded where c.fprec is called, at the
// guest's control word, and not to float at each step.
double flip_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Sets the on and off bytes as a pair and leaves the level at its last value.
void flip_feedback_off(uint32_t object) {
  st8(object + GameFeedback::kOn, 0);
  st8(object + GameFeedback::kOff, 1);
  st32(object + GameFeedback::kWord612, 0);
}

}  // namespace

// The order of the stages matters. Triggers add speed first, then come the completion test and the
// decay, and the children, the feedback and the sound use the result. The carry reads the wheel's
// rotation before this frame's pitch step, so carried objects are placed from the angle the wheel
// had on entry.
GUEST_FUNCTION(0x3E460, FlipWheel_Update) {
  uint32_t self = c.g_ecx;
  bool step_done = false;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double zero = flip_f(guest_data::FloatZero);
  const uint32_t parts[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  for (uint32_t slot = 0; slot < WheelUpdate::kFlipSlots; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
    uint32_t linked = c.g_eax;
    // Leaves the loop altogether: a gap at slot 0 also skips slot 1. The pitch step and everything
    // after it still run.
    if (child == 0 || linked == 0) break;
    if ((ld32(self + FlipWheel::kFlags) & 1) == 0) {
      // The trigger is asked before the slot is compared, so the inactive side's trigger gets its
      // call too.
      c.vcall(site(3), child, WheelUpdate::kSlotTrigger);
      // A step at slot 0 makes slot 1 active before the loop reaches it. If both triggers answer
      // in one update, both steps start and the target rises by twice FloatPi.
      if (c.al() != 0 && slot == ld32(self + FlipWheel::kActiveSlot) &&
          (ld32(guest_data::ProgressDerivedBits) & WheelUpdate::kEnableFlips) != 0) {
        c.icall_cdecl(site(4), guest_addr::Sound_StartAtObject, WheelUpdate::kFlipSound, scene);
        // Adds to the old target and not to the present pitch, so the overshoot of one step does
        // not build up in the next.
        stf32(self + FlipWheel::kTargetAngle,
              static_cast<float>(c.fprec(flip_f(self + FlipWheel::kTargetAngle) + flip_f(guest_data::FloatPi))));
        // Stored as raw float bits. The tests see 0x3D80ADFD, about 0.0628 per update at a frame
        // factor of 1, so a step of pi takes about 50 updates.
        st32(self + FlipWheel::kFlipRate, WheelUpdate::kFlipRateBits);
        stf32(self + FlipWheel::kSpeed,
              static_cast<float>(c.fprec(flip_f(self + FlipWheel::kSpeed) + flip_f(guest_data::FlipWheelSpeedGain))));
        st32(self + FlipWheel::kActiveSlot, ld32(self + FlipWheel::kActiveSlot) == 0 ? 1u : 0u);
      }
    }
    // Carry: the child's layout point turned with the wheel, from the wheel's position.
    auto sine = [&](double x) { c.fpush(x); x87_op_fsin(c); return c.fpop(); };
    // Sine and cosine go through the guest's x87 stack, so their bits follow the emulated
    // instructions and not the host's maths library.
    auto cosine = [&](double x) { c.fpush(x); x87_op_fcos(c); return c.fpop(); };
    auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
    double x = flip_f(scene + SceneNode::kRotation + Vec4::kX);
    double y = flip_f(scene + SceneNode::kRotation + Vec4::kY);
    double z = flip_f(scene + SceneNode::kRotation + Vec4::kZ);
    double sx = sine(x), cx = cosine(x), sy = sine(y), cy = cosine(y), sz = sine(z), cz = cosine(z);
    double sycz = mul(sy, cz), szsy = mul(sz, sy);
    // For a row vector this turns about z first, then y, then x. With z alone at a quarter turn,
    // row 0 is (0, 1, 0, 0), so the x axis lands on y. The last row holds no translation; the
    // wheel's position is added back by hand.
    const double rows[4][4] = {
        {mul(cy, cz), c.fprec(mul(sx, sycz) + mul(cx, sz)), c.fprec(mul(sx, sz) - mul(cx, sycz)), 0.0},
        {-mul(sz, cy), c.fprec(mul(cz, cx) - mul(sx, szsy)), c.fprec(mul(sx, cz) + mul(cx, szsy)), 0.0},
        {sy, -mul(sx, cy), mul(cx, cy), 0.0},
        {0.0, 0.0, 0.0, 1.0}};
    {
      GuestLocal m(c, Matrix4::kSize, 16);
      GuestLocal v(c, Vec4::kSize, 16);
      GuestLocal u(c, Vec4::kSize, 16);
      GuestMat4 mat{m.addr()};
      for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t col = 0; col < 4; ++col) mat.set(r, col, static_cast<float>(rows[r][col]));
      }
      uint32_t p = scene + SceneNode::kPosition;
      for (int i = 0; i < 3; ++i) {
        stf32(v + parts[i], static_cast<float>(c.fprec(flip_f(child + ResourceNode::kPosition + parts[i]) -
                                                       flip_f(p + parts[i]))));
      }
      // The layout point has no w of its own and counts as 0. With a wheel w of 2 the offset is
      // -2, and adding the position back gives 0.
      stf32(v + Vec4::kW, static_cast<float>(c.fprec(0.0 - flip_f(p + Vec4::kW))));
      c.icall_std(site(5), guest_addr::Xgx_VectorTransform, u.addr(), v.addr(), m.addr());
      uint32_t ls = ld32(linked + RegisteredObject::kSceneObject);
      for (uint32_t part : parts) {
        stf32(ls + SceneNode::kPosition + part, static_cast<float>(c.fprec(flip_f(p + part) + flip_f(u + part))));
      }
      // The position was written straight into the node, so its world-valid byte has to be cleared
      // with it.
      st8(ls + SceneNode::kWorldValid, 0);
    }
  }
  uint32_t pitch_at = scene + SceneNode::kRotation + Vec4::kX;
  stf32(pitch_at, static_cast<float>(c.fprec(flip_f(pitch_at) + c.fprec(flip_f(self + FlipWheel::kFlipRate) *
                                                                       flip_f(guest_data::BaseOverFrameRate)))));
  st8(scene + SceneNode::kWorldValid, 0);
  // The NaN tests are needed because a negated less-than is true for NaN, which would stop the
  // step. Pitch is not pulled back to the target, so a small overshoot stays.
  if (!(flip_f(pitch_at) < flip_f(self + FlipWheel::kTargetAngle)) &&
      !std::isnan(flip_f(pitch_at)) && !std::isnan(flip_f(self + FlipWheel::kTargetAngle))) {
    st32(self + FlipWheel::kFlipRate, 0);
  }
  c.icall_this(site(6), guest_addr::RegisteredObject_GetResourceChild, self, WheelUpdate::kFlipForwardSlot);
  uint32_t c2 = c.g_eax;
  uint32_t flag = ld32(self + RotatorBaseFields::kProgressFlag);
  {
    GuestLocal set(c, 4);
    st32(set.addr(), 0);  // read as 0 when the flag ID is invalid
    c.icall_this(site(7), guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, set.addr());
    // Runs before the completion test, so a flag that is already set replaces the built-up speed
    // with the held one.
    if (ld32(set.addr()) != 0) st32(self + FlipWheel::kSpeed, WheelUpdate::kHeldSpeedBits);
  }
  // Completion and decay both hang on this child. Without it the speed neither completes the wheel
  // nor falls.
  if (c2 != 0) {
    bool completed = (ld32(self + FlipWheel::kFlags) & 1) != 0;
    if (flip_f(self + FlipWheel::kSpeed) >= flip_f(guest_data::Float_2F7768) && !completed) {
      c.icall_this(site(8), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
      c.icall_this(site(9), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   WheelUpdate::kCompleteMessage, 0u);
      // Set before the target is looked up, so completion runs once even when there is no target
      // or the node value is 0. The test of this bit below then holds the speed in the same
      // update.
      st32(self + FlipWheel::kFlags, ld32(self + FlipWheel::kFlags) | 1);
      c.icall_this(site(10), guest_addr::RegisteredObject_GetResourceData, self, WheelUpdate::kFlipTargetSlot, 1u);
      uint32_t target = c.g_eax;
      uint32_t node = ld32(self + RegisteredObject::kResourceNode);
      if (target != 0 && node != 0 && !(flip_f(node + WheelUpdate::kNodeValue) == zero)) {
        c.vcall(site(11), target, WheelUpdate::kSlotComplete, ld32(node + WheelUpdate::kNodeValue));
        // Starts the time for which feedback near the wheel goes on after completion; the near
        // branch below counts it down.
        stf32(self + RotatorBase::kTimer + CountdownTimer::kRemaining, WheelUpdate::kCountdownAfter);
        st32(self + RotatorBase::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        // Keeps the far-away branch from switching the feedback off in the very update that
        // completed the wheel.
        step_done = true;
      }
    }
    if ((ld32(self + FlipWheel::kFlags) & 1) != 0) {
      st32(self + FlipWheel::kSpeed, WheelUpdate::kHeldSpeedBits);
    } else if (flip_f(self + FlipWheel::kSpeed) > zero) {
      // The decay is not scaled by the frame factor, unlike the turns. It may pass zero for one
      // update: 0.1 - 0.25 leaves -0.15, and the next update stores 0.
      stf32(self + FlipWheel::kSpeed, static_cast<float>(c.fprec(flip_f(self + FlipWheel::kSpeed) -
                                                                 flip_f(guest_data::WheelSpeedDecay))));
    } else {
      st32(self + FlipWheel::kSpeed, 0);
    }
    uint32_t obj = ld32(c2 + ResourceNode::kObject);
    if (obj != 0) {
      uint32_t os = ld32(obj + RegisteredObject::kSceneObject);
      uint32_t at = os + SceneNode::kRotation + Vec4::kX;
      stf32(at, static_cast<float>(c.fprec(flip_f(at) + c.fprec(flip_f(self + FlipWheel::kSpeed) *
                                                               flip_f(guest_data::BaseOverFrameRate)))));
      st8(os + SceneNode::kWorldValid, 0);
    }
  }
  c.icall_this(site(12), guest_addr::RegisteredObject_GetResourceChild, self, WheelUpdate::kFlipBackwardSlot);
  uint32_t c3 = c.g_eax;
  if (c3 != 0 && ld32(c3 + ResourceNode::kObject) != 0) {
    uint32_t os = ld32(ld32(c3 + ResourceNode::kObject) + RegisteredObject::kSceneObject);
    uint32_t at = os + SceneNode::kRotation + Vec4::kX;
    // Negated after rounding, so this child turns by exactly the same amount as the forward one,
    // the other way.
    double turn = -c.fprec(flip_f(self + FlipWheel::kSpeed) * flip_f(guest_data::BaseOverFrameRate));
    stf32(at, static_cast<float>(c.fprec(flip_f(at) + turn)));
    st8(os + SceneNode::kWorldValid, 0);
  }
  uint32_t feedback = ld32(guest_data::GameStateInGameScreen);
  uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject);
  bool near = false;
  if (flip_f(self + FlipWheel::kSpeed) <= flip_f(guest_data::Float_2F7768) && ch != 0) {
    // Distance is taken in the x and z plane, so height does not count. It stays squared, so a
    // limit of 100 means 10 units.
    double dz = c.fprec(flip_f(scene + SceneNode::kPosition + Vec4::kZ) - flip_f(ch + SceneNode::kPosition + Vec4::kZ));
    double dx = c.fprec(flip_f(scene + SceneNode::kPosition + Vec4::kX) - flip_f(ch + SceneNode::kPosition + Vec4::kX));
    near = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx)) < flip_f(guest_data::PanLeftSectorStart);
  }
  // Read again because the bit may have been set earlier in this update.
  bool completed = (ld32(self + FlipWheel::kFlags) & 1) != 0;
  if (near) {
    uint32_t timer = self + RotatorBase::kTimer;
    if (!(flip_f(timer + CountdownTimer::kRemaining) == zero)) {
      // The clock stamp moves only while the character is near, so time spent away is taken off in
      // one go. With 2 left at clock 30, a first near update at 35 gives -3, stored as 0.
      double left = c.fprec(flip_f(timer + CountdownTimer::kRemaining) -
                            c.fprec(flip_f(guest_data::GameClock) - flip_f(timer + CountdownTimer::kLastClock)));
      stf32(timer + CountdownTimer::kRemaining, static_cast<float>(left));
      if (flip_f(timer + CountdownTimer::kRemaining) <= zero) stf32(timer + CountdownTimer::kRemaining, 0.0f);
      st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    // Zero remaining is also the normal state before completion, so the completed bit is needed to
    // tell a finished countdown from one that never started.
    if (flip_f(timer + CountdownTimer::kRemaining) == zero && completed) {
      flip_feedback_off(feedback);
    } else {
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
      // With another camera type, or no camera, the on and off bytes stay as they were, but the
      // level below is still written.
      if (camera != 0 && ld32(camera + RideFlow::kCameraType) == WheelUpdate::kFlipCamera) {
        st8(feedback + GameFeedback::kOn, 1);
        st8(feedback + GameFeedback::kOff, 0);
        st32(feedback + GameFeedback::kWord612, 0);
      }
      stf32(feedback + GameFeedback::kLevel,
            completed ? 1.0f
                      : static_cast<float>(c.fprec(flip_f(guest_data::FloatFifty) * flip_f(self + FlipWheel::kSpeed))));
    }
  } else if (!step_done) {
    flip_feedback_off(feedback);
  }
  c.icall_this(site(13), guest_addr::RotatorBase_UpdateLoopSound, self, ldf32(self + FlipWheel::kSpeed),
               WheelUpdate::kFlipSoundScale);
  c.g_eax = 2;
  c.ret(0);
}
