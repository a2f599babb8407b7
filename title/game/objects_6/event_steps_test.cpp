/*
 * Runs several guest methods against fake callees and checks the order in which they call out,
 * their arguments and the object fields they leave behind. Each fixture fills guest memory with
 * constants and registers fakes, and a small helper then stores an event id at +588, clears the
 * log and makes the call. Object fields and fake answers persist between calls within a test, so
 * later steps often build on the ones before. The number returned by call_this is checked too, and
 * it matches four bytes for each argument passed.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"

namespace event_steps_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;
using objects6_fixture::put_floats_at;

// Animation 0x09000002 + k runs entry k of the first table, 0x090000E4 + k entry k of the second.
const uint32_t kFirst[12] = {0xA8, 0xB8, 0x162, 0x1BA, 0x271, 0x2AF, 0x2BF, 0x2D4, 0x302, 0x390, 0x466, 0x5B3};
// Both tables hold offsets from the start of the method, and four offsets (0x302, 0x390, 0x466 and
// 0x5B3) occur in both. So 0x090000E4, 0x090000E5 and 0x090000E7 land on the same code as kTimed,
// kWatch and kSlot161. The last entry of each table, 0x5B3, is the default case.
const uint32_t kSecond[11] = {0x302, 0x390, 0x430, 0x466, 0x47B, 0x4D2, 0x575, 0x585, 0x595, 0x5A5, 0x5B3};
constexpr uint32_t kSlot126 = 0x09000002, kHit = 0x09000003, kTurnPath = 0x09000004, kRandomPath = 0x09000005,
                   kStepPath = 0x09000006, kSlot155 = 0x09000007, kSlot156 = 0x09000008, kSlot157 = 0x09000009,
                   kTimed = 0x0900000A, kWatch = 0x0900000B, kSlot161 = 0x0900000C;
constexpr uint32_t kPeekResume = 0x090000E6, kTurnA = 0x090000E8, kTurnB = 0x090000E9, kSlot160 = 0x090000EA,
                   kSlot59 = 0x090000EB, kSlot159 = 0x090000EC, kResume = 0x090000ED;

// Fixture for the animation event step. Its fakes answer 0 by default, so a test sees the plain
// route until it changes one answer through the kept pointers.
class EventStepTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    // The step jumps through these tables in guest memory, so they must be filled before the first
    // call. The entries are absolute addresses: the method's base plus the offset.
    uint32_t base = guest_addr::GameObjectP_AnimationEventStep;
    for (uint32_t k = 0; k < 12; ++k)
      st32(guest_data::GameObjectP_AnimationEventStep_JumpTable + 4 * k, base + kFirst[k]);
    // The case index is one byte per animation id, counted from 0x09000002. The first twelve
    // select their own entry and the rest select entry 11, the default. For example, 0x09000020
    // has index 0x1E and so goes to the default case.
    for (uint32_t i = 0; i <= 0x71; ++i) st8(guest_data::GameObjectP_AnimationEventStep_CaseIndex + i, i < 12 ? i : 11);
    for (uint32_t k = 0; k < 11; ++k)
      st32(guest_data::GameObjectP_AnimationEventStep_JumpTableB + 4 * k, base + kSecond[k]);
    // The same scheme counted from 0x090000E4: the last index, 0xC3, belongs to 0x090001A7, and
    // indexes from 10 up share the default entry.
    for (uint32_t i = 0; i <= 0xC3; ++i) st8(guest_data::GameObjectP_AnimationEventStep_CaseIndexB + i, i < 11 ? i : 10);
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::Float_30039C, {0.5f});
    // Slot 33 gives its result through a pointer argument, so the fake has to write the four
    // floats there instead of returning a value.
    slot(33, 4).does([](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f}); });
    for (uint32_t s : {32u, 59u, 126u, 131u, 132u, 137u, 142u, 147u, 152u, 155u, 157u, 159u, 160u, 173u}) slot(s);
    for (uint32_t s : {128u, 133u, 136u, 139u, 150u, 156u, 161u}) slot(s, 4);
    slot(182, 4).returns(0);
    slot(34, 4).returns_st0(0.0);
    q179_ = &slot(179, 8).returns(0);
    q177_ = &slot(177, 8).returns(0);
    q184_ = &slot(184, 16).returns(0);
    slot(176, 8);
    path_ = &fake(guest_addr::GameObjectP_AdvanceOnPathByRootMotion, "Path").pops(4);
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Turn").pops(4);
    fake(guest_addr::Object_ClearTargetMode, "Clear");
    fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
    fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
    timed_ = &fake(guest_addr::GameObjectP_CheckTimedFlag, "Timed").returns(0);
    reach_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(0);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  }
  // Sets the animation id and the event, then runs one step. The event has to be written anew for
  // each run because some cases reset it to zero.
  void run(uint32_t anim, uint32_t event = 0) {
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(GameObjectP_AnimationEventStep, kObj), 0);
  }
  // Drops the first logged call, the slot 33 query that opens the step, so that the tests compare
  // just what the chosen case did.
  std::vector<std::string> body() {
    return call_log().from(1);
  }
  FakeGuestFunction *q179_, *q177_, *q184_, *path_, *timed_, *reach_, *timer_;
};

// Tries ids on both sides of the table limits. The first table covers 0x09000002 to 0x09000073 and
// the second 0x090000E4 to 0x090001A7, so 0x09000074 and 0x090001A8 are the first ids past each
// end.
TEST_F(EventStepTest, DefaultAndDirectCase) {
  for (uint32_t anim : {0u, 0x09000001u, 0x09000074u, 0x090000E1u, 0x090000E3u, 0x090001A8u, 0x09000020u}) {
    run(anim);
    EXPECT_EQ(body(), (std::vector<std::string>{"slot32", "slot128"}));
  }
  put_floats(kObj + 1440, {0.0f});
  // This id lies in the gap between the two tables, yet it has its own behaviour: the path advance
  // alone, with argument 1.
  run(0x090000E0);
  EXPECT_EQ(body(), std::vector<std::string>{"Path"});
  EXPECT_EQ(path_->call(0).args[0], 1u);
}

// An answer of 1 from slot 58 ends the step before slot 60 is asked and before the animation's
// case runs, so slot 126 is missing from the log. The whole log is compared here to show that slot
// 33 still comes first.
TEST_F(EventStepTest, HooksStopEverything) {
  slot(58).returns(1);
  auto& b = slot(60).returns(0);
  st8(kObj + 608, 0x15);
  run(kSlot126);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "slot58"}));
  EXPECT_EQ(b.count(), 0u);
}

TEST_F(EventStepTest, OneCallCases) {
  struct Case {
    uint32_t anim;
    const char* slot;
  };
  for (const Case& k : {Case{kSlot126, "slot126"}, Case{kSlot155, "slot155"}, Case{kSlot156, "slot156"},
                        Case{kSlot157, "slot157"}, Case{kSlot161, "slot161"}, Case{kSlot160, "slot160"},
                        Case{kSlot59, "slot59"}, Case{kSlot159, "slot159"}}) {
    run(k.anim);
    EXPECT_EQ(body(), std::vector<std::string>{k.slot});
  }
  // The resume case acts on event 0x16000001 and ignores 0x16000002. The peek variant below
  // reaches the same slot 128 but calls slot 34 first.
  run(kResume, 0x16000001);
  EXPECT_EQ(body(), std::vector<std::string>{"slot128"});
  run(kResume, 0x16000002);
  EXPECT_TRUE(body().empty());
  run(kPeekResume, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot128"}));
}

// Event 0x16000001 gets no further than slot 34. Event 0x16000008 goes on to ask slots 182, 179
// and 177 in that order, and the answer of slot 177 picks the ending: 3 leads to slot 133 and 2 to
// slot 128.
TEST_F(EventStepTest, HitCase) {
  run(kHit, 0x16000001);
  EXPECT_EQ(body(), std::vector<std::string>{"slot34"});
  q177_->returns(3);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot182", "slot179", "slot177", "slot133"}));
  q177_->returns(2);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot182", "slot179", "slot177", "slot128"}));
}

TEST_F(EventStepTest, TurnPathCase) {
  run(kTurnPath, 0x16000001);
  EXPECT_TRUE(body().empty());
  put_floats(kObj + 1440, {0.5f});
  run(kTurnPath, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot137", "slot142"}));
  // A NaN makes every ordered comparison false, so this run pins down which way the test of +1440
  // falls when it is unordered. With bit 0 of +560 set, the path advance follows slot 128.
  put_floats(kObj + 1440, {std::nanf("")});
  st16(kObj + 560, 1);
  run(kTurnPath, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot128", "Path"}));
}

TEST_F(EventStepTest, RandomCaseDrawsAndConsumes) {
  run(kRandomPath, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot173", "slot139"}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x3C6EF35Fu);
  // The draw drops the lowest bit of the new seed and scales the rest by about 2 to the power -31:
  // 0x3C6EF35F shifted right by one is 0x1E3779AF, which gives roughly 0.236.
  EXPECT_EQ(ldf32(kObj + 1440), static_cast<float>(static_cast<double>(0x1E3779AF) * 4.656613e-10f));
  st32(kObj + 952, 0x100);
  q184_->returns(1);
  st16(kObj + 560, 1);
  run(kRandomPath, 0x16000002);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "slot131", "Path"}));
  // The seed is the same as after the first run, which shows that this route makes no draw.
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x3C6EF35Fu);
}

// The step sets bit 0 of +560 itself, consumes the event and advances on the path within the same
// call. The path argument is 0 here, unlike the 1 passed for animation 0x090000E0.
TEST_F(EventStepTest, StepPathCase) {
  run(kStepPath, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"Turn", "slot137", "Path"}));
  EXPECT_EQ(ld16(kObj + 560) & 1, 1);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(path_->call(0).args[0], 0u);
}

TEST_F(EventStepTest, TimedCase) {
  run(kTimed, 0x16000001);  // the timer still runs: no slot 136, the event consumed all the same
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "Timed", "Timer"}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1456);
  timer_->returns(1);
  auto& s136 = slot(136, 4);
  run(kTimed, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "Timed", "Timer", "slot136"}));
  EXPECT_EQ(s136.call(0).arg_f32(0), -1.0f);
  EXPECT_EQ(ld16(kObj + 560) & 1, 1);
  // When the timed flag answers 1 the timer is not updated. Slot 131 is called instead and the
  // event stays in place, whereas both earlier runs went through the timer.
  timed_->returns(1);
  run(kTimed, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "Timed", "slot131"}));
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
}

TEST_F(EventStepTest, WatchCase) {
  put_floats(kObj + 1452, {0.5f});
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Reach", "slot132"}));
  put_floats(kObj + 1452, {1.0f});
  q179_->returns(3);
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot179", "slot133"}));
  q179_->returns(0);
  reach_->returns(1);
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot179", "slot177", "Reach"}));
}

TEST_F(EventStepTest, TurnCases) {
  put_floats(kObj + 1440, {0.5f});
  run(kTurnA, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Camera", "slot150", "Path"}));
  st8(kObj + 1347, 0x08);
  run(kTurnA, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Camera", "slot152", "Path"}));
  run(kTurnB, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Camera", "slot147", "Path"}));
  // Raising +1440 from 0.5 to 2.0 moves both turn cases to their ending, which calls slot 176 and
  // Point41 and leaves bit 0x10 set at +1347. Event 0x16000018 opens that ending with slot 128,
  // and 0x1600001A with slot 34.
  put_floats(kObj + 1440, {2.0f});
  run(kTurnB, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot128", "slot176", "Point41", "Path"}));
  EXPECT_EQ(ld8(kObj + 1347) & 0x10, 0x10);
  run(kTurnA, 0x1600001A);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot176", "Point41", "Path"}));
  put_floats(kObj + 1440, {std::nanf("")});
  run(kTurnA, 0x16000018);  // unordered: the flag ending, no closing messages
  EXPECT_EQ(body(), (std::vector<std::string>{"slot128", "Path"}));
}

// Fixture for the pursuit of a point. The point passed in (1, 2, 3, 4) and the one held at +672
// (7, 8, 9, 1) differ in each component, so a test can tell which of them was copied to +740.
class PursueTest : public objects6_fixture::AnimObjectTest {
 protected:
  static constexpr uint32_t kPoint = 0x560000;
  void SetUp() override {
    AnimObjectTest::SetUp();
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kObj + 672, {7.0f, 8.0f, 9.0f, 1.0f});
    put_floats(kObj + 1332, {2.0f});
    // Bit 0x10 of +560 lets the pursuit go ahead. Without it the call only sets up the point from
    // +672, as the home point test shows.
    st16(kObj + 560, 0x10);
    for (uint32_t s : {128u, 133u, 149u, 151u}) slot(s, 4);
    slot(135);
    q181_ = &slot(181, 8).returns(0);
    q179_ = &slot(179, 8).returns(0);
    q178_ = &slot(178, 8).returns(0);
    q177_ = &slot(177, 8).returns(0);
    effect_ = &slot(176, 8).returns(0);
    steer_ = &fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer").pops(4);
    face_ = &fake(guest_addr::GameObject_FaceTargetGuarded, "Face").pops(4).returns_st0(0.0);
    fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    area_ = &fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "MoveInArea").returns(0);
    reach_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(0);
    fake(guest_addr::GameObject_TargetHomePoint, "Home");
  }
  void pursue(uint32_t event = 0) {
    st32(kObj + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(GameObjectP_PursuePoint, kObj, kPoint), 4);
  }
  FakeGuestFunction *q181_, *q179_, *q178_, *q177_, *effect_, *steer_, *face_, *area_, *reach_;
};

// The flagged route sets 0x10 at +1348 and leaves the goal pointer at +736 null. EventBranch
// starts from that latched value and gets slot 128 without the flags being asked.
TEST_F(PursueTest, FlaggedCharacterLatches) {
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0x2);
  st32(guest_data::ActiveCharacter, 0x570000);
  pursue(0x16000008);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "slot128"}));
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  EXPECT_EQ(ld32(kObj + 736), 0u);
}

TEST_F(PursueTest, HomePointWithoutTargetMode) {
  st16(kObj + 560, 0);
  pursue();
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot151"});
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(ld16(kObj + 560), 0x20u);
}

TEST_F(PursueTest, CommonPartWithoutEvent) {
  put_floats(guest_data::GameClock, {5.0f});
  put_floats(kObj + 1220, {0.75f});
  effect_->returns(1);
  pursue();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Steer", "Face", "Move"}));
  // The point is copied into the object and +736 refers to that copy, so steering receives kObj +
  // 740 and not the caller's address.
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(steer_->call(0).args[0], kObj + 740);
  EXPECT_EQ(face_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.75f, 5.0f}));
  st32(kObj + 952, 0x10);
  q177_->returns(3);
  pursue();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot177", "slot149", "slot176", "Steer", "Face", "Move"}));
  EXPECT_EQ(q177_->call(0).arg_f32(1), 2.0f);
  // Slot 149 clears the goal pointer, yet steering, facing and movement still run in this call.
  EXPECT_EQ(ld32(kObj + 736), 0u);
}

// Walks through the answers to event 0x16000008. An answer of 1 from slot 178 continues into the
// common movement part, while 2 hands over to slot 177, whose 0 leads to slot 149. With 0x20 at
// +952, slot 181 is asked first, then slot 179. The value at +1440 becomes 1.0 when slot 177
// answers 1 and 0.0 when it answers 2.
TEST_F(PursueTest, EventBranch) {
  st8(kObj + 1348, 0x10);
  pursue(0x16000008);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot128"});
  st8(kObj + 1348, 0);
  q178_->returns(1);
  put_floats(kObj + 1440, {0.25f});
  pursue(0x16000008);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot178", "slot176", "Steer", "Face", "Move"}));
  EXPECT_EQ(ldf32(kObj + 1440), 0.25f);
  q178_->returns(2);
  pursue(0x16000008);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot178", "slot177", "slot149"}));
  EXPECT_EQ(ld32(kObj + 736), 0u);
  q177_->returns(1);
  pursue(0x16000008);
  EXPECT_EQ(ldf32(kObj + 1440), 1.0f);
  st32(kObj + 952, 0x20);
  q181_->returns(1);
  pursue(0x16000008);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot181", "slot135"}));
  EXPECT_EQ(q181_->call(0).arg_f32(1), 1.5f);
  q181_->returns(0);
  q179_->returns(3);
  pursue(0x16000008);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot181", "slot179", "slot133"}));
  q179_->returns(2);
  q177_->returns(2);
  pursue(0x16000008);
  EXPECT_EQ(ldf32(kObj + 1440), 0.0f);
  EXPECT_EQ(q177_->call(q177_->count() - 1).arg_f32(1), 2.0f);
}

// Bit 0x400 of +952 replaces the free move with the one bounded by an area. An answer of 0 ends
// the call there. An answer of 1 brings in the reach test, given the caller's point: in reach
// leads to slot 149 and a cleared goal pointer, out of reach to the home point and slot 151.
TEST_F(PursueTest, AreaBoundedMovement) {
  st32(kObj + 952, 0x400);
  pursue();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Steer", "Face", "MoveInArea"}));
  area_->returns(1);
  reach_->returns(1);
  pursue();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Steer", "Face", "MoveInArea", "Reach", "slot149"}));
  EXPECT_EQ(reach_->call(0).args[0], kPoint);
  EXPECT_EQ(ld32(kObj + 736), 0u);
  reach_->returns(0);
  pursue();
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"slot176", "Steer", "Face", "MoveInArea", "Reach", "Home", "slot151"}));
}

class SpawnEventTest : public objects6_fixture::AnimObjectTest {
 protected:
  static constexpr uint32_t kPoint = 0x560000;
  static constexpr uint32_t kItem = 0x570000;
  void SetUp() override {
    AnimObjectTest::SetUp();
    put_floats(guest_data::GameClock, {6.0f});
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.25f, 0.0f, 0.0f});
    put_floats(kObj + 1264, {0.4f});
    // The scene object's link points four bytes into the item, while the id that the spawn must
    // receive lies at +28 from the item's start, 24 bytes past the stored pointer.
    st32(kScene + 316, kItem + 4);
    st32(kItem + 28, 0x0300000E);
    slot(176, 8);
    for (uint32_t s : {128u, 150u}) slot(s, 4);
    q177_ = &slot(177, 8).returns(0);
    q183_ = &slot(183, 4).returns(1);
    reaction_ = &slot(168, 8);
    fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
    fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
        [](GuestContext&, const FakeCall& k) { put_floats_at(k.args[1], {1.0f, 2.0f, 3.0f, 1.0f}); });
    // Copies the twelve argument words while the call is in progress, since the stack may be
    // reused afterwards. They start at esp + 4, just above the return address.
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      spawned_.clear();
      for (uint32_t i = 0; i < 12; ++i) spawned_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {0.0f, 0.0f, 2.5f, 0.0f});
    });
    move_ = &fake(guest_addr::GameObjectP_MoveForwardInArea, "MoveInArea").pops(4).returns(0x1);
  }
  void step(uint32_t event) {
    st32(kObj + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(GameObjectP_SpawnEventStep, kObj, kPoint), 4);
  }
  FakeGuestFunction *q177_, *q183_, *reaction_, *query_, *spawn_, *move_;
  std::vector<uint32_t> spawned_;
};

TEST_F(SpawnEventTest, EveryFrameEndsWithTheRootMotionStep) {
  step(0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Offset", "MoveInArea"}));
  // The z component written by the offset fake is what the move receives as its distance, and the
  // AL of the move is still there when the step returns.
  EXPECT_EQ(move_->call(0).arg_f32(0), 2.5f);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(SpawnEventTest, ReactEvent) {
  step(0x16000017);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Camera", "slot177", "slot128", "Offset",
                                                  "MoveInArea"}));
  st8(kObj + 560, 0x10);
  step(0x16000017);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Camera", "slot177", "slot183", "slot150",
                                                  "Offset", "MoveInArea"}));
  EXPECT_EQ(q183_->call(0).args[0], kPoint);
  q177_->returns(2);
  step(0x16000017);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Camera", "slot177", "Offset", "MoveInArea"}));
  // A nonzero +1220 skips slot 177. Its fake still answers 2, which stopped the previous run, so
  // reaching slot 183 proves that it was not asked. The value and the clock are stored as a pair
  // from +1224.
  put_floats(kObj + 1220, {0.5f});
  step(0x16000017);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Camera", "slot183", "slot150", "Offset",
                                                  "MoveInArea"}));
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.5f, 6.0f}));
}

TEST_F(SpawnEventTest, PointEventCreatesWithFive) {
  put_floats(kObj + 1216, {5.0f});
  step(0x1600001A);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Query", "Spawn", "slot168", "Offset",
                                                  "MoveInArea"}));
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Fu);
  EXPECT_EQ(query_->call(0).args[2], 0x10u);
  // The words are the item's id, the id of what to create, the four floats of the queried point,
  // the four of the default orientation, then 0 and 1.0.
  EXPECT_EQ(spawned_, (std::vector<uint32_t>{0x0300000E, 0x040000D9, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f),
                                             0, bits(0.25f), 0, 0, 0, bits(1.0f)}));
  EXPECT_EQ(floats_at(kObj + 1240, 2), (std::vector<float>{0.4f, 6.0f}));
  EXPECT_EQ(floats_at(kObj + 1248, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(reaction_->call(0).arg_f32(1), 30.0f);
  // The integer 5 read as a float is a tiny denormal, not 5.0, so the query still runs but neither
  // the spawn nor slot 168 follows.
  st32(kObj + 1216, 5);
  step(0x1600001A);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Query", "Offset", "MoveInArea"}));
  put_floats(kObj + 1216, {5.0f});
  // With no linked item there is nothing to take the id from: the spawn is left out, but slot 168
  // is still called.
  st32(kScene + 316, 0);
  step(0x1600001A);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Query", "slot168", "Offset", "MoveInArea"}));
}

// The second point event creates a different id, leaves the pair at +1240 alone and does not call
// slot 168. A failed query also suppresses the spawn.
TEST_F(SpawnEventTest, SecondPointEventCreatesWithoutTimer) {
  put_floats(kObj + 1240, {0.0f, 0.0f});
  step(0x1600001B);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Query", "Spawn", "Offset", "MoveInArea"}));
  EXPECT_EQ(spawned_[1], 0x0400020Du);
  EXPECT_EQ(ldf32(kObj + 1240), 0.0f);
  query_->returns(0);
  step(0x1600001B);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "Point41", "Query", "Offset", "MoveInArea"}));
}

class BeamTest : public objects6_fixture::AnimObjectTest {};

// The handle at +1020 is zeroed after the first call, which is what keeps the second from
// destroying the same object again.
TEST_F(BeamTest, EndEffectDestroyedOnce) {
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  st32(kObj + 1020, 0x580000);
  EXPECT_EQ(call_this(BeamEmitter_DestroyEndEffect, kObj), 0);
  EXPECT_EQ(call_this(BeamEmitter_DestroyEndEffect, kObj), 0);
  ASSERT_EQ(destroy.count(), 1u);
  EXPECT_EQ(destroy.call(0).ecx, 0x580000u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
}

// The state is stored at +956 as given and also returned in EAX; 0xFFFFFFFF shows that it isn't
// clamped to a range.
TEST_F(BeamTest, SetState) {
  for (uint32_t state : {1u, 2u, 0xFFFFFFFFu}) {
    EXPECT_EQ(call_this(BeamEmitter_SetState, kObj, state, 0x77u), 8);
    EXPECT_EQ(c.g_eax, state);
    EXPECT_EQ(ld32(kObj + 956), state);
  }
}

}  // namespace event_steps_test
