// The disc scan: every file on the disc, directory by directory, recorded in a table with the
// number its name carries (-1 when none) and its physical sort key, then sorted by sort key and
// checked for how far the numbered files lie on the disc in the order of their numbers. The
// results stay in the scan's globals.
#include "runtime/core/guest.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/platform/xapi_find.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kScanReadAccess = 0x80000000;
constexpr uint32_t kScanShareRead = 1;
constexpr uint32_t kScanOpenExisting = 3;
constexpr uint32_t kScanUnbuffered = 0x20000000;
constexpr uint32_t kScanNoHandle = 0xFFFFFFFF;
constexpr uint32_t kScanNoNumber = 0xFFFFFFFF;
constexpr uint32_t kScanDirectoryBit = 0x10;
constexpr uint32_t kScanFullAt = 254;  // a directory reached above this many entries is skipped
// The table's capacity. Files of one directory are appended without the directory's count check;
// the 257th would land on the entry count after the table, so further files get no entry.
constexpr uint32_t kScanTableEntries = 256;

// One file of the listing: opened unbuffered for its sort key, its name upper-cased and scanned
// for its number, and its entry appended. A file that does not open gets no entry.
void scan_file(GuestContext& c, GuestSite site, uint32_t find) {
  const uint32_t name = find + XapiFindData::kFileName;
  c.icall_cdecl(site(4), guest_addr::Crt_sprintf, guest_data::DiscScanPattern,
                guest_data::TextDiscScanFilePath, guest_data::DiscScanPath, name);
  c.icall_std(site(5), guest_addr::Xapi_CreateFileA, guest_data::DiscScanPattern, kScanReadAccess,
              kScanShareRead, 0u, kScanOpenExisting, kScanUnbuffered, 0u);
  st32(guest_data::DiscScanFileHandle, c.g_eax);
  if (c.g_eax == kScanNoHandle) return;
  c.icall_std(site(6), guest_addr::Xapi_GetPhysicalSortKey, ld32(guest_data::DiscScanFileHandle));
  st32(guest_data::DiscScanSortKey, c.g_eax);
  c.icall_std(site(7), guest_addr::Xapi_CloseHandle, ld32(guest_data::DiscScanFileHandle));
  st32(guest_data::DiscScanNumber, kScanNoNumber);
  c.icall_cdecl(site(8), guest_addr::Crt_strupr, name);
  c.icall_cdecl(site(9), guest_addr::Crt_sscanf, name, guest_data::TextDiscScanNumber,
                guest_data::DiscScanNumber);
  const uint32_t count = ld32(guest_data::DiscScanCount);
  if (count >= kScanTableEntries) return;
  const uint32_t entry = guest_data::DiscScanTable + count * DiscScanEntry::kSize;
  const uint32_t number = ld32(guest_data::DiscScanNumber);
  st32(entry + DiscScanEntry::kNumber, number);
  st32(entry + DiscScanEntry::kSortKey, ld32(guest_data::DiscScanSortKey));
  st32(guest_data::DiscScanCount, count + 1);
  if (number != kScanNoNumber)
    st32(guest_data::DiscScanNumbered, ld32(guest_data::DiscScanNumbered) + 1);
}

}  // namespace

// Scans the directory named by the path buffer (which ends in the separator): files get entries,
// subdirectories are scanned in turn with the path extended and cut back afterwards.
GUEST_FUNCTION(0x261DC0, DiscScan_Directory) {
  if (ld32(guest_data::DiscScanCount) > kScanFullAt) {
    c.ret(0);
    return;
  }
  {
    GuestLocal find(c, XapiFindData::kSize, 4);
    c.icall_cdecl(site(1), guest_addr::Crt_sprintf, guest_data::DiscScanPattern,
                  guest_data::TextDiscScanPattern, guest_data::DiscScanPath);
    c.icall_std(site(2), guest_addr::Xapi_FindFirstFileA, guest_data::DiscScanPattern,
                find.addr());
    const uint32_t search = c.g_eax;
    if (search != kScanNoHandle) {
      do {
        if ((ld32(find + XapiFindData::kAttributes) & kScanDirectoryBit) != 0) {
          const uint32_t path = guest_data::DiscScanPath;
          const uint32_t length = guest_strlen(path);
          const std::string sub = guest_string(find + XapiFindData::kFileName) +
                                  guest_string(guest_data::TextPathDelimiters);
          guest_write_string(path + length, sub.c_str());
          c.icall_cdecl(site(3), guest_addr::DiscScan_Directory);
          st8(path + length, 0);
        } else {
          scan_file(c, site, find.addr());
        }
        c.icall_std(site(10), guest_addr::Xapi_FindNextFileA, search, find.addr());
      } while (c.g_eax != 0);
      c.icall_std(site(11), guest_addr::Xapi_CloseHandle, search);
    }
  }
  c.ret(0);
}

// Scans the whole disc from "d:\", sorts the entries by sort key and leaves in the numbered count
// how many numbered entries remain past the first run that lies in the order of its numbers.
GUEST_FUNCTION(0x261FA0, DiscReadScheduler_ScanDisc) {
  st32(guest_data::DiscScanCount, 0);
  st32(guest_data::DiscScanNumbered, 0);
  guest_write_string(guest_data::DiscScanPath, "d:\\");
  c.icall_cdecl(site(1), guest_addr::DiscScan_Directory);
  const uint32_t count = ld32(guest_data::DiscScanCount);
  c.icall_cdecl(site(2), guest_addr::Crt_qsort, guest_data::DiscScanTable, count,
                DiscScanEntry::kSize, guest_addr::DiscScan_CompareKeys);
  int32_t left = static_cast<int32_t>(ld32(guest_data::DiscScanNumbered));
  bool found = false;
  for (uint32_t i = 0; i < count && left > 0; ++i) {
    const uint32_t entry = guest_data::DiscScanTable + i * DiscScanEntry::kSize;
    const int32_t number = static_cast<int32_t>(ld32(entry + DiscScanEntry::kNumber));
    if (found) {
      if (number == -1) break;
      --left;
      const int32_t previous =
          static_cast<int32_t>(ld32(entry - DiscScanEntry::kSize + DiscScanEntry::kNumber));
      if (number < previous) break;
    } else if (number != -1) {
      --left;
      found = true;
    }
  }
  st32(guest_data::DiscScanNumbered, static_cast<uint32_t>(left));
  c.ret(0);
}
