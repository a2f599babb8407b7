// The surface rider: its creator, set-up and path follower, the per-frame step, the surface query
// that keeps its up direction on the ground beneath it, and the ride along the path.
#include "title/game/objects_4/surface_rider.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/shapes.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_5/objects_5.h"
#include "title/game/progress_flags/character_volumes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace SR = SurfaceRider;
namespace SRP = SurfaceRiderPlacement;
namespace SRC = SurfaceRiderContact;

// Component offsets in x, y, z, w order. Loops that need just the three angles stop at index 2, so
// w has to stay last.
constexpr uint32_t kRiderAxes[] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// Widening a guest float to double loses nothing, so rounding is left to the `fprec` calls wrapped
// round the arithmetic.
double rider_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Multiplies at the precision the guest's control word selects; a plain product in double could
// differ in the last bit and change which contact counts as nearest.
double rider_square(GuestContext& c, double v) { return c.fprec_mul(v, v); }

}  // namespace

// Allocates the rider, runs the base constructor on the block and then installs the rider's own
// parts. EAX is the block, or 0 when the allocation gave nothing, in which case nothing is
// constructed. The speed, follower and surface vector wait for SurfaceRider_Setup.
GUEST_FUNCTION(0x61030, SurfaceRider_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::GlobalSmallObjectE_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SR::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 covers the constructor call alone, so the unwind handler can tell that window, with
    // a raw block in hand, from the rest of the function.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    guest_eh_set_state(eh, -1);
    // Stored after the base constructor has run, so that later virtual calls on the block reach
    // the rider's slots.
    st32(block, guest_data::SurfaceRider_vtable);
    // The delay starts with nothing remaining and its last reading set to the present game clock.
    st32(block + SR::kDelay + CountdownTimer::kRemaining, 0);
    st32(block + SR::kDelay + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x610B0, SurfaceRider_CreateStub) { SurfaceRider_Create(); }

// (path ID, follower flags): EAX = the follower, created once and placed at the path point nearest
// to the rider, which is moved onto it; 0 without a path or when the follower cannot start.
GUEST_FUNCTION(0x60810, SurfaceRider_CreateFollower) {
  uint32_t self = c.g_ecx;
  uint32_t path = c.arg(0), flags = c.arg(1);
  uint32_t eh = guest_eh_link(c, guest_addr::SurfaceRider_CreateFollower_Unwind);
  uint32_t result = 0;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Either "no path" ID answers 0 even if the rider already has a follower, and the stored
  // follower stays untouched.
  if (path == SR::kNoPath || path == SR::kNoPathAsset) {
    result = 0;
  } else if (scene == 0 || ld32(self + SR::kFollower) != 0) {
    // An existing follower is returned whatever path and flags were asked for. Without a scene
    // object the stored word is returned as it is, which is 0 for a rider that never got a
    // follower.
    result = ld32(self + SR::kFollower);
  } else {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFollowerTimed::kSize, 0u);
    uint32_t block = c.g_eax;
    uint32_t follower = 0;
    if (block != 0) {
      guest_eh_set_state(eh, 0);
      c.icall_this(site(2), guest_addr::PathFollowerTimed_Construct, block);
      // The pointer comes from the constructor's EAX, not from the block, so the constructor has
      // to return its object.
      follower = c.g_eax;
      guest_eh_set_state(eh, -1);
    }
    // Stored before the start is attempted, which is why the failure branch below has to clear it
    // again.
    st32(self + SR::kFollower, follower);
    if (follower != 0) {
      c.icall_this(site(3), guest_addr::PathFollower_Init, follower, path, flags, 1u);
      if (c.al() == 0) {
        // Clearing the field after the delete keeps SurfaceRider_Ride from using a dead follower
        // and lets a later call try again.
        c.vcall(site(4), follower, SR::kFollowerSlotDelete, 1u);
        st32(self + SR::kFollower, 0);
      } else {
        uint32_t pos = scene + SceneNode::kPosition;
        // The position travels by value as four raw float words, with the scene object as the
        // fifth argument.
        c.icall_this(site(5), guest_addr::PathFollower_PlaceObject, follower, ld32(pos + Vec4::kX),
                     ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
        result = ld32(self + SR::kFollower);
      }
    }
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(8);
}

// EAX = 2. The speed and the starting rotation from the placement record, the follower, the groups.
GUEST_FUNCTION(0x60930, SurfaceRider_Setup) {
  uint32_t self = c.g_ecx;
  // Must be zero before SurfaceRider_CreateFollower runs below, because a nonzero word here would
  // be returned as the existing follower and the record's path would be ignored.
  st32(self + SR::kFollower, 0);
  st32(self + SR::kSpeed, 0);
  st32(self + SR::kDelay + CountdownTimer::kRemaining, 0);
  st32(self + SR::kWord1020, 0);
  // A zero vector has no direction; the normalising step leaves it at zero until a contact
  // supplies one or a ride at speed 0 sets it to straight up.
  guest_fill32(self + SR::kSurface, 0u, 4);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // The speed stays 0 when the still flag is set or the record holds zero. A record speed of 3.5
  // gives 3.5, or 0 with the flag; -2.0 is accepted as it is.
  if (node != 0 && (ld8(node + SRP::kFlags) & SRP::kStill) == 0 &&
      !(rider_f(node + SRP::kSpeed) == rider_f(guest_data::FloatZero))) {
    st32(self + SR::kSpeed, ld32(node + SRP::kSpeed));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    if (node != 0) {
      c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
      st32(scene + SceneNode::kRotation + Vec4::kX, ld32(node + SRP::kRotation + Vec4::kX));
      st32(scene + SceneNode::kRotation + Vec4::kY, ld32(node + SRP::kRotation + Vec4::kY));
      st32(scene + SceneNode::kRotation + Vec4::kZ, ld32(node + SRP::kRotation + Vec4::kZ));
      // The record holds three angles, so the fourth component is cleared here and keeps nothing
      // from before.
      st32(scene + SceneNode::kRotation + Vec4::kW, 0);
      // Cleared after each direct write to the node's rotation or position, marking its cached
      // world transform as out of date.
      st8(scene + SceneNode::kWorldValid, 0);
      // The path comes from the placement record; a rider placed without one has none.
      c.call_this(site(2), SurfaceRider_CreateFollower, self, ld32(node + SRP::kPathId), 0u);
    }
    // Read back from the field, which covers a missing record as well: the follower is then still
    // the 0 stored at the top.
    uint32_t follower = ld32(self + SR::kFollower);
    if (follower != 0) {
      // Starts the rider exactly on the path. Without a follower the scene object keeps the
      // position it had.
      GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{follower + PathFollower::kPoint});
      st8(scene + SceneNode::kWorldValid, 0);
    }
    // Without a scene object there are no groups to join.
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, SR::kGroupMask);
  }
  // Outside the scene test on purpose of order: flags and the virtual call follow for a rider with
  // no scene object or record too, after all other state is in place.
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, SR::kQueryFlags);
  c.vcall(site(5), self, SR::kSlotAfterSetup, 0u, 0u);
  c.g_eax = SR::kSetupResult;
  c.ret(0);
}

