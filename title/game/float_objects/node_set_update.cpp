// One frame of the linked node set: the loop sound while it runs, the end of a fade-out, and while
// shown the update of its path, random pulses, item colours and fade level.
#include <cmath>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

constexpr uint32_t kPulseKinds = 3;
constexpr uint32_t kPulseLevels = 10;
constexpr float kLongSet = 20.0f;

double update_ld(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// One frame: P0..P1 measured, the five path points and the sixteen frames rebuilt, pulses drawn and
// decayed, the items coloured and the level moved towards its target; then the phases advance.
GUEST_FUNCTION(0x0E8B50, LinkedNodeSet_Update) {
  uint32_t x = c.g_ecx;
  double zero = update_ld(guest_data::FloatZero);
  double one = update_ld(guest_data::FloatOne);
  double dt = update_ld(guest_data::BaseOverFrameRate);
  // Distance and direction.
  double d[4];
  for (uint32_t i = 0; i < 4; ++i)
    d[i] = static_cast<float>(c.fprec(update_ld(x + LinkedNodeSet::kEnd + 4 * i) - update_ld(x + LinkedNodeSet::kStart + 4 * i)));
  double l2 = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
  float len = static_cast<float>(l2 >= zero ? x87_step::fsqrt(c, l2) : zero);
  stf32(x + LinkedNodeSet::kDistance, len);
  double vn[4] = {update_ld(x + LinkedNodeSet::kDirection + Vec4::kX), update_ld(x + LinkedNodeSet::kDirection + Vec4::kY),
                  update_ld(x + LinkedNodeSet::kDirection + Vec4::kZ), 0.0};
  double m2 = c.fprec(c.fprec(c.fprec(vn[0] * vn[0]) + c.fprec(vn[1] * vn[1])) + c.fprec(vn[2] * vn[2]));
  if (m2 >= zero) {
    double m = x87_step::fsqrt(c, m2);
    if (m > update_ld(guest_data::NormaliseMinLength_2F03A0)) {
      double f = c.fprec_div(one, m);
      for (double& e : vn) e = static_cast<float>(c.fprec_mul(e, f));
    }
  }
  // The path points.
  double cb = update_ld(guest_data::FloatQuarter);
  double ce = update_ld(guest_data::FloatHundredth);
  // h and the differences inside the points' formulas stay on the x87 stack; A and B are
  // vectors of floats.
  double h = c.fprec(static_cast<double>(len) * cb);
  uint32_t q = x + LinkedNodeSet::kPathPoints;
  for (uint32_t i = 0; i < 4; ++i) {
    double p0 = update_ld(x + LinkedNodeSet::kStart + 4 * i);
    double p1 = update_ld(x + LinkedNodeSet::kEnd + 4 * i);
    double a = static_cast<float>(c.fprec(h * vn[i]));
    double b = static_cast<float>(c.fprec(p0 + a));
    stf32(q + 4 * i, static_cast<float>(p0));
    stf32(q + Vec4::kSize + 4 * i, static_cast<float>(c.fprec(b + c.fprec(cb * c.fprec(p1 - b)))));
    stf32(q + 2 * Vec4::kSize + 4 * i, static_cast<float>(p1));
    stf32(q + 3 * Vec4::kSize + 4 * i, static_cast<float>(c.fprec(p1 + c.fprec(ce * d[i]))));
    stf32(q + 4 * Vec4::kSize + 4 * i, static_cast<float>(c.fprec(p1 + d[i])));
  }
  c.icall_this(site(1), guest_addr::LinkedNodeSet_BuildPathFrames, x, q, LinkedNodeSet::kPointCount, 0.0f);
  // The length factor of the pulses.
  double n = c.fprec(static_cast<double>(len) - one);
  if (!(n <= update_ld(guest_data::FloatTwenty))) n = kLongSet;
  double t = c.fprec(n * update_ld(guest_data::Float_2F61A0));
  if (t > one) {
    t = one;
  } else if (t < zero) {
    t = zero;
  }
  double w = static_cast<float>(c.fprec(update_ld(x + LinkedNodeSet::kLevel) * t));
  // A new pulse when the countdown has run out and the drawn slot is weak enough.
  double countdown = update_ld(x + LinkedNodeSet::kPulseCountdown);
  if (countdown > zero) {
    stf32(x + LinkedNodeSet::kPulseCountdown, static_cast<float>(c.fprec(countdown - dt)));
  } else {
    c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
    uint32_t k = c.g_eax % kPulseKinds;
    if (update_ld(x + LinkedNodeSet::kPulseStrengths + 4 * k) < ce) {
      double ra = float_objects_random(c, site(3));
      stf32(x + LinkedNodeSet::kPulseAngles + 4 * k,
            static_cast<float>(c.fprec_mul(update_ld(guest_data::FloatTwoPi), ra)));
      c.icall_this(site(4), guest_addr::Random_Int, guest_data::GameRandomSeed);
      int32_t r = static_cast<int32_t>(c.g_eax % kPulseLevels);
      stf32(x + LinkedNodeSet::kPulseStrengths + 4 * k,
            static_cast<float>(c.fprec(
                one + c.fprec_mul(update_ld(guest_data::Float_2F0AA4), static_cast<double>(r)))));
      double rc = float_objects_random(c, site(5));
      stf32(x + LinkedNodeSet::kPulseCountdown,
            static_cast<float>(c.fprec(c.fprec_add(one, rc) * update_ld(guest_data::FloatFive))));
    }
  }
  double decay = c.fprec(update_ld(guest_data::Float_2F0AA4) * dt);
  for (uint32_t k = 0; k < kPulseKinds; ++k) {
    uint32_t a = x + LinkedNodeSet::kPulseStrengths + 4 * k;
    double v = c.fprec(update_ld(a) - decay);
    stf32(a, v > zero ? static_cast<float>(v) : 0.0f);
  }
  // The items' colours.
  const uint32_t slots[4] = {LinkedNodeSet::kItem3, LinkedNodeSet::kItem0, LinkedNodeSet::kItem1, LinkedNodeSet::kItem2};
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t item = ld32(x + slots[i]);
    if (item == 0) continue;
    st16(item + FloatObjectItem::kItemFlags, static_cast<uint16_t>(ld16(item + FloatObjectItem::kItemFlags) | FloatObjectItem::kColoured));
    double alpha = i == 0 ? update_ld(x + LinkedNodeSet::kLevel)
                          : c.fprec(update_ld(x + LinkedNodeSet::kPulseStrengths + 4 * (i - 1)) * w);
    if (one <= alpha) alpha = 1.0;
    float_objects_put4(item + FloatObjectItem::kColour, 1.0f, 1.0f, 1.0f, static_cast<float>(alpha));
    st8(item + SceneObjectApi::kWorldValid, 0);
  }
  // The level.
  double level = update_ld(x + LinkedNodeSet::kLevel);
  double target = update_ld(x + LinkedNodeSet::kTargetLevel);
  if (target < level) {
    double gap = c.fprec(level - target);
    double fall = c.fprec(update_ld(guest_data::Float_2FABC0) * dt);
    stf32(x + LinkedNodeSet::kLevel, static_cast<float>(c.fprec(level - (gap < fall ? gap : fall))));
  } else {
    c.icall_cdecl(site(6), guest_addr::MoveFloatTowards, x + LinkedNodeSet::kLevel, ld32(x + LinkedNodeSet::kTargetLevel),
                  static_cast<float>(c.fprec(update_ld(guest_data::Float_2F0AA4) * dt)));
    c.fpop();  // the new value is not used
  }
  c.icall_this(site(7), guest_addr::LinkedNodeSet_AdvancePhases, x);
  c.ret(0);
}

