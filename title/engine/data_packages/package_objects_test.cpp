/*
 * Drives the package and part object functions against a small package laid out by hand in guest
 * memory, with the package manager, the node base class and the table functions replaced by fakes
 * that record their calls. A test puts parts into chosen states, calls one function through its
 * guest calling convention, and then checks the result register, the changed guest fields and the
 * recorded calls. The call helper returns the number of argument bytes the function popped, so
 * comparing it with 0, 4, 8 or 12 also checks the stack cleanup. The fixtures build on each other:
 * the common one supplies the package, and two derived ones add the fakes for prerequisite checks
 * and for ensuring parts.
 */
#include <string>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

namespace package_objects_test {

// Stored in the global manager pointer by SetUp, so a manager call is recognised by this value in
// ECX.
constexpr uint32_t kManager = 0x3100000;
constexpr uint32_t kFile = 0x3110000;  // the owning PackageFile
constexpr uint32_t kDp = 0x3300000;
constexpr uint32_t kRows = 0x3303000;
constexpr uint32_t kObj = 0x3120000;  // scratch object memory
constexpr uint32_t kPart1 = 0x3310000;
constexpr uint32_t kPart2 = 0x3310100;
constexpr uint32_t kPart3 = 0x3310200;
// Holds a zero first entry and the fake delete function second, so deleting a part through its
// table is recorded instead of run.
constexpr uint32_t kPartVtable = 0x3380000;
constexpr uint32_t kPartDelete = 0x3390000;

class PackageObjectsTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(guest_data::PackageManager, kManager);
    st32(kDp + DataPackage::kOwner, kFile);
    // Four rows make 1 to 3 the valid part indices: row 0 stands for the package itself, and index
    // 4 is already past the count.
    put_part_table(kDp, kRows, 4);
    put_vtable(kPartVtable, {0, kPartDelete});
    // A fake has to pop the arguments its callee would, here one word; otherwise the guest stack
    // is off after the call.
    deleted_ = &fake(kPartDelete, "Delete").pops(4);
    release_ = &fake(guest_addr::PackageManager_ReleaseEntry, "ReleaseEntry").pops(4);
    unfix_all_ = &fake(guest_addr::DataPackage_UnfixAll, "UnfixAll");
    node_ctor_ = &fake(guest_addr::Node339abc_ctor, "NodeCtor");
  }
  // Gives row i an object in the chosen state whose vtable leads to the fake delete. Block 0 is
  // enough where the tested path does not read the part's data.
  void put_part_object(uint32_t i, uint32_t object, uint32_t state, uint32_t block = 0) {
    put_part(kRows, i, object, state, block);
    put_object(object, kPartVtable);
  }
  FakeGuestFunction* deleted_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* unfix_all_ = nullptr;
  FakeGuestFunction* node_ctor_ = nullptr;
};

