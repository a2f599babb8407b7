/*
 * Runs the locomotion step on hand-filled guest memory, with the guest functions it calls replaced
 * by named fakes. The fixture writes the constants and objects the step reads, and its fakes take
 * their answers from member variables that a test can change between runs. A test prepares memory
 * and answers, calls run(), then checks the call log, the recorded arguments and the memory left
 * behind. The recording vectors keep growing across runs, so tests that run repeatedly clear them
 * or read them from the end.
 */
#include <bit>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_object_modes.h"

namespace locomotion_step_test {

using Log = std::vector<std::string>;
namespace CO = CharacterObject;
namespace CS = CharacterScene;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
// Base of an array of input samples; the fake getter indexes it by sample number.
constexpr uint32_t kSamples = 0x530000;
constexpr uint32_t kStep = 0x540000;  // the footstep object

// The fakes capture the fixture and read its members when called, so changing a member affects the
// next run without installing the fake again.
class LocomotionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The stick limit. Readings of 0.1 count as released, while 0.2 itself counts as held.
    stf32(guest_data::Float_2EE920, 0.2f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Together with the 60 below, this gives a slow-down rate of 60 - (1 - q) x 20, which runs
    // from 40 at rest to 60 at full speed.
    stf32(guest_data::Float_2F1A28, 20.0f);
    stf32(guest_data::Float_2F0790, 60.0f);
    stf32(guest_data::Float_2F0AA4, 1.0f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    // Stored as a double because the step loads this constant as one, unlike the float constants
    // above.
    guest_store<double>(guest_data::InterimPhasePeriod, 0.5);
    st32(kChar + CO::kSceneObject, kScene);
    st32(kChar + RegisteredObject::kSerialId, 0x1234);
    stf32(kChar + CO::kMotionScale, 1.0f);
    // With the default offset of length 3 this gives a speed ratio of 0.5.
    stf32(kChar + CharacterAStates2::kSpeedDivisor, 6.0f);
    // The head must hold the address of the node inside the item, because the step subtracts the
    // node offset to get back to kItem.
    st32(kScene + CS::kAttachHead, kItem + CS::kAttachNode);
    put_floats(kScene + CS::kPosition, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + CS::kRotation, {0.5f, 0.25f, 0.125f, 0.0625f});
    stf32(kScene + CS::kYaw, 0.25f);
    // Starts non-zero so that a test can see the turn clear it.
    st8(kScene + CS::kTransformValid, 1);
    // The pops value is the number of argument bytes the callee removes. A wrong one would leave
    // the stack pointer off, which run() checks.
    flags_ = &fake(guest_addr::Character_TestModelFlags1Not8, "Flags").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = model_flag_; });
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          anims_.push_back(k.args[0]);
          g.g_eax = request_ok_;
        });
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    // Collects the rates from all callers in order, so the easing write, when there is one, is the
    // last entry of a run.
    set_rate_ = &fake(guest_addr::RateNode_SetRate, "SetRate").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { rates_.push_back(k.arg_f32(0)); });
    // Returns cur_rate_ whatever was set before, so the easing result depends only on that member
    // and the target. The value is pushed as a double, matching a result left on the x87 stack.
    get_rate_ = &fake(guest_addr::RateNode_GetRate, "GetRate").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(cur_rate_); });
    fake(guest_addr::Character_GetInputSample, "Sample").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = kSamples + CharacterInputSample::kSize * k.args[0]; });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, offset_[i]);
        });
    // The same item the attach head leads to, so both ways of finding it agree.
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
    // Subtracts 10 instead of wrapping, so the result is recognisable in the next call: a yaw of
    // 0.25 arrives there as -9.75.
    fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0)) - 10.0); });
    // Returns the target plus 1, so the stored yaw proves that this result, and not the target
    // itself, was written.
    approach_ = &fake(guest_addr::ApproachAngle, "Approach").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(1)) + 1.0); });
    axis_ = &fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, axis_value_[i]);
        });
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does(
        [this](GuestContext& g, const FakeCall& k) {
          create_words_.clear();
          // Copies the twelve argument words during the call, starting past the return address:
          // two IDs, four position floats, four orientation floats and the last two arguments.
          for (uint32_t i = 0; i < 12; ++i) create_words_.push_back(ld32(k.esp + 4 + 4 * i));
          g.g_eax = created_;
        });
    // Five arguments are popped: the serial ID and four floats.
    place_ = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = placed_; });
  }
  // Puts all three stick readings below the limit. The model flag must be set too, because without
  // it the step never looks at the stick.
  void released() {
    model_flag_ = 1;
    stf32(kChar + CO::kDelayedStickMagnitude, 0.1f);
    stf32(kSamples + CharacterInputSample::kMagnitude, 0.1f);
    stf32(kSamples + CharacterInputSample::kSize + CharacterInputSample::kMagnitude, 0.1f);
  }
  // Checks on every run that 12 argument bytes are popped and the stack pointer is back at the
  // top. The default limits are a stop speed of 0.025 and a walk speed of 0.05.
  void run(float stop = 0.025f, float walk = 0.05f) {
    EXPECT_EQ(call_this(CharacterA_LocomotionAnimStep, kChar, 0u, stop, walk), 12);
    EXPECT_EQ(c.g_esp, kStackTop);
  }
  uint32_t model_flag_ = 0, request_ok_ = 1, created_ = kStep, placed_ = 1;
  double cur_rate_ = 57.5;
  // At motion scale 1 this is a speed of 3, well above both default limits.
  float offset_[4] = {0.0f, 0.0f, 3.0f, 0.0f};
  // Points the same way as the default offset, so the dot product is 3 and a footstep is allowed.
  float axis_value_[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  std::vector<uint32_t> anims_;
  std::vector<float> rates_;
  std::vector<uint32_t> create_words_;
  FakeGuestFunction *flags_, *request_, *entry_, *set_rate_, *get_rate_, *approach_, *axis_, *create_, *place_;
};

