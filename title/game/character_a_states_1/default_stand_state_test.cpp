/*
 * Runs CharacterA_DefaultStandState against guest memory filled by hand, with the services it
 * calls replaced by fakes that log their names and give scripted answers. A test puts values in
 * the character, the scene and the dispatch tables, sets the answers that matter, calls run() with
 * a phase (1 enter, 2 leave, 0 step) and then reads the log, the recorded arguments and the
 * changed fields. Random numbers come from one queue held by the fixture. Guest memory keeps its
 * contents between the runs of a test, so cases in a loop must write again whatever an earlier
 * step changed.
 */
#include <deque>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_object_modes.h"

namespace default_stand_state_test {

// Invented guest addresses at least 0x8000 bytes apart, so that fields written for one object stay
// clear of the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kPartner = 0x530000;
constexpr uint32_t kSmall = 0x538000;
constexpr uint32_t kReactor = 0x540000;

namespace CA = CharacterAState;

using Log = std::vector<std::string>;

// Idle bodies in the order of the idle jump table of the title (as the test lays it out).
constexpr uint32_t kIdleBodies[9] = {0xED760, 0xED786, 0xED798, 0xED7AA, 0xED7BC,
                                     0xED7CE, 0xED7EA, 0xED760, 0xED7EA};

// Lays out a character in its stand animation with an idle pad, so that a plain step passes the
// exits and a test has to change only the condition it is about.
class DefaultStandStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneAnimation, 0x09000002);
    // The handler chooses a body by the code address it loads from the table, so the entries must
    // be addresses it knows. Entries 0 and 7 share a body, as do 6 and 8.
    for (uint32_t k = 0; k < 9; ++k) {
      st32(guest_data::CharacterA_DefaultStandState_IdleJumpTable + 4 * k, kIdleBodies[k]);
    }
    // Every animation index runs the end of the switch unless a test says otherwise.
    st32(guest_data::CharacterA_DefaultStandState_AnimJumpTable, 0xED4B5);
    // Draws come off the front of the queue in the order the handler asks for them. Once the queue
    // is empty each further draw is 0, so a test that does not care about the result can leave it
    // empty.
    random_ = &fake(guest_addr::Random_Int, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = draws_.empty() ? 0 : draws_.front();
      if (!draws_.empty()) draws_.pop_front();
    });
    // Each row gives the address, the name used in the call log and as the map key, and the bytes
    // of stack arguments the callee removes, four for each argument: 16 for Find means four. A
    // wrong count would leave the guest stack shifted after the call. Small pops 0 although its
    // argument is checked further down, because there the caller cleans up.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::GameObject_SetModelEntryValue, "SetEntry", 8},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_RestartAnimation, "Restart", 4},
             {guest_addr::Character_ForceAnimation, "Force", 8},
             {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
             {guest_addr::CharacterA_ModeSubObjectSlot0, "Slot0", 8},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::ActivePadIsIdle, "PadIdle", 0},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::CharacterA_TryStickReversalTurn, "Stick23", 4},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::CharacterA_TestStickMoved, "Stick16", 4},
             {guest_addr::Character_CheckState5Trigger, "State5", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::CharacterA_TryEnterState37, "State37", 4},
             {guest_addr::Character_IsAction1Active, "Action1", 4},
             {guest_addr::CharacterA_FindKeyedObjectOnAction3, "Keyed", 8},
             {guest_addr::CharacterA_SelectEntry040001A2, "Entry", 4},
             {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
             {guest_addr::CharacterA_TestPoint10000010, "Point", 4},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
             {guest_addr::Character_TestModelFlag8, "Flag8", 0},
             {guest_addr::AssetManager_FindObjectByKeys, "Find", 16},
             {guest_addr::ThirteenModeObject_ReactRandomly, "React", 0},
             {guest_addr::FindSmallObjectAtCharacter, "Small", 0},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    reset();
  }
  // Every service back to its default answer, its calls forgotten.
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
    random_->clear();
    // An idle pad is the quiet case: with 0 the step sets the idle countdown to 15 and overwrites
    // the value a test has put there.
    fakes_["PadIdle"]->returns(1);
    // A non-zero answer other than 1, which must still let the step go on.
    fakes_["Entry"]->returns(2);
  }
  // at() throws on a name that is not in the table, where operator[] would add a null pointer.
  // Random is not in the map and is reached through random_.
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The handler takes two stack arguments and must pop both, 8 bytes, on whichever path it leaves;
  // checking it here covers each run of each test.
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_DefaultStandState, kChar, phase, 0x77u), 8);
  }
  // The state requests made, in order.
  std::vector<uint32_t> states() {
    std::vector<uint32_t> v;
    // The first argument of the request is the number of the wanted state. The log is not cleared
    // between runs, so the list grows until reset() or clear().
    for (const FakeCall& k : f("SetState").calls()) v.push_back(k.args[0]);
    return v;
  }
  // A test that fakes an address again stores the new pointer here, so that f() reads the calls of
  // the fake now in use.
  std::map<std::string, FakeGuestFunction*> fakes_;
  // Kept out of the map, so that reset() clears its calls but leaves its drawing from the queue in
  // place.
  FakeGuestFunction* random_;
  // reset() does not empty this queue: draws left over from one case would reach the next unless
  // the test assigns it anew.
  std::deque<uint32_t> draws_;
};

