// PathRollerObject: set-up with its path follower, the speed profile that accelerates away from
// each end and decelerates into the other, the move along the path with its reversal at the ends,
// and the roll about X in step with the distance covered.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/game/world_entities_7/path_roller.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace PR = PathRollerObj;

// Bits 24 to 30 of an id give its class. Setup takes the placement's id as a path when they equal
// 0x0B and the id is not the bare class: 0x0B000012 passes, 0x0B000000 and 0x0C000001 do not.
constexpr uint32_t kPrClassMask = 0x7F000000u;
constexpr uint32_t kPrPathClass = 0x0B000000u;
constexpr uint32_t kPrTypeA = 0x0100005Cu;
constexpr uint32_t kPrTypeB = 0x01000038u;
constexpr uint32_t kPrSoundA = 0x1AF006BCu;
constexpr uint32_t kPrSoundB = 0x1AF006BDu;
constexpr uint32_t kPrGroupMask = 1;
constexpr uint32_t kPrSlotDistanceAt = 2;  // of the follower
constexpr uint32_t kPrTypeRecordLink = 36;
constexpr uint32_t kPrModelTypeWord = 4;
constexpr uint16_t kPrFollowerBackwards = 0x4;  // bit 2 of the follower's mode word

namespace PrPlacement {
constexpr uint32_t kFlags = 36;
constexpr uint32_t kPathId = 52;
constexpr uint32_t kAccel = 56;
constexpr uint32_t kStep = 60;
constexpr uint32_t kRadius = 64;
}  // namespace PrPlacement

// The roll that matches the step: F x (step / (F x radius)).
float pr_roll(GuestContext& c, uint32_t self) {
  // The turn cancels out and leaves step / radius in radians: step 6 on radius 1.5 gives 4. The
  // longer form matters because fprec rounds after the operations, so a shortened one could differ
  // in the last bit. The radius must not be 0.
  double turn = ldf32(guest_data::FloatTwoPi);
  return static_cast<float>(c.fprec(turn * c.fprec(static_cast<double>(ldf32(self + PR::kStep)) /
                                                   c.fprec(turn * ldf32(self + PR::kRadius)))));
}

// +216 = WrapAngle(+216 + delta); the scene's transform is rebuilt.
void pr_roll_by(GuestContext& c, uint32_t ret, uint32_t scene, double delta) {
  // WrapAngle leaves its result on the x87 stack, and the fpop below takes it off again to keep
  // the stack balanced. The caller passes in its own site because two methods share this helper.
  c.icall_cdecl(ret, guest_addr::WrapAngle,
                static_cast<float>(
                    c.fprec(static_cast<double>(ldf32(scene + CreatureScene::kRotation)) + delta)));
  stf32(scene + CreatureScene::kRotation, static_cast<float>(c.fpop()));
  st8(scene + CreatureScene::kTransformValid, 0);
}

}  // namespace

GUEST_FUNCTION(0x1960A0, PathRollerObject_GetTypeDescriptor) {
  c.g_eax = guest_data::PathRollerObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1960D0, PathRollerObject_Destruct) {
  uint32_t self = c.g_ecx;
  // The sound list is a field of this object, so it is stopped before the base destructor runs.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + PR::kSounds, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1960B0, PathRollerObject_DeletingDtor) {
  deleting_dtor(c, site, PathRollerObject_Destruct);
}

