#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/heap.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/string_array.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_directory.h"
#include "title/engine/data_packages/package_index_testing.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"

namespace package_directory_test {

constexpr uint32_t kDir = 0x500000;
constexpr uint32_t kDescriptor = 0x500100;
constexpr uint32_t kIndexName = 0x500200;
constexpr uint32_t kRequest = 0x500400;  // the temporary entry's read request
constexpr uint32_t kIndex = 0x600000;
constexpr uint32_t kIndexBytes = 0x10000;  // the payload of the index's heap block
constexpr uint32_t kManager = 0x700000;
// The index lies in its file at the request's location 0 offset plus its base offset (the
// descriptor's +8).
constexpr uint32_t kLocationOffset = 0x100;
constexpr uint32_t kBaseOffset = 0x800;
constexpr uint32_t kIndexStart = kLocationOffset + kBaseOffset;

using IndexRecord = PackageIndexEntry;

class PackageDirectoryTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::PackageManager, kManager);
    guest_write_string(guest_data::HeapMapDotFormat, ".");
    guest_write_string(kIndexName, "data\\pkg.idx");
    st32(kIndex - HeapBlockHeader::kSize + HeapBlockHeader::kSizeWord, kIndexBytes);
    put_words(kDescriptor, {kIndexName, 0x1234, kBaseOffset});
    // Every case is a run of its own: no index has decided the name key yet.
    package_directory_forget_name_key();
    entry_ctor_ =
        &fake(guest_addr::Node339abc_ctorNameRef, "EntryCtor")
             .pops(12)
             .does([this](GuestContext& g, const FakeCall& k) {
               entry_ = k.ecx;
               entry_name_ = guest_string(ld32(k.args[0]));
               entry_name_word_ = ld32(k.args[0]);
               st32(k.ecx + PackageObject::kBlock, 0);
               st32(k.ecx + PackageObject::kRequest, kRequest);
               st32(kRequest + ReadRequest::kLocations + RequestLocation::kOffset, kLocationOffset);
               st32(kRequest + ReadRequest::kFileOffset, k.args[2]);
               g.g_eax = k.ecx;
             });
    // The size of the request's file: the index and what lies before it.
    file_size_ = &fake(guest_addr::RefString_GetFileSize, "GetFileSize")
                      .does([this](GuestContext& g, const FakeCall&) { g.g_eax = file_bytes_; });
    // The load hands the entry its block, and its finish frees the request and clears its word.
    load_now_ = &fake(guest_addr::PackageManager_LoadNow, "LoadNow")
                     .pops(4)
                     .does([this](GuestContext& g, const FakeCall& k) {
                       st32(k.args[0] + PackageObject::kBlock, loaded_block_);
                       st32(k.args[0] + PackageObject::kRequest, 0);
                       g.g_eax = k.args[0];
                     });
    entry_dtor_ = &fake(guest_addr::Node339abc_dtor, "EntryDtor");
    // The formatted data-file name: "<token>#<number>" in a representation of its own.
    format_ = &fake(guest_addr::RefString_Format, "Format")
                   .does([this](GuestContext&, const FakeCall& k) {
                     std::string text = guest_string(k.args[2]) + "#" + std::to_string(k.args[3]);
                     uint32_t old = ld32(k.args[0]);
                     if (old != 0) {
                       int32_t refs = lds32(old - 8) - 1;
                       st32(old - 8, static_cast<uint32_t>(refs));
                       if (refs == 0) heap_.free(old - 8);
                     }
                     uint32_t block = heap_.alloc(8 + static_cast<uint32_t>(text.size()) + 1);
                     st32(block, 1);
                     st16(block + 4, static_cast<uint16_t>(text.size()));
                     st16(block + 6, static_cast<uint16_t>(text.size() + 1));
                     guest_write_string(block + 8, text);
                     st32(k.args[0], block + 8);
                   });
  }

  // Writes a version-7 index at kIndex whose names are scrambled with k; its file ends with it.
  std::vector<uint8_t> put_index(uint8_t k, uint16_t last_file,
                                 const std::vector<IndexRecord>& records, uint32_t version = 7) {
    const std::vector<uint8_t> bytes = package_index_bytes(k, last_file, records, version);
    put_bytes(bytes);
    return bytes;
  }
  void put_bytes(const std::vector<uint8_t>& bytes) {
    for (uint32_t i = 0; i < bytes.size(); ++i) st8(kIndex + i, bytes[i]);
    file_bytes_ = kIndexStart + static_cast<uint32_t>(bytes.size());
  }

  void build() { EXPECT_EQ(call_this(PackageDirectory_ctor, kDir, kDescriptor), 4); }
  // The directory's block as the heap hands it out: not cleared.
  void build_in_used_block() {
    guest_fill(kDir, 0xCD, PackageDirectory::kSize);
    build();
  }

  uint32_t count() const { return ld32(kDir + PackageDirectory::kRecordCount); }
  uint32_t record(uint32_t i) const {
    return ld32(kDir + PackageDirectory::kRecordData) + i * PackageFileRecord::kSize;
  }
  // The record of that name (0 when none).
  uint32_t named(const std::string& name) const {
    for (uint32_t i = 0; i < count(); ++i) {
      if (guest_string(ld32(record(i) + PackageFileRecord::kName)) == name) return record(i);
    }
    return 0;
  }
  std::vector<std::string> file_names() const {
    std::vector<std::string> out;
    uint32_t data = ld32(kDir + PackageDirectory::kFileNames + StringArray::kData);
    for (uint32_t i = 0; i < ld32(kDir + PackageDirectory::kFileNames + StringArray::kCount); ++i) {
      out.push_back(guest_string(ld32(data + 4 * i)));
    }
    return out;
  }

  std::string name_of(uint32_t r) const { return guest_string(ld32(r + PackageFileRecord::kName)); }

  // The records of kThreeRecords in key order, as the directory holds them, with these names.
  void expect_three_records(const std::vector<std::string>& names) const {
    // Sorted by key: "TEX/stone_01.tex", "a", "models\\hero.mdl" of the index.
    const uint32_t keys[3] = {0x03000002, 0x04000001, 0x05000010};
    const uint32_t sizes[3] = {200, 50, 300};
    const uint32_t first_location[3] = {0x2000, 0x10, 0x1000};
    ASSERT_EQ(count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t r = record(i);
      EXPECT_EQ(name_of(r), names[i]) << i;
      EXPECT_EQ(ld32(r + PackageFileRecord::kKey), keys[i]) << i;
      EXPECT_EQ(ld32(r + PackageFileRecord::kRootSize), sizes[i]) << i;
      EXPECT_EQ(ld32(r + PackageFileRecord::kLocations), first_location[i]) << i;
      EXPECT_NE(ld32(r + PackageFileRecord::kFlags) & PackageFileRecord::kAvailable, 0u) << i;
    }
  }

  uint32_t loaded_block_ = kIndex;
  uint32_t file_bytes_ = 0;
  uint32_t entry_ = 0;
  uint32_t entry_name_word_ = 0;
  std::string entry_name_;
  FakeGuestFunction* entry_ctor_ = nullptr;
  FakeGuestFunction* load_now_ = nullptr;
  FakeGuestFunction* entry_dtor_ = nullptr;
  FakeGuestFunction* format_ = nullptr;
  FakeGuestFunction* file_size_ = nullptr;
};