TEST_F(PackageObjectsTest, PackageFileConstruction) {
  // The 0xEE fill makes the zero checks meaningful: a field the constructor forgot would read back
  // as 0xEE bytes, not as zero.
  guest_fill(kObj, 0xEE, PackageFile::kObjectSize);
  EXPECT_EQ(call_this(PackageFile_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  ASSERT_EQ(node_ctor_->count(), 1u);
  EXPECT_EQ(node_ctor_->call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PackageFile_vtable);
  EXPECT_EQ(ld16(kObj + PackageFile::kPartsCountingDown), 0u);
  EXPECT_EQ(ld8(kObj + PackageFile::kCountdown), 0u);
  EXPECT_EQ(ld8(kObj + PackageFile::kRefreshNeeded), 0u);
  EXPECT_EQ(ld32(kObj + PackageFile::kDataPackage), 0u);
  EXPECT_EQ(ld32(kObj + PackageFile::kGeneration), 0xFFFFFFFFu);

  EXPECT_EQ(call_std(PackageFile_New), 0);
  uint32_t made = c.g_eax;
  ASSERT_NE(made, 0u);
  // The size is written as a number so that the test does not simply follow a change of the
  // constant.
  EXPECT_EQ(heap_.size(made), 44u);
  EXPECT_EQ(ld32(made), guest_data::PackageFile_vtable);
  // PackageFile_New hands the object to its caller and records it nowhere, so the test has to free
  // it.
  heap_.free(made);
}

TEST_F(PackageObjectsTest, PackageFileNewFailsWithoutMemory) {
  // With a null allocation the constructor is skipped, and the allocator's 0 left in EAX is itself
  // the result.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(PackageFile_New);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(node_ctor_->count(), 0u);
}

// The part's byte range is read whole, padded to 2048 bytes; a negative 16-bit index stays
// negative.
TEST_F(PackageObjectsTest, PartConstructionBuildsItsReadRequest) {
  constexpr uint32_t kRecord = 0x3130000;
  auto& find = fake(guest_addr::PackageManager_FindRecordByObject, "FileRecordOf").pops(4).returns(kRecord);
  auto& request = fake(guest_addr::Node339abc_SetNameRef, "CreateRequest").pops(12);
  // The row's start is 0x1000 and its end 0x1801, so the size is 0x801. Adding 0x7FF gives 0x1000,
  // which the mask leaves unchanged: two sectors.
  put_words(kRows + 16, {0, 0x1000, 0x1801, 0});
  guest_fill(kObj, 0xEE, PackagePart::kSize);
  // Only the low 16 bits of the index count: 0x0001FFFF is cut to 0xFFFF and sign-extended to
  // 0xFFFFFFFF.
  EXPECT_EQ(call_this(PackagePart_ctor, kObj, kFile, kRows + 16, 0x0001FFFFu), 12);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PackagePart_vtable);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).ecx, kManager);
  EXPECT_EQ(find.call(0).args[0], kFile);
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.call(0).ecx, kObj);
  EXPECT_EQ(request.call(0).args[0], kRecord);
  EXPECT_EQ(request.call(0).args[1], 0x1000u);  // 0x801 bytes -> one more sector
  EXPECT_EQ(request.call(0).args[2], 0x1000u);
  EXPECT_EQ(ld32(kObj + PackagePart::kIndex), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + PackagePart::kOwner), kFile);
  EXPECT_EQ(ld8(kObj + PackagePart::kCountdown), 0u);
  EXPECT_EQ(ld8(kObj + PackagePart::kPrerequisitesOk), 0u);
  EXPECT_EQ(ld8(kObj + PackagePart::kReleasePending), 0u);
  // The base constructor must run before the request is set up on the same object, and the file
  // record must be found first because it is an argument of that request.
  EXPECT_EQ((std::vector<std::string>{"NodeCtor", "FileRecordOf", "CreateRequest"}), call_log());
}

TEST_F(PackageObjectsTest, ClassTagsDeleteQueueAndLoadNow) {
  call_this(PackageObject_ClassTagA, kObj);
  EXPECT_EQ(c.g_eax, guest_data::PackageObjectClassTagA);
  call_this(PackageObject_ClassTagB, kObj);
  EXPECT_EQ(c.g_eax, guest_data::PackageObjectClassTagB);

  auto& queue = fake(guest_addr::PackageManager_QueueEntry, "Queue").pops(12).returns(5);
  // The manager's answer has to come through in EAX unchanged, since DataPackage_EnsurePart
  // derives its own result from it.
  c.call_cdecl(kTestReturn, PackageObject_Queue, kObj, 0x77u);
  EXPECT_EQ(c.g_eax, 5u);
  ASSERT_EQ(queue.count(), 1u);
  EXPECT_EQ(queue.call(0).ecx, kManager);
  EXPECT_EQ(queue.call(0).args[0], kObj);
  EXPECT_EQ(queue.call(0).args[1], 0x77u);
  EXPECT_EQ(queue.call(0).args[2], 0u);
  auto& now = fake(guest_addr::PackageManager_LoadNow, "LoadNow").pops(4).returns(kObj);
  c.call_cdecl(kTestReturn, PackageObject_LoadNow, kObj);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(now.call(0).ecx, kManager);
  EXPECT_EQ(now.call(0).args[0], kObj);

  auto& dtor = fake(guest_addr::Node339abc_dtor, "NodeDtor");
  // Flag 1 frees the memory after the destructor, so this object must come from the test heap. The
  // scratch object below does not, and is destroyed with flag 0, which runs the destructor alone.
  uint32_t block = heap_.alloc(44);
  EXPECT_EQ(call_this(PackageObject_DeletingDtor, block, 1u), 4);
  EXPECT_EQ(c.g_eax, block);
  EXPECT_EQ(dtor.count(), 1u);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(call_this(PackageObject_DeletingDtor, kObj, 0u), 4);
  EXPECT_EQ(dtor.count(), 2u);
}