// Bit 0 is ORed into the state flags and the other bits stay: 0x40 becomes 0x41 on entry, and 0
// becomes 1 even for phase 3, which calls no service.
TEST_F(DefaultStandStateTest, EnterAndLeave) {
  st32(kChar + CA::kStateBlockFlags, 0x40);
  // As a signed number this draw is -3, and a signed remainder by 8 would stay -3. The mask gives
  // 5, for which the countdown is expected to start at 10.
  draws_ = {0xFFFFFFFDu};  // AND 7 = 5
  run(1);
  EXPECT_EQ(call_log(), (Log{"SetEntry", "Random", "Request", "Flag1504"}));
  EXPECT_EQ(f("SetEntry").call(0).ecx, kChar);
  EXPECT_EQ(f("SetEntry").call(0).args[0], kChar + 1724);
  EXPECT_EQ(f("SetEntry").call(0).args[1], 0u);
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ld32(kChar + CA::kIdleCountdown), 10u);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000002u);
  EXPECT_EQ(f("Flag1504").call(0).args[0], 1u);
  EXPECT_EQ(f("Flag1504").call(0).args[1], 0u);
  EXPECT_EQ(ld32(kChar + CA::kStateBlockFlags), 0x41u);

  run(2);
  // Entry made no call to Slot0, so call 0 belongs to the leave phase, while Flag1504 has one call
  // from each of the two phases.
  EXPECT_EQ(f("Slot0").call(0).args[0], 2u);
  EXPECT_EQ(f("Slot0").call(0).args[1], 1u);
  EXPECT_EQ(f("Flag1504").count(), 2u);
  // Any other phase only marks the member.
  st32(kChar + CA::kStateBlockFlags, 0);
  size_t before = call_log().size();
  run(3);
  EXPECT_EQ(call_log().size(), before);
  EXPECT_EQ(ld32(kChar + CA::kStateBlockFlags), 1u);
}

// When Test4840 answers, the step ends in a state request before the stick is looked at: 48 while
// the action is not held, 49 while it is.
TEST_F(DefaultStandStateTest, Flag4840GoesTo48Or49) {
  f("Test4840").returns(1);
  f("PadIdle").returns(0);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kIdleCountdown), 15u);  // pad input resets the countdown
  EXPECT_EQ(states(), (std::vector<uint32_t>{48}));
  EXPECT_EQ(f("Stick23").count(), 0u);
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{48, 49}));
  EXPECT_EQ(f("Held").call(0).args[0], 1u);
}

// Lets one service at a time answer 1. An empty state list means that the step requests nothing
// itself and just stops; otherwise it asks for the listed state. The last log entry shows that
// nothing was called after the exit, and the two counts of 1 show that the stick turn and the
// heading step ran before it.
TEST_F(DefaultStandStateTest, ExitsInPriorityOrder) {
  struct Case {
    const char* fires;
    std::vector<uint32_t> states;
    const char* last;  // the last service called
  };
  const std::vector<Case> cases = {
      {"Return", {}, "Return"},
      {"Stick16", {}, "Stick16"},
      {"State5", {}, "State5"},
      {"Queued", {}, "Queued"},
      {"State37", {}, "State37"},
      {"Action1", {29}, "SetState"},
      {"Keyed", {55}, "SetState"},
      {"Slot3", {39}, "SetState"},
      {"Select", {58}, "SetState"},
      {"Action3", {65}, "SetState"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fires);
    reset();
    f(k.fires).returns(1);
    run(0);
    EXPECT_EQ(states(), k.states);
    EXPECT_EQ(call_log().back(), k.last);
    EXPECT_EQ(f("Stick23").count(), 1u);
    EXPECT_EQ(f("Heading").count(), 1u);
  }
}

