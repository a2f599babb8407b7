// The path offset object: the point beside its path that it steers towards, and its per-frame
// update (start on the path, ride it backwards, finish).
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

namespace {

// The float constants are held as raw bits, so they can be stored or passed as plain words without
// a conversion; offset_f turns one back into a float where arithmetic needs it.
constexpr uint32_t kOffsetDefaultWidth = 0x41000000u;  // 8.0
constexpr uint32_t kOffsetSpeed = 0x3E051EB8u;         // 0.13
constexpr uint32_t kOffsetStartRate = 0x3A83126Fu;     // 0.001
constexpr uint32_t kOffsetFallbackRate = 0x3DCCCCCDu;  // 0.1
constexpr uint32_t kOffsetWaitVariantA = 0x03000056;
constexpr uint32_t kOffsetWaitVariantB = 0x03000057;
constexpr uint32_t kOffsetFinishEvent = 0x16000020;
constexpr uint32_t kOffsetSpawnType = 0x0400006A;
constexpr uint32_t kOffsetKind = 0x50000011;
constexpr uint32_t kOffsetKindMode = 1;
// Keeps the low four bits of the draw, so the step runs from 0 to 15. A replacement has to be one
// less than a power of two, or some steps drop out.
constexpr uint32_t kOffsetRollSteps = 15;   // mask of the roll draw
// Modulus of the amplitude draw: the remainder runs from 0 to 99 and is then scaled by
// FloatHundredth.
constexpr uint32_t kOffsetAmplitudeSteps = 100;
// Update acts on these three values only. It writes the riding state itself but not the finishing
// one, so 5 has to be set from outside that method.
constexpr int32_t kOffsetStateStart = 0;
constexpr int32_t kOffsetStateRiding = 1;
constexpr int32_t kOffsetStateFinishing = 5;

// Copying the bytes reinterprets the bits; a cast of the value would turn 0x41000000 into about
// 1.09 billion instead of 8.0.
float offset_f(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Goes through the guest's FPU stack with one push and one pop, so the stack depth is unchanged.
// The result stays a double, and the caller decides whether it is rounded to float.
double offset_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double offset_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// An entry's width: its own integer width in units, or the default.
double offset_entry_width(GuestContext& c, uint32_t entry, float fallback) {
  // Zero units mean that the entry has no width of its own, so a point cannot ask for a width of
  // exactly zero.
  uint16_t units = ld16(entry + PointWidth::kEntryWidth);
  if (units == 0) return static_cast<double>(fallback);
  return c.fprec(static_cast<double>(units) * static_cast<double>(ldf32(guest_data::FloatHundredth)));
}

}  // namespace

// (out): AL = 1 with out = the follower's position plus the offset beside the segment (the
// path width there times the amplitude, along the first row of the segment's rotation with the
// object's roll); AL = 0 and out untouched when the path has no points.
GUEST_FUNCTION(0x650D0, PathOffsetObject_ComputeTarget) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t follower = self + PathOffsetObject::kFollower;
  uint32_t item = ld32(follower + PathFollower::kItem);
  // A follower without an asset has no points to offset from: no target (the title reads the
  // point table of a null asset here).
  uint32_t asset = item == 0 ? 0 : ld32(item + AssetRefCacheItem::kAsset);
  float w_default = offset_f(kOffsetDefaultWidth);
  if (asset != 0) {
    // The first call only tests the sign, the second fetches the value that is used. Zero or a
    // negative answer keeps the default of 8.0.
    c.icall_this(site(1), guest_addr::PackedSlots_GetValue, asset, PointWidth::kDefaultSlot);
    if (static_cast<int32_t>(c.g_eax) > 0) {
      c.icall_this(site(2), guest_addr::PackedSlots_GetValue, asset, PointWidth::kDefaultSlot);
      w_default =
          static_cast<float>(c.fprec_mul(static_cast<double>(static_cast<int32_t>(c.g_eax)),
                                         static_cast<double>(ldf32(guest_data::FloatHundredth))));
    }
  }
  uint32_t table_offset = asset == 0 ? 0 : ld32(asset + PointListAsset::kTableOffset);
  // Leaves before the first write to out, which keeps the promise that a caller's point is
  // untouched when AL is 0.
  if (table_offset == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // The stored offset counts from its own field, not from the start of the asset: a value of 0x10
  // puts the first entry 16 bytes after kTableOffset.
  uint32_t base = asset + PointListAsset::kTableOffset + table_offset;
  // The index names the first point of the current segment. The entry after it is read as well, so
  // it must name a point that has a successor.
  uint32_t i = ld32(follower + PathFollower::kIndex);
  uint32_t e0 = base + PointEntry::kSize * i;
  uint32_t e1 = base + PointEntry::kSize * (i + 1);
  float dx = ldf32(e1 + PointEntry::kX) - ldf32(e0 + PointEntry::kX);
  float dy = ldf32(e1 + PointEntry::kY) - ldf32(e0 + PointEntry::kY);
  float dz = ldf32(e1 + PointEntry::kZ) - ldf32(e0 + PointEntry::kZ);
  float dw = 0.0f;
  auto sq = [&](float v) { return c.fprec_mul(v, v); };
  // Each partial sum is rounded by fprec under the guest's control word, so regrouping the
  // additions can change the last bits of the length.
  double q = c.fprec(sq(dw) + c.fprec(sq(dy) + sq(dz)));
  q = c.fprec(q + sq(dx));
  double floor = static_cast<double>(ldf32(guest_data::FloatZero));
  double len;
  // A NaN fails every ordered comparison, so it needs its own test; both cases use the zero
  // constant and skip the square root.
  if (q < floor || std::isnan(q)) {
    len = floor;
  } else {
    c.fpush(q);
    x87_op_fsqrt(c);
    len = c.fpop();
  }
  // fpatan takes the arctangent of the value pushed first over the value pushed last, so the push
  // order decides which operand is the numerator.
  c.fpush(static_cast<double>(dy));
  c.fpush(len);
  x87_op_fpatan(c);
  double pitch = c.fpop();  // kept as the arctangent leaves it; only the yaw is stored
  c.fpush(static_cast<double>(dx));
  c.fpush(static_cast<double>(dz));
  x87_op_fpatan(c);
  // The arctangent of dx over dz is 0 for a segment along +z; the added pi turns that heading
  // round, so with no roll the offset points along -x.
  float yaw =
      static_cast<float>(c.fprec_add(static_cast<double>(ldf32(guest_data::FloatPi)), c.fpop()));
  float roll = ldf32(self + PathOffsetObject::kRoll);

  // Only sp and cy pass through a float here; the other four factors stay doubles. Rounding more
  // or fewer of them shifts the last bits of the target.
  double sp = static_cast<double>(static_cast<float>(offset_sin(c, pitch)));
  double cp = offset_cos(c, pitch);
  double sy = offset_sin(c, yaw);
  double cy = static_cast<double>(static_cast<float>(offset_cos(c, yaw)));
  double sr = offset_sin(c, roll);
  double cr = offset_cos(c, roll);
  auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
  double sycr = mul(sy, cr);
  double sysr = mul(sy, sr);
  // Rows of four, with the unset elements left at zero. Only the first row reaches the target,
  // because the vector transformed below has x alone.
  float m[16] = {};
  m[0] = static_cast<float>(mul(cr, cy));
  m[1] = static_cast<float>(c.fprec(mul(cp, sr) + mul(sp, sycr)));
  m[2] = static_cast<float>(c.fprec(mul(sp, sr) - mul(cp, sycr)));
  m[4] = static_cast<float>(-mul(cy, sr));
  m[5] = static_cast<float>(c.fprec(mul(cp, cr) - mul(sp, sysr)));
  m[6] = static_cast<float>(c.fprec(mul(sp, cr) + mul(cp, sysr)));
  m[8] = static_cast<float>(sy);
  m[9] = static_cast<float>(-mul(sp, cy));
  m[10] = static_cast<float>(mul(cp, cy));
  m[15] = 1.0f;

  double w0 = offset_entry_width(c, e0, w_default);
  double w1 = offset_entry_width(c, e1, w_default);
  double p0 = static_cast<double>(ldf32(e0 + PointEntry::kDistance));
  double p1 = static_cast<double>(ldf32(e1 + PointEntry::kDistance));
  double s = static_cast<double>(ldf32(follower + PathFollower::kDistance));
  // Linear interpolation by path distance. With points at 10 and 20, widths 4 and 8 and the
  // follower at 12.5, t is 0.25 and the width 5. Nothing clamps t, and the two distances must
  // differ.
  double t = c.fprec(c.fprec(s - p0) / c.fprec(p1 - p0));
  double width = c.fprec(w0 + c.fprec(t * c.fprec(w1 - w0)));
  float r = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathOffsetObject::kAmplitude)) * width));
  {
    // The transform takes guest addresses, so its operands are copied into guest locals; the inner
    // block ends their lifetime before the return.
    GuestLocal mat(c, Matrix4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal tv(c, Vec4::kSize);
    for (uint32_t k = 0; k < 16; ++k) stf32(mat + 4 * k, m[k]);
    // Clears w too, so the matrix's last row adds nothing and the w of the result comes from the
    // follower's point.
    guest_fill32(v.addr(), 0, 4);
    stf32(v + Vec4::kX, r);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, tv.addr(), v.addr(), mat.addr());
    uint32_t pos = follower + PathFollower::kPoint;
    for (uint32_t k = 0; k < 4; ++k) stf32(out + 4 * k, ldf32(tv + 4 * k) + ldf32(pos + 4 * k));
  }
  c.set_al(1);
  c.ret(4);
}

