/*
 * Runs the record handlers of a model item against a hand-built item in guest memory and checks
 * what they answer, write and call. The fixture lays out an item with its records, a sequence, an
 * event, two packages and plain objects, and puts fakes at the guest addresses the handlers call,
 * so that arguments and call order can be inspected. Tests usually write an event, call a handler
 * with the item in ECX, then read c.g_eax, the record, the object's fields or the lists. Many of
 * them bind objects first, because unbinding, stopping and releasing work on the links and bits
 * that the bind leaves behind.
 */
#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/lists/lists.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace model_item_records_test {

constexpr uint32_t kItem = 0x500000;
// Indexes 0 to 4 are the ordinary records. Index 5, one past the record count, is where the master
// record sits.
constexpr uint32_t kRecords = 0x501000;  // 6 records, slots after them
constexpr uint32_t kSeq = 0x510000;
constexpr uint32_t kEvent = 0x520000;
constexpr uint32_t kPackage = 0x530000;
constexpr uint32_t kOtherPackage = 0x531000;
constexpr uint32_t kObjects = 0x540000;  // object k at kObjects + 0x400 k
constexpr uint32_t kNodeVtable = 0x550000;
constexpr uint32_t kItemVtable = 0x551000;
constexpr uint32_t kDescriptor = 0x552000;   // a plain node's class descriptor
// The slot constants are only addresses where fakes are installed. The handlers reach them through
// an object's vtable, so an object that is bound, or asked for its descriptor as an owner, needs
// its vtable word set first.
constexpr uint32_t kDescSlot = 0x553000;     // slot 1 of plain nodes (a fake)
constexpr uint32_t kItemDescSlot = 0x554000; // slot 1 of model items (a fake)
constexpr uint32_t kBindSlot = 0x555000;     // slot 6 (a fake)
constexpr uint32_t kListener = 0x560000;
constexpr uint32_t kListenerStart = 0x561000;
constexpr uint32_t kListenerUnbind = 0x562000;
constexpr uint32_t kListenerEffect = 0x563000;
constexpr uint32_t kListenerSound = 0x564000;
constexpr uint32_t kHost = 0x570000;
constexpr uint32_t kHostVtable = 0x571000;
constexpr uint32_t kHostPlay = 0x572000;

// The 0x400 stride leaves room for the highest object field used here (offset 284), so neighbours
// never overlap; obj(10) is 0x542800.
constexpr uint32_t obj(int k) { return kObjects + 0x400u * static_cast<uint32_t>(k); }
// The 32-byte stride has to agree with model_record_at, since the tests and the handlers must find
// the same record; rec(5) is 0x5010A0.
constexpr uint32_t rec(uint32_t i) { return kRecords + 32 * i; }

// Shared fixture: one item with five records plus a master, two packages that count as loaded, and
// default fakes that succeed. A test overrides a fake only where it needs another answer.
class RecordsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(kItem, kItemVtable);
    st32(kItem + ModelItem::kRecords, kRecords);
    st8(kItem + ModelItem::kRecordCount, 5);
    st32(kItem + ModelItem::kPackage, kPackage);
    // Word 36 of a package is its loaded data. It must be nonzero or the handlers treat the
    // package as absent; the two values differ so that a test can tell which package was used.
    st32(kPackage + 36, 0x700000);
    st32(kOtherPackage + 36, 0x710000);
    // Runs to 6, not 5, so the master record gets an index and slots as well.
    for (uint32_t i = 0; i < 6; ++i) {
      st8(rec(i) + ModelRecord::kIndex, static_cast<uint8_t>(i));
      st8(rec(i) + ModelRecord::kParent, 255);
      st8(rec(i) + ModelRecord::kKind, 255);
      // The slot offset counts from the record itself, so it shrinks as the index grows. Record 3
      // gets 192 - 96 + 48 = 144, which lands at kRecords + 96 + 144 = kRecords + 240, the fourth
      // 16-byte block after the six records.
      st16(rec(i) + ModelRecord::kSlotOffset, static_cast<uint16_t>(6 * 32 - 32 * i + 16 * i));
      st16(rec(i) + ModelRecord::kSlotCount, 2);
    }
    // Entry 1 answers the class descriptor and entry 6 is the bind. The two tables differ only in
    // entry 1, which is how an unbind tells a model item from a plain node.
    put_vtable(kNodeVtable, {0, kDescSlot, 0, 0, 0, 0, kBindSlot});
    put_vtable(kItemVtable, {0, kItemDescSlot, 0, 0, 0, 0, kBindSlot});
    desc_ = &fake(kDescSlot, "descriptor").returns(kDescriptor);
    item_desc_ = &fake(kItemDescSlot, "item descriptor");
    // The item answers a descriptor that is not the model item's own but leads to it, so the check
    // has to follow the chain instead of comparing one address.
    item_desc_->returns(0x580000);
    put_words(0x580000, {guest_data::ModelItem_TypeDescriptor});  // a derived descriptor
    st32(guest_data::ModelItem_TypeDescriptor, 0);
    // A zero link ends the chain, so a plain node's class never reaches the model item descriptor.
    st32(kDescriptor, 0);
    release_ = &fake(guest_addr::RateNode_Release, "RateNode_Release");
    refresh_ = &fake(guest_addr::SceneNode_RefreshBounds, "Finish");
    bind_ = &fake(kBindSlot, "bind").pops(8).returns(1);
    create_ = &fake(guest_addr::RateNode_CreateForId, "CreateForId")
                  .does([this](GuestContext& g, const FakeCall& k) {
                    // Mirrors the two ways of making an object: a nonzero second argument is
                    // memory to build in, zero takes the next unused obj(). The vtable is written
                    // because the caller goes on to bind through it.
                    uint32_t o = k.args[1] != 0 ? k.args[1] : obj(next_++);
                    st32(o, kNodeVtable);
                    g.g_eax = o;
                  });
  }
  // Fills the event fields the record code reads: start frame at 4, track at 8, record index at 10
  // and parent index at 11, where 255 means no parent. The start frame is stored as raw 16 bits
  // and read back signed, so negative frames survive.
  void event(uint8_t type, int16_t start, uint16_t track, uint8_t record, uint8_t parent) {
    st8(kEvent + 0, type);
    st16(kEvent + 4, static_cast<uint16_t>(start));
    st16(kEvent + 8, track);
    st8(kEvent + 10, record);
    st8(kEvent + 11, parent);
  }
  // Walks a list from its head and answers the owning objects. The link sits 4 bytes into an
  // object and its next pointer 4 bytes into the link. The cap of 16 lets a list tied into a loop
  // fail the comparison instead of hanging the test.
  std::vector<uint32_t> list_of(uint32_t list) {
    std::vector<uint32_t> out;
    for (uint32_t n = ld32(list); n != 0 && out.size() < 16; n = ld32(n + 4)) out.push_back(n - 4);
    return out;
  }
  // Here set is the byte offset of a bit array inside the item; record 37 is bit 5 of the array's
  // second word.
  bool bit(uint32_t set, uint32_t i) { return (ld32(kItem + set + 4 * (i >> 5)) >> (i & 31)) & 1; }

  // Made objects start at obj(10), clear of the low-numbered ones the tests place by hand.
  int next_ = 10;
  FakeGuestFunction* desc_ = nullptr;
  FakeGuestFunction* item_desc_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* refresh_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
};

