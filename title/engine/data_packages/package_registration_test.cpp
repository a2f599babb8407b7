/*
 * Runs package registration and the recurring package update on a fake title heap, with the guest
 * functions they call replaced by fakes that record their arguments. SetUp builds a manager with
 * three slots and a package list that has to grow on the first add. The add helper registers a
 * section of kFile and returns the package, and packages() reads the list back from guest memory.
 * The tests compare the slot, the package fields, the list and the recorded calls.
 */
#include <string>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace package_registration_test {

constexpr uint32_t kMgr = 0x3100000;
constexpr uint32_t kSlots = 0x3110000;
constexpr uint32_t kFile = 0x3200000;
constexpr uint32_t kDp = 0x3210000;
constexpr uint32_t kCreated = 0x3300000;  // packages made by the fake creator, 0x1000 apart

class PackageRegistrationTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(kFile + PackageFile::kDataPackage, kDp);
    // Slots 0 (empty), 1 = (kFile, 0x85000002), 2 = (kFile, 0x85000005).
    put_words(kSlots, {0, 0, 0, 0, kFile, 0x85000002, 1, 0, kFile, 0x85000005, 2, 0});
    st32(kMgr + AssetManager::kSlots + WordList::kCount, 3);
    st32(kMgr + AssetManager::kSlots + WordList::kData, kSlots);
    // The first add needs room for one package: capacity 0 plus step 8 gives 8, which is the
    // capacity checked below.
    st32(kMgr + AssetManager::kPackages + WordList::kStep, 8);
    // Starts at 1 so that a successful add can be seen to clear it.
    st8(kMgr + AssetManager::kResetPending, 1);
    // Stands in for the id-to-key search: it sets the top bit and keeps the top and low bytes. Id
    // 0x05000002 becomes 0x85000002, the key of slot 1, while 0x05000009 becomes 0x85000009, which
    // no slot holds.
    key_ = &fake(guest_addr::DataPackage_FindTypedIndex, "IndexedKey")
                .pops(4)
                .does([](GuestContext& g, const FakeCall& k) {
                  g.g_eax = 0x80000000u | (k.args[0] & 0xFF0000FF);
                });
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "CreatePackage")
                   .does([this](GuestContext& g, const FakeCall&) {
                     g.g_eax = kCreated + 0x1000 * created_++;
                   });
    reset_ = &fake(guest_addr::CellSet_Reset, "CellSetReset");
    stream_ = &fake(guest_addr::AssetManager_UpdateStreaming, "UpdateStreaming").pops(4);
    global_ = &fake(guest_addr::Global42585c_Get, "GlobalWord");
  }
  // Passing 0 as the package asks for one to be created. The 12 is the three argument words the
  // callee pops.
  uint32_t add(uint32_t id, uint32_t package = 0) {
    EXPECT_EQ(call_this(AssetManager_AddPackage, kMgr, kFile, id, package), 12);
    return c.g_eax;
  }
  std::vector<uint32_t> packages() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ld32(kMgr + AssetManager::kPackages + WordList::kCount); ++i) {
      out.push_back(ld32(ld32(kMgr + AssetManager::kPackages + WordList::kData) + 4 * i));
    }
    return out;
  }
  uint32_t created_ = 0;
  FakeGuestFunction *key_, *create_, *reset_, *stream_, *global_;
};

