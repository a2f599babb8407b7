/*
 * Runs the rise handler on a small guest memory layout with its callees replaced by fakes, then
 * checks the stored fields, the arguments and the order of the calls. SetUp links the character,
 * scene and motion addresses and writes the constants the handler reads. Each case must call
 * fake_all before the handler, since that clears the call log and sets the fake pointers the
 * checks use. Guest memory is shared by the cases within a test, so a case has to write the fields
 * its result depends on.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_lists.h"

namespace rise_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kRise = 0x09000033, kTop = 0x09000032, kFall = 0x09000034;

class RiseStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handler reaches the motion record through two loads, character +4 to the scene object
    // and scene +328 to the motion record, so both links must exist before any phase 0 or phase 1
    // call.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::Float_315094, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThree, 3.0f);
    // This is 0.7 and not 0.75, so the landing test can tell the threshold read from memory from
    // the constant that is stored: 0.9 must become 0.75, not 0.7.
    stf32(guest_data::FloatThreeQuarters, 0.7f);
    stf32(kChar + 1732, 1.0f);   // cap 4
    stf32(kChar + 1816, 1.0f);
  }
  // `yes` names the tests that answer true.
  void fake_all(const std::vector<std::string>& yes, float offset[4] = nullptr, float axis[4] = nullptr) {
    clear_calls();
    // Both answers carry 0xAB in the second byte, so a handler that tested the whole register
    // would take 0xAB00 for true. The list is matched at once, while the fakes are being set up.
    auto on = [yes](const char* n) {
      for (const auto& y : yes)
        if (y == n) return 0xAB00u | 1u;
      return 0xAB00u;
    };
    req_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    sqrt_ = &fake(guest_addr::SqrtScaledSpeed, "Sqrt").pops(4);
    // The arrays are copied into vectors, which the lambdas below capture by value, so the fakes
    // don't depend on the caller's arrays. Without arguments the offset is zero and the axis is
    // (0, 0, -1, 0).
    std::vector<float> off = offset ? std::vector<float>(offset, offset + 4) : std::vector<float>{0, 0, 0, 0};
    std::vector<float> ax = axis ? std::vector<float>(axis, axis + 4) : std::vector<float>{0, 0, -1, 0};
    // The first argument is the address of the handler's stack local. The fake fills its four
    // floats and hands the same address back in eax.
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([off](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, off[i]);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([ax](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, ax[i]);
    });
    turn_ = &fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    w1720_ = &fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    // The 0.25 goes back on the x87 stack, and the handler must negate it into the third
    // accumulator argument, which SpeedDecaysUnderTheCap checks as -0.25.
    motion_ = &fake(guest_addr::Character_MotionSpeedTowards, "Motion").pops(8).returns_st0(0.25);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(on("Default"));
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(on("Queued"));
    fake(guest_addr::CharacterB_ProbeLedgeAhead, "Ledge").returns(on("Ledge"));
    fake(guest_addr::Character_TestMotionCondition, "Cond").pops(4).returns(on("Cond"));
    fake(guest_addr::CharacterB_CheckPushProbeToState87, "Probe").returns(on("Probe"));
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
  }
  // Runs phase 0. The second argument is an arbitrary 5, as the handler doesn't use it, and the
  // expected 8 is the number of argument bytes released.
  void frame(uint32_t anim) {
    st32(kScene + 376, anim);
    EXPECT_EQ(call_this(CharacterB_StateHandler10D040, kChar, 0u, 5u), 8);
  }
  // Skipping four entries is valid because those four calls are made on each phase 0 frame, ahead
  // of the first possible exit.
  std::vector<std::string> tail() const {
    return call_log().from(4);  // after Turn, Word1720, Motion, Accum
  }
  std::vector<uint32_t> states() const {
    std::vector<uint32_t> s;
    for (const FakeCall& k : state_->calls()) s.push_back(k.args[0]);
    return s;
  }
  // These stay unset until fake_all runs, and each later run points them at that run's fakes, so
  // calls()[0] means the first call of the current case.
  FakeGuestFunction *req_, *sqrt_, *turn_, *w1720_, *motion_, *accum_, *state_;
};

TEST_F(RiseStateTest, EnterSpeedFromTheAnchorOffset) {
  struct Case { float off[4]; float axis[4]; float scale; float speed; };
  const std::vector<Case> cases = {
      {{0, 9, -3, 7}, {0, 0, -1, 0}, 1.0f, 3.0f},      // ahead by 3: y and... w count in the dot only
      {{-3, 0, -4, 0}, {0, 0, -1, 0}, 0.5f, 2.5f},     // scaled: |(-1.5, -2)| = 2.5
      {{-6, 0, -8, 0}, {0, 0, -1, 0}, 1.0f, 4.0f},     // 10 capped at 4 x 1
      {{0, 0, 3, 0}, {0, 0, -1, 0}, 1.0f, 0.0f},       // behind: no speed
      {{0, 0, 0, 0}, {0, 0, -1, 0}, 1.0f, 0.0f},       // dot 0 is not below 0
      {{0, 0, 0, -2}, {0, 0, 0, 1}, 1.0f, 0.0f},       // w takes part in the dot: -2 below
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The case is copied because fake_all takes pointers to non-const floats and the table is
    // const.
    Case k = cases[i];
    fake_all({}, k.off, k.axis);
    stf32(kChar + 1816, k.scale);
    // The speed starts at -7, so an expected 0 shows that the handler wrote the field. The flag
    // word starts at 1, so 0x4001 shows that the bit is added without losing the others.
    stf32(kChar + 1756, -7.0f);
    st32(kChar + 1356, 0x1);
    EXPECT_EQ(call_this(CharacterB_StateHandler10D040, kChar, 1u, 0u), 8);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1756), k.speed) << i;
    EXPECT_EQ(ld32(kChar + 1356), 0x4001u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Sqrt", "Offset", "Axis"})) << i;
    EXPECT_EQ(req_->calls()[0].args[0], kRise);
    EXPECT_EQ(sqrt_->calls()[0].ecx, kMotion);
    EXPECT_FLOAT_EQ(sqrt_->calls()[0].arg_f32(0), 2.0f);
  }
}

// v is stored; its squares, their sum and the root stay on the x87 stack and the smaller of the
// cap and the root is stored. Expected bits from a model of the steps with exact fractions (the
// root rounded once), each rounded to 53 or 24 bits as the control word says.
TEST_F(RiseStateTest, EnterSpeedKeepsTheSquaredLength) {
  float off[4] = {-0x1.32657cp+1f, -0x1.52007ap+1f, -0x1.01e7fep+0f, 0.0f};
  float axis[4] = {0.0f, 0.0f, -1.0f, 0.0f};
  // The two words differ in the x87 precision control field. The expected speeds are neighbouring
  // floats, which EXPECT_FLOAT_EQ would accept as equal, so the check below compares bits.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.0c234ap+1f}, {0x007F, 0x1.0c234cp+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    fake_all({}, off, axis);
    // The control word is set after the fakes and just before the call, so the handler's
    // arithmetic runs under it.
    c.g_fpu_cw = cw;
    stf32(kChar + 1816, 0x1.9cfb94p-1f);
    EXPECT_EQ(call_this(CharacterB_StateHandler10D040, kChar, 1u, 0u), 8);
    EXPECT_EQ(bits(ldf32(kChar + 1756)), bits(want));
  }
}

// Phase 2 is neither the enter phase nor the frame phase, so the log must stay empty while the
// control bit is still added.
TEST_F(RiseStateTest, LeavePhaseOnlySetsTheFlag) {
  fake_all({});
  st32(kChar + 1356, 0);
  EXPECT_EQ(call_this(CharacterB_StateHandler10D040, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + 1356), 0x4000u);
}

TEST_F(RiseStateTest, SpeedDecaysUnderTheCap) {
  struct Case { float speed, scale, want; };
  // The factor is 0.5 here. A speed of 3 becomes 1.5; 10 becomes 5 and is cut to the cap of 4, or
  // to 2 when the scale is 0.5.
  for (const Case& k : std::vector<Case>{{3.0f, 1.0f, 1.5f}, {10.0f, 1.0f, 4.0f}, {10.0f, 0.5f, 2.0f}, {0, 1, 0}}) {
    fake_all({});
    stf32(kChar + 1756, k.speed);
    stf32(kChar + 1732, k.scale);
    // Animation 0 matches no branch, so nothing after the speed step interferes with the values
    // checked.
    frame(0);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1756), k.want);
    EXPECT_FLOAT_EQ(motion_->calls()[0].arg_f32(0), k.want);
    EXPECT_FLOAT_EQ(motion_->calls()[0].arg_f32(1), 0.02f);
    const FakeCall& a = accum_->calls()[0];
    EXPECT_FLOAT_EQ(a.arg_f32(0), 0.0f);
    EXPECT_FLOAT_EQ(a.arg_f32(1), 0.0f);
    EXPECT_FLOAT_EQ(a.arg_f32(2), -0.25f);
    const FakeCall& t = turn_->calls()[0];
    EXPECT_FLOAT_EQ(t.arg_f32(0), 0.1f);
    EXPECT_FLOAT_EQ(t.arg_f32(1), 0.06283186f);
    EXPECT_FLOAT_EQ(t.arg_f32(2), 0.20943952f);
    EXPECT_EQ(t.args[3], 0u);
    EXPECT_FLOAT_EQ(w1720_->calls()[0].arg_f32(0), 0.1f);
    EXPECT_EQ(w1720_->calls()[0].args[1], 0u);
  }
}

TEST_F(RiseStateTest, FrameBranchTable) {
  struct Case {
    const char* name;
    uint32_t anim;
    uint32_t event;
    uint32_t bits;
    float motion_speed;
    std::vector<std::string> yes;
    std::vector<std::string> log;
    std::vector<uint32_t> states;
    std::vector<uint32_t> requests;
  };
  // A motion speed of 5 keeps the rise branch above its limit of 3. Bit value 1 is the animation's
  // end event, and the row with bit value 2 shows that another bit has no effect. Rows with two
  // true answers pin down which test is asked first.
  const std::vector<Case> cases = {
      {"default wins", kTop, 0, 0, 5, {"Default", "Ledge"}, {"Default"}, {}, {}},
      {"queued", kTop, 0, 0, 5, {"Queued"}, {"Default", "Queued"}, {}, {}},
      {"end event before the branches", kTop, 0x16000010, 0, 5, {"Ledge"}, {"Default", "Queued", "State"}, {104}, {}},
      {"top: ledge first", kTop, 0, 0, 5, {"Ledge", "Cond"}, {"Default", "Queued", "Ledge", "State"}, {12}, {}},
      {"top: lands", kTop, 0, 0, 5, {"Cond"}, {"Default", "Queued", "Ledge", "Cond", "State"}, {10}, {}},
      {"top: falls at its end", kTop, 0, 1, 5, {}, {"Default", "Queued", "Ledge", "Cond", "Request", "Probe"}, {},
       {kFall}},
      {"top: goes on", kTop, 0, 2, 5, {}, {"Default", "Queued", "Ledge", "Cond", "Probe"}, {}, {}},
      {"rise: slow", kRise, 0, 0, 2.9f, {}, {"Default", "Queued", "Request", "Probe"}, {}, {kTop}},
      {"rise: at the speed", kRise, 0, 0, 3.0f, {}, {"Default", "Queued", "Probe"}, {}, {}},
      {"rise: slow and ended", kRise, 0, 1, 2.0f, {}, {"Default", "Queued", "Request", "Request", "Probe"}, {},
       {kTop, kTop}},
      {"fall: lands first", kFall, 0, 0, 5, {"Cond", "Ledge"}, {"Default", "Queued", "Cond", "State", "Consume"},
       {10}, {}},
      {"fall: ledge", kFall, 0, 0, 5, {"Ledge"}, {"Default", "Queued", "Cond", "Ledge", "State"}, {12}, {}},
      {"fall: goes on", kFall, 0, 0, 5, {}, {"Default", "Queued", "Cond", "Ledge", "Probe"}, {}, {}},
      {"other animation", 0x09000001, 0, 1, 0, {"Cond", "Ledge"}, {"Default", "Queued"}, {}, {}},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    // All three fields are written for each row, so an event or a speed from the row before can't
    // leak into this one.
    st32(kChar + 588, k.event);
    st32(kChar + 1960, k.bits);
    stf32(kMotion + 124, k.motion_speed);
    frame(k.anim);
    EXPECT_EQ(tail(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    std::vector<uint32_t> requests;
    for (const FakeCall& r : req_->calls()) requests.push_back(r.args[0]);
    EXPECT_EQ(requests, k.requests) << k.name;
  }
}

// The value 0.7 equals the threshold in memory and must stay as it is, which shows that the
// comparison is strict; -0.1 is raised to 0.
TEST_F(RiseStateTest, LandingHoldsTheStickValueAndClearsTheVector) {
  struct Case { float smoothed, want; };
  for (const Case& k : std::vector<Case>{{0.9f, 0.75f}, {0.7f, 0.7f}, {-0.1f, 0.0f}, {0.3f, 0.3f}}) {
    fake_all({"Cond"});
    stf32(kChar + 1712, k.smoothed);
    // The four floats are filled with 5 beforehand, so reading 0 afterwards proves that the
    // landing cleared each of them.
    for (uint32_t f = 2148; f <= 2160; f += 4) stf32(kChar + f, 5.0f);
    frame(kFall);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), k.want) << k.smoothed;
    for (uint32_t f = 2148; f <= 2160; f += 4) EXPECT_EQ(ldf32(kChar + f), 0.0f);
    EXPECT_EQ(state_->calls()[0].args[1], 0u);
    EXPECT_EQ(state_->calls()[0].args[2], 0u);
  }
}

}  // namespace rise_state_test
