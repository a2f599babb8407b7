// The item update of the game-side effect nodes: node time and damping, then every live item
// moved, damped, aged and recoloured, and handed to the class's per-item method.
#include "title/game/progress_flags/effect_items.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

double item_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// a[j] += rate[j] x k over four floats.
void item_advance(GuestContext& c, uint32_t a, uint32_t rate, double k) {
  // The product is rounded before the sum, then the sum is stored as a float: 10 with rate 1 and k
  // = 2 becomes 12.
  for (uint32_t j = 0; j < 4; ++j) {
    stf32(a + 4 * j, static_cast<float>(c.fprec(item_f(a + 4 * j) + c.fprec(item_f(rate + 4 * j) * k))));
  }
}

// A NaN compares unequal to everything, so it needs its own test to count as dead.
bool item_dead(float rate, float z) { return rate == z || std::isnan(rate); }

}  // namespace

// Returns in EAX the number of items still live after their per-item call. Node time and damping
// come first because the item loop uses the new damping.
GUEST_FUNCTION(0x0C9B40, EffectNode644_UpdateItems) {
  uint32_t self = c.g_ecx;
  uint32_t desc = c.arg(0);
  float z = ldf32(guest_data::FloatZero);
  double u = item_f(guest_data::FloatHundred);
  st8(self + EffectNode644::kFlagsByte, static_cast<uint8_t>(ld8(self + EffectNode644::kFlagsByte) | EffectNode644::kUpdatedBit));

  // 2.-4. The node time, the damping and the counter.
  double dt = c.fprec(item_f(self + EffectNode644::kTimeRate) * item_f(guest_data::BaseOverFrameRate));
  float time = static_cast<float>(c.fprec(item_f(self + EffectNode644::kTime) + dt));
  stf32(self + EffectNode644::kTime, time);
  // Past 100 the time restarts at 0 and the excess is dropped: 99.5 + 1 gives 0, not 0.5. Bit 0 of
  // the description's flags turns this off.
  if (static_cast<double>(time) > u && (ld8(desc + EffectNodeDescription::kFlags) & 1u) == 0) {
    stf32(self + EffectNode644::kTime, 0.0f);
  }
  float t = ldf32(self + EffectNode644::kTime);
  // A time of zero has no reciprocal, so on a restart the old damping factors stay in force.
  if (t != z) {
    double e = c.fprec(item_f(guest_data::FloatOne) / static_cast<double>(t));
    for (uint32_t j = 0; j < 3; ++j) {
      float base = ldf32(desc + EffectNodeDescription::kDampingBases + 4 * j);
      if (base == z) continue;
      // Base first, then exponent; the result is popped below, which keeps the x87 stack balanced.
      // At t = 4 a base of 0.0625 gives a factor of 0.5.
      c.fpush(static_cast<double>(base));
      c.fpush(e);
      c.icall(site(1), guest_addr::Crt_pow);
      stf32(self + EffectNode644::kDamping + 4 * j, static_cast<float>(c.fpop()));
    }
  }
  double counter = item_f(self + EffectNode644::kCounter);
  counter = lds32(self + EffectNode644::kCounterDirection) > 0 ? c.fprec(counter + dt) : c.fprec(counter - dt);
  stf32(self + EffectNode644::kCounter, static_cast<float>(counter));
  c.vcall(site(2), self, EffectNode644::kPreSlot);

  // 6. The items.
  uint32_t alive = 0;
  // Signed, so a negative count runs no items. It is read after the pre-item method has returned.
  int32_t count = lds32(self + EffectNode644::kItemCount);
  double w_max = item_f(guest_data::FloatColourMax);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t item = ld32(self + EffectNode644::kItems) + static_cast<uint32_t>(i) * EffectItem::kSize;
    if (item_dead(ldf32(item + EffectItem::kAgeRate), z)) continue;
    c.icall_this(site(3), guest_addr::EffectInstance_ApplyKeysForMode, self, item, desc);
    double k = item_f(self + EffectNode644::kItemStep);
    for (uint32_t j = 0; j < 4; ++j) {
      uint32_t pos = item + EffectItem::kPosition + 4 * j;
      // Position uses the velocity from before this update's damping; swapping the two loops would
      // change the path.
      double moved = c.fprec(item_f(self + EffectNode644::kScale + 4 * j) * c.fprec(item_f(item + EffectItem::kVelocity + 4 * j) * k));
      stf32(pos, static_cast<float>(c.fprec(item_f(pos) + moved)));
    }
    for (uint32_t j = 0; j < 4; ++j) {
      uint32_t vel = item + EffectItem::kVelocity + 4 * j;
      // Damping and acceleration apply once per update and are not scaled by k: 2 x 0.5 - 1 = 0.
      double damped = c.fprec(item_f(vel) * item_f(self + EffectNode644::kDamping + 4 * j));
      stf32(vel, static_cast<float>(c.fprec(damped + item_f(self + EffectNode644::kAcceleration + 4 * j))));
    }
    item_advance(c, item + EffectItem::kVectorB, item + EffectItem::kRateB, k);
    item_advance(c, item + EffectItem::kVectorA, item + EffectItem::kRateA, k);
    item_advance(c, item + EffectItem::kColour, item + EffectItem::kColourRate, k);
    uint32_t packed = 0;
    for (uint32_t j = 0; j < 4; ++j) {
      double v = item_f(item + EffectItem::kColour + 4 * j);
      // The limits touch just the packed copy; the stored colour may leave 0 to 255. For example
      // (10, 300, -5, 255.9) packs to 0xFF00FF0A, first channel in the lowest byte.
      if (v >= w_max) {
        v = w_max;
      } else if (v <= static_cast<double>(z)) {
        v = static_cast<double>(z);
      }
      c.fpush(v);
      c.icall(site(4), guest_addr::Crt_ftol);
      packed |= (c.g_eax & 0xFFu) << (8 * j);
    }
    st32(item + EffectItem::kPackedColour, packed);
    float age = static_cast<float>(c.fprec(item_f(item + EffectItem::kAge) + c.fprec(item_f(item + EffectItem::kAgeRate) * k)));
    stf32(item + EffectItem::kAge, age);
    // An item at 95 with rate 10 and step 2 reaches 115 and dies here, yet it still gets the
    // per-item call below.
    if (static_cast<double>(age) >= u) {
      st32(item + EffectItem::kAgeRate, 0);
      st32(item + EffectItem::kDeadMark, 0xFFFFFFFFu);
    }
    c.vcall(site(5), self, EffectNode644::kItemSlot, item);
    // The rate is read again because the per-item method may have killed the item.
    if (!item_dead(ldf32(item + EffectItem::kAgeRate), z)) ++alive;
  }
  c.vcall(site(6), self, EffectNode644::kPostSlot, alive);
  // Set after the post-item call, which can overwrite EAX.
  c.g_eax = alive;
  c.ret(4);
}
