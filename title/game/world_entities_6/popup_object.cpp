// The pop-up object: hidden until the active character comes near, it then shows itself, plays
// its animations while the character stays close and hides again on the action message.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace PopUp = WorldEntity32ECD8;

// Raw bits of 0.0f. The speed parameters are words stored with st32, so no float conversion takes
// place.
constexpr uint32_t kPopUpZeroBits = 0;

// Restarts an animation and binds the speed word (set to `speed_bits`) to model entry 0.
void popup_play(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t anim,
                uint32_t speed_at, uint32_t speed_bits) {
  // The callee gets the address of the speed word, not its value, so the word is stored before
  // SetModelEntryValue runs. Two call sites are used, n and n + 1, and callers must number their
  // next site from n + 2.
  c.icall_this(site(n), guest_addr::GameObject_RestartAnimation, self, anim);
  st32(self + speed_at, speed_bits);
  c.icall_this(site(n + 1), guest_addr::GameObject_SetModelEntryValue, self, self + speed_at, 0u);
}

// Distance over all four components from the scene position to the point, the squares summed
// from the last component forward; 0 when the sum compares below zero.
double popup_distance(GuestContext& c, uint32_t self, uint32_t point) {
  // The position is read afresh from the scene object on each call, so the distance follows moves
  // made earlier in the frame.
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  double d[4];
  for (uint32_t k = 0; k < 4; ++k) {
    // The subtraction is done in double and rounded once by the x87 control word. Storing it as a
    // float here would change results that lie on a range limit.
    d[k] = c.fprec(static_cast<double>(ldf32(pos + 4 * k)) - ldf32(point + 4 * k));
  }
  double sum = c.fprec(d[3] * d[3]);
  // The order w, z, y, x decides how the sum rounds and must stay. W counts in full: a difference
  // of (12, 0, 0, 12) gives 144 + 0 + 0 + 144 = 288, a distance of about 16.97.
  for (int k = 2; k >= 0; --k) sum = c.fprec(c.fprec(d[k] * d[k]) + sum);
  // A NaN sum is not below zero, so it goes through the root and then fails both range
  // comparisons.
  return sum < ldf32(guest_data::FloatZero) ? 0.0 : c.fprec_sqrt(sum);
}

// AL = 1 when the active character carries any of the flags.
bool popup_character_flagged(GuestContext& c, GuestSite site, int n, uint32_t flags) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // With no active character the flag test is skipped, and the range tests go on to the distance.
  if (character == 0) return false;
  c.icall_this(site(n), guest_addr::Character_TestFlags, character, flags);
  // The whole of EAX is tested, not AL: an answer of 0x200 has a zero low byte but still counts as
  // flagged.
  return c.g_eax != 0;
}

// Tells the scene object's slot 19 listeners whether the object is shown, then sets its group
// mask. Appear passes 1 with kShownMask and Hide passes 0 with 0, so the two states must be
// changed together.
void popup_visibility(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t shown,
                      uint32_t mask) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(n), guest_addr::SceneObject_BroadcastSlot19, scene, PopUp::kVisibilityId,
               shown);
  // The scene pointer is loaded again because the broadcast runs other code; if it is now null,
  // the mask step is skipped.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(n + 1), guest_addr::SceneObject_SetGroupMask, scene,
                 guest_data::AssetManager, mask);
  }
}

}  // namespace

// The hidden animation. Its ID is what makes Update wait for the reappear delay; hiding itself is
// a separate call to Hide.
GUEST_FUNCTION(0x188820, WorldEntity32ECD8_PlayAnim02) {
  popup_play(c, site, 1, c.g_ecx, PopUp::kAnimHidden, PopUp::kSpeed, PopUp::kFastBits);
  c.ret(0);
}

