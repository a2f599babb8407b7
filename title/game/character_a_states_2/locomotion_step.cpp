// The locomotion animation step shared by the characters' ground movement: the run animation
// while the stick is held, slow-down and stop animations by the measured speed once it is
// released, turning the model into the motion, footstep objects, and the eased playback rate.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace CO = CharacterObject;
namespace CS = CharacterScene;

// Animation IDs, compared with the scene's animation word and passed to the request call. The two
// start IDs share one branch in released().
constexpr uint32_t kAnimRun = 0x09000003;
constexpr uint32_t kAnimSlowDown = 0x0900018D;
constexpr uint32_t kAnimStop = 0x09000192;
constexpr uint32_t kAnimIdle = 0x09000002;
constexpr uint32_t kAnimStartA = 0x09000034;
constexpr uint32_t kAnimStartB = 0x0900003E;
// Bits of the character's event word. The ended bit is only tested here; the footstep bit is
// tested and then cleared.
constexpr uint32_t kEventEnded = 0x1;
constexpr uint32_t kEventFootstep = 0x400;
constexpr uint32_t kFootstepPackage = 0x01000040;
constexpr uint32_t kFootstepItem = 0x04000188;
constexpr uint32_t kFootstepUnplaced = 0x20;  // GameObject flag when the placement failed
constexpr float kFootstepOffsetZ = -0.5f;
constexpr float kRateNormal = 60.0f;
constexpr float kRateFlagged = 90.0f;
constexpr float kTurnRate = 0.1f;
constexpr float kTurnStep = 0.06283185f;

// Lives for one call of the step and carries the guest context and the addresses its helpers
// share. The ret parameters take the call-site value handed on to each guest call.
struct Step {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t scene;

  // The list head points at the node embedded in the item, so the node offset is subtracted to get
  // the item. An empty list must stay 0, since subtracting from 0 would wrap to a bogus non-zero
  // address.
  uint32_t item() const {
    uint32_t head = ld32(scene + CS::kAttachHead);
    return head != 0 ? head - CS::kAttachNode : 0;
  }
  // Only the low byte of the result counts as the answer; the upper bits of eax are ignored.
  bool model_flag(uint32_t ret) {
    c.icall_this(ret, guest_addr::Character_TestModelFlags1Not8, self, 0u);
    return c.al() != 0;
  }
  bool request(uint32_t ret, uint32_t anim) {
    c.icall_this(ret, guest_addr::Character_RequestAnimation, self, anim);
    return c.al() != 0;
  }
  void entry_value(uint32_t ret) {
    c.icall_this(ret, guest_addr::GameObject_SetModelEntryValue, self, self + CO::kTurnBlend, 0u);
  }
  // The guest sets the rate without testing the item; without one we skip the call.
  void set_rate(uint32_t ret, uint32_t on, float rate) {
    if (on != 0) c.icall_this(ret, guest_addr::RateNode_SetRate, on, rate);
  }
  uint32_t first_attachment(uint32_t ret) {
    c.icall_this(ret, guest_addr::SceneObject_GetFirstAttachment, scene);
    return c.g_eax;
  }
  // The request's answer is dropped, so the entry value is set even when the run animation is
  // refused.
  void run_anim(uint32_t r1, uint32_t r2) {
    request(r1, kAnimRun);
    entry_value(r2);
  }

