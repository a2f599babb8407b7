/*
 * Runs the load plate's creator, set-up, reset and update on a plate laid out in guest memory,
 * with the functions they call replaced by recording fakes. The fixture writes the plate's
 * starting fields, links it to a node, a scene object and a model record, and fills the jump table
 * the update reads. Each test then changes the fields it is about, calls an entry point and checks
 * memory, eax or the order of calls. Fields are reached by plain byte offset, so a change to the
 * layout has to be made here as well. Memory carries over between the cases of one test, which is
 * why the loops rewrite the fields they depend on.
 */
#include <gtest/gtest.h>

#include <limits>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace load_plate_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kModelRecord = 0x730000;
constexpr uint32_t kRecord = 0x731000;
// The placement word that means no value given; set-up must leave the matching field alone.
constexpr uint32_t kNone = 0x02000000;

// Holds one plate in mode 0 with working links, ready for any of the plate's entry points.
class LoadPlateTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    // Offset 16 is the plate's resource node and offset 4 its scene object; the model record hangs
    // off the scene object at 328.
    st32(kObject + 16, kNode);
    st32(kObject + 4, kScene);
    st32(kScene + 328, kModelRecord);
    uint32_t base = guest_addr::LoadPlateObject_Update;
    // One entry for each mode from 0 to 4: modes 0, 1 and 4 rest, mode 2 rises and mode 3 sinks.
    // The update compares these addresses with its own entry plus fixed offsets, so they must be
    // built from the same base.
    put_words(guest_data::LoadPlateObject_Update_JumpTable,
              {base + 0x1BF, base + 0x1BF, base + 0x7E, base + 0xDB, base + 0x1BF});
    // Constructor values.
    st16(kObject + 1176, 0);
    // The message for the top is at 1178 and the one for the bottom at 1180.
    st16(kObject + 1178, 2);
    st16(kObject + 1180, 1);
    // In order: the rise step, the sink step and the depth. The sink step is twice the rise step,
    // which lets the height checks tell the two apart.
    put_floats(kObject + 1184, {0.005f, 0.01f, 1.0f});
    put_words(kObject + 1196, {0xFFFFFFFFu, 0, 0});
  }
  // The fakes of one update: the load the sum answers, and the calls every update makes.
  void update_fakes(double load) {
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "ClearA");
    fake(guest_addr::Object_ClearModelSlotB, "ClearB");
    fake(guest_addr::Object_SumChainedFloat564, "Load").returns_st0(load);
    fake(guest_addr::TimedObject_MoveAndCarry, "MoveAndCarry").returns(0x77);
    fake(guest_addr::Object_NotifyListeners, "NotifyListeners").pops(8);
    fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
    fake(guest_addr::SmallRecord28_Create, "RecordCreate").pops(4).returns(kRecord);
    fake(guest_addr::PairArray_Append, "Append").pops(8);
    fake(guest_addr::Object_NotifyAllAttachments, "NotifyAllAttachments").pops(8);
    fake(guest_addr::SmallRecord28_Delete, "RecordDelete").pops(4);
    fake(guest_addr::Sound_StartAtObject, "Sound");
  }
  uint16_t mode() { return ld16(kObject + 1176); }
};

// Runs both entry points through the same checks: the size asked for, the pointer given to the
// constructor, and the failed allocation.
TEST_F(LoadPlateTest, CreatorBuildsThroughTheClassConstructor) {
  for (GuestFn fn : {LoadPlateObject_Create, LoadPlateObject_CreateAlias}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& ctor = fake(guest_addr::WeightSwitch_Construct, "Construct").returns(kBlock);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1212u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
    // Second round, with the allocator answering 0: the result must be 0 and the constructor must
    // not be called.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& none = fake(guest_addr::WeightSwitch_Construct, "Construct");
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(none.count(), 0u);
  }
}

