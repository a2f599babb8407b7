// The path-animated object's set-up, its reach test against a target, its throw events and the
// marker it leaves in the record pool.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/gameplay_helpers/path_animated.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_angle_maths.h"

namespace {

namespace PB = PathBehaviour;
namespace PAO = PathAnimatedObject;

// Widens a guest float to double, which loses nothing, so the comparisons below work on the exact
// stored value.
double behaviour_k(uint32_t addr) { return ldf32(addr); }

}  // namespace

// Prepares the object in a fixed order: virtual slot 37, default tuning, scale, start slot, area
// and asset records, then the links to its resource children. The defaults are written after slot
// 37, so they replace whatever that slot left in the same fields. The answer is 2 on every path.
GUEST_FUNCTION(0x159190, PathAnimatedObject_Setup) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, PB::kSlotSetup37, 0u, 0u);
  stf32(self + PB::kValue1536, 1.0f);
  stf32(self + PB::kTune1356, 40.0f);
  stf32(self + PB::kTune1368, 40.0f);
  stf32(self + PB::kTune1400, 30.0f);
  stf32(self + PB::kReachOuter, 20.0f);
  stf32(self + PB::kTune1376, 1.0f);
  stf32(self + PB::kTune1364, 0.0f);
  stf32(self + PB::kTune1404, 0.0f);
  stf32(self + PB::kTune1384, 0.0f);
  st8(self + PAO::kSpawned, 0);
  stf32(self + PB::kTimed1492, 1.0f);
  // The clock is stored beside the 1.0 above, so the pair records both the value and the moment it
  // was set.
  st32(self + PB::kTimed1496, ld32(guest_data::GameClock));
  stf32(self + PB::kObjectScale, 1.0f);
  uint32_t scene = ld32(self + PAO::kSceneObject);
  uint32_t setup = ld32(self + PAO::kSetup);
  if (scene != 0) {
    // Only a setup scale above zero replaces the default; 0 or a negative value leaves 1.0.
    // Without a scene object the setup scale is not looked at.
    if (setup != 0 && behaviour_k(setup + PB::kSetupScale) > behaviour_k(guest_data::FloatZero)) {
      st32(self + PB::kObjectScale, ld32(setup + PB::kSetupScale));
    }
    // The scale is held between 0.1 and 5: a setup value of 9 becomes 5, and 0.05 becomes 0.1.
    if (behaviour_k(self + PB::kObjectScale) > behaviour_k(guest_data::FloatFive)) stf32(self + PB::kObjectScale, 5.0f);
    if (behaviour_k(self + PB::kObjectScale) < behaviour_k(guest_data::FloatTenth)) stf32(self + PB::kObjectScale, 0.1f);
    float s = ldf32(self + PB::kObjectScale);
    // One factor serves x, y and z while w stays 1. The world-valid byte is cleared afterwards,
    // because a transform worked out with the old scale no longer fits.
    GuestVec4{scene + PB::kScale}.store({s, s, s, 1.0f});
    st8(scene + SceneNode::kWorldValid, 0);
  }
  // Setup flag 0x200 chooses start slot 127 instead of 126. The alternative animation id is stored
  // first so that it is in place when slot 127 runs.
  if (setup != 0 && (ld32(setup + PB::kSetupFlags) & 0x200) != 0) {
    st32(self + PB::kAltStartAnim, PB::kAltStartId);
    c.vcall(site(2), self, PB::kSlotStart127);
  } else {
    c.vcall(site(3), self, PB::kSlotStart126);
  }
  c.icall_this(site(4), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + PAO::kValue1196),
               ld32(self + PAO::kValue1200));
  c.icall_this(site(5), guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + PAO::kValue1192));
  st8(self + PB::kLinkFlags, static_cast<uint8_t>(ld8(self + PB::kLinkFlags) | 1));
  c.icall_this(site(6), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  // Resource child 0 may be absent, and then no link is made. The list node lies at the same
  // offset in both objects; the child's node is the one the call is made on, and this object's
  // node is the argument.
  if (c.g_eax != 0) {
    c.icall_this(site(7), guest_addr::ListNode_InsertBeforeIfUnlinked, c.g_eax + ProjectileFlight::kListNode,
                 self + ProjectileFlight::kListNode);
  }
  // Without a controlled character there is no serial to aim at (it would be read from low
  // memory): the aim stays 0 unless resource child 7 gives one.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  st32(self + PB::kAimSerial, character != 0 ? ld32(character + PB::kSerial) : 0u);
  c.icall_this(site(8), guest_addr::RegisteredObject_GetResourceData, self, 7u, 1u);
  // Written after the character's serial, so child 7 wins when both exist: with 555 from the
  // character and 777 from the child, the aim is 777.
  if (c.g_eax != 0) st32(self + PB::kAimSerial, ld32(c.g_eax + PB::kSerial));
  c.g_eax = 2;
  c.ret(0);
}