TEST_F(RecordsTest, BindLinksUnderTheParentsObjectOrIntoTheRootNodes) {
  // Record 0: a root object; record 1 under it; record 2 names parent 3, which has no object.
  st32(obj(0), kNodeVtable);
  st32(obj(1), kNodeVtable);
  st32(obj(2), kNodeVtable);
  event(2, 0, 0, 0, 255);
  // The value answered by call_this is the number of argument bytes the handler pops: 8 for two
  // arguments.
  EXPECT_EQ(call_this(ModelItem_BindRecordObject, kItem, obj(0), kEvent), 8);
  event(2, 0, 0, 1, 0);
  call_this(ModelItem_BindRecordObject, kItem, obj(1), kEvent);
  event(2, 0, 0, 2, 3);
  call_this(ModelItem_BindRecordObject, kItem, obj(2), kEvent);
  // Root nodes are appended, so they stand in bind order. Object 2 is here because its named
  // parent had nothing to hang it under.
  EXPECT_EQ(list_of(kItem + ModelItem::kRootNodes), (std::vector<uint32_t>{obj(0), obj(2)}));
  EXPECT_EQ(list_of(obj(0) + 20), (std::vector<uint32_t>{obj(1)}));
  // Word 12 is the owner: the item for a root object, the parent's object for a child.
  EXPECT_EQ(ld32(obj(0) + 12), kItem);
  EXPECT_EQ(ld32(obj(1) + 12), obj(0));
  EXPECT_EQ(ld32(obj(2) + 12), kItem);
  EXPECT_EQ(ld8(rec(1) + ModelRecord::kParent), 0u);
  EXPECT_EQ(ld8(rec(2) + ModelRecord::kParent), 255u);  // the parent had no object
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(rec(i) + ModelRecord::kObject), obj(static_cast<int>(i)));
    EXPECT_EQ(ld8(rec(i) + ModelRecord::kBound), 1u);
    EXPECT_TRUE(bit(ModelItem::kBoundBits, i));
    // Bit 0x80 of the flag byte marks an object as bound to a record.
    EXPECT_EQ(ld8(obj(static_cast<int>(i)) + 16) & 0x80, 0x80);
  }
  // Binding the same object again links nothing twice.
  event(2, 0, 0, 0, 255);
  // The record already holds this object, so the bind returns before it unbinds or links. Without
  // that early return the object would be released, which the count at the end rules out.
  call_this(ModelItem_BindRecordObject, kItem, obj(0), kEvent);
  EXPECT_EQ(list_of(kItem + ModelItem::kRootNodes), (std::vector<uint32_t>{obj(0), obj(2)}));
  EXPECT_EQ(release_->count(), 0u);
}

TEST_F(RecordsTest, BindClearsTheMatrixBytesAndSetsTheRecordBitAbove32) {
  // More than 32 records are needed to reach the second word of the bound bits.
  st8(kItem + ModelItem::kRecordCount, 40);
  st32(kItem + ModelItem::kRecords, 0x600000);
  uint32_t r = 0x600000 + 32 * 37;
  st8(r + ModelRecord::kIndex, 37);
  st32(obj(0), kNodeVtable);
  st8(obj(0) + 126, 1);
  st8(obj(0) + 128, 1);
  event(2, 0, 0, 37, 255);
  call_this(ModelItem_BindRecordObject, kItem, obj(0), kEvent);
  // 37 >> 5 is 1 and 37 & 31 is 5, so the bit falls in the word at byte 4, as 1 << 5.
  EXPECT_EQ(ld32(kItem + ModelItem::kBoundBits + 4), 1u << 5);
  EXPECT_EQ(ld8(obj(0) + 126), 0u);
  EXPECT_EQ(ld8(obj(0) + 128), 0u);
}