// Writes defaults, lets the placement override them when both the scene object and the node exist,
// builds the follower for a valid path id, and last derives the cruise step and the ramp. Later
// stages read what earlier ones stored, so the order matters. The result is 2 even when no
// follower could be made.
GUEST_FUNCTION(0x1955F0, PathRollerObject_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + PR::kState, 0u);
  st32(self + PR::kPathId, 0u);
  st32(self + PR::kFollower, 0u);
  st32(self + PR::kFlags, 0u);
  // Without a placement these stay as they are and miss the scaling applied further down.
  stf32(self + PR::kStep, 12.0f);
  stf32(self + PR::kAccel, 0.3f);
  stf32(self + PR::kRadius, 4.0f);
  stf32(self + PR::kRoll, 3.0f);
  uint32_t scene = ld32(self + PR::kSceneObject);
  uint32_t node = ld32(self + PR::kNode);
  if (scene != 0 && node != 0) {
    // A placement value below this threshold, such as a field left at 0, gives way to the default.
    // The radius and the acceleration are divisors later on.
    float floor = ldf32(guest_data::Float_2FABC8);
    st32(self + PR::kFlags, ld32(node + PrPlacement::kFlags));
    st32(self + PR::kPathId, ld32(node + PrPlacement::kPathId));
    float accel = ldf32(node + PrPlacement::kAccel);
    float step = ldf32(node + PrPlacement::kStep);
    float radius = ldf32(node + PrPlacement::kRadius);
    stf32(self + PR::kAccel, accel < floor ? 0.3f : accel);
    stf32(self + PR::kStep, step < floor ? 12.0f : step);
    stf32(self + PR::kRadius, radius < floor ? 4.0f : radius);
    // Acceleration and step share this factor, the radius does not take it. With a factor of 2 the
    // default step of 12 becomes 24.
    double s = ldf32(guest_data::Float_2F0A98);
    stf32(self + PR::kAccel, static_cast<float>(-c.fprec(s * ldf32(self + PR::kAccel))));
    stf32(self + PR::kStep, static_cast<float>(c.fprec(s * ldf32(self + PR::kStep))));
    // Taken from the full step before it is zeroed below, so an object without a follower still
    // has a roll to spin with.
    stf32(self + PR::kRoll, pr_roll(c, self));
    uint32_t id = ld32(self + PR::kPathId);
    if ((id & kPrClassMask) == kPrPathClass && id != kPrPathClass) {
      c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFollower::kSize, 0u);
      uint32_t f = c.g_eax;
      // If the allocation fails, kFollower stays 0 and Update spins the object in place.
      if (f != 0) {
        c.icall_this(site(2), guest_addr::PathFollower_Construct, f);
        f = c.g_eax;
      }
      st32(self + PR::kFollower, f);
      if (f != 0) {
        c.icall_this(site(3), guest_addr::PathFollower_Init, f, id, 0u, 1u);
        if ((c.g_eax & 0xFF) != 0) {
          c.icall_this(site(4), guest_addr::PathFollower_GetEntry, f, 0u);
          uint32_t entry = c.g_eax;
          {
            GuestLocal pos(c, Vec4::kSize, 4);
            st32(pos + Vec4::kX, ld32(entry + PointEntry::kX));
            st32(pos + Vec4::kY, ld32(entry + PointEntry::kY));
            st32(pos + Vec4::kZ, ld32(entry + PointEntry::kZ));
            st32(pos + Vec4::kW, 0u);
            c.icall_this(site(5), guest_addr::SceneObject_SetPosition, scene, pos.addr());
          }
          // The last entry has index count - 1, and its distance along the path serves as the
          // path's length: with four entries the follower is asked about entry 3.
          uint32_t asset = ld32(ld32(f + PathFollower::kItem) + AssetRefCacheItem::kAsset);
          c.vcall(site(6), f, kPrSlotDistanceAt, ld32(asset + PointListAsset::kCount) - 1);
          stf32(self + PR::kLength, static_cast<float>(c.fpop()));
          // The segment call below is given no index, so the follower is put on its first entry
          // beforehand.
          st32(f + PathFollower::kIndex, 0u);
          {
            GuestLocal v(c, Vec4::kSize, 4);
            GuestLocal rot(c, Vec4::kSize, 4);
            c.icall_this(site(7), guest_addr::PathFollower_GetSegmentVector, f, v.addr());
            // fpatan works on ST1 over ST0, so pushing X and then Z yields atan2(x, z), the
            // heading about Y; x = z = 1 gives pi / 4. The angle waits on the stack while the
            // scene's rotation is copied, and then replaces only Y.
            c.fpush(static_cast<double>(ldf32(v + Vec4::kX)));
            c.fpush(static_cast<double>(ldf32(v + Vec4::kZ)));
            x87_op_fpatan(c);
            GuestVec4{rot.addr()}.copy_from(GuestVec4{scene + CreatureScene::kRotation});
            stf32(rot + Vec4::kY, static_cast<float>(c.fpop()));
            c.icall_this(site(8), guest_addr::SceneObject_SetVector216, scene, rot.addr());
          }
        } else {
          // A follower that fails to initialise is disposed of through its virtual slot 0 and the
          // pointer is cleared, because Update picks between path and spin by that pointer alone.
          st32(self + PR::kFlags, ld32(self + PR::kFlags) | PR::kFlagNoFollower);
          c.vcall(site(9), f, 0, 1u);
          st32(self + PR::kFollower, 0u);
        }
      }
    }
    c.icall_this(site(10), guest_addr::ResourceNode_FindTypeRecord, node);
    uint32_t rec = c.g_eax;
    if (rec != 0) {
      uint32_t type = ld32(ld32(rec + kPrTypeRecordLink) + kPrModelTypeWord);
      if (type == kPrTypeB) st32(self + PR::kFlags, ld32(self + PR::kFlags) | PR::kFlagSoundB);
      if (type == kPrTypeA) st32(self + PR::kFlags, ld32(self + PR::kFlags) | PR::kFlagSoundA);
    }
    c.icall_this(site(11), guest_addr::CreateModelForObject, scene, node);
  }
  // The full step is saved before the next block zeroes it; UpdateSpeed starts from this copy.
  st32(self + PR::kCruise, ld32(self + PR::kStep));
  if ((ld32(self + PR::kFlags) & PR::kFlagConstant) == 0) {
    st32(self + PR::kStep, 0u);
    double a = std::fabs(static_cast<double>(ldf32(self + PR::kAccel)));
    stf32(self + PR::kAccel, static_cast<float>(a));
    double t = c.fprec(static_cast<double>(ldf32(self + PR::kCruise)) / a);
    stf32(self + PR::kRampTime, static_cast<float>(t));
    // The time is read back as the stored float, so the distance builds on the rounded value.
    // Cruise 6 at acceleration 1 gives time 6 and distance 0.5 x 6 x 6 x 1 = 18.
    t = ldf32(self + PR::kRampTime);
    stf32(self + PR::kRampDistance,
          static_cast<float>(
              c.fprec(c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * t) * t) *
                      ldf32(self + PR::kAccel))));
  }
  scene = ld32(self + PR::kSceneObject);
  if (scene != 0)
    c.icall_this(site(12), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 kPrGroupMask);
  c.g_eax = 2;
  c.ret(0);
}

