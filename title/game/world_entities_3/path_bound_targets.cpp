// The path-bound subclasses' choice of a target away from the active character (a sweep of
// candidate points projected onto the path, then the path's own steering proposal) and the choice
// of the target's height with the pitch towards it.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace PB = PathBoundObject;
namespace PV = PathBoundVariant;

// These are the bits of the lowest finite float. A squared distance is never negative, so the
// first candidate with a numeric score beats it.
constexpr uint32_t kAwayWorstBits = 0xFF7FFFFFu;
// Steps in radians: 30 degrees around the character, 20 degrees ahead.
constexpr float kAwayStepAround = 0.5235988f;
constexpr float kAwayStepAhead = 0.34906587f;
constexpr uint32_t kAwaySlotNotify = 128;
constexpr uint32_t kAwayRecordSize = 32;
constexpr uint32_t kAwaySecondPoint = 16;

double away_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The squared ground distance between two points.
double away_ground_sq(GuestContext& c, uint32_t a, uint32_t b) {
  // Each step is rounded through fprec as the control word asks. Merging steps can change the last
  // bit of the result.
  double dx = c.fprec(away_f(a + Vec4::kX) - away_f(b + Vec4::kX));
  double dz = c.fprec(away_f(a + Vec4::kZ) - away_f(b + Vec4::kZ));
  return c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
}

// The horizontal length for a pitch: the title's zero stands in below it.
double away_ground_len(GuestContext& c, double s) {
  double zero = away_f(guest_data::FloatZero);
  // A NaN fails the comparison and goes on to the square root.
  return s < zero ? zero : x87_step::fsqrt(c, s);
}

}  // namespace

// (aroundCharacter, skipSweep): the target point as far from the active character as the path
// allows; +1200 the yaw from the object towards it; slot 128 is told.
GUEST_FUNCTION(0x1745F0, PathBound_PickTargetAwayFromCharacter) {
  uint32_t self = c.g_ecx;
  // Only the low byte of each argument counts, so 0x100 reads as false.
  bool around = (c.arg(0) & 0xFFu) != 0;
  bool skip = (c.arg(1) & 0xFFu) != 0;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t ref = ld32(self + PB::kPathRef);
  uint32_t target = self + GameObject::kTargetPoint;
  {
    GuestLocal frame(c, 2 * Vec4::kSize + kAwayRecordSize, 4);
    uint32_t p0 = frame.addr(), q = p0 + Vec4::kSize, record = q + Vec4::kSize;
    GuestVec4{p0}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    double x0 = away_f(p0 + Vec4::kX), z0 = away_f(p0 + Vec4::kZ);
    uint32_t chr = ld32(guest_data::ActiveCharacterSceneObject);
    uint32_t cpos = chr + SceneNode::kPosition;
    if (!skip) {
      float best = std::bit_cast<float>(kAwayWorstBits);
      float start, end, step;
      if (around) {
        double dx = c.fprec(away_f(cpos + Vec4::kX) - x0);
        double dz = c.fprec(away_f(cpos + Vec4::kZ) - z0);
        // Candidates lie at the position minus radius times (sin, cos), so adding pi makes base
        // point at the character. With the object at the origin and the character at (0, 4), base
        // is pi.
        double base = c.fprec_add(x87_step::fpatan(c, dx, dz), away_f(guest_data::FloatPi));
        double r = away_ground_len(c, c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)));
        // Half the sector left out around the character, narrower the farther away it is. With the
        // constant at 1 and r = 4 it is atan2(1, 4) = 0.245.
        double half = x87_step::fpatan(c, ldf64(guest_data::Double_32A058), r);
        start = static_cast<float>(c.fprec_add(base, half));
        // Goes once round from start, less the whole sector: 3.387 + 6.283 - 0.490 = 9.180, which
        // gives 12 candidates.
        end = static_cast<float>(
            c.fprec(static_cast<double>(start) +
                    c.fprec(away_f(guest_data::FloatTwoPi) - c.fprec_mul(2.0, half))));
        step = kAwayStepAround;
      } else {
        double yaw = away_f(scene + SceneNode::kRotation + Vec4::kY);
        // With yaw 1 and a spread of 0.5 the angles are 0.5, 0.849 and 1.198; the next, 1.547, is
        // past the end.
        start = static_cast<float>(c.fprec(yaw - away_f(guest_data::Float_32A054)));
        end = static_cast<float>(c.fprec(yaw + away_f(guest_data::Float_32A054)));
        step = kAwayStepAhead;
      }
      double radius = away_f(guest_data::FloatThree);
      // The angle is rounded to float after each step, so computing it from an index could change
      // its last bits or the number of candidates.
      for (float theta = start; theta < end; theta = static_cast<float>(c.fprec(static_cast<double>(theta) + step))) {
        GuestVec4{q}.copy_from(GuestVec4{p0});
        stf32(q + Vec4::kX,
              static_cast<float>(c.fprec(x0 - c.fprec_mul(radius, x87_step::fsin(c, theta)))));
        stf32(q + Vec4::kZ,
              static_cast<float>(c.fprec(z0 - c.fprec_mul(radius, x87_step::fcos(c, theta)))));
        // The candidate is projected in place before it is scored, so the distance is that of a
        // point on the path.
        c.icall_this(site(1), guest_addr::PathAsset_ProjectPosition, ref, q, q, ldf32(self + PB::kProjectParam));
        // Without a character the candidates all score the same, and the strict comparison below
        // keeps the first.
        double score = chr != 0 ? away_ground_sq(c, q, cpos) : away_f(guest_data::LargeDistanceSentinel);
        if (score > static_cast<double>(best)) {
          best = static_cast<float>(score);
          GuestVec4{target}.copy_from(GuestVec4{q});
        }
      }
    }
    if (ld8(ref + AssetRefB::kCircleListId) != 0) {
      c.icall_this(site(2), guest_addr::PathAsset_SteerQuery, ref, scene, target, record, 0u);
      if (c.al() != 0) {
        // The second proposed point is the default. The first wins only if a character exists and
        // is strictly farther from it: for a character at (20, 20), (1, 3) scores 650 against 52
        // for (14, 16).
        uint32_t chosen = record + kAwaySecondPoint;
        if (chr != 0 && away_ground_sq(c, cpos, record) > away_ground_sq(c, cpos, record + kAwaySecondPoint))
          chosen = record;
        GuestVec4{target}.copy_from(GuestVec4{chosen});
      }
    }
    // This also runs when the sweep is skipped, on the target already held. A target straight
    // towards -z gives yaw 0.
    double yaw = x87_step::fpatan(c, c.fprec(x0 - away_f(target + Vec4::kX)), c.fprec(z0 - away_f(target + Vec4::kZ)));
    stf32(self + PB::kStartYaw, static_cast<float>(yaw));
  }
  // Called after target and yaw are stored, so the override can read both.
  c.vcall(site(3), self, kAwaySlotNotify);
  c.ret(8);
}

