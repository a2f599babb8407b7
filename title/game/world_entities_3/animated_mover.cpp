// The animated two-state mover: its set-up, the two animation steps, the proximity test, the
// per-frame update (manual or proximity-driven with a latch) and the saving of its end and latch.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

namespace TM = TwoStateMover;
namespace AM = AnimatedTwoStateMover;

constexpr uint32_t kAnimModel = 0x0400016Au;
// In the automatic mode this event, not the animation's time, ends the travel to end 1.
constexpr uint32_t kAnimEventEnd1 = 0x1600001Au;
constexpr uint32_t kAnimSlotFrames = 24;
constexpr uint32_t kAnimFrameCount = 4;
constexpr uint32_t kAnimSaveBits = 7;
// The latch is saved just above the two end bits, which is why loading gets it back with a shift
// by two.
constexpr uint32_t kAnimLatchBit = 4;
// Masks the low two state bits. They are saved and restored unshifted, so the end flags must keep
// these positions.
constexpr uint32_t kAnimEnds = 3;

// Widens to double so that comparisons and sums are not rounded to float first.
double anim_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

bool anim_auto(uint32_t self) { return (ld32(self + TM::kClassFlags) & AM::kClassAutomatic) != 0; }

bool anim_marks(uint32_t self) { return (ld32(self + TM::kClassFlags) & TM::kClassMarkSection) != 0; }

// The model item: the scene object's first attachment, or 0.
uint32_t anim_item(uint32_t self) {
  // The list head points at the node embedded in the item, so its offset is taken off. An empty
  // list must be tested first, or the subtraction would give a bogus address.
  uint32_t head = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kAttachHead);
  return head != 0 ? head - TreeNode::kListNode : 0;
}

double anim_time(GuestContext& c, uint32_t ret, uint32_t item) {
  // The time comes back on the floating-point stack, so each call must be matched by exactly one
  // pop.
  c.icall_this(ret, guest_addr::ModelItem_GetFloat252, item);
  return c.fpop();
}

void anim_apply(GuestContext& c, uint32_t ret, uint32_t item, float t) {
  c.icall_this(ret, guest_addr::ModelItem_ApplyIfResolved, item, t);
}

void anim_state(uint32_t self, uint32_t (*rule)(uint32_t)) {
  st32(self + TM::kStateBits, rule(ld32(self + TM::kStateBits)));
}

// The squared length of (a - b), all four components.
double anim_dist_sq(GuestContext& c, uint32_t a, uint32_t b) {
  // Each operation is rounded through fprec, so keep the order of the steps. W takes part too:
  // points with different w values count as further apart.
  double sum = 0;
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    double d = c.fprec(anim_f(a + k) - anim_f(b + k));
    sum = k == Vec4::kX ? c.fprec(d * d) : c.fprec(sum + c.fprec(d * d));
  }
  return sum;
}

}  // namespace

