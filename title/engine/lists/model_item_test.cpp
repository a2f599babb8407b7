/*
 * Runs the model item's routines against a fake title heap and checks the results in guest memory.
 * The fixture builds a chain from package to root to sequence table to sequence, and replaces the
 * engine calls around it with fakes that record their arguments. Bind reaches the sequence through
 * the package's table, while the getters reach it through the reference lookup, so a test chooses
 * that lookup's answer itself. Tests that read records have to bind first, because the record
 * block exists from Bind until Clear. Several tests fill memory with a marker value beforehand to
 * tell a written field from one left alone.
 */
#include "title/engine/lists/model_item.h"

#include <cmath>
#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace model_item_test {

// Fixed guest addresses, not host pointers. A structure must stay short of the next address: the
// table's four 16-byte entries, for example, run from 0x521000 to 0x521040.
constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kPackage = 0x510000;  // PackageFile
constexpr uint32_t kRoot = 0x520000;     // its loaded data root
constexpr uint32_t kTable = 0x521000;    // the +124 table's entries
constexpr uint32_t kSeq = 0x530000;      // the ModelSequence
constexpr uint32_t kSeqVtable = 0x531000;
constexpr uint32_t kBoundsRecord = 0x532000;
constexpr uint32_t kSlotCounts = 0x533000;
constexpr uint32_t kEntry = 0x540000;    // what the reference lookup answers
constexpr uint32_t kQueue = 0x550000;
constexpr uint32_t kOut = 0x560000;
constexpr uint32_t kSeqId = 0x0C000123;
constexpr uint32_t kBoundsSlot = 0x570000;  // the sequence's slot 4 (a fake)

// Keeps pointers to the shared fakes so that a test can change an answer halfway through or read
// the recorded calls. The defaults let Bind succeed while the item's own reference stays
// unresolved.
class ModelItemTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatMinusOne, -1.0f);
    // An answer of 0 means the reference does not resolve. Tests that need the sequence through
    // the item switch this to kEntry.
    lookup_ = &fake(guest_addr::PackageRef_Lookup124, "Lookup124").returns(0);
    find_ = &fake(guest_addr::IdTable_Find, "IdTable_Find").returns(2);
    // pops(4) makes the fake remove its one stack argument itself, as the real callee would. A
    // wrong count would leave the guest stack pointer off after the call.
    set_rate_ = &fake(guest_addr::RateNode_SetRate, "RateNode_SetRate").pops(4);
    unbind_ = &fake(guest_addr::ModelItem_UnbindRecord, "UnbindRecord").pops(4);
    stop_ = &fake(guest_addr::SoundQueue_StopByInstanceWord, "StopByOwner").pops(8);
    st32(guest_data::SoundQueueObject, kQueue);
    // Package -> root -> the +124 table {count 4, keyed 0, offset to the entries}; entry 2 = seq.
    st32(kPackage + SequenceTable::kPackageRoot, kRoot);
    uint32_t desc = kRoot + SequenceTable::kDescriptor;
    // The offset counts from its own word, not from the root. With the descriptor at root + 124
    // the word lies at 0x520080, so it holds 0x521000 - 0x520080 = 0xF80.
    put_words(desc, {4, kTable - (desc + 4)});
    // Must match the index the IdTable_Find fake answers: 2, with 16 bytes per entry, gives kTable
    // + 32.
    st32(kTable + 2 * 16 + SequenceTable::kEntryObject, kSeq);
    st32(kEntry + SequenceTable::kEntryObject, kSeq);
  }

  // A sequence of n records with the given slot counts and counters.
  void put_sequence(uint8_t n, uint8_t counters, std::vector<uint16_t> slot_counts, bool master,
                    uint8_t flags = 0) {
    st32(kSeq, kSeqVtable);
    // n includes the master record when there is one, whereas the item's own count after Bind
    // leaves it out.
    st8(kSeq + ModelSequence::kRecordCount, n);
    st8(kSeq + ModelSequence::kCounterCount, counters);
    st8(kSeq + ModelSequence::kFlags, flags);
    stf32(kSeq + ModelSequence::kFrameRate, 30.0f);
    uint16_t total = 0;
    for (size_t i = 0; i < slot_counts.size(); ++i) {
      // The upper half holds junk because the slot count is just the low 16 bits of the word. Code
      // that read all 32 bits would get a huge count and fail the layout checks.
      st32(kSlotCounts + 4 * static_cast<uint32_t>(i), 0xABCD0000u | slot_counts[i]);
      total = static_cast<uint16_t>(total + slot_counts[i]);
    }
    // Relative to the address of this field itself, like the package table's offset.
    st32(kSeq + ModelSequence::kSlotCountTable, kSlotCounts - (kSeq + ModelSequence::kSlotCountTable));
    st16(kSeq + ModelSequence::kTotalSlots, total);
    // Bit 1 marks the last record as the master; bit 2 is set in both cases.
    st32(kSeq + ModelSequence::kSequenceFlags, master ? 0x6u : 0x4u);
  }

  // Reads the block pointer afresh on every call, so it follows a rebinding. It needs a bound
  // item: after Clear the pointer is 0 and the result would be a small bogus address.
  uint32_t record(uint32_t i) { return ld32(kItem + ModelItem::kRecords) + 32 * i; }

  FakeGuestFunction* lookup_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* set_rate_ = nullptr;
  FakeGuestFunction* unbind_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
};

