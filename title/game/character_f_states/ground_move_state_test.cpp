/*
 * Runs the handler against fake guest functions and checks the order of calls, their arguments,
 * the states set and the character fields left behind. The fixture installs the fakes once per
 * test, and reset puts the fields and call records back before each case. A test fake answers 1
 * only while its name is in yes_, so a case picks its path through the handler by naming the fakes
 * that should say yes. The character fields are written directly at their byte offsets.
 */
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace ground_move_state_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

constexpr uint32_t kVtable = 0x630000;
constexpr uint32_t kWallFn = 0x631000;
constexpr uint32_t kItem = 0x632000;

class GroundMoveTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    st32(kChar, kVtable);
    // Slots are 4 bytes wide, so slot 132 lies 528 bytes into the table; the handler's virtual
    // call lands on the wall fake.
    st32(kVtable + 4 * 132, kWallFn);
    // These limits are test values that need not match what the symbol names suggest. A stick of
    // 0.6 counts as pushed and 0.4 does not; a smoothed value of 0.05 is slow and 0.4 is not; 0.9
    // is where entry starts to cap.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::FloatThousandth, 0.1f);
    stf32(guest_data::Float_31D7D4, 0.9f);
    state_fake();
    test_fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4);
    // The pop count is 4 bytes for each stack argument, as the callee cleans the stack: three
    // arguments here make 12, and the six of the entry calls below make 24.
    loco_ = &fake(guest_addr::CharacterA_LocomotionAnimStep, "Loco").pops(12);
    clear_ = &fake(guest_addr::SlotRecord_Clear, "Clear");
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    test_fake(guest_addr::Character_CameraRelativeStep, "CamStep", 4);
    test_fake(guest_addr::Character_StateStep10D3E0, "Step23", 4);
    steer_ = &fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::Character_TryAction0ToState8, "Action0", 4);
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    test_fake(guest_addr::Character_WasActionPressed, "Press8", 4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    launch_ = &fake(guest_addr::CharacterF_LaunchObject, "Launch").pops(4);
    test_fake(guest_addr::CharacterF_TestLaunchCharge, "Charge", 4);
    // The same item address comes back on every call, so the entry tests can recognise it as the
    // first argument.
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
    start_ = &fake(guest_addr::LinkedEntry_Start, "Start").pops(24);
    restart_entry_ = &fake(guest_addr::LinkedEntry_Restart, "RestartEntry").pops(24);
    test_fake(guest_addr::Character_TestPoint10000010, "Point", 4);
    test_fake(guest_addr::CharacterF_ScanAheadAndTestAction4, "Scan", 4);
    facing_ = &fake(guest_addr::CharacterF_LaunchAtFacingTarget, "Facing").pops(8);
    test_fake(guest_addr::Character_IsActionHeld, "Held3", 4);
    test_fake(guest_addr::CharacterF_Step12AB20, "PathObj", 4);
    test_fake(guest_addr::CharacterF_Step12A900, "KeyedObj", 4);
    test_fake(guest_addr::CharacterF_WasAction1Pressed, "Action1", 4);
    wall_ = &test_fake(kWallFn, "Wall", 8);
    effect_ = &fake(guest_addr::Character_SpawnEffectAndSound, "Effect").pops(8);
  }
  // The default case is a quiet frame: the stick is not pushed, the smoothed value 0.4 is not
  // slow, nothing is pending and the wall answers yes, which keeps the effect out of the log.
  // Clearing the calls makes call(0) mean the first call of the current case. Fields not written
  // here, such as 1748 and 1980, keep their values from the case before.
  void reset(uint32_t anim, uint32_t bits = 0) {
    clear_calls();
    yes_ = {"Wall"};
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    stf32(kChar + 1708, 0.0f);
    stf32(kChar + 1712, 0.4f);
    st32(kChar + 1776, 0);
  }
  // Phase 0 with a zero param. The result is compared with 8, the bytes the handler pops.
  int frame() { return call_this(CharacterF_StateHandler12B160, kChar, 0u, 0u); }
  // Returns the calls made after LaunchQ, the last of the shared head tests. The push comes before
  // the name check, so LaunchQ itself is left out; a frame that ends before it gives an empty log.
  Log tail() const {
    Log log = call_log();
    Log out;
    bool on = false;
    for (const std::string& n : log) {
      if (on) out.push_back(n);
      if (n == "LaunchQ") on = true;
    }
    return out;
  }
  FakeGuestFunction *loco_, *clear_, *rate_, *steer_, *consume_, *request_, *restart_, *bind_, *launch_, *start_,
      *restart_entry_, *facing_, *wall_, *effect_;
};

