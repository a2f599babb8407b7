// The camera owner's menu: its camera submenu and commands, the screen toggle table searched by
// name, and one text of a string table set.
#include "title/game/global_setup/camera_menu.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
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

namespace {

// The camera submenu's commands in menu order: name and command code.
struct CameraMenuCommand {
  uint32_t name;
  uint32_t code;
};

constexpr CameraMenuCommand kCameraMenuCommands[] = {
    {guest_data::TextCameraCommand_2F0774, 0x100008},
    {guest_data::TextCameraCommand_2F0768, 0x100009},
    {guest_data::TextCameraCommand_2F075C, 0x10000A},
    {guest_data::TextCameraCommand_2F074C, 0x10000B},
    {guest_data::TextCameraCommand_2F073C, 0x100010},
    {guest_data::TextCameraCommand_2F072C, 0x100011},
    {guest_data::TextCameraCommand_2F071C, 0x100012},
    {guest_data::TextCameraCommand_2F0704, 0x10000C},
    {guest_data::TextCameraCommand_2F06FC, 0x10000D},
    {guest_data::TextCameraCommand_2F06E8, 0x10000E},
    {guest_data::TextCameraCommand_2F06DC, 0x10000F},
    {guest_data::TextCameraCommand_2F06D0, 0x100013},
    {guest_data::TextCameraCommand_2F06BC, 0x100014},
    {guest_data::TextCameraCommand_2F06A8, 0x100015},
};

}  // namespace

// The camera submenu under the root node, kept at +1220, and its fourteen commands; each name is
// a string made from the title text for the call and released after it.
GUEST_FUNCTION(0x18BA0, CameraOwner_RegisterCameraMenu) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  {
    GuestLocal name(c, 4, 4);
    c.icall_this(site(++n), guest_addr::RefString_InitFromCStr, name.addr(),
                 guest_data::TextCameraMenu);
    c.icall_this(site(++n), guest_addr::NamedList_Add, ld32(self + CameraOwner::kMenuRoot),
                 name.addr(), 0u);
    st32(self + CameraOwner::kCameraMenu, c.g_eax);
    c.icall_this(site(++n), guest_addr::RefString_Release, name.addr());
  }
  for (const CameraMenuCommand& command : kCameraMenuCommands) {
    GuestLocal name(c, 4, 4);
    c.icall_this(site(++n), guest_addr::RefString_InitFromCStr, name.addr(), command.name);
    c.icall_this(site(++n), guest_addr::NamedList_AddExisting,
                 ld32(self + CameraOwner::kCameraMenu), name.addr(), command.code);
    c.icall_this(site(++n), guest_addr::RefString_Release, name.addr());
  }
  c.ret(0);
}
