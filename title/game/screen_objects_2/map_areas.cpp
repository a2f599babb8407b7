// The map's areas: the two save-data flags of every listed area, the searches for the next or
// previous flagged (or enterable) area, the current area the map shows, the marker count of the
// current world and the save bits the map reserves at a game reset.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/map_tables.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

int32_t areas_count() { return lds32(guest_data::AreaTableCount); }

// out = entry i of the table, or {-1, -1} for a negative index.
void areas_store_entry(uint32_t out, int32_t i) {
  if (i < 0) {
    st32(out + AreaTable::kKeyA, 0xFFFFFFFFu);
    st32(out + AreaTable::kKeyB, 0xFFFFFFFFu);
  } else {
    st32(out + AreaTable::kKeyA, ld32(map_area_entry(i) + AreaTable::kKeyA));
    st32(out + AreaTable::kKeyB, ld32(map_area_entry(i) + AreaTable::kKeyB));
  }
}

int32_t areas_find(GuestContext& c, uint32_t ret, uint32_t key_a, uint32_t key_b) {
  c.icall_std(ret, guest_addr::AreaTable_Find, key_a, key_b);
  return static_cast<int32_t>(c.g_eax);
}

bool areas_flag(GuestContext& c, uint32_t ret, uint32_t self, int32_t row, int32_t column) {
  c.icall_this(ret, guest_addr::BitGrid_GetBit, self, static_cast<uint32_t>(row),
               static_cast<uint32_t>(column));
  return c.g_eax != 0;
}

void areas_set_current(uint32_t self, uint32_t key_a, uint32_t key_b) {
  st32(self + AreaFlagTable::kCurrentKeyA, key_a);
  st32(self + AreaFlagTable::kCurrentKeyB, key_b);
}

}  // namespace

GUEST_FUNCTION(0x1AFAF0, AreaFlags_Set) {
  uint32_t self = c.g_ecx;
  uint32_t column = c.arg(2);
  int32_t i = areas_find(c, site(1), c.arg(0), c.arg(1));
  if (i >= 0) c.icall_this(site(2), guest_addr::BitGrid_SetBit, self, static_cast<uint32_t>(i), column);
  c.ret(12);
}

GUEST_FUNCTION(0x1AFE10, AreaFlags_TestFlag0) {
  uint32_t self = c.g_ecx;
  int32_t i = areas_find(c, site(1), c.arg(0), c.arg(1));
  uint32_t result = 0;
  if (i >= 0 && areas_flag(c, site(2), self, i, AreaFlagTable::kEntered)) result = 1;
  c.g_eax = result;
  c.ret(8);
}

// (out, column, wrap): the next area after the current one whose flag in that column is set.
GUEST_FUNCTION(0x1AFB20, AreaFlags_FindNext) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t column = c.arg(1);
  uint32_t wrap = c.arg(2);
  int32_t i = areas_find(c, site(1), ld32(self + AreaFlagTable::kCurrentKeyA),
                         ld32(self + AreaFlagTable::kCurrentKeyB));
  c.icall_this(site(2), guest_addr::AreaFlags_ScanForward, self, column, static_cast<uint32_t>(i), wrap);
  areas_store_entry(out, static_cast<int32_t>(c.g_eax));
  c.g_eax = out;
  c.ret(12);
}

// The same downwards; an unlisted current area starts past the last entry.
GUEST_FUNCTION(0x1AFB80, AreaFlags_FindPrevious) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t column = c.arg(1);
  uint32_t wrap = c.arg(2);
  int32_t i = areas_find(c, site(1), ld32(self + AreaFlagTable::kCurrentKeyA),
                         ld32(self + AreaFlagTable::kCurrentKeyB));
  if (i < 0) i = areas_count();
  c.icall_this(site(2), guest_addr::AreaFlags_ScanBackward, self, column, static_cast<uint32_t>(i), wrap);
  areas_store_entry(out, static_cast<int32_t>(c.g_eax));
  c.g_eax = out;
  c.ret(12);
}

