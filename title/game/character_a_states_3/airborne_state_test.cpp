/*
 * Runs CharacterA_AirborneHandler on a small scene laid out in guest memory, with the functions it
 * calls replaced by fakes that log the call and give back chosen answers. The phase passed to run
 * picks the part under test: 1 enters the state, 2 leaves it and 0 steps it by one frame. Guest
 * memory and answers_ persist between the runs of a test, so two runs act as successive frames,
 * and the table tests reload the fields a step changes.
 */
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace airborne_state_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
namespace AS = AirborneState;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x528000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class AirborneTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F0790, 0.5f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_31C168, -1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(kChar + CA::kSpeedScale, 0.5f);
    // The fake looks up answers_ when it is called, not when it is installed, so a test can change
    // an answer between two runs. A name without an answer yields 0, which serves as a no.
    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      std::string n = name;
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Held", guest_addr::Character_IsActionHeld, 4);
    answer("Action6", guest_addr::CharacterA_TryAction6ToState28, 0);
    answer("Action0", guest_addr::CharacterA_TryAction0ToState11, 4);
    answer("Default", guest_addr::Character_ReturnToDefaultState, 0);
    answer("Motion", guest_addr::Character_TestMotionCondition, 4);
    answer("Facing", guest_addr::Character_IsFacingModelVector, 4);
    answer("Camera", guest_addr::CameraOwner_GetCurrentCamera, 0);
    answers_["Camera"] = kCamera;
    answers_["Held"] = 1;
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, offset_[i]);
          g.g_eax = k.args[0];
        });
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back({k.args[0], k.args[1], k.args[2]}); });
    fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { anims_.push_back(k.args[0]); });
    fakes_["Flag1504"] = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    fakes_["Stick"] = &fake(guest_addr::CharacterA_StickOrientationStep, "Stick").pops(4);
    fakes_["Accum"] = &fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "Accum").pops(12);
    // No pops here, as the caller takes the arguments off the stack. Argument 0 is the address for
    // the result, so the orientation passed by value starts at argument 1.
    fakes_["Delta"] = &fake(guest_addr::CharacterA_RotatedOffsetDelta, "Delta").does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {0.5f, -0.25f, 2, 0});
          g.g_eax = k.args[0];
        });
    fakes_["Translate"] = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { moved_ = floats_at(k.args[0], 4); });
  }
  // Checks that the handler removes 8 bytes, its two stack arguments. Only the call log and the
  // recorded states and animations are emptied first; guest memory, answers_ and moved_ carry
  // over.
  void run(uint32_t phase) {
    clear_calls();
    states_.clear();
    anims_.clear();
    EXPECT_EQ(call_this(CharacterA_AirborneHandler, kChar, phase, 0u), 8);
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<std::string, uint32_t> answers_;
  std::vector<Words> states_;
  Words anims_;
  Floats moved_;
  // Times the speed scale 0.5 this gives (1.5, 4, 2, 0.5), whose x and z have the exact length
  // 2.5.
  float offset_[4] = {3, 8, 4, 1};
};

// An accepted entry scales the offset vector by kSpeedScale and stores what it measures: kVertical
// is the scaled y, 8 x 0.5 = 4, and kDistance is sqrt(1.5 x 1.5 + 2 x 2) = 2.5. The old mode 7
// must be gone afterwards.
TEST_F(AirborneTest, EntryMeasuresTheOffset) {
  stf32(kChar + CA::kForwardSpeed, 0.1f);  // equal to the constant: enough
  st32(kChar + AS::kMode, 7);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Held", "Offset", "Anim", "Flag1504"}));
  EXPECT_EQ(fakes_["Held"]->call(0).args[0], 1u);
  // V = (1.5, 4, 2, 0.5)
  EXPECT_EQ(ld32(kChar + AS::kPending), 1u);
  EXPECT_EQ(ldf32(kChar + AS::kVertical), 4.0f);
  EXPECT_EQ(ldf32(kChar + AS::kDistance), 2.5f);
  EXPECT_EQ(ldf32(kChar + AS::kModelValue), 2.0f);
  EXPECT_EQ(ldf32(kChar + AS::kDownTarget), 0.0f);
  EXPECT_EQ(ldf32(kChar + AS::kDownRate), 0.0f);
  EXPECT_EQ(anims_, (Words{0x0900008C}));
  EXPECT_EQ((Words(fakes_["Flag1504"]->call(0).args, fakes_["Flag1504"]->call(0).args + 2)), (Words{0, 0}));
  EXPECT_EQ(ld32(kChar + AS::kMode), 0u);
}

