#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace weight_switch_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kItemVtable = 0x540000;
constexpr uint32_t kVariantSlot = 0x600000;
constexpr uint32_t kList = 0x550000;

class WeightSwitchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    st32(kObj + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(kScene + 316, kItem + 4);
    st32(kItem, kItemVtable);
    st32(kItem + 28, 0x2828);
    put_vtable(kItemVtable, {});
    st32(kItemVtable + 24, kVariantSlot);
    uint32_t u = guest_addr::WeightSwitch_Update;
    put_words(guest_data::WeightSwitch_Update_JumpTable,
              {u + 0x1DF, u + 0x1DF, u + 0x7E, u + 0xF3, u + 0x1DF});
    // A switch at rest at the top: up y 3.0, down y 2.0.
    st16(kObj + 1178, 2);
    st16(kObj + 1180, 1);
    stf32(kObj + 1184, 0.25f);
    stf32(kObj + 1188, 0.5f);
    stf32(kObj + 1088, 10.0f);
    stf32(kObj + 1116, 3.0f);
    stf32(kObj + 1132, 2.0f);
    st32(kObj + 952, 0);
    st32(kObj + 1200, 0);
  }
  FakeGuestFunction& variant_ = fake(kVariantSlot, "Variant").pops(8);
  FakeGuestFunction& move_ = fake(guest_addr::TimedObject_MoveAndCarry, "MoveAndCarry");
  FakeGuestFunction& notify_ = fake(guest_addr::Object_NotifyListeners, "Notify").pops(8);
  FakeGuestFunction& sound_ = fake(guest_addr::Sound_StartAtObject, "Sound");
  FakeGuestFunction& flag_ = fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);

  void update(uint16_t state, float height, float load) {
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "ClearA");
    fake(guest_addr::Object_ClearModelSlotB, "ClearB");
    fake(guest_addr::Object_SumChainedFloat564, "SumLoad").returns_st0(load);
    st16(kObj + 1176, state);
    stf32(kObj + 1028, height);
    clear_calls();
    EXPECT_EQ(call_this(WeightSwitch_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
};

TEST_F(WeightSwitchTest, VariantFollowsTheSwitchStateOnTheFirstAttachment) {
  struct Case {
    uint16_t state;
    uint32_t want;
  } cases[] = {{0, 0x02000293u}, {1, 0x02000294u}, {3, 0x02000294u}, {4, 0x02000294u}};
  for (const Case& k : cases) {
    st16(kObj + 1176, k.state);
    EXPECT_EQ(call_this(WeightSwitch_SelectModelVariant, kObj), 0);
    EXPECT_EQ(variant_.calls().back().ecx, kItem);
    EXPECT_EQ(variant_.calls().back().args[0], 0x2828u);
    EXPECT_EQ(variant_.calls().back().args[1], k.want);
  }
  size_t before = variant_.calls().size();
  for (uint32_t head : {0u, 4u}) {  // no list, or a link whose item is 0
    st32(kScene + 316, head);
    call_this(WeightSwitch_SelectModelVariant, kObj);
  }
  EXPECT_EQ(variant_.calls().size(), before);
}

TEST_F(WeightSwitchTest, SetupKeepsTheUpAndDownPositions) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  put_floats(kScene + 200, {1.0f, 4.5f, -2.0f, 1.0f});
  stf32(kObj + 1192, 1.25f);
  st32(kObj + 956, 0);
  st16(kObj + 1176, 0);
  EXPECT_EQ(call_this(WeightSwitch_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  const uint32_t want[] = {0x02000293u, 0x010000A2u, 0, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.call(0).args[i], want[i]);
  EXPECT_EQ(ld16(kRecord + 224), 16u);
  EXPECT_EQ(ldf32(kRecord + 228), 0.5f);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(floats_at(kObj + 1112, 4), (std::vector<float>{1.0f, 4.5f, -2.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1128, 4), (std::vector<float>{1.0f, 3.25f, -2.0f, 1.0f}));
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(variant_.calls().back().args[1], 0x02000293u);

  // Stay-down switches whose reported state matches the down mask start locked at the bottom.
  struct Case {
    uint32_t flags, reported;
    bool locked;
  } cases[] = {{1, 1, true}, {1, 3, true}, {1, 2, false}, {0, 1, false}, {0x100, 1, false}};
  for (const Case& k : cases) {
    st32(kObj + 952, k.flags);
    st32(kObj + 956, k.reported);
    st16(kObj + 1176, 0);
    stf32(kObj + 1028, 9.0f);
    call_this(WeightSwitch_Setup, kObj);
    EXPECT_EQ(ld16(kObj + 1176), k.locked ? 4u : 0u) << k.flags << " " << k.reported;
    EXPECT_EQ(ldf32(kObj + 1028), k.locked ? 3.25f : 9.0f);
    EXPECT_EQ(ld32(kObj + 956), k.reported);
  }
  st32(kObj + 4, 0);
  clear_calls();
  call_this(WeightSwitch_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(WeightSwitchTest, LoadAtTheThresholdSinksAndExactBottomIsNotArrival) {
  update(0, 3.0f, 10.0f);
  EXPECT_EQ(ld16(kObj + 1176), 3u);
  EXPECT_EQ(ldf32(kObj + 1028), 2.5f);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "SumLoad", "MoveAndCarry"}));
  update(3, 2.5f, 10.0f);
  EXPECT_EQ(ldf32(kObj + 1028), 2.0f);  // equal to the bottom: still sinking
  EXPECT_EQ(ld16(kObj + 1176), 3u);
  EXPECT_TRUE(notify_.calls().empty());
}

TEST_F(WeightSwitchTest, ArrivalAtTheBottomReportsSetsTheFlagAndSendsTheValue) {
  auto& create = fake(guest_addr::SmallRecord28_Create, "CreateList").pops(4).returns(kList);
  auto& append = fake(guest_addr::PairArray_Append, "Append").pops(8);
  auto& all = fake(guest_addr::Object_NotifyAllAttachments, "NotifyAll").pops(8);
  auto& del = fake(guest_addr::SmallRecord28_Delete, "DeleteList").pops(4);
  st32(kObj + 952, 0x101);
  st32(kObj + 1200, 0x44000042u);
  st32(kObj + 1204, 0x77u);
  update(3, 2.25f, 20.0f);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "SumLoad", "SetProgressFlag",
                                      "Notify", "Variant", "CreateList", "Append", "NotifyAll",
                                      "DeleteList", "Sound", "MoveAndCarry"}));
  EXPECT_EQ(ldf32(kObj + 1028), 2.0f);
  EXPECT_EQ(ld16(kObj + 1176), 4u);  // stay-down flag: locked
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(flag_.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_.call(0).args[0], 0x44000042u);
  EXPECT_EQ(notify_.call(0).ecx, kObj);
  EXPECT_EQ(notify_.call(0).args[0], 1u);
  EXPECT_EQ(notify_.call(0).args[1], 0u);
  EXPECT_EQ(variant_.call(0).args[1], 0x02000294u);
  EXPECT_EQ(create.call(0).args[0], 10u);
  EXPECT_EQ(append.call(0).ecx, kList);
  EXPECT_EQ(append.call(0).args[0], 0x77u);
  EXPECT_EQ(append.call(0).args[1], 0u);
  EXPECT_EQ(all.call(0).ecx, kObj);
  EXPECT_EQ(all.call(0).args[0], 1u);
  EXPECT_EQ(all.call(0).args[1], kList);
  EXPECT_EQ(del.call(0).args[0], kList);
  EXPECT_EQ(sound_.call(0).args[0], 0x1AF0002Cu);
  EXPECT_EQ(sound_.call(0).args[1], kScene);

  // Without the flags: down (not locked), no progress flag, no attachment message.
  st32(kObj + 952, 0);
  st32(kObj + 1200, 0);
  update(3, 2.25f, 20.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "SumLoad",
                                                  "Notify", "Variant", "Sound", "MoveAndCarry"}));
  EXPECT_EQ(ld16(kObj + 1176), 1u);
}

