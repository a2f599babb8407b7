// Layout and title-image data of the named object (NamedObject_*) and its two neighbours.
#pragma once

#include <cstdint>

// NamedObject (13 bytes used); slot 0 of its vtable is the deleting destructor.
inline constexpr uint32_t kNamedObjectVtable = 0x3376E4;
inline constexpr uint32_t kNamedObjectName = 4;   // RefString
inline constexpr uint32_t kNamedObjectIndex = 8;  // s32: index in the global name list, or -1
inline constexpr uint32_t kNamedObjectFlag = 12;  // byte, cleared by the constructor
inline constexpr uint32_t kNamedObjectSize = 16;
inline constexpr uint32_t kNamedObjectNoIndex = 0xFFFFFFFF;

// The global name list, a StringArray (count and element block inside it), and the one-time byte
// the first construction sets.
inline constexpr uint32_t kNameList = 0x46FFAC;
inline constexpr uint32_t kNameListCount = 0x46FFB4;
inline constexpr uint32_t kNameListElements = 0x46FFB8;
inline constexpr uint32_t kNamedObjectOnce = 0x46FFA4;

// Texts of the title image: the empty text, the name format, and the group and name of the byte
// setting that NamedObject_RegisterByteSetting registers.
inline constexpr uint32_t kNamedObjectEmptyText = 0x2EF1E8;
inline constexpr uint32_t kNamedObjectNameFormat = 0x3376DC;
inline constexpr uint32_t kNamedObjectSettingGroup = 0x2F0694;
inline constexpr uint32_t kNamedObjectSettingName = 0x3376E8;
// The byte of a derived object that the setting is bound to.
inline constexpr uint32_t kNamedObjectSettingByte = 24;