// Control word 0x037F selects extended x87 precision and 0x007F single precision. The stored
// distance must have the same bits under both, so the float rounding of each step cannot be left
// to the precision setting.
TEST_F(AirborneTest, EntryRoundsTheSquaresAndTheirSum) {
  // +1748 = sqrt(V.x V.x + V.z V.z) with each product and the sum rounded to a float; kept at 53
  // bits they give 0x3FF1CF03. Expected bits from a python model of the steps (fractions).
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    stf32(kChar + CA::kForwardSpeed, 0.5f);
    stf32(kChar + CA::kSpeedScale, 0x1.1ca9b4p-1f);
    offset_[0] = 0x1.4a2cbcp+0f;
    offset_[2] = 0x1.925f2p+1f;
    run(1);
    EXPECT_EQ(ld32(kChar + AS::kDistance), 0x3FF1CF04u);
  }
}

// The first three rows fail one condition each: the action not held, the speed below 0.1, the
// scaled height below 0.1. A refused entry goes to state 48 and requests no animation. A NaN does
// not compare as below a limit, so the last row is let in.
TEST_F(AirborneTest, EntryRefusals) {
  struct Case {
    uint32_t held;
    float speed, offset_y;
    bool refused;
  } cases[] = {
      {0, 5, 8, true},
      {1, 0.05f, 8, true},
      {1, 5, 0.1f, true},   // V.y = 0.05
      {1, 5, 0.2f, false},  // V.y = 0.1: not below
      {1, kNaN, kNaN, false},
  };
  for (const Case& k : cases) {
    answers_["Held"] = k.held;
    stf32(kChar + CA::kForwardSpeed, k.speed);
    offset_[1] = k.offset_y;
    run(1);
    if (k.refused) {
      EXPECT_EQ(states_, (std::vector<Words>{{48, 0, 0}})) << k.speed << " " << k.offset_y;
      EXPECT_TRUE(anims_.empty());
    } else {
      EXPECT_TRUE(states_.empty());
      EXPECT_EQ(anims_.size(), 1u);
    }
  }
}

// Leaving passes 1 as the first flag argument where entry passes 0. It clears bit 0x200 of the
// current camera's flags and keeps the others, so 0x3FF becomes 0x1FF.
TEST_F(AirborneTest, LeaveClearsTheCameraBit) {
  st32(kCamera + CameraModeState::kFlags, 0x3FF);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ((Words(fakes_["Flag1504"]->call(0).args, fakes_["Flag1504"]->call(0).args + 2)), (Words{1, 0}));
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1FFu);
  st32(guest_data::CameraOwnerPtr, 0);  // no camera owner: only the flag call
  run(2);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
}

// Adds a starting position for phase 0 in which no exit applies: y 5 is above the reference
// point's 4 and the vertical speed is not below 0. A test then turns on just the conditions it
// needs.
class AirborneStepTest : public AirborneTest {
 protected:
  void SetUp() override {
    AirborneTest::SetUp();
    put_floats(kScene + CharacterAScene::kOrientation, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(kScene + CharacterAScene::kPosition, {0, 5, 0, 0});
    put_floats(kChar + CharacterObject::kReferencePoint, {0, 4, 0, 0});
    stf32(kModel + MR::kVerticalSpeed, 1.0f);
    stf32(kChar + CA::kForwardSpeed, 0.5f);
  }
};

// Follows one held frame from the pending flags to the final translation. Pending 3 has bit 0 set,
// so kModelValue 2.5 is copied to the vertical speed and 2 remains. The input flags lose bits 0
// and 2, turning 0xFF into 0xFA.
TEST_F(AirborneStepTest, HeldStepEasesAndCorrectsTheTurn) {
  st32(kChar + AS::kPending, 3);
  stf32(kChar + AS::kModelValue, 2.5f);
  stf32(kChar + AS::kDownTarget, 0.3f);
  stf32(kChar + AS::kDownRate, 0.1f);
  st32(kChar + CA::kInputFlags, 0xFF);
  // The stick routine turns the character during the step.
  fakes_["Stick"]->does([this](GuestContext&, const FakeCall&) { put_floats(kScene + CharacterAScene::kOrientation, {1, 2, 3, 4}); });
  run(0);
  EXPECT_EQ(call_log(), (Log{"Stick", "Accum", "Default", "Motion", "Action0", "Held", "Delta", "Translate"}));
  EXPECT_EQ(fakes_["Stick"]->call(0).args[0], 1u);
  EXPECT_EQ(ldf32(kModel + MR::kVerticalSpeed), 2.5f);
  EXPECT_EQ(ld32(kChar + AS::kPending), 2u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFAu);
  // +1760 = 0.1 + (0.3 - 0.1) x 0.25
  EXPECT_NEAR(ldf32(kChar + AS::kDownRate), 0.15f, 1e-7);
  EXPECT_EQ(fakes_["Accum"]->call(0).arg_f32(1), -ldf32(kChar + AS::kDownRate));
  EXPECT_EQ(fakes_["Accum"]->call(0).arg_f32(0), 0.0f);
  // +1712 = 0.5 + (1 - 0.5) x 0.5
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.75f);
  // Delta gets two orientations: the one after the stick call and a copy saved before it. Were the
  // copy taken later, both would be (1, 2, 3, 4) and the turn made by the stick routine would not
  // show.
  const FakeCall& d = fakes_["Delta"]->call(0);
  EXPECT_EQ(d.arg_f32(1), 1.0f);  // the orientation now, by value
  EXPECT_EQ(d.arg_f32(4), 4.0f);
  EXPECT_EQ(floats_at(d.args[5], 4), (Floats{0.1f, 0.2f, 0.3f, 0.4f}));  // the one at the start
  EXPECT_EQ(d.arg_f32(6), 0.0f);
  EXPECT_EQ(d.arg_f32(7), 1.0f);
  EXPECT_EQ(fakes_["Translate"]->call(0).ecx, kScene);
  EXPECT_EQ(moved_, (Floats{0.5f, -0.25f, 2, 0}));
}

