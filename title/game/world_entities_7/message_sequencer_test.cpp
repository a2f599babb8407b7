/*
 * Runs the sequencer's guest functions against fake engine calls and checks the guest memory and
 * the call log they leave. Objects, tables and records sit at fixed guest addresses, and fields
 * are mostly addressed by raw byte offsets, so a changed layout constant shows up as a failure.
 * The base fixture supplies the clock, a vtable and eight slots of children; the derived one adds
 * a package with a three-record script. The cases go through key lookup, table loading and its
 * failure paths, set-up, the looping update, and creation and destruction.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/message_sequencer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_7.h"

namespace message_sequencer_test {

using Log = std::vector<std::string>;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kTable = 0x540000;
constexpr uint32_t kSrc = 0x550000;
constexpr uint32_t kChildren = 0x560000;  // child k at +0x100 k
constexpr uint32_t kPackage = 0x570000;
constexpr uint32_t kStart = 0x580000;  // virtual slot 37

class SequencerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A clock of 6.0 differs from every delay used here, so a timer whose two words were swapped
    // would be noticed.
    put_floats(guest_data::GameClock, {6.0f});
    st32(kObj, kVt);
    // Virtual slot 37 lies 4 * 37 = 148 bytes into the vtable.
    st32(kVt + 4 * 37, kStart);
    child_ = &fake(guest_addr::RegisteredObject_GetResourceChild, "Child")
                  .pops(4)
                  .does([](GuestContext& g, const FakeCall& k) {
                    // Slot 2 is left empty so that the lookup has to step over a null child.
                    g.g_eax = k.args[0] == 2 ? 0 : kChildren + 0x100 * k.args[0];
                  });
    // Child k carries the key 0x7000 + k at offset 80, the word the lookup compares.
    for (uint32_t k = 0; k < 8; ++k) st32(kChildren + 0x100 * k + 80, 0x7000 + k);
  }
  FakeGuestFunction* child_;
};

TEST_F(SequencerTest, FindSlotForKey) {
  // Key 0x7002 belongs to the child of the empty slot, so like the unknown 0x1234 it yields 0.
  const std::pair<uint32_t, uint32_t> rows[] = {
      {0x7000, 0}, {0x7003, 3}, {0x7007, 7}, {0x7002, 0}, {0x1234, 0}};
  for (const auto& r : rows) {
    clear_calls();
    // The value compared with 4 is the number of argument bytes the function pops.
    EXPECT_EQ(call_this(WorldEntity332030_FindSlotForKey, kObj, r.first), 4);
    EXPECT_EQ(c.ax(), r.second) << std::hex << r.first;
  }
  // The last row matches nothing, so the search must have gone on to slot 7 before giving up.
  EXPECT_EQ(child_->calls().back().args[0], 7u);
}

class LoadTest : public SequencerTest {
 protected:
  void SetUp() override {
    SequencerTest::SetUp();
    bind_ = &fake(guest_addr::PackageEntryRef_Bind, "Bind")
                 .pops(8)
                 .does([](GuestContext& g, const FakeCall& k) {
                   // The reference is built by hand in a stack local, so its words are checked at
                   // the moment it is handed to the bind.
                   EXPECT_EQ(ld32(k.ecx), guest_data::PackageEntryRef_vtable);
                   EXPECT_EQ(ld32(k.ecx + 8), 0xFFFFFFFFu);
                   g.g_eax = 1;
                 });
    // The set bit above the low 16 must be dropped, leaving a count of 3.
    fake(guest_addr::PackageEntryRef_GetItemWord, "Word").pops(4).returns(0x10003);
    fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kSrc);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kTable);
    // Three records of key, delay and message with delays of 1.0, 2.0 and 3.0 seconds. The keys
    // belong to slots 5 and 1 and, for 0x9999, to no slot.
    put_words(kSrc, {0x7005, 0x3F800000, 0xA1, 0x7001, 0x40000000, 0xA2, 0x9999, 0x40400000, 0xA3});
    st32(kObj + 1024, 0x14000010);
    st32(kObj + 1028, 2);
  }
  FakeGuestFunction *bind_, *alloc_;
};

TEST_F(LoadTest, BuildsTheStepTable) {
  // The pattern in the first word shows which bytes the 16-bit slot store leaves alone.
  put_words(kTable, {0xEEEEEEEE, 0, 0, 0xEEEEEEEE});
  EXPECT_EQ(call_this(WorldEntity332030_LoadStepTable, kObj, kPackage), 4);
  EXPECT_EQ(bind_->calls()[0].args[0], kPackage);
  EXPECT_EQ(bind_->calls()[0].args[1], 0x14000010u);
  EXPECT_EQ(ld16(kObj + 1032), 3);
  // Three steps of 12 bytes each.
  EXPECT_EQ(alloc_->calls()[0].args[0], 36u);
  EXPECT_EQ(ld32(kObj + 1020), kTable);
  EXPECT_EQ(ld16(kTable), 5);
  EXPECT_EQ(ld16(kTable + 2), 0xEEEE);  // not written
  EXPECT_EQ(ldf32(kTable + 4), 1.0f);
  EXPECT_EQ(ld32(kTable + 8), 0xA1u);
  EXPECT_EQ(ld16(kTable + 12), 1);
  EXPECT_EQ(ld16(kTable + 24), 0);  // no child carries the key
  EXPECT_EQ(ld32(kTable + 32), 0xA3u);
}

TEST_F(LoadTest, UnboundOrNoMemory) {
  bind_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // A marker in the table field proves that a failed bind leaves the field as it was.
  st32(kObj + 1020, 0x1111);
  EXPECT_EQ(call_this(WorldEntity332030_LoadStepTable, kObj, kPackage), 4);
  EXPECT_EQ(ld32(kObj + 1020), 0x1111u);
  EXPECT_TRUE(alloc_->calls().empty());
  // A failed allocation leaves no table and writes nothing.
  bind_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 1; });
  alloc_->returns(0);
  // The marker at guest address 0 would be overwritten if steps were stored through a null table.
  put_words(0, {0x12345678});
  EXPECT_EQ(call_this(WorldEntity332030_LoadStepTable, kObj, kPackage), 4);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(0), 0x12345678u);
}

TEST_F(LoadTest, SetupLoadsAndStartsStepZero) {
  auto& find = fake(guest_addr::ResourceNode_FindTypeRecord, "Find").returns(kPackage);
  auto& start = fake(kStart, "slot37").pops(8);
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x55});
  // These two words land at offsets 76 and 80, the table ID and the item index, and replace the
  // 0x14000010 and 2 set by the fixture.
  put_words(kNode + 76, {0x14000020, 4});
  EXPECT_EQ(call_this(WorldEntity332030_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 952), 0x55u);
  EXPECT_EQ(ld32(kObj + 1024), 0x14000020u);
  EXPECT_EQ(ld32(kObj + 1028), 4u);
  EXPECT_EQ(find.calls()[0].ecx, kNode);
  EXPECT_EQ(start.calls()[0].args[0], 0u);
  EXPECT_EQ(start.calls()[0].args[1], 0u);
  EXPECT_EQ(ld16(kObj + 1034), 0);
  // Step 0 is armed with the first record's delay of 1.0, stamped with the clock of 6.0.
  EXPECT_EQ(ldf32(kObj + 1036), 1.0f);
  EXPECT_EQ(ldf32(kObj + 1040), 6.0f);
  // Zero words keep the defaults; an ID of -1 or of class bits only loads nothing.
  for (uint32_t id : {0xFFFFFFFFu, 0x14000000u}) {
    clear_calls();
    st32(kObj + 1020, 0);
    put_words(kNode + 76, {0, 0});
    st32(kObj + 1024, id);
    EXPECT_EQ(call_this(WorldEntity332030_Setup, kObj), 0);
    // The log holds the start slot alone, so neither the type-record search nor an allocation took
    // place.
    EXPECT_EQ(call_log(), (Log{"slot37"}));
    // The 4 comes from the first set-up; the zero placement word has not replaced it.
    EXPECT_EQ(ld32(kObj + 1028), 4u);
  }
}

TEST_F(SequencerTest, UpdateSendsAndLoops) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  st32(kObj + 944, 0);
  EXPECT_EQ(call_this(WorldEntity332030_Update, kObj), 0);  // no table
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
  // Two steps: slot 4 after 1.0 second with message 0xB1, and slot 6 after 2.0 seconds with
  // message 0xB2.
  put_words(kTable, {0x0004, 0x3F800000, 0xB1, 0x0006, 0x40000000, 0xB2});
  st32(kObj + 1020, kTable);
  st16(kObj + 1032, 2);
  st16(kObj + 1034, 0);
  EXPECT_EQ(call_this(WorldEntity332030_Update, kObj), 0);
  // While the timer reports that time is left, nothing is sent.
  EXPECT_EQ(call_log(), (Log{"Timer"}));
  EXPECT_EQ(timer.calls()[0].ecx, kObj + 1036);
  timer.returns(1);
  // The index after each send. With two steps the third send is step 0 again, which proves the
  // wrap.
  const uint16_t next[] = {1, 0, 1};
  const uint32_t sent[][2] = {{0xB1, 4}, {0xB2, 6}, {0xB1, 4}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(call_this(WorldEntity332030_Update, kObj), 0);
    const FakeCall& k = notify.calls().back();
    EXPECT_EQ(k.ecx, guest_data::ListenerRegistry);
    EXPECT_EQ(k.args[0], kObj);
    EXPECT_EQ(k.args[1], sent[i][0]);
    EXPECT_EQ(k.args[2], sent[i][1]);
    EXPECT_EQ(ld16(kObj + 1034), next[i]);
    // The timer is armed with the delay of the step that comes next, 2.0 for step 1 and 1.0 for
    // step 0.
    EXPECT_EQ(ldf32(kObj + 1036), next[i] == 1 ? 2.0f : 1.0f);
    EXPECT_EQ(ldf32(kObj + 1040), 6.0f);
  }
}

TEST_F(SequencerTest, LifeCycle) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Construct");
  for (auto fn : {WorldEntity332030_Create, WorldEntity332030_CreateAlias}) {
    // A stale value stands in the table field beforehand, so the zero found later must have been
    // written by the creation.
    st32(kObj + 1020, 0x77);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(alloc.calls().back().args[0], 1044u);
    EXPECT_EQ(ld32(kObj), guest_data::WorldEntity332030_vtable);
    EXPECT_EQ(ld32(kObj + 1020), 0u);
    EXPECT_EQ(ld32(kObj + 1024), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kObj + 1036), 0u);
    EXPECT_EQ(ldf32(kObj + 1040), 6.0f);
  }
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(WorldEntity332030_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // After a failed allocation the base constructor must not be called.
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
  EXPECT_EQ(call_this(WorldEntity332030_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::WorldEntity332030_TypeDescriptor);

  fake(guest_addr::MemFree, "MemFree");
  auto& dtor = fake(guest_addr::GameObject_Destruct, "Dtor");
  st32(kObj + 1020, kTable);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity332030_Destruct, kObj), 0);
  // The order matters: the table is freed before the base part is torn down.
  EXPECT_EQ(call_log(), (Log{"MemFree", "Dtor"}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(dtor.calls()[0].ecx, kObj);
  expect_deleting_dtor(
      WorldEntity332030_DeletingDestruct, guest_addr::MemFree, kObj,
      [](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::WorldEntity332030_vtable); });
}

}  // namespace message_sequencer_test
