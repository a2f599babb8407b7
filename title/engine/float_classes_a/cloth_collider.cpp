// The cloth collider: a cloth that hangs from an anchor node of its owner's model rig and lives
// in the anchor's frame. Its fixed step, its contacts against the rig's own collision parts, and
// its frame update that carries the free particles along with the anchor's motion and hands the
// anchor node's part records to the vertex write-back.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

using Vec4f = std::array<float, 4>;

// Particles lie in one contiguous array whose base is loaded again on each call, so i must be
// below the particle count.
uint32_t collider_particle(uint32_t cloth, uint32_t i) {
  return ld32(cloth + Cloth::kParticles) + i * ClothParticle::kSize;
}

bool collider_pinned(uint32_t p) {
  return (ld8(p + ClothParticle::kFlags) & ClothParticle::kPinned) != 0;
}

// The particle named by contact i's entry of the index array.
uint32_t contact_particle(uint32_t cloth, uint32_t i) {
  // A contact number is not a particle number: if entry 2 of the index array holds 7, contact 2
  // belongs to particle 7.
  return collider_particle(cloth, ld32(ld32(cloth + ClothCollider::kContactParticles) + 4 * i));
}

// The constructor leaves the node zero, so the owner is used until a node is set. The contact pass
// and the frame update both choose through here and so ask the same object for the anchor.
uint32_t query_node(uint32_t cloth) {
  uint32_t node = ld32(cloth + ClothCollider::kNode);
  return node != 0 ? node : ld32(cloth + Cloth::kOwner);
}

// The anchor's world matrix from an attachment transform: the rotation's matrix with the position
// (w one) as the translation row.
void anchor_matrix(GuestContext& c, uint32_t ret, uint32_t m, uint32_t t) {
  // The translation row and its w are stored after the rotation call, so nothing that call writes
  // can replace them.
  c.icall_this(ret, guest_addr::QuatToMatrix, m, t + ClothAnchor::kRotation);
  GuestVec3{m + Matrix4::kTranslation}.copy_from(GuestVec3{t + ClothAnchor::kPosition});
  st32(m + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
}

}  // namespace

// this = collider; (query*). Pops 4. One sphere per contact at its particle, of the contact radius.
GUEST_FUNCTION(0x20BD70, ClothCollider_FillContactSpheres) {
  uint32_t cloth = c.g_ecx;
  // The sphere buffer is taken from the query, so the caller must have stored its address there
  // before this call.
  uint32_t spheres = ld32(c.arg(0) + ContactQuery::kShapes);
  for (uint32_t i = 0; i < ld32(cloth + ClothCollider::kContactCount); ++i) {
    uint32_t sphere = spheres + i * ClothContactSphere::kSize;
    // Sphere i stands for contact i, which lets a hit's sphere number be used later as the contact
    // number. The centre stays in the anchor's frame; the query's placement matrix is what relates
    // it to the world.
    GuestVec4{sphere + ClothContactSphere::kCentre}.copy_from(
        GuestVec4{contact_particle(cloth, i) + ClothParticle::kPosition});
    st32(sphere + ClothContactSphere::kRadius, ld32(cloth + ClothCollider::kContactRadius));
    st32(sphere + ClothContactSphere::kKind, 0);
  }
  c.ret(4);
}