// The first run passes the exits, so the arguments of their queries can be read from that one
// step. Action0 is ready to answer from the start, which shows that Motion alone decides whether
// it is asked.
TEST_F(DefaultStandStateTest, StepArgumentsAndAction0NeedsContact) {
  f("Action0").returns(1);
  run(0);
  // No contact: action 0 is not asked.
  EXPECT_EQ(f("Action0").count(), 0u);
  EXPECT_EQ(f("ModelFlag").call(0).args[0], 1u);
  EXPECT_EQ(f("ModelFlag").call(0).args[1], 0u);
  EXPECT_EQ(f("Stick23").call(0).args[0], 0u);
  EXPECT_EQ(f("Heading").call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(1), 0.03141593f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(2), 0.2094395f);
  EXPECT_EQ(f("Stick16").call(0).args[0], 1u);
  EXPECT_EQ(f("State5").call(0).args[0], 10u);
  EXPECT_EQ(f("State37").call(0).args[0], 1u);
  EXPECT_EQ(f("Action1").call(0).args[0], 1u);
  EXPECT_EQ(f("Keyed").call(0).args[0], 0u);
  EXPECT_EQ(f("Keyed").call(0).arg_f32(1), 3.0f);
  EXPECT_EQ(f("Point").call(0).args[0], 1u);
  EXPECT_EQ(f("Select").call(0).args[0], 0u);
  EXPECT_EQ(f("Select").call(0).arg_f32(1), 1.5f);
  f("Motion").returns(1);
  run(0);
  EXPECT_EQ(f("Action0").count(), 1u);
  EXPECT_EQ(f("Action0").call(0).args[0], 1u);
  EXPECT_EQ(call_log().back(), "Action0");
}

// Counterpart to the default answer 2, with which a step passes this query without asking for
// state 26.
TEST_F(DefaultStandStateTest, SelectEntryMustAnswerExactly1) {
  f("Entry").returns(1);
  run(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{26}));
}

// SetState is not the last call on this exit: the stand animation is requested after it, and the
// third argument of the state request is 1.
TEST_F(DefaultStandStateTest, PointTestGoesTo32AndRequestsTheStand) {
  f("Point").returns(1);
  run(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{32}));
  EXPECT_EQ(f("SetState").call(0).args[2], 1u);
  EXPECT_EQ(call_log().back(), "Request");
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000002u);
}

// The switch has two stages. The animation ID minus 0x09000002 indexes the byte table, and that
// byte indexes a table of four-byte addresses, hence + 12 for byte 3. Swapping the address is
// enough to send the same animation to another body.
TEST_F(DefaultStandStateTest, AnimationSwitchBodies) {
  // Animation 0x09000010: index 14, byte 3, jump table entry 3.
  st32(kScene + kCharacterASceneAnimation, 0x09000010);
  st8(guest_data::CharacterA_DefaultStandState_AnimByteTable + 14, 3);
  st32(guest_data::CharacterA_DefaultStandState_AnimJumpTable + 12, 0xED49E);
  st32(kChar + CA::kFidgetFlag, 5);
  st32(kChar + CA::kIdleCountdown, 3);  // no idle choice
  run(0);
  ASSERT_EQ(f("Slot0").count(), 1u);
  EXPECT_EQ(f("Slot0").call(0).args[0], 1u);
  EXPECT_EQ(f("Slot0").call(0).args[1], 1u);
  st32(guest_data::CharacterA_DefaultStandState_AnimJumpTable + 12, 0xED469);
  // Only the second query answers 1, so the first one in the step passes and state 39 follows from
  // the second. The lambda holds this counter by reference and must not run after the counter's
  // scope ends.
  int asks = 0;
  fakes_["Slot3"] = &fake(guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3").pops(4).does(
      [&asks](GuestContext& g, const FakeCall&) { g.g_eax = ++asks == 2 ? 1 : 0; });
  run(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{39}));
  EXPECT_EQ(f("Flag1504").count(), 1u);
  // Beyond the span nothing is read from the tables.
  st32(kScene + kCharacterASceneAnimation, 0x09000002 + 0x78);
  // Byte 3 selects the entry set above, so an index let through by the range check would reach a
  // body instead of the end of the switch.
  st8(guest_data::CharacterA_DefaultStandState_AnimByteTable + 0x78, 3);
  fakes_["Slot3"] = &fake(guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3").pops(4).returns(0);
  f("Slot0").clear();
  run(0);
  EXPECT_EQ(f("Slot0").count(), 0u);
}