// One frame of bookkeeping: a set that is not kept running fades out; a running one keeps its loop
// sound playing; a finished fade hides the set; a shown set is updated.
GUEST_FUNCTION(0x0E9BA0, LinkedNodeSet_Step) {
  uint32_t x = c.g_ecx;
  uint32_t flags = ld32(x + LinkedNodeSet::kFlags);
  if ((flags & LinkedNodeSet::kRunning) == 0) {
    c.icall_this(site(1), guest_addr::LinkedNodeSet_Stop, x);
  } else if ((flags & LinkedNodeSet::kSilent) == 0 && ld32(x + LinkedNodeSet::kOwner) != 0) {
    c.icall_this(site(2), guest_addr::SoundList_IsAnyActive, x + LinkedNodeSet::kSounds);
    if (c.al() == 0) {
      c.icall_this(site(3), guest_addr::Sound_StartOnListAtObject, x + LinkedNodeSet::kSounds, LinkedNodeSet::kLoopSound,
                   ld32(ld32(x + LinkedNodeSet::kOwner) + RegisteredObject::kSceneObject));
    }
  }
  if ((ld32(x + LinkedNodeSet::kFlags) & LinkedNodeSet::kFading) != 0) {
    double gap = std::fabs(c.fprec(update_ld(x + LinkedNodeSet::kLevel) - update_ld(x + LinkedNodeSet::kTargetLevel)));
    if (gap < update_ld(guest_data::FloatHundredth)) {
      st32(x + LinkedNodeSet::kFlags, ld32(x + LinkedNodeSet::kFlags) & ~LinkedNodeSet::kFading);
      c.icall_this(site(4), guest_addr::LinkedNodeSet_SetShown, x, 0u);
    }
  }
  if ((ld32(x + LinkedNodeSet::kFlags) & LinkedNodeSet::kShown) != 0) {
    c.g_ecx = x;
    LinkedNodeSet_Update();  // continues there (a tail jump)
    return;
  }
  c.ret(0);
}
