// The cloth mesh's write-back: its particles are the model's vertices in order; each vertex's
// normal comes from the ring of neighbouring particles around it, and the duplicated vertices
// take their source particle's position and normal.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

using Vec4f = std::array<float, 4>;

constexpr uint32_t kMeshVertexSize = 24;
constexpr uint32_t kMeshVertexNormal = 12;

// v scaled to unit length over all four lanes (the length on the x87) when above the minimum.
Vec4f mesh_normalised(GuestContext& c, Vec4f v) {
  double dot = 0.0;
  for (uint32_t l = 0; l < 4; ++l) {
    double sq = c.fprec(static_cast<double>(v[l]) * static_cast<double>(v[l]));
    dot = l == 0 ? sq : c.fprec(dot + sq);
  }
  float len = static_cast<float>(x87_step::fsqrt(c, dot));
  if (len > ldf32(guest_data::NormaliseMinLength)) {
    float s = ldf32(guest_data::FloatOne) / len;
    for (float& x : v) x = x * s;
  }
  return v;
}

Vec4f mesh_cross(const Vec4f& a, const Vec4f& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}

}  // namespace

// this = mesh; (out x, y, z*, particle index). Pops 8. The normalised sum of the normalised cross
// products of the consecutive neighbour differences whose pair is flagged. A ring of more than
// four neighbours counts its first four (the guest keeps four differences).
GUEST_FUNCTION(0x20A760, ClothMesh_ComputeVertexNormal) {
  uint32_t cloth = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t i = c.arg(1);
  uint32_t ring = ld32(cloth + ClothMesh::kRecords) + i * ClothMeshRing::kSize;
  uint32_t n = ld16(ring + ClothMeshRing::kCount);
  if (n > ClothMeshRing::kMaxNeighbours) n = ClothMeshRing::kMaxNeighbours;
  uint32_t particles = ld32(cloth + Cloth::kParticles);
  Vec4f p = GuestVec4{particles + i * ClothParticle::kSize}.load();
  std::array<Vec4f, ClothMeshRing::kMaxNeighbours> d{};
  for (uint32_t k = 0; k < n; ++k) {
    Vec4f q = GuestVec4{particles + ld32(ring + 4 * k) * ClothParticle::kSize}.load();
    for (uint32_t l = 0; l < 4; ++l) d[k][l] = q[l] - p[l];
  }
  Vec4f sum = {0.0f, 0.0f, 0.0f, 0.0f};
  auto add = [&](const Vec4f& a, const Vec4f& b) {
    Vec4f cr = mesh_normalised(c, mesh_cross(a, b));
    for (uint32_t l = 0; l < 4; ++l) sum[l] = sum[l] + cr[l];
  };
  for (uint32_t k = 0; k + 1 < n; ++k)
    if (ld8(ring + ClothMeshRing::kFlags + k) != 0) add(d[k], d[k + 1]);
  if (n > 0 && ld8(ring + ClothMeshRing::kFlags + (n - 1)) != 0) add(d[n - 1], d[0]);
  sum = mesh_normalised(c, sum);
  for (uint32_t l = 0; l < 3; ++l) stf32(out + 4 * l, sum[l]);
  c.ret(8);
}

// this = mesh; (model, rig). Pops 8. Positions and ring normals (truncated) of every vertex, as the
// mesh's two switches allow, then the copies from their source particles.
GUEST_FUNCTION(0x20AEC0, ClothMesh_WriteVertices) {
  uint32_t cloth = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t rig = c.arg(1);
  uint32_t chunk = cloth_writable_chunk(c, site(1), cloth, model);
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
  bool positions = ld8(cloth + ClothMesh::kFlag196) != 0;
  bool normals = ld8(cloth + ClothMesh::kFlag197) != 0;
  uint32_t particles = ld32(cloth + Cloth::kParticles);
  {
    GuestLocal normal(c, 12);
    auto write = [&](uint32_t vertex, uint32_t source) {
      if (positions)
        GuestVec3{vertex}.copy_from(GuestVec3{particles + source * ClothParticle::kSize});
      if (normals) {
        c.call_this(site(3), ClothMesh_ComputeVertexNormal, cloth, normal.addr(), source);
        Vec4f n = {ldf32(normal.addr()), ldf32(normal + Vec4::kY), ldf32(normal + Vec4::kZ), 0.0f};
        st32(vertex + kMeshVertexNormal, cloth_pack_normal(c, n, true));
      }
    };
    for (uint32_t i = 0; i < ld32(cloth + Cloth::kParticleCount); ++i)
      write(data + kMeshVertexSize * i, i);
    uint32_t copies = guest_self_relative(chunk + ClothModelChunk3::kCopies);
    for (uint32_t k = 0; k < ld16(chunk + ClothModelChunk3::kCopyCount); ++k) {
      uint32_t entry = copies + k * ClothVertexCopy::kSize;
      write(data + kMeshVertexSize * ld16(entry + ClothVertexCopy::kCopy),
            ld16(entry + ClothVertexCopy::kSource));
    }
  }
  c.vcall(site(4), model, ClothModel::kSlotReleaseData, rig);
  c.ret(8);
}
