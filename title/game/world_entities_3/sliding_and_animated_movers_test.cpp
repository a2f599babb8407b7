/*
 * Exercises the sliding mover and the animated two-state mover by planting objects, records and
 * vtables in guest memory at fixed addresses, then calling the routines directly. Fakes stand in
 * for the engine calls and log them, so a test can check results, arguments and call order. The
 * sliding tests cover set-up, single height steps and whole updates, and the animated fixture
 * builds on the same object and adds a simulated animation time. State carries over between calls
 * inside a test, so many expectations depend on the calls before them.
 */
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"

namespace sliding_and_animated_movers_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kItemVtable = 0x551000;
// Fake vtable slots lie 16 bytes apart from here: slot 33 is 0x1000 + 16 x 33 = 0x1210, and the
// last of the 40 is 0x1270, below the separate function at 0x1800.
constexpr uint32_t kSlotBase = 0x1000;

// Lays out one object with a scene object and default movement values, and fakes the engine calls
// around it. Tests then change only the fields they are about.
class SlidingTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    for (uint32_t i = 0; i < 40; ++i) st32(kVtable + 4 * i, kSlotBase + 16 * i);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // In order: travel distance, lower limit, upper limit, rise rate and fall rate. The lower
    // limit (5) starts above the upper one (0), so limits that set-up left alone are easy to tell
    // from written ones.
    put_floats(kObj + 1052, {5.0f, 5.0f, 0.0f, 0.1f, 0.1f});
    // With a time factor of 10 and rates of 0.1, one step moves the height by 1.0.
    put_floats(guest_data::BaseOverFrameRate, {10.0f});
    // The result must be non-zero, because the sliding set-up sets the start height only when the
    // model was attached. The 20 bytes popped are its five stack arguments.
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
    place_ = &fake(guest_addr::TwoStateMover_PlaceAtOffset, "Place");
    blocked_ = &fake(guest_addr::TwoStateMover_IsPathBlocked, "Blocked").returns(0);
    // Reporting a playing sound makes each stop helper go on to call StopAll, so that call shows
    // up in the logs.
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
    stop_ = &fake(guest_addr::Sound_StopList, "StopAll");
    loop_ = &fake(guest_addr::Sound_StartOnListAtObject, "Loop").pops(8);
    once_ = &fake(guest_addr::Sound_StartAtObject, "Once");
  }
  FakeGuestFunction *attach_, *place_, *blocked_, *active_, *stop_, *loop_, *once_;
};

TEST_F(SlidingTest, SetUpReadsTheRecordAndSetsTheLimits) {
  EXPECT_EQ(call_this(SlidingMover_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1072), 0x1AF002C8u);
  EXPECT_EQ(ld32(kObj + 1076), 0x1AF002C9u);
  EXPECT_EQ(attach_->calls().back().args[0], 0x02000062u);
  EXPECT_EQ(floats_at(kObj + 1056, 2), (std::vector<float>{5.0f, 0.0f}));  // no mode: defaults stay
  st32(kObj + 16, kRecord);
  put_words(kRecord + 36, {0x1});
  put_floats(kRecord + 52, {3.0f, 0.5f, 0.0f});
  // The first word is the record's marker for "use the default", so the travel sound stays
  // 0x1AF002C8. The second is a real value and replaces the arrival sound.
  put_words(kRecord + 72, {0x1AF00001, 0x1A000044});
  st32(kObj + 956, 0x01);
  call_this(SlidingMover_SetUp, kObj);
  EXPECT_EQ(ldf32(kObj + 1052), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1064), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1068), 0.1f);  // a zero rate keeps the default
  EXPECT_EQ(ld32(kObj + 1072), 0x1AF002C8u);
  EXPECT_EQ(ld32(kObj + 1076), 0x1A000044u);
  EXPECT_EQ(ldf32(kObj + 1028), 3.0f);  // resting at end 1, above
  EXPECT_EQ(floats_at(kObj + 1056, 2), (std::vector<float>{0.0f, 3.0f}));
  // Bit 0x2 puts end 1 below: the object rests at -3 and its range becomes -3 to 0.
  put_words(kRecord + 36, {0x2});
  call_this(SlidingMover_SetUp, kObj);
  EXPECT_EQ(ldf32(kObj + 1028), -3.0f);
  EXPECT_EQ(floats_at(kObj + 1056, 2), (std::vector<float>{-3.0f, 0.0f}));
  put_words(kRecord + 36, {0x3});
  call_this(SlidingMover_SetUp, kObj);
  EXPECT_EQ(ldf32(kObj + 1028), -3.0f);                                  // the start follows bit 0x2
  EXPECT_EQ(floats_at(kObj + 1056, 2), (std::vector<float>{0.0f, 3.0f}));  // the limits bit 0x1
  // Resting at end 2 means height 0 in either mode, even with both bits still set in the record.
  st32(kObj + 956, 0x02);
  call_this(SlidingMover_SetUp, kObj);
  EXPECT_EQ(ldf32(kObj + 1028), 0.0f);
  EXPECT_EQ(call_log().back(), "Place");
}

