// Character F's two states at a linked object: the guided approach to a placed object's path and
// the placed action there, and the repeated action that advances a linked object on each hit.
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_sound.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace C = CharacterFStateCamera;
namespace L = CharacterFLinkedObject;

constexpr uint32_t kGuideAnimFirst = 0x09000161;
constexpr uint32_t kGuideAnimAction = 0x09000162;
constexpr uint32_t kGuideAnimAgain = 0x09000163;
constexpr uint32_t kGuideProgressFlag = 0x4400018C;
constexpr uint32_t kGuideKey = 0x410000FC;
constexpr uint32_t kGuideEventConsume = 0x4;
// Consumed in this order from site 34 on, one site per entry, so the list ends at site 38. The
// next site guide_action uses is 40, which leaves room for one more entry.
constexpr uint32_t kGuideConsumed[] = {1, 0, 1, 4, 3};
// The path points the approach test stored: P1 .. P5 follow P0 at +2308.
constexpr uint32_t kGuideP1 = 1, kGuideP2 = 2, kGuideP3 = 3, kGuideP4 = 4, kGuideP5 = 5;

constexpr uint32_t kRepeatAnimOpen = 0x0900015E;
constexpr uint32_t kRepeatAnimMiddle = 0x0900015F;
constexpr uint32_t kRepeatAnimClose = 0x09000160;
// The middle animation ends three times before the closing is requested: the first two ends lower
// the counter from 2 to 1 and to 0, and the third finds it at 0.
constexpr int32_t kRepeatCount = 2;
constexpr uint32_t kRepeatEventHit = 0x4;

bool linked_al(GuestContext& c) { return c.al() != 0; }

uint32_t linked_point(uint32_t self, uint32_t k) { return self + F::kPathPoints + Vec4::kSize * k; }

// Answers 0 when there is no camera owner; callers test for that before touching the camera.
uint32_t linked_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + C::kOwnerCurrent) : 0;
}

// Looks the object up by its stored serial at each use instead of keeping a pointer between
// frames. Callers treat 0 as no object and carry on without it.
uint32_t linked_find(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + F::kLinkedSerial),
               0u);
  return c.g_eax;
}

// Changes the guide bit and keeps the camera's other flags. It is set on entering the guided state
// and cleared both on arrival and on leaving, so leaving during the approach clears it too.
void linked_mark_camera(bool on) {
  uint32_t camera = linked_camera();
  if (camera == 0) return;
  uint32_t w = ld32(camera + C::kFlags);
  st32(camera + C::kFlags, on ? (w | C::kGuideFlag) : (w & ~C::kGuideFlag));
}

