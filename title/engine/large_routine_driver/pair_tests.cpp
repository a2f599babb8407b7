// The broad phase between bodies and body groups (bounding spheres, then the shape-pair search),
// the AddToPair operations that the asset manager's collision pass calls with a pair record, and
// the step of a body or group against the static scene collected around it.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_routines/contact.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// Spheres overlap when (dz^2 + dy^2) + dx^2 < (r1 + r2)^2. The offset, its squares and sums and
// the summed radii and their square are x87 steps that nothing stores before the compare.
bool spheres_overlap(const GuestContext& c, uint32_t c1, float r1, uint32_t c2, float r2) {
  const double dx = c.fprec_sub(ldf32(c1 + Vec4::kX), ldf32(c2 + Vec4::kX));
  const double dy = c.fprec_sub(ldf32(c1 + Vec4::kY), ldf32(c2 + Vec4::kY));
  const double dz = c.fprec_sub(ldf32(c1 + Vec4::kZ), ldf32(c2 + Vec4::kZ));
  const double r = c.fprec_add(r1, r2);
  const double d2 =
      c.fprec_add(c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dy, dy)), c.fprec_mul(dx, dx));
  return d2 < c.fprec_mul(r, r);
}

bool proxies_overlap(const GuestContext& c, uint32_t p1, uint32_t p2) {
  return spheres_overlap(c, p1 + SweptProxy::kCentre, ldf32(p1 + SweptProxy::kRadius),
                         p2 + SweptProxy::kCentre, ldf32(p2 + SweptProxy::kRadius));
}

uint32_t proxy_of(GuestContext& c, uint32_t ret, uint32_t body) {
  c.vcall(ret, body, WorldBody::kSlotGetProxy);
  return c.g_eax;
}

bool is_kind(GuestContext& c, uint32_t ret, uint32_t body, uint32_t want) {
  c.vcall(ret, body, WorldBody::kSlotGetType);
  return class_chain_contains(c.g_eax, want);
}

bool active(uint32_t body) { return ld8(body + WorldBody::kActive) != 0; }

uint32_t member(uint32_t group, int32_t i) {
  return ld32(ld32(group + BodyGroupFields::kMembers + PtrArray::kEntries) + 4 * static_cast<uint32_t>(i));
}

// The participant fields common to bodies and groups (step 3 of AddToPair).
void enter_participant(uint32_t body, uint32_t rec, uint32_t k, uint32_t weight) {
  uint32_t owner = ld32(body + WorldBody::kSceneObject);
  st32(rec + BodyPairFields::kOwner + 4 * k, owner);
  st16(rec + BodyPairFields::kGroup + BodyPairFields::kHalfStride * k, ld16(body + BodyGroups::kGroup));
  st16(rec + BodyPairFields::kWord62 + BodyPairFields::kHalfStride * k, ld16(body + BodyGroups::kWord62));
  st32(rec + ContactRecord::kWeight + ContactRecord::kWordStride * k, weight);
  st32(rec + BodyPairFields::kOwner + 4 * k, ld32(body + WorldBody::kSceneObject));
  st32(rec + BodyPairFields::kOwnerMatrix + 4 * k, ld32(body + WorldBody::kSceneObject) + SceneNode::kWorld);
}

// Steps 1-2 of AddToPair for participant 1: false when the groups differ; *first = the first
// body of the pair (0 when the first owner has none).
bool pair_first_body(uint32_t self, uint32_t rec, uint32_t* first) {
  uint32_t a = ld16(rec + BodyPairFields::kGroup);
  uint32_t b = ld16(self + BodyGroups::kGroup);
  if (a != b && a != 0 && b != 0) return false;
  *first = ld32(ld32(rec + BodyPairFields::kOwner) + CollisionOwner::kBody);
  return true;
}

