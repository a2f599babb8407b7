// The visible-cell trees of a view: from the view item's cell through the portals that project
// into the screen (by depth, nearest first), and from the view point's cell through the open
// portals of its package up to four levels, starting the sounds of cells that add channels.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/draw_helpers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// The cells are an array inside the section itself, unlike links and portals, which are reached
// through self-relative offsets.
uint32_t section_cell(uint32_t section, uint32_t cell) {
  return section + Section::kCells + cell * SectionCell::kSize;
}
// The links of a cell are one run of records, and k counts from the first link of that cell, not
// of the section.
uint32_t cell_link(uint32_t sc, uint32_t k) {
  return guest_self_relative(sc + SectionCell::kLinks) + k * CellLink::kSize;
}
uint32_t portal_record(uint32_t section, int32_t index) {
  return guest_self_relative(section + Section::kPortals) +
         static_cast<uint32_t>(index) * PortalRecord::kSize;
}
// One bit per cell in 32-bit words: cell 37 is bit 5 of word 1.
bool mask_has(uint32_t words, uint32_t n) {
  return (ld32(words + 4 * (n / 32)) >> (n % 32) & 1) != 0;
}

// dst = dst united with src: the smaller left, top and near, the larger right, bottom and far.
void rect_union(uint32_t dst, uint32_t src) {
  for (uint32_t f : {ScreenRect::kLeft, ScreenRect::kTop, ScreenRect::kNear}) {
    stf32(dst + f, std::fmin(ldf32(dst + f), ldf32(src + f)));
  }
  for (uint32_t f : {ScreenRect::kRight, ScreenRect::kBottom, ScreenRect::kFar}) {
    stf32(dst + f, std::fmax(ldf32(dst + f), ldf32(src + f)));
  }
}

// Takes a cell out of whatever list holds it and puts it at the end of list.
void insert_under(GuestContext& c, uint32_t ret_unlink, uint32_t ret_push, uint32_t list,
                  uint32_t cell) {
  // A cell has a single list node, so it must leave its old list before it joins another. It is
  // passed twice to the push, as the node and as the owner that the flattening code reads back.
  c.icall_this(ret_unlink, guest_addr::ListNode_Unlink, cell);
  c.icall_this(ret_push, guest_addr::List_PushBackItem, list, cell, cell);
}

}  // namespace