// The camera's view vector P5 (nothing without a camera).
void linked_view(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t camera = linked_camera();
  if (camera == 0) return;
  uint32_t p = linked_point(self, kGuideP5);
  c.icall_this(ret, guest_addr::View_SetVectorsFromArgs, camera, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
               ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
}

// The x87 instruction takes y from below x on the stack, so y has to be pushed first. The result
// is returned without rounding it to a float.
double linked_atan2(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

// Ends the approach: places the character at P4 or a little beyond it, points the camera, faces
// along P3 to P4 and starts the action animation. The random draw both picks the place and is
// handed to the model.
void guide_arrive(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene) {
  linked_mark_camera(false);
  c.icall_this(site(20), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r = c.fpop();  // stored, and compared below as the draw left it on the x87 stack
  stf32(self + F::kLocal1744, static_cast<float>(r));
  uint32_t p3 = linked_point(self, kGuideP3), p4 = linked_point(self, kGuideP4);
  double e[4], n[4];
  for (uint32_t i = 0; i < 4; ++i) {
    e[i] = c.fprec(static_cast<double>(ldf32(p4 + 4 * i)) - ldf32(p3 + 4 * i));
    // Copies P4 now, because its height is raised further down for the camera and the character
    // must not be placed at the raised height.
    n[i] = ldf32(p4 + 4 * i);
  }
  double c5 = ldf32(guest_data::FloatZero);
  // A low draw moves the place one unit past P4, away from P3. With P3 = (0, 0, 0) and P4 = (3, 0,
  // 4) the length is 5, the step (0.6, 0, 0.8) and the place (3.6, 0, 4.8). Other draws use P4
  // itself.
  if (r < ldf32(guest_data::FloatHalf)) {
    double sq = c.fprec(c.fprec(c.fprec(e[0] * e[0]) + c.fprec(e[1] * e[1])) + c.fprec(e[2] * e[2]));
    // The comparison fails for a NaN sum, which then skips the square root. A NaN or very short
    // difference goes to the branch that adds it unscaled, so there is no division by a length
    // near zero.
    double len = sq >= c5 ? c.fprec_sqrt(sq) : 0.0;
    if (sq >= c5 && len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
      for (uint32_t i = 0; i < 3; ++i) n[i] = c.fprec(n[i] + c.fprec(e[i] * s));
      n[3] = c.fprec(n[3] + c.fprec(c5 * s));
    } else {
      for (uint32_t i = 0; i < 3; ++i) n[i] = c.fprec(n[i] + e[i]);
      n[3] = c.fprec(n[3] + c5);
    }
  }
  {
    GuestLocal at(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i) stf32(at + 4 * i, static_cast<float>(n[i]));
    c.icall_this(site(21), guest_addr::SceneObject_SetPosition, scene, at.addr());
  }
  linked_view(c, site(22), self);
  // The raised height is written back into the stored P4, and the camera call below reads it from
  // there. Moving this above the copy into n would lift the character as well.
  stf32(p4 + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(p4 + Vec4::kY)) +
                                                    ldf32(guest_data::FloatTwo))));
  uint32_t camera = linked_camera();
  if (camera != 0) {
    c.icall_this(site(23), guest_addr::View_SetVector660FromArgs, camera, ld32(p4 + Vec4::kX), ld32(p4 + Vec4::kY),
                 ld32(p4 + Vec4::kZ), ld32(p4 + Vec4::kW));
    c.icall_this(site(24), guest_addr::Camera_ForwardSlot16, camera);
  }
  st8(scene + S::kTransformValid, 0);
  // Yaw 0 faces along -Z, hence the half turn added to atan2(x, z). For a direction of (0, 0, -1)
  // this gives pi + pi, a full turn, which is the same facing as 0.
  double heading = c.fprec_add(linked_atan2(c, e[0], e[2]), ldf32(guest_data::FloatPi));
  stf32(scene + S::kYaw, static_cast<float>(heading));
  c.icall_this(site(25), guest_addr::Character_RestartAnimation, self, kGuideAnimAction);
  // Passes the address of the draw and not its value, which is why it was stored in the character
  // first.
  c.icall_this(site(26), guest_addr::GameObject_SetModelEntryValue, self, self + F::kLocal1744, 0u);
}

// Covers a fixed fraction of what remains on each frame, so the motion slows towards P1: with a
// tenth, a gap of 10 shrinks to 9, 8.1 and 7.29. It does not test for arrival by distance; the
// hand-over event of the animation ends it.
void guide_approach(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene) {
  double frac = ldf32(guest_data::FloatTenth);
  uint32_t p1 = linked_point(self, kGuideP1), p2 = linked_point(self, kGuideP2);
  {
    GuestLocal at(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      double p = ldf32(scene + S::kPosition + 4 * i);
      stf32(at + 4 * i, static_cast<float>(c.fprec(p + c.fprec(frac * c.fprec(ldf32(p1 + 4 * i) - p)))));
    }
    c.icall_this(site(10), guest_addr::SceneObject_SetPosition, scene, at.addr());
  }
  double dx = c.fprec(static_cast<double>(ldf32(p2 + Vec4::kX)) - ldf32(p1 + Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(p2 + Vec4::kZ)) - ldf32(p1 + Vec4::kZ));
  // The current yaw is wrapped first, and then the difference to the heading from P1 to P2. Easing
  // by the wrapped difference, not the raw one, keeps the character from turning the long way
  // round where the angle wraps.
  c.icall_cdecl(site(11), guest_addr::WrapAngle, ldf32(scene + S::kYaw));
  double w = c.fpop();
  double h = c.fprec_add(linked_atan2(c, dx, dz), ldf32(guest_data::FloatPi));
  st8(scene + S::kTransformValid, 0);
  c.icall_cdecl(site(12), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(h, w)));
  double turn = c.fpop();
  stf32(scene + S::kYaw, static_cast<float>(c.fprec_add(w, c.fprec_mul(frac, turn))));
  // The easing above has already run on this frame, and guide_arrive then overwrites its position
  // and yaw.
  if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) == 0) return;
  guide_arrive(c, site, self, scene);
}

