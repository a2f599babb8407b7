// Character A's ground tilt step: three vertical probes placed in a triangle near the active
// character, one per frame over a four-frame cycle, give the plane of the ground; its normal,
// limited to a cone around the vertical and the model's vector, is the target that the body's up
// vector eases towards. The routine's tail (easing and the registry check) and the rest of its
// point placing are entered on their own as well, on the routine's own guest frame.
#include <bit>
#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace Co = CharacterObject;
namespace Cs = CharacterScene;
namespace Sq = SegmentQuery;

// Character fields of the probe cycle.
inline constexpr uint32_t kTiltProbeHeights = 1848;  // f32 x 3
inline constexpr uint32_t kTiltGroundHeights = 1864;  // f32 x 3
inline constexpr uint32_t kTiltAnchor = 1876;         // f32 x 4
inline constexpr uint32_t kTiltSurfaceBits = 1892;
inline constexpr uint32_t kTiltCycle = 1908;
inline constexpr uint32_t kTiltCarrierSerial = 2012;
inline constexpr uint32_t kTiltTarget = 2244;    // f32 x 4
inline constexpr uint32_t kTiltCurrent = 2260;   // f32 x 4
inline constexpr uint32_t kTiltPrevious = 2276;  // f32 x 4
inline constexpr uint32_t kTiltEase = 0x1;       // +1356 bits
inline constexpr uint32_t kTiltFastEase = 0x2;
inline constexpr uint32_t kTiltProbe = 0x4;
inline constexpr uint32_t kTiltAligned = 0x2;    // +1360 bit
// The model record's vector and its flag word.
inline constexpr uint32_t kTiltModelVector = 256;  // f32 x 4
inline constexpr uint32_t kTiltModelFlags = 340;
inline constexpr uint32_t kTiltProbesInvalid = 0x1;
inline constexpr uint32_t kTiltSerial = 8;        // serial ID of the carrying object
inline constexpr uint32_t kTiltYaw = 220;         // f32 of the active character's scene object

// The routine's guest frame: S = ESP after the prologue (entry ESP - 336).
inline constexpr uint32_t kTiltLocals = 320;
inline constexpr uint32_t kTiltCx = 16;
inline constexpr uint32_t kTiltCz = 24;
inline constexpr uint32_t kTiltEased = 32;      // f32 x 4
inline constexpr uint32_t kTiltRotation = 48;   // f32 x 4
inline constexpr uint32_t kTiltAngle2 = 64;     // a + the side angle; the step length in the tail
inline constexpr uint32_t kTiltDivisor = 68;
inline constexpr uint32_t kTiltCopy = 92;       // f32 x 4
inline constexpr uint32_t kTiltUp = 108;        // f32 x 4
inline constexpr uint32_t kTiltDelta = 124;     // f32 x 4
inline constexpr uint32_t kTiltQuery = 140;

inline constexpr uint32_t kTiltCycleEntries = 4;
inline constexpr uint32_t kTiltTailSites = 30;  // first call site of the tail in the routine
inline constexpr uint32_t kTiltModeSlot = 9;
inline constexpr uint32_t kTiltAlignedState = 40;
inline constexpr uint32_t kTiltCameraType = 9;
inline constexpr uint32_t kTiltCameraMode = 2;
inline constexpr uint32_t kTiltCarrierBit = 0x80;
inline constexpr float kTiltDown = -4.0f;
inline constexpr float kTiltFastDivisor = 5.0f;
inline constexpr uint32_t kTiltFastStepBits = 0x3D03C9EE;
inline constexpr float kTiltDivisorSome = 8.0f;
inline constexpr uint32_t kTiltStepSomeBits = 0x3CAFB7E9;
inline constexpr float kTiltDivisorNone = 15.0f;
inline constexpr uint32_t kTiltStepNoneBits = 0x3C52DCB1;
inline constexpr uint32_t kTiltGroundConeBits = 0x3F24BC6A;
inline constexpr uint32_t kTiltModelConeBits = 0x3EA4BC6A;

float tilt_bits(uint32_t b) { return std::bit_cast<float>(b); }

double tilt_sin(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fsin(c);
  return c.fpop();
}

double tilt_cos(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fcos(c);
  return c.fpop();
}

void tilt_set(uint32_t v, float x, float y, float z, float w) {
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, y);
  stf32(v + Vec4::kZ, z);
  stf32(v + Vec4::kW, w);
}

void tilt_copy(uint32_t dst, uint32_t src) {
  for (uint32_t i = 0; i < 4; ++i) st32(dst + 4 * i, ld32(src + 4 * i));
}

