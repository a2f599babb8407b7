// The crossing gate's test of character D's model record passing through the gate's plane.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_objects_1.h"

namespace {

// ((n.x v.x + n.y v.y) + n.z v.z) + n.w v.w.
double character_d_gate_dot(const GuestContext& c, const double n[4], const double v[4]) {
  double s = c.fprec(c.fprec_mul(n[0], v[0]) + c.fprec_mul(n[1], v[1]));
  s = c.fprec(s + c.fprec_mul(n[2], v[2]));
  return c.fprec(s + c.fprec_mul(n[3], v[3]));
}

}  // namespace

GUEST_FUNCTION(0x11C790, CrossingGate_CheckCharacterDCrossing) {
  uint32_t self = c.g_ecx;
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active == 0 || ld32(active + CharacterD::kKind) != CharacterD::kKindD) {
    c.g_eax = CrossingGate::kResultDone;
    c.ret(0);
    return;
  }
  uint32_t placement = ld32(self + CrossingGate::kPlacement);
  if (placement == 0) {
    c.g_eax = CrossingGate::kResultNoRecord;
    c.ret(0);
    return;
  }
  uint32_t model = ld32(active + CharacterD::kModelRecord);
  uint32_t scene = ld32(self + CrossingGate::kSceneObject);
  GuestVec4 p{scene + SceneNode::kPosition};
  GuestVec4 rot{scene + SceneNode::kRotation};
  GuestVec4 a{model + CharacterDModelRecord::kStartPoint};
  GuestVec4 b{model + CharacterDModelRecord::kAdvancedPoint};
  double n[4];
  {
    GuestLocal out(c, 16, 4);
    c.icall_cdecl(site(1), guest_addr::RotateVector, out.addr(), 0.0f, 0.0f, -1.0f, 0.0f, ld32(rot.at(0)),
                  ld32(rot.at(1)), ld32(rot.at(2)), ld32(rot.at(3)), CrossingGate::kRotationMode);
    for (int k = 0; k < 4; ++k) n[k] = GuestVec4{out.addr()}.get(k);
  }
  double e[4], f[4];
  for (int k = 0; k < 4; ++k) {
    double pk = p.get(k);
    e[k] = c.fprec(pk - static_cast<double>(b.get(k)));
    f[k] = c.fprec(pk - static_cast<double>(a.get(k)));
  }
  double r = c.fprec(static_cast<double>(ldf32(placement + CrossingGatePlacement::kRadius)) *
                     static_cast<double>(ldf32(guest_data::FloatHalf)));
  double dist = c.fprec(c.fprec(e[0] * e[0]) + c.fprec(e[1] * e[1]));
  dist = c.fprec(dist + c.fprec(e[2] * e[2]));
  if (!(c.fprec(r * r) > dist)) {
    c.g_eax = CrossingGate::kResultDone;
    c.ret(0);
    return;
  }
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double av = character_d_gate_dot(c, n, f);
  double bv = character_d_gate_dot(c, n, e);
  if (bv < zero) {
    if (av > zero) {
      c.vcall(site(2), self, CrossingGate::kSlotForward);
      c.ret(0);
      return;
    }
  } else if (av < zero) {
    c.vcall(site(3), self, CrossingGate::kSlotBackward);
    c.ret(0);
    return;
  }
  c.g_eax = CrossingGate::kResultDone;
  c.ret(0);
}
