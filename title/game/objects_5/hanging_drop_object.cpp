// The hanging drop object: hangs on a tether below its start point; in path mode it rides a
// path or bobs about its start height, in drop mode it warns, falls and lands when the active
// character comes near. Both act on the character in front of them after a cooldown.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kDropGroupMask = 0x41;
constexpr uint32_t kDropFlags = 0x3F;
// In path mode both values mean that no path is given; the drop branch of the set-up compares with
// this one only.
constexpr uint32_t kDropNoPath = 0x0B000000;
constexpr uint32_t kDropNoPathB = 0xFFFFFFFFu;
constexpr uint32_t kDropFollowerFlags = 2;
constexpr uint32_t kDropTetherVariant = 0x02000143;
// Set on top of the tether's existing flags, as kDropItemBit is for the object's own model item.
constexpr uint8_t kDropTetherBits = 0x03;
constexpr uint8_t kDropItemBit = 0x01;
constexpr uint32_t kDropAnimHang = 0x09000002;
constexpr uint32_t kDropAnimWarn = 0x09000029;
constexpr uint32_t kDropAnimFall = 0x09000005;
constexpr uint32_t kDropAnimLand = 0x0900000C;
constexpr uint32_t kDropAnimReady = 0x0900002A;
constexpr uint32_t kDropAnimAct = 0x09000027;
constexpr uint32_t kDropAnimAct2 = 0x09000028;
constexpr uint32_t kDropAnimFixed = 0x09000129;
constexpr uint32_t kDropEventEnd = 0x16000004;
constexpr uint32_t kDropEventHit = 0x16000008;
constexpr uint32_t kDropSpawnType = 0x0400006A;
constexpr uint32_t kDropKindMode = 1;
// One set bit out of this mask is enough to hold back the paced action.
constexpr uint32_t kDropCharacterMask = 0x203;
constexpr uint32_t kDropNoValue = 0xFFFFFFFFu;
// A plain radius; the set-up squares it to 625 before it is compared with squared distances.
constexpr float kDropDefaultRadius = 25.0f;
// This and the speed below are defaults for the same resource value, which the drop mode reads as
// a distance and the path mode as a speed.
constexpr float kDropDefaultDistance = 2.0f;
constexpr float kDropDefaultSpeed = 0.2f;
// The update tests against guest_data::FloatSixTenths but stores this constant, so the two have to
// agree.
constexpr float kDropSpeedCap = 0.6f;
constexpr float kDropCooldown = 5.0f;
constexpr float kDropStepValue = 0.1f;

// Guest arguments are passed as 32-bit words, so the float's bits are copied and not converted:
// 0.1f becomes 0x3DCCCCCD. The memcpy avoids breaking the aliasing rules.
uint32_t drop_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// RequestAnimationEx(id, value 0.0, restart) on the object.
void drop_animate(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id, uint32_t restart) {
  // The first 0u is also the bit pattern of float 0.0, so it serves as the value argument without
  // conversion.
  c.icall_this(ret, guest_addr::RequestAnimationEx, self, id, 0u, restart);
}

// Virtual slot 121 of the object with the point, the first attachment's block and -1.
void drop_act(GuestContext& c, uint32_t ret, uint32_t self, uint32_t v, uint32_t item) {
  uint32_t block = item + FirstAttachment::kBlock;
  // Both vectors go on the stack by value, word by word, which with the closing -1 makes nine
  // argument words. The slot gets copies and cannot change the caller's point.
  c.vcall(ret, self, HangingDropObject::kSlotAct, ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ),
          ld32(v + Vec4::kW), ld32(block + Vec4::kX), ld32(block + Vec4::kY), ld32(block + Vec4::kZ),
          ld32(block + Vec4::kW), kDropNoValue);
}

