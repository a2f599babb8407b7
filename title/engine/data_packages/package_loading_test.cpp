/*
 * Checks the package loading code by running its guest functions on objects laid out by hand in
 * guest memory, with the heap, table and manager routines they call replaced by fakes. The base
 * fixture builds one package, kDp, owned by the package file kFile, and further fixtures add what
 * start-load, records, loaded parts and the ensure call need. A test writes the input words, calls
 * the method, then reads three things: the guest words left behind, the arguments each fake
 * recorded, and the shared call log for order across fakes. The value call_this returns is
 * compared with the bytes of stack arguments the method must pop.
 */
#include <string>
#include <vector>

#include "title/engine/core/heap.h"
#include "title/engine/data_packages/data_package_testing.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_global_setup.h"

namespace package_loading_test {

// The objects are placed by hand, so a new address must stay clear of what the tests write around
// the others; kDp, for example, has its own data at +0x400, a row table at 0x3302000 and its part
// rows at 0x3303000.
constexpr uint32_t kManager = 0x3100000;
constexpr uint32_t kFile = 0x3110000;  // a PackageFile
constexpr uint32_t kPart = 0x3120000;  // a PackagePart
constexpr uint32_t kRequest = 0x3130000;
constexpr uint32_t kDp = 0x3300000;
constexpr uint32_t kRows = 0x3303000;
constexpr uint32_t kHeap = 0x3140000;
constexpr uint32_t kVtable = 0x3380000;
// Entry points for virtual slots 1, 2 and 4. They only need to be distinct, so that each slot gets
// its own fake.
constexpr uint32_t kSlot1 = 0x3390000;
constexpr uint32_t kSlot2 = 0x3390100;
constexpr uint32_t kSlot4 = 0x3390200;

// The fourteen tables and their mask bits, group A then group B.
const uint32_t kTablesA[7] = {92, 108, 100, 116, 132, 124, 156};
// Entry k belongs to entry k of kTablesA, so the two arrays must be edited together. With kMasksB
// these are fourteen different bits that add up to 0x3FFF, the mask that names every table.
const uint32_t kMasksA[7] = {0x1000, 0x0010, 0x0001, 0x0020, 0x0002, 0x0008, 0x0040};
// Both table lists are in fix-up order. The undo paths run each list backwards, and the undo tests
// spell that reversed order out instead of deriving it from these arrays.
const uint32_t kTablesB[7] = {196, 164, 140, 148, 180, 172, 188};
const uint32_t kMasksB[7] = {0x0004, 0x0800, 0x0080, 0x0100, 0x0400, 0x0200, 0x2000};

// Common ground of all the tests: a package with three part rows, linked to its file in both
// directions, and fakes for the table routines, so a test sees which tables were visited without
// any table contents being needed.
class PackageLoadingTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(guest_data::PackageManager, kManager);
    st32(guest_data::HeapTableSlot1, kHeap);
    // Slots 0 and 3 stay null because no test here expects a call through them.
    put_vtable(kVtable, {0, kSlot1, kSlot2, 0, kSlot4});
    // A fake for a callee that removes its own stack arguments must pop the same number of bytes,
    // or the guest stack is off after the call. Delete takes one word, hence 4; the cdecl fakes
    // below pop nothing.
    slot1_ = &fake(kSlot1, "Delete").pops(4);
    slot2_ = &fake(kSlot2, "Destroy");
    slot4_ = &fake(kSlot4, "Unload");
    construct_ = &fake(guest_addr::PackageTable_Construct, "FixA");
    relocate_ = &fake(guest_addr::PackageTable_Relocate, "FixB");
    release_slot_ = &fake(guest_addr::PackageTable_ReleaseSlot, "UnfixA");
    clear_refs_ = &fake(guest_addr::PackageTable_ClearSlotRefs, "UnfixB");
    release_foreign_ = &fake(guest_addr::PackageTable_ReleaseForeign, "UnfixAllA");
    block_flag_ = &fake(guest_addr::MemSetBlockFlag, "BlockFlag");
    callback_ = &fake(guest_addr::MemSetUserWord, "BlockCallback");
    release_ = &fake(guest_addr::PackageManager_ReleaseEntry, "ReleaseEntry").pops(4);
    // Three rows, 0 to 2. The 0x400 is where the data of row 0, the package's own, starts; the
    // loaded-package test writes its end and mask words at kDp + 0x400.
    put_part_table(kDp, kRows, 3, 0x400);
    st32(kDp + DataPackage::kOwner, kFile);
    st32(kFile + PackageFile::kDataPackage, kDp);
  }
  // The tables (descriptor offsets) a fake was called with, in order.
  static std::vector<uint32_t> tables_of(const FakeGuestFunction& f) {
    // The table routines get the package first and the descriptor's address second, so taking kDp
    // off the second argument gives back the offset listed in kTablesA and kTablesB.
    std::vector<uint32_t> out;
    for (const FakeCall& k : f.calls()) {
      EXPECT_EQ(k.args[0], kDp);
      out.push_back(k.args[1] - kDp);
    }
    return out;
  }
  // Assigned afresh in SetUp for each test; they point at the fakes that fake() hands out by
  // reference.
  FakeGuestFunction *slot1_, *slot2_, *slot4_, *construct_, *relocate_, *release_slot_,
      *clear_refs_, *release_foreign_, *block_flag_, *callback_, *release_;
};

// --- start-load -------------------------------------------------------------------------------

