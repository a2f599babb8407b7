// The small orientation helpers that game code calls everywhere: folding an angle into one turn
// around zero, turning a vector about the x axis and the ground-plane distance to the character
// the player controls. All three leave their float result on the x87 stack (the rotation also
// answers its output in EAX); the caller removes the arguments.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

// (float angle) -> ST0: the angle folded into [-pi, pi]. Angles already inside the open half turn
// come back untouched; the others go through the runtime's remainder by the double full turn and,
// when that still lies outside, one float full turn is taken off (a non-negative argument) or put
// on (a negative one, or a NaN, which fails the test).
GUEST_FUNCTION(0x35C10, WrapAngle) {
  float angle = c.arg_f32(0);
  double half_turn = static_cast<double>(ldf32(guest_data::FloatPi));
  double a = static_cast<double>(angle);
  if (std::fabs(a) < half_turn) {
    c.fpush(a);
    c.ret(0);
    return;
  }
  c.fpush(a);
  c.fpush(ldf64(guest_data::DoubleTwoPi));
  c.icall(site(1), guest_addr::Crt_fmod);
  double r = c.st(0);
  if (std::fabs(r) < half_turn) {
    c.ret(0);
    return;
  }
  double full_turn = static_cast<double>(ldf32(guest_data::FloatTwoPi));
  if (a >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    c.st(0) = c.fprec_sub(r, full_turn);
  } else {
    c.st(0) = c.fprec_add(r, full_turn);
  }
  c.ret(0);
}

// (out, x, y, z, w, float angle) -> EAX = out: v turned about the x axis. The sine and cosine go
// through float locals (the cosine into the angle's own argument slot) before the products are
// formed; x is carried through the x87, w copied as a word.
GUEST_FUNCTION(0x34640, RotateVectorAboutX) {
  uint32_t out = c.arg(0);
  uint32_t v = c.arg_addr(1);  // the four floats passed by value
  uint32_t angle_slot = c.arg_addr(5);

  c.fpush(static_cast<double>(ldf32(angle_slot)));
  x87_op_fsin(c);
  float s = static_cast<float>(c.fpop());
  st32(out + Vec4::kW, ld32(v + Vec4::kW));
  c.fpush(static_cast<double>(ldf32(angle_slot)));
  x87_op_fcos(c);
  stf32(angle_slot, static_cast<float>(c.fpop()));
  double cs = static_cast<double>(ldf32(angle_slot));
  double sn = static_cast<double>(s);

  double y = static_cast<double>(ldf32(v + Vec4::kY));
  double z = static_cast<double>(ldf32(v + Vec4::kZ));
  double y_new = c.fprec(c.fprec(y * cs) - c.fprec(z * sn));
  double z_new = c.fprec(c.fprec(z * cs) + c.fprec(y * sn));

  stf32(out + Vec4::kX, static_cast<float>(x87_load_f32(v + Vec4::kX)));
  stf32(out + Vec4::kY, static_cast<float>(y_new));
  stf32(out + Vec4::kZ, static_cast<float>(z_new));
  c.g_eax = out;
  c.ret(0);
}

// (p) -> ST0: (p.x - o.x)^2 + (p.z - o.z)^2 against the position of the active character's scene
// object; the title's far-away constant when no character is active.
GUEST_FUNCTION(0x34550, GroundDistanceSqFromActiveCharacter) {
  uint32_t p = c.arg(0);
  uint32_t o = ld32(guest_data::ActiveCharacterSceneObject);
  if (o == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::LargeDistanceSentinel)));
    c.ret(0);
    return;
  }
  uint32_t pos = o + SceneNode::kPosition;
  double dx = c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) -
                      static_cast<double>(ldf32(pos + Vec4::kX)));
  double dz = c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) -
                      static_cast<double>(ldf32(pos + Vec4::kZ)));
  double dz2 = c.fprec(dz * dz);
  double dx2 = c.fprec(dx * dx);
  c.fpush(c.fprec(dz2 + dx2));
  c.ret(0);
}
