/*
 * Runs the WorldEntity331748 routines against guest memory filled in by hand, with the calls they
 * make replaced by fakes. Each test writes object, scene and global fields at raw offsets, calls
 * one routine, then checks the ordered log of fake calls, their arguments and the fields left
 * behind. The fixtures build on one another: the base one seeds float globals, the step one adds a
 * movable watched point with adjustable path and angle answers, and the chase one adds steering
 * and reach fakes. The number call_this yields is the count of argument bytes the routine pops, so
 * a changed signature shows up there too.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331748_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

// Guest addresses used as object pointers. They lie at least 0x10000 apart, so small field offsets
// such as +4 cannot run from one object into the next.
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kHeld = 0x550000;
constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kPoint = 0x580000;

class W331748Test : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    // The clock is frozen at 7.25 so that a field stamped with the current time can be told from
    // one that receives a constant.
    put_floats(guest_data::GameClock, {7.25f});
    put_floats(guest_data::FloatPi, {3.1415927f});
    put_floats(guest_data::FloatHalfPi, {1.5707964f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::Float_2F7754, {4.0f});
  }
};

// Runs the set-up once with mode 0 and once with mode 3 in +1500. Mode 0 must make no path calls
// and leave +1164 at 0x01; mode 3 creates the follower, then the area record, and sets bit 4,
// giving 0x11.
TEST_F(W331748Test, InitSetsTuningAndThePathOnlyWithAMode) {
  auto& follower = fake(guest_addr::GameObject_CreatePathFollower1172, "Follower").pops(8);
  auto& area = fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  st32(kObj + 1192, 0x11);
  st32(kObj + 1196, 0x22);
  for (uint32_t mode : {0u, 3u}) {
    clear_calls();
    st32(kObj + 1500, mode);
    st8(kObj + 1164, 0x01);
    EXPECT_EQ(call_this(WorldEntity331748_Init, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), mode ? (Log{"Follower", "Area"}) : Log{});
    EXPECT_EQ(ld8(kObj + 1164), mode ? 0x11 : 0x01);
  }
  // Only the mode 3 pass makes these calls, so the arguments checked here come from it: the words
  // at +1192 and +1196, each followed by zero.
  EXPECT_EQ(follower.calls()[0].args[0], 0x11u);
  EXPECT_EQ(follower.calls()[0].args[1], 0u);
  EXPECT_EQ(area.calls()[0].args[0], 0x22u);
  EXPECT_EQ(area.calls()[0].args[1], 0u);
  // Offset and expected value pairs. +1512 and +1460 hold 7.25 because they are stamped from the
  // game clock; the others are fixed tuning numbers.
  const std::pair<uint32_t, float> fields[] = {
      {1508, 5.0f},  {1512, 7.25f}, {1380, 5.0f},  {1220, 2.0f}, {1356, 12.0f}, {1368, 24.0f},
      {1400, 50.0f}, {1376, 20.0f}, {1364, 10.0f}, {1456, 2.0f}, {1460, 7.25f}};
  for (const auto& f : fields) EXPECT_EQ(ldf32(kObj + f.first), f.second) << f.first;
  EXPECT_EQ(ld32(kObj + 976), 1u);
  EXPECT_EQ(ld32(kObj + 1516), 0u);
}

// Each row gives an event word, whether the scene has an item, and the one call expected, if there
// is one. The event word must survive, unlike in the turn handler, which clears it.
TEST_F(W331748Test, HandleEventLeavesTheEventWord) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  slot(86);
  auto& s128 = slot(128, 4);
  struct Row {
    uint32_t event;
    bool item;
    Log log;
    uint8_t al;
  } rows[] = {{0x16000016, true, {"Spawn"}, 0},
              {0x16000016, false, {}, 0},
              {0x16000020, true, {"slot86"}, 1},
              {0x16000001, true, {"slot128"}, 0},
              {0x16000019, true, {}, 0}};
  for (const Row& r : rows) {
    clear_calls();
    // The scene field points 4 bytes into the item, not at its start, and zero means no item.
    // Event 0x16000016 spawns only when the pointer is set.
    st32(kScene + 316, r.item ? kItem + 4 : 0);
    st32(kObj + 588, r.event);
    // The starting 2 shows whether +944 was written: it becomes -1 only in the row whose AL result
    // is 1, and stays 2 in the rest.
    st32(kObj + 944, 2);
    EXPECT_EQ(call_this(WorldEntity331748_HandleEvent, kObj), 0);
    EXPECT_EQ(call_log(), r.log);
    EXPECT_EQ(c.al(), r.al);
    EXPECT_EQ(ld32(kObj + 588), r.event);
    EXPECT_EQ(lds32(kObj + 944), r.al ? -1 : 2);
    if (r.log == Log{"Spawn"}) {
      EXPECT_EQ(spawn.calls()[0].args[0], 0x0400006Au);
      EXPECT_EQ(spawn.calls()[0].args[1], kScene);
    }
    if (r.log == Log{"slot128"}) {
      // 0x41200000 is the bit pattern of 10.0f; float arguments travel as raw 32-bit words on the
      // guest stack.
      EXPECT_EQ(s128.calls()[0].args[0], 0x41200000u);
    }
  }
}

// Calls the turn handler twice in a row, so the second pass starts from the part and yaw the first
// one left. The part goes from 0x0D000001 to 0x0D000003 and back, while the yaw grows by pi each
// time without being wrapped.
TEST_F(W331748Test, TurnEventTurnsAboutAndSwitchesThePart) {
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::GameObject_ReleaseControllerTarget, "Release");
  slot(128, 4);
  float yaw_seen = 0.0f;  // the alignment reads the yaw from the scene object, not from the stack
  auto& align = fake(guest_addr::GameObjectP_AlignPathDirection, "Align").does(
      [&](GuestContext&, const FakeCall&) { yaw_seen = ldf32(kScene + 220); });
  auto& dirty = fake(guest_addr::MarkMember260Dirty, "Dirty").pops(8);
  // The item pointer is stored 4 bytes past the item's start, yet the dirty call must receive
  // kItem itself, so the handler has to take the 4 off again.
  st32(kScene + 316, kItem + 4);
  st32(kObj + 1288, 0x0D000001);
  stf32(kScene + 220, 0.5f);
  const uint32_t parts[] = {0x0D000003, 0x0D000001};
  for (uint32_t want : parts) {
    clear_calls();
    // The event has to be armed again for each pass, because the handler zeroes the word once it
    // has acted on it.
    st32(kObj + 588, 0x16000001);
    st8(kScene + 126, 1);
    float before = ldf32(kScene + 220);
    EXPECT_EQ(call_this(WorldEntity331748_HandleTurnEvent, kObj), 0);
    EXPECT_EQ(call_log(), (Log{"Delta", "Release", "slot128", "Align", "Dirty"}));
    EXPECT_EQ(ldf32(kScene + 220), before + 3.1415927f);
    EXPECT_EQ(align.calls().back().ecx, kObj);
    // The value captured inside the Align fake proves the order: the turned yaw must already be in
    // the scene object when the alignment runs.
    EXPECT_EQ(yaw_seen, before + 3.1415927f);
    EXPECT_EQ(ld8(kScene + 126), 0);
    EXPECT_EQ(ld32(kObj + 1288), want);
    EXPECT_EQ(dirty.calls().back().args[0], kItem);
    EXPECT_EQ(dirty.calls().back().args[1], want);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld8(kObj + 560) & 1, 1);
  }
  // Any other part becomes the first; without a model item nothing is marked.
  st32(kObj + 1288, 0x0D000002);
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(call_this(WorldEntity331748_HandleTurnEvent, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1288), 0x0D000001u);
  clear_calls();
  st32(kScene + 316, 0);
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(call_this(WorldEntity331748_HandleTurnEvent, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Delta", "Release", "slot128", "Align"}));
  // Without the event only the model delta and the release.
  clear_calls();
  // A different event stops the handler after its first two calls, and the word stays in place for
  // whoever reads it next.
  st32(kObj + 588, 0x16000017);
  EXPECT_EQ(call_this(WorldEntity331748_HandleTurnEvent, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Delta", "Release"}));
  EXPECT_EQ(ld32(kObj + 588), 0x16000017u);
}

// Three calls that share the pointer at +1504. While it is empty an object is spawned and its
// address stored; once it is filled the object is only moved; with bit 0 of +608 set it is
// destroyed and the pointer cleared. The steps depend on each other and cannot be reordered.
TEST_F(W331748Test, PointObjectIsSpawnedMovedAndDestroyed) {
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query")
                    .pops(16)
                    .does([](GuestContext& g, const FakeCall& k) {
                      // The fake fills the caller's buffer as well as returning 1, since the
                      // routine takes the position from that buffer after a successful query.
                      floats_into(k.args[1], {1.0f, 2.0f, 3.0f, 4.0f});
                      g.g_eax = 1;
                    });
  auto& spawn = fake(guest_addr::SpawnAtPosition, "SpawnAt").returns(kHeld);
  fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4);
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  st32(kScene + 316, kItem + 4);
  EXPECT_EQ(call_this(WorldEntity331748_UpdatePointObject, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Query", "SpawnAt"}));
  EXPECT_EQ(query.calls()[0].args[0], 0x1000004Bu);
  EXPECT_EQ(query.calls()[0].args[2], 1u);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x0400018Au);
  EXPECT_EQ(ld32(kObj + 1504), kHeld);
  clear_calls();
  st32(kHeld + 4, 0x560000);
  EXPECT_EQ(call_this(WorldEntity331748_UpdatePointObject, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Query", "SetPos"}));
  clear_calls();
  // The flag is tested before the point is looked up, so this pass logs Destroy without a Query.
  st8(kObj + 608, 1);
  EXPECT_EQ(call_this(WorldEntity331748_UpdatePointObject, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Destroy"}));
  EXPECT_EQ(destroy.calls()[0].ecx, kHeld);
  EXPECT_EQ(ld32(kObj + 1504), 0u);
}

// The watched point is (3, 4, 0, 0) from the origin: distance 5 against the limit 4.
class StepTest : public W331748Test {
 protected:
  void SetUp() override {
    W331748Test::SetUp();
    s176_ = &slot(176, 8).returns(0);
    // The point is built when the slot is called, not when the fake is installed, so a row can
    // change px_ between calls.
    slot(33, 4).does([this](GuestContext&, const FakeCall& k) {
      floats_into(k.args[0], {px_, 4.0f, 0.0f, 0.0f});
    });
    motion_ = &fake(guest_addr::GameObjectP_AdvanceOnPathByRootMotion, "Motion").pops(4);
    for (uint32_t s : {128u, 141u, 146u, 149u}) slot(s, 4);
    slot(145);
    // Path progress answers in two ways: 9.0 on the floating-point stack, and the remaining and
    // done lengths through the two pointer arguments.
    progress_ = &fake(guest_addr::GameObjectP_GetPathProgress, "Progress")
                     .pops(8)
                     .returns_st0(9.0)
                     .does([this](GuestContext&, const FakeCall& k) {
                       stf32(k.args[0], rem_);
                       stf32(k.args[1], done_);
                     });
    yaw_ = &fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.25);
    // The angle is pushed by hand because it varies by row, while the yaw fake can return a fixed
    // 0.25.
    diff_ =
        &fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall&) {
          g.fpush(angle_);
        });
    stf32(kScene + 220, 0.75f);
    stf32(kObj + 1220, 2.0f);
  }
  // With y held at 4, px_ alone moves the point across the limit: 0 gives a distance of 4, 2 gives
  // about 4.47 and 3 gives 5.
  float px_ = 3.0f, rem_ = 5.0f, done_ = 1.0f;
  double angle_ = 0.5;
  FakeGuestFunction *s176_, *motion_, *progress_, *yaw_, *diff_;
};

// Walks the watch step through its branches, chosen by the watch value at +1216. At 2.0 only event
// 0x16000017 leads to slot 128; at 1.5 slot 149 runs only while bit 0 of +560 is clear. At 1.0 a
// short remaining path calls slot 145, and otherwise the distance and then the angle decide. An
// angle of 0.5 gives slot 128 and -1.6 gives slot 141, as it is past pi/2 (about 1.571), while
// -1.5 with a zero duration gives neither.
TEST_F(StepTest, WatchStepPaths) {
  struct Row {
    float watch;
    uint32_t event;
    uint16_t flags560;
    uint8_t b1348;
    float rem, px;
    double angle;
    float duration;
    Log log;
    bool restarted;
  } rows[] = {
      {2.0f, 0x16000017, 0, 0x10, 5, 3, 0.5, 2, {"slot176", "slot33", "Motion", "slot128"}, false},
      {2.0f, 0, 0, 0x10, 5, 3, 0.5, 2, {"slot176", "slot33", "Motion"}, false},
      {1.5f, 0, 1, 0, 5, 3, 0.5, 2, {"slot176", "slot33", "Motion"}, false},
      {1.5f, 0, 0, 0, 5, 3, 0.5, 2, {"slot176", "slot33", "Motion", "slot149"}, false},
      {1.0f,
       0,
       1,
       0x10,
       0.5f,
       3,
       0.5,
       2,
       {"slot176", "slot33", "Motion", "Progress", "slot145"},
       false},
      {1.0f,
       0,
       1,
       0x10,
       5,
       2.0f,
       0.5,
       2,
       {"slot176", "slot33", "Motion", "Progress"},
       false},  // sqrt(20) > 4
      {1.0f,
       0,
       1,
       0x10,
       5,
       0.0f,
       0.5,
       2,
       {"slot176", "slot33", "Motion", "Progress"},
       false},  // 4: not beyond
      {1.0f,
       0,
       1,
       0x10,
       5,
       3,
       0.5,
       2,
       {"slot176", "slot33", "Motion", "Progress", "Yaw", "Diff", "slot128"},
       true},
      {1.0f,
       0,
       1,
       0x10,
       5,
       3,
       -1.5,
       0,
       {"slot176", "slot33", "Motion", "Progress", "Yaw", "Diff"},
       false},
      {1.0f,
       0,
       1,
       0x10,
       5,
       3,
       -1.6,
       2,
       {"slot176", "slot33", "Motion", "Progress", "Yaw", "Diff", "slot141"},
       true},
  };
  // Completes the sixth row, whose initializer lists only the calls up to Progress: sqrt(20) is
  // beyond 4, so the heading check and the timer restart follow as well.
  rows[5].log.insert(rows[5].log.end(), {"Yaw", "Diff", "slot128"});
  rows[5].restarted = true;
  for (const Row& r : rows) {
    clear_calls();
    stf32(kObj + 1216, r.watch);
    st32(kObj + 588, r.event);
    st16(kObj + 560, r.flags560);
    st8(kObj + 1348, r.b1348);
    rem_ = r.rem;
    px_ = r.px;
    angle_ = r.angle;
    stf32(kObj + 1220, r.duration);
    // No duration in the table is negative, so a remaining -1 proves the timer was not restarted.
    // A restart copies +1220 here and stamps the clock into +1228.
    stf32(kObj + 1224, -1.0f);
    EXPECT_EQ(call_this(WorldEntity331748_WatchStep, kObj, 0xBADu), 4);
    EXPECT_EQ(call_log(), r.log) << r.watch << " " << r.rem << " " << r.px << " " << r.angle;
    EXPECT_EQ(ldf32(kObj + 1224), r.restarted ? r.duration : -1.0f);
    if (r.restarted) {
      EXPECT_EQ(ldf32(kObj + 1228), 7.25f);
    }
  }
  EXPECT_EQ(s176_->calls()[0].args[0], 32u);
  EXPECT_EQ(s176_->calls()[0].args[1], 0u);
  EXPECT_EQ(motion_->calls()[0].args[0], 1u);
  EXPECT_EQ(diff_->calls()[0].arg_f32(0), 0.75f);
  EXPECT_EQ(diff_->calls()[0].arg_f32(1), 0.25f);
}

// Slot 146 has two separate triggers: bit 0 of +560 being clear, and event 0x16000001 with the
// point beyond the limit. When both hold it runs twice, as in the last row; at distance 4 the
// event alone does nothing.
TEST_F(StepTest, AlertStepPaths) {
  struct Row {
    uint16_t flags560;
    uint32_t event;
    float px;
    Log log;
  } rows[] = {{0, 0, 3, {"slot176", "slot33", "Motion", "slot146"}},
              {1, 0, 3, {"slot176", "slot33", "Motion"}},
              {1, 0x16000001, 3, {"slot176", "slot33", "Motion", "slot146"}},
              {1, 0x16000001, 0, {"slot176", "slot33", "Motion"}},
              {0, 0x16000001, 3, {"slot176", "slot33", "Motion", "slot146", "slot146"}}};
  for (const Row& r : rows) {
    clear_calls();
    st16(kObj + 560, r.flags560);
    st32(kObj + 588, r.event);
    px_ = r.px;
    stf32(kObj + 1224, -1.0f);
    EXPECT_EQ(call_this(WorldEntity331748_AlertStep, kObj), 0);
    EXPECT_EQ(call_log(), r.log);
    // The first three calls are common to every row, so a longer log means slot 146 ran, and then
    // the timer must have been reloaded with the 2.0 from +1220.
    EXPECT_EQ(ldf32(kObj + 1224), r.log.size() > 3 ? 2.0f : -1.0f);
  }
  EXPECT_EQ(motion_->calls()[0].args[0], 0u);
}

class ChaseTest : public StepTest {
 protected:
  void SetUp() override {
    StepTest::SetUp();
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    slot(151, 4);
    steer_ =
        &fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer")
             .pops(4)
             .does([this](GuestContext&, const FakeCall& k) { copied_ = floats_at(k.args[0], 4); });
    face_ = &fake(guest_addr::GameObject_FaceTargetGuarded, "Face").pops(4).returns_st0(0.0);
    snap_ = &fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap").returns(1);
    reach_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(1);
    home_ = &fake(guest_addr::GameObject_TargetHomePoint, "Home");
    fake(guest_addr::GameObject_MoveLocalAndSnap, "MoveSnap");
    put_floats(kPoint, {3.0f, 4.0f, 0.0f, 0.0f});
    // Bit 4 of +560 marks a fixed target, the usual case here; the fallback test overwrites it.
    st16(kObj + 560, 0x10);
    stf32(kObj + 1376, 4.5f);
  }
  void run() {
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity331748_ChaseStep, kObj, kPoint), 4);
  }
  std::vector<float> copied_;
  FakeGuestFunction *test_, *steer_, *face_, *snap_, *reach_, *home_;
};

// A non-zero flag test on the active character ends the step at once: bit 4 of +1348 is set, slot
// 128 runs and no steering follows.
TEST_F(ChaseTest, AFlaggedCharacterRaisesTheWatch) {
  st32(guest_data::ActiveCharacter, kChar);
  test_->returns(0x200);
  run();
  EXPECT_EQ(call_log(), (Log{"Test", "slot128"}));
  EXPECT_EQ(test_->calls()[0].ecx, kChar);
  EXPECT_EQ(test_->calls()[0].args[0], 0x203u);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
}

// 0x0101 leaves bit 4 clear, so there is no fixed target. The step then copies the four floats at
// +672 to +740, points +736 at that copy, sets bit 5 (0x0101 becomes 0x0121) and calls slot 151.
TEST_F(ChaseTest, WithoutAFixedTargetFallsBackHome) {
  st32(guest_data::ActiveCharacter, kChar);
  st16(kObj + 560, 0x0101);
  put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 4.0f});
  run();
  EXPECT_EQ(call_log(), (Log{"Test", "slot151"}));
  EXPECT_EQ(ld16(kObj + 560), 0x0121);
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

// Covers both motion branches on one object, so state carries over: once bit 6 of +1348 is set by
// the second run, slot 176 is no longer asked. An answer of 0x100 counts as false because only the
// low byte is tested.
TEST_F(ChaseTest, FixedTargetSteersAndMoves) {
  // Bit 6 clear: slot 176 asked; its answer gives the alert and restarts the timer.
  s176_->returns(0x100);
  run();
  EXPECT_EQ(call_log(), (Log{"slot176", "Steer", "Face", "MoveSnap"}));
  EXPECT_EQ(ld8(kObj + 1348), 0);
  s176_->returns(1);
  stf32(kObj + 1224, -1.0f);
  run();
  EXPECT_EQ(ld8(kObj + 1348), 0x40);
  EXPECT_EQ(ldf32(kObj + 1224), 2.0f);
  EXPECT_NE(steer_->calls().back().args[0], kPoint);  // the local copy
  EXPECT_EQ(copied_, (std::vector<float>{3.0f, 4.0f, 0.0f, 0.0f}));
  EXPECT_EQ(face_->calls().back().args[0], 0x3F800000u);

  // Snapping motion: the reach test gets the caller's point.
  st32(kObj + 952, 0x400);
  run();
  EXPECT_EQ(call_log(), (Log{"Steer", "Face", "Snap", "Reach", "slot149"}));
  EXPECT_EQ(reach_->calls().back().args[0], kPoint);
  // A failed reach test switches from slot 149 to looking up the home point and then calling slot
  // 151.
  reach_->returns(0);
  run();
  EXPECT_EQ(call_log(), (Log{"Steer", "Face", "Snap", "Reach", "Home", "slot151"}));
  // Again only the low byte counts: 0x100 reads as a failed move, so the reach test is skipped.
  snap_->returns(0x100);
  run();
  EXPECT_EQ(call_log(), (Log{"Steer", "Face", "Snap"}));
}

// Turning away needs both a distance above +1376 and an angle above pi/2. It clears bit 4 of
// +1348, taking 0x50 to 0x40. Raising the limit to 5.0 makes the distance equal rather than
// greater, so no heading is computed and the bit stays.
TEST_F(ChaseTest, AlertEventTurnsAwayWhenFarAndOffHeading) {
  st32(kObj + 588, 0x16000008);
  st8(kObj + 1348, 0x50);
  angle_ = 2.0;
  run();  // distance 5 > 4.5, |2.0| > pi/2
  EXPECT_EQ(call_log(), (Log{"Yaw", "Diff", "slot141", "Steer", "Face", "MoveSnap"}));
  EXPECT_EQ(ld8(kObj + 1348), 0x40);
  st8(kObj + 1348, 0x50);
  stf32(kObj + 1376, 5.0f);
  run();  // not beyond the distance
  EXPECT_EQ(call_log(), (Log{"Steer", "Face", "MoveSnap"}));
  EXPECT_EQ(ld8(kObj + 1348), 0x50);
}

}  // namespace world_entity_331748_test
