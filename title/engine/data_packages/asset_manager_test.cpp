/*
 * Checks how the asset manager resolves packed ids to packages, sections, cells and portal
 * records, and how its slot array grows. The manager is raw memory at kMgr, not a constructed
 * object, and SetUp() gives it just the zero slot. load() adds a package to the slots and the
 * package list, while the maps behind the fakes decide which section a package has and which
 * record an id finds. Slot numbers follow load order, so load(0) and then load(1) yield slots 1
 * and 2.
 */
#include <map>
#include <utility>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"

namespace asset_manager_test {

constexpr uint32_t kMgr = 0x3100000;
constexpr uint32_t kPackages = 0x3200000;  // Packages 0x1000 apart
constexpr uint32_t kCells = 0x3300000;     // their CellState arrays, 0x1000 apart
constexpr uint32_t kSections = 0x3400000;  // sections 0x1000 apart
constexpr uint32_t kPackageList = 0x3500000;
constexpr uint32_t kRoot = 0x3600000;
constexpr uint32_t kOut = 0x3700000;

uint32_t package(uint32_t i) { return kPackages + 0x1000 * i; }
uint32_t section(uint32_t i) { return kSections + 0x1000 * i; }
// Takes a package index, not a slot number: after load(0) and load(1), cell(1, 4) is what the code
// 0x0204 names.
uint32_t cell(uint32_t p, uint32_t z) { return kCells + 0x1000 * p + CellState::kSize * z; }

class AssetManagerTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(kMgr + AssetManager::kSlots + WordList::kStep, 64);
    // Slot 0: all zero, as the constructor makes it.
    c.call_this(kTestReturn, PackageSlotArray_Extend, kMgr + AssetManager::kSlots, 1u);
    // The extension is not relied on to clear what it adds, so slot 0 is zeroed by hand.
    guest_fill(ld32(kMgr + AssetManager::kSlots + WordList::kData), 0, PackageSlot::kSize);
    for (uint32_t i = 0; i < 4; ++i) {
      st32(package(i) + Package::kCellSet + CellSet::kStateData, kCells + 0x1000 * i);
    }
    sections_ = &fake(guest_addr::ResourceObj_GetObject132, "GetSection")
                     .does([this](GuestContext& g, const FakeCall& k) {
                       auto it = section_of_.find(k.ecx);
                       g.g_eax = it == section_of_.end() ? 0 : it->second;
                     });
    find_ = &fake(guest_addr::Section_FindAssetRecord, "FindRecord")
                 .pops(4)
                 .does([this](GuestContext& g, const FakeCall& k) {
                   auto it = records_.find({k.ecx, k.args[0]});
                   g.g_eax = it == records_.end() ? 0 : it->second;
                 });
    portal_ = &fake(guest_addr::Section_GetRecord68, "GetPortal").pops(4);
  }
  // Package i loaded in a new slot (and on the package list).
  uint32_t load(uint32_t i, bool with_section = true) {
    GuestLocal v(c, PackageSlot::kSize, 4);
    uint32_t n = ld32(kMgr + AssetManager::kSlots + WordList::kCount);
    put_words(v.addr(), {0, 0, n, package(i)});
    c.call_this(kTestReturn, PackageSlotArray_AppendCopies, kMgr + AssetManager::kSlots, v.addr(),
                1u);
    uint32_t count = ld32(kMgr + AssetManager::kPackages + WordList::kCount);
    // The package list sits at a fixed address with its capacity left unset, which is enough for
    // routines that only read it.
    st32(kPackageList + 4 * count, package(i));
    st32(kMgr + AssetManager::kPackages + WordList::kCount, count + 1);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kPackageList);
    if (with_section) section_of_[package(i)] = section(i);
    return n;
  }
  uint32_t find(uint32_t id) {
    EXPECT_EQ(call_this(AssetManager_Find, kMgr, id), 4);
    return c.g_eax;
  }
  uint32_t slot_word(uint32_t s, uint32_t field) {
    return ld32(ld32(kMgr + AssetManager::kSlots + WordList::kData) + PackageSlot::kSize * s +
                field);
  }
  std::map<uint32_t, uint32_t> section_of_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> records_;
  FakeGuestFunction *sections_, *find_, *portal_;
};

TEST_F(AssetManagerTest, AppendGrowsByStepsAndCopiesTheValue) {
  uint32_t array = 0x3800000;
  put_words(array, {0, 3, 0, 0});
  realloc_->clear();
  GuestLocal v(c, 16, 4);
  put_words(v.addr(), {1, 2, 3, 4});
  EXPECT_EQ(call_this(PackageSlotArray_AppendCopies, array, v.addr(), 7u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(array + WordList::kCapacity), 9u);  // 3, 6, 9
  EXPECT_EQ(ld32(array + WordList::kCount), 7u);
  EXPECT_EQ(heap_.size(ld32(array + WordList::kData)), 9u * 16);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ld32(ld32(array + WordList::kData) + 16 * i + 12), 4u);
  EXPECT_EQ(call_this(PackageSlotArray_Extend, array, 2u), 4);
  // Extend returns the address of the first new element, not its index: 7 * 16 = 112 bytes into
  // the data.
  EXPECT_EQ(c.g_eax, ld32(array + WordList::kData) + 7 * 16);
  EXPECT_EQ(ld32(array + WordList::kCapacity), 9u);  // room enough: no resize
  // One realloc covers both calls: the capacity is stepped up to 9 before storage is requested,
  // and 7 + 2 then fits exactly.
  EXPECT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(ld32(array + WordList::kCount), 9u);
}