TEST_F(AirborneStepTest, EasingsRoundTheDifferenceAndTheProduct) {
  // +1760 += (+1756 - +1760) x k and +1712 += (1 - +1712) x k2, the difference and the product
  // each rounded to a float: kept at 53 bits they give 0x3DEE6FC9 and 0x3F46FA75. Expected bits
  // from a python model of the steps (fractions).
  stf32(guest_data::FloatQuarter, 0x1.0a3b9ep-3f);
  stf32(guest_data::Float_2F0AA4, 0x1.d9a60ep-2f);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // The step writes the rate and the speed back in place, so the second control word needs the
    // starting values again.
    stf32(kChar + AS::kDownRate, 0x1.db2090p-5f);
    stf32(kChar + AS::kDownTarget, 0x1.03ce9ep-1f);
    stf32(kChar + CA::kForwardSpeed, 0x1.2bcec4p-1f);
    run(0);
    EXPECT_EQ(ld32(kChar + AS::kDownRate), 0x3DEE6FC8u);
    EXPECT_EQ(ld32(kChar + CA::kForwardSpeed), 0x3F46FA76u);
  }
}

// Three frames in a row. The first finds the action let go in mode 0: it restarts the animation,
// stores mode 3 and skips the turn correction. The two later frames depend on that stored mode.
TEST_F(AirborneStepTest, LettingGoSwitchesToTheReleasedMode) {
  answers_["Held"] = 0;
  run(0);
  EXPECT_EQ(anims_, (Words{0x0900008C}));
  EXPECT_EQ(ld32(kChar + AS::kMode), 3u);
  EXPECT_EQ(fakes_["Delta"]->count(), 0u);
  // Released: the camera bit cleared every frame, the stick in mode 2, no second restart.
  st32(kCamera + CameraModeState::kFlags, 0x201);
  run(0);
  EXPECT_EQ(fakes_["Stick"]->call(0).args[0], 2u);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1u);
  EXPECT_TRUE(anims_.empty());
  EXPECT_EQ(call_log().back(), "Held");
  // Action 6 ends it with the model value cleared.
  answers_["Action6"] = 1;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Stick", "Action6"}));
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
}

// The current animation decides which condition counts. 0x0900008B moves on when event bit 0 is
// set, 0x0900008C when the vertical speed is below -1, and 0x090000D4 again on bit 0. The change
// to 0x090000D4 also sets camera bit 0x200. While 0x090000D4 plays with event 0x800 set, the down
// target becomes 0.3; the last row shows that the events alone do not set it.
TEST_F(AirborneStepTest, AnimationChain) {
  struct Case {
    uint32_t anim, events, mode;
    float model;
    Words anims;
    bool camera;
    float target;
  } cases[] = {
      {0x0900008B, 1, 0, 1.0f, {0x0900008C}, false, 0},
      {0x0900008B, 0, 0, 1.0f, {}, false, 0},
      {0x0900008C, 0, 0, -1.5f, {0x090000D4}, true, 0},
      {0x0900008C, 0, 0, -1.0f, {}, false, 0},       // not below
      {0x0900008C, 0, 3, -1.5f, {}, false, 0},       // not in the released mode
      {0x090000D4, 0x801, 0, 1.0f, {0x090000D5}, false, 0.3f},
      {0x090000D4, 0x800, 0, 1.0f, {}, false, 0.3f},
      {0x12345678, 0x801, 0, 1.0f, {}, false, 0},
  };
  for (const Case& k : cases) {
    st32(kScene + CharacterScene::kAnimationId, k.anim);
    st32(kChar + CA::kEventBits, k.events);
    st32(kChar + AS::kMode, k.mode);
    // This speed has to reach the check unchanged, so kPending is cleared below: with bit 0 set
    // the step would put kModelValue in its place.
    stf32(kModel + MR::kVerticalSpeed, k.model);
    stf32(kChar + AS::kDownTarget, 0.0f);
    st32(kCamera + CameraModeState::kFlags, 0);
    st32(kChar + AS::kPending, 0);
    answers_["Held"] = 1;
    run(0);
    Words first(anims_.begin(), anims_.begin() + std::min<size_t>(anims_.size(), k.anims.size()));
    EXPECT_EQ(first, k.anims) << std::hex << k.anim;
    EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), k.camera ? 0x200u : 0u) << std::hex << k.anim;
    EXPECT_EQ(ld32(kChar + AS::kDownTarget), bits(k.target)) << std::hex << k.anim;
  }
}

