// The floor and ceiling probe against a mesh's collision triangles: the nearest solid and marked
// floor at or below a point and ceiling above it, within the band the probe still searches.
#include "title/engine/renderer/height_probe.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/collision_planes.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"

namespace {

inline constexpr uint32_t kMarkedSurface = 0x1;   // surfaceFlags bit 0: a marked surface
inline constexpr uint32_t kProbeCornerSize = 16;  // x, y, z and the vertex's fourth word

// Slots lie back to back: slot 2 is at 48 + 2 * 76 = 200, and the fourth ends at 352, where
// kValidSlots begins.
uint32_t probe_slot(uint32_t probe, uint32_t k) {
  return probe + HeightProbe::kSlots + k * HeightSlot::kSize;
}

}  // namespace

// (probe) on the mesh -> the mask of the slots this mesh filled. The mesh's own vertices are
// used (never an instance's); every solid hit narrows the band, so later triangles and later
// meshes only count between the nearest solid floor and ceiling found so far.
GUEST_UNPLACED(MeshBlock_ProbeHeight) {
  uint32_t mesh = c.g_ecx;
  uint32_t probe = c.arg(0);
  float px = ldf32(probe + HeightProbe::kPoint + Vec4::kX);
  float py = ldf32(probe + HeightProbe::kPoint + Vec4::kY);
  float pz = ldf32(probe + HeightProbe::kPoint + Vec4::kZ);
  uint32_t box_min = mesh + MeshBlock::kBoundsA, box_max = mesh + MeshBlock::kBoundsB;
  // The point must lie within the box in x and z, but in y it is the band that must overlap it.
  // The tests are strict, so touching an edge still counts: with a box of -10 to 10, x = 10 goes
  // on and x = 11 is rejected.
  if (ldf32(box_min + Vec4::kX) > px || ldf32(box_min + Vec4::kZ) > pz ||
      ldf32(box_min + Vec4::kY) > ldf32(probe + HeightProbe::kHigh) ||
      px > ldf32(box_max + Vec4::kX) || pz > ldf32(box_max + Vec4::kZ) ||
      ldf32(probe + HeightProbe::kLow) > ldf32(box_max + Vec4::kY)) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t block = guest_self_relative(mesh + MeshBlock::kCollisionTriangles);
  uint32_t planes = 0;
  if (block != 0) {
    c.ucall_this(site(1), guest_unplaced::MeshBlock_GetTrianglePlanes, mesh, 0u);
    planes = c.g_eax;
  }
  if (planes == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t vertices = guest_self_relative(mesh + MeshBlock::kVertexData);
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  uint32_t result = 0;
  {
    // The corners are kept in guest memory because Point_InTriangleXZ is given their address.
    GuestLocal corners(c, 3 * kProbeCornerSize, 4);
    // Planes run on across groups, one per triangle, and are not reset per group. The loop header
    // advances plane and triangle together, so a continue cannot put them out of step.
    uint32_t plane = planes;
    uint32_t group = block + CollisionTriangles::kGroups;
    uint32_t groups = ld16(block + CollisionTriangles::kGroupCount);
    for (uint32_t g = 0; g < groups; ++g) {
      uint32_t count = ld16(group + CollisionGroup::kTriangleCount);
      uint32_t triangle = group + CollisionGroup::kTriangles;
      for (uint32_t t = 0; t < count;
           ++t, plane += TrianglePlane::kSize, triangle += CollisionTriangle::kSize) {
        const uint32_t indices[] = {ld16(triangle + CollisionTriangle::kIndex0),
                                    ld16(triangle + CollisionTriangle::kIndex1),
                                    ld16(triangle + CollisionTriangle::kIndex2)};
        float lo[3], hi[3];
        for (uint32_t k = 0; k < 3; ++k) {
          uint32_t corner = corners + k * kProbeCornerSize;
          guest_copy(corner, vertices + indices[k] * MeshVertex::kSize, kProbeCornerSize);
          for (uint32_t a = 0; a < 3; ++a) {
            float v = ldf32(corner + 4 * a);
            // The first corner sets both limits, so lo and hi need no starting values.
            if (k == 0 || v < lo[a]) lo[a] = v;
            if (k == 0 || v > hi[a]) hi[a] = v;
          }
        }
        // Read again for each triangle, because an earlier hit may have narrowed the band.
        float low = ldf32(probe + HeightProbe::kLow);
        float high = ldf32(probe + HeightProbe::kHigh);
        if (lo[0] > px || lo[2] > pz || lo[1] > high || px > hi[0] || pz > hi[2] || low > hi[1])
          continue;
        c.icall_this(site(2), guest_addr::Point_InTriangleXZ, probe + HeightProbe::kPoint,
                     corners.addr());
        // Only the low byte of EAX carries the answer; the upper bytes are ignored.
        if ((c.g_eax & 0xFF) != 1) continue;
        double nx = static_cast<double>(ldf32(plane + TrianglePlane::kNormal + Vec4::kX));
        double ny = static_cast<double>(ldf32(plane + TrianglePlane::kNormal + Vec4::kY));
        double nz = static_cast<double>(ldf32(plane + TrianglePlane::kNormal + Vec4::kZ));
        // Solves the plane for y at the point: h = y0 + ((x0 - px) * nx + (z0 - pz) * nz) / ny.
        // With y0 = 1, x0 - px = 2, nx = 1, ny = 2 and nz = 0, f is 0.5 and h is 1 + 2 * 0.5 = 2.
        // A vertical plane has ny = 0, which would divide by zero, so f becomes 0 and h is y0.
        // Each step is rounded by fprec, so regrouping the terms can change the last bits.
        double f = ny != 0.0 ? c.fprec(unit / ny) : 0.0;
        double x0 = static_cast<double>(ldf32(corners + Vec4::kX));
        double y0 = static_cast<double>(ldf32(corners + Vec4::kY));
        double z0 = static_cast<double>(ldf32(corners + Vec4::kZ));
        double along_x = c.fprec(c.fprec(c.fprec(x0 - static_cast<double>(px)) * nx) * f);
        double along_z = c.fprec(c.fprec(c.fprec(z0 - static_cast<double>(pz)) * nz) * f);
        // h is tested and classified on the x87 stack; it is stored as a float.
        double h = c.fprec(y0 + c.fprec(along_x + along_z));
        // Both ends of the band are included, so a solid floor as high as the last one replaces
        // it. Written as a negation, the test also drops a NaN height.
        if (!(h >= low && h <= high)) continue;
        bool marked = (ld16(triangle + CollisionTriangle::kSurfaceFlags) & kMarkedSurface) != 0;
        // A working copy: a marked hit that is passed over below leaves the stored byte as it was.
        uint32_t valid = ld8(probe + HeightProbe::kValidSlots);
        uint32_t k;
        if (h <= py) {
          float marked_floor =
              ldf32(probe_slot(probe, HeightProbe::kMarkedFloor) + HeightSlot::kHeight);
          if (marked) {
            // The slot's height is compared whether or not its bit is set, so all marked heights
            // need a starting value before the first mesh. A marked hit leaves the band alone:
            // after a marked floor at 4, a solid one at 3 is still accepted.
            if (!(h > marked_floor)) continue;
            k = HeightProbe::kMarkedFloor;
          } else {
            // Clears only the bit. With a marked floor at 2 and a solid one at 3, slot 1 keeps its
            // height of 2 but no longer counts as a result.
            if (h > marked_floor) valid &= ~(1u << HeightProbe::kMarkedFloor);
            stf32(probe + HeightProbe::kLow, static_cast<float>(h));
            k = HeightProbe::kSolidFloor;
          }
        } else {
          float marked_ceiling =
              ldf32(probe_slot(probe, HeightProbe::kMarkedCeiling) + HeightSlot::kHeight);
          if (marked) {
            if (!(h < marked_ceiling)) continue;
            k = HeightProbe::kMarkedCeiling;
          } else {
            if (h < marked_ceiling) valid &= ~(1u << HeightProbe::kMarkedCeiling);
            stf32(probe + HeightProbe::kHigh, static_cast<float>(h));
            k = HeightProbe::kSolidCeiling;
          }
        }
        st8(probe + HeightProbe::kValidSlots, static_cast<uint8_t>(valid | (1u << k)));
        // Bits are never taken out of this mask, so it can name a slot that a later solid hit made
        // invalid; kValidSlots holds the current state.
        result |= 1u << k;
        uint32_t slot = probe_slot(probe, k);
        stf32(slot + HeightSlot::kHeight, static_cast<float>(h));
        for (uint32_t v = 0; v < 3; ++v) {
          guest_copy(slot + HeightSlot::kVertices + v * Vec4::kSize, corners + v * kProbeCornerSize,
                     12);
          // The copy takes 12 bytes, x, y and z, and the fourth word is set to 0 in place of the
          // vertex's own.
          stf32(slot + HeightSlot::kVertices + v * Vec4::kSize + Vec4::kW, 0.0f);
        }
        c.icall_this(site(3), guest_addr::EntryRef_Init, slot + HeightSlot::kSurface, mesh, 0u,
                     group, triangle);
      }
      // Groups have no stored size: after the loop, triangle points just past the last one, where
      // the next group starts. This holds for an empty group too.
      group = triangle;
    }
  }
  c.g_eax = result;
  c.ret(4);
}