TEST_F(DefaultStandStateTest, EventFidgets) {
  // The event ID minus 0x16000009 is the index. All ten entries first lead to the end of the
  // switch, then the first five get bodies of their own.
  for (uint32_t i = 0; i < 10; ++i) {
    st32(guest_data::CharacterA_DefaultStandState_EventJumpTable + 4 * i, 0xED638);
  }
  st32(guest_data::CharacterA_DefaultStandState_EventJumpTable + 0, 0xED536);
  st32(guest_data::CharacterA_DefaultStandState_EventJumpTable + 4, 0xED540);
  st32(guest_data::CharacterA_DefaultStandState_EventJumpTable + 8, 0xED5B3);
  st32(guest_data::CharacterA_DefaultStandState_EventJumpTable + 12, 0xED604);
  st32(guest_data::CharacterA_DefaultStandState_EventJumpTable + 16, 0xED62C);
  // Second dispatch for 0x1600000A: draw 27 gives 13, byte 13 holds 2, and entry 2 lies at + 8.
  // For 0x1600000B the masked draw 2 goes straight to the pick table's entry at + 8.
  st8(guest_data::CharacterA_DefaultStandState_FidgetByteTable + 13, 2);
  st32(guest_data::CharacterA_DefaultStandState_FidgetJumpTable + 8, 0xED596);
  st32(guest_data::CharacterA_DefaultStandState_PickJumpTable + 8, 0xED5E8);
  st32(kChar + CA::kIdleCountdown, 3);  // no idle choice
  struct Case {
    uint32_t event;
    std::deque<uint32_t> draws;
    const char* call;
    uint32_t id;
  };
  // The two rows for 0x1600000C stand on either side of the limit: remainder 89 still gives
  // 0x09000037, 90 gives 0x09000038.
  const Case cases[] = {
      {0x16000009, {}, "Restart", 0x09000030},
      {0x1600000A, {27}, "Force", 0x09000031},     // 27 mod 14 = 13
      {0x1600000B, {6}, "Request", 0x0900002D},     // 6 AND 3 = 2
      {0x1600000C, {189}, "Restart", 0x09000037},   // 189 mod 100 = 89
      {0x1600000C, {90}, "Restart", 0x09000038},
      {0x1600000D, {}, "Restart", 0x09000037},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.event);
    draws_ = k.draws;
    // Several rows share Restart, so without this the count of 1 would fail from the second of
    // them on.
    f(k.call).clear();
    st32(kChar + CA::kLastEventId, k.event);
    run(0);
    ASSERT_EQ(f(k.call).count(), 1u);
    EXPECT_EQ(f(k.call).call(0).args[0], k.id);
    if (std::string(k.call) == "Force") {
      EXPECT_EQ(f(k.call).call(0).args[1], 0x0900002Eu);
    }
  }
  // The end of the switch and IDs outside it do nothing.
  for (uint32_t event : {0x1600000Eu, 0x16000008u, 0x16000013u}) {
    size_t before = call_log().size();
    st32(kChar + CA::kLastEventId, event);
    run(0);
    EXPECT_EQ(call_log().size() - before, 20u) << event;  // the step's own calls only
  }
}

TEST_F(DefaultStandStateTest, EventBitsSetAndClearTheFidgetFlag) {
  struct Case {
    uint32_t bits, before, after;
  };
  // Bit 0x4 stores 1 and bit 0x8 stores 0; with both set the clear wins. With neither, the flag
  // keeps even a value such as 7.
  const Case cases[] = {{0x4, 0, 1}, {0x8, 1, 0}, {0xC, 1, 0}, {0x0, 7, 7}};
  st32(kChar + CA::kIdleCountdown, 3);
  for (const Case& k : cases) {
    st32(kChar + CA::kEventBits, k.bits);
    st32(kChar + CA::kFidgetFlag, k.before);
    run(0);
    EXPECT_EQ(ld32(kChar + CA::kFidgetFlag), k.after) << k.bits;
  }
}

TEST_F(DefaultStandStateTest, IdleChoiceIsGated) {
  struct Case {
    const char* fires;
    uint32_t countdown, flags1356;
  };
  // Each row breaks one condition and leaves the others met. The step does not count down by
  // itself: a countdown of 1 is still 1 afterwards.
  const Case cases[] = {{"Flag8", 0, 0}, {nullptr, 1, 0}, {nullptr, 0, 0x10}};
  for (const Case& k : cases) {
    reset();
    if (k.fires) f(k.fires).returns(1);
    st32(kChar + CA::kIdleCountdown, k.countdown);
    st32(kChar + CA::kInputFlags, k.flags1356);
    run(0);
    EXPECT_EQ(random_->count(), 0u);
    EXPECT_EQ(ld32(kChar + CA::kIdleCountdown), k.countdown);
  }
  // Test4840(10) answering also stops it.
  reset();
  f("Test4840").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 10 ? 1 : 0; });
  run(0);
  EXPECT_EQ(random_->count(), 0u);
}

