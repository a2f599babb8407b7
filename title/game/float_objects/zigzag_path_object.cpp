// The zigzag path object: its set-up (lowered, one model item, random motion parameters, a path of
// thirty points along its heading with alternating sideways offsets, a random target near home),
// and its two steering steps that turn and move it towards a point and bring its trail of path
// points up to date.
#include <cmath>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

double zz_ld(uint32_t a) { return static_cast<double>(ldf32(a)); }

// The vector (c0, 0, c1) turned by the yaw about the vertical axis: (x, 0, z, 0).
void zz_heading(GuestContext& c, double yaw, double v[4]) {
  double c0 = zz_ld(guest_data::FloatZero), c1 = zz_ld(guest_data::FloatTenth);
  double cs = x87_step::fcos(c, yaw), sn = x87_step::fsin(c, yaw);
  v[0] = static_cast<float>(c.fprec(c.fprec_mul(c0, cs) + c.fprec_mul(c1, sn)));
  v[1] = 0.0;
  v[2] = static_cast<float>(c.fprec(c.fprec_mul(c1, cs) - c.fprec_mul(c0, sn)));
  v[3] = 0.0;
}

// U = v x (one / |v|) (w = zero x that factor) when |v|^2 is not below zero and |v| exceeds the
// length epsilon; otherwise U = v.
void zz_unit(GuestContext& c, const double v[4], double u[4]) {
  double zero = zz_ld(guest_data::FloatZero);
  double q =
      c.fprec(c.fprec(c.fprec_mul(v[0], v[0]) + c.fprec_mul(v[1], v[1])) + c.fprec_mul(v[2], v[2]));
  for (int i = 0; i < 4; ++i) u[i] = v[i];
  if (q >= zero) {
    double l = x87_step::fsqrt(c, q);
    if (l > zz_ld(guest_data::NormaliseMinLength_2F03A0)) {
      double f = c.fprec_div(zz_ld(guest_data::FloatOne), l);
      for (int i = 0; i < 3; ++i) u[i] = static_cast<float>(c.fprec_mul(v[i], f));
      u[3] = static_cast<float>(c.fprec(zero * f));
    }
  }
}

// N = K x U, the side vector (w = 0).
void zz_side(GuestContext& c, const double u[4], double n[4]) {
  uint32_t k = guest_data::Vector_34DCD8;
  double kx = zz_ld(k + Vec4::kX), ky = zz_ld(k + Vec4::kY), kz = zz_ld(k + Vec4::kZ);
  n[0] = static_cast<float>(c.fprec(c.fprec_mul(ky, u[2]) - c.fprec_mul(kz, u[1])));
  n[1] = static_cast<float>(c.fprec(c.fprec_mul(kz, u[0]) - c.fprec_mul(kx, u[2])));
  n[2] = static_cast<float>(c.fprec(c.fprec_mul(kx, u[1]) - c.fprec_mul(ky, u[0])));
  n[3] = 0.0;
}

// Point j of the path: four floats at +1060 + 16 j.
uint32_t zz_point(uint32_t self, uint32_t j) { return self + ZigzagPathObject::kPoints + Vec4::kSize * j; }

// point = base + k x v (four components).
void zz_put(GuestContext& c, uint32_t point, const double base[4], double k, const double v[4]) {
  for (uint32_t i = 0; i < 4; ++i)
    stf32(point + 4 * i, static_cast<float>(c.fprec_add(base[i], c.fprec_mul(k, v[i]))));
}

// A turn towards the wanted angle: c1 x WrapAngle(wanted - current), cut to the turn limits; the
// turn is added to the angle as the x87 holds it.
double zz_turn(GuestContext& c, uint32_t ret, double wanted, double current) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(wanted, current)));
  double a = c.fprec_mul(zz_ld(guest_data::FloatTenth), c.fpop());
  double most = zz_ld(guest_data::Float_318244);
  if (std::fabs(a) > most) a = a < zz_ld(guest_data::FloatZero) ? zz_ld(guest_data::Float_31BA0C) : most;
  return a;
}

