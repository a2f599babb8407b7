// Two steps of character F's launch combo: the probe for a surface overhead that carries the
// overhead flag (an upward ray from beside the character, with a forward ray that must stay
// clear), and the steering with the squared stick magnitude at a rate taken from the speed.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/engine_core.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace Q = CharacterFProbeQuery;

// Offset in the character's own space, turned by the scene orientation before it is added to the
// position.
constexpr float kOverheadFixedZ = -0.3f;
// Length of the upward ray, given as a displacement from its start and not as an end height.
constexpr float kOverheadRise = 2.75f;
constexpr uint32_t kOverheadRotateMode = 4;
constexpr uint8_t kSteerInputBlocked = 0x90;
constexpr float kSteerRateA = 0.15f;

// The record is the callee's this pointer; the other six words go on the stack. vector is the
// displacement from start.
void overhead_set(GuestContext& c, uint32_t ret, uint32_t record, uint32_t start, uint32_t vector) {
  c.icall_this(ret, guest_addr::Segment_Set, record, start, vector, 0u, 0u, 0u, 0u);
}

// Casts two rays from one base point: upwards to find a flagged surface within a height band, then
// forwards to check for room. It stops at the first condition that fails, so the forward ray is
// cast only after the flag test passes.
bool overhead_probe(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t fixed) {
  uint32_t scene = ld32(self + F::kSceneObject);
  double one = ldf32(guest_data::FloatOne);
  double scale = ldf32(guest_data::Float_30EAB0);
  // These blocks live in guest memory because the callees receive their addresses. up holds the
  // upward displacement first and the forward one later.
  GuestLocal fwd(c, Vec4::kSize, 4);
  GuestLocal r(c, Vec4::kSize, 4);
  GuestLocal base(c, Vec4::kSize, 4);
  GuestLocal up(c, Vec4::kSize, 4);
  GuestLocal record(c, Q::kSize, 4);
  c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, fwd.addr());
  float o[4] = {0.0f, 0.0f, kOverheadFixedZ, 0.0f};
  // Without the fixed offset, twice the character's stored offset is used, all four components
  // included: (1, 2, 3, 4) becomes (2, 4, 6, 8).
  if (fixed == 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      double v = ldf32(self + F::kProbeOffset + 4 * i);
      o[i] = static_cast<float>(c.fprec(v + v));
    }
  }
  uint32_t rot = scene + S::kOrientation;
  c.icall_cdecl(site(2), guest_addr::RotateVector, r.addr(), o[0], o[1], o[2], o[3], ld32(rot + Vec4::kX),
                ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ), ld32(rot + Vec4::kW), kOverheadRotateMode);
  uint32_t p = scene + S::kPosition;
  // The height gets the extra amount before the rotated offset is added. Each sum is rounded by
  // fprec, so swapping the additions could change the stored bits.
  for (uint32_t i = 0; i < 4; ++i) {
    double v = ldf32(p + 4 * i);
    if (i == 1) v = c.fprec(v + one);
    stf32(base + 4 * i, static_cast<float>(c.fprec(v + ldf32(r + 4 * i))));
  }
  GuestVec4 u{up.addr()};
  u.set(0, 0.0f);
  u.set(1, kOverheadRise);
  u.set(2, 0.0f);
  u.set(3, 0.0f);
  // Cleared once for both rays; nothing here clears it again before the forward query.
  st32(record + Q::kWord156, 0);
  overhead_set(c, site(3), record.addr(), base.addr(), up.addr());
  c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(), 0u);
  c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, record.addr());
  // Read after both queries, so either may have set the fraction. The bounds are inclusive: with a
  // scale of 4 and a lower bound of 0.5, a fraction of 0.125 still passes. A NaN fails both
  // comparisons and passes too.
  double t = c.fprec(scale * ldf32(record + Q::kHitFraction));
  if (t < ldf32(guest_data::FloatHalf)) return false;
  if (t > ldf32(guest_data::Float_2FD954)) return false;
  c.icall_this(site(6), guest_addr::EntryRef_GetU16At6, record + Q::kHitRef);
  // The result must be taken from eax before the next guest call can overwrite it.
  if ((c.g_eax & CharacterFLedgeSurface::kOverhead) == 0) return false;
  for (uint32_t i = 0; i < 4; ++i) {
    double v = ldf32(fwd + 4 * i);
    stf32(up + 4 * i, static_cast<float>(c.fprec(v + v)));
  }
  overhead_set(c, site(7), record.addr(), base.addr(), up.addr());
  // Only the package query runs for the forward ray, without the object query used for the upward
  // one.
  c.icall_this(site(8), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(), 0u);
  double t2 = c.fprec(scale * ldf32(record + Q::kHitFraction));
  return !(t2 < ldf32(guest_data::Float_31E0D0));
}

}  // namespace

