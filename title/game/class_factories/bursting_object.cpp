// The bursting object: once, it leaves a typed object at its position, flings up to five
// fragments in random directions from a small grid above it and asks to be destroyed.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"

namespace {

namespace Burst {
inline constexpr uint32_t kStateBurst = 3;
inline constexpr uint32_t kPackage = 0x01000040u;
inline constexpr uint32_t kSpawn = 0x04000068u;
inline constexpr uint32_t kNodeCount = 52;        // s32 number of fragments
inline constexpr int32_t kMaxFragments = 5;
inline constexpr uint32_t kFragmentKey = 0x41000124u;
inline constexpr uint32_t kAnyVariant = 0x41000001u;
inline constexpr uint32_t kFragmentFlags = 1024;  // bit 0 set
inline constexpr uint32_t kFragmentWord1056 = 1056;
inline constexpr float kFragmentWord1056Value = 0.25f;
}  // namespace Burst

// Widens a stored float to double, so later steps are rounded only where fprec or a float store
// says so.
double burst_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// (position, direction, unused), ECX passed through as the factory's requester: AL/EAX = 1 when
// the fragment was made.
GUEST_FUNCTION(0xA9F50, Object_SpawnFlungFragment) {
  uint32_t requester = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t d = c.arg(1);
  c.icall_this(site(1), guest_addr::RegisteredObject_CreateFromFactory, requester, Burst::kFragmentKey,
               Burst::kAnyVariant, p, 0u, 0u);
  uint32_t fragment = c.g_eax;
  // Leaves before the speed draw, so a failed fragment takes one number fewer from the shared
  // random sequence. The three arguments are still popped.
  if (fragment == 0) {
    c.g_eax = 0;
    return c.ret(12);
  }
  c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r = c.fpop();
  // The speed r x K + 0.5 is kept as a double and never stored as a float: rounding it early can
  // change the last bit of a motion component. With K = 2, a draw of 0.25 gives 1.
  double s =
      c.fprec(c.fprec_mul(r, burst_f(guest_data::Float_2F61A0)) + burst_f(guest_data::FloatHalf));
  {
    // The motion routine takes its vector by guest address, so the scaled copy needs guest stack
    // space. All four components are scaled, w included, and the caller's direction stays
    // unchanged.
    GuestLocal m(c, Vec4::kSize);
    for (uint32_t i = 0; i < 4; ++i) stf32(m + 4 * i, static_cast<float>(c.fprec(burst_f(d + 4 * i) * s)));
    c.icall_this(site(3), guest_addr::Character_SetMotionFromVector, fragment, m.addr());
  }
  st32(fragment + Burst::kFragmentFlags, ld32(fragment + Burst::kFragmentFlags) | 1u);
  stf32(fragment + Burst::kFragmentWord1056, Burst::kFragmentWord1056Value);
  c.g_eax = 1;
  c.ret(12);
}

// Returns 1 for the call that bursts the object and 0 for a later one. The one stack argument is
// popped but not read.
GUEST_FUNCTION(0xABC30, Object_BurstIntoFragments) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SlotObject::kBurstState) == Burst::kStateBurst) {
    c.g_eax = 0;
    return c.ret(4);
  }
  // Marked before the calls below, so a nested call for the same object would end at the test
  // above.
  st32(self + SlotObject::kBurstState, Burst::kStateBurst);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneFields::kPosition;
  c.icall_cdecl(site(1), guest_addr::CreateTypedObject, Burst::kPackage, Burst::kSpawn, ld32(pos + Vec4::kX),
                ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);

  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    int32_t count = lds32(node + Burst::kNodeCount);
    // Limits the count to 0..5: 7 becomes 5 and -2 becomes 0. With 0 the direction draw below
    // still happens and advances the random sequence.
    if (count > Burst::kMaxFragments) count = Burst::kMaxFragments;
    if (count < 0) count = 0;
    const double one = burst_f(guest_data::FloatOne);
    const double zero = burst_f(guest_data::FloatZero);

    // The direction: (a, 1, 0, 0) with a random a, normalised when it is long enough.
    c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r0 = c.fpop();
    // a stays on the x87 stack through the length and the normalising; n is stored.
    double a = c.fprec_mul(c.fprec_add(r0, one), burst_f(guest_data::Float_2F61A0));
    const double v[3] = {a, 1.0, 0.0};
    double len_sq = c.fprec_add(c.fprec_add(c.fprec_mul(a, a), 1.0), 0.0);
    // Starts as the unscaled vector, which stays in use if either length test below fails.
    float n[4] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(zero)};
    c.fcom(len_sq, zero);
    if (c.g_fpu_cmp != -1) {
      double len = c.fprec_sqrt(len_sq);
      c.fcom(len, burst_f(guest_data::NormaliseMinLength_2F03A0));
      if (c.g_fpu_cmp == 1) {
        // Multiplies by the reciprocal instead of dividing by the length; the two can round
        // differently in the last bit.
        double f = c.fprec_div(one, len);
        for (int i = 0; i < 3; ++i) n[i] = static_cast<float>(c.fprec_mul(v[i], f));
        n[3] = static_cast<float>(c.fprec_mul(zero, f));
      }
    }

    GuestLocal locals(c, 2 * Vec4::kSize);
    uint32_t p = locals.addr();
    uint32_t dir = locals + Vec4::kSize;
    // The direction lives in guest memory because the spawn routine reads it by address and the
    // loop turns it in place.
    for (uint32_t i = 0; i < 4; ++i) stf32(dir + 4 * i, n[i]);
    uint32_t n_site = 3;
    for (int32_t i = count - 1; i >= 0; --i) {
      float px = ldf32(pos + Vec4::kX);
      float pz = ldf32(pos + Vec4::kZ);
      // Bit 0 of i shifts x by one and bit 1 shifts z. So i = 3 gives (+1, +1), 2 gives (0, +1), 1
      // gives (+1, 0), and both 4 and 0 give the unshifted point.
      if ((i & 1) != 0) px = static_cast<float>(c.fprec(px + one));
      if ((i & 2) != 0) pz = static_cast<float>(c.fprec(pz + one));
      stf32(p + Vec4::kX, px);
      stf32(p + Vec4::kY, static_cast<float>(c.fprec(burst_f(pos + Vec4::kY) + burst_f(guest_data::RaisedPointHeight))));
      stf32(p + Vec4::kZ, pz);
      st32(p + Vec4::kW, ld32(pos + Vec4::kW));

      c.icall_this(site(n_site), guest_addr::Random_Float, guest_data::GameRandomSeed);
      double theta = c.fprec_mul(c.fpop(), burst_f(guest_data::FloatTwoPi));
      c.fpush(theta);
      x87_op_fsincos(c);
      // The cosine and sine as FSINCOS leaves them: not rounded before they are used.
      double cosv = c.fpop();
      double sinv = c.fpop();
      // Both components are read before either store, since the new z needs the old x. The result
      // is written back, so the turns add up from fragment to fragment; y and w keep their values.
      double nx = burst_f(dir + Vec4::kX), nz = burst_f(dir + Vec4::kZ);
      stf32(dir + Vec4::kX, static_cast<float>(c.fprec_add(c.fprec_mul(nx, cosv), c.fprec_mul(nz, sinv))));
      stf32(dir + Vec4::kZ, static_cast<float>(c.fprec_sub(c.fprec_mul(nz, cosv), c.fprec_mul(nx, sinv))));
      c.g_ecx = self;
      // The result is ignored, so a fragment that could not be made does not stop the loop. The
      // second dir fills the unused third argument.
      c.call_this(site(n_site + 1), Object_SpawnFlungFragment, self, p, dir, dir);
    }
  }
  // Comes last because the loop still uses the object as requester and reads its scene position.
  // It also runs when there is no node.
  c.icall_this(site(5), guest_addr::RegisteredObject_RequestDestroy, self);
  c.g_eax = 1;
  c.ret(4);
}
