// The tracker family: its constructor, the second class's creator, and the per-frame step that
// handles four animation states itself and hands every other to the family's general update.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kTrackFirstAnim = 0x09000002;
// Largest offset from the first animation, so the case index table is read for 0x29 ids, up to
// 0x0900002A.
constexpr uint32_t kTrackLastCase = 0x28;
// The case bodies of the step's animation switch, in the order of the step.
constexpr uint32_t kTrackBodyWatch = 0x66036;
// These body values are compared with the words read from the guest's jump table, so they must
// match its contents exactly.
constexpr uint32_t kTrackBodyWatchFull = 0x660ED;
constexpr uint32_t kTrackBodyChoose = 0x661AA;
constexpr uint32_t kTrackBodySpawn = 0x66250;
constexpr uint32_t kTrackEventReady = 0x16000001;
constexpr uint32_t kTrackEventChoose = 0x16000015;
constexpr uint32_t kTrackEventSpawn = 0x1600001A;
constexpr uint32_t kTrackLookFar = 0x3D4CCCCDu;   // 0.05
constexpr uint32_t kTrackLookNear = 0x3E19999Au;  // 0.15
constexpr float kTrackTen = 10.0f;
constexpr float kTrackRestart = 3.0f;
constexpr float kTrackFarRange = 20.0f;
constexpr float kTrackNearRange = 8.0f;
constexpr uint32_t kTrackInitialState = 2;
constexpr uint32_t kTrackNone = 0xFFFFFFFFu;

// Guest calls take 32-bit words, so a float argument travels as its bit pattern: 10.0f becomes
// 0x41200000.
uint32_t track_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

}  // namespace

