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
#include "title/engine/data_packages/package_index_testing.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

namespace package_directory_test {

constexpr uint32_t kDir = 0x500000;
constexpr uint32_t kDescriptor = 0x500100;
constexpr uint32_t kIndexName = 0x500200;
constexpr uint32_t kIndex = 0x600000;
constexpr uint32_t kIndexBytes = 0x10000;  // the payload of the index's heap block
constexpr uint32_t kManager = 0x700000;

using IndexRecord = PackageIndexEntry;

// Writes a version-7 index at kIndex whose names are scrambled with k.
void put_index(uint8_t k, uint16_t last_file, const std::vector<IndexRecord>& records,
               uint32_t version = 7) {
  const std::vector<uint8_t> bytes = package_index_bytes(k, last_file, records, version);
  for (uint32_t i = 0; i < bytes.size(); ++i) st8(kIndex + i, bytes[i]);
}

class PackageDirectoryTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::PackageManager, kManager);
    guest_write_string(guest_data::HeapMapDotFormat, ".");
    guest_write_string(kIndexName, "data\\pkg.idx");
    st32(kIndex - HeapBlockHeader::kSize + HeapBlockHeader::kSizeWord, kIndexBytes);
    put_words(kDescriptor, {kIndexName, 0x1234, 0x800});
    entry_ctor_ = &fake(guest_addr::Node339abc_ctorNameRef, "EntryCtor")
                       .pops(12)
                       .does([this](GuestContext& g, const FakeCall& k) {
                         entry_ = k.ecx;
                         entry_name_ = guest_string(ld32(k.args[0]));
                         entry_name_word_ = ld32(k.args[0]);
                         st32(k.ecx + PackageObject::kBlock, 0);
                         g.g_eax = k.ecx;
                       });
    load_now_ = &fake(guest_addr::PackageManager_LoadNow, "LoadNow")
                     .pops(4)
                     .does([this](GuestContext& g, const FakeCall& k) {
                       st32(k.args[0] + PackageObject::kBlock, loaded_block_);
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

  void build() { EXPECT_EQ(call_this(PackageDirectory_ctor, kDir, kDescriptor), 4); }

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

  uint32_t loaded_block_ = kIndex;
  uint32_t entry_ = 0;
  uint32_t entry_name_word_ = 0;
  std::string entry_name_;
  FakeGuestFunction* entry_ctor_ = nullptr;
  FakeGuestFunction* load_now_ = nullptr;
  FakeGuestFunction* entry_dtor_ = nullptr;
  FakeGuestFunction* format_ = nullptr;
};

const std::vector<IndexRecord> kThreeRecords = {
    {"models\\hero.mdl", 300, 0x05000010, 0, 0x11, {{0x1000, 1}}},
    {"TEX/stone_01.tex", 200, 0x03000002, 0, 0x22, {{0x2000, 0}, {0x8000, 2}}},
    {"a", 50, 0x04000001, 0, 0, {{0x10, 2}, {0x20, 1}, {0x30, 0}, {0x40, 2}, {0x50, 1}}},
};

// The directory reads the same index whichever key its names were scrambled with.
TEST_F(PackageDirectoryTest, ReadsTheIndexWhateverTheNameKey) {
  for (uint8_t k : {0x5A, 0xC3, 0x00, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(k));
    put_index(k, 2, kThreeRecords);
    build();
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

TEST_F(PackageDirectoryTest, AnUnreadableOrEmptyIndexLeavesTheDirectoryEmpty) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    loaded_block_ = run == 0 ? 0 : kIndex;
    put_index(0x11, 3, kThreeRecords);
    if (run == 1) st32(kIndex + 8, 0);  // no records at all
    int formats = static_cast<int>(format_->count());
    testing::internal::CaptureStderr();
    build();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("the package index data\\pkg.idx could not be read") != std::string::npos,
              run == 0)
        << err;
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kRecordCapacity), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kRecordData), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kTotalSize), 0u);
    // A readable index still names its four data files.
    EXPECT_EQ(file_names().size(), run == 1 ? 4u : 0u);
    EXPECT_EQ(static_cast<int>(format_->count()) - formats, run == 1 ? 4 : 0);
    EXPECT_EQ(entry_dtor_->count(), static_cast<size_t>(run + 1));
  }
}