// (ignored): one frame by the state word; EAX = 2, or -1 when the run ends.
GUEST_FUNCTION(0x65460, PathOffsetObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t follower = self + PathOffsetObject::kFollower;
  uint32_t result = 2;
  // Read once per call, so a start that switches to riding makes its first ride on the next call.
  int32_t state = lds32(self + PathOffsetObject::kState);
  {
    GuestLocal p(c, Vec4::kSize);
    GuestLocal q(c, Vec4::kSize);
    // A copy of the position on entry; the start state uses it as the point from which the nearest
    // place on the path is sought.
    guest_copy(p.addr(), scene + SceneObjectApi::kPosition, Vec4::kSize);
    if (state == kOffsetStateStart) {
      c.icall_this(site(1), guest_addr::PathFollower_Init, follower, ld32(self + PathOffsetObject::kPathId), 0u, 1u);
      // Only the low byte carries the answer; the upper bytes may hold anything, so testing the
      // whole of EAX would take 0xFFFFFF00 for success.
      if ((c.g_eax & 0xFF) == 0) {
        // The state word is left at start on this way out; only the notification and the -1 tell
        // that the run is over.
        c.icall_this(site(2), guest_addr::GameObject_NotifyGroupHead, self, 0u);
        result = 0xFFFFFFFFu;
      } else {
        // Clears the x and z rotation and keeps y, the yaw. kWorldValid is reset after each of the
        // two writes because the rotation has just changed.
        stf32(scene + SceneObjectApi::kRotation + Vec4::kX, 0.0f);
        st8(scene + SceneObjectApi::kWorldValid, 0);
        stf32(scene + SceneObjectApi::kRotation + Vec4::kZ, 0.0f);
        st8(scene + SceneObjectApi::kWorldValid, 0);
        c.icall_this(site(3), guest_addr::PathFollower_PlaceAtNearest, follower, ld32(p + Vec4::kX),
                     ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u);
        c.icall_this(site(4), guest_addr::PathFollower_SetBackward, follower);
        // Both draws use the same seed, so their order matters: the first gives the roll, the
        // second the amplitude.
        c.icall_this(site(5), guest_addr::Random_Int, guest_data::GameRandomSeed);
        uint32_t roll_step = c.g_eax & kOffsetRollSteps;
        stf32(
            self + PathOffsetObject::kRoll,
            static_cast<float>(c.fprec_mul(static_cast<double>(roll_step),
                                           static_cast<double>(ldf32(guest_data::Float_3090CC)))));
        c.icall_this(site(6), guest_addr::Random_Int, guest_data::GameRandomSeed);
        uint32_t d = c.g_eax;
        st32(self + PathOffsetObject::kState, static_cast<uint32_t>(kOffsetStateRiding));
        st32(self + PathOffsetObject::kSpeed, kOffsetSpeed);
        st32(self + PathOffsetObject::kTurnRate, kOffsetStartRate);
        // The remainder is taken unsigned, so with a positive scale the amplitude is not negative;
        // the side on which the target lies comes from the roll.
        stf32(self + PathOffsetObject::kAmplitude,
              static_cast<float>(
                  c.fprec_mul(static_cast<double>(d % kOffsetAmplitudeSteps),
                              static_cast<double>(ldf32(guest_data::FloatHundredth)))));
      }
    } else if (state == kOffsetStateRiding) {
      c.icall_this(site(7), guest_addr::PathFollower_Advance, follower, ld32(self + PathOffsetObject::kSpeed), 0u);
      // Asked after the advance, so the end is noticed in the same frame in which the follower
      // reaches it, before any steering.
      c.icall_this(site(8), guest_addr::PathFollower_AtEnd, follower);
      if ((c.g_eax & 0xFF) != 0) {
        c.icall_this(site(9), guest_addr::GameObject_NotifyGroupHead, self, 0u);
        result = 0xFFFFFFFFu;
      } else {
        c.call_this(site(10), PathOffsetObject_ComputeTarget, self, q.addr());
        // q holds a point only when AL is set; without one the object neither turns nor moves this
        // frame.
        if ((c.g_eax & 0xFF) != 0) {
          c.icall_this(site(11), guest_addr::GameObject_SetTargetPoint, self, ld32(q + Vec4::kX), ld32(q + Vec4::kY),
                       ld32(q + Vec4::kZ), ld32(q + Vec4::kW));
          c.icall_this(site(12), guest_addr::GameObject_PitchYawTowardsTarget, self,
                       ld32(self + PathOffsetObject::kTurnRate));
          // The turn leaves a float result on the FPU stack. It is not used, but must be popped or
          // the stack would grow by one value each frame.
          c.fpop();
          c.icall_this(site(13), guest_addr::GameObject_MoveLocal, self, -ldf32(self + PathOffsetObject::kSpeed));
        }
        // Raised after the turn, so this frame still steers with the old rate, and raised even
        // without a target. With a step of 0.01 and a limit of 0.1 it runs 0.001, 0.011, up to
        // 0.091, then stays at 0.1.
        float rate = ldf32(self + PathOffsetObject::kTurnRate) + ldf32(guest_data::FloatHundredth);
        stf32(self + PathOffsetObject::kTurnRate, rate);
        if (rate > ldf32(guest_data::FloatTenth)) st32(self + PathOffsetObject::kTurnRate, kOffsetFallbackRate);
      }
    } else if (state == kOffsetStateFinishing) {
      uint32_t variant = ld32(self + PathOffsetObject::kVariant);
      // The two wait variants stay in this state, returning 2, until the event word matches; any
      // other variant finishes on its first frame here.
      bool waits = (variant == kOffsetWaitVariantA || variant == kOffsetWaitVariantB) &&
                   ld32(self + GameObject::kEventId) != kOffsetFinishEvent;
      if (!waits) {
        c.icall_cdecl(site(14), guest_addr::SpawnTypedObjectAtObject, kOffsetSpawnType, scene, 0u);
        // The argument is 1 here, while the failed start and the end of the ride pass 0.
        c.icall_this(site(15), guest_addr::GameObject_NotifyGroupHead, self, 1u);
        // Position and yaw are loaded after the spawn and the notification, so a change made by
        // those calls would reach the last call.
        uint32_t pos = scene + SceneObjectApi::kPosition;
        c.icall_cdecl(site(16), guest_addr::RandomDirectionAndIdChoice, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                      ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), kOffsetKind, kOffsetKindMode,
                      ld32(scene + SceneObjectApi::kYaw));
        result = 0xFFFFFFFFu;
      }
    }
  }
  // Set last because the guest calls above leave their own answers in EAX.
  c.g_eax = result;
  c.ret(4);
}