TEST_F(PackageRegistrationTest, APackageIsCreatedBoundToItsSlotAndStreamed) {
  // A value other than 0 in the first word of the visible cell list, so that the add's clearing of
  // it shows.
  st32(kMgr + AssetManager::kVisibleCells, 0x777);
  uint32_t p = add(0x05000002);
  EXPECT_EQ(p, kCreated);
  EXPECT_EQ(key_->call(0).ecx, kDp);
  EXPECT_EQ(create_->call(0).args[0], kFile);
  EXPECT_EQ(create_->call(0).args[1], 0x85000002u);
  EXPECT_EQ(ld32(p + Package::kFile), kFile);
  EXPECT_EQ(ld32(p + Package::kId), 0x85000002u);
  EXPECT_EQ(ld32(p + Package::kGeneration), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(p + Package::kSlot), 1);
  // Slots are 16 bytes apart, so kSlots + 16 is slot 1, the one holding key 0x85000002.
  EXPECT_EQ(ld32(kSlots + 16 + PackageSlot::kPackage), p);
  EXPECT_EQ(packages(), std::vector<uint32_t>{p});
  EXPECT_EQ(ld32(kMgr + AssetManager::kPackages + WordList::kCapacity), 8u);
  EXPECT_EQ(ld32(kMgr + AssetManager::kVisibleCells), 0u);
  EXPECT_EQ(ld8(kMgr + AssetManager::kResetPending), 0);
  EXPECT_EQ(reset_->call(0).ecx, p + Package::kCellSet);
  EXPECT_EQ(stream_->call(0).args[0], 0u);
  // A caller's package is used as it is; every package's cell set is reset again.
  uint32_t given = 0x3400000;
  EXPECT_EQ(add(0x05000005, given), given);
  EXPECT_EQ(create_->count(), 1u);
  EXPECT_EQ(ld8(given + Package::kSlot), 2);
  EXPECT_EQ(packages(), (std::vector<uint32_t>{p, given}));
  // One reset from the first add, when the list held one package, plus two from the second, which
  // goes through both.
  EXPECT_EQ(reset_->count(), 3u);
  // The same section again: the first package, nothing else.
  EXPECT_EQ(add(0x05000002, 0x3500000u), p);
  // A section that is already known returns its package before the slot search, the list and the
  // streaming pass, so the counts stay at two and 0x3500000 goes unused.
  EXPECT_EQ(stream_->count(), 2u);
  EXPECT_EQ(packages().size(), 2u);
}

TEST_F(PackageRegistrationTest, NoPackageOrNoSlotAnswersZero) {
  // Takes the place of the creator from SetUp, so no package can be made.
  fake(guest_addr::CreateItemForTypedRecord, "CreatePackage").returns(0);
  EXPECT_EQ(add(0x05000002), 0u);
  // The global word is asked with the id as the caller passed it, not with the key 0x85000002 made
  // from it.
  EXPECT_EQ(global_->call(0).args[0], 0x05000002u);
  EXPECT_EQ(add(0x05000009, 0x3400000), 0u);  // no slot for the key
  EXPECT_EQ(global_->count(), 2u);
  EXPECT_TRUE(packages().empty());
  EXPECT_EQ(stream_->count(), 0u);
  // The slot is searched before any field is written, so a package given by the caller is
  // untouched when no slot matches.
  EXPECT_EQ(ld32(0x3400000 + Package::kFile), 0u);
  // A file that is not loaded: 0 and nothing asked.
  st32(kFile + PackageFile::kDataPackage, 0);
  EXPECT_EQ(add(0x05000002), 0u);
  // Both key searches belong to the two adds above; the check for an unloaded file returns before
  // a third.
  EXPECT_EQ(key_->count(), 2u);
}

TEST_F(PackageRegistrationTest, TheUpdateMergesLevelsStreamsAndEndsInTheSoundPass) {
  uint32_t p = add(0x05000002);
  auto& merge = fake(guest_addr::CellSet_MergeCellLevels, "Merge");
  auto& sounds = fake(guest_addr::AssetManager_UpdateCellSetSounds, "Sounds").returns(0x31);
  // Drops the calls made by the add, so the log and call(0) of the streaming fake belong to the
  // update alone.
  clear_calls();
  EXPECT_EQ(call_this(AssetManager_UpdatePackages, kMgr), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Merge", "UpdateStreaming", "Sounds"}));
  EXPECT_EQ(merge.call(0).ecx, p + Package::kCellSet);
  EXPECT_EQ(stream_->call(0).args[0], 1u);
  EXPECT_EQ(sounds.call(0).ecx, kMgr);
  EXPECT_EQ(sounds.call(0).ret, kTestReturn);  // a tail call
  // The add had left this flag at 0, so the 1 was set by the update.
  EXPECT_EQ(ld8(kMgr + AssetManager::kResetPending), 1);
}

}  // namespace package_registration_test
