// Addresses in the map's fixed tables: the area table's entries and the sheet table's records.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/symbols/game_screen_objects_2.h"

// Entry i of the area table.
inline uint32_t map_area_entry(int32_t i) {
  return guest_data::AreaTable + static_cast<uint32_t>(i) * AreaTable::kEntrySize;
}

// Record i of the map sheet table.
inline uint32_t map_sheet_entry(int32_t i) {
  return guest_data::MapSheetTable + static_cast<uint32_t>(i) * MapSheet::kSize;
}
