/*
 * Drives the maintenance functions on objects laid out by hand in guest memory, while the
 * functions they reach by guest address are fakes that record calls. A base fixture wires one
 * loaded package to its manager and to a small part table, and a derived one adds a part with
 * prerequisite and link lists. Tests set states, countdowns and flags, run a pass and check the
 * memory and the recorded calls. Direct calls stay real, so a normal pass over a loaded package
 * also runs the real record stepping. Recorded calls add up within a test until cleared, so many
 * expected counts are running totals.
 */
#include <utility>
#include <vector>

#include "title/engine/core/class_registry.h"
#include "title/engine/data_packages/data_package_testing.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"

namespace package_maintenance_test {

constexpr uint32_t kManager = 0x3100000;
constexpr uint32_t kFile = 0x3110000;
constexpr uint32_t kDp = 0x3300000;
constexpr uint32_t kRows = 0x3303000;
constexpr uint32_t kPart1 = 0x3310000;
constexpr uint32_t kPart2 = 0x3310100;
constexpr uint32_t kPart3 = 0x3310200;

// Each test starts with a loaded package that is not stale and has no parts counting down.
class MaintenanceTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(guest_data::PackageManager, kManager);
    // Sets the state to 0 as the real release does, so a test that needs another state after a
    // release must write it again.
    release_ = &fake(guest_addr::PackageManager_ReleaseEntry, "ReleaseEntry").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st32(k.args[0] + PackageObject::kState, 0); });
    flag_ = &fake(guest_addr::MemSetBlockFlag, "BlockFlag");
    construct_ = &fake(guest_addr::PackageTable_Construct, "FixA");
    relocate_ = &fake(guest_addr::PackageTable_Relocate, "FixB");
    bind_ = &fake(guest_addr::DataPackage_BindRecords, "Bind");
    unfix_all_ = &fake(guest_addr::DataPackage_UnfixAll, "UnfixAll");
    put_part_table(kDp, kRows, 4);
    // The sweep reaches the count of parts counting down through this owner link, so without it
    // the decrement would land outside the package.
    st32(kDp + DataPackage::kOwner, kFile);
    st32(kFile + PackageObject::kBlock, kDp);
    st32(kFile + PackageObject::kState, PackageObject::kLoaded);
    st32(kFile + PackageFile::kDataPackage, kDp);
    // Starts at 10 so that a new generation shows as 11 and an untouched one stays 10.
    st32(kFile + PackageFile::kGeneration, 10);
  }
  void release(uint32_t immediate) {
    // The call yields the stack bytes the callee pops, here 4 for its one argument; functions
    // without stack arguments give 0.
    EXPECT_EQ(call_this(PackageFile_Release, kFile, immediate), 4);
    EXPECT_EQ(c.al(), 1);
  }
  void maintain(uint32_t refresh_only) {
    EXPECT_EQ(call_this(PackageFile_Maintain, kFile, refresh_only), 4);
  }
  FakeGuestFunction *release_, *flag_, *construct_, *relocate_, *bind_, *unfix_all_;
};

// The countdown starts at 4 and is lowered before it is tested, so the passes leave 3, 2, 1 and 0,
// and only the last one releases.
TEST_F(MaintenanceTest, ReleasedPackageCountsDownAndLeavesOnTheFourthPass) {
  release(0);
  EXPECT_EQ(ld32(kFile + PackageObject::kState), PackageObject::kReleasing);
  EXPECT_EQ(ld8(kFile + PackageFile::kCountdown), 4u);
  EXPECT_EQ(ld32(kFile + PackageFile::kDataPackage), 0u);
  EXPECT_EQ(ld8(kFile + PackageFile::kRefreshNeeded), 1u);
  ASSERT_EQ(flag_->count(), 1u);
  // The flag call gets the package's block, which the fixture places at the same address as the
  // data package.
  EXPECT_EQ(flag_->call(0).args[0], kDp);
  EXPECT_EQ(flag_->call(0).args[1], 0u);
  release(0);  // counting down already
  // With immediate clear and the state already releasing, neither branch runs, so a repeated
  // request does not restart the countdown.
  EXPECT_EQ(ld8(kFile + PackageFile::kCountdown), 4u);
  for (int pass = 1; pass <= 3; ++pass) {
    maintain(0);
    EXPECT_EQ(release_->count(), 0u) << pass;
  }
  maintain(0);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, kManager);
  EXPECT_EQ(release_->call(0).args[0], kFile);
  // Not stepped, not swept meanwhile.
  EXPECT_EQ(construct_->count(), 0u);
}

