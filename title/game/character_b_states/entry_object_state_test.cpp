/*
 * Runs Character B's state handler against fake guest functions and checks which calls it makes,
 * in what order and with which arguments. The fixture lays out a small character, scene and motion
 * block in guest memory, and each test picks by name which fakes answer yes. A test then calls the
 * handler with phase 0, 1 or 2 and compares the call log, the states asked for and the fields left
 * in memory. The fakes have to be set up again before each handler call, because that also clears
 * the log of the previous one.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"

namespace entry_object_state_test {

// Guest addresses of the three blocks, spaced 0x10000 apart so that the offsets used below, all
// under 0x800, cannot run from one block into the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;

class EntryObjectStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The pointer chain the entry follows: character + 4 to the scene, scene + 328 to the block
    // whose float at + 124 is the speed.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    for (uint32_t i = 0; i < 4; ++i) {
      // Each word gets a different value, 0x100 to 0x103 for the position and 0x200 to 0x203 for
      // the vector, so a swapped or repeated word shows up in the creation test.
      st32(kScene + 200 + 4 * i, 0x100 + i);
      st32(kScene + 216 + 4 * i, 0x200 + i);
    }
    // Simple constants that make the factor easy to work out by hand: the speed is halved, held
    // between 0 and 1, cubed, raised by 0.25 and compared with 0.3.
    stf32(guest_data::Float_2FF594, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F61A0, 0.25f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
  }
  // Installs a fresh set of fakes and clears the log. Names listed in yes answer yes and all other
  // questions answer no, so a case lists only what matters to it.
  void fake_all(const std::vector<std::string>& yes) {
    clear_calls();
    // Both answers carry 0xAB above the low byte. Code that tested all of eax would read every no
    // as a yes and fail the exit tests.
    auto on = [yes](const char* n) {
      for (const auto& y : yes)
        if (y == n) return 0xAB01u;
      return 0xAB00u;
    };
    // The pops values are the bytes of stack arguments each callee releases, four per argument:
    // two arguments here, four for the turn. Fakes without one take no stack arguments, or leave
    // the clean-up to the caller as the creation does.
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    turn_ = &fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(on("Default"));
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(on("Queued"));
    stick_ = &fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(on("Stick16"));
    fake(guest_addr::Character_CheckState5Trigger, "Trigger5").pops(4).returns(on("Trigger5"));
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Action0").pops(4).returns(on("Action0"));
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(on("Action4Or8"));
    fake(guest_addr::Character_WasAction1Pressed, "Action1").returns(on("Action1"));
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(on("Point"));
    fake(guest_addr::Character_TestMotionCondition, "Cond").pops(4).returns(on("Cond"));
    fake(guest_addr::Character_WasAction3Pressed, "Action3").returns(on("Action3"));
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags").pops(4).returns(on("Flags"));
    fake(guest_addr::IsSceneState3Sub1, "Scene3").returns(on("Scene3"));
    // Copies the twelve argument words straight from the guest stack, starting above the return
    // address at esp. Clearing first means only the last creation is kept.
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(0x600000).does(
        [this](GuestContext&, const FakeCall& k) {
          created.clear();
          for (uint32_t i = 0; i < 12; ++i) created.push_back(ld32(k.esp + 4 + 4 * i));
        });
    release_ = &fake(guest_addr::Character_StateStep10D3E0, "Release").pops(4).returns(on("Release"));
    // Zeroes the two fields that entry arms, so after a complete entry the armed values are gone.
    // Only a run that stops before the restart can still show them.
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).does(
        [](GuestContext& g, const FakeCall&) {
          st32(kChar + 588, 0);
          st32(kChar + 1960, 0);
          g.g_eax = 1;
        });
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
  }
  // The first stack argument of each state change, in call order. An empty list means the handler
  // asked for no state itself.
  std::vector<uint32_t> states() const {
    std::vector<uint32_t> s;
    for (const FakeCall& k : state_->calls()) s.push_back(k.args[0]);
    return s;
  }
  std::vector<uint32_t> created;   // the twelve words of the last creation
  // Filled by fake_all and pointing at the fakes of its latest run, so read them only after it and
  // before the next one.
  FakeGuestFunction *turn_, *stick_, *pressed_, *consume_, *create_, *release_, *restart_, *entry_, *state_;
};

// One case for each way out of the frame after the animation test, and a last one that stays.
// Several cases also say yes to a later question, to show that the earlier one wins and the later
// one is never asked.
TEST_F(EntryObjectStateTest, FrameExitsInOrder) {
  const std::vector<std::string> pre = {"ModelFlag", "Turn", "Word1720"};
  struct Case { std::vector<std::string> yes; std::vector<std::string> after; std::vector<uint32_t> states; };
  const std::vector<Case> cases = {
      {{"Default", "Action0"}, {"Default"}, {}},
      {{"Queued"}, {"Default", "Queued"}, {}},
      {{"Stick16"}, {"Default", "Queued", "Stick16"}, {}},
      {{"Trigger5"}, {"Default", "Queued", "Stick16", "Trigger5"}, {}},
      {{"Action0", "Action4Or8", "Cond"},
       {"Default", "Queued", "Stick16", "Trigger5", "Action0", "Consume", "State"}, {8}},
      {{"Action4Or8", "Cond"}, {"Default", "Queued", "Stick16", "Trigger5", "Action0", "Action4Or8", "State"}, {78}},
      {{"Action1", "Cond"},
       {"Default", "Queued", "Stick16", "Trigger5", "Action0", "Action4Or8", "Action1", "State"}, {81}},
      {{"Point", "Cond"},
       {"Default", "Queued", "Stick16", "Trigger5", "Action0", "Action4Or8", "Action1", "Point", "State"}, {32}},
      {{"Action3"},
       {"Default", "Queued", "Stick16", "Trigger5", "Action0", "Action4Or8", "Action1", "Point", "Cond", "State"},
       {5}},
      {{"Cond", "Action3"},
       {"Default", "Queued", "Stick16", "Trigger5", "Action0", "Action4Or8", "Action1", "Point", "Cond", "Action3",
        "State"},
       {82}},
      {{"Cond"},
       {"Default", "Queued", "Stick16", "Trigger5", "Action0", "Action4Or8", "Action1", "Point", "Cond", "Action3"},
       {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    fake_all(k.yes);
    // Sets every flag bit except bit 0. The frame must still go on, which shows that the end test
    // looks at that bit alone.
    st32(kChar + 1960, 0xFFFFFFFEu);
    EXPECT_EQ(call_this(CharacterB_StateHandler10AFC0, kChar, 0u, 0u), 8);
    std::vector<std::string> want = pre;
    want.insert(want.end(), k.after.begin(), k.after.end());
    EXPECT_EQ(call_log(), want) << i;
    EXPECT_EQ(states(), k.states) << i;
    for (const FakeCall& sc : stick_->calls()) EXPECT_EQ(sc.args[0], 1u);
    // Cases that leave before the action question have no call to look at, so an empty list
    // passes.
    EXPECT_EQ(pressed_->calls().empty() || pressed_->calls()[0].args[0] == 0u, true);
  }
  // Looks at the fakes of the last case, the one that stays in the state.
  const FakeCall& t = turn_->calls()[0];
  EXPECT_FLOAT_EQ(t.arg_f32(1), 0.0628318563f);
  EXPECT_FLOAT_EQ(t.arg_f32(2), 0.2094395161f);
}

// With bit 0 set the frame asks for state 1 and makes no other call, even though the default-state
// question would have said yes.
TEST_F(EntryObjectStateTest, AnimationEndLeavesFirst) {
  fake_all({"Default"});
  st32(kChar + 1960, 1);
  EXPECT_EQ(call_this(CharacterB_StateHandler10AFC0, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"State"}));
  EXPECT_EQ(states(), (std::vector<uint32_t>{1}));
}

// Covers both object types and the entry without an object. In the last case the two later
// questions would say yes, but they are not asked once the condition has failed.
TEST_F(EntryObjectStateTest, EnterCreatesTheObjectByTheTests) {
  struct Case { std::vector<std::string> yes; std::vector<std::string> tests; uint32_t type; bool vector; };
  const std::vector<Case> cases = {
      {{"Cond", "Flags", "Scene3"}, {"Cond", "Flags"}, 0x04000186, true},
      {{"Cond", "Scene3"}, {"Cond", "Flags", "Scene3"}, 0x04000186, true},
      {{"Cond"}, {"Cond", "Flags", "Scene3"}, 0x0400003C, false},
      {{"Flags", "Scene3"}, {"Cond"}, 0, false},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    stf32(kMotion + 124, 1.0f);
    st32(kChar + 1960, 0x1000);
    EXPECT_EQ(call_this(CharacterB_StateHandler10AFC0, kChar, 1u, 0u), 8);
    std::vector<std::string> want = k.tests;
    // Type 0 marks the case without a creation. The calls after it are the same in all four cases.
    if (k.type != 0) want.push_back("Create");
    want.insert(want.end(), {"Consume", "Consume", "Stick16", "Release", "Restart", "Entry"});
    EXPECT_EQ(call_log(), want) << k.type;
    if (k.type != 0) {
      ASSERT_EQ(created.size(), 12u);
      EXPECT_EQ(created[0], 0x01000040u);
      EXPECT_EQ(created[1], k.type);
      for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(created[2 + i], 0x100 + i);
        EXPECT_EQ(created[6 + i], k.vector ? 0x200 + i : 0u);
      }
      EXPECT_EQ(created[10], 0u);
      EXPECT_EQ(created[11], 0x3F800000u);   // 1.0
    }
    EXPECT_EQ(consume_->calls()[0].args[0], 4u);
    EXPECT_EQ(consume_->calls()[1].args[0], 0u);
    EXPECT_EQ(restart_->calls()[0].args[0], 0x0900001Fu);
    EXPECT_EQ(entry_->calls()[0].ecx, kChar);
    // The value is handed over as the address of the factor field, not as the number itself.
    EXPECT_EQ(entry_->calls()[0].args[0], kChar + 1744);
    EXPECT_EQ(entry_->calls()[0].args[1], 0u);
    EXPECT_FLOAT_EQ(release_->calls()[0].arg_f32(0), 0.18f);
  }
}

// Either early exit must leave the event fields armed, the factor as it was, and the animation and
// model entry untouched.
TEST_F(EntryObjectStateTest, EnterEarlyExitsKeepTheArmedEvents) {
  for (const char* exit : {"Stick16", "Release"}) {
    fake_all({exit});
    st32(kChar + 1960, 0x1000);
    st32(kChar + 588, 7);
    // A value the calculation cannot produce, since its result is at least 0.3 here. Finding it
    // unchanged proves the factor was never written.
    stf32(kChar + 1744, -5.0f);
    EXPECT_EQ(call_this(CharacterB_StateHandler10AFC0, kChar, 1u, 0u), 8);
    EXPECT_EQ(ld32(kChar + 1960), 0x1400u) << exit;
    EXPECT_EQ(ld32(kChar + 588), 0x1600001Eu) << exit;
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), -5.0f) << exit;
    EXPECT_TRUE(restart_->calls().empty()) << exit;
    EXPECT_TRUE(entry_->calls().empty()) << exit;
  }
}

TEST_F(EntryObjectStateTest, FactorFromTheVerticalSpeed) {
  struct Case { float speed, want; };
  const std::vector<Case> cases = {
      {4.0f, 1.25f},     // 2 held to 1, then 1 + 0.25
      {1.0f, 0.375f},    // 0.5^3 + 0.25
      {-2.0f, 0.3f},     // held to 0: 0.25 is not above 0.3
      {0.2f, 0.3f},      // 0.251
      {std::nanf(""), 0.3f},
  };
  for (const Case& k : cases) {
    fake_all({});
    stf32(kMotion + 124, k.speed);
    // The motion condition says no here, so this also shows that the factor does not depend on an
    // object being created.
    EXPECT_EQ(call_this(CharacterB_StateHandler10AFC0, kChar, 1u, 0u), 8);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), k.want) << k.speed;
  }
}

// Each product of the cube is an x87 step narrowed to a float: for v = 0x2A353501, v x v =
// 0x150043FE and its product with v is a float denormal (worked out apart), 0x002D6550 through the
// 24-bit step at 0x007F and 0x002D6551 rounded once at 0x037F.
TEST_F(EntryObjectStateTest, FactorCubeRoundsEachProductOnTheX87) {
  // Scale 1, added term 0 and threshold 0 leave the bare cube, so the stored bits show its
  // rounding and nothing else.
  stf32(guest_data::Float_2FF594, 1.0f);
  stf32(guest_data::Float_2F61A0, 0.0f);
  stf32(guest_data::FloatThreeTenths, 0.0f);
  for (const auto& [cw, want] : {std::pair<uint16_t, uint32_t>{0x007F, 0x002D6550u},
                                 std::pair<uint16_t, uint32_t>{0x037F, 0x002D6551u}}) {
    c.g_fpu_cw = cw;
    fake_all({});
    // The speed is written as bits to get this exact value. The result is also compared as bits,
    // because the two expected values differ by one unit in the last place and a tolerant float
    // comparison would accept either.
    st32(kMotion + 124, 0x2A353501u);
    call_this(CharacterB_StateHandler10AFC0, kChar, 1u, 0u);
    EXPECT_EQ(ld32(kChar + 1744), want) << std::hex << cw;
  }
}

// Phase 2 makes no calls at all but still releases its 8 bytes of arguments.
TEST_F(EntryObjectStateTest, LeaveDoesNothing) {
  fake_all({"Cond"});
  EXPECT_EQ(call_this(CharacterB_StateHandler10AFC0, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace entry_object_state_test
