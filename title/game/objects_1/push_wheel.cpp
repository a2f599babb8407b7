// The push wheel's per-frame update: pushes from up to three linked objects by the side they
// stand on, the carried objects, friction and the roll-back to the last notch, the completion,
// the two children turning with and against it, the feedback near the character and the sound.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

// Widening a float to double is exact, so rounding happens where c.fprec or a store asks for it.
double push_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Narrows to float, which is the point where a value loses the extra precision it had on the x87
// stack.
void push_store(uint32_t at, double v) { stf32(at, static_cast<float>(v)); }

// R(p, y, r) for row vectors, products grouped left to right.
void push_rotation(GuestContext& c, uint32_t m, double p, double y, double r) {
  // The sine goes through the emulated x87 instruction, because the host's library may differ in
  // the last bits.
  auto sine = [&](double x) { c.fpush(x); x87_op_fsin(c); return c.fpop(); };
  auto cosine = [&](double x) { c.fpush(x); x87_op_fcos(c); return c.fpop(); };
  auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
  double sp = sine(p), cp = cosine(p), sy = sine(y), cy = cosine(y), sr = sine(r), cr = cosine(r);
  // Multiplying a row vector by this matrix applies r about z first, then p about x, then y about
  // y. With p and r zero and y a quarter turn, the z axis (0, 0, 1) goes to (1, 0, 0).
  const double rows[4][4] = {
      {c.fprec(mul(cy, cr) + mul(mul(sy, sp), sr)), mul(cp, sr), c.fprec(mul(mul(cy, sp), sr) - mul(sy, cr)), 0.0},
      {c.fprec(mul(mul(sy, sp), cr) - mul(cy, sr)), mul(cp, cr), c.fprec(mul(sy, sr) + mul(mul(cy, sp), cr)), 0.0},
      {mul(cp, sy), -sp, mul(cp, cy), 0.0},
      {0.0, 0.0, 0.0, 1.0}};
  GuestMat4 mat{m};
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t col = 0; col < 4; ++col) mat.set(row, col, static_cast<float>(rows[row][col]));
  }
}

// The two flags are kept opposite to each other, so both must be written together.
void push_feedback_off(uint32_t object) {
  st8(object + GameFeedback::kOn, 0);
  st8(object + GameFeedback::kOff, 1);
  st32(object + GameFeedback::kWord612, 0);
}

}  // namespace

