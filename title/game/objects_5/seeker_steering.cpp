// The seeker's steering: the free heading nearest its goal, the crowding test against the
// shared cache of crowding objects, and the distance to the target point or the character.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace {

// Twelve headings, one FloatSixthPi apart: with a step of pi/6 they go once round the circle.
constexpr uint32_t kSteerProbes = 12;
// A free probe has to lie nearer to the goal than this to be chosen at all.
constexpr float kSteerFarthest = 9999.0f;
constexpr uint32_t kSteerCrowdRadius = 0x40800000u;  // 4.0

// Goes through the emulated x87 instruction and not the C library call; the push and the pop leave
// the stack level.
double steer_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double steer_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// The x-z distance of two points (0.0 for a negative sum).
double steer_xz(GuestContext& c, float ax, float az, float bx, float bz) {
  // Each step is rounded to the width in the x87 control word, which can decide a close compare.
  // (10, 20) to (13, 24) gives 9 + 16 = 25 and so 5.
  double dx = c.fprec(static_cast<double>(ax) - static_cast<double>(bx));
  double dz = c.fprec(static_cast<double>(az) - static_cast<double>(bz));
  double sum = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  if (sum < 0.0) return 0.0;
  c.fpush(sum);
  x87_op_fsqrt(c);
  return c.fpop();
}

// The probe point r along heading a from the position (x - r sin a, y, z - r cos a, w).
void steer_probe(GuestContext& c, uint32_t pos, float a, uint32_t out) {
  double r = static_cast<double>(ldf32(guest_data::FloatFour));
  // With r = 4 and heading 0, the position (10, 1, 20, 1) gives the probe (10, 1, 16, 1). The
  // products stay unstored, and the difference is rounded to a float once, at the store.
  stf32(out + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) -
                                                   c.fprec_mul(r, steer_sin(c, a)))));
  st32(out + Vec4::kY, ld32(pos + Vec4::kY));
  stf32(out + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) -
                                                   c.fprec_mul(r, steer_cos(c, a)))));
  st32(out + Vec4::kW, ld32(pos + Vec4::kW));
}

}  // namespace