namespace {

// The step functions: the found area (flag 0) becomes the current one; out = the current keys.
void areas_step(GuestContext& c, const GuestSite& site, GuestFn find) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t wrap = c.arg(1);
  {
    GuestLocal found(c, AreaTable::kEntrySize);
    c.call_this(site(1), find, self, found.addr(), static_cast<uint32_t>(AreaFlagTable::kEntered), wrap);
    if (lds32(found + AreaTable::kKeyA) != AreaTable::kNoArea) {
      areas_set_current(self, ld32(found + AreaTable::kKeyA), ld32(found + AreaTable::kKeyB));
    }
  }
  st32(out + AreaTable::kKeyA, ld32(self + AreaFlagTable::kCurrentKeyA));
  st32(out + AreaTable::kKeyB, ld32(self + AreaFlagTable::kCurrentKeyB));
  c.g_eax = out;
  c.ret(8);
}

}  // namespace

GUEST_FUNCTION(0x1B0D00, AreaFlags_StepNext) { areas_step(c, site, AreaFlags_FindNext); }

GUEST_FUNCTION(0x1B0D50, AreaFlags_StepPrevious) { areas_step(c, site, AreaFlags_FindPrevious); }

namespace {

// The searches for an area whose flag 1 is set and whose area object may be entered (state 1).
// The current keys follow the candidate while searching and hold their old value on return.
void areas_open_search(GuestContext& c, const GuestSite& site, bool forward) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t saved_a = ld32(self + AreaFlagTable::kCurrentKeyA);
  uint32_t saved_b = ld32(self + AreaFlagTable::kCurrentKeyB);
  int32_t n = areas_count();
  uint32_t cand_a = 0xFFFFFFFFu;
  uint32_t cand_b = 0xFFFFFFFFu;
  if (forward) {
    int32_t i = areas_find(c, site(1), saved_a, saved_b);
    c.icall_this(site(2), guest_addr::AreaFlags_ScanForward, self,
                 static_cast<uint32_t>(AreaFlagTable::kOpened), static_cast<uint32_t>(i), 0u);
    int32_t first = static_cast<int32_t>(c.g_eax);
    if (first >= 0) {
      cand_a = ld32(map_area_entry(first) + AreaTable::kKeyA);
      cand_b = ld32(map_area_entry(first) + AreaTable::kKeyB);
    }
  } else {
    GuestLocal found(c, AreaTable::kEntrySize);
    c.call_this(site(1), AreaFlags_FindPrevious, self, found.addr(),
                static_cast<uint32_t>(AreaFlagTable::kOpened), 0u);
    cand_a = ld32(found + AreaTable::kKeyA);
    cand_b = ld32(found + AreaTable::kKeyB);
  }
  int32_t tried = 0;
  for (;;) {
    if (static_cast<int32_t>(cand_a) == AreaTable::kNoArea || map_area_search_repeats(tried)) {
      areas_set_current(self, saved_a, saved_b);
      st32(out + AreaTable::kKeyA, 0xFFFFFFFFu);
      st32(out + AreaTable::kKeyB, 0xFFFFFFFFu);
      break;
    }
    areas_set_current(self, cand_a, cand_b);
    c.icall_this(site(3), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, cand_a, cand_b);
    uint32_t object = c.g_eax;
    if (object != 0 && lds32(object + SmallObject::kNumberB) == 1) {
      areas_set_current(self, saved_a, saved_b);
      st32(out + AreaTable::kKeyA, cand_a);
      st32(out + AreaTable::kKeyB, cand_b);
      break;
    }
    int32_t k = areas_find(c, site(4), cand_a, cand_b);
    int32_t next = -1;
    if (forward) {
      // From the first entry that matches the candidate, which may lie before it (a key B of 0
      // or -1 matches any).
      for (int32_t j = k + 1; j < n; ++j) {
        if (areas_flag(c, site(5), self, j, AreaFlagTable::kOpened)) {
          next = j;
          break;
        }
      }
    } else {
      if (k < 0) k = n;
      for (int32_t j = k - 1; j >= 0; --j) {
        if (areas_flag(c, site(5), self, j, AreaFlagTable::kOpened)) {
          next = j;
          break;
        }
      }
    }
    if (next >= 0) {
      cand_a = ld32(map_area_entry(next) + AreaTable::kKeyA);
      cand_b = ld32(map_area_entry(next) + AreaTable::kKeyB);
    } else {
      cand_a = 0xFFFFFFFFu;
      cand_b = 0xFFFFFFFFu;
    }
  }
  c.g_eax = out;
  c.ret(4);
}

}  // namespace

GUEST_FUNCTION(0x1AFBF0, AreaFlags_NextOpenArea) { areas_open_search(c, site, true); }