// Works on the speed at self + kSpeed: pushes change it, then friction or roll-back, then it turns
// the wheel, and after the completion check it turns the two children and feeds the sound. The
// local pushed suppresses friction and restarts the idle time, and triggered protects the feedback
// in the frame of completion.
GUEST_FUNCTION(0x3EB20, PushWheel_Update) {
  uint32_t self = c.g_ecx;
  bool pushed = false, triggered = false;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t speed_at = self + PushWheel::kSpeed;
  double zero = push_f(guest_data::FloatZero);
  const uint32_t parts[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  uint32_t pos = scene + SceneNode::kPosition;
  for (uint32_t slot = 0; slot < WheelUpdate::kPushSlots; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    // The first empty slot ends the loop, as does a child without an object, so pushers must fill
    // the slots from 0 without gaps.
    if (child == 0) break;
    uint32_t linked = ld32(child + ResourceNode::kObject);
    if (linked == 0) break;
    uint32_t lpos = ld32(linked + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    // Once bit 0 marks the wheel as complete, pushes no longer count, but the carry offsets below
    // are still computed.
    if ((ld32(self + PushWheel::kFlags) & 1) == 0 &&
        (ld32(linked + WheelUpdate::kPusherState) & WheelUpdate::kPushing) != 0) {
      // d = this position - the pusher's goes into the arc tangent as the x87 stack holds it.
      pushed = true;
      // fpatan divides the value pushed first by the one pushed second, so the angle is atan2(dx,
      // dy). A pusher at smaller x gives a positive angle and adds speed; one at larger x gives a
      // negative angle and takes speed away. For example, dx = 1, dy = -1 gives three quarters of
      // pi, the wide gain, and dx = -1, dy = 1 gives minus a quarter of pi, the narrow loss.
      c.fpush(c.fprec(push_f(pos + Vec4::kX) - push_f(lpos + Vec4::kX)));
      c.fpush(c.fprec(push_f(pos + Vec4::kY) - push_f(lpos + Vec4::kY)));
      x87_op_fpatan(c);
      double a = c.fpop();
      double speed = push_f(speed_at);
      if (a >= push_f(guest_data::FloatHalfPi)) {
        speed = c.fprec(speed + push_f(guest_data::PushWheelPushGainWide));
      } else if (a >= zero) {
        speed = c.fprec(speed + push_f(guest_data::WheelSpeedDecay));
      } else if (a > push_f(guest_data::FloatMinusHalfPi)) {
        speed = c.fprec(speed - push_f(guest_data::PushWheelPushLossNarrow));
      } else {
        speed = c.fprec(speed - push_f(guest_data::PushWheelPushLossWide));
      }
      // Stored inside the loop, so the next pusher starts from the speed already rounded to float.
      push_store(speed_at, speed);
    }
    {
      GuestLocal m1(c, Matrix4::kSize, 16);
      GuestLocal m2(c, Matrix4::kSize, 16);
      GuestLocal w(c, Vec4::kSize, 16);
      GuestLocal u(c, Vec4::kSize, 16);
      GuestLocal u2(c, Vec4::kSize, 16);
      for (int i = 0; i < 3; ++i) {
        // w is the child node's position relative to the wheel, the arm that is to be turned.
        push_store(w + parts[i], c.fprec(push_f(child + ResourceNode::kPosition + parts[i]) - push_f(pos + parts[i])));
      }
      push_store(w + Vec4::kW, c.fprec(0.0 - push_f(pos + Vec4::kW)));
      // The node's rotation is applied with negated angles and then the scene's current rotation,
      // so the arm follows how far the wheel has turned from its placement. With zero node angles
      // the arm simply turns by the current rotation.
      double k = push_f(guest_data::FloatMinusOne);
      push_rotation(c, m1.addr(), c.fprec(k * push_f(node + ResourceNode::kRotation + Vec4::kX)),
                    c.fprec(k * push_f(node + ResourceNode::kRotation + Vec4::kY)),
                    c.fprec(k * push_f(node + ResourceNode::kRotation + Vec4::kZ)));
      c.icall_std(site(2), guest_addr::Xgx_VectorTransform, u.addr(), w.addr(), m1.addr());
      push_rotation(c, m2.addr(), push_f(scene + SceneNode::kRotation + Vec4::kX),
                    push_f(scene + SceneNode::kRotation + Vec4::kY), push_f(scene + SceneNode::kRotation + Vec4::kZ));
      c.icall_std(site(3), guest_addr::Xgx_VectorTransform, u2.addr(), u.addr(), m2.addr());
      // (P + u') stays on the x87 stack; only the offset is stored.
      for (uint32_t part : parts) {
        double target = c.fprec(push_f(pos + part) + push_f(u2 + part));
        // The offset is the move that brings the linked object from where it stands to the turned
        // point on the wheel.
        push_store(linked + WheelUpdate::kCarryOffset + part, c.fprec(target - push_f(lpos + part)));
      }
    }
  }
  if (!pushed) push_store(speed_at, c.fprec(push_f(speed_at) - push_f(guest_data::NormaliseMinLength)));
  // Pushes and friction cannot drive the wheel backwards, since a negative speed is cut to 0 here.
  // A backward turn can come from the roll-back below, which is why that step follows the clamp.
  if (push_f(speed_at) < zero) st32(speed_at, 0);
  uint32_t idle_at = self + PushWheel::kIdleTime;
  uint32_t pitch_at = scene + SceneNode::kRotation + Vec4::kX;
  uint32_t notch_at = self + PushWheel::kNotchAngle;
  if (push_f(speed_at) > 0.0 || pushed) {
    // Motion or a push reloads the delay to twice the frame rate. At a rate of 60 with a frame
    // step of 1, the wheel must rest for 120 frames before it rolls back.
    push_store(idle_at, c.fprec(push_f(guest_data::FrameRateF) + push_f(guest_data::FrameRateF)));
  } else {
    if (push_f(idle_at) <= 0.0) {
      st32(idle_at, 0);
    } else {
      // The subtraction may leave a value just below 0, such as 0.5 - 1 = -0.5. The equality test
      // below then fails, and the roll-back starts one frame later, after the branch above has set
      // it to exactly 0.
      push_store(idle_at, c.fprec(push_f(idle_at) - push_f(guest_data::BaseOverFrameRate)));
    }
    double a = push_f(pitch_at);
    if (push_f(idle_at) == 0.0 && a > push_f(notch_at)) {
      // The step stays on the x87 stack, or is the roll-back float.
      double step = c.fprec(push_f(notch_at) - a);
      if (step < push_f(guest_data::PushWheelSettleStepLimit)) {
        uint32_t back = WheelUpdate::kRollBackBits;
        float back_f;
        // The constant holds the bit pattern of a float, so it is copied as bits and not converted
        // as a number.
        std::memcpy(&back_f, &back, sizeof back_f);
        step = back_f;
      }
      // Adding the step and subtracting the angle again keeps the movement as rounded at that
      // angle. Written as the speed, it then passes through the same turning code as a push and
      // reaches the children as well.
      push_store(speed_at, c.fprec(c.fprec(a + step) - a));
    }
  }
  push_store(pitch_at, c.fprec(push_f(pitch_at) + c.fprec(push_f(speed_at) * push_f(guest_data::BaseOverFrameRate))));
  // The rotation has just changed, so the cached world transform is marked as out of date.
  st8(scene + SceneNode::kWorldValid, 0);
  double next_notch = c.fprec(push_f(notch_at) + push_f(guest_data::Float_2F8EA8));
  // The notch moves up by at most one step per frame and has no path back down here. With a notch
  // of 1.0 and a step of 0.5, a pitch of exactly 1.5 already raises it.
  if (next_notch <= push_f(pitch_at)) push_store(notch_at, next_notch);
  c.icall_this(site(4), guest_addr::RegisteredObject_GetResourceChild, self, WheelUpdate::kPushForwardSlot);
  uint32_t c3 = c.g_eax;
  uint32_t flag = ld32(self + RotatorBaseFields::kProgressFlag);
  {
    GuestLocal set(c, 4);
    st32(set.addr(), 0);  // read as 0 when the flag ID is invalid
    c.icall_this(site(5), guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, set.addr());
    // The pitch was updated above, so this held speed first shows in the children and the sound,
    // and turns the wheel itself in the next frame.
    if (ld32(set.addr()) != 0) st32(speed_at, WheelUpdate::kPushHeldSpeedBits);
  }
  if (c3 != 0) {
    // Bit 0, set just below, makes the completion run once. It also depends on the forward child,
    // because this block is skipped without one.
    if (push_f(speed_at) >= push_f(guest_data::PushWheelCompletionSpeed) && (ld32(self + PushWheel::kFlags) & 1) == 0) {
      c.icall_this(site(6), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
      st32(self + PushWheel::kFlags, ld32(self + PushWheel::kFlags) | 1);
      c.icall_this(site(7), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   WheelUpdate::kCompleteMessage, 0u);
      c.icall_this(site(8), guest_addr::RegisteredObject_GetResourceData, self, WheelUpdate::kPushTargetSlot, 1u);
      uint32_t target = c.g_eax;
      // The node's value is passed on as raw float bits, and a zero value means that neither the
      // call nor the countdown takes place. The test is written as not equal, so a NaN counts as a
      // value.
      if (target != 0 && node != 0 && !(push_f(node + WheelUpdate::kNodeValue) == zero)) {
        c.vcall(site(9), target, WheelUpdate::kSlotComplete, ld32(node + WheelUpdate::kNodeValue));
        stf32(self + RotatorBase::kTimer + CountdownTimer::kRemaining, WheelUpdate::kCountdownAfter);
        st32(self + RotatorBase::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        triggered = true;
      }
    }
    // Overwrites whatever friction did earlier in the frame, so a completed wheel keeps turning at
    // the held speed.
    if ((ld32(self + PushWheel::kFlags) & 1) != 0) st32(speed_at, WheelUpdate::kPushHeldSpeedBits);
    uint32_t obj = ld32(c3 + ResourceNode::kObject);
    if (obj != 0) {
      uint32_t os = ld32(obj + RegisteredObject::kSceneObject);
      uint32_t at = os + SceneNode::kRotation + Vec4::kX;
      push_store(at, c.fprec(push_f(at) + c.fprec(push_f(speed_at) * push_f(guest_data::BaseOverFrameRate))));
      st8(os + SceneNode::kWorldValid, 0);
    }
  }
  c.icall_this(site(10), guest_addr::RegisteredObject_GetResourceChild, self, WheelUpdate::kPushBackwardSlot);
  uint32_t c4 = c.g_eax;
  if (c4 != 0 && ld32(c4 + ResourceNode::kObject) != 0) {
    uint32_t os = ld32(ld32(c4 + ResourceNode::kObject) + RegisteredObject::kSceneObject);
    uint32_t at = os + SceneNode::kRotation + Vec4::kX;
    // The same amount as for the forward child, rounded first and then negated, so the two turn by
    // equal and opposite steps.
    double turn = -c.fprec(push_f(speed_at) * push_f(guest_data::BaseOverFrameRate));
    push_store(at, c.fprec(push_f(at) + turn));
    st8(os + SceneNode::kWorldValid, 0);
  }
  uint32_t feedback = ld32(guest_data::GameStateInGameScreen);
  uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject);
  bool near = false;
  if (push_f(speed_at) <= push_f(guest_data::PushWheelCompletionSpeed) && ch != 0) {
    double dx = c.fprec(push_f(pos + Vec4::kX) - push_f(ch + SceneNode::kPosition + Vec4::kX));
    double dz = c.fprec(push_f(pos + Vec4::kZ) - push_f(ch + SceneNode::kPosition + Vec4::kZ));
    // The squared horizontal distance is compared with a squared limit. Height is left out, so a
    // character above or below the wheel still counts as near.
    near = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)) < push_f(guest_data::PanLeftSectorStart);
  }
  if (near) {
    uint32_t timer = self + RotatorBase::kTimer;
    // The countdown runs while the character is near, but it subtracts the time since the last
    // stamp, including time spent away. With 5 left and 8 passed, it drops to 0 on return.
    if (!(push_f(timer + CountdownTimer::kRemaining) == zero)) {
      push_store(timer + CountdownTimer::kRemaining,
                 c.fprec(push_f(timer + CountdownTimer::kRemaining) -
                         c.fprec(push_f(guest_data::GameClock) - push_f(timer + CountdownTimer::kLastClock))));
      if (push_f(timer + CountdownTimer::kRemaining) <= zero) st32(timer + CountdownTimer::kRemaining, 0);
      st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    // Once the wheel is complete and its countdown has run out, the feedback stays off although
    // the character is near.
    if (push_f(timer + CountdownTimer::kRemaining) == zero && (ld32(self + PushWheel::kFlags) & 1) != 0) {
      push_feedback_off(feedback);
    } else {
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
      // While this kind of camera is active, or the speed is not above 0, the feedback fields keep
      // the values they had.
      bool push_camera = camera != 0 && ld32(camera + RideFlow::kCameraType) == WheelUpdate::kPushCamera;
      if (!push_camera && push_f(speed_at) > 0.0) {
        st8(feedback + GameFeedback::kOn, 1);
        st8(feedback + GameFeedback::kOff, 0);
        st32(feedback + GameFeedback::kWord612, 0);
        // The level grows in proportion to the speed, so a harder turn gives stronger feedback.
        push_store(feedback + GameFeedback::kLevel, c.fprec(push_f(guest_data::Float_2F8EA0) * push_f(speed_at)));
      }
    }
  } else if (!triggered) {
    // Reached when the character is out of range, missing, or the speed is above the completion
    // speed. The frame that started the countdown is left out.
    push_feedback_off(feedback);
  }
  // Comes last so that the sound follows the final speed, after the held value has been applied.
  c.icall_this(site(11), guest_addr::RotatorBase_UpdateLoopSound, self, ldf32(speed_at), WheelUpdate::kPushSoundScale);
  c.g_eax = 2;
  c.ret(0);
}