// Needs a follower, which Update checks first. The speed reached from rest over a distance is a x
// sqrt(2 x distance / a): with a = 1, distance 8 gives 4 and the ramp distance 18 gives 6, the
// cruise step, so the ramp joins the flat middle without a jump.
GUEST_FUNCTION(0x195030, PathRollerObject_UpdateSpeed) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(self + PR::kFollower);
  double d = ldf32(f + PathFollower::kDistance);
  double a = ldf32(self + PR::kAccel);
  double kmin = ldf32(guest_data::FloatTenThousandth);
  bool backwards = (ld32(self + PR::kState) & PR::kStateBackwards) != 0;
  st32(self + PR::kStep, ld32(self + PR::kCruise));
  double ramp = ldf32(self + PR::kRampDistance);
  auto profile = [&](double left) {
    return c.fprec(a * c.fprec(std::sqrt(c.fprec(c.fprec_mul(2.0, left) / a))));
  };
  // The start is tested first, so on a path too short for two full ramps the start's ramp wins
  // where they overlap.
  if (d < ramp) {
    double s = profile(d);
    stf32(self + PR::kStep, static_cast<float>(s));
    // Leaving an end at distance 0 would give a step of 0 and no movement, so a small amount is
    // added. An object arriving there gets none and may come to rest.
    if (!backwards && s < kmin) stf32(self + PR::kStep, static_cast<float>(c.fprec(kmin + s)));
  } else {
    double left = c.fprec(static_cast<double>(ldf32(self + PR::kLength)) - d);
    if (left < ramp) {
      double s = profile(left);
      stf32(self + PR::kStep, static_cast<float>(s));
      if (backwards && s < kmin) stf32(self + PR::kStep, static_cast<float>(c.fprec(kmin + s)));
    }
  }
  stf32(self + PR::kRoll, pr_roll(c, self));
  c.ret(0);
}