TEST_F(RecordsTest, UnbindReleasesChildRecordsFirstAndTellsTheListener) {
  st32(kItem + ModelItem::kListener, kListener);
  st32(kListener + 4, kListenerUnbind);
  auto& told = fake(kListenerUnbind, "listener unbind");
  for (int k = 0; k < 3; ++k) st32(obj(k), kNodeVtable);
  // Builds a chain: record 0 at the root, record 1 under it, record 2 under record 1. Unbinding
  // record 0 then has to recurse two levels.
  event(2, 0, 0, 0, 255);
  call_this(ModelItem_BindRecordObject, kItem, obj(0), kEvent);
  event(2, 0, 0, 1, 0);
  call_this(ModelItem_BindRecordObject, kItem, obj(1), kEvent);
  event(2, 0, 0, 2, 1);
  call_this(ModelItem_BindRecordObject, kItem, obj(2), kEvent);
  // Set by hand, because the bind marks only the bound bits.
  st32(kItem + ModelItem::kStartedBits, 0x7);
  EXPECT_EQ(call_this(ModelItem_UnbindRecord, kItem, rec(0)), 4);
  // Children first: 2, then 1, then 0.
  ASSERT_EQ(release_->count(), 3u);
  // Each unbind deals with its children before it releases its own object, so the deepest object
  // goes first.
  EXPECT_EQ(release_->call(0).args[0], obj(2));
  EXPECT_EQ(release_->call(1).args[0], obj(1));
  EXPECT_EQ(release_->call(2).args[0], obj(0));
  ASSERT_EQ(told.count(), 3u);
  EXPECT_EQ(told.call(0).args[0], kItem);
  // The listener hears in the opposite order to the releases: it is told before the children are
  // walked, so record 0 comes first.
  EXPECT_EQ(told.call(0).args[1], rec(0));
  EXPECT_EQ(list_of(kItem + ModelItem::kRootNodes), (std::vector<uint32_t>{}));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(rec(i) + ModelRecord::kObject), 0u);
    EXPECT_EQ(ld8(rec(i) + ModelRecord::kBound), 0u);
    EXPECT_EQ(ld32(obj(static_cast<int>(i)) + 12), 0u);
  }
  // Each nested unbind clears the bits of its own record, which is why all three are gone after
  // one call.
  EXPECT_EQ(ld32(kItem + ModelItem::kBoundBits), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kStartedBits), 0u);
}

TEST_F(RecordsTest, UnbindTakesARootObjectOffThatListOnlyWhenItsOwnerIsAModelItem) {
  st32(obj(0), kNodeVtable);
  event(2, 0, 0, 0, 255);
  call_this(ModelItem_BindRecordObject, kItem, obj(0), kEvent);
  // Its owner word names a plain node: it is taken off that node's child list instead.
  st32(obj(5), kNodeVtable);
  put_words(obj(5) + 20, {0, 0});
  // Only the owner word changes; the record's parent is still 255. Removal from the root list
  // needs both that 255 and an owner whose class is a model item, so this object no longer
  // qualifies.
  st32(obj(0) + 12, obj(5));
  call_this(ModelItem_UnbindRecord, kItem, rec(0));
  // The descriptor is asked of the owner, not of the object being unbound.
  EXPECT_EQ(desc_->call(0).ecx, obj(5));
  // List_Remove on the plain node's (empty) list: the root list keeps its head and tail.
  EXPECT_EQ(ld32(kItem + ModelItem::kRootNodes), obj(0) + 4);
  EXPECT_EQ(release_->count(), 1u);
}

TEST_F(RecordsTest, UnbindNeverTouchesTheMasterAndClearsBitsWithoutAnObject) {
  st8(rec(5) + ModelRecord::kIsMaster, 1);
  st32(rec(5) + ModelRecord::kObject, kItem);
  // 0x20 is the bit of record 5. It must survive, because the master check returns before anything
  // is cleared.
  st32(kItem + ModelItem::kBoundBits, 0x20);
  call_this(ModelItem_UnbindRecord, kItem, rec(5));
  EXPECT_EQ(ld32(rec(5) + ModelRecord::kObject), kItem);
  EXPECT_EQ(ld32(kItem + ModelItem::kBoundBits), 0x20u);
  // A record without an object: bits cleared, nothing released.
  st32(kItem + ModelItem::kBoundBits, 0x8);
  st32(kItem + ModelItem::kStartedBits, 0x8);
  call_this(ModelItem_UnbindRecord, kItem, rec(3));
  EXPECT_EQ(ld32(kItem + ModelItem::kBoundBits), 0u);
  EXPECT_EQ(ld32(kItem + ModelItem::kStartedBits), 0u);
  EXPECT_EQ(release_->count(), 0u);
}

