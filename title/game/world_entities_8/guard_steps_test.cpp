/*
 * Runs the behaviour steps of the area guard and the sight guard one call at a time against faked
 * callees, and checks the calls made, their order and the returned EAX. A case puts the animation
 * id, phase, distance, event and end flag in guest memory, while the yes/no answers and the random
 * draw stay in w_, which the fakes read at the moment they are called. SetUp has to fill the float
 * constants and the jump tables before a step runs; then place() loads a case, run() makes the
 * call and log_ holds what happened. Two further tests look at fields the steps write instead of
 * at calls.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/game_world_entities_3.h"

namespace guard_steps_test {

using namespace entity8_support;
constexpr uint32_t kCharacter = 0x7D0000;
constexpr uint32_t kCharScene = 0x7D1000;
constexpr uint32_t kCharVtable = 0x7D2000;
constexpr uint32_t kCharCode = 0x3F7000;

// kWake falls between the area guard's two table ranges (02 to 28 and 2A to 113), and kAlert
// between the sight guard's (02 to 29 and 73 to 113). SetUp therefore gives them no table entry
// there, although both have cases below.
constexpr uint32_t kIdle = 0x09000002, kTrack = 0x09000011, kStrike = 0x09000027, kHit = 0x09000028,
                   kWake = 0x09000029, kAlert = 0x0900002A, kDefeat = 0x09000073, kInterlude = 0x09000091,
                   kLaunch = 0x090000D3, kLeadIn = 0x090000E0, kReaction = 0x09000113;

// What the fakes answer in one case.
struct World {
  // Has no default, so a World must be given its id before place() stores it; the W lambdas below
  // do that.
  uint32_t id;
  bool ended = false;
  // 100 is beyond every distance constant set in SetUp, the largest being 25, so a case that
  // leaves it alone stands for a far character.
  float distance = 100.0f;
  float phase = 0.0f;
  uint32_t event = 0;
  bool react = false;
  bool hit = false;
  bool area = false;
  uint32_t flags = 0;
  // High on purpose: the sight guard's alert cases request animation 91 at a draw of 0.5 but not
  // at 0.7, so a case has to lower this value to get that request.
  double draw = 0.9;
  bool running = false;
  bool sees = false;
  bool flags3 = false;
};

// Holds the guest memory, the fakes and the log for both steps. The fakes capture this and
// pointers into w_, so they are installed once and still answer for whichever case place() loaded
// last.
class GuardStepsTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    put_object(kCharacter, kCharVtable);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // The character's position. Its x of 1 and z of 3 are what the area fake expects as arguments,
    // which proves that the step hands over the character's point and not its own.
    put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // The cases sit on or beside these values: 20 and 21 around 20.0, or phases 0.2 and 0.3 around
    // 0.25. Changing a number here moves the expected logs with it.
    stf32(guest_data::Float_2FD964, 8.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F1A40, 3.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_2F7758, 0.75f);
    stf32(guest_data::Float_2F1A44, 2.0f);
    stf32(guest_data::Float_328888, 20.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_30EAAC, 2.5f);
    stf32(guest_data::Float_2F1A28, 9.0f);
    stf32(guest_data::FloatSixTenths, 0.6f);
    stf32(guest_data::Float_307ECC, 4.0f);
    stf32(guest_data::Float_334CB8, 25.0f);
    stf32(guest_data::FloatTen, 10.0f);
    // The numbers paired with the ids, and the last argument, are byte offsets from the step's
    // entry; the last one is the body for ids in the range that have no entry of their own.
    tables(guest_addr::AreaGuardObject_BehaviourStep, guest_data::AreaGuardObject_BehaviourStep_CaseIndexLow,
           guest_data::AreaGuardObject_BehaviourStep_JumpTableLow, 0x09000002, 0x09000028,
           {{kIdle, 0x67}, {kTrack, 0xE2}, {kStrike, 0x1BD}, {kHit, 0x260}}, 0x560);
    tables(guest_addr::AreaGuardObject_BehaviourStep, guest_data::AreaGuardObject_BehaviourStep_CaseIndexHigh,
           guest_data::AreaGuardObject_BehaviourStep_JumpTableHigh, 0x0900002A, 0x09000113,
           {{kAlert, 0x338}, {kLeadIn, 0x439}, {kReaction, 0x530}, {kDefeat, 0x551}}, 0x560);
    tables(guest_addr::SightGuardObject_BehaviourStep, guest_data::SightGuardObject_BehaviourStep_CaseIndexLow,
           guest_data::SightGuardObject_BehaviourStep_JumpTableLow, 0x09000002, 0x09000029,
           {{kIdle, 0x48}, {kWake, 0x95}, {kStrike, 0x123}, {kHit, 0x178}}, 0x411);
    tables(guest_addr::SightGuardObject_BehaviourStep, guest_data::SightGuardObject_BehaviourStep_CaseIndexHigh,
           guest_data::SightGuardObject_BehaviourStep_JumpTableHigh, 0x09000073, 0x09000113,
           {{kLaunch, 0x367}, {kInterlude, 0x3B8}, {kReaction, 0x3DD}, {kDefeat, 0x3FF}}, 0x411);
    install_fakes();
  }
  // Builds a two-level switch table: a byte per id selects a slot, and the slot holds the address
  // of a body. For the area guard's low table, kTrack is 0x09000011 - 0x09000002 = 15, so byte 15
  // becomes 1 and slot 1 holds base + 0xE2.
  void tables(uint32_t base, uint32_t index, uint32_t table, uint32_t first, uint32_t last,
              std::vector<std::pair<uint32_t, uint32_t>> bodies, uint32_t fallback) {
    // Every id in the range, both ends included, starts at slot 4, the fallback; the loop then
    // overrides the ids that have a body.
    guest_fill(index, 4, last - first + 1);
    for (uint32_t i = 0; i < bodies.size(); ++i) {
      st8(index + (bodies[i].first - first), static_cast<uint8_t>(i));
      st32(table + 4 * i, base + bodies[i].second);
    }
    // Byte 16 is slot 4, right after the four bodies each caller passes. A fifth body would have
    // its slot overwritten here, so the fill value and this offset must change together with the
    // number of bodies.
    st32(table + 16, base + fallback);
  }
  // Puts the world in place and fakes every callee; the log records each call with its values.
  void place(const World& w) {
    log_.clear();
    // Copied into the member because the fakes keep pointers to w_.react and its neighbours; the
    // case itself could not be seen by them.
    w_ = w;
    st32(kObject + 1024, w.id);
    st8(kObject + 1032, w.ended ? 1 : 0);
    stf32(kObject + 1204, w.distance);
    stf32(kObject + 1028, w.phase);
    // The same for each case, as it only has to come back as the third argument of strikeA.
    stf32(kObject + 1200, 0.375f);
    st32(kObject + 588, w.event);
    st32(kObject + 1208, w.flags);
  }
  // Each fake adds its name to log_, with the arguments that matter, so one string list checks
  // both the choice of calls and their order. The pops() values are the argument bytes the callee
  // removes, which keeps the guest stack level across a step.
  void install_fakes() {
    auto note = [this](const std::string& s) { log_.push_back(s); };
    fake(guest_addr::Object_RequestAnimationWithPhase, "request").pops(12).does([note](GuestContext&, const FakeCall& f) {
      char b[64];
      // Only the low 12 bits of the id are printed, so 0x09000029 shows as "29" and 0x09000113
      // would show as "113". The phase follows, then the third argument.
      std::snprintf(b, sizeof b, "request %X %g %u", f.args[0] & 0xFFF, f.arg_f32(1), f.args[2]);
      note(b);
    });
    fake(guest_addr::Object_SetPhase1028, "loop").pops(4).does([note](GuestContext&, const FakeCall& f) {
      // The value is checked here and not logged, so "loop" in an expected list also means that
      // -1000 was passed.
      EXPECT_EQ(f.arg_f32(0), -1000.0f);
      note("loop");
    });
    // Leaves a float result on the FPU stack. The step has to take it off again, or the comparison
    // of g_fpu_top in run() fails.
    slot_fake(34, "slot34").pops(4).returns_st0(7.0).does([note](GuestContext&, const FakeCall& f) {
      char b[32];
      std::snprintf(b, sizeof b, "slot34 %g", f.arg_f32(0));
      note(b);
    });
    // The result 0x5A is a marker: strikeB must receive it as its fifth argument, which ties the
    // two calls together.
    slot_fake(32, "slot32").returns(0x5A).does([note](GuestContext&, const FakeCall&) { note("slot32"); });
    // Takes a pointer instead of a value so that the answer is looked up at call time; a copied
    // bool would freeze the state of w_ as it was during SetUp.
    auto answer = [note](const char* name, const bool* v) {
      return [note, name, v](GuestContext& g, const FakeCall&) {
        note(name);
        g.g_eax = *v ? 1u : 0u;
      };
    };
    fake(guest_addr::WanderingShooter_CheckCharacterFlags, "react").does(answer("react", &w_.react));
    fake(guest_addr::HitDropObject_UpdateHitAnimation, "hit").does(answer("hit", &w_.hit));
    fake(guest_addr::PhasedObject_IsCountdownAbove, "running").does(answer("running", &w_.running));
    fake(guest_addr::SightGuardObject_CanSeeCharacter, "sees").does(answer("sees", &w_.sees));
    fake(guest_addr::ActiveCharacter_TestFlags3, "flags3").does(answer("flags3", &w_.flags3));
    // Pops 16 bytes because the point is passed by value as four floats, just as
    // AreaGuardObject_IsPointInArea returns.
    fake(guest_addr::AreaGuardObject_IsPointInArea, "area").pops(16).does([note, this](GuestContext& g, const FakeCall& f) {
      EXPECT_EQ(f.arg_f32(0), 1.0f);
      EXPECT_EQ(f.arg_f32(2), 3.0f);
      note("area");
      g.g_eax = w_.area ? 1u : 0u;
    });
    fake(guest_addr::PhasedObject_RandomizeCountdown130, "restart").does([note](GuestContext&, const FakeCall&) { note("restart"); });
    fake(guest_addr::Object_SendDirectionToActiveCharacter, "strikeA").pops(12).does([note](GuestContext&, const FakeCall& f) {
      EXPECT_EQ(f.args[0], 32u);
      EXPECT_EQ(f.arg_f32(1), 10.0f);
      // 0.375 is the value place() writes at offset 1200 of the guard.
      EXPECT_EQ(f.arg_f32(2), 0.375f);
      note("strikeA");
    });
    // Installed on the character's vtable, unlike slots 32 and 34, which use the guard's; ECX must
    // therefore be the character.
    slot_fake(121, "strikeB", kCharVtable, kCharCode).pops(24).does([note](GuestContext&, const FakeCall& f) {
      EXPECT_EQ(f.ecx, kCharacter);
      EXPECT_EQ(f.args[0], 32u);
      EXPECT_EQ(f.args[1], 1u);
      EXPECT_EQ(f.args[2], 1u);
      // The fourth argument is the address of a record, so its fields are read through guest
      // memory while the call is still running.
      EXPECT_EQ(ld32(f.args[3] + 56), 0xFFFFFFFFu);
      EXPECT_EQ(ldf32(f.args[3] + 68), 0.0f);
      EXPECT_EQ(f.args[4], 0x5Au);
      EXPECT_EQ(f.args[5], 0u);
      note("strikeB");
    });
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "delta").pops(4).does([note](GuestContext&, const FakeCall& f) {
      note("delta " + std::to_string(f.args[0]));
    });
    // Answers 0.125, a number not used as a phase elsewhere here, so that the test of the tracking
    // state can recognise it at offset 1028.
    fake(guest_addr::Object_RelativeHeadingToPoint, "heading").pops(16).returns_st0(0.125).does(
        [note](GuestContext&, const FakeCall&) { note("heading"); });
    fake(guest_addr::Random_Float, "draw").does([note, this](GuestContext& g, const FakeCall& f) {
      EXPECT_EQ(f.ecx, guest_data::GameRandomSeed);
      note("draw");
      // Pushed by hand rather than with returns_st0, because the value changes from case to case.
      g.fpush(w_.draw);
    });
    fake(guest_addr::SightGuardObject_SpawnAtModelPoint, "spawn").does([note](GuestContext&, const FakeCall&) { note("spawn"); });
  }
  // Makes one step call and hands back EAX. The step takes no stack arguments, so call_this must
  // report 0 bytes popped, and the FPU stack must end at the depth where it began.
  uint32_t run(GuestFn step) {
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(step, kObject), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }
  std::vector<std::string> log_;
  World w_;
};

struct StepCase {
  World w;
  std::vector<std::string> log;
  // The usual result of a step; of the cases below, only the defeat state at the end of its
  // animation expects 0xFFFFFFFF instead.
  uint32_t eax = 2;
};

// Covers each state of the area guard, with most branches seen from both sides. A positive "react"
// or "hit" ends the step at once, so the log stops at that name. The hit state asks nothing until
// its animation has ended, and the lead-in state never asks "react", even when w.react is set.
TEST_F(GuardStepsTest, AreaGuardStates) {
  auto W = [](uint32_t id) { World w; w.id = id; return w; };
  // The alert and tracking states request the lead-in E0 with phase 0, 1 or 2, and the lead-in
  // cases use the same three phases: 0 goes on to 11 when the animation ends, while 1 and 2 go
  // back to 2A.
  std::vector<StepCase> cases;
  { World w = W(kIdle); w.distance = 7.0f; cases.push_back({w, {"react", "hit", "request 29 0 0"}}); }
  { World w = W(kIdle); w.area = true; cases.push_back({w, {"react", "hit", "area", "request 29 0 0"}}); }
  { World w = W(kIdle); w.ended = true; cases.push_back({w, {"react", "hit", "area", "loop"}}); }
  { World w = W(kIdle); w.react = true; w.ended = true; cases.push_back({w, {"react"}}); }
  { World w = W(kIdle); w.hit = true; cases.push_back({w, {"react", "hit"}}); }
  { World w = W(kWake); w.phase = 0.25f; w.ended = true; cases.push_back({w, {"react", "hit", "slot34 0.1", "request 2A 0 0"}}); }
  { World w = W(kWake); w.phase = 1.0f; w.ended = true; cases.push_back({w, {"react", "hit", "request 2 0 0"}}); }
  { World w = W(kWake); w.phase = 1.0f; cases.push_back({w, {"react", "hit"}}); }
  { World w = W(kHit); w.ended = true; cases.push_back({w, {"react", "request 2A -1000 0"}}); }
  { World w = W(kHit); w.ended = true; w.react = true; cases.push_back({w, {"react"}}); }
  { World w = W(kHit); cases.push_back({w, {}}); }
  { World w = W(kAlert); w.distance = 1.0f; cases.push_back({w, {"react", "hit", "slot34 0.1", "request 27 -1000 0", "restart"}}); }
  { World w = W(kAlert); w.area = true; cases.push_back({w, {"react", "hit", "slot34 0.1", "area", "request E0 0 0"}}); }
  { World w = W(kAlert); w.ended = true; w.distance = 21.0f; cases.push_back({w, {"react", "hit", "slot34 0.1", "area", "request 29 1 0"}}); }
  { World w = W(kAlert); w.ended = true; w.distance = 20.0f; cases.push_back({w, {"react", "hit", "slot34 0.1", "area", "loop"}}); }
  { World w = W(kTrack); w.distance = 2.0f; cases.push_back({w, {"react", "hit", "delta 4", "heading", "delta 1", "request E0 2 0"}}); }
  { World w = W(kTrack); cases.push_back({w, {"react", "hit", "delta 4", "heading", "delta 1", "area", "request E0 1 0"}}); }
  { World w = W(kTrack); w.area = true; cases.push_back({w, {"react", "hit", "delta 4", "heading", "delta 1", "area"}}); }
  { World w = W(kLeadIn); w.phase = 0.0f; w.ended = true; cases.push_back({w, {"hit", "delta 4", "slot34 0.1", "request 11 1 0"}}); }
  { World w = W(kLeadIn); w.phase = 2.0f; w.event = 0x1600001A; w.distance = 2.0f; w.ended = true;
    // Phase 2 is the striking form of the lead-in: event 1600001A at distance 2.0 calls slot 32,
    // then the character's slot 121. The slot 34 argument is 0.05 here, not the 0.1 of phase 0.
    cases.push_back({w, {"hit", "delta 4", "slot34 0.05", "slot32", "strikeB", "request 2A 0 0"}}); }
  { World w = W(kLeadIn); w.phase = 2.0f; w.event = 0x1600001A; w.distance = 2.5f;
    // The same event at 2.5 does not strike, and since the animation has not ended there is no
    // request either.
    cases.push_back({w, {"hit", "delta 4", "slot34 0.05"}}); }
  { World w = W(kLeadIn); w.phase = 1.0f; w.event = 0x1600001A; w.distance = 1.0f; w.ended = true;
    // Phase 1 neither strikes nor calls slot 34, even with the event present and the character at
    // 1.0.
    cases.push_back({w, {"hit", "delta 4", "request 2A 0 0"}}); }
  { World w = W(kLeadIn); w.react = true; cases.push_back({w, {"hit", "delta 4", "slot34 0.1"}}); }
  { World w = W(kStrike); w.event = 0x1600001A; w.phase = 0.2f; w.distance = 1.0f;
    // Event 1600001A goes with the lower limit of 0.25: phase 0.2 strikes, and 0.3 in the next
    // case does not.
    cases.push_back({w, {"react", "hit", "slot34 0.1", "strikeA"}}); }
  { World w = W(kStrike); w.event = 0x1600001A; w.phase = 0.3f; w.distance = 1.0f;
    // Only the phase differs from the case above, so a missing strike can come from nothing else.
    cases.push_back({w, {"react", "hit", "slot34 0.1"}}); }
  { World w = W(kStrike); w.event = 0x1600001B; w.phase = 0.8f; w.distance = 1.0f; w.ended = true;
    // Event 1600001B needs a high phase instead, 0.8 against the limit of 0.75. Strike and end of
    // animation fall in the same step, and the strike must come first.
    cases.push_back({w, {"react", "hit", "slot34 0.1", "strikeA", "request 2A -1000 0"}}); }
  { World w = W(kStrike); w.event = 0x1600001B; w.phase = 0.8f; w.distance = 2.0f;
    // At exactly 2.0 the strike is withheld, although the tracking state already treats 2.0 as
    // near enough to request the lead-in.
    cases.push_back({w, {"react", "hit", "slot34 0.1"}}); }
  { World w = W(kReaction); w.ended = true; w.react = true; cases.push_back({w, {"loop"}}); }
  { World w = W(kDefeat); cases.push_back({w, {}, 2}); }
  { World w = W(kDefeat); w.ended = true; cases.push_back({w, {}, 0xFFFFFFFFu}); }
  { World w = W(0x09000050); w.ended = true; cases.push_back({w, {}}); }   // in range, default body
  { World w = W(0x09000200); w.ended = true; cases.push_back({w, {}}); }   // outside both ranges
  for (const auto& k : cases) {
    // Reloads the guard's fields and clears the log for each case, since all of them share one
    // guest object.
    place(k.w);
    EXPECT_EQ(run(AreaGuardObject_BehaviourStep), k.eax) << std::hex << k.w.id;
    EXPECT_EQ(log_, k.log) << std::hex << k.w.id << " " << k.w.phase << " " << k.w.distance;
  }
}

// The state log shows only that the heading was asked for; this checks where the answer goes. The
// area answer is true so that the step stays in the tracking state.
TEST_F(GuardStepsTest, AreaGuardTrackWritesTheHeadingAsPhase) {
  World w;
  w.id = kTrack;
  w.area = true;
  place(w);
  run(AreaGuardObject_BehaviourStep);
  EXPECT_EQ(ldf32(kObject + 1028), 0.125f);
}

// Covers the sight guard's states. In the idle state "hit" is asked and "react" is not, and the
// strike state asks neither. Ids without a body of their own loop when the animation has ended,
// whereas the area guard does nothing for them.
TEST_F(GuardStepsTest, SightGuardStates) {
  auto W = [](uint32_t id) { World w; w.id = id; return w; };
  // In the alert state bits 28 and 29 of the flags come first, then distance. Draws of 0.4 and 0.5
  // at distance 3 give the strike phases 0 and 1. At distance 10 a running countdown suppresses
  // the sight test, and a failed sight test still restarts the countdown.
  std::vector<StepCase> cases;
  { World w = W(kIdle); w.distance = 8.0f; cases.push_back({w, {"hit", "flags3", "request 29 0 0"}}); }
  { World w = W(kIdle); w.distance = 8.0f; w.flags3 = true; w.ended = true; cases.push_back({w, {"hit", "flags3", "loop"}}); }
  { World w = W(kIdle); w.ended = true; cases.push_back({w, {"hit", "loop"}}); }
  { World w = W(kIdle); w.react = true; cases.push_back({w, {"hit"}}); }
  { World w = W(kWake); w.phase = 0.0f; cases.push_back({w, {"react", "hit", "slot34 0.1"}}); }
  { World w = W(kAlert); w.flags = 1u << 29; w.draw = 0.5; cases.push_back({w, {"react", "hit", "slot34 0.1", "draw", "request 91 0 0"}}); }
  { World w = W(kAlert); w.flags = 3u << 28; w.draw = 0.7; cases.push_back({w, {"react", "hit", "slot34 0.1", "draw"}}); }
  { World w = W(kAlert); w.flags = 1u << 28; w.draw = 0.5; cases.push_back({w, {"react", "hit", "slot34 0.1", "draw", "request 91 1 0"}}); }
  { World w = W(kAlert); w.distance = 3.0f; w.draw = 0.4; cases.push_back({w, {"react", "hit", "slot34 0.1", "running", "draw", "request 27 0 0", "restart"}}); }
  { World w = W(kAlert); w.distance = 3.0f; w.draw = 0.5; cases.push_back({w, {"react", "hit", "slot34 0.1", "running", "draw", "request 27 1 0", "restart"}}); }
  { World w = W(kAlert); w.distance = 10.0f; w.sees = true; cases.push_back({w, {"react", "hit", "slot34 0.1", "running", "sees", "request D3 -1000 0", "restart"}}); }
  { World w = W(kAlert); w.distance = 10.0f; cases.push_back({w, {"react", "hit", "slot34 0.1", "running", "sees", "restart"}}); }
  { World w = W(kAlert); w.distance = 10.0f; w.running = true; w.ended = true; cases.push_back({w, {"react", "hit", "slot34 0.1", "running", "loop"}}); }
  { World w = W(kAlert); w.distance = 30.0f; cases.push_back({w, {"react", "hit", "slot34 0.1", "request 29 1 0"}}); }
  { World w = W(kAlert); w.distance = 22.0f; cases.push_back({w, {"react", "hit", "slot34 0.1"}}); }
  { World w = W(kStrike); w.event = 0x1600001A; w.distance = 9.0f; w.ended = true; w.react = true;
    // Strikes at 9.0 but not at 10.0 in the next case, a longer reach than the area guard's. No
    // "react" appears although w.react is set.
    cases.push_back({w, {"slot34 0.1", "strikeA", "request 2A -1000 0"}}); }
  { World w = W(kStrike); w.event = 0x1600001A; w.distance = 10.0f; cases.push_back({w, {"slot34 0.1"}}); }
  { World w = W(kHit); w.ended = true; cases.push_back({w, {"react", "request 2A -1000 0"}}); }
  { World w = W(kLaunch); w.event = 0x1600002E; w.ended = true; cases.push_back({w, {"react", "hit", "slot34 0.1", "spawn", "request 2A -1000 0"}}); }
  { World w = W(kLaunch); w.hit = true; cases.push_back({w, {"react", "hit"}}); }
  { World w = W(kInterlude); w.ended = true; cases.push_back({w, {"react", "hit", "request 2A -1000 0"}}); }
  { World w = W(kInterlude); cases.push_back({w, {"react", "hit"}}); }
  { World w = W(kReaction); w.ended = true; cases.push_back({w, {"request 2 0 0"}}); }
  { World w = W(kDefeat); w.ended = true; cases.push_back({w, {}, 0xFFFFFFFFu}); }
  { World w = W(0x09000050); w.ended = true; cases.push_back({w, {"loop"}}); }
  { World w = W(0x09000300); w.ended = true; cases.push_back({w, {"loop"}}); }
  { World w = W(0x09000300); cases.push_back({w, {}}); }
  for (const auto& k : cases) {
    place(k.w);
    EXPECT_EQ(run(SightGuardObject_BehaviourStep), k.eax) << std::hex << k.w.id;
    EXPECT_EQ(log_, k.log) << std::hex << k.w.id << " " << k.w.distance << " " << k.w.flags;
  }
}

// Repeated steps on one object, without place() in between, so that what one step writes is what
// the next one reads.
TEST_F(GuardStepsTest, SightGuardClearsTheInterludeBitsAndCountsDown) {
  World w;
  w.id = kAlert;
  // Bits 28 and 29 are both set, and the low bits 0x5 must survive. The default draw of 0.9 keeps
  // the step from requesting animation 91.
  w.flags = (3u << 28) | 0x5;
  place(w);
  // Offset 1220 is the sight countdown; place() does not write it, so the test sets it after
  // place().
  st32(kObject + 1220, 2);
  run(SightGuardObject_BehaviourStep);
  // One bit goes per step, bit 29 before bit 28, and the countdown drops by one in the same call.
  EXPECT_EQ(ld32(kObject + 1208), (1u << 28) | 0x5);
  EXPECT_EQ(ld32(kObject + 1220), 1u);
  run(SightGuardObject_BehaviourStep);
  EXPECT_EQ(ld32(kObject + 1208), 0x5u);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  run(SightGuardObject_BehaviourStep);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  // As a signed number this is -1. It has to stay unchanged, so only a positive count is lowered;
  // a test for non-zero would give 0xFFFFFFFE.
  st32(kObject + 1220, 0xFFFFFFFFu);
  run(SightGuardObject_BehaviourStep);
  EXPECT_EQ(ld32(kObject + 1220), 0xFFFFFFFFu);
}

}  // namespace guard_steps_test
