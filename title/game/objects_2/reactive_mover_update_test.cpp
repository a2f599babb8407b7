/*
 * Runs ReactiveMover_Update on hand-built guest memory, with fakes standing in for the guest
 * routines it calls. The base fixture lays out a mover, its scene object, the jump table and the
 * constants; two derived fixtures start in the move and release states and add the fakes those
 * bodies need. A test writes the state word, calls update() and then checks EAX, the object's
 * fields and the recorded calls. Guest memory persists between updates of one test, so loops write
 * back what the previous pass changed. Faking an address again changes its answer for later
 * updates.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"

namespace reactive_mover_update_test {

// The tests address the mover by byte offset. Timing and motion: 1020 elapsed, 1024 last clock,
// 1028 direction, 1044 speed, 1048 previous position. Alarm and blinking: 1080 time left, 1084 its
// clock, 1088 blinking, 1092 threshold, 1096 on, 1100 last toggle, 1104 interval. The rest: 1109
// rolling, 1112 scale, 1116 sounds, 1124 state, 1128 contact kind.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
// Base for the addresses of faked virtual functions. The slot number is added to it, so slot 82
// lives at kFn + 82.
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;
constexpr uint32_t kCharScene = 0x542000;
constexpr uint32_t kPadManager = 0x550000;
constexpr uint32_t kTuning = guest_data::ZoneTuningRecord;

// The fakes record the first eight stack words only: these keep all of the last call's words.
using Words = std::vector<uint32_t>;
// Reads from esp + 4 because the return address lies at esp. The vector is captured by reference
// and must outlive the fake; it is cleared on each call, so only the last call's words remain.
std::function<void(GuestContext&, const FakeCall&)> keep_words(Words& out, uint32_t n) {
  return [&out, n](GuestContext&, const FakeCall& call) {
    out.clear();
    for (uint32_t i = 0; i < n; ++i) out.push_back(ld32(call.esp + 4 + 4 * i));
  };
}
// Reinterprets the bits instead of converting the number. The checked at() throws if the call was
// never captured or the index is past the words kept.
float word_f32(const Words& w, uint32_t i) {
  float f;
  uint32_t v = w.at(i);
  std::memcpy(&f, &v, 4);
  return f;
}

// Common ground for all tests: a mover with 0.5 elapsed, an alarm far from running out, and fakes
// for the calls of the common tail.
class ReactiveUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    for (uint32_t s : {32u, 82u}) st32(kVtable + 4 * s, kFn + s);
    // An arbitrary recognisable answer; the push test looks for it among the arguments given to
    // the character.
    fake(kFn + 32, "Slot32").returns(0x77);
    slot82 = &fake(kFn + 82, "Slot82");
    // Six case bodies inside the routine, in the order of the states.
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::ReactiveMover_Update_JumpTable + 4 * i, 0x4FC80 + 0x40 * i);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Used twice by the routine, as the growth rate and as the fraction of the remaining time that
    // sets the blink interval.
    stf32(guest_data::Float_2FE58C, 0.25f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_2F0AA4, 0.1f);
    // Together with the last clock of 10.0 below this makes the elapsed time 0.5, which a float
    // holds exactly. The alarm's clock is also 10.5, so its 20.0 does not shrink.
    stf32(guest_data::GameClock, 10.5f);
    stf32(kSelf + 1024, 10.0f);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // The alarm well above the blinking.
    put_floats(kSelf + 1080, {20.0f, 10.5f});
    stf32(kSelf + 1092, 5.0f);
    stf32(kSelf + 1100, 5.0f);
    stf32(kSelf + 1104, 0.5f);
    scan = &fake(guest_addr::ReactiveMover_ScanNeighbours, "Scan");
    // A nonzero answer keeps the tail from moving the state to release, so tests see the state
    // that the body itself left.
    tick = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    apply = &fake(guest_addr::GameObject_ApplyToFirstModelItem, "Apply").pops(4);
    sound = &fake(guest_addr::Sound_StartAtObject, "Sound").returns(1);
  }
  uint32_t update() {
    EXPECT_EQ(call_this(ReactiveMover_Update, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction *slot82, *scan, *tick, *apply, *sound;
};

// State 7 has no body, yet the clock, the neighbour scan, the timer, the after-update slot and the
// previous position are all still served, and the state is kept while the timer runs.
TEST_F(ReactiveUpdateTest, StateAboveFiveRunsOnlyTheTail) {
  st32(kSelf + 1124, 7);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kSelf + 1020), 0.5f);
  EXPECT_EQ(ldf32(kSelf + 1024), 10.5f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Scan", "Tick", "Slot82"}));
  EXPECT_EQ(tick->call(0).ecx, kSelf + 1080);
  EXPECT_EQ(scan->call(0).ecx, kSelf);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kSelf + 1048 + 4 * i), ld32(kScene + 200 + 4 * i));
  EXPECT_EQ(ld32(kSelf + 1124), 7u);
}

// The four 9.0 values would be replaced by the scene position if the tail ran. Elapsed is still
// 0.5 because the clock is handled before the state is looked at.
TEST_F(ReactiveUpdateTest, FinishedStateAnswersMinusOneAtOnce) {
  st32(kSelf + 1124, 5);
  put_floats(kSelf + 1048, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kSelf + 1048), 9.0f);
  EXPECT_EQ(ldf32(kSelf + 1020), 0.5f);
}

TEST_F(ReactiveUpdateTest, TableWordsPickTheBodiesNotTheIndex) {
  // State 1 whose table word names the rest body (rank 2): the rest step runs.
  st32(guest_data::ReactiveMover_Update_JumpTable + 4, 0x4FC80 + 0x40 * 2);
  // The grow body takes the other slot, so the table still holds all six bodies and only their
  // order differs.
  st32(guest_data::ReactiveMover_Update_JumpTable + 8, 0x4FC80 + 0x40 * 1);
  st32(kSelf + 1124, 1);
  auto& stop = fake(guest_addr::ReactiveMover_StopMoveSound, "StopMove");
  fake(guest_addr::GameObject_ShapeTestOthers, "Contacts").pops(4);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(stop.count(), 1u);
}

// Covers a plain step, a sum of exactly 1.0 (0.875 + 0.125), an overshoot (0.9 + 0.125 = 1.025,
// cut to 1.0) and the start from the small scale that the appear step sets.
TEST_F(ReactiveUpdateTest, GrowUntilFullSize) {
  struct Case { float scale; float after; uint32_t state; };
  // Growth 0.25 x 0.5 = 0.125 per update.
  for (const Case& k : {Case{0.5f, 0.625f, 1}, Case{0.875f, 1.0f, 2}, Case{0.9f, 1.0f, 2}, Case{0.01f, 0.135f, 1}}) {
    st32(kSelf + 1124, 1);
    stf32(kSelf + 1112, k.scale);
    float seen[4] = {};
    // The vector is copied inside the fake because it is a local of the routine and is released
    // before update() returns.
    auto& scale = fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does([&](GuestContext&, const FakeCall& call) {
      for (int i = 0; i < 4; ++i) seen[i] = ldf32(call.args[0] + 4 * i);
    });
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(ldf32(kSelf + 1112), k.after);
    EXPECT_EQ(ld32(kSelf + 1124), k.state);
    EXPECT_EQ(scale.call(0).ecx, kScene);
    EXPECT_EQ(seen[0], k.after);
    EXPECT_EQ(seen[1], k.after);
    EXPECT_EQ(seen[2], k.after);
    EXPECT_EQ(seen[3], 0.0f);
  }
}

TEST_F(ReactiveUpdateTest, GrowthKeepsTheProductAtTheControlWord) {
  // +1112 + rate x frame time: the product stays on the x87 stack for the sum. Bits worked out with
  // exact fractions, each x87 step rounded to 53 or 24 bits, the store to a float.
  stf32(guest_data::Float_2FE58C, 0x1.d119cep+0f);
  // This factor and the rate are chosen so that the precision matters: the two expected results
  // differ by one in the last bit.
  stf32(guest_data::BaseOverFrameRate, 0x1.03d9aap-5f);
  fake(guest_addr::SceneObject_SetScale, "Scale").pops(4);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F2C2255}, {0x007F, 0x3F2C2256}}) {
    // The precision bits of the control word change between passes: 0x007F selects 24-bit
    // rounding, 0x037F a wider one.
    c.g_fpu_cw = cw;
    st32(kSelf + 1124, 1);
    stf32(kSelf + 1112, 0x1.3ac322p-1f);
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(ld32(kSelf + 1112), want) << std::hex << cw;
    EXPECT_EQ(ld32(kSelf + 1124), 1u);
  }
}

TEST_F(ReactiveUpdateTest, AppearAttachesShrinksTurnsAndSpawns) {
  constexpr uint32_t kItem = 0x560000;
  st32(kSelf + 1124, 0);
  // Not the real conversion factor: 2.0 keeps the product with the random 0.25 exact, so the yaw
  // can be compared for equality.
  stf32(guest_data::FloatDegreesToRadians, 2.0f);
  put_floats(kScene + 216, {0.1f, 0.5f, 0.3f, 0.4f});
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x570000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  fake(guest_addr::SceneObject_SetScale, "Scale").pops(4);
  // Answers the way the routine relies on, filling the caller's vector with the four floats placed
  // at the scene's offset 216.
  fake(guest_addr::Object_GetModelVector216, "Get216").pops(4).does([](GuestContext& g, const FakeCall& call) {
    guest_copy(call.args[0], kScene + 216, 16);
    g.g_eax = call.args[0];
  });
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  auto& set216 = fake(guest_addr::Object_SetModelVector216, "Set216").pops(16);
  auto& mask = fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ld32(kSelf + 1124), 1u);
  // The order matters: the item is attached before the model call, and the scale is set before the
  // turn. The spawn closes the body and the tail follows.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Create", "Attach", "Apply", "Scale", "Get216", "Random",
                                                  "Set216", "Mask", "Flags", "Spawn", "Scan", "Tick", "Slot82"}));
  EXPECT_EQ(find.call(0).args[0], 0x010000E5u);
  EXPECT_EQ(create.call(0).args[0], 0x570000u);
  EXPECT_EQ(create.call(0).args[1], 0x04000250u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], kItem);
  EXPECT_EQ(apply->call(0).args[0], 0u);
  // The byte is written into the item itself, which is why a created item must exist for it.
  EXPECT_EQ(ld8(kItem + 124), 2u);
  EXPECT_EQ(ldf32(kSelf + 1112), 0.01f);
  EXPECT_EQ(set216.call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(set216.call(0).arg_f32(1), 1.0f);  // 0.5 + 2 x 0.25
  EXPECT_EQ(set216.call(0).arg_f32(3), 0.4f);
  EXPECT_EQ(mask.call(0).args[0], 1u);
  EXPECT_EQ(flags.call(0).args[0], 2u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400026Eu);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(spawn.call(0).args[2], 0u);
}

// With a lookup result of 0 the log holds no item, scale or turn calls. The state still advances
// to grow, so the lookup is not repeated on the next update.
TEST_F(ReactiveUpdateTest, AppearWithoutThePackageOnlySpawns) {
  st32(kSelf + 1124, 0);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Spawn", "Scan", "Tick", "Slot82"}));
  EXPECT_EQ(ld32(kSelf + 1124), 1u);
}

// Starts each test in the move state, inside the zone, not rolling, and with no move sound active.
class ReactiveMoveTest : public ReactiveUpdateTest {
 protected:
  void SetUp() override {
    ReactiveUpdateTest::SetUp();
    st32(kSelf + 1124, 3);
    stf32(kTuning + 4, 0.125f);  // drag
    stf32(kTuning + 8, 1.0f);    // stopping speed
    // A unit vector (0.36 + 0.64 = 1), so the length of a step is simply speed times elapsed time.
    put_floats(kSelf + 1028, {0.6f, 0.0f, 0.8f, 0.0f});
    put_floats(guest_data::DefaultOrientation, {0.0f, 1.0f, 0.0f, 0.5f});
    left = &fake(guest_addr::ReactiveMover_HasLeftZone, "Left").returns(0);
    setpos = &fake(guest_addr::Object_SetModelPosition, "SetPos").pops(16);
    // Twelve words: key, type, four of position, four of orientation, then 0 and 1.0. The last
    // four lie beyond what a recorded call keeps, hence the separate capture.
    trail = &fake(guest_addr::CreateTypedObject, "Trail").does(keep_words(trail_words, 12));
    contacts = &fake(guest_addr::GameObject_ShapeTestOthers, "Contacts").pops(4);
    edge = &fake(guest_addr::ReactiveMover_ZoneEdgeStep, "Edge");
    active = &fake(guest_addr::SoundList_IsIdActive, "Active").pops(4).returns(0);
    // Position and step arrive as addresses of locals that are released later, so their contents
    // are copied while the call is running.
    start = &fake(guest_addr::SoundQueue_StartOnList, "Start").pops(20).does([&](GuestContext&, const FakeCall& call) {
      for (int i = 0; i < 4; ++i) {
        q[i] = ldf32(call.args[1] + 4 * i);
        step[i] = ldf32(call.args[2] + 4 * i);
      }
    });
    send = &fake(guest_addr::SoundList_SendCmd30, "Send").pops(8);
  }
  FakeGuestFunction *left, *setpos, *trail, *contacts, *edge, *active, *start, *send;
  float q[4] = {}, step[4] = {};
  Words trail_words;
};

TEST_F(ReactiveMoveTest, SlowsQuadraticallyAndMovesAlongTheDirection) {
  stf32(kSelf + 1044, 4.0f);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kSelf + 1044), 3.0f);  // 4 - 0.5 x (0.125 x 16)
  EXPECT_EQ(ld32(kSelf + 1124), 3u);
  // 0.5 elapsed times the slowed speed 3.0, not the initial 4.0. The step is then 0.9 in X and 1.2
  // in Z.
  const float s = 1.5f;
  const float want[4] = {1.0f + 0.6f * s, 2.0f, 3.0f + 0.8f * s, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(setpos->call(0).arg_f32(i), want[i]) << i;
    EXPECT_EQ(q[i], want[i]) << i;
    // The stored previous position is the one after the step, since the tail writes the advanced
    // copy.
    EXPECT_EQ(ldf32(kSelf + 1048 + 4 * i), want[i]) << i;
  }
  EXPECT_EQ(step[0], 0.6f * s);
  EXPECT_EQ(step[2], 0.8f * s);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Left", "SetPos", "Trail", "Contacts", "Edge", "Active", "Start",
                                                  "Scan", "Tick", "Slot82"}));
  // The trail at the scene's position as it is now (the fake did not move it), default orientation.
  const FakeCall& t = trail->call(0);
  EXPECT_EQ(t.args[0], 0x010000E5u);
  EXPECT_EQ(t.args[1], 0x04000246u);
  EXPECT_EQ(t.arg_f32(2), 1.0f);
  EXPECT_EQ(t.arg_f32(4), 3.0f);
  EXPECT_EQ(t.arg_f32(7), 1.0f);
  EXPECT_EQ(word_f32(trail_words, 9), 0.5f);
  EXPECT_EQ(trail_words.at(10), 0u);
  EXPECT_EQ(word_f32(trail_words, 11), 1.0f);
  // All locals of the move body and the arguments of its caller-cleaned calls must be off the
  // guest stack by the time the routine returns.
  EXPECT_EQ(c.g_esp, kStackTop);
  EXPECT_EQ(contacts->call(0).args[0], 2u);
  EXPECT_EQ(active->call(0).ecx, kSelf + 1116);
  EXPECT_EQ(start->call(0).args[0], 0x1AF005FBu);
  EXPECT_EQ(start->call(0).args[3], 0xFFFFFFFFu);
  EXPECT_EQ(start->call(0).args[4], 0u);
}

TEST_F(ReactiveMoveTest, SlowDownStepAndAlarmKeepTheirChainsAtTheControlWord) {
  // speed - elapsed x (drag x (speed x speed)) and elapsed x speed stay on the x87 stack; each
  // step component is stored before it is added; the alarm's clock difference is kept for its
  // subtraction. Bits worked out with exact fractions, each x87 step rounded to 53 or 24 bits and
  // each store to a float.
  struct Case {
    uint16_t cw;
    uint32_t speed, position[4], alarm;
  };
  // Between the two control words the speed, the Z position and the alarm each differ by one in
  // the last bit; X, Y and W agree.
  const Case cases[] = {
      {0x037F, 0x404C0BF1, {0x40885EE3, 0xBFD88414, 0xC0771E2F, 0xBEC7589B}, 0x4128BF69},
      {0x007F, 0x404C0BF2, {0x40885EE3, 0xBFD88414, 0xC0771E2E, 0xBEC7589B}, 0x4128BF68},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Every input is written again in each pass because the update overwrites the last clock, the
    // speed and the alarm.
    stf32(guest_data::GameClock, 0x1.ac25a4p+4f);
    stf32(kSelf + 1024, 0x1.ab6ab2p+4f);
    stf32(kSelf + 1044, 0x1.a9e1b0p+1f);
    stf32(kTuning + 4, 0x1.19a6b6p-2f);
    put_floats(kSelf + 1028, {0x1.9667b6p-1f, -0x1.38587ap-1f, 0x1.7136a4p-1f, -0x1.d56eacp-2f});
    put_floats(kScene + 200, {0x1.09596p+2f, -0x1.9a4e7ap+0f, -0x1.fbaacep+1f, -0x1.4a6224p-2f});
    // About 31.6 on the alarm with a much older clock leaves roughly 10.5, still above the
    // blinking threshold, so no blink call interferes.
    put_floats(kSelf + 1080, {0x1.f8ece0p+4f, 0x1.6fe0b4p+2f});
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(ld32(kSelf + 1044), k.speed) << std::hex << k.cw;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kSelf + 1048 + 4 * i), k.position[i]) << std::hex << k.cw << " " << i;
    EXPECT_EQ(ld32(kSelf + 1080), k.alarm) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1124), 3u);
  }
}

TEST_F(ReactiveMoveTest, PlayingSoundFollows) {
  stf32(kSelf + 1044, 4.0f);
  // The answer 1 means the move sound is already active, so the routine must update it and must
  // not start a second one.
  fake(guest_addr::SoundList_IsIdActive, "Active").pops(4).returns(1);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(start->count(), 0u);
  ASSERT_EQ(send->count(), 1u);
  EXPECT_EQ(send->call(0).ecx, kSelf + 1116);
}

// The last two rows show that a rolling mover keeps its speed, even at 0.5, which is below the
// stopping speed of 1.0.
TEST_F(ReactiveMoveTest, StopsBelowTheStoppingSpeedOrOutsideTheZone) {
  struct Case { float speed; uint32_t left; uint8_t rolling; float speed_after; uint32_t state; size_t trails; };
  const Case cases[] = {
      {1.0f, 0, 0, 0.0f, 2, 1},   // 1 - 0.5 x 0.125 = 0.9375 < 1: stopped
      {4.0f, 1, 0, 0.0f, 2, 1},   // left the zone
      {4.0f, 0, 1, 4.0f, 3, 0},   // rolling: no slow-down, no trail
      {0.5f, 0, 1, 0.5f, 3, 0},
  };
  for (const Case& k : cases) {
    st32(kSelf + 1124, 3);
    stf32(kSelf + 1044, k.speed);
    st8(kSelf + 1109, k.rolling);
    // Stopping clears the direction, so it has to be restored for the next row along with the
    // state and the speed.
    put_floats(kSelf + 1028, {0.6f, 0.0f, 0.8f, 0.0f});
    fake(guest_addr::ReactiveMover_HasLeftZone, "Left").returns(k.left);
    trail->clear();
    setpos->clear();
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(ldf32(kSelf + 1044), k.speed_after) << k.speed;
    EXPECT_EQ(ld32(kSelf + 1124), k.state) << k.speed;
    // A mover that stops in this update still leaves one trail object; only rolling suppresses it.
    EXPECT_EQ(trail->count(), k.trails) << k.speed;
    if (k.state == 2) {
      for (uint32_t at = 1028; at <= 1040; at += 4) EXPECT_EQ(ld32(kSelf + at), 0u);
      // X stays at the scene's 1.0, which shows that the stop took effect before the step was
      // computed.
      EXPECT_EQ(setpos->call(0).arg_f32(0), 1.0f);  // no step
    }
  }
}

// Starts each test in the release state with everything out of range: no neighbours, a far
// character and no rumble. A test brings in only the part it checks.
class ReactiveReleaseTest : public ReactiveUpdateTest {
 protected:
  void SetUp() override {
    ReactiveUpdateTest::SetUp();
    st32(kSelf + 1124, 4);
    st32(guest_data::ActiveCharacter, kChar);
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    st32(kCharVtable + 4 * 122, kFn + 122);
    // Fourteen words make the 56 bytes that the callee pops. They are captured separately because
    // a recorded call keeps only eight.
    push = &fake(kFn + 122, "Push").pops(56).does(keep_words(push_words, 14));
    // Placed (3, 0, 4) away from the mover's scene position, so the push direction has whole
    // numbers and a zero in Y.
    put_floats(kCharScene + 200, {4.0f, 2.0f, 7.0f, 1.0f});
    st32(guest_data::PadManagerObject, kPadManager);
    st8(guest_data::ActivePadIndex, 2);
    stf32(guest_data::Float_2FD964, 100.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::Float_2F61A0, 0.5f);
    stf32(guest_data::Float_2F61A4, 255.0f);
    create = &fake(guest_addr::CreateTypedObject, "Create").does(keep_words(create_words, 12));
    distance = &fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").returns_st0(1000.0);
    rumble = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    first = &fake(guest_addr::ListNode_First, "First").pops(4).returns(0);
    flags = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    near = &fake(guest_addr::DistanceSquaredFromActiveCharacter, "Near").returns_st0(1.0e6);
    // Finds the scene through the object in ECX, so one fake serves both the mover and the
    // character with their own positions.
    fake(guest_addr::Object_GetModelPosition, "Position").pops(4).does([](GuestContext& g, const FakeCall& call) {
      guest_copy(call.args[0], ld32(call.ecx + 4) + 200, 16);
      g.g_eax = call.args[0];
    });
  }
  FakeGuestFunction *push, *create, *distance, *rumble, *first, *flags, *near;
  Words create_words, push_words;
};

TEST_F(ReactiveReleaseTest, CreatesTheObjectAndTheSoundAndFinishes) {
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ld32(kSelf + 1124), 5u);
  EXPECT_EQ(create->call(0).args[1], 0x04000245u);
  EXPECT_EQ(create->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(word_f32(create_words, 11), 1.0f);
  EXPECT_EQ(sound->call(0).args[0], 0x1AF005FAu);
  EXPECT_EQ(sound->call(0).args[1], kScene);
  // The distance call gets the address of the release point; its X is still readable here after
  // the update.
  EXPECT_EQ(ldf32(distance->call(0).args[0]), 1.0f);
  EXPECT_EQ(rumble->count(), 0u);  // out of range
  EXPECT_EQ(push->count(), 0u);
  EXPECT_EQ(first->call(0).args[0], kSelf + 884);
  EXPECT_EQ(c.g_esp, kStackTop);
  // The finished state set by the first update makes the second one answer -1 without releasing
  // again.
  EXPECT_EQ(update(), 0xFFFFFFFFu);
}

TEST_F(ReactiveReleaseTest, RumbleByDistance) {
  // The root and the clamp explain the rows: 16 gives 0.5 and 127.5, cut to 127; 12.25 gives 0.75
  // and 191.25, cut to 191; 0 and 4 exceed 1 and are held there. 81 and 99 fall to 0 but still
  // send a request, while 100 fails the strict range test. A scale of 300 meets the cap of 255,
  // and -10 x 0.5 is passed on as -5.
  struct Case { double d; float scale; bool sent; uint32_t strength; };
  // x = 0.5 x (5 - sqrt d), clamped to [0, 1]; strength = trunc(scale x x), at most 255.
  const Case cases[] = {
      {16.0, 255.0f, true, 127}, {0.0, 255.0f, true, 255}, {81.0, 255.0f, true, 0}, {99.0, 255.0f, true, 0},
      {100.0, 255.0f, false, 0}, {0.0, 300.0f, true, 255}, {16.0, -10.0f, true, 0xFFFFFFFBu}, {12.25, 255.0f, true, 191}, {4.0, 255.0f, true, 255},
  };
  for (const Case& k : cases) {
    st32(kSelf + 1124, 4);
    stf32(guest_data::Float_2F61A4, k.scale);
    fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").returns_st0(k.d);
    rumble->clear();
    EXPECT_EQ(update(), 2u);
    ASSERT_EQ(rumble->count(), k.sent ? 1u : 0u) << k.d;
    if (!k.sent) continue;
    EXPECT_EQ(rumble->call(0).ecx, kPadManager);
    // The pad index set in the fixture, read as a byte and widened.
    EXPECT_EQ(rumble->call(0).args[0], 2u);
    EXPECT_EQ(rumble->call(0).args[1], k.strength) << k.d << " " << k.scale;
    EXPECT_EQ(rumble->call(0).args[2], 15u);
  }
}

TEST_F(ReactiveReleaseTest, NeighboursGetAlarmsAndMessages) {
  constexpr uint32_t kNodes = 0x580000;
  constexpr uint32_t kOthers = 0x590000;  // object i at + 0x1000 i, scene at + 0x800, vtable at + 0x400
  constexpr uint32_t kTargetClass = 0x5A0000;
  constexpr uint32_t kMoverClass = 0x5A0100;
  // A class here is a short chain: its first word is the descriptor, and the descriptor's first
  // word is 0, which ends the chain.
  st32(kTargetClass, guest_data::GroupLeaderObject_TypeDescriptor);
  st32(guest_data::GroupLeaderObject_TypeDescriptor, 0);
  st32(kMoverClass, guest_data::ReactiveMoverObject_TypeDescriptor);
  st32(guest_data::ReactiveMoverObject_TypeDescriptor, 0);
  stf32(kTuning + 64, 3.0f);   // target reach
  stf32(kTuning + 68, 2.0f);   // inner
  stf32(kTuning + 72, 4.0f);   // outer
  stf32(kTuning + 76, 1.25f);  // alarm
  // Release point (1, _, 3). Objects: self, mover at 1.5, mover at 3, mover at 5, target at 2.5, target at 6.
  struct Obj { uint32_t cls; float dx; };
  // Only X differs, so dx is the distance itself. With radii 2 and 4 the movers fall inside the
  // inner ring, between the rings and outside; of the targets only the one at 2.5 is within the
  // reach of 3.
  const Obj objs[] = {{0, 0}, {kMoverClass, 1.5f}, {kMoverClass, 3.0f}, {kMoverClass, 5.0f}, {kTargetClass, 2.5f}, {kTargetClass, 6.0f}};
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t o = i == 0 ? kSelf : kOthers + 0x1000 * i;
    uint32_t node = kNodes + 16 * i;
    // A node holds the next pointer at 4 and the owner at 8. The sixth node ends the list with 0.
    st32(node + 4, i < 5 ? node + 16 : 0);
    st32(node + 8, o);
    // The mover's own entry gets no class function, since the walk must skip it before asking for
    // its class.
    if (i == 0) continue;
    put_object(o, o + 0x400);
    st32(o + 0x400, kFn + 0x100 + i);
    st32(o + 0x400 + 4 * 39, kFn + 39);
    fake(kFn + 0x100 + i).returns(objs[i].cls);
    st32(o + 4, o + 0x800);
    // The height of 50 would put every object out of reach if Y were counted.
    put_floats(o + 0x800 + 200, {1.0f + objs[i].dx, 50.0f, 3.0f, 0.0f});
  }
  fake(guest_addr::ListNode_First, "First").pops(4).returns(kNodes);
  auto& alarm = fake(guest_addr::ReactiveMover_StartAlarm, "Alarm").pops(4);
  auto& message = fake(kFn + 39, "Message").pops(8);
  auto& gate = fake(guest_addr::GroupLeaderObject_TestModeGate, "Gate").returns(1);
  st32(guest_data::ProgressClampedValue, 65);
  // Distance 0 against a reach of 1 puts the character in range, so whether it is pushed depends
  // only on the neighbours and its flags.
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Near").returns_st0(0.0);
  stf32(kTuning + 60, 1.0f);
  EXPECT_EQ(update(), 2u);
  ASSERT_EQ(alarm.count(), 2u);
  EXPECT_EQ(alarm.call(0).ecx, kOthers + 0x1000);
  EXPECT_EQ(alarm.call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(alarm.call(1).ecx, kOthers + 0x2000);
  EXPECT_EQ(alarm.call(1).arg_f32(0), 1.25f);
  ASSERT_EQ(message.count(), 1u);  // only the target in reach
  EXPECT_EQ(message.call(0).ecx, kOthers + 0x4000);
  EXPECT_EQ(message.call(0).args[0], 2u);
  EXPECT_EQ(message.call(0).args[1], 0u);
  EXPECT_EQ(gate.count(), 0u);     // progress above 64
  EXPECT_EQ(push->count(), 1u);    // the character is still hit
  // Contact kind 2: the far target is not skipped; at progress 64 a protected target spares the character.
  st32(kSelf + 1124, 4);
  st32(kSelf + 1128, 2);
  st32(guest_data::ProgressClampedValue, 64);
  message.clear();
  push->clear();
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(message.count(), 2u);
  // Both targets are asked, although either answer of 1 is enough to spare the character.
  EXPECT_EQ(gate.count(), 2u);
  EXPECT_EQ(push->count(), 0u);
  // A busy character: no messages.
  st32(kSelf + 1124, 4);
  // The same answer serves the busy test and the immunity test, so this pass checks only that no
  // messages go out.
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(1);
  message.clear();
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(message.count(), 0u);
}

TEST_F(ReactiveReleaseTest, CharacterInReachIsPushedAway) {
  stf32(kTuning + 60, 3.0f);
  // Just under the squared reach of 3 x 3 = 9. The loop further down uses exactly 9.0, which no
  // longer counts as in reach.
  auto& near2 = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Near").returns_st0(8.99);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(near2.call(0).args[0]), 1.0f);
  EXPECT_EQ(near2.call(0).arg_f32(1), 0.0f);
  ASSERT_EQ(push->count(), 1u);
  const FakeCall& p = push->call(0);
  EXPECT_EQ(p.ecx, kChar);
  EXPECT_EQ(p.args[0], 32u);
  EXPECT_EQ(p.args[1], 0u);
  EXPECT_EQ(p.args[2], 1u);
  const float e[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  // Character position minus mover position, (4, 2, 7) - (1, 2, 3), with its length of 5 left as
  // it is.
  const float d[4] = {3.0f, 0.0f, 4.0f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(word_f32(push_words, 3 + i), e[i]) << i;
    EXPECT_EQ(word_f32(push_words, 7 + i), d[i]) << i;
  }
  EXPECT_EQ(word_f32(push_words, 11), 10.0f);
  // The answer of the mover's own slot 32, handed through unchanged.
  EXPECT_EQ(push_words.at(12), 0x77u);
  EXPECT_EQ(push_words.at(13), 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
  // Out of reach, an immune character, or none: no push.
  for (int w = 0; w < 3; ++w) {
    st32(kSelf + 1124, 4);
    // Distance 0 in the second and third passes rules out reach as the cause, leaving the flags or
    // the absent character.
    fake(guest_addr::DistanceSquaredFromActiveCharacter, "Near").returns_st0(w == 0 ? 9.0 : 0.0);
    fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(w == 1 ? 0x100 : 0);
    if (w == 2) st32(guest_data::ActiveCharacter, 0);
    push->clear();
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(push->count(), 0u) << w;
  }
}

TEST_F(ReactiveReleaseTest, FlaggedObjectsBelowTheirLimitAreHit) {
  constexpr uint32_t kNodes = 0x580000;
  constexpr uint32_t kObjs = 0x590000;
  constexpr uint32_t kClass = 0x5A0000;
  st32(kClass, guest_data::TypeDescriptor328A74);
  st32(guest_data::TypeDescriptor328A74, 0);
  stf32(guest_data::Float_2F0DB0, 0.5f);
  // Each row compares count minus limit: below 0 always hits, 1 hits only with the level at or
  // under 0.5, and 2 does not hit at all. A negative limit ignores both the count and the level.
  struct Case { bool of_class; int32_t limit, count; float level; bool hit; };
  const Case cases[] = {
      {true, -1, 0, 9.0f, true},    // unlimited
      {true, 3, 4, 0.5f, true},     // n = 1, level at the limit
      {true, 3, 4, 0.6f, false},    // n = 1, level above
      {true, 3, 5, 0.0f, false},    // n = 2
      {true, 3, 1, 9.0f, true},     // n = -2
      {false, -1, 0, 0.0f, false},  // another class
  };
  uint32_t n = sizeof(cases) / sizeof(cases[0]);
  st32(guest_data::FlaggedObjectList, kNodes);
  // One pass more than there are cases, which adds a closing node without an owner.
  for (uint32_t i = 0; i <= n; ++i) {
    uint32_t node = kNodes + 16 * i;
    st32(node + 4, i < n ? node + 16 : 0);
    if (i == n) {
      st32(node + 8, 0);  // a node without an object is passed over
      break;
    }
    uint32_t o = kObjs + 0x1000 * i;
    st32(node + 8, o);
    put_object(o, o + 0x800);
    st32(o + 0x800, kFn + 0x200 + i);
    fake(kFn + 0x200 + i).returns(cases[i].of_class ? kClass : 0x5B0000);
    st32(o + 484, static_cast<uint32_t>(cases[i].limit));
    st32(o + 92, static_cast<uint32_t>(cases[i].count));
    stf32(o + 488, cases[i].level);
  }
  auto& hit = fake(guest_addr::GameObject_HitWithSphere, "Sphere");
  EXPECT_EQ(update(), 2u);
  std::vector<uint32_t> want, got;
  // Built in list order, so the comparison checks both which objects are hit and the sequence of
  // the hits.
  for (uint32_t i = 0; i < n; ++i) if (cases[i].hit) want.push_back(kObjs + 0x1000 * i);
  for (const FakeCall& k : hit.calls()) got.push_back(k.args[0]);
  EXPECT_EQ(got, want);
  // The sphere is centred on the release point, not on the object that is hit.
  EXPECT_EQ(hit.call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(hit.call(0).arg_f32(3), 3.0f);
  EXPECT_EQ(hit.call(0).arg_f32(5), 7.5f);
  EXPECT_EQ(hit.call(0).args[6], 0x10000u);
}

TEST_F(ReactiveUpdateTest, AlarmCountdownAndBlinking) {
  st32(kSelf + 1124, 2);
  fake(guest_addr::ReactiveMover_StopMoveSound, "StopMove");
  fake(guest_addr::GameObject_ShapeTestOthers, "Contacts").pops(4);
  // Each row starts from the time the previous one left. The column applied holds the argument
  // expected in the model call, with 99 meaning that no call is expected.
  struct Step { float remaining, clock; float left; uint8_t blinking, on; float at, interval; size_t sounds; uint32_t applied; };
  // Blinking starts below 5.0; the first toggle below 4.5; each toggle sets the interval to
  // 0.25 x the time left (at least 0.1, else 0.05).
  const Step steps[] = {
      {6.0f, 11.0f, 5.5f, 0, 0, 5.0f, 0.5f, 0, 99},
      {5.5f, 11.7f, 4.8f, 1, 0, 5.0f, 0.5f, 0, 0},
      {4.8f, 12.1f, 4.4f, 1, 1, 4.4f, 1.1f, 1, 1},
      {4.4f, 12.6f, 3.9f, 1, 1, 4.4f, 1.1f, 0, 1},
      {3.9f, 13.4f, 3.1f, 1, 0, 3.1f, 0.775f, 0, 0},
      {0.625f, 13.9f, 0.125f, 1, 1, 0.125f, 0.05f, 1, 1},
  };
  // Set once only; afterwards each update moves the alarm's clock to the game clock, and the next
  // row counts from there.
  stf32(kSelf + 1084, 10.5f);
  for (const Step& k : steps) {
    stf32(kSelf + 1080, k.remaining);
    stf32(guest_data::GameClock, k.clock);
    apply->clear();
    sound->clear();
    EXPECT_EQ(update(), 2u);
    // Compared with a tolerance because times such as 11.7 and 4.8 are not exact in a float.
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1080), k.left) << k.remaining;
    EXPECT_EQ(ldf32(kSelf + 1084), k.clock);
    EXPECT_EQ(ld8(kSelf + 1088), k.blinking) << k.remaining;
    EXPECT_EQ(ld8(kSelf + 1096), k.on) << k.remaining;
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1100), k.at) << k.remaining;
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1104), k.interval) << k.remaining;
    EXPECT_EQ(sound->count(), k.sounds) << k.remaining;
    if (k.sounds) {
      EXPECT_EQ(sound->call(0).args[0], 0x1AF005F8u);
    }
    if (k.applied == 99) {
      EXPECT_EQ(apply->count(), 0u);
    } else {
      ASSERT_EQ(apply->count(), 1u) << k.remaining;
      EXPECT_EQ(apply->call(0).args[0], k.applied);
    }
  }
}

TEST_F(ReactiveUpdateTest, RunOutAlarmReleasesOnTheNextUpdate) {
  fake(guest_addr::ReactiveMover_StopMoveSound, "StopMove");
  fake(guest_addr::GameObject_ShapeTestOthers, "Contacts").pops(4);
  struct Case { float remaining; uint32_t state, after; };
  // States 2 and 7 are sent to release, while state 4 runs its body and stays at 5. With 0.2 left
  // and 9.5 passed, the countdown stops at 0 instead of going negative.
  for (const Case& k : {Case{0.0f, 2, 4}, Case{0.0f, 4, 5}, Case{0.2f, 2, 4}, Case{0.0f, 7, 4}}) {
    st32(kSelf + 1124, k.state);
    stf32(kSelf + 1080, k.remaining);
    stf32(kSelf + 1084, 1.0f);
    // A remaining time of 0 is not below 0, so the blink flag stays off.
    stf32(kSelf + 1092, 0.0f);  // no blinking
    // An answer of 0 is what makes the tail change the state; the remaining time alone does not.
    fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    if (k.state == 4) {
      fake(guest_addr::CreateTypedObject, "Create");
      fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").returns_st0(1.0e6);
      // A range of 1 against the distance of 1.0e6 keeps the rumble out of this release.
      stf32(guest_data::Float_2FD964, 1.0f);
      fake(guest_addr::ListNode_First, "First").pops(4).returns(0);
    }
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(ld32(kSelf + 1124), k.after) << k.state;
    // A countdown at 0 is not advanced (its clock stays); a running one runs out at 0.
    EXPECT_EQ(ldf32(kSelf + 1080), 0.0f);
    EXPECT_EQ(ldf32(kSelf + 1084), k.remaining == 0.0f ? 1.0f : 10.5f);
  }
}

}  // namespace reactive_mover_update_test