// The walk's state lives in the cells: +109 the depth reached, +107 the mark of a special portal,
// +112 the rectangle seen through.
GUEST_FUNCTION(0x1D5C30, AssetManager_WalkCellPortals) {
  // One call handles one cell. It stores the rectangle through which the cell is seen, then goes
  // through the links in groups that lead to the same neighbour, works out the part of the screen
  // those portals cover, links the neighbour in by depth and recurses with the narrower rectangle.
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t x = c.arg(1);
  uint32_t rect = c.arg(2);
  int32_t depth = static_cast<int32_t>(c.arg(3));
  guest_copy(x + CellState::kViewBounds, rect, ScreenRect::kSize);
  // A level of 0 means not reached, which is why the outermost call passes a depth of 1. The byte
  // is read back as signed.
  st8(x + CellState::kPendingLevel, static_cast<uint32_t>(depth) & 0xFF);
  int32_t d1 = depth + 1;
  uint32_t code = ld16(x + CellState::kLocation);
  c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
  uint32_t section = c.g_eax;
  if (section == 0) {  // a cell of a package that is not loaded has no links to walk
    c.ret(16);
    return;
  }
  uint32_t sc = section_cell(section, code & LocationCode::kCellMask);
  c.icall_this(site(2), guest_addr::CellSet_MergeMask, package + Package::kCellSet,
               sc + SectionCell::kCellMask, 0u);
  uint32_t hidden = package + Package::kCellSet + CellSet::kLevelMask;
  {
    // Room for two rectangles and one location code. Each level of the recursion has its own
    // block, so the rectangle handed to a nested call stays intact while that call runs.
    GuestLocal rects(c, 2 * ScreenRect::kSize + 4, 4);
    uint32_t u = rects.addr(), t = u + ScreenRect::kSize, near = t + ScreenRect::kSize;
    int32_t k = 0;
    while (k < lds32(sc + SectionCell::kLinkCount)) {
      uint32_t link = cell_link(sc, static_cast<uint32_t>(k));
      int32_t n = lds16(link + CellLink::kNeighbour);
      // The first link of a group says how many further links belong to it. A value of 2 makes g
      // 3: links k to k + 2 are handled together and the next group begins at k + 3.
      int32_t g = ld8(link + CellLink::kFurther) + 1;
      uint32_t other = 0, other_cell = 0;
      if (n != -1) {
        // The neighbour lies in the same package. Its bit in the mask, when set, leaves other at 0
        // and so drops the whole group.
        if (!mask_has(hidden, static_cast<uint32_t>(n))) {
          other = package;
          other_cell = static_cast<uint32_t>(n) & 0xFF;
        }
      } else {
        // A neighbour of -1 marks a portal out of the package. The search writes the location code
        // of the cell on the other side, or kNone, and the slot in that code then selects the
        // other package.
        c.icall_this(site(3), guest_addr::AssetManager_FindNearestPortal, self, near, package,
                     portal_record(section, lds16(link + CellLink::kPortal)));
        uint32_t found_code = ld16(near);
        if (found_code != LocationCode::kNone) {
          other = asset_manager_package(self, found_code >> LocationCode::kSlotShift);
          other_cell = found_code & LocationCode::kCellMask;
        }
      }
      // Reached for a masked neighbour, an unmatched outer portal or an empty slot. The index must
      // still move past the full group, or its further links would be taken for a new one.
      if (other == 0) {
        k += g;
        continue;
      }
      uint32_t neighbour = package_cell_state(other, other_cell);
      int32_t v = lds8(neighbour + CellState::kPendingLevel);
      // Strictly less: a neighbour stored at level 2 is closer than d1 = 3, so its ordinary
      // portals are not projected, while one stored at level 3 is handled again. Special portals
      // are dealt with in either case.
      bool closer = v != 0 && std::abs(v) < d1;
      bool found = false;
      for (int32_t l = k; l < k + g; ++l) {
        uint32_t ll = cell_link(sc, static_cast<uint32_t>(l));
        uint32_t p = portal_record(section, lds16(ll + CellLink::kPortal));
        if ((ld8(p + PortalRecord::kFlags) & PortalRecord::kSpecial) == 0) {
          if (closer) continue;
          // The first portal that projects writes to u, later ones to t, so a projection that
          // yields nothing cannot spoil the union gathered so far.
          c.icall_std(site(4), guest_addr::Portal_ProjectToScreenRect, p, ll, rect, found ? t : u);
          if (c.g_eax != 0) {
            if (found) rect_union(u, t);
            found = true;
          }
          continue;
        }
        // For a special portal each link names its own neighbour, which need not be the one of the
        // group's first link.
        int32_t behind = lds16(ll + CellLink::kNeighbour);
        if (behind == -1) continue;
        uint32_t m = package_cell_state(other, static_cast<uint32_t>(behind));
        int32_t w = lds8(m + CellState::kPendingLevel);
        // A cell not reached yet gets the negated depth as its mark, 0xFE for d1 = 2, and the
        // projection goes straight into its bounds. A cell with a positive level has its bounds
        // widened instead, and one with a negative level is left alone.
        if (w == 0) {
          st8(m + CellState::kLevel, static_cast<uint32_t>(-d1) & 0xFF);
          c.icall_std(site(5), guest_addr::Portal_ProjectToScreenRect, p, ll, rect,
                      m + CellState::kViewBounds);
        } else if (w > 0) {
          // The named cell comes from the first link of the group and is looked up in the walking
          // cell's package, not in the one across the portal.
          uint32_t named =
              package_cell_state(package, static_cast<uint32_t>(lds16(link + CellLink::kCell)));
          rect_union(m + CellState::kViewBounds, named + CellState::kViewBounds);
        }
      }
      if (found) {
        // Unlinked before the search, because the neighbour may already be a child of this very
        // cell and must not be compared with itself.
        c.icall_this(site(6), guest_addr::ListNode_Unlink, neighbour);
        bool linked = false;
        for (uint32_t child = ld32(x + CellState::kChildHead); child != 0;
             child = ld32(child + ListNode::kNext)) {
          // Children are ordered by their near value. With children at 2 and 5, a neighbour at 4
          // goes in front of the 5; one equal to an existing child is placed behind it.
          if (ldf32(child + CellState::kViewBounds + ScreenRect::kNear) >
              ldf32(u + ScreenRect::kNear)) {
            c.icall_this(site(7), guest_addr::ListNode_InsertBeforeItem, child, neighbour,
                         neighbour);
            linked = true;
            break;
          }
        }
        if (!linked)
          c.icall_this(site(8), guest_addr::ListNode_InsertAfterItem, x, neighbour, neighbour);
        // At the limit the neighbour is still linked into the tree, but its own links are not
        // followed.
        if (d1 < AssetManagerDraw::kMaxWalkDepth) {
          c.call_this(site(9), AssetManager_WalkCellPortals, self, other, neighbour, u,
                      static_cast<uint32_t>(d1));
        }
      }
      k += g;
    }
  }
  c.ret(16);
}

