// What the map's files share: addresses in the fixed tables (the area table's entries, the sheet
// table's records) and the panel's view transform from world to screen.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/symbols/game_screen_objects_2.h"

// Entry i of the area table.
inline uint32_t map_area_entry(int32_t i) {
  return guest_data::AreaTable + static_cast<uint32_t>(i) * AreaTable::kEntrySize;
}

// The searches that step from area to area (the next open area, the next area with markers) take
// the next candidate from the keys of the one before alone, so a candidate that comes a second
// time starts the same round again and the search would never end. Among the table's n entries
// that is so once more than n candidates have come: true for that candidate (counted in `tried`).
inline bool map_area_search_repeats(int32_t& tried) {
  return ++tried > lds32(guest_data::AreaTableCount);
}

// Record i of the map sheet table.
inline uint32_t map_sheet_entry(int32_t i) {
  return guest_data::MapSheetTable + static_cast<uint32_t>(i) * MapSheet::kSize;
}

// The screen x of world x: the panel's centre column cx plus the zoomed distance from the view,
// each step at the x87's single precision.
inline double map_screen_x(GuestContext& c, uint32_t panel, int32_t cx, double wx) {
  double d = c.fprec_sub(wx, ldf32(panel + MapPanel::kViewX));
  return c.fprec_add(static_cast<double>(cx), c.fprec(ldf32(panel + MapPanel::kZoom) * d));
}

// The screen y of world z: the screen's y grows where the world's z falls.
inline double map_screen_y(GuestContext& c, uint32_t panel, int32_t cy, double wz) {
  double d = c.fprec_sub(wz, ldf32(panel + MapPanel::kViewZ));
  return c.fprec_sub(static_cast<double>(cy), c.fprec(ldf32(panel + MapPanel::kZoom) * d));
}