const std::vector<IndexRecord> kThreeRecords = {
    {"models\\hero.mdl", 300, 0x05000010, 0, 0x11, {{0x1000, 1}}},
    {"TEX/stone_01.tex", 200, 0x03000002, 0, 0x22, {{0x2000, 0}, {0x8000, 2}}},
    {"a", 50, 0x04000001, 0, 0, {{0x10, 2}, {0x20, 1}, {0x30, 0}, {0x40, 2}, {0x50, 1}}},
};

// The first index of a run is read whichever key its names were scrambled with, and that key is
// the run's from then on.
TEST_F(PackageDirectoryTest, ReadsTheIndexWhateverTheNameKey) {
  for (uint8_t k : {0x5A, 0xC3, 0x00, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(k));
    package_directory_forget_name_key();
    put_index(k, 2, kThreeRecords);
    build();
    EXPECT_EQ(package_directory_name_key(), k);
    ASSERT_EQ(count(), 3u);
    // Sorted by key: 0x03000002, 0x04000001, 0x05000010.
    EXPECT_EQ(guest_string(ld32(record(0) + PackageFileRecord::kName)), "TEX/stone_01.tex");
    EXPECT_EQ(guest_string(ld32(record(1) + PackageFileRecord::kName)), "a");
    EXPECT_EQ(guest_string(ld32(record(2) + PackageFileRecord::kName)), "models\\hero.mdl");
    EXPECT_EQ(ld32(record(0) + PackageFileRecord::kKey), 0x03000002u);
    EXPECT_EQ(ld32(record(1) + PackageFileRecord::kKey), 0x04000001u);
    EXPECT_EQ(ld32(record(2) + PackageFileRecord::kKey), 0x05000010u);
    // The names lie back to back in the names block, in index order.
    uint32_t names = ld32(kDir + PackageDirectory::kNames);
    EXPECT_EQ(ld32(record(2) + PackageFileRecord::kName), names);
    EXPECT_EQ(ld32(record(0) + PackageFileRecord::kName), names + 16);
    EXPECT_EQ(ld32(record(1) + PackageFileRecord::kName), names + 33);
    EXPECT_EQ(heap_.size(names), 35u);
    uint32_t r = record(0);
    EXPECT_EQ(ld32(r + PackageFileRecord::kRootSize), 200u);
    EXPECT_EQ(ld32(r + PackageFileRecord::kFlags), 0x80000022u);
    EXPECT_EQ(ld32(r + PackageFileRecord::kKind), 0u);
    EXPECT_EQ(ld32(r + PackageFileRecord::kObject), 0u);
    EXPECT_EQ(ld32(r + PackageFileRecord::kDescriptor), kDescriptor);
    // Two parts: locations 2 and 3 repeat location 0.
    const uint32_t want0[8] = {0x2000, 0, 0x8000, 2, 0x2000, 0, 0x2000, 0};
    for (uint32_t w = 0; w < 8; ++w) EXPECT_EQ(ld32(r + 8 + 4 * w), want0[w]) << w;
    // One part: all four locations are location 0; five parts: the first four.
    for (uint32_t l = 0; l < 4; ++l) {
      EXPECT_EQ(ld32(record(2) + 8 + 8 * l), 0x1000u);
      EXPECT_EQ(ld32(record(2) + 12 + 8 * l), 1u);
      EXPECT_EQ(ld32(record(1) + 8 + 8 * l), 0x10u * (l + 1));
    }
    EXPECT_EQ(ld32(kDir + PackageDirectory::kTotalSize), 550u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kLastFile), 2u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kRecordGrowBy), 16u);
    EXPECT_GE(lds32(kDir + PackageDirectory::kRecordCapacity), 3);
    // The descriptor's words are kept.
    EXPECT_EQ(ld32(kDir + 0), kIndexName);
    EXPECT_EQ(ld32(kDir + 4), 0x1234u);
    EXPECT_EQ(ld32(kDir + 8), 0x800u);
    // f = 2: three data-file names from the first token of the upper-case index name.
    EXPECT_EQ(file_names(),
              (std::vector<std::string>{"DATA\\PKG#0", "DATA\\PKG#1", "DATA\\PKG#2"}));
    EXPECT_EQ(format_->calls().back().args[1], guest_data::PackageDirectory_FileNameFormat);
  }
}