// EAX = 2: flags and radius from the record, the section flag by the end, the model at the time
// of its end.
GUEST_FUNCTION(0x175FE0, AnimatedTwoStateMover_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  if (r != 0) {
    // Without a record the flags and the radius keep the values already in the object; a zero
    // radius word in the record also keeps the old radius.
    st32(self + TM::kClassFlags, ld32(r + MoverRecord::kFlags));
    if (ld32(r + MoverRecord::kWord52) != 0) st32(self + AM::kRadius, ld32(r + MoverRecord::kWord52));
  }
  double radius = anim_f(self + AM::kRadius);
  // From here on the field holds the square, so the proximity test needs no root: a radius of 6 is
  // stored as 36. Code that changes the radius later must store a square as well.
  stf32(self + AM::kRadius, static_cast<float>(c.fprec(radius * radius)));
  if ((ld32(self + TM::kClassFlags) & AM::kClassLatchClear) != 0) st8(self + AM::kLatch, 0);
  bool at_end1 = (ld32(self + TM::kStateBits) & TM::kAtEnd1) != 0;
  if (anim_marks(self) && r != 0)
    c.icall_this(site(1), at_end1 ? guest_addr::TwoStateMover_ClearSectionFlag : guest_addr::TwoStateMover_SetSectionFlag,
                 self);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, kAnimModel, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.vcall(site(3), item, kAnimSlotFrames);
    // The last time is two below the frame count, so 50 frames give 48. The subtraction is
    // unsigned and relies on a count of at least two.
    uint32_t n = ld32(c.g_eax + kAnimFrameCount) - 2;
    stf32(self + AM::kLastTime, static_cast<float>(static_cast<double>(n)));
    if (!at_end1) {
      anim_apply(c, site(4), item, 1.0f);
    } else if (!anim_auto(self)) {
      anim_apply(c, site(5), item, ldf32(self + AM::kLastTime));
    } else {
      // An automatic mover at end 1 is not posed there: it starts at time 1.0 with the travel bit
      // set, so that the update runs the animation until its event comes.
      anim_apply(c, site(6), item, 1.0f);
      st32(self + TM::kStateBits, ld32(self + TM::kStateBits) | TM::kToEnd1);
      if (anim_marks(self)) c.icall_this(site(7), guest_addr::TwoStateMover_ClearSectionFlag, self);
    }
    // The model holds its pose until one of the steps sets a rate.
    stf32(item + CloneItem::kRate, 0.0f);
  }
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 on arrival at end 1 (the last time, or the event in the automatic mode).
GUEST_FUNCTION(0x176150, AnimatedTwoStateMover_StepToEnd1) {
  uint32_t self = c.g_ecx;
  // Without a model item the step never reports arrival, so the travel bit stays set.
  uint32_t item = anim_item(self);
  bool arrived = false;
  if (item != 0) {
    stf32(item + CloneItem::kRate, 1.0f);
    if (!anim_auto(self)) {
      double t = anim_time(c, site(1), item);
      // Playback may overshoot, so the time is put back exactly on the last one. The negated test
      // also lets an unordered time count as arrival.
      if (!(t < anim_f(self + AM::kLastTime))) {
        stf32(item + CloneItem::kRate, 0.0f);
        anim_apply(c, site(2), item, ldf32(self + AM::kLastTime));
        arrived = true;
      }
    } else if (ld32(self + GameObject::kEventId) == kAnimEventEnd1) {
      stf32(item + CloneItem::kRate, 0.0f);
      arrived = true;
    } else {
      double t = anim_time(c, site(3), item);
      // Reaching the last time without the event starts the animation over from 0 and leaves the
      // rate at 1, so it loops until the event comes.
      if (!(t < anim_f(self + AM::kLastTime))) anim_apply(c, site(4), item, 0.0f);
    }
  }
  c.set_al(arrived ? 1 : 0);
  c.ret(0);
}

// AL = 1 on arrival at end 2 (time 1.0 backwards, or the last time forwards in the automatic mode).
GUEST_FUNCTION(0x1761F0, AnimatedTwoStateMover_StepToEnd2) {
  uint32_t self = c.g_ecx;
  uint32_t item = anim_item(self);
  bool arrived = false;
  if (item != 0) {
    if (!anim_auto(self)) {
      // The manual way back plays the same animation in reverse. The time is applied and then read
      // again, and the second reading decides the arrival.
      stf32(item + CloneItem::kRate, -1.0f);
      double t = anim_time(c, site(1), item);
      anim_apply(c, site(2), item, static_cast<float>(t));
      double t2 = anim_time(c, site(3), item);
      arrived = !(t2 > anim_f(guest_data::FloatOne));
    } else {
      // The automatic mover plays on to the last time instead of reversing.
      stf32(item + CloneItem::kRate, 1.0f);
      double t = anim_time(c, site(4), item);
      arrived = !(t < anim_f(self + AM::kLastTime));
    }
    if (arrived) {
      stf32(item + CloneItem::kRate, 0.0f);
      // Both modes finish at time 1.0, the same pose that set-up gives a mover that is not at end
      // 1.
      anim_apply(c, site(5), item, 1.0f);
    }
  }
  c.set_al(arrived ? 1 : 0);
  c.ret(0);
}

// AL = 1 when the reference point lies within the radius, or the camera within half of it.
GUEST_FUNCTION(0x176280, AnimatedTwoStateMover_IsTriggerNear) {
  uint32_t self = c.g_ecx;
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  bool near;
  {
    GuestLocal q(c, Vec4::kSize, 4);
    c.vcall(site(1), self, TM::kSlotReference, q.addr());
    // Both sides are squares, and the comparison is strict: a point exactly at the radius is not
    // near.
    near = anim_dist_sq(c, q.addr(), pos) < anim_f(self + AM::kRadius);
  }
  if (!near) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    // Without a camera only the reference point counts.
    if (cam != 0)
      near = anim_dist_sq(c, cam + Camera::kEye, pos) <
             c.fprec(anim_f(guest_data::FloatHalf) * anim_f(self + AM::kRadius));
  }
  c.set_al(near ? 1 : 0);
  c.ret(0);
}

