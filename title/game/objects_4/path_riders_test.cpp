/*
 * Tests the spawner's setup and the rider's init, restart and update on hand-laid guest memory,
 * with the engine calls replaced by fakes that log their order and arguments. Setup turns a
 * placement node into the record at spawner offset 1060. A rider is given such a record at init,
 * reads its path and speed from it, and writes its end height, swing and end mark back into it.
 * Restart then takes up those written values when the record's fixed byte is set. The rider tests
 * share one fixture that adds the record, follower, item and linked object to the base set-up.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace path_riders_test {

// The blocks lie 0x10000 apart, so field offsets of a little over 1100 bytes cannot run from one
// block into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kAsset = 0x540000;
constexpr uint32_t kFollower = 0x550000;
constexpr uint32_t kRecord = 0x560000;
constexpr uint32_t kLinked = 0x570000;
constexpr uint32_t kItem = 0x580000;
constexpr uint32_t kSlot37 = 0x590000;
constexpr float kPi = 3.14159265f;

class PathRidersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // The object's first word points to its method table; entry 37 lies at byte 4 * 37 = 148.
    st32(kVtable + 4 * 37, kSlot37);
    stf32(guest_data::FloatPi, kPi);
    stf32(guest_data::FrameRateF, 60.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_306E78, 0.5f);
    stf32(guest_data::Float_2F61A0, 1.0f);
    // A fixed draw of 0.5 makes the random results exact, such as the half turn of pi that the
    // restart test expects.
    fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  }
};

TEST_F(PathRidersTest, SpawnerSetupFillsTheSpawnRecord) {
  auto& lookup = fake(guest_addr::LookupIdOrNone, "Lookup").returns(kAsset);
  // pops(8) stands for a method that removes two stack arguments itself. In the same way, the
  // value call_this returns is the number of argument bytes the tested function popped.
  auto& slot37 = fake(kSlot37, "Slot37").pops(8);
  // The word at asset + 76 is an offset counted from its own address, so 0x10 leads to the vector
  // at 76 + 0x10. The vector's fourth component, 9, must arrive in the scene position as 0.
  st32(kAsset + 76, 0x10);
  put_floats(kAsset + 76 + 0x10, {1, 2, 3, 9});
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x100});
  put_words(kNode + 56, {0x05000010, bits(0.5f), bits(0.0f), 0x11, 0x04000022});
  st32(kNode + 84, 0x0A000004);
  EXPECT_EQ(call_this(PathSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(lookup.call(0).args[0], 0x05000010u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 0}));
  // Record offsets are spawner offsets less 1060: the path id is at 0, the two other ids at 4 and
  // 8, the placement at 12 and the interval at 16.
  EXPECT_EQ(ld32(kObj + 1060), 0x05000010u);
  EXPECT_EQ(ld32(kObj + 1064), 0x11u);
  EXPECT_EQ(ld32(kObj + 1068), 0x04000022u);
  EXPECT_EQ(ld32(kObj + 1072), kNode);
  EXPECT_EQ(ld32(kObj + 1076), 30u);  // 0.5 * 60
  EXPECT_EQ(ldf32(kObj + 1080), 0.25f);
  EXPECT_EQ(ld32(kObj + 1084), 0x0A000004u);
  EXPECT_EQ(ld16(kObj + 1096), 0x100u);
  EXPECT_EQ(ld32(kObj + 1100), 0u);
  EXPECT_EQ(slot37.count(), 0u);
  // Bit 0: never counts down; an unset interval is 2.0 otherwise.
  st32(kNode + 36, 0x1);
  EXPECT_EQ(call_this(PathSpawner_Setup, kObj), 0);
  // The update still subtracts one per call. At 60 calls a second, 0x7FFFFFFF lasts about 414
  // days, which puts an action out of reach.
  EXPECT_EQ(ld32(kObj + 1076), 0x7FFFFFFu);
  EXPECT_EQ(ld32(kObj + 1100), 0x7FFFFFFu);
  // This byte is record offset 39, the one the restart test switches between 0 and 1.
  EXPECT_EQ(ld8(kObj + 1099), 1u);
  EXPECT_EQ(slot37.count(), 1u);
  st32(kNode + 36, 0);
  stf32(kNode + 60, 0.0f);
  call_this(PathSpawner_Setup, kObj);
  // 2.0 * 60 frames gives 120.
  EXPECT_EQ(ld32(kObj + 1076), 120u);
  // No record: 2; an unresolved path: -1.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(PathSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  st32(kObj + 16, kNode);
  lookup.returns(0);
  EXPECT_EQ(call_this(PathSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

class RiderTest : public PathRidersTest {
 protected:
  void SetUp() override {
    PathRidersTest::SetUp();
    // The scene's pointer leads 4 bytes into the item, so the byte checked at item offset 16 lies
    // 12 past the stored pointer.
    st32(kScene + 316, kItem + 4);
    st32(kScene + 328, kLinked);
    st32(kObj + 1024, kRecord);
    // The follower keeps its current point at offset 8 and its yaw at 28.
    put_floats(kFollower + 8, {4, 5, 6, 7});
    stf32(kFollower + 28, 0.75f);
    set_point_ = &fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4);
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  }
  FakeGuestFunction* set_point_;
  FakeGuestFunction* advance_;
};

TEST_F(RiderTest, RestartAtTheFirstPoint) {
  st32(kObj + 1020, kFollower);
  for (uint8_t fixed : {0, 1}) {
    clear_calls();
    // The fixed byte decides where height and swing come from. With 0 the height is the path
    // point's 5.0 and the swing 0.0; with 1 they are the record's 9.0 and 0.125.
    st8(kRecord + 39, fixed);
    stf32(kRecord + 28, 9.0f);
    stf32(kRecord + 32, 0.125f);
    // Bit 0x20 must go while bit 0x01 stays, hence 0x21 becomes 0x01.
    st8(kLinked + 8, 0x21);
    st8(kItem + 16, 0);
    // This byte is the mark that the end was handled. Restart has to clear it, or the next arrival
    // at the end would go unreported.
    st8(kObj + 1032, 1);
    EXPECT_EQ(call_this(PathRider_Restart, kObj), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"SetPoint", "Advance", "Random"}));
    EXPECT_EQ(set_point_->call(0).args[0], 0u);
    EXPECT_EQ(advance_->call(0).arg_f32(0), 0.01f);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{4, fixed ? 9.0f : 5.0f, 6, 7}));
    EXPECT_FLOAT_EQ(ldf32(kScene + 216), 0.5f * kPi);
    EXPECT_EQ(ld8(kLinked + 8), 0x01u);
    EXPECT_EQ(ldf32(kLinked + 124), fixed ? 0.125f : 0.0f);
    EXPECT_EQ(ld8(kItem + 16), 1u);
    EXPECT_EQ(ld8(kObj + 1032), 0u);
  }
}

TEST_F(RiderTest, InitBuildsTheFollowerAndRestarts) {
  fake(guest_addr::GameObject_AttachModelResource, "Model").pops(20).returns(1);
  auto& linked = fake(guest_addr::GameObject_CreateLinkedObject, "Linked").pops(8).returns(2);
  fake(guest_addr::MotionBody_QueryShape, "LinkedMode").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  fake(guest_addr::PathFollower_Construct, "Ctor").returns(kFollower);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  put_words(kRecord, {0x05000011, 0, 0, 0x7777, 0, bits(0.3f), 0x0A000005});
  stf32(kLinked + 128, 2.0f);
  st32(kObj + 1020, 0);
  EXPECT_EQ(call_this(PathRider_Init, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 1u);
  // The last three calls are the sequence the restart test expects, so init ends by placing the
  // rider at the first point.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Random", "Linked", "LinkedMode", "Group", "Alloc", "Ctor",
                                                  "Init", "SetPoint", "Advance", "Random"}));
  EXPECT_EQ(ld32(kObj + 1020), kFollower);
  EXPECT_EQ(ld32(kObj + 1024), kRecord);
  // The step per update comes from record offset 20; update hands this copy to the follower.
  EXPECT_EQ(ldf32(kObj + 1028), 0.3f);
  EXPECT_EQ(ldf32(kLinked + 128), 3.0f);
  EXPECT_EQ(init.call(0).args[0], 0x05000011u);
  EXPECT_EQ(alloc.call(0).args[0], 60u);
  // An existing follower is kept; a failed linked object or path init reports failure.
  clear_calls();
  EXPECT_EQ(call_this(PathRider_Init, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(alloc.count(), 0u);
  linked.returns(0);
  EXPECT_EQ(call_this(PathRider_Init, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 0u);
  // The byte at 1033 records the failed start and makes later updates return -1.
  EXPECT_EQ(ld8(kObj + 1033), 1u);
  linked.returns(2);
  init.returns(0);
  // With the follower pointer cleared, init has to allocate again and so reaches the failing path
  // init.
  st32(kObj + 1020, 0);
  EXPECT_EQ(call_this(PathRider_Init, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 0u);
  alloc.returns(0);
  st32(kObj + 1020, 0);
  EXPECT_EQ(call_this(PathRider_Init, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 0u);
  // The pointer stays 0 when allocation fails, which the spawner's update takes as a rider to pass
  // over.
  EXPECT_EQ(ld32(kObj + 1020), 0u);
}

TEST_F(RiderTest, UpdateRidesAndMarksTheEnd) {
  auto& at_end = fake(guest_addr::PathFollower_AtEnd, "AtEnd");
  std::vector<uint32_t> spawned;
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    // The return address is at esp, so the first two arguments are at esp + 4 and esp + 8.
    spawned = {ld32(k.esp + 4), ld32(k.esp + 8)};
  });
  st32(kObj + 1020, kFollower);
  stf32(kObj + 1028, 0.25f);
  st8(kObj + 1033, 0);
  // Riding: position, yaw and spin; the linked swing flipped and scaled by 0.5 * 0.5 + 1.
  at_end.returns(0);
  put_floats(kScene + 200, {0, 8, 0, 1});
  stf32(kScene + 216, 1.0f);
  st8(kLinked + 10, 1);
  st8(kLinked + 142, 0);
  stf32(kLinked + 124, 2.0f);
  EXPECT_EQ(call_this(PathRider_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(advance_->call(0).arg_f32(0), 0.25f);
  // Only x and z follow the path here: the height stays 8 although the follower's point has 5.
  EXPECT_EQ(floats_at(kScene + 200, 3), (std::vector<float>{4, 8, 6}));
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);
  EXPECT_EQ(ldf32(kScene + 216), 0.75f);
  EXPECT_EQ(ldf32(kLinked + 124), -2.5f);
  // The end: record marked once, the spawn, the item bit and the linked swing handed over.
  at_end.returns(1);
  st32(kRecord + 8, 0x04000033);
  st32(kItem + 28, 0x999);
  st8(kItem + 16, 0x3);
  st8(kLinked + 8, 0);
  EXPECT_EQ(call_this(PathRider_Update, kObj), 0);
  EXPECT_EQ(ldf32(kRecord + 28), 8.0f);
  // Offset 38 of the record is the spawner's ended byte, so this mark makes the spawner's next
  // update announce the ride.
  EXPECT_EQ(ld8(kRecord + 38), 1u);
  EXPECT_EQ(spawned, (std::vector<uint32_t>{0x999, 0x04000033}));
  EXPECT_EQ(ld8(kItem + 16), 0x2u);
  // The swing moves rather than being copied: the record gets -2.5 and the linked object is left
  // with 0.
  EXPECT_EQ(ldf32(kRecord + 32), -2.5f);
  EXPECT_EQ(ld8(kLinked + 8), 0x20u);
  EXPECT_EQ(ldf32(kLinked + 124), 0.0f);
  // A second update at the end must not spawn again, because the byte at 1032 is already set.
  EXPECT_EQ(call_this(PathRider_Update, kObj), 0);
  EXPECT_EQ(spawn.count(), 1u);
  // No spawn for -1 or 0x02000000.
  for (uint32_t none : {0xFFFFFFFFu, 0x02000000u}) {
    // Clearing the mark lets the end be handled afresh, so it is the id that holds back the spawn
    // and not the mark.
    st8(kObj + 1032, 0);
    st32(kRecord + 8, none);
    call_this(PathRider_Update, kObj);
    EXPECT_EQ(spawn.count(), 1u);
  }
  st8(kObj + 1033, 1);
  EXPECT_EQ(call_this(PathRider_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

}  // namespace path_riders_test