// Part 1 is loaded and has a data block for its prerequisite list. The fake state query reports
// every part as loaded except part 3, whose state each test picks through state3_.
class PrerequisiteTest : public PackageObjectsTest {
 protected:
  void SetUp() override {
    PackageObjectsTest::SetUp();
    put_part_object(1, kPart1, PackageObject::kLoaded, kData);
    states_ = &fake(guest_addr::Package_GetEntryState84, "State").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kDp);
          EXPECT_EQ(k.args[1], 1u);
          // Keeps the order of the queries, so a test can tell which parts were asked about and
          // which were skipped.
          asked_.push_back(k.args[0]);
          g.g_eax = k.args[0] == 3 ? state3_ : PackageObject::kLoaded;
        });
  }
  uint8_t ready(uint32_t part = kPart1, uint32_t index = 1) {
    EXPECT_EQ(call_this(DataPackage_PartPrerequisitesReady, kDp, part, index), 8);
    return c.al();
  }
  static constexpr uint32_t kData = 0x3500000;
  FakeGuestFunction* states_ = nullptr;
  std::vector<uint32_t> asked_;
  uint32_t state3_ = PackageObject::kLoaded;
};

TEST_F(PrerequisiteTest, EveryListedPartButItselfMustBeLoaded) {
  // The list names part 1 itself between two others. Its index equals the one passed in, so it is
  // skipped and only 2 and 3 are queried.
  put_list(kData, PartDataHeader::kPrerequisites, kData + 0x100, {2, 1, 3});
  EXPECT_EQ(ready(), 1);
  EXPECT_EQ(asked_, (std::vector<uint32_t>{2, 3}));
  state3_ = PackageObject::kReading;
  asked_.clear();
  EXPECT_EQ(ready(), 0);
  // A prerequisite in its release countdown fails the check too, because nothing but the loaded
  // state passes.
  state3_ = PackageObject::kReleasing;
  EXPECT_EQ(ready(), 0);
}

TEST_F(PrerequisiteTest, ShortCuts) {
  EXPECT_EQ(ready(), 1);  // no list
  put_list(kData, PartDataHeader::kPrerequisites, kData + 0x100, {});
  EXPECT_EQ(ready(), 1);  // empty list
  put_list(kData, PartDataHeader::kPrerequisites, kData + 0x100, {3});
  state3_ = PackageObject::kIdle;
  // Part 3 is idle and would fail the check, but a set byte skips the list altogether. The empty
  // query log at the end confirms it.
  st8(kPart1 + PackagePart::kPrerequisitesOk, 1);
  EXPECT_EQ(ready(), 1);  // confirmed before
  st8(kPart1 + PackagePart::kPrerequisitesOk, 0);
  // The part's own state is tested before the byte and the list, so a part that is not loaded
  // fails without any query.
  st32(kPart1 + PackageObject::kState, PackageObject::kReleasing);
  EXPECT_EQ(ready(), 0);  // not loaded
  EXPECT_TRUE(asked_.empty());
}

TEST_F(PackageObjectsTest, AdvanceStateTakesALoadedPartOutOfUse) {
  auto& flag = fake(guest_addr::MemSetBlockFlag, "BlockFlag");
  put_part_object(1, kPart1, PackageObject::kLoaded, 0x3500000);
  // Starting from 2 tells an increment (3) apart from a plain store of 1.
  st16(kFile + PackageFile::kPartsCountingDown, 2);
  // The ID carries its key here and is the bare index 1 further down; both select row 1.
  EXPECT_EQ(call_this(PackageEntry_AdvanceState, kDp, kPartKey + 1), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kPart1 + PackageObject::kState), PackageObject::kReleasing);
  EXPECT_EQ(ld8(kPart1 + PackagePart::kCountdown), 4u);
  ASSERT_EQ(flag.count(), 1u);
  EXPECT_EQ(flag.call(0).args[0], 0x3500000u);
  EXPECT_EQ(flag.call(0).args[1], 0u);
  EXPECT_EQ(ld16(kFile + PackageFile::kPartsCountingDown), 3u);
  EXPECT_EQ(ld8(kFile + PackageFile::kRefreshNeeded), 1u);

  // Counting down already: the countdown runs on.
  st8(kPart1 + PackagePart::kCountdown, 2);
  // A repeated call must not count the part again: reactivation takes off only one, so the
  // package's count would stay too high.
  call_this(PackageEntry_AdvanceState, kDp, 1u);
  EXPECT_EQ(ld8(kPart1 + PackagePart::kCountdown), 2u);
  EXPECT_EQ(ld16(kFile + PackageFile::kPartsCountingDown), 3u);
  EXPECT_EQ(release_->count(), 0u);
}

