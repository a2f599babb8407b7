/*
 * Checks five state handlers of one character by running each against guest memory with its
 * callees replaced by fakes, then comparing call order, arguments and stored values. The fixture
 * lays out a character, a scene and a motion block, and frame() stores the stick and event words
 * before it calls a handler in its per-frame mode. Tests that loop call fake_all before each case,
 * so the log starts empty and that case's yes answers apply. Some fakes also write guest memory,
 * and the handler sees those writes later in the same frame.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace level_states_test {

// Arbitrary guest addresses, spaced 0x10000 apart so that the field offsets used here, up to 4872
// on the character, stay inside their own block.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kMarker = 0x530000;
constexpr uint32_t kModel = 0x540000;   // the first attachment; its node is at +4
constexpr uint32_t kPad = 0x550000;
// Ids that select the first and second stage of CharacterB_StateHandler10ED10, which goes by the
// animation word at kScene + 376.
constexpr uint32_t kB3 = 0x090000B3, kB4 = 0x090000B4;

// Holds the memory layout, the fakes and the frame() helper that the tests share. The
// trailing-underscore pointers let a test look up the calls of one fake, while call_log() gives
// the order across all of them.
class LevelStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    st32(kScene + 316, kModel + 4);
    // With this byte at 0, handlers 10E790 and 10E970 request state 16 and poll no actions, so the
    // default has to be 0x04 for the other exits to be reachable.
    st8(kMotion + 348, 0x04);
    // The expected numbers in the tests follow from the values stored here and not from the symbol
    // names; FloatQuarter, for one, holds 0.5. With 2, 3 and 10 below, a height difference of -0.5
    // gives a rate of 10 + 3 x (2 x -0.5) = 7.
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_318B88, -0.05f);
    stf32(guest_data::Float_2F61A0, 0.25f);
    stf32(guest_data::Float_31C9F8, -1.0f);
    stf32(guest_data::PortalFadeScale, 2.0f);
    stf32(guest_data::Float_2F1A28, 3.0f);
    stf32(guest_data::BodyImpulseLimit, 10.0f);
    stf32(guest_data::FloatQuarter, 0.5f);
    stf32(guest_data::Float_2F0AF0, 0.75f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 2);
    fake_all({});
  }
  // Empties the call log and installs the fakes again, with the names in yes answering true and
  // the other queries false. A test that wants a different return value, such as a failed Find,
  // must set it after this call.
  void fake_all(const std::vector<std::string>& yes) {
    clear_calls();
    // The answer sits in the low byte only: 0xAB01 is yes and 0xAB00 is no. The upper bits are
    // deliberately non-zero, so a handler that tested the whole register would take a no for a yes
    // and fail.
    auto on = [yes](const char* n) {
      for (const auto& y : yes)
        if (y == n) return 0xAB01u;
      return 0xAB00u;
    };
    fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(on("Default"));
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(on("Queued"));
    trigger_ = &fake(guest_addr::Character_CheckState5Trigger, "Trigger5").pops(4).returns(on("Trigger5"));
    flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    sync_ = &fake(guest_addr::CharacterB_SyncLevelMarker, "Sync").pops(4);
    // Stores the requested id as the current animation at once, so a handler that compares the
    // animation again in the same frame already sees the new stage.
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(kScene + 376, k.args[0]);
    });
    // Records the request but changes no state, so a handler that carries on after one exit can be
    // seen asking for a second.
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kMarker);
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::Character_WasActionPressed, "Action0").pops(4).returns(on("Action0"));
    a48_ = &fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(on("Action4Or8"));
    fake(guest_addr::Character_WasAction1Pressed, "Action1").returns(on("Action1"));
    fake(guest_addr::Character_WasAction3Pressed, "Action3").returns(on("Action3"));
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(on("Point"));
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // Leaves 7.0 in the smoothed value at +1712, which lets tests tell whether a handler read that
    // field before or after the steering step.
    heading_ = &fake(guest_addr::CharacterB_StickHeadingStep, "Heading").pops(4).does([](GuestContext&, const FakeCall&) {
      stf32(kChar + 1712, 7.0f);
    });
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    word_ = &fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    f1504_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    masks_ = &fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    // The result is read when the fake runs, not when it is installed, so a test may set
    // query_result after fake_all.
    query_ = &fake(guest_addr::Character_QueryObjectsAndReact, "Query").does([this](GuestContext&, const FakeCall&) {
      st32(kChar + 3360, query_result);
    });
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  }
  // First argument of each state request, in call order; empty when the handler asked for none.
  std::vector<uint32_t> states() const {
    std::vector<uint32_t> s;
    for (const FakeCall& k : state_->calls()) s.push_back(k.args[0]);
    return s;
  }
  // Runs one per-frame call, which is mode 0. The three fields are written on each call, so a
  // value from an earlier case cannot leak in, and seen is 0 unless given. Handlers must return 8
  // whichever way they leave.
  void frame(GuestFn fn, float stick, uint32_t events, uint32_t seen = 0) {
    stf32(kChar + 1708, stick);
    st32(kChar + 1960, events);
    st32(kChar + 1964, seen);
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
  }
  uint32_t query_result = 0;
  // These point at what fake() returned, so the fixture does not free them. Each fake_all call
  // sets them again.
  FakeGuestFunction *trigger_, *flag_, *sync_, *anim_, *state_, *find_, *destroy_, *rate_, *a48_, *consume_,
      *heading_, *entry_, *word_, *f1504_, *masks_, *query_, *rumble_, *accum_;
};

using Strings = std::vector<std::string>;

// A guard that answers yes must stop the handler there: the log ends with that guard's name. Stick
// 1.0 and the end event are set so that a handler that ran on would also request a state and show
// up in the log.
TEST_F(LevelStatesTest, GuardsEndTheFrame) {
  struct Case { GuestFn fn; std::string yes; Strings log; };
  const std::vector<Case> cases = {
      {CharacterB_StateHandler10E680, "Default", {"Default"}},
      {CharacterB_StateHandler10E680, "Queued", {"Default", "Queued"}},
      {CharacterB_StateHandler10E790, "Trigger5", {"Default", "Queued", "Trigger5"}},
      {CharacterB_StateHandler10EC20, "Trigger5", {"Default", "Queued", "Trigger5"}},
      {CharacterB_StateHandler10ED10, "Queued", {"Default", "Queued"}},
  };
  for (const Case& k : cases) {
    fake_all({k.yes});
    stf32(kMotion + 124, -1.0f);
    frame(k.fn, 1.0f, 1);
    EXPECT_EQ(call_log(), k.log) << k.yes;
    EXPECT_EQ(ldf32(kMotion + 124), -1.0f);   // the floor comes after the guards
    if (k.yes == "Trigger5") {
      EXPECT_EQ(trigger_->calls()[0].args[0], 10u);
    }
  }
}

// A stick above 0.1 requests 94 without returning, and event bit 1 then requests 94 or 92
// depending on the same stick test. So 0.5 with the event gives two requests, while 0.1 with the
// event gives only 92.
TEST_F(LevelStatesTest, Handler10E680ExitsByStickAndEndEvent) {
  struct Case { float stick; uint32_t events; std::vector<uint32_t> states; };
  const std::vector<Case> cases = {
      {0.5f, 1, {94, 94}},   // both exits fire
      {0.5f, 0, {94}},
      {0.1f, 1, {92}},       // equal to the threshold counts as at rest
      {0.0f, 0, {}},
  };
  for (const Case& k : cases) {
    fake_all({});
    stf32(kMotion + 124, -1.0f);
    frame(CharacterB_StateHandler10E680, k.stick, k.events);
    Strings want = {"Default", "Queued", "Trigger5", "ModelFlag", "Sync"};
    for (size_t i = 0; i < k.states.size(); ++i) want.push_back("State");
    EXPECT_EQ(call_log(), want);
    EXPECT_EQ(states(), k.states) << k.stick;
    // The field started at -1.0, below the floor, and is raised to -0.1 on a frame that passes the
    // guards.
    EXPECT_EQ(ldf32(kMotion + 124), -0.1f);
    EXPECT_EQ(flag_->calls()[0].args[0], 1u);
    EXPECT_EQ(flag_->calls()[0].args[1], 0u);
    EXPECT_EQ(sync_->calls()[0].args[0], 1u);
  }
}

// Mode 1 enters a state and requests its animation; mode 2 leaves it and removes the marker
// object. 10EC20 has no marker to remove, so its leave must make no calls.
TEST_F(LevelStatesTest, EnterAndLeave) {
  EXPECT_EQ(call_this(CharacterB_StateHandler10E680, kChar, 1u, 0u), 8);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000158u);
  EXPECT_EQ(call_this(CharacterB_StateHandler10E790, kChar, 1u, 0u), 8);
  EXPECT_EQ(anim_->calls().back().args[0], 0x0900015Au);
  // A third argument of 5 picks a different entry animation, the one that the per-frame call later
  // replaces with 0x0900015A.
  EXPECT_EQ(call_this(CharacterB_StateHandler10E790, kChar, 1u, 5u), 8);
  EXPECT_EQ(anim_->calls().back().args[0], 0x090000D2u);
  EXPECT_EQ(call_this(CharacterB_StateHandler10EC20, kChar, 1u, 0u), 8);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000157u);
  for (GuestFn fn : {CharacterB_StateHandler10E680, CharacterB_StateHandler10E790}) {
    fake_all({});
    // The marker is kept as an id, not a pointer: leaving looks 41 up in the asset manager and
    // destroys whatever object comes back.
    st32(kChar + 1796, 41);
    EXPECT_EQ(call_this(fn, kChar, 2u, 0u), 8);
    EXPECT_EQ(call_log(), (Strings{"Find", "Destroy"}));
    EXPECT_EQ(find_->calls()[0].ecx, guest_data::AssetManager);
    EXPECT_EQ(find_->calls()[0].args[0], 41u);
    EXPECT_EQ(destroy_->calls()[0].ecx, kMarker);
  }
  fake_all({});
  // When the lookup finds nothing, the handler must not call destroy on a null object.
  find_->returns(0);
  EXPECT_EQ(call_this(CharacterB_StateHandler10E680, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Strings{"Find"}));
  fake_all({});
  EXPECT_EQ(call_this(CharacterB_StateHandler10EC20, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

// The actions are polled in a fixed order and the first yes wins: Action0 and Point together give
// 95, not 99. A level byte of 0 comes before all of them, so Action0 is not even asked and 16 is
// requested right after Sync.
TEST_F(LevelStatesTest, Handler10E790ActionsAndLevel) {
  struct Case { Strings yes; uint8_t level; std::vector<uint32_t> states; std::string last; };
  const std::vector<Case> cases = {
      {{"Action0", "Point"}, 0x04, {95}, "Action0"},
      {{"Action4Or8", "Action1"}, 0x04, {97}, "Action4Or8"},
      {{"Action1"}, 0x04, {96}, "Action1"},
      {{"Action3"}, 0x04, {98}, "Action3"},
      {{"Point"}, 0x04, {99}, "Point"},
      {{}, 0x04, {}, "Point"},
      {{"Action0"}, 0x00, {16}, "Sync"},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    st8(kMotion + 348, k.level);
    // Already the looping animation, so the switch away from 0x090000D2 plays no part in these
    // cases.
    st32(kScene + 376, 0x0900015A);
    frame(CharacterB_StateHandler10E790, 0.0f, 0);
    EXPECT_EQ(states(), k.states);
    // The state request must directly follow the query that said yes and end the log, which proves
    // that no later action was polled.
    if (!k.states.empty()) {
      EXPECT_EQ(call_log().last(2), (Strings{k.last, "State"}));
    } else {
      EXPECT_EQ(call_log().back(), k.last);
    }
    if (k.last == "Action4Or8") {
      EXPECT_EQ(a48_->calls()[0].args[0], 0u);
      EXPECT_EQ(a48_->calls()[0].args[1], 3u);
    }
  }
}

// The end event swaps animation 0x090000D2 for 0x0900015A. The stick exit to 94 does not return,
// so Action3 is still polled in the same frame and adds 98.
TEST_F(LevelStatesTest, Handler10E790StickThenAnimationSwitch) {
  st32(kScene + 376, 0x090000D2);
  fake_all({"Action3"});
  frame(CharacterB_StateHandler10E790, 0.5f, 1);
  EXPECT_EQ(states(), (std::vector<uint32_t>{94, 98}));   // the stick exit goes on
  EXPECT_EQ(anim_->calls()[0].args[0], 0x0900015Au);
  // Another animation with the end event switches nothing.
  fake_all({});
  st32(kScene + 376, 0x09000001);
  frame(CharacterB_StateHandler10E790, 0.0f, 1);
  EXPECT_TRUE(anim_->calls().empty());
}

// Here the stick exit also needs bit 4 of the seen word: 0xFB, the low byte with only that bit
// clear, gives nothing even at stick 0.5. Each state request comes with one Consume(0), so the row
// with both exits consumes twice.
TEST_F(LevelStatesTest, Handler10EC20SeenWordAndEnd) {
  struct Case { float stick; uint32_t events, seen; std::vector<uint32_t> states; size_t consumed; };
  const std::vector<Case> cases = {
      {0.5f, 0, 4, {94}, 1},
      {0.1f, 0, 4, {}, 0},
      {0.5f, 1, 4, {94, 94}, 2},
      {0.0f, 1, 0, {92}, 1},
      {0.5f, 0, 0xFB, {}, 0},
  };
  for (const Case& k : cases) {
    fake_all({});
    frame(CharacterB_StateHandler10EC20, k.stick, k.events, k.seen);
    EXPECT_EQ(states(), k.states);
    ASSERT_EQ(consume_->calls().size(), k.consumed);
    for (const FakeCall& f : consume_->calls()) EXPECT_EQ(f.args[0], 0u);
    EXPECT_TRUE(flag_->calls().empty());
    EXPECT_TRUE(sync_->calls().empty());
  }
}

// On entry a smoothed value of 0.25 or less becomes 0.2 and a larger one is kept. NaN fails the
// comparison and passes through unchanged. The result is also copied to +1756, whose address goes
// to the model entry.
TEST_F(LevelStatesTest, Handler10E970Enter) {
  struct Case { float smoothed, want; };
  for (const Case& k : std::vector<Case>{{0.5f, 0.5f}, {0.25f, 0.2f}, {0.1f, 0.2f}, {NAN, NAN}}) {
    fake_all({});
    stf32(kChar + 1712, k.smoothed);
    EXPECT_EQ(call_this(CharacterB_StateHandler10E970, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), (Strings{"Anim", "Entry"}));
    EXPECT_EQ(anim_->calls()[0].args[0], 0x09000156u);
    EXPECT_EQ(entry_->calls()[0].args[0], kChar + 1756);
    EXPECT_EQ(entry_->calls()[0].args[1], 0u);
    // Compared as raw words, since a NaN would never compare equal as a float.
    EXPECT_EQ(ld32(kChar + 1712), ld32(kChar + 1756));
    if (std::isnan(k.want)) {
      EXPECT_TRUE(std::isnan(ldf32(kChar + 1712)));
    } else {
      EXPECT_EQ(ldf32(kChar + 1712), k.want);
    }
  }
}

// The rate follows the height difference d, scene +204 minus motion +228, only inside a narrow
// band and is a flat 80 outside it. At d = -1.0 it is already 80, so the lower end is excluded.
TEST_F(LevelStatesTest, Handler10E970RateFollowsTheHeight) {
  struct Case { float d, rate; };
  const std::vector<Case> cases = {
      {-0.5f, 7.0f},    // 10 + 3 x (2 x -0.5)
      {0.0f, 10.0f},
      {0.1f, 80.0f},    // the band's limits give 80
      {-1.0f, 80.0f},
      {0.5f, 80.0f},
      {-3.0f, 80.0f},
  };
  for (const Case& k : cases) {
    fake_all({});
    stf32(kMotion + 228, 10.0f);
    stf32(kScene + 204, 10.0f + k.d);
    stf32(kChar + 1712, 0.75f);
    frame(CharacterB_StateHandler10E970, 0.0f, 0);
    // The scene holds the node address, kModel + 4, so the handler must step back 4 bytes to reach
    // the object it calls.
    EXPECT_EQ(rate_->calls()[0].ecx, kModel);
    EXPECT_EQ(rate_->calls()[0].arg_f32(0), k.rate) << k.d;
    EXPECT_EQ(ldf32(kChar + 1756), 0.75f);   // copied before the steering step
    EXPECT_EQ(heading_->calls()[0].args[0], 0u);
  }
  // The full order for a frame without any yes, taken from the last case. Unlike the other
  // handlers, this one does its model work before the guards and asks Trigger5 before Queued.
  EXPECT_EQ(call_log(), (Strings{"ModelFlag", "Heading", "Rate", "Sync", "Default", "Trigger5", "Queued", "Action0",
                                 "Action4Or8", "Action1", "Action3", "Point"}));
}

// The height difference and both products stay on the x87 stack; only the rate is stored as the
// argument. Expected bits from a model of the steps with exact fractions, each rounded to 53 or
// 24 bits as the control word says and the rate to f32.
TEST_F(LevelStatesTest, Handler10E970RateKeepsTheScaledHeight) {
  stf32(guest_data::PortalFadeScale, 0x1.f72acp+0f);
  stf32(guest_data::Float_2F1A28, 0x1.e6deb8p+1f);
  stf32(guest_data::BodyImpulseLimit, 0x1.07682cp+3f);
  // The two control words differ in the precision field, and the expected rates differ by one unit
  // in the last place of an f32. The height difference is about 0.033, inside the band, so the
  // scaled formula runs and not the flat 80.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.0f34eep+3f}, {0x007F, 0x1.0f34fp+3f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    fake_all({});
    c.g_fpu_cw = cw;
    stf32(kMotion + 228, 0x1.a937aap+3f);
    stf32(kScene + 204, 0x1.aa42cp+3f);
    frame(CharacterB_StateHandler10E970, 0.0f, 0);
    // Compared by bits because an approximate match would accept either result and miss an
    // intermediate value rounded too early.
    EXPECT_EQ(bits(rate_->calls()[0].arg_f32(0)), bits(want));
  }
}

// The level test beats the actions and the actions beat the end event, with one request per frame
// at most. The end event leads to 92 only with the stick at 0.1 or below; at 0.5 the state goes
// on.
TEST_F(LevelStatesTest, Handler10E970Exits) {
  struct Case { Strings yes; uint8_t level; float stick; uint32_t events; std::vector<uint32_t> states; };
  const std::vector<Case> cases = {
      {{}, 0x00, 0.0f, 1, {16}},
      {{"Action1"}, 0x04, 0.0f, 1, {96}},
      {{}, 0x04, 0.0f, 1, {92}},
      {{}, 0x04, 0.1f, 1, {92}},
      {{}, 0x04, 0.5f, 1, {}},
      {{}, 0x04, 0.0f, 0, {}},
      {{"Default"}, 0x00, 0.0f, 1, {}},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    st8(kMotion + 348, k.level);
    frame(CharacterB_StateHandler10E970, k.stick, k.events);
    EXPECT_EQ(states(), k.states);
    if (k.states == std::vector<uint32_t>{92}) {
      EXPECT_EQ(state_->calls()[0].args[2], 1u);
    }
    if (k.states == std::vector<uint32_t>{16}) {
      EXPECT_EQ(ldf32(kChar + 1712), 14.0f);   // 7 (from the steering fake) x 2
    }
    EXPECT_EQ(rate_->calls().size(), 1u);      // the rate and the marker run before the guards
    EXPECT_EQ(sync_->calls().size(), 1u);
  }
}

// Leaving sets the model rate back to a plain 60 after removing the marker. With no model attached
// the rate call is skipped, so the null test has to come before the 4-byte step back from the
// node.
TEST_F(LevelStatesTest, Handler10E970LeaveWithAndWithoutModel) {
  EXPECT_EQ(call_this(CharacterB_StateHandler10E970, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Strings{"Find", "Destroy", "Rate"}));
  EXPECT_EQ(rate_->calls()[0].arg_f32(0), 60.0f);
  fake_all({});
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterB_StateHandler10E970, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Strings{"Find", "Destroy"}));
}

TEST_F(LevelStatesTest, Handler10ED10EnterAndLeave) {
  // Non-zero start values, so the checks below prove that entering clears both fields.
  st32(kChar + 1776, 0xFF);
  stf32(kChar + 1744, 3.0f);
  EXPECT_EQ(call_this(CharacterB_StateHandler10ED10, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Strings{"Anim", "Consume", "Flag1504"}));
  EXPECT_EQ(anim_->calls()[0].args[0], kB3);
  EXPECT_EQ(consume_->calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
  EXPECT_EQ(f1504_->calls()[0].args[0], 0u);
  EXPECT_EQ(f1504_->calls()[0].args[1], 0u);
  fake_all({});
  EXPECT_EQ(call_this(CharacterB_StateHandler10ED10, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Strings{"Word1720", "Flag1504", "Find", "Destroy", "Rate"}));
  EXPECT_FLOAT_EQ(word_->calls()[0].arg_f32(0), 0.2f);
  EXPECT_EQ(word_->calls()[0].args[1], 0u);
  EXPECT_EQ(f1504_->calls()[0].args[0], 1u);
  EXPECT_EQ(rate_->calls()[0].arg_f32(0), 60.0f);
}

// One frame that runs the whole first stage: the events arm the query, the query finds something,
// the pad rumbles and the second animation is requested.
TEST_F(LevelStatesTest, Handler10ED10FirstStageArmsAndQueries) {
  st32(kScene + 376, kB3);
  // The four floats are halved each frame. The third, at +2092, goes from 3.0 to 1.5 and is what
  // the speed at +1744 is derived from.
  put_floats(kChar + 2084, {1.0f, 2.0f, 3.0f, 4.0f});
  query_result = 5;
  stf32(kChar + 4872, 0.0f);
  // The two event bits come in the same frame as the query, so Masks and Consume must run before
  // Query in the log.
  frame(CharacterB_StateHandler10ED10, 0.0f, 0x800 | 0x4);
  EXPECT_EQ(call_log(), (Strings{"Default", "Queued", "Trigger5", "ModelFlag", "Sync", "Heading", "Masks", "Consume",
                                 "Query", "Rumble", "Anim"}));
  EXPECT_EQ(floats_at(kChar + 2084, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(masks_->calls()[0].args[0], 4u);
  EXPECT_EQ(masks_->calls()[0].args[1], 256u);
  EXPECT_EQ(ldf32(kChar + 1716), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1720), 1.0f);
  EXPECT_EQ(rumble_->calls()[0].ecx, kPad);
  // The pad number is the active pad index stored in SetUp.
  EXPECT_EQ(rumble_->calls()[0].args[0], 2u);
  EXPECT_EQ(rumble_->calls()[0].args[1], 64u);
  EXPECT_EQ(rumble_->calls()[0].args[2], 50u);
  EXPECT_EQ(ld32(kChar + 1776), 0x1u | 0x2u | 0x8u);
  EXPECT_EQ(anim_->calls()[0].args[0], kB4);
  EXPECT_EQ(ldf32(kChar + 1744), 3.0f);   // damped 1.5 over the frame time 0.5
  EXPECT_EQ(ldf32(kChar + 4872), 1.0f);   // still written in the frame the second stage starts
}

TEST_F(LevelStatesTest, Handler10ED10FirstStageEndEvent) {
  // With the stick at rest the second stage starts and the query does not run that frame.
  st32(kScene + 376, kB3);
  st32(kChar + 1776, 1);
  // An answer is ready, so a query that did run would be acted on; the empty call list shows that
  // the animation change alone stops it.
  query_result = 5;
  // Halved to 0.5 and divided by the frame time 0.5, this gives the 1.0 expected at +1744.
  stf32(kChar + 2092, 1.0f);
  // A stale value, to show that starting the second stage resets this word.
  st32(kChar + 1780, 9);
  frame(CharacterB_StateHandler10ED10, 0.1f, 1);
  EXPECT_TRUE(query_->calls().empty());
  EXPECT_EQ(anim_->calls()[0].args[0], kB4);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
  EXPECT_EQ(ldf32(kChar + 1744), 1.0f);
  EXPECT_TRUE(states().empty());
  // With the stick pushed it leaves for 94 without the second animation.
  fake_all({});
  // The animation fake moved the word to kB4 in the first half, so the first stage has to be set
  // again.
  st32(kScene + 376, kB3);
  frame(CharacterB_StateHandler10ED10, 0.5f, 1);
  EXPECT_EQ(states(), (std::vector<uint32_t>{94}));
  EXPECT_TRUE(anim_->calls().empty());
  EXPECT_EQ(consume_->calls()[0].args[0], 1u);
}

// Flag bit 1 at +1776 is enough to run the query without a new event. A result of 0 means no
// rumble, no second animation and no write to +4872.
TEST_F(LevelStatesTest, Handler10ED10NoAnswerKeepsTheStage) {
  st32(kScene + 376, kB3);
  st32(kChar + 1776, 1);
  query_result = 0;
  frame(CharacterB_StateHandler10ED10, 0.0f, 0);
  EXPECT_EQ(query_->calls().size(), 1u);
  EXPECT_TRUE(rumble_->calls().empty());
  EXPECT_TRUE(anim_->calls().empty());
  EXPECT_EQ(ldf32(kChar + 4872), 0.0f);
}

// The second stage slows the stored speed and adds it to the movement along the third axis only.
// The end event then leaves for 92 at rest or 94 with the stick pushed.
TEST_F(LevelStatesTest, Handler10ED10SecondStage) {
  struct Case { float stick; uint32_t events; std::vector<uint32_t> states; };
  for (const Case& k : std::vector<Case>{{0.0f, 0x14, {}}, {0.0f, 1, {92}}, {0.5f, 1, {94}}}) {
    fake_all({});
    st32(kScene + 376, kB4);
    stf32(kChar + 1744, 2.0f);
    stf32(kChar + 1712, 0.6f);
    // All four low bits are set so that the 0x14 row shows exactly which one is dropped: 0xF
    // becomes 0x7, so bit 8 goes and the others stay.
    st32(kChar + 1776, 0xF);
    st32(kChar + 1780, 0);
    stf32(kChar + 4872, 0.0f);
    frame(CharacterB_StateHandler10ED10, k.stick, k.events);
    // The slowed value is stored first and the same 1.5 is passed on, not the old 2.0.
    EXPECT_EQ(ldf32(kChar + 1744), 1.5f);
    EXPECT_EQ(accum_->calls()[0].arg_f32(0), 0.0f);
    EXPECT_EQ(accum_->calls()[0].arg_f32(1), 0.0f);
    EXPECT_EQ(accum_->calls()[0].arg_f32(2), 1.5f);
    EXPECT_TRUE(masks_->calls().empty());
    EXPECT_EQ(ldf32(kChar + 4872), 0.0f);
    EXPECT_EQ(states(), k.states);
    if (k.events == 0x14) {
      EXPECT_EQ(ld32(kChar + 1780), 1u);
      EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
      EXPECT_EQ(ld32(kChar + 1776), 0x7u);
    }
  }
}

// With an animation that is neither stage, the end event and a pushed stick must have no effect.
// Only the shared part up to the steering step runs, including the halving of the four floats.
TEST_F(LevelStatesTest, Handler10ED10OtherAnimationOnlyDamps) {
  st32(kScene + 376, 0x09000001);
  put_floats(kChar + 2084, {1.0f, 1.0f, 1.0f, 1.0f});
  frame(CharacterB_StateHandler10ED10, 0.5f, 0xFFFF);
  EXPECT_EQ(call_log(), (Strings{"Default", "Queued", "Trigger5", "ModelFlag", "Sync", "Heading"}));
  EXPECT_EQ(floats_at(kChar + 2084, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}

}  // namespace level_states_test