// this = collider. AL = 1. The contact particles' spheres against the rig's collision parts; the
// deepest hit per contact, moved into the anchor's frame, pushes its particle out of the hit
// plane. When no attachment answers, the anchor transform is the zeroed record (the identity
// rotation is not assumed).
GUEST_FUNCTION(0x20BE00, ClothCollider_UpdateContacts) {
  uint32_t cloth = c.g_ecx;
  uint32_t node = query_node(cloth);
  {
    GuestLocal t(c, ClothAnchor::kSize);
    GuestLocal query(c, ContactQuery::kSize);
    GuestLocal minv(c, 64);
    GuestLocal v(c, 16);
    guest_fill32(t.addr(), 0u, ClothAnchor::kSize / 4);
    // The answer is not tested here, unlike in the frame update, so the contact pass goes on even
    // when no attachment is found.
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, node,
                 ld32(cloth + ClothCollider::kAnchorKey), t.addr(), 0u, 0u);
    c.icall_this(site(2), guest_addr::ContactQuery_Init, query.addr());
    // The matrix is the query's own placement, filled in place. It is used again for the bounds
    // and, inverted, for bringing the hits back into the anchor's frame.
    uint32_t m = query + ContactQuery::kPlacement;
    anchor_matrix(c, site(3), m, t.addr());
    uint32_t count = ld32(cloth + ClothCollider::kContactCount);
    // The query keeps the count in one byte, so the collider's contact count has to stay at 255 or
    // below; 256 would be stored as 0.
    st8(query + ContactQuery::kShapeCount, static_cast<uint8_t>(count));
    st32(query + ContactQuery::kShapes, ld32(cloth + ClothCollider::kContactSpheres));
    // The order matters: the fill needs the buffer address stored just above, and the bounds need
    // the filled spheres.
    c.call_this(site(4), ClothCollider_FillContactSpheres, cloth, query.addr());
    c.icall_this(site(5), guest_addr::ContactQuery_ComputeBounds, query.addr(), m,
                 ClothContactHit::kPrepareMode);
    // The attachments pointer points inside an item, at its node field, so the field's offset is
    // subtracted to reach the start of the item.
    uint32_t item = ld32(node + ClothOwner::kAttachments) - ClothOwnerItem::kNodeOffset;
    uint32_t rig = ld32(item + ClothOwnerItem::kRig);
    // An empty first layer reference is set from the entry at index 3 before the rig is asked for
    // its shapes.
    if (ld32(rig + ModelRig::kLayerRefs) == 0)
      c.icall_this(site(6), guest_addr::ModelRig_SetLayer0Ref, rig,
                   rig + ModelRig::kLayerRefs + 3 * RigPackageRef::kSize);
    c.icall_this(site(7), guest_addr::ModelInstance_QueryShapes, rig, node + ClothOwner::kMatrix,
                 query.addr(), 0u);
    c.icall_this(site(8), guest_addr::ContactQuery_ProcessInstances, query.addr());
    uint32_t contacts = ld32(cloth + ClothCollider::kContacts);
    // Hits from the previous pass are dropped first, so a contact that touches nothing this time
    // stays invalid and pushes no particle.
    for (uint32_t i = 0; i < count; ++i)
      st8(contacts + i * ClothContact::kSize + ClothContact::kValid, 0);
    uint32_t hits = ld32(query + ContactQuery::kContacts);
    const float one = ldf32(guest_data::FloatOne);
    for (uint32_t h = 0; h < ld32(query + ContactQuery::kContactCount); ++h) {
      uint32_t hit = hits + h * ClothContactHit::kSize;
      // The masked bits of the sphere byte give the contact number, because the spheres were
      // filled in contact order.
      uint32_t k = ld8(hit + ClothContactHit::kSphere) & ClothContactHit::kSphereMask;
      uint32_t contact = contacts + k * ClothContact::kSize;
      float depth = ldf32(hit + ClothContactHit::kDepth);
      // A contact's first hit is taken whatever its depth; a later one replaces it when strictly
      // deeper. With depths 0.2, 0.2 and 0.3 the first is kept over the second, and the third
      // replaces it.
      if (ld8(contact + ClothContact::kValid) != 0 &&
          !(ldf32(contact + ClothContact::kDepth) < depth))
        continue;
      st8(contact + ClothContact::kValid, 1);
      GuestVec4{contact + ClothContact::kPoint}.copy_from(GuestVec4{hit + ClothContactHit::kPoint});
      Vec4f n = GuestVec4{hit + ClothContactHit::kNormal}.load();
      // The w lane is cleared so that it adds nothing to the length.
      n[3] = 0.0f;
      float l2 = ((n[0] * n[0] + n[1] * n[1]) + n[2] * n[2]) + 0.0f;
      if (!(l2 < 0.0f)) {
        float l = static_cast<float>(x87_step::fsqrt(c, static_cast<double>(l2)));
        // A normal at or below the minimum length is stored unscaled, which avoids dividing by
        // zero or by a tiny length. Otherwise (0, 3, 4) has length 5, is scaled by 0.2 and becomes
        // (0, 0.6, 0.8).
        if (l > ldf32(guest_data::NormaliseMinLength)) {
          float s = one / l;
          for (float& x : n) x = x * s;
        }
      }
      GuestVec4{contact + ClothContact::kNormal}.store(n);
      stf32(contact + ClothContact::kDepth, depth);
    }
    // The hits are in world space while the particles are in the anchor's frame, so one inverse of
    // the placement serves the whole loop below.
    c.icall_this(site(9), guest_addr::Matrix4_Inverse, m, minv.addr());
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t contact = contacts + i * ClothContact::kSize;
      if (ld8(contact + ClothContact::kValid) == 0 || collider_pinned(collider_particle(cloth, i)))
        continue;
      uint32_t point = contact + ClothContact::kPoint;
      uint32_t normal = contact + ClothContact::kNormal;
      // With w one the point takes the translation as well as the rotation. The normal is a
      // direction, so its w is zero and it is only turned.
      stf32(point + Vec4::kW, one);
      c.icall_std(site(10), guest_addr::Xgx_VectorTransform, v.addr(), point, minv.addr());
      GuestVec4{point}.copy_from(GuestVec4{v.addr()});
      stf32(point + Vec4::kW, 0.0f);
      stf32(normal + Vec4::kW, 0.0f);
      c.icall_std(site(11), guest_addr::Xgx_VectorTransform, v.addr(), normal, minv.addr());
      GuestVec4{normal}.copy_from(GuestVec4{v.addr()});
      // The call leaves its result on the x87 stack, so it must be popped each time round;
      // otherwise the eight registers would fill up after a few contacts.
      c.icall_this(site(12), guest_addr::ClothParticle_CollidePlane, contact_particle(cloth, i),
                   point, normal, ldf32(cloth + ClothCollider::kContactRadius), 0.0f);
      c.fpop();  // the push distance is not used
    }
  }
  c.set_al(1);
  c.ret(0);
}