class StartLoadTest : public PackageLoadingTest {
 protected:
  // The base SetUp must run first, since it registers the vtable and the slot fakes that kPart is
  // given here.
  void SetUp() override {
    PackageLoadingTest::SetUp();
    put_object(kPart, kVtable);
    st32(kPart + PackageObject::kRequest, kRequest);
    st32(kPart + PackageObject::kQueueValue, 0x66);
    st32(kPart + PackagePart::kIndex, 7);
    alloc_ = &fake(guest_addr::Heap_Alloc, "HeapAlloc").pops(8).returns(0x3500000);
    // An unusual answer, so a test can tell that the result of start-load is the submit call's own
    // answer and not a plain 0 or 1.
    submit_ = &fake(guest_addr::LoadRequest_SubmitRead, "Submit").returns(0x5B);
    failed_ = &fake(guest_addr::Heap_MarkExhausted, "Failed");
    name_ = &fake(guest_addr::Global42585c_Get, "IdName");
  }
  FakeGuestFunction *alloc_, *submit_, *failed_, *name_;
};

// Both start methods share one body, so the same expectations are run over each of them.
TEST_F(StartLoadTest, ReadsWholeSectorsIntoANewBuffer) {
  for (GuestFn start : {PackageObject_StartLoad, PackageObject_StartLoadTraced}) {
    alloc_->clear();
    submit_->clear();
    // One byte over two sectors of 0x800: 0x1001 + 0x7FF = 0x1800, and clearing the low eleven
    // bits leaves 0x1800, three sectors. The rounded size is also written back to the request.
    st32(kRequest + ReadRequest::kByteSize, 0x1001);
    // The first pass leaves its buffer in the request. Without this reset the second pass would
    // call the Unload slot first, and the slot4_ count below would not be 0.
    st32(kRequest + ReadRequest::kBuffer, 0);
    EXPECT_EQ(call_this(start, kPart), 0);
    EXPECT_EQ(c.al(), 0x5Bu);
    EXPECT_EQ(ld32(kRequest + ReadRequest::kByteSize), 0x1800u);
    EXPECT_EQ(ld32(kRequest + ReadRequest::kBuffer), 0x3500000u);
    ASSERT_EQ(alloc_->count(), 1u);
    EXPECT_EQ(alloc_->call(0).ecx, kHeap);
    EXPECT_EQ(alloc_->call(0).args[0], 0x1800u);
    EXPECT_EQ(alloc_->call(0).args[1], 11u);
    ASSERT_EQ(submit_->count(), 1u);
    EXPECT_EQ(submit_->call(0).args[0], kRequest);
    EXPECT_EQ(submit_->call(0).args[1], 0x66u);
  }
  EXPECT_EQ(slot4_->count(), 0u);
  EXPECT_EQ(name_->count(), 0u);  // tracing off
}

