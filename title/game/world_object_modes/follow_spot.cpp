// One frame of the companion's flight beside the active character: to a spot near it, limited
// to the clear line, aiming at an anchor just ahead of the character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// Keeps the low three bits, so the spot selector passed on lies between 0 and 7.
constexpr uint32_t kFsSpotMask = 7;
constexpr uint32_t kFsKindTall = 2;
constexpr uint32_t kFsKindFour = 4;
constexpr float kFsHeightTall = 3.0f;
constexpr float kFsHeightFour = 1.5f;
constexpr float kFsHeight = 0.5f;
constexpr float kFsMargin = 0.5f;
constexpr uint32_t kFsClampFlag = 0;
// Stored as the reach when the clear-line call returns 0. It is large enough that the distance to
// the spot then normally decides.
constexpr float kFsFreeLine = 10000.0f;
constexpr float kFsLeastSpeed = 0.25f;

float fs_f32(double v) { return static_cast<float>(v); }

// Squared length of three components, with each product and sum rounded as the x87 control word
// says. The order of the additions affects the last bits, so it must not be changed.
double fs_sum3(GuestContext& c, const double v[3]) {
  double s = c.fprec_mul(v[0], v[0]);
  s = c.fprec_add(s, c.fprec_mul(v[1], v[1]));
  return c.fprec_add(s, c.fprec_mul(v[2], v[2]));
}

}  // namespace

// thiscall -> ST0 = K0, always.
GUEST_FUNCTION(0x0A3390, ThirteenModeObject_FollowSpotNearCharacter) {
  uint32_t self = c.g_ecx;
  GuestLocal spot(c, 16, 4);
  GuestLocal anchor(c, 16, 4);
  GuestLocal target(c, 16, 4);
  c.icall_this(site(1), guest_addr::ComputeSpotAroundActiveCharacter, self, spot.addr(),
               ld32(self + ThirteenModeObject::kSpotBits) & kFsSpotMask);
  double k0 = ldf32(guest_data::FloatZero);
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  GuestVec4 p{cs + CharacterScene::kPosition};
  // fsincos leaves the cosine on top of the stack and the sine beneath it, so the cosine has to be
  // popped first.
  c.fpush(ldf32(cs + CharacterScene::kYaw));
  x87_op_fsincos(c);
  double cos_t = c.fpop();
  double sin_t = c.fpop();
  // Turns a fixed offset by the character's yaw. With K0 at 0 the terms reduce to a = -FloatTen *
  // sin and b = Float_30C754 * cos.
  double a = c.fprec(c.fprec_mul(k0, cos_t) -
                     c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatTen)), sin_t));
  double b = c.fprec(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_30C754)), cos_t) -
                     c.fprec_mul(k0, sin_t));
  GuestVec4 q{anchor.addr()};
  q.set(0, fs_f32(c.fprec(static_cast<double>(p.get(0)) + a)));
  q.set(1, fs_f32(c.fprec(static_cast<double>(p.get(1)) + ldf32(guest_data::FloatOne))));
  q.set(2, fs_f32(c.fprec(static_cast<double>(p.get(2)) + b)));
  // The fourth component is copied as raw bits, without passing through a float conversion.
  st32(q.at(3), ld32(p.at(3)));
  GuestVec4 s{spot.addr()};
  // D is needed after the object lookup: stored. The direction n and the offset E are not.
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = fs_f32(c.fprec(static_cast<double>(s.get(i)) - q.get(i)));
  double sq = fs_sum3(c, d);
  // Written as a negated comparison so that a NaN also ends up with length K0 instead of reaching
  // the square root.
  double len = !(sq >= k0) ? k0 : c.fprec_sqrt(sq);
  c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               SummonedObject::kKey, SummonedObject::kAnyKey42, 0u, 0u);
  uint32_t summoned = c.g_eax;
  uint32_t kind = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind);
  float h = kind == kFsKindTall ? kFsHeightTall : kind == kFsKindFour ? kFsHeightFour : kFsHeight;
  GuestVec4 t{target.addr()};
  // Without the summoned object the clear line is tested on each call. With it the work alternates
  // by frame count: even frames test the line and store the reach, odd frames reuse that reach
  // along the current direction.
  if (summoned == 0) {
    c.icall_cdecl(site(3), guest_addr::ClampToClearLineFromActiveCharacter, s.get(0), s.get(1), s.get(2),
                  s.get(3), target.addr(), kFsMargin, h, kFsClampFlag);
  } else if ((ld32(guest_data::SteppedFrameCount) & 1u) != 0) {
    float reach = ldf32(self + ThirteenModeObject::kReach);
    // The step from the anchor is the shorter of the stored reach and the distance to the spot.
    // With a reach of 4 and a spot 10 away, the target lies 4 along the line; with a reach of
    // 10000 it is the spot itself.
    double m = static_cast<double>(reach) <= len ? reach : len;
    double n[4] = {d[0], d[1], d[2], k0};
    if (!(sq < k0)) {
      double l = c.fprec_sqrt(sq);
      // Below the minimum length the difference is used unscaled, which avoids dividing by a
      // length near zero.
      if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
        double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / l);
        for (int i = 0; i < 3; ++i) n[i] = c.fprec_mul(d[i], k);
        n[3] = c.fprec_mul(k0, k);
      }
    }
    for (uint32_t i = 0; i < 4; ++i) t.set(i, fs_f32(c.fprec(static_cast<double>(q.get(i)) + c.fprec_mul(m, n[i]))));
  } else {
    c.icall_cdecl(site(4), guest_addr::ClampToClearLineFromActiveCharacter, s.get(0), s.get(1), s.get(2),
                  s.get(3), target.addr(), kFsMargin, h, kFsClampFlag);
    // A nonzero AL makes the distance from the anchor to the returned target the new reach. It is
    // measured from the anchor because the odd frames also start there.
    if (c.al() != 0) {
      double e[3];
      for (uint32_t i = 0; i < 3; ++i) e[i] = c.fprec_sub(t.get(i), q.get(i));
      double se = fs_sum3(c, e);
      stf32(self + ThirteenModeObject::kReach, fs_f32(se < k0 ? k0 : c.fprec_sqrt(se)));
    } else {
      stf32(self + ThirteenModeObject::kReach, kFsFreeLine);
    }
  }
  c.icall_this(site(5), guest_addr::Character_DistanceToPoint2164, ld32(guest_data::ActiveCharacter));
  // The speed is compared as the x87 holds it and stored as a float argument.
  double r = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_3090D0)), c.fpop());
  // A product at or below FloatQuarter gives the least speed, so the companion keeps moving when
  // it is close to its point.
  float speed = ldf32(guest_data::FloatQuarter) >= r ? kFsLeastSpeed : fs_f32(r);
  c.icall_this(site(6), guest_addr::ThirteenModeObject_MoveAroundCharacter, self, target.addr(),
               anchor.addr(), speed);
  // Discards the value that the move call leaves on the x87 stack; otherwise it would remain
  // beneath the K0 returned below.
  c.fpop();
  // The locals are released in the reverse order of their creation, last one first.
  target.release();
  anchor.release();
  spot.release();
  c.fpush(k0);
  c.ret(0);
}
