/*
 * Exercises creation, set-up and the per-frame update of the shuttle on a hand-built guest object,
 * with the engine calls replaced by fakes. The fixture supplies a linked scene, a follower, a
 * running countdown and a companion that can be found, so an update takes the outward route unless
 * a test changes one of these. Updates build on the speed, state and follower fields left by the
 * one before, so the order of calls within a test matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace path_shuttle_test {

constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kRec = 0x533000;
constexpr uint32_t kF = 0x534000, kItem = 0x535000, kCompanion = 0x536000;
constexpr uint32_t kSlot37 = 0x560000, kSlot125 = 0x560100;

class PathShuttleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Only the two slots these tests reach are filled: 37 is called during set-up and 125 is the
    // step made by the update.
    st32(kVtable + 4 * 37, kSlot37);
    st32(kVtable + 4 * 125, kSlot125);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRec);
    st32(kObj + 1176, kF);
    // A non-zero word here is what lets the update run; with zero it declines.
    st32(kScene + 328, 1);
    // The link points 4 bytes into the item, not at its start. The id 0x777 at +28 from the start
    // must come out as the first spawn argument.
    st32(kScene + 316, kItem + 4);
    st32(kItem + 28, 0x777);
    stf32(guest_data::FloatZero, 0.0f);
    // 0.25 and 2.0 are exact in binary, so the expected speeds can be compared for equality.
    stf32(guest_data::FloatHundredth, 0.25f);
    stf32(guest_data::BaseOverFrameRate, 2.0f);
    stf32(guest_data::GameClock, 5.0f);
    fake(guest_addr::GameObject_SnapshotTransform, "Snap");
    fake(guest_addr::Object_ClearModelSlotA, "A");
    fake(guest_addr::Object_ClearModelSlotB, "B");
    fake(guest_addr::TimedObject_MoveAndCarry, "Carry");
    fake(guest_addr::PathShuttle_CarryChildren, "Children");
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kCompanion);
    step_ = &fake(kSlot125, "Step");
  }
  int update() { return call_this(PathShuttle_Update, kObj); }
  float speed() { return ldf32(kObj + 1060); }
  FakeGuestFunction *tick_, *find_, *step_;
};

// The allocator hands back kObj, so the constructor writes over the fixture's object. Both entry
// points must leave the same vtable, zero countdown and clock stamp.
TEST_F(PathShuttleTest, CreateAndItsJump) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  fake(guest_addr::HandleTimedObject_Construct, "Base");
  for (GuestFn fn : {PathShuttle_Create, PathShuttle_CreateJump}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::PathShuttle_vtable);
    EXPECT_EQ(floats_at(kObj + 1180, 2), (std::vector<float>{0.0f, 5.0f}));
  }
  // The size just covers the last field used: four floats at +1212 end at 1228.
  EXPECT_EQ(alloc.calls()[0].args[0], 1228u);
}

TEST_F(PathShuttleTest, SetupFromTheRecord) {
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& s37 = fake(kSlot37, "S37").pops(8);
  auto& start = fake(guest_addr::HandleTimedObject_CreatePathFollower, "Start").pops(12);
  guest_fill32(kRec, 0, 40);
  st32(kRec + 36, 0x43);
  stf32(kRec + 52, 6.0f);
  // A zero return speed makes set-up fall back to the cruising speed from +52, so both speed
  // fields end up as 6.
  stf32(kRec + 68, 0.0f);
  st32(kRec + 72, 0x0B000044u);
  st32(kRec + 80, 0x04000012u);
  st32(kRec + 84, 0x0300);
  put_floats(kObj + 1024, {1, 2, 3, 4});
  put_floats(kF + 8, {5, 6, 7, 8});
  st16(kObj + 1020, 0);
  EXPECT_EQ(call_this(PathShuttle_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The old point at +1024 must be saved here before the follower's point replaces it; in the
  // other order both fields would hold 5, 6, 7, 8.
  EXPECT_EQ(floats_at(kObj + 1212, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ldf32(kObj + 1192), 6.0f);  // no return speed: the cruising one
  EXPECT_EQ(ldf32(kObj + 1188), 6.0f);
  EXPECT_EQ(ld32(kObj + 1204), 0x04000012u);
  EXPECT_EQ(ld32(kObj + 1208), 0x0300u);
  EXPECT_EQ(ld16(kObj + 1020), 0x40u);
  EXPECT_EQ(start.calls()[0].args[0], 0x0B000044u);
  EXPECT_EQ(start.calls()[0].args[1], 1u);
  EXPECT_EQ(start.calls()[0].args[2], 0u);
  EXPECT_EQ(ld8(kObj + 560) & 2, 2u);
  EXPECT_EQ(s37.calls()[0].args[0], 1u);
  EXPECT_EQ(s37.calls()[0].args[1], 0u);
}

TEST_F(PathShuttleTest, NoLinkDeclines) {
  st32(kScene + 328, 0);
  stf32(kObj + 1060, 3.0f);
  size_t mark = call_log().size();
  EXPECT_EQ(update(), 0);
  // Declining gives -1 where a normal update gives 2, and it makes no engine call at all, not even
  // the snapshot.
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().size(), mark);
}

TEST_F(PathShuttleTest, RunningEasesTowardTheCruiseAndKeepsTheCompanion) {
  stf32(kObj + 1060, 0.0f);
  stf32(kObj + 1188, 8.0f);
  st32(kObj + 1196, 0);
  st8(kF + 59, 1);
  // Each update closes a quarter of the gap to 8: 0 + 8 x 0.25 = 2, then 2 + 6 x 0.25 = 3.5, then
  // 3.5 + 4.5 x 0.25 = 4.625.
  const float want[] = {2.0f, 3.5f, 4.625f};
  for (float w : want) {
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(speed(), w);
  }
  EXPECT_EQ(ld32(kCompanion + 552) & 0x20, 0x20u);
  EXPECT_EQ(step_->calls().size(), 3u);
  // The companion gone: spawned again at the shuttle.
  find_->returns(0);
  uint32_t scale = 0;
  // The scale is read from the guest stack inside the fake, because later calls may overwrite that
  // stack.
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn")
                    .does([&](GuestContext&, const FakeCall& k) { scale = ld32(k.esp + 48); })
                    .returns(kCompanion);
  st32(kCompanion + 8, 0x1515);
  st32(kObj + 1204, 0x04000012u);
  put_floats(kScene + 200, {1, 2, 3, 4});
  update();
  const FakeCall& k = spawn.calls()[0];
  EXPECT_EQ(k.args[0], 0x777u);
  EXPECT_EQ(k.args[1], 0x04000012u);
  EXPECT_EQ(k.args[2], bits(1.0f));
  EXPECT_EQ(k.args[5], bits(4.0f));
  EXPECT_EQ(scale, bits(1.0f));
  // The word at +8 of the new companion is kept in the shuttle, replacing what was stored for the
  // lost one.
  EXPECT_EQ(ld32(kObj + 1200), 0x1515u);
}

// The ease +1060 + (+1188 - +1060) x F keeps the difference and the product on the x87 stack
// and stores the sum: 2.836 towards 6.894 with F = 0.0833 gives 0x404B2355 at 0x037F and
// 0x404B2354 at 0x007F. Worked out with exact fractions, one rounding per step.
TEST_F(PathShuttleTest, EaseAtBothPrecisions) {
  // 0.0833 has no exact float, so the product needs rounding and the two precisions can differ in
  // the last bit.
  stf32(guest_data::FloatHundredth, 0.0833f);
  stf32(kObj + 1188, 6.894f);
  st32(kObj + 1196, 0);
  st8(kF + 59, 1);
  struct Case {
    uint32_t cw, speed;
  };
  for (Case k : {Case{0x037F, 0x404B2355u}, Case{0x007F, 0x404B2354u}}) {
    c.g_fpu_cw = k.cw;
    // The update overwrites the speed, so both cases must start again from 2.836.
    stf32(kObj + 1060, 2.836f);
    update();
    EXPECT_EQ(bits(speed()), k.speed) << std::hex << k.cw;
  }
}

TEST_F(PathShuttleTest, SlowDownAndReturn) {
  // An expired countdown makes the update brake by a fixed amount instead of easing toward the
  // cruise.
  tick_->returns(0);
  stf32(kObj + 1060, 0.75f);
  st32(kObj + 1196, 0);
  st8(kF + 59, 1);
  stf32(kF + 40, 3.0f);
  st8(kObj + 560, 2);
  update();
  EXPECT_EQ(speed(), 0.25f);  // 0.75 - 2 x 0.25
  EXPECT_EQ(ld32(kObj + 1196), 0u);
  // 0.25 - 0.5 would be negative, so the speed is held at 0. Reaching 0 with progress above zero
  // switches +1196 to the return state.
  update();
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_EQ(ld32(kObj + 1196), 1u);
  // Back: the follower turns, eases toward the return speed and ends at point 0.
  auto& end = fake(guest_addr::PathFollower_AtEnd, "End").returns(1);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  stf32(kObj + 1192, 4.0f);
  // AtEnd already answers 1, but the index is 2, so the return goes on: no notification, and the
  // speed eases from 0 to 4 x 0.25 = 1.
  st32(kF + 52, 2);
  put_floats(kF + 8, {9, 9, 9, 9});
  update();
  EXPECT_EQ(ld8(kF + 59), 0xFFu);
  EXPECT_EQ(speed(), 1.0f);
  EXPECT_TRUE(notify.calls().empty());
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{9, 9, 9, 9}));
  // Only with index 0 does the return finish: listeners get message 2, the direction goes back to
  // 1, and speed and state are cleared.
  st32(kF + 52, 0);
  update();
  EXPECT_EQ(notify.calls()[0].args[1], 2u);
  EXPECT_EQ(ld32(kObj + 1196), 0u);
  EXPECT_EQ(ld8(kF + 59), 1u);
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_EQ(end.calls().size(), 2u);
  // Progress zero: stays put.
  stf32(kF + 40, 0.0f);
  update();
  EXPECT_EQ(ld32(kObj + 1196), 0u);
}

}  // namespace path_shuttle_test