// thiscall (useFixedOffset), pops 4: AL = an overhead surface lies above a point beside the
// character and the way ahead of that point is clear.
GUEST_FUNCTION(0x129BD0, CharacterF_ProbeOverheadSurface) {
  uint32_t self = c.g_ecx;
  bool found = overhead_probe(c, site, self, c.arg(0));
  c.set_al(found ? 1 : 0);
  c.ret(4);
}

// thiscall (unused), pops 4: turns towards the stick with the squared magnitude and keeps the
// smoothed magnitude.
GUEST_FUNCTION(0x1298B0, CharacterF_SteerWithSquaredStick) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + F::kSceneObject);
  double c0 = ldf32(guest_data::FloatZero);
  double c1 = ldf32(guest_data::FloatOne);
  // Zeroing the stored value before it is read makes blocked input follow the same path as a
  // centred stick, so the smoothed magnitude still eases towards 0.
  if ((ld8(self + F::kControlFlags) & kSteerInputBlocked) != 0) stf32(self + F::kStickMagnitude, 0.0f);
  double mag = ldf32(self + F::kStickMagnitude);
  // The square replaces the stored magnitude and stays on the x87 stack for the tests below.
  double m = c.fprec(mag * mag);
  stf32(self + F::kStickMagnitude, static_cast<float>(m));
  uint32_t heading;
  if (m > ldf32(guest_data::Float_2EE920)) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    // Without an owner or a current camera the view yaw counts as 0, and the stick angle alone is
    // the heading.
    uint32_t camera = owner != 0 ? ld32(owner + CharacterFStateCamera::kOwnerCurrent) : 0;
    double view = camera != 0 ? ldf32(camera + CharacterFStateCamera::kViewYaw) : 0.0;
    float h = static_cast<float>(c.fprec(view + ldf32(self + F::kStickAngle)));
    heading = std::bit_cast<uint32_t>(h);
  } else {
    // Copied as a word, so the current yaw reaches the callee bit for bit.
    heading = ld32(scene + S::kYaw);
  }
  double x = ldf32(self + F::kMoveX), y = ldf32(self + F::kMoveY), z = ldf32(self + F::kMoveZ);
  double s = c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z));
  // The negated test also catches a NaN sum, which gives speed 0 and not a NaN root.
  double speed = !(s >= c0) ? c0 : c.fprec_sqrt(s);
  double k = c.fprec(static_cast<double>(ldf32(self + F::kSpeedScale)) *
                     c.fprec(static_cast<double>(ldf32(guest_data::Float_31B69C)) * speed));
  if (k > c1) {
    k = c1;
  } else if (k < c0) {
    k = c0;
  }
  double blend = c.fprec(static_cast<double>(ldf32(guest_data::Float_31B9EC)) -
                         c.fprec(static_cast<double>(ldf32(guest_data::Float_31E0CC)) * k));
  // The first share of blend does not depend on the stick, so the turn keeps a base rate at m = 0.
  // Factoring blend out would change the rounding steps.
  double rate = c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatQuarter)) * blend) +
                        c.fprec(static_cast<double>(ldf32(guest_data::FloatThreeQuarters)) * c.fprec(blend * m)));
  // Arguments are pushed last to first, which makes heading the first one the callee sees.
  c.push(std::bit_cast<uint32_t>(static_cast<float>(rate)));
  c.push(std::bit_cast<uint32_t>(kSteerRateA));
  c.push(heading);
  c.g_ecx = self;
  c.icall(site(1), guest_addr::Character_SteerTowardsStickHeading);
  double frame = ldf32(guest_data::BaseOverFrameRate);
  double limit = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AA0)) * frame);
  double q = c.fprec_div(c1, c.fprec(static_cast<double>(ldf32(guest_data::FloatFive)) * frame));
  double smooth = ldf32(self + F::kSmoothedStick);
  // Uses the magnitude stored as a float, read again after the call, and not the unrounded m.
  double d = c.fprec(c.fprec(static_cast<double>(ldf32(self + F::kStickMagnitude)) - smooth) * q);
  // Limits the change per call in both directions: with a limit of 0.25, a step of 2 becomes 0.25
  // and -2 becomes -0.25. A NaN step is not greater than the limit and goes through.
  if (std::fabs(d) > limit) d = d < c0 ? -limit : limit;
  stf32(self + F::kSmoothedStick, static_cast<float>(c.fprec(smooth + d)));
  c.ret(4);
}
