// Writing a simulated cloth back into its model's vertex data: particle positions, packed normals
// from each particle's frame pair of links, and the duplicated vertices; the attached cloth works
// in the frame of an attachment point of its owner's model and re-seeds its particles from the
// model for its first frames.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

using Vec4f = std::array<float, 4>;

// A vertex holds its position in bytes 0 to 11 and its packed normal at 12. The first 16 bytes
// therefore move as one Vec4, and bytes 16 to 23 are never written here.
constexpr uint32_t kVertexSize = 24;
constexpr uint32_t kVertexNormal = 12;

// Maps the chunk's record k, which is also particle k, to a vertex number. The table word is an
// offset from its own address. With records naming vertices 2, 0, 1, particle 0 is written to
// vertex 2.
uint32_t chunk_vertex(uint32_t chunk, uint32_t k) {
  uint32_t rec = guest_self_relative(chunk + ClothModelChunk3::kVertices + 4 * k);
  return ld16(rec + ClothVertexRecord::kVertex);
}

}  // namespace

// this = link; (out*). Pops 4; EAX = out. A.position - B.position.
GUEST_FUNCTION(0x208400, ClothLink_GetVector) {
  uint32_t link = c.g_ecx;
  uint32_t out = c.arg(0);
  // Both positions are loaded in full before the store, so out may overlap either of them. The w
  // lanes are subtracted too: 1 - 1 gives 0.
  Vec4f a = GuestVec4{ld32(link + ClothLink::kA) + ClothParticle::kPosition}.load();
  Vec4f b = GuestVec4{ld32(link + ClothLink::kB) + ClothParticle::kPosition}.load();
  GuestVec4{out}.store({a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]});
  c.g_eax = out;
  c.ret(4);
}

namespace {

// The normal of particle p from its frame pair (first, second): first x second, its length on
// the x87, scaled to unit length above the threshold. A pair that lacks a link (-1) gives the
// zero normal: there is no link to read.
Vec4f link_pair_normal(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t cloth, uint32_t p) {
  uint32_t pair = ld32(cloth + Cloth::kFramePairs) + p * ClothFramePair::kSize;
  // Read as signed so that 0xFFFFFFFF becomes -1 and the test below catches it before it is used
  // as a link index.
  int32_t first = lds32(pair + ClothFramePair::kFirst);
  int32_t second = lds32(pair + ClothFramePair::kSecond);
  if (first < 0 || second < 0) return {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t links = ld32(cloth + Cloth::kLinks);
  Vec4f d1;
  Vec4f d2;
  {
    // One scratch vector serves both calls, so each result must be loaded before the next call
    // overwrites it. The second link is fetched first: d1 is second and d2 is first.
    GuestLocal v(c, 16);
    c.call_this(ret1, ClothLink_GetVector, links + static_cast<uint32_t>(second) * ClothLink::kSize,
                v.addr());
    d1 = GuestVec4{v.addr()}.load();
    c.call_this(ret2, ClothLink_GetVector, links + static_cast<uint32_t>(first) * ClothLink::kSize,
                v.addr());
    d2 = GuestVec4{v.addr()}.load();
  }
  // This is d2 x d1, that is first x second; swapping the operands flips the normal. First (1, 0,
  // 0) and second (0, 1, 0) give (0, 0, 1).
  Vec4f n = {d2[1] * d1[2] - d2[2] * d1[1], d2[2] * d1[0] - d2[0] * d1[2],
             d2[0] * d1[1] - d2[1] * d1[0], 0.0f};
  // The products and sums go through the context's precision helpers in this fixed order, because
  // the result can change in its last bit with the control word. Only the root is narrowed to
  // float.
  auto sq = [&c](float v) { return c.fprec_mul(v, v); };
  double dot = c.fprec(c.fprec(sq(n[0]) + sq(n[1])) + sq(n[2]));
  float length = static_cast<float>(x87_step::fsqrt(c, dot));
  // At or below the threshold the cross product is returned unscaled, which also avoids dividing
  // by zero for parallel links. Above it, one float reciprocal scales the lanes; dividing each
  // lane instead could round differently.
  if (length > ldf32(guest_data::NormaliseMinLength)) {
    float inv = ldf32(guest_data::FloatOne) / length;
    for (float& l : n) l = l * inv;
  }
  return n;
}

}  // namespace

// this = cloth; (model, rig). Pops 8. Positions as they are; normals (truncated) when the cloth
// keeps frame pairs; copies take the source's bytes and the source particle's normal.
GUEST_FUNCTION(0x208FB0, Cloth_WriteVertices) {
  uint32_t cloth = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t rig = c.arg(1);
  uint32_t chunk = cloth_writable_chunk(c, site(1), cloth, model);
  // Leaving here comes before the vertex data is requested, so there is nothing to release.
  if (chunk == 0 || rig == 0) {
    c.ret(8);
    return;
  }
  c.vcall(site(2), model, ClothModel::kSlotVertexData, rig, 1u);
  uint32_t data = c.g_eax;
  if (data == 0) {
    c.ret(8);
    return;
  }
  bool normals = ld8(cloth + Cloth::kFramesWanted) != 0;
  uint32_t particles = ld32(cloth + Cloth::kParticles);
  // The chunk's count bounds the loop, not the cloth's particle count, so the cloth needs at least
  // this many particles and, with normals on, as many frame pairs.
  uint32_t count = ld16(chunk + ClothModelChunk3::kVertexCount);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t vertex = data + kVertexSize * chunk_vertex(chunk, k);
    GuestVec4 pos{particles + k * ClothParticle::kSize + ClothParticle::kPosition};
    // Copies three lanes only: a fourth would put the particle's w over the packed normal, which
    // must survive when normals are off.
    GuestVec3{vertex}.copy_from(GuestVec3{pos.addr});
    if (normals)
      st32(vertex + kVertexNormal,
           cloth_pack_normal(c, link_pair_normal(c, site(3), site(4), cloth, k), true));
  }
  // The copies run after the main loop because they read vertices it has just written.
  uint32_t copies = guest_self_relative(chunk + ClothModelChunk3::kCopies);
  uint32_t copy_count = ld16(chunk + ClothModelChunk3::kCopyCount);
  for (uint32_t k = 0; k < copy_count; ++k) {
    uint32_t s = ld16(copies + k * ClothVertexCopy::kSize + ClothVertexCopy::kSource);
    uint32_t d = ld16(copies + k * ClothVertexCopy::kSize + ClothVertexCopy::kCopy);
    // Sixteen bytes carry the position and the packed normal together; with normals on, the normal
    // is then replaced by one computed from pair s.
    GuestVec4{data + kVertexSize * d}.copy_from(GuestVec4{data + kVertexSize * s});
    if (normals)
      st32(data + kVertexSize * d + kVertexNormal,
           cloth_pack_normal(c, link_pair_normal(c, site(3), site(4), cloth, s), true));
  }
  // Pairs with the vertex data request above; each path that received non-null data reaches it.
  c.vcall(site(5), model, ClothModel::kSlotReleaseData, rig);
  c.ret(8);
}

