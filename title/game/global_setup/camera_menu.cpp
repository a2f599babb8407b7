// The camera owner's menu lookups: the screen toggle table searched by name, and one text of a
// string table set.
#include "title/game/global_setup/camera_menu.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"

// EAX = the first entry whose name equals the argument, letter case ignored; -1 when none.
GUEST_FUNCTION(0x18F20, ScreenToggleTable_FindByName) {
  uint32_t self = c.g_ecx;
  uint32_t name = c.arg(0);
  int32_t count = lds32(guest_data::ScreenRegistryCount);
  uint32_t found = static_cast<uint32_t>(-1);
  for (int32_t i = 0; i < count; ++i) {
    c.icall_cdecl(site(1), guest_addr::Crt_stricmp,
                  ld32(self + ScreenToggleTable::kNames + 4 * static_cast<uint32_t>(i)), name);
    if (c.g_eax == 0) {
      found = static_cast<uint32_t>(i);
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (out, table n, element i): out shares element i of table n and EAX = 1; 0 when the table is
// missing or i is out of its range.
GUEST_FUNCTION(0x18F70, StringTableSet_GetString) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t n = c.arg(1);
  int32_t i = static_cast<int32_t>(c.arg(2));
  uint32_t table = ld32(ld32(self + StringTableSet::kTables) + 4 * n);
  if (table == 0 || i < 0 || i >= lds32(table + StringTableSet::kArrayCount)) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_this(site(1), guest_addr::RefString_Assign, out,
               ld32(table + StringTableSet::kArrayElements) +
                   StringTableSet::kRefStringSize * static_cast<uint32_t>(i));
  c.g_eax = 1;
  c.ret(12);
}