// (kind, unused): EAX = the placement record, or with kind 1 its speed word, which is also taken.
GUEST_FUNCTION(0x605E0, SurfaceRider_RefreshSpeed) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t eax = node;
  if (node != 0 && c.arg(0) == 1) {
    eax = ld32(node + SRP::kSpeed);
    st32(c.arg_addr(0), eax);
    // Takes the record's speed directly, without the still-flag test of SurfaceRider_Setup. With
    // another kind, or no record, the present speed is kept.
    st32(self + SR::kSpeed, eax);
  }
  c.g_eax = eax;
  c.ret(8);
}

// (query): turns the surface vector toward the surface of the nearest rideable contact and keeps
// it unit length.
GUEST_FUNCTION(0x60600, SurfaceRider_UpdateSurfaceNormal) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  double floor = rider_f(guest_data::FloatZero);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float best = 0.0f;
  bool found = false;
  uint32_t chosen[4] = {0, 0, 0, 0};
  int32_t count = static_cast<int32_t>(ld32(query + ContactQuery::kContactCount));
  uint32_t contacts = ld32(query + ContactQuery::kContacts);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t contact = contacts + static_cast<uint32_t>(i) * SRC::kSize;
    // Entries are 10 bytes and the one used lies one past the index: index 2 selects entry 3, at
    // byte offset 30.
    uint32_t entry = ld32(contact + SRC::kMaterials) +
                     (static_cast<uint32_t>(ld16(contact + SRC::kMaterialIndex)) + 1) * SRC::kMaterialSize;
    if ((ld8(entry) & SRC::kRideable) == 0) continue;
    float d[4];
    for (int j = 0; j < 4; ++j) {
      // Each difference is narrowed to a float here, while the squares and sums below keep the
      // guest's working precision.
      d[j] = static_cast<float>(c.fprec(rider_f(scene + SceneNode::kPosition + kRiderAxes[j]) -
                                        rider_f(contact + SRC::kPoint + kRiderAxes[j])));
    }
    // All four components count, added in the order y, z, w, x. With rounding after each step,
    // another order could give different last bits.
    double dsq = c.fprec(c.fprec(c.fprec(rider_square(c, d[1]) + rider_square(c, d[2])) + rider_square(c, d[3])) +
                         rider_square(c, d[0]));
    // A NaN sum is treated as distance 0, so the root never sees a negative or NaN input.
    double dist = (dsq < floor || std::isnan(dsq)) ? floor : c.fprec_sqrt(dsq);
    // The unrounded distance is compared with the narrowed best one. The comparison is strict, so
    // of two contacts at distance 2 the earlier stays.
    if (dist < best || i == 0) {
      best = static_cast<float>(dist);
      for (int j = 0; j < 4; ++j) chosen[j] = ld32(contact + SRC::kSurface + kRiderAxes[j]);
      found = true;
    }
  }
  if (found) {
    GuestLocal target(c, 16);
    GuestLocal out(c, 16);
    for (int j = 0; j < 4; ++j) st32(target + kRiderAxes[j], chosen[j]);
    // The result goes to a local first because the surface vector is also an input of the call. It
    // need not have unit length; the scaling below sees to that.
    c.icall_cdecl(site(1), guest_addr::VectorGeometryQueryA, out.addr(), self + SR::kSurface, target.addr(),
                  SR::kSurfaceDivisor, SR::kSurfaceMaxStep);
    GuestVec4{self + SR::kSurface}.copy_from(GuestVec4{out.addr()});
  }
  // Runs with or without a contact, so the stored vector is renormalised on each call. For example
  // (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8).
  uint32_t v = self + SR::kSurface;
  double lsq = c.fprec(c.fprec(c.fprec(rider_square(c, rider_f(v + Vec4::kX)) + rider_square(c, rider_f(v + Vec4::kY))) +
                               rider_square(c, rider_f(v + Vec4::kZ))) +
                       rider_square(c, rider_f(v + Vec4::kW)));
  if (!(lsq < floor) && !std::isnan(lsq)) {
    double n = c.fprec_sqrt(lsq);
    // A vector at or below the minimum length is left as it is, which also keeps a zero vector
    // from causing a division by zero.
    if (n > rider_f(guest_data::NormaliseMinLength)) {
      // One reciprocal scales all four components. Dividing each by the length instead could
      // change the last bit.
      double k = c.fprec(rider_f(guest_data::FloatOne) / n);
      for (uint32_t axis : kRiderAxes) stf32(v + axis, static_cast<float>(c.fprec(rider_f(v + axis) * k)));
    }
  }
  c.ret(4);
}

