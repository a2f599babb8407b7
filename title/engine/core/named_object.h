// Layout and title-image data of the named object (NamedObject_*) and its two neighbours.
#pragma once

#include <cstdint>

// NamedObject (13 bytes used); slot 0 of its vtable (guest_data::NamedObject_vtable) is the
// deleting destructor.
namespace NamedObject {
inline constexpr uint32_t kName = 4;   // RefString
inline constexpr uint32_t kIndex = 8;  // s32: index in the global name list, or -1
inline constexpr uint32_t kFlag = 12;  // byte, cleared by the constructor
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// Globals: the global name list guest_data::GlobalNameList (a StringArray) and the one-time byte
// guest_data::NamedObjectOnce that the first construction sets. Texts of the title image: the
// empty text TextEmpty, the name format TextNamedObjectNameFormat, and the group TextToolsMenu and
// name TextNamedObjectFlagSetting of the byte setting that NamedObject_RegisterByteSetting
// registers.
// The byte of a derived object that the setting is bound to.
inline constexpr uint32_t kSettingByte = 24;
}  // namespace NamedObject