// The squared distance of the point from the active character, as the x87 answers it (ST0 popped).
double drop_distance_sq(GuestContext& c, uint32_t ret, uint32_t v) {
  // The callee leaves its result on the x87 stack, so it has to be popped once per call. It stays
  // a double, and callers compare it without rounding it to float first.
  c.icall_cdecl(ret, guest_addr::DistanceSquaredFromActiveCharacter, v, 0u);
  return c.fpop();
}

}  // namespace

// The tether and, by mode, the follower or the bottom height; EAX = 2, or -1 without a scene
// object or resource.
GUEST_FUNCTION(0x656E0, HangingDropObject_Setup) {
  // Prepares the model first, then copies the resource's values into the object, and only then
  // branches on kModeFlags. The path branch may create a follower; the drop branch works out the
  // bottom height and attaches the tether. HangingDropObject_Update relies on these choices: a
  // zero kFollower means bobbing, and a zero kTether means there is no tether to stretch.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || rec == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Has to come before the model item is looked up, since the flag below is set on the item this
  // call creates.
  c.icall_this(site(1), guest_addr::Object_CreateModelFromMember16, self);
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (item != 0) st8(item + FirstAttachment::kFlags, ld8(item + FirstAttachment::kFlags) | kDropItemBit);
  // Replaces the scene's rotation before Object_SaveModelTransform runs, so the saved transform is
  // taken with the default orientation.
  guest_copy(scene + SceneObjectApi::kRotation, guest_data::DefaultOrientation, Vec4::kSize);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kDropGroupMask);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, kDropFlags);
  // No state bit is set at the start: not triggered, not landed and no finish request. The phase
  // of 0 makes the first bob begin at the home height.
  st32(self + GameObject::kBehaviourState, 0);
  stf32(self + HangingDropObject::kPhase, 0.0f);
  st32(self + HangingDropObject::kTether, 0);
  c.icall_this(site(4), guest_addr::Object_SaveModelTransform, self);
  item = object_interface_model_item(self);
  // Each link is checked before it is followed; if one is missing, kModelTypeId keeps its earlier
  // value. The drop branch passes that field on when it attaches the tether.
  if (item != 0) {
    uint32_t res = ld32(item + FirstAttachment::kResource);
    if (res != 0 && ld32(res + FirstAttachment::kResourceInner) != 0) {
      st32(self + GameObject::kModelTypeId,
           ld32(ld32(res + FirstAttachment::kResourceInner) + FirstAttachment::kResourceType));
    }
  }
  st32(self + HangingDropObject::kConfigured, ld32(rec + HangingDropResource::kSpeed));
  float trigger = ldf32(rec + HangingDropResource::kTriggerRadius);
  // Stored squared, so the update needs no square root: a radius of 4 becomes 16. A radius of 0
  // stays 0, which switches the trigger test off.
  stf32(self + HangingDropObject::kTriggerRadiusSq, trigger * trigger);
  st32(self + HangingDropObject::kModeFlags, ld32(rec + HangingDropResource::kModeFlags));
  uint32_t count = ld32(rec + HangingDropResource::kCount);
  // A count of 0 is stored as 1.
  st32(self + HangingDropObject::kCount, count == 0 ? 1 : count);
  st32(self + HangingDropObject::kActivationRadiusSq, ld32(rec + HangingDropResource::kActivationRadius));
  st32(self + HangingDropObject::kKindId, ld32(rec + HangingDropResource::kKindId));
  // The field still holds the plain radius here. The default must go in before the squaring below,
  // so a missing radius ends as 25 * 25 = 625.
  if (ldf32(self + HangingDropObject::kActivationRadiusSq) <= 0.0f) {
    stf32(self + HangingDropObject::kActivationRadiusSq, kDropDefaultRadius);
  }
  float act = ldf32(self + HangingDropObject::kActivationRadiusSq);
  stf32(self + HangingDropObject::kActivationRadiusSq, act * act);
  uint32_t id = ld32(rec + HangingDropResource::kPathId);
  if ((ld32(self + HangingDropObject::kModeFlags) & HangingDropObject::kModeDrop) == 0) {
    // A resource value of exactly 0 counts as not given and becomes 0.2 units per frame.
    if (ldf32(self + HangingDropObject::kConfigured) == 0.0f) {
      stf32(self + HangingDropObject::kConfigured, kDropDefaultSpeed);
    }
    st32(self + HangingDropObject::kSpeed, ld32(self + HangingDropObject::kConfigured));
    // Without a path id kFollower keeps the 0 from HangingDropObject_Create, and the object bobs
    // instead of riding a path.
    if (id != kDropNoPathB && id != kDropNoPath) {
      c.icall_cdecl(site(5), guest_addr::MemAlloc, PathFollower::kSize, 0u);
      uint32_t follower = c.g_eax;
      if (follower != 0) {
        c.icall_this(site(6), guest_addr::PathFollower_Construct, follower);
        follower = c.g_eax;
      }
      // Stored also when the allocation failed; the resulting 0 makes the update fall back to
      // bobbing.
      st32(self + HangingDropObject::kFollower, follower);
      if (follower != 0) c.icall_this(site(7), guest_addr::PathFollower_Init, follower, id, kDropFollowerFlags, 1u);
    }
  } else {
    if (ldf32(self + HangingDropObject::kConfigured) == 0.0f) {
      stf32(self + HangingDropObject::kConfigured, kDropDefaultDistance);
    }
    {
      // The block bounds the lifetime of the two guest stack locals. The asset reference is
      // constructed before its first use and destroyed before the block ends, whether or not a
      // path was acquired.
      GuestLocal ref(c, AssetRefLocal::kSize);
      GuestLocal point(c, Vec4::kSize);
      c.icall_this(site(8), guest_addr::AssetRef_Construct, ref.addr());
      // The default bottom lies the configured distance below the present height: from 5.0 with
      // the default distance of 2.0 it is 3.0. A path acquired below replaces it with the y of its
      // point.
      stf32(self + HangingDropObject::kBottom, ldf32(scene + SceneObjectApi::kPosition + Vec4::kY) -
                                                   ldf32(self + HangingDropObject::kConfigured));
      if (id != kDropNoPath) {
        c.icall_this(site(9), guest_addr::AssetRef_Acquire, ref.addr(), id);
        // Only the low byte of EAX carries the answer. If the path cannot be acquired, the default
        // bottom stands.
        if ((c.g_eax & 0xFF) != 0) {
          c.icall_this(site(10), guest_addr::PathFollower_GetPoint, ref.addr(), point.addr(), 1u);
          st32(self + HangingDropObject::kBottom, ld32(point + Vec4::kY));
        }
      }
      // The fall starts from rest, and the update builds the speed up frame by frame.
      stf32(self + HangingDropObject::kSpeed, 0.0f);
      c.icall_this(site(11), guest_addr::GameObject_AttachModelResource, self, kDropTetherVariant,
                   ld32(self + GameObject::kModelTypeId), 0u, 0u, 0u);
      uint32_t tether = c.g_eax;
      st32(self + HangingDropObject::kTether, tether);
      // The attachment may fail; the 0 is stored all the same and the update then leaves the
      // tether out.
      if (tether != 0) st8(tether + FirstAttachment::kFlags, ld8(tether + FirstAttachment::kFlags) | kDropTetherBits);
      drop_animate(c, site(12), self, kDropAnimHang, 1);
      c.icall_this(site(13), guest_addr::AssetRef_Destroy, ref.addr());
    }
  }
  // Ends in a jump to ReturnTwo, which sets EAX and does the return, so there is no c.ret on this
  // path.
  c.g_ecx = self;
  c.ijump(guest_addr::ReturnTwo);
}