TEST_F(PackageObjectsTest, AdvanceStateReleasesQueuedAndReadingParts) {
  // Any state other than idle, loaded or releasing takes the release branch, which the bare 5
  // checks as well.
  for (uint32_t state : {PackageObject::kQueued, PackageObject::kReading, 5u}) {
    release_->clear();
    put_part_object(2, kPart2, state);
    call_this(PackageEntry_AdvanceState, kDp, 2u);
    EXPECT_EQ(c.al(), 1);
    ASSERT_EQ(release_->count(), 1u) << state;
    EXPECT_EQ(release_->call(0).ecx, kManager);
    EXPECT_EQ(release_->call(0).args[0], kPart2);
  }
  // Nothing for the package itself, an idle part, a row without object or an invalid index.
  release_->clear();
  put_part_object(2, kPart2, PackageObject::kIdle);
  // In order: the package itself, the idle part, a row without an object, an index past the four
  // rows, and a keyed ID that is not in the table. AL is 1 even when there is nothing to do.
  for (uint32_t id : {0u, 2u, 3u, 9u, kPartKey + 9}) {
    call_this(PackageEntry_AdvanceState, kDp, id);
    EXPECT_EQ(c.al(), 1);
  }
  EXPECT_EQ(release_->count(), 0u);
}

TEST_F(PackageObjectsTest, ReleaseAllPartsByState) {
  put_part_object(1, kPart1, PackageObject::kIdle);
  put_part_object(2, kPart2, PackageObject::kLoaded);
  put_part_object(3, kPart3, PackageObject::kReading);
  EXPECT_EQ(call_this(DataPackage_ReleaseAllParts, kDp), 0);
  EXPECT_EQ(c.al(), 1);
  // Idle: deleted; loaded: pending for the unfix-all; reading: released, then deleted.
  ASSERT_EQ(deleted_->count(), 2u);
  EXPECT_EQ(deleted_->call(0).ecx, kPart1);
  EXPECT_EQ(deleted_->call(0).args[0], 1u);
  EXPECT_EQ(deleted_->call(1).ecx, kPart3);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).args[0], kPart3);
  EXPECT_EQ(ld32(part_row(kRows, 1) + PackagePartEntry::kPart), 0u);
  // A loaded part keeps its row and object here; it is only marked, and the single unfix-all after
  // the loop takes over from there.
  EXPECT_EQ(ld32(part_row(kRows, 2) + PackagePartEntry::kPart), kPart2);
  EXPECT_EQ(ld32(part_row(kRows, 3) + PackagePartEntry::kPart), 0u);
  EXPECT_EQ(ld8(kPart2 + PackagePart::kReleasePending), 1u);
  ASSERT_EQ(unfix_all_->count(), 1u);
  EXPECT_EQ(unfix_all_->call(0).ecx, kDp);
}

// The release may already have cleared the row: nothing is deleted twice.
TEST_F(PackageObjectsTest, ReleaseAllPartsDeletesOnlyWhatTheRowStillHolds) {
  put_part_object(3, kPart3, PackageObject::kQueued);
  // The fake clears the row as a side effect of the release. The function reads the row again
  // after the call; using the pointer it fetched earlier would delete the object a second time.
  release_->does([](GuestContext&, const FakeCall&) {
    st32(part_row(kRows, 3) + PackagePartEntry::kPart, 0);
  });
  call_this(DataPackage_ReleaseAllParts, kDp);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(deleted_->count(), 0u);
  EXPECT_EQ(unfix_all_->count(), 0u);
}

TEST_F(PackageObjectsTest, ReleaseAllPartsOfAPackageWithoutParts) {
  // With a count of 1 only row 0 exists, and the loop starts at 1, so nothing is visited.
  put_part_table(kDp, kRows, 1);
  // All ones in EAX beforehand prove that the function writes the 0 in AL itself.
  c.g_eax = 0xFFFFFFFF;
  call_this(DataPackage_ReleaseAllParts, kDp);
  EXPECT_EQ(c.al(), 0);
  put_part_table(kDp, kRows, 3);
  put_part_object(1, kPart1, PackageObject::kIdle);
  call_this(DataPackage_ReleaseAllParts, kDp);
  EXPECT_EQ(c.al(), 0);  // deleting idle parts is no change
  EXPECT_EQ(deleted_->count(), 1u);
}

