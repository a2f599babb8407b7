#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/model_item.h"
#include "title/engine/lists/model_item_test_support.h"
#include "title/symbols/engine_lists.h"

namespace model_item_dispatch_test {

using namespace model_item_switches;

constexpr uint32_t kEvent = 0x520000;
constexpr uint32_t kListener = 0x530000;
constexpr uint32_t kListenerStart = 0x531000;  // the listener's start function
constexpr uint32_t kObject = 0x540000;

class DispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem + ModelItem::kRecords, kRecords);
    st8(kItem + ModelItem::kRecordCount, 4);
    st32(kItem + ModelItem::kCursor, 0x48);
    for (uint32_t i = 0; i < 4; ++i) {
      st8(rec(i) + ModelRecord::kIndex, static_cast<uint8_t>(i));
      st8(rec(i) + ModelRecord::kKind, 255);
    }
    // Record 2's two channel slots lie after the records.
    st16(rec(2) + ModelRecord::kSlotOffset, 0x200);
    st16(rec(2) + ModelRecord::kSlotCount, 2);
    st8(kEvent + SequenceEvent::kType, 2);
    st16(kEvent + SequenceEvent::kStartFrame, static_cast<uint16_t>(-40));
    st16(kEvent + SequenceEvent::kTrack, 7);
    st8(kEvent + SequenceEvent::kRecord, 2);
    st8(kEvent + SequenceEvent::kParent, 255);
    typed_ = &fake(guest_addr::ModelItem_MakeTypedObject, "Typed").pops(12).returns(kObject);
    child_ = &fake(guest_addr::ModelItem_MakeChildItem, "Child").pops(12).returns(kObject);
    group_ = &fake(guest_addr::ModelItem_MakeGroupNode, "Group").pops(8).returns(kObject);
    effect_ = &fake(guest_addr::ModelItem_MakeEffect312, "Effect312").pops(12).returns(kObject);
    animated_ = &fake(guest_addr::ModelItem_MakeAnimatedModel, "Animated").pops(12).returns(kObject);
    sound_ = &fake(guest_addr::ModelItem_MakeSound, "Sound").pops(12).returns(kObject);
    host_ = &fake(guest_addr::ModelItem_MakeHostItemNode, "Host").pops(12).returns(kObject);
    bind_ = &fake(guest_addr::ModelItem_BindRecordObject, "Bind").pops(8);
    unbind_ = &fake(guest_addr::ModelItem_UnbindRecord, "Unbind").pops(4);
  }
  // The kind-to-handler table: kind k names the body of rank ranks[k] (-1: a word outside); the
  // type-to-kind table likewise.
  void put_handler_table(const std::vector<int>& ranks) {
    for (uint32_t k = 0; k < ranks.size(); ++k)
      st32(guest_data::ModelItem_ApplyRecordByKind_JumpTable + 4 * k,
           case_body(guest_addr::ModelItem_ApplyRecordByKind, ranks[k]));
  }
  void put_kind_table(const std::vector<int>& ranks) {
    for (uint32_t k = 0; k < ranks.size(); ++k)
      st32(guest_data::ModelItem_StartRecord_JumpTable + 4 * k,
           case_body(guest_addr::ModelItem_StartRecord, ranks[k]));
  }

  FakeGuestFunction* typed_ = nullptr;
  FakeGuestFunction* child_ = nullptr;
  FakeGuestFunction* group_ = nullptr;
  FakeGuestFunction* effect_ = nullptr;
  FakeGuestFunction* animated_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
  FakeGuestFunction* host_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* unbind_ = nullptr;
};