// Asks the world for the surfaces around the rider: a sphere of radius 4 at the rider's matrix.
GUEST_FUNCTION(0x60A70, SurfaceRider_QuerySurface) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    // Both locals live on the guest stack and the query points at the shape, so they must last
    // until the contacts have been read. The scope closes before the return so that the stack
    // pointer is back in place.
    GuestLocal query(c, ContactQuery::kSize);
    GuestLocal shape(c, QueryShape::kSize);
    c.icall_this(site(1), guest_addr::ContactQuery_Init, query.addr());
    c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, scene, query + ContactQuery::kPlacement);
    guest_fill32(shape + QueryShape::kBase, 0u, 4);
    stf32(shape + QueryShape::kSphereRadius, SR::kQueryRadius);
    st32(shape + QueryShape::kKind, QueryShape::kKindSphere);
    st32(query + ContactQuery::kShapes, shape.addr());
    st8(query + ContactQuery::kShapeCount, 1);
    // Needs the placement matrix, shape pointer and shape count, so it comes after all three are
    // filled in.
    c.icall_this(site(3), guest_addr::ContactQuery_ComputeBounds, query.addr(), query + ContactQuery::kPlacement,
                 SR::kPrepareMode);
    uint32_t world = ld32(guest_data::ActiveAssetManager);
    c.icall_this(site(4), guest_addr::AssetManager_VolumeQueryPackage, world, query.addr());
    c.icall_this(site(5), guest_addr::AssetManager_VolumeQueryObjects, world, query.addr(), scene);
    c.icall_this(site(6), guest_addr::ContactQuery_ProcessInstances, query.addr());
    // Comes last because it reads the contact list and count that the calls above leave in the
    // query.
    c.call_this(site(7), SurfaceRider_UpdateSurfaceNormal, self, query.addr());
  }
  c.ret(0);
}

