/*
 * Checks the stepped value object from loading its rows to reporting its value. Rows go into one
 * global table, notifications use the step count to pick a row and set a target from it, and the
 * update moves the value toward that target and sends it to the linked objects. The cases share
 * the fixture's object and write its fields by raw offset, so a change of layout shows up here as
 * a failure. Engine calls are faked, and the call log gives their order.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace stepped_value_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kTable = guest_data::SteppedValueRowTable;

class SteppedValueTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 40);
    put_object(kObject, kVtable);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // Fills the global table as loading would, 16 bytes a row, and sets the row count. The words are
  // step key, sender value, step target and other target; each inner list needs all four, as
  // row[k] is not bounds-checked.
  void rows(std::initializer_list<std::vector<uint32_t>> r) {
    uint32_t i = 0;
    for (const auto& row : r) {
      for (uint32_t k = 0; k < 4; ++k) st32(kTable + 16 * i + 4 * k, row[k]);
      ++i;
    }
    st16(kObject + 1036, static_cast<uint16_t>(i));
  }
  uint32_t find(uint32_t step) {
    st16(kObject + 1038, static_cast<uint16_t>(step));
    EXPECT_EQ(call_this(SteppedValueObject_FindRow, kObject), 0);
    return c.g_eax;
  }
};

TEST_F(SteppedValueTest, FindRowByStepKey) {
  rows({{0, 0, 0, 0}});
  // With fewer than two rows the search loop never runs, so the result is row 0 whatever the
  // count.
  EXPECT_EQ(find(5), 0u);
  st16(kObject + 1036, 0);
  EXPECT_EQ(find(5), 0u);
  // The search looks for the first key above the count, from row 1 on, and takes the row before
  // it. Count 5 passes key 3, stops at key 6 and gives row 1. The last row is never chosen: its
  // key only ends the range of the row before it.
  rows({{0, 0, 0, 0}, {3, 0, 0, 0}, {6, 0, 0, 0}});
  EXPECT_EQ(find(0), 0u);
  EXPECT_EQ(find(2), 0u);
  EXPECT_EQ(find(3), 1u);  // a row applies from its own key on
  EXPECT_EQ(find(5), 1u);
  EXPECT_EQ(find(6), 0u);  // at or past the last row's key: back to row 0
  EXPECT_EQ(find(60), 0u);
}

TEST_F(SteppedValueTest, NotificationsPickTargetsFromTheRows) {
  // The third row is there for its key 9, which closes the range of row 1; without it a count of 1
  // would fall back to row 0.
  rows({{0, 0x111, 0x40000000u /* 2.0 */, 0x3F800000u /* 1.0 */},
        {1, 0x222, 0x40400000u /* 3.0 */, 0x40800000u /* 4.0 */},
        {9, 0, 0, 0}});
  const uint32_t kEntry = 0x520000, kSender = 0x530000;
  st32(kObject + 568, kEntry);
  st32(kEntry + 36, 0x77);
  auto& find_obj = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kSender);
  // Not stepping: the current row's fourth word, negated.
  EXPECT_EQ(call_this(SteppedValueObject_OnNotify, kObject, 0x00010002u, 0u), 8);
  EXPECT_EQ(ldf32(kObject + 1024), -1.0f);
  // Only the low half of 0x00010002 is kept as the last message.
  EXPECT_EQ(ld32(kObject + 956), 2u);
  EXPECT_EQ(ld16(kObject + 1038), 0u);
  // Stepping: the row found before the count goes up; the sender gets the row's value.
  EXPECT_EQ(call_this(SteppedValueObject_OnNotify, kObject, 0x5u, 0u), 8);
  EXPECT_EQ(ldf32(kObject + 1024), 2.0f);
  EXPECT_EQ(ld16(kObject + 1038), 1u);
  EXPECT_EQ(ld32(kSender + 1044), 0x111u);
  EXPECT_EQ(find_obj.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_obj.call(0).args[0], 0x77u);
  EXPECT_EQ(find_obj.call(0).args[1], 0u);
  // The count is now 1, so key 1 is no longer above it and key 9 is: row 1 applies.
  EXPECT_EQ(call_this(SteppedValueObject_OnNotify, kObject, 0x1u, 0u), 8);
  EXPECT_EQ(ldf32(kObject + 1024), 3.0f);
  EXPECT_EQ(ld32(kSender + 1044), 0x222u);
  // Reset messages: only a reached target is cleared; the message and count stay.
  stf32(kObject + 1020, 3.0f);
  // Bit 0 is set here too, but the reset bits are tested first, so this does not count as a step.
  EXPECT_EQ(call_this(SteppedValueObject_OnNotify, kObject, 0x1001u, 0u), 8);
  EXPECT_EQ(ldf32(kObject + 1024), 0.0f);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  EXPECT_EQ(ld16(kObject + 1038), 2u);
  // The value is still 3.0, so a target of 5.0 has not been reached and survives the reset.
  stf32(kObject + 1024, 5.0f);
  EXPECT_EQ(call_this(SteppedValueObject_OnNotify, kObject, 0x2000u, 0u), 8);
  EXPECT_EQ(ldf32(kObject + 1024), 5.0f);
}

// The first four members follow the order of the object's floats from +1020 on, so one put_floats
// call sets them all.
struct UpdateCase {
  float value, target, up, down;
  float after;
};

