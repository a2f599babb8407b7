/*
 * Runs the mover's creator, destructors, alarm and neighbour scan against objects laid out by hand
 * in guest memory, with the engine calls replaced by fakes. Fields are addressed by plain byte
 * offsets, so a wrong layout constant in the code shows up as a failure. The fixture sets the
 * clock and the two duration limits, and each test lays out the rest. The scan tests fake the
 * alarm routine as well and check the durations handed to it, while the alarm test runs the real
 * one.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_8.h"

namespace reactive_mover_object_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kBlock = 0x580000;

class ReactiveMoverObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The clock value differs from the 1.0 that the alarm test puts in the countdown, so a fresh
    // stamp can be told from an old one.
    stf32(guest_data::GameClock, 8.5f);
    stf32(guest_data::Float_2FE660, 100.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
  }
};

TEST_F(ReactiveMoverObjectTest, Creators) {
  for (uint32_t entry : {guest_addr::ReactiveMover_Create, guest_addr::ReactiveMover_Create_Entry51090}) {
    // The fill makes the bytes that the creator leaves alone recognisable; the state word at 1124
    // must still hold it afterwards.
    guest_fill(kBlock, 0xCD, 1132);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& base = fake(guest_addr::GameObject_Construct, "Base");
    // The invoke helpers answer the number of argument bytes the callee pops, 0 here and 4 for the
    // alarm.
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1132u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), guest_data::ReactiveMoverObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1080), 0u);
    EXPECT_EQ(ldf32(kBlock + 1084), 8.5f);
    EXPECT_EQ(ld32(kBlock + 1116), 0u);
    EXPECT_EQ(ld32(kBlock + 1120), 0u);
    EXPECT_EQ(ld32(kBlock + 1124), 0xCDCDCDCDu);
    // Second pass with no memory: the base constructor must not run on address 0.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base2 = fake(guest_addr::GameObject_Construct, "Base");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(base2.count(), 0u);
  }
}

TEST_F(ReactiveMoverObjectTest, DestructorsStopTheSounds) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(ReactiveMover_DeletingDestructor, guest_addr::MemFree, kSelf, [&](uint32_t self, uint32_t) {
    // Reads the latest stop call, so the check holds however often the helper has run the
    // destructor before.
    EXPECT_EQ(stop.call(stop.count() - 1).ecx, self + 1116);
    EXPECT_EQ(stop.call(stop.count() - 1).args[0], 0u);
    EXPECT_EQ(call_log().at(0), "Stop");
    EXPECT_EQ(call_log().at(1), "Base");
  });
}

TEST_F(ReactiveMoverObjectTest, AlarmOnlyShortens) {
  // The first field is what the faked update answers, not what memory holds: memory starts at 9
  // with a threshold of 7 in every case, so a write shows. The last field says whether the
  // duration gets past both limits and reaches the update.
  struct Case { float remaining_after_update; float t; uint32_t state; float alarm; float below; uint32_t state_after; bool updated; };
  const Case cases[] = {
      {10.0f, 4.0f, 2, 4.0f, 4.0f, 2, true},       // shortened
      {3.0f, 4.0f, 2, 9.0f, 7.0f, 2, true},        // not lengthened
      {0.0f, 4.0f, 2, 9.0f, 7.0f, 2, true},        // a run-out countdown stays out
      {10.0f, 100.0f, 2, 9.0f, 7.0f, 2, false},    // at the upper limit: nothing
      {10.0f, 0.0005f, 3, 9.0f, 7.0f, 4, false},   // below the lower limit: release at once
      {10.0f, 0.0f, 5, 9.0f, 7.0f, 5, false},
      {10.0f, 0.0f, 4, 9.0f, 7.0f, 4, false},
  };
  for (const Case& k : cases) {
    put_floats(kSelf + 1080, {9.0f, 1.0f});
    stf32(kSelf + 1092, 7.0f);
    st32(kSelf + 1124, k.state);
    auto& update = fake(guest_addr::CountdownTimer_UpdateB, "Update").returns_st0(k.remaining_after_update);
    EXPECT_EQ(call_this(ReactiveMover_StartAlarm, kSelf, k.t), 4);
    EXPECT_EQ(update.count(), k.updated ? 1u : 0u) << k.t;
    if (k.updated) {
      EXPECT_EQ(update.call(0).ecx, kSelf + 1080);
    }
    EXPECT_EQ(ldf32(kSelf + 1080), k.alarm) << k.t;
    EXPECT_EQ(ldf32(kSelf + 1092), k.below) << k.t;
    EXPECT_EQ(ld32(kSelf + 1124), k.state_after) << k.t;
    // A new clock stamp belongs to a shortened countdown; the others keep the 1.0 they began with.
    EXPECT_EQ(ldf32(kSelf + 1084), k.alarm == 4.0f ? 8.5f : 1.0f);
    // The value the update leaves on the x87 stack must have been popped, or the stack would fill
    // up over repeated calls.
    EXPECT_EQ(c.g_fpu_top, 0u);
  }
}

TEST_F(ReactiveMoverObjectTest, ScanStartsAlarmsByReach) {
  constexpr uint32_t kScene = 0x510000;
  constexpr uint32_t kNodes = 0x520000;
  constexpr uint32_t kOthers = 0x530000;  // object i at + 0x1000 i: vtable + 0x400, scene + 0x800
  constexpr uint32_t kTargetClass = 0x5A0000;
  constexpr uint32_t kMoverClass = 0x5A0100;
  constexpr uint32_t kFn = 0x600000;
  constexpr uint32_t kTuning = guest_data::ZoneTuningRecord;
  st32(kSelf + 4, kScene);
  // The height is 9 here and 50 for the neighbours, so nothing would be in reach if y counted.
  put_floats(kScene + 200, {0.0f, 9.0f, 0.0f, 0.0f});
  put_floats(kSelf + 1048, {0.0f, 0.0f, 0.0f, 0.0f});
  st32(kTargetClass, guest_data::GroupLeaderObject_TypeDescriptor);
  st32(guest_data::GroupLeaderObject_TypeDescriptor, 0);
  st32(kMoverClass, guest_data::ReactiveMoverObject_TypeDescriptor);
  st32(guest_data::ReactiveMoverObject_TypeDescriptor, 0);
  put_floats(kTuning + 16, {2.0f, 0.25f});   // character radius, alarm
  put_floats(kTuning + 32, {3.0f, 0.5f});    // target radius, alarm
  put_floats(kTuning + 44, {4.0f, 0.75f});   // mover radius, alarm
  stf32(guest_data::Float_2FE664, 1.0f);     // squared keep-out distance
  stf32(guest_data::LargeDistanceSentinel, 1.0e6f);
  // Objects: self; a target at x 0.5 (inside the keep-out now and before); a target at 2.5; a
  // mover at 3.5; a mover at 5; an object of another class at 0.
  struct Obj { uint32_t cls; float x; float prev_x; };
  const Obj objs[] = {{0, 0, 0}, {kTargetClass, 0.5f, 0}, {kTargetClass, 2.5f, 0}, {kMoverClass, 3.5f, 0},
                      {kMoverClass, 5.0f, 0}, {0x5B0000, 0.0f, 0}};
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t o = i == 0 ? kSelf : kOthers + 0x1000 * i;
    uint32_t node = kNodes + 16 * i;
    st32(node + 4, i < 5 ? node + 16 : 0);
    st32(node + 8, o);
    // The mover itself needs its chain node but no vtable: the scan passes it over before it asks
    // slot 0.
    if (i == 0) continue;
    put_object(o, o + 0x400);
    st32(o + 0x400, kFn + i);
    fake(kFn + i).returns(objs[i].cls);
    st32(o + 4, o + 0x800);
    put_floats(o + 0x800 + 200, {objs[i].x, 50.0f, 0.0f, 0.0f});
  }
  fake(guest_addr::ListNode_First, "First").pops(4).returns(kNodes);
  auto& alarm = fake(guest_addr::ReactiveMover_StartAlarm, "Alarm").pops(4);
  auto& note = fake(guest_addr::GroupLeaderObject_NoteMemberInRange, "Note");
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(ReactiveMover_ScanNeighbours, kSelf), 0);
  std::vector<float> got;
  for (const FakeCall& a : alarm.calls()) {
    EXPECT_EQ(a.ecx, kSelf);
    got.push_back(a.arg_f32(0));
  }
  // In chain order: 0.5 and 2.5 lie within the target radius 3, and 3.5 within the mover radius 4
  // (12.25 against 16). The mover at 5 is too far, and the object of another class starts nothing
  // though it lies at distance 0.
  EXPECT_EQ(got, (std::vector<float>{0.5f, 0.5f, 0.75f}));
  EXPECT_EQ(note.count(), 0u);  // the previous position was inside the keep-out too
  // Entering the keep-out (the previous position outside it) tells the target; a character in reach.
  put_floats(kSelf + 1048, {-1.0f, 0.0f, 0.0f, 0.0f});
  st32(guest_data::ActiveCharacter, 0x540000);
  st32(guest_data::ActiveCharacterSceneObject, 0x541000);
  // The character is 1 away in both x and z, a squared distance of 2 against 4 for its radius.
  put_floats(0x541000 + 200, {1.0f, 0.0f, 1.0f, 0.0f});
  alarm.clear();
  EXPECT_EQ(call_this(ReactiveMover_ScanNeighbours, kSelf), 0);
  ASSERT_EQ(note.count(), 1u);
  EXPECT_EQ(note.call(0).ecx, kOthers + 0x1000);
  // The three alarms of the first scan again, then the character's, which comes last.
  ASSERT_EQ(alarm.count(), 4u);
  EXPECT_EQ(alarm.call(3).arg_f32(0), 0.25f);
}

TEST_F(ReactiveMoverObjectTest, ScanComparesTheKeptSquaredDistance) {
  // No neighbours; the character lies 5.9e-7 inside the reach 5 in squared flat distance: inside
  // with 53-bit steps (an alarm), on the reach (none) when the sum rounds to 24 bits. Worked out
  // with exact fractions, each x87 step rounded to 53 or 24 bits.
  constexpr uint32_t kScene = 0x510000, kChar = 0x540000, kCharScene = 0x541000;
  st32(kSelf + 4, kScene);
  put_floats(kScene + 200, {10.0f, 9.0f, 10.0f, 0.0f});
  put_floats(guest_data::ZoneTuningRecord + 16, {5.0f, 0.25f});
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {0x1.9fe896p+3f, 0.0f, 0x1.c0118cp+3f, 0.0f});
  fake(guest_addr::ListNode_First, "First").pops(4).returns(0);
  auto& alarm = fake(guest_addr::ReactiveMover_StartAlarm, "Alarm").pops(4);
  // The precision control bits in 0x007F are zero, which selects 24-bit steps. The offsets are
  // close to a 3-4-5 triangle, so the squared distance sits right at 25.
  for (auto [cw, alarms] : {std::pair<uint16_t, size_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    alarm.clear();
    EXPECT_EQ(call_this(ReactiveMover_ScanNeighbours, kSelf), 0);
    EXPECT_EQ(alarm.count(), alarms) << std::hex << cw;
  }
}

}  // namespace reactive_mover_object_test
