#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/model_item.h"
#include "title/engine/lists/model_item_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"

namespace model_item_seek_test {

using namespace model_item_switches;

constexpr uint32_t kQueue = 0x530000;
constexpr uint32_t kBankEntry = 0x531000;

class SeekTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_item_with_four_records();
    for (uint32_t i = 0; i < 4; ++i) {
      st32(rec(i) + ModelRecord::kEventOffset, 0xFFFFFFFF);
      // Record i's channel slot (one) at kRecords + 0x200 + 8 i.
      st16(rec(i) + ModelRecord::kSlotOffset, static_cast<uint16_t>(0x200 + 8 * i - 32 * i));
      st16(rec(i) + ModelRecord::kSlotCount, 1);
    }
    st32(guest_data::SoundQueueObject, kQueue);
    lookup_ = &fake(guest_addr::PackageRef_Lookup124, "Lookup124").returns(kEntry);
    unbind_ = &fake(guest_addr::ModelItem_UnbindRecord, "Unbind").pops(4);
    start_ = &fake(guest_addr::ModelItem_StartRecord, "StartRecord").pops(12).returns(1);
    effect_ = &fake(guest_addr::ModelItem_StartEffectRecord, "StartEffect").pops(12).returns(1);
    master_ = &fake(guest_addr::ModelItem_StartMasterRecord, "StartMaster").pops(8).returns(1);
    evaluate_ = &fake(guest_addr::ModelRecord_Evaluate, "Evaluate").pops(12);
    reset_ = &fake(guest_addr::ModelRecord_Reset, "Reset").pops(16);
    bank_ = &fake(guest_addr::SoundQueue_FindBankEntry, "FindBankEntry").pops(4).returns(kBankEntry);
  }
  void put_event(uint32_t off, uint8_t type, int16_t start, uint16_t duration, uint8_t record,
                 uint8_t size = 16) {
    uint32_t e = event_at(off);
    st8(e + SequenceEvent::kType, type);
    st8(e + SequenceEvent::kSize, size);
    st16(e + SequenceEvent::kStartFrame, static_cast<uint16_t>(start));
    st16(e + SequenceEvent::kDuration, duration);
    st16(e + SequenceEvent::kTrack, static_cast<uint16_t>(0x30 + record));
    st8(e + SequenceEvent::kRecord, record);
  }
  void put_two_level(uint32_t routine, uint32_t table, uint32_t index,
                     const std::vector<int>& table_ranks, const std::vector<std::pair<int, int>>& bytes) {
    for (uint32_t j = 0; j < table_ranks.size(); ++j) st32(table + 4 * j, case_body(routine, table_ranks[j]));
    for (const auto& b : bytes) st8(index + static_cast<uint32_t>(b.first), static_cast<uint8_t>(b.second));
  }
  void bind(uint32_t i, uint32_t offset) {
    st32(kItem + ModelItem::kBoundBits, ld32(kItem + ModelItem::kBoundBits) | (1u << i));
    st32(rec(i) + ModelRecord::kEventOffset, offset);
    st32(rec(i) + ModelRecord::kObject, 0x600000 + i);
  }
  // The scan table: type 3 and type 5 are record events (byte 1 names the record body, rank 0),
  // type 6 is not (byte 0, rank 1).
  void put_scan_table() {
    put_two_level(guest_addr::ModelItem_SetTime, guest_data::ModelItem_SetTime_ScanJumpTable,
                  guest_data::ModelItem_SetTime_ScanCaseIndex, {1, 0}, {{3, 1}, {5, 1}, {6, 0}});
  }
  // The start table: five words naming bodies by rank; types 3 and 5 use the words given.
  void put_start_table(const std::vector<int>& ranks, int word3 = 0, int word5 = 0) {
    put_two_level(guest_addr::ModelItem_SetTime, guest_data::ModelItem_SetTime_StartJumpTable,
                  guest_data::ModelItem_SetTime_StartCaseIndex, ranks, {{3, word3}, {5, word5}});
  }

  FakeGuestFunction* lookup_ = nullptr;
  FakeGuestFunction* unbind_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* effect_ = nullptr;
  FakeGuestFunction* master_ = nullptr;
  FakeGuestFunction* evaluate_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
  FakeGuestFunction* bank_ = nullptr;
};