// Every kind reaches the handler its table word ranks, with its arguments; the made object is
// bound to the event. The table is permuted so that kind and rank differ; rank 7 is the "no
// handler" case and rank 8 lies past the listed cases.
TEST_F(DispatchTest, KindSelectsTheHandlerItsTableWordRanks) {
  put_handler_table({6, 0, 1, 2, 3, 4, 5, 7, 8});
  // Kind k: its handler, and whether it gets the event's parameters (+16) or the event itself;
  // the group-node handler (kind 0) gets neither.
  FakeGuestFunction* const handlers[] = {group_, typed_, child_, animated_, host_, sound_, effect_};
  const bool payload[] = {false, true, true, true, true, false, false};
  for (uint32_t k = 0; k < 7; ++k) {
    clear_calls();
    st8(rec(1) + ModelRecord::kKind, static_cast<uint8_t>(k));
    EXPECT_EQ(call_this(ModelItem_ApplyRecordByKind, kItem, kSeq, rec(1), kEvent), 12);
    EXPECT_EQ(c.g_eax, kObject) << "kind " << k;
    ASSERT_EQ(call_log().size(), 2u) << "kind " << k;
    ASSERT_EQ(handlers[k]->count(), 1u) << "kind " << k;
    const FakeCall& h = handlers[k]->call(0);
    EXPECT_EQ(h.ecx, kItem);
    EXPECT_EQ(h.args[0], kSeq);
    EXPECT_EQ(h.args[1], rec(1));
    if (k != 0) {
      EXPECT_EQ(h.args[2], payload[k] ? kEvent + 16 : kEvent) << "kind " << k;
    }
    ASSERT_EQ(bind_->count(), 1u);
    EXPECT_EQ(bind_->call(0).args[0], kObject);
    EXPECT_EQ(bind_->call(0).args[1], kEvent);
    EXPECT_EQ(unbind_->count(), 0u);
  }
  // Kinds 7 (no handler) and 8 (a rank past the cases), kind 9 and 255: 0, nothing called.
  for (uint8_t kind : {7, 8, 9, 255}) {
    clear_calls();
    st8(rec(1) + ModelRecord::kKind, kind);
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(ModelItem_ApplyRecordByKind, kItem, kSeq, rec(1), kEvent), 12);
    EXPECT_EQ(c.g_eax, 0u) << int(kind);
    EXPECT_TRUE(call_log().empty()) << int(kind);
  }
}

