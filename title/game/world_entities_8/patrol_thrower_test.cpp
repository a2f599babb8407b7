/*
 * Checks creation, placement setup, reset, launch, the shared behaviour switch and the guard step
 * of the patrol thrower against simulated guest memory. The fixture writes the constants, case
 * tables and object links that the code reads, then replaces the routines it calls with fakes that
 * push a short text to log_. A behaviour test sets animation, distance and event through state(),
 * makes the call and compares the log, which pins both the routines that ran and their order.
 * Fields are addressed by raw byte offset, so a change of layout has to be repeated here.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_entities_8.h"

namespace patrol_thrower_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kAsset = 0x7B8000;
constexpr uint32_t kCharScene = 0x7B9000;

// The fakes read react_, hit_ and running_ at the time of the call, so a test changes an answer by
// assigning the member and need not register the fake again.
class PatrolThrowerTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 16, kNode);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // The values suit the tests and need not match the names: FloatTen holds 6 here. The distances
    // in the case tables are picked around them, so changing one can move a case into another
    // branch.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F7754, 2.0f);
    stf32(guest_data::FloatTen, 6.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatTenth, 0.5f);
    uint32_t b = guest_addr::PatrolThrowerObject_BehaviourStep;
    // One byte for each id from 0x27 to 0x91, 107 in all, holds a case number that selects a word
    // of the jump table. Filling with 5 first sends ids without an entry of their own, such as
    // 0x50, to the sixth handler.
    guest_fill(guest_data::PatrolThrowerObject_BehaviourStep_CaseIndex, 5, 0x91 - 0x27 + 1);
    st8(guest_data::PatrolThrowerObject_BehaviourStep_CaseIndex + 0, 1);         // 0x27 strike
    st8(guest_data::PatrolThrowerObject_BehaviourStep_CaseIndex + 1, 3);         // 0x28 flinch
    st8(guest_data::PatrolThrowerObject_BehaviourStep_CaseIndex + 2, 0);         // 0x29 wake
    st8(guest_data::PatrolThrowerObject_BehaviourStep_CaseIndex + 0x73 - 0x27, 4);  // last
    st8(guest_data::PatrolThrowerObject_BehaviourStep_CaseIndex + 0x91 - 0x27, 2);  // re-arm-like
    put_words(guest_data::PatrolThrowerObject_BehaviourStep_JumpTable,
              {b + 0x57, b + 0xE5, b + 0x162, b + 0x1A9, b + 0x1FB, b + 0x20D});
    auto note = [this](const std::string& s) { log_.push_back(s); };
    // The log keeps the low 12 bits of the id, so 0x090001D6 reads 1D6. A phase of -1000 in the
    // log is the request for a random phase.
    fake(guest_addr::Object_RequestAnimationWithPhase, "request").pops(12).does([note](GuestContext&, const FakeCall& f) {
      char t[64];
      std::snprintf(t, sizeof t, "request %X %g", f.args[0] & 0xFFF, f.arg_f32(1));
      note(t);
    });
    fake(guest_addr::Object_SetPhase1028, "loop").pops(4).does([note](GuestContext&, const FakeCall&) { note("loop"); });
    fake(guest_addr::WanderingShooter_CheckCharacterFlags, "react").does([note, this](GuestContext& g, const FakeCall&) {
      note("react");
      g.g_eax = react_;
    });
    fake(guest_addr::HitDropObject_UpdateHitAnimation, "hit").does([note, this](GuestContext& g, const FakeCall&) {
      note("hit");
      g.g_eax = hit_;
    });
    fake(guest_addr::PhasedObject_IsCountdownAbove, "running").does([note, this](GuestContext& g, const FakeCall&) {
      note("running");
      g.g_eax = running_;
    });
    // This virtual call answers on the x87 stack, so the fake pushes 0.0 for the caller to pop.
    slot_fake(34, "slot34").pops(4).returns_st0(0.0).does([note](GuestContext&, const FakeCall&) { note("slot34"); });
    fake(guest_addr::Object_SendDirectionToActiveCharacter, "strike").pops(12).does([note](GuestContext&, const FakeCall&) { note("strike"); });
    fake(guest_addr::AnimationKeyedSpawner_SwitchOn, "partOn").pops(4).does([note](GuestContext&, const FakeCall& f) {
      EXPECT_EQ(f.args[0], 0x020000BAu);
      note("partOn");
    });
    fake(guest_addr::AnimationKeyedSpawner_SwitchOff, "partOff").pops(4).does([note](GuestContext&, const FakeCall&) { note("partOff"); });
    fake(guest_addr::PatrolThrowerObject_LaunchAtCharacter, "launch").does([note](GuestContext&, const FakeCall&) { note("launch"); });
    fake(guest_addr::PhasedObject_SetCountdownRandom, "timer").pops(8).does([note](GuestContext&, const FakeCall& f) {
      char t[64];
      std::snprintf(t, sizeof t, "timer %g %g", f.arg_f32(0), f.arg_f32(1));
      note(t);
    });
    // The angle comes back unchanged, so expected yaws can be worked out by plain arithmetic as
    // long as the inputs stay small.
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& f) { g.fpush(f.arg_f32(0)); });
  }
  // Clears the log as well, so each case compares only its own calls. It must come before the
  // step, and anything it does not write, such as the signal word at 1208, carries over from the
  // case before.
  void state(uint32_t id, bool ended, float d, float phase = 0.0f, uint32_t event = 0) {
    log_.clear();
    st32(kObject + 1024, id);
    st8(kObject + 1032, ended ? 1 : 0);
    stf32(kObject + 1204, d);
    stf32(kObject + 1028, phase);
    st32(kObject + 588, event);
  }
  std::vector<std::string> log_;
  uint32_t react_ = 0, hit_ = 0, running_ = 0;
};

TEST_F(PatrolThrowerTest, CreatorAndConstructor) {
  // Both entry points have to give the same object, so they run through the same checks.
  for (GuestFn fn : {PatrolThrowerObject_Create, PatrolThrowerObject_CreateEntry}) {
    // A non-zero fill tells fields the constructor clears from fields it leaves alone; on zeroed
    // memory the checks for 0 below would pass without any write.
    guest_fill(kBlock, 0x5A, 1300);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
    call_std(fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1268u);
    EXPECT_EQ(block.call(0).ecx, kBlock + 1036);
    EXPECT_EQ(ld32(kBlock), guest_data::PatrolThrowerObject_vtable);
    for (uint32_t at : {1180u, 1184u, 1188u, 1216u, 1220u, 1240u, 1244u, 1264u}) EXPECT_EQ(ld32(kBlock + at), 0u) << at;
    // The mode word keeps the fill pattern: construction does not choose a mode, Setup does that
    // from the placement.
    EXPECT_EQ(ld32(kBlock + 1224), 0x5A5A5A5Au);
    // With a failed allocation the creator has to answer 0 instead of constructing at address 0.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  call_this(PatrolThrowerObject_GetTypeDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::PatrolThrowerObject_TypeDescriptor);
}

TEST_F(PatrolThrowerTest, SetupReadsThePlacementAndClampsTheInnerRadius) {
  // The outer radius is 8, so 4 is half of it. An inner radius of 3 is kept, while 0.25 and 9 both
  // come out as 4: too small and too large end at the same value.
  struct Case {
    float inner, out;
  } cases[] = {{0.25f, 4.0f}, {3.0f, 3.0f}, {9.0f, 4.0f}};
  for (const auto& k : cases) {
    stf32(kScene + 220, 0.75f);
    // The words from +60 on are the mode, the outer radius as float bits (0x41000000 is 8.0), a
    // signed integer that is stored as the float -3, and the path id. The first and last words
    // have nothing below their top byte and are expected to be stored as 0.
    put_words(kNode + 56, {0x50000000, 2, 0x41000000, 0xFFFFFFFDu, 0x0B000000});
    stf32(kNode + 76, k.inner);
    fake(guest_addr::HitDropObject_ReadRecordFields, "ids");
    call_this(PatrolThrowerObject_Setup, kObject);
    EXPECT_EQ(ld32(kObject + 1184), 0u);
    EXPECT_EQ(ld32(kObject + 1224), 2u);
    EXPECT_EQ(ldf32(kObject + 1228), 8.0f);
    EXPECT_EQ(ldf32(kObject + 1236), -3.0f);
    EXPECT_EQ(ld32(kObject + 1220), 0u);
    EXPECT_EQ(ldf32(kObject + 1232), k.out) << k.inner;
    // The scene's yaw at setup is remembered as the home heading, which the guard step later turns
    // back to.
    EXPECT_EQ(ldf32(kObject + 1264), 0.75f);
  }
}

TEST_F(PatrolThrowerTest, ResetBindsThePathOrStartsTheGuard) {
  // Mode 0 is the patrol: a path that is found sets bit 0 of the signals and copies the asset's
  // point count, here 6.
  st32(kObject + 1224, 0);
  st32(kObject + 1220, 0x0B000005);
  st32(kAsset + 72, 6);
  fake(guest_addr::Object_RecreateModelAndReset, "Recreate").returns(2);
  auto& find = fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kAsset);
  EXPECT_EQ(call_this(PatrolThrowerObject_Reset, kObject), 0);
  // The result of recreating the model is passed through as the reset's own answer.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.call(0).args[0], 0x0B000005u);
  EXPECT_EQ(ld32(kObject + 1208), 1u);
  EXPECT_EQ(ld32(kObject + 1244), 6u);
  // When the asset is missing the path id is dropped and the bound bit stays clear, so later steps
  // see an object without a path.
  fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(0);
  st32(kObject + 1208, 0);
  call_this(PatrolThrowerObject_Reset, kObject);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  EXPECT_EQ(ld32(kObject + 1208), 0u);
  st32(kObject + 1224, 2);
  call_this(PatrolThrowerObject_Reset, kObject);
  // The log covers all three resets, so this also shows that the two patrol resets requested no
  // animation.
  EXPECT_EQ(log_, (std::vector<std::string>{"request 1D6 0"}));
}

TEST_F(PatrolThrowerTest, LaunchAimsAtTheCharacter) {
  put_floats(kCharScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  // Stands in for the attachment lookup: it writes only the x of the point it was asked for and
  // reports one hit.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& f) {
    EXPECT_EQ(f.args[0], 0x1000000Eu);
    EXPECT_EQ(f.args[2], 16u);
    stf32(f.args[1], 1.0f);
    g.g_eax = 1;
  });
  std::vector<uint32_t> block;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& f) {
    // The words are copied while the call is still running, because the block belongs to the
    // caller and need not outlive it.
    for (uint32_t i = 0; i < 14; ++i) block.push_back(ld32(f.args[0] + 4 * i));
    EXPECT_EQ(f.args[1], 0x68u);
  });
  call_this(PatrolThrowerObject_LaunchAtCharacter, kObject);
  ASSERT_EQ(spawn.count(), 1u);
  EXPECT_EQ(block[0], kScene);
  EXPECT_EQ(block[1], 0x3F800000u);
  EXPECT_EQ(block[5], 0x43480000u);
  // 0x40E00000 is 7.0, the x of the character's position, while word 1 holds the 1.0 written by
  // the attachment lookup: one is the aim, the other the start.
  EXPECT_EQ(block[6], 0x40E00000u);
  EXPECT_EQ(block[10], 0x010000C0u);
  EXPECT_EQ(block[11], 0x020000D8u);
  EXPECT_EQ(block[12], 0x010000C0u);
  EXPECT_EQ(block[13], 0x04000272u);
  // Without a scene object nothing is spawned, so the count stays at 1.
  st32(kObject + 4, 0);
  call_this(PatrolThrowerObject_LaunchAtCharacter, kObject);
  EXPECT_EQ(spawn.count(), 1u);
}

TEST_F(PatrolThrowerTest, BehaviourStepRunsTheModeStepThenTheSharedSwitch) {
  auto& patrol = fake(guest_addr::PatrolThrowerObject_PatrolStep, "patrol").pops(4).returns(1);
  auto& guard = fake(guest_addr::PatrolThrowerObject_GuardStep, "guard").pops(4).returns(0);
  st32(kObject + 1224, 0);
  // This is the last animation, which would give -1 if the mode step had not answered that it
  // handled the state.
  state(0x09000073, true, 1.0f);
  EXPECT_EQ(call_this(PatrolThrowerObject_BehaviourStep, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);  // handled by the mode step, even in the last animation
  EXPECT_EQ(patrol.count(), 1u);
  EXPECT_NE(patrol.call(0).args[0], 0u);
  st32(kObject + 1224, 2);
  call_this(PatrolThrowerObject_BehaviourStep, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(guard.count(), 1u);
  // Mode 1 has neither a patrol nor a guard step, so the shared switch alone decides and both
  // counts stay as they were.
  st32(kObject + 1224, 1);
  call_this(PatrolThrowerObject_BehaviourStep, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(patrol.count() + guard.count(), 2u);
}

TEST_F(PatrolThrowerTest, SharedSwitchHandlers) {
  // Mode 5 runs no mode step, so the log holds only what the shared switch does.
  st32(kObject + 1224, 5);
  struct Case {
    uint32_t id;
    bool ended;
    float d, phase;
    uint32_t event, signals;
    std::vector<std::string> log;
  } cases[] = {
      {0x09000029, true, 9.0f, 0.25f, 0, 0, {"react", "hit", "slot34", "request 2A 0"}},
      {0x09000029, true, 9.0f, 0.75f, 0, 0, {"react", "hit", "request 2 0"}},
      {0x09000027, true, 1.0f, 0.0f, 0x1600001A, 0, {"hit", "slot34", "strike", "request 2A -1000"}},
      {0x09000027, false, 2.0f, 0.0f, 0x1600001A, 0, {"hit", "slot34"}},
      {0x09000091, true, 9.0f, 0.0f, 0, 0, {"react", "hit", "request 125 -1000"}},
      {0x09000028, true, 9.0f, 0.0f, 0, 0, {"react", "request 2A -1000"}},
      {0x09000028, true, 9.0f, 0.0f, 0, 0x40000000, {"react", "request 125 -1000"}},
      {0x09000028, false, 9.0f, 0.0f, 0, 0, {}},
      {0x09000050, true, 9.0f, 0.0f, 0, 0, {"loop"}},
      {0x09000300, true, 9.0f, 0.0f, 0, 0, {"loop"}},
  };
  // The cases sit on the boundaries: phase 0.25 against 0.75 around one half, and distance 2.0
  // exactly, which is no longer near enough to strike. For 0x28, bit 30 of the signals changes the
  // next animation from 2A to 125. Id 0x300 lies above the table and takes the default.
  for (const auto& k : cases) {
    state(k.id, k.ended, k.d, k.phase, k.event);
    st32(kObject + 1208, k.signals);
    call_this(PatrolThrowerObject_BehaviourStep, kObject);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(log_, k.log) << std::hex << k.id;
  }
}

TEST_F(PatrolThrowerTest, GuardStates) {
  // Outer radius 10, inner radius 4, and 3 as the countdown value, which shows up again as "timer
  // 3 -1".
  stf32(kObject + 1228, 10.0f);
  stf32(kObject + 1232, 4.0f);
  stf32(kObject + 1236, 3.0f);
  struct Case {
    uint32_t id;
    bool ended;
    float d, phase;
    uint32_t event, running;
    std::vector<std::string> log;
    uint8_t al;
  } cases[] = {
      {0x090001D6, true, 5.0f, 1.0f, 0, 0, {"hit", "partOn", "request 1D7 -1000"}, 1},
      {0x090001D6, true, 5.0f, 2.0f, 0, 0, {"hit", "slot34", "request 2A -1000"}, 1},
      {0x090001D7, false, 5.0f, 0.0f, 0, 0, {"hit", "running", "request 1D6 2"}, 1},
      {0x090001D7, true, 5.0f, 0.0f, 0, 1, {"hit", "running", "loop"}, 1},
      {0x090001D7, true, 10.0f, 0.0f, 0, 0, {"hit", "loop"}, 1},
      {0x09000125, true, 5.0f, 0.0f, 0x1600002F, 0, {"react", "hit", "partOn", "request 29 0"}, 1},
      {0x0900002A, false, 1.0f, 0.0f, 0, 0, {"react", "hit", "slot34", "request 27 -1000"}, 1},
      {0x0900002A, false, 7.0f, 0.0f, 0, 0, {"react", "hit", "slot34", "request D3 -1000"}, 1},
      {0x0900002A, false, 11.0f, 0.0f, 0, 0, {"react", "hit", "slot34", "request 1D6 0"}, 1},
      {0x0900002A, true, 10.0f, 0.0f, 0, 0, {"react", "hit", "slot34", "loop"}, 1},
      {0x090000D3, true, 3.0f, 0.0f, 0x1600002E, 0, {"react", "hit", "slot34", "partOff", "launch", "request 125 -1000"}, 1},
      {0x090000D3, true, 4.0f, 0.0f, 0, 0, {"react", "hit", "slot34", "request 1D6 1", "timer 3 -1"}, 1},
      {0x09000027, true, 4.0f, 0.0f, 0, 0, {}, 0},
  };
  // Distances equal to a radius show which comparisons are strict: at 10.0 state 1D7 loops without
  // asking the countdown and 2A does not leave, and at 4.0 state D3 goes back to 1D6 rather than
  // on to 125. Id 0x27 is left to the shared switch, hence al 0 and an empty log.
  for (const auto& k : cases) {
    state(k.id, k.ended, k.d, k.phase, k.event);
    running_ = k.running;
    // The returned 4 is the number of argument bytes the step removes from the stack.
    EXPECT_EQ(call_this(PatrolThrowerObject_GuardStep, kObject, 0x1234u), 4);
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(log_, k.log) << std::hex << k.id << " " << k.d;
  }
}

TEST_F(PatrolThrowerTest, GuardTurnsHomeOnlyWhenTheCharacterIsOutOfReach) {
  stf32(kObject + 1228, 10.0f);
  stf32(kObject + 1264, 2.0f);
  // Home is 2.0 and the yaw 1.0, so one step covers half of the gap and gives 1.5. At exactly 10.0
  // the character still counts as in reach and the yaw stays.
  for (float d : {11.0f, 10.0f}) {
    stf32(kScene + 220, 1.0f);
    state(0x09000400, false, d);
    call_this(PatrolThrowerObject_GuardStep, kObject, 0u);
    EXPECT_EQ(ldf32(kScene + 220), d > 10.0f ? 1.5f : 1.0f);
  }
}

}  // namespace patrol_thrower_test