TEST_F(SeekTest, SetTimeToTheSameTimeOrUnresolvedDoesNothing) {
  stf32(kItem + ModelItem::kTime, 4.0f);
  EXPECT_EQ(call_this(ModelItem_SetTime, kItem, 4.0f), 4);
  EXPECT_TRUE(call_log().empty());
  lookup_->returns(0);
  call_this(ModelItem_SetTime, kItem, 9.0f);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 4.0f);
  EXPECT_EQ(call_log().size(), 1u);
}

// The scan at frame 10: record 0's event (0..100) is active, record 1's (5..7) is over, record
// 2's event is no record event by the table, record 3's lies after the frame; the cursor stops at
// the first event after the frame. Bound records that are not active are unbound.
TEST_F(SeekTest, SetTimeScansTheEventsCoveringTheFrame) {
  put_scan_table();
  put_start_table({1, 0, 2, 3, 4});  // ordinary records
  put_event(0, 3, 0, 100, 0);
  put_event(16, 3, 5, 2, 1);
  put_event(32, 6, 8, 50, 2);
  put_event(48, 3, 11, 50, 3);
  put_event(64, 18, 12, 0, 0);
  bind(1, 16);
  bind(2, 32);
  EXPECT_EQ(call_this(ModelItem_SetTime, kItem, 10.5f), 4);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 10.5f);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 48u);
  ASSERT_EQ(unbind_->count(), 2u);
  EXPECT_EQ(unbind_->call(0).args[0], rec(1));
  EXPECT_EQ(unbind_->call(1).args[0], rec(2));
  ASSERT_EQ(start_->count(), 1u);  // record 0 by the ordinary record case
  EXPECT_EQ(start_->call(0).args[0], kSeq);
  EXPECT_EQ(start_->call(0).args[1], event_at(0));
  EXPECT_EQ(start_->call(0).args[2], rec(0));
  ASSERT_EQ(evaluate_->count(), 1u);
  EXPECT_EQ(evaluate_->call(0).ecx, rec(0));
  EXPECT_EQ(evaluate_->call(0).args[0], kItem);
  EXPECT_EQ(evaluate_->call(0).args[1], kSeq);
  EXPECT_EQ(evaluate_->call(0).arg_f32(2), 10.5f);  // a root record: the item's time
  // The end event stops the scan even when the frame lies past it.
  st32(kItem + ModelItem::kBoundBits, 0);
  call_this(ModelItem_SetTime, kItem, 500.0f);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 64u);
}

