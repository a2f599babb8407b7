/*
 * Drives the model set-up and the follow step with faked engine calls and checks the call order,
 * the arguments and the memory they leave behind. Each fixture prepares a plain successful run,
 * and a test changes just the answer or the field it is about. Fields are addressed by raw
 * offsets, so a changed layout constant shows up as a failure here. Two tests compare exact float
 * bits under two FPU control words, to catch an intermediate value rounded too early or too late.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_3.h"

namespace path_follow_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kItem = 0x580000;
// Kept apart from kItem so that a test can tell the list's first item, which receives the random
// rate, from the item the attachment returned.
constexpr uint32_t kFirst = 0x581000;
constexpr uint32_t kFollower = 0x590000;
constexpr uint32_t kChar = 0x5A0000;
constexpr uint32_t kCharVt = 0x5A1000;
constexpr uint32_t kCharStrike = 0x5A2000;

// Fakes the calls made by the set-up. The number given to pops is the bytes of stack arguments the
// callee removes, four for each argument, so the attachment's five arguments make 20.
class SetupModelTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::RandomRateSpan, {0.5f});
    put_floats(guest_data::Float_30E270, {0.75f});
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
    prune_ = &fake(guest_addr::AnimatedModel_SetChannelPruning, "Prune").pops(12);
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    rnd_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  }
  FakeGuestFunction *attach_ = nullptr, *prune_ = nullptr, *rate_ = nullptr, *rnd_ = nullptr, *flags_ = nullptr;
};

TEST_F(SetupModelTest, AttachesAndConfiguresTheModel) {
  // The list node lies 4 bytes into an item, so this head stands for the item at kFirst, and the
  // rate is expected at kFirst + 248.
  st32(kScene + 316, kFirst + 4);
  put_floats(kScene + 232, {1, 1, 1, 1});
  // Starts as valid, so that the clearing by the set-up can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(WorldEntity_SetupModel, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Prune", "Prune", "Prune", "Rate", "Random", "Flags"}));
  EXPECT_EQ(attach_->call(0).args[0], 0x03000002u);
  EXPECT_EQ(attach_->call(0).args[1], 0x01000069u);
  EXPECT_EQ(attach_->call(0).args[2], 0u);
  EXPECT_EQ(attach_->call(0).args[3], 0u);
  EXPECT_EQ(attach_->call(0).args[4], 1u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(prune_->call(i).ecx, kItem);
    EXPECT_EQ(prune_->call(i).args[0], i);
    EXPECT_EQ(prune_->call(i).args[1], 6u);
    EXPECT_EQ(prune_->call(i).args[2], 1u);
  }
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(rnd_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ldf32(kFirst + 248), 1.0f);  // 0.5 x 0.5 + 0.75
  EXPECT_EQ(flags_->call(0).args[0], 0xBBu);
  EXPECT_EQ(ldf32(kEnt + 1212), 10.0f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(SetupModelTest, FailedAttachmentChangesNothing) {
  attach_->returns(0);
  // Values the set-up would overwrite with 10.0 and 0.5, so a store made before the failure exit
  // would show.
  stf32(kEnt + 1212, 3.0f);
  put_floats(kScene + 232, {1, 1, 1, 1});
  EXPECT_EQ(call_this(WorldEntity_SetupModel, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Attach"});
  EXPECT_EQ(ldf32(kEnt + 1212), 3.0f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(SetupModelTest, WithoutFirstItemTheRateIsDrawnButNotStored) {
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(WorldEntity_SetupModel, kEnt), 0);
  EXPECT_EQ(rnd_->count(), 1u);
  EXPECT_EQ(c.g_eax, 2u);
}

// The draw times the span stays on the x87 stack; the sum with the base is stored. Expected bits
// from a model with exact fractions, each x87 step rounded to 53 or 24 bits as the control word
// says and the store rounded to f32.
TEST_F(SetupModelTest, RateAddsTheBaseToTheKeptProduct) {
  st32(kScene + 316, kFirst + 4);
  put_floats(guest_data::RandomRateSpan, {0x1.17d0c2p+0f});
  put_floats(guest_data::Float_30E270, {0x1.ac8b36p-1f});
  rnd_->returns_st0(0x1.3199e0p-4);
  // The two expected rates are neighbouring floats, one unit in the last place apart. The
  // comparison is therefore made on bits, and 0x007F, which selects 24-bit precision, must give
  // the second one.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.d64c32p-1f}, {0x007F, 0x1.d64c34p-1f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(WorldEntity_SetupModel, kEnt);
    EXPECT_EQ(bits(ldf32(kFirst + 248)), bits(want));
  }
}

// The basic case has the entity at (1, 3, 4) and its target at (4, 1, 8), an active character
// without stop flags, a path test that answers 0 and an arrival distance of 2. The follower's
// steering byte is left alone here; the steering test sets it.
class FollowPathTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatTenth, {0.1f});
    st32(kEnt + 1020, kFollower);
    stf32(kEnt + 1212, 2.0f);
    put_floats(kEnt + 740, {4.0f, 1.0f, 8.0f, 1.0f});
    put_floats(kScene + 200, {1.0f, 3.0f, 4.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    // Table entries are 4 bytes wide, so slot 121 lies at byte 484. This is the character's table;
    // the entity's own slot 121 is faked separately below.
    st32(kCharVt + 121 * 4, kCharStrike);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    clear_ = &fake(guest_addr::PathAsset_TestNotClear, "TestPath").pops(16).returns(0);
    // Writes the offset through the first argument, as the step expects. The negative z checks
    // that the stride is taken as a length.
    offset_ = &fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {0.0f, 0.0f, -1.5f, 0.0f});
    });
    // The cdecl calls have no pops, because there the caller removes the arguments.
    ease_ = &fake(guest_addr::Object_EaseRotationY, "EaseY");
    // Moves P halfway in x/z and answers the remaining distance `rest_`.
    step_ = &fake(guest_addr::StepVectorTowards, "Step").does([this](GuestContext& g, const FakeCall&) { g.fpush(rest_); });
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0);
    s121_ = &slot(121);
    s122_ = &slot(122, 4);
  }
  // Static, so that the fakes' lambdas without a capture can call it.
  static void put_floats_at(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(a, f);
      a += 4;
    }
  }
  FakeGuestFunction *flags_ = nullptr, *clear_ = nullptr, *offset_ = nullptr, *ease_ = nullptr, *step_ = nullptr,
                    *touch_ = nullptr, *s121_ = nullptr, *s122_ = nullptr;
  // Above the arrival distance of 2, so the basic case reports 1 to slot 122.
  double rest_ = 5.0;
};

// Covers three ways to the stop: a character flag, which also skips the path test; the path test;
// and the path test alone when there is no active character.
TEST_F(FollowPathTest, StopsForCharacterFlagsOrTheEndOfThePath) {
  flags_->returns(0x200);
  EXPECT_EQ(call_this(WorldEntity_FollowPathStep, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "slot121"}));
  EXPECT_EQ(flags_->call(0).ecx, kChar);
  EXPECT_EQ(flags_->call(0).args[0], 0x203u);
  clear_calls();
  flags_->returns(0);
  // The upper bytes are filled to show that any nonzero low byte is enough and the rest of EAX is
  // not a separate answer.
  clear_->returns(0xFFFFFF01u);
  EXPECT_EQ(call_this(WorldEntity_FollowPathStep, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "TestPath", "slot121"}));
  EXPECT_EQ(clear_->call(0).ecx, kFollower);
  EXPECT_EQ(clear_->call(0).arg_f32(0), 4.0f);
  EXPECT_EQ(clear_->call(0).arg_f32(2), 8.0f);
  clear_calls();
  // The path answer set above stays in force, so the entity still stops, now without the flag
  // test.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(WorldEntity_FollowPathStep, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TestPath", "slot121"}));
}

TEST_F(FollowPathTest, HeadsStraightForTheTargetAndSinks) {
  EXPECT_EQ(call_this(WorldEntity_FollowPathStep, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "TestPath", "Offset", "EaseY", "Step", "slot122", "Touch"}));
  EXPECT_EQ(offset_->call(0).args[1], 0u);
  EXPECT_EQ(ease_->call(0).args[0], kScene);
  EXPECT_EQ(ease_->call(0).arg_f32(1), static_cast<float>(std::atan2(3.0, 4.0)));
  EXPECT_EQ(ease_->call(0).arg_f32(2), 10.0f);
  EXPECT_EQ(step_->call(0).arg_f32(2), 1.5f);
  EXPECT_EQ(step_->call(0).args[3], 2u);
  EXPECT_EQ(floats_at(step_->call(0).args[1], 4), (std::vector<float>{4.0f, 1.0f, 8.0f, 1.0f}));
  EXPECT_EQ(s122_->call(0).args[0], 1u);
  // The faked step only pushes a distance, so x and z keep 1 and 4 while the height sinks from 3.0
  // to 2.9.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.9f, 4.0f, 1.0f}));
  uint32_t rec = touch_->call(0).args[1];
  EXPECT_EQ(touch_->call(0).args[0], kScene);
  EXPECT_EQ(ld32(rec + 56), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(rec + 68), 0u);
}

// T - P in x and z stay on the x87 stack; the heading is FPATAN's result handed on as a float.
// Expected bits from a model with exact fractions, each difference rounded to 53 or 24 bits as the
// control word says, the angle from the C library's atan2 and rounded to f32.
TEST_F(FollowPathTest, HeadingFromTheKeptDifferences) {
  put_floats(kEnt + 740, {0x1.c9418cp+2f, 1.0f, 0x1.d07664p+4f, 1.0f});
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.2347aep-3f}, {0x007F, 0x1.2347b0p-3f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    ease_->clear();
    // The step writes the position back with a lower height, so each control word starts again
    // from the same point.
    put_floats(kScene + 200, {0x1.7ed822p+1f, 3.0f, 0x1.61d7e8p-6f, 1.0f});
    call_this(WorldEntity_FollowPathStep, kEnt);
    ASSERT_EQ(ease_->calls().size(), 1u);
    EXPECT_EQ(bits(ease_->call(0).arg_f32(1)), bits(want));
  }
}

TEST_F(FollowPathTest, ArrivalSlotAndHeight) {
  struct Case {
    double rest;
    float y;
    uint32_t far_flag;
    float y_after;
  };
  // A rest equal to the arrival distance still counts as far, and 1.999 does not. For the height,
  // 1.0 stays, 0.5 is raised to the target at once, and 1.05 sinks by a full tenth to 0.95.
  for (const Case& k : {Case{2.0, 1.0f, 1, 1.0f}, Case{1.999, 0.5f, 0, 1.0f}, Case{9.0, 1.05f, 1, 0.95f}}) {
    clear_calls();
    rest_ = k.rest;
    put_floats(kScene + 200, {1.0f, k.y, 4.0f, 1.0f});
    call_this(WorldEntity_FollowPathStep, kEnt);
    EXPECT_EQ(s122_->call(0).args[0], k.far_flag);
    EXPECT_FLOAT_EQ(ldf32(kScene + 204), k.y_after);
  }
}

TEST_F(FollowPathTest, SteeringQueryRedirectsTheTarget) {
  st8(kFollower + 8, 1);
  auto& steer = fake(guest_addr::PathAsset_SteerQuery, "Steer").pops(16).does([](GuestContext& g, const FakeCall& k) {
    // The steered point lies 32 bytes into the record. From (1, 4) in x and z to (1, 9) the
    // differences are 0 and 5, so the heading becomes 0 instead of the basic case's 0.6435.
    put_floats_at(k.args[2] + 32, {1.0f, 0.0f, 9.0f, 1.0f});
    g.g_eax = 1;
  });
  call_this(WorldEntity_FollowPathStep, kEnt);
  EXPECT_EQ(steer.call(0).ecx, kFollower);
  EXPECT_EQ(steer.call(0).args[0], kScene);
  EXPECT_EQ(steer.call(0).args[3], 1u);
  EXPECT_EQ(ease_->call(0).arg_f32(1), static_cast<float>(std::atan2(0.0, 5.0)));
  EXPECT_FLOAT_EQ(ldf32(kScene + 204), 2.9f);  // above the steered target: sinks
}

TEST_F(FollowPathTest, TouchStrikesTheCharacter) {
  touch_->returns(1);
  // A value found nowhere else in the test, so the strike's fifth argument can only have come from
  // slot 32.
  slot(32).returns(0x55);
  auto& strike = fake(kCharStrike, "Strike").pops(24);
  call_this(WorldEntity_FollowPathStep, kEnt);
  EXPECT_EQ(call_log().back(), "Strike");
  EXPECT_EQ(strike.call(0).ecx, kChar);
  EXPECT_EQ(strike.call(0).args[0], 0x20u);
  EXPECT_EQ(strike.call(0).args[1], 0u);
  EXPECT_EQ(strike.call(0).args[2], 1u);
  // The strike must get the very record the touch query was given, not a copy at another address.
  EXPECT_EQ(strike.call(0).args[3], touch_->call(0).args[1]);
  EXPECT_EQ(strike.call(0).args[4], 0x55u);
  EXPECT_EQ(strike.call(0).args[5], 0u);
}

}  // namespace path_follow_test