// Requests (manual) or proximity with the latch (automatic) start travels; the steps end them.
// EAX = 2.
GUEST_FUNCTION(0x1766B0, AnimatedTwoStateMover_Update) {
  uint32_t self = c.g_ecx;
  // Read once here and cleared at the end, so a request acts for a single update.
  uint32_t request = ld32(self + TM::kRequest);
  if (!anim_auto(self)) {
    if ((request & TM::kRequestEnd1) != 0) anim_state(self, two_state_start_end1);
    if ((request & TM::kRequestEnd2) != 0) anim_state(self, two_state_start_end2);
  } else {
    // While the latch is set, proximity is ignored and the mover cannot start towards end 1 by
    // itself.
    if (ld8(self + AM::kLatch) == 0) {
      c.call_this(site(1), AnimatedTwoStateMover_IsTriggerNear, self);
      uint8_t n = c.al();
      if (n == 0) {
        // Applied at every unlatched update with nothing near, whatever the current state.
        anim_state(self, two_state_start_end2);
      } else if (n == 1 && (ld32(self + TM::kStateBits) & (TM::kAtEnd1 | TM::kToEnd1)) == 0) {
        anim_state(self, two_state_start_end1);
        if (anim_marks(self)) c.icall_this(site(2), guest_addr::TwoStateMover_ClearSectionFlag, self);
      }
    }
    // In the automatic mode a request works the latch: end 1 releases it, end 2 sets it and sends
    // the mover back. With both bits the latch ends up set, because end 2 is handled last. A
    // release takes effect at the next update, since the proximity test has already run.
    if ((request & TM::kRequestEnd1) != 0) st8(self + AM::kLatch, 0);
    if ((request & TM::kRequestEnd2) != 0) {
      st8(self + AM::kLatch, 1);
      anim_state(self, two_state_start_end2);
    }
  }
  // The state is read again, so a travel started above makes its first step in this same update.
  if ((ld32(self + TM::kStateBits) & TM::kToEnd1) != 0) {
    c.call_this(site(3), AnimatedTwoStateMover_StepToEnd1, self);
    if (c.al() == 1) anim_state(self, two_state_arrive_end1);
  }
  if ((ld32(self + TM::kStateBits) & TM::kToEnd2) != 0) {
    c.call_this(site(4), AnimatedTwoStateMover_StepToEnd2, self);
    if (c.al() == 1) {
      anim_state(self, two_state_arrive_end2);
      // The section flag is set only on arrival, not when the travel to end 2 starts.
      if (anim_marks(self)) c.icall_this(site(5), guest_addr::TwoStateMover_SetSectionFlag, self);
    }
  }
  st32(self + TM::kRequest, 0);
  // Must come after the steps, because the step to end 1 looks for its event here.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = 2;
  c.ret(0);
}

// The end (a travel counts as its destination) and the latch through the save stream.
GUEST_FUNCTION(0x1763B0, AnimatedTwoStateMover_Serialize) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + TM::kStateBits);
  if ((state & TM::kToEnd2) != 0) state |= TM::kAtEnd2;
  if ((state & TM::kToEnd1) != 0) state |= TM::kAtEnd1;
  // The destination bits are written to the live object too, not just to the saved word.
  st32(self + TM::kStateBits, state);
  {
    GuestLocal v(c, 4, 4);
    // A set latch with end bits 2 packs into 6.
    st32(v.addr(), (ld8(self + AM::kLatch) != 0 ? kAnimLatchBit : 0u) | (state & kAnimEnds));
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, kAnimSaveBits, v.addr());
    uint32_t loaded = ld32(v.addr());
    // A zero word leaves the state and the latch untouched.
    if (loaded != 0) {
      // Keeping only the end bits drops any travel in progress. A word of 5 gives end bits 1 and a
      // set latch.
      st32(self + TM::kStateBits, loaded & kAnimEnds);
      st8(self + AM::kLatch, static_cast<uint8_t>((loaded >> 2) & 1u));
    }
  }
  c.ret(0);
}