TEST_F(ModelItemTest, ConstructClearsItsFieldsAfterTheRateNodeBase) {
  auto& ctor = fake(guest_addr::RateNode_ctor, "RateNode_ctor");
  // The fake base constructor writes nothing, so a byte that is no longer 0x51 was written by
  // ModelItem_Construct itself. The four extra bytes reveal a write past the end of the object.
  guest_fill(kItem, 0x51, ModelItem::kSize + 4);
  // call_this answers the number of argument bytes the routine pops: 0 here without stack
  // arguments, 8 for Bind with two.
  EXPECT_EQ(call_this(ModelItem_Construct, kItem), 0);
  EXPECT_EQ(c.g_eax, kItem);
  ASSERT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ctor.call(0).ecx, kItem);
  // The return address identifies the call site, here the routine's address plus the site number
  // 1.
  EXPECT_EQ(ctor.call(0).ret, guest_addr::ModelItem_Construct + 1);
  EXPECT_EQ(ld32(kItem), guest_data::ModelItem_vtable);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), -1.0f);
  for (uint32_t off = ModelItem::kRecords; off < ModelItem::kSize; off += 4) {
    if (off == ModelItem::kRecordCount) {
      EXPECT_EQ(ld32(kItem + off), 0x51000000u);  // three bytes cleared, the fourth kept
    } else {
      EXPECT_EQ(ld32(kItem + off), 0u) << off;
    }
  }
  EXPECT_EQ(ld32(kItem + ModelItem::kSize), 0x51515151u);  // nothing past the object
  EXPECT_EQ(ld32(kItem + ModelItem::kRate), 0x51515151u);   // the base's fields untouched here
}

TEST_F(ModelItemTest, ConstantGetters) {
  struct Case {
    GuestFn fn;
    uint32_t eax;
  };
  const Case cases[] = {{ModelItem_ClassDescriptor, guest_data::ModelItem_TypeDescriptor},
                        {ModelItem_ClassRecord, guest_data::ModelItem_ClassConstant},
                        {ModelItem_ObjectSize, 328}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kItem), 0);
    EXPECT_EQ(c.g_eax, k.eax);
  }
}

