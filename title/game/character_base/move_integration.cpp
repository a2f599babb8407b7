// The character's movement integration: the frame's movement inputs (two local vectors, a world
// accumulator, the momentum and an optional extra) blended with the displacement carried over
// since the previous integration, applied to the scene object's position.
#include "title/game/character_base/character_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

inline constexpr uint32_t kMovePending = 0x8;
inline constexpr uint32_t kMoveHeld = 0xC00;  // bits 10 and 11 together hold the request
inline constexpr uint32_t kNoSmoothing = 0x4000;
inline constexpr uint32_t kSmoothingSlot = 140;
inline constexpr uint8_t kModelMoves = 0x2;
inline constexpr uint32_t kKeepVertical = 0x1;
inline constexpr uint32_t kDropVertical = 0x8;
inline constexpr float kTimerRearm = 5.0f;

double integ_k(uint32_t addr) { return ldf32(addr); }

// The square root of a sum of squares, or the floor constant itself below it (or for NaN).
double integ_root(GuestContext& c, double v) {
  double floor = integ_k(guest_data::FloatZero);
  if (v < floor || std::isnan(v)) return floor;
  return c.fprec_sqrt(v);
}

}  // namespace

// Applies the frame's movement when the movement-pending bit asks for it; `extra` (or 0) is added
// to the commanded displacement.
GUEST_FUNCTION(0x0C6F10, Character_FrameStepC6F10) {
  uint32_t self = c.g_ecx;
  uint32_t extra = c.arg(0);
  uint32_t countdown = ld32(self + CharacterObject::kMoveCountdown);
  // Runs ahead of the request test, so it counts down in idle frames too, and it stops at 0
  // instead of wrapping.
  if (countdown != 0) st32(self + CharacterObject::kMoveCountdown, countdown - 1);
  float v[4];
  {
    // Must come before the reference point is overwritten below, since the offset is measured from
    // the point left by the previous integration.
    GuestLocal off(c, 16, 4);
    c.icall_this(site(1), guest_addr::Character_GetOffsetPosition, self, off.addr());
    double s = ldf32(self + CharacterObject::kMotionScale);
    for (uint32_t i = 0; i < 4; ++i) v[i] = static_cast<float>(c.fprec(s * ldf32(off + 4 * i)));
  }
  uint32_t flags = ld32(self + CharacterObject::kControlFlags);
  // Leaving here keeps the accumulators, momentum and position as they are, so what has gathered
  // in A waits for the next integration. Both held bits are needed: 0xC08 stops here, 0x408 goes
  // on.
  if ((flags & kMovePending) == 0 || (flags & kMoveHeld) == kMoveHeld) {
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  uint32_t pos = scene + CharacterScene::kPosition;
  // Saves the position before this move, so the next offset includes this frame's own step.
  GuestVec4{self + CharacterObject::kReferencePoint}.copy_from(GuestVec4{pos});

  float d[4];
  {
    GuestLocal ra(c, 16, 4);
    GuestLocal re(c, 16, 4);
    c.icall_this(site(2), guest_addr::Character_RotateVecByOrientation, self, ra.addr(),
                 self + CharacterObject::kAccumA);
    c.icall_this(site(3), guest_addr::Character_RotateVecByOrientation, self, re.addr(),
                 self + CharacterObject::kLocalVectorE);
    for (uint32_t i = 0; i < 4; ++i) {
      // B is added unrotated, as it already is in world space; A and E are local and were turned
      // by the scene orientation above.
      double b = ldf32(self + CharacterObject::kAccumB + 4 * i);
      d[i] = static_cast<float>(c.fprec(c.fprec(b + ldf32(ra + 4 * i)) + ldf32(re + 4 * i)));
    }
  }
  double dx = d[0];
  double dy = d[1];
  double dz = d[2];
  // Each fprec rounds to the precision of the control word, so the order of the additions is part
  // of the result and has to stay.
  double d2 = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)) + c.fprec(dy * dy));
  double speed_l = integ_root(c, d2);

  double dt = ldf32(guest_data::BaseOverFrameRate);
  float p[4];
  for (uint32_t i = 0; i < 4; ++i) p[i] = static_cast<float>(c.fprec(static_cast<double>(v[i]) * dt));
  const float ph[4] = {p[0], 0.0f, p[2], p[3]};

  double zero = integ_k(guest_data::FloatZero);
  // With h equal to the commanded length the blend further down returns that length, so this is
  // the unsmoothed case.
  double h = speed_l;
  c.vcall(site(4), self, kSmoothingSlot, 0u);
  if ((c.g_eax & 0xFF) == 0 && ld32(self + CharacterObject::kLink912) == 0 &&
      ld32(self + CharacterObject::kLink908) == 0 &&
      (ld32(self + CharacterObject::kControlFlags) & kNoSmoothing) == 0) {
    uint32_t timer = self + CharacterObject::kStateEntryValue;
    // While the timer runs, smoothing starts from the horizontal length of the carried step. The
    // timer may drop below zero here, which counts as run out.
    if (static_cast<double>(ldf32(timer)) > zero) {
      double px = p[0];
      double pz = p[2];
      h = integ_root(c, c.fprec(c.fprec(px * px) + c.fprec(pz * pz)));
      stf32(timer, static_cast<float>(c.fprec(static_cast<double>(ldf32(timer)) - dt)));
    }
    uint32_t model = ld32(scene + CharacterScene::kModel);
    double still = integ_k(guest_data::FloatTenThousandth);
    if ((ld8(model + CharacterModel::kMotionFlags) & kModelMoves) != 0 &&
        (static_cast<double>(ldf32(model + CharacterModel::kVelocity + Vec4::kX)) > still ||
         static_cast<double>(ldf32(model + CharacterModel::kVelocity + Vec4::kZ)) > still)) {
      // Replaces the countdown just done. A timer that had run out takes effect from the next
      // integration, because h is already chosen.
      stf32(timer, kTimerRearm);
    }
  }

  double one = integ_k(guest_data::FloatOne);
  uint32_t response = self + CharacterObject::kWord1716;
  double r = ldf32(response);
  // Moves a quarter of the way to the target on each integration, whatever the frame time: 0.5
  // towards 1 gives 0.625.
  double eased = c.fprec(r + c.fprec(integ_k(guest_data::FloatQuarter) *
                                     c.fprec(static_cast<double>(ldf32(self + CharacterObject::kWord1720)) - r)));
  stf32(response, static_cast<float>(eased));
  // Equals the response except for the rounding of two divisions, which would be lost if this were
  // shortened.
  double q = c.fprec(one / c.fprec(one / static_cast<double>(ldf32(response))));
  // A q of 0 keeps the carried speed and a q of 1 takes the commanded one: h = 1, length 3 and q =
  // 0.625 give 2.25.
  double speed = c.fprec(h + c.fprec(q * c.fprec(speed_l - h)));

  float mv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (speed > integ_k(guest_data::NormaliseMinLength)) {
    double n[3] = {dx, dy, dz};
    double nw = zero;
    if (!(d2 < zero || std::isnan(d2))) {
      double len = c.fprec_sqrt(d2);
      // A shorter vector keeps its own length, so the move becomes speed times that length rather
      // than speed.
      if (len > integ_k(guest_data::NormaliseMinLength_2F03A0)) {
        double inv = c.fprec(one / len);
        for (double& e : n) e = c.fprec_mul(e, inv);
        nw = c.fprec(zero * inv);
      }
    }
    for (uint32_t i = 0; i < 3; ++i) mv[i] = static_cast<float>(c.fprec(speed * n[i]));
    mv[3] = static_cast<float>(c.fprec(speed * nw));
  }

  float t[4];
  for (uint32_t i = 0; i < 4; ++i) {
    double sum = c.fprec(static_cast<double>(ldf32(self + CharacterObject::kMomentum + 4 * i)) + mv[i]);
    if (extra != 0) sum = c.fprec(sum + ldf32(extra + 4 * i));
    t[i] = static_cast<float>(sum);
  }

  uint32_t model_flags = ld32(ld32(scene + CharacterScene::kModel) + CharacterModel::kWord344);
  // Bit 0 without bit 3 keeps the vertical step: 0x1 keeps it, 0x0 and 0x9 drop it.
  const float* u = ((model_flags & kKeepVertical) != 0 && (model_flags & kDropVertical) == 0) ? p : ph;
  double m = ldf32(self + CharacterObject::kKeepMinFloat);
  double rest = c.fprec(one - m);
  for (uint32_t i = 0; i < 4; ++i) {
    float f = static_cast<float>(c.fprec(c.fprec(m * t[i]) + c.fprec(rest * u[i])));
    stf32(self + CharacterObject::kMoveVector + 4 * i, f);
    // Adds the rounded float, so the stored move vector is the step applied. The w component moves
    // too, so a w in the momentum or extra reaches the position.
    stf32(pos + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + 4 * i)) + f)));
  }
  st8(scene + CharacterScene::kTransformValid, 0);

  uint32_t mom = self + CharacterObject::kMomentum;
  double decay = integ_k(guest_data::Float_30E270);
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(mom + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(mom + 4 * i)) * decay)));
  }
  double mx = ldf32(mom + Vec4::kX);
  double my = ldf32(mom + Vec4::kY);
  double mz = ldf32(mom + Vec4::kZ);
  // The w component is left out of the test but cleared with the rest.
  if (c.fprec(c.fprec(c.fprec(mx * mx) + c.fprec(my * my)) + c.fprec(mz * mz)) < integ_k(guest_data::FloatTenThousandth)) {
    guest_fill32(mom, 0u, 4);
  }
  guest_fill32(self + CharacterObject::kAccumA, 0u, 4);
  // Reads the flags afresh so that bits changed by the calls above survive.
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~kMovePending);
  c.ret(4);
}
