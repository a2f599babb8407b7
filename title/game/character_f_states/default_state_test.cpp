/*
 * Runs the default state handler and its two small neighbours against faked guest calls and checks
 * what they call, in which order, with which arguments and what they leave in character memory.
 * The fixture fills the guest constants and an idle table, then installs named fakes; a test puts
 * names into yes_ to make those checks answer yes. It then sends an event through handle and
 * compares the call log, the requested states and the fields. Memory written by one loop pass
 * stays for the next unless the test writes it again, so cases set the fields they depend on.
 */
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace default_state_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;

constexpr uint32_t kDefaultAnim = 0x09000002;
// Stands for the object the lookup finds; the tests compare the address and read nothing behind
// it.
constexpr uint32_t kReactor = 0x530000;

class DefaultStateTest : public HandlerTest {
 protected:
  // The constants must be in guest memory before a frame event runs, because the handler loads
  // them from there on each frame.
  void SetUp() override {
    HandlerTest::SetUp();
    // One eightieth, so 80 counts below the maximum already bring the blend target to 1.
    stf32(guest_data::Float_30D630, 0.0125f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // The bounded counter at its maximum, which makes the blend target 0 unless a test changes it.
    st32(guest_data::GameProgressRecord + 4, 160);
    // Neither zero, 10 nor 15: no variation starts by accident, and a changed countdown can be
    // told from an untouched one.
    st32(kChar + 1896, 5);
    // Idle table: bodies A < B < C < D inside the routine, entries A, B, C, D, A, C.
    uint32_t a = site_of(0x100), b = site_of(0x120), cc = site_of(0x140), d = site_of(0x160);
    // Six entries over four bodies in rising address order, so that the ranks 0 to 3 match the
    // handler's animation list.
    put_words(guest_data::CharacterF_DefaultStateHandler_JumpTable, {a, b, cc, d, a, cc});
    install();
  }
  // Builds an address inside the handler's own routine, which is where the case bodies have to lie
  // to be ranked.
  static uint32_t site_of(uint32_t off) { return guest_addr::CharacterF_DefaultStateHandler + off; }
  // Puts the fakes back to a neutral answer between cases; it installs nothing and leaves guest
  // memory alone. The random and lookup results are set back to 0 because some tests change them.
  void fake_all() {
    clear_calls();
    yes_.clear();
    random_->returns(0);
    find_->returns(0);
  }
  // The strings given here are the names used in yes_ and in the expected logs, so a renamed fake
  // must be renamed there too. The byte counts match the stack arguments a callee pops itself; the
  // cdecl ones, such as Move, have none.
  void install() {
    state_fake();
    test_fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    clear_ = &fake(guest_addr::SlotRecord_Clear, "Clear");
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    // Has to leave a value on the floating-point stack because the handler pops one after the
    // call. It does not write the blend, so tests see just the handler's own writes to that field.
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").returns_st0(0.0);
    test_fake(guest_addr::ActivePadIsIdle, "PadIdle");
    test_fake(guest_addr::Character_CameraRelativeStep, "CamStep", 4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    steer_ = &fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    test_fake(guest_addr::Character_CheckStickToState16, "Stick16", 4);
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    test_fake(guest_addr::Character_TryAction0ToState8, "Action0", 4);
    test_fake(guest_addr::Character_TestPoint10000010, "Point", 4);
    test_fake(guest_addr::CharacterF_ScanAheadAndTestAction4, "Scan", 4);
    test_fake(guest_addr::CharacterF_TestLaunchCharge, "Charge", 4);
    test_fake(guest_addr::CharacterF_IsAction3Held, "Action3", 4);
    test_fake(guest_addr::CharacterF_Step12AB20, "PathObj", 4);
    test_fake(guest_addr::CharacterF_Step12A900, "KeyedObj", 4);
    test_fake(guest_addr::Character_WasActionPressed, "Action1", 4);
    random_ = &fake(guest_addr::Random_Int, "Random").returns(0);
    // Four stack arguments make 16 bytes; zero means nothing was found, so no reaction follows by
    // default.
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).returns(0);
    react_ = &fake(guest_addr::ThirteenModeObject_ReactRandomly, "React");
  }
  // Returns the bytes popped, which is why the tests expect 8. The param of 7 is a filler that
  // this handler does not read.
  int handle(uint32_t event) { return call_this(CharacterF_DefaultStateHandler, kChar, event, 7u); }
  // The frame's calls after the fixed head (Default, ModelFlag, Move, PadIdle, CamStep, Steer).
  Log checks() const {
    Log log = call_log();
    Log out;
    for (const std::string& n : log)
      if (n != "Default" && n != "ModelFlag" && n != "Move" && n != "PadIdle" && n != "CamStep" &&
          n != "Steer")
        out.push_back(n);
    return out;
  }
  FakeGuestFunction *request_, *clear_, *flag_, *move_, *bind_, *steer_, *random_, *find_, *react_;
};

TEST_F(DefaultStateTest, EnterRequestsTheStandAndClearsTheCounters) {
  fake_all();
  // Starts away from zero so that the reset on entry shows.
  stf32(kChar + 1724, 0.5f);
  // Bit 4 is set beforehand to prove that the handler adds bit 0 without losing the others: 0x10
  // becomes 0x11.
  st32(kChar + 1328, 0x10);
  EXPECT_EQ(handle(1), 8);
  EXPECT_EQ(call_log(), (Log{"Flags1Not8", "Request", "Clear", "Flag1504"}));
  EXPECT_EQ(request_->call(0).args[0], kDefaultAnim);
  EXPECT_EQ(clear_->call(0).ecx, kChar + 4864);
  EXPECT_EQ(flag_->call(0).args[0], 1u);
  EXPECT_EQ(flag_->call(0).args[1], 0u);
  EXPECT_EQ(ldf32(kChar + 1724), 0.0f);
  EXPECT_EQ(ld32(kChar + 1896), 15u);
  EXPECT_EQ(ld32(kChar + 1328), 0x11u);
}

TEST_F(DefaultStateTest, EnterWithModelFlagsGoesToState16Only) {
  fake_all();
  yes_ = {"Flags1Not8"};
  stf32(kChar + 1724, 0.5f);
  EXPECT_EQ(handle(1), 8);
  EXPECT_EQ(call_log(), (Log{"Flags1Not8", "State"}));
  // A state call reads as state, the fixed 0, then param.
  EXPECT_EQ(states(), (std::vector<StateCall>{{16, 0, 0}}));
  // Blend and countdown keep the values from before the call, since the early exit comes ahead of
  // the resets.
  EXPECT_EQ(ldf32(kChar + 1724), 0.5f);
  EXPECT_EQ(ld32(kChar + 1896), 5u);
  // Bit 0 is set before the event is looked at, so even this short path leaves it behind.
  EXPECT_EQ(ld32(kChar + 1328), 1u);
}

TEST_F(DefaultStateTest, LeaveClearsTheControllerFlag) {
  fake_all();
  EXPECT_EQ(handle(2), 8);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(flag_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kChar + 1328), 1u);
}