TEST_F(ModelItemTest, BindBuildsTheRecordBlock) {
  // 5 records, the last the master; 10 slots; 2 counters: 160 + 80 + 8 = 248 -> 256 bytes.
  put_sequence(5, 2, {1, 0, 3, 2, 4}, true);
  // Both fields are given values beforehand to show the difference: Bind resets the mode but must
  // keep the listener.
  st32(kItem + ModelItem::kListener, 0x777);
  st32(kItem + ModelItem::kMode, 3);
  EXPECT_EQ(call_this(ModelItem_Bind, kItem, kPackage, kSeqId), 8);
  EXPECT_EQ(c.al(), 1u);
  uint32_t block = ld32(kItem + ModelItem::kRecords);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(heap_.size(block), 256u);
  EXPECT_EQ(alloc_->call(0).args[0], 256u);
  // Five records in the sequence less the master leaves 4. The master still occupies the fifth
  // place in the block, at index 4.
  EXPECT_EQ(ld8(kItem + ModelItem::kRecordCount), 4u);
  EXPECT_EQ(ld8(kItem + ModelItem::kHasMasterRecord), 1u);
  EXPECT_EQ(ld32(kItem + ModelItem::kMode), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kEventMask), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 0.0f);
  EXPECT_EQ(ld32(kItem + ModelItem::kListener), 0x777u);  // survives rebinding
  // IdTable_Find(id, descriptor, 16).
  ASSERT_EQ(find_->count(), 1u);
  EXPECT_EQ(find_->call(0).args[0], kSeqId);
  EXPECT_EQ(find_->call(0).args[1], kRoot + 124);
  EXPECT_EQ(find_->call(0).args[2], 16u);
  // The records: slots laid out after the five records, in record order.
  const uint32_t slot_before[] = {0, 1, 1, 4, 6};
  const uint16_t counts[] = {1, 0, 3, 2, 4};
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t r = block + 32 * i;
    EXPECT_EQ(ldf32(r + ModelRecord::kLocalTime), 0.0f);
    EXPECT_EQ(ldf32(r + ModelRecord::kStart), 0.0f);
    EXPECT_EQ(ld32(r + ModelRecord::kObject), 0u);
    EXPECT_EQ(ld8(r + ModelRecord::kKind), 255u);
    EXPECT_EQ(ld8(r + ModelRecord::kBound), 0u);
    EXPECT_EQ(ld8(r + ModelRecord::kIndex), i);
    EXPECT_EQ(ld8(r + ModelRecord::kParent), 255u);
    // Holds for record 4 too: Bind does not flag the master in its record, so at this point the
    // item's kHasMasterRecord is what tells.
    EXPECT_EQ(ld8(r + ModelRecord::kIsMaster), 0u);
    // The slot offset counts from the record, not from the block. Record 2 sits at block + 64 and
    // its slots at block + 160 + 8 = 168, so it stores 104. Moving a record without adjusting this
    // would break it.
    EXPECT_EQ(r + ld16(r + ModelRecord::kSlotOffset), block + 160 + 8 * slot_before[i]) << i;
    EXPECT_EQ(ld16(r + ModelRecord::kSlotCount), counts[i]);
    EXPECT_EQ(ld32(r + ModelRecord::kEventOffset), 0xFFFFFFFFu);
    // The allocation still shows its fill pattern here, so code must not read this field before
    // something has set it.
    EXPECT_EQ(ld32(r + ModelRecord::kActiveChannels), 0x51515151u);  // not written
  }
  // Slots and counters, bytes 160 to 247, start as zero. The 8 padding bytes after them are not
  // checked.
  for (uint32_t off = 160; off < 248; off += 4) EXPECT_EQ(ld32(block + off), 0u) << off;
  // The counters follow the ten slots: 160 + 10 * 8 = 240.
  EXPECT_EQ(ld32(kItem + ModelItem::kCounters), block + 240);
  // Rate from the sequence's frame rate; the reference unresolved.
  ASSERT_EQ(set_rate_->count(), 1u);
  // The float travels as a stack word, so the comparison is on its bit pattern.
  EXPECT_EQ(set_rate_->call(0).args[0], bits(30.0f));
  EXPECT_EQ(ld32(kItem + ModelItem::kPackage), kPackage);
  EXPECT_EQ(ld32(kItem + ModelItem::kTypedId), kSeqId);
  EXPECT_EQ(ld32(kItem + ModelItem::kGeneration), 0xFFFFFFFFu);
}

