/*
 * Drives the two drift handlers through entry, leave and frame events against faked guest calls,
 * and checks the movement, the control window and the states they ask for. Reset writes a known
 * scene, model and character before a case; a test then overrides single fields, names the checks
 * that answer yes and calls a handler. Because the handlers pass some data on the guest stack, the
 * spawn and translate fakes copy it while the call is running. The movement calls have a test of
 * their own, so the control tests drop them from the log and compare what follows.
 */
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace drift_states_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// Stands for an attached node; the scene's list head points 4 bytes into it.
constexpr uint32_t kItem = 0x530000;

class DriftStatesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // Halves and quarters are exact in binary, so the products can be compared for equality. The
    // value need not match the constant's name, as the handler uses whatever is stored there.
    stf32(guest_data::FloatTenth, 0.25f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    state_fake();
    model_flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    word_ = &fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    // Copies the twelve argument words from just above the return address, as the stack space is
    // reused once the call is over.
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 12; ++i) spawn_args_[i] = ld32(k.esp + 4 + 4 * i);
    });
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // The argument points to a temporary vector in the handler's stack frame, so its floats are
    // read during the call.
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { step_ = floats_at(k.args[0], 4); });
    // A fixed result unlike both the current and the target yaw shows that the handler stores what
    // the call returns.
    turn_ = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).returns_st0(1.25);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::Character_WasActionPressed, "Action0", 4);
    test_fake(guest_addr::Character_TakeDelayedStickSample, "Stick");
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  }
  // Sets the animation id, the current event bits and the accumulated ones. It also closes the
  // control window at +1780, so a test that wants it open must write that field after this call.
  void reset(uint32_t anim, uint32_t bits, uint32_t seen) {
    clear_calls();
    yes_.clear();
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 1964, seen);
    st32(kChar + 1780, 0);
    st8(kModel + 8, 0);
    // Starts as valid so that the movement test can see the handler clear it.
    st8(kScene + 126, 1);
    stf32(kScene + 220, 0.5f);
    stf32(kChar + 2232, 2.0f);
    put_floats(kChar + 2308, {4, 8, -12, 16});
    // Twelve nonzero words, so the clearing in the prologue is visible in full.
    for (uint32_t i = 0; i < 12; ++i) stf32(kChar + 2116 + 4 * i, 9.0f);
  }
  // Leaves out the four calls of the shared movement, along with the model flag calls, so that a
  // log starts with the return-to-default check.
  Log tail() const {
    Log out;
    for (const std::string& n : call_log())
      if (n != "ModelFlag" && n != "Word1720" && n != "Translate" && n != "Turn") out.push_back(n);
    return out;
  }
  std::vector<float> step_;
  uint32_t spawn_args_[12] = {};
  FakeGuestFunction *model_flag_, *word_, *request_, *spawn_, *consume_, *translate_, *turn_, *rate_;
};

TEST_F(DriftStatesTest, EveryCallClearsTheAccumulators) {
  for (GuestFn fn : {CharacterF_DriftStateHandlerA, CharacterF_DriftStateHandlerB}) {
    // 5 matches no branch, which shows that the prologue does not depend on the event.
    for (uint32_t event : {0u, 1u, 2u, 5u}) {
      reset(0x09000080, 0, 0);
      stf32(kModel + 124, 3.0f);
      // Both low bits are set: handler B takes away bit 0 and must keep bit 1, while handler A
      // leaves the word as it is.
      st32(kChar + 1356, 0x3);
      EXPECT_EQ(call_this(fn, kChar, event, 0u), 8);
      EXPECT_EQ(floats_at(kChar + 2116, 12), std::vector<float>(12, 0.0f));
      EXPECT_EQ(ld8(kModel + 8) & 1, 1);
      if (fn == CharacterF_DriftStateHandlerB) {
        EXPECT_EQ(ldf32(kModel + 124), 0.0f);
        EXPECT_EQ(ld32(kChar + 1356), 0x2u);
      } else {
        EXPECT_EQ(ld32(kChar + 1356), 0x3u);
      }
    }
  }
}

