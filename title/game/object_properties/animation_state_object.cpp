// The animation-state object: set-up (plain and from a placement record), the routines that
// start animations and tie the model's animation phase to the object, and the cooldown.
#include "title/game/object_properties/animation_state_object.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"

namespace {

namespace As = AnimationStateObject;
namespace Ms = AnimationStateModelSet;
namespace Rec = AnimationStateRecord;

constexpr uint32_t kEnsureType = 0x0100000D;
constexpr uint32_t kEnsureParam = 0x0200005F;
// The class of a typed ID is its top byte. 0x0B000000 has the right class but nothing in the lower
// 24 bits, so set-up treats it as no ID.
constexpr uint32_t kIdBClass = 0x0B;
constexpr uint32_t kIdBBare = 0x0B000000;
constexpr uint32_t kPoseWait = 2;
constexpr uint32_t kSetUpFlags = 3;
constexpr uint32_t kIdleState = 4;
constexpr uint32_t kSlot37 = 37;
constexpr uint32_t kSlot41 = 41;
// The link node sits at this offset in both the resource data and the object, so one constant
// serves both sides of the insertion.
constexpr uint32_t kGroupLink = 884;

double as_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Draws a phase from the shared seed (left in ST0 by the random routine).
double random_phase(GuestContext& c, uint32_t ret) {
  // The result has to be popped even though it is returned as a double, or the x87 stack would
  // grow by one entry per draw.
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// Requests (or restarts) the animation, then ties model entry 0 to the phase.
void start_animation(GuestContext& c, uint32_t ret_request, uint32_t ret_bind, uint32_t self,
                     uint32_t request, uint32_t id, float phase) {
  // The request goes out before the phase is stored, and the phase is stored before the bind. The
  // bind receives the address of the phase field, not the number, so the field must already hold
  // the new value.
  c.icall_this(ret_request, request, self, id);
  stf32(self + As::kPhase, phase);
  c.icall_this(ret_bind, guest_addr::GameObject_SetModelEntryValue, self, self + As::kPhase, 0u);
}

}  // namespace

// thiscall (id, phase), ret 8: a phase above the title's limit is drawn at random.
GUEST_FUNCTION(0x7E800, AnimationStateObject_PlayAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  float phase = c.arg_f32(1);
  // The comparison is strict: a phase equal to the limit is kept, and so is NaN, because it
  // compares false. With a limit of 1.0, 1.0 stays and 1.5 is replaced by a draw.
  if (static_cast<double>(phase) > as_f(guest_data::Float_30D778)) {
    phase = static_cast<float>(random_phase(c, site(1)));
  }
  start_animation(c, site(2), site(3), self, guest_addr::GameObject_RequestAnimation, id, phase);
  c.ret(8);
}

// Follows the same phase rule as PlayAnimation, and differs in handing the ID to the restart
// routine instead of the request routine.
GUEST_FUNCTION(0x7E850, AnimationStateObject_RestartAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  float phase = c.arg_f32(1);
  if (static_cast<double>(phase) > as_f(guest_data::Float_30D778)) {
    phase = static_cast<float>(random_phase(c, site(1)));
  }
  start_animation(c, site(2), site(3), self, guest_addr::GameObject_RestartAnimation, id, phase);
  c.ret(8);
}

// Takes no phase from the caller: each start draws a new one, then resets the state words below.
GUEST_FUNCTION(0x7EF60, AnimationStateObject_StartIdle) {
  uint32_t self = c.g_ecx;
  float phase = static_cast<float>(random_phase(c, site(1)));
  start_animation(c, site(2), site(3), self, guest_addr::GameObject_RequestAnimation,
                  As::kIdleAnimation, phase);
  st32(self + As::kWord1440, 0);
  st32(self + GameObject::kStateParameter, kIdleState);
  // The mask 0x78 keeps bits 3 to 6 and drops bits 0 to 2 and 7, then bit 0 is set: 0xFE becomes
  // 0x79.
  st8(self + As::kFlags1347, static_cast<uint8_t>((ld8(self + As::kFlags1347) & 0x78) | 0x01));
  st8(self + As::kFlags1348, static_cast<uint8_t>(ld8(self + As::kFlags1348) & ~0x10));
  c.ret(0);
}

// thiscall (three ignored words), ret 12: the ending animation, once.
GUEST_FUNCTION(0x7EF20, AnimationStateObject_StartEndSequence) {
  uint32_t self = c.g_ecx;
  // When the ending animation is already current, nothing is requested and the phase keeps its
  // value, so repeated calls don't set it back to 1.0.
  if (ld32(self + GameObject::kCurrentAnimation) != As::kEndAnimation) {
    start_animation(c, site(1), site(2), self, guest_addr::GameObject_RequestAnimation,
                    As::kEndAnimation, 1.0f);
  }
  c.ret(12);
}

// The cooldown is a base plus a range times one random draw: with base 2, range 4 and a draw of
// 0.25 it is 3.
GUEST_FUNCTION(0x7E8F0, AnimationStateObject_StartCooldown) {
  uint32_t self = c.g_ecx;
  double r = random_phase(c, site(1));
  // Product and sum are rounded under the guest's x87 precision setting, and narrowing to float
  // waits until the store. Rounding the product to float earlier could change the last bit.
  double v =
      c.fprec(as_f(guest_data::BodyImpulseLimit) + c.fprec_mul(as_f(guest_data::Float_2F0A9C), r));
  stf32(self + As::kCooldown, static_cast<float>(v));
  c.ret(0);
}

GUEST_FUNCTION(0x7E600, AnimationStateObject_CooldownActive) {
  // A cooldown equal to the threshold counts as over, and NaN also answers 0.
  c.set_al(as_f(c.g_ecx + As::kCooldown) > as_f(guest_data::WindClothMeshWindY) ? 1 : 0);
  c.ret(0);
}

// The starting animation is chosen from the behaviour word the object already holds; only
// afterwards does the model set, if there is one, replace that word. Swapping the two steps would
// let the model set's bits decide between idle and pose.
GUEST_FUNCTION(0x7F290, AnimationStateObject_SetUp) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kSlot37, 0u, 0u);
  c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kEnsureParam,
               kEnsureType);
  stf32(self + As::kValue1356, 15.0f);
  stf32(self + As::kValue1368, 18.0f);
  stf32(self + As::kValue1400, 20.0f);
  stf32(self + As::kStrikeRange, 4.5f);
  stf32(self + As::kValue1364, 0.0f);
  stf32(self + As::kValue1404, 0.0f);
  stf32(self + As::kValue1384, 0.0f);
  stf32(self + As::kCharacterDistance, 10000.0f);
  stf32(self + As::kCooldown, 0.0f);
  stf32(self + As::kTimerRate, 1.0f);
  st32(self + As::kTimerStart, ld32(guest_data::GameClock));
  st8(self + As::kFlags1343, ld8(self + As::kFlags1343) | 0x01);
  c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t data = c.g_eax;
  // Without resource data the object is not linked, and set-up carries on.
  if (data != 0) {
    c.icall_this(site(4), guest_addr::ListNode_InsertBeforeIfUnlinked, data + kGroupLink,
                 self + kGroupLink);
  }
  // An object filled by SetUpFromRecord has this bit, since 0x60000009 includes bit 30, so it
  // takes the pose branch while that word stands.
  if ((ld32(self + As::kBehaviour) & As::kStartInPose) == 0) {
    c.call_this(site(5), AnimationStateObject_StartIdle, self);
  } else {
    start_animation(c, site(6), site(7), self, guest_addr::GameObject_RequestAnimation,
                    As::kPoseAnimation, 1.0f);
    // Written in this branch only; an idle start leaves the word as it was.
    st32(self + As::kFinishedToWait, kPoseWait);
  }
  uint32_t models = ld32(self + RegisteredObject::kResourceNode);
  // With no model set, the ID, behaviour and query flags already on the object stay, and no area
  // record is requested.
  if (models != 0) {
    uint32_t id = ld32(models + Ms::kIdB);
    uint32_t behaviour = ld32(models + Ms::kBehaviour);
    st32(self + GameObject::kQueryFlags, ld32(models + Ms::kQueryFlags));
    // An ID of another class, such as 0x0C000004, or the bare class value becomes 0, which the
    // code below reads as none.
    if ((id >> 24) != kIdBClass || id == kIdBBare) id = 0;
    // Bit 2 implies bit 1, so a behaviour of 0x5 is stored as 0x7.
    if ((behaviour & As::kBit2) != 0) behaviour |= As::kBit1;
    st32(self + As::kIdB, id);
    st32(self + As::kBehaviour, behaviour);
    // Keeps the has-ID bit from being set while the stored ID is 0: behaviour 0x1 with a rejected
    // ID ends as 0x0.
    if (id == 0) {
      st32(self + As::kBehaviour, behaviour & ~As::kHasIdB);
    } else {
      // The second argument comes from the object, not from the model set, so it must be in place
      // before set-up runs.
      c.icall_this(site(8), guest_addr::GameObject_EnsureAreaRecord1176, self, id,
                   ld32(self + As::kIdBParam));
    }
  }
  st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | kSetUpFlags);
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (record, ignored), ret 8: EAX = the object's slot-41 answer, kept at +944.
GUEST_FUNCTION(0x7E6C0, AnimationStateObject_SetUpFromRecord) {
  // The record's words and the fixed defaults are stored before the virtual call, so whatever slot
  // 41 runs sees them.
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(self + As::kIdB, ld32(record + Rec::kIdB));
  st32(self + As::kRecordWord, ld32(record + Rec::kRecordWord));
  st32(self + As::kIdBParam, ld32(record + Rec::kIdBParam));
  st32(self + GameObject::kQueryFlags, ld32(record + Rec::kQueryFlags));
  // Replaces the 1.0 that the creator puts in this field.
  stf32(self + As::kScaleIn, 0.25f);
  st32(self + As::kBehaviour, As::kFromRecordBehaviour);
  c.vcall(site(1), self, kSlot41);
  st32(self + GameObject::kLifeWord, c.g_eax);
  // Read after the slot-41 call, so a scene object attached during that call is the one that gets
  // moved.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The guest lifts the scene object unchecked.
  if (scene != 0) {
    // The world-valid mark is cleared because the position is changed directly in the next step.
    st8(scene + SceneNode::kWorldValid, 0);
    stf32(scene + SceneNode::kPosition + Vec4::kY,
          static_cast<float>(c.fprec(as_f(scene + SceneNode::kPosition + Vec4::kY) +
                                     as_f(guest_data::FloatThreeTenths))));
  }
  // Reloaded from the field, so the returned answer is the stored one.
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(8);
}
