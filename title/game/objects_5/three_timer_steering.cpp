// The three-timer object's way around its group: the obstacle test over its fixed obstacles and
// the objects chained with it, and the choice of a free direction among twelve probes.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kTimerProbes = 12;
constexpr float kTimerFarthest = 9999.0f;
constexpr uint32_t kTimerProbeReach = 0x40400000u;  // 3.0
// Probe 6 of 0 to 11 lies along the object's own yaw, since the headings start at yaw - pi and
// rise by pi/6.
constexpr uint32_t kTimerMiddle = 6;

double timer_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double timer_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// The probe point R along heading a from the position (x - R sin a, y, z - R cos a, w).
void timer_probe(GuestContext& c, uint32_t pos, float a, uint32_t out) {
  // Sine, cosine and product stay in x87 precision; only the stored coordinate is narrowed to
  // float. Heading 0 gives (x, z - 3).
  double r = static_cast<double>(ldf32(guest_data::FloatThree));
  stf32(out + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) -
                                                   c.fprec_mul(r, timer_sin(c, a)))));
  st32(out + Vec4::kY, ld32(pos + Vec4::kY));
  stf32(out + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) -
                                                   c.fprec_mul(r, timer_cos(c, a)))));
  st32(out + Vec4::kW, ld32(pos + Vec4::kW));
}

// True when the object's class chain reaches the three-timer object's descriptor.
bool timer_derives(GuestContext& c, GuestSite site, uint32_t obj) {
  c.vcall(site(1), obj, ThreeTimerObject::kSlotDescriptor);
  // The object's own descriptor is compared first, then its parents until a null link.
  for (uint32_t d = c.g_eax; d != 0; d = ld32(d + ClassDescriptorLink::kParent)) {
    if (d == guest_data::TypeDescriptor30A71C) return true;
  }
  return false;
}

// The raw unsigned draw; callers reduce it with % or & themselves.
uint32_t timer_random(GuestContext& c, GuestSite site, int at) {
  c.icall_this(site(at), guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax;
}

}  // namespace