// Starts the guarded animation and leaves kFastBits in the speed word, which Update later reads to
// choose between hiding and another animation.
GUEST_FUNCTION(0x188850, WorldEntity32ECD8_PlayAnim2A) {
  popup_play(c, site, 1, c.g_ecx, PopUp::kAnimGuarded, PopUp::kSpeed, PopUp::kFastBits);
  c.ret(0);
}

// The same animation as Appear starts, but running at kSlowBits instead of speed 0.
GUEST_FUNCTION(0x188880, WorldEntity32ECD8_PlayAnim29) {
  popup_play(c, site, 1, c.g_ecx, PopUp::kAnimShown, PopUp::kSpeed, PopUp::kSlowBits);
  c.ret(0);
}

// Starts the shown animation with speed 0 before making the object visible. Update sets it running
// later, through PlayAnim29 or PlayAnim27Random.
GUEST_FUNCTION(0x188C00, WorldEntity32ECD8_Appear) {
  uint32_t self = c.g_ecx;
  popup_play(c, site, 1, self, PopUp::kAnimShown, PopUp::kSpeed, kPopUpZeroBits);
  popup_visibility(c, site, 3, self, 1u, PopUp::kShownMask);
  c.ret(0);
}

// Changes visibility and the group mask only. Animation and speed stay as they are, so Update
// pairs this call with PlayAnim02.
GUEST_FUNCTION(0x188960, WorldEntity32ECD8_Hide) {
  popup_visibility(c, site, 1, c.g_ecx, 0u, 0u);
  c.ret(0);
}

// The random speed: the title's inline random step, the upper 31 bits of the new seed scaled.
GUEST_FUNCTION(0x188C50, WorldEntity32ECD8_PlayAnim27Random) {
  // This animation has its own speed word, kRandomSpeed. The word at kSpeed keeps its old value,
  // which matters because the guarded case of Update tests kSpeed.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, PopUp::kAnimRandom);
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  // The seed is shared, so each call moves the sequence on by one step for its other users too.
  st32(guest_data::RandomSeed, seed);
  double speed = c.fprec_mul(static_cast<double>(seed >> 1), ldf32(guest_data::SignedDrawScale));
  stf32(self + PopUp::kRandomSpeed, static_cast<float>(speed));
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + PopUp::kRandomSpeed,
               0u);
  c.ret(0);
}

// Takes one argument that it ignores but must still pop, hence the 4 bytes on return. Only AL
// carries the answer.
GUEST_FUNCTION(0x1888E0, WorldEntity32ECD8_IsAnim27Or2A) {
  uint32_t anim = ld32(c.g_ecx + GameObject::kCurrentAnimation);
  c.set_al(anim == PopUp::kAnimRandom || anim == PopUp::kAnimGuarded ? 1 : 0);
  c.ret(4);
}

// Answers 2 when the contact bit is absent and 0 otherwise, whether or not a reaction starts. The
// reaction animation then selects the case in Update that waits for the action message.
GUEST_FUNCTION(0x188900, WorldEntity32ECD8_HandleContact) {
  uint32_t self = c.g_ecx;
  uint32_t w = ld32(c.arg(0) + EntityContact::kFlags);
  if ((w & WorldEntity32EAF0::kContactBit) == 0) {
    c.g_eax = 2;
    c.ret(4);
    return;
  }
  // Two conditions are needed: 0x80000 alone is accepted without a reaction, while 0x80008 starts
  // it.
  if ((w & PopUp::kContactBits) != 0) {
    popup_play(c, site, 1, self, PopUp::kAnimReaction, PopUp::kSpeed, kPopUpZeroBits);
    c.vcall(site(3), self, PopUp::kSlotReaction, PopUp::kReactionBits);
  }
  c.g_eax = 0;
  c.ret(4);
}

