// The path mover's methods beside its set-up and update: the deleting destructor, the creation
// of its timed follower, the activation, the saved far-end bit and the view frame it offers.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Gives a path mover its follower, starts or turns its run, hands its far-end bit to a bit stream
// and works out a view position behind it. The mover's follower pointer, activation state and
// state bits tie the methods together: attaching reads the far-end bit to choose the starting
// point, while activation can set that bit or flip the attached follower's direction.
const uint32_t kMoverParts[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

}  // namespace

GUEST_FUNCTION(0x3B8A0, PathMover_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::PathMover_Destruct);
}

// Returns the follower in EAX, or 0 when the path is absent, the allocation fails or the
// initialisation fails. A second call with a usable path returns the follower already held and
// ignores the new path.
GUEST_FUNCTION(0x3B8C0, PathMover_AttachPathFollower) {
  uint32_t self = c.g_ecx;
  uint32_t path = c.arg(0), flags = c.arg(1);
  if (path == PathIds::kNone || path == PathIds::kEmpty) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0 || ld32(self + PathMover::kFollower) != 0) {
    c.g_eax = ld32(self + PathMover::kFollower);
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFollowerTimed::kSize, 0u);
  uint32_t follower = c.g_eax;
  if (follower != 0) {
    c.icall_this(site(2), guest_addr::PathFollowerTimed_Construct, follower);
  }
  st32(self + PathMover::kFollower, follower);
  if (follower == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(3), guest_addr::PathFollower_Init, follower, path, flags, 1u);
  if (c.al() == 0) {
    // The field was filled before the initialisation ran, so it is cleared as well; otherwise
    // later calls would return the deleted follower.
    c.vcall(site(4), follower, GameObjectSlots::kDeleteSelf, 1u);
    st32(self + PathMover::kFollower, 0);
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t pos = scene + SceneNode::kPosition;
  c.icall_this(site(5), guest_addr::PathFollower_PlaceObject, follower, ld32(pos + Vec4::kX),
               ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
  // The far-end bit overrides the placement made from the scene position: on a path of 5 points
  // the follower goes to index 4.
  if ((ld32(self + PathMover::kStateBits) & PathMover::kAtFarEnd) != 0) {
    uint32_t asset = ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset);
    c.icall_this(site(6), guest_addr::PathFollower_SetPoint, follower,
                 ld32(asset + PathIds::kAssetCount) - 1);
  }
  c.g_eax = ld32(self + PathMover::kFollower);
  c.ret(8);
}

// The first argument is not read. The second, when not null, supplies the time; otherwise the
// placement record does.
GUEST_FUNCTION(0x3BA00, PathMover_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(1);
  if ((ld32(self + PathMover::kPlacementFlags) & PathMover::kCanActivate) == 0) {
    c.ret(8);
    return;
  }
  float zero = ldf32(guest_data::FloatZero);
  auto start = [&](uint32_t value_at) {
    st32(self + PathMover::kActivationTimer + CountdownTimer::kRemaining, ld32(value_at));
    st32(self + PathMover::kActivationTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  };
  if (params != 0) {
    uint32_t value_at = ld32(params + TriggerParams::kValueRecord) + TriggerParams::kValue;
    // The negated test also refuses NaN. A refused time leaves before the running-back check, so
    // nothing changes.
    if (!(ldf32(value_at) > zero)) {
      c.ret(8);
      return;
    }
    start(value_at);
  } else {
    uint32_t value_at = ld32(self + RegisteredObject::kResourceNode) + PathMover::kRecordActivationTime;
    // A recorded time of zero starts no timer but marks the far end, and the direction check below
    // still runs.
    if (ldf32(value_at) == zero) {
      st32(self + PathMover::kStateBits, ld32(self + PathMover::kStateBits) | PathMover::kAtFarEnd);
    } else {
      start(value_at);
    }
  }
  // The mode bit and the signed direction have to turn together: direction 1 becomes -1, stored as
  // 0xFF. Clearing the state keeps the next activation from flipping them back.
  if (ld32(self + PathMover::kActivation) == PathMover::kRunningBack) {
    uint32_t follower = ld32(self + PathMover::kFollower);
    st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
    st8(follower + PathFollower::kDirection, static_cast<uint8_t>(-lds8(follower + PathFollower::kDirection)));
    st32(self + PathMover::kActivation, 0);
  }
  c.ret(8);
}

// Passes the word's address with a mask for the far-end bit alone. Set-up reads that bit, so it
// has to hold its value before set-up runs.
GUEST_FUNCTION(0x3BAB0, PathMover_SerializeState) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, PathMover::kAtFarEnd,
               self + PathMover::kStateBits);
  c.ret(0);
}

// A point behind the mover along its forward axis, pushed `distance` back along that axis.
GUEST_FUNCTION(0x3BAD0, PathMover_ComputeViewFrame) {
  uint32_t self = c.g_ecx;
  uint32_t out_pos = c.arg(0), out_rot = c.arg(1), out_axis = c.arg(2);
  double distance = c.arg_f32(3);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t length_at = guest_data::FloatFour;
  // A missing record, a NaN or a distance not above FloatHalf falls back to FloatFour.
  if (node != 0 && ldf32(node + PathMover::kRecordViewDistance) > ldf32(guest_data::FloatHalf)) {
    length_at = node + PathMover::kRecordViewDistance;
  }
  uint32_t rot = scene + SceneNode::kRotation;
  for (uint32_t part : kMoverParts) st32(out_rot + part, ld32(rot + part));
  {
    GuestLocal r(c, Vec4::kSize);
    // The vector turned is (0, 0, length), so r is the mover's z axis scaled by that length, and
    // out_axis receives it unnormalised.
    c.icall_cdecl(site(1), guest_addr::RotateVector, r.addr(), 0u, 0u, ld32(length_at), 0u,
                  ld32(rot + Vec4::kX), ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ), ld32(rot + Vec4::kW),
                  PathMover::kViewRotationMode);
    for (uint32_t part : kMoverParts) st32(out_axis + part, ld32(r + part));
    uint32_t pos = scene + SceneNode::kPosition;
    for (uint32_t part : kMoverParts) {
      // With a position z of 10, r z of 4 and distance 1, this gives 6 and the push below makes it
      // 7, so a positive distance moves the point back towards the mover.
      stf32(out_pos + part, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + part)) -
                                                       static_cast<double>(ldf32(r + part)))));
    }
    float n[4];
    for (int i = 0; i < 4; ++i) n[i] = ldf32(r + kMoverParts[i]);
    double sq = 0.0;
    for (int i = 0; i < 4; ++i) {
      double sqr = c.fprec(static_cast<double>(n[i]) * n[i]);
      sq = i == 0 ? sqr : c.fprec(sq + sqr);
    }
    if (!(sq < static_cast<double>(ldf32(guest_data::FloatZero)))) {
      double len = c.fprec_sqrt(sq);
      // A vector no longer than the minimum keeps its raw parts, which avoids dividing by a length
      // at or near zero.
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
        double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        for (float& x : n) x = static_cast<float>(c.fprec(x * k));
      }
    }
    for (int i = 0; i < 4; ++i) {
      uint32_t at = out_pos + kMoverParts[i];
      stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) + c.fprec(distance * n[i]))));
    }
  }
  // Added only to the output copy; the axis and position came from the scene's own rotation and do
  // not include this turn.
  uint32_t yaw = out_rot + Vec4::kY;
  stf32(yaw, static_cast<float>(c.fprec(static_cast<double>(ldf32(yaw)) +
                                        static_cast<double>(ldf32(guest_data::FloatHalfPi)))));
  c.ret(16);
}