// Rows turn on several exits at once, and the first that applies must win. The motion condition
// with y below the reference 4 leads to 17 when held and 10 when not. Next, a probe hit gives 49
// when held and 48 when not. Then comes Action0, and after it state 25 if the speed is below 0 and
// the facing test agrees. Without an exit, a step that is not held ends in the animation restart.
TEST_F(AirborneStepTest, ExitsInOrder) {
  struct Case {
    uint32_t motion;
    float y;
    uint8_t probe;
    uint32_t action0, facing, held;
    float model;
    Words state;
    Log tail;
  } cases[] = {
      {1, 3.5f, 1, 1, 1, 1, -1, {17, 0, 0}, {"Motion", "Held", "SetState"}},
      {1, 3.5f, 1, 1, 1, 0, -1, {10, 0, 0}, {"Motion", "Held", "SetState"}},
      {1, 4.0f, 1, 1, 1, 1, -1, {49, 0, 1}, {"Motion", "Held", "SetState"}},   // not below: the probe
      {0, 3.5f, 1, 1, 1, 0, -1, {48, 0, 0}, {"Motion", "Held", "SetState"}},
      {0, 3.5f, 0, 1, 1, 0, -1, {}, {"Motion", "Action0"}},
      {0, 3.5f, 0, 0, 1, 0, -1, {25, 0, 0}, {"Action0", "Facing", "SetState"}},
      {0, 3.5f, 0, 0, 1, 0, 0, {}, {"Action0", "Held", "Anim"}},             // model value not below 0
      {0, 3.5f, 0, 0, 0, 0, -1, {}, {"Facing", "Held", "Anim"}},
  };
  for (const Case& k : cases) {
    answers_["Motion"] = k.motion;
    answers_["Action0"] = k.action0;
    answers_["Facing"] = k.facing;
    answers_["Held"] = k.held;
    stf32(kScene + CharacterAScene::kPosition + Vec4::kY, k.y + 0.0f);
    st8(kChar + S3::kProbeHit, k.probe);
    stf32(kChar + S3::kProbeOffset, 0.5f);
    stf32(kChar + S3::kProbeMeasure, 1.5f);
    stf32(kModel + MR::kVerticalSpeed, k.model);
    st32(kChar + AS::kPending, 0);
    // A row that is not held and finds no exit leaves mode 3 behind, so the mode goes back to 0
    // for the next one.
    st32(kChar + AS::kMode, 0);
    st32(kScene + CharacterScene::kAnimationId, 0);
    run(0);
    Log log = call_log();
    Log tail(log.end() - std::min(log.size(), k.tail.size()), log.end());
    EXPECT_EQ(tail, k.tail) << k.motion << k.probe << k.action0 << k.facing << k.held;
    if (k.state.empty()) {
      EXPECT_TRUE(states_.empty());
    } else {
      EXPECT_EQ(states_, (std::vector<Words>{k.state}));
    }
    if (k.action0 && !k.motion && !k.probe) {
      EXPECT_EQ(ldf32(kChar + AS::kDistance), k.y);
      EXPECT_EQ(fakes_["Action0"]->call(0).args[0], 1u);
    }
    if (k.facing && k.model < 0 && !k.action0) {
      EXPECT_EQ(fakes_["Facing"]->call(0).arg_f32(0), 0.0f);
    }
  }
}

// A yes from the default return ends the step at once, but the downward pull has already been
// added by then. The motion, probe and action exits are not tried.
TEST_F(AirborneStepTest, DefaultReturnStopsAfterThePull) {
  answers_["Default"] = 1;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Stick", "Accum", "Default"}));
}

}  // namespace airborne_state_test