// Answers 0 when the target cannot be engaged, 1 when it lies in the distance band but a quarter
// turn or more off the facing, and 3 when it is also in front. Bit 3 of the reach bits is kept as
// a side result and does not simply mirror the answer. The target argument is the address of a
// vector, not an object.
GUEST_FUNCTION(0x159BA0, PathAnimatedObject_TestTargetInReach) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  double scale = c.arg_f32(1);
  uint32_t result = 0;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  bool blocked = false;
  if (character != 0) {
    // Any of the asked flags on the controlled character blocks the test before the reach bit is
    // touched, so that bit keeps its earlier value.
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, PB::kReachFlags);
    blocked = c.g_eax != 0;
  }
  // Clears bit 3 alone, so 0xFF becomes 0xF7.
  auto out_of_reach = [&] { st8(self + PB::kReachBits, static_cast<uint8_t>(ld8(self + PB::kReachBits) & 0xF7)); };
  if (!blocked && (ld8(self + PAO::kBehaviour) & 0x40) != 0) {
    // Set before the timer is asked, so the bit stays on while the interval runs even though the
    // answer is 0. Only a failed distance or elevation check clears it again.
    st8(self + PB::kReachBits, static_cast<uint8_t>(ld8(self + PB::kReachBits) | 8));
    c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + PAO::kTimedValue2);
    if (c.al() == 0) {
      uint32_t scene = ld32(self + PAO::kSceneObject);
      double p[4];
      for (uint32_t i = 0; i < 4; ++i) p[i] = behaviour_k(scene + SceneNode::kPosition + 4 * i);
      float forward = ldf32(self + PB::kReachForward);
      double zero = behaviour_k(guest_data::FloatZero);
      // Two comparisons instead of an inequality test: zero and NaN both skip the offset, and the
      // scene position itself is then the reach point.
      if (forward < zero || forward > zero) {
        // One block holds three things: 64 bytes of matrix, 16 for the offset vector and 16 for
        // its rotated result.
        GuestLocal local(c, 64 + 32, 4);
        uint32_t rot = local.addr();
        uint32_t v = rot + 64;
        uint32_t u = v + 16;
        c.icall_this(site(3), guest_addr::BuildRotationMatrix, rot, scene + PB::kRotation, PB::kRotationModeAngles);
        // With w at 0 the transform can only turn the offset, not add a translation from the
        // matrix.
        GuestVec4{v}.store({0.0f, 0.0f, forward, 0.0f});
        c.icall_std(site(4), guest_addr::Xgx_VectorTransform, u, v, rot);
        for (uint32_t i = 0; i < 4; ++i) p[i] = static_cast<float>(c.fprec(p[i] + behaviour_k(u + 4 * i)));
      }
      double dx = c.fprec(p[0] - behaviour_k(target + Vec4::kX));
      double dz = c.fprec(p[2] - behaviour_k(target + Vec4::kZ));
      // Height is left out, so this is a ground distance: offsets of 3 and 4 give 9 + 16 = 25 and
      // a distance of 5. Elevation is judged separately below.
      double sum = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
      double d = sum >= zero ? c.fprec_sqrt(sum) : zero;
      // Both limits grow with the caller's scale, and a target exactly on either one is out. With
      // limits 2 and 10 at scale 1, distance 5 passes while 2 and 10 fail. The products are not
      // narrowed to float, since that could change the outcome right at a limit.
      if (d >= c.fprec(scale * behaviour_k(self + PB::kReachOuter)) ||
          d <= c.fprec(scale * behaviour_k(self + PB::kReachInner))) {
        out_of_reach();
      } else {
        c.icall_this(site(5), guest_addr::GameObject_ElevationToPoint, self, target);
        // The angle comes back on the FPU stack and has to be popped. Its sign is dropped, so
        // above and below count alike, and exactly one half is already out.
        double elevation = std::fabs(c.fpop());
        if (elevation >= behaviour_k(guest_data::FloatHalf)) {
          out_of_reach();
        } else {
          c.icall_this(site(6), guest_addr::GameObject_YawFromPoint, self, target);
          float yaw = static_cast<float>(c.fpop());
          c.icall_cdecl(site(7), guest_addr::AngleDifference, ldf32(scene + SceneNode::kRotation + Vec4::kY), yaw);
          double a = std::fabs(c.fpop());
          // A difference of -0.25 gives 3 and one of -2.0 gives 1, as 2.0 exceeds half pi. Facing
          // away does not clear the reach bit.
          result = a < behaviour_k(guest_data::FloatHalfPi) ? 3u : 1u;
        }
      }
    }
  }
  c.g_eax = result;
  c.ret(8);
}

