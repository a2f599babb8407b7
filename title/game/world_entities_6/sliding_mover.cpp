// The sliding mover: slides its scene object along one axis of its own rotated frame between the
// start position (closed) and the start position plus the travel offset (open).
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/swing_rotation.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace {

namespace Mover = WorldEntity3301F8;

// The low pair are resting states and the high pair are movements. Starting a movement clears the
// resting bit, so a mover on its way holds just 0x10 or 0x20.
constexpr uint32_t kMoverOpen = 0x01;
constexpr uint32_t kMoverClosed = 0x02;
constexpr uint32_t kMoverOpening = 0x10;
constexpr uint32_t kMoverClosing = 0x20;
// This bit belongs to the axis flags, a different word from the state, so sharing the value 0x10
// with the opening bit causes no clash.
constexpr uint32_t kMoverNoOffset = 0x10;  // axis flag: no initial offset

}  // namespace

GUEST_FUNCTION(0x18ABD0, WorldEntity3301F8_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SegmentObject_Construct, self);
  // Stored after the base constructor has run, so that this class's vtable is the one left in the
  // object.
  st32(self, guest_data::WorldEntity3301F8_vtable);
  st32(self + Mover::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + Mover::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // A new mover is closed with a zero offset, so it stands at its start position until a request
  // or a resource says otherwise.
  st32(self + Mover::kState, kMoverClosed);
  guest_fill32(self + Mover::kOffset, 0, 4);
  st32(self + Mover::kRequest, 0);
  st32(self + Mover::kAngleParam, 0);
  st32(self + Mover::kDistance, Mover::kDistanceBits);
  st32(self + Mover::kTravel, Mover::kTravelBits);
  st32(self + Mover::kStep, Mover::kStepBits);
  c.g_eax = self;
  c.ret(0);
}

// Allocates and constructs a mover, and returns null when the allocation fails. The exception link
// is removed on both paths, and its state is 0 only while the constructor runs.
GUEST_FUNCTION(0x18AED0, WorldEntity3301F8_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntityGroupB_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Mover::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.call_this(site(2), WorldEntity3301F8_Construct, block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}
// No return is issued here because the called function already performs the guest return for both.
GUEST_FUNCTION(0x18AF30, WorldEntity3301F8_CreateStub) { WorldEntity3301F8_Create(); }

// thiscall (offset), pops 4: scene position = start position + offset x R(scene angles).
GUEST_FUNCTION(0x18B020, WorldEntity3301F8_PlaceAtOffset) {
  // Works from the start position each time and not from the present one, so calling it twice with
  // one offset gives the same place. The mover must have a scene object by now.
  uint32_t self = c.g_ecx;
  uint32_t offset = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal frame(c, Matrix4::kSize + Vec4::kSize);
    uint32_t m = frame.addr();
    uint32_t out = m + Matrix4::kSize;
    uint32_t rot = scene + SceneNode::kRotation;
    // The offset is given in the mover's own frame. At a yaw of a quarter turn, an offset of (0,
    // 0, 2) moves the scene object by about (2, 0, 0).
    build_entity_rotation(c, m, ldf32(rot + Vec4::kX), ldf32(rot + Vec4::kY),
                          ldf32(rot + Vec4::kZ));
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out, offset, m);
    uint32_t pos = scene + SceneNode::kPosition;
    uint32_t start = self + GameObject::kHomePosition;
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(pos + 4 * k, static_cast<float>(c.fprec(static_cast<double>(ldf32(start + 4 * k)) +
                                                     ldf32(out + 4 * k))));
    }
    // The position has changed, so the world transform is marked as no longer valid.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(4);
}

// Drops any movement, takes the state of the object in resource slot 0, saves the transforms and
// continues in slot 125.
GUEST_FUNCTION(0x18AF40, WorldEntity3301F8_Restart) {
  uint32_t self = c.g_ecx;
  // A mover caught halfway holds neither resting bit once the movement bits are gone, so it counts
  // as closed: 0x10 becomes 0 and then 0x02. An open mover at 0x01 stays open.
  uint32_t state = ld32(self + Mover::kState) & ~(kMoverOpening | kMoverClosing);
  if ((state & (kMoverOpen | kMoverClosed)) == 0) state |= kMoverClosed;
  st32(self + Mover::kState, state);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The cleaned state is already stored here, so the movement is dropped even when the function
  // returns -1.
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, 0u);
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
    uint32_t data = c.g_eax;
    if (data != 0) {
      // The whole state word is taken over, movement bits included, and replaces the one stored
      // above.
      st32(self + Mover::kState, ld32(data + GameObject::kBehaviourState));
    } else {
      scene = ld32(self + RegisteredObject::kSceneObject);
      uint32_t pos = scene + SceneNode::kPosition;
      // The three results are discarded, but each must be popped or the guest FPU stack would fill
      // up.
      c.icall_cdecl(site(3), guest_addr::Float_Identity, ldf32(pos + Vec4::kZ));
      c.fpop();
      c.icall_cdecl(site(4), guest_addr::Float_Identity, ldf32(pos + Vec4::kY));
      c.fpop();
      c.icall_cdecl(site(5), guest_addr::Float_Identity, ldf32(pos + Vec4::kX));
      c.fpop();
      c.vcall(site(6), self, EntitySlots::kSlot32);
    }
  }
  c.icall_this(site(7), guest_addr::Object_SaveModelTransform, self);
  c.icall_this(site(8), guest_addr::GameObject_SnapshotTransform, self);
  c.vcall(site(9), self, EntitySlots::kSlot37, 0u, 0u);
  // This is a jump and not a call, so the target returns straight to this function's caller and
  // its result becomes the result here. It expects the object in ecx.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * Mover::kSlotRestarted));
}