GUEST_FUNCTION(0x1AFD00, AreaFlags_PreviousOpenArea) { areas_open_search(c, site, false); }

// The area at the active character's position becomes the current one; an area that is not
// listed or not yet entered keeps only its key B (key A becomes -1).
GUEST_FUNCTION(0x1AFFB0, AreaFlags_SetCurrentFromCharacter) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 1u);
  uint32_t object = c.g_eax;
  if (object != 0) {
    uint32_t key_a = ld32(object + SmallObject::kPackageKey);
    uint32_t key_b = ld32(object + SmallObject::kSectionKey);
    if (areas_find(c, site(2), key_a, key_b) < 0) {
      key_a = 0xFFFFFFFFu;
    } else {
      c.call_this(site(3), AreaFlags_TestFlag0, self, key_a, key_b);
      if (c.g_eax == 0) key_a = 0xFFFFFFFFu;
    }
    areas_set_current(self, key_a, ld32(object + SmallObject::kSectionKey));
  }
  c.ret(0);
}

// The map markers of every entered area in the world of the current area.
GUEST_FUNCTION(0x1B0DA0, AreaFlags_CountWorldMarkers) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
               ld32(self + AreaFlagTable::kCurrentKeyA), ld32(self + AreaFlagTable::kCurrentKeyB));
  uint32_t world = c.g_eax != 0 ? ld32(c.g_eax + SmallObject::kNumberA) : 0u;
  uint32_t total = 0;
  for (int32_t n = 0; n < lds32(guest_data::SmallObjectRegistryCount); ++n) {
    uint32_t object = ld32(guest_data::SmallObjectRegistry + 4 * static_cast<uint32_t>(n));
    if (object == 0 || ld32(object + SmallObject::kNumberA) != world) continue;
    uint32_t key_a = ld32(object + SmallObject::kPackageKey);
    uint32_t key_b = ld32(object + SmallObject::kSectionKey);
    int32_t i = areas_find(c, site(2), key_a, key_b);
    if (i < 0 || !areas_flag(c, site(3), self, i, AreaFlagTable::kEntered)) continue;
    c.icall_this(site(4), guest_addr::GameProgress_CountEntries, guest_data::GameProgress, MapMarker::kKindMap,
                 ld32(object + SmallObject::kPackageKey), ld32(object + SmallObject::kSectionKey),
                 guest_addr::MapMarker_Filter, 0u);
    total += c.g_eax;
  }
  c.g_eax = total;
  c.ret(0);
}

// (progress), cdecl: reserves the revealed cells and the area flags in the progress's save-bit
// store; the current area becomes none.
GUEST_FUNCTION(0x1B0C00, MapState_Reset) {
  uint32_t progress = c.arg(0);
  uint32_t store = progress + AreaFlagTable::kSaveBitStore;
  uint32_t self = guest_data::AreaFlagTable;
  uint32_t panel = ld32(guest_data::MapPanelObject);
  c.icall_cdecl(site(1), guest_addr::MapSheets_CellCount);
  uint32_t cells = c.g_eax;
  c.icall_this(site(2), guest_addr::BitStream_AllocBits, store, cells);
  // The shared panel exists from start-up on; without it the first cell bit has nowhere to go
  // (the title would store it at address 808), so it is dropped.
  if (panel != 0) st32(panel + MapPanel::kFirstCellBit, c.g_eax);
  areas_set_current(self, 0xFFFFFFFFu, 0xFFFFFFFFu);
  st32(self + AreaFlagTable::kContainer, 0);
  st32(self + AreaFlagTable::kFirstBit, static_cast<uint32_t>(AreaFlagTable::kNoBits));
  st32(self + AreaFlagTable::kBitsPerArea, 0);
  st32(self + AreaFlagTable::kAreaCount, 0);
  c.icall_this(site(3), guest_addr::BitGrid_Allocate, self, static_cast<uint32_t>(areas_count()),
               AreaFlagTable::kColumns, store);
  st32(self + AreaFlagTable::kContainer, guest_data::SaveBitStream);
  c.ret(0);
}

GUEST_FUNCTION(0x1B0E60, MapState_BitCount) {
  uint32_t flags = static_cast<uint32_t>(areas_count()) * AreaFlagTable::kColumns;
  c.icall_cdecl(site(1), guest_addr::MapSheets_CellCount);
  c.g_eax = flags + c.g_eax;
  c.ret(0);
}