GUEST_FUNCTION(0x1D6650, AssetManager_AddViewerCell) {
  // Starts the portal walk from the cell that holds the item's first vector. A point in no cell,
  // an empty slot or a package without a section adds nothing, because these are ruled out before
  // the cell is linked.
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  {
    GuestLocal frame(c, ScreenRect::kSize + 4, 4);
    uint32_t rect = frame.addr(), code_at = rect + ScreenRect::kSize;
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, self, code_at,
                 item + ViewItem::kFirstVector);
    uint32_t code = ld16(code_at);
    if (code != LocationCode::kNone) {
      // Done ahead of the walk, which projects portals to the screen.
      set_world_transform(c, site(2), site(3));
      uint32_t p = asset_manager_package(self, code >> LocationCode::kSlotShift);
      uint32_t s = 0;
      if (p != 0) {
        c.icall_this(site(4), guest_addr::ResourceObj_GetObject132, p);
        s = c.g_eax;
      }
      if (s != 0) {
        uint32_t cell = package_cell_state(p, code & LocationCode::kCellMask);
        // The cell becomes a root of the visible list, taken out of whatever list held it before.
        insert_under(c, site(5), site(6), self + AssetManager::kVisibleCells, cell);
        c.icall_this(site(7), guest_addr::CellSet_MergeMask, p + Package::kCellSet,
                     section_cell(s, code & LocationCode::kCellMask) + SectionCell::kCellMask, 1u);
        uint32_t display = ld32(guest_data::RendererObject);
        // The outermost rectangle is the whole screen: 640 by 480 gives left and top 0, right 640
        // and bottom 480. Near and far both start at 0.
        stf32(rect + ScreenRect::kLeft, 0.0f);
        stf32(rect + ScreenRect::kTop, 0.0f);
        stf32(rect + ScreenRect::kRight,
              static_cast<float>(ld16(display + ViewerRenderer::kScreenWidth)));
        stf32(rect + ScreenRect::kBottom,
              static_cast<float>(ld16(display + ViewerRenderer::kScreenHeight)));
        stf32(rect + ScreenRect::kNear, 0.0f);
        stf32(rect + ScreenRect::kFar, 0.0f);
        // Depth 1 rather than 0, so that the starting cell counts as reached.
        c.call_this(site(8), AssetManager_WalkCellPortals, self, p, cell, rect, 1u);
      }
    }
  }
  c.ret(4);
}

// A package without a section adds no tree.
GUEST_FUNCTION(0x1D6860, AssetManager_AddViewPointCells) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal code_at(c, 4, 4);
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, self, code_at.addr(),
                 guest_data::ViewPoint);
    uint32_t code = ld16(code_at.addr());
    // The code is compared with kNone before its slot bits are used, since kNone is not a
    // location.
    uint32_t p = code == LocationCode::kNone
                     ? 0
                     : asset_manager_package(self, code >> LocationCode::kSlotShift);
    if (p != 0 && (ld8(p + Package::kActive) & 1) != 0) {
      uint32_t z = code & LocationCode::kCellMask;
      uint32_t cell = package_cell_state(p, z);
      // The cell is linked before the section is asked for, so without a section it stands in the
      // list as a single root with no children.
      insert_under(c, site(2), site(3), self + AssetManager::kVisibleCells, cell);
      c.icall_this(site(4), guest_addr::ResourceObj_GetObject132, p);
      uint32_t s = c.g_eax;
      if (s != 0) {
        uint32_t r = section_cell(s, z);
        uint32_t m = ld32(r + SectionCell::kChannelMask);
        uint32_t set = p + Package::kCellSet;
        // A cell without channels starts no sounds of its own. The walk gets an empty mask, so any
        // channel of a neighbour counts as new.
        if (m == 0) {
          c.call_this(site(5), AssetManager_WalkPortals, self, p, cell, 0u, 0u);
        } else {
          // The cell's own channels start first, with no portal given. The walk then gets them as
          // its mask, so neighbours start just what they add, and the slots are aged after the
          // walk.
          c.icall_this(site(6), guest_addr::CellSet_TriggerSounds, set, s, 0u, code, m, 0u);
          c.call_this(site(7), AssetManager_WalkPortals, self, p, cell, 0u, m);
          c.icall_this(site(8), guest_addr::CellSet_AgeSlots, set, m);
        }
        c.icall_this(site(9), guest_addr::CellSet_UpdateAmbientSounds, set, s, r);
      }
    }
  }
  c.ret(0);
}