TEST_F(PackageDirectoryTest, LoadsTheIndexOnceThroughATemporaryEntry) {
  put_index(0x77, 0, kThreeRecords);
  build();
  ASSERT_EQ(entry_ctor_->count(), 1u);
  EXPECT_EQ(entry_name_, "data\\pkg.idx");
  EXPECT_NE(entry_name_word_, kIndexName);  // a copy of the name
  EXPECT_EQ(entry_ctor_->call(0).args[1], 0x1234u);
  EXPECT_EQ(entry_ctor_->call(0).args[2], 0x800u);
  // The file is measured while the request is there (it goes with the loaded index).
  ASSERT_EQ(file_size_->count(), 1u);
  EXPECT_EQ(file_size_->call(0).ecx, kRequest);
  ASSERT_EQ(load_now_->count(), 1u);
  EXPECT_EQ(load_now_->call(0).ecx, kManager);
  EXPECT_EQ(load_now_->call(0).args[0], entry_);
  ASSERT_EQ(entry_dtor_->count(), 1u);
  EXPECT_EQ(entry_dtor_->call(0).ecx, entry_);
  EXPECT_EQ(c.g_eax, kDir);
  EXPECT_EQ(file_names(), (std::vector<std::string>{"DATA\\PKG#0"}));
  // Only the directory's own blocks stay: records, names, file-name array and its one name.
  EXPECT_EQ(heap_.live_count(), 4);
}

struct KeyCase {
  const char* what;
  std::vector<IndexRecord> records;
  // name -> {key, findable}
  std::map<std::string, std::pair<uint32_t, bool>> want;
};

