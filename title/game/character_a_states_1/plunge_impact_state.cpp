// Character A's plunge impact state: on landing from the plunge it strikes the nearest hit
// counter, spawns the impact objects, scans the objects around it and plays the impact animation.
// While that plays the model is squashed and then eased back to its normal scale; an animation
// event opens a cancel window in which the actions, the stick and an object selection lead on.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kPiHitCounterKey = 0x41000100;
constexpr uint32_t kPiImpactClass = 0x01000040;
constexpr uint32_t kPiImpactObject = 0x0400003D;
constexpr uint32_t kPiExtraImpactA = 0x0400007D;
constexpr uint32_t kPiExtraImpactB = 0x040000B8;
constexpr uint32_t kPiImpactAnimation = 0x09000046;
// When set in the progress bits, the impact object is scaled to 1.25 instead of 0.35 and the scan
// reaches 8 instead of 1.
constexpr uint32_t kPiWideScanBit = 1u << 17;
constexpr uint8_t kPiExtraImpactFlag = 0x20;
// The end bit is tested first and leaves the step, so a byte of 0xD acts as the end alone and its
// restore and cancel bits are ignored.
constexpr uint8_t kPiEventEnd = 0x1;
constexpr uint8_t kPiEventRestore = 0x4;
constexpr uint8_t kPiEventCancel = 0x8;

// A typed object of the impact class at the given position, without orientation.
void pi_spawn(GuestContext& c, uint32_t ret, uint32_t id, float x, float y, float z, float w) {
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, kPiImpactClass, id, x, y, z, w, 0.0f, 0.0f,
                0.0f, 0.0f, 0u, 1.0f);
}

// The vector is built in a guest local because the callee takes an address. The fourth component
// travels as raw bits, so a word read from the scene goes back unchanged.
void pi_set_scale(GuestContext& c, uint32_t ret, uint32_t scene, float x, float y, float z,
               uint32_t w_bits) {
  GuestLocal v(c, Vec4::kSize);
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, y);
  stf32(v + Vec4::kZ, z);
  st32(v + Vec4::kW, w_bits);
  c.icall_this(ret, guest_addr::SceneObject_SetScale, scene, v.addr());
}

// c + (target - c) * rate, each step rounded as the guest's x87 precision selects.
float pi_ease(GuestContext& c, float v, float target, float rate) {
  // Each step covers a fixed share of the distance that is left: from 1 towards 0.3 at rate 0.5
  // the value goes to 0.65, then 0.475.
  return static_cast<float>(c.fprec_add(v, c.fprec_mul(c.fprec_sub(target, v), rate)));
}

