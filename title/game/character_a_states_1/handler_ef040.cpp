// Character A's handler EF040: a fixed heading-relative motion through two animations, the first
// moving only inside its event window and summing the distance, the second at a scaled rate;
// the current camera carries a flag for as long as the state lasts.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kEf040EnterHook = 134;
constexpr uint32_t kEf040CameraFlag = 0x100;
constexpr uint32_t kEf040AnimFirst = 0x0900004F;
constexpr uint32_t kEf040AnimSecond = 0x09000152;

// Gives 0 when there is no owner and also when the owner has no current camera, so callers must
// test the result before writing through it.
uint32_t ef040_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

// True means state 24 has already been requested, and the caller must return at once without
// touching the state further. The two site ids are passed in because both animations use this
// test.
bool ef040_opposed_a(GuestContext& c, uint32_t ret_test, uint32_t ret_set, uint32_t self) {
  c.icall_this(ret_test, guest_addr::CharacterA_DampAndTestOpposedMotionA, self, 0.95f);
  if (c.al() == 0) return false;
  c.icall_this(ret_set, guest_addr::Character_SetBehaviourState, self, 24u, 0u, 0u);
  return true;
}

// Phase 0. The first three calls run on every step; after the two general exits the current
// animation picks the motion, and both animations then share the tests at the end. With any other
// animation the step goes straight to those tests.
void ef040_step(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  c.icall_this(site(10), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(12), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(13), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(14), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  uint32_t rec = character_a_motion_record(self);
  st16(rec + MR::kMotionFlagsWord, static_cast<uint16_t>(ld16(rec + MR::kMotionFlagsWord) | 1));
  uint32_t anim = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation);
  uint32_t d = self + CA::kLinkPoint;
  if (anim == kEf040AnimFirst) {
    // The window is tested before this frame's events are read, so the frame with the opening
    // event does not move yet, while the frame with the closing event still does.
    if (ld32(self + CA::kMotionWindow) == 1) {
      if (ef040_opposed_a(c, site(15), site(16), self)) return;
      c.icall_this(site(17), guest_addr::Character_AddYawRotatedVecToAccumB, self, d);
      // Adds the z part of the motion, 0.4 a frame, so three moving frames give about 1.2. In this
      // state the field serves as a distance sum, used again when the state goes to 17.
      stf32(self + CA::kSmoothSpeed,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kSmoothSpeed)) +
                                       ldf32(d + Vec4::kZ))));
    }
    uint8_t events = ld8(self + CA::kEventBits);
    if (events & 0x04) st32(self + CA::kMotionWindow, 1);
    // Tested after the opening bit, so if both arrive in one frame the window ends up closed.
    if (events & 0x08) st32(self + CA::kMotionWindow, 0);
    if (events & 0x01) {
      c.icall_this(site(18), guest_addr::Character_RequestAnimation, self, kEf040AnimSecond);
    }
  } else if (anim == kEf040AnimSecond) {
    // The second animation has no window: it tests and moves on every frame.
    if (ef040_opposed_a(c, site(19), site(20), self)) return;
    {
      GuestLocal v(c, Vec4::kSize);
      double scale = ldf32(guest_data::FloatThreeQuarters);
      // Scales into a local and leaves the stored motion as it is, so the rate does not shrink
      // from frame to frame. At 0.75 the z of 0.4 becomes 0.3.
      for (uint32_t i = 0; i < Vec4::kSize; i += 4) {
        stf32(v + i, static_cast<float>(c.fprec(ldf32(d + i) * scale)));
      }
      c.icall_this(site(21), guest_addr::Character_AddYawRotatedVecToAccumB, self, v.addr());
    }
    // On this event the state goes to 5 unless action 1 is active; if it is, the step goes on to
    // the shared tests below.
    if (ld8(self + CA::kEventBits) & 0x01) {
      c.icall_this(site(22), guest_addr::Character_IsAction1Active, self, 0u);
      if (!al()) {
        c.icall_this(site(23), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
        return;
      }
    }
  }
  // Unlike the first opposed motion test, this one also runs while the window is closed.
  c.icall_this(site(24), guest_addr::CharacterA_DampAndTestOpposedMotionB, self, 0.25f);
  if (al()) {
    c.icall_this(site(25), guest_addr::Character_SetBehaviourState, self, 24u, 0u, 0u);
    return;
  }
  c.icall_this(site(26), guest_addr::Character_HasMotionOrRising, self);
  if (al()) {
    st32(self + CA::kEventBits, ld32(self + CA::kEventBits) | 0x400);
    st32(self + CA::kLastEventId, 0x1600001E);
    c.icall_this(site(27), guest_addr::Character_SpawnEffectAndSound, self, 1.0f, 0u);
    // The sum is saved before the switch, so nothing done to the field during the switch can
    // affect the distance stored below.
    float s = ldf32(self + CA::kSmoothSpeed);
    stf32(self + CA::kForwardSpeed, 2.0f);
    c.icall_this(site(28), guest_addr::Character_SetBehaviourState, self, 17u, 0u, 0u);
    // Written after the switch so that these values are the ones left standing. The distance is
    // capped at 1.5: a sum of 1.2 is kept, while four frames, about 1.6, give 1.5.
    stf32(self + CA::kDistance1748, s < ldf32(guest_data::FloatOneAndHalf) ? s : 1.5f);
    st32(self + CA::kIntegrationCountdown, 10);
    return;
  }
  c.icall_this(site(29), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    c.icall_this(site(30), guest_addr::Character_SetBehaviourState, self, 49u, 0u, 1u);
    // Set after the switch, so 0.5 replaces any forward speed the switch may have left.
    stf32(self + CA::kForwardSpeed, 0.5f);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8; param is not read.
GUEST_FUNCTION(0xEF040, CharacterA_HandlerEF040) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.vcall(site(1), self, kEf040EnterHook);
    c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kEf040AnimFirst);
    // The motion is set once here and only read by the step: 0.4 down in y and 0.4 along z, turned
    // by the yaw as it is added.
    uint32_t d = self + CA::kLinkPoint;
    stf32(d + Vec4::kX, 0.0f);
    stf32(d + Vec4::kY, -0.4f);
    stf32(d + Vec4::kZ, 0.4f);
    stf32(d + Vec4::kW, 0.0f);
    st32(self + CA::kActionWindow, 0);
    // The window must start closed and the sum at zero, or motion and distance left in these
    // fields would count for this run.
    st32(self + CA::kMotionWindow, 0);
    stf32(self + CA::kSmoothSpeed, 0.0f);
    uint32_t camera = ef040_camera();
    if (camera != 0) {
      // ORed in here and masked out on leave, so the camera's other flags are kept in both
      // directions.
      st32(camera + CameraModeState::kFlags,
           ld32(camera + CameraModeState::kFlags) | kEf040CameraFlag);
    }
  } else if (phase == 0) {
    ef040_step(c, site, self);
  } else if (phase == 2) {
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    uint32_t camera = ef040_camera();
    if (camera != 0) {
      st32(camera + CameraModeState::kFlags,
           ld32(camera + CameraModeState::kFlags) & ~kEf040CameraFlag);
    }
  }
  c.ret(8);
}