TEST_F(PackageDirectoryTest, KeysAndVisibilityByClassAndKind) {
  const KeyCase cases[] = {
      {"other classes keep everything",
       {{"x", 1, 0x02000001, 7, 0, {{0, 0}}}, {"y", 1, 0x22000001, 2, 0, {{0, 0}}}},
       {{"x", {0x02000001, true}}, {"y", {0x22000001, true}}}},
      {"a second class-1 record of one key gets a synthetic key",
       {{"p", 1, 0x01000005, 0, 0, {{0, 0}}}, {"q", 1, 0x01000005, 0, 0, {{0, 0}}}},
       {{"p", {0x01000005, true}}, {"q", {0x81000001, true}}}},
      {"class 1: kind 240 shown, kind 7 hidden under a synthetic key",
       {{"k0", 1, 0x01000001, 240, 0, {{0, 0}}},
        {"k1", 1, 0x01000002, 7, 0, {{0, 0}}},
        {"k2", 1, 0x01000003, 0, 0, {{0, 0}}}},
       {{"k0", {0x01000001, true}}, {"k1", {0x81000001, false}}, {"k2", {0x01000003, true}}}},
      {"class 0x21: kinds 0, 4 and -1 shown, kind 2 hidden with its key",
       {{"b0", 1, 0x21000001, 4, 0, {{0, 0}}},
        {"b1", 1, 0x21000002, 0xFFFFFFFF, 0, {{0, 0}}},
        {"b2", 1, 0x21000003, 2, 0, {{0, 0}}},
        {"b3", 1, 0x21000004, 0, 0, {{0, 0}}}},
       {{"b0", {0x21000001, true}},
        {"b1", {0x21000002, true}},
        {"b2", {0x21000003, false}},
        {"b3", {0x21000004, true}}}},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.what);
    put_index(0x3C, 0, k.records);
    build();
    ASSERT_EQ(count(), k.records.size());
    for (const auto& [name, want] : k.want) {
      uint32_t r = named(name);
      ASSERT_NE(r, 0u) << name;
      EXPECT_EQ(ld32(r + PackageFileRecord::kKey), want.first) << name;
      EXPECT_EQ((ld32(r + PackageFileRecord::kFlags) & 0x80000000u) != 0, want.second) << name;
    }
    for (uint32_t i = 1; i < count(); ++i) {
      EXPECT_LE(ld32(record(i - 1) + PackageFileRecord::kKey),
                ld32(record(i) + PackageFileRecord::kKey));
    }
  }
}

// An index that could not be read leaves the directory empty, without data files (+52 + 1 of
// them is 0), with a line that names the index; one of no records (a count of 0, or one with its
// top bit set, which the title takes as none) still names its data files, with a line that says
// why the directory stays empty.
TEST_F(PackageDirectoryTest, AnUnreadableOrEmptyIndexLeavesTheDirectoryEmpty) {
  struct Case {
    const char* what;
    bool read;         // the index is loaded
    uint32_t name;     // the descriptor's name word
    uint32_t records;  // the record count of a loaded index
    const char* line;  // the line that says so
    uint32_t last_file;
  } cases[] = {
      {"not read", false, kIndexName, 0, "the package index data\\pkg.idx could not be read",
       0xFFFFFFFFu},
      {"not read, of no name", false, 0, 0, "the package index (no name) could not be read",
       0xFFFFFFFFu},
      {"no records", true, kIndexName, 0,
       "data\\pkg.idx: the index's record count 0x00000000 gives no records; the directory stays "
       "empty\n",
       3},
      {"a count of -1", true, kIndexName, 0xFFFFFFFFu,
       "data\\pkg.idx: the index's record count 0xFFFFFFFF gives no records; the directory stays "
       "empty\n",
       3},
      {"a count of its top bit alone", true, kIndexName, 0x80000000u,
       "data\\pkg.idx: the index's record count 0x80000000 gives no records; the directory stays "
       "empty\n",
       3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    loaded_block_ = k.read ? kIndex : 0;
    st32(kDescriptor + PackageDescriptor::kName, k.name);
    put_index(0x11, 3, kThreeRecords);
    if (k.read) st32(kIndex + 8, k.records);
    const size_t formats = format_->count();
    const size_t dtors = entry_dtor_->count();
    testing::internal::CaptureStderr();
    build_in_used_block();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.line), std::string::npos) << err;
    if (k.read) {
      EXPECT_EQ(err.find("could not be read"), std::string::npos) << err;
    }
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kRecordCapacity), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kRecordData), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kTotalSize), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kLastFile), k.last_file);
    // A readable index still names its four data files.
    EXPECT_EQ(file_names().size(), k.read ? 4u : 0u);
    EXPECT_EQ(format_->count() - formats, k.read ? 4u : 0u);
    EXPECT_EQ(entry_dtor_->count(), dtors + 1);
  }
}