// (probe x, y, z, w, radius): AL = 1 when another crowding object stands closer than the radius.
GUEST_FUNCTION(0x68000, SeekerObject_IsCrowded) {
  uint32_t self = c.g_ecx;
  float px = c.arg_f32(0);
  float pz = c.arg_f32(2);
  float radius = c.arg_f32(4);
  uint32_t cache = guest_data::SeekerCrowdCache;
  // A count of 0 means that the cache has to be filled. If no object matches, it stays 0 and the
  // next call walks the list again.
  if (ld32(cache + CrowdCache::kCount) == 0) {
    uint32_t heads = ld32(guest_data::AssetManager + GroupRegistry::kHeads);
    uint32_t node = ld32(heads + List::kHead);
    while (node != 0) {
      uint32_t owner = ld32(node + ListNode::kOwner);
      if (owner != 0) {
        c.icall_this(site(1), guest_addr::SceneObject_GetLink324, owner);
        uint32_t o = c.g_eax;
        // An object without a key pair is passed over, as is an owner whose link is null.
        uint32_t keys = o == 0 ? 0 : ld32(o + GroupObjectFields::kKeyPair);
        if (keys != 0 && ld32(keys + ObjectKeyPair::kKey41) == CrowdCache::kKey41 &&
            ld32(keys + ObjectKeyPair::kKey42) == CrowdCache::kKey42) {
          uint32_t n = ld32(cache + CrowdCache::kCount);
          guest_copy(cache + CrowdCache::kEntries + Vec4::kSize * n,
                     ld32(o + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition, Vec4::kSize);
          st32(cache + CrowdCache::kCount, n + 1);
          // Stops at the last entry the cache has room for; objects further down the list are not
          // considered.
          if (n + 1 == CrowdCache::kMaxEntries) break;
        }
      }
      node = ld32(node + ListNode::kNext);
    }
    // ChooseFreeDirection compares this stamp with the clock to decide whether the entries are
    // stale.
    st32(cache + CrowdCache::kStamp, ld32(guest_data::GameClock));
  }
  bool crowded = false;
  int32_t count = lds32(cache + CrowdCache::kCount);
  uint32_t own = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  double tolerance = static_cast<double>(ldf32(guest_data::FloatThousandth));
  for (int32_t i = 0; i < count && !crowded; ++i) {
    uint32_t e = cache + CrowdCache::kEntries + Vec4::kSize * static_cast<uint32_t>(i);
    // The cache holds positions and no identities, so the seeker knows its own entry by place: all
    // four components within the tolerance. Another object at that same place is skipped as well.
    bool self_entry = true;
    for (uint32_t k = 0; k < 4; ++k) {
      double diff = std::fabs(c.fprec(static_cast<double>(ldf32(e + 4 * k)) - static_cast<double>(ldf32(own + 4 * k))));
      if (!(diff < tolerance)) self_entry = false;
    }
    if (self_entry) continue;
    double d = steer_xz(c, px, pz, ldf32(e + Vec4::kX), ldf32(e + Vec4::kZ));
    // Strictly nearer: an object at exactly the radius does not crowd. Height plays no part, as
    // the distance is taken in x and z.
    if (d < static_cast<double>(radius)) crowded = true;
  }
  c.set_al(crowded ? 1 : 0);
  // Pops the five argument words: four for the probe and one for the radius.
  c.ret(20);
}

// (goal or 0): AL = 1 with the target point set to the free probe nearest the goal.
GUEST_FUNCTION(0x68170, SeekerObject_ChooseFreeDirection) {
  uint32_t self = c.g_ecx;
  uint32_t goal = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  // The sweep starts half a turn before the current yaw.
  float start = ldf32(scene + SceneObjectApi::kYaw) - ldf32(guest_data::FloatPi);
  float step = ldf32(guest_data::FloatSixthPi);
  uint32_t zone = ld32(self + SeekerObject::kZone);
  // The zone record is needed for every probe, so without it no direction can be judged and the
  // target point is left alone.
  if (zone == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t cache = guest_data::SeekerCrowdCache;
  // Clearing the count is enough: the first probe's crowding test refills the cache. Calls within
  // the same clock value share the entries.
  if (ld32(cache + CrowdCache::kStamp) != ld32(guest_data::GameClock)) st32(cache + CrowdCache::kCount, 0);
  float best = kSteerFarthest;
  int32_t best_index = -1;
  float a = start;
  bool found = false;
  {
    GuestLocal probe(c, Vec4::kSize);
    for (uint32_t i = 0; i < kSteerProbes; ++i) {
      steer_probe(c, pos, a, probe.addr());
      c.call_this(site(1), SeekerObject_IsCrowded, self, ld32(probe + Vec4::kX), ld32(probe + Vec4::kY),
                  ld32(probe + Vec4::kZ), ld32(probe + Vec4::kW), kSteerCrowdRadius);
      bool rejected = (c.g_eax & 0xFF) != 0;
      // The zones are tested when the crowding test let the probe through, so a crowded probe
      // costs no second call.
      if (!rejected) {
        c.icall_this(site(2), guest_addr::PathAsset_InAnyCircle, zone, probe.addr());
        rejected = (c.g_eax & 0xFF) != 0;
      }
      // Without a goal the probes still run, but none can be chosen, so the result is AL = 0.
      if (!rejected && goal != 0) {
        double d = steer_xz(c, ldf32(probe + Vec4::kX), ldf32(probe + Vec4::kZ), ldf32(goal + Vec4::kX),
                            ldf32(goal + Vec4::kZ));
        // Strictly less, so on a tie the earlier heading wins: with heading 0 blocked and the goal
        // straight ahead, pi/6 beats 11 pi/6.
        if (d < static_cast<double>(best)) {
          best = static_cast<float>(d);
          best_index = static_cast<int32_t>(i);
        }
      }
      // Moves on after rejected probes too, so heading i always belongs to index i. The sum is
      // rounded to a float at each turn.
      a = a + step;
    }
    if (goal != 0 && best_index != -1) {
      // The heading is worked out again from the index, not taken from the running sum: index 3
      // with a step of pi/6 gives start + pi/2. Its last bits can differ from the heading that was
      // tested.
      double chosen =
          c.fprec(static_cast<double>(start) +
                  c.fprec_mul(static_cast<double>(best_index), static_cast<double>(step)));
      steer_probe(c, pos, static_cast<float>(chosen), probe.addr());
      // The point is passed by value as four words, so the local can be released afterwards.
      c.icall_this(site(3), guest_addr::GameObject_SetTargetPoint, self, ld32(probe + Vec4::kX), ld32(probe + Vec4::kY),
                   ld32(probe + Vec4::kZ), ld32(probe + Vec4::kW));
      found = true;
    }
  }
  c.set_al(found ? 1 : 0);
  c.ret(4);
}

// ST0 = the distance to the target point, or to the active character without one.
GUEST_FUNCTION(0x67D70, GameObject_DistanceToTargetOrCharacter) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize);
    // The pointer serves as a flag here: when it is set, the point is read from the object's own
    // kTargetPoint and not through the pointer.
    uint32_t from = ld32(self + GameObject::kTargetPointer) != 0
                        ? self + GameObject::kTargetPoint
                        : ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
    guest_copy(v.addr(), from, Vec4::kSize);
    // The callee leaves the distance in ST0 and nothing here pops it, so the caller must.
    c.icall_this(site(1), guest_addr::GameObject_DistanceTo, self, v.addr());
  }
  c.ret(0);
}