TEST_F(StartLoadTest, ObjectHoldingItsBlockIsReady) {
  st32(kRequest + ReadRequest::kBuffer, 0x3500000);  // left from before: unloaded first
  // The Unload fake leaves this word alone, so the block check that follows the unload still finds
  // a block and answers 1 before the request's size is looked at.
  st32(kPart + PackageObject::kBlock, 0x3600000);
  EXPECT_EQ(call_this(PackageObject_StartLoad, kPart), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(slot4_->count(), 1u);
  EXPECT_EQ(alloc_->count(), 0u);
}

// Two ways to get the answer 0. A size of 0 ends the untraced method before any allocation; a
// refused allocation marks the heap as exhausted, submits nothing and leaves the request with a
// null buffer.
TEST_F(StartLoadTest, NothingToReadOrNoBuffer) {
  st32(kRequest + ReadRequest::kByteSize, 0);
  call_this(PackageObject_StartLoad, kPart);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  st32(kRequest + ReadRequest::kByteSize, 0x800);
  alloc_->returns(0);
  call_this(PackageObject_StartLoad, kPart);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(failed_->count(), 1u);
  EXPECT_EQ(submit_->count(), 0u);
  EXPECT_EQ(ld32(kRequest + ReadRequest::kBuffer), 0u);
}

// The name is asked for with the part's index, 7 from SetUp, and only while the trace flag is set;
// the answer plays no part in the load.
TEST_F(StartLoadTest, TracedStartNamesThePart) {
  st8(guest_data::PackageTraceFlag, 1);
  st32(kRequest + ReadRequest::kByteSize, 0x800);
  call_this(PackageObject_StartLoadTraced, kPart);
  ASSERT_EQ(name_->count(), 1u);
  EXPECT_EQ(name_->call(0).args[0], 7u);
}

// --- fix-up and undo --------------------------------------------------------------------------

TEST_F(PackageLoadingTest, FixUpTablesVisitsTheMaskedTablesInOrder) {
  // One record: the binding shows as its PackageRecord_Bind call.
  constexpr uint32_t kArray = 0x3180000, kChunks = 0x3180100, kChunk = 0x3181000;
  // Looking up record 0 goes from the array header to the chunk table and on to the chunk, so all
  // three levels must exist before the tables are fixed up and the records bound.
  st32(kDp + DataPackage::kRecordCount, 1);
  st32(kDp + DataPackage::kRecordArray, kArray);
  st32(kArray + PackageRecordArray::kChunks, kChunks);
  st32(kChunks, kChunk);
  auto& bind = fake(guest_addr::AssetBinding_Bind, "Bind").pops(4);
  // With mask 0 no table is touched, yet the record is still bound, because binding does not
  // depend on the mask. The 4 is the one argument word the method pops.
  EXPECT_EQ(call_this(DataPackage_FixUpTables, kDp, 0u), 4);
  EXPECT_EQ(construct_->count() + relocate_->count(), 0u);
  EXPECT_EQ(bind.count(), 1u);  // always
  EXPECT_EQ(call_this(DataPackage_FixUpTables, kDp, 0x3FFFu), 4);
  EXPECT_EQ(tables_of(*construct_), std::vector<uint32_t>(kTablesA, kTablesA + 7));
  EXPECT_EQ(tables_of(*relocate_), std::vector<uint32_t>(kTablesB, kTablesB + 7));
  // Spot checks of the row size and kind passed along: call 1 is table 108 and call 3 is table
  // 116. Below, relocate calls 0 and 2 are tables 196 and 140.
  EXPECT_EQ(construct_->call(1).args[2], 32u);
  EXPECT_EQ(construct_->call(1).args[3], 2u);
  EXPECT_EQ(construct_->call(3).args[2], 28u);
  EXPECT_EQ(construct_->call(3).args[3], 1u);
  EXPECT_EQ(relocate_->call(0).args[2], 28u);
  EXPECT_EQ(relocate_->call(2).args[2], 20u);
  // Binding comes after both groups, so it must be the last entry in the log.
  EXPECT_EQ(call_log().back(), "Bind");
  // One bit each.
  for (uint32_t k = 0; k < 7; ++k) {
    construct_->clear();
    relocate_->clear();
    // One bit from each group, so exactly one table of each may show up. For k = 0 the mask is
    // 0x1000 | 0x0004 = 0x1004, which names tables 92 and 196.
    call_this(DataPackage_FixUpTables, kDp, kMasksA[k] | kMasksB[k]);
    EXPECT_EQ(tables_of(*construct_), std::vector<uint32_t>{kTablesA[k]});
    EXPECT_EQ(tables_of(*relocate_), std::vector<uint32_t>{kTablesB[k]});
  }
}

TEST_F(PackageLoadingTest, UnfixPartUndoesGroupBThenGroupA) {
  // The part is given by ID here and must reach the table routines as index 2. The later call
  // passes the plain index 1, which is accepted as well.
  EXPECT_EQ(call_this(DataPackage_UnfixPart, kDp, kPartKey + 2, 0xFFFFFFFFu), 8);
  EXPECT_EQ(tables_of(*clear_refs_), (std::vector<uint32_t>{188, 172, 180, 148, 140, 164, 196}));
  EXPECT_EQ(tables_of(*release_slot_), (std::vector<uint32_t>{156, 124, 132, 116, 100, 108, 92}));
  for (const FakeCall& k : clear_refs_->calls()) EXPECT_EQ(k.args[3], 2u);
  for (const FakeCall& k : release_slot_->calls()) EXPECT_EQ(k.args[3], 2u);
  // The two order checks above look at each fake alone; the log shows that group B came before
  // group A.
  EXPECT_EQ(call_log().front(), "UnfixB");
  clear_refs_->clear();
  release_slot_->clear();
  // 0x0204 is 0x0200 for table 172 plus 0x0004 for table 196. They come out in undo order, 172
  // first, and no bit of group A is set.
  call_this(DataPackage_UnfixPart, kDp, 1u, 0x0204u);
  EXPECT_EQ(tables_of(*clear_refs_), (std::vector<uint32_t>{172, 196}));
  EXPECT_EQ(release_slot_->count(), 0u);
  EXPECT_EQ(clear_refs_->call(0).args[3], 1u);
}

TEST_F(PackageLoadingTest, PackageFileUnfixPartUsesThePartMask) {
  constexpr uint32_t kData = 0x3600000;
  // Only part 1 gets data. Part 2 stays without, which is what sends the second call below down
  // the path with the full mask.
  put_part(kRows, 1, kPart, PackageObject::kLoaded, kData);
  st32(kData + PartDataHeader::kTableMask, 0x0001);
  EXPECT_EQ(call_this(PackageFile_UnfixPart, kFile, 1u), 4);
  EXPECT_EQ(tables_of(*release_slot_), std::vector<uint32_t>{100});
  EXPECT_EQ(clear_refs_->count(), 0u);
  // No data: every table.
  release_slot_->clear();
  call_this(PackageFile_UnfixPart, kFile, 2u);
  EXPECT_EQ(release_slot_->count(), 7u);
  EXPECT_EQ(clear_refs_->count(), 7u);
  // Not loaded: nothing.
  release_slot_->clear();
  // With no package behind the file the method must return before it looks up any part; the rows
  // at kDp are still there, so a stray lookup would show up as undo calls.
  st32(kFile + PackageFile::kDataPackage, 0);
  call_this(PackageFile_UnfixPart, kFile, 1u);
  EXPECT_EQ(release_slot_->count(), 0u);
}

TEST_F(PackageLoadingTest, UnfixAllReleasesThePendingParts) {
  constexpr uint32_t kPending = 0x3150000, kKept = 0x3150100;
  put_part(kRows, 1, kPending, PackageObject::kLoaded);
  put_object(kPending, kVtable);
  st8(kPending + PackagePart::kReleasePending, 1);
  // This part is in the releasing state but has no pending flag. It must survive, which shows that
  // the flag decides and not the state.
  put_part(kRows, 2, kKept, PackageObject::kReleasing);
  put_object(kKept, kVtable);
  EXPECT_EQ(call_this(DataPackage_UnfixAll, kDp), 0);
  // No mask is involved here: all seven tables of group A are visited, in undo order. Call 0 is
  // table 156 and call 3 is table 116, whose row sizes are checked next.
  EXPECT_EQ(tables_of(*release_foreign_), (std::vector<uint32_t>{156, 124, 132, 116, 100, 108, 92}));
  EXPECT_EQ(release_foreign_->call(0).args[2], 16u);
  EXPECT_EQ(release_foreign_->call(3).args[2], 28u);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, kManager);
  EXPECT_EQ(release_->call(0).args[0], kPending);
  // The ReleaseEntry fake does not clear the row's part word, so the method still finds the part
  // there and deletes it through slot 1 with argument 1. Afterwards it clears the word itself.
  ASSERT_EQ(slot1_->count(), 1u);
  EXPECT_EQ(slot1_->call(0).ecx, kPending);
  EXPECT_EQ(slot1_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(part_row(kRows, 1) + PackagePartEntry::kPart), 0u);
  EXPECT_EQ(ld32(part_row(kRows, 2) + PackagePartEntry::kPart), kKept);
}