// Reacts to the animation event now stored on the object: one event throws, another closes the
// volley and sets the wait before the next. The event word is read again for the second test.
GUEST_FUNCTION(0x15A980, PathAnimatedObject_HandleThrowEvents) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  c.vcall(site(1), self, PAO::kSlotSpeedGet, 0.1f);
  // The pop is still needed, or the FPU stack would be left one entry too deep.
  c.fpop();  // the value it answers is not used
  if (ld32(self + PAO::kEvent) == PB::kEventThrow) {
    // The four words go by value, so the height change made inside the throw does not reach the
    // caller's vector.
    c.icall_this(site(2), guest_addr::PathAnimatedObject_ThrowProjectile, self, ld32(target + Vec4::kX),
                 ld32(target + Vec4::kY), ld32(target + Vec4::kZ), ld32(target + Vec4::kW));
    c.icall_this(site(3), guest_addr::SceneObject_BroadcastSlot19, ld32(self + PAO::kSceneObject), PB::kThrowMessage,
                 0u);
    // Counted down whether or not a projectile was created. It may pass below zero: 0 becomes
    // 0xFFFFFFFF, which the signed test further down takes as none left.
    st32(self + PAO::kCountLeft, ld32(self + PAO::kCountLeft) - 1);
  }
  if (ld32(self + PAO::kEvent) == PB::kEventVolleyEnd) {
    // Zeroed first, because the address of this field is handed to the model entry call below.
    stf32(self + PAO::kRate2A, 0.0f);
    c.icall_this(site(4), guest_addr::GameObject_RestartAnimation, self, PB::kVolleyEndAnim);
    c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, self + PAO::kRate2A, 0u);
    st8(self + PAO::kAnimBits1348, static_cast<uint8_t>(ld8(self + PAO::kAnimBits1348) & 0xEF));
    // With throws left, both timed values become 0 so the next can follow at once. Otherwise both
    // take the full interval and the count is refilled: with interval 4.0 and count 3, the object
    // waits 4.0 and has 3 throws again.
    if (static_cast<int32_t>(ld32(self + PAO::kCountLeft)) > 0) {
      st32(self + PAO::kTimedValue, 0);
      st32(self + PAO::kTimedValue2, 0);
    } else {
      st32(self + PAO::kTimedValue, ld32(self + PAO::kThrowInterval));
      st32(self + PAO::kTimedValue2, ld32(self + PAO::kThrowInterval));
      st32(self + PAO::kCountLeft, ld32(self + PAO::kCount));
    }
    // Stamped in both cases, so the timed values count from this moment.
    st32(self + PAO::kTimedClock, ld32(guest_data::GameClock));
  }
  c.ret(4);
}

// Fills a pool record on the guest stack from the object's volume, point position and yaw, then
// offers it to the pool. The answer in al is the pool's own, or 0 when the volume slot declines
// and nothing is added.
GUEST_FUNCTION(0x159A90, PathAnimatedObject_DropMarker) {
  uint32_t self = c.g_ecx;
  uint8_t result = 0;
  {
    GuestLocal desc(c, PB::kVolumeSize, 4);
    GuestLocal r(c, PoolRecord::kSize, 4);
    c.vcall(site(1), self, PB::kSlotVolume, desc.addr());
    if (c.al() != 0) {
      // Three sizes derive from this one extent: an extent of 2 gives 0.6, 2 and 1.
      double s = behaviour_k(desc + PB::kVolumeExtent);
      st32(r + PoolRecord::kWord56, 0);
      c.icall_this(site(2), guest_addr::GameObject_GetPointPosition, self, r + PoolRecord::kPosition);
      stf32(r + PoolRecord::kFloat36, static_cast<float>(c.fprec(s * behaviour_k(guest_data::FloatThreeTenths))));
      stf32(r + PoolRecord::kFloat40, static_cast<float>(s));
      stf32(r + PoolRecord::kFloat32, 0.0f);
      stf32(r + PoolRecord::kFloat44, static_cast<float>(c.fprec(s * behaviour_k(guest_data::FloatHalf))));
      st32(r + PoolRecord::kAngle, ld32(ld32(self + PAO::kSceneObject) + SceneNode::kRotation + Vec4::kY));
      // The range is a full turn, stored as the bit pattern of 2 pi.
      st32(r + PoolRecord::kAngleRange, PoolRecord::kTwoPiBits);
      st32(r + PoolRecord::kWord60, 0);
      st16(r + PoolRecord::kHalf64, 25);
      st16(r + PoolRecord::kFlags, 32);
      c.icall_cdecl(site(3), guest_addr::TargetPoint_Refresh, self, r.addr());
      // A refused refresh adds bit 4 to the flags, turning 32 into 0x30. This must come before the
      // record is handed to the pool.
      if (c.al() == 0) st16(r + PoolRecord::kFlags, static_cast<uint16_t>(ld16(r + PoolRecord::kFlags) | 0x10));
      c.icall_this(site(4), guest_addr::RecordPool_Add, guest_data::RecordPool, r.addr());
      result = c.al();
    }
  }
  c.set_al(result);
  c.ret(0);
}