// Phase 1. It relies on the character having a scene object, whose position places everything
// spawned here.
void impact_enter(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_FindNearestObjectWithKey, self, kPiHitCounterKey, 0u);
  uint32_t counter = c.g_eax;
  if (counter != 0) c.icall_this(site(2), guest_addr::HitCounterObject_TakeHit, counter);
  bool wide = (ld32(guest_data::ProgressDerivedBits) & kPiWideScanBit) != 0;
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t pos = scene + CS::kPosition;
  pi_spawn(c, site(3), kPiImpactObject, ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kY),
               ldf32(pos + Vec4::kZ), ldf32(pos + Vec4::kW));
  // Kept at once because the next call overwrites EAX. It may be 0, and then both the placement
  // and the scaling below are skipped.
  uint32_t impact = c.g_eax;
  c.icall_this(site(4), guest_addr::Character_HasLink908Or912, self);
  if (c.al() != 0 && impact != 0) {
    // The link fields can be set while +904 is not (yet) the linked object: without one there is
    // nothing to place the impact against, so it stays where it was made.
    uint32_t linked = ld32(self + CA::kLinkedObject);
    uint32_t linked_scene = linked != 0 ? ld32(linked + CA::kSceneObject) : 0;
    if (linked_scene != 0) {
      uint32_t lpos = linked_scene + CS::kPosition;
      // Offset of the character from the linked object, per component: x of 5 against 3 gives 2.
      // The placement call gets this offset together with the linked object's serial id.
      auto d = [&](uint32_t off) {
        return static_cast<float>(c.fprec_sub(ldf32(pos + off), ldf32(lpos + off)));
      };
      float dx = d(Vec4::kX), dy = d(Vec4::kY), dz = d(Vec4::kZ), dw = d(Vec4::kW);
      c.icall_this(site(5), guest_addr::SpawnedObject_PlaceAtObjectById, impact,
                   ld32(linked + CA::kSerialId), dx, dy, dz, dw);
    }
  }
  // Both the motion record's bit and the character's own byte must be set. The two extra objects
  // then share one point, the character's position raised by the impact height, and are not
  // tracked afterwards.
  if ((ld8(character_a_motion_record(self) + MR::kFlags) & kPiExtraImpactFlag) != 0 &&
      ld8(self + CA::kExtraImpacts) != 0) {
    float y = static_cast<float>(
        c.fprec_add(ldf32(pos + Vec4::kY), ldf32(self + CA::kImpactHeight)));
    float x = ldf32(pos + Vec4::kX), z = ldf32(pos + Vec4::kZ), w = ldf32(pos + Vec4::kW);
    pi_spawn(c, site(6), kPiExtraImpactA, x, y, z, w);
    pi_spawn(c, site(7), kPiExtraImpactB, x, y, z, w);
  }
  st32(self + CA::kWord1768, 0);
  float size = wide ? 1.25f : 0.35f;
  if (impact != 0) {
    pi_set_scale(c, site(8), ld32(impact + CA::kSceneObject), size, size, size, 0u);
  }
  // The reach is stored before the scan and read back as its argument, so the field and the scan
  // agree.
  stf32(self + CA::kScanReach, wide ? 8.0f : 1.0f);
  c.icall_this(site(9), guest_addr::Character_ScanObjectList, self, 0x100u,
               ldf32(self + CA::kScanReach));
  c.icall_this(site(10), guest_addr::Character_RequestAnimation, self, kPiImpactAnimation);
  // Both words outlive a single step, so each entry resets them: 0 here selects the squash, and
  // the zero below keeps the cancel exits shut until their event arrives.
  st32(self + CA::kSubPhase, 0);
  st32(self + CA::kCancelWindow, 0);
}

