/*
 * Steps the area guard and the area shooter once per call on a hand-built object in guest memory,
 * with fakes in place of functions they call. The fixture writes the object, its vtable, the
 * constants and both jump tables; the helpers then store a state and an event, run the step and
 * hand back its eax. The tests judge a step by that result, by the arguments the fakes recorded
 * and by the fields left in the object. Fields, fake answers and call counts carry over from one
 * step to the next within a test, so the order of the blocks matters.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_6.h"

namespace area_steps_test {

// The object has 0x1000 bytes before its vtable begins, and the highest offset written here is
// 1232, so the blocks stay apart.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;

class AreaStepsTest : public GuestTest {
 protected:
  FakeGuestFunction *region_ = nullptr, *state10_ = nullptr, *state11_ = nullptr, *camera_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    // Slots 34 and 124, which the shooter tests fill in later, lie within these 130 entries.
    guest_fill32(kVtable, 0, 130);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 1224, 0x530000);
    st32(guest_data::ActiveCharacterSceneObject, kChar);
    stf32(guest_data::FloatOne, 1.0f);
    region_ = &fake(guest_addr::TestActiveCharacterAgainstRecord, "InRegion").returns(1);
    // pops gives the argument bytes the fake takes off the guest stack, 8 for two words. A wrong
    // number would leave the stepping code with a shifted stack pointer.
    state10_ = &fake(guest_addr::BehaviourObject_EnterState10, "State10").pops(8);
    state11_ = &fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
    camera_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Camera").pops(4);
    // Guard states 9..16 to the handlers in order (the last one twice).
    const uint32_t g[8] = {guest_addr::AreaGuard_Step_Entry34F12, guest_addr::AreaGuard_Step_Entry34F7B,
                           guest_addr::AreaGuard_Step_Entry34FC5, guest_addr::AreaGuard_Step_Entry35032,
                           guest_addr::AreaGuard_Step_Entry35274, guest_addr::AreaGuard_Step_Entry352AD,
                           guest_addr::AreaGuard_Step_Entry352E2, guest_addr::AreaGuard_Step_Entry352E2};
    // Entry i belongs to state 9 + i, so state 12 uses entry 3, Entry35032.
    for (uint32_t i = 0; i < 8; ++i) st32(guest_data::AreaGuard_Step_JumpTable + 4 * i, g[i]);
    // Shooter: state i uses handler i (states 9..16 the last).
    const uint32_t s[9] = {guest_addr::AreaShooter_Step_Entry35441, guest_addr::AreaShooter_Step_Entry3544D,
                           guest_addr::AreaShooter_Step_Entry35459, guest_addr::AreaShooter_Step_Entry3547C,
                           guest_addr::AreaShooter_Step_Entry354E0, guest_addr::AreaShooter_Step_Entry3554C,
                           guest_addr::AreaShooter_Step_Entry35566, guest_addr::AreaShooter_Step_Entry3558D,
                           guest_addr::AreaShooter_Step_Entry355A2};
    for (uint32_t i = 0; i < 9; ++i) st32(guest_data::AreaShooter_Step_JumpTable + 4 * i, s[i]);
    // The shooter looks its state up in two stages: this byte table gives the jump table entry.
    // State 4 gives 4, while state 12 gives 8 and so lands on Entry355A2.
    for (uint32_t i = 0; i < 17; ++i) st8(guest_data::AreaShooter_Step_CaseIndex + i, static_cast<uint8_t>(i < 9 ? i : 8));
  }
  uint32_t guard(uint32_t state, uint32_t event) {
    st32(kObject + 956, state);
    st32(kObject + 588, event);
    // call_this yields the argument bytes the callee removed; 0 means that the step takes nothing
    // on the stack.
    EXPECT_EQ(call_this(AreaGuard_Step, kObject), 0);
    return c.g_eax;
  }
  uint32_t shooter(uint32_t state, uint32_t event) {
    st32(kObject + 956, state);
    st32(kObject + 588, event);
    EXPECT_EQ(call_this(AreaShooter_Step, kObject), 0);
    return c.g_eax;
  }
};

TEST_F(AreaStepsTest, GuardIdleAndAlert) {
  // region_ still answers 1 from SetUp, and with that answer state 9 goes on to state 10.
  EXPECT_EQ(guard(9, 0x16000001u), 2u);
  ASSERT_EQ(state10_->count(), 1u);
  EXPECT_EQ(state10_->call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(state10_->call(0).args[1], 11u);
  // The helper stored a nonzero event just before the step, so a 0 here shows that the step
  // consumed it.
  EXPECT_EQ(ld32(kObject + 588), 0u);
  EXPECT_EQ(camera_->call(0).args[0], kObject + 1020);
  // Outside the region: a new parameter from the shared seed.
  region_->returns(0);
  // A seed of 0 makes the next seed the plain number 1013904223. With a scale of 1.0 the parameter
  // is that seed shifted right by one, 506952111, which rounds to 506952096 as a float.
  st32(guest_data::RandomSeed, 0);
  stf32(guest_data::RandomFloatScale, 1.0f);
  EXPECT_EQ(guard(9, 0x16000001u), 2u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 1013904223u);
  EXPECT_EQ(ldf32(kObject + 1212), static_cast<float>(1013904223u >> 1));
  // Alert: the timer armed with the delay, state 13.
  region_->returns(1);
  // The delay and the clock get different values so that the two timer fields can't be confused:
  // 2.0 must arrive at 936 and 7.0 at 940.
  stf32(kObject + 1232, 2.0f);
  stf32(guest_data::GameClock, 7.0f);
  EXPECT_EQ(guard(11, 0x16000001u), 2u);
  EXPECT_EQ(ld32(kObject + 956), 13u);
  EXPECT_EQ(ldf32(kObject + 936), 2.0f);
  EXPECT_EQ(ldf32(kObject + 940), 7.0f);
  EXPECT_EQ(ldf32(kObject + 1212), 10.0f);
  // Other states go straight to the common exit.
  EXPECT_EQ(guard(20, 0x16000001u), 2u);
  // State 20 lies above the table's range of 9 to 16 and state 3 below it, so both ends are tried.
  EXPECT_EQ(guard(3, 0x16000001u), 2u);
}

TEST_F(AreaStepsTest, GuardFacesAndSpawnsWhenTheAlertRunsOut) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kChar + 200, {0.0f, 0.0f, 5.0f, 1.0f});  // straight ahead: no turn
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
  fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  // Answering 1 reports the countdown as finished, which lets the spawn go ahead.
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  // Stands in for the query by writing x = 1.0 to the point behind its second argument and
  // reporting success; that x must come back as record[1].
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[1], 1.0f);
    g.g_eax = 1;
  });
  std::vector<uint32_t> record;
  // The words are copied while the call runs, so the checks below don't depend on the record's
  // memory outliving the step.
  auto& spawn = fake(guest_addr::Projectile_SpawnFromRecord, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 13; ++i) record.push_back(ld32(k.args[0] + 4 * i));
  });
  auto& state12 = fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
  stf32(guest_data::Float_2F5628, 0.1f);
  stf32(kObject + 1228, 55.0f);
  st32(kObject + 856, 0x01000022u);
  EXPECT_EQ(guard(12, 0u), 2u);
  EXPECT_EQ(diff.count(), 1u);
  EXPECT_EQ(timer.call(0).ecx, kObject + 936);
  ASSERT_EQ(spawn.count(), 1u);
  EXPECT_EQ(record[0], kScene);
  EXPECT_EQ(record[1], 0x3F800000u);  // the point from the query
  EXPECT_EQ(record[5], 0u);
  float v;
  // The word holds float bits, so it is copied into a float before being compared with the 55.0
  // stored at 1228.
  std::memcpy(&v, &record[10], 4);
  EXPECT_EQ(v, 55.0f);
  EXPECT_EQ(record[11], 0x01000022u);
  EXPECT_EQ(record[12], 0x020000B6u);
  EXPECT_EQ(state12.count(), 1u);
  // Still turning: nothing spawns.
  diff.returns_st0(1.0);
  fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.5);
  EXPECT_EQ(guard(12, 0u), 2u);
  // The count runs on from the first step, so a total of 1 means the second step added no spawn.
  EXPECT_EQ(spawn.count(), 1u);
  EXPECT_EQ(ldf32(kScene + 220), 0.5f);
  EXPECT_EQ(ld32(kObject + 952) & 1u, 1u);
}

// The squared distance is compared unrounded: the floats 0.6 and 0.8 give 0.8^2 + 0.6^2 =
// 1 + 13421773 x 2^-48 at 53 bits, beyond the threshold 1, and exactly 1 at 24 bits, which is
// not (worked out with exact fractions).
TEST_F(AreaStepsTest, GuardTurnTestSeesTheUnroundedDistance) {
  put_floats(kScene + 200, {0.6f, 0.0f, 0.8f, 1.0f});
  put_floats(kChar + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
  fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  stf32(guest_data::Float_2F5628, 0.1f);
  struct Case {
    uint16_t cw;
    size_t turn_tests;
  } cases[] = {{0x037F, 1}, {0x007F, 0}};
  // Bits 8 and 9 of the x87 control word set the precision: 0x037F selects the widest format and
  // 0x007F 24 bits. AngleDifference is called in the first case and not in the second.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // diff keeps counting across both cases, so each one is measured from its own starting count.
    size_t before = diff.count();
    EXPECT_EQ(guard(12, 0u), 2u);
    EXPECT_EQ(diff.count() - before, k.turn_tests) << k.cw;
  }
}

TEST_F(AreaStepsTest, GuardFinishesThroughTheSpawnAtPoint) {
  auto& spawn = fake(guest_addr::BehaviourObject_SpawnAtPoint, "SpawnAtPoint").pops(4).returns(0xFFFFFFFFu);
  // The fake's -1 has to come back as the step's own result, and the camera axes are not applied
  // on this path.
  EXPECT_EQ(guard(14, 0x16000020u), 0xFFFFFFFFu);
  EXPECT_EQ(spawn.call(0).args[0], 1u);
  EXPECT_EQ(camera_->count(), 0u);
}

TEST_F(AreaStepsTest, ShooterFiresOnTheFiringFrame) {
  stf32(kObject + 1212, 1.0f);
  st32(kObject + 8, 0x77);
  put_floats(kChar + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  stf32(guest_data::Float_2F0AF0, 0.5f);
  // 0x6 has bits 1 and 2 set. Firing clears bit 1 and keeps bit 2, which leaves the 0x4 checked
  // below.
  st32(kObject + 1220, 0x6);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  std::vector<uint32_t> record;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 20; ++i) record.push_back(ld32(k.args[0] + 4 * i));
    EXPECT_EQ(k.args[1], 0x19E8u);
  });
  auto& broadcast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // Virtual slots are 4 bytes wide, so slot 34 sits at byte 136. The made-up address 0x5F0000 just
  // has to match the one the fake is registered under.
  st32(kVtable + 4 * 34, 0x5F0000);
  fake(0x5F0000, "slot34").pops(4).returns_st0(0.0);
  EXPECT_EQ(shooter(4, 0x16000023u), 2u);
  ASSERT_EQ(spawn.count(), 1u);
  float y;
  std::memcpy(&y, &record[7], 4);
  // 2.5 is the character's y of 2.0 plus the 0.5 placed in Float_2F0AF0.
  EXPECT_EQ(y, 2.5f);
  EXPECT_EQ(record[10], 0x010000A6u);
  EXPECT_EQ(record[13], 0x0400016Du);
  EXPECT_EQ(record[18], 0x3E20D97Cu);
  EXPECT_EQ(record[19], 0x77u);
  EXPECT_EQ(broadcast.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObject + 1220), 0x4u);
  EXPECT_EQ(ld32(kObject + 588), 0u);
  // Any other parameter runs slot 124 instead.
  st32(kVtable + 4 * 124, 0x5F0010);
  auto& slot124 = fake(0x5F0010, "slot124");
  // This literal is the next float above 1.0, so the test fails if the parameter is compared with
  // any tolerance.
  stf32(kObject + 1212, 1.0000001f);
  EXPECT_EQ(shooter(4, 0x16000023u), 2u);
  EXPECT_EQ(slot124.count(), 1u);
  EXPECT_EQ(spawn.count(), 1u);
}

TEST_F(AreaStepsTest, ShooterChoosesItsNextStateByRating) {
  st32(kVtable + 4 * 34, 0x5F0000);
  auto& slot34 = fake(0x5F0000, "slot34").pops(4).returns_st0(0.0);
  stf32(guest_data::FloatZero, 0.0f);
  region_->returns(0);
  st32(guest_data::ActiveCharacterSceneObject, 0);  // rating 0
  // With this word at 0 the rating leads to state 11 for 15.0; with 2 in it the same state and
  // event lead to state 14.
  st32(kObject + 1220, 0);
  EXPECT_EQ(shooter(3, 0x16000004u), 2u);
  EXPECT_EQ(state11_->call(0).arg_f32(0), 15.0f);
  EXPECT_EQ(slot34.count(), 1u);
  auto& state14 = fake(guest_addr::BehaviourObject_EnterState14, "State14").pops(4);
  st32(kObject + 1220, 2);
  EXPECT_EQ(shooter(3, 0x16000004u), 2u);
  EXPECT_EQ(state14.count(), 1u);
  auto& timed = fake(guest_addr::BehaviourObject_UpdateTimedState, "Timed");
  EXPECT_EQ(shooter(0, 0u), 2u);
  EXPECT_EQ(timed.count(), 1u);
  // The two state 3 steps account for both calls, so the state 0 step added none.
  EXPECT_EQ(slot34.count(), 2u);  // exit B skips slot 34
  auto& spawn = fake(guest_addr::BehaviourObject_SpawnAtPoint, "SpawnAtPoint").pops(4).returns(0xFFFFFFFFu);
  // State 12 maps to the last handler, which passes on the -1 from SpawnAtPoint.
  EXPECT_EQ(shooter(12, 0x16000004u), 0xFFFFFFFFu);
  EXPECT_EQ(spawn.count(), 1u);
}

}  // namespace area_steps_test