// Adds fakes for the ways a part can be obtained: queueing, loading at once, waiting, and the
// table fix-up of a reactivation. Queue and load answer 1 by default, which DataPackage_EnsurePart
// reports as usable.
class EnsurePartTest : public PackageObjectsTest {
 protected:
  void SetUp() override {
    PackageObjectsTest::SetUp();
    fake(guest_addr::PackageManager_FindRecordByObject, "FileRecordOf").pops(4).returns(0x3130000);
    fake(guest_addr::Node339abc_SetNameRef, "CreateRequest").pops(12);
    queue_ = &fake(guest_addr::PackageManager_QueueEntry, "Queue").pops(12).returns(1);
    now_ = &fake(guest_addr::PackageManager_LoadNow, "LoadNow").pops(4).returns(1);
    wait_ = &fake(guest_addr::PackageManager_WaitEntry, "Wait");
    construct_ = &fake(guest_addr::PackageTable_Construct, "FixA");
    relocate_ = &fake(guest_addr::PackageTable_Relocate, "FixB");
    bind_ = &fake(guest_addr::DataPackage_BindRecords, "Bind");
    flag_ = &fake(guest_addr::MemSetBlockFlag, "BlockFlag");
  }
  uint8_t ensure(uint32_t id, uint32_t async, uint32_t queue_value = 0x42) {
    EXPECT_EQ(call_this(DataPackage_EnsurePart, kDp, id, async, queue_value), 12);
    return c.al();
  }
  FakeGuestFunction *queue_, *now_, *wait_, *construct_, *relocate_, *bind_, *flag_;
};

TEST_F(EnsurePartTest, ThePackageItselfAndLoadedPartsAreReady) {
  EXPECT_EQ(ensure(0, 1), 1);
  // The key without a part number resolves to index 0, which means the package itself and is
  // usable without any request.
  EXPECT_EQ(ensure(kPartKey, 1), 1);
  put_part_object(1, kPart1, PackageObject::kLoaded);
  EXPECT_EQ(ensure(1, 0), 1);
  EXPECT_EQ(ensure(kPartKey + 9, 1), 0);  // absent
  EXPECT_EQ(ensure(4, 1), 0);             // past the count
  EXPECT_EQ(queue_->count() + now_->count(), 0u);
}

TEST_F(EnsurePartTest, AsyncEnsureCreatesAndQueuesThePart) {
  // An answer of 0 from the queue means the part is not usable yet, and the function passes that
  // on.
  queue_->returns(0);
  EXPECT_EQ(ensure(kPartKey + 2, 1, 0x99), 0);
  // The new object is stored in its row even though the read is still outstanding, so the next
  // ensure finds it instead of making another.
  uint32_t part = ld32(part_row(kRows, 2) + PackagePartEntry::kPart);
  ASSERT_NE(part, 0u);
  EXPECT_EQ(heap_.size(part), 44u);
  EXPECT_EQ(ld32(part), guest_data::PackagePart_vtable);
  EXPECT_EQ(ld32(part + PackagePart::kIndex), 2u);
  EXPECT_EQ(ld32(part + PackagePart::kOwner), kFile);
  ASSERT_EQ(queue_->count(), 1u);
  EXPECT_EQ(queue_->call(0).args[0], part);
  EXPECT_EQ(queue_->call(0).args[1], 0x99u);
  // Queued now (state 1): a second ensure changes only the confirmed byte.
  st32(part + PackageObject::kState, PackageObject::kQueued);
  // Set to 1 so that the clearing shows. With the byte cleared, the next readiness check has to
  // walk the prerequisite list again.
  st8(part + PackagePart::kPrerequisitesOk, 1);
  EXPECT_EQ(ensure(2, 1), 0);
  EXPECT_EQ(ld8(part + PackagePart::kPrerequisitesOk), 0u);
  EXPECT_EQ(queue_->count(), 1u);
  heap_.free(part);
}