// Takes settings from the resource node, where a zero distance, angle or step keeps the present
// value, and then works out the signed travel and the starting offset. A mover without a node
// still goes through the second part with the values it has.
GUEST_FUNCTION(0x18B970, WorldEntity3301F8_InitFromResource) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + Mover::kAxisFlags, ld32(node + Mover::kNodeFlags));
    uint32_t distance = ld32(node + Mover::kNodeDistance);
    if (distance != 0) st32(self + Mover::kDistance, distance);
    int32_t angle = lds32(node + Mover::kNodeAngle);
    if (angle != 0) {
      double v = c.fprec(c.fprec_mul(static_cast<double>(angle), ldf32(guest_data::FloatTwoPi)) *
                         ldf32(guest_data::Float_2F619C));
      stf32(self + Mover::kAngleParam, static_cast<float>(v));
    }
    uint32_t step = ld32(node + Mover::kNodeStep);
    if (step != 0) st32(self + Mover::kStep, step);
  }
  // A mover that is already open starts at its full distance, a closed one at zero. The value is
  // held as raw bits for plain copies and as a float for negation.
  uint32_t v = (ld32(self + Mover::kState) & kMoverOpen) != 0 ? ld32(self + Mover::kDistance)
                                                              : ld32(guest_data::FloatZero);
  float vf;
  std::memcpy(&vf, &v, 4);
  uint32_t flags = ld32(self + Mover::kAxisFlags);
  // With no flag in the low byte, the mover slides towards negative y. A lone 0x10 counts as a
  // flag, so it gets no default axis.
  if ((flags & 0xFFu) == 0) {
    flags |= 0x2u;
    st32(self + Mover::kAxisFlags, flags);
  }
  // The tests are independent, so several axes can apply, and the last one decides the single
  // travel value. For distance 3 and an open mover, flag 0x2 gives a travel and a y offset of -3.
  // Flags 0x5 give a y offset of 3, a z offset of -3 and a travel of -3.
  if ((flags & kMoverNoOffset) == 0) {
    float distance = ldf32(self + Mover::kDistance);
    if ((flags & 0x1u) != 0) {
      st32(self + Mover::kOffsetY, v);
      st32(self + Mover::kTravel, ld32(self + Mover::kDistance));
    }
    if ((flags & 0x2u) != 0) {
      stf32(self + Mover::kTravel, -distance);
      stf32(self + Mover::kOffsetY, -vf);
    }
    if ((flags & 0x4u) != 0) {
      stf32(self + Mover::kTravel, -distance);
      stf32(self + Mover::kOffsetZ, -vf);
    }
    if ((flags & 0x8u) != 0) {
      st32(self + Mover::kOffsetZ, v);
      st32(self + Mover::kTravel, ld32(self + Mover::kDistance));
    }
  }
  // Places the scene object at once, so it does not wait for the first update. With the no-offset
  // flag this uses whatever offset the object already holds.
  c.call_this(site(1), WorldEntity3301F8_PlaceAtOffset, self, self + Mover::kOffset);
  c.g_eax = 2;
  c.ret(0);
}

// Turns requests into a movement, advances it by a step, and places the scene object. A request
// and its first step fall in the same update.
GUEST_FUNCTION(0x18BA80, WorldEntity3301F8_Update) {
  uint32_t self = c.g_ecx;
  uint32_t request = ld32(self + Mover::kRequest);
  uint32_t state = ld32(self + Mover::kState);
  // A request to open is ignored when the mover is open or opening. Otherwise 0x22 removes both
  // closing bits, so 0x02 becomes 0x10, and a closing mover reverses at its present offset.
  if ((request & 1u) != 0 && (state & (kMoverOpen | kMoverOpening)) == 0) {
    state = (state & ~0x22u) | kMoverOpening;
  }
  // Runs after the opening test and sees its result, so closing wins when both bits are set: from
  // 0x02, a request of 3 gives 0x10 and then 0x20.
  if ((request & 2u) != 0 && (state & (kMoverClosed | kMoverClosing)) == 0) {
    state = (state & ~0x11u) | kMoverClosing;
  }
  st32(self + Mover::kState, state);
  if ((ld32(self + Mover::kState) & kMoverOpening) != 0) {
    c.icall_this(site(1), guest_addr::WorldEntity3301F8_StepOpen, self);
    // A nonzero result means the end was reached, and the movement bit is exchanged for the
    // resting one. The state is read again because the step call ran in between.
    if (c.al() != 0) {
      st32(self + Mover::kState, (ld32(self + Mover::kState) & ~kMoverOpening) | kMoverOpen);
    }
  }
  if ((ld32(self + Mover::kState) & kMoverClosing) != 0) {
    c.icall_this(site(2), guest_addr::WorldEntity3301F8_StepClose, self);
    if (c.al() != 0) {
      st32(self + Mover::kState, (ld32(self + Mover::kState) & ~kMoverClosing) | kMoverClosed);
    }
  }
  // Requests last for one update, so whoever wants a movement must set the bit again if it was
  // ignored.
  st32(self + Mover::kRequest, 0);
  // Runs even when the mover is at rest, so a change in the scene object's angles still moves the
  // offset with it.
  c.call_this(site(3), WorldEntity3301F8_PlaceAtOffset, self, self + Mover::kOffset);
  c.g_eax = 2;
  c.ret(0);
}