TEST_F(DriftStatesTest, EnterA) {
  reset(0, 0, 0);
  put_floats(kChar + 2340, {1, 5, 3, 4});
  stf32(kModel + 124, 3.0f);
  // Three words in a row from +1776, each expected to be 0 after entry.
  put_words(kChar + 1776, {7, 7, 7});
  stf32(kChar + 1744, 2.0f);
  EXPECT_EQ(call_this(CharacterF_DriftStateHandlerA, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Request", "Spawn", "Consume"}));
  EXPECT_EQ(model_flag_->call(0).args[0], 1u);
  EXPECT_EQ(model_flag_->call(0).args[1], 1u);
  EXPECT_EQ(first_args(*request_), Ids{0x0900003A});
  EXPECT_EQ(first_args(*consume_), Ids{4});
  EXPECT_EQ(ldf32(kModel + 124), 0.0f);
  // Bit 0 comes from the prologue and bit 1 from the entry branch, together 3.
  EXPECT_EQ(ld8(kModel + 8), 3);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
  EXPECT_EQ(ld32(kChar + 1784), 0u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
  // Package and object key, the point, then the rotation and the rest. The height is 3 because
  // handler A lowers the stored 5 by 2; the 2.0 further on is the target yaw from reset.
  const std::vector<uint32_t> want = {0x01000040, 0x0400005C, bits(1.0f), bits(3.0f), bits(3.0f), bits(4.0f),
                                      0, bits(2.0f), 0, 0, 0, bits(1.0f)};
  EXPECT_EQ(std::vector<uint32_t>(spawn_args_, spawn_args_ + 12), want);
}

TEST_F(DriftStatesTest, EnterB) {
  reset(0, 0, 0);
  // Handler B reads its own spawn point, 16 bytes before that of handler A.
  put_floats(kChar + 2324, {1, 5, 3, 4});
  put_floats(kChar + 2212, {1, 1, 1, 1});
  st32(kChar + 1780, 3);
  EXPECT_EQ(call_this(CharacterF_DriftStateHandlerB, kChar, 1u, 0x55u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Spawn", "ModelFlag"}));
  EXPECT_EQ(first_args(*request_), Ids{0x09000080});
  // Handler B keeps the entry param here, where handler A writes 0.
  EXPECT_EQ(ld32(kChar + 1776), 0x55u);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
  EXPECT_EQ(ld8(kModel + 8), 3);
  EXPECT_EQ(floats_at(kChar + 2212, 4), std::vector<float>(4, 0.0f));
  // The same words as for handler A except the height, which stays at 5 since handler B does not
  // lower it.
  const std::vector<uint32_t> want = {0x01000040, 0x0400005C, bits(1.0f), bits(5.0f), bits(3.0f), bits(4.0f),
                                      0, bits(2.0f), 0, 0, 0, bits(1.0f)};
  EXPECT_EQ(std::vector<uint32_t>(spawn_args_, spawn_args_ + 12), want);
}

TEST_F(DriftStatesTest, Leave) {
  reset(0, 0, 0);
  EXPECT_EQ(call_this(CharacterF_DriftStateHandlerA, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag"}));
  EXPECT_EQ(model_flag_->call(0).args[0], 0u);
  EXPECT_EQ(model_flag_->call(0).args[1], 1u);
  reset(0, 0, 0);
  // The head points 4 bytes past the start of the node, so the rate call must get the address with
  // those 4 bytes taken off.
  st32(kScene + 316, kItem + 4);
  EXPECT_EQ(call_this(CharacterF_DriftStateHandlerB, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Rate", "ModelFlag"}));
  EXPECT_EQ(rate_->call(0).ecx, kItem);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  // Nothing attached: no rate to set.
  reset(0, 0, 0);
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterF_DriftStateHandlerB, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag"}));
}

TEST_F(DriftStatesTest, MovementStepsThenDecays) {
  for (GuestFn fn : {CharacterF_DriftStateHandlerA, CharacterF_DriftStateHandlerB}) {
    reset(0x09000080, 0, 0);
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log().first(4), (Log{"ModelFlag", "Word1720", "Translate", "Turn"}));
    // The step is taken from the vector before it decays: 4 x 0.25 = 1. Decaying first would give
    // 0.5.
    EXPECT_EQ(step_, (std::vector<float>{1, 2, -3, 4}));
    EXPECT_EQ(translate_->call(0).ecx, kScene);
    // Halved in place for the next frame: 4 becomes 2 and -12 becomes -6.
    EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{2, 4, -6, 8}));
    EXPECT_EQ(word_->call(0).arg_f32(0), 1.0f);
    EXPECT_EQ(word_->call(0).args[1], 0u);
    const FakeCall& t = turn_->call(0);
    EXPECT_EQ(t.arg_f32(0), 0.5f);
    EXPECT_EQ(t.arg_f32(1), 2.0f);
    EXPECT_EQ(t.arg_f32(2), 0.05f);
    // The bit pattern of pi as a float.
    EXPECT_EQ(t.args[3], 0x40490FDBu);
    EXPECT_EQ(t.args[4], 0u);
    EXPECT_EQ(ldf32(kScene + 220), 1.25f);
    EXPECT_EQ(ld8(kScene + 126), 0);
  }
}

TEST_F(DriftStatesTest, HandlerAControl) {
  // Bits are the events of this frame and control is the remembered window before the call. Stick
  // is the raw magnitude; smoothed, control_after and model are the fields expected afterwards.
  struct Case {
    const char* name;
    uint32_t bits;
    uint32_t control;
    std::set<std::string> yes;
    float stick;
    Log log;
    States states;
    float smoothed;
    uint32_t control_after;
    uint8_t model;
  };
  // A NaN fails the comparison with one half, so the seed for state 16 falls to the cap of 0.5.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"no control: action and stick ignored", 0, 0, {"Action0", "Stick"}, 0, {"Default"}, {}, 0.8f, 0, 3},
      {"no control: hand-over to state 1", 1, 0, {"Action0"}, 0, {"Default", "Stick", "State"}, {{1, 0, 0}}, 0.5f,
       0, 3},
      {"event 0x10 opens control: jump", 0x10, 0, {"Action0"}, 0, {"Default", "Action0", "Consume", "State"},
       {{8, 0, 0}}, 0.8f, 1, 3},
      {"event 0x800 opens control: stick", 0x800, 0, {"Stick"}, 0.3f,
       {"Default", "Action0", "Stick", "Stick", "State"}, {{16, 0, 0}}, 0.3f, 1, 0},
      {"stick seeds at most one half", 0, 1, {"Stick"}, 0.9f, {"Default", "Action0", "Stick", "Stick", "State"},
       {{16, 0, 0}}, 0.5f, 1, 0},
      {"stick NaN seeds one half", 0, 1, {"Stick"}, nan, {"Default", "Action0", "Stick", "Stick", "State"},
       {{16, 0, 0}}, 0.5f, 1, 0},
      {"control kept, nothing", 0, 1, {}, 0, {"Default", "Action0", "Stick"}, {}, 0.8f, 1, 0},
      {"control kept, hand-over", 1, 1, {}, 0, {"Default", "Action0", "Stick", "Stick", "State"}, {{1, 0, 0}},
       0.5f, 1, 0},
      {"return to default", 1, 1, {"Default", "Action0"}, 0, {"Default"}, {}, 0.8f, 1, 3},
  };
  for (const Case& k : cases) {
    reset(0, k.bits, 0);
    yes_ = k.yes;
    // Written after reset, which would otherwise put it back to 0.
    st32(kChar + 1780, k.control);
    stf32(kChar + 1708, k.stick);
    // Above one half, so the cap after state 1 shows as 0.5, while paths that do not touch the
    // field keep 0.8.
    stf32(kChar + 1712, 0.8f);
    EXPECT_EQ(call_this(CharacterF_DriftStateHandlerA, kChar, 0u, 0u), 8);
    // Stick appears twice when it answers yes in the window: once to end the drift and once more
    // to choose between state 16 and state 1.
    EXPECT_EQ(tail(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ldf32(kChar + 1712), k.smoothed) << k.name;
    EXPECT_EQ(ld32(kChar + 1780), k.control_after) << k.name;
    // 3 means the frame ended before the window cleared the bits or the window was closed; 0 means
    // both model bits were cleared in the window.
    EXPECT_EQ(ld8(kModel + 8), k.model) << k.name;
  }
}

TEST_F(DriftStatesTest, HandlerBControl) {
  struct Case {
    const char* name;
    // Handler B opens the window from the accumulated bits in seen and takes the hand-over from
    // the current bits, so the two are set apart.
    uint32_t anim, bits, seen;
    std::set<std::string> yes;
    Log log;
    States states;
    uint8_t model;
  };
  const std::vector<Case> cases = {
      {"other animation", 0x09000002, 1, 0x800, {"Action0"}, {"Default"}, {}, 1},
      {"no window: goes on", 0x09000080, 0, 0, {"Action0"}, {"Default"}, {}, 3},
      {"no window: hand-over", 0x09000081, 1, 0, {"Action0"}, {"Default", "State"}, {{1, 0, 0}}, 1},
      {"window: jump", 0x09000081, 1, 0x800, {"Action0"}, {"Default", "Action0", "Consume", "State"}, {{8, 0, 0}},
       1},
      {"window: stick", 0x09000080, 0, 0x800, {"Stick"}, {"Default", "Action0", "Stick", "State"}, {{1, 0, 0}}, 1},
      {"window: nothing", 0x09000080, 0, 0x800, {}, {"Default", "Action0", "Stick"}, {}, 3},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits, k.seen);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_DriftStateHandlerB, kChar, 0u, 0u), 8);
    EXPECT_EQ(tail(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    // Bit 1 is added just when the drift goes on, giving 3; a frame that leaves the drift or finds
    // another animation keeps 1 from the prologue.
    EXPECT_EQ(ld8(kModel + 8), k.model) << k.name;
  }
}

TEST_F(DriftStatesTest, StickBoundAfterState1) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float in, out; };
  for (const Case& k : std::vector<Case>{{0.9f, 0.5f}, {0.3f, 0.3f}, {-0.2f, 0.0f}, {nan, nan}}) {
    // The hand-over bit with no window leads straight to state 1, the path on which handler B
    // bounds the value.
    reset(0x09000080, 1, 0);
    stf32(kChar + 1712, k.in);
    EXPECT_EQ(call_this(CharacterF_DriftStateHandlerB, kChar, 0u, 0u), 8);
    // Compared as bits because a NaN is not equal to itself; it must come through unchanged, as
    // both bound tests are false for it.
    EXPECT_EQ(bits(ldf32(kChar + 1712)), bits(k.out)) << k.in;
  }
}

}  // namespace drift_states_test
