// ProgressSwitch: a placed game object tied to the progress flags that flips to its done state on
// a counting contact while its enabling flag is set.
#pragma once

#include <cstdint>

namespace ProgressSwitch {
inline constexpr uint32_t kEnableFlag = 1020;
inline constexpr uint32_t kOwnFlag = 1024;
inline constexpr uint32_t kScreenId = 1028;
inline constexpr uint32_t kVariant = 1032;
inline constexpr uint32_t kPackageOn = 1036;
inline constexpr uint32_t kPackageOff = 1040;
inline constexpr uint32_t kItem = 1044;
inline constexpr uint32_t kState = 1048;
inline constexpr uint32_t kSize = 1052;
inline constexpr uint32_t kRecordWords = 52;   // six words to +1020..+1040
inline constexpr uint32_t kWordCount = 6;
inline constexpr uint32_t kNoFlag = 0x44000000;
inline constexpr uint32_t kNoScreenId = 0x28000000;
inline constexpr uint32_t kNoVariant = 0x04000000;
inline constexpr uint32_t kDefaultVariant = 0x040000B7;
inline constexpr uint32_t kTypeRecordWord = 36;  // of the type record: pointer whose +4 is the type ID
inline constexpr uint32_t kTypeId = 4;
inline constexpr uint32_t kContactFlags = 64;    // byte of the contact record
inline constexpr uint32_t kSwitched = 1;
inline constexpr uint32_t kFoundDone = 2;
inline constexpr uint32_t kCompletionFlag = 0x4400013E;
inline constexpr uint32_t kScreenSecondsBits = 0x43700000;  // 240.0
inline constexpr uint32_t kGroupFlags[5] = {0x4400009E, 0x4400009F, 0x440000A0, 0x440000A1, 0x440000A3};
}  // namespace ProgressSwitch