uint32_t tilt_active() { return ld32(guest_data::ActiveCharacterSceneObject); }

// The three probe points from the centre (cx, cz at S+16, S+24), the angle of point 2 (S+64),
// the active character's yaw a, K*sin(a), the start height and the w of the position.
void tilt_place_points(GuestContext& c, uint32_t s, double a, double ksin_a, double y0, double pw) {
  double k = ldf32(guest_data::GroundProbeRadius);
  double cx = ldf32(s + kTiltCx), cz = ldf32(s + kTiltCz);
  double a2 = ldf32(s + kTiltAngle2);
  double a3 = c.fprec(a - double(ldf32(guest_data::Float_31B6DC)));
  struct {
    uint32_t p;
    double sx, cz;
  } pts[3] = {{guest_data::GroundProbePoint1, ksin_a, c.fprec_mul(k, tilt_cos(c, a))},
              {guest_data::GroundProbePoint2, c.fprec_mul(k, tilt_sin(c, a2)),
               c.fprec_mul(k, tilt_cos(c, a2))},
              {guest_data::GroundProbePoint3, c.fprec_mul(k, tilt_sin(c, a3)),
               c.fprec_mul(k, tilt_cos(c, a3))}};
  for (const auto& q : pts) {
    tilt_set(q.p, static_cast<float>(c.fprec_add(cx, q.sx)), static_cast<float>(y0),
             static_cast<float>(c.fprec_add(cz, q.cz)), static_cast<float>(pw));
  }
}

// One vertical probe from P, 4 units down; H and G take the height above the ground and the
// ground's y, and P is lowered to its height above the ground point. Uses four call sites.
void tilt_probe(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t s,
                uint32_t p, uint32_t h, uint32_t g) {
  uint32_t q = s + kTiltQuery;
  c.icall_this(site(n), guest_addr::Segment_Set, q, p, s + kTiltDelta, 0u, 0u, 0u, 0u);
  c.icall_this(site(n + 1), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager,
               q, 0u);
  c.icall_this(site(n + 2), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager,
               q);
  double lift = ldf32(guest_data::FloatHalf);
  double d = c.fprec(double(ldf32(q + Sq::kLimit)) * double(ldf32(guest_data::FloatFour)));
  double py = ldf32(p + Vec4::kY);
  stf32(self + h, static_cast<float>(c.fprec(d - lift)));
  stf32(self + g, static_cast<float>(c.fprec(py - d)));
  stf32(p + Vec4::kY, static_cast<float>(c.fprec(py - c.fprec(d - lift))));
  if (ld8(q + Sq::kResult) == 0) return;
  c.icall_this(site(n + 3), guest_addr::EntryRef_GetU16At6, q + Sq::kHitPartRef);
  st32(self + kTiltSurfaceBits, ld32(self + kTiltSurfaceBits) | (c.g_eax & 0xFFFF));
  c.icall_this(site(n + 4), guest_addr::EntryRef_GetU16At6, q + Sq::kHitPartRef);
  if ((c.g_eax & kTiltCarrierBit) == 0) return;
  c.icall_this(site(n + 5), guest_addr::SceneNode_FindSceneObjectLink, ld32(q + Sq::kHitObject));
  uint32_t x = c.g_eax;
  if (x == 0) return;
  c.vcall(site(n + 6), x, 0);
  for (uint32_t t = c.g_eax; t != 0; t = ld32(t)) {
    if (t == guest_data::TypeDescriptor3137F0) {
      st32(self + kTiltCarrierSerial, ld32(x + kTiltSerial));
      return;
    }
  }
}
inline constexpr uint32_t kTiltProbeSites = 7;

// Whether ((w + z) + x) * K + y < K: the vector points below the plane it is measured against.
bool tilt_below(GuestContext& c, uint32_t v) {
  double k0 = ldf32(guest_data::FloatZero);
  double sum = c.fprec(c.fprec(double(ldf32(v + Vec4::kW)) + double(ldf32(v + Vec4::kZ))) +
                       double(ldf32(v + Vec4::kX)));
  return c.fprec(c.fprec(sum * k0) + double(ldf32(v + Vec4::kY))) < k0;
}

void tilt_negate(GuestContext& c, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i) stf32(v + 4 * i, static_cast<float>(-double(ldf32(v + 4 * i))));
  (void)c;
}