// A character with any of the 0x203 flags counts as out of range at every distance. The comparison
// is strict: with a far range of 14 the limit is 14 + 2 = 16, and exactly 16 still answers 0.
GUEST_FUNCTION(0x188CA0, WorldEntity32ECD8_IsCharacterOutOfRange) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  if (popup_character_flagged(c, site, 1, 0x203)) {
    c.set_al(1);
    c.ret(4);
    return;
  }
  double dist = popup_distance(c, self, point);
  double far = c.fprec(static_cast<double>(ldf32(self + PopUp::kFarRange)) +
                       ldf32(guest_data::FloatTwo));
  c.set_al(dist > far ? 1 : 0);
  c.ret(4);
}

// Not a pure query, since it also advances the guard timer. With ranges 6 and 14, a distance of 10
// fails both this test and the far test, so the shown case leaves the animation alone.
GUEST_FUNCTION(0x189180, WorldEntity32ECD8_IsCharacterInRange) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  if (popup_character_flagged(c, site, 1, WorldEntity32EAF0::kDisabledFlags)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // Reached only for an unflagged character. The timer ticks before the distance is known, and
  // while it reports running the answer is 0 however near the point is.
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + PopUp::kGuardTimer);
  if (c.al() != 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  double dist = popup_distance(c, self, point);
  c.set_al(dist < ldf32(self + PopUp::kNearRange) ? 1 : 0);
  c.ret(4);
}

// Returns the life word on success and 0xFFFFFFFF on refusal. A late refusal does not undo earlier
// steps, such as the copied ranges or the query flags.
GUEST_FUNCTION(0x188F60, WorldEntity32ECD8_Init) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + PopUp::kNodeFlagsCopy, ld32(node + PopUp::kNodeFlags));
    uint32_t far = ld32(node + PopUp::kNodeFar);
    // Ranges are copied as raw words, and a zero word keeps the range the object already has.
    if (far != 0) st32(self + PopUp::kFarRange, far);
    uint32_t near = ld32(node + PopUp::kNodeNear);
    if (near != 0) st32(self + PopUp::kNearRange, near);
  }
  uint8_t flags = ld8(self + PopUp::kNodeFlagsCopy);
  auto refuse = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  // Both the node flag and the mode bit are needed to refuse, and this happens before any call is
  // made.
  if ((flags & PopUp::kFlagRefuse) != 0 &&
      (ld8(self + GameObject::kBehaviourState) & PopUp::kModeRefused) != 0) {
    refuse();
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_SetFlags, self, 1u);
  st32(self + GameObject::kQueryFlags, PopUp::kQueryMask);
  if ((flags & PopUp::kFlagSlot37) != 0) c.vcall(site(2), self, EntitySlots::kSlot37, 0u, 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    refuse();
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_AttachModelResource, self,
               ld32(self + GameObject::kModelVariantId), ld32(self + GameObject::kModelTypeId), 0u,
               0u, 1u);
  uint32_t model = c.g_eax;
  if (model == 0) {
    refuse();
    return;
  }
  // Loaded again because attaching the model ran other code.
  scene = ld32(self + RegisteredObject::kSceneObject);
  // The model carries the placed rotation; the scene object is left unrotated.
  st8(model + SceneNode::kTransformFlags, PopUp::kModelTransformFlags);
  GuestVec4 placed{scene + SceneNode::kRotation};
  // The copy must come before the fill below, or the model would receive zeros. Each node's
  // world-valid byte is cleared after its rotation changes.
  GuestVec4{model + SceneNode::kRotation}.copy_from(placed);
  st8(model + SceneNode::kWorldValid, 0);
  guest_fill32(scene + SceneNode::kRotation, 0, 4);
  st8(scene + SceneNode::kWorldValid, 0);
  c.icall_this(site(4), guest_addr::RateNode_SetRate, model, PopUp::kRateBits);
  c.vcall(site(5), self, WorldEntity32EAF0::kSlotParams, self + PopUp::kParams);
  // Selects the set-up case for the first Update, which hides the object and starts the hidden
  // animation.
  st32(self + GameObject::kCurrentAnimation, PopUp::kAnimSetUp);
  node = ld32(self + RegisteredObject::kResourceNode);
  if ((ld8(self + PopUp::kNodeFlagsCopy) & PopUp::kFlagMarker) != 0 && node != 0) {
    uint32_t key = ld32(node + PopUp::kNodeMarkerKey);
    if (key == 0) key = PopUp::kDefaultMarkerKey;
    c.icall_cdecl(site(6), guest_addr::SortedKeyTable_Find, key);
    uint32_t rec = c.g_eax;
    // A missing record or a failed creation only leaves out the marker; initialisation still
    // succeeds.
    if (rec != 0) {
      c.icall_cdecl(site(7), guest_addr::CreateItemForTypedRecord, rec, PopUp::kMarkerId);
      uint32_t marker = c.g_eax;
      if (marker != 0) {
        c.icall_this(site(8), guest_addr::SceneObject_Attach,
                     ld32(self + RegisteredObject::kSceneObject), marker);
        GuestLocal zero(c, Vec4::kSize);
        guest_fill32(zero.addr(), 0, 4);
        c.icall_this(site(9), guest_addr::SceneObject_SetPosition, marker, zero.addr());
        // Zeroed again because the previous call was given this buffer's address.
        guest_fill32(zero.addr(), 0, 4);
        c.icall_this(site(10), guest_addr::SceneObject_SetVector216, marker, zero.addr());
      }
    }
  }
  // Comes after the marker is attached, so the hide broadcast goes out with the marker already in
  // place.
  c.call_this(site(11), WorldEntity32ECD8_Hide, self);
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}