TEST_F(LoadPlateTest, SetupTakesTheGivenPlacementWords) {
  // The words start at node offset 36. The fifth, at 52, is the threshold (0x40000000 is 2.0);
  // after it come the sink step, the rise step, the message word at 64 and the depth. The last
  // three are the progress flag, the set-up value and the record value.
  put_words(kNode + 36, {0x101, 0, 0, 0, 0x40000000u, 0x3C23D70Au, 0x3BA3D70Au, 0, 0x3F000000u, 0, 0x44000003u, 7, 0x55});
  EXPECT_EQ(call_this(LoadPlateObject_SetupFromPlacement, kObject), 0);
  EXPECT_EQ(ld32(kObject + 952), 0x101u);
  EXPECT_EQ(ldf32(kObject + 1088), 2.0f);
  EXPECT_EQ(ld32(kObject + 1188), 0x3C23D70Au);
  EXPECT_EQ(ld32(kObject + 1184), 0x3BA3D70Au);
  EXPECT_EQ(ldf32(kObject + 1192), 0.5f);
  EXPECT_EQ(ld16(kObject + 1178), 2u);  // word 0: (1, 2) for bottom and top
  EXPECT_EQ(ld16(kObject + 1180), 1u);
  EXPECT_EQ(ld32(kObject + 1200), 0x44000003u);
  EXPECT_EQ(ld32(kObject + 1196), 7u);
  EXPECT_EQ(ld32(kObject + 1204), 0x55u);
}

TEST_F(LoadPlateTest, SetupKeepsFieldsTheNoneWordLeavesAlone) {
  stf32(kObject + 1088, 9.0f);
  // The first word is the flags, which set-up takes whatever they hold; the other words it reads
  // are all none.
  put_words(kNode + 36, {0x3, 0, 0, 0, kNone, kNone, kNone, kNone, kNone, 0, kNone, kNone, kNone});
  call_this(LoadPlateObject_SetupFromPlacement, kObject);
  EXPECT_EQ(ld32(kObject + 952), 0x3u);
  EXPECT_EQ(ldf32(kObject + 1088), 9.0f);
  EXPECT_EQ(floats_at(kObject + 1184, 3), (std::vector<float>{0.005f, 0.01f, 1.0f}));
  EXPECT_EQ(ld16(kObject + 1178), 2u);
  EXPECT_EQ(ld16(kObject + 1180), 1u);
  EXPECT_EQ(ld32(kObject + 1196), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 1200), 0u);
  // Any word but 0 and none: top 2, bottom 1 again.
  st32(kNode + 64, 0);
  call_this(LoadPlateObject_SetupFromPlacement, kObject);
  EXPECT_EQ(ld16(kObject + 1180), 1u);
  st32(kNode + 64, 5);
  // A value set-up never writes, so the check for 1 below proves the field was written by this
  // call.
  st16(kObject + 1178, 9);
  call_this(LoadPlateObject_SetupFromPlacement, kObject);
  EXPECT_EQ(ld16(kObject + 1178), 1u);
  EXPECT_EQ(ld16(kObject + 1180), 2u);
}

