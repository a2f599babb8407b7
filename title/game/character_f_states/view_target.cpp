// Character F's view-target finder: the current camera's view ray is cast into the scene, and the
// flagged game object that lies best inside a narrow cone around it, nearer than the ray's hit,
// is chosen; the answer is an aim point on the ray, the object's serial ID and a score.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_core.h"

namespace {

namespace T = CharacterFTargetObject;
using ViewVec = std::array<float, 4>;

ViewVec view_load(uint32_t at) {
  GuestVec4 v{at};
  return {v.get(0), v.get(1), v.get(2), v.get(3)};
}

// x, y, z scaled by F1 / length and w = F0 x (F1 / length) when the squared length is at least F0
// and the length above the minimum; otherwise x, y, z kept and w = F0.
ViewVec view_normalise(GuestContext& c, const ViewVec& v) {
  double f0 = ldf32(guest_data::FloatZero);
  double s = c.fprec(c.fprec(c.fprec(static_cast<double>(v[0]) * v[0]) + c.fprec(static_cast<double>(v[1]) * v[1])) +
                     c.fprec(static_cast<double>(v[2]) * v[2]));
  if (s >= f0) {
    double len = c.fprec_sqrt(s);
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec_div(ldf32(guest_data::FloatOne), len);
      return {static_cast<float>(c.fprec(v[0] * k)), static_cast<float>(c.fprec(v[1] * k)),
              static_cast<float>(c.fprec(v[2] * k)), static_cast<float>(c.fprec(f0 * k))};
    }
  }
  return {v[0], v[1], v[2], static_cast<float>(f0)};
}

float view_sub(GuestContext& c, float a, float b) {
  return static_cast<float>(c.fprec(static_cast<double>(a) - b));
}

void view_store_aim(GuestContext& c, uint32_t aim, const ViewVec& p, const ViewVec& d, double dist, float w) {
  GuestVec4 a{aim};
  for (uint32_t i = 0; i < 3; ++i) a.set(i, static_cast<float>(c.fprec(static_cast<double>(p[i]) + c.fprec(d[i] * dist))));
  a.set(3, w);
}

}  // namespace

// thiscall (aimPoint*, coneCos, targetId*, range), pops 16; ST0 = the best score, or F0 when no
// object qualifies (aimPoint then lies on the ray at its hit and *targetId is 0).
GUEST_FUNCTION(0x1249D0, CharacterF_FindViewTarget) {
  uint32_t aim = c.arg(0);
  float cone = c.arg_f32(1);
  uint32_t target_id = c.arg(2);
  double range = c.arg_f32(3);
  double f0 = ldf32(guest_data::FloatZero);
  double f1 = ldf32(guest_data::FloatOne);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CharacterFStateCamera::kOwnerCurrent) : 0;
  if (camera == 0) {
    // Nothing to aim with: no target, the aim point left as it was.
    st32(target_id, 0);
    c.fpush(f0);
    c.ret(16);
    return;
  }
  ViewVec p = view_load(camera + CharacterFStateCamera::kViewPoint);
  ViewVec t = view_load(camera + CharacterFStateCamera::kLookAt);
  ViewVec d = view_normalise(c, {view_sub(c, t[0], p[0]), view_sub(c, t[1], p[1]), view_sub(c, t[2], p[2]),
                                 static_cast<float>(f0)});
  p = view_load(camera + CharacterFStateCamera::kViewPoint);
  d = view_normalise(c, {d[0], d[1], d[2], 0.0f});
  ViewVec e;
  for (uint32_t i = 0; i < 4; ++i) e[i] = static_cast<float>(c.fprec(d[i] * range));
  double hit;
  float best = 0.0f;
  uint32_t best_object = 0;
  {
    GuestLocal start(c, Vec4::kSize, 4);
    GuestLocal vec(c, Vec4::kSize, 4);
    GuestVec4 sv{start.addr()}, ev{vec.addr()};
    for (uint32_t i = 0; i < 4; ++i) {
      sv.set(i, p[i]);
      ev.set(i, e[i]);
    }
    c.icall_std(site(1), guest_addr::Character_FindScenePointForPosition, start.addr(), vec.addr());
    hit = c.fprec_mul(range, c.fpop());
  }
  double back = c.fprec(hit - ldf32(guest_data::FloatTwo));
  float limit2 = static_cast<float>(c.fprec(back * back));
  for (uint32_t node = ld32(guest_data::FlaggedObjectList + List::kHead); node != 0;
       node = ld32(node + ListNode::kNext)) {
    uint32_t object = ld32(node + ListNode::kOwner);
    if (object == 0 || object == ld32(guest_data::ActiveCharacter)) continue;
    c.vcall(site(2), object, T::kFlagSlot, T::kViewFlags);
    if (c.al() == 0) continue;
    uint32_t scene = ld32(object + T::kSceneObject);
    if (scene == 0) continue;
    ViewVec o = view_load(scene + CharacterFStateScene::kPosition);
    o[1] = static_cast<float>(c.fprec(static_cast<double>(o[1]) + f1));
    ViewVec v = {view_sub(c, o[0], p[0]), view_sub(c, o[1], p[1]), view_sub(c, o[2], p[2]), view_sub(c, o[3], p[3])};
    // The squared distance stays on the x87 stack for the range test and the square root.
    double d2 = c.fprec(c.fprec(c.fprec(static_cast<double>(v[0]) * v[0]) + c.fprec(static_cast<double>(v[1]) * v[1])) +
                        c.fprec(static_cast<double>(v[2]) * v[2]));
    if (!(d2 < limit2)) continue;
    ViewVec u = view_normalise(c, v);
    double cosine = c.fprec(static_cast<double>(u[0]) * d[0]);
    cosine = c.fprec(cosine + c.fprec(static_cast<double>(u[1]) * d[1]));
    cosine = c.fprec(cosine + c.fprec(static_cast<double>(u[2]) * d[2]));
    cosine = c.fprec(cosine + c.fprec(static_cast<double>(u[3]) * d[3]));
    if (!(cosine > cone)) continue;
    double dist = c.fprec_sqrt(d2);
    double ratio = c.fprec_div(dist, c.fprec_sqrt(c.fprec(c.fprec(dist * dist) + ldf32(guest_data::FloatFour))));
    // Kept as a 32-bit float: an equal score keeps the earlier object.
    float score = static_cast<float>(c.fprec_div(cosine, ratio));
    if (!(score > f1) || !(score > best)) continue;
    best = score;
    best_object = object;
  }
  ViewVec dn = view_normalise(c, e);
  // A negative cone limit could pass with no object chosen: that case answers at the ray's hit
  // rather than reading an object at 0.
  if (best > cone && best_object != 0) {
    ViewVec x = view_load(ld32(best_object + T::kSceneObject) + CharacterFStateScene::kPosition);
    double dx = view_sub(c, x[0], p[0]);
    double dy = view_sub(c, x[1], p[1]);
    double dz = view_sub(c, x[2], p[2]);
    double sq = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
    double dist = sq < f0 ? f0 : c.fprec_sqrt(sq);
    view_store_aim(c, aim, p, dn, dist, best);
    st32(target_id, ld32(best_object + T::kSerialId));
    c.fpush(best);
  } else {
    view_store_aim(c, aim, p, dn, hit, static_cast<float>(f0));
    st32(target_id, 0);
    c.fpush(f0);
  }
  c.ret(16);
}