// Visits cells depth first inside one package and links each new one under the cell it was reached
// from. The mask holds the channels met on the path from the start, so a cell's sounds are
// triggered just for channels the path does not have yet.
GUEST_FUNCTION(0x1D61A0, AssetManager_WalkPortals) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t cell = c.arg(1);
  int32_t depth = static_cast<int32_t>(c.arg(2));
  uint32_t mask = c.arg(3);
  // Tested before the cell is marked. A cell at the limit has been linked and had its sounds
  // triggered by the caller, but stays unmarked, so another path may still move it and walk on
  // from it.
  if (depth >= AssetManagerDraw::kMaxViewPointDepth) {
    c.ret(16);
    return;
  }
  // Marked before the links are followed; portals lead both ways between cells, and the recursion
  // would otherwise run back and forth up to the depth limit.
  st8(cell + CellState::kRequest, 1);
  uint32_t code = ld16(cell + CellState::kLocation);
  uint32_t k = code & LocationCode::kCellMask;
  uint32_t g = (code >> LocationCode::kSlotShift) & 0xFF;
  c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, p);
  uint32_t s = c.g_eax;
  if (s == 0) {
    c.ret(16);
    return;
  }
  uint32_t r = section_cell(s, k);
  int32_t i = 0;
  while (i < lds32(r + SectionCell::kLinkCount)) {
    uint32_t link = cell_link(r, static_cast<uint32_t>(i));
    int32_t t = lds16(link + CellLink::kNeighbour);
    // Here the count leaves out the first link, so a group spans i to i + n and the next starts at
    // i + n + 1.
    int32_t n = ld8(link + CellLink::kFurther);
    uint32_t portal = portal_record(s, lds16(link + CellLink::kPortal));
    // Links that lead out of the package and groups whose first portal is special are not followed
    // by this walk.
    if (t != -1 && (ld8(portal + PortalRecord::kFlags) & PortalRecord::kSpecial) == 0) {
      // The neighbour shares this cell's slot: slot 2 and cell 5 give 0x0205.
      uint32_t code2 = (g << LocationCode::kSlotShift) | (static_cast<uint32_t>(t) & 0xFF);
      uint32_t next = package_cell_state(p, static_cast<uint32_t>(t));
      if (ld8(next + CellState::kRequest) == 0) {
        insert_under(c, site(2), site(3), cell + CellState::kChildHead, next);
        uint32_t m2 = ld32(section_cell(s, static_cast<uint32_t>(t)) + SectionCell::kChannelMask);
        // With m2 = 6 and a path mask of 2, fresh is 4: the channel already on the path is not
        // started again.
        uint32_t fresh = m2 & ~mask;
        if (fresh != 0) {
          // The starting value is an upper limit as well. If no portal of the group lies strictly
          // below it, q stays 0 and the sounds are triggered without a portal.
          float best = ldf32(guest_data::Float_338B44);
          uint32_t q = 0;
          {
            GuestLocal result(c, 16, 4);
            for (int32_t j = i; j <= i + n; ++j) {
              uint32_t pj = portal_record(
                  s, lds16(cell_link(r, static_cast<uint32_t>(j)) + CellLink::kPortal));
              c.icall_this(site(4), guest_addr::ShapeQuery_Run, pj, guest_data::ViewPoint,
                           result.addr());
              // The query returns its distance on the floating-point stack, so it has to be popped
              // once for each call.
              double d = c.fpop();
              if (d < static_cast<double>(best)) {
                // Keeps the nearest so far: distances 7, 3 and 5 select the second portal, and
                // equal distances keep the earlier one.
                best = static_cast<float>(d);
                q = pj;
              }
            }
          }
          c.icall_this(site(5), guest_addr::CellSet_TriggerSounds, p + Package::kCellSet, s, q,
                       code2, fresh, static_cast<uint32_t>(depth + 2));
        }
        // The joined mask goes down this branch only. The local mask stays unchanged, so the next
        // neighbour of this cell is judged without the channels of its siblings.
        c.call_this(site(6), AssetManager_WalkPortals, self, p, next,
                    static_cast<uint32_t>(depth + 1), mask | m2);
      }
    }
    i += n + 1;
  }
  c.ret(16);
}