// --- records ----------------------------------------------------------------------------------

class RecordsTest : public PackageLoadingTest {
 protected:
  // Replaces the record array's init and destroy with small working versions on the test heap, so
  // the records can be read back and leaks can be seen.
  void SetUp() override {
    PackageLoadingTest::SetUp();
    // Init: one chunk of `count` records whose embedded objects use the test table.
    init_ = &fake(guest_addr::AssetRecordPool_Init, "RecordsInit").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          uint32_t chunks = heap_.alloc(4);
          // A record takes 80 bytes and its object sits at offset 12, so record i has its object
          // at chunk + 80 * i + 12. The tests below compute their expected addresses in the same
          // way.
          uint32_t chunk = heap_.alloc(80 * k.args[0]);
          st32(chunks, chunk);
          for (uint32_t i = 0; i < k.args[0]; ++i) put_object(chunk + 80 * i + 12, kVtable);
          // The third word is the chunk table that the record lookup follows; AL = 1 then tells
          // the caller that the array was made.
          put_words(k.ecx, {1, k.args[0], chunks, 0, k.args[0]});
          g.set_al(1);
        });
    destroy_ = &fake(guest_addr::AssetRecordPool_Destroy, "RecordsDestroy").does(
        [this](GuestContext&, const FakeCall& k) {
          // The chunk's address is stored in the chunk table, so the chunk is freed first. The
          // header belongs to the caller, which frees it after this call and still needs it intact
          // here.
          uint32_t chunks = ld32(k.ecx + PackageRecordArray::kChunks);
          heap_.free(ld32(chunks));
          heap_.free(chunks);
        });
    bind_ = &fake(guest_addr::AssetBinding_Bind, "RecordBind").pops(4);
  }
  FakeGuestFunction *init_, *destroy_, *bind_;
};

TEST_F(RecordsTest, RecordsAreMadeKeyedBoundAndDestroyed) {
  // Three rows of 28 bytes, with a gap in the keys, so a key counted up from the first one instead
  // of copied from its row would be noticed.
  put_table(kDp, DataPackage::kTable196, 0x3302000, 28, {0x06000001, 0x06000002, 0x06000005});
  EXPECT_EQ(call_this(DataPackage_CreateRecords, kDp), 0);
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordCount), 3u);
  uint32_t array = ld32(kDp + DataPackage::kRecordArray);
  ASSERT_NE(array, 0u);
  EXPECT_EQ(heap_.size(array), 20u);
  ASSERT_EQ(init_->count(), 1u);
  EXPECT_EQ(init_->call(0).ecx, array);
  EXPECT_EQ(init_->call(0).args[0], 3u);
  uint32_t chunk = ld32(ld32(array + PackageRecordArray::kChunks));
  EXPECT_EQ(ld32(chunk + 2 * 80 + PackageRecord::kKey), 0x06000005u);

  EXPECT_EQ(call_this(DataPackage_BindRecords, kDp), 0);
  ASSERT_EQ(bind_->count(), 3u);
  // Record 1 lies at chunk + 80 with its object 12 bytes in, and it must be paired with row 1,
  // which is 28 bytes into the table.
  EXPECT_EQ(bind_->call(1).ecx, chunk + 80 + 12);
  EXPECT_EQ(bind_->call(1).args[0], 0x3302000u + 28);

  EXPECT_EQ(call_this(DataPackage_DestroyRecords, kDp), 0);
  ASSERT_EQ(slot2_->count(), 3u);
  EXPECT_EQ(slot2_->call(2).ecx, chunk + 160 + 12);
  EXPECT_EQ(destroy_->count(), 1u);
  // Three things must go in turn: each object through slot 2, then the chunks through the destroy
  // call, then the header. The cleared word afterwards keeps a second destroy from touching freed
  // memory.
  EXPECT_FALSE(heap_.live(array));
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordArray), 0u);
}

// No rows: no array; binding and destroying do nothing.
TEST_F(RecordsTest, PackageWithoutRecordRows) {
  // A leftover value that is no array. Creating the records must overwrite it even for zero rows,
  // otherwise the destroy call below would take it for a real one.
  st32(kDp + DataPackage::kRecordArray, 0x1234);
  call_this(DataPackage_CreateRecords, kDp);
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordCount), 0u);
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordArray), 0u);
  call_this(DataPackage_BindRecords, kDp);
  call_this(DataPackage_DestroyRecords, kDp);
  EXPECT_EQ(init_->count() + bind_->count() + destroy_->count(), 0u);
}

