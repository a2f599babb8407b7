// Random points on a mesh block in world space, for effects that start at an object's surface or
// vertices: on random triangles of the first primitive group's strip with random barycentric
// weights, or at random vertices, each optionally followed by the normal there.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/collision_planes.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/render_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

inline constexpr uint32_t kSampleOnSurface = 0x1;
inline constexpr uint32_t kSampleNormals = 0x2;
inline constexpr uint32_t kOwnVertices = MeshInstance::kVerticesChanged | MeshInstance::kPosed;
inline constexpr uint32_t kStripSkip = 0x8000;  // stripFlags: no triangle at this position

struct Vec3d {
  double x, y, z;
};

// The unit normal of a vertex from its packed word: x and y signed 11-bit fields, z the signed
// 10-bit field above them, each scaled by the title's factors.
Vec3d sample_normal(const GuestContext& c, uint32_t vertex) {
  uint32_t word = ld32(vertex + MeshVertex::kNormal);
  int32_t x = static_cast<int32_t>(word << 21) >> 21;
  int32_t y = static_cast<int32_t>(word << 10) >> 21;
  int32_t z = static_cast<int32_t>(word) >> 22;
  double xy = static_cast<double>(ldf32(guest_data::PackedNormalScaleXY));
  double zs = static_cast<double>(ldf32(guest_data::PackedNormalScaleZ));
  return {c.fprec_mul(x, xy), c.fprec_mul(y, xy), c.fprec_mul(z, zs)};
}

Vec3d sample_position(uint32_t vertex) {
  return {static_cast<double>(ldf32(vertex + MeshVertex::kPosition + Vec4::kX)),
          static_cast<double>(ldf32(vertex + MeshVertex::kPosition + Vec4::kY)),
          static_cast<double>(ldf32(vertex + MeshVertex::kPosition + Vec4::kZ))};
}

// wa a + wb b + wc c, summed in that order.
double sample_blend(const GuestContext& c, const double (&w)[3], double a, double b, double d) {
  return c.fprec(c.fprec(c.fprec_mul(w[0], a) + c.fprec_mul(w[1], b)) + c.fprec_mul(w[2], d));
}

uint32_t sample_random(GuestContext& c, GuestSite site, int n) {
  c.icall_this(site(n), guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax;
}

}  // namespace

// (record, out, count, flags) on the mesh -> the vectors written: count, doubled with normals.
// The positions are the instance's own vertices when it has any (bracketed by the get and release
// operations), the block's otherwise. Surface sampling covers the first group's strip only.
GUEST_FUNCTION(0x22C150, MeshBlock_SamplePoints) {
  uint32_t mesh = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t out = c.arg(1);
  int32_t count = static_cast<int32_t>(c.arg(2));
  uint32_t flags = c.arg(3);
  uint32_t matrix = record + InstanceRecord::kMatrix;
  uint32_t instance = ld32(record + InstanceRecord::kInstance);
  bool own = instance != 0 && (ld32(instance + MeshInstance::kInstanceFlags) & kOwnVertices) != 0;
  uint32_t vertices;
  if (own) {
    c.vcall(site(1), mesh, MeshBlockSlot::kGetInstanceVertices, instance, 1u);
    vertices = c.g_eax;
  } else {
    vertices = guest_self_relative(mesh + MeshBlock::kVertexData);
  }
  bool normals = (flags & kSampleNormals) != 0;
  bool surface = (flags & kSampleOnSurface) != 0 &&
                 (ld32(mesh + MeshBlock::kMeshFlags) & MeshBlock::kSamplingTables) != 0;
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  {
    GuestLocal v(c, Vec4::kSize, 4);
    auto write = [&](double x, double y, double z, double w) {
      stf32(v + Vec4::kX, static_cast<float>(x));
      stf32(v + Vec4::kY, static_cast<float>(y));
      stf32(v + Vec4::kZ, static_cast<float>(z));
      stf32(v + Vec4::kW, static_cast<float>(w));
      c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out, v.addr(), matrix);
      out += Vec4::kSize;
    };
    for (int32_t s = 0; s < count; ++s) {
      if (surface) {
        uint32_t groups = guest_self_relative(mesh + MeshBlock::kGroupTable);
        // A group is drawn for when there are groups, but only the first group is sampled.
        if (ld32(mesh + MeshBlock::kGroupCount) != 0) sample_random(c, site, 3);
        uint32_t n = ld32(groups + PrimitiveGroup::kTriangleCount);
        uint32_t p = n != 0 ? sample_random(c, site, 4) % n : 0;
        uint32_t strip_flags = guest_self_relative(mesh + MeshBlock::kStripFlags);
        while (p < n - 1 && (ld16(strip_flags + 2 * p) & kStripSkip) != 0) ++p;
        uint32_t strip = guest_self_relative(mesh + MeshBlock::kStripIndices);
        uint32_t corner[3];
        for (uint32_t k = 0; k < 3; ++k)
          corner[k] = vertices + ld16(strip + 2 * (p + k)) * MeshVertex::kSize;
        double a = static_cast<double>((sample_random(c, site, 5) >> 1) & 0xFF);
        double b = static_cast<double>((sample_random(c, site, 6) >> 1) & 0xFF);
        double d = static_cast<double>((sample_random(c, site, 7) >> 1) & 0xFF);
        double sum = c.fprec_add(a, c.fprec_add(b, d));
        double inv = sum != 0.0 ? c.fprec(unit / sum) : 0.0;
        const double w[3] = {c.fprec_mul(a, inv), c.fprec_mul(b, inv), c.fprec_mul(d, inv)};
        Vec3d p0 = sample_position(corner[0]), p1 = sample_position(corner[1]),
              p2 = sample_position(corner[2]);
        write(sample_blend(c, w, p0.x, p1.x, p2.x), sample_blend(c, w, p0.y, p1.y, p2.y),
              sample_blend(c, w, p0.z, p1.z, p2.z), c.fprec(c.fprec(w[0] + w[1]) + w[2]));
        if (normals) {
          Vec3d n0 = sample_normal(c, corner[0]), n1 = sample_normal(c, corner[1]),
                n2 = sample_normal(c, corner[2]);
          write(sample_blend(c, w, n0.x, n1.x, n2.x), sample_blend(c, w, n0.y, n1.y, n2.y),
                sample_blend(c, w, n0.z, n1.z, n2.z), 0.0);
        }
      } else {
        uint32_t vertex_count = ld32(mesh + MeshBlock::kVertexCount);
        uint32_t i = vertex_count != 0 ? sample_random(c, site, 8) % vertex_count : 0;
        uint32_t vertex = vertices + i * MeshVertex::kSize;
        Vec3d p = sample_position(vertex);
        write(p.x, p.y, p.z, unit);
        if (normals) {
          Vec3d n = sample_normal(c, vertex);
          write(n.x, n.y, n.z, 0.0);
        }
      }
    }
  }
  if (own) c.vcall(site(9), mesh, MeshBlockSlot::kReleaseInstanceVertices, instance);
  c.g_eax = static_cast<uint32_t>(count) * (normals ? 2u : 1u);
  c.ret(16);
}