// Every case of the start table reached through its rank, and a word outside the routine.
TEST_F(SeekTest, SetTimeStartsAnActiveRecordByItsEventsCase) {
  put_scan_table();
  put_event(0, 3, 10, 100, 0);  // starts at the frame itself
  put_event(16, 5, 4, 100, 1);  // under way at the frame
  put_event(32, 18, 50, 0, 0);
  st32(event_at(16) + 0x20, 0x1A000007);  // its sound's typed ID
  struct Case {
    std::vector<int> table;
    uint32_t starts, effects, masters, bank_lookups;
  };
  // Both types use word 0 (sound cases with bank byte +8 set).
  const Case cases[] = {
      {{1, 0, 2, 3, 4}, 2, 0, 0, 0},  // ordinary record
      {{0, 1, 2, 3, 4}, 2, 0, 0, 1},  // sound: type 3 at its own frame, type 5 asks the bank
      {{2, 0, 1, 3, 4}, 0, 2, 0, 0},  // effect record
      {{3, 0, 1, 2, 4}, 0, 0, 2, 0},  // master record
      {{4, 0, 1, 2, 3}, 0, 0, 0, 0},  // nothing
      {{-1, 0, 1, 2, 3}, 0, 0, 0, 0},  // a word outside the routine: nothing
  };
  st8(kBankEntry + 8, 1);
  for (const Case& k : cases) {
    clear_calls();
    stf32(kItem + ModelItem::kTime, -1.0f);
    put_start_table(k.table);
    call_this(ModelItem_SetTime, kItem, 10.0f);
    EXPECT_EQ(start_->count(), k.starts) << k.table[0];
    EXPECT_EQ(effect_->count(), k.effects) << k.table[0];
    EXPECT_EQ(master_->count(), k.masters) << k.table[0];
    EXPECT_EQ(bank_->count(), k.bank_lookups) << k.table[0];
    EXPECT_EQ(evaluate_->count(), 2u) << k.table[0];  // every active record, started or not
  }
  // The effect, master and bank calls' arguments.
  clear_calls();
  stf32(kItem + ModelItem::kTime, -1.0f);
  put_start_table({2, 3, 0, 1, 4}, 0, 1);  // type 3 an effect, type 5 a master record
  call_this(ModelItem_SetTime, kItem, 10.0f);
  ASSERT_EQ(effect_->count(), 1u);
  EXPECT_EQ(effect_->call(0).args[0], kSeq);
  EXPECT_EQ(effect_->call(0).args[1], event_at(0));
  EXPECT_EQ(effect_->call(0).args[2], rec(0));
  ASSERT_EQ(master_->count(), 1u);
  EXPECT_EQ(master_->call(0).args[0], kSeq);
  EXPECT_EQ(master_->call(0).args[1], event_at(16));
  // A sound under way whose bank entry does not ask for it is not started again.
  clear_calls();
  stf32(kItem + ModelItem::kTime, -1.0f);
  st8(kBankEntry + 8, 0);
  put_start_table({0, 1, 2, 3, 4});
  call_this(ModelItem_SetTime, kItem, 10.0f);
  ASSERT_EQ(bank_->count(), 1u);
  EXPECT_EQ(bank_->call(0).args[0], 0x1A000007u);
  ASSERT_EQ(start_->count(), 1u);
  EXPECT_EQ(start_->call(0).args[2], rec(0));
}

// A record bound to its active event is kept (no unbind, no start) and re-evaluated; one bound to
// another event is unbound and started again. The re-evaluation starts the record afresh from its
// event, relative to its parent, at the parent's local time.
TEST_F(SeekTest, SetTimeKeepsRecordsBoundToTheirEventAndReevaluatesThem) {
  put_scan_table();
  put_start_table({1, 0, 2, 3, 4});  // ordinary records
  put_event(0, 3, 2, 100, 0);
  put_event(16, 3, 6, 100, 1);
  put_event(32, 18, 50, 0, 0);
  bind(0, 0);
  bind(1, 96);  // bound to another event
  st8(rec(1) + ModelRecord::kParent, 0);
  stf32(rec(0) + ModelRecord::kLocalTime, 3.25f);  // kept by the fake evaluation below
  evaluate_->does([](GuestContext&, const FakeCall& k) {
    if (k.ecx == rec(0)) stf32(rec(0) + ModelRecord::kLocalTime, 7.5f);
  });
  stf32(rec(1) + ModelRecord::kActiveChannels, 0);
  st32(kRecords + 0x200 + 8, 0x12345678);  // record 1's slot
  call_this(ModelItem_SetTime, kItem, 20.0f);
  ASSERT_EQ(unbind_->count(), 1u);
  EXPECT_EQ(unbind_->call(0).args[0], rec(1));
  ASSERT_EQ(start_->count(), 1u);
  EXPECT_EQ(start_->call(0).args[2], rec(1));
  ASSERT_EQ(evaluate_->count(), 2u);
  EXPECT_EQ(evaluate_->call(0).arg_f32(2), 20.0f);
  EXPECT_EQ(evaluate_->call(1).ecx, rec(1));
  EXPECT_EQ(evaluate_->call(1).arg_f32(2), 7.5f);  // the parent's local time at its turn
  EXPECT_EQ(ldf32(rec(0) + ModelRecord::kStart), 2.0f);
  EXPECT_EQ(ldf32(rec(1) + ModelRecord::kStart), 4.0f);  // 6 - the parent's 2
  EXPECT_EQ(ld16(rec(1) + ModelRecord::kTrack), 0x31u);
  EXPECT_EQ(ld32(rec(1) + ModelRecord::kEventOffset), 16u);
  EXPECT_EQ(ld32(rec(1) + ModelRecord::kActiveChannels), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kRecords + 0x200 + 8), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 32u);
}

