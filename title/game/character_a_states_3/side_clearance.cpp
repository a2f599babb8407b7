// Character A's heading vector from a yaw, its side clearance probes and the wall keeping that
// holds it at a set distance from one side, and the clear-path test along its probe vector.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace SC = SideClearance;

float sc_f32(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

// The heading of the character's probe frame, into out (a guest vector).
void probe_heading(GuestContext& c, uint32_t ret, uint32_t self, uint32_t out) {
  uint32_t scene = ld32(self + CA::kSceneObject);
  float a = sc_f32(c, static_cast<double>(ldf32(scene + CS::kYaw)) - ldf32(self + SC::kYawOffset));
  c.icall_cdecl(ret, guest_addr::HeadingVectorFromYaw, out, a);
}

// n = d x V (side A) or V x d (side B), each product and difference a float; fourth 0.
void side_direction(GuestContext& c, uint32_t d, bool side_a, float n[4]) {
  double dx = ldf32(d + Vec4::kX), dy = ldf32(d + Vec4::kY), dz = ldf32(d + Vec4::kZ);
  uint32_t v = guest_data::SideProbeAxis;
  double vx = ldf32(v + Vec4::kX), vy = ldf32(v + Vec4::kY), vz = ldf32(v + Vec4::kZ);
  auto cross = [&](double a1, double b1, double a2, double b2) {
    return sc_f32(c, static_cast<double>(sc_f32(c, a1 * b1)) - sc_f32(c, a2 * b2));
  };
  if (side_a) {
    n[0] = cross(dy, vz, dz, vy);
    n[1] = cross(dz, vx, dx, vz);
    n[2] = cross(dx, vy, dy, vx);
  } else {
    n[0] = cross(vy, dz, vz, dy);
    n[1] = cross(vz, dx, vx, dz);
    n[2] = cross(vx, dy, vy, dx);
  }
  n[3] = 0.0f;
}

// Probes one side and stores C_len x the free fraction in `field`.
void probe_side(GuestContext& c, uint32_t ret_heading, uint32_t ret_probe, uint32_t self, bool side_a,
                uint32_t field) {
  GuestLocal d(c, Vec4::kSize, 4);
  GuestLocal e(c, Vec4::kSize, 4);
  GuestLocal p(c, Vec4::kSize, 4);
  probe_heading(c, ret_heading, self, d.addr());
  float n[4];
  side_direction(c, d.addr(), side_a, n);
  double len = ldf32(guest_data::FloatFour);
  for (uint32_t k = 0; k < 4; ++k) stf32(e + 4 * k, sc_f32(c, len * n[k]));
  guest_copy(p.addr(), ld32(self + CA::kSceneObject) + CS::kPosition, Vec4::kSize);
  c.icall_std(ret_probe, guest_addr::Character_FindScenePointForPosition, p.addr(), e.addr());
  stf32(self + field, sc_f32(c, c.fprec_mul(ldf32(guest_data::FloatFour), c.fpop())));
}
}  // namespace

// cdecl (out, yaw); EAX = out = (-sin yaw, 0, -cos yaw, 0), through the rotation about y applied
// to (0, 0, -1, 0).
GUEST_FUNCTION(0xFFF20, HeadingVectorFromYaw) {
  uint32_t out = c.arg(0);
  double yaw = c.arg_f32(1);
  c.fpush(yaw);
  x87_op_fsin(c);
  float s = static_cast<float>(c.fpop());
  c.fpush(yaw);
  x87_op_fcos(c);
  float co = static_cast<float>(c.fpop());
  {
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal v(c, Vec4::kSize, 4);
    GuestLocal r(c, Vec4::kSize, 4);
    guest_fill32(m.addr(), 0, Matrix4::kSize / 4);
    stf32(m + Matrix4::element(0, 0), co);
    stf32(m + Matrix4::element(0, 2), -s);
    stf32(m + Matrix4::element(1, 1), 1.0f);
    stf32(m + Matrix4::element(2, 0), s);
    stf32(m + Matrix4::element(2, 2), co);
    stf32(m + Matrix4::element(3, 3), 1.0f);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, 0.0f);
    stf32(v + Vec4::kZ, -1.0f);
    stf32(v + Vec4::kW, 0.0f);
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, r.addr(), v.addr(), m.addr());
    guest_copy(out, r.addr(), Vec4::kSize);
  }
  c.g_eax = out;
  c.ret(0);
}