TEST_F(SlidingTest, StepsClampToTheirLimits) {
  put_floats(kObj + 1056, {0.0f, 5.0f, 0.1f, 0.1f});
  put_floats(kObj + 1028, {4.5f});
  st32(kObj + 952, 0x1);
  EXPECT_EQ(call_this(SlidingMover_MoveUp, kObj), 0);
  EXPECT_EQ(c.al(), 1);  // 4.5 + 10 x 0.1 = 5.5: arrived and clamped in the same step
  EXPECT_EQ(ldf32(kObj + 1028), 5.0f);
  EXPECT_EQ(blocked_->count(), 0u);  // mode 0x1 does not test rising
  put_floats(kObj + 1028, {3.0f});
  call_this(SlidingMover_MoveUp, kObj);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kObj + 1028), 4.0f);
  // 4.0 + 1.0 lands on the limit of 5.0, and equality already counts as arrival.
  call_this(SlidingMover_MoveUp, kObj);
  EXPECT_EQ(c.al(), 1);
  // Falling in mode 0x1 waits while the path is blocked.
  blocked_->returns(1);
  call_this(SlidingMover_MoveDown, kObj);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kObj + 1028), 5.0f);
  blocked_->returns(0);
  // 0.5 - 1.0 would give -0.5, so the step ends at the lower limit of 0.
  put_floats(kObj + 1028, {0.5f});
  call_this(SlidingMover_MoveDown, kObj);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ldf32(kObj + 1028), 0.0f);
  // Mode 0x2: rising is the tested direction.
  st32(kObj + 952, 0x2);
  blocked_->returns(1);
  call_this(SlidingMover_MoveUp, kObj);
  EXPECT_EQ(c.al(), 0);
  // The rise just before did ask about the path, so the count has to be reset before showing that
  // falling does not.
  clear_calls();
  call_this(SlidingMover_MoveDown, kObj);
  EXPECT_EQ(blocked_->count(), 0u);
}

// The rise step dt x rate is added on the x87 stack: 0.059 + (1/60) x 0.97 is 0x3D99F0FB at
// 0x037F and 0x3D99F0FC at 0x007F (as with the product rounded first). Worked out with exact
// fractions.
TEST_F(SlidingTest, RiseStepBitExact) {
  put_floats(guest_data::BaseOverFrameRate, {1.0f / 60.0f});
  // The upper limit of 5 is far above the result, so clamping cannot hide the rounding difference.
  put_floats(kObj + 1056, {0.0f, 5.0f, 0.97f, 0.1f});
  st32(kObj + 952, 0x1);
  struct Case {
    uint16_t cw;
    uint32_t height;
  } cases[] = {{0x037F, 0x3D99F0FBu}, {0x007F, 0x3D99F0FCu}};
  for (const Case& k : cases) {
    // The control word selects the precision of intermediate results: 0x037F keeps a 64-bit
    // significand, 0x007F only 24 bits.
    c.g_fpu_cw = k.cw;
    // Each pass must start from 0.059 again, since the step overwrites the height.
    put_floats(kObj + 1028, {0.059f});
    call_this(SlidingMover_MoveUp, kObj);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(bits(ldf32(kObj + 1028)), k.height) << k.cw;
  }
}

