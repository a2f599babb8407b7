// The system library's launch, time, counter and console-settings queries: the kernel exports
// they go through and the records they read and fill.
#pragma once

#include <cstdint>

namespace SysLibKernel {
// Kernel export ordinals.
inline constexpr uint32_t kExQueryNonVolatileSetting = 24;
inline constexpr uint32_t kHalReturnToFirmware = 49;
inline constexpr uint32_t kKeQuerySystemTime = 128;
inline constexpr uint32_t kLaunchDataPage = 164;  // data export: the page pointer
inline constexpr uint32_t kMmAllocateContiguousMemory = 165;
inline constexpr uint32_t kMmPersistContiguousMemory = 178;
inline constexpr uint32_t kRtlTimeToTimeFields = 305;

inline constexpr uint32_t kQuickReboot = 2;  // HalReturnToFirmware: start the image on the page
}  // namespace SysLibKernel

// The kernel's launch data page: the header (type, title id, image path, flags), then the data
// one image leaves for the next.
namespace LaunchDataPage {
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kTitleId = 4;
inline constexpr uint32_t kPath = 8;
inline constexpr uint32_t kPathSize = 520;
inline constexpr uint32_t kFlags = 528;
inline constexpr uint32_t kHeaderSize = 1024;
inline constexpr uint32_t kData = 1024;
inline constexpr uint32_t kDataSize = 3072;
inline constexpr uint32_t kPageSize = 4096;

inline constexpr uint32_t kTypeTitle = 1;  // data left by a title for the image it launches
}  // namespace LaunchDataPage

// Answers of the launch routines.
namespace SysLibError {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kNotSupported = 50;
inline constexpr uint32_t kNotFound = 1168;  // no launch data left
}  // namespace SysLibError

// The kernel's time fields (all 16-bit): the order RtlTimeToTimeFields writes them.
namespace SysLibTimeFields {
inline constexpr uint32_t kYear = 0;
inline constexpr uint32_t kMonth = 2;
inline constexpr uint32_t kDay = 4;
inline constexpr uint32_t kHour = 6;
inline constexpr uint32_t kMinute = 8;
inline constexpr uint32_t kSecond = 10;
inline constexpr uint32_t kMilliseconds = 12;
inline constexpr uint32_t kWeekday = 14;
inline constexpr uint32_t kSize = 16;
}  // namespace SysLibTimeFields

// The system library's local time record (all 16-bit).
namespace SysLibLocalTime {
inline constexpr uint32_t kYear = 0;
inline constexpr uint32_t kMonth = 2;
inline constexpr uint32_t kWeekday = 4;
inline constexpr uint32_t kDay = 6;
inline constexpr uint32_t kHour = 8;
inline constexpr uint32_t kMinute = 10;
inline constexpr uint32_t kSecond = 12;
inline constexpr uint32_t kMilliseconds = 14;
inline constexpr uint32_t kSize = 16;
}  // namespace SysLibLocalTime

// Console settings the queries read, and what they make of them.
namespace SysLibSetting {
inline constexpr uint32_t kTimeZoneBias = 0;  // minutes: UTC = local time + bias
inline constexpr uint32_t kLanguage = 7;
inline constexpr uint32_t kVideoFlags = 8;    // the flags in bits 16-23
inline constexpr uint32_t kAvRegion = 0x103;  // the video standard in bits 8-15
inline constexpr int kVideoFlagsShift = 16;
inline constexpr uint32_t kVideoFlagsMask = 0xFF;
inline constexpr int kStandardShift = 8;
inline constexpr uint32_t kStandardMask = 0xFF;
inline constexpr uint32_t kStandardNtscM = 1;   // when the region cannot be read (60 Hz)
inline constexpr uint32_t kLanguageEnglish = 1;  // when the setting is unreadable or unknown
inline constexpr uint32_t kLastLanguage = 9;
inline constexpr int64_t kTicksPerMinute = 600000000;  // kernel times: 100 ns units
}  // namespace SysLibSetting