// (x, y, z, w, reach): AL = 1 when the point widened by the reach touches an obstacle.
GUEST_FUNCTION(0x6B3A0, ThreeTimerObject_TestObstacles) {
  uint32_t self = c.g_ecx;
  // The first four arguments lie in a row on the guest stack, so their address serves as a vector
  // for the call at site 4.
  uint32_t point = c.arg_addr(0);
  float px = c.arg_f32(0);
  float pz = c.arg_f32(2);
  float reach = c.arg_f32(4);
  // A local copy: the stored number of fixed entries stays as it is, and chained objects are laid
  // behind them anew on each call.
  uint32_t count = ld32(self + ThreeTimerObject::kFixedObstacles);
  bool found = false;
  c.icall_std(site(2), guest_addr::ListNode_First, self + GameObject::kGroupLink);
  for (uint32_t node = c.g_eax; node != 0; node = ld32(node + ListNode::kNext)) {
    uint32_t obj = ld32(node + ListNode::kOwner);
    if (obj == 0 || !timer_derives(c, site, obj) || obj == self) continue;
    // The array has room for twenty entries: further chained objects are left out of the test.
    if (count >= ThreeTimerObject::kMaxObstacles) continue;
    uint32_t e = self + ThreeTimerObject::kObstacles + count * ObstacleEntry::kSize;
    // With no handle, the read below goes straight to the object pointer.
    st32(e + ObstacleEntry::kHandle, 0);
    // An object found in the same slot as last time keeps its centre and radius. If the chain's
    // order shifts, the slot holds another object and must be read again.
    if (ld32(e + ObstacleEntry::kObject) != obj) {
      st32(e + ObstacleEntry::kObject, obj);
      st8(e + ObstacleEntry::kValid, 0);
    }
    ++count;
  }
  {
    GuestLocal info(c, ObstacleInfo::kSize);
    GuestLocal meet(c, Vec4::kSize);
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t e = self + ThreeTimerObject::kObstacles + i * ObstacleEntry::kSize;
      if (ld8(self + ThreeTimerObject::kRefreshAll) != 0 || ld8(e + ObstacleEntry::kValid) == 0) {
        // Cleared before the read, so an entry with no object or a refused read stays invalid and
        // is left out of the test.
        st8(e + ObstacleEntry::kValid, 0);
        uint32_t handle = ld32(e + ObstacleEntry::kHandle);
        uint32_t obstacle = handle != 0 ? ld32(handle + ObstacleEntry::kHandleObject) : ld32(e + ObstacleEntry::kObject);
        if (obstacle != 0) {
          c.vcall(site(3), obstacle, ThreeTimerObject::kSlotObstacleInfo, info.addr());
          if ((c.g_eax & 0xFF) != 0) {
            guest_copy(e + ObstacleEntry::kCentre, info + ObstacleInfo::kCentre, Vec4::kSize);
            st32(e + ObstacleEntry::kRadius, ld32(info + ObstacleInfo::kRadius));
            st8(e + ObstacleEntry::kValid, 1);
          }
        }
      }
      // After a touch under a full refresh the loop goes on only to re-read entries, not to test
      // them.
      if (ld8(e + ObstacleEntry::kValid) == 0 || found) continue;
      double dx = c.fprec(static_cast<double>(px) - static_cast<double>(ldf32(e + ObstacleEntry::kCentre + Vec4::kX)));
      double dz = c.fprec(static_cast<double>(pz) - static_cast<double>(ldf32(e + ObstacleEntry::kCentre + Vec4::kZ)));
      double sq = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
      double dist;
      double zero = static_cast<double>(ldf32(guest_data::FloatZero));
      if (sq < zero) {
        dist = zero;
      } else {
        c.fpush(sq);
        x87_op_fsqrt(c);
        dist = c.fpop();
      }
      // Only x and z count, and the comparison is strict. At distance 5 with radius 1, reach 4.5
      // touches (5 < 5.5) but reach 4 does not (5 < 5).
      bool touch = dist < c.fprec(static_cast<double>(ldf32(e + ObstacleEntry::kRadius)) + static_cast<double>(reach));
      if (!touch) {
        // A point that is clear by distance can still count as touching: this routine gets the
        // object's position, the point, the centre and the bare radius, without the reach.
        c.icall_cdecl(site(4), guest_addr::LargeVectorRoutineA, pos, point, e + ObstacleEntry::kCentre,
                      ld32(e + ObstacleEntry::kRadius), meet.addr());
        touch = (c.g_eax & 0xFF) != 0;
      }
      if (touch) {
        found = true;
        // Under a full refresh the loop must reach the last entry, because the flag is cleared
        // below and later calls rely on the stored values.
        if (ld8(self + ThreeTimerObject::kRefreshAll) == 0) break;
      }
    }
  }
  st8(self + ThreeTimerObject::kRefreshAll, 0);
  c.set_al(found ? 1 : 0);
  c.ret(20);
}