// The plane of the three points; its normal turned down-up, limited to the cone around the
// vertical and around the model's vector (uses three call sites).
void tilt_normal(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t s,
                 uint32_t model) {
  GuestVec4 p1{guest_data::GroundProbePoint1}, p2{guest_data::GroundProbePoint2},
      p3{guest_data::GroundProbePoint3};
  double e1[3], e2[3];
  for (int i = 0; i < 3; ++i) {
    e1[i] = c.fprec(double(p2.get(i)) - double(p1.get(i)));
    e2[i] = c.fprec(double(p3.get(i)) - double(p1.get(i)));
  }
  double nx = c.fprec(c.fprec(e1[1] * e2[2]) - c.fprec(e1[2] * e2[1]));
  double ny = c.fprec(c.fprec(e1[2] * e2[0]) - c.fprec(e1[0] * e2[2]));
  double nz = c.fprec(c.fprec(e1[0] * e2[1]) - c.fprec(e1[1] * e2[0]));
  double q = c.fprec(c.fprec(c.fprec(nx * nx) + c.fprec(nz * nz)) + c.fprec(ny * ny));
  double k0 = ldf32(guest_data::FloatZero), k1 = ldf32(guest_data::FloatOne);
  GuestLocal v(c, Vec4::kSize, 16);
  GuestLocal m(c, Vec4::kSize, 16);
  double l = (q < k0 || std::isnan(q)) ? k0 : c.fprec_sqrt(q);
  if (q < k0 || std::isnan(q) || l == k0) {
    tilt_set(v.addr(), static_cast<float>(-k1), static_cast<float>(-k0), -0.0f, -0.0f);
  } else {
    double f = c.fprec(k1 / l);
    tilt_set(v.addr(), static_cast<float>(-c.fprec(nx * f)), static_cast<float>(-c.fprec(ny * f)),
             static_cast<float>(-c.fprec(nz * f)), static_cast<float>(-c.fprec(k0 * f)));
  }
  c.icall_cdecl(site(n), guest_addr::ClampVectorToCone, v.addr(), s + kTiltUp,
                tilt_bits(kTiltGroundConeBits));
  c.icall_this(site(n + 1), guest_addr::ModelRecord_GetVector256, model, m.addr());
  GuestVec4 mv{m.addr()};
  double mq = c.fprec(c.fprec(c.fprec(double(mv.get(0)) * mv.get(0)) +
                              c.fprec(double(mv.get(2)) * mv.get(2))) +
                      c.fprec(double(mv.get(1)) * mv.get(1)));
  if (!(mq > double(ldf32(guest_data::Float_31B6E0)))) {
    tilt_copy(v.addr(), s + kTiltUp);
  } else {
    if (tilt_below(c, m.addr())) tilt_negate(c, m.addr());
    c.icall_cdecl(site(n + 2), guest_addr::ClampVectorToCone, v.addr(), m.addr(),
                  tilt_bits(kTiltModelConeBits));
  }
  tilt_copy(self + kTiltTarget, v.addr());
}
inline constexpr uint32_t kTiltNormalSites = 3;

// The three probes of the cycle: which count as valid, the easing pair, and the new target.
void tilt_evaluate(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t s,
                   uint32_t model) {
  double top = ldf32(guest_data::Float_31B6E8), near = ldf32(guest_data::Float_31B6E4);
  double h1 = ldf32(self + kTiltProbeHeights);
  double h2 = ldf32(self + kTiltProbeHeights + Vec4::kY);
  double h3 = ldf32(self + kTiltProbeHeights + Vec4::kZ);
  bool valid1 = h1 < top;
  bool valid2 = h2 < top || (valid1 && std::fabs(c.fprec(h2 - h1)) < near);
  bool valid3 = h3 < top || (valid1 && std::fabs(c.fprec(h3 - h1)) < near);
  st32(model + kTiltModelFlags, ld32(model + kTiltModelFlags) | kTiltProbesInvalid);
  stf32(guest_data::GroundTiltEaseDivisor, kTiltDivisorSome);
  st32(guest_data::GroundTiltMaxStep, kTiltStepSomeBits);
  uint32_t flags = ld32(self + Co::kControlFlags);
  if (!valid2 && !valid3) {
    if (valid1) return;
    if ((flags & kTiltProbe) != 0) tilt_set(self + kTiltTarget, 0.0f, 1.0f, 0.0f, 0.0f);
    stf32(guest_data::GroundTiltEaseDivisor, kTiltDivisorNone);
    st32(guest_data::GroundTiltMaxStep, kTiltStepNoneBits);
    return;
  }
  if (valid1 && valid2 && valid3) {
    st32(model + kTiltModelFlags, ld32(model + kTiltModelFlags) & ~kTiltProbesInvalid);
    if ((flags & kTiltProbe) != 0) tilt_normal(c, site, n, self, s, model);
  }
}

