// NamedObject: the engine's base class for objects that carry a name (kept as a formatted copy
// of the source text) and the position of that name in the global name list. Beside it: a
// routine that answers its second argument and one that registers a byte of a derived object as
// a debug setting.
#include "title/engine/core/named_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/core/string_array.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"

// The name becomes the source's text run through the name format (the empty text for an empty
// source); +8 = the index of the first equal name in the global list, or -1.
GUEST_FUNCTION(0x1C0FE0, NamedObject_SetName) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t text = ld32(source);
  if (text == 0) text = guest_data::TextEmpty;
  c.icall_cdecl(site(1), guest_addr::RefString_Format, self + NamedObject::kName,
                guest_data::TextNamedObjectNameFormat,
                text);  // RefString_Format
  st32(self + NamedObject::kIndex, NamedObject::kNoIndex);
  for (int32_t i = 0; i < lds32(guest_data::GlobalNameList + StringArray::kCount); ++i) {
    uint32_t element =
        ld32(guest_data::GlobalNameList + StringArray::kData) + 4 * static_cast<uint32_t>(i);
    c.icall_cdecl(site(2), guest_addr::RefString_Equals, element,
                  self + NamedObject::kName);  // Equals
    if (c.al() != 0) {
      st32(self + NamedObject::kIndex, static_cast<uint32_t>(i));
      break;
    }
  }
  c.ret(4);
}

// Answers b and removes both arguments.
GUEST_FUNCTION(0x1C1050, ReturnSecondArgument) {
  c.g_eax = c.arg(1);
  c.ret(8);
}

// Constructor from a RefString: vtable, empty name, the one-time byte, the name, byte +12 = 0.
GUEST_FUNCTION(0x1C1060, NamedObject_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  st32(self, guest_data::NamedObject_vtable);
  st32(self + NamedObject::kName, 0);
  if (ld8(guest_data::NamedObjectOnce) == 0) st8(guest_data::NamedObjectOnce, 1);
  c.call_this(site(1), NamedObject_SetName, self, source);
  st8(self + NamedObject::kFlag, 0);
  c.g_eax = self;
  c.ret(4);
}

// Destructor: the vtable again, then the name is released.
GUEST_FUNCTION(0x1C10A0, NamedObject_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::NamedObject_vtable);
  c.icall_this(site(1), guest_addr::RefString_Release, self + NamedObject::kName);
  c.ret(0);
}

// The destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x1C10B0, NamedObject_DeletingDtor) { deleting_dtor(c, site, NamedObject_dtor); }

// Registers the byte at +24 as a byte setting under the group found by its text, and makes the
// entry visible.
GUEST_FUNCTION(0x1C10E0, NamedObject_RegisterByteSetting) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::NamedTable_Find, ld32(guest_data::NamedTableObject),
               guest_data::TextToolsMenu,
               1u);  // NamedTable_Find
  uint32_t group = c.g_eax;
  c.icall_this(site(2), guest_addr::NamedTable_Register, ld32(guest_data::NamedTableObject),
               guest_data::TextNamedObjectFlagSetting, group, NamedTable::kKindByte,
               self + NamedObject::kSettingByte);  // NamedTable_Register
  uint32_t entry = c.g_eax;
  c.icall_this(site(3), guest_addr::NamedTable_ResetEntry, ld32(guest_data::NamedTableObject),
               entry,
               1u);  // NamedTable_ResetEntry
  c.ret(0);
}