TEST_F(SteppedValueTest, UpdateFollowsTheTargetAndReportsTheValue) {
  // Rising adds the up rate and falling subtracts the down rate: 1.9 + 0.25 = 2.15 is cut to 2.0,
  // and 2.2 - 0.5 = 1.7 is raised to 2.0.
  const UpdateCase cases[] = {
      {1.0f, 2.0f, 0.25f, 0.5f, 1.25f},
      {1.9f, 2.0f, 0.25f, 0.5f, 2.0f},   // clamped at the target
      {3.0f, 2.0f, 0.25f, 0.5f, 2.5f},
      {2.2f, 2.0f, 0.25f, 0.5f, 2.0f},
      {2.0f, 2.0f, 0.25f, 0.5f, 2.0f},   // equal: left alone
  };
  auto& create = fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(0x540000);
  auto& append = fake(guest_addr::PairArray_Append, "Append").pops(8);
  auto& append_b = fake(guest_addr::PairArray_AppendB, "AppendB").pops(8);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
  fake(guest_addr::SmallRecord28_dtor, "dtor");
  fake(guest_addr::MemFree, "MemFree");
  st32(kObject + 956, 7);
  for (const auto& k : cases) {
    put_floats(kObject + 1020, {k.value, k.target, k.up, k.down});
    clear_calls();
    EXPECT_EQ(call_this(SteppedValueObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kObject + 1020), k.after) << k.value << " " << k.target;
    // The list has to outlive the notification that reads it, and its destructor has to run before
    // its memory is freed.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Append", "AppendB", "Notify", "dtor", "MemFree"}));
    EXPECT_EQ(create.calls().back().args[0], 10u);
    EXPECT_EQ(append.calls().back().arg_f32(0), k.after);
    EXPECT_EQ(append.calls().back().args[1], 0x48000003u);
    EXPECT_EQ(append_b.calls().back().args[0], 7u);
    EXPECT_EQ(append_b.calls().back().args[1], 0x48000000u);
    EXPECT_EQ(notify.calls().back().args[0], kObject);
    EXPECT_EQ(notify.calls().back().args[1], 0x540000u);
    EXPECT_EQ(notify.calls().back().args[2], 0xFFFFFFFFu);
  }
  // A value at the title's zero sends nothing.
  put_floats(kObject + 1020, {0.0f, 0.0f, 0.25f, 0.5f});
  clear_calls();
  EXPECT_EQ(call_this(SteppedValueObject_Update, kObject), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SteppedValueTest, SetUpLoadsTheRows) {
  const uint32_t kScene = 0x510000, kNode = 0x511000, kRecord = 0x512000, kItem = 0x513000;
  st32(kObject + 4, kScene);
  st32(kObject + 16, kNode);
  fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  auto& slot37 = fake(0x5F0000, "slot37").pops(8);
  st32(kVtable + 4 * 37, 0x5F0000);
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(kRecord);
  auto& bind = fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(1);
  fake(guest_addr::PackageEntryRef_GetItemWord, "ItemWord").pops(4).returns(0x10002);  // low half 2
  fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kItem);
  for (uint32_t i = 0; i < 8; ++i) st32(kItem + 4 * i, 0xA0 + i);
  // Two rows fill 32 bytes, so this marker sits just past them and shows a copy that runs too far.
  st32(kTable + 32, 0xDEAD);
  EXPECT_EQ(call_this(SteppedValueObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(slot37.call(0).args[0], 0u);
  EXPECT_EQ(bind.call(0).args[0], kRecord);
  EXPECT_EQ(bind.call(0).args[1], 0x1400000Au);
  EXPECT_EQ(ld16(kObject + 1036), 2u);
  EXPECT_EQ(ld32(kTable), 0xA0u);
  EXPECT_EQ(ld32(kTable + 28), 0xA7u);
  EXPECT_EQ(ld32(kTable + 32), 0xDEADu);
  EXPECT_EQ(ldf32(kObject + 1028), 0.005f);
  EXPECT_EQ(ldf32(kObject + 1032), 0.007f);
  // A failed bind leaves the count at 0 and the table alone.
  bind.returns(0);
  st32(kTable, 0xBEEF);
  EXPECT_EQ(call_this(SteppedValueObject_SetUp, kObject), 0);
  EXPECT_EQ(ld16(kObject + 1036), 0u);
  EXPECT_EQ(ld32(kTable), 0xBEEFu);
  // Without a resource node: -1.
  st32(kObject + 16, 0);
  EXPECT_EQ(call_this(SteppedValueObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SteppedValueTest, MoreThanTenRowsAreCut) {
  const uint32_t kItem = 0x513000;
  fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(1);
  fake(guest_addr::PackageEntryRef_GetItemWord, "ItemWord").pops(4).returns(12);
  fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kItem);
  // Twelve rows of four words. Ten of them fill 160 bytes, so the last copied word is at +156 and
  // the marker at +160 must survive. The stored count is cut as well, which keeps the row search
  // inside the table.
  guest_fill32(kItem, 0x5A5A5A5Au, 48);
  st32(kTable + 160, 0x1234);
  EXPECT_EQ(call_this(SteppedValueObject_LoadRows, kObject, 0x512000u, 0x1400000Au), 8);
  EXPECT_EQ(ld16(kObject + 1036), 10u);
  EXPECT_EQ(ld32(kTable + 156), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kTable + 160), 0x1234u);  // the global after the table is untouched
}

}  // namespace stepped_value_test