TEST_F(EnsurePartTest, SynchronousEnsureLoadsAnIdlePartNow) {
  put_part_object(1, kPart1, PackageObject::kIdle);
  EXPECT_EQ(ensure(1, 0), 1);
  ASSERT_EQ(now_->count(), 1u);
  EXPECT_EQ(now_->call(0).args[0], kPart1);
  EXPECT_EQ(node_ctor_->count(), 0u);  // the existing object is used
}

TEST_F(EnsurePartTest, FailedAllocationReturnsZero) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(ensure(2, 0), 0);
  // The row stays empty after a failed allocation, so a later ensure starts again from the
  // allocation.
  EXPECT_EQ(ld32(part_row(kRows, 2) + PackagePartEntry::kPart), 0u);
  EXPECT_EQ(now_->count(), 0u);
}

TEST_F(EnsurePartTest, ReadingPartIsWaitedForOnlyWhenSynchronous) {
  put_part_object(1, kPart1, PackageObject::kReading);
  EXPECT_EQ(ensure(1, 1), 0);
  EXPECT_EQ(wait_->count(), 0u);
  // The reading branch leaves the result at 0 even after waiting; a later call that finds the part
  // loaded returns 1.
  EXPECT_EQ(ensure(1, 0), 0);
  ASSERT_EQ(wait_->count(), 1u);
  EXPECT_EQ(wait_->call(0).args[0], kPart1);
  EXPECT_EQ(wait_->call(0).args[1], 1u);
  // State 5 matches none of the branches, so even a synchronous call neither waits nor queues.
  put_part_object(1, kPart1, 5);
  EXPECT_EQ(ensure(1, 0), 0);
  EXPECT_EQ(wait_->count(), 1u);
}

// A part in its release countdown comes back without a read: the whole package is fixed up.
TEST_F(EnsurePartTest, ReactivationFixesUpTheWholePackage) {
  put_part_object(1, kPart1, PackageObject::kReleasing, 0x3500000);
  st8(kPart1 + PackagePart::kCountdown, 2);
  st16(kFile + PackageFile::kPartsCountingDown, 1);
  EXPECT_EQ(ensure(1, 1), 1);
  EXPECT_EQ(ld32(kPart1 + PackageObject::kState), PackageObject::kLoaded);
  // The leftover countdown does no harm to the next release, because PackageEntry_AdvanceState
  // writes the full start value again.
  EXPECT_EQ(ld8(kPart1 + PackagePart::kCountdown), 2u);  // not reset
  EXPECT_EQ(ld16(kFile + PackageFile::kPartsCountingDown), 0u);
  ASSERT_EQ(construct_->count(), 7u);
  // Offsets of the tables inside the data package, in the expected call order, paired by position
  // with the row sizes below: the table at 100 has 20-byte rows, the one at 108 has 32-byte rows.
  const uint32_t a_tables[7] = {92, 108, 100, 116, 132, 124, 156};
  const uint32_t a_sizes[7] = {16, 32, 20, 28, 16, 16, 16};
  for (uint32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(construct_->call(k).args[0], kDp);
    EXPECT_EQ(construct_->call(k).args[1], kDp + a_tables[k]);
    EXPECT_EQ(construct_->call(k).args[2], a_sizes[k]);
    // The table at offset 108 is the only one passed 2 as its last argument.
    EXPECT_EQ(construct_->call(k).args[3], k == 1 ? 2u : 1u);
  }
  ASSERT_EQ(relocate_->count(), 7u);
  // The second group of tables goes through the relocate function. Each fake counts its own calls,
  // so these loops check the order within a group, not between the two groups.
  const uint32_t b_tables[7] = {196, 164, 140, 148, 180, 172, 188};
  const uint32_t b_sizes[7] = {28, 16, 20, 20, 16, 20, 16};
  for (uint32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(relocate_->call(k).args[1], kDp + b_tables[k]);
    EXPECT_EQ(relocate_->call(k).args[2], b_sizes[k]);
  }
  ASSERT_EQ(bind_->count(), 1u);
  EXPECT_EQ(bind_->call(0).ecx, kDp);
  ASSERT_EQ(flag_->count(), 1u);
  EXPECT_EQ(flag_->call(0).args[0], 0x3500000u);
  EXPECT_EQ(flag_->call(0).args[1], 1u);
  // The block flag is set back to 1 only after the tables have been fixed up and the records
  // bound.
  EXPECT_EQ(call_log().back(), "BlockFlag");
}

}  // namespace package_objects_test