// this = collider. AL = 1 after a step, 0 when not built. Its own limit links; shape collisions
// of the contact particles in the first and last iteration; wind and gravity forces.
GUEST_FUNCTION(0x20A350, ClothCollider_Step) {
  uint32_t cloth = c.g_ecx;
  if (ld8(cloth + Cloth::kBuilt) == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Integration comes first, then the constraints correct the new positions. The forces are
  // written last, so they are in place for the next step's integration.
  uint32_t count = ld32(cloth + Cloth::kParticleCount);
  for (uint32_t i = 0; i < count; ++i)
    c.icall_this(site(1), guest_addr::ClothParticle_Integrate, collider_particle(cloth, i));
  uint32_t iterations = ld32(cloth + Cloth::kIterations);
  for (uint32_t it = 0; it < iterations; ++it) {
    // A pass relaxes the ordinary links before the limit links, so the limits have the later say.
    // Both counts are read again for each test.
    for (uint32_t e = 0; e < ld32(cloth + Cloth::kLinkCount); ++e)
      c.icall_this(site(2), guest_addr::ClothLink_Relax,
                   ld32(cloth + Cloth::kLinks) + e * ClothLink::kSize);
    for (uint32_t e = 0; e < ld32(cloth + ClothCollider::kLimitCount); ++e)
      c.icall_this(site(3), guest_addr::ClothLimitLink_Relax,
                   ld32(cloth + ClothCollider::kLimitLinks) + e * ClothLimitLink::kSize);
    uint32_t shapes = ld32(cloth + Cloth::kShapeCount);
    // With four iterations the shapes are tested in passes 0 and 3, after the links have been
    // relaxed in that pass. With one iteration both conditions name the same pass and the shapes
    // are tested once.
    if (shapes != 0 && (it == 0 || it == iterations - 1)) {
      for (uint32_t i = 0; i < ld32(cloth + ClothCollider::kContactCount); ++i) {
        if (collider_pinned(collider_particle(cloth, i))) continue;
        for (uint32_t j = 0; j < shapes; ++j)
          c.icall_this(site(4), guest_addr::ClothParticle_CollideShape, contact_particle(cloth, i),
                       ld32(cloth + Cloth::kShapes) + j * Cloth::kShapeSize, 1u);
      }
    }
  }
  bool wind = ld8(cloth + Cloth::kWindOn) != 0;
  // This must run before the loop below, which reads the wind strength for each particle.
  if (wind) cloth_step_wind_strength(c, cloth);
  float gravity = ldf32(cloth + Cloth::kGravity);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t force = collider_particle(cloth, i) + ClothParticle::kForce;
    if (!wind) {
      // Without wind the force is gravity alone, pointing down y: a gravity of 0.004 gives (0,
      // -0.004, 0, 0). No random number is drawn on this path.
      GuestVec4{force}.store({0.0f, 0.0f - gravity, 0.0f, 0.0f});
      continue;
    }
    // The draw and the products stay on the x87 stack until each force lane is stored.
    double j = c.fprec_sub(cloth_random(c), ldf32(cloth + Cloth::kWindJitter));
    float s = ldf32(cloth + Cloth::kWindStrength);
    Vec4f w = GuestVec4{cloth + Cloth::kWindLocal}.load();
    auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
    // One draw less the jitter, j, scales all lanes of a particle's wind. With j 0.5, strength 0.5
    // and a wind z of 0.3, the z force is 0.5 * (0.3 * 0.5) = 0.075. Gravity joins y after the
    // scaling, so the draw does not change it. The order of the products differs between lanes and
    // decides how they round.
    GuestVec4{force}.store({static_cast<float>(mul(j, mul(w[0], s))),
                            static_cast<float>(c.fprec_add(mul(j, mul(s, w[1])), 0.0f - gravity)),
                            static_cast<float>(mul(j, mul(w[2], s))),
                            static_cast<float>(mul(mul(s, w[3]), j))});
  }
  c.set_al(1);
  c.ret(0);
}

