// NamedObject: the engine's base class for objects that carry a name (kept as a formatted copy
// of the source text) and the position of that name in the global name list. Beside it: a
// routine that answers its second argument and one that registers a byte of a derived object as
// a debug setting.
#include "title/engine/core/named_object.h"

#include "runtime/core/guest.h"
#include "title/engine/core/deleting_dtor.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/table/engine_core_functions.h"

namespace {

constexpr uint32_t kNamedTableFind = 0x1DA220;        // NamedTable_Find (method: text, flag)
constexpr uint32_t kNamedTableRegister = 0x1D9FD0;    // NamedTable_Register (method, 4 args)
constexpr uint32_t kNamedTableResetEntry = 0x1DA040;  // NamedTable_ResetEntry (method: entry, flag)

}  // namespace

// The name becomes the source's text run through the name format (the empty text for an empty
// source); +8 = the index of the first equal name in the global list, or -1.
GUEST_FUNCTION(0x1C0FE0, NamedObject_SetName) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t text = ld32(source);
  if (text == 0) text = kNamedObjectEmptyText;
  c.icall_cdecl(0x1C0FE1, guest_addr::RefString_Format, self + kNamedObjectName,
                kNamedObjectNameFormat,
                text);  // RefString_Format
  st32(self + kNamedObjectIndex, kNamedObjectNoIndex);
  for (int32_t i = 0; i < lds32(kNameListCount); ++i) {
    uint32_t element = ld32(kNameListElements) + 4 * static_cast<uint32_t>(i);
    c.icall_cdecl(0x1C0FE2, guest_addr::RefString_Equals, element,
                  self + kNamedObjectName);  // Equals
    if (c.al() != 0) {
      st32(self + kNamedObjectIndex, static_cast<uint32_t>(i));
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
  st32(self, kNamedObjectVtable);
  st32(self + kNamedObjectName, 0);
  if (ld8(kNamedObjectOnce) == 0) st8(kNamedObjectOnce, 1);
  c.call_this(0x1C1061, NamedObject_SetName, self, source);
  st8(self + kNamedObjectFlag, 0);
  c.g_eax = self;
  c.ret(4);
}

// Destructor: the vtable again, then the name is released.
GUEST_FUNCTION(0x1C10A0, NamedObject_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, kNamedObjectVtable);
  c.icall_this(0x1C10A1, guest_addr::RefString_Release, self + kNamedObjectName);
  c.ret(0);
}

// The destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x1C10B0, NamedObject_DeletingDtor) { deleting_dtor(c, 0x1C10B0, NamedObject_dtor); }

// Registers the byte at +24 as a byte setting under the group found by its text, and makes the
// entry visible.
GUEST_FUNCTION(0x1C10E0, NamedObject_RegisterByteSetting) {
  uint32_t self = c.g_ecx;
  c.icall_this(0x1C10E1, kNamedTableFind, ld32(kSettingsTableObject), kNamedObjectSettingGroup,
               1u);  // NamedTable_Find
  uint32_t group = c.g_eax;
  c.icall_this(0x1C10E2, kNamedTableRegister, ld32(kSettingsTableObject), kNamedObjectSettingName,
               group, kSettingsKindByte,
               self + kNamedObjectSettingByte);  // NamedTable_Register
  uint32_t entry = c.g_eax;
  c.icall_this(0x1C10E3, kNamedTableResetEntry, ld32(kSettingsTableObject), entry,
               1u);  // NamedTable_ResetEntry
  c.ret(0);
}
