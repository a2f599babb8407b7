// The path-steered object's per-frame routine: it keeps a claimed walker attached while carrying
// it and runs one of five state handlers (travelling, approaching a walker, descending onto it,
// lifting, hit); and the choice of the points of its two-leg carrying route.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kPsRouteAsset = 0x0B000141;
// States run from 0 to 4; a larger value must not be used to index the jump table.
constexpr uint32_t kPsStates = 5;
// The state handlers by their offsets from the routine's entry.
constexpr uint32_t kPsTravel = 0x237;
constexpr uint32_t kPsApproach = 0x34D;
constexpr uint32_t kPsDescend = 0x3E2;
constexpr uint32_t kPsLift = 0x63F;
constexpr uint32_t kPsHit = 0x685;
// Float arguments written as raw words, since the callees take them as plain 32-bit stack slots.
constexpr uint32_t kPsBits30 = 0x41F00000u;  // 30.0
constexpr uint32_t kPsBits25 = 0x41C80000u;  // 25.0
constexpr uint32_t kPsBits10 = 0x41200000u;  // 10.0
constexpr uint32_t kPsBits5 = 0x40A00000u;   // 5.0
constexpr uint32_t kPsOne = 0x3F800000u;
constexpr uint32_t kPsEventLanded = 0x1600001A;
constexpr uint32_t kPsEventStep = 0x16000004;
constexpr uint32_t kPsCarryModel = 0x01000098;
constexpr uint32_t kPsCarryType = 0x04000038;
constexpr uint32_t kPsHitType = 0x0400006A;
constexpr uint32_t kPsEnded = 0xFFFFFFFF;
constexpr uint32_t kPsStepMode = 2;
// Size of one point record in the route asset; the coordinates are its first three floats.
constexpr uint32_t kPsPointSize = 40;
constexpr uint32_t kPsDataPoints = 76;

// Widening a float to double is exact, so rounding happens just where the code asks for it through
// c.fprec.
double ps_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

// Read afresh at each use, because the routines called in between may change the mode bits.
uint8_t ps_mode(uint32_t self) { return ld8(self + PathSteeredObject::kModeHigh); }

}  // namespace