// The base, the parameter block and the family's defaults; EAX = this. No exception record: no
// handler address is known for it.
GUEST_FUNCTION(0x67310, TrackerObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Stored after the base constructor has run, so this table is the one that stays in word 0.
  st32(self, guest_data::TrackerObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + TrackerObject::kParams);
  st32(self + GameObject::kBehaviourState, kTrackInitialState);
  st32(self + TrackerObject::kPoseSource, 0);
  st32(self + TrackerObject::kWord1024, kTrackNone);
  st8(self + TrackerObject::kByte1028, 0);
  st16(self + TrackerObject::kPose, 0);
  stf32(self + TrackerObject::kFarRange, kTrackFarRange);
  stf32(self + TrackerObject::kNearRange, kTrackNearRange);
  stf32(self + TrackerObject::kFloat1044, 1.0f);
  st32(self + TrackerObject::kWord1048, kTrackNone);
  st8(self + TrackerObject::kHasTarget, 0);
  // Nothing remaining, with the current clock as the last reading; the step later restarts the
  // same pair with 3.0.
  stf32(self + TrackerObject::kTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + TrackerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  uint32_t node = self + TrackerObject::kLinkedList;
  st32(node + ListNode::kPrevious, 0);
  st32(node + ListNode::kNext, 0);
  st32(node + ListNode::kOwner, node);
  // Replaces the owner stored just above, so the node leads back to the object.
  st32(node + ListNode::kOwner, self);
  st32(self + TrackerObject::kWord1220, kTrackNone);
  c.g_eax = self;
  c.ret(0);
}

// No construction frame: no handler address is known for this creator's exception record.
GUEST_FUNCTION(0x67650, TrackerObjectB_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TrackerObject::kSize, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation skips construction and the creator returns 0.
  if (self != 0) {
    c.call_this(site(2), TrackerObject_Construct, self);
    // Must follow the constructor, which writes the first class's table into the same word.
    st32(self, guest_data::TrackerObjectB_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

// Does no return of its own, since the creator already performs it and leaves the object in EAX.
GUEST_FUNCTION(0x676C0, TrackerObjectB_CreateStub) { TrackerObjectB_Create(); }

// One frame: the target point, the look-at controller, then the step of the current animation;
// EAX = +944.
GUEST_FUNCTION(0x65F70, TrackerObject_StepByAnimation) {
  uint32_t self = c.g_ecx;
  // The default result. Only the general update at the end replaces it; the four bodies handled
  // here leave it at 2.
  st32(self + GameObject::kLifeWord, 2);
  {
    GuestLocal p(c, Vec4::kSize);
    c.vcall(site(1), self, TrackerObject::kSlotTargetPoint, p.addr());
    // Cleared before the view test, so a point that fails leaves no target from an earlier frame.
    // The old coordinates stay in place, and the controller gets them with a 0 flag.
    st32(self + GameObject::kTargetPointer, 0);
    c.icall_this(site(2), guest_addr::ChainLeader_IsPointInViewA, self, p.addr());
    if ((c.g_eax & 0xFF) != 0) {
      guest_copy(self + GameObject::kTargetPoint, p.addr(), Vec4::kSize);
      st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
    }
    bool held = ld32(self + GameObject::kTargetPointer) != 0;
    // The controller value is 0.15 with a target and 0.05 without.
    c.icall_this(site(3), guest_addr::GameObject_SetControllerValue120, self, held ? kTrackLookNear : kTrackLookFar);
    st8(self + TrackerObject::kHasTarget, held ? 1 : 0);
    c.icall_this(site(4), guest_addr::GameObject_SetControllerTarget, self, self + GameObject::kTargetPoint,
                 held ? 1u : 0u);

    // Read once into a local, so the bodies below decide on one value; the stored word is cleared
    // at the end of the step.
    uint32_t event = ld32(self + GameObject::kEventId);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    // The near target, the timer and a character behind: the action animation.
    auto acted = [&]() {
      // The conditions are ordered: the timer is updated only when the point passes view test B
      // and a target is held. A result of true means the animation has been started, and the
      // callers then skip their own choice.
      c.icall_this(site(5), guest_addr::ChainLeader_IsPointInViewB, self, p.addr());
      if ((c.g_eax & 0xFF) == 0 || ld8(self + TrackerObject::kHasTarget) == 0) return false;
      c.icall_this(site(6), guest_addr::CountdownTimer_Update, self + TrackerObject::kTimer);
      if ((c.g_eax & 0xFF) == 0) return false;
      c.icall_this(site(7), guest_addr::GameObject_IsPointAheadOfCharacter, self, ld32(pos + Vec4::kX),
                   ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
      // Here an "ahead" answer refuses, the same sense as in the spawn body below.
      if ((c.g_eax & 0xFF) != 0) return false;
      c.icall_this(site(8), guest_addr::ChainLeader_StartAnimation27, self);
      return true;
    };
    auto reset_pose = [&]() {
      // A pose that is already 0 starts nothing, so the call is made once per change and not on
      // each frame.
      if (ld16(self + TrackerObject::kPose) != 0) {
        c.icall_this(site(9), guest_addr::ChainLeader_StartAnimation11OnModeChange, self);
        st16(self + TrackerObject::kPose, 0);
      }
    };
    uint32_t body = 0;
    // Unsigned: an id below the first wraps to a huge value and fails the range test. 0x09000001
    // gives 0xFFFFFFFF.
    uint32_t index = ld32(self + GameObject::kCurrentAnimation) - kTrackFirstAnim;
    if (index <= kTrackLastCase) {
      // Two steps: a byte per animation selects a 4-byte jump table word, so several animations
      // can share a body. Out of range, body stays 0 and the general update runs.
      uint32_t entry = ld8(guest_data::TrackerObject_StepByAnimation_CaseIndex + index);
      body = ld32(guest_data::TrackerObject_StepByAnimation_JumpTable + 4 * entry);
    }
    if (body == kTrackBodyWatch) {
      // The event is tested first because acted() has effects: it can update the timer and start
      // an animation.
      if (event == kTrackEventReady && !acted()) {
        reset_pose();
        c.icall_this(site(10), guest_addr::ChainLeader_IsPointInViewA, self, p.addr());
        if ((c.g_eax & 0xFF) != 0) c.icall_this(site(11), guest_addr::ChainLeader_StartAnimation29Off, self);
      }
    } else if (body == kTrackBodyWatchFull) {
      if (event == kTrackEventReady) stf32(self + TrackerObject::kEntryValue, kTrackTen);
      // Unlike the body above, this one tries the action and the view test on every frame,
      // whatever the event. It also reacts to the opposite answer, starting 29On when the point is
      // out of view.
      if (!acted()) {
        reset_pose();
        c.icall_this(site(12), guest_addr::ChainLeader_IsPointInViewA, self, p.addr());
        if ((c.g_eax & 0xFF) == 0) c.icall_this(site(13), guest_addr::ChainLeader_StartAnimation29On, self);
      }
    } else if (body == kTrackBodyChoose) {
      if (event == kTrackEventChoose && !acted()) {
        // Only when the action did not start; otherwise two animations would be started in one
        // step.
        c.icall_this(site(14), guest_addr::ChainLeader_StartAnimationByView, self, track_bits(kTrackTen));
      }
    } else if (body == kTrackBodySpawn) {
      // The spawn and ready events are two values of one word, so a single step handles at most
      // one of them.
      if (event == kTrackEventSpawn) {
        c.icall_this(site(15), guest_addr::GameObject_IsPointAheadOfCharacter, self, ld32(pos + Vec4::kX),
                     ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
        if ((c.g_eax & 0xFF) == 0) c.icall_this(site(16), guest_addr::TrackerObject_SpawnLinkedTimer, self);
      }
      if (event == kTrackEventReady) {
        c.icall_this(site(17), guest_addr::ChainLeader_StartAnimationByView, self, track_bits(0.0f));
        // Remaining time and clock are set together, so the new countdown of 3 does not start from
        // an old clock reading. The action animation then has to wait for this timer.
        stf32(self + TrackerObject::kTimer + CountdownTimer::kRemaining, kTrackRestart);
        st32(self + TrackerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
    } else {
      // The fifth body, and every animation outside the table, runs the general update.
      c.icall_this(site(18), guest_addr::ChainLeader_BehaviourStep, self);
      // The update's own result becomes the life word, and so the EAX returned below.
      st32(self + GameObject::kLifeWord, c.g_eax);
    }
  }
  // Clears the event on every path, so the next step does not handle it a second time.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}
