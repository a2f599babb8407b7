/*
 * Builds small package directories in guest memory and runs the lookup, sort and request functions
 * on them. The fixture lays out a manager, its directory array and the records at fixed addresses,
 * and the tests compare returned record addresses with the expected ones. Return values arrive in
 * c.g_eax, while call_this gives the number of argument bytes the callee removed. Each further
 * call overwrites c.g_eax, so it has to be checked before the next one.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/string_array.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace package_lookup_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kDirArray = 0x1000100;
constexpr uint32_t kDirs = 0x1100000;   // directories 0x10000 apart, records after them
constexpr uint32_t kNames = 0x1800000;  // text
constexpr uint32_t kRequest = 0x1900000;

// Describes one record for put_dir; the fields not listed here are left unwritten.
struct Rec {
  uint32_t key;
  std::string name;
  bool available;
  uint32_t object;
};

class PackageLookupTest : public GuestTest {
 protected:
  uint32_t next_name_ = kNames;
  // Puts each string after the previous one, with one more byte for its terminator. Equal strings
  // from two calls get different addresses, so a match has to come from the characters.
  uint32_t text(const std::string& s) {
    uint32_t at = next_name_;
    guest_write_string(at, s);
    next_name_ += static_cast<uint32_t>(s.size()) + 1;
    return at;
  }
  // Directory d with its records, registered as the manager's directory d.
  uint32_t put_dir(uint32_t d, const std::vector<Rec>& recs) {
    uint32_t dir = kDirs + 0x10000 * d;
    uint32_t data = dir + 0x100;
    for (uint32_t i = 0; i < recs.size(); ++i) {
      uint32_t r = data + i * PackageFileRecord::kSize;
      st32(r + PackageFileRecord::kName, text(recs[i].name));
      st32(r + PackageFileRecord::kKey, recs[i].key);
      // The two values differ in the top bit alone. The low bits stay set in hidden records too,
      // so a check for a nonzero word would wrongly accept them.
      st32(r + PackageFileRecord::kFlags, recs[i].available ? 0x80000005u : 5u);
      st32(r + PackageFileRecord::kObject, recs[i].object);
    }
    st32(dir + PackageDirectory::kRecordCount, static_cast<uint32_t>(recs.size()));
    st32(dir + PackageDirectory::kRecordCapacity, static_cast<uint32_t>(recs.size()));
    st32(dir + PackageDirectory::kRecordData, data);
    st32(kDirArray + 4 * d, dir);
    // Taking the maximum lets a test rebuild directory 0 without dropping directories with higher
    // numbers.
    st32(kMgr + PackageManager::kCount, std::max(ld32(kMgr + PackageManager::kCount), d + 1));
    st32(kMgr + PackageManager::kDirectories, kDirArray);
    return dir;
  }
  static uint32_t record(uint32_t dir, uint32_t i) {
    return ld32(dir + PackageDirectory::kRecordData) + i * PackageFileRecord::kSize;
  }
  // Also checks that the callee removes its one 4-byte argument.
  uint32_t find_key(uint32_t dir, uint32_t key) {
    EXPECT_EQ(call_this(PackageDirectory_FindByKey, dir, key), 4);
    return c.g_eax;
  }
};

// Sizes 1 to 9 cover both sides of the limit of four, with odd and even counts for the halving.
TEST_F(PackageLookupTest, FindsEveryKeyLinearlyUpToFourAndByHalvingBeyond) {
  for (uint32_t n = 1; n <= 9; ++n) {
    std::vector<Rec> recs;
    // Keys rise in steps of 3, which leaves gaps for misses, and from the fourth record on the top
    // bit is set: 0x01000016 is followed by 0x81000019. A signed compare would see that as a drop
    // and lose records.
    for (uint32_t i = 0; i < n; ++i)
      recs.push_back({0x01000010u + 3 * i + (i > 2 ? 0x80000000u : 0), "r", true, 0});
    uint32_t dir = put_dir(0, recs);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(find_key(dir, recs[i].key), record(dir, i)) << n;
    EXPECT_EQ(find_key(dir, 0x01000011u), 0u) << n;
    // Above every key, so the halving runs off the upper end.
    EXPECT_EQ(find_key(dir, 0xFFFFFFFFu), 0u) << n;
    // Below every key: with five records the probes are 3, 1 and 0, after which hi is -1 and the
    // loop ends.
    EXPECT_EQ(find_key(dir, 0), 0u) << n;
  }
  // Four records need no order: they are searched one after the other.
  uint32_t dir =
      put_dir(0, {{9, "a", true, 0}, {2, "b", true, 0}, {7, "c", true, 0}, {1, "d", true, 0}});
  // Halving would miss this key: it would probe 7, then 9, and stop, although 1 is in the last
  // place.
  EXPECT_EQ(find_key(dir, 1), record(dir, 3));
}

TEST_F(PackageLookupTest, NamesMatchIgnoringCaseAndSortCaseSensitively) {
  uint32_t dir = put_dir(0, {{1, "zz", true, 0}, {2, "AB", true, 0}, {3, "ab", true, 0}});
  EXPECT_EQ(call_this(PackageDirectory_FindByName, dir, text("ab")), 4);
  EXPECT_EQ(c.g_eax, record(dir, 1));  // the first in array order
  // A name that merely begins like a stored one is no match.
  call_this(PackageDirectory_FindByName, dir, text("abc"));
  EXPECT_EQ(c.g_eax, 0u);
  c.call_cdecl(kTestReturn, PackageDirRecord_CompareName, record(dir, 1), record(dir, 2));
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);  // "AB" before "ab"
  c.call_cdecl(kTestReturn, PackageDirRecord_CompareName, record(dir, 2), record(dir, 1));
  EXPECT_EQ(c.g_eax, 1u);
  c.call_cdecl(kTestReturn, PackageDirRecord_CompareName, record(dir, 0), record(dir, 0));
  EXPECT_EQ(c.g_eax, 0u);
  // The sort functions take the address of the record array member, not the directory itself.
  EXPECT_EQ(call_this(PackageDirectory_SortByName, dir + PackageDirectory::kRecords), 0);
  std::vector<std::string> names;
  // Loads the first word of each record as its name pointer, so this relies on kName being offset
  // 0.
  for (uint32_t i = 0; i < 3; ++i) names.push_back(guest_string(ld32(record(dir, i))));
  EXPECT_EQ(names, (std::vector<std::string>{"AB", "ab", "zz"}));
}

TEST_F(PackageLookupTest, SortsKeysAsUnsignedWords) {
  // Keys on both sides of 0x80000000, out of order, show that the sort treats them as unsigned; a
  // signed sort would put 0x81000002 first.
  uint32_t dir = put_dir(0, {{0x81000002u, "a", true, 0},
                             {5, "b", true, 0},
                             {0x01000000u, "c", true, 0},
                             {0xFFFFFFFEu, "d", true, 0},
                             {7, "e", true, 0}});
  c.call_cdecl(kTestReturn, PackageDirRecord_CompareKey, record(dir, 0), record(dir, 1));
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_this(PackageDirectory_SortByKey, dir + PackageDirectory::kRecords), 0);
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < 5; ++i) keys.push_back(ld32(record(dir, i) + PackageFileRecord::kKey));
  EXPECT_EQ(keys, (std::vector<uint32_t>{5, 7, 0x01000000u, 0x81000002u, 0xFFFFFFFEu}));
  EXPECT_EQ(guest_string(ld32(record(dir, 4))), "d");  // whole records moved
}

// Both directories hold the same key, object and, ignoring case, name, but the copy in directory 0
// is hidden. Each finder therefore has to pass over its first hit and answer from directory 1.
TEST_F(PackageLookupTest, ManagerFindersSkipHiddenRecordsAndGoOnInLaterDirectories) {
  uint32_t d0 = put_dir(0, {{0x21000001u, "bank", false, 0x777}, {0x01000002u, "lvl", true, 0}});
  uint32_t d1 = put_dir(1, {{0x21000001u, "Bank", true, 0x777}});
  EXPECT_EQ(call_this(PackageManager_FindEntry, kMgr, 0x21000001u), 4);
  EXPECT_EQ(c.g_eax, record(d1, 0));
  call_this(PackageManager_FindEntry, kMgr, 0x01000002u);
  EXPECT_EQ(c.g_eax, record(d0, 1));
  call_this(PackageManager_FindEntry, kMgr, 0x01000003u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(PackageManager_FindEntry2, kMgr, text("BANK")), 4);
  EXPECT_EQ(c.g_eax, record(d1, 0));
  EXPECT_EQ(call_this(PackageManager_FindRecordByObject, kMgr, 0x777u), 4);
  EXPECT_EQ(c.g_eax, record(d1, 0));
  // With the second copy hidden as well, the object is still stored twice, yet no available record
  // is left to return.
  st32(record(d1, 0) + PackageFileRecord::kFlags, 0);
  call_this(PackageManager_FindRecordByObject, kMgr, 0x777u);
  EXPECT_EQ(c.g_eax, 0u);
}

// The record is hidden on purpose: unlike the manager's finders, PackageManager_FillRequest does
// not look at the available flag.
TEST_F(PackageLookupTest, FillRequestTakesTheRecordsLocationsOrTheBareName) {
  uint32_t dir = put_dir(0, {{1, "level1", false, 0}});
  uint32_t r = record(dir, 0);
  // Locations: files 1, 0, 2, 1.
  const uint32_t files[4] = {1, 0, 2, 1};
  for (uint32_t k = 0; k < 4; ++k) {
    // Each location is 8 bytes, the offset first and then the index into the directory's file
    // names.
    put_words(r + PackageFileRecord::kLocations + 8 * k, {0x1000u * (k + 1), files[k]});
  }
  constexpr uint32_t kFileNames = 0x1A00000;
  uint32_t f0 = text("DATA0.BIN"), f1 = text("DATA1.BIN");
  // The third name is null, so location 2, which uses file 2, must come back as TextEmpty.
  put_words(kFileNames, {f0, f1, 0});
  st32(dir + PackageDirectory::kFileNames + StringArray::kData, kFileNames);
  st32(dir + PackageDirectory::kFileNames + StringArray::kCount, 3);
  // A known fill makes bytes that the call leaves alone visible afterwards.
  guest_fill(kRequest, 0xCC, 64);
  // The low byte starts at 0, so the 1 expected in al has to be written during the call.
  c.g_eax = 0xAABBCC00;
  EXPECT_EQ(call_this(PackageManager_FillRequest, kMgr, kRequest, text("LEVEL1")), 8);
  EXPECT_EQ(c.al(), 1);
  const uint32_t want[4] = {f1, f0, guest_data::TextEmpty, f1};
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t p = kRequest + 12 * k;
    EXPECT_EQ(ld32(p + RequestLocation::kName), want[k]) << k;
    EXPECT_EQ(ld32(p + RequestLocation::kOffset), 0x1000u * (k + 1));
    EXPECT_EQ(ld8(p + RequestLocation::kPresent), 1);
    EXPECT_EQ(ld8(p + RequestLocation::kPresent + 1), 0xCC);  // the rest of the word stays
  }
  // The same request is used again, so the values of the first call must be overwritten. The
  // stored name is compared as an address: the caller's pointer goes in, not a copy of the text.
  uint32_t unknown = text("nowhere");
  EXPECT_EQ(call_this(PackageManager_FillRequest, kMgr, kRequest, unknown), 8);
  EXPECT_EQ(c.al(), 1);
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t p = kRequest + 12 * k;
    EXPECT_EQ(ld32(p + RequestLocation::kName), unknown);
    EXPECT_EQ(ld32(p + RequestLocation::kOffset), 0u);
    EXPECT_EQ(ld8(p + RequestLocation::kPresent), 0);
  }
  // Still the fill pattern after both calls: the size field is left to others to set.
  EXPECT_EQ(ld32(kRequest + ReadRequest::kByteSize), 0xCCCCCCCCu);
}

}  // namespace package_lookup_test
