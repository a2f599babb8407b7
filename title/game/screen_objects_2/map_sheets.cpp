// The map sheets: the cell grid of a sheet, the numbering of every sheet's cells in the save
// data, and the marking of the cell under the player as revealed.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/map_tables.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

int32_t sheets_count() { return lds32(guest_data::MapSheetTableCount); }

// floor(a / b) of two x87 values, converted to an integer by truncation.
int32_t sheets_floor_div(GuestContext& c, double a, double b) {
  double q = c.fprec(a / b);
  return sse_cvt_to_int32(std::floor(q), 0, true);
}

}  // namespace

// (columns out, rows out): one more than the whole cells along each edge.
GUEST_FUNCTION(0x1AF9E0, MapSheet_GetGridSize) {
  uint32_t self = c.g_ecx;
  uint32_t columns = c.arg(0);
  uint32_t rows = c.arg(1);
  double width = std::fabs(c.fprec(static_cast<double>(ldf32(self + MapSheet::kXRight)) -
                                   static_cast<double>(ldf32(self + MapSheet::kXLeft))));
  st32(columns, static_cast<uint32_t>(
                    sheets_floor_div(c, width, static_cast<double>(ldf32(self + MapSheet::kCellWidth))) + 1));
  double depth = std::fabs(c.fprec(static_cast<double>(ldf32(self + MapSheet::kZTop)) -
                                   static_cast<double>(ldf32(self + MapSheet::kZBottom))));
  st32(rows, static_cast<uint32_t>(
                 sheets_floor_div(c, depth, static_cast<double>(ldf32(self + MapSheet::kCellDepth))) + 1));
  c.ret(8);
}

// (x, z): the index of the cell holding the point, row 0 at the bottom edge; -1 outside.
GUEST_FUNCTION(0x1AFE60, MapSheet_CellAt) {
  uint32_t self = c.g_ecx;
  double x = static_cast<double>(c.arg_f32(0));
  double z = static_cast<double>(c.arg_f32(1));
  double left = static_cast<double>(ldf32(self + MapSheet::kXLeft));
  double bottom = static_cast<double>(ldf32(self + MapSheet::kZBottom));
  if (!(x >= left) || !(x < static_cast<double>(ldf32(self + MapSheet::kXRight))) ||
      !(z < static_cast<double>(ldf32(self + MapSheet::kZTop))) || !(z >= bottom)) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(8);
    return;
  }
  int32_t column = sheets_floor_div(c, c.fprec(x - left), static_cast<double>(ldf32(self + MapSheet::kCellWidth)));
  int32_t row = sheets_floor_div(c, c.fprec(z - bottom), static_cast<double>(ldf32(self + MapSheet::kCellDepth)));
  uint32_t columns;
  {
    GuestLocal size(c, 8);
    c.call_this(site(1), MapSheet_GetGridSize, self, size.addr(), size.addr() + WordPair::kSecond);
    columns = ld32(size.addr());
  }
  c.g_eax = static_cast<uint32_t>(row) * columns + static_cast<uint32_t>(column);
  c.ret(8);
}

namespace {

// rows x columns of a cell sheet.
uint32_t sheets_cells(GuestContext& c, uint32_t ret, uint32_t sheet) {
  GuestLocal size(c, 8);
  c.call_this(ret, MapSheet_GetGridSize, sheet, size.addr(), size.addr() + WordPair::kSecond);
  return ld32(size.addr() + WordPair::kSecond) * ld32(size.addr());
}

}  // namespace

// (sheet), cdecl: the number of the sheet's first cell among all cells of the map, or -1 for a
// record that is not in use.
GUEST_FUNCTION(0x1AFF10, MapSheet_FirstCellBit) {
  uint32_t sheet = c.arg(0);
  uint32_t sum = 0;
  uint32_t result = 0xFFFFFFFFu;
  for (int32_t i = 0; i < sheets_count(); ++i) {
    uint32_t record = map_sheet_entry(i);
    if (record == sheet) {
      result = sum;
      break;
    }
    if (lds32(record + MapSheet::kKind) == MapSheet::kKindCells) sum += sheets_cells(c, site(1), record);
  }
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x1B0B80, MapSheets_CellCount) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < sheets_count(); ++i) {
    uint32_t record = map_sheet_entry(i);
    if (lds32(record + MapSheet::kKind) == MapSheet::kKindCells) sum += sheets_cells(c, site(1), record);
  }
  c.g_eax = sum;
  c.ret(0);
}

// (x, z, keyA, keyB) on the panel: marks the cell holding the point on every cell sheet of the
// area.
GUEST_FUNCTION(0x1B07A0, MapPanel_RevealCellAt) {
  uint32_t self = c.g_ecx;
  uint32_t x = c.arg(0);
  uint32_t z = c.arg(1);
  uint32_t key_a = c.arg(2);
  uint32_t key_b = c.arg(3);
  uint32_t base = ld32(self + MapPanel::kFirstCellBit);
  // No bits are reserved before the first game reset: nothing to mark (a bit number counted from
  // the none value would lie far outside the save data).
  if (static_cast<int32_t>(base) == MapPanel::kNoCells) {
    c.ret(16);
    return;
  }
  for (int32_t i = 0; i < sheets_count(); ++i) {
    uint32_t record = map_sheet_entry(i);
    if (lds32(record + MapSheet::kKind) != MapSheet::kKindCells) continue;
    if (ld32(record + MapSheet::kKeyA) != key_a) continue;
    int32_t sheet_b = lds32(record + MapSheet::kKeyB);
    if (sheet_b != MapSheet::kAnyKeyB && static_cast<uint32_t>(sheet_b) != key_b) continue;
    c.call_this(site(1), MapSheet_CellAt, record, x, z);
    int32_t cell = static_cast<int32_t>(c.g_eax);
    if (cell < 0) continue;
    c.call_cdecl(site(2), MapSheet_FirstCellBit, record);
    uint32_t bit = base + c.g_eax + static_cast<uint32_t>(cell);
    GuestLocal one(c, 4);
    st8(one.addr(), 1);
    c.icall_this(site(3), guest_addr::BitStream_WriteBits, guest_data::SaveBitStream, 1u, one.addr(), bit, 0u);
  }
  c.ret(16);
}

// Once per world step: marks the cell under the active character in the shared panel's area.
GUEST_FUNCTION(0x1B0C90, MapPanel_RevealAtCharacter) {
  uint32_t panel = ld32(guest_data::MapPanelObject);
  if (ld32(guest_data::ActiveCharacter) == 0 || panel == 0) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t x = ld32(scene + MapCharacterScene::kX);
  uint32_t z = ld32(scene + MapCharacterScene::kZ);
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t area = c.g_eax;
  if (area != 0) {
    c.call_this(site(2), MapPanel_RevealCellAt, panel, x, z, ld32(area + SmallObject::kPackageKey),
                ld32(area + SmallObject::kSectionKey));
  }
  c.ret(0);
}