  // Scales the offset position by the motion scale, takes its length as the speed and picks the
  // next animation from the one now playing. An offset of (0, 0, 3, 0) at scale 1 gives speed 3.
  void released(float stop_speed, float walk_speed) {
    GuestLocal off(c, Vec4::kSize, 4);
    c.icall_this(site(10), guest_addr::Character_GetOffsetPosition, self, off.addr());
    double scale = ldf32(self + CO::kMotionScale);
    GuestVec4 d{off.addr()};
    float s[4];
    for (uint32_t i = 0; i < 4; ++i) s[i] = static_cast<float>(c.fprec(d.get(i) * scale));
    // The squares are added in the order 1, 2, 3, 0, with each step rounded by fprec. Reordering
    // or merging the sums can change the last bits of the speed.
    double l = c.fprec(static_cast<double>(s[1]) * s[1]);
    l = c.fprec(l + c.fprec(static_cast<double>(s[2]) * s[2]));
    l = c.fprec(l + c.fprec(static_cast<double>(s[3]) * s[3]));
    l = c.fprec(l + c.fprec(static_cast<double>(s[0]) * s[0]));
    float floor = ldf32(guest_data::FloatZero);
    // A NaN sum fails the comparison and yields the floor value instead of reaching the square
    // root.
    float speed = l >= floor ? static_cast<float>(c.fprec(std::sqrt(l))) : floor;
    uint32_t anim = ld32(scene + CS::kAnimationId);
    if (anim == kAnimSlowDown) {
      slow_down(speed, stop_speed, s);
    } else if (anim == kAnimStartA || anim == kAnimStartB) {
      // A speed exactly at the walk limit counts as slow and goes to the stop animation.
      request(site(30), speed > walk_speed ? kAnimSlowDown : kAnimStop);
    } else if (anim == kAnimStop) {
      // The stop animation has to report its end before idle is requested; until then nothing is
      // asked for.
      if (ld32(self + CO::kEventFlags) & kEventEnded) {
        request(site(31), kAnimIdle);
        entry_value(site(32));
      }
    } else if (speed > walk_speed) {
      // Reached from any other animation, idle included. At or below the walk limit the current
      // animation is left alone.
      request(site(33), kAnimSlowDown);
    }
  }

  // Lowers the playback rate with the speed, then turns the yaw and handles a footstep event. With
  // constants 60 and 20, speed 3 and divisor 6, q is 0.5 and the rate is 60 - 0.5 x 20 = 50.
  void slow_down(float speed, float stop_speed, const float* s) {
    double one = ldf32(guest_data::FloatOne);
    double q = c.fprec(static_cast<double>(speed) / ldf32(self + CharacterAStates2::kSpeedDivisor));
    // Caps the ratio at 1 so a fast character never exceeds the base rate. A NaN ratio is passed
    // through, not replaced by 1.
    double r = (q < one || std::isnan(q)) ? q : 1.0;
    float rate = static_cast<float>(
        c.fprec(ldf32(guest_data::Float_2F0790) - c.fprec(c.fprec(one - r) * ldf32(guest_data::Float_2F1A28))));
    set_rate(site(11), first_attachment(site(12)), rate);
    if (speed < stop_speed) {
      // The rate is put back before the stop is requested, so the reset holds whether or not the
      // request is granted.
      set_rate(site(13), first_attachment(site(14)), kRateNormal);
      // A refused stop returns early, leaving the yaw alone and the footstep bit still set. A
      // granted one carries on to the turn below.
      if (!request(site(15), kAnimStop)) {
        run_anim(site(16), site(17));
        return;
      }
    }
    c.icall_cdecl(site(18), guest_addr::WrapAngle, ldf32(scene + CS::kYaw));
    float wrapped = static_cast<float>(c.fpop());
    // The push order matters: fpatan takes the arctangent of the first value pushed over the
    // second, here s[0] over s[2]. Motion (0, 0, 3) gives 0, and adding pi makes the target pi.
    c.fpush(static_cast<double>(s[0]));
    c.fpush(static_cast<double>(s[2]));
    x87_op_fpatan(c);
    float target = static_cast<float>(c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi)));
    c.icall_cdecl(site(19), guest_addr::ApproachAngle, wrapped, target, kTurnRate, kTurnStep);
    stf32(scene + CS::kYaw, static_cast<float>(c.fpop()));
    // The yaw has just changed, so the transform-valid byte is cleared along with it.
    st8(scene + CS::kTransformValid, 0);
    uint32_t events = ld32(self + CO::kEventFlags);
    if ((events & kEventFootstep) == 0) return;
    if (speed > ldf32(guest_data::Float_2F0AA4)) footstep(s);
    // The bit is consumed even if the speed was too low for a footstep. The word is read again
    // because the guest calls in footstep() could have changed it, and only this one bit is
    // removed.
    st32(self + CO::kEventFlags, ld32(self + CO::kEventFlags) & ~kEventFootstep);
  }

  // Spawns a footstep only if the motion has a positive component along the rotated axis. The
  // vectors are not normalised because only the sign of the dot product is used.
  void footstep(const float* s) {
    GuestLocal axis(c, Vec4::kSize, 4);
    c.icall_this(site(20), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
    GuestVec4 a{axis.addr()};
    double dot = c.fprec(static_cast<double>(s[1]) * a.get(1));
    dot = c.fprec(dot + c.fprec(static_cast<double>(s[2]) * a.get(2)));
    dot = c.fprec(dot + c.fprec(static_cast<double>(s[3]) * a.get(3)));
    dot = c.fprec(dot + c.fprec(static_cast<double>(s[0]) * a.get(0)));
    if (!(dot > ldf32(guest_data::FloatZero))) return;
    // The rotation is read after slow_down() has stored the new yaw, so the footstep gets the
    // turned orientation.
    GuestVec4 p{scene + CS::kPosition}, o{scene + CS::kRotation};
    c.icall_cdecl(site(21), guest_addr::CreateTypedObject, kFootstepPackage, kFootstepItem, p.get(0), p.get(1),
                  p.get(2), p.get(3), o.get(0), o.get(1), o.get(2), o.get(3), 0u, 1.0f);
    uint32_t obj = c.g_eax;
    if (obj == 0) return;
    c.icall_this(site(22), guest_addr::SpawnedObject_PlaceAtObjectById, obj, ld32(self + RegisteredObject::kSerialId), 0.0f,
                 0.0f, kFootstepOffsetZ, 0.0f);
    // An object that could not be placed is kept and marked; its other flag bits are preserved.
    if (c.al() == 0) st32(obj + GameObject::kFlags, ld32(obj + GameObject::kFlags) | kFootstepUnplaced);
  }

  // Moves the rate one step towards 60, or 90 when the model flag is set. The flag is asked before
  // the item is checked, so that call happens even with nothing attached.
  void ease_rate() {
    float target = model_flag(site(40)) ? kRateFlagged : kRateNormal;
    uint32_t it = item();
    if (it == 0) return;
    // The rate read back is a product on the x87 stack; only the new rate is stored.
    c.icall_this(site(41), guest_addr::RateNode_GetRate, it);
    double cur = c.fpop();
    double diff = c.fprec_sub(static_cast<double>(target), cur);
    // Within the small limit the step is the whole difference, so the rate lands exactly on the
    // target. With a limit of 0.5, 59.75 goes to 60 at once, while 57.5 goes to 58.5.
    double step = std::fabs(diff) < std::fabs(ldf64(guest_data::InterimPhasePeriod)) ? diff
                                                                                      : ldf32(guest_data::FloatOne);
    // The fixed step is positive, so it is negated when the rate is above the target: 70 goes to
    // 69.
    if (diff < ldf32(guest_data::FloatZero)) step = -std::fabs(step);
    c.icall_this(site(42), guest_addr::RateNode_SetRate, it, static_cast<float>(c.fprec_add(cur, step)));
  }
};

}  // namespace