TEST_F(SlidingTest, UpdateTravelsWithItsSounds) {
  // A range of 2.0 takes two updates at 1.0 each: the first only travels, the second arrives.
  put_floats(kObj + 1056, {0.0f, 2.0f, 0.1f, 0.1f});
  put_words(kObj + 1072, {0x1A000001, 0x1A000002});
  st32(kObj + 952, 0x1);
  st32(kObj + 956, 0x02);
  st32(kObj + 1020, 1);
  EXPECT_EQ(call_this(SlidingMover_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The old sounds stop before the loop starts on the same list. The other order would silence the
  // new loop at once.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Active", "StopAll", "Loop", "Place"}));
  EXPECT_EQ(loop_->calls().back().ecx, kObj + 1040);
  EXPECT_EQ(loop_->calls().back().args[0], 0x1A000001u);
  EXPECT_EQ(loop_->calls().back().args[1], kScene);
  EXPECT_EQ(ld32(kObj + 956), 0x10u);
  // The request is used up by one update, so the next call continues the travel without starting
  // the loop again.
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ldf32(kObj + 1028), 1.0f);  // one step of 10 x 0.1
  clear_calls();
  call_this(SlidingMover_Update, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Active", "StopAll", "Once", "Place"}));
  EXPECT_EQ(once_->calls().back().args[0], 0x1A000002u);
  EXPECT_EQ(ld32(kObj + 956), 0x01u);
  // Both requests in one frame: end 1 first, then reversed to end 2.
  clear_calls();
  st32(kObj + 956, 0x02);
  // End 2 is at height 0 in this mode. From 1.5 one step reaches only 0.5, so the reversed travel
  // is still under way when the state is checked.
  put_floats(kObj + 1028, {1.5f});
  st32(kObj + 1020, 3);
  call_this(SlidingMover_Update, kObj);
  EXPECT_EQ(loop_->count(), 2u);
  EXPECT_EQ(ld32(kObj + 956) & 0x30u, 0x20u);
}

// Adds a model item whose animation time lives in now_, so a test can place the animation anywhere
// and see where the mover put it.
class AnimatedTest : public SlidingTest {
 protected:
  void SetUp() override {
    SlidingTest::SetUp();
    // Starting values that set-up has to replace or convert: the last time, the latch byte at 1056
    // and the trigger distance at 1060.
    put_floats(kObj + 1052, {59.0f});
    st8(kObj + 1056, 1);
    put_floats(kObj + 1060, {4.0f});
    // The scene holds the address of the item plus 4, not of the item itself, yet the expectations
    // read the rate at kItem + 248.
    st32(kScene + 316, kItem + 4);
    // Only slot 24 leads to a function. It returns the block whose word at offset 4 is the frame
    // count, here 40.
    for (uint32_t i = 0; i < 30; ++i) st32(kItemVtable + 4 * i, i == 24 ? 0x1800 : 0);
    st32(kItem, kItemVtable);
    fake(0x1800, "Frames").returns(0x560000);
    st32(0x560000 + 4, 40);
    // The time comes back on the x87 stack, as guest code returns floating-point values, so the
    // fake pushes it instead of setting EAX.
    time_ = &fake(guest_addr::ModelItem_GetFloat252, "Time").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(now_);
    });
    // Storing the applied time in now_ closes the loop: a time the mover sets is the one it reads
    // next.
    apply_ = &fake(guest_addr::ModelItem_ApplyIfResolved, "Apply").pops(4).does([this](GuestContext&, const FakeCall& k) {
      now_ = k.arg_f32(0);
    });
    clear_flag_ = &fake(guest_addr::TwoStateMover_ClearSectionFlag, "Clear");
    set_flag_ = &fake(guest_addr::TwoStateMover_SetSectionFlag, "Set");
    // The routines load these constants from guest memory, so they must be planted there.
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
  }
  double now_ = 0;
  FakeGuestFunction *time_, *apply_, *clear_flag_, *set_flag_;
};

