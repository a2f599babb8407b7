// Finding the records of the registered package directories: in one directory by key or by name,
// across all directories by key, name or created object, and a read request's disc locations.
#include "runtime/core/guest.h"
#include "title/engine/core/string_array.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/platform.h"

namespace {

// Directories with four records or fewer are searched in order, longer ones by halving.
constexpr int32_t kLinearSearchMax = 4;

// Records lie back to back in one array, so record i starts i * kSize bytes after the pointer held
// in kRecordData. The index is not checked here; callers keep it below the record count.
uint32_t dir_record(uint32_t dir, uint32_t i) {
  return ld32(dir + PackageDirectory::kRecordData) + i * PackageFileRecord::kSize;
}

// Read as signed, so a count of zero or below makes the search loops end at once with no record.
int32_t dir_record_count(uint32_t dir) { return lds32(dir + PackageDirectory::kRecordCount); }

// kDirectories holds a pointer to an array of 4-byte directory addresses, hence the two loads.
uint32_t manager_directory(uint32_t self, uint32_t i) {
  return ld32(ld32(self + PackageManager::kDirectories) + 4 * i);
}

bool record_available(uint32_t record) {
  return (ld32(record + PackageFileRecord::kFlags) & PackageFileRecord::kAvailable) != 0;
}

// Compares instead of subtracting: 0x81000002 - 5 would come out negative as a signed word and
// order the larger key first.
int32_t compare_unsigned(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Every registered directory in order: finder(dir) gives a record or 0; the first available one
// is the answer (an unavailable hit goes on with the next directory).
template <class Finder>
uint32_t find_in_directories(uint32_t self, Finder finder) {
  for (uint32_t i = 0; i < ld32(self + PackageManager::kCount); ++i) {
    // A finder offers one record per directory, so when that one is unavailable, a later match in
    // the same directory is not tried.
    uint32_t hit = finder(manager_directory(self, i));
    if (hit != 0 && record_available(hit)) return hit;
  }
  return 0;
}

// The sorts are handed the directory's record array (its +28).
void sort_records(GuestContext& c, uint32_t ret, uint32_t records, uint32_t compare) {
  // Steps back from the array member to the start of the directory, since the field offsets below
  // count from there.
  uint32_t dir = records - PackageDirectory::kRecords;
  c.icall_cdecl(ret, guest_addr::Crt_qsort, ld32(dir + PackageDirectory::kRecordData),
                ld32(dir + PackageDirectory::kRecordCount), PackageFileRecord::kSize, compare);
}

}  // namespace

// Above kLinearSearchMax the records must be in ascending unsigned key order, as
// PackageDirectory_SortByKey leaves them; otherwise a key that is present can be missed. Up to
// that limit any order works and the first of equal keys wins.
GUEST_FUNCTION(0x1CEDD0, PackageDirectory_FindByKey) {
  uint32_t dir = c.g_ecx;
  uint32_t key = c.arg(0);
  int32_t count = dir_record_count(dir);
  uint32_t found = 0;
  if (count <= kLinearSearchMax) {
    for (int32_t i = 0; i < count && found == 0; ++i) {
      uint32_t r = dir_record(dir, static_cast<uint32_t>(i));
      if (ld32(r + PackageFileRecord::kKey) == key) found = r;
    }
  } else {
    int32_t lo = 0, hi = count - 1;
    // The first probe rounds up and later ones round down: with 5 records it looks at index 3,
    // then at 1 if the key is smaller.
    int32_t mid = (count + 1) / 2;
    while (lo <= hi) {
      uint32_t r = dir_record(dir, static_cast<uint32_t>(mid));
      int32_t order = compare_unsigned(key, ld32(r + PackageFileRecord::kKey));
      if (order == 0) {
        found = r;
        break;
      }
      if (order < 0) {
        // hi can reach -1 when the key is below the first record, which is why the bounds are
        // signed.
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
      mid = lo + (hi - lo) / 2;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// Goes through the records one by one even after PackageDirectory_SortByName: that order is
// case-sensitive, with "B" before "a", so halving with a compare that ignores case could miss
// names.
GUEST_FUNCTION(0x1CEE60, PackageDirectory_FindByName) {
  uint32_t dir = c.g_ecx;
  uint32_t text = c.arg(0);
  uint32_t found = 0;
  for (int32_t i = 0; i < dir_record_count(dir); ++i) {
    uint32_t r = dir_record(dir, static_cast<uint32_t>(i));
    c.icall_cdecl(site(1), guest_addr::Crt_stricmp, ld32(r + PackageFileRecord::kName), text);
    if (c.g_eax == 0) {
      found = r;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

GUEST_FUNCTION(0x1CEEC0, PackageDirectory_SortByName) {
  sort_records(c, site(1), c.g_ecx, guest_addr::PackageDirRecord_CompareName);
  c.ret(0);
}

GUEST_FUNCTION(0x1CEEE0, PackageDirectory_SortByKey) {
  sort_records(c, site(1), c.g_ecx, guest_addr::PackageDirRecord_CompareKey);
  c.ret(0);
}

// Case-sensitive, bytes compared unsigned.
GUEST_FUNCTION(0x1CEAE0, PackageDirRecord_CompareName) {
  uint32_t a = ld32(c.arg(0) + PackageFileRecord::kName);
  uint32_t b = ld32(c.arg(1) + PackageFileRecord::kName);
  int32_t order = 0;
  for (uint32_t i = 0;; ++i) {
    uint32_t ca = ld8(a + i), cb = ld8(b + i);
    order = compare_unsigned(ca, cb);
    // Equal bytes that are both zero end two equal names. A shorter name meets its zero first and
    // sorts ahead, so "ab" comes before "abc".
    if (order != 0 || ca == 0) break;
  }
  c.g_eax = static_cast<uint32_t>(order);
  c.ret(0);
}

GUEST_FUNCTION(0x1CEB30, PackageDirRecord_CompareKey) {
  c.g_eax = static_cast<uint32_t>(compare_unsigned(ld32(c.arg(0) + PackageFileRecord::kKey),
                                                   ld32(c.arg(1) + PackageFileRecord::kKey)));
  c.ret(0);
}

// The result is the available record from the earliest directory, so registration order decides
// between directories that share a key.
GUEST_FUNCTION(0x1CF160, PackageManager_FindEntry) {
  uint32_t key = c.arg(0);
  c.g_eax = find_in_directories(c.g_ecx, [&](uint32_t dir) {
    c.call_this(site(1), PackageDirectory_FindByKey, dir, key);
    return c.g_eax;
  });
  c.ret(4);
}

GUEST_FUNCTION(0x1CF1A0, PackageManager_FindEntry2) {
  uint32_t text = c.arg(0);
  c.g_eax = find_in_directories(c.g_ecx, [&](uint32_t dir) {
    c.call_this(site(1), PackageDirectory_FindByName, dir, text);
    return c.g_eax;
  });
  c.ret(4);
}

// Zero gets no special treatment: it matches the first record whose object word is 0.
GUEST_FUNCTION(0x1CF1E0, PackageManager_FindRecordByObject) {
  uint32_t object = c.arg(0);
  c.g_eax = find_in_directories(c.g_ecx, [&](uint32_t dir) {
    for (int32_t i = 0; i < dir_record_count(dir); ++i) {
      uint32_t r = dir_record(dir, static_cast<uint32_t>(i));
      if (ld32(r + PackageFileRecord::kObject) == object) return r;
    }
    // The suffix keeps both returns uint32_t; a plain 0 would give the lambda two return types and
    // not compile.
    return 0u;
  });
  c.ret(4);
}

// The four locations of the first record of that name (hidden or not), or the bare name at
// offset 0 in every location when no directory knows it.
GUEST_FUNCTION(0x1CF250, PackageManager_FillRequest) {
  uint32_t self = c.g_ecx;
  uint32_t request = c.arg(0);
  uint32_t text = c.arg(1);
  uint32_t hit = 0, dir = 0;
  // The loop stops before dir is loaded again, so dir still names the directory that owns the hit.
  // The file indices below are looked up in that directory's own name list.
  for (uint32_t i = 0; i < ld32(self + PackageManager::kCount) && hit == 0; ++i) {
    dir = manager_directory(self, i);
    c.call_this(site(1), PackageDirectory_FindByName, dir, text);
    hit = c.g_eax;
  }
  for (uint32_t k = 0; k < PackageDirLocation::kCount; ++k) {
    uint32_t part = request + ReadRequest::kLocations + k * RequestLocation::kSize;
    if (hit != 0) {
      uint32_t loc = hit + PackageFileRecord::kLocations + k * PackageDirLocation::kSize;
      uint32_t names = ld32(dir + PackageDirectory::kFileNames + StringArray::kData);
      uint32_t name = ld32(names + 4 * ld32(loc + PackageDirLocation::kFile));
      // A null entry in the file name list becomes the address of TextEmpty, so the request does
      // not receive a null name from it.
      st32(part + RequestLocation::kName, name != 0 ? name : guest_data::TextEmpty);
      st32(part + RequestLocation::kOffset, ld32(loc + PackageDirLocation::kOffset));
      st8(part + RequestLocation::kPresent, 1);
    } else {
      st32(part + RequestLocation::kName, text);
      st32(part + RequestLocation::kOffset, 0);
      // Writes one byte; the bytes after it in the location keep their old contents.
      st8(part + RequestLocation::kPresent, 0);
    }
  }
  // The answer is 1 whether or not the name was found; kPresent in the locations tells the two
  // cases apart.
  c.set_al(1);
  c.ret(8);
}
