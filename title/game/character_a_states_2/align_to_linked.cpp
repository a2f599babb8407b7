// Character A aligning itself to the object it is linked to: the object says each frame where the
// character must stand and which way it must face; the character is pulled there by a velocity
// taken at the first step and left to decay, turns towards the object's heading and plays its
// two-part animation before it returns to the default state.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace AL = CharacterAAlign;
namespace CS = CharacterScene;

constexpr uint32_t kAlignAnimFirst = 0x0900005D;
constexpr uint32_t kAlignAnimSecond = 0x090000D7;
// Stored as an integer and tested only against zero, so the step may clear it with 0.0f, whose
// bits are all zero.
constexpr uint32_t kAlignFirstStepMarker = 5;
constexpr uint32_t kAlignFallbackState = 5;
constexpr uint32_t kAlignDoneState = 1;
constexpr uint32_t kAlignEnterSlot = 134;
constexpr uint32_t kAlignObjectReportSlot = 121;
constexpr float kAlignWord1752 = -0.07853982f;
constexpr float kAlignTurnStep = 0.10471976f;
constexpr float kAlignTurnRate = 0.1f;

// Resets the fields, requests the animation and arms the first step. The pull is not set here,
// because it needs the target point that the object reports during the step. The virtual call
// comes last, when the fields are in place.
void align_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t obj, uint32_t param) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  stf32(self + AL::kWord1744, 0.0f);
  // Copied as a raw word, so the yaw's bits are kept without a float conversion.
  st32(self + AL::kEntryYaw, ld32(scene + CS::kYaw));
  stf32(self + AL::kStickWord, 0.0f);
  stf32(self + AL::kWord2380, 0.0f);
  stf32(self + AL::kWord2384, 0.0f);
  stf32(self + AL::kWord2080, 0.0f);
  st32(self + AL::kFirstStep, 0);
  stf32(self + AL::kWord1768, kAlignTurnStep);
  stf32(self + AL::kWord1752, kAlignWord1752);
  GuestVec4 v{self + AL::kUpVector};
  v.set(0, 0.0f);
  v.set(1, 1.0f);
  v.set(2, 0.0f);
  v.set(3, 0.0f);
  c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, 0u);
  // Bit 0 of param skips the first part of the animation: 3 starts with the second, 2 with the
  // first.
  c.icall_this(site(4), guest_addr::Character_RequestAnimation, self,
               (param & 1) != 0 ? kAlignAnimSecond : kAlignAnimFirst);
  st32(self + AL::kFirstStep, kAlignFirstStepMarker);
  c.icall_this(site(5), guest_addr::Object_SetModeAndToggle, obj, 0u);
  c.vcall(site(6), self, kAlignEnterSlot);
}

// Takes the object's report, gives state changes their chance, then handles the animation, the
// position and the heading. A step that ends early therefore neither moves nor turns the
// character.
void align_step(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t obj) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  {
    // The report needs a guest address for its third output; what lands there is not read.
    GuestLocal extra(c, Vec4::kSize, 4);
    // Must come first: the pull and the target heading below are taken from the fields this call
    // fills.
    c.vcall(site(10), obj, kAlignObjectReportSlot, self + AL::kTargetPoint, self + AL::kTargetFrame, extra.addr(),
            ld32(self + AL::kObjectValue));
  }
  // This happens before the early returns, so the marker is used up even when the step ends there.
  if (ld32(self + AL::kFirstStep) != 0) {
    stf32(self + AL::kFirstStep, 0.0f);
    for (uint32_t i = 0; i < 4; ++i) {
      // The pull is target minus position for each component: a target of 10 and a position of 2
      // give 8.
      stf32(self + AL::kPull + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AL::kTargetPoint + 4 * i)) -
                                                                ldf32(scene + CS::kPosition + 4 * i))));
    }
  }
  c.icall_this(site(11), guest_addr::Character_ReturnToDefaultState, self);
  // AL other than 0 ends the step before it touches flags, animation or position.
  if (c.al() != 0) return;
  c.icall_this(site(12), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  c.icall_cdecl(site(13), guest_addr::ActivePadStickInDeadZone);
  if (c.al() != 0) stf32(self + AL::kStickWord, 0.0f);
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~1u);
  if ((ld32(self + CharacterObject::kEventFlags) & 1) != 0) {
    uint32_t anim = ld32(scene + CS::kAnimationId);
    // The first part's end chains to the second and the step goes on moving; any other animation
    // falls through unchanged.
    if (anim == kAlignAnimFirst) {
      c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, kAlignAnimSecond);
    } else if (anim == kAlignAnimSecond) {
      // The return keeps the rest of this step from moving the character after the new state has
      // been requested.
      c.icall_this(site(15), guest_addr::Character_SetBehaviourState, self, kAlignDoneState, 0u, 0u);
      return;
    }
  }
  {
    // The new position is built in a guest temporary, because the setter takes an address.
    GuestLocal p(c, Vec4::kSize, 4);
    double k = ldf32(guest_data::FloatThreeTenths);
    for (uint32_t i = 0; i < 4; ++i) {
      double pull = ldf32(self + AL::kPull + 4 * i);
      // The product is rounded by the control word but not to a float before the addition; storing
      // it as a float first could change the last bit. With k = 0.5, a position of 2 and a pull of
      // 8 give 6.
      stf32(p + 4 * i,
            static_cast<float>(c.fprec(ldf32(scene + CS::kPosition + 4 * i) + c.fprec(k * pull))));
    }
    double decay = ldf32(guest_data::Float_2F1DB8);
    for (uint32_t i = 0; i < 4; ++i) {
      // The decay follows the move, so the first step uses the full pull. Later steps shrink this
      // same pull and do not measure the distance again.
      stf32(self + AL::kPull + 4 * i, static_cast<float>(c.fprec(ldf32(self + AL::kPull + 4 * i) * decay)));
    }
    c.icall_this(site(16), guest_addr::SceneObject_SetPosition, scene, p.addr());
  }
  // The heading comes from this step's report, so the turn follows an object that rotates, while
  // the pull does not follow one that moves.
  float target = static_cast<float>(
      c.fprec(static_cast<double>(ldf32(self + AL::kTargetHeading)) + ldf32(self + AL::kHeadingOffset)));
  c.icall_cdecl(site(17), guest_addr::ApproachAngle, ldf32(scene + CS::kYaw), target, kAlignTurnRate,
                kAlignTurnStep);
  // ApproachAngle leaves its result on the x87 stack; popping it here also keeps that stack
  // balanced.
  stf32(scene + CS::kYaw, static_cast<float>(c.fpop()));
  // The yaw is written directly rather than through a setter, so the transform's valid byte has to
  // be cleared by hand.
  st8(scene + CS::kTransformValid, 0);
}

}  // namespace

// (phase, param); pops 8. The leave phase neither looks the object up nor falls back to state 5:
// a request for a state from within the leave would run this leave again without end.
GUEST_FUNCTION(0xF45F0, CharacterA_AlignToLinkedObjectHandler) {
  // ECX is read before the first call, because a callee may overwrite it.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  if (phase != 2) {
    // The object is looked up by serial ID on each call outside the leave phase, so no pointer to
    // it is kept between steps.
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + AL::kLinkedSerialId), 0u);
    uint32_t obj = c.g_eax;
    if (obj == 0) {
      c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, kAlignFallbackState, 0u, 0u);
    } else if (phase == 1) {
      align_enter(c, site, self, obj, param);
    } else if (phase == 0) {
      align_step(c, site, self, obj);
    }
  }
  c.ret(8);
}