// this = attached cloth; (model, rig). Pops 8. The write-back in the frame of the owner's
// attachment point (which also places a second scene object); the first frames re-seed the
// particles from the model; normals rounded to nearest.
GUEST_FUNCTION(0x20C370, AttachedCloth_WriteVertices) {
  uint32_t cloth = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t rig = c.arg(1);
  uint32_t chunk = cloth_writable_chunk(c, site(1), cloth, model);
  if (chunk == 0) {
    c.ret(8);
    return;
  }
  {
    // The query fills this with the point's position in the first 16 bytes and its rotation
    // quaternion, w last, in the next 16.
    GuestLocal record(c, 32);
    GuestLocal m(c, 64);
    GuestLocal minv(c, 64);
    GuestLocal q_inv(c, 16);
    GuestLocal v(c, 16);
    GuestLocal w(c, 16);
    // A null queried object falls back to the cloth's owner.
    uint32_t asked = ld32(cloth + AttachedCloth::kQueried);
    if (asked == 0) asked = ld32(cloth + Cloth::kOwner);
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, asked,
                 ld32(cloth + AttachedCloth::kPointKey), record.addr(), 0u, 0u);
    if (c.g_eax == 0) goto done;
    {
      uint32_t placed = ld32(cloth + AttachedCloth::kPlaced);
      if (placed != 0) {
        c.icall_this(site(3), guest_addr::SceneObject_SetPosition, placed, record.addr());
        GuestVec4{placed + ClothOwner::kRotation}.copy_from(GuestVec4{record + 16});
        // The rotation was written straight into the object, so its matrix is marked stale.
        st8(placed + ClothOwner::kMatrixValid, 0);
      }
    }
    // Tested only now, so the placed object follows the attachment point even when there is no rig
    // to write to.
    if (rig == 0) goto done;
    c.vcall(site(4), model, ClothModel::kSlotVertexData, rig, 1u);
    {
      uint32_t data = c.g_eax;
      if (data == 0) goto done;
      const uint32_t one = ld32(guest_data::FloatOne);
      bool normals = ld8(cloth + Cloth::kFramesWanted) != 0;
      c.icall_this(site(5), guest_addr::QuatToMatrix, m.addr(), record + 16);
      // The translation and the corner element are set after the quaternion conversion, so they
      // hold whatever that call stores in those places.
      GuestVec3{m + Matrix4::kTranslation}.copy_from(GuestVec3{record.addr()});
      st32(m + Matrix4::element(3, 3), one);
      if (normals) {
        Vec4f q = GuestVec4{record + 16}.load();
        // The conjugate, which is the inverse of a unit quaternion, later turns normals from the
        // cloth's space into the point's frame.
        GuestVec4{q_inv.addr()}.store({-q[0], -q[1], -q[2], q[3]});
      }
      uint32_t particles = ld32(cloth + Cloth::kParticles);
      if (ld32(cloth + AttachedCloth::kReseed) != 0) {
        for (uint32_t k = 0; k < ld32(cloth + Cloth::kParticleCount); ++k) {
          uint32_t p = particles + k * ClothParticle::kSize;
          uint32_t flags = ld32(p + ClothParticle::kFlags);
          // A grabbed particle keeps both its current and previous positions.
          if ((flags & ClothParticle::kGrabbedFlag) != 0) continue;
          // Vertex k is read directly by particle number here, whereas the write-back below goes
          // through chunk_vertex.
          uint32_t vertex = data + kVertexSize * k;
          GuestVec4{p + ClothParticle::kPosition}.copy_from(GuestVec4{vertex});
          GuestVec4{p + ClothParticle::kPrevious}.copy_from(GuestVec4{vertex});
          // The 16-byte copies brought the packed normal into w. It must be 1 for the matrix to
          // add its translation, and is cleared to 0 afterwards. With the point at (10, 0, 0),
          // vertex (1, 0, 0) becomes (11, 0, 0, 0).
          st32(p + ClothParticle::kPosition + Vec4::kW, one);
          c.icall_std(site(6), guest_addr::Xgx_VectorTransform, v.addr(),
                      p + ClothParticle::kPosition, m.addr());
          GuestVec4{p + ClothParticle::kPosition}.copy_from(GuestVec4{v.addr()});
          stf32(p + ClothParticle::kPosition + Vec4::kW, 0.0f);
          // A pinned particle skips this step, so its previous position stays in model coordinates
          // with the packed normal's bits in w. For the others only three lanes are copied back,
          // which leaves w at 1.
          if ((flags & ClothParticle::kPinned) == 0) {
            st32(p + ClothParticle::kPrevious + Vec4::kW, one);
            c.icall_std(site(7), guest_addr::Xgx_VectorTransform, v.addr(),
                        p + ClothParticle::kPrevious, m.addr());
            GuestVec3{p + ClothParticle::kPrevious}.copy_from(GuestVec3{v.addr()});
          }
        }
        // Counts down once per call, and only when the query, rig and vertex data were all
        // available; a call that leaves early uses up no re-seed.
        st32(cloth + AttachedCloth::kReseed, ld32(cloth + AttachedCloth::kReseed) - 1);
      }
      c.icall_this(site(8), guest_addr::Matrix4_Inverse, m.addr(), minv.addr());
      uint32_t count = ld16(chunk + ClothModelChunk3::kVertexCount);
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t p = particles + k * ClothParticle::kSize;
        // Works on a scratch copy so that setting w to 1 for the transform leaves the particle's
        // own w alone. At the point (10, 0, 0), a particle at (11, 0, 0) returns to (1, 0, 0).
        GuestVec3{w.addr()}.copy_from(GuestVec3{p + ClothParticle::kPosition});
        st32(w + Vec4::kW, one);
        c.icall_std(site(9), guest_addr::Xgx_VectorTransform, v.addr(), w.addr(), minv.addr());
        uint32_t vertex = data + kVertexSize * chunk_vertex(chunk, k);
        GuestVec3{vertex}.copy_from(GuestVec3{v.addr()});
        if (normals) {
          // w and v are reused for the normal, so the position must already be in the vertex. A
          // normal is only rotated, never translated.
          GuestVec4{w.addr()}.store(link_pair_normal(c, site(10), site(11), cloth, k));
          c.icall_this(site(12), guest_addr::QuatRotateVector, q_inv.addr(), v.addr(), w.addr());
          st32(vertex + kVertexNormal, cloth_pack_normal(c, GuestVec4{v.addr()}.load(), false));
        }
      }
      uint32_t copies = guest_self_relative(chunk + ClothModelChunk3::kCopies);
      uint32_t copy_count = ld16(chunk + ClothModelChunk3::kCopyCount);
      for (uint32_t k = 0; k < copy_count; ++k) {
        uint32_t s = data + kVertexSize * ld16(copies + k * ClothVertexCopy::kSize +
                                               ClothVertexCopy::kSource);
        uint32_t d =
            data + kVertexSize * ld16(copies + k * ClothVertexCopy::kSize + ClothVertexCopy::kCopy);
        GuestVec4{d}.copy_from(GuestVec4{s});
        // The copy's normal is unpacked from the source vertex and packed again, whether or not
        // normals are on. Shifting left and then arithmetically right sign-extends each field: x
        // is bits 0 to 10, y bits 11 to 21, z bits 22 to 31. A z field of 0x20B reads as -501.
        uint32_t packed = ld32(s + kVertexNormal);
        float xy = ldf32(guest_data::PackedNormalScaleXY);
        float z = ldf32(guest_data::PackedNormalScaleZ);
        Vec4f n = {static_cast<float>(static_cast<int32_t>(packed << 21) >> 21) * xy,
                   static_cast<float>(static_cast<int32_t>(packed << 10) >> 21) * xy,
                   static_cast<float>(static_cast<int32_t>(packed) >> 22) * z, 0.0f};
        st32(d + kVertexNormal, cloth_pack_normal(c, n, false));
      }
      c.vcall(site(13), model, ClothModel::kSlotReleaseData, rig);
    }
  }
// Jumping here leaves the block, so the guest locals are destroyed before the return pops the
// arguments.
done:
  c.ret(8);
}