TEST_F(LocomotionTest, UnflaggedModelRunsAndEasesTowards60) {
  run();
  // The second flag query comes from the easing, which picks its target separately from the branch
  // at the start.
  EXPECT_EQ(call_log(), (Log{"Flags", "Request", "Entry", "SetRate", "Flags", "GetRate", "SetRate"}));
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000003}));
  EXPECT_EQ(entry_->call(0).ecx, kChar);
  EXPECT_EQ(entry_->call(0).args[0], kChar + CO::kTurnBlend);
  EXPECT_EQ(entry_->call(0).args[1], 0u);
  EXPECT_EQ(set_rate_->call(0).ecx, kItem);
  EXPECT_EQ(get_rate_->call(0).ecx, kItem);
  EXPECT_EQ(rates_, (std::vector<float>{60.0f, 58.5f}));  // 57.5 + the fixed step 1
}

TEST_F(LocomotionTest, RateEasingTable) {
  struct Case {
    uint32_t flag;
    double cur;
    float want;
  };
  // Target 60 (or 90 flagged, stick held); step 1 unless |diff| < 0.5; below zero always down.
  for (Case t : {Case{0, 59.75, 60.0f}, Case{0, 61.0, 60.0f}, Case{0, 60.25, 60.0f}, Case{0, 70.0, 69.0f},
                 Case{0, 60.0, 60.0f}, Case{1, 88.0, 89.0f}, Case{1, 89.75, 90.0f}}) {
    rates_.clear();
    model_flag_ = t.flag;
    // Keeps the flagged cases on the run path; the unflagged ones ignore the stick.
    stf32(kChar + CO::kDelayedStickMagnitude, 1.0f);
    cur_rate_ = t.cur;
    run();
    // The unflagged cases also write 60 before the easing, so only the last recorded rate is the
    // eased one.
    EXPECT_EQ(rates_.back(), t.want) << t.cur;
  }
}

TEST_F(LocomotionTest, RateEasingAddsTheStepToTheRateAsRead) {
  // The rate comes back on the x87 stack as a product, not a float: the step of 1 is added to it
  // there and only the sum is stored. 0x1.f9132d8f91b76p+5 + 1 crosses 64; rounding the read rate
  // first would give 0x428044CC. Expected: the exact sum rounded once to a float (python,
  // fractions), the same at both control words.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    // The two words select extended and single x87 precision, both rounding to nearest.
    c.g_fpu_cw = cw;
    rates_.clear();
    model_flag_ = 1;  // target 90
    stf32(kChar + CO::kDelayedStickMagnitude, 1.0f);
    cur_rate_ = 0x1.f9132d8f91b76p+5;
    run();
    EXPECT_EQ(bits(rates_.back()), 0x428044CBu);
  }
}

