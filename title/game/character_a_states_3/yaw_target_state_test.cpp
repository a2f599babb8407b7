/*
 * Exercises CharacterA_YawTargetState on guest memory with its callees replaced by logging fakes.
 * SetUp links a character to a scene object, a motion record and one attachment; run then dirties
 * the fields the handler resets, calls it with a code and checks the resets. The tests read the
 * call log, the recorded arguments and guest memory for code 0 (step), 1 (enter), 2 (leave) and 5,
 * which makes no calls. The log is cleared at the start of a run, but guest memory and answers_
 * carry over from one run to the next within a test.
 */
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"
#include "title/game/character_base/character_object.h"

namespace yaw_target_state_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace YT = YawTargetState;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kItem = 0x520000;

class YawTargetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    // The list head points at the link inside the item, not at its start, so the handler has to
    // subtract the link offset; the step test checks this by expecting kItem itself in ecx.
    st32(kScene + kCharacterASceneAttachments, kItem + kCharacterAAttachmentLink);
    // Fixture values, not the ones the names suggest: FloatTenth holds 0.5 here. Halves and
    // quarters are exact in binary, so the tests can compare floats for equality.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_30E270, 0.75f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    // The fake looks its answer up when it is called, so a test can change answers_ between runs
    // without registering the fake again. A name with no entry answers 0. The inner lambda copies
    // n because it outlives this call.
    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      std::string n = name;
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Default", guest_addr::Character_ReturnToDefaultState, 0);
    answer("Action0", guest_addr::CharacterA_TryAction0ToState8Guarded, 4);
    answer("Stick", guest_addr::Character_TakeDelayedStickSample, 0);
    // The last value is the number of argument bytes the callee removes, four per word: SetState
    // takes three words, so 12. Create removes none, as its caller cleans the stack.
    for (auto [addr, name, pops] : {std::tuple{guest_addr::Character_SetModelFlag, "ModelFlag", 8u},
                                    {guest_addr::Character_SetWord1720, "Word1720", 8u},
                                    {guest_addr::RateNode_SetRate, "Rate", 4u},
                                    {guest_addr::Character_RequestAnimation, "Anim", 4u},
                                    {guest_addr::Character_SetBehaviourState, "SetState", 12u},
                                    {guest_addr::CreateTypedObject, "Create", 0u}}) {
      fakes_[name] = &fake(addr, name).pops(pops);
    }
    // The returned 1.25 differs from both the current yaw (0.5) and the target (2.0) in the step
    // test, so finding it in the scene proves that the result was stored.
    fakes_["Turn"] = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).returns_st0(1.25);
    // The argument is an address, so the four floats are copied during the call, before the memory
    // behind it can change.
    fakes_["Translate"] = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { moved_ = floats_at(k.args[0], 4); });
  }
  // Runs the handler once and checks what holds for the codes tried here: 8 argument bytes
  // released, vertical speed zeroed, motion flag bit 0 set, the block of words cleared and input
  // bit 0 dropped (0xFF becomes 0xFE). The fields are dirtied first so that a skipped reset shows.
  void run(uint32_t code, uint32_t param = 0) {
    clear_calls();
    st8(kModel + MR::kMotionFlags, 0x10);
    stf32(kModel + MR::kVerticalSpeed, 3.0f);
    guest_fill32(kChar + YT::kClearedWords, 7, YT::kClearedCount);
    st32(kChar + CA::kInputFlags, 0xFF);
    EXPECT_EQ(call_this(CharacterA_YawTargetState, kChar, code, param), 8);
    EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
    EXPECT_EQ(ld8(kModel + MR::kMotionFlags) & 1, 1);
    for (uint32_t k = 0; k < YT::kClearedCount; ++k) EXPECT_EQ(ld32(kChar + YT::kClearedWords + 4 * k), 0u);
    EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFEu);
  }
  // Copies the first n argument words of the i-th logged call to the named fake.
  Words args(const char* name, int n, size_t i = 0) {
    const FakeCall& k = fakes_[name]->call(i);
    return Words(k.args, k.args + n);
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<std::string, uint32_t> answers_;
  Floats moved_;
};

