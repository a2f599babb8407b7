// Character A's pull along the level's point lists: the segment nearest the active character
// draws character A towards it and pushes it along the list.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a/point_list_pull.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_scene_setters.h"

namespace {

inline constexpr uint32_t kPullVelocity = 6808;  // f32 x 4, character A's own field
inline constexpr uint8_t kPullModelBit = 0x08;   // model record byte +344
inline constexpr uint32_t kPullNoArea = 0xFFFF;  // the area code of a point no package holds
// The largest finite float. The search starts from it, so the first segment inside the limit
// always replaces it, and it stays put when no segment qualifies.
inline constexpr float kPullLargest = 3.4028235e38f;
inline constexpr float kPullSpeedWeight = 0.1f;

// Holds four float values widened to double, so differences, products and sums can be worked out
// before the explicit casts round them back to float.
struct PullVec {
  double v[4];
};

PullVec pull_load(uint32_t addr) {
  GuestVec4 g{addr};
  return {{g.get(0), g.get(1), g.get(2), g.get(3)}};
}

// Normalises in place as the title does: only when the squared length is not below the floor
// and the length exceeds the minimum.
void pull_normalise(GuestContext& c, PullVec& a, bool flat) {
  double c0 = ldf32(guest_data::FloatZero);
  double l2 = c.fprec_mul(a.v[0], a.v[0]);
  // A flat vector leaves y out of the length, yet the scaling below still covers all four
  // components, so the flat caller passes y as 0.
  if (!flat) l2 = c.fprec(l2 + c.fprec_mul(a.v[1], a.v[1]));
  l2 = c.fprec(l2 + c.fprec_mul(a.v[2], a.v[2]));
  // Both tests are written as negated comparisons, so a NaN length also returns here with the
  // vector unchanged instead of being spread by the division.
  if (!(l2 >= c0)) return;
  double len = c.fprec_sqrt(l2);
  if (!(len > double(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double scale = c.fprec(double(ldf32(guest_data::FloatOne)) / len);
  for (double& x : a.v) x = static_cast<float>(c.fprec_mul(x, scale));
}

}  // namespace

// No arguments; AL = whether a segment was found and character A was moved.
GUEST_FUNCTION(0xE02F0, CharacterA_PullAlongPointList) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  uint32_t velocity = self + kPullVelocity;
  uint32_t active_scene = ld32(guest_data::ActiveCharacterSceneObject);
  // With the bit clear the velocity keeps its old value, unlike the not-found path below, which
  // zeroes it. The guest locals are not yet allocated, so this return has none to release.
  if ((ld8(ld32(scene + SceneObject::kLinkB) + CharacterA::kModelFlags344) & kPullModelBit) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  GuestLocal a_local(c, 16, 4);
  GuestLocal q_local(c, 16, 4);
  GuestLocal p0_local(c, 16, 4);
  GuestLocal p1_local(c, 16, 4);
  GuestLocal code(c, 4, 4);
  bool found = false;
  PullVec best_q{}, best_p0{}, best_p1{};
  // Compared with a squared distance, so the reach is its square root: a value of 100 admits
  // points nearer than 10 units.
  float limit = ldf32(guest_data::Float_2FD964);
  // With no active character there is no point to search from: the not-found path.
  if (active_scene != 0) {
    uint32_t a = a_local.addr();
    GuestVec4{a}.copy_from(GuestVec4{active_scene + SceneNode::kPosition});
    // The code is read back through the pointer left in EAX, and only its low 16 bits are used.
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager,
                 code.addr(), a);
    uint32_t area = ld16(c.g_eax);
    uint32_t header = 0;
    // A point no package holds has no section (the code's package byte would be out of range).
    if (area != kPullNoArea) {
      c.icall_this(site(2), guest_addr::AssetManager_GetSectionHeader, guest_data::AssetManager,
                   area);
      header = c.g_eax;
    }
    // The count is signed 16-bit. A missing header, zero or a negative count all skip the loop,
    // and the record offset is then never read.
    int32_t count = header == 0 ? 0 : static_cast<int16_t>(ld16(header + PointListSection::kCount));
    float best = kPullLargest;
    PullVec pa = pull_load(a);
    double c0 = ldf32(guest_data::FloatZero);
    if (count > 0) {
      uint32_t records = guest_self_relative(header + PointListSection::kRecordOffset);
      for (int32_t i = 0; i < count; ++i) {
        uint32_t rec = records + static_cast<uint32_t>(i) * PointListSection::kRecordSize;
        if (ld32(rec + PointListSection::kRecordId) != PointListSection::kPullListId) continue;
        int32_t n = lds32(rec + PointListAsset::kCount);
        // A list of n points has n - 1 segments, so a list with fewer than two points offers
        // nothing to measure.
        if (n - 1 <= 0) continue;
        uint32_t points = guest_self_relative(rec + PointListAsset::kTableOffset);
        for (int32_t j = 0; j <= n - 2; ++j) {
          uint32_t e0 = points + static_cast<uint32_t>(j) * PointEntry::kSize;
          uint32_t e1 = e0 + PointEntry::kSize;
          GuestVec4 p0{p0_local.addr()}, p1{p1_local.addr()};
          p0.set(0, ldf32(e0 + PointEntry::kX));
          p0.set(1, ldf32(e0 + PointEntry::kY));
          p0.set(2, ldf32(e0 + PointEntry::kZ));
          // With w at 0 in both ends, their difference is 0 and the fourth term of the dot product
          // adds nothing, whatever w the searched position holds.
          p0.set(3, 0.0f);
          p1.set(0, ldf32(e1 + PointEntry::kX));
          p1.set(1, ldf32(e1 + PointEntry::kY));
          p1.set(2, ldf32(e1 + PointEntry::kZ));
          p1.set(3, 0.0f);
          double dot = 0;
          for (int k = 0; k < 4; ++k) {
            double d = c.fprec(double(p1.get(k)) - double(p0.get(k)));
            double e = c.fprec_sub(double(p1.get(k)), pa.v[k]);
            double term = c.fprec(d * e);
            dot = k == 0 ? term : c.fprec(dot + term);
          }
          // The dot product of (p1 - p0) and (p1 - a) is positive while the position lies before
          // the segment's end. For points at x = 0, 10, 20 and a position at x = 25, segment 0
          // gives 10 x -15 = -150 and is skipped; the last gives -50 but is still measured, so a
          // position past the end can be caught.
          if (!(dot > c0) && j != n - 2) continue;
          c.icall_cdecl(site(3), guest_addr::VectorRoutineC, q_local.addr(), p0_local.addr(),
                        p1_local.addr(), a);
          PullVec q = pull_load(q_local.addr());
          double d2 = 0;
          for (int k = 0; k < 3; ++k) {
            double d = c.fprec_sub(pa.v[k], q.v[k]);
            double sq = c.fprec(d * d);
            d2 = k == 0 ? sq : c.fprec(d2 + sq);
          }
          float d2f = static_cast<float>(d2);
          // Both comparisons are strict: a point exactly at the limit is refused, and of two
          // equally near segments the earlier one is kept.
          if (d2f < limit && d2f < best) {
            best = d2f;
            best_q = q;
            best_p0 = pull_load(p0_local.addr());
            best_p1 = pull_load(p1_local.addr());
          }
        }
      }
    }
    // Only accepted segments lower best, and each of those was under the limit, so this also tells
    // whether any was accepted.
    found = best < limit;
  }
  if (!found) {
    guest_fill32(velocity, 0, 4);
    c.g_eax = 0;
  } else {
    double c0 = ldf32(guest_data::FloatZero);
    PullVec s = pull_load(scene + SceneNode::kPosition);
    // The search measured from the active character's position, but the pull direction starts at
    // this character's own scene position. Height is dropped, so the pull itself is horizontal.
    PullVec h{{static_cast<float>(c.fprec_sub(best_q.v[0], s.v[0])), 0.0,
               static_cast<float>(c.fprec_sub(best_q.v[2], s.v[2])), c0}};
    pull_normalise(c, h, true);
    double k_pull = ldf32(guest_data::WindClothMeshWindY);
    // This runs from p1 back to p0. The minus sign in the push term below turns it round, so the
    // push goes towards the later point and may have a vertical part.
    PullVec d{{static_cast<float>(c.fprec_sub(best_p0.v[0], best_p1.v[0])),
               static_cast<float>(c.fprec_sub(best_p0.v[1], best_p1.v[1])),
               static_cast<float>(c.fprec_sub(best_p0.v[2], best_p1.v[2])), c0}};
    pull_normalise(c, d, false);
    double k_push = ldf32(guest_data::FloatHundredth);
    double k_smooth = ldf32(guest_data::FloatTenth);
    GuestVec4 v{velocity};
    for (int k = 0; k < 4; ++k) {
      double v1 = static_cast<float>(c.fprec_mul(k_pull, h.v[k]));
      double f = static_cast<float>(c.fprec_mul(k_push, -d.v[k]));
      double t = static_cast<float>(c.fprec(v1 + f));
      double old = v.get(k);
      // Moves the stored velocity a fraction of the way to the target. With a fraction of 0.5, an
      // old value of 0.125 and a target of 0.25, the new value is 0.1875.
      double step = c.fprec(k_smooth * c.fprec(t - old));
      v.set(k, static_cast<float>(c.fprec(old + step)));
    }
    c.icall_this(site(4), guest_addr::Character_SetFloat1840KeepMin1836, self, kPullSpeedWeight,
                 0u);
    c.fpop();  // the setter's float result is discarded
    c.icall_this(site(5), guest_addr::SceneObject_Translate, scene, velocity);
    c.g_eax = 1;
  }
  // The guest locals are released in the reverse of the order they were allocated, on both the
  // found and not-found paths.
  code.release();
  p1_local.release();
  p0_local.release();
  q_local.release();
  a_local.release();
  c.ret(0);
}