TEST_F(DispatchTest, FailedHandlerUnbindsAndAWordOutsideIsNoHandler) {
  put_handler_table({0, -1, 1, 2, 3, 4, 5, 6, 7});
  typed_->returns(0);
  st8(rec(3) + ModelRecord::kKind, 0);
  call_this(ModelItem_ApplyRecordByKind, kItem, kSeq, rec(3), kEvent);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(unbind_->count(), 1u);
  EXPECT_EQ(unbind_->call(0).args[0], rec(3));
  EXPECT_EQ(bind_->count(), 0u);
  clear_calls();
  st8(rec(3) + ModelRecord::kKind, 1);  // its word names no body of the routine
  call_this(ModelItem_ApplyRecordByKind, kItem, kSeq, rec(3), kEvent);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

// Types 2..13 take the kind their table word ranks; the table here lists ranks 0..9 (9 is past
// the nine cases) and one word outside the routine. Other types are kind 255 without a look.
TEST_F(DispatchTest, StartRecordTakesTheKindItsTableWordRanks) {
  put_kind_table({3, 0, 1, 2, 4, 5, 6, 7, 8, 9, -1, 0});
  put_handler_table({-1, -1, -1, -1, -1, -1, -1, -1, -1});  // no handler for any kind
  const uint8_t want[] = {4, 0, 2, 3, 5, 6, 7, 8, 255, 255, 255, 0};
  for (uint8_t type = 0; type < 16; ++type) {
    st8(kEvent + SequenceEvent::kType, type);
    st8(rec(2) + ModelRecord::kKind, 0x77);
    EXPECT_EQ(call_this(ModelItem_StartRecord, kItem, kSeq, kEvent, rec(2)), 12);
    EXPECT_EQ(c.g_eax, 1u);
    uint8_t expected = (type >= 2 && type <= 13) ? want[type - 2] : 255;
    EXPECT_EQ(ld8(rec(2) + ModelRecord::kKind), expected) << "type " << int(type);
  }
}

// The record's state for the event: local time 0, track, start relative to the parent record,
// the cursor as its event, every channel active, slots cleared, its started bit set.
TEST_F(DispatchTest, StartRecordResetsTheRecordAndMarksItStarted) {
  put_kind_table({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_handler_table({0, 0, 0, 0, 0, 0, 0, 0, 0});
  stf32(rec(2) + ModelRecord::kLocalTime, 9.0f);
  for (uint32_t k = 0; k < 4; ++k) st32(rec(2) + 0x200 + 4 * k, 0xFFFFFFFF);
  st32(rec(2) + 0x210, 0xABCDEF01);  // past the two slots: kept
  stf32(rec(0) + ModelRecord::kStart, 2.5f);
  st8(kEvent + SequenceEvent::kParent, 0);
  st32(kItem + ModelItem::kStartedBits, 0x1);
  call_this(ModelItem_StartRecord, kItem, kSeq, kEvent, rec(2));
  EXPECT_EQ(ldf32(rec(2) + ModelRecord::kLocalTime), 0.0f);
  EXPECT_EQ(ld16(rec(2) + ModelRecord::kTrack), 7u);
  EXPECT_EQ(ldf32(rec(2) + ModelRecord::kStart), -42.5f);  // -40 - 2.5
  EXPECT_EQ(ld32(rec(2) + ModelRecord::kEventOffset), 0x48u);
  EXPECT_EQ(ld32(rec(2) + ModelRecord::kActiveChannels), 0xFFFFFFFFu);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ld32(rec(2) + 0x200 + 4 * k), 0u);
  EXPECT_EQ(ld32(rec(2) + 0x210), 0xABCDEF01u);
  EXPECT_EQ(ld32(kItem + ModelItem::kStartedBits), 0x5u);
  EXPECT_EQ(ld8(rec(2) + ModelRecord::kKind), 0u);
  ASSERT_EQ(typed_->count(), 1u);  // kind 0 made through its handler and bound
  EXPECT_EQ(typed_->call(0).args[1], rec(2));
  EXPECT_EQ(bind_->count(), 1u);
  // Without a parent the start is the event's own frame.
  st8(kEvent + SequenceEvent::kParent, 255);
  call_this(ModelItem_StartRecord, kItem, kSeq, kEvent, rec(2));
  EXPECT_EQ(ldf32(rec(2) + ModelRecord::kStart), -40.0f);
}

// The listener's start function is asked first (item, record, sequence, event); a non-zero
// answer skips the handler, a zero answer lets it run.
TEST_F(DispatchTest, StartRecordAsksTheListenerFirst) {
  put_kind_table({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_handler_table({0, 0, 0, 0, 0, 0, 0, 0, 0});
  st32(kItem + ModelItem::kListener, kListener);
  st32(kListener + ModelItemListener::kStartRecord, kListenerStart);
  auto& start = fake(kListenerStart, "ListenerStart").returns(1);
  call_this(ModelItem_StartRecord, kItem, kSeq, kEvent, rec(2));
  ASSERT_EQ(start.count(), 1u);
  const FakeCall& k = start.call(0);
  EXPECT_EQ(k.args[0], kItem);
  EXPECT_EQ(k.args[1], rec(2));
  EXPECT_EQ(k.args[2], kSeq);
  EXPECT_EQ(k.args[3], kEvent);
  EXPECT_EQ(k.ret, guest_addr::ModelItem_StartRecord + 1);
  EXPECT_EQ(typed_->count(), 0u);
  start.returns(0);
  call_this(ModelItem_StartRecord, kItem, kSeq, kEvent, rec(2));
  EXPECT_EQ(typed_->count(), 1u);
  EXPECT_EQ(c.g_eax, 1u);
  // A listener without a start function: the handler runs.
  st32(kListener + ModelItemListener::kStartRecord, 0);
  call_this(ModelItem_StartRecord, kItem, kSeq, kEvent, rec(2));
  EXPECT_EQ(typed_->count(), 2u);
  EXPECT_EQ(start.count(), 2u);
}

}  // namespace model_item_dispatch_test