TEST_F(AnimatedTest, SetUp) {
  EXPECT_EQ(call_this(AnimatedTwoStateMover_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The distance is kept squared: 4 becomes 16 here, and the record's 3 becomes 9 below.
  EXPECT_EQ(ldf32(kObj + 1060), 16.0f);
  // The last time is the frame count less two: 40 - 2 = 38.
  EXPECT_EQ(ldf32(kObj + 1052), 38.0f);
  EXPECT_EQ(attach_->calls().back().args[0], 0x0400016Au);
  EXPECT_EQ(apply_->calls().back().arg_f32(0), 1.0f);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
  // Automatic, resting at end 1: time 1.0 and the travel to end 1 begins.
  st32(kObj + 16, kRecord);
  put_words(kRecord + 36, {0x19});
  put_floats(kRecord + 52, {3.0f});
  st32(kObj + 956, 0x01);
  call_this(AnimatedTwoStateMover_SetUp, kObj);
  EXPECT_EQ(ldf32(kObj + 1060), 9.0f);
  EXPECT_EQ(ld8(kObj + 1056), 0u);
  // 0x11 combines resting at end 1 (0x01) with travelling to end 1 (0x10).
  EXPECT_EQ(ld32(kObj + 956), 0x11u);
  EXPECT_EQ(apply_->calls().back().arg_f32(0), 1.0f);
  EXPECT_EQ(clear_flag_->count(), 2u);  // by the end, then for the travel
  // Manual at end 1: the last time.
  put_words(kRecord + 36, {0x0});
  st32(kObj + 956, 0x01);
  call_this(AnimatedTwoStateMover_SetUp, kObj);
  EXPECT_EQ(apply_->calls().back().arg_f32(0), 38.0f);
  // A frame count below 2 wraps.
  st32(0x560000 + 4, 1);
  call_this(AnimatedTwoStateMover_SetUp, kObj);
  // 1 - 2 wraps to 0xFFFFFFFF as an unsigned word. The nearest float is 4294967296, and the
  // literal here rounds to the same value.
  EXPECT_EQ(ldf32(kObj + 1052), 4294967295.0f);
}

TEST_F(AnimatedTest, Steps) {
  put_floats(kObj + 1052, {38.0f});
  now_ = 10.0;
  EXPECT_EQ(call_this(AnimatedTwoStateMover_StepToEnd1, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  // The word at 248 gives the direction of play: 1.0 forwards, -1.0 backwards and 0.0 after a
  // manual arrival.
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
  now_ = 38.0;
  call_this(AnimatedTwoStateMover_StepToEnd1, kObj);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
  // Automatic: past the end it starts over; the event ends it.
  st32(kObj + 952, 0x1);
  now_ = 40.0;
  call_this(AnimatedTwoStateMover_StepToEnd1, kObj);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(now_, 0.0);
  // In automatic mode the time alone does not finish the travel to end 1. This event value at 588
  // does, although now_ is back at 0.
  st32(kObj + 588, 0x1600001A);
  call_this(AnimatedTwoStateMover_StepToEnd1, kObj);
  EXPECT_EQ(c.al(), 1);
  // To end 2: manual backwards to 1.0, automatic forwards to the last time.
  st32(kObj + 952, 0);
  now_ = 5.0;
  call_this(AnimatedTwoStateMover_StepToEnd2, kObj);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kItem + 248), -1.0f);
  now_ = 1.0;
  call_this(AnimatedTwoStateMover_StepToEnd2, kObj);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
  st32(kObj + 952, 1);
  now_ = 37.0;
  call_this(AnimatedTwoStateMover_StepToEnd2, kObj);
  EXPECT_EQ(c.al(), 0);
  now_ = 38.0;
  call_this(AnimatedTwoStateMover_StepToEnd2, kObj);
  EXPECT_EQ(c.al(), 1);
  // Arriving at end 2 in automatic mode also puts the animation back to time 1.0.
  EXPECT_EQ(now_, 1.0);
  // Without a model item the step still returns, with AL = 0.
  st32(kScene + 316, 0);
  call_this(AnimatedTwoStateMover_StepToEnd2, kObj);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(AnimatedTest, TriggerNearIsStrict) {
  // This is the squared distance, so the trigger radius is 4.
  put_floats(kObj + 1060, {16.0f});
  put_floats(kScene + 200, {0, 0, 0, 1});
  float d = 0;
  fake(kSlotBase + 16 * 33, "Ref").pops(4).does([&](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], d);
    stf32(k.args[0] + 4, 0.0f);
    stf32(k.args[0] + 8, 0.0f);
    stf32(k.args[0] + 12, 1.0f);
  });
  // 3.9 squared is 15.21, below 16. At 4.0 the squares are equal, which does not count as near.
  d = 3.9f;
  call_this(AnimatedTwoStateMover_IsTriggerNear, kObj);
  EXPECT_EQ(c.al(), 1);
  d = 4.0f;
  call_this(AnimatedTwoStateMover_IsTriggerNear, kObj);
  EXPECT_EQ(c.al(), 0);
  // From here the camera owner's position is a second way to be near. The reference point stays at
  // distance 4.0 and fails by itself, so a yes can only come from the camera owner.
  st32(guest_data::CameraOwnerPtr, 0x5E0000);
  st32(0x5E0000 + 1208, 0x5F0000);
  put_floats(0x5F0000 + 644, {2.0f, 0.0f, 0.0f, 1.0f});  // 4 < 0.5 x 16
  call_this(AnimatedTwoStateMover_IsTriggerNear, kObj);
  EXPECT_EQ(c.al(), 1);
  // 3 squared is 9, no longer below the halved limit of 8.
  put_floats(0x5F0000 + 644, {3.0f, 0.0f, 0.0f, 1.0f});
  call_this(AnimatedTwoStateMover_IsTriggerNear, kObj);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(AnimatedTest, UpdateManualAndAutomatic) {
  // The reference point of slot 33: on the object (near) or far away.
  bool near = true;
  auto& ref = fake(kSlotBase + 16 * 33, "Ref").pops(4).does([&](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], near ? 0.0f : 100.0f);
    stf32(k.args[0] + 4, 0.0f);
    stf32(k.args[0] + 8, 0.0f);
    stf32(k.args[0] + 12, 0.0f);
  });
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kObj + 1060, {16.0f});
  put_floats(kObj + 1052, {38.0f});
  // Time 0 is far from the end, so the travel started by the request does not also arrive in this
  // update.
  now_ = 0.0;
  st32(kObj + 956, 0x02);
  st32(kObj + 1020, 1);
  st32(kObj + 588, 5);
  EXPECT_EQ(call_this(AnimatedTwoStateMover_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 956), 0x10u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  // The pending event at 588 is cleared by the update, even in manual mode.
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ref.count(), 0u);  // the manual mode asks no proximity
  // Automatic with the latch clear: near starts end 1 (clearing the section flag), far end 2.
  st32(kObj + 952, 0x9);
  st8(kObj + 1056, 0);
  st32(kObj + 956, 0x02);
  clear_calls();
  call_this(AnimatedTwoStateMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 0x10u);
  EXPECT_EQ(clear_flag_->count(), 1u);
  near = false;
  // The last time is where an automatic travel to end 2 ends, so starting and arriving fall into
  // one update.
  now_ = 38.0;
  call_this(AnimatedTwoStateMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 0x02u);  // started and, at the last time, arrived
  EXPECT_EQ(set_flag_->count(), 1u);
  // A request for end 2 latches; then proximity is not asked.
  st32(kObj + 1020, 2);
  call_this(AnimatedTwoStateMover_Update, kObj);
  EXPECT_EQ(ld8(kObj + 1056), 1u);
  clear_calls();
  // Near would normally start end 1, so an unchanged state shows that the latch holds the mover at
  // end 2.
  near = true;
  call_this(AnimatedTwoStateMover_Update, kObj);
  EXPECT_EQ(ref.count(), 0u);
  EXPECT_EQ(ld32(kObj + 956), 0x02u);
  // A request for end 1 only unlatches: the proximity test decides from the next frame on.
  st32(kObj + 1020, 1);
  call_this(AnimatedTwoStateMover_Update, kObj);
  EXPECT_EQ(ld8(kObj + 1056), 0u);
  EXPECT_EQ(ld32(kObj + 956), 0x02u);
  now_ = 0.0;
  call_this(AnimatedTwoStateMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 0x10u);
}

