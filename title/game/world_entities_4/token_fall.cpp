// The fall step of a thrown piece and the segment cast it probes the level with.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/world_entities_4/token.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// Added to the goal's height for the probe cast alone; Piece_FallStep takes the same lift off
// again right after it.
inline constexpr float kFallProbeLift = 0.55f;
inline constexpr float kFallProbeLiftHundred = 0.8f;
inline constexpr float kFallGroundLift = 0.05f;
inline constexpr uint32_t kFallSlideHit = 0x04;  // bit of the caller's result word

// The id is read through the main item, so the piece must hold one before this is called.
uint32_t fall_item_kind(uint32_t piece) { return ld32(ld32(piece + Piece::kMainItem) + PieceKind::kItemTypeId); }

// x *= k for a float field.
void fall_scale_field(GuestContext& c, uint32_t field, double k) {
  stf32(field, static_cast<float>(c.fprec_mul(ldf32(field), k)));
}

// Casts pos -> pos + (dx, dy, dz, dw) through Segment_CastForDistance; true on a hit.
bool fall_cast(GuestContext& c, uint32_t ret, uint32_t pos, float dx, float dy, float dz, float dw, uint32_t out) {
  c.icall_std(ret, guest_addr::Segment_CastForDistance, ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kY),
              ldf32(pos + Vec4::kZ), ldf32(pos + Vec4::kW), dx, dy, dz, dw, out);
  return c.al() != 0;
}

}  // namespace

// Casts start -> start + delta; on a hit stores the distance to it. Pops its nine words.
GUEST_FUNCTION(0x1780E0, Segment_CastForDistance) {
  // arg_addr gives the address of the argument words themselves, so both vectors are used where
  // they lie: words 0 to 3 are the start, 4 to 7 the delta, and word 8 is the address for the
  // distance.
  uint32_t start = c.arg_addr(0);
  uint32_t delta = c.arg_addr(4);
  uint32_t out = c.arg(8);
  uint32_t hit = 0;
  {
    GuestLocal rec(c, PieceSegmentCast::kSize, 4);
    st32(rec + PieceSegmentCast::kWord156, 0);
    c.icall_this(site(1), guest_addr::Segment_Set, rec.addr(), start, delta, 0u, 0u, 0u, 0u);
    c.icall_this(site(2), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, rec.addr(), 0u);
    // On a miss out keeps its old content, so a caller that reads it regardless must set it
    // beforehand.
    if (ld8(rec + PieceSegmentCast::kHit) != 0) {
      double dx = ldf32(delta + Vec4::kX), dy = ldf32(delta + Vec4::kY), dz = ldf32(delta + Vec4::kZ);
      // Every product and sum goes through c.fprec in this order, z and y before x; adding in
      // another order can change the last bit of the result.
      double len2 = c.fprec(c.fprec(c.fprec(dz * dz) + c.fprec(dy * dy)) + c.fprec(dx * dx));
      double zero = ldf32(guest_data::FloatZero);
      double len = len2 < zero ? zero : x87_step::fsqrt(c, len2);
      // The hit comes back as a fraction of the delta, and the length turns it into a distance: a
      // delta of (3, 0, 4) has length 5, so a fraction of 0.5 stores 2.5.
      stf32(out, static_cast<float>(c.fprec_mul(ldf32(rec + PieceSegmentCast::kFraction), len)));
      hit = 1;
    }
  }
  c.g_eax = hit;
  c.ret(36);
}