// An index of one record that is the last thing in its file: the record's name table and name lie
// in its own kind and flags words, so that the file ends with the record's locations. With part
// count 0 the location 0 the directory takes from after the record lies past the file.
std::vector<uint8_t> last_record_index(uint32_t parts) {
  constexpr uint32_t kRecord = PackageIndex::kRecords;
  std::vector<uint8_t> bytes(
      kRecord + PackageIndexRecord::kHeaderSize + parts * PackageDirLocation::kSize, 0);
  auto put32 = [&bytes](uint32_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<uint8_t>(v >> (8 * b));
  };
  put32(PackageIndex::kVersion, 7);
  put32(PackageIndex::kRecordCount, 1);
  const uint32_t table = kRecord + PackageIndexRecord::kKind;  // the table's one entry
  const uint32_t name = kRecord + PackageIndexRecord::kFlags;
  put32(PackageIndex::kNameTable, table - PackageIndex::kNameTable);
  put32(kRecord + PackageIndexRecord::kSize, 5);
  put32(kRecord + PackageIndexRecord::kKey, 0x02000001);
  put32(table, name - table);
  const uint8_t k = 0x11;  // "AB" scrambled
  bytes[name] = static_cast<uint8_t>('A' - k);
  bytes[name + 1] = static_cast<uint8_t>('B' - (k - 1));
  bytes[name + 2] = static_cast<uint8_t>(0 - (k - 2));
  put32(kRecord + PackageIndexRecord::kPartCount, parts);
  for (uint32_t l = 0; l < parts; ++l) {
    const uint32_t at = kRecord + PackageIndexRecord::kHeaderSize + l * PackageDirLocation::kSize;
    put32(at + PackageDirLocation::kOffset, 0x40 * (l + 1));
    put32(at + PackageDirLocation::kFile, l);
  }
  return bytes;
}
std::vector<uint8_t> no_location_index() { return last_record_index(0); }

// kThreeRecords' index with its name table moved behind the names, so that the table's last entry
// is the file's last word.
std::vector<uint8_t> table_last_index(uint8_t k) {
  std::vector<uint8_t> bytes = package_index_bytes(k, 2, kThreeRecords);
  auto get32 = [&bytes](uint32_t at) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes[at + b]) << (8 * b);
    return v;
  };
  auto put32 = [&bytes](uint32_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<uint8_t>(v >> (8 * b));
  };
  const auto n = static_cast<uint32_t>(kThreeRecords.size());
  const auto size = static_cast<uint32_t>(bytes.size());
  const uint32_t table = PackageIndex::kNameTable + get32(PackageIndex::kNameTable);
  std::vector<uint32_t> names(n);
  for (uint32_t i = 0; i < n; ++i) names[i] = table + 4 * i + get32(table + 4 * i) - 4 * n;
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + table);
  out.insert(out.end(), bytes.begin() + table + 4 * n, bytes.end());
  out.resize(size);
  const uint32_t moved = size - 4 * n;
  bytes = out;
  put32(PackageIndex::kNameTable, moved - PackageIndex::kNameTable);
  for (uint32_t i = 0; i < n; ++i) put32(moved + 4 * i, names[i] - (moved + 4 * i));
  return bytes;
}

