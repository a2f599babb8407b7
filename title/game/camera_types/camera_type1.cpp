// Camera type 1, the character follow camera: its set-up, the attach with a distance preset per
// character kind, the goal point above the followed object and the re-attach to the active
// character.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_5.h"

namespace {

using camera_vec::Vec;

struct Type1Preset {
  float near_distance, far_distance, height;
  uint32_t fourth_bits;
};

// P1, P2, P3 and the default, in the order of the attach's cases.
constexpr Type1Preset kType1Presets[4] = {
    {3.0f, 9.0f, 3.25f, 0x3F400000},   // 0.75
    {2.0f, 10.0f, 0.25f, 0x3DCCCCCD},  // 0.1
    {3.0f, 7.0f, 1.75f, 0x3F333333},   // 0.7
    {3.0f, 7.0f, 2.25f, 0x3F400000},   // 0.75
};

std::atomic<bool> type1_preset_reported{false};

double t1_const(uint32_t addr) { return ldf32(addr); }

}  // namespace

GUEST_FUNCTION(0x141090, CameraType1_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + CameraType1::kNear, 3.0f);
    stf32(self + CameraType1::kHeight, 2.0f);
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, CameraType8::kPolarBits);
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    st32(self + Camera::kViewAngle, CameraType11::kViewAngleBits);
    stf32(self + CameraType1::kFar, 6.0f);
    stf32(self + Camera::kDistance, 6.0f);
    stf32(self + Camera::kParam576, 6.0f);
    guest_fill32(self + Camera::kAuxVector, 0, 4);
    GuestVec4{self + Camera::kEye}.store({0.0f, 0.0f, 0.0f, 1.0f});
    guest_fill32(self + Camera::kLookAt, 0, 4);
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    st32(self + CameraType11::kFollowDeadZone, 0);
    st32(self + Camera::kBlendSteps, 0);
    st32(self + CameraType1::kWord996, 0);
    st32(self + Camera::kEffectState, 0);
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
    GuestVec4 rest{self + CameraType11::kFollowRatesRest};
    rest.store({4.0f, 10.0f, 6.0f, 0.0f});
    GuestVec4{self + CameraType11::kFollowRates}.copy_from(rest);
    st32(self + CameraType1::kWord1000, 0);
    st32(self + CameraType1::kWord1004, 0);
    st8(self + CameraType1::kByte593, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (target, kind): the followed object and the distance preset the kind's table entry picks (the
// default for kinds outside 1..8). AL = 1.
GUEST_FUNCTION(0x141220, CameraType1_Attach) {
  uint32_t self = c.g_ecx;
  uint32_t kind = c.arg(1);
  st32(self + Camera::kTarget, c.arg(0));
  int32_t which = CameraType1::kPresetCases - 1;
  if (kind - 1 < CameraType1::kKinds) {
    // The table's case bodies have no addresses of their own: an entry's preset is the rank of
    // its body in the routine (P1, P2, P3, default); a word naming none of them takes the default.
    int32_t rank = routine_case_or_none(guest_data::CameraType1_Attach_JumpTable, CameraType1::kKinds,
                                        guest_addr::CameraType1_Attach, guest_addr::CameraType1_ComputeGoal,
                                        kind - 1, CameraType1::kPresetCases, "CameraType1_Attach",
                                        type1_preset_reported);
    if (rank >= 0) which = rank;
  }
  const Type1Preset& p = kType1Presets[which];
  stf32(self + CameraType1::kNear, p.near_distance);
  stf32(self + CameraType1::kFar, p.far_distance);
  stf32(self + CameraType1::kHeight, p.height);
  st32(self + CameraType1::kPresetD, p.fourth_bits);
  st32(self + Camera::kViewAngle, CameraType11::kViewAngleBits);
  st32(self + Camera::kFlags, ld32(self + Camera::kFlags) & CameraType1::kFlagsKept);
  st32(self + Camera::kDistance, ld32(self + CameraType1::kFar));
  st32(self + Camera::kParam576, ld32(self + CameraType1::kFar));
  c.set_al(1);
  c.ret(8);
}

// (out): the followed object's attachment point approached by the offset, or its position plus
// the decaying offset raised by a height growing with the eye's distance. EAX = out.
GUEST_FUNCTION(0x141360, CameraType1_ComputeGoal) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  st32(self + CameraType11::kLookHeight, 0);
  double h = ldf32(self + CameraType1::kHeight);
  uint32_t t = ld32(self + Camera::kTarget);
  if (t == 0) {
    GuestVec4{out}.copy_from(GuestVec4{self + Camera::kLookAt});
    c.g_eax = out;
    c.ret(4);
    return;
  }
  uint32_t off_at = self + Camera::kTargetOffset;
  Vec off = camera_vec::load(off_at);
  Vec pos = camera_vec::load(t + CameraTarget::kPosition);
  uint32_t found = 0;
  Vec p{};
  {
    GuestLocal rec(c, CameraAttachedNode::kQueryRecordSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, t, CameraType1::kGoalPointId, rec.addr(),
                 CameraType1::kGoalQueryFlags, 0u);
    found = c.g_eax;
    p = camera_vec::load(rec.addr());
  }
  // The base B and the goal G are kept on the x87 stack until the goal is stored: only the offset
  // is stored back on the way.
  camera_vec::Kept g{};
  if (found != 0) {
    camera_vec::Kept base = {pos[0], c.fprec_add(pos[1], h), pos[2], pos[3]};
    double k = t1_const(guest_data::FloatEighth);
    for (uint32_t i = 0; i < 4; ++i) {
      double e = c.fprec_sub(c.fprec_sub(p[i], base[i]), off[i]);
      off[i] = static_cast<float>(c.fprec_add(off[i], c.fprec_mul(k, e)));
      g[i] = c.fprec_add(off[i], base[i]);
    }
    camera_vec::store(off_at, off);
    st32(self + CameraType11::kLookHeight, 0);
  } else {
    g = camera_vec::sum(c, pos, off);
    stf32(self + CameraType11::kLookHeight,
          static_cast<float>(c.fprec(t1_const(guest_data::Float_2F7760) * ldf32(self + CameraType1::kHeight))));
    double s = t1_const(guest_data::Float_30E270);
    for (int i = 0; i < 4; ++i) off[i] = static_cast<float>(c.fprec(off[i] * s));
    camera_vec::store(off_at, off);
    camera_vec::Kept d =
        camera_vec::diff(c, camera_vec::load(self + Camera::kEye), pos);  // not stored
    double z = t1_const(guest_data::FloatZero);
    double q = camera_vec::length_sq(c, d);
    double dist = q >= z ? c.fprec_sqrt(q) : z;
    double near_d = ldf32(self + CameraType1::kNear), far_d = ldf32(self + CameraType1::kFar);
    double v = dist > near_d ? dist : near_d;
    double u = c.fprec(c.fprec(v - near_d) / c.fprec(far_d - near_d));
    double upper = t1_const(guest_data::FloatTwo);
    if (u > upper) {
      u = upper;
    } else if (u < z) {
      u = z;
    }
    double k = c.fprec(t1_const(guest_data::FloatHalf) * ldf32(self + CameraType1::kHeight));
    g[1] = c.fprec_add(g[1], c.fprec_add(k, c.fprec_mul(u, k)));
  }
  camera_vec::store_kept(out, g);
  c.g_eax = out;
  c.ret(4);
}

// Attaches this camera to the active character's scene object with the default preset.
GUEST_FUNCTION(0x1417F0, CameraType1_FollowActiveCharacter) {
  uint32_t self = c.g_ecx;
  // The title reads the active character unchecked; without one the camera is left attached as
  // it is.
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) c.vcall(site(1), self, Camera::kSlotSetTarget, ld32(ch + Camera::kSceneObject), 0u);
  st32(self + Camera::kFlags, ld32(self + Camera::kFlags) & CameraType1::kFlagsKept);
  c.ret(0);
}
