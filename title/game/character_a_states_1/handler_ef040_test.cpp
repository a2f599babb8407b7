/*
 * Drives CharacterA_HandlerEF040 with its callees replaced by fakes, so a test judges it by the
 * calls it makes, their order and arguments, and the guest memory it writes. SetUp links
 * character, scene object, motion record and camera; run then performs phase 1 (enter), 2 (leave)
 * or 0 (one frame), and anim chooses the animation that a frame sees. A frame passes a series of
 * tests that can each end it, so a test makes one fake return 1 and checks which calls no longer
 * follow. reset puts the fakes back to zero but leaves guest memory alone, so windows, event bits
 * and speeds carry over within a test.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace handler_ef040_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot134 = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x560000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;

// The three stack arguments of one Character_SetBehaviourState call. The defaulted comparison lets
// a test check the number, order and arguments of the state changes in a single expectation.
struct StateCall {
  uint32_t state, param, flags;
  bool operator==(const StateCall&) const = default;
};
using States = std::vector<StateCall>;

class HandlerEF040Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    st32(kChar, kVtable);
    // Guest pointers take four bytes, so slot 134 lies 536 bytes into the table.
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    // Bit 0 starts set so that the tests can tell adding or removing one bit from overwriting the
    // whole word.
    st32(kCamera + CameraModeState::kFlags, 0x1);
    // The number is the bytes of stack arguments the callee removes, four for each word. A wrong
    // value would leave the guest stack unbalanced after the call. Returning 0 makes the yes/no
    // tests fail by default, so a frame runs through to its last check.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot134, "Slot134", 0},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::CharacterA_DampAndTestOpposedMotionA, "OpposedA", 4},
             {guest_addr::CharacterA_DampAndTestOpposedMotionB, "OpposedB", 4},
             {guest_addr::Character_AddYawRotatedVecToAccumB, "AccumB", 4},
             {guest_addr::Character_IsAction1Active, "Action1", 4},
             {guest_addr::Character_HasMotionOrRising, "Motion", 0},
             {guest_addr::Character_SpawnEffectAndSound, "DD600", 8},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // The vector is copied during the call, because the memory behind the pointer may hold
    // something else once the handler goes on.
    f("AccumB").does([this](GuestContext&, const FakeCall& k) {
      accum_.push_back(floats_at(k.args[0], 4));
    });
    // Spoils the distance on a state change. A handler that wrote the distance before the call
    // would read back 99, so LaterExits also proves that the write comes after it.
    f("SetState").does([this](GuestContext&, const FakeCall&) {
      stf32(kChar + CA::kDistance1748, 99.0f);  // the enter of the next state
    });
  }
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
    clear_calls();
    accum_.clear();
  }
  // at() throws on a misspelt name, where operator[] would add a null pointer and then dereference
  // it.
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The 8 is the size of the two stack arguments, phase and param, that the handler must pop.
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_HandlerEF040, kChar, phase, 6u), 8); }
  void anim(uint32_t id) { st32(kScene + kCharacterASceneAnimation, id); }
  States states() {
    States s;
    for (const FakeCall& k : f("SetState").calls()) s.push_back({k.args[0], k.args[1], k.args[2]});
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::vector<Floats> accum_;
};

TEST_F(HandlerEF040Test, EnterAndLeave) {
  // Non-zero start values show that the zeros checked after entering are written by the handler.
  put_words(kChar + CA::kMotionWindow, {1, 1});
  stf32(kChar + CA::kSmoothSpeed, 3.0f);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Slot134", "Request"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x0900004Fu);
  EXPECT_EQ(floats_at(kChar + CA::kLinkPoint, 4), (Floats{0.0f, -0.4f, 0.4f, 0.0f}));
  EXPECT_EQ(ld32(kChar + CA::kMotionWindow), 0u);
  EXPECT_EQ(ld32(kChar + CA::kActionWindow), 0u);
  EXPECT_EQ(ldf32(kChar + CA::kSmoothSpeed), 0.0f);
  // Entering adds bit 0x100 to the 0x1 from SetUp; leaving takes only that bit away again.
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x101u);
  run(2);
  EXPECT_EQ(f("Flag1504").call(0).args[0], 1u);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1u);
  // Without a camera nothing else changes.
  st32(kOwner + CameraOwner::kCurrent, 0);
  // With a null current camera, both phases just have to finish and pop their arguments.
  run(1);
  run(2);
}

TEST_F(HandlerEF040Test, FirstAnimationMovesOnlyInsideItsWindow) {
  anim(0x0900004F);
  put_floats(kChar + CA::kLinkPoint, {0.0f, -0.4f, 0.5f, 0.0f});
  // A closed window (0) and the value 2 both give no motion, so the handler cannot simply test for
  // non-zero.
  for (uint32_t window : {0u, 2u}) {
    st32(kChar + CA::kMotionWindow, window);
    run(0);
  }
  EXPECT_EQ(f("OpposedA").count(), 0u);
  EXPECT_TRUE(accum_.empty());
  st32(kChar + CA::kMotionWindow, 1);
  run(0);
  run(0);
  EXPECT_EQ(f("OpposedA").call(0).arg_f32(0), 0.95f);
  ASSERT_EQ(accum_.size(), 2u);
  EXPECT_EQ(accum_[0], (Floats{0.0f, -0.4f, 0.5f, 0.0f}));
  // Two frames inside the window add the third component twice, 0.5 + 0.5 = 1.0; the two earlier
  // frames outside it added nothing.
  EXPECT_EQ(ldf32(kChar + CA::kSmoothSpeed), 1.0f);
  EXPECT_EQ(ld16(kRecord + MR::kMotionFlagsWord), 1u);
  // Test A fires: state 24 before the motion.
  reset();
  f("OpposedA").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{{24, 0, 0}}));
  EXPECT_TRUE(accum_.empty());
}

TEST_F(HandlerEF040Test, FirstAnimationEvents) {
  anim(0x0900004F);
  struct Case {
    uint8_t events;
    uint32_t window;
    bool second;
  };
  // Bit 0x04 opens the window and bit 0x08 closes it. With both set (0x0C) the result is 0, so
  // closing has the last word. Bit 0x01 requests the second animation and does not keep 0x04 from
  // opening the window.
  const Case cases[] = {{0x04, 1, false}, {0x0C, 0, false}, {0x08, 0, false}, {0x05, 1, true}};
  for (const Case& k : cases) {
    reset();
    st32(kChar + CA::kMotionWindow, 0);
    st8(kChar + CA::kEventBits, k.events);
    run(0);
    EXPECT_EQ(ld32(kChar + CA::kMotionWindow), k.window) << int(k.events);
    EXPECT_EQ(f("Request").count(), k.second ? 1u : 0u);
  }
  // Reads the call left by the last case, so the case that requests an animation must stay at the
  // end of the table.
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000152u);
}

TEST_F(HandlerEF040Test, SecondAnimation) {
  anim(0x09000152);
  // The fourth component is 1.0 here so that the scaling by 0.75 shows on it too. The motion
  // window is not set, yet this animation still moves.
  put_floats(kChar + CA::kLinkPoint, {0.0f, -0.4f, 0.4f, 1.0f});
  run(0);
  ASSERT_EQ(accum_.size(), 1u);
  EXPECT_EQ(accum_[0], (Floats{0.0f, -0.4f * 0.75f, 0.4f * 0.75f, 0.75f}));
  // The end event ends in state 5 unless action 1 is held.
  st8(kChar + CA::kEventBits, 0x01);
  run(0);
  EXPECT_EQ(states(), (States{{5, 0, 0}}));
  EXPECT_EQ(f("Action1").call(0).args[0], 0u);
  reset();
  f("Action1").returns(1);
  run(0);
  EXPECT_TRUE(states().empty());
  EXPECT_EQ(call_log().back(), "Test4840");
  reset();
  // The event bit is still set and action 1 is free again, which alone would give state 5. Getting
  // only state 24 proves that the opposed-motion test comes first and ends the frame.
  f("OpposedA").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{{24, 0, 0}}));
  EXPECT_TRUE(accum_.empty());
}

TEST_F(HandlerEF040Test, LaterExits) {
  // This ID has no branch of its own in the handler, so the frame goes straight to the exits
  // shared by the animations.
  anim(0x09000001);
  f("OpposedB").returns(1);
  // Both tests would fire; the single state 24 shows that OpposedB is asked before the motion
  // test.
  f("Motion").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{{24, 0, 0}}));
  EXPECT_EQ(f("OpposedB").call(0).arg_f32(0), 0.25f);
  // The motion test: the distance handed on is +1744, limited to 1.5.
  struct Case {
    float sum, handed;
  };
  const Case cases[] = {{0.0f, 0.0f}, {1.25f, 1.25f}, {1.5f, 1.5f}, {2.5f, 1.5f}};
  for (const Case& k : cases) {
    reset();
    f("Motion").returns(1);
    // Set as well, to show that the motion exit to state 17 wins over the exit to state 49.
    f("Test4840").returns(1);
    st32(kChar + CA::kEventBits, 0x1);
    stf32(kChar + CA::kSmoothSpeed, k.sum);
    run(0);
    EXPECT_EQ(states(), (States{{17, 0, 0}}));
    EXPECT_EQ(ldf32(kChar + CA::kDistance1748), k.handed);
    // The exit adds bit 0x400 and keeps the 0x1 that was already there.
    EXPECT_EQ(ld32(kChar + CA::kEventBits), 0x401u);
    EXPECT_EQ(ld32(kChar + CA::kLastEventId), 0x1600001Eu);
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 2.0f);
    EXPECT_EQ(ld32(kChar + CA::kIntegrationCountdown), 10u);
    EXPECT_EQ(f("DD600").call(0).arg_f32(0), 1.0f);
  }
  reset();
  f("Test4840").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{{49, 0, 1}}));
  // Replaces the 2.0 that the motion exit left in memory during the loop above.
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.5f);
}

TEST_F(HandlerEF040Test, FrameHeadOrder) {
  anim(0x09000001);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Flag1504", "ModelFlag", "Heading", "Return", "Queued", "OpposedB",
                             "Motion", "Test4840"}));
  EXPECT_EQ(f("Flag1504").call(0).args[0], 0u);
  EXPECT_EQ(f("ModelFlag").call(0).args[1], 0u);
  reset();
  // A non-zero result here ends the frame before the animation and exit tests.
  f("Queued").returns(1);
  run(0);
  EXPECT_EQ(call_log().back(), "Queued");
  EXPECT_EQ(ld16(kRecord + MR::kMotionFlagsWord), 1u);  // set by the first frame only
}

}  // namespace handler_ef040_test