TEST_F(ModelItemTest, BindBlockSizeIsPaddedTo16) {
  put_sequence(3, 2, {4, 4, 2}, false);  // 96 + 80 + 8 = 184 -> 192
  call_this(ModelItem_Bind, kItem, kPackage, kSeqId);
  EXPECT_EQ(heap_.size(ld32(kItem + ModelItem::kRecords)), 192u);
  EXPECT_EQ(ld8(kItem + ModelItem::kRecordCount), 3u);
  EXPECT_EQ(ld8(kItem + ModelItem::kHasMasterRecord), 0u);
  // No counters: the counters word is left as it was.
  put_sequence(3, 0, {4, 4, 2}, false);
  // A marker, not a usable pointer. With a counter count of 0 the word may hold a stale value, so
  // the count has to be checked before the pointer is used.
  st32(kItem + ModelItem::kCounters, 0x4444);
  call_this(ModelItem_Bind, kItem, kPackage, kSeqId);
  EXPECT_EQ(ld32(kItem + ModelItem::kCounters), 0x4444u);
}

TEST_F(ModelItemTest, BindFailuresLeaveTheItemUnbound) {
  struct Case {
    const char* name;
    uint32_t package;
    uint32_t root;
    uint32_t index;
    uint32_t table_offset_zero;
    uint32_t seq_word;
  };
  const Case cases[] = {
      {"no package", 0, kRoot, 2, 0, kSeq},
      {"not loaded", kPackage, 0, 2, 0, kSeq},
      {"ID not found", kPackage, kRoot, 0xFFFFFFFF, 0, kSeq},
      {"no entries", kPackage, kRoot, 2, 1, kSeq},
      {"entry without object", kPackage, kRoot, 2, 0, 0},
  };
  // Every round binds successfully first and then breaks one link of the chain, so the failing
  // Bind has an earlier block to release.
  for (const Case& k : cases) {
    put_sequence(2, 0, {1, 1}, false);
    call_this(ModelItem_Bind, kItem, kPackage, kSeqId);  // bound before
    uint32_t old = ld32(kItem + ModelItem::kRecords);
    ASSERT_TRUE(heap_.live(old));
    st32(kPackage + SequenceTable::kPackageRoot, k.root);
    find_->returns(k.index);
    uint32_t desc = kRoot + SequenceTable::kDescriptor;
    // A stored offset of 0 means there are no entries, and is not taken as a table beginning at
    // the offset word.
    st32(desc + 4, k.table_offset_zero ? 0 : kTable - (desc + 4));
    st32(kTable + 2 * 16 + SequenceTable::kEntryObject, k.seq_word);
    st32(kItem + ModelItem::kMode, 1);
    // AL starts as 0xFF, so the 0 checked below must come from Bind rather than from a leftover
    // register value.
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(ModelItem_Bind, kItem, k.package, kSeqId), 8) << k.name;
    EXPECT_EQ(c.al(), 0u) << k.name;
    EXPECT_FALSE(heap_.live(old)) << k.name;  // the earlier binding was cleared
    EXPECT_EQ(ld32(kItem + ModelItem::kRecords), 0u) << k.name;
    EXPECT_EQ(ld32(kItem + ModelItem::kPackage), 0u) << k.name;
    EXPECT_EQ(ld32(kItem + ModelItem::kGeneration), 0xFFFFFFFFu) << k.name;
    EXPECT_EQ(ld32(kItem + ModelItem::kMode), 0u) << k.name;
    EXPECT_EQ(ld32(kItem + ModelItem::kEventMask), 0xFFFFFFFFu) << k.name;
    // restore
    st32(kPackage + SequenceTable::kPackageRoot, kRoot);
    find_->returns(2);
    st32(desc + 4, kTable - (desc + 4));
    st32(kTable + 2 * 16 + SequenceTable::kEntryObject, kSeq);
  }
}

TEST_F(ModelItemTest, BindAnswersZeroWhenTheBlockCannotBeAllocated) {
  put_sequence(2, 0, {1, 1}, false);
  // Overrides the heap's allocator to answer null, although the sequence itself has been found.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(ModelItem_Bind, kItem, kPackage, kSeqId);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kRecords), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kPackage), 0u);
  // The rate is set after the allocation, so a failure there leaves the rate as it was.
  EXPECT_EQ(set_rate_->count(), 0u);
}

