/*
 * Drives the align handler through entry, step and leave with its callees faked, and checks the
 * fields it writes, the arguments it passes and the order of its calls. The fixture links a
 * character to an object whose report slot fills in a target point and frame from test members;
 * other members choose the answers of the lookup, the state checks and the stick test. A step
 * reads fields that entry or an earlier step left behind, so tests either set those fields by hand
 * or run several steps in a row.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace align_to_linked_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
namespace AL = CharacterAAlign;
namespace CO = CharacterObject;
namespace CS = CharacterScene;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kCharVt = 0x530000;
constexpr uint32_t kObjVt = 0x531000;
constexpr uint32_t kSlot134 = 0x540000;
constexpr uint32_t kSlot121 = 0x540100;

class AlignTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handler reads both factors from guest memory. 0.5 and 0.25 are exact in binary, so the
    // expected positions can be compared for equality.
    stf32(guest_data::FloatThreeTenths, 0.5f);
    stf32(guest_data::Float_2F1DB8, 0.25f);
    st32(kChar, kCharVt);
    st32(kCharVt + 4 * 134, kSlot134);
    st32(kObj, kObjVt);
    // The report is a virtual call on the object, not on the character, so the object gets its own
    // vtable: slot 121 lies at +484.
    st32(kObjVt + 4 * 121, kSlot121);
    st32(kChar + CO::kSceneObject, kScene);
    st32(kChar + AL::kLinkedSerialId, 0x0B000007);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = found_; });
    // The call log holds names only, so the requested state numbers are collected separately.
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back(k.args[0]); });
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    mode_ = &fake(guest_addr::Object_SetModeAndToggle, "Mode").pops(4);
    fake(kSlot134, "Slot134");
    // Stands in for the object's report: it fills the first two outputs and leaves the third
    // alone. Four argument words make the 16 bytes popped.
    report_ = &fake(kSlot121, "Report").pops(16).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(k.args[0] + 4 * i, point_[i]);
        stf32(k.args[1] + 4 * i, frame_[i]);
      }
    });
    fake(guest_addr::Character_ReturnToDefaultState, "Default").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = default_; });
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = queued_; });
    fake(guest_addr::ActivePadStickInDeadZone, "Rest").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = rest_; });
    // The four floats are copied during the call, because the argument points to a temporary that
    // the handler gives up before it returns.
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pos_ = floats_at(k.args[0], 4); });
    // The answer goes on the x87 stack, where the handler pops it. It depends on the target, so
    // the stored yaw shows that the result was used and not the target itself.
    approach_ = &fake(guest_addr::ApproachAngle, "Approach").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(1)) - 1.0); });
  }
  void run(uint32_t phase, uint32_t param = 0) { EXPECT_EQ(call_this(CharacterA_AlignToLinkedObjectHandler, kChar, phase, param), 8); }

  uint32_t found_ = kObj;
  uint32_t default_ = 0, queued_ = 0, rest_ = 0;
  Floats point_{10.0f, 4.0f, -6.0f, 1.0f};
  Floats frame_{0.0f, 1.5f, 0.0f, 0.0f};
  Floats pos_;
  std::vector<uint32_t> states_;
  FakeGuestFunction *find_, *anim_, *mode_, *report_, *set_pos_, *approach_;
};

TEST_F(AlignTest, EntryResetsFieldsAndStartsTheFirstAnimation) {
  stf32(kScene + CS::kYaw, 2.25f);
  // Leftovers other than zero, so the checks for 0 below prove that entry writes these fields.
  put_floats(kChar + AL::kWord1744, {9, 9, 9});
  stf32(kChar + AL::kStickWord, 9);
  st32(kChar + AL::kFirstStep, 7);
  run(1, 0);
  EXPECT_EQ(call_log(), (Log{"Find", "Consume", "Anim", "Mode", "Slot134"}));
  EXPECT_EQ(find_->call(0).args[0], 0x0B000007u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900005Du);
  EXPECT_EQ(mode_->call(0).ecx, kObj);
  EXPECT_EQ(mode_->call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kChar + AL::kWord1744), 0.0f);
  EXPECT_EQ(ldf32(kChar + AL::kEntryYaw), 2.25f);
  // Compared as bits: these are the float patterns of -0.07853982 and, in the next check,
  // 0.10471976.
  EXPECT_EQ(ld32(kChar + AL::kWord1752), 0xBDA0D97Cu);
  EXPECT_EQ(ld32(kChar + AL::kWord1768), 0x3DD67750u);
  EXPECT_EQ(ldf32(kChar + AL::kStickWord), 0.0f);
  EXPECT_EQ(ld32(kChar + AL::kFirstStep), 5u);
  EXPECT_EQ(floats_at(kChar + AL::kUpVector, 4), (Floats{0, 1, 0, 0}));
  EXPECT_TRUE(states_.empty());
}

TEST_F(AlignTest, EntryWithParamBitZeroPlaysTheSecondAnimation) {
  // 3 has bit 1 set as well, which must not matter.
  run(1, 3);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000D7u);
}

TEST_F(AlignTest, MissingObjectFallsBackToStateFive) {
  found_ = 0;
  // Both phases fall back after a failed lookup, without an animation request or a report.
  for (uint32_t phase : {0u, 1u}) {
    clear_calls();
    states_.clear();
    run(phase);
    EXPECT_EQ(call_log(), (Log{"Find", "SetState"}));
    EXPECT_EQ(states_, (std::vector<uint32_t>{5}));
  }
}

TEST_F(AlignTest, LeaveNeverRequestsAState) {
  found_ = 0;
  run(2);
  EXPECT_TRUE(call_log().empty());
  found_ = kObj;
  // Phase 3 is not the leave phase, so the object is looked up, but neither entry nor step runs.
  run(3);
  EXPECT_EQ(call_log(), (Log{"Find"}));
}

// Two steps in a row: the first measures the pull and moves with it, the second must reuse what is
// left of it.
TEST_F(AlignTest, FirstStepTakesThePullThenMovesWithItBeforeItDecays) {
  put_floats(kScene + CS::kPosition, {2.0f, 0.0f, 2.0f, 1.0f});
  stf32(kScene + CS::kYaw, 0.5f);
  st8(kScene + CS::kTransformValid, 1);
  stf32(kChar + AL::kHeadingOffset, 0.25f);
  st32(kChar + AL::kObjectValue, 77);
  // Arms the first step as entry does, so the pull is measured from the position set above.
  st32(kChar + AL::kFirstStep, 5);
  stf32(kChar + AL::kStickWord, 3.0f);
  rest_ = 1;
  // Bit 5 is set next to bit 0 to show that only bit 0 is cleared: 0x21 becomes 0x20.
  st32(kChar + CO::kControlFlags, 0x21);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "Report", "Default", "Queued", "Rest", "SetPos", "Approach"}));
  EXPECT_EQ(report_->call(0).ecx, kObj);
  EXPECT_EQ(report_->call(0).args[0], kChar + AL::kTargetPoint);
  EXPECT_EQ(report_->call(0).args[1], kChar + AL::kTargetFrame);
  // The third argument is a stack temporary whose address is not fixed, so it is left unchecked.
  EXPECT_EQ(report_->call(0).args[3], 77u);
  EXPECT_EQ(ld32(kChar + AL::kFirstStep), 0u);
  // pull = point - position = (8, 4, -8, 0); P = position + 0.5 pull; then pull x 0.25.
  EXPECT_EQ(pos_, (Floats{6.0f, 2.0f, -2.0f, 1.0f}));
  EXPECT_EQ(floats_at(kChar + AL::kPull, 4), (Floats{2.0f, 1.0f, -2.0f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + AL::kStickWord), 0.0f);
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0x20u);
  // Heading target 1.5 + 0.25; the fake answers target - 1.
  EXPECT_EQ(approach_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(approach_->call(0).arg_f32(1), 1.75f);
  EXPECT_EQ(approach_->call(0).arg_f32(2), 0.1f);
  EXPECT_EQ(approach_->call(0).arg_f32(3), 0.10471976f);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 0.75f);
  EXPECT_EQ(ld8(kScene + CS::kTransformValid), 0u);

  // A later step only decays the pull taken at the first step.
  clear_calls();
  // If the pull were measured again, its first component would be 100 - 0 = 100 instead of the 2
  // left over.
  point_ = {100, 100, 100, 100};
  rest_ = 0;
  stf32(kChar + AL::kStickWord, 3.0f);
  put_floats(kScene + CS::kPosition, {0, 0, 0, 0});
  run(0);
  // From position 0 the move is half the remaining pull: 0.5 x (2, 1, -2, 0).
  EXPECT_EQ(pos_, (Floats{1.0f, 0.5f, -1.0f, 0.0f}));
  EXPECT_EQ(floats_at(kChar + AL::kPull, 4), (Floats{0.5f, 0.25f, -0.5f, 0.0f}));
  // With the stick outside its dead zone the word is kept; the first step cleared it.
  EXPECT_EQ(ldf32(kChar + AL::kStickWord), 3.0f);
}

// The pull's share stays on the x87 stack for the sum with the position; the new position is
// stored. Expected bits from a model of the steps with exact fractions, each rounded to 53 or 24
// bits as the control word says and every component to f32.
TEST_F(AlignTest, StepKeepsThePullsShare) {
  // This factor fills the float's mantissa, so its product with the pull generally needs more than
  // 24 bits and the rounding becomes visible.
  stf32(guest_data::FloatThreeTenths, 0x1.d63242p-3f);
  struct Case {
    uint16_t cw;
    Floats pos;
  };
  // The rows differ by one float step in components 0 and 2 and agree in 1 and 3, so rounding the
  // product at the wrong precision would show.
  const Case cases[] = {
      {0x037F, {0x1.ba1c26p+1f, 0x1.551204p+2f, 0x1.8810a2p+0f, 0x1.c936bap+2f}},
      {0x007F, {0x1.ba1c28p+1f, 0x1.551204p+2f, 0x1.8810a4p+0f, 0x1.c936bap+2f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    clear_calls();
    c.g_fpu_cw = k.cw;
    // The marker must be 0 here, or the step would replace the pull given below with target minus
    // position.
    st32(kChar + AL::kFirstStep, 0);
    put_floats(kScene + CS::kPosition, {0x1.07881cp+2f, 0x1.5da354p+2f, 0x1.3c7146p+0f, 0x1.f49f7ep+2f});
    put_floats(kChar + AL::kPull, {-0x1.72067ap+1f, -0x1.2a8a16p-1f, 0x1.49622cp+0f, -0x1.7a2624p+1f});
    run(0);
    ASSERT_EQ(pos_.size(), 4u);
    // Bit patterns are compared, so a difference of one float step fails, and the index tells
    // which component it was.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(bits(pos_[i]), bits(k.pos[i])) << i;
  }
}

TEST_F(AlignTest, DefaultOrQueuedStateEndsTheStep) {
  default_ = 1;
  run(0);
  // When the default state takes over, the queued state is not asked for, and the stick, position
  // and heading are left alone.
  EXPECT_EQ(call_log(), (Log{"Find", "Report", "Default"}));
  clear_calls();
  default_ = 0;
  queued_ = 1;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "Report", "Default", "Queued"}));
}

TEST_F(AlignTest, AnimationEndChainsThenLeaves) {
  st32(kChar + CO::kEventFlags, 1);
  st32(kScene + CS::kAnimationId, 0x0900005D);
  run(0);
  // Chaining to the second animation does not end the step: SetPos and Approach still follow.
  EXPECT_EQ(call_log(), (Log{"Find", "Report", "Default", "Queued", "Rest", "Anim", "SetPos", "Approach"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x090000D7u);
  clear_calls();
  st32(kScene + CS::kAnimationId, 0x090000D7);
  run(0);
  // The end of the second animation requests state 1 and stops there, without a move or a turn.
  EXPECT_EQ(call_log(), (Log{"Find", "Report", "Default", "Queued", "Rest", "SetState"}));
  EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
  // Another animation's end changes nothing.
  clear_calls();
  st32(kScene + CS::kAnimationId, 0x09000001);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "Report", "Default", "Queued", "Rest", "SetPos", "Approach"}));
}

}  // namespace align_to_linked_test