TEST_F(GroundMoveTest, Enter) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { bool flags; float smooth; bool leaves; float stored; };
  // In order: 0.05 is under the 0.1 limit and leaves; a true flag test holds the walk even at 0;
  // 0.5 passes unchanged; 0.9 equals the cap limit and becomes 0.999; NaN fails both comparisons,
  // so it neither leaves nor is capped.
  const std::vector<Case> cases = {
      {false, 0.05f, true, 0.05f}, {true, 0.0f, false, 0.0f}, {false, 0.5f, false, 0.5f},
      {false, 0.9f, false, 0.999f}, {false, nan, false, nan},
  };
  for (const Case& k : cases) {
    reset(0);
    if (k.flags) yes_.insert("Flags1Not8");
    stf32(kChar + 1712, k.smooth);
    // Seeded with 5 so that the zeros expected below can only come from the handler's writes.
    st32(kChar + 1748, 5);
    st32(kChar + 1776, 5);
    EXPECT_EQ(call_this(CharacterF_StateHandler12B160, kChar, 1u, 0u), 8);
    if (k.leaves) {
      EXPECT_EQ(call_log(), (Log{"Flags1Not8", "State"}));
      EXPECT_EQ(states(), (States{{1, 0, 0}}));
      continue;
    }
    EXPECT_EQ(call_log(), (Log{"Flags1Not8", "Loco", "Clear"}));
    // Bit patterns are compared because a NaN is not equal to itself as a float.
    EXPECT_EQ(bits(ldf32(kChar + 1712)), bits(k.stored));
    EXPECT_EQ(bits(ldf32(kChar + 1744)), bits(k.stored));
    EXPECT_EQ(ld32(kChar + 1748), 0u);
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    EXPECT_EQ(clear_->call(0).ecx, kChar + 4864);
    EXPECT_EQ(loco_->call(0).args[0], 0u);
    EXPECT_EQ(loco_->call(0).arg_f32(1), 0.025f);
    EXPECT_EQ(loco_->call(0).arg_f32(2), 0.05f);
  }
}

TEST_F(GroundMoveTest, LeaveResetsTheRate) {
  reset(0);
  // The head is set 4 bytes into the item, and the rate call must receive the item's own address,
  // which pins down the offset the handler subtracts.
  st32(kScene + 316, kItem + 4);
  EXPECT_EQ(call_this(CharacterF_StateHandler12B160, kChar, 2u, 0u), 8);
  EXPECT_EQ(rate_->call(0).ecx, kItem);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  reset(0);
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterF_StateHandler12B160, kChar, 2u, 0u), 8);
  EXPECT_TRUE(rate_->calls().empty());
}

TEST_F(GroundMoveTest, FrameHead) {
  // This id matches none of the four animations the handler knows, so neither animation branch
  // adds calls to the log.
  reset(0x09000002);
  yes_ = {"CamStep"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "CamStep", "State"}));
  EXPECT_EQ(states(), (States{{23, 0, 0}}));
  EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
  // The smoothed stick is zeroed on this exit, but the copy made at the head of the frame still
  // holds 0.4.
  EXPECT_EQ(ldf32(kChar + 1744), 0.4f);
  struct Case { std::string yes; Log log; };
  // One fake says yes in each case, and the log must stop exactly at it, which fixes both the
  // order of the head and the early return after each test.
  for (const Case& k : std::vector<Case>{{"Step23", {"ModelFlag", "CamStep", "Step23"}},
                                         {"Default", {"ModelFlag", "CamStep", "Step23", "Steer", "Loco", "Default"}},
                                         {"Action0", {"ModelFlag", "CamStep", "Step23", "Steer", "Loco", "Default",
                                                      "Action0"}},
                                         {"State5", {"ModelFlag", "CamStep", "Step23", "Steer", "Loco", "Default",
                                                     "Action0", "State5"}},
                                         {"LaunchQ", {"ModelFlag", "CamStep", "Step23", "Steer", "Loco", "Default",
                                                      "Action0", "State5", "LaunchQ"}}}) {
    reset(0x09000002);
    yes_ = {k.yes};
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(call_log(), k.log) << k.yes;
  }
}

TEST_F(GroundMoveTest, ChargedWalk) {
  struct Case { const char* name; uint32_t bits; uint32_t pending; float stick, smooth; std::set<std::string> yes;
                Ids restarts; Ids requests; States states; uint32_t pending_after; size_t launches; };
  // Bits 1 is the hand-over, 0x1000 the spawn event and 0x1001 both. With both set, a pending mark
  // gives a restart, no launch and a cleared mark, whereas no mark gives the plain walk request
  // and one launch. The slow exit keeps its mark at 1, because it returns before anything clears
  // it.
  const std::vector<Case> cases = {
      {"press while pushed", 0, 0, 0.6f, 0.4f, {"Press8"}, {}, {}, {}, 1, 0},
      {"press while still", 0, 0, 0.4f, 0.4f, {"Press8"}, {}, {}, {}, 0, 0},
      {"end, slow", 1, 1, 0, 0.05f, {}, {}, {}, {{1, 0, 1}}, 1, 0},
      {"end, pending: restart", 0x1001, 1, 0, 0.4f, {}, {0x09000153}, {}, {}, 0, 0},
      {"end: plain walk", 0x1001, 0, 0, 0.4f, {}, {}, {0x09000003}, {}, 0, 1},
      {"spawn event", 0x1000, 0, 0, 0.4f, {}, {}, {}, {}, 0, 1},
  };
  for (const Case& k : cases) {
    reset(0x09000153, k.bits);
    // Inserted rather than assigned, so the wall's default yes stays and no effect call follows.
    for (const std::string& y : k.yes) yes_.insert(y);
    st32(kChar + 1776, k.pending);
    stf32(kChar + 1708, k.stick);
    stf32(kChar + 1712, k.smooth);
    EXPECT_EQ(frame(), 8) << k.name;
    EXPECT_EQ(first_args(*restart_), k.restarts) << k.name;
    EXPECT_EQ(first_args(*request_), k.requests) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ld32(kChar + 1776), k.pending_after) << k.name;
    EXPECT_EQ(launch_->count(), k.launches) << k.name;
    // Only the plain walk request binds the model entry; call(0) would have nothing to read in the
    // other cases.
    if (!k.requests.empty()) {
      EXPECT_EQ(bind_->call(0).args[0], kChar + 1744);
    }
  }
}

