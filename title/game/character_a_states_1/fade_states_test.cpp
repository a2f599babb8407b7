/*
 * Runs the two fade states against faked engine calls and checks the model item's colour and
 * flags, the fade level and step in guest memory, and the order of calls. The fixture lays out a
 * character, scene object, item and vtable at fixed guest addresses, and each test then drives the
 * states phase by phase: 1 to enter, 0 to step, 2 to leave. Guest memory carries over between the
 * runs of one test, so a later check builds on the level and flags left by the earlier ones. Tests
 * overwrite the step with larger values to reach the end in a few frames.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"

namespace fade_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot126 = 0x550000;
constexpr uint32_t kSlot127 = 0x551000;

namespace CA = CharacterAState;
namespace MI = CharacterAModelItem;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;

class FadeStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    st32(kChar, kVtable);
    // Vtable entries are 4 bytes wide, so slot 126 lies at offset 504 and slot 127 at 508.
    st32(kVtable + 4 * 126, kSlot126);
    st32(kVtable + 4 * 127, kSlot127);
    st32(kChar + CA::kSceneObject, kScene);
    // Stores the address of the link inside the item, not of the item itself. The state code
    // subtracts the same offset and arrives back at kItem.
    st32(kScene + kCharacterASceneAttachments, kItem + kCharacterAAttachmentLink);
    put_floats(kScene + CharacterAScene::kPosition, {1.0f, 2.0f, 3.0f, 4.0f});
    // Starts with other bits set and the colour bit clear, so the tests can tell a single-bit
    // change from an overwrite of the whole byte.
    st8(kItem + MI::kFlags, 0x41);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(0);
    slot126_ = &fake(kSlot126, "Slot126").pops(4);
    slot127_ = &fake(kSlot127, "Slot127").pops(4);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    transition_ = &fake(guest_addr::GameState_BeginLoadVia43aa88, "Transition").pops(4).returns(1);
  }
  // The 9 is the param word, which neither state reads. The expected 8 is the two stack words the
  // thiscall must pop.
  void run(GuestFn fn, uint32_t phase) { EXPECT_EQ(call_this(fn, kChar, phase, 9u), 8); }
  Floats colour() { return floats_at(kItem + MI::kColour, 4); }
  FakeGuestFunction *create_, *slot126_, *slot127_, *set_state_, *transition_;
};

TEST_F(FadeStatesTest, FadeInEnterAndSteps) {
  run(CharacterA_FadeInState, 1);
  EXPECT_EQ(call_log(), (Log{"Request", "Create", "Slot126"}));
  EXPECT_EQ(create_->call(0).args[0], 0x01000040u);
  EXPECT_EQ(create_->call(0).args[1], 0x0400005Bu);
  EXPECT_EQ(create_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(create_->call(0).arg_f32(5), 4.0f);
  EXPECT_EQ(create_->call(0).args[6], 0u);
  EXPECT_EQ(slot126_->call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kChar + CA::kFadeLevel), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kFadeStep), 0.02f);
  EXPECT_EQ(ld8(kItem + MI::kFlags), 0x43u);
  EXPECT_EQ(colour(), (Floats{1.0f, 1.0f, 1.0f, 0.0f}));
  // 0.25 is exact in binary, so the stepped level can be compared for equality.
  stf32(kChar + CA::kFadeStep, 0.25f);
  run(CharacterA_FadeInState, 0);
  EXPECT_EQ(colour(), (Floats{1.0f, 1.0f, 1.0f, 0.25f}));
  // 0.75 + 0.25 lands exactly on 1.0, which shows that equality already ends the fade.
  stf32(kChar + CA::kFadeLevel, 0.75f);
  run(CharacterA_FadeInState, 0);  // reaches 1.0: full colour, flag cleared, state 1
  EXPECT_EQ(colour(), (Floats{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld8(kItem + MI::kFlags), 0x41u);
  ASSERT_EQ(set_state_->count(), 1u);
  EXPECT_EQ(set_state_->call(0).args[0], 1u);
  // The level is still 1.0 and the colour already full, so here the leave repeats the same colour
  // and adds the slot 127 call.
  run(CharacterA_FadeInState, 2);
  EXPECT_EQ(slot127_->count(), 1u);
  EXPECT_EQ(colour(), (Floats{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(FadeStatesTest, FadeOutShowsThePreviousLevelAndEnds) {
  run(CharacterA_FadeOutState, 1);
  EXPECT_EQ(ldf32(kChar + CA::kFadeLevel), 1.0f);
  // The fixture does not write the colour, so zeros mean that the enter left it alone.
  EXPECT_EQ(colour(), (Floats{0.0f, 0.0f, 0.0f, 0.0f}));  // untouched on entry
  stf32(kChar + CA::kFadeStep, 0.5f);
  run(CharacterA_FadeOutState, 0);
  EXPECT_EQ(colour(), (Floats{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld8(kItem + MI::kFlags), 0x43u);
  EXPECT_EQ(ldf32(kChar + CA::kFadeLevel), 0.5f);
  EXPECT_EQ(transition_->count(), 0u);
  run(CharacterA_FadeOutState, 0);  // 0.5 shown, level 0: below the end threshold
  EXPECT_EQ(colour()[3], 0.5f);
  EXPECT_EQ(ldf32(kChar + CA::kFadeLevel), 0.0f);
  ASSERT_EQ(transition_->count(), 1u);
  EXPECT_EQ(transition_->call(0).ecx, guest_data::GameState);
  EXPECT_EQ(transition_->call(0).args[0], guest_data::GameProgress);
  EXPECT_EQ(set_state_->call(0).args[0], 41u);
  // Clamps: a negative step above 1.0, a step below 0.
  stf32(kChar + CA::kFadeLevel, 0.9f);
  // 0.9 - (-0.5) = 1.4, which the upper clamp brings back to 1.0.
  stf32(kChar + CA::kFadeStep, -0.5f);
  run(CharacterA_FadeOutState, 0);
  EXPECT_EQ(ldf32(kChar + CA::kFadeLevel), 1.0f);
  // 1.0 - 3.0 = -2.0, which the lower clamp raises to 0.
  stf32(kChar + CA::kFadeStep, 3.0f);
  run(CharacterA_FadeOutState, 0);
  // Compares the raw word, so a negative zero would fail where a float comparison would accept it.
  EXPECT_EQ(ld32(kChar + CA::kFadeLevel), 0u);
  run(CharacterA_FadeOutState, 2);
  EXPECT_EQ(slot127_->count(), 1u);
  EXPECT_EQ(ld8(kItem + MI::kFlags), 0x43u);  // the last colour stays in effect
}

TEST_F(FadeStatesTest, OtherPhasesAndNoModelItem) {
  run(CharacterA_FadeInState, 3);
  run(CharacterA_FadeOutState, 7);
  EXPECT_TRUE(call_log().empty());
  // With an empty attachment head the states must still advance the level while skipping the
  // colour writes.
  st32(kScene + kCharacterASceneAttachments, 0);
  run(CharacterA_FadeInState, 1);
  run(CharacterA_FadeInState, 0);
  // The level starts at 0 and gains one 0.02 step, so the fade runs on time without an item.
  EXPECT_EQ(ldf32(kChar + CA::kFadeLevel), 0.02f);
  EXPECT_EQ(ld8(kItem + MI::kFlags), 0x41u);
}

}  // namespace fade_states_test