// One frame of riding: the surface, the advance along the path, the turn toward the travel
// direction, the path's end (turn round or finish), the move onto the path and the announcement.
GUEST_FUNCTION(0x60B30, SurfaceRider_Ride) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + SR::kFollower);
  if (follower == 0) {
    c.ret(0);
    return;
  }
  // A rider at speed 0 gets straight up as its surface vector and does nothing else: no query, no
  // move, no announcement.
  if (rider_f(self + SR::kSpeed) == rider_f(guest_data::FloatZero)) {
    stf32(self + SR::kSurface + Vec4::kX, 0.0f);
    stf32(self + SR::kSurface + Vec4::kZ, 0.0f);
    stf32(self + SR::kSurface + Vec4::kW, 0.0f);
    stf32(self + SR::kSurface + Vec4::kY, 1.0f);
    c.ret(0);
    return;
  }
  // Done before the advance, so the surface is the one at the position the rider still holds from
  // the previous frame.
  c.call_this(site(1), SurfaceRider_QuerySurface, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float prev[4];
  // Copied now because the advance overwrites the follower's point; the difference gives this
  // frame's movement.
  for (int j = 0; j < 4; ++j) prev[j] = ldf32(follower + PathFollower::kPoint + kRiderAxes[j]);
  // Speed times the frame's share of time: speed 4 with a factor of 0.5 asks for a distance of 2.
  float distance = static_cast<float>(c.fprec(rider_f(self + SR::kSpeed) * rider_f(guest_data::BaseOverFrameRate)));
  uint32_t asset = ld32(ld32(follower + PathFollower::kItem) + AssetRefCacheItem::kAsset);
  uint32_t advance_flag = (ld32(asset + SurfaceRiderPathAsset::kFlags) >> SurfaceRiderPathAsset::kAdvanceBit) & 1u;
  c.icall_this(site(2), guest_addr::PathFollower_Advance, follower, distance, advance_flag);
  // A signed byte, so 0xFF reads as -1. Taken before the path-end code can negate it, so the turn
  // uses the direction of the movement just made.
  double dir = static_cast<double>(static_cast<int8_t>(ld8(follower + PathFollower::kDirection)));
  double ahead_factor = rider_f(guest_data::Float_2F1A40);
  {
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal ahead(c, 16);
    GuestLocal ref(c, 16);
    GuestLocal angles(c, 16);
    for (int j = 0; j < 4; ++j) {
      uint32_t axis = kRiderAxes[j];
      // Builds a point ahead of the old position. Moving from (10, 0, 0) to (12, 0, 1) with
      // direction 1 and factor 2 gives (14, 0, 2); direction -1 gives (6, 0, -2).
      float m = static_cast<float>(c.fprec(rider_f(follower + PathFollower::kPoint + axis) - prev[j]));
      double step = c.fprec(c.fprec(m * dir) * ahead_factor);
      stf32(ahead + axis, static_cast<float>(c.fprec(rider_f(scene + SceneNode::kPosition + axis) + step)));
    }
    stf32(ref + Vec4::kX, 0.0f);
    stf32(ref + Vec4::kY, 0.0f);
    stf32(ref + Vec4::kZ, 1.0f);
    stf32(ref + Vec4::kW, 0.0f);
    c.icall_this(site(3), guest_addr::Matrix_BasisFromPoints, matrix.addr(), ahead.addr(),
                 scene + SceneNode::kPosition, self + SR::kSurface, ref.addr());
    st8(scene + SceneNode::kRotationMode, SR::kRotationModeRide);
    st8(scene + SceneNode::kWorldValid, 0);
    c.icall_this(site(4), guest_addr::RotationToEuler, matrix.addr(), angles.addr(), SR::kEulerOrder);
    double turn = rider_f(guest_data::Float_2F61A0);
    float current[3];
    for (int i = 0; i < 3; ++i) current[i] = ldf32(scene + SceneNode::kRotation + kRiderAxes[i]);
    for (int i = 0; i < 3; ++i) {
      uint32_t t = angles + kRiderAxes[i];
      // Wrapping the difference makes the rider turn the short way. From 3.0 to -3.0 the raw -6.0
      // wraps to about +0.283, and a factor of 0.25 then gives about 3.071. The fourth word of the
      // angles is not eased.
      float diff = static_cast<float>(c.fprec(rider_f(t) - current[i]));
      c.icall_cdecl(site(5), guest_addr::WrapAngle, diff);
      double wrapped = c.fpop();
      stf32(t, static_cast<float>(c.fprec(current[i] + c.fprec_mul(wrapped, turn))));
    }
    c.icall_this(site(6), guest_addr::SceneObject_SetVector216, scene, angles.addr());
  }
  c.icall_this(site(7), guest_addr::PathFollower_AtEnd, follower);
  if (c.al() != 0) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    if (node != 0 && (ld8(node + SRP::kFlags) & SRP::kReverses) != 0) {
      // The backward bit and the signed direction must change together, or the follower's mode and
      // the look-ahead would disagree. A second end restores both.
      st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathFollower::kBackward);
      st8(follower + PathFollower::kDirection, static_cast<uint8_t>(-ld8(follower + PathFollower::kDirection)));
    } else {
      // SurfaceRider_Step returns this word. The move and the announcement below still happen in
      // the final frame.
      st32(self + GameObject::kLifeWord, SR::kPathEnded);
    }
  }
  // Held back until here because the look-ahead point and the basis are built from the old
  // position; the touch test below needs the new one.
  GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{follower + PathFollower::kPoint});
  st8(scene + SceneNode::kWorldValid, 0);
  {
    GuestLocal event(c, SurfaceRiderEvent::kSize);
    st32(event + InteractionHit::kMask, SurfaceRiderEvent::kAnyMask);
    st32(event + InteractionHit::kQueryFlags, 0);
    c.icall_cdecl(site(8), guest_addr::Object_TouchesActiveCharacter, scene, event.addr());
    if (c.al() != 0) {
      GuestVec4{event + InteractionHit::kPosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
      c.push(0);  // the closing 0.0 of the report goes first
      // The argument pushed just above stays beneath this call, which takes none itself. The
      // character then finds kind, 0, 1, report pointer, value and 0.0 in that order.
      c.vcall(site(9), self, CharacterReportSlots::kSlotReportValue);
      uint32_t value = c.g_eax;
      uint32_t character = ld32(guest_data::ActiveCharacter);
      // Something was touched but no character is active: nobody to tell (the pushed word goes
      // with the local's scope).
      if (character != 0) {
        c.push(value);
        c.push(event + SurfaceRiderEvent::kReport);
        c.push(1);
        c.push(0);
        c.push(CharacterReportSlots::kKindContact);
        // The arguments were pushed by hand, so the object pointer and the slot lookup are done by
        // hand too; the character's method removes the six words.
        c.g_ecx = character;
        c.icall(site(10), ld32(ld32(character) + 4 * CharacterReportSlots::kSlotReport));
      }
    }
  }
  c.ret(0);
}

// EAX = +944: 2, or -1 once a one-way path has ended.
GUEST_FUNCTION(0x60F30, SurfaceRider_Step) {
  uint32_t self = c.g_ecx;
  // Reset at the start of each step so that an earlier result cannot linger; SurfaceRider_Ride
  // replaces it when a one-way path ends.
  st32(self + GameObject::kLifeWord, SR::kSetupResult);
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + SR::kDelay);
  // A true result means the delay is still running, so the ride is skipped for this frame.
  if (c.al() == 0) c.call_this(site(2), SurfaceRider_Ride, self);
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}