TEST_F(YawTargetTest, StepDriftsTurnsAndStartsTheAnimation) {
  // Traced for the first component: 2 * 0.5 = 1 is the translation, and 2 * 0.75 = 1.5 is what
  // stays as drift for the next step.
  put_floats(kChar + YT::kDrift, {2, -4, 8, 1});
  stf32(kChar + YT::kTargetYaw, 2.0f);
  stf32(kScene + CS::kYaw, 0.5f);
  // Starts as current so that the 0 expected below shows the new yaw marking the transform as out
  // of date.
  st8(kScene + CS::kTransformCurrent, 1);
  st32(kChar + YT::kParam, 3);
  run(0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Word1720", "Translate", "Turn", "Rate", "Anim"}));
  EXPECT_EQ(args("ModelFlag", 2), (Words{1, 0}));
  EXPECT_EQ(args("Word1720", 2), (Words{bits(1.0f), 0}));
  EXPECT_EQ(moved_, (Floats{1, -2, 4, 0.5f}));  // from the values before the decay
  EXPECT_EQ(floats_at(kChar + YT::kDrift, 4), (Floats{1.5f, -3, 6, 0.75f}));
  const FakeCall& t = fakes_["Turn"]->call(0);
  EXPECT_EQ((Floats{t.arg_f32(0), t.arg_f32(1), t.arg_f32(2), t.arg_f32(3)}),
            (Floats{0.5f, 2.0f, 0.05f, std::numbers::pi_v<float>}));
  EXPECT_EQ(t.args[4], 0u);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 1.25f);
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0);
  EXPECT_EQ(fakes_["Rate"]->call(0).ecx, kItem);
  EXPECT_EQ(fakes_["Rate"]->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(args("Anim", 1), (Words{0x09000080}));
  // Param 3 asked for animation 0x09000080 and param 2 asks for 0x09000081. With the attachment
  // list empty, the Rate call must be skipped rather than made on a null item.
  st32(kChar + YT::kParam, 2);
  st32(kScene + kCharacterASceneAttachments, 0);
  run(0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Word1720", "Translate", "Turn", "Anim"}));
  EXPECT_EQ(args("Anim", 1), (Words{0x09000081}));
}

TEST_F(YawTargetTest, ExitsWhileTheAnimationPlays) {
  struct Case {
    uint32_t events, open, action0, stick, def;
    // Compared with the end of the call log, so the calls before it are not checked by this test.
    Log tail;
    bool ended;
    // Bit 1 of the motion flags after the run. The run starts with 0x10, so a 2 means this call
    // set it; the rows where an exit is taken expect 0.
    uint8_t bit1;
  } cases[] = {
      {0, 0, 0, 0, 0, {"Default"}, false, 2},
      {0x10, 0, 0, 0, 0, {"Default", "Action0", "Stick"}, false, 2},  // event 0x10 opens the exits
      {0x10, 0, 1, 0, 0, {"Default", "Action0"}, false, 0},
      {0x10, 0, 0, 1, 0, {"Stick", "SetState"}, true, 0},
      {0x4, 0, 0, 0, 0, {"Default", "SetState"}, true, 0},
      {0x4, 0, 0, 0, 1, {"Default"}, false, 0},
      {0x0, 1, 0, 0, 0, {"Action0", "Stick"}, false, 2},
  };
  for (const Case& k : cases) {
    st32(kScene + CharacterScene::kAnimationId, 0x09000081);
    st32(kChar + CA::kEventBits, k.events);
    st32(kChar + YT::kExitsOpen, k.open);
    answers_["Action0"] = k.action0;
    answers_["Stick"] = k.stick;
    answers_["Default"] = k.def;
    // Already inside the clamp range, so the speed clamp does not disturb these cases.
    stf32(kChar + CA::kForwardSpeed, 0.25f);
    run(0);
    EXPECT_EQ(call_log().last(k.tail.size()), k.tail) << k.events << k.open << k.stick;
    EXPECT_EQ(ld8(kModel + MR::kMotionFlags) & 2, k.bit1) << k.events << k.open << k.stick;
    if (k.ended) {
      EXPECT_EQ(args("SetState", 3), (Words{1, 0, 0}));
    }
  }
}

TEST_F(YawTargetTest, SpeedClampedAtTheEnd) {
  for (auto [before, after] : {std::pair{0.75f, 0.5f}, {0.25f, 0.25f}, {-1.0f, 0.0f}}) {
    st32(kScene + CharacterScene::kAnimationId, 0x09000080);
    st32(kChar + CA::kEventBits, 0x4);
    stf32(kChar + CA::kForwardSpeed, before);
    run(0);
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), after) << before;
  }
  // The upper clamp first: 0.5 is then tested against the lower bound.
  stf32(guest_data::FloatZero, 0.6f);
  // Here 0.75 is cut to 0.5, which is below 0.6 and so becomes 0. In the other order 0.75 would
  // pass the lower test and end as 0.5.
  stf32(kChar + CA::kForwardSpeed, 0.75f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.0f);
}

TEST_F(YawTargetTest, EnterAndLeave) {
  put_floats(kChar + YT::kPlacePoint, {1, 2, 3, 4});
  stf32(kChar + YT::kTargetYaw, 0.5f);
  put_words(kChar + YT::kWords2212, {1, 2, 3, 4});
  st32(kChar + YT::kExitsOpen, 1);
  stf32(kChar + YT::kWord1744, 9.0f);
  Words w;
  // Reads twelve words from the guest stack, starting 4 bytes above esp to step over the return
  // address.
  fakes_["Create"]->does([&w](GuestContext&, const FakeCall& k) {
    w.clear();
    for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
  });
  // Param 0 and 1 each pick an animation; 7 picks none, yet the object is still created and the
  // fields are still reset.
  for (auto [param, anim] : {std::pair{0u, 0x09000081u}, {1u, 0x09000080u}, {7u, 0u}}) {
    run(1, param);
    if (anim != 0) {
      EXPECT_EQ(call_log(), (Log{"Anim", "Create"}));
      EXPECT_EQ(args("Anim", 1), (Words{anim}));
    } else {
      EXPECT_EQ(call_log(), (Log{"Create"}));
    }
    EXPECT_EQ(ld32(kChar + YT::kParam), param);
    // The 0x10 that run wrote is kept, with bits 0 and 1 added.
    EXPECT_EQ(ld8(kModel + MR::kMotionFlags), 0x13);
    EXPECT_EQ(ld32(kChar + YT::kExitsOpen), 0u);
    EXPECT_EQ(ld32(kChar + YT::kWord1744), 0u);
    EXPECT_EQ(floats_at(kChar + YT::kWords2212, 4), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(w, (Words{0x01000040, 0x0400005C, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0, bits(0.5f), 0, 0,
                        0, bits(1.0f)}));
  }
  run(2);
  EXPECT_EQ(call_log(), (Log{"Rate"}));
  EXPECT_EQ(fakes_["Rate"]->call(0).arg_f32(0), 60.0f);
  // A code outside 0 to 2 calls nothing, though the resets checked in run still take place.
  run(5);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace yaw_target_state_test