// With an empty attachment list both rate writes and the read are skipped, but the flag is still
// queried twice.
TEST_F(LocomotionTest, NoItemSkipsTheEasing) {
  st32(kScene + CS::kAttachHead, 0);
  run();
  EXPECT_EQ(call_log(), (Log{"Flags", "Request", "Entry", "Flags"}));
}

// Only the second sample reaches the limit, so both samples must be fetched before the stick is
// found to be held.
TEST_F(LocomotionTest, HeldStickKeepsRunning) {
  model_flag_ = 1;
  st32(kScene + CS::kAnimationId, 0x0900018D);
  stf32(kChar + CO::kDelayedStickMagnitude, 0.1f);
  stf32(kSamples + CharacterInputSample::kMagnitude, 0.1f);
  stf32(kSamples + CharacterInputSample::kSize + CharacterInputSample::kMagnitude, 0.2f);  // not below
  run();
  EXPECT_EQ(call_log(),
            (Log{"Flags", "SetRate", "Sample", "Sample", "Request", "Entry", "Flags", "GetRate", "SetRate"}));
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000003}));
  // The first rate is the reset made because the slow-down animation was still current.
  EXPECT_EQ(rates_.front(), 60.0f);
}

// The rates of a run come in the order reset, slow-down, easing, so index 1 is the slow-down rate.
// No animation is requested, since speed 3 is above the stop limit.
TEST_F(LocomotionTest, SlowDownSetsTheRateAndTurnsIntoTheMotion) {
  released();
  st32(kScene + CS::kAnimationId, 0x0900018D);
  run();
  EXPECT_EQ(call_log(), (Log{"Flags", "SetRate", "Sample", "Sample", "Offset", "First", "SetRate", "Wrap",
                             "Approach", "Flags", "GetRate", "SetRate"}));
  // speed 3, q = 3 / 6 = 0.5: rate 60 - (1 - 0.5) x 20 = 50.
  EXPECT_EQ(rates_[1], 50.0f);
  const FakeCall& a = approach_->call(0);
  EXPECT_EQ(a.arg_f32(0), 0.25f - 10.0f);
  EXPECT_EQ(a.arg_f32(1), std::numbers::pi_v<float>);  // atan2(0, 3) + pi
  EXPECT_EQ(a.arg_f32(2), 0.1f);
  EXPECT_EQ(a.arg_f32(3), 0.06283185f);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), std::numbers::pi_v<float> + 1.0f);
  EXPECT_EQ(ld8(kScene + CS::kTransformValid), 0u);
  // A fast character: q above 1 counts as 1, so the rate is 60.
  rates_.clear();
  // 12 / 6 = 2 is capped at 1, which takes nothing off the base rate.
  offset_[2] = 12.0f;
  run();
  EXPECT_EQ(rates_[1], 60.0f);
}

// Speed 0.01 is below the stop limit of 0.025. The request is tried first granted, then refused.
TEST_F(LocomotionTest, BelowStopSpeedRequestsTheStop) {
  released();
  st32(kScene + CS::kAnimationId, 0x0900018D);
  offset_[2] = 0.01f;
  run();
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000192}));
  // A granted stop still turns the model in the same step.
  EXPECT_EQ(approach_->count(), 1u);
  // Index 0 is the reset and index 1 the slow-down rate, about 40.03; index 2 is the return to 60
  // before the stop request.
  EXPECT_EQ(rates_[2], 60.0f);
  // The stop refused: back to running, no turn.
  clear_calls();
  anims_.clear();
  request_ok_ = 0;
  run();
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000192, 0x09000003}));
  EXPECT_EQ(entry_->count(), 1u);
  // The refusal leaves slow_down() before the turn.
  EXPECT_EQ(approach_->count(), 0u);
}