// Bits 16 to 23 of the id choose where to look: 0 searches the packages in order, a slot number
// asks that slot alone, and 0x80 and up ask the first package alone.
TEST_F(AssetManagerTest, FindSearchesEveryPackageOrTheSlotGiven) {
  EXPECT_EQ(find(0x10000005), 0u);  // nothing loaded
  load(0);
  load(1);
  records_[{section(1), 0x10000005}] = 0x3900000;
  records_[{section(0), 0x10000006}] = 0x3900100;
  records_[{section(1), 0x10000006}] = 0x3900200;
  EXPECT_EQ(find(0x10000005), 0x3900000u);
  EXPECT_EQ(find(0x10000006), 0x3900100u);  // the first package in load order
  EXPECT_EQ(find(0x10000007), 0u);
  EXPECT_EQ(find(0x10020006), 0x3900200u);  // slot 2, asked with the slot byte cleared
  EXPECT_EQ(find_->calls().back().args[0], 0x10000006u);
  EXPECT_EQ(find(0x10800006), 0x3900100u);  // 0x80..0xFF: the first package
  // The second package has this record, but the search does not go on to it.
  EXPECT_EQ(find(0x10FF0005), 0u);
  EXPECT_EQ(find(0x10050006), 0u);  // no such slot
  // A package without a section is skipped; a removed package answers nothing.
  section_of_.erase(package(0));
  EXPECT_EQ(find(0x10000006), 0x3900200u);
  st32(ld32(kMgr + AssetManager::kSlots + WordList::kData) + 2 * 16 + PackageSlot::kPackage, 0);
  EXPECT_EQ(find(0x10020006), 0u);
  EXPECT_EQ(ld32(kMgr + AssetManager::kSlots + WordList::kCount), 3u);
}

TEST_F(AssetManagerTest, RegisteringASectionAddsItsSlotOnce) {
  constexpr uint32_t kEntries = 0x3610000;
  st16(kRoot + PackageDataRoot::kSections + IdTable::kCount, 3);
  // The field holds an offset from its own address, not a pointer, so the table's address minus
  // the field's is stored.
  st32(kRoot + PackageDataRoot::kSections + IdTable::kEntries,
       kEntries - (kRoot + PackageDataRoot::kSections + IdTable::kEntries));
  for (uint32_t i = 0; i < 3; ++i) st32(kEntries + 16 * i + 12, section(i));
  st32(kRoot + PackageDataRoot::kFile, 0x3620000);
  // The old value makes sure both bytes get written: slot 1 must give 0x0100, with the slot number
  // in the high byte and 0 in the low one.
  st16(kOut, 0xAAAA);
  EXPECT_EQ(call_this(AssetManager_RegisterSectionSlot, kMgr, kOut, kRoot, section(2)), 12);
  EXPECT_EQ(ld16(kOut), 0x0100);
  EXPECT_EQ(slot_word(1, PackageSlot::kFile), 0x3620000u);
  // section(2) is entry 2 of the table, and that index forms the low part of the key.
  EXPECT_EQ(slot_word(1, PackageSlot::kKey), 0x85000002u);
  EXPECT_EQ(slot_word(1, PackageSlot::kNumber), 1u);
  // Registering reserves a slot number without loading anything, so the package word stays 0.
  EXPECT_EQ(slot_word(1, PackageSlot::kPackage), 0u);
  call_this(AssetManager_RegisterSectionSlot, kMgr, kOut, kRoot, section(0));
  EXPECT_EQ(ld16(kOut), 0x0200);
  // The same file and key already have slot 1, so it is reused and the count stays at 3.
  call_this(AssetManager_RegisterSectionSlot, kMgr, kOut, kRoot, section(2));
  EXPECT_EQ(ld16(kOut), 0x0100);
  EXPECT_EQ(ld32(kMgr + AssetManager::kSlots + WordList::kCount), 3u);
}