// An array that cannot be made leaves the package without records instead of writing through a
// null pointer.
TEST_F(RecordsTest, RecordArrayThatCannotBeMade) {
  put_table(kDp, DataPackage::kTable196, 0x3302000, 28, {0x06000001});
  // First failure: the header is allocated but the init answers 0. The header must be freed again,
  // which the live count of 0 confirms.
  init_->does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  call_this(DataPackage_CreateRecords, kDp);
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordArray), 0u);
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordCount), 0u);
  EXPECT_EQ(heap_.live_count(), 0);
  // Second failure: the header itself cannot be had. Count and array must both end at 0, since the
  // bind loop runs by the count alone and would otherwise look up records in a null array.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(DataPackage_CreateRecords, kDp);
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordArray), 0u);
  EXPECT_EQ(ld32(kDp + DataPackage::kRecordCount), 0u);
  call_this(DataPackage_BindRecords, kDp);
  EXPECT_EQ(bind_->count(), 0u);
}

TEST_F(RecordsTest, SetUpMakesTheTimeRecordOnce) {
  // 0x3F800000 is the bit pattern of 1.0f, which SetUp copies into the record's scale word.
  st32(guest_data::FloatOne, 0x3F800000);
  EXPECT_EQ(call_this(DataPackage_SetUp, kDp, kFile), 4);
  EXPECT_EQ(ld32(kDp + DataPackage::kOwner), kFile);
  uint32_t record = ld32(kDp + DataPackage::kTimeRecord);
  ASSERT_NE(record, 0u);
  // One scale word and eight zeroed words: 4 + 8 * 4 = 36 bytes.
  EXPECT_EQ(heap_.size(record), 36u);
  EXPECT_EQ(ldf32(record + PackageTimeRecord::kScale), 1.0f);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(ld32(record + 4 + 4 * k), 0u);
  call_this(DataPackage_SetUp, kDp, kFile);
  EXPECT_EQ(ld32(kDp + DataPackage::kTimeRecord), record);
  // Freed and cleared by hand so that the next call has to allocate again, this time with an
  // allocator that answers 0. The method must then store the null and not write through it.
  heap_.free(record);
  st32(kDp + DataPackage::kTimeRecord, 0);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(DataPackage_SetUp, kDp, kFile);
  EXPECT_EQ(ld32(kDp + DataPackage::kTimeRecord), 0u);
}

// --- heap callbacks ---------------------------------------------------------------------------

TEST_F(PackageLoadingTest, MovedPackageBlockIsFollowed) {
  constexpr uint32_t kMoved = 0x3700000;
  // The callback is given only the block's new address and finds the file through the owner word
  // inside the moved package, so that word has to be present at kMoved.
  st32(kMoved + DataPackage::kOwner, kFile);
  // Any event other than 2 is answered with 0 and must leave the file pointing at the old block.
  c.call_cdecl(kTestReturn, DataPackage_OnBlockMoved, kMoved, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kFile + PackageFile::kDataPackage), kDp);
  c.call_cdecl(kTestReturn, DataPackage_OnBlockMoved, kMoved, 2u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kFile + PackageFile::kDataPackage), kMoved);
  EXPECT_EQ(ld8(kFile + PackageFile::kRefreshNeeded), 1u);
}

TEST_F(PackageLoadingTest, MovedPartBlockMarksItsPackage) {
  constexpr uint32_t kMoved = 0x3700010;
  // The block header lies just in front of the block, and its owner word holds the address of the
  // part's block word, not of the part. The callback subtracts that field's offset to get back to
  // the part.
  st32(kMoved - HeapBlockHeader::kSize + HeapBlockHeader::kOwner, kPart + PackageObject::kBlock);
  st32(kPart + PackagePart::kOwner, kFile);
  c.call_cdecl(kTestReturn, PackagePart_OnBlockMoved, kMoved, 3u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kFile + PackageFile::kRefreshNeeded), 0u);
  c.call_cdecl(kTestReturn, PackagePart_OnBlockMoved, kMoved, 2u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(kFile + PackageFile::kRefreshNeeded), 1u);
}

// --- loaded and unloaded methods --------------------------------------------------------------

TEST_F(PackageLoadingTest, LoadedPackageIsFixedUpShrunkAndEntered) {
  // The buffer taken over is the package the fixture has already built, so the part rows and the
  // own data at +0x400 are in place when the fix-up reads them.
  constexpr uint32_t kBlock = kDp;
  auto& detach = fake(guest_addr::Node339abc_DetachBuffer, "FinishRead").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + PackageObject::kBlock, kBlock); });
  auto& realloc = fake(guest_addr::MemRealloc, "Shrink");
  auto& insert = fake(guest_addr::SortedKeyTable_Insert, "Insert");
  st32(guest_data::FloatOne, 0x3F800000);
  st32(kFile + PackageFile::kDataPackage, 0);
  // The highest value, so the one step forward wraps to 0 and the check below also covers the
  // overflow.
  st32(kFile + PackageFile::kGeneration, 0xFFFFFFFFu);
  // Puts a nonzero value in all four bytes from the parts count on. Loading clears the 16-bit
  // count and two single bytes, and the whole word must then read 0.
  put_words(kFile + PackageFile::kPartsCountingDown, {0x01010202});
  // Mask 0x1001 is 0x1000 for table 92 plus 0x0001 for table 100, and the end word 0x2345 is the
  // size the block is shrunk to.
  put_words(kDp + 0x400, {0x2345, 0x1001});  // own data: end, mask
  EXPECT_EQ(call_this(PackageFile_OnLoaded, kFile), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(detach.count(), 1u);
  EXPECT_EQ(block_flag_->call(0).args[0], kBlock);
  EXPECT_EQ(block_flag_->call(0).args[1], 1u);
  EXPECT_EQ(callback_->call(0).args[1], guest_addr::DataPackage_OnBlockMoved);
  EXPECT_EQ(ld32(kFile + PackageObject::kState), 3u);
  EXPECT_EQ(ld32(kFile + PackageFile::kDataPackage), kBlock);
  EXPECT_EQ(ld32(kFile + PackageFile::kPartsCountingDown), 0u);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 0u);
  EXPECT_EQ(ld32(kDp + DataPackage::kOwner), kFile);
  EXPECT_EQ(tables_of(*construct_), (std::vector<uint32_t>{92, 100}));
  ASSERT_EQ(realloc.count(), 1u);
  EXPECT_EQ(realloc.call(0).args[0], kBlock);
  EXPECT_EQ(realloc.call(0).args[1], 0x2345u);
  ASSERT_EQ(insert.count(), 1u);
  EXPECT_EQ(insert.call(0).ecx, kFile);
  // The package goes into the sorted key table only after it has been set up, fixed up and shrunk.
  EXPECT_EQ(call_log().back(), "Insert");
  // The set-up took a time record from the heap and this test does not unload the package, so it
  // hands the record back itself.
  heap_.free(ld32(kDp + DataPackage::kTimeRecord));
}

