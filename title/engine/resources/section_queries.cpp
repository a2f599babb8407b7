// The section's spatial queries: the cells a sphere or a box reaches through their portals, the
// cells a segment crosses, and the portal closest to a point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// ShapeQuery_Run on a portal for a point; its distance measure (the x87 result, popped).
double portal_measure(GuestContext& c, uint32_t ret, uint32_t portal, uint32_t point) {
  GuestLocal out(c, 4);
  c.icall_this(ret, guest_addr::ShapeQuery_Run, portal, point, out.addr());
  return c.fpop();
}

uint32_t section_portal(uint32_t section, uint32_t index) {
  return guest_self_relative(section + Section::kPortals) + PortalRecord::kSize * index;
}

}  // namespace

uint32_t section_sphere_cells_room(uint32_t section) {
  uint32_t most = 0;
  const uint32_t cells = ld32(section + Section::kCellCount);
  for (uint32_t i = 0; i < cells; ++i) {
    const int32_t links =
        lds32(section + Section::kCells + SectionCell::kSize * i + SectionCell::kLinkCount);
    if (links > 0 && static_cast<uint32_t>(links) > most) most = static_cast<uint32_t>(links);
  }
  return 1 + most;
}

// (point, radius, out s32[]): the point's cell, then each neighbour whose group has a portal
// strictly within the radius, once per group. EAX = the count.
GUEST_FUNCTION(0x1EEBA0, Section_CollectCellsInSphere) {
  const uint32_t section = c.g_ecx;
  const uint32_t point = c.arg(0), out = c.arg(2);
  const double radius = static_cast<double>(c.arg_f32(1));
  c.icall_this(site(1), guest_addr::PlaneTree_FindLeaf,
               guest_self_relative(section + Section::kPlaneTree), ld32(point),
               ld32(point + Vec4::kY), ld32(point + Vec4::kZ), ld32(point + Vec4::kW));
  const uint32_t cell = c.g_eax;
  st32(out, cell);
  uint32_t count = 1;
  const uint32_t record = section + Section::kCells + SectionCell::kSize * cell;
  const int32_t links = lds32(record + SectionCell::kLinkCount);
  const uint32_t base = guest_self_relative(record + SectionCell::kLinks);
  for (int32_t i = 0; i < links;) {
    const uint32_t first = base + CellLink::kSize * static_cast<uint32_t>(i);
    const uint32_t further = ld8(first + CellLink::kFurther);
    const int32_t neighbour = lds16(first + CellLink::kNeighbour);
    for (uint32_t j = 0; j <= further && neighbour >= 0; ++j) {
      const uint32_t link = first + CellLink::kSize * j;
      const uint32_t portal =
          section_portal(section, static_cast<uint32_t>(lds16(link + CellLink::kPortal)));
      if (portal_measure(c, site(2), portal, point) < radius) {
        st32(out + 4 * count, static_cast<uint32_t>(neighbour));
        ++count;
        break;
      }
    }
    i += static_cast<int32_t>(ld8(first + CellLink::kFurther)) + 1;
  }
  c.g_eax = count;
  c.ret(12);
}

// (point (not read), box, out): the sphere query for the box's bounding sphere.
GUEST_FUNCTION(0x1EEDC0, Section_CollectCellsInBox) {
  const uint32_t section = c.g_ecx;
  const uint32_t box = c.arg(1), out = c.arg(2);
  {
    GuestLocal centre(c, 16);
    c.icall_this(site(1), guest_addr::BoundingBox_ToSphere, box, centre.addr());
    const float radius = static_cast<float>(c.fpop());
    c.call_this(site(2), Section_CollectCellsInSphere, section, centre.addr(), radius, out);
  }
  c.ret(12);
}

// (from, to, out s16[]): the plane tree's segment walk; EAX = the cells written.
GUEST_FUNCTION(0x1EF3C0, Section_CollectCellsOnSegment) {
  const uint32_t section = c.g_ecx;
  const uint32_t from = c.arg(0), to = c.arg(1), out = c.arg(2);
  c.icall_this(site(1), guest_addr::PlaneTree_WalkSegmentDefault,
               guest_self_relative(section + Section::kPlaneTree), ld32(from),
               ld32(from + Vec4::kY), ld32(from + Vec4::kZ), ld32(from + Vec4::kW), ld32(to),
               ld32(to + Vec4::kY), ld32(to + Vec4::kZ), ld32(to + Vec4::kW), out);
  c.ret(12);
}

// (point): the portal with the strictly smallest measure below the sentinel; -1.
GUEST_FUNCTION(0x1EECD0, Section_FindClosestRecord68) {
  const uint32_t section = c.g_ecx;
  const uint32_t point = c.arg(0);
  float best = ldf32(guest_data::LargeDistanceSentinel);
  int32_t index = -1;
  const int32_t count = lds32(section + Section::kPortalCount);
  for (int32_t i = 0; i < count; ++i) {
    const double value =
        portal_measure(c, site(1), section_portal(section, static_cast<uint32_t>(i)), point);
    if (value < static_cast<double>(best)) {
      best = static_cast<float>(value);
      index = i;
    }
  }
  c.g_eax = static_cast<uint32_t>(index);
  c.ret(4);
}

GUEST_FUNCTION(0x1EED80, Section_GetClosestRecord68) {
  const uint32_t section = c.g_ecx;
  c.call_this(site(1), Section_FindClosestRecord68, section, c.arg(0));
  const uint32_t index = c.g_eax;
  c.g_eax = index < ld32(section + Section::kPortalCount) ? section_portal(section, index) : 0;
  c.ret(4);
}
