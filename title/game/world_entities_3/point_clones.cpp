// The point clones: one element's set-up, its flight step towards the current path point (eased
// heading, pitch and bank, a pitch-dependent speed) and the choice of its next point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

using namespace entity_calls;

constexpr float kPointTurnDivisor = 5.0f;
constexpr float kPointSteerDivisor = 50.0f;
constexpr float kPointSpeedDivisor = 10.0f;
constexpr uint32_t kPointInitialSpeedBits = 0x3E000000u;  // 0.125
constexpr uint32_t kPointBankBits = 0x3F75BE0Cu;          // 55 degrees
constexpr uint32_t kPointClimbBits = 0x3D4CCCCDu;         // 0.05
constexpr uint32_t kPointDiveBits = 0xBCCCCCCDu;          // -0.025

// The locals of the flight step.
namespace PointStepLocals {
// Byte offsets into one guest stack block: four vectors of 16 bytes, then a 64-byte matrix from 64
// up to the total of 128. A new local has to raise kSize as well.
inline constexpr uint32_t kRotation = 0;
inline constexpr uint32_t kPosition = 16;
inline constexpr uint32_t kForward = 32;
inline constexpr uint32_t kMoved = 48;
inline constexpr uint32_t kMatrix = 64;
inline constexpr uint32_t kSize = 128;
}  // namespace PointStepLocals

double point_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }
// Turns a constant kept as a bit pattern into its float, so the exact value is used with no
// decimal rounding.
float point_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace

// (ref): sends the element to another point of the path: never the current one, nor (with three
// points or more) the one before it; draws a new speed factor.
GUEST_FUNCTION(0x16F230, PointClone_PickNextPoint) {
  uint32_t self = c.g_ecx;
  uint32_t ref = c.arg(0);
  int32_t n = lds32(ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset) + PointListAsset::kCount);
  // A path without points would divide by zero; the element then keeps its target.
  if (n == 0) {
    c.ret(4);
    return;
  }
  uint32_t k = 0;
  // Leaves out two of the n points. With n = 5 and current index 3, k is 0 to 2 and the next index
  // is 4, 0 or 1, so neither 3 nor 2 comes up. With two points the span is 0, no number is drawn
  // and k = 0 picks the other point.
  uint32_t span = static_cast<uint32_t>(n - 2);
  if (span != 0) k = draw_int(c, site(1)) % span;
  int32_t index = static_cast<int32_t>(k + ld32(self + PointClone::kIndex) + 1u) % n;
  st32(self + PointClone::kIndex, static_cast<uint32_t>(index));
  {
    GuestLocal buf(c, Vec4::kSize, 4);
    c.vcall(site(2), ref, 1, buf.addr(), static_cast<uint32_t>(index));
    // The point is read through the returned pointer, not straight from the buffer, and while the
    // buffer is still reserved.
    uint32_t p = c.g_eax;
    for (uint32_t w : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) st32(self + PointClone::kTarget + w, ld32(p + w));
  }
  // Forgets the smallest distance to the old point; otherwise PointClone_Step would compare the
  // new point with it and could move on at once.
  st32(self + PointClone::kClosest, PointClone::kFarBits);
  double r = draw_float(c, site(3));
  stf32(self + PointClone::kSpeedFactor,
        static_cast<float>(c.fprec(point_f(guest_data::Float_30E270) +
                                   c.fprec_mul(r, point_f(guest_data::RandomRateSpan)))));
  c.ret(4);
}

// (item, ref, index): binds the item with a random animation rate, picks the first point and
// turns the item partly towards it.
GUEST_FUNCTION(0x16FF80, PointClone_Init) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0), ref = c.arg(1), index = c.arg(2);
  st32(self + PointClone::kItem, item);
  double r = draw_float(c, site(1));
  stf32(item + CloneItem::kRate,
        static_cast<float>(c.fprec(c.fprec_mul(r, point_f(guest_data::RandomRateSpan)) +
                                   point_f(guest_data::Float_30E270))));
  st8(item + CloneItem::kTransformFlag, 1);
  // Has to be set before PointClone_PickNextPoint, which counts on from it: the given index is
  // where the element starts and not its first target.
  st32(self + PointClone::kIndex, index);
  st32(self + PointClone::kSpeed, kPointInitialSpeedBits);
  c.call_this(site(2), PointClone_PickNextPoint, self, ref);
  {
    GuestLocal rot(c, Vec4::kSize, 4);
    GuestVec4{rot.addr()}.copy_from(GuestVec4{item + CloneItem::kRotation});
    // Item minus target, because forward is negative Z: a target straight along negative Z gives
    // dx = 0 and dz > 0, hence yaw 0.
    double dx = c.fprec(point_f(item + CloneItem::kPosition + Vec4::kX) - point_f(self + PointClone::kTarget + Vec4::kX));
    double dz = c.fprec(point_f(item + CloneItem::kPosition + Vec4::kZ) - point_f(self + PointClone::kTarget + Vec4::kZ));
    float yaw = static_cast<float>(x87_step::fpatan(c, dx, dz));
    ease_angle(c, site(3), rot + Vec4::kY, yaw, kPointTurnDivisor);
    GuestVec4{item + CloneItem::kRotation}.copy_from(GuestVec4{rot.addr()});
    // The rotation was written straight into the item, so its cached transform has to be marked
    // stale.
    st8(item + CloneItem::kTransformValid, 0);
  }
  c.ret(12);
}