// An index whose header points past the end of what was read (a file cut short, offsets that run
// past its end) is taken as one that could not be read: the directory stays empty, without data
// files, no name or record is taken from beyond the file, and a line names the index and the
// bytes that were read. What the block holds past the file's end (the rest of its last sector)
// is not the index's.
TEST_F(PackageDirectoryTest, AnIndexThatRunsPastItsBlockLeavesTheDirectoryEmpty) {
  const std::vector<uint8_t> index = package_index_bytes(0x11, 3, kThreeRecords);
  const auto size = static_cast<uint32_t>(index.size());
  uint32_t table = PackageIndex::kNameTable;  // where the name table starts
  for (int b = 0; b < 4; ++b) {
    table += static_cast<uint32_t>(index[PackageIndex::kNameTable + b]) << (8 * b);
  }
  // Index order: "models\\hero.mdl" (one location), "TEX/stone_01.tex" (two), "a" (five).
  const uint32_t last_record =
      PackageIndex::kRecords + 2 * PackageIndexRecord::kHeaderSize + 3 * PackageDirLocation::kSize;
  struct Case {
    const char* what;
    uint32_t block_bytes;  // the block's payload
    uint32_t file_bytes;   // what the file holds from the read's start on
    std::vector<std::pair<uint32_t, uint32_t>> words;  // {offset, word} written over the index
    std::vector<uint8_t> bytes;                        // the index, when not kThreeRecords'
    bool header = false;                               // the header itself is cut
    const char* records = nullptr;  // the record count the line gives, where it is checked
  } cases[] = {
      {"the block ends within the names", (size - 10) & ~15u, size, {}, {}},  // whole 16 bytes
      {"the block ends within the records", 48, size, {}, {}},
      {"the block ends within the header", 16, size, {}, {}, true},
      {"the file ends within its last sector", kIndexBytes, size - 10, {}, {}},
      {"the file ends within the version word",
       kIndexBytes,
       2,
       {{PackageIndex::kVersion, 0x07070007}},
       {},
       true},  // 7, 0 read; the heap's 7, 7 after them
      // The names all point at record 0, and so does the table's last entry, which the heap's
      // word after the file gives.
      {"the file ends within the name table",
       kIndexBytes,
       table + 8,
       {{table, PackageIndex::kRecords - table},
        {table + 4, PackageIndex::kRecords - (table + 4)},
        {table + 8, PackageIndex::kRecords - (table + 8)}},
       {}},
      {"a name starts at the file's end", kIndexBytes, size, {{table + 4, size - (table + 4)}}, {}},
      {"more records than the file holds",
       kIndexBytes,
       size,
       {{PackageIndex::kRecordCount, 3000}},
       {}},
      {"a record's locations run past the end",
       kIndexBytes,
       size,
       {{PackageIndex::kRecords + PackageIndexRecord::kPartCount, 0x10000000}},
       {}},
      {"the last record's locations run past the end",
       kIndexBytes,
       size,
       {{last_record + PackageIndexRecord::kPartCount, 12}},
       {}},
      {"the last record gives no location and ends with the file",
       kIndexBytes,
       0,
       {},
       no_location_index()},
      {"the name table lies past the end",
       kIndexBytes,
       size,
       {{PackageIndex::kNameTable, kIndexBytes}},
       {}},
      {"the name table lies before the index",
       kIndexBytes,
       size,
       {{PackageIndex::kNameTable, 0xFFFFFF00}},
       {}},
      {"a name lies past the end", kIndexBytes, size, {{table + 4, kIndexBytes}}, {}},
      // A count with its top bit set is taken as no records; the line gives the word as it reads.
      {"a count with its top bit set",
       kIndexBytes,
       size,
       {{PackageIndex::kRecordCount, 0xD2120CA6}, {PackageIndex::kNameTable, kIndexBytes}},
       {},
       false,
       "3524398246"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Past the file, the block holds what the heap left there.
    guest_fill(kIndex, 0x07, kIndexBytes);
    const std::vector<uint8_t>& bytes = k.bytes.empty() ? index : k.bytes;
    put_bytes(bytes);
    for (auto [offset, word] : k.words) st32(kIndex + offset, word);
    const uint32_t file = k.file_bytes != 0 ? k.file_bytes : static_cast<uint32_t>(bytes.size());
    file_bytes_ = kIndexStart + file;
    st32(kIndex - HeapBlockHeader::kSize + HeapBlockHeader::kSizeWord, k.block_bytes);
    const size_t dtors = entry_dtor_->count();
    testing::internal::CaptureStderr();
    build_in_used_block();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kLastFile), 0xFFFFFFFFu);
    EXPECT_TRUE(file_names().empty());
    EXPECT_EQ(entry_dtor_->count(), dtors + 1);
    EXPECT_NE(err.find("data\\pkg.idx: the index's"), std::string::npos) << err;
    const std::string within =
        "within its " + std::to_string(std::min(k.block_bytes, file)) + " bytes";
    EXPECT_NE(err.find(within), std::string::npos) << err;
    const std::string what =
        k.header ? "the index's header does not lie " : " records and their names do not lie ";
    EXPECT_NE(err.find(what + within), std::string::npos) << err;
    if (k.records != nullptr) {
      EXPECT_NE(err.find(std::string("the index's ") + k.records + " records"), std::string::npos)
          << err;
    }
  }
}

// An index may end exactly with its last record's locations or with its name table: every byte
// the directory takes lies within the file.
TEST_F(PackageDirectoryTest, AnIndexMayEndWithItsLastRecordOrItsNameTable) {
  // The run's key, from an index that only it reads.
  put_index(0x11, 2, kThreeRecords);
  build();
  ASSERT_EQ(package_directory_name_key(), 0x11);

  put_bytes(last_record_index(1));
  build();
  ASSERT_EQ(count(), 1u);
  EXPECT_EQ(name_of(record(0)), "AB");
  EXPECT_EQ(ld32(record(0) + PackageFileRecord::kKey), 0x02000001u);
  for (uint32_t l = 0; l < 4; ++l) {
    EXPECT_EQ(ld32(record(0) + PackageFileRecord::kLocations + 8 * l), 0x40u) << l;
    EXPECT_EQ(ld32(record(0) + PackageFileRecord::kLocations + 8 * l + 4), 0u) << l;
  }

  put_bytes(table_last_index(0x11));
  build();
  expect_three_records({"TEX/stone_01.tex", "a", "models\\hero.mdl"});
}