// Part 1 arrives with its package loaded and links to part 2, which is loaded already and links
// back. This gives the recursive collection a cycle to stop at.
class PartLoadedTest : public PackageLoadingTest {
 protected:
  static constexpr uint32_t kBlock = 0x3600000;
  static constexpr uint32_t kData2 = 0x3610000;
  void SetUp() override {
    PackageLoadingTest::SetUp();
    fake(guest_addr::Node339abc_DetachBuffer, "FinishRead").does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + PackageObject::kBlock, kBlock); });
    realloc_ = &fake(guest_addr::MemRealloc, "Shrink");
    fake(guest_addr::DataPackage_FindEntry16, "FindEntry16").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = part_row(kRows, k.args[0]); });
    prefetch_ = &fake(guest_addr::DataPackage_PrefetchParts, "Prefetch").pops(4);
    resize_ = &fake(guest_addr::Array_Resize, "Resize").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          // Grows by whole steps until the wanted count fits: from capacity 0 and step 4, a
          // request for 1 gives 4. Word 0 is the capacity, word 1 the step and word 3 the data
          // pointer, which is null on the first growth.
          int32_t cap = lds32(k.ecx) + lds32(k.ecx + 4);
          while (cap < static_cast<int32_t>(k.args[0])) cap += lds32(k.ecx + 4);
          st32(k.ecx + 12, heap_.realloc(ld32(k.ecx + 12), 4 * cap));
          st32(k.ecx, static_cast<uint32_t>(cap));
        });
    st32(kPart + PackagePart::kOwner, kFile);
    st32(kPart + PackagePart::kIndex, 1);
    put_part(kRows, 1, kPart, PackageObject::kReading);
    put_part(kRows, 2, 0x3121000, PackageObject::kLoaded, kData2);
    // Start and end are both offsets from the package, so the block shrinks to the difference,
    // 0x10900 - 0x10000 = 0x900 bytes.
    put_words(part_row(kRows, 1) + PackagePartEntry::kStart, {0x10000});
    put_words(kBlock, {0x10900, 0x0002});      // end, mask
    put_words(kData2, {0, 0x0400});            // linked part's mask
    // Part 1 lists itself as well as part 2. Each part is entered in the list before its links are
    // followed, so both mentions of part 1 are skipped and the recursion ends.
    put_list(kBlock, PartDataHeader::kLinked, kBlock + 0x100, {2, 1});
    put_list(kData2, PartDataHeader::kLinked, kData2 + 0x100, {1});
  }
  FakeGuestFunction *realloc_, *prefetch_, *resize_;
};

TEST_F(PartLoadedTest, LoadedPartCollectsLinkedMasksAndFixesItsTables) {
  st32(kDp + DataPackage::kLoadedMask, 0x1000);
  EXPECT_EQ(call_this(PackagePart_OnLoaded, kPart), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kPart + PackageObject::kState), 3u);
  EXPECT_EQ(callback_->call(0).args[1], guest_addr::PackagePart_OnBlockMoved);
  // The bits already there must stay: 0x1000 | 0x0002 | 0x0400 = 0x1402.
  EXPECT_EQ(ld32(kDp + DataPackage::kLoadedMask), 0x1000u | 0x0002u | 0x0400u);
  EXPECT_EQ(tables_of(*construct_), std::vector<uint32_t>{132});  // the part's own mask
  // The linked part's 0x0400 names table 180 of group B. It is gathered into the package's mask,
  // but only the tables of the part just loaded are fixed up now.
  EXPECT_EQ(relocate_->count(), 0u);
  ASSERT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(realloc_->call(0).args[0], kBlock);
  EXPECT_EQ(realloc_->call(0).args[1], 0x900u);
  EXPECT_EQ(prefetch_->count(), 0u);
  EXPECT_EQ(resize_->count(), 1u);  // the list grew once (by its step of 4) for parts 1 and 2
}

TEST_F(PartLoadedTest, PrefetchWhenThePackageAsksForIt) {
  st8(kDp + DataPackage::kFlags, 0x80);
  call_this(PackagePart_OnLoaded, kPart);
  ASSERT_EQ(prefetch_->count(), 1u);
  EXPECT_EQ(prefetch_->call(0).ecx, kDp);
  EXPECT_EQ(prefetch_->call(0).args[0], 1u);
}

