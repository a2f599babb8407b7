/*
 * Runs the state handler against a small character, scene, model record and camera laid out in
 * guest memory, with the handler's callees replaced by fakes. The fixture links these objects and
 * makes the step's callees answer 0, so by default a step runs through to its velocity copy. A
 * test then changes a field or an answer, calls the handler with phase 0, 1 or 2, and checks the
 * bytes popped, the arguments, the call order and the memory left behind. Fields are addressed by
 * plain byte offsets, so a changed layout constant shows up as a failure.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace character_g_main_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x531000;

class MainStateTest : public GuestTest {
 protected:
  // Links the objects as the handler walks them: character to scene to record, and owner to
  // camera. The fake for the slot-record clear is left out, so a test that enters the state has to
  // add it.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(guest_data::FloatZero, 0.0f);
    answer("Move", 0, 4);
    answer("ProbeA", 0, 4);
    answer("ProbeB", 0, 4);
    answer("Held", 0, 4);
    answer("Restart", 0, 4);
    answer("Message", 0, 4);
    answer("Pressed", 0, 4);
    answer("Consume", 0, 4);
    answer("Side", 0, 8);
    answer("Alternate", 0, 4);
    answer("Set1720", 0, 8);
    // The byte counts follow the stack arguments at four bytes apiece: none for these two, 4 for a
    // call with one argument, 8 for two and 12 for the three of SetState.
    answer("Queued", 0, 0);
    answer("Default", 0, 0);
    answer("Bit56", 0, 4);
    answer("Bit5", 0, 4);
    answer("State25", 0, 4);
    answer("State24", 0, 4);
    answer("Motion", 0, 4);
    answer("SetState", 0, 12);
  }
  // A fake by name with its answer and the bytes it pops.
  FakeGuestFunction& answer(const std::string& name, uint32_t value, uint32_t pops) {
    // An unknown name makes at() throw, so a misspelt fake fails its test at once.
    static const std::map<std::string, uint32_t> kAddr = {
        {"Move", guest_addr::CharacterG_LargeStep130FB0},
        {"ProbeA", guest_addr::CharacterG_ProbeMarkerStepA},
        {"ProbeB", guest_addr::CharacterG_ProbeMarkerStepB},
        {"Held", guest_addr::CharacterG_IsAction0Or4Or1Held},
        {"Restart", guest_addr::Character_RestartAnimation},
        {"Message", guest_addr::CharacterG_SendModelMessagePair},
        {"Pressed", guest_addr::Character_WasActionPressed},
        {"Consume", guest_addr::Character_ConsumeAction},
        {"Side", guest_addr::CharacterG_LaunchFromSidePoint},
        {"Alternate", guest_addr::CharacterG_LaunchAlternating},
        {"Set1720", guest_addr::Character_SetWord1720},
        {"Queued", guest_addr::Character_ApplyQueuedBehaviourState},
        {"Default", guest_addr::Character_ReturnToDefaultState},
        {"Bit56", guest_addr::CharacterG_TestModelFlagBit5Or6},
        {"Bit5", guest_addr::CharacterG_TestModelFlagBit5},
        {"State25", guest_addr::CharacterG_TestState25Trigger},
        {"State24", guest_addr::CharacterG_TestState24Trigger},
        {"Motion", guest_addr::Character_TestMotionCondition},
        {"SetState", guest_addr::Character_SetBehaviourState},
        {"Clear", guest_addr::SlotRecord_Clear},
    };
    FakeGuestFunction& f = fake(kAddr.at(name), name).pops(pops).returns(value);
    // Answering a name again replaces this pointer, so calls() reads from the fake set up last.
    fakes_[name] = &f;
    return f;
  }
  // The name must have been passed to answer() first, or at() throws.
  const std::vector<FakeCall>& calls(const std::string& name) { return fakes_.at(name)->calls(); }
  // Runs phase 0 with param 0. The result is the number of stack bytes the handler popped, which
  // the tests expect to be 8.
  int step() { return call_this(CharacterG_StateHandler131DA0, kChar, 0u, 0u); }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(MainStateTest, FrameStartsWithTheCameraFlagAndTheMovementStep) {
  // One bit is already set, so the expected 0x2001 shows that the step adds its flag and keeps the
  // others. The record word goes from 0x10 to 0x11 in the same way.
  st32(kCamera + 904, 1);
  st16(kRecord + 8, 0x10);
  stf32(kRecord + 124, 5.0f);
  put_floats(kChar + 2308, {1.0f, 2.0f, 3.0f, 4.0f});
  // The fake changes the state in the middle of the step, which shows that the handler reads the
  // state after the movement call.
  answer("Move", 0, 4).does([](GuestContext&, const FakeCall& k) { st32(k.ecx + 2028, 76); });
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(ld32(kCamera + 904), 0x2001u);
  EXPECT_EQ(ld16(kRecord + 8), 0x11u);
  EXPECT_EQ(ld32(kRecord + 124), 0u);
  EXPECT_EQ(calls("Move")[0].args[0], 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Move"})) << "state 76 ends the frame";
  EXPECT_EQ(ld32(kChar + 2324), 0u) << "no copy of the velocity";
}

TEST_F(MainStateTest, ProbesAlternateAndTheVelocityIsKept) {
  put_floats(kChar + 2308, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kChar + 1820, 9);
  // Both counts used here have a nonzero upper part, so the choice has to come from the low bit:
  // 0x101 is odd, 0x100 even.
  st32(guest_data::SteppedFrameCount, 0x101);
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(calls("ProbeA").size(), 1u);
  EXPECT_TRUE(calls("ProbeB").empty());
  EXPECT_EQ(ld32(kChar + 1820), 0u);
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(calls("Set1720")[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(calls("Set1720")[0].args[1], 0u);
  st32(guest_data::SteppedFrameCount, 0x100);
  EXPECT_EQ(step(), 8);
  // The call records were not cleared between the two steps, so a size of 1 also shows that the
  // first step left probe B alone.
  EXPECT_EQ(calls("ProbeB").size(), 1u);
}

// The events value is written straight to the character's event bits: 1 is the end of the
// animation, 4 the release event. The restarts list holds the expected animation ids in call
// order, and an empty list means no restart.
struct AnimCase { const char* name; uint32_t anim, events; bool held; std::vector<uint32_t> restarts; };

TEST_F(MainStateTest, AnimationCycle) {
  const AnimCase cases[] = {
      {"base ends, held", 0x09000005, 1, true, {0x090000F0}},
      {"base ends, released", 0x09000005, 1, false, {}},
      {"base, release event", 0x09000005, 4, false, {}},
      {"hold start ends", 0x090000F0, 1, true, {0x09000025}},
      {"hold start, release event", 0x090000F0, 4, false, {0x09000005}},
      {"hold loop ends, released", 0x09000025, 1, false, {0x09000005}},
      {"boost loop ends, held", 0x09000122, 1, true, {}},
      {"boost loop, release event", 0x09000122, 4, false, {0x09000005}},
      {"other", 0x09000033, 5, false, {}},
  };
  for (const AnimCase& k : cases) {
    clear_calls();
    answer("Held", k.held ? 1 : 0, 4);
    // Clearing the event bits here mimics what a restart does to them. It matters for the release
    // test, which reads the bits again after the chain.
    answer("Restart", 0, 4).does([](GuestContext&, const FakeCall& f) { st32(f.ecx + 1960, 0); });
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, k.events);
    EXPECT_EQ(step(), 8) << k.name;
    std::vector<uint32_t> restarts;
    // Collects every restart of the step, so a second, unwanted one would fail the comparison too.
    for (const FakeCall& f : calls("Restart")) restarts.push_back(f.args[0]);
    EXPECT_EQ(restarts, k.restarts) << k.name;
  }
}

TEST_F(MainStateTest, LaunchASendsTheReadyMessageAndLaunchesBothSides) {
  // A count of 1 makes this the last launch. The cooldown is not written in this test, which
  // relies on it reading as no more than zero.
  st16(guest_data::GameProgressRecord + 78, 1);
  answer("Pressed", 1, 4);
  EXPECT_EQ(step(), 8);
  std::vector<std::string> launch;
  for (const std::string& n : call_log()) {
    // Drops the movement, probe and transition calls, so the comparison covers the launch order
    // alone.
    if (n == "Message" || n == "Pressed" || n == "Consume" || n == "Side" || n == "Alternate") launch.push_back(n);
  }
  // The first message, with 1, goes out before the press is looked at; the second, with 0, belongs
  // to the launch itself.
  EXPECT_EQ(launch, (std::vector<std::string>{"Message", "Pressed", "Consume", "Message", "Side", "Side"}));
  EXPECT_EQ(calls("Message")[0].args[0], 1u);
  EXPECT_EQ(calls("Message")[1].args[0], 0u);
  EXPECT_EQ(calls("Pressed")[0].args[0], 8u);
  EXPECT_EQ(calls("Consume")[0].args[0], 8u);
  EXPECT_EQ(calls("Side")[0].args[0], 0u);
  EXPECT_EQ(calls("Side")[1].args[0], 1u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 78), 0u);

  // The press still answers yes, so the empty counter is what holds the launch back.
  clear_calls();
  EXPECT_EQ(step(), 8);
  EXPECT_TRUE(calls("Message").empty()) << "counter 0: no ready message";
  EXPECT_TRUE(calls("Side").empty());
}

TEST_F(MainStateTest, LaunchesWaitForTheirCooldownsAndRunAThenB) {
  st16(guest_data::GameProgressRecord + 78, 5);
  st16(guest_data::GameProgressRecord + 76, 5);
  // With counts of 5 and a press reported, the two cooldowns are the one thing in the way. Nothing
  // may be consumed or counted down while they run.
  stf32(kChar + 4860, 1.0f);
  stf32(kChar + 4864, 1.0f);
  answer("Pressed", 1, 4);
  EXPECT_EQ(step(), 8);
  EXPECT_TRUE(calls("Message").empty());
  EXPECT_TRUE(calls("Consume").empty());
  EXPECT_TRUE(calls("Side").empty());
  EXPECT_TRUE(calls("Alternate").empty());
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 78), 5u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 76), 5u);

  clear_calls();
  // Exactly zero is the edge of the cooldown test and has to count as ready.
  stf32(kChar + 4860, 0.0f);
  stf32(kChar + 4864, 0.0f);
  EXPECT_EQ(step(), 8);
  std::vector<std::string> launch;
  for (const std::string& n : call_log()) {
    if (n == "Side" || n == "Alternate") launch.push_back(n);
  }
  EXPECT_EQ(launch, (std::vector<std::string>{"Side", "Side", "Alternate"}));
  // The first press query belongs to kind A and asks for action 8, the second to kind B with
  // action 7.
  EXPECT_EQ(calls("Pressed")[1].args[0], 7u);
  EXPECT_EQ(calls("Alternate")[0].args[0], 0u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 78), 4u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 76), 4u);
}

TEST_F(MainStateTest, TransitionChainTakesTheFirstThatFires) {
  // A state of -1 marks the two callees that deal with the change themselves, for which no
  // SetState call is expected.
  struct Case { const char* fires; int32_t state; };
  const Case cases[] = {
      {"Queued", -1}, {"Default", -1}, {"Bit56", 26}, {"Bit5", 49}, {"State25", 25}, {"State24", 24}, {"Motion", 6},
  };
  for (const Case& k : cases) {
    clear_calls();
    for (const char* n : {"Queued", "Default", "Bit56", "Bit5", "State25", "State24", "Motion"}) {
      // A single callee answers yes in each case, and the pop count follows its number of
      // arguments.
      answer(n, std::string(n) == k.fires ? 1 : 0, std::string(n) == "Queued" || std::string(n) == "Default" ? 0 : 4);
    }
    // The velocity is nonzero and the previous velocity zero, so a copy made in spite of a
    // transition would show up in the first word.
    put_floats(kChar + 2308, {1.0f, 2.0f, 3.0f, 4.0f});
    guest_fill32(kChar + 2324, 0, 4);
    EXPECT_EQ(step(), 8) << k.fires;
    if (k.state >= 0) {
      ASSERT_EQ(calls("SetState").size(), 1u) << k.fires;
      EXPECT_EQ(calls("SetState")[0].args[0], static_cast<uint32_t>(k.state)) << k.fires;
    } else {
      EXPECT_TRUE(calls("SetState").empty()) << k.fires;
    }
    EXPECT_EQ(ld32(kChar + 2324), 0u) << k.fires << ": no copy after a transition";
  }
  // The records were cleared at the start of each case, so these calls come from the last one,
  // Motion.
  EXPECT_EQ(calls("Consume")[0].args[0], 0u) << "state 6 consumes action 0";
  // Held action: no state 6.
  clear_calls();
  answer("Motion", 1, 4);
  answer("Held", 1, 4);
  EXPECT_EQ(step(), 8);
  EXPECT_TRUE(calls("SetState").empty());
  EXPECT_EQ(ldf32(kChar + 2324), 1.0f);
}

TEST_F(MainStateTest, EnterAndLeave) {
  answer("Clear", 0, 0);
  // Eight values fill both the velocity and the previous velocity behind it, since entering clears
  // the two together.
  put_floats(kChar + 2308, {1, 2, 3, 4, 5, 6, 7, 8});
  stf32(kChar + 1772, 0.7f);
  st32(kChar + 1904, 9);
  answer("Held", 1, 4);
  EXPECT_EQ(call_this(CharacterG_StateHandler131DA0, kChar, 1u, 0u), 8);
  EXPECT_EQ(calls("Restart")[0].args[0], 0x090000F0u);
  EXPECT_EQ(ldf32(kChar + 1772), 0.0f);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kChar + 2308 + 4 * i), 0u);
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  ASSERT_EQ(calls("Clear").size(), 2u);
  EXPECT_EQ(calls("Clear")[0].ecx, kChar + 4868);
  EXPECT_EQ(calls("Clear")[1].ecx, kChar + 4932);

  clear_calls();
  answer("Held", 0, 4);
  EXPECT_EQ(call_this(CharacterG_StateHandler131DA0, kChar, 1u, 0u), 8);
  EXPECT_EQ(calls("Restart")[0].args[0], 0x09000005u);

  clear_calls();
  // Nonzero values again, so that param 1 can be seen to leave the speed level and velocity alone.
  put_floats(kChar + 2308, {1, 2, 3, 4});
  stf32(kChar + 1772, 0.7f);
  EXPECT_EQ(call_this(CharacterG_StateHandler131DA0, kChar, 1u, 1u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Clear", "Clear"})) << "param 1 keeps the animation";
  EXPECT_EQ(ldf32(kChar + 1772), 0.7f);
  EXPECT_EQ(ldf32(kChar + 2308), 1.0f);

  // Leave.
  clear_calls();
  auto& step1301 = fake(guest_addr::CharacterG_Step1301F0, "Step1301F0").pops(12);
  // An object is found for two of the four ids. All four must be looked up in field order, yet
  // just 0x580012 and 0x580014 may be destroyed.
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x12 || k.args[0] == 0x14 ? 0x580000 + k.args[0] : 0;
  });
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  put_words(kChar + 1792, {0x11, 0x12, 0x13, 0x14});
  // With every bit set beforehand, the result 0xFFFFDFFF shows that a single flag is cleared.
  st32(kCamera + 904, 0xFFFFFFFF);
  put_floats(kCamera + 772, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(CharacterG_StateHandler131DA0, kChar, 2u, 0u), 8);
  EXPECT_EQ(step1301.calls()[0].args[0], bits(0.0f));
  EXPECT_EQ(step1301.calls()[0].args[1], 1u);
  EXPECT_EQ(step1301.calls()[0].args[2], 0u);
  EXPECT_EQ(ld32(kCamera + 904), 0xFFFFDFFFu);
  EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  ASSERT_EQ(find.calls().size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(find.calls()[i].args[0], 0x11 + i);
  ASSERT_EQ(destroy.calls().size(), 2u);
  EXPECT_EQ(destroy.calls()[0].ecx, 0x580012u);
  EXPECT_EQ(destroy.calls()[1].ecx, 0x580014u);
  EXPECT_EQ(call_log().back(), "Message");
  EXPECT_EQ(calls("Message").back().args[0], 1u);

  // Without a camera the camera steps are skipped.
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(CharacterG_StateHandler131DA0, kChar, 2u, 0u), 8);
  EXPECT_EQ(step(), 8);
}

}  // namespace character_g_main_state_test