// The per-frame step: the point the object reacts to, then the case of the current animation ID,
// then slot 71.
GUEST_FUNCTION(0x1895E0, WorldEntity32ECD8_Update) {
  uint32_t self = c.g_ecx;
  GuestLocal point(c, Vec4::kSize);
  uint32_t p = point.addr();
  c.vcall(site(1), self, WorldEntity32EAF0::kSlotPoint, p);
  // Set before the cases and read back at the end, so the calls in between can still change the
  // returned life word.
  st32(self + GameObject::kLifeWord, 2);
  auto reaction = [&](int n) {
    c.vcall(site(n), self, PopUp::kSlotTurn, PopUp::kTurnBits);
    // The slot returns a float on the x87 stack. It is dropped here, otherwise every frame would
    // leave one more entry there.
    c.fpop();
    c.icall_this(site(n + 1), guest_addr::GameObject_TestActiveCharacterAtPoint, self, 32u, 0u);
  };
  // Unsigned, so an ID below the first one wraps to a huge value and fails the bound: 0x09000001
  // gives 0xFFFFFFFF.
  uint32_t k = ld32(self + GameObject::kCurrentAnimation) - PopUp::kAnimHidden;
  bool action = ld32(self + GameObject::kEventId) == EntityEvents::kAction;
  if (k < WorldEntity32EAF0::kCaseCount) {
    // Two lookups: the ID offset picks a byte, and the byte picks the target. For 0x09000029 the
    // offset is 0x27.
    uint32_t target = ld32(guest_data::WorldEntity32ECD8_Update_JumpTable +
                           4 * ld8(guest_data::WorldEntity32ECD8_Update_CaseIndex + k));
    const uint32_t base = guest_addr::WorldEntity32ECD8_Update;
    if (target == base + 0x41) {  // set up: hide and start the hidden animation
      c.call_this(site(2), WorldEntity32ECD8_Hide, self);
      c.call_this(site(3), WorldEntity32ECD8_PlayAnim02, self);
    } else if (target == base + 0x54) {  // hidden: appear once the delay is over and the point near
      c.icall_this(site(4), guest_addr::CountdownTimer_Update, self + PopUp::kReappearTimer);
      if (c.al() == 1) {
        c.icall_this(site(5), guest_addr::EntityE14_IsPointInNearRange, self, p);
        if (c.al() != 0) c.call_this(site(6), WorldEntity32ECD8_Appear, self);
      }
    } else if (target == base + 0x87) {  // shown: slow when far, random speed when near
      reaction(7);
      // The second test runs whatever the first answers, which keeps the guard timer ticking. If
      // both answer 1, the random animation is started last and stays.
      c.call_this(site(9), WorldEntity32ECD8_IsCharacterOutOfRange, self, p);
      if (c.al() != 0) c.call_this(site(10), WorldEntity32ECD8_PlayAnim29, self);
      c.call_this(site(11), WorldEntity32ECD8_IsCharacterInRange, self, p);
      if (c.al() != 0) c.call_this(site(12), WorldEntity32ECD8_PlayAnim27Random, self);
    } else if (target == base + 0xDA) {  // playing: the action message starts the guard time
      reaction(13);
      // A guard time of zero makes the object ignore the action message here.
      if (action && ldf32(self + PopUp::kGuardTime) != ldf32(guest_data::FloatZero)) {
        // Arming a countdown takes both words, the time left and the clock it is counted from.
        st32(self + PopUp::kGuardTimer + CountdownTimer::kRemaining,
             ld32(self + PopUp::kGuardTime));
        st32(self + PopUp::kGuardTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        c.call_this(site(15), WorldEntity32ECD8_PlayAnim2A, self);
      }
    } else if (target == base + 0x143) {  // guarded: the action message hides or re-shows it
      reaction(16);
      if (action) {
        float speed = ldf32(self + PopUp::kSpeed);
        // PlayAnim2A leaves a nonzero speed, so the next action message normally hides the object.
        // Written as a negation, the test also sends a NaN this way.
        if (!(speed == ldf32(guest_data::FloatZero))) {
          c.call_this(site(18), WorldEntity32ECD8_PlayAnim02, self);
          c.call_this(site(19), WorldEntity32ECD8_Hide, self);
        } else {
          c.call_this(site(20), WorldEntity32ECD8_IsCharacterOutOfRange, self, p);
          if (c.al() != 0) {
            c.call_this(site(21), WorldEntity32ECD8_PlayAnim29, self);
          } else {
            // The near test's answer (0 or 1) is compared with 2 as a signed byte, so this
            // always takes the guarded animation; the comparison is kept as the title has it.
            c.call_this(site(22), WorldEntity32ECD8_IsCharacterInRange, self, p);
            if (static_cast<int8_t>(c.al()) > 2) {
              c.call_this(site(23), WorldEntity32ECD8_PlayAnim27Random, self);
            } else {
              // Restores the nonzero speed, so a following action message takes the hiding branch.
              c.call_this(site(24), WorldEntity32ECD8_PlayAnim2A, self);
            }
          }
        }
      }
    } else if (target == base + 0x1C8) {  // after a contact: hide and arm the reappear delay
      if (action) {
        c.call_this(site(25), WorldEntity32ECD8_PlayAnim02, self);
        c.vcall(site(26), self, PopUp::kSlotHidden);
        c.call_this(site(27), WorldEntity32ECD8_Hide, self);
        // The kSlowBits word serves here as the delay, not as a speed. The hidden case waits on
        // this timer before it lets the object appear.
        st32(self + PopUp::kReappearTimer + CountdownTimer::kRemaining, PopUp::kSlowBits);
        st32(self + PopUp::kReappearTimer + CountdownTimer::kLastClock,
             ld32(guest_data::GameClock));
      }
    } else if (target == base + 0x201) {
      // nothing
    } else {
      // A tail jump: the local must be released first so that the target finds the stack as it was
      // on entry. Slot 71 and the event reset below are not run on this path.
      point.release();
      c.ijump(target);
      return;
    }
  }
  // Runs before the event ID is cleared, so the slot can still see the message of this frame.
  c.vcall(site(28), self, PopUp::kSlotAfter);
  point.release();
  c.g_eax = ld32(self + GameObject::kLifeWord);
  st32(self + GameObject::kEventId, 0);
  c.ret(0);
}