TEST_F(DefaultStateTest, BlendFollowsTheSpentCounter) {
  struct Case { int32_t counter; float target; };
  // x = (160 - counter) x 0.0125, held to 0..1.
  for (const Case& k : std::vector<Case>{{160, 0.0f}, {100, 0.75f}, {80, 1.0f}, {0, 1.0f}, {200, 0.0f}}) {
    fake_all();
    st32(guest_data::GameProgressRecord + 4, static_cast<uint32_t>(k.counter));
    EXPECT_EQ(handle(0), 8);
    ASSERT_EQ(move_->count(), 1u);
    EXPECT_EQ(move_->call(0).args[0], kChar + 1724);
    // A counter of 200 gives -40 x 0.0125 = -0.5 and is held to 0; a counter of 0 gives 2 and is
    // held to 1.
    EXPECT_FLOAT_EQ(move_->call(0).arg_f32(1), k.target) << k.counter;
    EXPECT_FLOAT_EQ(move_->call(0).arg_f32(2), 0.01f);
  }
}

TEST_F(DefaultStateTest, SteersWithTheStandardRates) {
  fake_all();
  yes_ = {"PadIdle"};
  EXPECT_EQ(handle(0), 8);
  ASSERT_EQ(steer_->count(), 1u);
  // The rates are compared as bit patterns, so a constant rounded differently in its last bit
  // would fail.
  EXPECT_EQ(steer_->call(0).args[0], 0x3DCCCCCDu);
  EXPECT_EQ(steer_->call(0).args[1], 0x3D80ADFDu);
  EXPECT_EQ(steer_->call(0).args[2], 0x3E567750u);
}