// A part whose package is not loaded only becomes loaded.
TEST_F(PartLoadedTest, PartOfAnUnloadedPackage) {
  // The part still takes over its block and changes state, but with no package there are no tables
  // to fix up, no mask to add to and no row to take a start from, so the block keeps its size.
  st32(kFile + PackageFile::kDataPackage, 0);
  call_this(PackagePart_OnLoaded, kPart);
  EXPECT_EQ(ld32(kPart + PackageObject::kState), 3u);
  EXPECT_EQ(construct_->count() + relocate_->count() + realloc_->count(), 0u);
  EXPECT_EQ(ld32(kDp + DataPackage::kLoadedMask), 0u);
}

TEST_F(PackageLoadingTest, UnloadedPartUndoesItsRowsUnlessPending) {
  constexpr uint32_t kData = 0x3600000;
  auto& free_data = fake(guest_addr::Node339abc_FreeBuffers, "FreeData");
  put_part(kRows, 1, kPart, PackageObject::kLoaded, kData);
  st32(kPart + PackagePart::kOwner, kFile);
  st32(kPart + PackagePart::kIndex, 1);
  // Bit 0x2000 names table 188 alone. The mask lives in the part's own data, so the rows must be
  // undone before that data is freed; the log check below holds that order.
  st32(kData + PartDataHeader::kTableMask, 0x2000);
  EXPECT_EQ(call_this(PackagePart_OnUnload, kPart), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(tables_of(*clear_refs_), std::vector<uint32_t>{188});
  EXPECT_EQ(free_data.count(), 1u);
  EXPECT_EQ(call_log().back(), "FreeData");
  clear_refs_->clear();
  // With the pending flag set the row undo is skipped, but the data is freed all the same.
  st8(kPart + PackagePart::kReleasePending, 1);
  call_this(PackagePart_OnUnload, kPart);
  EXPECT_EQ(clear_refs_->count(), 0u);
  EXPECT_EQ(free_data.count(), 2u);
}

TEST_F(PackageLoadingTest, UnloadedPackageUndoesEverything) {
  constexpr uint32_t kCompanion = 0x3160000;
  auto& release_all = fake(guest_addr::DataPackage_ReleaseAllParts, "ReleaseAll");
  auto& free_data = fake(guest_addr::Node339abc_FreeBuffers, "FreeData");
  put_object(kCompanion, kVtable);
  st32(kDp + DataPackage::kCompanion, kCompanion);
  uint32_t time_record = heap_.alloc(36);
  st32(kDp + DataPackage::kTimeRecord, time_record);
  // The unload method reaches the package through the file's block word, not through its package
  // pointer, so this word must be set for anything to be undone.
  st32(kFile + PackageObject::kBlock, kDp);
  st32(kFile + PackageFile::kGeneration, 4);
  EXPECT_EQ(call_this(PackageFile_OnUnload, kFile), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(release_all.count(), 1u);
  EXPECT_EQ(tables_of(*clear_refs_), (std::vector<uint32_t>{188, 172, 180, 148, 140, 164, 196}));
  EXPECT_EQ(tables_of(*release_slot_), (std::vector<uint32_t>{156, 124, 132, 116, 100, 108, 92}));
  // Part index 0 stands for the package's own rows; the other parts are left to the ReleaseAll
  // call before it.
  for (const FakeCall& k : release_slot_->calls()) EXPECT_EQ(k.args[3], 0u);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).args[0], kCompanion);
  // As with pending parts, the release fake leaves the companion in place, so the method has to
  // delete it through slot 1 and clear the word.
  EXPECT_EQ(slot1_->count(), 1u);
  EXPECT_EQ(ld32(kDp + DataPackage::kCompanion), 0u);
  EXPECT_FALSE(heap_.live(time_record));
  EXPECT_EQ(ld32(kDp + DataPackage::kTimeRecord), 0u);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 5u);
  EXPECT_EQ(ld32(kFile + PackageFile::kDataPackage), 0u);
  EXPECT_EQ(free_data.count(), 1u);
}

TEST_F(PackageLoadingTest, ReleasePartsAndRefresh) {
  auto& release_all = fake(guest_addr::DataPackage_ReleaseAllParts, "ReleaseAll").returns(0);
  auto& bind = fake(guest_addr::DataPackage_BindRecords, "Bind");
  // The generation moves only when the release call answers 1: it stays 4 after the first call and
  // becomes 5 after the second, which also fixes up all fourteen tables.
  st32(kFile + PackageFile::kGeneration, 4);
  call_this(DataPackage_ReleasePartsAndRefresh, kDp);
  EXPECT_EQ(construct_->count(), 0u);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 4u);
  release_all.returns(1);
  call_this(DataPackage_ReleasePartsAndRefresh, kDp);
  EXPECT_EQ(construct_->count(), 7u);
  EXPECT_EQ(relocate_->count(), 7u);
  EXPECT_EQ(bind.count(), 1u);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 5u);
}

// --- ensure -----------------------------------------------------------------------------------