// (target or 0): AL = 1 with the target point set to the chosen free probe.
GUEST_FUNCTION(0x6B5A0, ThreeTimerObject_PickFreeDirection) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t region = ld32(self + ThreeTimerObject::kRegion);
  if (region == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // The first probe that gets as far as the obstacle test re-reads the obstacles and clears this;
  // later probes use the stored values. If no probe passes the region test, the flag stays set.
  st8(self + ThreeTimerObject::kRefreshAll, 1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  float start = static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kYaw)) -
                                           static_cast<double>(ldf32(guest_data::FloatPi))));
  float step = ldf32(guest_data::FloatSixthPi);
  uint32_t mask = 0;
  // Also a limit: a probe 9999 or farther from the target is not taken, and the call can then end
  // with AL = 0.
  float best = kTimerFarthest;
  int32_t best_index = -1;
  bool chosen = false;
  {
    GuestLocal probe(c, Vec4::kSize);
    float a = start;
    for (uint32_t i = 0; i < kTimerProbes; ++i) {
      timer_probe(c, pos, a, probe.addr());
      c.icall_this(site(1), guest_addr::PointListAsset_TestPosition, region, probe.addr());
      // The answers have opposite senses: the region must say yes, while the obstacle and circle
      // tests must say no. Each test runs only if the ones before it passed.
      bool free = (c.g_eax & 0xFF) != 0;
      if (free) {
        c.call_this(site(2), ThreeTimerObject_TestObstacles, self, ld32(probe + Vec4::kX), ld32(probe + Vec4::kY),
                    ld32(probe + Vec4::kZ), ld32(probe + Vec4::kW), kTimerProbeReach);
        free = (c.g_eax & 0xFF) == 0;
      }
      if (free) {
        c.icall_this(site(3), guest_addr::PathAsset_InAnyCircle, region, probe.addr());
        free = (c.g_eax & 0xFF) == 0;
      }
      if (free) {
        mask |= 1u << i;
        if (target != 0) {
          c.icall_cdecl(site(4), guest_addr::DistanceXZ, probe.addr(), target);
          double d = c.fpop();
          // Strict, so the lowest index wins a tie: distances 5, 4, 3, 2, 2 choose probe 3.
          if (d < static_cast<double>(best)) {
            best = static_cast<float>(d);
            best_index = static_cast<int32_t>(i);
          }
        }
      }
      a = static_cast<float>(c.fprec(static_cast<double>(a) + static_cast<double>(step)));
    }
    int32_t index = -1;
    if (target != 0) {
      index = best_index;
    } else {
      // Without a target, a window of odd width w centred on probe 6 grows until a free probe is
      // drawn. Width 5 covers probes 4 to 8, mask 0x1F0.
      uint32_t w = 1;
      while (index < 0) {
        uint32_t half = w / 2;
        uint32_t lo = kTimerMiddle - half;
        uint32_t hi = kTimerMiddle + half;
        uint32_t window = ((1u << w) - 1) << lo;
        bool widen = (mask & window) == 0;
        uint32_t pick = 0;
        if (!widen && w <= 3) {
          // Even with a free probe in a window of 1 or 3, a draw ending in 0 to 3 widens it, which
          // brings in turns away from straight ahead.
          if (timer_random(c, site, 5) % 10 <= 3) {
            widen = true;
          } else {
            // For w = 3 a draw of 5 gives 5 % 3 - 1 + 6 = 7.
            pick = timer_random(c, site, 6) % w - half + kTimerMiddle;
          }
        } else if (!widen) {
          // From width 5 on, the edges are preferred when at least one is free, but the coin may
          // land on the blocked one.
          if ((mask & ((1u << lo) | (1u << hi))) != 0) {
            pick = (timer_random(c, site, 7) & 1) != 0 ? hi : lo;
          } else {
            pick = timer_random(c, site, 8) % w - half + kTimerMiddle;
          }
        }
        if (widen) {
          w += 2;
          // The widest window is 11, probes 1 to 11. Probe 0, straight behind, is therefore not
          // picked without a target, even when it alone is free.
          if (w >= kTimerProbes) break;
          continue;
        }
        // A blocked pick leaves index at -1 and the same width is drawn again. With only probe 9
        // free, width 7 has edges 3 and 9: an even draw misses, an odd one takes 9.
        if ((mask & (1u << pick)) != 0) index = static_cast<int32_t>(pick);
      }
    }
    if (index >= 0) {
      // Computed from the index rather than kept from the loop. With yaw 0, index 3 gives -pi/2,
      // so the point lies 3 towards +x.
      float chosen_angle = static_cast<float>(
          c.fprec(static_cast<double>(start) +
                  c.fprec_mul(static_cast<double>(step), static_cast<double>(index))));
      timer_probe(c, pos, chosen_angle, probe.addr());
      c.icall_this(site(9), guest_addr::GameObject_SetTargetPoint, self, ld32(probe + Vec4::kX), ld32(probe + Vec4::kY),
                   ld32(probe + Vec4::kZ), ld32(probe + Vec4::kW));
      chosen = true;
    }
  }
  c.set_al(chosen ? 1 : 0);
  c.ret(4);
}