// A record that gives no location takes location 0 from the 8 bytes after its five words, as the
// title does, when they lie within the file: here the next record's size and key.
TEST_F(PackageDirectoryTest, ARecordOfNoLocationTakesTheBytesAfterIt) {
  put_index(0x2B, 0,
            {{"none", 7, 0x02000001, 0, 0, {}}, {"next", 0x1111, 0x02000002, 0, 0, {{0x40, 0}}}});
  build();
  ASSERT_EQ(count(), 2u);
  const uint32_t r = named("none");
  ASSERT_NE(r, 0u);
  for (uint32_t l = 0; l < 4; ++l) {
    EXPECT_EQ(ld32(r + PackageFileRecord::kLocations + 8 * l), 0x1111u) << l;
    EXPECT_EQ(ld32(r + PackageFileRecord::kLocations + 8 * l + 4), 0x02000002u) << l;
  }
}

// An index of another version than 7, and a sound-bank key (class 0x21) given to two records, are
// the title's assertion traps; the stop names the index file.
TEST_F(PackageDirectoryTest, AForeignIndexOrARepeatedSoundBankKeyStops) {
  loaded_block_ = kIndex;
  for (uint32_t version : {6u, 8u, 0u}) {
    put_index(0x11, 3, kThreeRecords, version);
    EXPECT_DEATH(build(),
                 "the package index is not of version 7 \\(guest .*, file data\\\\pkg\\.idx\\)")
        << version;
  }
  put_index(0x3C, 0,
            {{"s0", 1, 0x21000009, 0, 0, {{0, 0}}}, {"s1", 1, 0x21000009, 0, 0, {{0, 0}}}});
  EXPECT_DEATH(build(), "a sound bank key given twice");
}

TEST_F(PackageDirectoryTest, WithoutANamesBlockTheRecordsStayUnnamedAndUnsorted) {
  put_index(0x42, 0, kThreeRecords);
  alloc_->does([this](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 35 ? 0 : heap_.alloc(k.args[0]);  // the names block: 16 + 17 + 2
  });
  build();
  ASSERT_EQ(count(), 3u);
  EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kKey), 0xFFFFFFFEu);
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kFlags), 0u);  // offered to no finder
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kName), guest_data::TextEmpty);
  }
  EXPECT_EQ(ld32(kDir + PackageDirectory::kTotalSize), 0u);
}

// While no index has decided the run's key, one that no key reads keeps its records, by key and
// with their locations, but names none of them, and decides nothing.
TEST_F(PackageDirectoryTest, NamesThatNoKeyReadsLeaveTheRecordsUnnamed) {
  // Record 0's name is stored as {0x41, 0x00...}: it reads as text ("B") only under key 1, while
  // record 1's name, the same bytes, reads "B" only under key 2 (i = 1 shifts it by one).
  put_index(0, 0,
            {{"a", 5, 0x02000002, 0, 0, {{0x50, 1}}}, {"b", 6, 0x02000001, 0, 0, {{0x60, 0}}}});
  uint32_t table = kIndex + 16 + ld32(kIndex + 16);
  uint32_t name = table + ld32(table);
  st32(table + 4, name - (table + 4));  // record 1's name is record 0's
  st8(name, 0x41);
  st8(name + 1, 0x00);
  st8(name + 2, 0x00);
  testing::internal::CaptureStderr();
  build();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("0 name keys read all 2 names"), std::string::npos) << err;
  EXPECT_EQ(package_directory_name_key(), -1);
  ASSERT_EQ(count(), 2u);
  EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
  // Sorted by key, each with its own words.
  const uint32_t want[2][4] = {{0x02000001, 6, 0x60, 0}, {0x02000002, 5, 0x50, 1}};
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kName), guest_data::TextEmpty) << i;
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kKey), want[i][0]) << i;
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kRootSize), want[i][1]) << i;
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kLocations), want[i][2]) << i;
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kLocations + 4), want[i][3]) << i;
    EXPECT_EQ(ld32(record(i) + PackageFileRecord::kFlags), 0x80000000u) << i;
  }
  EXPECT_EQ(ld32(kDir + PackageDirectory::kTotalSize), 11u);
  // The stored names are left as they were.
  EXPECT_EQ(ld8(name), 0x41u);
}