TEST_F(GroundMoveTest, StickStartWalk) {
  // The three ids share one branch and must behave alike.
  for (uint32_t anim : {0x0900018Du, 0x09000003u, 0x09000011u}) {
    reset(anim);
    yes_.insert("Charge");
    // A stick of 0.6 is over the 0.5 limit, so the charge marks the restart, and the common
    // transitions then skip their own charge test instead of leaving for state 68.
    stf32(kChar + 1708, 0.6f);
    // Starts at 1 so that the handler's reset to 0 shows.
    st32(kChar + 1980, 1);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(first_args(*consume_), Ids{8});
    EXPECT_EQ(ld32(kChar + 1776), 1u);
    EXPECT_EQ(ld32(kChar + 1980), 0u);
    const FakeCall& s = start_->call(0);
    EXPECT_EQ(s.ecx, kChar + 4964);
    // Arguments are compared as raw words, so the floats 1.0 and 0.1 are turned into their bits
    // first.
    EXPECT_EQ((Ids{s.args[0], s.args[1], s.args[2], s.args[3], s.args[4], s.args[5]}),
              (Ids{kItem, 0x040001C4, 0, bits(1.0f), bits(0.1f), 16}));
  }
  reset(0x09000003, 1);
  stf32(kChar + 1712, 0.05f);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(states(), (States{{1, 0, 1}}));
  reset(0x09000003, 0x800);
  // Both low bits are set, so the expected 2 shows that the late event clears bit 0 and nothing
  // else.
  st32(kChar + 1776, 3);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(ld32(kChar + 1776), 2u);
}

TEST_F(GroundMoveTest, CommonTransitions) {
  struct Case { const char* name; float stick; std::set<std::string> yes; Log log; States states; };
  // Logs are given from after LaunchQ. In the pushed scan case the launch, the attachment lookup
  // and the entry restart are followed by Held3 with no Charge between, since a pushed stick skips
  // that test, and the frame still ends in state 72.
  const std::vector<Case> cases = {
      {"point", 0, {"Point"}, {"Point", "State"}, {{32, 0, 0}}},
      {"scan still", 0, {"Scan"}, {"Point", "Scan", "State"}, {{69, 0, 0}}},
      {"scan pushed launches and goes on", 0.6f, {"Scan", "Held3"},
       {"Point", "Scan", "Facing", "First", "RestartEntry", "Held3", "State"}, {{72, 0, 0}}},
      {"charge still", 0, {"Charge"}, {"Point", "Scan", "Charge", "State"}, {{68, 0, 0}}},
      {"charge pushed skipped", 0.6f, {"Charge", "PathObj"}, {"Point", "Scan", "Held3", "PathObj", "State"},
       {{70, 0, 0}}},
      {"keyed", 0, {"KeyedObj"}, {"Point", "Scan", "Charge", "Held3", "PathObj", "KeyedObj", "State"}, {{71, 0, 0}}},
      {"action 1", 0, {"Action1"}, {"Point", "Scan", "Charge", "Held3", "PathObj", "KeyedObj", "Action1", "State"},
       {{17, 0, 0}}},
      {"wall kept", 0, {"Wall"}, {"Point", "Scan", "Charge", "Held3", "PathObj", "KeyedObj", "Action1", "Wall"}, {}},
      {"no wall: effects", 0, {}, {"Point", "Scan", "Charge", "Held3", "PathObj", "KeyedObj", "Action1", "Wall",
                                   "Effect"}, {}},
  };
  for (const Case& k : cases) {
    reset(0x09000002);
    // Assigned, not inserted, so the wall says no unless a case names it; that is how the last
    // case reaches the effect.
    yes_ = k.yes;
    stf32(kChar + 1708, k.stick);
    EXPECT_EQ(frame(), 8) << k.name;
    EXPECT_EQ(tail(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
  }
  // These read the calls of the last case alone, because reset cleared the earlier ones.
  EXPECT_EQ(wall_->call(0).args[0], 0u);
  EXPECT_EQ(wall_->call(0).arg_f32(1), 1.0f);
  // The effect's first argument is the copied smoothed stick, 0.4 from reset, passed as its bits.
  EXPECT_EQ(effect_->call(0).args[0], bits(0.4f));
  EXPECT_EQ(effect_->call(0).args[1], 2u);
}

}  // namespace ground_move_state_test