// A cell code has the slot in bits 8 to 15 and the cell in bits 0 to 7. Higher bits are ignored,
// so 0x12340204 means slot 2, cell 4. A flag counts as set when its byte is above 0 as a signed
// value: 0x7F is set, 0x80 is not.
TEST_F(AssetManagerTest, CellFlagsAreTheCellsSignedBytes) {
  load(0);
  load(1);
  st8(cell(1, 4) + CellState::kLevel, 1);
  st8(cell(1, 4) + CellState::kMark, 0x80);  // negative: not set
  st8(cell(1, 4) + CellState::kLoaded, 0x7F);
  struct Case {
    GuestFn fn;
    uint32_t code;
    uint8_t al;
  };
  for (const Case& k :
       {Case{AssetManager_CellFlag107, 0x0204, 1}, Case{AssetManager_CellFlag108, 0x0204, 0},
        Case{AssetManager_CellFlag106, 0x0204, 1}, Case{AssetManager_CellFlag107, 0x0104, 0},
        Case{AssetManager_CellFlag107, 0xFFFF, 0}, Case{AssetManager_CellFlag107, 0x12340204, 1},
        Case{AssetManager_CellFlag106, 0x0904, 0}}) {
    // The low byte 0xDD is neither 0 nor 1, so the answer has to be written by the routine itself.
    c.g_eax = 0xAABBCCDD;
    EXPECT_EQ(call_this(k.fn, kMgr, k.code), 4);
    EXPECT_EQ(c.al(), k.al) << std::hex << k.code;
  }
  st8(cell(0, 0xFF) + CellState::kLevel, 1);
  call_this(AssetManager_CellFlag107, kMgr, 0x80FFu);  // slot byte 0x80: the first package
  EXPECT_EQ(c.al(), 1);
}

// Three ways of packing a slot number appear here: 0x0105 has it in bits 8 to 15, 0x00010007 in
// the upper half and 0x301 in the low byte, so all three lead to slot 1.
TEST_F(AssetManagerTest, SectionHeaderAndPortalRecordsGoThroughTheSlot) {
  load(0);
  call_this(AssetManager_GetSectionHeader, kMgr, 0x0105u);
  EXPECT_EQ(c.g_eax, section(0) + Section::kRecordTable);
  call_this(AssetManager_GetSectionHeader, kMgr, 0x0305u);
  EXPECT_EQ(c.g_eax, 0u);
  portal_->returns(0x3A00000);
  EXPECT_EQ(call_this(AssetManager_FindIn68Table, kMgr, 0x00010007u), 4);
  EXPECT_EQ(c.g_eax, 0x3A00000u);
  EXPECT_EQ(portal_->call(0).ecx, section(0));
  EXPECT_EQ(portal_->call(0).args[0], 7u);
  call_this(AssetManager_FindIn68Table, kMgr, 0x00000007u);  // 0: the first package
  EXPECT_EQ(c.g_eax, 0x3A00000u);
  section_of_.clear();
  call_this(AssetManager_FindIn68Table, kMgr, 0x00010007u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(AssetManager_GetPackage, kMgr, 0x301u), 4);
  EXPECT_EQ(c.g_eax, package(0));
}

// The answer is 1 when either cell of the portal has a positive level, and also when that cannot
// be known: no second cell, no record or no section. Two unflagged cells or a missing package give
// 0.
TEST_F(AssetManagerTest, APortalReachesAFlaggedCellOrCannotBeTold) {
  constexpr uint32_t kPortal = 0x3B00000;
  load(0);
  portal_->returns(kPortal);
  auto reaches = [&](uint32_t portal) {
    c.g_eax = 0xAABBCC00;
    EXPECT_EQ(call_this(AssetManager_PortalReachesCell107, kMgr, 0x0100u, portal), 8);
    return c.al();
  };
  st16(kPortal + PortalRecord::kCell, 3);
  st16(kPortal + PortalRecord::kOtherCell, 0xFFFF);
  // The low 16 bits are the portal number, so 0xFFFF0002 is looked up as 2. They are read as
  // signed, which turns 0xFFFE below into -2.
  EXPECT_EQ(reaches(0xFFFF0002u), 1);  // no second cell: 1 though nothing is flagged
  EXPECT_EQ(portal_->call(0).args[0], 2u);
  st16(kPortal + PortalRecord::kOtherCell, 5);
  EXPECT_EQ(reaches(0xFFFE), 0);
  EXPECT_EQ(portal_->calls().back().args[0], 0xFFFFFFFEu);  // sign-extended
  st8(cell(0, 3) + CellState::kLevel, 2);
  EXPECT_EQ(reaches(1), 1);
  st8(cell(0, 3) + CellState::kLevel, 0);
  st8(cell(0, 5) + CellState::kLevel, 1);
  EXPECT_EQ(reaches(1), 1);
  portal_->returns(0);
  // Both levels are 0 again, so the 1 below can come only from the missing record.
  st8(cell(0, 5) + CellState::kLevel, 0);
  EXPECT_EQ(reaches(1), 1);  // no record
  section_of_.clear();
  EXPECT_EQ(reaches(1), 1);  // no section
  EXPECT_EQ(call_this(AssetManager_PortalReachesCell107, kMgr, 0x0700u, 1u), 8);
  EXPECT_EQ(c.al(), 0);  // no package
}

}  // namespace asset_manager_test