TEST_F(WeightSwitchTest, LoadBelowTheThresholdRaisesADownSwitchAndExactTopArrives) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  update(1, 2.0f, nan);  // a NaN load counts as less
  EXPECT_EQ(ld16(kObj + 1176), 2u);
  EXPECT_EQ(ldf32(kObj + 1028), 2.25f);
  update(2, 2.75f, 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "SumLoad",
                                                  "Notify", "Variant", "Sound", "MoveAndCarry"}));
  EXPECT_EQ(ldf32(kObj + 1028), 3.0f);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(notify_.call(0).args[0], 2u);
  EXPECT_EQ(variant_.call(0).args[1], 0x02000293u);
  EXPECT_EQ(sound_.call(0).args[0], 0x1AF0002Bu);
  // A load while rising does not turn it back.
  update(2, 2.0f, 50.0f);
  EXPECT_EQ(ld16(kObj + 1176), 2u);
  EXPECT_EQ(ldf32(kObj + 1028), 2.25f);
}

TEST_F(WeightSwitchTest, LockedSwitchIgnoresTheLoadAndBadStatesReset) {
  update(4, 2.0f, 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "MoveAndCarry"}));
  EXPECT_EQ(ld16(kObj + 1176), 4u);
  update(9, 2.6f, 20.0f);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "SumLoad", "MoveAndCarry"}));
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(ldf32(kObj + 1028), 2.6f);
  // Without a model record the load is the zero constant: a threshold of 0 lets it sink.
  stf32(kObj + 1088, 0.0f);
  st32(kScene + 328, 0);
  update(0, 3.0f, 99.0f);
  EXPECT_EQ(ld16(kObj + 1176), 3u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "MoveAndCarry"}));
}