// One step in the air on the caller's position; true when the piece has come down to its goal
// height.
GUEST_FUNCTION(0x1781C0, Piece_FallStep) {
  uint32_t self = c.g_ecx;
  uint32_t pos = c.arg(0);
  uint32_t flags = c.arg(1);
  // The height moves by the velocity left from the step before; gravity is taken off afterwards
  // and so shows in the height one step later.
  stf32(pos + Vec4::kY, static_cast<float>(c.fprec_add(
                            ldf32(pos + Vec4::kY), c.fprec_mul(ldf32(self + Piece::kVelocityY),
                                                               ldf32(guest_data::Float_2FCE58)))));
  float vy = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + Piece::kVelocityY)) - ldf32(self + Piece::kGravity)));
  stf32(self + Piece::kVelocityY, vy);
  // kFallLimit holds the greatest falling speed as a positive number. With a limit of 2, a
  // velocity of -1.9 and gravity of 0.3, the -2.2 is raised to -2.
  float floor_v = -ldf32(self + Piece::kFallLimit);
  if (vy < floor_v) {
    vy = floor_v;
    stf32(self + Piece::kVelocityY, vy);
  }
  const uint32_t goal = self + Piece::kGoal;
  // Only a falling piece is tested against the goal, so one thrown from below it can rise past
  // without ending its flight.
  if (vy < ldf32(guest_data::FloatZero)) {
    if (ldf32(pos + Vec4::kY) <= ldf32(goal + Vec4::kY)) {
      // The position is not set to the goal's height, which may already lie above it, and x and z
      // stay unmoved in this last step.
      c.g_eax = 1;
      c.ret(8);
      return;
    }
    st8(self + Piece::kFlagsB, ld8(self + Piece::kFlagsB) | Piece::kAboveGoal);
    // The probe runs once for each time the bit is set, on a falling step, because the bit is
    // cleared below whether or not the cast hits.
    if ((ld8(self + Piece::kFlagsA) & Piece::kProbeGoal) != 0) {
      float lift = fall_item_kind(self) == PieceKind::kHundred ? kFallProbeLiftHundred : kFallProbeLift;
      // The goal is raised in place so that the loop below picks up the lift; the subtraction
      // after the cast must use the same lift, or the landing height would drift.
      stf32(goal + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(goal + Vec4::kY), lift)));
      float d[4];
      for (uint32_t i = 0; i < 4; ++i)
        d[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(goal + 4 * i)) - ldf32(pos + 4 * i)));
      {
        GuestLocal scratch(c, 4, 4);
        // Only the answer counts; the distance goes to a scratch word. A hit means something
        // stands between the piece and its goal, and the piece starts to slide.
        if (fall_cast(c, site(1), pos, d[0], d[1], d[2], d[3], scratch.addr())) {
          st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) | Piece::kSliding);
          // While sliding, x and z velocity are kept divided by the speed and multiplied by it at
          // each move. With a speed of 4, a velocity of 2 becomes 0.5.
          double r = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / ldf32(self + Piece::kSpeed));
          fall_scale_field(c, self + Piece::kVelocityX, r);
          fall_scale_field(c, self + Piece::kVelocityZ, r);
        }
      }
      st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) & ~Piece::kProbeGoal);
      stf32(goal + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(goal + Vec4::kY)) - lift)));
    }
  }
  c.g_eax = 0;
  if ((ld8(self + Piece::kFlagsA) & Piece::kSliding) == 0) {
    stf32(pos + Vec4::kX,
          static_cast<float>(c.fprec_add(ldf32(pos + Vec4::kX), ldf32(self + Piece::kVelocityX))));
    stf32(pos + Vec4::kZ,
          static_cast<float>(c.fprec_add(ldf32(pos + Vec4::kZ), ldf32(self + Piece::kVelocityZ))));
    c.ret(8);
    return;
  }
  // The cast below reaches as far as the speed before its growth, while the move after a miss
  // reads the grown speed from the field.
  float old = ldf32(self + Piece::kSpeed);
  double growth = fall_item_kind(self) == PieceKind::kFirst ? ldf32(guest_data::FloatThreeTenths) : ldf32(guest_data::FloatHalf);
  stf32(self + Piece::kSpeed, static_cast<float>(c.fprec_add(old, growth)));
  bool hit;
  float dist;
  {
    GuestLocal out(c, 4, 4);
    // Segment_CastForDistance writes only on a hit, and the word is read back either way, so it
    // needs a defined value.
    stf32(out.addr(), 0.0f);
    float dx = static_cast<float>(c.fprec_mul(old, ldf32(self + Piece::kVelocityX)));
    float dz = static_cast<float>(c.fprec_mul(old, ldf32(self + Piece::kVelocityZ)));
    hit = fall_cast(c, site(2), pos, dx, 0.0f, dz, 0.0f, out.addr());
    dist = ldf32(out.addr());
  }
  if (!hit) {
    double f = ldf32(self + Piece::kSpeed);
    stf32(pos + Vec4::kX,
          static_cast<float>(
              c.fprec_add(ldf32(pos + Vec4::kX), c.fprec_mul(ldf32(self + Piece::kVelocityX), f))));
    stf32(pos + Vec4::kZ,
          static_cast<float>(
              c.fprec_add(ldf32(pos + Vec4::kZ), c.fprec_mul(ldf32(self + Piece::kVelocityZ), f))));
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  // The distance scales the divided velocity, not the speed: (0.6, 0.8) and a distance of 2 move
  // the piece by (1.2, 1.6), which is 2 units long.
  stf32(pos + Vec4::kX,
        static_cast<float>(c.fprec_add(ldf32(pos + Vec4::kX),
                                       c.fprec_mul(ldf32(self + Piece::kVelocityX), dist))));
  stf32(pos + Vec4::kZ,
        static_cast<float>(c.fprec_add(ldf32(pos + Vec4::kZ),
                                       c.fprec_mul(ldf32(self + Piece::kVelocityZ), dist))));
  double damp = ldf32(guest_data::FloatMinusOne);
  fall_scale_field(c, self + Piece::kVelocityX, damp);
  fall_scale_field(c, self + Piece::kVelocityZ, damp);
  // The point as far beyond the position as the goal lies before it; its fourth component is the
  // goal's own, so the realigned goal keeps its w.
  double px = ldf32(pos + Vec4::kX), pz = ldf32(pos + Vec4::kZ);
  // Twice the position less the goal: with the piece at x = 10 and the goal at 13, the new point
  // is at 7, on the side the reversed velocity now leads to.
  float mx = static_cast<float>(c.fprec(c.fprec_add(px, px) - ldf32(goal + Vec4::kX)));
  float mz = static_cast<float>(c.fprec(c.fprec_add(pz, pz) - ldf32(goal + Vec4::kZ)));
  c.icall_cdecl(site(3), guest_addr::FindGroundBelowPoint, mx, ldf32(pos + Vec4::kY), mz, ldf32(goal + Vec4::kW), goal,
                kFallGroundLift);
  // The bit is added to the caller's word, so bits set earlier survive; no other path through the
  // step touches that word.
  st32(flags, ld32(flags) | kFallSlideHit);
  st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) & ~Piece::kSliding);
  // Plain flight adds the velocity without the speed, so the grown speed must be multiplied back
  // in once sliding ends. A reversed 0.5 at speed 4.5 becomes -2.25.
  double f = ldf32(self + Piece::kSpeed);
  fall_scale_field(c, self + Piece::kVelocityX, f);
  fall_scale_field(c, self + Piece::kVelocityZ, f);
  c.g_eax = 0;
  c.ret(8);
}