TEST_F(LoadPlateTest, ResetFixesTopAndBottomAndMayLockAtTheBottom) {
  // The third row starts without the lock flag. In the fourth, state 0 becomes 2 and then matches
  // bottom message 2. In the fifth, state 3 shares a bit with message 2, so the plate locks though
  // the numbers differ.
  struct Case {
    uint32_t flags, state, bottom_message;
    uint32_t state_out;
    bool locked;
  } cases[] = {
      {0x1, 1, 1, 1, true}, {0x1, 2, 1, 2, false}, {0x0, 1, 1, 1, false}, {0x1, 0, 2, 2, true}, {0x1, 3, 2, 3, true},
  };
  for (const auto& k : cases) {
    st32(kObject + 952, k.flags);
    st32(kObject + 956, k.state);
    st16(kObject + 1180, static_cast<uint16_t>(k.bottom_message));
    // Reset writes the mode only when it locks, so a 4 left by the case before would spoil this
    // one.
    st16(kObject + 1176, 0);
    // A marker height: it must survive unless the plate locks, when it becomes the bottom, 4.0 -
    // 1.5 = 2.5.
    stf32(kObject + 1028, 7.0f);
    stf32(kObject + 1192, 1.5f);
    put_floats(kScene + 200, {1.0f, 4.0f, 2.0f, 1.0f});
    auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
    EXPECT_EQ(call_this(LoadPlateObject_Reset, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    const uint32_t args[] = {0x02000016, 0x0100000B, 0, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.call(0).args[i], args[i]);
    EXPECT_EQ(ld16(kModelRecord + 224), 16u);
    EXPECT_EQ(ldf32(kModelRecord + 228), 0.5f);
    EXPECT_EQ(ld32(kObject + 956), k.state_out);
    EXPECT_EQ(floats_at(kObject + 1112, 4), (std::vector<float>{1.0f, 4.0f, 2.0f, 1.0f}));
    EXPECT_EQ(floats_at(kObject + 1128, 4), (std::vector<float>{1.0f, 2.5f, 2.0f, 1.0f}));
    EXPECT_EQ(mode(), k.locked ? 4u : 0u);
    EXPECT_EQ(ldf32(kObject + 1028), k.locked ? 2.5f : 7.0f);
  }
}

// With no scene object, reset must answer -1 and stop before it attaches a model.
TEST_F(LoadPlateTest, ResetWithoutSceneObjectFails) {
  st32(kObject + 4, 0);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  EXPECT_EQ(call_this(LoadPlateObject_Reset, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(attach.count(), 0u);
}

// Each row is a single update with threshold 3.0, top 5.0 and bottom 4.0. The steps are the
// fixture's, so a rise adds 0.005 and a sink takes off 0.01.
TEST_F(LoadPlateTest, LoadTestAndStepsMoveTheMode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    uint16_t mode_in;
    double load;
    float height_in;
    uint16_t mode_out;
    float height_out;
  } cases[] = {
      {0, 3.0, 5.0f, 3, 4.99f},    // the load equals the threshold: sinks at once
      {0, 2.9, 5.0f, 0, 5.0f},
      {1, 2.9, 4.0f, 2, 4.005f},   // rises at once
      {1, nan, 4.0f, 2, 4.005f},   // not a number counts as below
      {1, 3.5, 4.0f, 1, 4.0f},
      {2, 9.0, 4.0f, 2, 4.005f},   // runs to its end whatever the load
      {3, 0.0, 4.5f, 3, 4.49f},
      {7, 3.5, 4.5f, 0, 4.5f},     // not valid: back to 0 without moving
      {4, 9.0, 4.5f, 4, 4.5f},
  };
  for (const auto& k : cases) {
    // Empties the log, so that its last entry below belongs to this case's update.
    clear_calls();
    st16(kObject + 1176, k.mode_in);
    stf32(kObject + 1088, 3.0f);
    stf32(kObject + 1028, k.height_in);
    stf32(kObject + 1116, 5.0f);
    stf32(kObject + 1132, 4.0f);
    update_fakes(k.load);
    EXPECT_EQ(call_this(LoadPlateObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(mode(), k.mode_out) << k.mode_in << " " << k.load;
    EXPECT_EQ(ldf32(kObject + 1028), static_cast<float>(k.height_out)) << k.mode_in;
    EXPECT_EQ(call_log().back(), "MoveAndCarry");
  }
}

// The load sum is missing from the log even with a heavy load: a locked plate never asks for it.
TEST_F(LoadPlateTest, ALockedPlateOnlyRefreshes) {
  st16(kObject + 1176, 4);
  update_fakes(100.0);
  call_this(LoadPlateObject_Update, kObject);
  EXPECT_EQ((call_log()), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "MoveAndCarry"}));
}

// 4.996 + 0.005 passes 5.0, so the height is set back to exactly 5.0. Message 6, unlike either
// default, shows that the state comes from the top message field.
TEST_F(LoadPlateTest, ArrivalAtTheTopNotifies) {
  st16(kObject + 1176, 2);
  st16(kObject + 1178, 6);
  stf32(kObject + 1028, 4.996f);
  stf32(kObject + 1116, 5.0f);
  update_fakes(0.0);
  call_this(LoadPlateObject_Update, kObject);
  EXPECT_EQ(ldf32(kObject + 1028), 5.0f);
  EXPECT_EQ(mode(), 0u);
  EXPECT_EQ(ld32(kObject + 956), 6u);
  EXPECT_EQ((call_log()), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "Load", "NotifyListeners", "MoveAndCarry"}));
}

TEST_F(LoadPlateTest, ArrivalAtTheBottomSetsTheFlagNotifiesSendsTheRecordAndPlays) {
  // Flags 0x101 hold both the lock bit, 0x1, and the record bit, 0x100, so that case ends in mode
  // 4 and sends the record. With no flags and progress word 0, the plate ends in mode 1 and both
  // optional steps drop out of the log.
  struct Case {
    uint32_t flags, progress;
    uint16_t mode_out;
    std::vector<std::string> log;
  } cases[] = {
      {0x101, 0x44000007, 4,
       {"Snapshot", "ClearA", "ClearB", "Load", "SetProgressFlag", "NotifyListeners", "RecordCreate", "Append",
        "NotifyAllAttachments", "RecordDelete", "Sound", "MoveAndCarry"}},
      {0x000, 0, 1, {"Snapshot", "ClearA", "ClearB", "Load", "NotifyListeners", "Sound", "MoveAndCarry"}},
  };
  for (const auto& k : cases) {
    clear_calls();
    st16(kObject + 1176, 3);
    st16(kObject + 1180, 5);
    st32(kObject + 952, k.flags);
    st32(kObject + 1200, k.progress);
    st32(kObject + 1204, 0xABC);
    // One step of 0.01 gives 3.995, which is below 4.0, so the plate arrives in this update.
    stf32(kObject + 1028, 4.005f);
    stf32(kObject + 1132, 4.0f);
    update_fakes(9.0);
    call_this(LoadPlateObject_Update, kObject);
    EXPECT_EQ(ldf32(kObject + 1028), 4.0f);
    EXPECT_EQ(mode(), k.mode_out);
    EXPECT_EQ(ld32(kObject + 956), 5u);
    EXPECT_EQ(call_log(), k.log);
  }
  // The record's contents and the sound.
  clear_calls();
  // Bottom message 5 and record value 0xABC are still in memory from the loop above, and the
  // checks below rely on both.
  st16(kObject + 1176, 3);
  st32(kObject + 952, 0x100);
  stf32(kObject + 1028, 4.0f);
  update_fakes(9.0);
  // These four are set again after update_fakes to get hold of their recorded arguments.
  auto& append = fake(guest_addr::PairArray_Append, "Append").pops(8);
  auto& all = fake(guest_addr::Object_NotifyAllAttachments, "NotifyAllAttachments").pops(8);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  auto& note = fake(guest_addr::Object_NotifyListeners, "NotifyListeners").pops(8);
  call_this(LoadPlateObject_Update, kObject);
  EXPECT_EQ(append.call(0).ecx, kRecord);
  EXPECT_EQ(append.call(0).args[0], 0xABCu);
  EXPECT_EQ(append.call(0).args[1], 0u);
  EXPECT_EQ(all.call(0).ecx, kObject);
  EXPECT_EQ(all.call(0).args[0], 5u);
  EXPECT_EQ(all.call(0).args[1], kRecord);
  EXPECT_EQ(note.call(0).args[0], 5u);
  EXPECT_EQ(note.call(0).args[1], 0u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF002C7u);
  EXPECT_EQ(sound.call(0).args[1], kScene);
}

// 4.5 - 0.5 is exactly 4.0 in binary, so the height equals the bottom without rounding, and the
// plate must still be sinking.
TEST_F(LoadPlateTest, SinkingStopsOnlyStrictlyBelowTheBottom) {
  st16(kObject + 1176, 3);
  stf32(kObject + 1028, 4.5f);
  stf32(kObject + 1188, 0.5f);
  stf32(kObject + 1132, 4.0f);
  update_fakes(9.0);
  call_this(LoadPlateObject_Update, kObject);
  EXPECT_EQ(mode(), 3u);
  EXPECT_EQ(ldf32(kObject + 1028), 4.0f);
}

TEST_F(LoadPlateTest, AFailedRecordStillCompletesTheArrival) {
  st16(kObject + 1176, 3);
  st32(kObject + 952, 0x100);
  stf32(kObject + 1028, 4.0f);
  stf32(kObject + 1132, 4.0f);
  update_fakes(9.0);
  // Must follow update_fakes, which would otherwise put back the fake that answers a record.
  fake(guest_addr::SmallRecord28_Create, "RecordCreate").pops(4).returns(0);
  call_this(LoadPlateObject_Update, kObject);
  EXPECT_EQ((call_log()), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "Load", "NotifyListeners", "RecordCreate",
                                                    "Sound", "MoveAndCarry"}));
}

}  // namespace load_plate_test