TEST_F(RecordsTest, TypedObjectIsReusedWhenItShowsTheEntryElseMadeAndBound) {
  auto& open = fake(guest_addr::PackageFile_OpenIfEnabled, "Open").returns(kOtherPackage);
  constexpr uint32_t kP = kEvent + 16;
  put_words(kP, {0x1234, 0x05000007});
  // No object: made in pool memory, bound with (package, ID), finished.
  EXPECT_EQ(call_this(ModelItem_MakeTypedObject, kItem, kSeq, rec(0), kP), 12);
  uint32_t o = c.g_eax;
  EXPECT_EQ(o, obj(10));
  EXPECT_EQ(open.call(0).args[0], 0x1234u);
  EXPECT_EQ(open.call(0).args[1], 0u);
  EXPECT_EQ(create_->call(0).args[0], 0x05000007u);
  EXPECT_EQ(create_->call(0).args[1], 0u);
  EXPECT_EQ(bind_->call(0).ecx, o);
  EXPECT_EQ(bind_->call(0).args[0], kOtherPackage);
  EXPECT_EQ(bind_->call(0).args[1], 0x05000007u);
  EXPECT_EQ(refresh_->call(0).ecx, o);
  EXPECT_EQ(ldf32(o + 248), 0.0f);
  // The record's object shows that entry: reused, nothing made.
  st32(rec(0) + ModelRecord::kObject, o);
  // Package and typed ID are written by hand, since the faked bind leaves them alone. They are the
  // two words compared when deciding on reuse.
  put_words(o + 28, {kOtherPackage, 0x05000007});
  // A nonzero rate shows that a reused object is finished again too: the rate must come back as 0.
  stf32(o + 248, 2.0f);
  call_this(ModelItem_MakeTypedObject, kItem, kSeq, rec(0), kP);
  EXPECT_EQ(c.g_eax, o);
  EXPECT_EQ(create_->count(), 1u);
  EXPECT_EQ(ldf32(o + 248), 0.0f);
  // Another entry: rebuilt in the object's memory.
  st32(o + 32, 0x05000008);
  call_this(ModelItem_MakeTypedObject, kItem, kSeq, rec(0), kP);
  // The old object is handed over as the memory to build in, so the address stays the same
  // although the node is made anew.
  EXPECT_EQ(create_->call(1).args[1], o);
  EXPECT_EQ(c.g_eax, o);
}

TEST_F(RecordsTest, TypedObjectFailures) {
  auto& open = fake(guest_addr::PackageFile_OpenIfEnabled, "Open").returns(0);
  constexpr uint32_t kP = kEvent + 16;
  put_words(kP, {0x1234, 0x05000007});
  call_this(ModelItem_MakeTypedObject, kItem, kSeq, rec(0), kP);
  EXPECT_EQ(c.g_eax, 0u);
  // Key -1 is the item's own package; a package without loaded data does not count.
  put_words(kP, {0xFFFFFFFF, 0x05000007});
  st32(kPackage + 36, 0);
  call_this(ModelItem_MakeTypedObject, kItem, kSeq, rec(0), kP);
  EXPECT_EQ(c.g_eax, 0u);
  // Still the one call from the first case: key -1 takes the item's package without opening
  // anything.
  EXPECT_EQ(open.count(), 1u);
  EXPECT_EQ(create_->count(), 0u);
  // The bind answers 0 in AL: the object is released.
  st32(kPackage + 36, 0x700000);
  // Only the low byte counts as the answer. This value has AL = 0 while the whole register is
  // nonzero, so a test on all of EAX would wrongly take it for success.
  bind_->returns(0xFFFFFF00);
  call_this(ModelItem_MakeTypedObject, kItem, kSeq, rec(0), kP);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).args[0], obj(10));
  // A node whose bind failed is released without being finished.
  EXPECT_EQ(refresh_->count(), 0u);
}

TEST_F(RecordsTest, ChildItemGetsTheListenerAndTheItemAsOwner) {
  constexpr uint32_t kP = kEvent + 16;
  put_words(kP, {0xFFFFFFFF, 0x0C000001});
  st32(kItem + ModelItem::kListener, kListener);
  call_this(ModelItem_MakeChildItem, kItem, kSeq, rec(0), kP);
  uint32_t o = c.g_eax;
  ASSERT_EQ(o, obj(10));
  EXPECT_EQ(ld32(o + 284), kListener);
  EXPECT_EQ(ld32(o + 12), kItem);
  EXPECT_EQ(bind_->call(0).args[0], kPackage);
}