// Runs on each frame of the action animation. The view is set again every time, while leaving the
// state depends on the event bits.
void guide_action(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene, uint32_t model) {
  linked_view(c, site(30), self);
  c.icall_this(site(31), guest_addr::Character_FindNearestObjectWithKey, self, kGuideKey, 0u);
  uint32_t object = c.g_eax;
  if (object != 0) {
    uint32_t a = ld32(object + L::kSceneObject) + S::kPosition;
    uint32_t b = scene + S::kPosition;
    double d[3];
    for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec(static_cast<double>(ldf32(a + 4 * i)) - ldf32(b + 4 * i));
    double sq = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
    // Compares the squared distance, so no square root is needed. An object exactly at the limit
    // is left alone.
    if (sq < ldf32(guest_data::FloatHundred)) {
      c.icall_this(site(32), guest_addr::ParamBlockObject_BreakWithItem239, object, 0u);
    }
  }
  // Undoes the bit that guide_frame set earlier in this same frame, so during the action only bit
  // 1 of the two stays set. This has to come after that setup.
  st8(model + M::kFlags, static_cast<uint8_t>(ld8(model + M::kFlags) & ~2u));
  uint32_t bits = ld32(self + F::kEventBits);
  if ((bits & CharacterFEventBits::kHandOver) != 0) {
    // Returns at once, so neither the consumed actions nor the transition checks below run after
    // the state has been changed.
    c.icall_this(site(33), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  if ((bits & kGuideEventConsume) != 0) {
    uint32_t n = 34;
    for (uint32_t a : kGuideConsumed) c.icall_this(site(n++), guest_addr::Character_ConsumeAction, self, a);
  }
  // Tests a different field from the consume step above, so a frame without the event in
  // kEventBits can still reach the transitions. Until the bit appears here, the stick and the
  // common transitions are ignored.
  if ((ld32(self + F::kEventBitsSeen) & kGuideEventConsume) == 0) return;
  c.icall_this(site(40), guest_addr::Character_TakeDelayedStickSample, self);
  if (linked_al(c)) {
    c.icall_this(site(41), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
  } else {
    c.icall_this(site(42), guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
  }
}

// The shared exits of both handlers' frames; true when one acted.
bool linked_exits(GuestContext& c, const GuestSite& site, uint32_t self) {
  // Tried in this order, stopping at the first that acts, so a later check cannot act on top of an
  // earlier one. Callers must then leave the frame as well.
  c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
  if (linked_al(c)) return true;
  c.icall_this(site(6), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (linked_al(c)) return true;
  c.icall_this(site(7), guest_addr::Character_CheckState5Trigger, self, 15u);
  return linked_al(c);
}

void guide_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (linked_exits(c, site, self)) return;
  c.icall_this(site(8), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  uint32_t scene = ld32(self + F::kSceneObject);
  uint32_t model = ld32(scene + S::kModel);
  st8(model + M::kFlags, static_cast<uint8_t>(ld8(model + M::kFlags) | 2u));
  st8(model + M::kFlags, static_cast<uint8_t>(ld8(model + M::kFlags) | 1u));
  // A zero word is also 0.0 as a float. It is written on every frame that gets past the exits.
  st32(model + M::kSpeed, 0);
  uint32_t anim = ld32(scene + S::kAnimationId);
  // Both opening animations share the approach. With an id other than these three, the frame does
  // no more than the setup above.
  if (anim == kGuideAnimFirst || anim == kGuideAnimAgain) {
    guide_approach(c, site, self, scene);
  } else if (anim == kGuideAnimAction) {
    guide_action(c, site, self, scene, model);
  }
}

void repeat_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (linked_exits(c, site, self)) return;
  c.icall_this(site(8), guest_addr::Character_TakeDelayedStickSample, self);
  // Checked before the animation id, so the stick can break off the opening, the middle or the
  // closing alike.
  if (linked_al(c)) {
    c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
    return;
  }
  c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  uint32_t anim = ld32(ld32(self + F::kSceneObject) + S::kAnimationId);
  // Only the low byte is loaded, so an event bit tested in this function must lie below 0x100.
  uint8_t bits = ld8(self + F::kEventBits);
  bool ended = (bits & CharacterFEventBits::kHandOver) != 0;
  if (anim == kRepeatAnimOpen) {
    if (ended) c.icall_this(site(11), guest_addr::Character_RequestAnimation, self, kRepeatAnimMiddle);
  } else if (anim == kRepeatAnimMiddle) {
    if (ended) {
      if (ld32(self + F::kLocal1780) != 0) {
        st32(self + F::kLocal1780, ld32(self + F::kLocal1780) - 1);
      } else {
        c.icall_this(site(12), guest_addr::Character_RequestAnimation, self, kRepeatAnimClose);
      }
    }
    // Independent of the end test above: one frame can both end the animation and count a hit. A
    // missing object skips the step, but the animations continue.
    if ((bits & kRepeatEventHit) != 0) {
      uint32_t object = linked_find(c, site(13), self);
      if (object != 0) c.icall_this(site(14), guest_addr::ParamBlockObject_StepBurstWithItem235, object, 0u);
    }
    // Asked only during the middle animation, and also on the frame that has just requested the
    // closing.
    c.icall_this(site(15), guest_addr::CharacterF_CheckCommonTransitions, self, 1u);
  } else if (anim == kRepeatAnimClose && ended) {
    c.icall_this(site(16), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  }
}

}  // namespace

// thiscall (phase, param), pops 8: the guided approach to the linked object's path and the placed
// action there.
GUEST_FUNCTION(0x12BF20, CharacterF_StateHandler12BF20) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    uint32_t object = linked_find(c, site(1), self);
    // Without the linked object the approach starts as a first visit and nothing is activated.
    bool again = object != 0 && (ld32(object + L::kFlags) & 1u) != 0;
    c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, again ? kGuideAnimAgain : kGuideAnimFirst);
    if (object != 0) c.icall_this(site(3), guest_addr::ParamBlockObject_BreakWithItem239, object, 0u);
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    linked_mark_camera(true);
    c.icall_this(site(50), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kGuideProgressFlag);
  } else if (phase == 2) {
    // Gives back what entry took by passing 1 where entry passed 0, and clears the camera bit even
    // if the approach was cut short.
    c.icall_this(site(51), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    linked_mark_camera(false);
  } else if (phase == 0) {
    guide_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall (phase, param), pops 8: the opening, the repeated middle animation that advances the
// linked object on each hit, and the closing.
GUEST_FUNCTION(0x12C650, CharacterF_StateHandler12C650) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kRepeatAnimOpen);
    // Loaded on each entry, so a visit that was broken off does not shorten the next one.
    st32(self + F::kLocal1780, static_cast<uint32_t>(kRepeatCount));
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (phase == 2) {
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, 1u);
  } else if (phase == 0) {
    repeat_frame(c, site, self);
  }
  c.ret(8);
}
