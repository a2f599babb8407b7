// Character B's aim target search: along the current camera's line of sight, the flagged object
// that lies best on it within the visible distance, or the point where the sight meets the scene.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"

namespace {

using AimVec = std::array<float, 4>;

AimVec aim_load(uint32_t at) {
  GuestVec4 v{at};
  return {v.get(0), v.get(1), v.get(2), v.get(3)};
}

// A vector the x87 stack holds: no component is rounded to a float until it is stored.
using AimKept = std::array<double, 4>;

AimKept aim_kept(const AimVec& v) { return {v[0], v[1], v[2], v[3]}; }

// The difference a - b of x, y and z, each component an x87 step; w = 0.
AimKept aim_diff3(GuestContext& c, const AimVec& a, const AimVec& b) {
  return {c.fprec(static_cast<double>(a[0]) - b[0]), c.fprec(static_cast<double>(a[1]) - b[1]),
          c.fprec(static_cast<double>(a[2]) - b[2]), 0.0};
}

AimVec aim_store(const AimKept& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
}

// The guarded normalisation: x, y, z scaled by kOne / length when the length is above kMin; w
// then k0 x (kOne / length), else `keep_w`. The result stays on the x87 stack.
AimKept aim_normalise(GuestContext& c, const AimKept& v, double keep_w) {
  double k0 = ldf32(guest_data::FloatZero);
  double q = c.fprec(c.fprec(c.fprec(v[0] * v[0]) + c.fprec(v[1] * v[1])) + c.fprec(v[2] * v[2]));
  if (q < k0 || std::isnan(q)) return {v[0], v[1], v[2], keep_w};
  double s = c.fprec_sqrt(q);
  if (!(s > ldf32(guest_data::NormaliseMinLength_2F03A0))) return {v[0], v[1], v[2], keep_w};
  double f = c.fprec_div(ldf32(guest_data::FloatOne), s);
  return {c.fprec(v[0] * f), c.fprec(v[1] * f), c.fprec(v[2] * f), c.fprec(k0 * f)};
}

// target = E + scale x V, each component stored as a float.
void aim_store_target(GuestContext& c, uint32_t target, const AimVec& e, double scale, const AimKept& v) {
  GuestVec4 t{target};
  for (uint32_t i = 0; i < 4; ++i) t.set(i, static_cast<float>(c.fprec(static_cast<double>(e[i]) + c.fprec(scale * v[i]))));
}

}  // namespace