TEST_F(DefaultStateTest, TransitionOrder) {
  // The log holds the checks after filtering, and states holds the state requests with their
  // arguments. Most cases also say yes to a later check, to prove that the earlier one wins.
  struct Case {
    const char* name;
    std::set<std::string> yes;
    Log log;
    std::vector<StateCall> states;
  };
  const Log all = {"LaunchQ", "Stick16", "State5", "Action0", "Point", "Scan", "Charge", "Action3",
                   "PathObj", "KeyedObj", "Action1"};
  const std::vector<Case> cases = {
      {"return to default ends at once", {"Default", "Scan"}, {}, {}},
      {"camera step", {"CamStep", "Scan"}, {"State"}, {{23, 0, 1}}},
      {"launch on event", {"LaunchQ", "Stick16"}, {"LaunchQ"}, {}},
      {"stick", {"Stick16", "State5"}, {"LaunchQ", "Stick16"}, {}},
      {"state 5", {"State5"}, {"LaunchQ", "Stick16", "State5"}, {}},
      {"action 0", {"Action0", "Point"}, {"LaunchQ", "Stick16", "State5", "Action0"}, {}},
      {"point", {"Point", "Scan"}, {"LaunchQ", "Stick16", "State5", "Action0", "Point", "State"}, {{32, 0, 0}}},
      {"scan then charge", {"Scan", "Charge"},
       {"LaunchQ", "Stick16", "State5", "Action0", "Point", "Scan", "State", "Charge", "State"},
       {{69, 0, 0}, {68, 0, 0}}},
      {"scan alone runs every check", {"Scan"},
       {"LaunchQ", "Stick16", "State5", "Action0", "Point", "Scan", "State", "Charge", "Action3", "PathObj",
        "KeyedObj", "Action1"},
       {{69, 0, 0}}},
      {"action 3", {"Action3", "PathObj"},
       {"LaunchQ", "Stick16", "State5", "Action0", "Point", "Scan", "Charge", "Action3", "State"}, {{72, 0, 0}}},
      {"path object", {"PathObj", "Action1"},
       {"LaunchQ", "Stick16", "State5", "Action0", "Point", "Scan", "Charge", "Action3", "PathObj", "State"},
       {{70, 0, 0}}},
      {"keyed object", {"KeyedObj", "Action1"},
       {"LaunchQ", "Stick16", "State5", "Action0", "Point", "Scan", "Charge", "Action3", "PathObj", "KeyedObj",
        "State"},
       {{71, 0, 0}}},
      {"action 1", {"Action1"},
       {"LaunchQ", "Stick16", "State5", "Action0", "Point", "Scan", "Charge", "Action3", "PathObj", "KeyedObj",
        "Action1", "State"},
       {{17, 0, 0}}},
      {"nothing", {}, all, {}},
  };
  for (const Case& k : cases) {
    fake_all();
    yes_ = k.yes;
    // Keeps the countdown at the 5 from SetUp; being nonzero, it stops the idle variation from
    // adding calls to the log.
    yes_.insert("PadIdle");
    EXPECT_EQ(handle(0), 8) << k.name;
    // Default and CamStep are filtered out, so a frame ended by the first shows an empty log and
    // one ended by the second shows the state request alone.
    EXPECT_EQ(checks(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
  }
}

TEST_F(DefaultStateTest, CheckArguments) {
  fake_all();
  yes_ = {"PadIdle"};
  handle(0);
  struct Case { const char* name; uint32_t arg; };
  for (const Case& k : std::vector<Case>{{"Stick16", 1}, {"State5", 15}, {"Action0", 1}, {"Point", 1},
                                         {"Scan", 0}, {"Charge", 1}, {"Action3", 0}, {"PathObj", 0},
                                         {"KeyedObj", 0}, {"Action1", 1}, {"CamStep", 0}, {"Flags1Not8", 0}}) {
    // The frame event does not call this one, so there is no recorded argument to look up.
    if (std::string(k.name) == "Flags1Not8") continue;   // entry only
    EXPECT_EQ(arg0(k.name), k.arg) << k.name;
  }
  // With no yes the frame asks the eleven checks and requests no state.
  EXPECT_EQ(checks().size(), 11u);
}

TEST_F(DefaultStateTest, PadInUseHoldsTheIdleCountdown) {
  fake_all();
  // Zero would start a variation on an idle pad; here the pad test answers no, so the countdown is
  // refilled before it is read.
  st32(kChar + 1896, 0);
  EXPECT_EQ(handle(0), 8);   // pad in use: 15, no idle variation
  EXPECT_EQ(ld32(kChar + 1896), 15u);
  EXPECT_EQ(random_->count(), 0u);
}

TEST_F(DefaultStateTest, AnimationAfterReturnRestoresTheStand) {
  // The expected count applies to requests and bindings alike, since the two calls are made as a
  // pair.
  struct Case { uint32_t anim; uint32_t bits; uint32_t requests; float blend; };
  for (const Case& k : std::vector<Case>{{0x090000D2, 1, 2, 0.0f},    // both the D2 step and the end step
                                         {0x090000D2, 0, 0, 0.0f},
                                         {kDefaultAnim, 1, 0, 0.4f},
                                         {0x09000050, 1, 1, 0.4f},
                                         {0x09000050, 2, 0, 0.4f}}) {
    fake_all();
    yes_ = {"PadIdle"};
    // The faked request does not change this id, so with 0x090000D2 and the hand-over bit both
    // steps see a reason to request: two calls.
    st32(kScene + 376, k.anim);
    // Bit 0 is the hand-over bit; the value 2 shows that another bit does not trigger the request.
    st32(kChar + 1960, k.bits);
    stf32(kChar + 1724, 0.4f);
    EXPECT_EQ(handle(0), 8);
    EXPECT_EQ(request_->count(), k.requests) << std::hex << k.anim;
    EXPECT_EQ(bind_->count(), k.requests);
    for (const FakeCall& r : request_->calls()) EXPECT_EQ(r.args[0], kDefaultAnim);
    for (const FakeCall& b : bind_->calls()) {
      EXPECT_EQ(b.args[0], kChar + 1724);
      EXPECT_EQ(b.args[1], 0u);
    }
    // The blend drops to 0 with 0x090000D2 even without the hand-over bit, and keeps its 0.4 with
    // the other animations.
    EXPECT_EQ(ldf32(kChar + 1724), k.blend);
  }
}

TEST_F(DefaultStateTest, IdleVariationByTheTitleTable) {
  struct Case { uint32_t random; uint32_t anim; };
  // k = r mod 6 names entries A, B, C, D, A, C: the four animations in the order of the bodies.
  const std::vector<Case> cases = {{0, 0x090000E1}, {7, 0x090000E7}, {2, 0x0900012C}, {3, 0x0900012D},
                                   {4, 0x090000E1}, {0xFFFFFFFF, 0x0900012D}, {11, 0x0900012C}};
  for (const Case& k : cases) {
    fake_all();
    yes_ = {"PadIdle"};
    random_->returns(k.random);
    // Written again for each case because the previous pass left 10 there.
    st32(kChar + 1896, 0);
    EXPECT_EQ(handle(0), 8);
    EXPECT_EQ(ld32(kChar + 1896), 10u);
    EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
    // 11 mod 6 is 5, the second entry for body C, so it plays the same animation as 2; 7 mod 6 is
    // 1 and plays that of B.
    EXPECT_EQ(first_args(*request_), std::vector<uint32_t>{k.anim}) << k.random;
    ASSERT_EQ(find_->count(), 1u);
    EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
    EXPECT_EQ(find_->call(0).args[0], 0x4100000Eu);
    EXPECT_EQ(find_->call(0).args[1], 0x42000001u);
    EXPECT_EQ(find_->call(0).args[2], 0u);
    EXPECT_EQ(find_->call(0).args[3], 0u);
    EXPECT_EQ(react_->count(), 0u);
  }
}

TEST_F(DefaultStateTest, IdleVariationWakesTheReactingObject) {
  fake_all();
  yes_ = {"PadIdle"};
  find_->returns(kReactor);
  st32(kChar + 1896, 0);
  EXPECT_EQ(handle(0), 8);
  ASSERT_EQ(react_->count(), 1u);
  EXPECT_EQ(react_->call(0).ecx, kReactor);
  // The request comes before the lookup, so the character's animation is asked for whether or not
  // an object is found.
  EXPECT_EQ(call_log().last(4), (Log{"Random", "Request", "Find", "React"}));
}

TEST_F(DefaultStateTest, NoIdleVariationWhileCounting) {
  fake_all();
  yes_ = {"PadIdle"};
  st32(kChar + 1896, 3);
  EXPECT_EQ(handle(0), 8);
  EXPECT_EQ(random_->count(), 0u);
  EXPECT_EQ(ld32(kChar + 1896), 3u);
}

TEST_F(DefaultStateTest, EnterDefaultAnimationHandlerActsOnEntryOnly) {
  // 3 is an event without a meaning here; like 0 and 2 it must request nothing and still pop its 8
  // bytes.
  for (uint32_t event : {0u, 1u, 2u, 3u}) {
    fake_all();
    EXPECT_EQ(call_this(CharacterF_EnterDefaultAnimationHandler, kChar, event, 9u), 8);
    EXPECT_EQ(first_args(*request_), event == 1 ? std::vector<uint32_t>{kDefaultAnim} : std::vector<uint32_t>{});
  }
}

TEST_F(DefaultStateTest, WasAction1PressedReducesToABool) {
  for (uint32_t answer : {0u, 1u, 5u, 0x100u}) {
    fake_all();
    // Replaces the yes or no fake with one that returns the raw number, so that values other than
    // 0 and 1 reach the handler.
    fake(guest_addr::Character_WasActionPressed, "Action1").pops(4).returns(answer);
    EXPECT_EQ(call_this(CharacterF_WasAction1Pressed, kChar, 0x77u), 4);
    // 0x100 is the telling case: the full register is nonzero but its low byte is 0, so the result
    // must be 0.
    EXPECT_EQ(c.al(), (answer & 0xFF) != 0 ? 1 : 0) << answer;
  }
}

}  // namespace default_state_test