// Easing of the up vector and the registry check, then the routine's epilogue. `ebx` is the
// register's value: it is passed where the routine passes its zero.
void tilt_tail(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t ebx) {
  uint32_t s = c.g_esp;
  uint32_t active = tilt_active();
  if ((ld32(self + Co::kControlFlags) & kTiltEase) != 0) {
    float b = ldf32(guest_data::GroundTiltEaseDivisor);
    float a = ldf32(guest_data::GroundTiltMaxStep);
    if ((ld32(self + Co::kControlFlags) & kTiltFastEase) != 0) {
      b = kTiltFastDivisor;
      a = tilt_bits(kTiltFastStepBits);
    }
    stf32(s + kTiltAngle2, a);
    stf32(s + kTiltDivisor, b);
    tilt_copy(s + kTiltCopy, self + kTiltCurrent);
    tilt_copy(self + kTiltPrevious, s + kTiltCopy);
    c.icall_cdecl(site(n + 0), guest_addr::VectorGeometryQueryA, s + kTiltEased, s + kTiltCopy,
                  self + kTiltTarget, b, a);
    tilt_copy(s + kTiltCopy, s + kTiltEased);
    tilt_copy(self + kTiltCurrent, s + kTiltCopy);
    c.icall_cdecl(site(n + 1), guest_addr::UpAndHeadingToAngles, s + kTiltRotation, s + kTiltCopy,
                  ldf32(active + kTiltYaw));
    uint32_t scene = ld32(self + Co::kSceneObject);
    tilt_copy(scene + Cs::kRotation, s + kTiltRotation);
    st8(scene + Cs::kTransformValid, 0);
  }
  c.icall_this(site(n + 2), guest_addr::Character_TestPlaneCrossing, self);
  if (c.al() != 0) {
    c.icall_this(site(n + 3), guest_addr::Character_SetBehaviourState, self, kTiltAlignedState, ebx,
                 ebx);
    st32(self + Co::kBehaviourFlags, ld32(self + Co::kBehaviourFlags) | kTiltAligned);
    c.icall_cdecl(site(n + 4), guest_addr::CameraCreateByType, kTiltCameraType, kTiltCameraMode,
                  tilt_active(), ebx, ebx);
  }
  c.g_edi = c.pop();
  c.g_esi = c.pop();
  c.g_ebp = c.pop();
  c.g_ebx = c.pop();
  c.g_esp += kTiltLocals;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0xDF88C, CharacterA_GroundTiltTailDF88C) {
  tilt_tail(c, site, 1, c.g_esi, c.g_ebx);
}

GUEST_FUNCTION(0xDF88A, CharacterA_GroundTiltTailDF88A) {
  c.g_ebx = 0;
  CharacterA_GroundTiltTailDF88C();
}

// Within the placing of the probe points: ST0 = K*sin(a), ST1 = the start height, ST2 = the w
// of the position; the rest of the placing, the first probe, then the tail.
GUEST_FUNCTION(0xE0000, CharacterA_GroundTiltProbeE0000) {
  uint32_t self = c.g_esi;
  uint32_t s = c.g_esp;
  double ksin_a = c.fpop();
  double y0 = c.fpop();
  double pw = c.fpop();
  double a = ldf32(tilt_active() + kTiltYaw);
  tilt_place_points(c, s, a, ksin_a, y0, pw);
  tilt_probe(c, site, 1, self, s, guest_data::GroundProbePoint1, kTiltProbeHeights,
             kTiltGroundHeights);
  CharacterA_GroundTiltTailDF88C();
}

