// Stand-ins for the system library's launch-data, local-time and console-settings queries that the
// title's main routine and the display set-up call. Each goes to the kernel export the library
// would use, through the title's import slot of that export.
#include "title/platform/syslib.h"

#include "runtime/core/guest.h"
#include "runtime/core/kernel_imports.h"
#include "title/symbols/platform.h"

namespace {

// The frame of a settings query: the setting's type, its value and the length written.
namespace SysLibSettingLocals {
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kValue = 4;
inline constexpr uint32_t kResultLength = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace SysLibSettingLocals

// The frame of the local-time query: the 64-bit time, then the kernel's time fields.
namespace SysLibTimeLocals {
inline constexpr uint32_t kTime = 0;
inline constexpr uint32_t kFields = 8;
inline constexpr uint32_t kSize = 8 + SysLibTimeFields::kSize;
}  // namespace SysLibTimeLocals

// The import slot's target (the export's address, or a data export's variable), 0 when the title
// does not import it.
uint32_t syslib_export(uint32_t ordinal) {
  uint32_t slot = kernel_import_slot(ordinal);
  return slot != 0 ? ld32(slot) : 0;
}

// A four-byte console setting; false when it cannot be read.
bool syslib_setting(GuestContext& c, uint32_t ret, uint32_t index, uint32_t* value) {
  uint32_t query = syslib_export(SysLibKernel::kExQueryNonVolatileSetting);
  if (query == 0) return false;
  GuestLocal out(c, SysLibSettingLocals::kSize);
  guest_fill(out.addr(), 0, SysLibSettingLocals::kSize);
  c.icall_std(ret, query, index, out + SysLibSettingLocals::kType,
              out + SysLibSettingLocals::kValue, 4u, out + SysLibSettingLocals::kResultLength);
  if (static_cast<int32_t>(c.g_eax) < 0) return false;
  *value = ld32(out + SysLibSettingLocals::kValue);
  return true;
}

}  // namespace

// (out type, out 3072 bytes), stdcall -> 0 with the launch data the previous image left, which
// this consumes (the kernel's page pointer is cleared, so a later fetch finds none); 1168 when
// there is none, the outputs untouched.
GUEST_UNPLACED(SysLib_GetLaunchInfo) {
  uint32_t type_out = c.arg(0);
  uint32_t data_out = c.arg(1);
  uint32_t page_pointer = syslib_export(SysLibKernel::kLaunchDataPage);
  uint32_t page = page_pointer != 0 ? ld32(page_pointer) : 0;
  if (page == 0) {
    c.g_eax = SysLibError::kNotFound;
    c.ret(8);
    return;
  }
  st32(type_out, ld32(page + LaunchDataPage::kType));
  guest_copy(data_out, page + LaunchDataPage::kData, LaunchDataPage::kDataSize);
  st32(page_pointer, 0);
  c.g_eax = SysLibError::kSuccess;
  c.ret(8);
}

// (image path, 3072 bytes of launch data or 0), stdcall: the launch data page (made when there is
// none) gets the title type, the path (cut to the page's field) and the data, and the kernel is
// asked to start that image; on success this does not come back. EAX = an error code when it
// does (no page, or the kernel returned).
GUEST_UNPLACED(SysLib_LaunchImage) {
  uint32_t path = c.arg(0);
  uint32_t data = c.arg(1);
  uint32_t page_pointer = syslib_export(SysLibKernel::kLaunchDataPage);
  uint32_t page = page_pointer != 0 ? ld32(page_pointer) : 0;
  if (page_pointer != 0 && page == 0) {
    uint32_t alloc = syslib_export(SysLibKernel::kMmAllocateContiguousMemory);
    if (alloc != 0) {
      c.icall_std(site(1), alloc, LaunchDataPage::kPageSize);
      page = c.g_eax;
    }
    if (page != 0) {
      uint32_t persist = syslib_export(SysLibKernel::kMmPersistContiguousMemory);
      if (persist != 0) c.icall_std(site(2), persist, page, LaunchDataPage::kPageSize, 1u);
      guest_fill(page, 0, LaunchDataPage::kHeaderSize);
      st32(page_pointer, page);
    }
  }
  if (page == 0) {
    c.g_eax = page_pointer == 0 ? SysLibError::kNotSupported : SysLibError::kNotEnoughMemory;
    c.ret(8);
    return;
  }
  st32(page + LaunchDataPage::kType, LaunchDataPage::kTypeTitle);
  uint32_t length = path != 0 ? guest_strlen(path) : 0;
  if (length > LaunchDataPage::kPathSize - 1) length = LaunchDataPage::kPathSize - 1;
  if (length != 0) guest_copy(page + LaunchDataPage::kPath, path, length);
  guest_fill(page + LaunchDataPage::kPath + length, 0, LaunchDataPage::kPathSize - length);
  st32(page + LaunchDataPage::kFlags, 0);
  if (data != 0)
    guest_copy(page + LaunchDataPage::kData, data, LaunchDataPage::kDataSize);
  else
    guest_fill(page + LaunchDataPage::kData, 0, LaunchDataPage::kDataSize);
  uint32_t reboot = syslib_export(SysLibKernel::kHalReturnToFirmware);
  if (reboot != 0) c.icall_std(site(3), reboot, SysLibKernel::kQuickReboot);
  c.g_eax = SysLibError::kNotSupported;
  c.ret(8);
}

// (out record), stdcall: the local date and time {year, month, weekday, day, hour, minute,
// second, ms}: the kernel's system time moved by the console's time-zone bias (daylight saving is
// not applied) and split into fields. Without the kernel's time exports the record is zeros.
GUEST_FUNCTION(0x26DB35, SysLib_GetLocalTime) {
  uint32_t out = c.arg(0);
  uint32_t query = syslib_export(SysLibKernel::kKeQuerySystemTime);
  uint32_t split = syslib_export(SysLibKernel::kRtlTimeToTimeFields);
  guest_fill(out, 0, SysLibLocalTime::kSize);
  if (query != 0 && split != 0) {
    uint32_t bias = 0;
    if (!syslib_setting(c, site(1), SysLibSetting::kTimeZoneBias, &bias)) bias = 0;
    GuestLocal t(c, SysLibTimeLocals::kSize, 8);
    guest_fill(t.addr(), 0, SysLibTimeLocals::kSize);
    c.icall_std(site(2), query, t + SysLibTimeLocals::kTime);
    int64_t time = static_cast<int64_t>(guest_load64(t + SysLibTimeLocals::kTime));
    time -= static_cast<int64_t>(static_cast<int32_t>(bias)) * SysLibSetting::kTicksPerMinute;
    guest_store64(t + SysLibTimeLocals::kTime, static_cast<uint64_t>(time));
    uint32_t f = t + SysLibTimeLocals::kFields;
    c.icall_std(site(3), split, t + SysLibTimeLocals::kTime, f);
    st16(out + SysLibLocalTime::kYear, ld16(f + SysLibTimeFields::kYear));
    st16(out + SysLibLocalTime::kMonth, ld16(f + SysLibTimeFields::kMonth));
    st16(out + SysLibLocalTime::kWeekday, ld16(f + SysLibTimeFields::kWeekday));
    st16(out + SysLibLocalTime::kDay, ld16(f + SysLibTimeFields::kDay));
    st16(out + SysLibLocalTime::kHour, ld16(f + SysLibTimeFields::kHour));
    st16(out + SysLibLocalTime::kMinute, ld16(f + SysLibTimeFields::kMinute));
    st16(out + SysLibLocalTime::kSecond, ld16(f + SysLibTimeFields::kSecond));
    st16(out + SysLibLocalTime::kMilliseconds, ld16(f + SysLibTimeFields::kMilliseconds));
  }
  c.ret(4);
}

// EAX = the console's video flags (0x01 wide screen, 0x08 480p, 0x40 60 Hz on a 50 Hz standard):
// bits 16-23 of the video setting, 0 when it cannot be read.
GUEST_UNPLACED(SysLib_GetVideoFlags) {
  uint32_t value = 0;
  uint32_t flags = 0;
  if (syslib_setting(c, site(1), SysLibSetting::kVideoFlags, &value))
    flags = (value >> SysLibSetting::kVideoFlagsShift) & SysLibSetting::kVideoFlagsMask;
  c.g_eax = flags;
  c.ret(0);
}

// EAX = the console's video standard (1 NTSC-M, 2 NTSC-J, 3 PAL 50 Hz, 4 PAL-M): bits 8-15 of the
// AV region setting; NTSC-M when it cannot be read.
GUEST_UNPLACED(SysLib_GetVideoStandard) {
  uint32_t value = 0;
  uint32_t standard = SysLibSetting::kStandardNtscM;
  if (syslib_setting(c, site(1), SysLibSetting::kAvRegion, &value))
    standard = (value >> SysLibSetting::kStandardShift) & SysLibSetting::kStandardMask;
  c.g_eax = standard;
  c.ret(0);
}

// EAX = the console's language (1 English ... 9); a value above 9 or an unreadable setting reads
// as English.
GUEST_UNPLACED(SysLib_GetLanguage) {
  uint32_t value = 0;
  if (!syslib_setting(c, site(1), SysLibSetting::kLanguage, &value) ||
      value > SysLibSetting::kLastLanguage)
    value = SysLibSetting::kLanguageEnglish;
  c.g_eax = value;
  c.ret(0);
}