class EnsureTest : public PackageLoadingTest {
 protected:
  void SetUp() override {
    PackageLoadingTest::SetUp();
    // Indexed by the object's state, 0 to 4: idle, queued, being read, loaded, counting down. The
    // method compares the entry it reads with these targets, so the table must be filled before
    // any call.
    put_words(guest_data::PackageFile_Ensure_JumpTable,
              {guest_addr::PackageFile_Ensure_Entry1C3B4B, guest_addr::PackageFile_Ensure_Entry1C3BB3,
               guest_addr::PackageFile_Ensure_Entry1C3BA0, guest_addr::PackageFile_Ensure_Entry1C3A36,
               guest_addr::PackageFile_Ensure_Entry1C3A3C});
    put_words(kRecordAt, {0, 0x12345});
    fake(guest_addr::PackageManager_FindRecordByObject, "FileRecordOf").pops(4).returns(kRecordAt);
    request_ = &fake(guest_addr::Node339abc_SetNameRef, "CreateRequest").pops(12);
    // Queueing answers 1 and loading at once answers 0, so the result alone tells which of the two
    // paths an idle package took.
    queue_ = &fake(guest_addr::PackageManager_QueueEntry, "Queue").pops(12).returns(1);
    now_ = &fake(guest_addr::PackageManager_LoadNow, "LoadNow").pops(4).returns(0);
    wait_ = &fake(guest_addr::PackageManager_WaitEntry, "Wait");
    bind_ = &fake(guest_addr::DataPackage_BindRecords, "Bind");
  }
  // Sets the state, runs the method and returns AL, the only part of the result the method
  // defines. Each call must pop its two argument words, 8 bytes.
  uint8_t ensure(uint32_t state, uint32_t async, uint32_t queue_value = 0x31) {
    st32(kFile + PackageObject::kState, state);
    EXPECT_EQ(call_this(PackageFile_Ensure, kFile, async, queue_value), 8);
    return c.al();
  }
  static constexpr uint32_t kRecordAt = 0x3170000;
  FakeGuestFunction *request_, *queue_, *now_, *wait_, *bind_;
};

TEST_F(EnsureTest, IdlePackageRequestsItsWholeRootBlock) {
  EXPECT_EQ(ensure(0, 1), 1);
  ASSERT_EQ(request_->count(), 1u);
  EXPECT_EQ(request_->call(0).ecx, kFile);
  EXPECT_EQ(request_->call(0).args[0], kRecordAt);
  // The size asked for is the second word of the file record, set to 0x12345 in SetUp.
  EXPECT_EQ(request_->call(0).args[1], 0x12345u);
  EXPECT_EQ(request_->call(0).args[2], 0u);
  ASSERT_EQ(queue_->count(), 1u);
  EXPECT_EQ(queue_->call(0).args[0], kFile);
  EXPECT_EQ(queue_->call(0).args[1], 0x31u);
  EXPECT_EQ(queue_->call(0).args[2], 0u);
  EXPECT_EQ(ensure(0, 0), 0);  // LoadNow answered 0
  EXPECT_EQ(now_->count(), 1u);
}

TEST_F(EnsureTest, QueuedReadingLoadedAndUnknownStates) {
  EXPECT_EQ(ensure(1, 0), 0);
  EXPECT_EQ(ensure(2, 1), 0);
  EXPECT_EQ(wait_->count(), 0u);
  // A synchronous call waits for the read but still answers 0; a caller has to ask again to learn
  // that the package has become usable.
  EXPECT_EQ(ensure(2, 0), 0);
  ASSERT_EQ(wait_->count(), 1u);
  EXPECT_EQ(wait_->call(0).args[0], kFile);
  EXPECT_EQ(wait_->call(0).args[1], 1u);
  EXPECT_EQ(ensure(3, 0), 1);
  // States above 4 are turned away before the table is read. The all-ones value checks that the
  // comparison is unsigned: as -1 it would pass and read in front of the table.
  EXPECT_EQ(ensure(5, 0), 0);
  EXPECT_EQ(ensure(0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(request_->count() + construct_->count(), 0u);
}

// A package counting down comes back without a read, with a new generation.
TEST_F(EnsureTest, ReleasedPackageIsReactivated) {
  st32(kFile + PackageObject::kBlock, kDp);
  // Cleared so that the check below proves the pointer is restored from the block word, which is
  // still set.
  st32(kFile + PackageFile::kDataPackage, 0);
  st32(kFile + PackageFile::kGeneration, 6);
  EXPECT_EQ(ensure(4, 1), 1);
  EXPECT_EQ(ld32(kFile + PackageObject::kState), 3u);
  EXPECT_EQ(ld32(kFile + PackageFile::kDataPackage), kDp);
  EXPECT_EQ(ld32(kFile + PackageFile::kGeneration), 7u);
  EXPECT_EQ(block_flag_->call(0).args[0], kDp);
  EXPECT_EQ(block_flag_->call(0).args[1], 1u);
  EXPECT_EQ(construct_->count(), 7u);
  EXPECT_EQ(relocate_->count(), 7u);
  EXPECT_EQ(bind_->count(), 1u);
  EXPECT_EQ(request_->count(), 0u);
}

// An entry of the title's table that is none of the known cases goes on through the indirect
// path with the caller's arguments.
TEST_F(EnsureTest, UnknownCaseTargetIsDispatched) {
  // Swaps the entry for state 1, one word into the table.
  st32(guest_data::PackageFile_Ensure_JumpTable + 4, 0x3F00000);
  // It pops 8 because the target takes over the caller's two argument words, and its answer 0x77
  // must come back unchanged as the method's own.
  auto& other = fake(0x3F00000, "Other").pops(8).returns(0x77);
  ensure(1, 1, 0x31);
  ASSERT_EQ(other.count(), 1u);
  EXPECT_EQ(other.call(0).ecx, kFile);
  EXPECT_EQ(other.call(0).args[1], 0x31u);
  EXPECT_EQ(c.al(), 0x77u);
}

}  // namespace package_loading_test