// (probeBoth); pops 4. Side A when it needs it; side B too only with probeBoth set (or when side
// A did not need a probe).
GUEST_FUNCTION(0x100960, CharacterA_ProbeSideClearances) {
  uint32_t self = c.g_ecx;
  uint32_t both = c.arg(0);
  uint32_t esi = c.g_esi;
  double reprobe = ldf32(guest_data::NormaliseMinLength);
  bool done = false;
  if (ldf32(self + SC::kSideA) < reprobe) {
    probe_side(c, site(1), site(2), self, true, SC::kSideA);
    done = both == 0;
  }
  if (!done && ldf32(self + SC::kSideB) < ldf32(guest_data::NormaliseMinLength)) {
    probe_side(c, site(3), site(4), self, false, SC::kSideB);
  }
  c.g_esi = esi;
  c.ret(4);
}

// No arguments. Eases one side's clearance towards the keeping distance and moves the character
// sideways by the same amount.
GUEST_FUNCTION(0x101020, CharacterA_KeepSideClearance) {
  uint32_t self = c.g_ecx;
  uint32_t esi = c.g_esi;
  double least = ldf32(guest_data::FloatTenThousandth);
  if (ldf32(self + SC::kSideA) > least && ldf32(self + SC::kSideB) > least) {
    bool side_a = ldf32(self + SC::kSideA) < ldf32(guest_data::FloatFour);
    uint32_t field = side_a ? SC::kSideA : SC::kSideB;
    double cl = ldf32(self + field);
    float t = sc_f32(c, static_cast<double>(ldf32(guest_data::Float_2F0AA4)) *
                            c.fprec(cl - ldf32(guest_data::Float_30B7E0)));
    stf32(self + field, sc_f32(c, cl - t));
    GuestLocal d(c, Vec4::kSize, 4);
    GuestLocal m(c, Vec4::kSize, 4);
    probe_heading(c, site(1), self, d.addr());
    float n[4];
    side_direction(c, d.addr(), side_a, n);
    double q = c.fprec(c.fprec(c.fprec(static_cast<double>(n[2]) * n[2]) + c.fprec(static_cast<double>(n[1]) * n[1])) +
                       c.fprec(static_cast<double>(n[0]) * n[0]));
    double c0 = ldf32(guest_data::FloatZero);
    double w = c0;  // the fourth component of the move stays on the x87 stack
    if (q >= c0) {
      c.fpush(q);
      x87_op_fsqrt(c);
      float len = static_cast<float>(c.fpop());
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        for (uint32_t j = 0; j < 3; ++j) n[j] = sc_f32(c, k * n[j]);
        w = c.fprec(c0 * k);
      }
    }
    stf32(m + Vec4::kX, sc_f32(c, static_cast<double>(t) * n[0]));
    stf32(m + Vec4::kY, sc_f32(c, static_cast<double>(t) * n[1]));
    stf32(m + Vec4::kZ, sc_f32(c, static_cast<double>(t) * n[2]));
    stf32(m + Vec4::kW, sc_f32(c, t * w));
    c.icall_this(site(2), guest_addr::SceneObject_Translate, ld32(self + CA::kSceneObject), m.addr());
  }
  c.g_esi = esi;
  c.ret(0);
}

// (ignored); AL = the free length along K x the probe vector, from just below the position,
// exceeds the clear threshold; pops 4.
GUEST_FUNCTION(0x1002C0, CharacterA_ProbeAheadClear) {
  uint32_t self = c.g_ecx;
  double k = ldf32(guest_data::Float_31C754);
  GuestLocal e(c, Vec4::kSize, 4);
  GuestLocal s(c, Vec4::kSize, 4);
  for (uint32_t j = 0; j < 4; ++j) stf32(e + 4 * j, sc_f32(c, k * ldf32(self + SC::kProbe + 4 * j)));
  uint32_t pos = ld32(self + CA::kSceneObject) + CS::kPosition;
  guest_copy(s.addr(), pos, Vec4::kSize);
  stf32(s + Vec4::kY, sc_f32(c, static_cast<double>(ldf32(pos + Vec4::kY)) - ldf32(guest_data::FloatQuarter)));
  c.icall_std(site(1), guest_addr::Character_FindScenePointForPosition, s.addr(), e.addr());
  bool clear = c.fprec_mul(k, c.fpop()) > ldf32(guest_data::FloatFour);
  s.release();
  e.release();
  c.set_al(clear ? 1 : 0);
  c.ret(4);
}
