// The shared distance routines (squared and plain, in space and in the x/z plane, from the active
// character) and the rotation of a vector about the vertical axis, used all over the game code.
#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

double shared_squared_3d(GuestContext& c, uint32_t a, uint32_t b) {
  double dx = c.fprec(static_cast<double>(ldf32(a + Vec4::kX)) - ldf32(b + Vec4::kX));
  double dy = c.fprec(static_cast<double>(ldf32(a + Vec4::kY)) - ldf32(b + Vec4::kY));
  double dz = c.fprec(static_cast<double>(ldf32(a + Vec4::kZ)) - ldf32(b + Vec4::kZ));
  double q = c.fprec(dz * dz);
  double r = c.fprec(dy * dy);
  double s = c.fprec(r + q);
  double t = c.fprec(dx * dx);
  return c.fprec(t + s);
}

double shared_squared_xz(GuestContext& c, uint32_t a, uint32_t b) {
  double dx = c.fprec(static_cast<double>(ldf32(a + Vec4::kX)) - ldf32(b + Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(a + Vec4::kZ)) - ldf32(b + Vec4::kZ));
  double q = c.fprec(dz * dz);
  double t = c.fprec(dx * dx);
  return c.fprec(t + q);
}

// The square root, or the title's lower bound for a value below it or not a number.
double shared_root(GuestContext& c, double s) {
  double bound = ldf32(guest_data::FloatZero);
  if (!(s >= bound)) return bound;
  return c.fprec_sqrt(s);
}

}  // namespace

// cdecl (a, b); ST0 = the squared distance; EAX = a, ECX = b.
GUEST_FUNCTION(0x45650, DistanceSquared3D) {
  uint32_t a = c.arg(0), b = c.arg(1);
  c.fpush(shared_squared_3d(c, a, b));
  c.g_eax = a;
  c.g_ecx = b;
  c.ret(0);
}

// cdecl (a, b); ST0 = the squared x/z distance.
GUEST_FUNCTION(0x472F0, DistanceSquaredXZ) {
  c.fpush(shared_squared_xz(c, c.arg(0), c.arg(1)));
  c.ret(0);
}

// cdecl (a, b); ST0 = the distance.
GUEST_FUNCTION(0x49640, Distance3D) {
  c.fpush(shared_root(c, shared_squared_3d(c, c.arg(0), c.arg(1))));
  c.ret(0);
}

// cdecl (a, b); ST0 = the x/z distance.
GUEST_FUNCTION(0x4B530, DistanceXZ) {
  c.fpush(shared_root(c, shared_squared_xz(c, c.arg(0), c.arg(1))));
  c.ret(0);
}

// cdecl (p, yOffset); ST0 = the squared distance from the active character (its y raised by the
// offset), the x difference rounded to single precision first.
GUEST_FUNCTION(0x4D430, DistanceSquaredFromActiveCharacter) {
  uint32_t o = ld32(guest_data::ActiveCharacterSceneObject);
  if (o == 0) {
    c.fpush(ldf32(guest_data::LargeDistanceSentinel));
    return c.ret(0);
  }
  uint32_t p = c.arg(0);
  float y_offset = c.arg_f32(1);
  uint32_t at = o + SceneObjectApi::kPosition;
  float dx = static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - ldf32(at + Vec4::kX)));
  double h = c.fprec(static_cast<double>(y_offset) + ldf32(at + Vec4::kY));
  double dy = c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) - h);
  double dz = c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - ldf32(at + Vec4::kZ));
  double q = c.fprec(dz * dz);
  double r = c.fprec(dy * dy);
  double s = c.fprec(r + q);
  double t = c.fprec(static_cast<double>(dx) * dx);
  c.fpush(c.fprec(t + s));
  c.ret(0);
}

// cdecl (out, x, y, z, w, angle); out = (x cos a + z sin a, y, z cos a - x sin a, w); EAX = out.
GUEST_FUNCTION(0x47320, RotateVectorAboutY) {
  uint32_t out = c.arg(0);
  double x = c.arg_f32(1);
  double z = c.arg_f32(3);
  float angle = c.arg_f32(5);
  c.fpush(angle);
  x87_op_fsin(c);
  double sn = c.fpop();
  st32(out + Vec4::kY, c.arg(2));
  st32(out + Vec4::kW, c.arg(4));
  c.fpush(angle);
  x87_op_fcos(c);
  double cs = c.fpop();
  double p1 = c.fprec_mul(x, cs);
  double p2 = c.fprec_mul(z, sn);
  float nx = static_cast<float>(c.fprec(p2 + p1));
  double p3 = c.fprec_mul(z, cs);
  double p4 = c.fprec_mul(x, sn);
  double nz = c.fprec(p3 - p4);
  stf32(out + Vec4::kZ, static_cast<float>(nz));
  stf32(out + Vec4::kX, nx);
  c.g_eax = out;
  c.ret(0);
}
