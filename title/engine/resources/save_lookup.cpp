// The save-game lookup by slot name: a slot's save game is the one whose display name, cut to
// its low bytes, equals the slot's name.
#include <cstdio>

#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/resources/save_storage.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

// (slot, path out): EAX = 1 when the slot's save game exists; with a path out, the data file's
// path (the save game's directory and the slot name) is written there. The path out holds 260
// bytes: a save game whose combined path would not fit is not used (answer 0) rather than
// written past the caller's buffer.
GUEST_FUNCTION(0x1F3070, SaveStorage_FindSlotSave) {
  const uint32_t self = c.g_ecx;
  const uint32_t slot = c.arg(0), path_out = c.arg(1);
  uint32_t found = 0;
  {
    GuestLocal record(c, SaveGameFind::kSize);
    GuestLocal name(c, RefString::kSize);
    c.ucall_std(site(1), guest_unplaced::Xapi_XFindFirstSaveGame, guest_data::SaveDriveRoot, record.addr());
    const uint32_t find = c.g_eax;
    const uint32_t name_text = save_slot_name_build(c, self, slot, name.addr(), site(2), site(3));
    if (find != XapiFile::kInvalidHandle) {
      const std::string want = save_slot_name_text(name_text);
      for (;;) {
        guest_fill(guest_data::SaveNarrowName, 0, SaveStorage::kNarrowNameBytes);
        for (uint32_t i = 0; i < SaveStorage::kNameChars; ++i) {
          const uint16_t ch = ld16(record + SaveGameFind::kName + 2 * i);
          if (ch == 0) break;
          st8(guest_data::SaveNarrowName + i, static_cast<uint8_t>(ch));
        }
        const std::string narrow = guest_string(guest_data::SaveNarrowName);
        if (narrow == want) {
          found = 1;
          if (path_out != 0) {
            const std::string path =
                guest_string(record + SaveGameFind::kPath, SaveGameFind::kPathSize) + narrow;
            if (path.size() < SaveStorage::kPathSize) {
              guest_write_string(record + SaveGameFind::kPath, path);
              guest_write_string(path_out, path);
            } else {
              std::fprintf(stderr, "  [SAVE] the path of save game \"%s\" is too long; not used\n",
                           narrow.c_str());
              std::fflush(stderr);
              found = 0;
            }
          }
          break;
        }
        c.ucall_std(site(4), guest_unplaced::Xapi_XFindNextSaveGame, find, record.addr());
        if (c.g_eax == 0) break;
      }
      c.ucall_std(site(5), guest_unplaced::Xapi_XFindClose, find);
    }
    c.icall_this(site(6), guest_addr::RefString_Release, name.addr());
  }
  c.g_eax = found;
  c.ret(8);
}

// (mask pointer, unused): ORs bit n into the mask byte for every slot n whose save game exists.
GUEST_FUNCTION(0x1F3200, SaveStorage_ScanSlots) {
  const uint32_t self = c.g_ecx;
  const uint32_t mask = c.arg(0);
  for (uint32_t slot = 0; slot < SaveStorage::kSlots; ++slot) {
    c.call_this(site(1), SaveStorage_FindSlotSave, self, slot, 0u);
    if (c.g_eax == 1) st8(mask, static_cast<uint8_t>(ld8(mask) | (1u << slot)));
  }
  c.g_eax = 1;
  c.ret(8);
}