GUEST_FUNCTION(0xDF420, CharacterA_GroundTiltStep) {
  uint32_t self = c.g_ecx;
  c.g_esp -= kTiltLocals;
  c.push(c.g_ebx);
  c.push(c.g_ebp);
  c.push(c.g_esi);
  c.push(c.g_edi);
  uint32_t s = c.g_esp;
  c.g_esi = self;
  c.g_ebx = 0;
  uint32_t guard = ld32(guest_data::GroundProbePointsGuard);
  if ((guard & 1) == 0) st32(guest_data::GroundProbePointsGuard, guard | 7);
  uint32_t scene = ld32(self + Co::kSceneObject);
  uint32_t model = ld32(scene + Cs::kModel);
  tilt_set(s + kTiltUp, 0.0f, 1.0f, 0.0f, 0.0f);
  tilt_set(s + kTiltDelta, 0.0f, kTiltDown, 0.0f, 0.0f);
  st32(s + kTiltQuery + Sq::kHitPart, 0);
  uint32_t target = self + kTiltTarget;
  uint32_t cycle = self + kTiltCycle;

  c.icall_this(site(1), guest_addr::Character_HasLink908Or912, self);
  if (c.al() != 0) {
    tilt_set(target, 0.0f, 1.0f, 0.0f, 0.0f);
    c.icall_this(site(2), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) {
      tilt_copy(target, model + kTiltModelVector);
      if (tilt_below(c, target)) tilt_negate(c, target);
      GuestVec4 t{target};
      double sq = c.fprec(c.fprec(c.fprec(double(t.get(0)) * t.get(0)) +
                                  c.fprec(double(t.get(1)) * t.get(1))) +
                          c.fprec(double(t.get(2)) * t.get(2)));
      if (sq < double(ldf32(guest_data::FloatTenThousandth))) {
        tilt_set(target, 0.0f, 1.0f, 0.0f, 0.0f);
      }
    }
    uint32_t state = ld32(cycle);
    if (state <= 3) {
      uint32_t word = ld32(guest_data::CharacterA_GroundTiltStep_JumpTable + 4 * state);
      int32_t rank = routine_case_rank(guest_data::CharacterA_GroundTiltStep_JumpTable,
                                       kTiltCycleEntries, site.entry,
                                       guest_addr::CharacterA_GroundTiltTailDF88A, word);
      if (rank < 0) {
        // A table word outside the routine: go there on the routine's frame.
        c.ijump(word);
        return;
      }
      if (rank < 3) {
        st32(cycle, static_cast<uint32_t>(rank) + 1);
      } else {
        st32(cycle, 0);
        c.icall_this(site(3), guest_addr::CharacterA_GetModeSubObject, self);
        c.vcall(site(4), c.g_eax, kTiltModeSlot);
      }
    }
    tilt_tail(c, site, kTiltTailSites, self, c.g_ebx);
    return;
  }

  uint32_t state = ld32(cycle);
  bool probing = (ld32(self + Co::kControlFlags) & kTiltProbe) != 0;
  if (state == 0) {
    st32(self + kTiltCarrierSerial, 0);
    st32(self + kTiltSurfaceBits, 0);
    st32(cycle, 1);
    if (probing) {
      uint32_t active = tilt_active();
      double a = ldf32(active + kTiltYaw);
      tilt_copy(self + kTiltAnchor, active + Cs::kPosition);
      GuestVec4 p{active + Cs::kPosition};
      double ca = c.fprec(a + double(ldf32(guest_data::FloatPi)));
      double dist = ldf32(guest_data::Float_2F61A0);
      stf32(s + kTiltCx,
            static_cast<float>(c.fprec(double(p.get(0)) + c.fprec_mul(dist, tilt_sin(c, ca)))));
      stf32(s + kTiltCz,
            static_cast<float>(c.fprec(double(p.get(2)) + c.fprec_mul(dist, tilt_cos(c, ca)))));
      double y0 = c.fprec(double(p.get(1)) + double(ldf32(guest_data::FloatHalf)));
      stf32(s + kTiltAngle2, static_cast<float>(c.fprec(a + double(ldf32(guest_data::Float_31B6DC)))));
      double ksin_a = c.fprec_mul(double(ldf32(guest_data::GroundProbeRadius)), tilt_sin(c, a));
      tilt_place_points(c, s, a, ksin_a, y0, p.get(3));
      tilt_probe(c, site, 10, self, s, guest_data::GroundProbePoint1, kTiltProbeHeights,
                 kTiltGroundHeights);
    }
  } else if (state == 1) {
    st32(cycle, 2);
    if (probing) {
      tilt_probe(c, site, 10, self, s, guest_data::GroundProbePoint2, kTiltProbeHeights + Vec4::kY,
                 kTiltGroundHeights + Vec4::kY);
    }
  } else if (state == 2) {
    st32(cycle, 3);
    if (probing) {
      tilt_probe(c, site, 10, self, s, guest_data::GroundProbePoint3, kTiltProbeHeights + Vec4::kZ,
                 kTiltGroundHeights + Vec4::kZ);
      tilt_evaluate(c, site, 10 + kTiltProbeSites, self, s, model);
    }
  } else {
    st32(cycle, 0);
    c.icall_this(site(3), guest_addr::CharacterA_GetModeSubObject, self);
    c.vcall(site(4), c.g_eax, kTiltModeSlot);
  }
  tilt_tail(c, site, kTiltTailSites, self, c.g_ebx);
}