// Restart from offset 0 while standing on frame 12: the walk covers the events at frame 12;
// record events bound to their offset are reset and kept, every other record with an object is
// unbound. The table: type 3 and 4 record events, 7 step over, 9 end the walk; disabled types,
// types outside 1..18 and a word outside the routine are stepped over.
TEST_F(SeekTest, RestartAtKeepsTheRecordsOfTheEventsAtTheFrame) {
  put_two_level(guest_addr::ModelItem_RestartAt, guest_data::ModelItem_RestartAt_JumpTable,
                guest_data::ModelItem_RestartAt_CaseIndex, {1, 2, 0, -1},
                {{3, 2}, {4, 2}, {7, 0}, {8, 3}, {9, 1}});
  stf32(kItem + ModelItem::kTime, 12.7f);
  st32(kItem + ModelItem::kCursor, 80);
  st32(kItem + ModelItem::kEventMask, ~(1u << 10));
  put_event(0, 3, 12, 0, 0);
  put_event(16, 4, 12, 0, 1);   // record 1 is bound to another event
  put_event(32, 7, 12, 0, 3);   // stepped over
  put_event(48, 10, 99, 0, 3);  // disabled type: stepped over whatever its frame
  put_event(64, 0, 12, 0, 3);   // type 0: stepped over
  put_event(80, 8, 12, 0, 3);   // a word outside: stepped over
  put_event(96, 9, 12, 0, 2);   // ends the walk
  put_event(112, 3, 12, 0, 2);
  for (uint32_t i = 0; i < 4; ++i) {
    st32(rec(i) + ModelRecord::kObject, 0x600000 + i);
  }
  st32(rec(0) + ModelRecord::kEventOffset, 0);
  st32(rec(1) + ModelRecord::kEventOffset, 48);
  st32(rec(2) + ModelRecord::kEventOffset, 112);
  st32(rec(3) + ModelRecord::kObject, 0);
  EXPECT_EQ(call_this(ModelItem_RestartAt, kItem, 0u), 4);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 0.0f);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 0u);
  ASSERT_EQ(reset_->count(), 1u);
  EXPECT_EQ(reset_->call(0).ecx, rec(0));
  EXPECT_EQ(reset_->call(0).args[0], kItem);
  EXPECT_EQ(reset_->call(0).args[1], kSeq);
  EXPECT_EQ(reset_->call(0).args[2], event_at(0));
  EXPECT_EQ(reset_->call(0).args[3], 1u);
  ASSERT_EQ(unbind_->count(), 2u);  // records 1 and 2; record 3 has no object
  EXPECT_EQ(unbind_->call(0).args[0], rec(1));
  EXPECT_EQ(unbind_->call(1).args[0], rec(2));
}

// From another offset: the time is that event's start, and the walk ends at the first enabled
// event of another frame. Unresolved: nothing at all.
TEST_F(SeekTest, RestartAtAnEventTakesItsStartAndStopsAtAnotherFrame) {
  put_two_level(guest_addr::ModelItem_RestartAt, guest_data::ModelItem_RestartAt_JumpTable,
                guest_data::ModelItem_RestartAt_CaseIndex, {0, 1, 2}, {{3, 0}});
  stf32(kItem + ModelItem::kTime, 5.0f);
  put_event(32, 3, 5, 0, 1);
  put_event(48, 3, 6, 0, 2);
  st32(rec(1) + ModelRecord::kEventOffset, 32);
  st32(rec(2) + ModelRecord::kEventOffset, 48);
  call_this(ModelItem_RestartAt, kItem, 32u);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 5.0f);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 32u);
  ASSERT_EQ(reset_->count(), 1u);
  EXPECT_EQ(reset_->call(0).ecx, rec(1));
  lookup_->returns(0);
  clear_calls();
  call_this(ModelItem_RestartAt, kItem, 48u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 32u);
  EXPECT_EQ(call_log().size(), 1u);
}

}  // namespace model_item_seek_test