// (unused word, stopSpeed, walkSpeed); pops 12.
GUEST_FUNCTION(0xF4C00, CharacterA_LocomotionAnimStep) {
  uint32_t self = c.g_ecx;
  // Argument 0 is never read, but it still counts among the 12 bytes popped at the end.
  float stop_speed = c.arg_f32(1);
  float walk_speed = c.arg_f32(2);
  Step st{c, site, self, ld32(self + CharacterObject::kSceneObject)};
  if (!st.model_flag(site(1))) {
    st.run_anim(site(2), site(3));
    st.set_rate(site(4), st.item(), kRateNormal);
  } else {
    // Undoes the lowered slow-down rate before the stick is looked at, so a stick pushed again
    // runs from 60. If it is still released, slow_down() sets its own rate afterwards.
    if (ld32(st.scene + CharacterScene::kAnimationId) == kAnimSlowDown) st.set_rate(site(5), st.item(), kRateNormal);
    double dead = ldf32(guest_data::Float_2EE920);
    // The stick counts as released only if the delayed magnitude and input samples 0 and 1 are all
    // strictly below the limit. Each sample is fetched only while the earlier readings agree, so
    // one reading at the limit means held.
    bool released = ldf32(self + CharacterObject::kDelayedStickMagnitude) < dead;
    if (released) {
      c.icall_this(site(6), guest_addr::Character_GetInputSample, self, 0u);
      released = ldf32(c.g_eax + CharacterInputSample::kMagnitude) < dead;
    }
    if (released) {
      c.icall_this(site(7), guest_addr::Character_GetInputSample, self, 1u);
      released = ldf32(c.g_eax + CharacterInputSample::kMagnitude) < dead;
    }
    if (released) {
      st.released(stop_speed, walk_speed);
    } else {
      st.run_anim(site(8), site(9));
    }
  }
  // Runs after both branches, so it also acts on a rate set earlier in the same call.
  st.ease_rate();
  c.ret(12);
}