// (ref): one flight step of the element's item towards its target point.
GUEST_FUNCTION(0x1700D0, PointClone_Step) {
  namespace L = PointStepLocals;
  uint32_t self = c.g_ecx;
  uint32_t ref = c.arg(0);
  uint32_t item = ld32(self + PointClone::kItem);
  uint32_t target = self + PointClone::kTarget;
  {
    GuestLocal frame(c, L::kSize, 4);
    uint32_t f = frame.addr();
    uint32_t rot = f + L::kRotation, pos = f + L::kPosition;
    GuestVec4{rot}.copy_from(GuestVec4{item + CloneItem::kRotation});
    // The heading before the easing, kept because the bank below depends on how far this step
    // turns.
    double heading0 = point_f(rot + Vec4::kY);
    GuestVec4{pos}.copy_from(GuestVec4{item + CloneItem::kPosition});
    double dx = c.fprec(point_f(pos + Vec4::kX) - point_f(target + Vec4::kX));
    double dy = c.fprec(point_f(pos + Vec4::kY) - point_f(target + Vec4::kY));
    double dz = c.fprec(point_f(pos + Vec4::kZ) - point_f(target + Vec4::kZ));
    float yaw = static_cast<float>(x87_step::fpatan(c, dx, dz));
    double hsq = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    double h = hsq < point_f(guest_data::FloatZero) ? 0.0 : x87_step::fsqrt(c, hsq);
    ease_angle(c, site(1), rot + Vec4::kY, yaw, kPointSteerDivisor);
    // Height difference against horizontal distance, negated: an item 3 above its target and 4
    // away gets atan2(3, 4) = 0.64, so a pitch target of -0.64.
    float pitch_target = static_cast<float>(-x87_step::fpatan(c, dy, h));
    ease_angle(c, site(2), rot + Vec4::kX, pitch_target, kPointSteerDivisor);
    // Wrapped, so that a small turn across the seam of the angle range does not count as nearly a
    // full circle.
    double turn = wrap_angle(c, site(3), static_cast<float>(c.fprec(point_f(rot + Vec4::kY) - heading0)));
    double t = c.fprec_mul(turn, point_f(guest_data::FloatFifty));
    float bank;
    // Between the two limits the scaled turn itself is the bank target; beyond them it is held at
    // 55 degrees to either side.
    if (t > point_f(guest_data::Float_328880))
      bank = point_bits(kPointBankBits);
    else if (t >= point_f(guest_data::Float_32887C))
      bank = static_cast<float>(t);
    else
      bank = -point_bits(kPointBankBits);
    ease_angle(c, site(4), rot + Vec4::kZ, bank, kPointSteerDivisor);
    GuestVec4{item + CloneItem::kRotation}.copy_from(GuestVec4{rot});
    st8(item + CloneItem::kTransformValid, 0);
    double v = c.fprec(point_f(self + PointClone::kSpeedFactor) * point_f(guest_data::FloatEighth));
    double pitch = point_f(rot + Vec4::kX);
    double zero = point_f(guest_data::FloatZero);
    // A pitch below zero, towards a lower point, gives a positive factor and so more speed; a
    // pitch above zero gives a negative factor half as large and slows the element.
    double climb = pitch < zero   ? static_cast<double>(point_bits(kPointClimbBits))
                   : pitch > zero ? static_cast<double>(point_bits(kPointDiveBits))
                                  : v;
    // Only this copy is limited: steeper pitches stop changing the speed, while the item keeps its
    // full pitch.
    double pc = pitch;
    if (pc > point_f(guest_data::FloatSixthPi)) pc = point_f(guest_data::FloatSixthPi);
    if (pc < point_f(guest_data::Float_306E64)) pc = point_f(guest_data::Float_306E64);
    double term = c.fprec(climb * c.fprec(point_f(guest_data::Float_306E60) * std::fabs(pc)));
    // Eases the stored speed in place, so it carries over to the next step and approaches v + term
    // gradually.
    ease_float(c, site(5), self + PointClone::kSpeed, static_cast<float>(c.fprec(v + term)), kPointSpeedDivisor);
    GuestVec4 fwd{f + L::kForward};
    fwd.set(0, 0.0f);
    fwd.set(1, 0.0f);
    // Negative Z is forward; the matrix built from the eased rotation turns this vector into the
    // step's movement.
    fwd.set(2, -ldf32(self + PointClone::kSpeed));
    fwd.set(3, 0.0f);
    c.icall_this(site(6), guest_addr::BuildRotationMatrix, f + L::kMatrix, rot, CloneItem::kRotationMode);
    c.icall_std(site(7), guest_addr::Xgx_VectorTransform, f + L::kMoved, f + L::kForward, f + L::kMatrix);
    // Adds the movement to the position saved at the start of the step.
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
      stf32(item + CloneItem::kPosition + k, static_cast<float>(c.fprec(point_f(pos + k) + point_f(f + L::kMoved + k))));
    st8(item + CloneItem::kTransformValid, 0);
  }
  double ex = c.fprec(point_f(item + CloneItem::kPosition + Vec4::kX) - point_f(target + Vec4::kX));
  double ey = c.fprec(point_f(item + CloneItem::kPosition + Vec4::kY) - point_f(target + Vec4::kY));
  double ez = c.fprec(point_f(item + CloneItem::kPosition + Vec4::kZ) - point_f(target + Vec4::kZ));
  double s = c.fprec(c.fprec(c.fprec(ex * ex) + c.fprec(ey * ey)) + c.fprec(ez * ez));
  // Compares squared distances after the move, so no root is needed. While they shrink, say 9, 4,
  // 1, the smallest is recorded; a following 2.25 means the element has passed its nearest
  // approach, and a new point is picked.
  if (s > point_f(self + PointClone::kClosest))
    c.call_this(site(8), PointClone_PickNextPoint, self, ref);
  else
    stf32(self + PointClone::kClosest, static_cast<float>(s));
  // Runs after either branch, once the item's rotation and position are final for this step.
  c.vcall(site(9), item, CloneItem::kSlotUpdate);
  c.ret(4);
}