// (state): the next target of the carrying route, or the home point without the route asset.
GUEST_FUNCTION(0x72170, PathSteeredObject_PickRoutePoint) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  uint32_t target = self + GameObject::kTargetPoint;
  {
    // The reference and the point live on the guest stack because guest routines receive their
    // addresses. The inner block ends their lifetime before c.ret pops the argument.
    GuestLocal ref(c, AssetRefLocal::kSize);
    GuestLocal point(c, Vec4::kSize);
    c.icall_this(site(1), guest_addr::AssetRef_Construct, ref.addr());
    c.icall_this(site(2), guest_addr::AssetRef_Acquire, ref.addr(), kPsRouteAsset);
    if (c.al() == 0) {
      // Without the asset the object heads home. The leg bits stay as they were, while the state
      // and the best distance are still set below.
      GuestVec4{target}.copy_from(GuestVec4{self + GameObject::kHomePosition});
    } else {
      uint32_t data = ld32(ld32(ref + AssetRefLocal::kItem) + PathFollowerFields::kItemAsset);
      // The stored word is an offset counted from its own address, not a pointer.
      uint32_t points = guest_self_relative(data + kPsDataPoints);
      auto set_point = [&](uint32_t i) {
        uint32_t p = points + kPsPointSize * i;
        GuestVec3{target}.copy_from(GuestVec3{p});
        // The record supplies three coordinates, so w is set by hand. The later test for point 1
        // compares w with zero.
        stf32(target + Vec4::kW, 0.0f);
      };
      // First leg: go to the farther of points 1 and 2. Each candidate is written into the target
      // point in turn, because the distance call reads from there. With distances 10 and 40 the
      // route takes point 2; a tie takes point 1.
      if ((ps_mode(self) & PathSteeredObject::kFirstLeg) == 0) {
        set_point(1);
        c.icall_this(site(3), guest_addr::GameObject_DistanceTo, self, target);
        double d1 = c.fpop();
        set_point(2);
        c.icall_this(site(4), guest_addr::GameObject_DistanceTo, self, target);
        double d2 = c.fpop();
        uint32_t index = d2 > d1 ? 2 : 1;
        c.icall_this(site(5), guest_addr::PathFollower_GetPoint, ref.addr(), point.addr(), index);
        // The callee returns the address of the point in EAX, and all four components are taken
        // from there, replacing the candidate left in the target.
        GuestVec4{target}.copy_from(GuestVec4{c.g_eax});
        st8(self + PathSteeredObject::kModeHigh, ps_mode(self) | PathSteeredObject::kFirstLeg);
      } else {
        double tol = ps_c(guest_data::FloatThousandth);
        uint32_t p1 = points + kPsPointSize;
        // The second leg follows from where the first one ended, recognised by comparing the
        // target point itself: from point 1 on to point 0, otherwise on to point 3. So the route
        // is 1 then 0, or 2 then 3.
        bool at_one = std::fabs(c.fprec(ps_c(target + Vec4::kX) - ps_c(p1 + Vec4::kX))) < tol &&
                      std::fabs(c.fprec(ps_c(target + Vec4::kY) - ps_c(p1 + Vec4::kY))) < tol &&
                      std::fabs(c.fprec(ps_c(target + Vec4::kZ) - ps_c(p1 + Vec4::kZ))) < tol &&
                      std::fabs(ps_c(target + Vec4::kW)) < tol;
        set_point(at_one ? 0 : 3);
        // Both leg bits change in one store of the whole mode word. With the first-leg bit clear
        // while carrying, the per-frame routine treats the end of this leg as the end of the
        // route.
        uint16_t word = ld16(self + PathSteeredObject::kModeWord);
        st16(self + PathSteeredObject::kModeWord,
             (word & static_cast<uint16_t>(~PathSteeredObject::kWordFirstLeg)) |
                 PathSteeredObject::kWordSecondLeg);
      }
    }
    // The old best distance belongs to the previous point. Left in place, it could make the first
    // frame toward the new one look like moving away.
    st32(self + PathSteeredObject::kBestDistance, PathSteeredObject::kFarthest);
    st32(self + GameObject::kBehaviourState, state);
    // Reached from the failed load as well, so the reference is destroyed on each path.
    c.icall_this(site(6), guest_addr::AssetRef_Destroy, ref.addr());
  }
  c.ret(4);
}