// The speed stays at 3 while the threshold, the axis direction and the fakes' answers vary. A
// threshold of 5 or an axis of -1, which makes the dot product -3, must prevent the creation.
TEST_F(LocomotionTest, FootstepTable) {
  struct Case {
    const char* what;
    float min_speed;
    float axis_z;
    uint32_t created, placed;
    size_t creates;
    uint32_t flags_after;
  };
  const Case cases[] = {
      {"placed", 1.0f, 1.0f, kStep, 1, 1, 0},
      {"placement failed", 1.0f, 1.0f, kStep, 0, 1, 0x20},
      {"backwards", 1.0f, -1.0f, kStep, 1, 0, 0},
      {"too slow", 5.0f, 1.0f, kStep, 1, 0, 0},
      {"not created", 1.0f, 1.0f, 0, 1, 1, 0},
  };
  released();
  st32(kScene + CS::kAnimationId, 0x0900018D);
  for (const Case& t : cases) {
    clear_calls();
    st32(kStep + GameObject::kFlags, 0);
    // Sets the ended bit beside the footstep bit, so the check below shows that only the footstep
    // bit is removed.
    st32(kChar + CO::kEventFlags, 0x401);
    stf32(guest_data::Float_2F0AA4, t.min_speed);
    axis_value_[2] = t.axis_z;
    created_ = t.created;
    placed_ = t.placed;
    run();
    EXPECT_EQ(create_->count(), t.creates) << t.what;
    EXPECT_EQ(ld32(kStep + GameObject::kFlags), t.flags_after) << t.what;
    EXPECT_EQ(ld32(kChar + CO::kEventFlags), 1u) << t.what;  // the footstep bit always consumed
  }
  // The first case's arguments.
  clear_calls();
  // The last table case left created_ at 0, so the inputs are set again before the arguments are
  // examined.
  stf32(guest_data::Float_2F0AA4, 1.0f);
  axis_value_[2] = 1.0f;
  created_ = kStep;
  st32(kChar + CO::kEventFlags, 0x400);
  run();
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  // Package and item IDs, the position and the orientation by value (its yaw word already
  // turned: pi + 1 from the approach), 0 and 1.0.
  EXPECT_EQ(create_words_, (std::vector<uint32_t>{0x01000040, 0x04000188, f(1.0f), f(2.0f), f(3.0f), f(1.0f),
                                                  f(0.5f), f(std::numbers::pi_v<float> + 1.0f), f(0.125f), f(0.0625f), 0u, f(1.0f)}));
  const FakeCall& p = place_->call(0);
  EXPECT_EQ(p.ecx, kStep);
  EXPECT_EQ(p.args[0], 0x1234u);
  // Argument 0 is the ID, so the -0.5 is the third of the four floats that follow.
  EXPECT_EQ(p.arg_f32(3), -0.5f);
  EXPECT_EQ(p.arg_f32(1), 0.0f);
  EXPECT_EQ(p.arg_f32(2), 0.0f);
  EXPECT_EQ(p.arg_f32(4), 0.0f);
}

// Checks which animation follows each current one. The stop animation moves on only with the ended
// bit set, and that is the one case that also writes the entry value.
TEST_F(LocomotionTest, AnimationSwitchTable) {
  struct Case {
    uint32_t anim;
    float offset_z;
    uint32_t events;
    std::vector<uint32_t> anims;
    size_t entries;
  };
  const Case cases[] = {
      {0x09000034, 3.0f, 0, {0x0900018D}, 0},
      {0x0900003E, 0.01f, 0, {0x09000192}, 0},
      {0x09000192, 3.0f, 1, {0x09000002}, 1},
      {0x09000192, 3.0f, 0, {}, 0},
      {0x09000099, 3.0f, 0, {0x0900018D}, 0},
      {0x09000099, 0.05f, 0, {}, 0},
  };
  released();
  for (const Case& t : cases) {
    clear_calls();
    anims_.clear();
    st32(kScene + CS::kAnimationId, t.anim);
    st32(kChar + CO::kEventFlags, t.events);
    // An offset of 0.05 equals the default walk limit and is not above it, so the last case
    // requests nothing.
    offset_[2] = t.offset_z;
    run();
    EXPECT_EQ(anims_, t.anims) << std::hex << t.anim;
    EXPECT_EQ(entry_->count(), t.entries) << std::hex << t.anim;
  }
}

}  // namespace locomotion_step_test