// An index that two keys read decides nothing and names nothing; once an index has decided the
// key, the same index is read under that key, not under the other that reads it too.
TEST_F(PackageDirectoryTest, AnIndexThatSeveralKeysReadIsReadUnderTheRunsKey) {
  // One name stored as {0x31, 0xF1, 0xD1, 0x80}: key 0x10 reads "A" and key 0x31 reads "b!";
  // every other key meets a control character or no 0 before the file's end.
  auto put_ambiguous = [this] {
    put_index(0, 0, {{"zzz", 9, 0x02000001, 0, 0, {{0x70, 0}}}});
    uint32_t table = kIndex + 16 + ld32(kIndex + 16);
    put_words(table + ld32(table), {0x80D1F131});
  };
  put_ambiguous();
  testing::internal::CaptureStderr();
  build();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("2 name keys read all 1 names"), std::string::npos) << err;
  EXPECT_EQ(package_directory_name_key(), -1);
  ASSERT_EQ(count(), 1u);
  EXPECT_EQ(ld32(record(0) + PackageFileRecord::kName), guest_data::TextEmpty);
  EXPECT_EQ(ld32(record(0) + PackageFileRecord::kKey), 0x02000001u);
  EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);

  // An index that key 0x31 alone reads decides it.
  put_index(0x31, 2, kThreeRecords);
  testing::internal::CaptureStderr();
  build();
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("data\\pkg.idx: the names read under key 0x31 alone"), std::string::npos)
      << err;
  EXPECT_EQ(package_directory_name_key(), 0x31);
  expect_three_records({"TEX/stone_01.tex", "a", "models\\hero.mdl"});

  put_ambiguous();
  build();
  ASSERT_EQ(count(), 1u);
  EXPECT_EQ(name_of(record(0)), "b!");
  EXPECT_EQ(heap_.size(ld32(kDir + PackageDirectory::kNames)), 3u);
  EXPECT_EQ(package_directory_name_key(), 0x31);
}

// Under the run's key every name stands alone: a name is taken as the title takes it, up to its
// first 0, and one whose 0 does not come before the end of the file leaves its record alone
// unnamed (with its key and locations). Names that share bytes each read from their own start.
// As the first index of a run, only an index whose every name reads as text decides the key; one
// that does not keeps its records unnamed.
TEST_F(PackageDirectoryTest, UnderTheRunsKeyEachNameStandsAlone) {
  constexpr uint8_t kKey = 0x5A;
  const std::vector<uint8_t> index = package_index_bytes(kKey, 2, kThreeRecords);
  struct Case {
    const char* what;
    std::function<void(uint32_t table)> change;  // of the index at kIndex
    bool decides;                                // as a run's first index
    std::vector<std::string> names;              // in key order, "" unnamed
    uint32_t names_bytes;
  } cases[] = {
      {"a name byte outside 0x20-0x7E",
       [](uint32_t t) {
         const uint32_t name = t + ld32(t);  // record 0's: "models\\hero.mdl"
         st8(name + 2, static_cast<uint8_t>(0x07 - static_cast<uint8_t>(kKey - 0 - 2)));
       },
       false,
       {"TEX/stone_01.tex", "a",
        std::string("mo\x07"
                    "els\\hero.mdl")},
       35},
      {"a name whose 0 does not come before the file's end",
       [](uint32_t t) {
         const uint32_t name = t + 8 + ld32(t + 8);  // record 2's: "a", the file's last bytes
         st8(name + 1, static_cast<uint8_t>('x' - static_cast<uint8_t>(kKey - 2 - 1)));
         // Past the file, the heap's bytes would read on as "yz" and its 0.
         const char tail[] = "yz";
         for (uint32_t j = 2; j <= 4; ++j) {
           st8(name + j, static_cast<uint8_t>(static_cast<uint8_t>(tail[j - 2]) -
                                              static_cast<uint8_t>(kKey - 2 - j)));
         }
       },
       false,
       {"TEX/stone_01.tex", "", "models\\hero.mdl"},
       33},
      {"two names that share bytes",
       [](uint32_t t) {
         // Record 1's name is record 0's from its second byte on: the shift (K - i - j) is the
         // same for i = 1 at j and for i = 0 at j + 1.
         st32(t + 4, t + ld32(t) + 1 - (t + 4));
       },
       true,
       {"odels\\hero.mdl", "a", "models\\hero.mdl"},
       33},
  };
  for (const Case& k : cases) {
    for (bool first : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (first ? ", the run's first index" : ", a later index"));
      package_directory_forget_name_key();
      if (!first) {
        put_index(kKey, 2, kThreeRecords);
        build();
        ASSERT_EQ(package_directory_name_key(), kKey);
      }
      put_bytes(index);
      k.change(kIndex + 16 + ld32(kIndex + 16));
      testing::internal::CaptureStderr();
      build();
      const std::string err = testing::internal::GetCapturedStderr();
      if (first && !k.decides) {
        EXPECT_EQ(package_directory_name_key(), -1);
        expect_three_records({"", "", ""});
        EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
        continue;
      }
      EXPECT_EQ(package_directory_name_key(), kKey);
      expect_three_records(k.names);
      EXPECT_EQ(heap_.size(ld32(kDir + PackageDirectory::kNames)), k.names_bytes);
      const bool unread = std::find(k.names.begin(), k.names.end(), "") != k.names.end();
      EXPECT_EQ(err.find("1 of the 3 names do not end within the index under the key 0x5A") !=
                    std::string::npos,
                unread)
          << err;
    }
  }
}

}  // namespace package_directory_test