TEST_F(MaintenanceTest, ImmediateOrOtherStatesLeaveTheManagerAtOnce) {
  for (uint32_t state : {PackageObject::kLoaded, PackageObject::kReleasing, 0u, 1u, 2u, 5u}) {
    release_->clear();
    st32(kFile + PackageObject::kState, state);
    release(1);
    EXPECT_EQ(release_->count(), 1u) << state;
  }
  // Loaded and counting down are left out here: without immediate, the first starts a countdown
  // and the second does nothing.
  for (uint32_t state : {0u, 1u, 2u, 5u}) {
    release_->clear();
    st32(kFile + PackageObject::kState, state);
    release(0);
    EXPECT_EQ(release_->count(), 1u) << state;
  }
}

TEST_F(MaintenanceTest, ReleaseByKey) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  c.g_eax = 0xFFFFFFFF;
  c.call_cdecl(kTestReturn, PackageFile_ReleaseByKey, 0x05000001u, 0u);
  EXPECT_EQ(c.al(), 0);
  find.returns(kFile);
  // With immediate set, the real release goes straight to the manager, and its AL of 1 is passed
  // on as the result.
  c.call_cdecl(kTestReturn, PackageFile_ReleaseByKey, 0x05000001u, 1u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(release_->count(), 1u);
  EXPECT_EQ(find.call(1).args[0], 0x05000001u);
}

// The normal pass fixes a stale package up without a new generation, the refresh-only pass with
// one.
TEST_F(MaintenanceTest, StalePackagesAreFixedUp) {
  st8(kFile + PackageFile::kRefreshNeeded, 1);
  maintain(0);
  // One fix-up makes 7 + 7 + 1 = 15 calls, which matches the call sites reserved for it in the
  // maintain function, 1 to 15 and 19 to 33.
  EXPECT_EQ(construct_->count(), 7u);
  EXPECT_EQ(relocate_->count(), 7u);
  EXPECT_EQ(bind_->count(), 1u);
  EXPECT_EQ(ld8(kFile + PackageFile::kRefreshNeeded), 0u);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 10u);
  maintain(0);
  EXPECT_EQ(construct_->count(), 7u);  // no longer stale

  st8(kFile + PackageFile::kRefreshNeeded, 1);
  maintain(1);
  EXPECT_EQ(construct_->count(), 14u);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 11u);
  EXPECT_EQ(ld8(kFile + PackageFile::kRefreshNeeded), 0u);
  // The first refresh cleared the stale flag, so a second one must not raise the generation again.
  maintain(1);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 11u);
  // Refresh-only handles loaded packages only.
  st8(kFile + PackageFile::kRefreshNeeded, 1);
  st32(kFile + PackageObject::kState, PackageObject::kReleasing);
  maintain(1);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 11u);
  // Had the refresh-only pass counted down, 0 would have become 0xFF and the package would have
  // been released.
  EXPECT_EQ(ld8(kFile + PackageFile::kCountdown), 0u);
}

TEST_F(MaintenanceTest, LoadedPackageSweepsItsPartsAndGoesStale) {
  auto& sweep = fake(guest_addr::DataPackage_SweepReleasedParts, "Sweep").returns(1);
  // The faked sweep never lowers this count, so the second pass takes the sweep branch again.
  st16(kFile + PackageFile::kPartsCountingDown, 1);
  st8(kDp + DataPackage::kFlags, 0x80);  // no prefetch while parts count down
  maintain(0);
  ASSERT_EQ(sweep.count(), 1u);
  EXPECT_EQ(sweep.call(0).ecx, kDp);
  EXPECT_EQ(construct_->count(), 7u);
  // With AL = 0 the sweep no longer makes the package stale, so the fix-up total stays at 7.
  sweep.returns(0);
  maintain(0);
  EXPECT_EQ(construct_->count(), 7u);
}

// A part taken out of use: four passes later it is marked and the unfix-all releases it.
TEST_F(MaintenanceTest, SweepReleasesPartsOnTheFourthPass) {
  put_part(kRows, 1, kPart1, PackageObject::kReleasing);
  st8(kPart1 + PackagePart::kCountdown, 4);
  put_part(kRows, 2, kPart2, PackageObject::kLoaded);
  // A countdown of 1 would run out on the first pass if the sweep did not check the state first,
  // so this part proves that loaded parts are left alone.
  st8(kPart2 + PackagePart::kCountdown, 1);
  st16(kFile + PackageFile::kPartsCountingDown, 1);
  for (int pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(call_this(DataPackage_SweepReleasedParts, kDp), 0);
    EXPECT_EQ(c.al(), 0) << pass;
  }
  EXPECT_EQ(unfix_all_->count(), 0u);
  call_this(DataPackage_SweepReleasedParts, kDp);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld8(kPart1 + PackagePart::kReleasePending), 1u);
  EXPECT_EQ(ld8(kPart2 + PackagePart::kReleasePending), 0u);
  EXPECT_EQ(ld8(kPart2 + PackagePart::kCountdown), 1u);
  // The owner's count drops when the part runs out, not when it is released; at 0, later passes
  // may prefetch again.
  EXPECT_EQ(ld16(kFile + PackageFile::kPartsCountingDown), 0u);
  ASSERT_EQ(unfix_all_->count(), 1u);
  EXPECT_EQ(unfix_all_->call(0).ecx, kDp);
}

