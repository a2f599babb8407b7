// The camera owner's menu lookups: a screen by name and a text of a string table set.
#pragma once

#include <cstdint>

// ScreenToggleTable: the screen registry read as a table of named screens.
namespace ScreenToggleTable {
inline constexpr uint32_t kNames = 40;  // ten pointers to zero-terminated names
}  // namespace ScreenToggleTable

// StringTableSet: +36 points to an array of StringArray pointers (entries may be 0).
namespace StringTableSet {
inline constexpr uint32_t kTables = 36;
inline constexpr uint32_t kArrayCount = 8;      // StringArray: element count
inline constexpr uint32_t kArrayElements = 12;  // StringArray: the RefString elements
inline constexpr uint32_t kRefStringSize = 4;
}  // namespace StringTableSet

// The camera owner's menu commands: the group in bits 20..23 of the code.
namespace CameraCommand {
inline constexpr uint32_t kGroupMask = uint32_t{0xF} << 20;
inline constexpr uint32_t kGoToObject = uint32_t{0} << 20;
inline constexpr uint32_t kFixed = uint32_t{1} << 20;
inline constexpr uint32_t kDebugPage = uint32_t{2} << 20;
inline constexpr uint32_t kGoToSlot = uint32_t{3} << 20;
inline constexpr uint32_t kGoToNamed = uint32_t{4} << 20;
inline constexpr uint32_t kToggleScreen = uint32_t{5} << 20;
inline constexpr uint32_t kFixedFirst = 0x100001;
inline constexpr uint32_t kFixedLast = 0x21;  // codes 0x100001..0x100022
inline constexpr uint32_t kSettingBase = 0x10001F;
inline constexpr uint32_t kPlaceholderSize = 296;
inline constexpr uint32_t kObjectFlags = 148;  // SmallObject: bit 0 set before the transition
inline constexpr uint32_t kObjectIndex = 200;  // SmallObject: its registry index
inline constexpr uint32_t kStepFlags = 148;    // GameState: bit 0 inverted, bit 1 cleared
inline constexpr uint32_t kStepWord = 152;     // GameState: cleared with them
inline constexpr uint32_t kAreaEntries = 11;   // AreaEntryNameTable entries
inline constexpr uint32_t kProgressValue = 160;
inline constexpr uint32_t kBalance = 10000;
inline constexpr uint32_t kCharacterSlot = 121;  // (160, 0, 1, record, text, 0)
inline constexpr uint32_t kCharacterRecord = 40;
inline constexpr uint32_t kCharacterRecordCleared = 24;  // bytes +24..+39 cleared
inline constexpr uint32_t kRegisteredSlot = 58;
}  // namespace CameraCommand

// The debug pages the fixed commands open.
namespace CameraCommandPage {
inline constexpr uint32_t kTitleMenuSize = 704;
inline constexpr uint32_t kCellPickSize = 648;
inline constexpr uint32_t kOptionMenuSize = 676;
}  // namespace CameraCommandPage

// The bodies of the fixed commands, named by the title's table.
namespace CameraCommandCase {
inline constexpr uint32_t kToggleStep = 0x19AAD;
inline constexpr uint32_t kRelaunchWithSwitch = 0x19AD2;
inline constexpr uint32_t kRelaunch = 0x19B8A;
inline constexpr uint32_t kTitleMenuPage = 0x19B9B;
inline constexpr uint32_t kCellPickPage = 0x19BE0;
inline constexpr uint32_t kOptionMenuPage = 0x19C0B;
inline constexpr uint32_t kSettingRelaunch = 0x19C36;
inline constexpr uint32_t kProgressValue = 0x19D0D;
inline constexpr uint32_t kCharacterCommand = 0x19D21;
inline constexpr uint32_t kBalance = 0x19D74;
inline constexpr uint32_t kRegisteredCommand = 0x19D88;
inline constexpr uint32_t kMode0 = 0x19DC3;
inline constexpr uint32_t kMode6Flag = 0x19DD6;
inline constexpr uint32_t kMode5 = 0x19DE9;
inline constexpr uint32_t kMode1 = 0x19DFC;
inline constexpr uint32_t kMode0Flag = 0x19E0F;
inline constexpr uint32_t kMode2 = 0x19E22;
inline constexpr uint32_t kMode3 = 0x19E35;
inline constexpr uint32_t kMode4 = 0x19E48;
inline constexpr uint32_t kNothing = 0x1A20F;
}  // namespace CameraCommandCase