// The scene around a body or group into the query record.
void collect_scene(GuestContext& c, GuestSite site, uint32_t self, uint32_t q) {
  uint32_t placement = ld32(self + WorldBody::kPlacement);
  if (placement == 0) {
    uint32_t manager = ld32(guest_data::ActiveAssetManager);
    c.icall_this(site(10), guest_addr::AssetManager_VolumeQueryPackage, manager, q);
    c.icall_this(site(11), guest_addr::AssetManager_VolumeQueryObjects, ld32(guest_data::ActiveAssetManager), q,
                 ld32(self + WorldBody::kSceneObject));
    return;
  }
  guest_copy(q + ContactQuery::kInstanceMatrix, placement + BodyPlacement::kMatrix, 64);
  st32(q + ScenePool::kPlacementCleared, 0);
  uint32_t package = ld32(placement + BodyPlacement::kPackage);
  uint32_t base = package != 0 ? ld32(package + PackageFile::kDataPackage) : 0;
  c.icall_cdecl(site(12), guest_addr::IdTable_Find, ld32(placement + BodyPlacement::kId), base + PackageModels::kTable,
                PackageModels::kEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  if (index < 0) return;
  int32_t offset = lds32(base + PackageModels::kEntries);
  if (offset == 0) return;
  uint32_t entry = base + PackageModels::kEntries + static_cast<uint32_t>(offset) +
                   PackageModels::kEntrySize * static_cast<uint32_t>(index);
  uint32_t object = ld32(entry + PackageModels::kEntryObject);
  if (object != 0) c.vcall(site(13), object, ScenePool::kSlotObjectQuery, q, 0u, 1u, 0u);
}

// ItemPool_Init on q and an identity query transform.
void init_pool(GuestContext& c, uint32_t ret, uint32_t q) {
  c.icall_this(ret, guest_addr::ContactQuery_Init, q);
  uint32_t m = q + ContactQuery::kPlacement;
  float one = ldf32(guest_data::FloatOne);
  guest_fill32(m, 0, 16);
  stf32(m, one);
  stf32(m + Matrix4::element(1, 1), one);
  stf32(m + Matrix4::element(2, 2), one);
  stf32(m + Matrix4::element(3, 3), one);
}

}  // namespace

// (group, body): the body against each member whose sphere meets it.
GUEST_FUNCTION(0x24F3A0, BodyGroup_CollideBody) {
  uint32_t group = c.g_ecx;
  uint32_t body = c.arg(0);
  if (!active(group) && !active(body)) {
    c.ret(4);
    return;
  }
  uint32_t bp = proxy_of(c, site(1), body);
  if (bp == 0 || !spheres_overlap(c, group + BodyGroupFields::kSphereCentre, ldf32(group + BodyGroupFields::kSphereRadius),
                                  bp + SweptProxy::kCentre, ldf32(bp + SweptProxy::kRadius))) {
    c.ret(4);
    return;
  }
  for (int32_t i = 0; i < lds32(group + BodyGroupFields::kMembers + PtrArray::kCount); ++i) {
    uint32_t m = member(group, i);
    if (m == 0) continue;
    uint32_t mp = proxy_of(c, site(2), m);
    if (mp == 0) continue;
    bp = proxy_of(c, site(3), body);
    if (!proxies_overlap(c, mp, bp)) continue;
    bp = proxy_of(c, site(4), body);
    c.icall_this(site(5), guest_addr::SweptProxy_CollidePair, mp, bp);
  }
  c.ret(4);
}

// (group A, group B): A's members against B when the two group spheres meet.
GUEST_FUNCTION(0x24F5B0, BodyGroup_CollideGroup) {
  uint32_t a = c.g_ecx;
  uint32_t b = c.arg(0);
  if ((active(a) || active(b)) &&
      spheres_overlap(c, a + BodyGroupFields::kSphereCentre, ldf32(a + BodyGroupFields::kSphereRadius),
                      b + BodyGroupFields::kSphereCentre, ldf32(b + BodyGroupFields::kSphereRadius))) {
    for (int32_t i = 0; i < lds32(a + BodyGroupFields::kMembers + PtrArray::kCount); ++i) {
      uint32_t m = member(a, i);
      if (m == 0) continue;
      if (proxy_of(c, site(1), m) != 0) c.call_this(site(2), BodyGroup_CollideBody, b, m);
    }
  }
  c.ret(4);
}

// (group, record): EAX = 1 when the group entered itself as participant k.
GUEST_FUNCTION(0x24F6C0, BodyGroup_AddToPair) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t k = ld8(rec + ContactRecord::kSide);
  if (k == 1) {
    uint32_t first = 0;
    if (!pair_first_body(self, rec, &first)) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    if (first != 0) {
      if (is_kind(c, site(1), first, guest_data::OrientedBody_TypeDescriptor)) {
        c.call_this(site(2), BodyGroup_CollideBody, self, first);
        c.g_eax = 0;
        c.ret(4);
        return;
      }
      if (is_kind(c, site(3), first, guest_data::BodyGroup_TypeDescriptor)) {
        c.call_this(site(4), BodyGroup_CollideGroup, self, first);
        c.g_eax = 0;
        c.ret(4);
        return;
      }
    }
  }
  enter_participant(self, rec, k, 0);
  guest_fill32(rec + ContactRecord::kSideVelocity + ContactRecord::kVecStride * k, 0, 4);
  st8(rec + ContactRecord::kShapeCount + k, 0);
  c.g_eax = 1;
  c.ret(4);
}