// The target at its own height or R above or below, whichever is farthest from the character
// after the path's height window; +1256 the pitch towards it.
GUEST_FUNCTION(0x175030, PathBoundVariant_ChooseTargetHeight) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t target = self + GameObject::kTargetPoint;
  uint32_t ref = ld32(self + PB::kPathRef);
  {
    GuestLocal frame(c, 3 * Vec4::kSize, 4);
    uint32_t v[3] = {frame.addr(), frame.addr() + Vec4::kSize, frame.addr() + 2 * Vec4::kSize};
    double r = away_f(guest_data::FloatThree);
    double ty = away_f(target + Vec4::kY);
    for (uint32_t i = 0; i < 3; ++i) GuestVec4{v[i]}.copy_from(GuestVec4{target});
    stf32(v[1] + Vec4::kY, static_cast<float>(c.fprec(ty + r)));
    stf32(v[2] + Vec4::kY, static_cast<float>(c.fprec(ty - r)));
    // Heights are clamped before the distances are taken, so a candidate outside the window is
    // judged where it would end up.
    for (uint32_t i = 0; i < 3; ++i)
      c.icall_this(site(1), guest_addr::AssetRefB_ClampHeight, ref, v[i], v[i], ldf32(self + PB::kProjectParam));
    double d[3];
    for (uint32_t i = 0; i < 3; ++i) {
      c.icall_cdecl(site(2), guest_addr::DistanceSquaredFromActiveCharacter, v[i], 0.0f);
      // Popping each result at once keeps the x87 stack level across the three calls.
      d[i] = c.fpop();
    }
    uint32_t chosen = v[0];
    // Equal distances keep the target's own height, and a tie between above and below goes to
    // below: {1, 2, 2} picks v[2]. The negated comparison matters for NaN: {1, NaN, 2} also picks
    // v[2], which d[2] >= d[1] would not.
    if (d[1] > d[2] && d[1] > d[0])
      chosen = v[1];
    else if (d[2] > d[0] && !(d[1] > d[2]))
      chosen = v[2];
    GuestVec4{target}.copy_from(GuestVec4{chosen});
  }
  uint32_t pos = scene + SceneNode::kPosition;
  double dx = c.fprec(away_f(pos + Vec4::kX) - away_f(target + Vec4::kX));
  double dy = c.fprec(away_f(pos + Vec4::kY) - away_f(target + Vec4::kY));
  double dz = c.fprec(away_f(pos + Vec4::kZ) - away_f(target + Vec4::kZ));
  double h = away_ground_len(c, c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)));
  // The sign makes a higher target give a positive pitch: from height 1 to 8 over a ground
  // distance of 4 it is -atan2(-7, 4) = 1.05.
  stf32(self + PV::kRotationTarget, static_cast<float>(-x87_step::fpatan(c, dy, h)));
  c.ret(0);
}
