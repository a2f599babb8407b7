// The path walker's surface alignment: a segment cast from its position finds the collision
// surface, the hit triangle's normal becomes its up axis and it is turned to face its target point
// along the surface. The set-up probes forward once; the surface step probes at the contact point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/path_walker.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kSurfaceQuerySize = 0xD0;  // the segment query record through its options
constexpr uint32_t kSurfaceRotationOrder = 4;

struct SurfaceVec {
  float x, y, z, w;
};

SurfaceVec surface_load(uint32_t a) { return {ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}; }
void surface_store(uint32_t a, const SurfaceVec& v) {
  stf32(a + Vec4::kX, v.x);
  stf32(a + Vec4::kY, v.y);
  stf32(a + Vec4::kZ, v.z);
  stf32(a + Vec4::kW, v.w);
}
SurfaceVec surface_sub(const SurfaceVec& a, const SurfaceVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

}  // namespace

GUEST_FUNCTION(0x163070, PathWalker322E60_AlignToSurface) {
  uint32_t self = c.g_ecx;
  bool forward = static_cast<uint8_t>(c.arg(0)) != 0;
  uint32_t model = ld32(self + RegisteredObject::kSceneObject);
  float kz = ldf32(guest_data::FloatZero);
  float k1 = ldf32(guest_data::FloatOne);
  float kmin = ldf32(guest_data::NormaliseMinLength_2F03A0);
  {
    GuestLocal q(c, kSurfaceQuerySize, 16);
    GuestLocal sv(c, 16, 4);
    GuestLocal dv(c, 16, 4);
    GuestLocal corners(c, 48, 4);
    GuestLocal attrs(c, 24, 4);
    GuestLocal rot(c, 64, 4);
    GuestLocal angles(c, 16, 4);
    SurfaceVec p = surface_load(model + SceneNode::kPosition);
    SurfaceVec s, e;
    if (!forward) {
      SurfaceVec v = surface_load(self + PathWalker322E60::kSurfaceOffset);
      float kb = ldf32(guest_data::Float_2FD954);
      s = surface_sub(p, v);
      e = {s.x + kb * v.x, s.y + kb * v.y, s.z + kb * v.z, s.w + kb * v.w};
    } else {
      c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, self + PathWalker322E60::kProbeDir);
      c.icall_this(site(2), guest_addr::Character_GetRotatedNegZAxis, self, dv.addr());
      SurfaceVec d2 = surface_load(dv.addr());
      float kf = ldf32(guest_data::FloatTen);
      s = p;
      e = {p.x + kf * d2.x, p.y + kf * d2.y, p.z + kf * d2.z, p.w + kf * d2.w};
    }
    SurfaceVec delta = surface_sub(e, s);
    surface_store(sv.addr(), s);
    surface_store(dv.addr(), delta);
    st32(q + SegmentQuery::kHitPart, 0);
    c.icall_this(site(3), guest_addr::Segment_Set, q.addr(), sv.addr(), dv.addr(), 0u, 0u, 0u, 0u);
    c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, q.addr(), 0u);
    float t = ldf32(q + SegmentQuery::kLimit);
    SurfaceVec h = {s.x + t * delta.x, s.y + t * delta.y, s.z + t * delta.z, s.w + t * delta.w};
    surface_store(self + PathWalker322E60::kSurfaceOffset, surface_sub(h, p));
    c.icall_this(site(5), guest_addr::EntryRef_GetTriangle, q + SegmentQuery::kHitPartRef, corners.addr(), attrs.addr());
    if (c.al() != 0) {
      SurfaceVec c0 = surface_load(corners.addr()), c1 = surface_load(corners + 16), c2 = surface_load(corners + 32);
      SurfaceVec u = surface_sub(c1, c0), w = surface_sub(c2, c0);
      SurfaceVec n = {u.y * w.z - u.z * w.y, w.x * u.z - u.x * w.z, u.x * w.y - w.x * u.y, kz};
      float qn = n.y * n.y + n.x * n.x + n.z * n.z;
      SurfaceVec nn = {1.0f, 0.0f, 0.0f, 0.0f};
      if (!(qn < kz)) {
        float r = static_cast<float>(std::sqrt(static_cast<double>(qn)));
        if (!(r == kz)) {
          float sc = k1 / r;
          nn = {n.x * sc, n.y * sc, n.z * sc, kz * sc};
        }
      }
      SurfaceVec d = surface_load(self + PathWalker322E60::kProbeDir);
      float dot = d.w * nn.w + d.z * nn.z + d.y * nn.y + d.x * nn.x;
      if (dot > kz) nn = {-nn.x, -nn.y, -nn.z, -nn.w};
      SurfaceVec p2 = surface_load(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition);
      SurfaceVec l = surface_sub(p2, surface_load(self + PathWalker322E60::kTarget));
      surface_store(self + PathWalker322E60::kToTarget, l);
      SurfaceVec cs = {nn.y * l.z - nn.z * l.y, l.x * nn.z - nn.x * l.z, nn.x * l.y - l.x * nn.y, 0.0f};
      float qc = cs.x * cs.x + cs.z * cs.z + cs.y * cs.y;
      if (qc >= kz) {
        float len = static_cast<float>(std::sqrt(static_cast<double>(qc)));
        if (len > kmin) {
          float sc = k1 / len;
          cs = {cs.x * sc, cs.y * sc, cs.z * sc, cs.w * sc};
        }
      }
      SurfaceVec f = {nn.z * cs.y - nn.y * cs.z, nn.x * cs.z - cs.x * nn.z, cs.x * nn.y - nn.x * cs.y, kz};
      float qf = f.x * f.x + f.z * f.z + f.y * f.y;
      if (qf >= kz) {
        float len = static_cast<float>(std::sqrt(static_cast<double>(qf)));
        if (len > kmin) {
          float sc = k1 / len;
          f = {f.x * sc, f.y * sc, f.z * sc, kz * sc};
        }
      }
      surface_store(sv.addr(), f);
      surface_store(dv.addr(), nn);
      c.icall_cdecl(site(6), guest_addr::VectorRoutineB, rot.addr(), sv.addr(), dv.addr());
      c.icall_this(site(7), guest_addr::RotationToEuler, rot.addr(), angles.addr(), kSurfaceRotationOrder);
      model = ld32(self + RegisteredObject::kSceneObject);
      guest_copy(model + SceneNode::kRotation, angles.addr(), 16);
      st8(model + SceneNode::kWorldValid, 0);
    }
  }
  c.ret(4);
}