// (body, step): prepares the body, collects the scene around it and runs its proxy against it.
GUEST_FUNCTION(0x24F900, OrientedBody_StepAgainstScene) {
  uint32_t self = c.g_ecx;
  uint32_t step = c.arg(0);
  c.vcall(site(1), self, ScenePool::kSlotPrepareStep, step);
  {
    GuestLocal q(c, ContactQuery::kSize, 16);
    init_pool(c, site(2), q.addr());
    c.vcall(site(3), self, ScenePool::kSlotFillQuery, q.addr(), ScenePool::kFillMode);
    collect_scene(c, site, self, q.addr());
    uint32_t proxy = ld32(self + RigidBodyExtra::kProxy);
    if (ld32(q + ContactQuery::kInstanceCount) != 0 && proxy != 0) {
      c.icall_this(site(4), guest_addr::SweptProxy_CollideScene, proxy, q.addr(), step);
    }
  }
  c.ret(4);
}

// (body, record): EAX = 1 when the body entered itself as participant k; a second body is tested
// against the first here instead when the first is an oriented body or a group.
GUEST_FUNCTION(0x24FAA0, OrientedBody_AddToPair) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  c.g_eax = 0;
  if (proxy_of(c, site(1), self) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t k = ld8(rec + ContactRecord::kSide);
  if (k == 1) {
    uint32_t first = 0;
    if (!pair_first_body(self, rec, &first)) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    if (first != 0) {
      if (is_kind(c, site(2), first, guest_data::OrientedBody_TypeDescriptor)) {
        if ((active(self) || active(first)) && proxy_of(c, site(3), first) != 0) {
          uint32_t mine = proxy_of(c, site(4), self);
          uint32_t theirs = proxy_of(c, site(5), first);
          if (proxies_overlap(c, mine, theirs)) c.icall_this(site(6), guest_addr::SweptProxy_CollidePair, mine, theirs);
        }
        c.g_eax = 0;
        c.ret(4);
        return;
      }
      if (is_kind(c, site(7), first, guest_data::BodyGroup_TypeDescriptor)) {
        c.icall_this(site(8), guest_addr::BodyGroup_CollideBody, first, self);
        c.g_eax = 0;
        c.ret(4);
        return;
      }
    }
  }
  enter_participant(self, rec, k, ld32(self + RigidBody::kMass));
  guest_copy(rec + ContactRecord::kSideVelocity + ContactRecord::kVecStride * k, self + RigidBody::kVelocity, 16);
  uint32_t proxy = proxy_of(c, site(9), self);
  if (proxy != 0) {
    c.icall_this(site(14), guest_addr::ContactSource_StoreSide, proxy, rec);
    c.g_eax = 1;
  } else {
    c.g_eax = 0;
  }
  c.ret(4);
}

// (group, step): steps the members, fits the group's sphere, collects the scene around it and
// runs every taking-part member's proxy against it.
GUEST_FUNCTION(0x24FD30, BodyGroup_StepAgainstScene) {
  uint32_t self = c.g_ecx;
  uint32_t step = c.arg(0);
  auto takes_part = [](uint32_t m) {
    return m != 0 && active(m) && (ld8(m + WorldBody::kFlags) & WorldBody::kExcluded) == 0;
  };
  for (int32_t i = 0; i < lds32(self + BodyGroupFields::kMembers + PtrArray::kCount); ++i) {
    uint32_t m = member(self, i);
    if (takes_part(m)) c.vcall(site(1), m, ScenePool::kSlotPrepareStep, step);
  }
  {
    GuestLocal q(c, ContactQuery::kSize, 16);
    init_pool(c, site(2), q.addr());
    c.icall_this(site(3), guest_addr::BodyGroup_FitBoundingSphere, self, q.addr(), ScenePool::kFitIterations);
    guest_copy(self + BodyGroupFields::kSphereCentre, q + ContactQuery::kCentre, 16);
    st32(self + BodyGroupFields::kSphereRadius, ld32(q + ContactQuery::kRadius));
    collect_scene(c, site, self, q.addr());
    if (ld32(q + ContactQuery::kInstanceCount) != 0) {
      for (int32_t i = 0; i < lds32(self + BodyGroupFields::kMembers + PtrArray::kCount); ++i) {
        uint32_t m = member(self, i);
        if (!takes_part(m)) continue;
        uint32_t proxy = ld32(m + RigidBodyExtra::kProxy);
        if (proxy != 0) c.icall_this(site(4), guest_addr::SweptProxy_CollideScene, proxy, q.addr(), step);
      }
    }
  }
  c.ret(4);
}