// Gives part 1 a data block to hang lists on; prefetch passes over parts without one.
class PrefetchTest : public MaintenanceTest {
 protected:
  static constexpr uint32_t kData1 = 0x3600000;
  void SetUp() override {
    MaintenanceTest::SetUp();
    // Three stack arguments of 4 bytes each: the part index, async and a constant 0.
    ensure_ = &fake(guest_addr::DataPackage_EnsurePart, "EnsurePart").pops(12);
    advance_ = &fake(guest_addr::PackageEntry_AdvanceState, "Advance").pops(4);
    put_part(kRows, 1, kPart1, PackageObject::kLoaded, kData1);
  }
  // The part indices asked for, in call order.
  std::vector<uint32_t> ensured() const {
    std::vector<uint32_t> out;
    for (const FakeCall& k : ensure_->calls()) out.push_back(k.args[0]);
    return out;
  }
  void prefetch(uint32_t async) {
    EXPECT_EQ(call_this(DataPackage_PrefetchParts, kDp, async), 4);
    EXPECT_EQ(c.al(), 0);
  }
  FakeGuestFunction *ensure_, *advance_;
};

TEST_F(PrefetchTest, PrerequisitesNotLoadedOrReadingAreEnsured) {
  put_part(kRows, 2, kPart2, PackageObject::kReading);
  put_part(kRows, 3, kPart3, PackageObject::kReleasing);
  // 0 is skipped, 2 is being read, 3 counts down, 9 is out of range.
  put_list(kData1, PartDataHeader::kPrerequisites, kData1 + 0x100, {0, 2, 3, 9});
  prefetch(1);
  // Part 3 is asked for because releasing counts as neither loaded nor reading, and 9 because an
  // index without an object is treated as idle.
  EXPECT_EQ(ensured(), (std::vector<uint32_t>{3, 9}));
  EXPECT_EQ(ensure_->call(0).args[1], 1u);
  EXPECT_EQ(ensure_->call(0).args[2], 0u);
  ensure_->clear();
  // Once this flag is set the prerequisite list is not walked at all, even though parts 3 and 9
  // are still absent.
  st8(kPart1 + PackagePart::kPrerequisitesOk, 1);
  prefetch(1);
  EXPECT_TRUE(ensured().empty());
  // A part without block is passed over.
  st8(kPart1 + PackagePart::kPrerequisitesOk, 0);
  st32(kPart1 + PackageObject::kBlock, 0);
  prefetch(0);
  EXPECT_TRUE(ensured().empty());
}

TEST_F(PrefetchTest, PartIsAutoReleasedWhenEverythingItLinksIsGone) {
  put_part(kRows, 2, kPart2, PackageObject::kIdle);
  // All three count as gone for different reasons: 2 is idle, 3 has no object and 7 is out of
  // range, so gone = 3 equals the list count.
  put_list(kData1, PartDataHeader::kLinked, kData1 + 0x200, {2, 3, 7});
  prefetch(1);
  EXPECT_EQ(advance_->count(), 0u);  // auto-release off
  st8(guest_data::PackageAutoReleaseFlag, 1);
  prefetch(1);
  ASSERT_EQ(advance_->count(), 1u);
  EXPECT_EQ(advance_->call(0).ecx, kDp);
  EXPECT_EQ(advance_->call(0).args[0], 1u);
  // One linked part still there: kept.
  put_part(kRows, 3, kPart3, PackageObject::kQueued);
  // Now gone = 2 against a count of 3, since a queued part is on its way in and counts as present.
  prefetch(1);
  EXPECT_EQ(advance_->count(), 1u);
  // A zero entry never lets the part go.
  put_part(kRows, 3, 0, 0);
  // The zero entry is part of the count but is skipped by the test, so gone = 1 never reaches 2.
  put_list(kData1, PartDataHeader::kLinked, kData1 + 0x200, {2, 0});
  prefetch(1);
  EXPECT_EQ(advance_->count(), 1u);
}