TEST_F(ModelItemTest, ClearStopsOwnedSoundsUnbindsFromTheLastAndFreesTheBlock) {
  put_sequence(4, 1, {1, 1, 1, 1}, true, ModelSequence::kOwnsSounds);
  call_this(ModelItem_Bind, kItem, kPackage, kSeqId);
  uint32_t block = ld32(kItem + ModelItem::kRecords);
  st32(record(0) + ModelRecord::kObject, 0x600000);
  st32(record(2) + ModelRecord::kObject, 0x600100);
  st32(record(3) + ModelRecord::kObject, 0x600200);  // the master record: not unbound here
  // One bit per record: 5 is binary 101, for records 0 and 2. The four words after the bound bits
  // are filled as well because Clear has to zero all eight.
  put_words(kItem + ModelItem::kBoundBits, {5, 0, 0, 0, 5, 0, 0, 0});
  st32(kItem + ModelItem::kCursor, 0x40);
  lookup_->returns(kEntry);
  EXPECT_EQ(call_this(ModelItem_Clear, kItem), 0);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).ecx, kQueue);
  // The owner word is the item's address with bit 29 set: 0x500000 becomes 0x20500000.
  EXPECT_EQ(stop_->call(0).args[0], 0x20500000u);
  EXPECT_EQ(stop_->call(0).args[1], 1u);
  ASSERT_EQ(unbind_->count(), 2u);
  // Record 2 at block + 64 goes before record 0. Both calls receive an address inside the block,
  // which is why it may not be freed until they are done.
  EXPECT_EQ(unbind_->call(0).args[0], block + 64);
  EXPECT_EQ(unbind_->call(1).args[0], block);
  EXPECT_EQ(unbind_->call(0).ecx, kItem);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(ld32(kItem + ModelItem::kRecords), 0u);
  EXPECT_EQ(ld8(kItem + ModelItem::kRecordCount), 0u);
  // Since this flag outlives Clear, it says nothing about whether the item is bound; kRecords
  // does.
  EXPECT_EQ(ld8(kItem + ModelItem::kHasMasterRecord), 1u);  // left as it was
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 0x40u);
  for (uint32_t n = 0; n < 8; ++n) EXPECT_EQ(ld32(kItem + ModelItem::kBoundBits + 4 * n), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kTypedId), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kGeneration), 0xFFFFFFFFu);
  // The first four entries come from Bind and the other five from Clear. The lookup comes first in
  // Clear because the sequence's flags decide whether sounds are stopped.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Lookup124", "IdTable_Find", "MemAlloc",
                                                  "RateNode_SetRate", "Lookup124", "StopByOwner",
                                                  "UnbindRecord", "UnbindRecord", "MemFree"}));
}

