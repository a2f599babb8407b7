// The portal surface pass: the translucent surfaces of a visible cell's portals projected with
// the clip matrix, faded by depth and handed to the primitive renderer with their package
// records.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

namespace {

// A portal's surface (its object data) and the output vertices.
namespace PortalSurface {
constexpr uint32_t kRecordId = 4;
constexpr uint32_t kVertexCount = 8;
constexpr uint32_t kVertices = 16;
constexpr uint32_t kVertexSize = 32;
constexpr uint32_t kCopied = 24;  // +0..+23 go to the output unchanged
constexpr uint32_t kColour = 28;  // alpha in bits 24-31
constexpr uint32_t kMaxVertices = 28;
}  // namespace PortalSurface

constexpr uint32_t kPortalDistance = 12;  // PortalRecord float: the surface's distance
constexpr uint32_t kRendererBeginSlot = 30;
constexpr uint32_t kRendererRecordSlot = 32;
constexpr uint32_t kRendererPolygonSlot = 33;

}  // namespace

// (cell state, unused).
GUEST_FUNCTION(0x1EE250, Section_DrawPortalSurfaces) {
  const uint32_t self = c.g_ecx;
  const uint32_t state = c.arg(0);
  const uint32_t renderer = ld32(guest_data::CurrentConsole);
  if (renderer == 0) {
    c.ret(8);
    return;
  }
  {
    using namespace PortalSurface;
    GuestLocal locals(c, 64 + 16 * kMaxVertices + kVertexSize * kMaxVertices, 16);
    const uint32_t clip = locals.addr(), depths = clip + 64, out = depths + 16 * kMaxVertices;
    guest_copy(clip, guest_data::WorldViewAuxA, 64);
    const uint32_t cell =
        self + Section::kCells + SectionCell::kSize * ld8(state + CellState::kLocation);
    const int32_t links = lds32(cell + SectionCell::kLinkCount);
    const uint32_t base = guest_self_relative(cell + SectionCell::kLinks);
    uint32_t last_id = 0xFFFFFFFFu, last_record = 0;
    for (int32_t i = 0; i < links;) {
      const uint32_t group =
          ld8(base + CellLink::kSize * static_cast<uint32_t>(i) + CellLink::kFurther) + 1;
      for (uint32_t g = 0; g < group && i < links; ++g, ++i) {
        const uint32_t link = base + CellLink::kSize * static_cast<uint32_t>(i);
        const uint32_t portal =
            guest_self_relative(self + Section::kPortals) +
            PortalRecord::kSize * static_cast<uint32_t>(lds16(link + CellLink::kPortal));
        const float distance = ldf32(portal + kPortalDistance);
        if (!(distance >= 1.0f)) continue;
        const uint32_t surface = guest_self_relative(portal + PortalRecord::kObjectData);
        if (surface == 0) continue;
        // The output array holds 28 vertices: a surface with more is cut to them.
        uint32_t m = ld32(surface + kVertexCount);
        if (m > kMaxVertices) m = kMaxVertices;
        float max_z = 0.0f;
        for (uint32_t k = 0; k < m; ++k) {
          c.icall_std(site(1), guest_addr::Xgx_VectorTransform, depths + 16 * k,
                      surface + kVertices + kVertexSize * k, clip);
          const float z = ldf32(depths + Vec4::kSize * k + Vec4::kZ);
          if (z >= max_z) max_z = z;
        }
        // The fade start, t and the alpha product are x87 values: each step rounds as the
        // precision control says, and none is stored before it is used.
        const double start =
            c.fprec_sub(static_cast<double>(distance), ldf32(guest_data::FloatThree));
        if (start > max_z) continue;
        const double scale = static_cast<double>(ldf32(guest_data::PortalFadeScale));
        for (uint32_t k = 0; k < m; ++k) {
          const uint32_t v = surface + kVertices + kVertexSize * k;
          guest_copy(out + kVertexSize * k, v, kCopied);
          double t = c.fprec_mul(
              c.fprec_sub(static_cast<double>(ldf32(depths + Vec4::kSize * k + Vec4::kZ)), start),
              scale);
          if (t < 0.0) t = 0.0;
          if (t > 1.0) t = 1.0;
          const uint32_t colour = ld32(v + kColour);
          const int32_t alpha =
              static_cast<int32_t>(c.fprec_mul(static_cast<double>(colour >> 24), t)) / 2;
          st32(out + kVertexSize * k + kColour,
               (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24));
        }
        const uint32_t id = ld32(surface + kRecordId);
        if (last_record == 0 || id != last_id) {
          last_id = id;
          c.icall_this(site(2), guest_addr::Package_FindRecord196,
                       ld32(guest_data::CurrentPackageRoot), id);
          last_record = c.g_eax;
        }
        c.vcall(site(3), renderer, kRendererBeginSlot, 0u);
        c.vcall(site(4), renderer, kRendererRecordSlot, last_record);
        c.vcall(site(5), renderer, kRendererPolygonSlot, m, out);
      }
    }
  }
  c.ret(8);
}