// One steering step towards q by h, the heading from the pitch too when three_d; the zigzag offset
// on the newest points only in the plane. Answers the squared distance left in ST0.
void zz_steer(GuestContext& c, GuestSite site, bool three_d) {
  uint32_t self = c.g_ecx;
  uint32_t q = c.arg(0);
  double h = c.arg_f32(1);
  uint32_t s = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rot = s + SceneObjectApi::kRotation;
  uint32_t pos = s + SceneObjectApi::kPosition;
  double zero = zz_ld(guest_data::FloatZero), one = zz_ld(guest_data::FloatOne);
  double rx = zz_ld(rot + Vec4::kX), yaw = zz_ld(rot + Vec4::kY);
  uint32_t r2 = ld32(rot + Vec4::kZ), r3 = ld32(rot + Vec4::kW);
  double v[4], u[4], n[4];
  if (three_d) {
    double c0 = zero, c1 = zz_ld(guest_data::FloatTenth);
    double cx = x87_step::fcos(c, rx), sx = x87_step::fsin(c, rx);
    double y = c.fprec(c.fprec_mul(c0, cx) - c.fprec_mul(c1, sx));
    double r = c.fprec(c.fprec_mul(c1, cx) + c.fprec_mul(c0, sx));
    double cy = x87_step::fcos(c, yaw), sy = x87_step::fsin(c, yaw);
    v[0] = static_cast<float>(c.fprec(c.fprec_mul(r, sy) + c.fprec_mul(c0, cy)));
    v[1] = static_cast<float>(y);
    v[2] = static_cast<float>(c.fprec(c.fprec_mul(r, cy) - c.fprec_mul(c0, sy)));
    v[3] = 0.0;
  } else {
    zz_heading(c, yaw, v);
  }
  zz_unit(c, v, u);
  if (!three_d) zz_side(c, u, n);
  // The turn towards the point.
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(zz_ld(q + 4 * i) - zz_ld(pos + 4 * i)));
  double l2 = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
  double dy = d[1];
  if (l2 >= zero) {
    double l = x87_step::fsqrt(c, l2);
    if (l > zz_ld(guest_data::NormaliseMinLength_2F03A0))
      dy = static_cast<float>(c.fprec_div(d[1], l));
  }
  double heading = c.fprec_add(x87_step::fpatan(c, d[0], d[2]), zz_ld(guest_data::FloatPi));
  double new_yaw = c.fprec(yaw + zz_turn(c, site(1), heading, yaw));
  c.icall_cdecl(site(2), guest_addr::ClampedArcSin, static_cast<float>(dy));
  double pitch = c.fpop();
  double new_rx = c.fprec(rx + zz_turn(c, site(3), pitch, rx));
  stf32(rot + Vec4::kX, static_cast<float>(new_rx));
  stf32(rot + Vec4::kY, static_cast<float>(new_yaw));
  st32(rot + Vec4::kZ, r2);
  st32(rot + Vec4::kW, r3);
  st8(s + SceneObjectApi::kWorldValid, 0);
  // The move along the heading and the path clocks.
  double moved[4];
  for (uint32_t i = 0; i < 4; ++i) {
    double m = static_cast<float>(c.fprec_mul(h, u[i]));
    moved[i] = static_cast<float>(c.fprec(zz_ld(pos + 4 * i) - m));
  }
  stf32(self + ZigzagPathObject::kPathClock, static_cast<float>(c.fprec(zz_ld(self + ZigzagPathObject::kPathClock) + h)));
  stf32(self + ZigzagPathObject::kTotalClock, static_cast<float>(c.fprec(zz_ld(self + ZigzagPathObject::kTotalClock) + h)));
  for (uint32_t i = 0; i < 4; ++i) stf32(pos + 4 * i, static_cast<float>(moved[i]));
  st8(s + SceneObjectApi::kWorldValid, 0);
  // The trail moves back one point each time a step length has been covered.
  double clock = zz_ld(self + ZigzagPathObject::kPathClock);
  double step = zz_ld(self + ZigzagPathObject::kStepLength);
  if (clock > step) {
    stf32(self + ZigzagPathObject::kPathClock, static_cast<float>(c.fprec(clock - step)));
    guest_copy(zz_point(self, 2), zz_point(self, 1), Vec4::kSize * (ZigzagPathObject::kPointCount - 1));
  }
  double head[4] = {moved[0], moved[1], moved[2], moved[3]};
  if (!three_d) {
    double ratio = c.fprec(zz_ld(self + ZigzagPathObject::kTotalClock) / step);
    double w = x87_step::fsin(c, c.fprec(zz_ld(guest_data::FloatHalfPi) * c.fprec(one + c.fprec(2.0 * ratio))));
    double amp = zz_ld(guest_data::Float_2F61A0);
    for (uint32_t i = 0; i < 4; ++i) {
      double o = static_cast<float>(c.fprec_mul(static_cast<float>(c.fprec_mul(amp, n[i])), w));
      head[i] = static_cast<float>(c.fprec(moved[i] + o));
    }
  }
  zz_put(c, zz_point(self, 0), head, -2.0, v);
  zz_put(c, zz_point(self, 1), head, -1.0, v);
  double e[3];
  for (uint32_t i = 0; i < 3; ++i) e[i] = c.fprec(zz_ld(q + 4 * i) - moved[i]);
  double left = c.fprec(c.fprec(c.fprec(e[0] * e[0]) + c.fprec(e[1] * e[1])) + c.fprec(e[2] * e[2]));
  c.fpush(left);
  c.ret(8);
}

}  // namespace

