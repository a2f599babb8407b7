#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace idle_state_test {

using V = std::vector<std::string>;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObject = 0x560000;

// The order matters: TransitionsInOrder slices this list to build both the answers and the
// expected log, so it has to match the order in which the handler asks. Turn is missing because it
// is a step without an answer.
const V kTests = {"LineCross", "CameraStep", "Return", "State5", "Action0", "Queued", "Action48", "Action1",
                  "Point", "Probe", "Action3"};

class IdleStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::Float_30D630, 0.01f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F61A0, 0.5f);
    // A count of 160 makes the blend target (160 - 160) * 0.01 = 0, the neutral value for tests
    // that do not care about it.
    st32(guest_data::GameProgressRecord + 4, 160);
    st32(kScene + 376, 0x09000002u);
  }
  // Fakes for a frame; the tests named in `yes` answer true (AL only).
  void fakes(const V& yes, uint32_t random = 0, uint32_t found = kObject) {
    // The upper bytes are filled in both answers, so a handler that tested the whole of eax would
    // take 0xABCD00 for true.
    auto on = [&yes](const std::string& n) -> uint32_t {
      return std::find(yes.begin(), yes.end(), n) != yes.end() ? 0xABCD01u : 0xABCD00u;
    };
    // pops is the number of stack argument bytes the callee releases, 4 for each 32-bit argument;
    // Set, for example, takes three and pops 12.
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    move_ = &fake(guest_addr::MoveFloatTowards, "Move");
    fake(guest_addr::ActivePadIsIdle, "Pad").returns(on("Pad"));
    fake(guest_addr::CharacterB_CheckLineCrossingToState91, "LineCross").returns(on("LineCross"));
    camera_ = &fake(guest_addr::Character_CameraRelativeStep, "CameraStep").pops(4).returns(on("CameraStep"));
    turn_ = &fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(on("Return"));
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(on("State5"));
    fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(on("Action0"));
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(on("Queued"));
    fake(guest_addr::CharacterB_TestAction4Or8, "Action48").pops(8).returns(on("Action48"));
    fake(guest_addr::Character_WasAction1Pressed, "Action1").returns(on("Action1"));
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(on("Point"));
    fake(guest_addr::CharacterB_CheckPushProbeToState87, "Probe").returns(on("Probe"));
    fake(guest_addr::Character_WasAction3Pressed, "Action3").returns(on("Action3"));
    set_ = &fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    // The fake clears the event byte but leaves the animation number at kScene + 376 alone, so
    // whatever the handler reads later in the same frame is the old number with no event pending.
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st8(k.ecx + 1960, 0); });  // a new animation clears the events
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    random_ = &fake(guest_addr::Random_Int, "Random").returns(random);
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).returns(found);
    react_ = &fake(guest_addr::ThirteenModeObject_ReactRandomly, "React");
  }
  // Seeding 0x10 and expecting 0x11 shows that the handler sets bit 0 and keeps the other bits of
  // the field.
  V frame() {
    st32(kChar + 1328, 0x10);
    EXPECT_EQ(call_this(CharacterB_IdleStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(ld32(kChar + 1328), 0x11u);
    return call_log().from(3);  // past ModelFlag, Move, Pad
  }
  // These point at the fakes from the latest fakes() call and are null before it, so a test has to
  // call fakes() before it uses them.
  FakeGuestFunction* move_ = nullptr;
  FakeGuestFunction* camera_ = nullptr;
  FakeGuestFunction* turn_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
  FakeGuestFunction* entry_ = nullptr;
  FakeGuestFunction* random_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* react_ = nullptr;
};

TEST_F(IdleStateTest, EnterAndLeave) {
  for (uint32_t param : {0u, 1u}) {
    clear_calls();
    // The random answer has its top bits set to show the masking: 0xFFFFFFFD & 7 is 5, and 5 + 15
    // gives the 20 expected below.
    fakes({}, 0xFFFFFFFDu);
    auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    st32(kChar + 1328, 0);
    // A value other than 0 makes the reset visible; it is expected for both params, although just
    // param 0 binds the field through Entry.
    stf32(kChar + 1724, 0.7f);
    EXPECT_EQ(call_this(CharacterB_IdleStateHandler, kChar, 1u, param), 8);
    EXPECT_EQ(ld32(kChar + 1328), 1u);
    EXPECT_EQ(random_->calls()[0].ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(ld32(kChar + 1896), 20u);  // (0xFFFFFFFD & 7) + 15
    if (param != 0) {
      EXPECT_EQ(call_log(), (V{"Random", "Request", "Flag1504"}));
      EXPECT_EQ(request_->calls()[0].args[0], 0x090000D2u);
    } else {
      EXPECT_EQ(call_log(), (V{"Random", "Request", "Entry", "Flag1504"}));
      EXPECT_EQ(request_->calls()[0].args[0], 0x09000002u);
      EXPECT_EQ(entry_->calls()[0].args[0], kChar + 1724);
      EXPECT_EQ(entry_->calls()[0].args[1], 0u);
    }
    EXPECT_EQ(ldf32(kChar + 1724), 0.0f);
    EXPECT_EQ(flag.calls()[0].args[0], 1u);
    EXPECT_EQ(flag.calls()[0].args[1], 0u);
  }
  clear_calls();
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  EXPECT_EQ(call_this(CharacterB_IdleStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (V{"Flag1504"}));
  EXPECT_EQ(flag.calls()[0].args[0], 1u);
  EXPECT_EQ(flag.calls()[0].args[1], 0u);
  clear_calls();
  st32(kChar + 1328, 0);
  // A code other than 0, 1 and 2 makes no calls, yet bit 0 of the field at 1328 is still set.
  EXPECT_EQ(call_this(CharacterB_IdleStateHandler, kChar, 7u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + 1328), 1u);
}

TEST_F(IdleStateTest, BlendTargetFollowsTheProgressCount) {
  struct Case { int32_t count; float t; };
  // The target is (160 - count) * 0.01 clamped to 0..1: count 100 gives 0.6, count 0 gives 1.6 and
  // so 1, count 200 gives -0.4 and so 0.
  for (const Case& k : {Case{160, 0.0f}, Case{0, 1.0f}, Case{100, 0.6f}, Case{200, 0.0f}, Case{61, 0.99f}}) {
    clear_calls();
    fakes({"LineCross"});
    st32(guest_data::GameProgressRecord + 4, static_cast<uint32_t>(k.count));
    frame();
    const FakeCall& m = move_->calls()[0];
    EXPECT_EQ(m.args[0], kChar + 1724);
    EXPECT_EQ(m.arg_f32(1), static_cast<float>(static_cast<float>(160 - k.count) * 0.01f > 1.0f
                                                   ? 1.0f
                                                   : std::max(0.0f, static_cast<float>(160 - k.count) * 0.01f)))
        << k.count;
    // Just the clamped ends are compared with the literal, because a product such as 60 * 0.01f
    // need not equal 0.6f to the last bit.
    if (k.t == 0.0f || k.t == 1.0f) {
      EXPECT_EQ(m.arg_f32(1), k.t) << k.count;
    }
    EXPECT_EQ(m.arg_f32(2), 0.01f);
  }
}

TEST_F(IdleStateTest, PadAtRestHoldsTheCountdown) {
  // Here active means that the Pad fake answers true. That answer leaves the countdown at 3, while
  // a false one reloads it to 15.
  for (bool active : {false, true}) {
    clear_calls();
    fakes(active ? V{"Pad", "LineCross"} : V{"LineCross"});
    st32(kChar + 1896, 3);
    frame();
    EXPECT_EQ(ld32(kChar + 1896), active ? 3u : 15u);
  }
}

TEST_F(IdleStateTest, TransitionsInOrder) {
  // Every test answers true from the winner on: the winner alone decides.
  const std::vector<uint32_t> states = {0, 23, 0, 0, 0, 0, 78, 81, 32, 0, 82};
  // For w = 6 the answers from Action48 onward are true, so the log has to stop at Action48
  // followed by Set with state 78. A 0 in states marks a test after which no Set call is expected.
  for (size_t w = 0; w < kTests.size(); ++w) {
    clear_calls();
    fakes(V(kTests.begin() + static_cast<std::ptrdiff_t>(w), kTests.end()));
    st8(kChar + 1960, 1);
    V want(kTests.begin(), kTests.begin() + static_cast<std::ptrdiff_t>(w) + 1);
    // The stick step runs between CameraStep and Return, so it appears once the winner is Return
    // or later.
    if (w >= 2) want.insert(want.begin() + 2, "Turn");
    if (states[w] != 0) want.push_back("Set");
    EXPECT_EQ(frame(), want) << kTests[w];
    if (states[w] != 0) {
      EXPECT_EQ(set_->calls()[0].args[0], states[w]) << kTests[w];
      EXPECT_EQ(set_->calls()[0].args[2], states[w] == 23 ? 1u : 0u);
    }
  }
  // After the loop the pointers refer to the fakes of the last round, in which both steps ran. The
  // arguments are compared as raw 32-bit words.
  EXPECT_EQ(camera_->calls()[0].arg_f32(0), 0.0f);
  EXPECT_EQ((V{std::to_string(turn_->calls()[0].args[0]), std::to_string(turn_->calls()[0].args[3])}),
            (V{std::to_string(0x3DCCCCCDu), "1"}));
}

TEST_F(IdleStateTest, StickLeavesForState16) {
  // The stick pushed beyond the constant leaves right after the default-state test; equal stays.
  for (float stick : {0.75f, 0.5f}) {
    clear_calls();
    fakes({});
    stf32(kChar + 1708, stick);
    st8(kChar + 1960, 0);
    V log = frame();
    // Index 4 follows LineCross, CameraStep, Turn and Return. At 0.5 the comparison with the
    // constant 0.5 is not strictly greater, so State5 stands there instead of Set.
    EXPECT_EQ(log.size() >= 5 && log[4] == "Set", stick > 0.5f) << stick;
    if (stick > 0.5f) {
      EXPECT_EQ(set_->calls()[0].args[0], 16u);
    }
  }
}

TEST_F(IdleStateTest, AnimationD2IsReplacedAtItsEnd) {
  for (uint8_t events : {0, 1}) {
    clear_calls();
    fakes({"Return"});
    st32(kScene + 376, 0x090000D2u);
    st8(kChar + 1960, events);
    stf32(kChar + 1724, 0.5f);
    V want = {"LineCross", "CameraStep"};
    // The replacement comes before the stick step and needs the event bit; without it the
    // animation plays on.
    if (events) want.insert(want.end(), {"Request", "Entry"});
    want.insert(want.end(), {"Turn", "Return"});
    EXPECT_EQ(frame(), want);
    // Move is a fake that writes nothing, so the drop from 0.5 to 0 comes from the handler itself,
    // with or without the event.
    EXPECT_EQ(ldf32(kChar + 1724), 0.0f);
  }
}

TEST_F(IdleStateTest, RandomIdleAnimations) {
  const V tests_none = {"LineCross", "CameraStep", "Turn", "Return", "State5", "Action0", "Queued", "Action48",
                        "Action1", "Point", "Probe", "Action3"};
  // In each row tail lists the calls expected after the full run of failed tests, and idle is the
  // animation requested, with 0 for none.
  struct Case { uint32_t anim; uint8_t events; uint32_t countdown; uint32_t random; uint32_t found; V tail;
                uint32_t idle; };
  const std::vector<Case> cases = {
      {0x09000002u, 0, 0, 0, kObject, {}, 0},                                       // still playing
      {0x090000E1u, 1, 0, 0, kObject, {"Request", "Entry"}, 0},                      // back to standing
      {0x09000002u, 1, 4, 0, kObject, {}, 0},                                       // countdown running
      {0x09000002u, 1, 0, 0, kObject, {"Random", "Request", "Find", "React"}, 0x090000E1u},
      {0x09000002u, 1, 0, 4, kObject, {"Random", "Request", "Find", "React"}, 0x090000E7u},
      {0x09000002u, 1, 0, 5, 0, {"Random", "Request", "Find"}, 0x090000E9u},
      {0x09000002u, 1, 0, 0xFFFFFFFFu, kObject, {"Random", "Request", "Find", "React"}, 0x090000E1u},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Pad has to answer true here, or the handler would reload the countdown to 15 and the rows
    // with countdown 0 would never reach the random choice.
    fakes({"Pad"}, k.random, k.found);
    st32(kScene + 376, k.anim);
    st8(kChar + 1960, k.events);
    st32(kChar + 1896, k.countdown);
    V want = tests_none;
    want.insert(want.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(frame(), want) << k.random;
    if (k.idle != 0) {
      // The reload after an idle animation is 20 whatever the random answer, unlike on entry,
      // where its low three bits are added to 15.
      EXPECT_EQ(ld32(kChar + 1896), 20u);
      EXPECT_EQ(request_->calls()[0].args[0], k.idle) << k.random;
      const FakeCall& f = find_->calls()[0];
      EXPECT_EQ(f.ecx, guest_data::AssetManager);
      EXPECT_EQ((std::vector<uint32_t>{f.args[0], f.args[1], f.args[2], f.args[3]}),
                (std::vector<uint32_t>{0x4100000Eu, 0x42000001u, 0u, 0u}));
      // When the lookup finds nothing, the animation is still requested and just the reaction is
      // left out.
      if (k.found != 0) {
        EXPECT_EQ(react_->calls()[0].ecx, kObject);
      }
    } else {
      EXPECT_EQ(ld32(kChar + 1896), k.countdown);
    }
  }
}

}  // namespace idle_state_test