TEST_F(DefaultStandStateTest, IdleChoices) {
  // reset() touches only the fakes, so these words last for the whole loop. They matter in the run
  // where Small returns this object.
  st32(kSmall + CharacterASmallObject::kWord140, 3);
  st32(kSmall + CharacterASmallObject::kWord144, 3);
  struct Run {
    std::deque<uint32_t> draws;
    int32_t stand;
    uint32_t partner, small, partner_mode;
    uint32_t id;
    std::vector<uint32_t> states;
    // Expected calls of both Find and React; 0 in the two rows whose first pick is 8.
    size_t finds;
  };
  // The first draw picks k among the nine idle entries, with 9 wrapping to 0. Stand times 18000
  // and 17999 mark the limit for keeping 0; below it the + 1 in the second draw rules out another
  // 0, and the resulting 3 selects 0xED7AA.
  const Run runs[] = {
      {{9}, 18000, 0, 0, 0, 0x09000036, {}, 1},           // k = 0 kept after a long stand
      {{9}, 18000, 0, kSmall, 0, 0x09000074, {}, 1},      // ... the alternative idle
      {{9, 2}, 17999, 0, 0, 0, 0x09000074, {}, 1},        // k = 0 re-drawn: (2 AND 7) + 1 = 3
      {{5}, 0, 0, 0, 0, 0x09000079, {}, 1},
      {{8, 9}, 0, 0, 0, 0, 0x0900002F, {}, 0},            // k = 8 without partner: 9 AND 7 = 1
      {{8}, 0, kPartner, 0, 0, 0, {43}, 0},               // k = 8 with a partner: handover
      {{6}, 0, kPartner, 0, 0, 0, {43}, 1},
      {{6}, 0, kPartner, 0, 7, 0, {}, 1},                 // partner busy
      {{6}, 0, 0, 0, 0, 0, {}, 1},                        // no partner
  };
  for (const Run& k : runs) {
    reset();
    SCOPED_TRACE(k.draws.front());
    draws_ = k.draws;
    st32(kChar + CA::kAnalogHoldFrames, k.stand);
    st32(guest_data::CurrentThirteenModeObject, k.partner);
    st32(kPartner + CharacterAPartner::kMode, k.partner_mode);
    f("Small").returns(k.small);
    f("Find").returns(kReactor);
    st32(kChar + CA::kFidgetFlag, 1);
    // Each step leaves 20 here and a non-zero countdown blocks the choice, so it has to be 0 again
    // before the next run.
    st32(kChar + CA::kIdleCountdown, 0);
    run(0);
    EXPECT_EQ(f("Flag1504").count(), 1u);
    EXPECT_EQ(f("Flag1504").call(0).args[0], 0u);
    EXPECT_EQ(f("Small").call(0).args[0], 0u);
    // An id of 0 marks the rows that request no animation: the handovers to state 43 and those
    // with a busy or absent partner.
    ASSERT_EQ(f("Request").count(), k.id ? 1u : 0u);
    if (k.id) {
      EXPECT_EQ(f("Request").call(0).args[0], k.id);
    }
    EXPECT_EQ(states(), k.states);
    // The countdown restarts at 20 whatever was picked, even when the step ends up requesting
    // nothing.
    EXPECT_EQ(ld32(kChar + CA::kIdleCountdown), 20u);
    ASSERT_EQ(f("Find").count(), k.finds);
    EXPECT_EQ(f("React").count(), k.finds);
    if (k.finds) {
      EXPECT_EQ(f("Find").call(0).ecx, guest_data::AssetManager);
      EXPECT_EQ(f("Find").call(0).args[0], 0x4100000Eu);
      EXPECT_EQ(f("Find").call(0).args[1], 0x42000001u);
      EXPECT_EQ(f("React").call(0).ecx, kReactor);
    }
    // This pick also clears the fidget flag, which was set to 1 before the run.
    if (k.id == 0x09000079) {
      EXPECT_EQ(ld32(kChar + CA::kFidgetFlag), 0u);
    }
  }
}

}  // namespace default_stand_state_test
