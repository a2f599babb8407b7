// The projectile: its launcher through the object factory, the set-up of its ballistic flight,
// its per-frame step, and its creator.
#include "title/game/object_core/projectile_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace ProjectileConst {
inline constexpr uint32_t kKey41 = 0x41000032u;
inline constexpr uint32_t kKey42 = 0x4200006Eu;
inline constexpr uint32_t kImpact = 0x0400016Du;
}  // namespace ProjectileConst

// Widening a float to double is exact, so rounding starts only in the arithmetic that follows.
double pj_f(uint32_t a) { return static_cast<double>(ldf32(a)); }

// The root is taken on the emulated x87 stack, not with std::sqrt, so it follows the guest's
// control word. The push and the pop balance, which leaves the stack as it was.
double pj_sqrt(GuestContext& c, double v) {
  c.fpush(v);
  x87_op_fsqrt(c);
  return c.fpop();
}

}  // namespace

// (record); AL = 1 when the model was attached and the flight worked out.
GUEST_FUNCTION(0x30080, ProjectileObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  // The variant goes before the type, the reverse of their order in the record.
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ld32(rec + LaunchRecord::kModelVariant),
               ld32(rec + LaunchRecord::kModelType), 0u, 0u, 1u);
  // This return comes before any flight field is written, so a failed set-up leaves the old values
  // in the object.
  if (c.g_eax == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t a_pt = rec + LaunchRecord::kStart, b_pt = rec + LaunchRecord::kTarget;
  double dx = c.fprec(pj_f(b_pt + Vec4::kX) - pj_f(a_pt + Vec4::kX));
  double dy = c.fprec(pj_f(b_pt + Vec4::kY) - pj_f(a_pt + Vec4::kY));
  double dz = c.fprec(pj_f(b_pt + Vec4::kZ) - pj_f(a_pt + Vec4::kZ));
  double zero = pj_f(guest_data::FloatZero);
  double s2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  double h, m;
  // Written as a negated comparison so that a NaN takes this branch; a sum of squares is never
  // below zero.
  if (!(s2 >= zero)) {
    h = zero;
    m = pj_sqrt(c, zero);
  } else {
    h = pj_sqrt(c, s2);
    m = !(h >= zero) ? zero : pj_sqrt(c, h);
  }
  // The horizontal speed grows with the square root of the distance, so a target four times as far
  // takes twice as long. The absolute value makes the sign of the record's speed irrelevant. With
  // h = 20 and a speed of sqrt(20)/10, a = 2 and q = 10 steps.
  double a = std::fabs(c.fprec_mul(pj_f(rec + LaunchRecord::kSpeed), m));
  double q = c.fprec_div(h, a);
  double g = pj_f(rec + LaunchRecord::kGravity);
  double half = pj_f(guest_data::FloatHalf);
  double k = pj_f(guest_data::FloatOne);
  st32(self + ProjectileObject::kVelocity + Vec4::kW, 0);
  // Solves dy = vy * q + half * g * q * q for vy. With dy = 2, g = -0.04 and q = 10 the gravity
  // term is -2, so vy = (2 + 2) / 10 = 0.4. The order of the products and the rounding after each
  // one decide the last bits of the result.
  double vy = c.fprec(c.fprec(dy - c.fprec(half * c.fprec(c.fprec(g * q) * q))) / q);
  stf32(self + ProjectileObject::kVelocity + Vec4::kY, static_cast<float>(vy));
  // One reciprocal serves both x and z; dividing each by h instead could round differently.
  double r = c.fprec_div(k, h);
  stf32(self + ProjectileObject::kVelocity + Vec4::kX, static_cast<float>(c.fprec(a * c.fprec(dx * r))));
  stf32(self + ProjectileObject::kVelocity + Vec4::kZ, static_cast<float>(c.fprec(a * c.fprec(dz * r))));
  stf32(self + ProjectileObject::kRemaining, static_cast<float>(q));
  GuestVec4{self + ProjectileObject::kTarget}.copy_from(GuestVec4{b_pt});
  // Copied as a raw word, so gravity keeps its exact bits.
  st32(self + ProjectileObject::kGravity, ld32(rec + LaunchRecord::kGravity));
  st32(self + ProjectileObject::kLauncherId, ld32(rec + LaunchRecord::kLauncherId));
  c.set_al(1);
  c.ret(4);
}

// EAX = 2 while flying; -1 on arrival, after the launcher is told and the impact spawned.
GUEST_FUNCTION(0x301E0, ProjectileObject_Step) {
  uint32_t self = c.g_ecx;
  double remaining = pj_f(self + ProjectileObject::kRemaining);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The count is tested before the move, so a count of 1.5 gives two moves and the third call
  // arrives. The negated comparison makes a NaN count arrive too.
  if (!(remaining > pj_f(guest_data::FloatZero))) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + ProjectileObject::kLauncherId), 0u);
    uint32_t launcher = c.g_eax;
    // The launcher is held by id and looked up only now, so it may no longer be found; the impact
    // is spawned either way.
    if (launcher != 0) {
      st32(launcher + BehaviourObject::kFlags,
           ld32(launcher + BehaviourObject::kFlags) | BehaviourObject::kProjectileArrived);
    }
    c.icall_cdecl(site(2), guest_addr::SpawnTypedObjectAtObject, ProjectileConst::kImpact, scene, 0u);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  stf32(self + ProjectileObject::kRemaining,
        static_cast<float>(c.fprec(remaining - pj_f(guest_data::FloatOne))));
  // The move uses the velocity from before this step's gravity; swapping the two would change the
  // arc.
  c.icall_this(site(3), guest_addr::SceneObject_Translate, scene, self + ProjectileObject::kVelocity);
  uint32_t vy = self + ProjectileObject::kVelocity + Vec4::kY;
  stf32(vy, static_cast<float>(c.fprec(pj_f(vy) + pj_f(self + ProjectileObject::kGravity))));
  c.g_eax = 2;
  c.ret(0);
}

// (record); EAX = the flying projectile, or 0 (a created object whose set-up failed is marked for
// removal).
GUEST_FUNCTION(0x307F0, ProjectileObject_Launch) {
  uint32_t rec = c.arg(0);
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, ProjectileConst::kKey41,
               ProjectileConst::kKey42, rec, 0u, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    // Setup reports through AL alone, so only the low byte of EAX is tested below.
    c.call_this(site(2), ProjectileObject_Setup, obj, rec);
    if (c.al() == 0) {
      st32(obj + ProjectileObject::kLifeWord, 0xFFFFFFFFu);
      obj = 0;
    }
  }
  c.g_eax = obj;
  c.ret(0);
}

// The vtable is written after the base constructor so that the projectile's own is the one that
// stays. A failed allocation returns 0 with nothing constructed.
GUEST_FUNCTION(0x30E10, ProjectileObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ProjectileObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::ProjectileObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// Create's own return also serves as the stub's, so no guest work may follow the call.
GUEST_FUNCTION(0x30E80, ProjectileObject_CreateStub) { ProjectileObject_Create(); }

GUEST_FUNCTION(0x30DA0, ProjectileObject_GetTypeDescriptor) {
  c.g_eax = guest_data::ProjectileObject_TypeDescriptor;
  c.ret(0);
}