GUEST_FUNCTION(0x195120, PathRollerObject_MoveAlongPath) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(self + PR::kFollower);
  uint32_t sounds = self + PR::kSounds;
  c.icall_this(site(1), guest_addr::PathFollower_Advance, f, ldf32(self + PR::kStep), 1u);
  {
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestLocal nil(c, Vec4::kSize, 4);
    // Sounds still playing are moved to the scene position before the follower's new point is
    // copied into it, so they get the position of the previous update.
    c.icall_this(site(2), guest_addr::SoundList_IsAnyActive, sounds);
    if ((c.g_eax & 0xFF) != 0) {
      GuestVec4{pos.addr()}.copy_from(
          GuestVec4{ld32(self + PR::kSceneObject) + CreatureScene::kPosition});
      GuestVec4{nil.addr()}.store({0.0f, 0.0f, 0.0f, 0.0f});
      c.icall_this(site(3), guest_addr::SoundList_SendCmd30, sounds, pos.addr(), nil.addr());
    }
    c.icall_this(site(4), guest_addr::PathFollower_AtEnd, f);
    if ((c.g_eax & 0xFF) != 0) {
      uint32_t flags = ld32(self + PR::kFlags);
      if ((flags & (PR::kFlagSoundA | PR::kFlagSoundB)) != 0) {
        GuestVec4{pos.addr()}.copy_from(
            GuestVec4{ld32(self + PR::kSceneObject) + CreatureScene::kPosition});
        c.icall_this(site(5), guest_addr::Sound_StartOnListAtPoint, sounds,
                     (flags & PR::kFlagSoundA) != 0 ? kPrSoundA : kPrSoundB, pos.addr());
      }
      // The state bit steers the roll's sign and the speed profile, while the direction byte and
      // mode bit belong to the follower; they have to flip together. Direction 1 becomes 255,
      // which is -1 as a signed byte, and mode 1 becomes 5. The scene neither moves nor rolls in
      // this update.
      st32(self + PR::kState, ld32(self + PR::kState) ^ PR::kStateBackwards);
      st8(f + PathFollower::kDirection,
          static_cast<uint8_t>(0u - ld8(f + PathFollower::kDirection)));
      st16(f + PathFollower::kMode,
           static_cast<uint16_t>(ld16(f + PathFollower::kMode) ^ kPrFollowerBackwards));
    } else {
      uint32_t scene = ld32(self + PR::kSceneObject);
      GuestVec4{scene + CreatureScene::kPosition}.copy_from(GuestVec4{f + PathFollower::kPoint});
      st8(scene + CreatureScene::kTransformValid, 0);
      double roll = ldf32(self + PR::kRoll);
      pr_roll_by(c, site(6), scene,
                 (ld32(self + PR::kState) & PR::kStateBackwards) != 0 ? -roll : roll);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x195930, PathRollerObject_Update) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PR::kFollower) != 0) {
    if ((ld32(self + PR::kFlags) & PR::kFlagConstant) == 0)
      c.call_this(site(1), PathRollerObject_UpdateSpeed, self);
    c.call_this(site(2), PathRollerObject_MoveAlongPath, self);
  } else {
    // Spinning in place ignores the direction bit, so the roll is added with its own sign.
    pr_roll_by(c, site(3), ld32(self + PR::kSceneObject), ldf32(self + PR::kRoll));
  }
  c.g_eax = 2;
  c.ret(0);
}