// One frame: tether, finish request, trigger, events, movement and the cooldown-paced action;
// EAX = 2, or -1 once the finish request was carried out.
GUEST_FUNCTION(0x659E0, HangingDropObject_Update) {
  // In drop mode the stages follow from the animations: a character inside the trigger radius
  // starts the warning, its end event starts the fall and sets kStateTriggered, reaching kBottom
  // sets kStateLanded and plays the landing, and the landing's end event leads to kDropAnimReady.
  // Only from there may the paced action start. Path mode has no such stages: it moves each frame
  // and acts directly when the cooldown allows.
  uint32_t self = c.g_ecx;
  // Read once, so the second request is judged by the flags as they were before the first slot
  // ran. A slot answering nonzero in its low byte ends the frame with 2, before movement, events
  // and cooldown.
  uint8_t ask = ld8(self + GameObject::kHitFlags);
  if ((ask & HangingDropObject::kAskSlot58) != 0) {
    c.vcall(site(1), self, HangingDropObject::kSlotAsk58);
    if ((c.g_eax & 0xFF) != 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  if ((ask & HangingDropObject::kAskSlot60) != 0) {
    c.vcall(site(2), self, HangingDropObject::kSlotAsk60);
    if ((c.g_eax & 0xFF) != 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (scene == 0 || item == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t result = 2;
  bool drop = (ld32(self + HangingDropObject::kModeFlags) & HangingDropObject::kModeDrop) != 0;
  {
    GuestLocal v(c, Vec4::kSize);
    GuestLocal d(c, Vec4::kSize);
    GuestLocal scale(c, Vec4::kSize);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    // A snapshot from before this frame's movement. The tether, the distance tests and the action
    // below use it, while pos points at the live position.
    guest_copy(v.addr(), pos, Vec4::kSize);
    uint32_t tether = ld32(self + HangingDropObject::kTether);
    if (tether != 0) {
      for (uint32_t k = 0; k < 4; ++k) {
        // The tether is given the offset from the object back to its home position, not a world
        // position. For an object hanging 2.0 below home, y is 2.0.
        stf32(d + 4 * k, ldf32(self + GameObject::kHomePosition + 4 * k) - ldf32(v + 4 * k));
      }
      c.icall_this(site(3), guest_addr::SceneObject_SetPosition, tether, d.addr());
      stf32(scale + Vec4::kX, 1.0f);
      // The length follows the height difference through its absolute value, so the scale does not
      // turn negative when a bob lifts the object above its home height.
      stf32(scale + Vec4::kY, static_cast<float>(c.fprec(std::fabs(static_cast<double>(ldf32(d + Vec4::kY))) *
                                                          static_cast<double>(ldf32(guest_data::Float_3090D0)))));
      stf32(scale + Vec4::kZ, 1.0f);
      st32(scale + Vec4::kW, ld32(d + Vec4::kW));
      c.icall_this(site(4), guest_addr::SceneObject_SetScale, tether, scale.addr());
    }
    uint32_t s = ld32(self + GameObject::kBehaviourState);
    // A finish request replaces the rest of the frame: two effects are started at the object, and
    // the -1 result is the only sign the caller gets.
    if ((s & HangingDropObject::kStateFinish) != 0) {
      c.icall_cdecl(site(5), guest_addr::SpawnTypedObjectAtObject, kDropSpawnType, scene, 0u);
      c.icall_cdecl(site(6), guest_addr::RandomDirectionAndIdChoice, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                    ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(self + HangingDropObject::kKindId),
                    kDropKindMode, ld32(scene + SceneObjectApi::kYaw));
      result = 0xFFFFFFFFu;
    } else {
      // Once kStateTriggered is set the distance is no longer asked for. In path mode nearness
      // sets the bit at once; in drop mode it only starts the warning.
      if ((s & HangingDropObject::kStateTriggered) == 0 &&
          ldf32(self + HangingDropObject::kTriggerRadiusSq) > 0.0f) {
        double dist = drop_distance_sq(c, site(7), v.addr());
        if (dist < ldf32(self + HangingDropObject::kTriggerRadiusSq)) {
          if (!drop) {
            st32(self + GameObject::kBehaviourState,
                 ld32(self + GameObject::kBehaviourState) | HangingDropObject::kStateTriggered);
          } else if (ld32(self + GameObject::kCurrentAnimation) != kDropAnimWarn) {
            drop_animate(c, site(8), self, kDropAnimWarn, 0);
          }
        }
      }
      uint32_t event = ld32(self + GameObject::kEventId);
      if (event == kDropEventEnd) {
        uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
        // The end of the warning releases the fall. The movement code below reads the state
        // afterwards, so the first step down happens in this same frame.
        if (anim == kDropAnimWarn) {
          drop_animate(c, site(9), self, kDropAnimFall, 0);
          st32(self + GameObject::kBehaviourState,
               ld32(self + GameObject::kBehaviourState) | HangingDropObject::kStateTriggered);
        } else if (anim == kDropAnimLand || anim == kDropAnimAct || anim == kDropAnimAct2 || anim == kDropAnimFixed) {
          drop_animate(c, site(10), self, kDropAnimReady, 0);
        }
      } else if (event == kDropEventHit) {
        c.icall_this(site(11), guest_addr::GameObject_IsPointAheadOfCharacter, self, ld32(v + Vec4::kX),
                     ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW));
        // The action goes ahead on a zero answer. This event path tests neither distance nor
        // cooldown; in drop mode it is where an action started by kDropAnimAct reaches drop_act.
        if ((c.g_eax & 0xFF) == 0) drop_act(c, site(12), self, v.addr(), item);
      }
      // Cleared after handling, otherwise the same event would be acted on again in the next
      // frame.
      st32(self + GameObject::kEventId, 0);

      uint32_t follower = ld32(self + HangingDropObject::kFollower);
      if (drop) {
        // Loaded afresh because the event code above may have set kStateTriggered. The fall runs
        // only between that bit and kStateLanded.
        uint32_t st = ld32(self + GameObject::kBehaviourState);
        if ((st & HangingDropObject::kStateTriggered) != 0 && (st & HangingDropObject::kStateLanded) == 0) {
          // The speed grows by a fixed amount per call, not by elapsed time, and is capped before
          // it is taken off the height.
          float speed = ldf32(self + HangingDropObject::kSpeed) + ldf32(guest_data::Float_2F0AA0);
          stf32(self + HangingDropObject::kSpeed, speed);
          if (speed > ldf32(guest_data::FloatSixTenths)) stf32(self + HangingDropObject::kSpeed, kDropSpeedCap);
          uint32_t y = pos + Vec4::kY;
          stf32(y, ldf32(y) - ldf32(self + HangingDropObject::kSpeed));
          st8(scene + SceneObjectApi::kWorldValid, 0);
          // Stops an overshoot: with the bottom at 3.0, a height of 3.2 less 0.6 gives 2.6 and is
          // put back to 3.0. The test is strict, so an object that comes to rest exactly on the
          // bottom lands on the next frame's step.
          if (ldf32(y) < ldf32(self + HangingDropObject::kBottom)) {
            st32(y, ld32(self + HangingDropObject::kBottom));
            st8(scene + SceneObjectApi::kWorldValid, 0);
            st32(self + GameObject::kBehaviourState,
                 ld32(self + GameObject::kBehaviourState) | HangingDropObject::kStateLanded);
            drop_animate(c, site(13), self, kDropAnimLand, 0);
          }
        }
      } else if (follower != 0) {
        // The speed is passed as its raw bits. The follower has to advance first, since its kPoint
        // is what the scene is then placed at.
        c.icall_this(site(14), guest_addr::PathFollower_Advance, follower, ld32(self + HangingDropObject::kSpeed), 1u);
        c.icall_this(site(15), guest_addr::SceneObject_SetPosition, scene, follower + PathFollower::kPoint);
      } else {
        // Bobbing sets the height from the home height and the sine of the phase, not from the
        // last height, so rounding errors do not add up over time.
        c.fpush(static_cast<double>(ldf32(self + HangingDropObject::kPhase)));
        x87_op_fsin(c);
        double swing =
            c.fprec_mul(c.fpop(), static_cast<double>(ldf32(guest_data::FloatOneAndHalf)));
        double home_y = static_cast<double>(ldf32(self + GameObject::kHomePosition + Vec4::kY));
        stf32(pos + Vec4::kY, static_cast<float>(c.fprec(home_y - swing)));
        st8(scene + SceneObjectApi::kWorldValid, 0);
        float phase = ldf32(self + HangingDropObject::kPhase) + ldf32(guest_data::FloatTenth);
        stf32(self + HangingDropObject::kPhase, phase);
        // Takes off one full turn to keep the phase small: 6.2 plus 0.1 gives 6.3, which wraps to
        // about 0.017.
        if (phase > ldf32(guest_data::FloatTwoPi)) {
          stf32(self + HangingDropObject::kPhase, phase - ldf32(guest_data::FloatTwoPi));
        }
      }

      c.vcall(site(16), self, HangingDropObject::kSlotStep, drop_bits(kDropStepValue));
      // The slot returns a float on the x87 stack. It is not needed, but left there it would fill
      // the stack a little more each frame.
      c.fpop();

      bool act = false;
      // Called on each frame that gets this far, whether or not a character is near. A nonzero low
      // byte lets the tests below run, cheapest conditions being nested before the character's
      // flags.
      c.icall_this(site(17), guest_addr::CountdownTimer_Update, self + HangingDropObject::kCooldown);
      if ((c.g_eax & 0xFF) != 0) {
        c.icall_this(site(18), guest_addr::GameObject_IsPointAheadOfCharacter, self, ld32(v + Vec4::kX),
                     ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW));
        if ((c.g_eax & 0xFF) == 0) {
          double dist = drop_distance_sq(c, site(19), v.addr());
          if (dist < ldf32(self + HangingDropObject::kActivationRadiusSq)) {
            act = true;
            // With no active character the action stays allowed. Otherwise it needs the whole of
            // EAX to be zero, unlike the byte answers above.
            uint32_t character = ld32(guest_data::ActiveCharacter);
            if (character != 0) {
              c.icall_this(site(20), guest_addr::Character_TestFlags, character, kDropCharacterMask);
              act = c.g_eax == 0;
            }
          }
        }
      }
      if (act) {
        if (!drop) {
          drop_act(c, site(21), self, v.addr(), item);
        } else if (ld32(self + GameObject::kCurrentAnimation) != kDropAnimReady) {
          // Dropping the action here also leaves the cooldown unarmed, so the object tries again
          // next frame instead of waiting another five seconds.
          act = false;
        } else {
          // Only the animation starts here; drop_act itself waits for kDropEventHit.
          drop_animate(c, site(22), self, kDropAnimAct, 0);
        }
      }
      if (act) {
        // The cooldown restarts only when something was done, and both timer words are written
        // together so that it counts from the present clock.
        stf32(self + HangingDropObject::kCooldown + CountdownTimer::kRemaining, kDropCooldown);
        st32(self + HangingDropObject::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// No construction frame: no handler address is known for this creator's exception record.
GUEST_FUNCTION(0x67860, HangingDropObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, HangingDropObject::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::HangingDropObject_vtable);
    // A remaining time of 0 means no cooldown is pending on a new object.
    stf32(self + HangingDropObject::kCooldown + CountdownTimer::kRemaining, 0.0f);
    st32(self + HangingDropObject::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    // HangingDropObject_Setup writes this field only in path mode with a path id, so it must be 0
    // beforehand for the update to recognise an object without a follower.
    st32(self + HangingDropObject::kFollower, 0);
  }
  c.g_eax = self;
  c.ret(0);
}

// Shares the creator's return, so EAX holds the new object or 0 as the creator left it.
GUEST_FUNCTION(0x678F0, HangingDropObject_CreateStub) { HangingDropObject_Create(); }
