/*
 * Runs WorldEntity_Update one call at a time against fakes for the functions it calls. A test
 * picks the state word at +956 and the event word at +588, then compares the ordered call log, the
 * arguments the fakes received and the guest result in c.g_eax. Most runs begin by asking slot 124
 * for the aim point and finish with the camera call; the tests spell out the exceptions. State 7
 * has its own fixture, whose fakes write results back into guest memory so that later steps of the
 * same update work on them.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

namespace world_entity_update_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kRec = 0x580000;
constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kCharVt = 0x591000;
// Code address put into the character's own slot 121; the strike test fakes it.
constexpr uint32_t kCharStrike = 0x592000;
// An address outside the case list below, used to show that the jump follows the table.
constexpr uint32_t kElsewhere = 0x5B0000;
// Entry k is the case address for state k. Just the distance from entry 0 matters: state 1 lies
// 0x42 further on, so its table word becomes WorldEntity_Update + 0x5D + 0x42.
constexpr uint32_t kCases[13] = {0x15EC0D, 0x15EC4F, 0x15EC7F, 0x15ECAF, 0x15ED45, 0x15ED51, 0x15ED5D,
                                 0x15ED69, 0x15EF21, 0x15EF2D, 0x15EF39, 0x15EF45, 0x15EF62};

class UpdateTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // Amount by which the chase lowers the height: 2.05 becomes 1.95 in the sinking test.
    put_floats(guest_data::FloatTenth, {0.1f});
    for (uint32_t k = 0; k < 13; ++k)
      st32(guest_data::WorldEntity_Update_JumpTable + 4 * k, guest_addr::WorldEntity_Update + (kCases[k] - kCases[0]) + 0x5D);
    st32(kEnt + 1020, kRec);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    st32(kCharVt + 121 * 4, kCharStrike);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // Limit for the squared distance to the aim point, here exactly the 25 that the two default
    // points give.
    stf32(kEnt + 1196, 25.0f);
    // Reach for the plain, unsquared distance that the chase step returns.
    stf32(kEnt + 1212, 5.0f);
    // The lambda reads aim_point_ when it is called, so a test may change the point after SetUp.
    // The single argument is the address that receives the four floats.
    aim_ = &slot(124, 4).does([this](GuestContext&, const FakeCall& k) { for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, aim_point_[i]); });
    cam_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Camera").pops(4);
    slot(40);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    enter0_ = &fake(guest_addr::WorldEntity_EnterState0, "Enter0");
    enter1_ = &fake(guest_addr::WorldEntity_EnterState1, "Enter1").pops(8);
    fake(guest_addr::WorldEntity_EnterState2, "Enter2");
    fake(guest_addr::WorldEntity_EnterState5, "Enter5");
    inside_ = &fake(guest_addr::PathAsset_TestInsideClear, "Inside").pops(16).returns(1);
  }
  // Clears the log first, so expectations cover this run alone, and writes the state again because
  // the Enter fakes never change it. The return value is the count of argument bytes popped, not
  // the guest result.
  int update(uint32_t state, uint32_t event = 0) {
    clear_calls();
    st32(kEnt + 956, state);
    st32(kEnt + 588, event);
    return call_this(WorldEntity_Update, kEnt);
  }
  // Wraps a state's own calls in the aim query and the closing camera call, so a test lists just
  // what lies between.
  std::vector<std::string> with_end(std::vector<std::string> v) {
    v.insert(v.begin(), "slot124");
    v.push_back("Camera");
    return v;
  }
  std::vector<float> aim_point_ = {4.0f, 2.0f, 7.0f, 1.0f};  // q = 9 + 16 = 25 from the position
  FakeGuestFunction *aim_ = nullptr, *cam_ = nullptr, *flags_ = nullptr, *enter0_ = nullptr, *enter1_ = nullptr,
                    *inside_ = nullptr;
};

// The state is compared as unsigned: 0xFFFFFFFF counts as above 12, whereas a signed -1 would pass
// that check and index before the table.
TEST_F(UpdateTest, StateAboveTwelveRunsOnlyTheCommonEnd) {
  EXPECT_EQ(update(0xFFFFFFFFu), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), with_end({}));
  EXPECT_EQ(cam_->call(0).args[0], kEnt + 1024);
  // A nonzero word at +596 adds slot 40, and it has to come before the camera call.
  st32(kEnt + 596, 0x700000);
  update(1);
  EXPECT_EQ(call_log(), with_end({"slot40"}));
}

// These states hand the entity to one step function and then run the common end. States 7, 11 and
// 12 are tested apart because they branch on what their callees answer.
TEST_F(UpdateTest, StepStates) {
  struct Case {
    uint32_t state;
    uint32_t fn;
  };
  for (const Case& k : {Case{4, guest_addr::WorldEntity_FaceTargetStep}, Case{5, guest_addr::WorldEntity_WalkTowardAimStep},
                        Case{6, guest_addr::WorldEntity_ApproachTargetStep}, Case{8, guest_addr::WorldEntity_TurnToHeadingStep},
                        Case{9, guest_addr::WorldEntity_MoveToTargetPointStep},
                        Case{10, guest_addr::WorldEntity_EnterState11OnEnd}}) {
    auto& step = fake(k.fn, "Step");
    EXPECT_EQ(update(k.state), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), with_end({"Step"}));
    EXPECT_EQ(step.call(0).ecx, kEnt);
  }
}

// Nothing happens until event 0x16000004 arrives. Then a squared distance below the limit (25 <
// 25.001) leads to Enter1 with 0 and 2, otherwise to Enter0.
TEST_F(UpdateTest, StateZeroWaitsThenTestsTheAimPoint) {
  update(0);
  EXPECT_EQ(call_log(), with_end({}));
  stf32(kEnt + 1196, 25.001f);
  update(0, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Enter1"}));
  EXPECT_EQ(enter1_->call(0).args[0], 0u);
  EXPECT_EQ(enter1_->call(0).args[1], 2u);
  stf32(kEnt + 1196, 25.0f);  // exactly equal counts as far
  update(0, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Enter0"}));
}

// On the event, the 16-bit code at +1226 picks the next state: 0 gives Enter0, 2 gives Enter2, and
// 5 stays put.
TEST_F(UpdateTest, StateTwoByCode) {
  struct Case {
    uint16_t code;
    std::vector<std::string> calls;
  };
  for (const Case& k : {Case{0, {"Enter0"}}, Case{2, {"Enter2"}}, Case{5, {}}}) {
    st16(kEnt + 1226, k.code);
    update(2, 0x16000004);
    EXPECT_EQ(call_log(), with_end(k.calls));
  }
  update(2, 0);
  EXPECT_EQ(call_log(), with_end({}));
}

// On the event the order is character flags, distance, then path area. Set flags or a far aim
// point go to Enter1 without asking the path; a near point goes to Enter5 if inside, else to
// Enter1. Without the event not even the flags are read.
TEST_F(UpdateTest, StateThree) {
  stf32(kEnt + 1196, 26.0f);
  flags_->returns(0x100);
  update(3, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Flags", "Enter1"}));
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  // Bit pattern of 1.0f, compared as a raw argument word.
  EXPECT_EQ(enter1_->call(0).args[0], 0x3F800000u);
  EXPECT_EQ(enter1_->call(0).args[1], 0u);
  flags_->returns(0);
  update(3, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Flags", "Inside", "Enter5"}));
  EXPECT_EQ(inside_->call(0).ecx, kRec);
  EXPECT_EQ(inside_->call(0).arg_f32(0), 4.0f);
  inside_->returns(0);
  update(3, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Flags", "Inside", "Enter1"}));
  stf32(kEnt + 1196, 1.0f);
  update(3, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Flags", "Enter1"}));
  update(3, 0);
  EXPECT_EQ(call_log(), with_end({}));
}

TEST_F(UpdateTest, ReturnHomeAndFinalState) {
  // Just the low byte of the answer counts. The upper bits are set in both answers, so a test of
  // the whole register would take 0xFFFFFF00 for true.
  auto& home = fake(guest_addr::WorldEntity_ReturnHomeStep, "Home").returns(0xFFFFFF01u);
  update(11);
  EXPECT_EQ(call_log(), with_end({"Home", "Enter1"}));
  EXPECT_EQ(enter1_->call(0).args[0], 0x3F800000u);
  home.returns(0xFFFFFF00u);
  update(11);
  EXPECT_EQ(call_log(), with_end({"Home"}));
  auto& spawn = fake(guest_addr::WorldEntity_SpawnOnEndStep, "Spawn").returns(1);
  // Would normally add slot 40; a successful spawn must skip that and the camera call, and return
  // -1.
  st32(kEnt + 596, 0x700000);
  EXPECT_EQ(update(12), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Spawn"}));
  spawn.returns(0);
  update(12);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), with_end({"Spawn", "slot40"}));
}

// For an address that is none of the known cases, the update continues there with the entity in
// ecx. That code's result is passed on, the stack pointer is balanced, and the common end does not
// run.
TEST_F(UpdateTest, UnknownTableEntryContinuesThere) {
  st32(guest_data::WorldEntity_Update_JumpTable + 4 * 5, kElsewhere);
  auto& other = fake(kElsewhere, "Elsewhere").returns(77);
  uint32_t esp = c.g_esp;
  EXPECT_EQ(update(5), 0);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_eax, 77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Elsewhere"}));
  EXPECT_EQ(other.call(0).ecx, kEnt);
}

// Adds the fakes for state 7, set so that by default the path is free, the character is idle and
// nothing is touched.
class ChaseTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    clear_ = &fake(guest_addr::PathAsset_TestNotClear, "TestPath").pops(16).returns(0);
    // Gives a z offset of -1.5; the chase is expected to pass it on as a positive step length of
    // 1.5.
    fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + 8, -1.5f);
    });
    ease_ = &fake(guest_addr::Object_EaseRotationY, "EaseY");
    // The remaining distance is returned on the FPU stack, not in eax. rest_ is read at call time,
    // so tests can set it after SetUp.
    step_ = &fake(guest_addr::StepVectorTowards, "Step").does([this](GuestContext& g, const FakeCall&) { g.fpush(rest_); });
    // Copies the four words into the scene object, so the new position can be checked and the next
    // update starts from it.
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(kScene + 200 + 4 * i, ld32(k.args[0] + 4 * i));
    });
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0);
    s122_ = &slot(122, 4);
    slot(121);
  }
  FakeGuestFunction *clear_ = nullptr, *ease_ = nullptr, *step_ = nullptr, *setpos_ = nullptr, *touch_ = nullptr,
                    *s122_ = nullptr;
  double rest_ = 5.0;
};

// Both stops end in slot 121 with no movement. Busy flags are tested first and skip the path test.
// The character's slot 121 is a different function, logged as Strike.
TEST_F(ChaseTest, StopsForBusyCharacterOrPathEnd) {
  flags_->returns(0x200);
  update(7);
  EXPECT_EQ(call_log(), with_end({"Flags", "slot121"}));
  EXPECT_EQ(flags_->call(0).args[0], 0x203u);
  flags_->returns(0);
  clear_->returns(1);
  update(7);
  EXPECT_EQ(call_log(), with_end({"Flags", "TestPath", "slot121"}));
}

TEST_F(ChaseTest, ChasesAndReportsTheDistanceBeforeTheMove) {
  update(7);
  EXPECT_EQ(call_log(), with_end({"Flags", "TestPath", "Offset", "EaseY", "Step", "slot122", "SetPos", "Touch"}));
  // Position minus aim point: x is 1 - 4 = -3 and z is 3 - 7 = -4, a heading of about -2.498
  // radians.
  EXPECT_EQ(ease_->call(0).arg_f32(1), static_cast<float>(std::atan2(-3.0, -4.0)));
  EXPECT_EQ(ease_->call(0).arg_f32(2), 10.0f);
  EXPECT_EQ(step_->call(0).arg_f32(2), 1.5f);
  EXPECT_EQ(step_->call(0).args[3], 2u);
  EXPECT_EQ(s122_->call(0).args[0], 1u);  // 5.0 is not below the reach 5.0
  EXPECT_EQ(ldf32(kScene + 204), 2.0f);   // at the aim point's height: set to it
  uint32_t rec = touch_->call(0).args[1];
  EXPECT_EQ(ld32(rec + 56), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(rec + 68), 0u);
}

// The position minus the aim point in x and z is stored as floats before the arc tangent, so both
// control words give the same heading (kept differences would give -0x1.8d5858p-2 at 0x037F).
// Expected bits from a model with exact fractions, each difference rounded to f32, the angle from
// the C library's atan2 and rounded to f32.
TEST_F(ChaseTest, HeadingFromTheStoredDifferences) {
  aim_point_ = {0x1.f996e6p+2f, 2.0f, -0x1.5048dap+4f, 1.0f};
  // The control words select 64-bit and 24-bit x87 precision.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, -0x1.8d585ap-2f}, {0x007F, -0x1.8d585ap-2f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    ease_->clear();
    // The previous pass moved the scene object through the SetPos fake, so the start is restored.
    put_floats(kScene + 200, {-0x1.7005a2p+0f, 2.0f, 0x1.d36044p+0f, 1.0f});
    update(7);
    ASSERT_EQ(ease_->calls().size(), 1u);
    // The two candidate headings are one float unit apart, which EXPECT_FLOAT_EQ would accept as
    // equal; comparing bits separates them.
    EXPECT_EQ(bits(ease_->call(0).arg_f32(1)), bits(want));
  }
}

// At 2.05 the entity is above the aim height 2.0, so it drops the full 0.1 to 1.95 instead of
// being set to 2.0. A remaining distance of 4.0 is below the reach 5.0, so slot 122 gets 0. The
// touch then calls the character's strike with the same record that the touch test received.
TEST_F(ChaseTest, SinksTowardsTheAimHeightAndStrikes) {
  put_floats(kScene + 200, {1.0f, 2.05f, 3.0f, 1.0f});
  rest_ = 4.0;
  touch_->returns(1);
  slot(32).returns(0x66);
  auto& strike = fake(kCharStrike, "Strike").pops(24);
  update(7);
  EXPECT_EQ(s122_->call(0).args[0], 0u);
  EXPECT_FLOAT_EQ(ldf32(kScene + 204), 1.95f);
  EXPECT_EQ(strike.call(0).args[0], 32u);
  EXPECT_EQ(strike.call(0).args[2], 1u);
  EXPECT_EQ(strike.call(0).args[3], touch_->call(0).args[1]);
  EXPECT_EQ(strike.call(0).args[4], 0x66u);
  st32(guest_data::ActiveCharacter, 0);
  update(7);
  EXPECT_EQ(strike.count(), 0u);  // no character: no strike
}

}  // namespace world_entity_update_test
