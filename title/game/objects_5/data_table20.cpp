// Lookups in the twenty-byte ID table of a package's data root: the entry, or its word +12.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/engine_core.h"

namespace {

// Index of id in the root's table (IdTable_Find, cdecl), and the entry it names or 0.
uint32_t data_table20_entry(GuestContext& c, uint32_t ret, uint32_t root, uint32_t id) {
  uint32_t table = root + DataTable20Root::kTable;
  c.icall_cdecl(ret, guest_addr::IdTable_Find, id, table, DataTable20Root::kEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  if (index < 0) return 0;
  return id_table_entry_base(table) + DataTable20Root::kEntrySize * static_cast<uint32_t>(index);
}

}  // namespace

// (root; id): EAX = the address of the matching 20-byte entry, or 0.
GUEST_FUNCTION(0x65050, DataTable20_FindEntry) {
  uint32_t esi = c.g_esi;
  uint32_t entry = data_table20_entry(c, site(1), c.g_ecx, c.arg(0));
  c.g_esi = esi;
  c.g_eax = entry;
  c.ret(4);
}

// (root; id): EAX = the word +12 of the matching entry, or 0.
GUEST_FUNCTION(0x65090, DataTable20_FindEntryB) {
  uint32_t esi = c.g_esi;
  uint32_t entry = data_table20_entry(c, site(1), c.g_ecx, c.arg(0));
  c.g_esi = esi;
  c.g_eax = entry == 0 ? 0 : ld32(entry + DataTable20Root::kEntryValue);
  c.ret(4);
}