// An index whose header points past the end of what was read (a file cut short, offsets that run
// past its end) is taken as one that could not be read: the directory stays empty, no name or
// record is taken from beyond the block, and a line names the index.
TEST_F(PackageDirectoryTest, AnIndexThatRunsPastItsBlockLeavesTheDirectoryEmpty) {
  const std::vector<uint8_t> bytes = package_index_bytes(0x11, 3, kThreeRecords);
  uint32_t table = PackageIndex::kNameTable;  // where the name table starts
  for (int b = 0; b < 4; ++b) {
    table += static_cast<uint32_t>(bytes[PackageIndex::kNameTable + b]) << (8 * b);
  }
  struct Case {
    const char* what;
    uint32_t block_bytes;               // the block's payload
    std::vector<std::pair<uint32_t, uint32_t>> words;  // {offset, word} written over the index
  } cases[] = {
      {"the block ends within the names", static_cast<uint32_t>(bytes.size()) - 10, {}},
      {"the block ends within the records", 48, {}},
      {"the block ends within the header", 16, {}},
      {"more records than the block holds", kIndexBytes, {{PackageIndex::kRecordCount, 3000}}},
      {"a record's locations run past the end", kIndexBytes,
       {{PackageIndex::kRecords + PackageIndexRecord::kPartCount, 0x10000000}}},
      {"the name table lies past the end", kIndexBytes, {{PackageIndex::kNameTable, kIndexBytes}}},
      {"the name table lies before the index", kIndexBytes,
       {{PackageIndex::kNameTable, 0xFFFFFF00}}},
      {"a name lies past the end", kIndexBytes, {{table + 4, kIndexBytes}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    guest_fill(kIndex, 0, kIndexBytes);
    put_index(0x11, 3, kThreeRecords);
    for (auto [offset, word] : k.words) st32(kIndex + offset, word);
    st32(kIndex - HeapBlockHeader::kSize + HeapBlockHeader::kSizeWord, k.block_bytes);
    const size_t dtors = entry_dtor_->count();
    testing::internal::CaptureStderr();
    build();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
    EXPECT_TRUE(file_names().empty());
    EXPECT_EQ(entry_dtor_->count(), dtors + 1);
    EXPECT_NE(err.find("data\\pkg.idx: the index's"), std::string::npos) << err;
  }
}

// An index of another version than 7, and a sound-bank key (class 0x21) given to two records, are
// the title's assertion traps.
TEST_F(PackageDirectoryTest, AForeignIndexOrARepeatedSoundBankKeyStops) {
  loaded_block_ = kIndex;
  for (uint32_t version : {6u, 8u, 0u}) {
    put_index(0x11, 3, kThreeRecords, version);
    EXPECT_DEATH(build(), "the package index is not of version 7") << version;
  }
  put_index(0x3C, 0, {{"s0", 1, 0x21000009, 0, 0, {{0, 0}}}, {"s1", 1, 0x21000009, 0, 0, {{0, 0}}}});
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

TEST_F(PackageDirectoryTest, NamesThatNoKeyReadsLeaveTheRecordsUnnamed) {
  // Record 0's name is stored as {0x41, 0x00...}: it reads as text ("B") only under key 1, while
  // record 1's name, the same bytes, reads "B" only under key 2 (i = 1 shifts it by one).
  put_index(0, 0, {{"a", 5, 0x02000001, 0, 0, {{0, 0}}}, {"b", 6, 0x02000002, 0, 0, {{0, 0}}}});
  uint32_t table = kIndex + 16 + ld32(kIndex + 16);
  uint32_t name = table + ld32(table);
  st32(table + 4, name - (table + 4));  // record 1's name is record 0's
  st8(name, 0x41);
  st8(name + 1, 0x00);
  st8(name + 2, 0x00);
  build();
  ASSERT_EQ(count(), 2u);
  EXPECT_EQ(ld32(kDir + PackageDirectory::kNames), 0u);
  EXPECT_EQ(ld32(record(0) + PackageFileRecord::kKey), 0xFFFFFFFEu);
  EXPECT_EQ(ld32(record(1) + PackageFileRecord::kName), guest_data::TextEmpty);
  // The stored names are left as they were.
  EXPECT_EQ(ld8(name), 0x41u);
}

TEST_F(PackageDirectoryTest, OfSeveralKeysThatReadTheNamesTheLowestIsTaken) {
  // One name stored as {0x31, 0xF1, 0xD1, 0x80}: key 0x10 reads "A" and key 0x31 reads "b!";
  // every other key meets a control character or an empty name.
  put_index(0, 0, {{"zzz", 9, 0x02000001, 0, 0, {{0, 0}}}});
  uint32_t table = kIndex + 16 + ld32(kIndex + 16);
  uint32_t name = table + ld32(table);
  put_words(name, {0x80D1F131});
  build();
  ASSERT_EQ(count(), 1u);
  EXPECT_EQ(guest_string(ld32(record(0) + PackageFileRecord::kName)), "A");
  EXPECT_EQ(heap_.size(ld32(kDir + PackageDirectory::kNames)), 2u);
}

}  // namespace package_directory_test