// thiscall (target*, limit, targetId*), 12 bytes released; ST0 = the best score or k0.
GUEST_FUNCTION(0x1060F0, CharacterB_FindAimTarget) {
  uint32_t target = c.arg(0);
  float limit = c.arg_f32(1);
  uint32_t target_id = c.arg(2);
  double k0 = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
  if (camera == 0) {
    c.fpush(k0);
    c.ret(12);
    return;
  }
  uint32_t eye_at = camera + CharacterBAimSearch::kCameraEye;
  AimVec e = aim_load(eye_at);
  AimVec t = aim_load(camera + CharacterBAimSearch::kCameraLookAt);
  // The line of sight f = T - E and its normalisation stay on the x87 stack; L, which outlives
  // the calls below, is stored.
  AimVec l = aim_store(aim_normalise(c, aim_diff3(c, t, e), 0.0));
  double ray = ldf32(guest_data::Float_308C0C);
  double dist_scene;
  float bound;
  AimVec r;
  float best = 0.0f;
  uint32_t best_object = 0;
  {
    GuestLocal ray_vec(c, Vec4::kSize, 4);
    GuestVec4 rv{ray_vec.addr()};
    for (uint32_t i = 0; i < 4; ++i) {
      r[i] = static_cast<float>(c.fprec(ray * l[i]));
      rv.set(i, r[i]);
    }
    c.icall_std(site(1), guest_addr::Character_FindScenePointForPosition, eye_at, ray_vec.addr());
    dist_scene = c.fprec_mul(ray, c.fpop());
    double grow = c.fprec(one + dist_scene);
    bound = static_cast<float>(c.fprec(grow * grow));
    c.icall_cdecl(site(2), guest_addr::GetActiveCharacterKindMask);
    uint32_t mask = c.g_eax | CharacterBAimSearch::kCandidateMask;
    GuestLocal aim(c, Vec4::kSize, 4);
    for (uint32_t node = ld32(guest_data::FlaggedObjectList + List::kHead); node != 0;
         node = ld32(node + ListNode::kNext)) {
      uint32_t object = ld32(node + ListNode::kOwner);
      if (object == 0 || object == ld32(guest_data::ActiveCharacter)) continue;
      c.vcall(site(3), object, CharacterBAimSearch::kSlotFlagMatch, mask);
      if (c.al() == 0) continue;
      uint32_t scene = ld32(object + CharacterB::kSceneObject);
      if (scene == 0) continue;
      c.icall_cdecl(site(4), guest_addr::InvokeLinked324Slot75, aim.addr(), scene);
      AimVec a;
      if (c.al() != 0) {
        a = aim_load(aim.addr());
      } else {
        AimVec p = aim_load(scene + CharacterBAimSearch::kScenePosition);
        a = {p[0], static_cast<float>(c.fprec(static_cast<double>(p[1]) + one)), p[2], p[3]};
      }
      // d = A - E and its normalisation n stay on the x87 stack; only d2 is stored.
      AimKept d = aim_diff3(c, a, e);
      float d2 = static_cast<float>(c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) +
                                            c.fprec(d[2] * d[2])));
      if (!(d2 < bound)) continue;
      AimKept n = aim_normalise(c, d, k0);
      double cosine = c.fprec(static_cast<double>(l[0]) * n[0]);
      cosine = c.fprec(cosine + c.fprec(static_cast<double>(l[2]) * n[2]));
      cosine = c.fprec(cosine + c.fprec(static_cast<double>(l[1]) * n[1]));
      cosine = c.fprec(cosine + c.fprec(static_cast<double>(l[3]) * n[3]));
      if (!(cosine > limit)) continue;
      double dist = c.fprec_sqrt(d2);
      double r_ratio = c.fprec_div(dist, c.fprec_sqrt(c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) +
                                                              c.fprec(dist * dist))));
      // The score is kept as a 32-bit float, so two equal scores keep the first candidate.
      float score = static_cast<float>(c.fprec_div(cosine, r_ratio));
      if (!(score > one) || !(score > best)) continue;
      best = score;
      best_object = object;
    }
  }
  // V = R normalised stays on the x87 stack into the target's components.
  AimKept v = aim_normalise(c, aim_kept(r), k0);
  // A negative limit could pass the score test with no object chosen: that case takes the
  // scene-distance branch instead of reading an object at 0.
  if (best > limit && best_object != 0) {
    AimVec p = aim_load(ld32(best_object + CharacterB::kSceneObject) + CharacterBAimSearch::kScenePosition);
    double px = c.fprec(static_cast<double>(p[0]) - e[0]);
    double py = c.fprec(static_cast<double>(p[1]) - e[1]);
    double pz = c.fprec(static_cast<double>(p[2]) - e[2]);
    double sq = c.fprec(c.fprec(c.fprec(px * px) + c.fprec(py * py)) + c.fprec(pz * pz));
    double dist = sq < k0 ? k0 : c.fprec_sqrt(sq);
    aim_store_target(c, target, e, c.fprec(one + dist), v);
    st32(target_id, ld32(best_object + CharacterBAimSearch::kSerialId));
    c.fpush(static_cast<double>(best));
  } else {
    aim_store_target(c, target, e, dist_scene, v);
    st32(target_id, 0);
    c.fpush(k0);
  }
  c.ret(12);
}