// Prepares a freshly placed object; EAX = 2, or -1 without its model item or a first attachment.
GUEST_FUNCTION(0x0E6BE0, ZigzagPathObject_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t s = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = s + SceneObjectApi::kPosition;
  double zero = zz_ld(guest_data::FloatZero);
  double hgt = zz_ld(guest_data::FloatOne);
  double v[4], u[4], n[4];
  zz_heading(c, zz_ld(s + SceneObjectApi::kYaw), v);
  zz_unit(c, v, u);
  zz_side(c, u, n);
  stf32(pos + Vec4::kY, static_cast<float>(c.fprec(zz_ld(pos + Vec4::kY) - hgt)));
  st8(s + SceneObjectApi::kWorldValid, 0);
  double p0[4] = {zz_ld(pos + Vec4::kX), zz_ld(pos + Vec4::kY), zz_ld(pos + Vec4::kZ), zz_ld(pos + Vec4::kW)};
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, SpawnedEffect::kPackageKey);
  c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, c.g_eax, ZigzagPathObject::kItemId);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::SceneObject_Attach, s, item);
  st8(item + FloatObjectItem::kTransformFlags, SceneObject::kTransformFlagsSet);
  if (ld32(item + FloatObjectItem::kModel) != 0)
    c.icall_this(site(4), guest_addr::RegisteredObject_AddListedItemA, self, item, self + ZigzagPathObject::kNode);
  st8(item + FloatObjectItem::kFlags, ld8(item + FloatObjectItem::kFlags) & ~FloatObjectItem::kShownBit);
  st32(self + ZigzagPathObject::kNode + LinkedNode::kOwner, self);
  st32(self + ZigzagPathObject::kPathClock, 0);
  st32(self + ZigzagPathObject::kTotalClock, 0);
  auto draw = [&](uint32_t n_site, uint32_t scale, double add) {
    double r = float_objects_random(c, site(n_site));
    return static_cast<float>(c.fprec(c.fprec_mul(r, zz_ld(scale)) + add));
  };
  stf32(self + ZigzagPathObject::kSpeed, draw(5, guest_data::Float_2FCE58, zz_ld(guest_data::Float_2F0AA0)));
  stf32(self + ZigzagPathObject::kStepLength, draw(6, guest_data::Float_2F7758, zz_ld(guest_data::FloatSixTenths)));
  stf32(self + ZigzagPathObject::kFrameStep, draw(7, guest_data::FloatTenth, zz_ld(guest_data::Float_2FABC0)));
  stf32(self + ZigzagPathObject::kTimer,
        static_cast<float>(
            c.fprec_mul(float_objects_random(c, site(8)), zz_ld(guest_data::FloatHundred))));
  uint32_t home = self + ZigzagPathObject::kHome;
  guest_copy(home, pos, Vec4::kSize);
  stf32(pos + Vec4::kY, static_cast<float>(c.fprec(zz_ld(home + Vec4::kY) - hgt)));
  st8(s + SceneObjectApi::kWorldValid, 0);
  // The path: two points behind, then the zigzag along the heading.
  zz_put(c, zz_point(self, 0), p0, -2.0, v);
  zz_put(c, zz_point(self, 1), p0, -1.0, v);
  double step = zz_ld(self + ZigzagPathObject::kStepLength);
  double delta[4], r[4] = {p0[0], p0[1], p0[2], p0[3]};
  for (uint32_t i = 0; i < 4; ++i) delta[i] = static_cast<float>(c.fprec_mul(step, u[i]));
  for (uint32_t j = 2; j < ZigzagPathObject::kPointCount; ++j) {
    double a = c.fprec(c.fprec_mul(static_cast<double>(j & 1), zz_ld(guest_data::FloatPi)) +
                       zz_ld(guest_data::FloatHalfPi));
    double side = c.fprec_mul(zz_ld(guest_data::Float_2F61A0), x87_step::fsin(c, a));
    zz_put(c, zz_point(self, j), r, side, n);
    for (uint32_t i = 0; i < 4; ++i) r[i] = static_cast<float>(c.fprec(r[i] + delta[i]));
  }
  // The target: (zero, 0, 2) turned by a random angle, added to home; the angle and the sideways
  // factors above go to the sine unrounded.
  double theta = c.fprec_mul(float_objects_random(c, site(9)), zz_ld(guest_data::FloatTwoPi));
  double sn = x87_step::fsin(c, theta), cs = x87_step::fcos(c, theta);
  uint32_t target = self + ZigzagPathObject::kTarget;
  stf32(target + Vec4::kX,
        static_cast<float>(c.fprec(zz_ld(home + Vec4::kX) +
                                   c.fprec(c.fprec_mul(2.0, sn) + c.fprec_mul(zero, cs)))));
  st32(target + Vec4::kY, ld32(home + Vec4::kY));
  stf32(target + Vec4::kZ,
        static_cast<float>(c.fprec(zz_ld(home + Vec4::kZ) +
                                   c.fprec(c.fprec_mul(2.0, cs) - c.fprec_mul(zero, sn)))));
  st32(target + Vec4::kW, ld32(home + Vec4::kW));
  st32(self + ZigzagPathObject::kMode, static_cast<uint32_t>(ZigzagPathObject::kSetUpMode));
  if (s != 0) st32(s + ZigzagPathObject::kSceneMode, ZigzagPathObject::kSceneModeValue);
  c.icall_this(site(10), guest_addr::SceneObject_SetGroupMask, s, guest_data::AssetManager, ZigzagPathObject::kGroupMask);
  c.icall_this(site(11), guest_addr::GameObject_SetFlags, self, ZigzagPathObject::kFlagsMask);
  uint32_t first = object_interface_model_item_of_scene(s);
  if (first != 0) {
    st8(first + FloatObjectItem::kFlags, ld8(first + FloatObjectItem::kFlags) & ~FloatObjectItem::kShownBit);
    c.g_eax = 2;
  } else {
    c.g_eax = 0xFFFFFFFFu;
  }
  c.ret(0);
}

// (point, step): one step in the plane with the zigzag trail; ST0 = the squared distance left.
GUEST_FUNCTION(0x0E7240, ZigzagPathObject_SteerStep) { zz_steer(c, site, false); }

// (point, step): one step in three dimensions with a straight trail; ST0 as above.
GUEST_FUNCTION(0x0E7A40, ZigzagPathObject_SteerStepB) { zz_steer(c, site, true); }