TEST_F(RecordsTest, GroupNodeAndEffectNodeNameTheItemsPackage) {
  // This handler takes two arguments and pops 8 bytes, where the other kind handlers take three
  // and pop 12.
  EXPECT_EQ(call_this(ModelItem_MakeGroupNode, kItem, kSeq, rec(0)), 8);
  uint32_t o = c.g_eax;
  EXPECT_EQ(create_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(ld32(o + 28), kPackage);
  // The typed ID is cleared and the next word set to -1, so the node names a package but no entry
  // in it.
  EXPECT_EQ(ld32(o + 32), 0u);
  EXPECT_EQ(ld32(o + 36), 0xFFFFFFFFu);
  st32(rec(1) + ModelRecord::kObject, obj(3));
  call_this(ModelItem_MakeGroupNode, kItem, kSeq, rec(1));
  EXPECT_EQ(c.g_eax, obj(3));
  EXPECT_EQ(create_->count(), 1u);

  // The constructor fake has to answer its receiver, because the handler takes the node from EAX
  // after the call.
  auto& ctor = fake(guest_addr::RecordNode_ctor, "EffectNode312_ctor")
                   .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  auto& init = fake(guest_addr::RecordNode_InitFromRecord, "EffectNode312_Init").pops(4);
  EXPECT_EQ(call_this(ModelItem_MakeEffect312, kItem, kSeq, rec(2), kEvent), 12);
  uint32_t e = c.g_eax;
  ASSERT_NE(e, 0u);
  EXPECT_EQ(heap_.size(e), 312u);
  EXPECT_EQ(ctor.call(0).ecx, e);
  EXPECT_EQ(init.call(0).args[0], kEvent);
  EXPECT_EQ(ld32(e + 28), kPackage);
  EXPECT_EQ(ld32(e + 36), 0xFFFFFFFFu);
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(ModelItem_MakeEffect312, kItem, kSeq, rec(3), kEvent);
  EXPECT_EQ(c.g_eax, 0u);
  // Still one call: without memory neither the set-up nor the package reference is attempted.
  EXPECT_EQ(init.count(), 1u);
}

TEST_F(RecordsTest, SoundPicksAnIdLetsTheListenerReplaceItAndMakesASoundNode) {
  auto& rnd = fake(guest_addr::Random_Int, "Random_Int").returns(7);
  auto& params = fake(guest_addr::SoundNode_SetParams, "SetParams").pops(20);
  // The first word is the flags: bit 15 asks for a random choice, bit 8 for an owner key. The
  // second holds single bytes, lowest first: 3 choices, then channel 0xB3. The parameter and range
  // follow, then the three IDs.
  put_words(kEvent + 16, {0x8100, 0x00C0B303, bits(0.5f), bits(9.0f), 0x1A000001, 0x1A000002,
                          0x1A000003});
  // Random: 7 mod 3 = 1.
  EXPECT_EQ(call_this(ModelItem_MakeSound, kItem, kSeq, rec(0), kEvent), 12);
  uint32_t o = c.g_eax;
  EXPECT_EQ(o, obj(10));
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(create_->call(0).args[0], 0x1A000000u);
  EXPECT_EQ(bind_->call(0).args[0], kPackage);
  EXPECT_EQ(bind_->call(0).args[1], 0x1A000002u);
  const FakeCall& k = params.call(0);
  EXPECT_EQ(k.ecx, o);
  EXPECT_EQ(k.args[0], bits(0.5f));
  EXPECT_EQ(k.args[1], bits(9.0f));
  EXPECT_EQ(k.args[2], 0xB3u);
  EXPECT_EQ(k.args[3], 0x8100u);
  // The key is the item's address, masked and tagged in its high bits, so the item at 0x500000
  // gives 0x20500000.
  EXPECT_EQ(k.args[4], 0x20500000u);  // flags bit 8: owned by the item
  // Without bit 15: always the first; bit 8 clear: no owner key; the listener replaces the ID.
  st32(kEvent + 16, 0);
  st32(kItem + ModelItem::kListener, kListener);
  st32(kListener + 12, kListenerSound);
  // The listener gets the address of the chosen ID as its third argument and replaces it by
  // writing there. The class is taken from the ID afterwards, so 0x1C000009 is judged by its own
  // class, which also makes a sound node.
  fake(kListenerSound, "listener sound").does([](GuestContext&, const FakeCall& k2) {
    EXPECT_EQ(ld32(k2.args[2]), 0x1A000001u);
    st32(k2.args[2], 0x1C000009);
  });
  call_this(ModelItem_MakeSound, kItem, kSeq, rec(1), kEvent);
  EXPECT_EQ(bind_->call(1).args[1], 0x1C000009u);
  EXPECT_EQ(params.call(1).args[4], 0u);
  // No second draw: without the random flag the generator is left alone.
  EXPECT_EQ(rnd.count(), 1u);
}

TEST_F(RecordsTest, SoundOfClass27PlaysThroughTheHostAndOtherCasesAnswerZero) {
  // The play call goes through slot 2 of the host's vtable.
  put_vtable(kHostVtable, {0, 0, kHostPlay});
  st32(kHost, kHostVtable);
  st32(guest_data::ActiveAssetManager, kHost);
  auto& play = fake(kHostPlay, "host play").pops(16);
  // The second word read as bytes is one choice, 0, 0xDD, 0xCC. The host gets the last byte before
  // the third, so 0xCC arrives ahead of 0xDD. The ID's top byte 0x1B is class 27.
  put_words(kEvent + 16, {0x10, 0xCCDD0001, 0, 0, 0x1B000004});
  EXPECT_EQ(call_this(ModelItem_MakeSound, kItem, kSeq, rec(0), kEvent), 12);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(play.count(), 1u);
  EXPECT_EQ(play.call(0).args[0], 0x1B000004u);
  EXPECT_EQ(play.call(0).args[1], 0x10u);
  EXPECT_EQ(play.call(0).args[2], 0xCCu);
  EXPECT_EQ(play.call(0).args[3], 0xDDu);
  EXPECT_EQ(create_->count(), 0u);
  // No choices: 0. An object already there: answered unchanged. Another class: 0.
  st8(kEvent + 20, 0);
  call_this(ModelItem_MakeSound, kItem, kSeq, rec(0), kEvent);
  EXPECT_EQ(c.g_eax, 0u);
  st8(kEvent + 20, 1);
  st32(rec(0) + ModelRecord::kObject, obj(4));
  call_this(ModelItem_MakeSound, kItem, kSeq, rec(0), kEvent);
  EXPECT_EQ(c.g_eax, obj(4));
  st32(rec(0) + ModelRecord::kObject, 0);
  st32(kEvent + 32, 0x05000001);
  call_this(ModelItem_MakeSound, kItem, kSeq, rec(0), kEvent);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(play.count(), 1u);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(RecordsTest, AnimatedModelBindsTwoPairsAndSetsUpTheFirstChannelItem) {
  std::vector<uint32_t> first, second;
  // The two pairs live in temporary guest stack space that is gone once the handler returns, so
  // the fake copies them during the call.
  auto& bind = fake(guest_addr::AnimatedModel_Bind, "AnimatedModel_Bind")
                   .pops(8)
                   .returns(1)
                   .does([&](GuestContext&, const FakeCall& k) {
                     first = {ld32(k.args[0]), ld32(k.args[0] + 4)};
                     second = {ld32(k.args[1]), ld32(k.args[1] + 4)};
                   });
  auto& keys = fake(guest_addr::BlendTrack_LoadKeys, "SetupFromParams").pops(8);
  auto& replace = fake(guest_addr::AnimatedModel_ReplaceChannelItem, "Replace").pops(12);
  fake(guest_addr::PackageFile_OpenIfEnabled, "Open").returns(kOtherPackage);
  constexpr uint32_t kP = kEvent + 16;
  // A = the item's package (key -1), a = 0x03000001; B = key 0x77 (the other package), b = -1.
  put_words(kP, {0x00000600, 0x77, 0xFFFFFFFF, 0xFFFFFFFF, 0x03000001});
  // The new model's first channel item.
  create_->does([](GuestContext& g, const FakeCall&) {
    uint32_t o = obj(10);
    // Word 284 points at the link inside the first channel item, 4 bytes in; the handler subtracts
    // 4 to reach the item. The starting flags 3 show bit 0 being cleared.
    st32(o + 284, obj(11) + 4);
    st32(obj(11) + 32, 0x3);
    g.g_eax = o;
  });
  EXPECT_EQ(call_this(ModelItem_MakeAnimatedModel, kItem, kSeq, rec(0), kP), 12);
  uint32_t o = c.g_eax;
  ASSERT_EQ(o, obj(10));
  EXPECT_EQ(create_->call(0).args[0], 0x03000000u);
  EXPECT_EQ(bind.call(0).ecx, o);
  EXPECT_EQ(first, (std::vector<uint32_t>{kPackage, 0x03000001}));
  EXPECT_EQ(second, (std::vector<uint32_t>{kPackage, 0x03000001}));  // b = -1: the first pair
  EXPECT_EQ(ld32(obj(11) + 32), 0x10102u);
  EXPECT_EQ(keys.call(0).ecx, obj(11));
  EXPECT_EQ(keys.call(0).args[0], 0x700000u);
  EXPECT_EQ(keys.call(0).args[1], kP);
  EXPECT_EQ(ld16(obj(11) + 114), 0x300u);  // (0x06 & 0x0E) << 7
  EXPECT_EQ(ld32(o + 12), kItem);
  EXPECT_EQ(refresh_->call(0).ecx, o);
  // The stack pointer is back where it began, so the space for the pairs was given back and the
  // calls popped what was pushed.
  EXPECT_EQ(c.g_esp, kStackTop);
  // The record's model already shows {A, a}: channel 0 replaced, no new bind.
  st32(rec(0) + ModelRecord::kObject, o);
  put_words(o + 28, {kPackage, 0x03000001});
  call_this(ModelItem_MakeAnimatedModel, kItem, kSeq, rec(0), kP);
  EXPECT_EQ(c.g_eax, o);
  ASSERT_EQ(replace.count(), 1u);
  EXPECT_EQ(replace.call(0).args[0], 0u);
  EXPECT_EQ(replace.call(0).args[1], 0x03000001u);
  EXPECT_EQ(replace.call(0).args[2], 3u);
  EXPECT_EQ(bind.count(), 1u);
  // b given: the second pair is {B, b}; a failed bind releases the model.
  put_words(kP + 8, {0x04000002});
  // The ID no longer matches, so the handler binds again, using the object the record already has
  // instead of making one.
  st32(o + 32, 0x03000009);
  bind.returns(0);
  call_this(ModelItem_MakeAnimatedModel, kItem, kSeq, rec(0), kP);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(second, (std::vector<uint32_t>{kOtherPackage, 0x04000002}));
  EXPECT_EQ(release_->calls().back().args[0], o);
}

TEST_F(RecordsTest, HostItemNodeHoldsTheManagersItem) {
  st32(guest_data::ActiveAssetManager, kHost);
  // The vector's third component is read from this guest word, so it has to hold 1.0 before the
  // call.
  stf32(guest_data::FloatOne, 1.0f);
  constexpr uint32_t kP = kEvent + 16;
  constexpr uint32_t kPooled = 0x590000;
  std::vector<float> vec;
  auto& spawn_b = fake(guest_addr::PooledRecord_SpawnB, "MakeItemWithVector")
                      .pops(16)
                      .returns(kPooled)
                      .does([&](GuestContext&, const FakeCall& k) { vec = floats_at(k.args[1], 4); });
  auto& spawn_a = fake(guest_addr::PooledRecord_SpawnA, "MakeItem").pops(12).returns(kPooled);
  auto& set_item = fake(guest_addr::LightNode_AttachLight, "SetItem").pops(4);
  // In order: the selector (nonzero picks the maker with a vector), the flags, then the three
  // values passed to the maker.
  put_words(kP, {1, 0x6, 0xA, 0xB, 0xC});
  EXPECT_EQ(call_this(ModelItem_MakeHostItemNode, kItem, kSeq, rec(0), kP), 12);
  uint32_t o = c.g_eax;
  ASSERT_EQ(o, obj(10));
  EXPECT_EQ(create_->call(0).args[0], 0x13000000u);
  EXPECT_EQ(ld8(o + 124) & 1, 1);
  EXPECT_EQ(spawn_b.call(0).ecx, kHost);
  EXPECT_EQ(spawn_b.call(0).args[0], 0xAu);
  EXPECT_EQ(vec, (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(spawn_b.call(0).args[2], 0xBu);
  EXPECT_EQ(spawn_b.call(0).args[3], 0xCu);
  // 0x6 & 2 = 2: only that bit of the flags reaches the item.
  EXPECT_EQ(ld8(kPooled + 66), 2u);
  EXPECT_EQ(ld8(kPooled + 64), 1u);
  EXPECT_EQ(set_item.call(0).ecx, o);
  EXPECT_EQ(set_item.call(0).args[0], kPooled);
  // Selector 0: the plain maker.
  st16(kP, 0);
  call_this(ModelItem_MakeHostItemNode, kItem, kSeq, rec(1), kP);
  EXPECT_EQ(spawn_a.call(0).args[0], 0xAu);
  EXPECT_EQ(spawn_a.call(0).args[2], 0xCu);
  // No manager: 0; an object already there: unchanged.
  st32(rec(2) + ModelRecord::kObject, obj(4));
  call_this(ModelItem_MakeHostItemNode, kItem, kSeq, rec(2), kP);
  EXPECT_EQ(c.g_eax, obj(4));
  st32(guest_data::ActiveAssetManager, 0);
  call_this(ModelItem_MakeHostItemNode, kItem, kSeq, rec(3), kP);
  EXPECT_EQ(c.g_eax, 0u);
  // Only the first two calls made a node; the existing object and the absent manager both stop
  // before that.
  EXPECT_EQ(create_->count(), 2u);
}

TEST_F(RecordsTest, ResetTakesTheEventRelativeToItsParentAndEvaluatesWhenAsked) {
  auto& eval = fake(guest_addr::ModelRecord_Evaluate, "Evaluate").pops(12);
  stf32(rec(1) + ModelRecord::kStart, 2.5f);
  st32(kItem + ModelItem::kCursor, 0x44);
  uint32_t slots = rec(3) + ld16(rec(3) + ModelRecord::kSlotOffset);
  // Two slots of 8 bytes cover the first four words. The fifth is a marker that must survive the
  // clearing.
  put_words(slots, {1, 2, 3, 4, 0xEE});
  event(5, 10, 7, 3, 1);
  stf32(rec(3) + ModelRecord::kLocalTime, 4.0f);
  // Only the low byte of the last argument is the evaluate switch, so 0x100 means no.
  EXPECT_EQ(call_this(ModelRecord_Reset, rec(3), kItem, kSeq, kEvent, 0x100u), 16);
  EXPECT_EQ(eval.count(), 0u);  // low byte 0
  EXPECT_EQ(ldf32(rec(3) + ModelRecord::kLocalTime), 0.0f);
  EXPECT_EQ(ld16(rec(3) + ModelRecord::kTrack), 7u);
  // Start frame 10 less the parent record's start of 2.5.
  EXPECT_EQ(ldf32(rec(3) + ModelRecord::kStart), 7.5f);
  EXPECT_EQ(ld32(rec(3) + ModelRecord::kEventOffset), 0x44u);
  EXPECT_EQ(ld32(rec(3) + ModelRecord::kActiveChannels), 0xFFFFFFFFu);
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(ld32(slots + 4 * n), 0u);
  EXPECT_EQ(ld32(slots + 16), 0xEEu);  // two slots only
  event(5, -3, 7, 3, 255);
  call_this(ModelRecord_Reset, rec(3), kItem, kSeq, kEvent, 1u);
  // With parent 255 nothing is subtracted, and the frame keeps its sign.
  EXPECT_EQ(ldf32(rec(3) + ModelRecord::kStart), -3.0f);
  ASSERT_EQ(eval.count(), 1u);
  EXPECT_EQ(eval.call(0).ecx, rec(3));
  EXPECT_EQ(eval.call(0).args[0], kItem);
  EXPECT_EQ(eval.call(0).args[1], kSeq);
  EXPECT_EQ(eval.call(0).args[2], bits(-3.0f));
}

TEST_F(RecordsTest, MasterRecordStandsForTheItem) {
  auto& eval = fake(guest_addr::ModelRecord_Evaluate, "Evaluate").pops(12);
  // The event names record 5, but the handler finds the master through the record count, which is
  // also 5 here.
  event(1, 4, 0, 5, 255);
  st8(kItem + 126, 1);
  st8(kItem + 128, 1);
  st32(kItem + ModelItem::kBoundBits, 0);
  EXPECT_EQ(call_this(ModelItem_StartMasterRecord, kItem, kSeq, kEvent), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(rec(5) + ModelRecord::kObject), kItem);
  EXPECT_EQ(ld8(rec(5) + ModelRecord::kIsMaster), 1u);
  EXPECT_EQ(ld8(rec(5) + ModelRecord::kParent), 255u);
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(ld8(kItem + 128), 0u);
  EXPECT_EQ(eval.call(0).ecx, rec(5));
  // The master is not entered in the bound bits, so passes that go by those bits skip it.
  EXPECT_EQ(ld32(kItem + ModelItem::kBoundBits), 0u);
}

TEST_F(RecordsTest, EffectRecordBindsAStartedEffectNodeAndTellsTheListener) {
  auto& eval = fake(guest_addr::ModelRecord_Evaluate, "Evaluate").pops(12);
  auto& ctor = fake(guest_addr::ViewNode_ctor, "EffectNode292_ctor")
                   .does([](GuestContext& g, const FakeCall& k) {
                     // Clears the whole node, since its memory comes from the heap and the bind
                     // relies on its link and child fields.
                     guest_fill(k.ecx, 0, 292);
                     st32(k.ecx, kNodeVtable);
                     g.g_eax = k.ecx;
                   });
  auto& init = fake(guest_addr::ViewNode_InitFromRecord, "EffectNode292_Init").pops(4);
  st32(kItem + ModelItem::kListener, kListener);
  st32(kListener + 8, kListenerEffect);
  auto& told = fake(kListenerEffect, "listener effect");
  event(8, 0, 0, 2, 255);
  EXPECT_EQ(call_this(ModelItem_StartEffectRecord, kItem, kSeq, kEvent, rec(2)), 12);
  EXPECT_EQ(c.g_eax, 1u);
  uint32_t o = ld32(rec(2) + ModelRecord::kObject);
  ASSERT_NE(o, 0u);
  EXPECT_EQ(heap_.size(o), 292u);
  EXPECT_EQ(ctor.call(0).ecx, o);
  EXPECT_EQ(init.call(0).args[0], kEvent);
  EXPECT_EQ(ld32(o + 28), kPackage);
  EXPECT_EQ(list_of(kItem + ModelItem::kRootNodes), (std::vector<uint32_t>{o}));
  EXPECT_TRUE(bit(ModelItem::kStartedBits, 2));
  EXPECT_TRUE(bit(ModelItem::kBoundBits, 2));
  // The kind is written after the reset, and the listener is told only once the record is
  // complete.
  EXPECT_EQ(ld8(rec(2) + ModelRecord::kKind), 1u);
  EXPECT_EQ(eval.count(), 1u);
  ASSERT_EQ(told.count(), 1u);
  EXPECT_EQ(told.call(0).args[0], kItem);
  EXPECT_EQ(told.call(0).args[1], kSeq);
  EXPECT_EQ(told.call(0).args[2], kEvent);
  EXPECT_EQ(told.call(0).args[3], o);
  // Without memory: 0, after the unbind.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(ModelItem_StartEffectRecord, kItem, kSeq, kEvent, rec(2));
  EXPECT_EQ(c.g_eax, 0u);
  // The old object is unbound before memory is asked for, so a failed start leaves the record
  // empty instead of keeping its former node.
  EXPECT_EQ(ld32(rec(2) + ModelRecord::kObject), 0u);
  EXPECT_EQ(release_->calls().back().args[0], o);
  // The release is a fake that frees nothing, so the test gives the node's memory back itself.
  heap_.free(o);
}

TEST_F(RecordsTest, StopHoldsTheFinalPoseOnlyInRunThroughForHoldingTracks) {
  auto& eval = fake(guest_addr::ModelRecord_Evaluate, "Evaluate").pops(12);
  // Track table: entry 1 -> a track with flags bit 9.
  constexpr uint32_t kTable = kSeq + 0x100;
  constexpr uint32_t kTrack = kSeq + 0x200;
  // Both table links are stored as distances from their own address: 0x100 - 52 here, and 0x200 -
  // 0x104 in entry 1 of the table.
  st32(kSeq + 52, kTable - (kSeq + 52));
  st32(kTable + 4, kTrack - (kTable + 4));
  st32(kTrack + 8, 0x200);
  st16(rec(1) + ModelRecord::kTrack, 1);
  st32(obj(0), kNodeVtable);
  struct Case {
    uint32_t mode;
    bool bound;
    uint32_t track_flags;
    bool evaluated;
  };
  // Mode 3 is run-through. The first case meets all three conditions for holding the pose, and
  // each later one breaks exactly one of them.
  const Case cases[] = {{3, true, 0x200, true},
                        {0, true, 0x200, false},
                        {3, false, 0x200, false},
                        {3, true, 0x100, false}};
  for (const Case& k : cases) {
    eval.clear();
    st32(kItem + ModelItem::kMode, k.mode);
    st32(kTrack + 8, k.track_flags);
    // In the unbound case the record's bit is already clear, because every stop before it ended in
    // an unbind.
    if (k.bound) {
      event(2, 0, 1, 1, 255);
      call_this(ModelItem_BindRecordObject, kItem, obj(0), kEvent);
    }
    event(3, -6, 1, 1, 255);
    EXPECT_EQ(call_this(ModelItem_StopRecord, kItem, kSeq, kEvent, rec(1)), 12);
    ASSERT_EQ(eval.count(), k.evaluated ? 1u : 0u);
    if (k.evaluated) {
      EXPECT_EQ(eval.call(0).ecx, rec(1));
      // The stop event's frame is passed as it stands, signed and with no parent start taken off.
      EXPECT_EQ(eval.call(0).args[2], bits(-6.0f));
    }
    EXPECT_EQ(ld32(rec(1) + ModelRecord::kObject), 0u);
  }
}

TEST_F(RecordsTest, ReleaseFlaggedUnbindsRecordsWhoseObjectsAskForIt) {
  for (int k = 0; k < 3; ++k) st32(obj(k), kNodeVtable);
  event(2, 0, 0, 0, 255);
  call_this(ModelItem_BindRecordObject, kItem, obj(0), kEvent);
  event(2, 0, 0, 1, 0);
  call_this(ModelItem_BindRecordObject, kItem, obj(1), kEvent);
  event(2, 0, 0, 3, 255);
  call_this(ModelItem_BindRecordObject, kItem, obj(2), kEvent);
  // Record 0 (with its child record 1) and record 1 itself ask to be released; record 3 not.
  st8(obj(0) + 16, ld8(obj(0) + 16) | 0x10);
  st8(obj(1) + 16, ld8(obj(1) + 16) | 0x10);
  EXPECT_EQ(call_this(ModelItem_ReleaseFlaggedRecords, kItem), 0);
  // Record 1 is released as a child of record 0. The pass still visits it, because the bits were
  // copied at the start, but finds no object, so there is no third release.
  EXPECT_EQ(release_->count(), 2u);
  EXPECT_EQ(ld32(rec(0) + ModelRecord::kObject), 0u);
  EXPECT_EQ(ld32(rec(1) + ModelRecord::kObject), 0u);
  EXPECT_EQ(ld32(rec(3) + ModelRecord::kObject), obj(2));
  EXPECT_EQ(list_of(kItem + ModelItem::kRootNodes), (std::vector<uint32_t>{obj(2)}));
}

}  // namespace model_item_records_test