// The cancel window's exits in their order; true when one was taken.
bool pi_try_cancel(GuestContext& c, GuestSite site, uint32_t self) {
  // The order is the priority when several inputs arrive together. This first exit requests no
  // state here; its answer alone ends the step, while the later ones set states 17, 1, 55 and 65
  // themselves.
  c.icall_this(site(13), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
  if (c.al() != 0) return true;
  c.icall_this(site(14), guest_addr::Character_IsAction1Active, self, 0u);
  if (c.al() != 0) {
    c.icall_this(site(15), guest_addr::Character_SetBehaviourState, self, 17u, 0u, 0u);
    return true;
  }
  c.icall_this(site(16), guest_addr::Character_TakeDelayedStickSample, self);
  if (c.al() != 0) {
    // The forward speed is brought into 0 to 0.5 before state 1 is requested: 0.8 becomes 0.5 and
    // -0.2 becomes 0.
    uint32_t speed = self + CA::kForwardSpeed;
    if (ldf32(speed) > ldf32(guest_data::FloatHalf)) stf32(speed, 0.5f);
    if (ldf32(speed) < ldf32(guest_data::FloatZero)) stf32(speed, 0.0f);
    c.icall_this(site(17), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return true;
  }
  c.icall_this(site(18), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0u, 3.0f);
  if (c.al() != 0) {
    c.icall_this(site(19), guest_addr::Character_SetBehaviourState, self, 55u, 0u, 0u);
    return true;
  }
  c.icall_this(site(20), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (c.al() != 0) {
    c.icall_this(site(21), guest_addr::Character_SetBehaviourState, self, 65u, 0u, 0u);
    return true;
  }
  return false;
}

// Phase 0. The checks that can hand over to another state come first, and a true answer from one
// returns before this step eases the scale.
void impact_step(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(12), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(22), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  // The window is tested before this step's events are read, so an event that opens it allows the
  // exits from the next step on.
  if (ld32(self + CA::kCancelWindow) != 0 && pi_try_cancel(c, site, self)) return;
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint8_t events = ld8(self + CA::kEventBits);
  // The scale is set to exactly 1 here, because easing only approaches it and the state is about
  // to change.
  if ((events & kPiEventEnd) != 0) {
    pi_set_scale(c, site(23), scene, 1.0f, 1.0f, 1.0f, 0u);
    c.icall_this(site(24), guest_addr::Character_ConsumeAction, self, 0u);
    c.icall_this(site(25), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  // Set before the sub-phase is tested below, so the easing back starts in the same step as the
  // event. Nothing in the step returns it to 0.
  if ((events & kPiEventRestore) != 0) st32(self + CA::kSubPhase, 1);
  if ((events & kPiEventCancel) != 0) {
    st32(self + CA::kCancelWindow, 1);
    // Action 0 is consumed as the window opens, ahead of the next step's pi_try_cancel, which
    // begins with that action.
    c.icall_this(site(26), guest_addr::Character_ConsumeAction, self, 0u);
  }
  float x = ldf32(scene + CS::kScaleX), y = ldf32(scene + CS::kScaleY);
  float z = ldf32(scene + CS::kScaleZ);
  uint32_t w = ld32(scene + CS::kScaleX + Vec4::kW);
  float normal = ldf32(guest_data::FloatOne);
  // In the squash only the height heads for the low target, while x and z ease towards normal. The
  // object query and its reactions also run only in this sub-phase, with the masks set just
  // before.
  if (ld32(self + CA::kSubPhase) == 0) {
    float y2 = pi_ease(c, y, ldf32(guest_data::FloatThreeTenths), ldf32(guest_data::FloatHalf));
    float rate = ldf32(guest_data::PortalFadeScale);
    float x2 = pi_ease(c, x, normal, rate);
    float z2 = pi_ease(c, z, normal, rate);
    pi_set_scale(c, site(27), scene, x2, y2, z2, w);
    c.icall_this(site(28), guest_addr::Character_SetQueryMasks, self, 0u, 0x200u);
    c.icall_this(site(29), guest_addr::Character_QueryObjectsAndReact, self);
  } else {
    // All three axes now share one rate and one target, so the squashed height recovers gradually.
    float rate = ldf32(guest_data::Float_2F61A0);
    pi_set_scale(c, site(30), scene, pi_ease(c, x, normal, rate), pi_ease(c, y, normal, rate),
              pi_ease(c, z, normal, rate), w);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xF1720, CharacterA_PlungeImpactState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Phase 1 enters, 0 steps and 2 leaves; another value only pops the arguments. The helpers share
  // this function's site numbers, 1 to 31, each used for one call.
  if (phase == 1) {
    impact_enter(c, site, self);
  } else if (phase == 0) {
    impact_step(c, site, self);
  } else if (phase == 2) {
    // Leaving through a cancel exit can catch the model still squashed, so the normal scale is
    // restored here as well. The fields are written directly, and clearing kTransformCurrent keeps
    // a transform made with the old scale from staying marked as current.
    uint32_t scene = ld32(self + CA::kSceneObject);
    stf32(scene + CS::kScaleX, 1.0f);
    stf32(scene + CS::kScaleY, 1.0f);
    stf32(scene + CS::kScaleZ, 1.0f);
    st32(scene + CS::kScaleX + Vec4::kW, 0);
    st8(scene + CS::kTransformCurrent, 0);
    c.icall_this(site(31), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  }
  c.ret(8);
}