TEST_F(ModelItemTest, ClearWithoutOwnedSoundsOrWhenUnresolvedStopsNothing) {
  // First call: the sequence resolves but lacks the flag. Second call: the flag is set but the
  // sequence does not resolve. The item has no block either, so nothing is freed.
  put_sequence(1, 0, {1}, false, 0);
  lookup_->returns(kEntry);
  call_this(ModelItem_Clear, kItem);
  st8(kSeq + ModelSequence::kFlags, ModelSequence::kOwnsSounds);
  lookup_->returns(0);
  call_this(ModelItem_Clear, kItem);
  EXPECT_EQ(stop_->count(), 0u);
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(ModelItemTest, DeletingDestructorClearsThenEndsTheBaseThenFrees) {
  auto& dtor = fake(guest_addr::RateNode_dtor, "RateNode_dtor");
  uint32_t obj = heap_.alloc(ModelItem::kSize);
  // Bind clears the earlier binding first, so the record pointer must be 0 here or Bind would try
  // to free garbage.
  guest_fill(obj, 0, ModelItem::kSize);
  put_sequence(1, 0, {1}, false);
  call_this(ModelItem_Bind, obj, kPackage, kSeqId);
  uint32_t block = ld32(obj + ModelItem::kRecords);
  st32(obj, 0x1234);
  EXPECT_EQ(call_this(ModelItem_DeletingDestructor, obj, 1u), 4);
  EXPECT_EQ(c.g_eax, obj);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_FALSE(heap_.live(obj));
  ASSERT_EQ(dtor.count(), 1u);
  EXPECT_EQ(dtor.call(0).ecx, obj);
  EXPECT_EQ(dtor.call(0).ret, guest_addr::ModelItem_DeletingDestructor + 4);
  // The record block is freed while the object is still whole, then the base destructor runs, and
  // the object's own memory goes last.
  std::vector<std::string> tail = call_log().last(4);
  EXPECT_EQ(tail, (std::vector<std::string>{"Lookup124", "MemFree", "RateNode_dtor", "MemFree"}));

  uint32_t obj2 = heap_.alloc(ModelItem::kSize);
  guest_fill(obj2, 0, ModelItem::kSize);
  // Argument 0 destroys the object without freeing it. The fake base destructor writes nothing, so
  // the vtable stored by the routine can still be seen.
  call_this(ModelItem_DeletingDestructor, obj2, 0u);
  EXPECT_EQ(ld32(obj2), guest_data::ModelItem_vtable);
  EXPECT_TRUE(heap_.live(obj2));
}

TEST_F(ModelItemTest, TimeGettersAnswerMinusOneWhenUnresolved) {
  put_sequence(1, 0, {1}, false);
  // A third has no exact binary form, so the result shows the precision the division was done in.
  stf32(kSeq + ModelSequence::kFrameRate, 3.0f);
  stf32(kItem + ModelItem::kTime, 1.0f);
  for (GuestFn fn : {ModelItem_GetFloat252, ModelItem_GetTimeSeconds}) {
    lookup_->returns(0);
    EXPECT_EQ(call_this(fn, kItem), 0);
    // The getters return their float on the x87 stack. It must be popped, or it would stay there
    // for the next call.
    EXPECT_EQ(c.fpop(), -1.0);
  }
  lookup_->returns(kEntry);
  call_this(ModelItem_GetFloat252, kItem);
  EXPECT_EQ(c.fpop(), 1.0);
  // The lookup's object is the package reference embedded at offset 28 of the item, not the item.
  EXPECT_EQ(lookup_->call(0).ecx, kItem + 28);
  call_this(ModelItem_GetTimeSeconds, kItem);
  EXPECT_EQ(c.fpop(), 1.0 / 3.0);
  // Clears the x87 precision control bits, which selects 24-bit results. The same division must
  // now round to a float's 1/3, so the getter has to honour the guest's control word.
  c.g_fpu_cw = 0x007F;
  call_this(ModelItem_GetTimeSeconds, kItem);
  EXPECT_EQ(c.fpop(), static_cast<double>(1.0f / 3.0f));
}

TEST_F(ModelItemTest, GetSequence) {
  put_sequence(1, 0, {1}, false);
  lookup_->returns(kEntry);
  call_this(ModelItem_GetSequence, kItem);
  EXPECT_EQ(c.g_eax, kSeq);
  lookup_->returns(0);
  call_this(ModelItem_GetSequence, kItem);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ModelItemTest, FindIdByTypedIndexOrByTheRecordsEvents) {
  put_sequence(3, 0, {0, 0, 0}, false);
  call_this(ModelItem_Bind, kItem, kPackage, kSeqId);
  auto& typed = fake(guest_addr::DataPackage_FindTypedIndex, "FindTypedIndex").pops(4);
  // Records 0 and 2 bound; record 1 unbound with an event that would match.
  put_words(0x600000 + ModelItem::kTypedId, {0x8D000007});
  put_words(0x600100 + ModelItem::kTypedId, {0x8D000009});
  st32(record(0) + ModelRecord::kObject, 0x600000);
  st32(record(2) + ModelRecord::kObject, 0x600100);
  st32(record(0) + ModelRecord::kEventOffset, 0x10);
  st32(record(1) + ModelRecord::kEventOffset, 0x20);
  st32(record(2) + ModelRecord::kEventOffset, 0x30);
  // An event's id lies 12 bytes into it, and the record's event offset counts from the sequence's
  // kEvents.
  st32(kSeq + ModelSequence::kEvents + 0x10 + 12, 0x16000001);
  st32(kSeq + ModelSequence::kEvents + 0x20 + 12, 0x16000002);
  st32(kSeq + ModelSequence::kEvents + 0x30 + 12, 0x16000002);
  lookup_->returns(kEntry);

  struct Case {
    uint32_t index;  // what the package answers
    uint32_t id;
    uint32_t found;
  };
  // An index from the package is matched against the objects' typed ids; 0xFFFFFFFF switches to
  // the records' event ids. For 0x16000002 the events of records 1 and 2 both match, but record 1
  // has no object, so the answer is record 2's 0x600100.
  const Case cases[] = {
      {0x8D000009, 0x0D000009, 0x600100},
      {0x8D000007, 0x0D000007, 0x600000},
      {0x8D000005, 0x0D000005, 0},
      {0xFFFFFFFF, 0x16000002, 0x600100},  // record 1 is unbound
      {0xFFFFFFFF, 0x16000001, 0x600000},
      {0xFFFFFFFF, 0x16000003, 0},
  };
  for (const Case& k : cases) {
    typed.returns(k.index);
    EXPECT_EQ(call_this(ModelItem_FindId, kItem, k.id), 4);
    EXPECT_EQ(c.g_eax, k.found) << std::hex << k.id;
    EXPECT_EQ(typed.calls().back().ecx, kRoot);
    EXPECT_EQ(typed.calls().back().args[0], k.id);
  }
  // Without a loaded package: 0, nothing asked.
  size_t asked = typed.count();
  st32(kPackage + SequenceTable::kPackageRoot, 0);
  call_this(ModelItem_FindId, kItem, 0x0D000009u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(typed.count(), asked);
}

TEST_F(ModelItemTest, BoundsFromTheSequenceOrZeros) {
  put_sequence(1, 0, {1}, false);
  // The routine calls the sequence through its vtable, and the fifth word is slot 4.
  put_vtable(kSeqVtable, {0, 0, 0, 0, kBoundsSlot});
  fake(kBoundsSlot, "Bounds").returns(kBoundsRecord);
  put_floats(kBoundsRecord, {1, 2, 3, 4, 5, 6, 7, 8});
  lookup_->returns(kEntry);
  // Filled with nines so that the zeros expected for an unresolved sequence, and the copied
  // values, must really have been written.
  put_floats(kOut, {9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_this(ModelItem_GetBounds, kItem, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  lookup_->returns(0);
  call_this(ModelItem_GetBounds, kItem, kOut);
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>(8, 0.0f)));
}

TEST_F(ModelItemTest, TransformBoundsHandsALocalCopyToTheNode) {
  put_sequence(1, 0, {1}, false);
  put_vtable(kSeqVtable, {0, 0, 0, 0, kBoundsSlot});
  fake(kBoundsSlot, "Bounds").returns(kBoundsRecord);
  put_floats(kBoundsRecord, {1, 2, 3, 4, 5, 6, 7, 8});
  lookup_->returns(kEntry);
  std::vector<float> seen;
  auto& acc = fake(guest_addr::SceneNode_AccumulateBox, "AccumulateBox")
                  .pops(12)
                  .does([&seen, this](GuestContext&, const FakeCall& k) {
                    // The box has to be read during the call: it lives in the routine's stack
                    // frame, which is gone once the routine returns.
                    seen = floats_at(k.args[0], 8);
                  });
  // AL starts as 0, so the 1 expected below has to be set by the routine.
  c.g_eax = 0xFFFFFF00;
  EXPECT_EQ(call_this(ModelItem_TransformBounds, kItem, 0x111u, 0x222u), 8);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(acc.count(), 1u);
  EXPECT_EQ(acc.call(0).ecx, kItem);
  // The guest stack grows downwards, so a local of the routine lies below the starting top.
  EXPECT_LT(acc.call(0).args[0], kStackTop);  // on the guest stack
  EXPECT_EQ(acc.call(0).args[1], 0x111u);
  EXPECT_EQ(acc.call(0).args[2], 0x222u);
  EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The local box and all arguments must be off the stack again, or the caller's frame would be
  // shifted.
  EXPECT_EQ(c.g_esp, kStackTop);
}

}  // namespace model_item_test