TEST_F(MaintenanceTest, RecordsAreSteppedWithTheScaledTime) {
  constexpr uint32_t kTime = 0x3500000, kArray = 0x3510000, kChunks = 0x3510100,
                     kChunk0 = 0x3520000, kChunk1 = 0x3530000, kVt = 0x3540000, kStep = 0x3550000;
  auto& step = fake(kStep, "Step").pops(4);
  // The step method is the fifth entry of the table.
  put_vtable(kVt, {0, 0, 0, 0, kStep});
  stf32(kTime + PackageTimeRecord::kScale, 0.5f);
  stf32(guest_data::PackageTimeScale, 3.0f);
  st32(kDp + DataPackage::kTimeRecord, kTime);
  put_words(kArray, {2, 66, kChunks, 0, 2});
  put_words(kChunks, {kChunk0, kChunk1});
  // Records are 80 bytes with the object at offset 12, and 64 go to a chunk: record 3 is the
  // fourth of chunk 0, and record 65 = 64 + 1 is the second of chunk 1.
  put_object(kChunk0 + 3 * 80 + 12, kVt);
  put_object(kChunk1 + 1 * 80 + 12, kVt);
  st32(kDp + DataPackage::kRecordArray, kArray);
  st32(kDp + DataPackage::kStepCount, 2);
  // The list offset is relative to its own field, so the 16-bit indices start 0x40 bytes past it.
  st32(kDp + DataPackage::kStepList, 0x40);
  st16(kDp + DataPackage::kStepList + 0x40, 65);
  st16(kDp + DataPackage::kStepList + 0x42, 3);
  EXPECT_EQ(call_this(DataPackage_StepRecords, kDp), 0);
  ASSERT_EQ(step.count(), 2u);
  // Records are stepped in list order, 65 before 3, not by index.
  EXPECT_EQ(step.call(0).ecx, kChunk1 + 80 + 12);
  EXPECT_EQ(step.call(0).arg_f32(0), 1.5f);
  EXPECT_EQ(step.call(1).ecx, kChunk0 + 3 * 80 + 12);
  // The normal pass of a loaded package steps them too; an empty list steps nothing.
  maintain(0);
  EXPECT_EQ(step.count(), 4u);
  st32(kDp + DataPackage::kStepCount, 0);
  maintain(0);
  EXPECT_EQ(step.count(), 4u);
  st32(kDp + DataPackage::kStepCount, 2);
  // The product is the x87's, stored as a float: a subnormal one rounds to 24 bits first at the
  // game's precision (0x10AC6759 x 0x2E19D48F is 0x0019E63A there, one float product 0x0019E63B).
  // Worked out with exact fractions.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x0019E63Bu}, {0x007F, 0x0019E63Au}}) {
    // The control word's precision bits select a 64-bit significand for 0x037F and a 24-bit one
    // for 0x007F. The product of two floats needs at most 48 bits, so the first setting rounds
    // once, on the store, and the second rounds twice.
    c.g_fpu_cw = cw;
    st32(kTime + PackageTimeRecord::kScale, 0x10AC6759u);
    st32(guest_data::PackageTimeScale, 0x2E19D48Fu);
    step.clear();
    EXPECT_EQ(call_this(DataPackage_StepRecords, kDp), 0);
    ASSERT_EQ(step.count(), 2u);
    // Compares raw bits, because the two results differ only in the last one.
    EXPECT_EQ(step.call(0).args[0], want) << std::hex << cw;
    EXPECT_EQ(step.call(1).args[0], want) << std::hex << cw;
  }
}

// The walk goes from the last pair down, so closing a gap moves only pairs already visited. Pairs
// 3 and 2 are last when reached and just lower the count to 2, pair 1 is maintained, and dropping
// pair 0 moves pair 1 to the front and leaves a count of 1.
TEST_F(MaintenanceTest, MaintainAllDropsIdlePackagesAndMaintainsTheRest) {
  constexpr uint32_t kPairs = 0x3700000;
  const uint32_t files[4] = {0x3710000, 0x3710100, 0x3710200, 0x3710300};
  const uint32_t states[4] = {0, PackageObject::kReleasing, 0, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    put_words(kPairs + 8 * i, {0x05000000 + i, files[i]});
    st32(files[i] + PackageObject::kState, states[i]);
    st8(files[i] + PackageFile::kCountdown, 3);
  }
  put_words(guest_data::SortedKeyTable, {8, 64, 4, kPairs});
  c.call_cdecl(kTestReturn, SortedKeyTable_MaintainAll, 0u);
  EXPECT_EQ(ld32(guest_data::SortedKeyTable + KeyedPairArray::kCount), 1u);
  EXPECT_EQ(ld32(kPairs), 0x05000001u);
  EXPECT_EQ(ld32(kPairs + 4), files[1]);
  // A value of 1 here would mean that the shift made the walk visit the package twice.
  EXPECT_EQ(ld8(files[1] + PackageFile::kCountdown), 2u);  // maintained once
  EXPECT_EQ(ld8(files[0] + PackageFile::kCountdown), 3u);
}

}  // namespace package_maintenance_test