TEST_F(AnimatedTest, SerializeSavesTheDestinationAndTheLatch) {
  fake(guest_addr::GetBitStream, "Stream").returns(0x5C0000);
  uint32_t loaded = 0;
  uint32_t saved = 0;
  // One call plays both directions: the fake records the word the mover wrote, then replaces it
  // with the value to be loaded.
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8).does([&](GuestContext&, const FakeCall& k) {
    saved = ld32(k.args[1]);
    st32(k.args[1], loaded);
  });
  // Travelling to end 2 (0x20) is saved as resting there (0x02). With the latch as 4, the word is
  // 4 | 2 = 6.
  st32(kObj + 956, 0x20);
  st8(kObj + 1056, 1);
  call_this(AnimatedTwoStateMover_Serialize, kObj);
  EXPECT_EQ(bits.calls().back().args[0], 7u);
  EXPECT_EQ(saved, 6u);  // latch | end 2
  EXPECT_EQ(ld32(kObj + 956), 0x22u);  // loaded 0: kept (with the added bit)
  // A non-zero word replaces the whole state, so the travel bit 0x20 disappears, and the missing 4
  // clears the latch.
  loaded = 1;
  call_this(AnimatedTwoStateMover_Serialize, kObj);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ld8(kObj + 1056), 0u);
  loaded = 6;
  call_this(AnimatedTwoStateMover_Serialize, kObj);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld8(kObj + 1056), 1u);
}

}  // namespace sliding_and_animated_movers_test