// The per-frame routine. EAX = 2, or -1 when the object is finished.
GUEST_FUNCTION(0x723F0, PathSteeredObject_Update) {
  uint32_t self = c.g_ecx;
  GuestLocal walker_point(c, Vec4::kSize);
  GuestLocal rotation(c, Vec4::kSize);
  GuestLocal position(c, Vec4::kSize);
  GuestLocal movement(c, Vec4::kSize);
  // The shared way out: the four vectors are released in the reverse of the order they were taken,
  // and only then does the routine return, since they lie on the guest stack above the return
  // address.
  auto leave = [&](uint32_t result) {
    movement.release();
    position.release();
    rotation.release();
    walker_point.release();
    c.g_eax = result;
    c.ret(0);
  };
  // Stays all zero when no walker is kept this frame, and the descent still reads it in that case.
  guest_fill32(walker_point.addr(), 0, 4);
  // A one-time request: the flag is cleared before the transform is saved, so later frames skip
  // it.
  if (ld8(self + PathSteeredObject::kSaveHome) != 0) {
    st8(self + PathSteeredObject::kSaveHome, 0);
    c.icall_this(site(1), guest_addr::Object_SaveModelTransform, self);
  }
  auto owner_state = [&](uint32_t n) {
    c.icall_cdecl(site(n), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
    return c.al() != 0;
  };
  // A lambda rather than a saved value, because the calls below can change the state.
  auto state = [&]() { return ld32(self + GameObject::kBehaviourState); };
  uint32_t walker = 0;
  // The walker is held by id and looked up again each frame, so one that no longer exists comes
  // back as zero. A walker found is kept if the owner state allows it or if it is already being
  // carried.
  if (ld32(self + PathSteeredObject::kWalkerId) != 0) {
    c.icall_cdecl(site(2), guest_addr::FindObjectByIdOfClass, ld32(self + PathSteeredObject::kWalkerId));
    walker = c.g_eax;
    if (walker != 0 && (owner_state(3) || (ps_mode(self) & PathSteeredObject::kCarrying) != 0)) {
      c.icall_this(site(4), guest_addr::PathWalker_GetPointBehind, walker, walker_point.addr());
      stf32(walker_point + Vec4::kY,
            static_cast<float>(c.fprec(ps_c(walker_point + Vec4::kY) + ps_c(self + PathSteeredObject::kHeight))));
    } else {
      if (walker != 0) {
        // Gives back the claim counted when the walker was taken. If the lookup found nothing,
        // there is no count to lower and just the id is cleared.
        st16(walker + PathWalkerShared::kClaims, ld16(walker + PathWalkerShared::kClaims) - 1);
        c.icall_this(site(5), guest_addr::PathWalker_Release, walker);
        walker = 0;
      }
      st32(self + PathSteeredObject::kWalkerId, 0);
      // A descent (2) or a hit (4) runs to its end even when the walker is lost; in other states
      // the object goes back to travelling toward a new point.
      if (!owner_state(6) && state() != 2 && state() != 4) {
        c.icall_this(site(7), guest_addr::PathSteeredObject_PickNextPoint, self, 0u);
      }
      // Another walker may be claimed in the same frame.
      c.icall_this(site(8), guest_addr::PathSteeredObject_ClaimNearbyWalker, self);
      bool claimed = c.al() != 0;
      if (claimed && state() == 2) {
        c.icall_this(site(9), guest_addr::PathSteeredObject_StartMoveAnimation, self, kPsOne, 1u);
      } else if (!claimed && state() != 2 && state() != 4) {
        c.icall_this(site(10), guest_addr::PathSteeredObject_PickNextPoint, self, 0u);
      }
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // While carrying, the walker's scene object takes this object's position and rotation. This runs
  // before the steering below, so the walker is given the place reached at the end of the previous
  // frame.
  if ((ps_mode(self) & PathSteeredObject::kCarrying) != 0 && walker != 0) {
    uint32_t wscene = ld32(walker + RegisteredObject::kSceneObject);
    if (wscene != 0 && scene != 0) {
      c.icall_this(site(11), guest_addr::SceneObject_SetPosition, wscene, scene + SceneObjectApi::kPosition);
      GuestVec4{rotation.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
      c.icall_this(site(12), guest_addr::SceneObject_SetVector216, wscene, rotation.addr());
      // A linked record keeps its own copies of both vectors, and its setters take the four
      // components by value instead of an address.
      uint32_t record = ld32(wscene + SceneObject::kLinkB);
      if (record != 0) {
        uint32_t p = scene + SceneObjectApi::kPosition;
        c.icall_this(site(13), guest_addr::Record_SetVector76, record, ld32(p + Vec4::kX),
                     ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
        uint32_t r = scene + SceneObjectApi::kRotation;
        c.icall_this(site(14), guest_addr::Record_SetVector92, record, ld32(r + Vec4::kX),
                     ld32(r + Vec4::kY), ld32(r + Vec4::kZ), ld32(r + Vec4::kW));
      }
      // The animation rate comes back on the x87 stack and is popped at once. It is passed on with
      // the current animation and the drive, so the walker's reaction is given the same playing
      // values as its carrier.
      c.icall_cdecl(site(15), guest_addr::ModelItem_GetEntryItemRate, object_interface_model_item(self));
      float rate = static_cast<float>(c.fpop());
      c.icall_this(site(16), guest_addr::PathWalker_PlayReaction, walker,
                   ld32(scene + SceneObjectApi::kCurrentAnimation), ld32(self + PathSteeredObject::kDrive),
                   rate);
    }
  }
  // Taken after the walker handling, which may have changed the state this frame. Values past the
  // last handler end the frame with the normal result.
  uint32_t s = state();
  if (s >= kPsStates) {
    leave(2);
    return;
  }
  // The table holds handler addresses. Subtracting the routine's entry turns them into the offsets
  // above, so an entry of the routine's address plus 0x237 selects travelling.
  uint32_t handler = ld32(guest_data::PathSteeredObject_Update_JumpTable + 4 * s);
  // Read once before the handler runs. A handler that acts on an event clears the field, so the
  // same event is not handled again next frame.
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t target = self + GameObject::kTargetPoint;
  switch (handler - site.entry) {
    case kPsTravel: {
      c.icall_this(site(17), guest_addr::CountdownTimer_Update, self + PathSteeredObject::kTimer);
      // A search for a walker is made just when the timer fires and none is held. A successful
      // claim has already set a new state and target, so the frame ends before steering.
      if (c.al() != 0 && ld32(self + PathSteeredObject::kWalkerId) == 0 && owner_state(18)) {
        c.icall_this(site(19), guest_addr::PathSteeredObject_ClaimNearbyWalker, self);
        if (c.al() != 0) {
          leave(2);
          return;
        }
      }
      c.icall_this(site(20), guest_addr::PathSteeredObject_SteerStep, self, kPsBits30, kPsBits30, kPsBits30);
      // Horizontal distance squared; height is ignored and no root is taken. Offsets of 3 and 4
      // give 25, and the best distance is kept in the same squared form.
      double dx = c.fprec(ps_c(scene + SceneObjectApi::kPosition + Vec4::kX) - ps_c(target + Vec4::kX));
      double dz = c.fprec(ps_c(scene + SceneObjectApi::kPosition + Vec4::kZ) - ps_c(target + Vec4::kZ));
      double d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
      // A point counts as passed once the distance grows again. With 25, 9, 4 and then 5, the
      // fourth frame moves on; an equal distance keeps going.
      if (d2 > ps_c(self + PathSteeredObject::kBestDistance)) {
        uint8_t mode = ps_mode(self);
        if ((mode & PathSteeredObject::kCarrying) == 0) {
          c.icall_this(site(21), guest_addr::PathSteeredObject_PickNextPoint, self, 0u);
        } else if ((mode & PathSteeredObject::kFirstLeg) != 0) {
          // The end of the first leg while carrying picks the second, which also clears the
          // first-leg bit.
          c.call_this(site(22), PathSteeredObject_PickRoutePoint, self, 0u);
        } else {
          // The carrying route is over: the walker is destroyed along with its id, and the result
          // -1 says this object is finished too.
          if (walker != 0) {
            c.icall_this(site(23), guest_addr::RegisteredObject_Destroy, walker);
            st32(self + PathSteeredObject::kWalkerId, 0);
          }
          leave(kPsEnded);
          return;
        }
        leave(2);
        return;
      }
      stf32(self + PathSteeredObject::kBestDistance, static_cast<float>(d2));
      uint8_t mode = ps_mode(self);
      // Marks the arrival on the last leg once the squared distance drops below the threshold. The
      // object flies on until the distance grows, and that is what ends it.
      if (d2 < ps_c(guest_data::Float_2FD964) && (mode & PathSteeredObject::kCarrying) != 0 &&
          (mode & PathSteeredObject::kFirstLeg) == 0) {
        st8(self + PathSteeredObject::kModeHigh, mode | PathSteeredObject::kArrived);
      }
      leave(2);
      return;
    }
    case kPsApproach: {
      uint32_t w = walker_point.addr();
      // Set again each frame from the raised point behind the walker, so the approach follows a
      // walker that moves.
      c.icall_this(site(24), guest_addr::GameObject_SetTargetPoint, self, ld32(w + Vec4::kX),
                   ld32(w + Vec4::kY), ld32(w + Vec4::kZ), ld32(w + Vec4::kW));
      c.icall_this(site(25), guest_addr::PathSteeredObject_SteerStep, self, kPsBits10, kPsBits10, kPsBits10);
      c.icall_cdecl(site(26), guest_addr::Distance3D, scene + SceneObjectApi::kPosition, target);
      // Unlike travelling, this uses the full 3D distance, because the object has to come down to
      // the right height as well. Within reach, the flap is reset, the descent begins and the
      // walker is told to hold.
      if (c.fpop() < ps_c(self + PathSteeredObject::kReach)) {
        c.icall_this(site(27), guest_addr::PathSteeredObject_ResetFlap, self);
        st32(self + GameObject::kBehaviourState, 2);
        if (walker != 0) c.icall_this(site(28), guest_addr::PathWalker_BeginHold, walker, 1u);
      }
      leave(2);
      return;
    }
    case kPsDescend: {
      GuestVec4{position.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
      GuestVec4{rotation.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
      // The arctangent takes its first operand from the value pushed first, so x must go before z.
      // The offset is position minus walker, because the object moves along its own -z.
      c.fpush(c.fprec(ps_c(position + Vec4::kX) - ps_c(walker_point + Vec4::kX)));
      c.fpush(c.fprec(ps_c(position + Vec4::kZ) - ps_c(walker_point + Vec4::kZ)));
      x87_op_fpatan(c);
      float yaw = static_cast<float>(c.fpop());
      c.icall_cdecl(site(29), guest_addr::EaseAngleTowards, rotation + Vec4::kY, yaw, kPsBits10);
      // Pitch and roll are levelled toward 0 while the yaw turns to the walker.
      c.icall_cdecl(site(30), guest_addr::EaseAngleTowards, rotation + Vec4::kX, 0u, kPsBits5);
      c.icall_cdecl(site(31), guest_addr::EaseAngleTowards, rotation + Vec4::kZ, 0u, kPsBits5);
      c.icall_this(site(32), guest_addr::SceneObject_SetVector216, scene, rotation.addr());
      // Cleared before the model offset is applied to it; of the result, just the z component is
      // used, as the length of this frame's step.
      guest_fill32(movement.addr(), 0, 4);
      c.icall_this(site(33), guest_addr::GameObject_ApplyModelOffset, self, movement.addr(), 0u);
      double mz = ps_c(movement + Vec4::kZ);
      // Without a walker the step goes along the eased yaw and the height stays. At yaw 0 a z
      // offset of 2 lowers z by 2 and leaves x alone.
      if (walker == 0) {
        double ry = ps_c(rotation + Vec4::kY);
        c.fpush(ry);
        x87_op_fsin(c);
        double sn = c.fpop();
        c.fpush(ry);
        x87_op_fcos(c);
        double cs = c.fpop();
        stf32(position + Vec4::kX,
              static_cast<float>(c.fprec(ps_c(position + Vec4::kX) - c.fprec_mul(mz, sn))));
        stf32(position + Vec4::kZ,
              static_cast<float>(c.fprec(ps_c(position + Vec4::kZ) - c.fprec_mul(mz, cs))));
      } else {
        // With a walker the step goes straight toward its point. The length must be positive,
        // hence the absolute value.
        c.icall_cdecl(site(34), guest_addr::StepVectorTowards, position.addr(), walker_point.addr(),
                      static_cast<float>(std::fabs(mz)), kPsStepMode);
        // The returned value is not needed, but it must be popped to keep the x87 stack level.
        c.fpop();
        // Above the walker's point the height drops by a further fixed amount. At or below it the
        // height is set equal, so an overshoot is corrected in the next frame.
        if (ldf32(position + Vec4::kY) > ldf32(walker_point + Vec4::kY)) {
          stf32(position + Vec4::kY, static_cast<float>(c.fprec(ps_c(position + Vec4::kY) -
                                                                 ps_c(guest_data::Float_2FABC0))));
        } else {
          st32(position + Vec4::kY, ld32(walker_point + Vec4::kY));
        }
      }
      GuestVec4{scene + SceneObjectApi::kPosition}.copy_from(GuestVec4{position.addr()});
      // The position was written directly, so the world transform built from the old one has to be
      // marked stale by hand.
      st8(scene + SceneObjectApi::kWorldValid, 0);
      if (event == kPsEventLanded) {
        st32(self + GameObject::kEventId, 0);
        // Landed with no walker: pick an ordinary point and lift off in state 3.
        if (walker == 0) {
          c.icall_this(site(35), guest_addr::PathSteeredObject_PickNextPoint, self, 3u);
        } else {
          // From the next frame on, this bit makes the walker follow. It must be set here, as it
          // also decides which kind of point travelling picks next.
          st8(self + PathSteeredObject::kModeHigh, ps_mode(self) | PathSteeredObject::kCarrying);
          uint32_t p = scene + SceneObjectApi::kPosition;
          // The new object is placed a fixed distance below this one, with the rotation just
          // eased.
          float lowered = static_cast<float>(c.fprec(ps_c(p + Vec4::kY) - ps_c(guest_data::Float_30B7E0)));
          c.icall_cdecl(site(36), guest_addr::CreateTypedObject, kPsCarryModel, kPsCarryType,
                        ld32(p + Vec4::kX), lowered, ld32(p + Vec4::kZ), ld32(p + Vec4::kW),
                        ld32(rotation + Vec4::kX), ld32(rotation + Vec4::kY), ld32(rotation + Vec4::kZ),
                        ld32(rotation + Vec4::kW), 0u, kPsOne);
          c.call_this(site(37), PathSteeredObject_PickRoutePoint, self, 3u);
        }
      }
      leave(2);
      return;
    }
    case kPsLift:
      c.icall_this(site(38), guest_addr::PathSteeredObject_SteerStep, self, kPsBits25, kPsBits25, kPsBits25);
      if (event == kPsEventStep) {
        st32(self + GameObject::kEventId, 0);
        // The step event ends the lift and returns to state 0, travelling toward the point chosen
        // at landing.
        c.icall_this(site(39), guest_addr::PathSteeredObject_StartMoveAnimation, self, kPsOne, 0u);
      }
      leave(2);
      return;
    case kPsHit: {
      // The walker is let go on the first hit frame. With its id cleared, later frames find none
      // and skip this.
      if (walker != 0) {
        st16(walker + PathWalkerShared::kClaims, ld16(walker + PathWalkerShared::kClaims) - 1);
        c.icall_this(site(40), guest_addr::PathWalker_Release, walker);
        st32(self + PathSteeredObject::kWalkerId, 0);
      }
      if (event == kPsEventStep) {
        st32(self + GameObject::kEventId, 0);
        uint32_t item = object_interface_model_item(self);
        uint32_t p = scene + SceneObjectApi::kPosition;
        // The spawned object gets the default orientation, not the rotation this object had when
        // hit.
        uint32_t f = guest_data::DefaultOrientation;
        c.icall_cdecl(site(41), guest_addr::SpawnAtPosition, ld32(item + AnimatedModelPackage::kPackage),
                      kPsHitType, ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ),
                      ld32(p + Vec4::kW), ld32(f + Vec4::kX), ld32(f + Vec4::kY), ld32(f + Vec4::kZ),
                      ld32(f + Vec4::kW), 0u, kPsOne);
        // The object lasts until the step event of its hit animation, and then reports that it is
        // finished.
        leave(kPsEnded);
        return;
      }
      leave(2);
      return;
    }
    default:
      // A table entry outside the five known offsets is jumped to directly. The vectors are
      // released by hand here because leave would also return, and the code jumped to has to do
      // that itself.
      movement.release();
      position.release();
      rotation.release();
      walker_point.release();
      c.ijump(handler);
      return;
  }
}