// this = collider. AL = 1 when the frame ran through to the vertex write-back of the anchor
// node's part records.
GUEST_FUNCTION(0x20CB20, ClothCollider_Update) {
  uint32_t cloth = c.g_ecx;
  if (ld8(cloth + Cloth::kBuilt) == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  const float one = ldf32(guest_data::FloatOne);
  // Time is counted in steps. A stored 0.75 plus 0.5 for this frame makes 1.25, so the loop below
  // runs one step and leaves 0.25 for the next frame.
  stf32(cloth + Cloth::kTime,
        static_cast<float>(c.fprec_add(ldf32(cloth + Cloth::kTime),
                                       c.fprec_mul(ldf32(guest_data::BaseOverFrameRate),
                                                   ldf32(cloth + Cloth::kStepsPerSecond)))));
  uint32_t node = query_node(cloth);
  {
    GuestLocal t(c, ClothAnchor::kSize);
    GuestLocal m1(c, 64);
    GuestLocal m2(c, 64);
    GuestLocal q(c, 16);
    GuestLocal v(c, 16);
    while (ldf32(cloth + Cloth::kTime) >= one) {
      // The step is paid for before it runs, so the time is used up even if the step reports
      // failure.
      stf32(cloth + Cloth::kTime, ldf32(cloth + Cloth::kTime) - one);
      c.call_this(site(1), ClothCollider_Step, cloth);
      if (c.al() == 0) {
        // This path returns from inside the block, so the guest locals are released by hand, last
        // declared first, before the return. AL is still the step's 0 and becomes the answer.
        v.release();
        q.release();
        m2.release();
        m1.release();
        t.release();
        c.ret(0);
        return;
      }
      // Contacts are resolved after the step has moved the particles and before they are shifted
      // into the new anchor frame.
      if (ld8(cloth + ClothCollider::kRigContacts) != 0)
        c.call_this(site(2), ClothCollider_UpdateContacts, cloth);
      c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, node,
                   ld32(cloth + ClothCollider::kAnchorKey), t.addr(), 0u, 0u);
      // Without an answer the last pose is kept, so the next answered query makes up for the
      // anchor's whole motion since then.
      if (c.g_eax == 0) continue;
      uint32_t rot = t + ClothAnchor::kRotation;
      uint32_t pos = t + ClothAnchor::kPosition;
      // The constructor sets the count to 2 and does not write the last pose, so the first two
      // answered queries just record the pose. Shifting the particles before that would use a
      // meaningless difference.
      if (ld32(cloth + Cloth::kAnchorSettle) != 0) {
        GuestVec4{cloth + ClothCollider::kLastRotation}.copy_from(GuestVec4{rot});
        GuestVec4{cloth + ClothCollider::kLastPosition}.copy_from(GuestVec4{pos});
        st32(cloth + Cloth::kAnchorSettle, ld32(cloth + Cloth::kAnchorSettle) - 1);
        continue;
      }
      Vec4f tq = GuestVec4{rot}.load();
      // The conjugate is the inverse of a unit quaternion, so m1 turns world directions into the
      // current anchor frame.
      Vec4f qc = {-tq[0], -tq[1], -tq[2], tq[3]};
      GuestVec4{q.addr()}.store(qc);
      matrix4_put_identity(m1.addr());
      c.icall_this(site(4), guest_addr::QuatToMatrix, m1.addr(), q.addr());
      Vec4f last_pos = GuestVec4{cloth + ClothCollider::kLastPosition}.load();
      Vec4f tp = GuestVec4{pos}.load();
      // The offset runs from the current position back to the last one: an anchor that moved by 1
      // along x gives (-1, 0, 0), and free particles shift back by that much in its frame.
      GuestVec4{v.addr()}.store(
          {last_pos[0] - tp[0], last_pos[1] - tp[1], last_pos[2] - tp[2], last_pos[3] - tp[3]});
      c.icall_std(site(5), guest_addr::Xgx_VectorTransform, v.addr(), v.addr(), m1.addr());
      Vec4f u = GuestVec4{v.addr()}.load();
      Vec4f l = GuestVec4{cloth + ClothCollider::kLastRotation}.load();  // x1, y1, z1, w1
      // This is the quaternion product of the last rotation and the inverse of the current one,
      // the turn between the two poses. If the anchor has not turned, it comes out as (0, 0, 0, 1)
      // for unit quaternions.
      Vec4f r = {l[3] * qc[0] + l[0] * qc[3] + l[1] * qc[2] - l[2] * qc[1],
                 l[3] * qc[1] + l[1] * qc[3] + l[2] * qc[0] - l[0] * qc[2],
                 l[3] * qc[2] + l[2] * qc[3] + l[0] * qc[1] - l[1] * qc[0],
                 l[3] * qc[3] - l[0] * qc[0] - l[1] * qc[1] - l[2] * qc[2]};
      GuestVec4{q.addr()}.store(r);
      c.icall_this(site(6), guest_addr::QuatToMatrix, m2.addr(), q.addr());
      // The translation row is stored after the rotation call so that it is not overwritten.
      // Together they take a point from the last anchor frame to the current one.
      GuestVec4{m2 + 48}.store({u[0], u[1], u[2], one});
      for (uint32_t i = 0; i < ld32(cloth + Cloth::kParticleCount); ++i) {
        uint32_t p = collider_particle(cloth, i);
        // Pinned particles keep their coordinates in the anchor's frame and so follow the anchor
        // rigidly.
        if (collider_pinned(p)) continue;
        // Position and previous position go through the same transform, so their difference is
        // turned but gains nothing from the anchor's translation. The w is one for the transform,
        // to take in the translation, and goes back to zero afterwards.
        for (uint32_t field : {ClothParticle::kPosition, ClothParticle::kPrevious}) {
          stf32(p + field + Vec4::kW, one);
          c.icall_std(site(7), guest_addr::Xgx_VectorTransform, v.addr(), p + field, m2.addr());
          GuestVec4{p + field}.copy_from(GuestVec4{v.addr()});
          stf32(p + field + Vec4::kW, 0.0f);
        }
      }
      // The pose is recorded after the particles have moved, so a second step in the same frame
      // measures from here and does not apply this motion twice.
      GuestVec4{cloth + ClothCollider::kLastRotation}.copy_from(GuestVec4{rot});
      GuestVec4{cloth + ClothCollider::kLastPosition}.copy_from(GuestVec4{pos});
    }
  }
  // The write-back part is also reached in a frame with no whole step due.
  uint32_t item = ld32(node + ClothOwner::kAttachments) - ClothOwnerItem::kNodeOffset;
  uint32_t rig = ld32(item + ClothOwnerItem::kRig);
  c.icall_this(site(8), guest_addr::Object_FindRecord72, rig,
               ld32(cloth + ClothCollider::kAnchorKey), 0u);
  uint32_t rec = c.g_eax;
  // A missing record answers 0, although the steps above have already changed the particles and
  // the time.
  if (rec == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Both results are copied out of the block so that the guest local is gone before the returns
  // and the virtual call below.
  uint32_t part;
  uint32_t out_value;
  {
    GuestLocal out(c, 4);
    // The out word is zeroed first, so if the call writes nothing there it reads as 0 and the
    // frame ends without a write-back.
    st32(out.addr(), 0);
    c.icall_this(site(9), guest_addr::ModelRig_FindPartRecords, rig,
                 static_cast<uint32_t>(ld16(rec + RigNode::kIndex)), out.addr(), 1u);
    part = c.g_eax;
    out_value = ld32(out.addr());
  }
  if (part == 0 || out_value == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // The call goes through the object's own vtable, so the class decides how vertices are written.
  // Its result is not passed on, since AL is set to 1 afterwards.
  c.vcall(site(10), cloth, Cloth::kSlotWriteVertices, part, out_value);
  c.set_al(1);
  c.ret(0);
}