class LinkedWeightSwitchTest : public WeightSwitchTest {
 protected:
  void SetUp() override {
    WeightSwitchTest::SetUp();
    uint32_t u = guest_addr::LinkedWeightSwitch_Update;
    put_words(guest_data::LinkedWeightSwitch_Update_JumpTable,
              {u + 0x225, u + 0x225, u + 0x131, u + 0x1A9, u + 0x225});
    st32(kObj + 1212, 2);
    st32(kObj + 1216, 1);
  }
  static constexpr uint32_t kLinked = 0x560000;
  void linked_update(uint16_t state, float height, float load, uint32_t linked_obj) {
    fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData")
        .pops(8)
        .returns(linked_obj);
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "ClearA");
    fake(guest_addr::Object_ClearModelSlotB, "ClearB");
    fake(guest_addr::Object_SumChainedFloat564, "SumLoad").returns_st0(load);
    st16(kObj + 1176, state);
    stf32(kObj + 1028, height);
    clear_calls();
    EXPECT_EQ(call_this(LinkedWeightSwitch_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
};

TEST_F(LinkedWeightSwitchTest, FollowsTheLinkedObjectWhileUpOrLocked) {
  // The linked object reports 16: the switch jumps to the bottom and locks.
  st32(kLinked + 956, 16);
  linked_update(0, 3.0f, 0.0f, kLinked);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetResourceData", "Variant", "Snapshot",
                                                  "ClearA", "ClearB", "MoveAndCarry"}));
  EXPECT_EQ(ld32(kObj + 1212), 16u);
  EXPECT_EQ(ld32(kObj + 1216), 16u);
  EXPECT_EQ(ld16(kObj + 1176), 4u);
  EXPECT_EQ(ldf32(kObj + 1028), 2.0f);
  EXPECT_EQ(variant_.call(0).args[0], 0x2828u);
  EXPECT_EQ(variant_.call(0).args[1], 0x02000294u);
  // The same state again changes nothing; the locked switch stays down.
  linked_update(4, 2.0f, 0.0f, kLinked);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetResourceData", "Snapshot", "ClearA", "ClearB",
                                                  "MoveAndCarry"}));
  // State 2 sends it back to the top, then the load decides as usual (here: none, it stays up).
  st32(kLinked + 956, 2);
  linked_update(4, 2.0f, 0.0f, kLinked);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(ldf32(kObj + 1028), 3.0f);
  EXPECT_EQ(ld32(kObj + 1216), 2u);
  EXPECT_EQ(variant_.calls().back().args[1], 0x02000293u);
  // Another state is only remembered.
  st32(kLinked + 956, 5);
  linked_update(0, 3.0f, 0.0f, kLinked);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(ld32(kObj + 1216), 5u);
  // Without a linked object the last linked state stays.
  linked_update(0, 3.0f, 0.0f, 0);
  EXPECT_EQ(ld32(kObj + 1212), 5u);
}

TEST_F(LinkedWeightSwitchTest, IgnoresTheLinkedObjectWhileMovingOrDown) {
  st32(kLinked + 956, 16);
  for (uint16_t state : {1, 2, 3}) {
    linked_update(state, 2.5f, 10.0f, kLinked);
    EXPECT_EQ(call_log().front(), "Snapshot");
    EXPECT_EQ(ld32(kObj + 1216), 1u);
  }
}

TEST_F(LinkedWeightSwitchTest, ArrivalsReportTheLinkedStateAtTheTopAndOneAtTheBottom) {
  auto& mask = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
  st32(kObj + 952, 0x101);
  st32(kObj + 1200, 0x44000042u);
  linked_update(3, 2.25f, 20.0f, 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "SumLoad", "NotifyMaskBits",
                                      "Variant", "Sound", "MoveAndCarry"}));
  EXPECT_EQ(ld16(kObj + 1176), 1u);  // never locked by the load
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(mask.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(mask.call(0).args[0], kObj);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(mask.call(0).args[2], 0u);
  EXPECT_EQ(sound_.call(0).args[0], 0x1AF0002Cu);
  EXPECT_TRUE(flag_.calls().empty());

  st32(kObj + 1212, 7);
  linked_update(2, 2.9f, 0.0f, 0);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(ldf32(kObj + 1028), 3.0f);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(notify_.call(0).args[0], 7u);
  EXPECT_EQ(notify_.call(0).args[1], 0u);
  EXPECT_EQ(sound_.calls().back().args[0], 0x1AF0002Bu);
}

}  // namespace weight_switch_test
