/*
 * Runs the three waiting-state handlers against a small guest memory in which their callees are
 * recording fakes, and checks which calls a phase makes, in what order and with which arguments.
 * The fixture lays out a character with a vtable, a camera owner with a current camera, and an
 * active character; run() then makes one handler call for a phase. Between runs a test changes a
 * fake's answer or a word of guest memory, which turns a handler from staying to leaving. Counts
 * add up over the runs of a test, so later expectations include the earlier calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

namespace waiting_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot134 = 0x550000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x568000;
constexpr uint32_t kActive = 0x570000;
constexpr uint32_t kActiveScene = 0x578000;

namespace CA = CharacterAState;

using Log = std::vector<std::string>;

class WaitingStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // Vtable entries are 4 bytes wide, so slot 134 lies at +536; the handlers' virtual call finds
    // the fake's address here.
    st32(kVtable + 4 * 134, kSlot134);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    st32(guest_data::ActiveCharacter, kActive);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    // A kind other than 0, so that the leave test can tell it from the 0 that entry passes in the
    // same argument.
    st32(kActive + CA::kKind, 6);
    // pops() is the size of the stack arguments the callee removes, four bytes a word: SetState
    // takes three words, hence 12. Create is cdecl and pops nothing.
    test4840_ = &fake(guest_addr::Character_TestFlag4840Floats, "Test4840").pops(4).returns(0);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    model_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    slot134_ = &fake(kSlot134, "Slot134");
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0x40);
    // The fake stores the requested type in the camera that is already current and leaves its
    // flags alone, so the handler's flag change shows up in kCamera.
    create_ = &fake(guest_addr::CameraCreateByType, "Create").does(
        [](GuestContext&, const FakeCall& k) { st32(kCamera + CameraModeState::kType, k.args[0]); });
  }
  // The 8 bytes popped are phase and param; the handlers do not read param, so 5 is arbitrary.
  void run(GuestFn fn, uint32_t phase) { EXPECT_EQ(call_this(fn, kChar, phase, 5u), 8); }
  FakeGuestFunction *test4840_, *set_state_, *request_, *model_, *slot134_, *flags_, *create_;
};

TEST_F(WaitingStatesTest, ED0C0WaitsForTheFlag4840Test) {
  run(CharacterA_HandlerED0C0, 1);
  run(CharacterA_HandlerED0C0, 0);
  run(CharacterA_HandlerED0C0, 2);
  // Phase 1 gives the first three entries and phase 0 the last two; phase 2 adds none.
  EXPECT_EQ(call_log(), (Log{"Test4840", "Request", "Slot134", "Test4840", "ModelFlag"}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(model_->call(0).args[0], 1u);
  EXPECT_EQ(model_->call(0).args[1], 0u);
  EXPECT_EQ(test4840_->call(0).args[0], 0u);
  test4840_->returns(1);
  run(CharacterA_HandlerED0C0, 1);  // already passing on entry: no animation, no slot 134
  run(CharacterA_HandlerED0C0, 0);
  EXPECT_EQ(request_->count(), 1u);
  EXPECT_EQ(slot134_->count(), 1u);
  ASSERT_EQ(set_state_->count(), 2u);
  EXPECT_EQ(set_state_->call(1).args[0], 4u);
}

TEST_F(WaitingStatesTest, CameraType3WaitEnterAndStep) {
  st32(kCamera + CameraModeState::kFlags, 0x1);
  run(CharacterA_CameraType3WaitState, 1);
  EXPECT_EQ(call_log(), (Log{"Request", "Create", "Slot134"}));
  EXPECT_EQ(create_->call(0).args[0], 3u);
  EXPECT_EQ(create_->call(0).args[1], 2u);
  EXPECT_EQ(create_->call(0).args[2], kActiveScene);
  EXPECT_EQ(create_->call(0).args[3], 0u);
  EXPECT_EQ(create_->call(0).args[4], 0u);
  // The bit is ORed in after the camera is created: 0x1 | 0x8000 = 0x8001, so the flag set earlier
  // survives.
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x8001u);
  run(CharacterA_CameraType3WaitState, 0);
  EXPECT_EQ(ldf32(kChar + CA::kFlagBitTimer), 60.0f);
  EXPECT_EQ(flags_->call(0).args[0], 0x40u);
  EXPECT_EQ(set_state_->count(), 0u);
  flags_->returns(0);
  run(CharacterA_CameraType3WaitState, 0);
  ASSERT_EQ(set_state_->count(), 1u);
  EXPECT_EQ(set_state_->call(0).args[0], 1u);
  // The model flag is set before the bit is tested, so the run that leaves makes this call too.
  EXPECT_EQ(model_->count(), 2u);
}

TEST_F(WaitingStatesTest, CameraType3WaitLeave) {
  st32(kCamera + CameraModeState::kType, 3);
  st32(kCamera + CameraModeState::kFlags, 0x8001);
  run(CharacterA_CameraType3WaitState, 2);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1u);
  ASSERT_EQ(create_->count(), 1u);
  EXPECT_EQ(create_->call(0).args[0], 1u);
  EXPECT_EQ(create_->call(0).args[1], 2u);
  EXPECT_EQ(create_->call(0).args[2], kActiveScene);
  EXPECT_EQ(create_->call(0).args[3], 6u);
  // Another camera type current: only the flag bit.
  st32(kCamera + CameraModeState::kType, 2);
  st32(kCamera + CameraModeState::kFlags, 0x8000);
  run(CharacterA_CameraType3WaitState, 2);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0u);
  EXPECT_EQ(create_->count(), 1u);
  // No camera owner: the camera steps are skipped.
  st32(guest_data::CameraOwnerPtr, 0);
  run(CharacterA_CameraType3WaitState, 1);
  run(CharacterA_CameraType3WaitState, 2);
  // Entry creates a camera even without an owner, which makes the second call; the leave phase
  // then finds no camera and creates none.
  EXPECT_EQ(create_->count(), 2u);
  EXPECT_EQ(slot134_->count(), 1u);
}

TEST_F(WaitingStatesTest, WaitGameFlag) {
  run(CharacterA_WaitGameFlagState, 1);
  EXPECT_EQ(request_->call(0).args[0], 0x09000002u);
  st8(guest_data::GameStateFlags, 0xFF);
  run(CharacterA_WaitGameFlagState, 0);
  run(CharacterA_WaitGameFlagState, 2);
  EXPECT_EQ(set_state_->count(), 0u);
  // 0xFB is 0xFF without bit 2, so that bit alone decides between staying and leaving.
  st8(guest_data::GameStateFlags, 0xFB);
  run(CharacterA_WaitGameFlagState, 0);
  ASSERT_EQ(set_state_->count(), 1u);
  EXPECT_EQ(set_state_->call(0).args[0], 1u);
}

}  // namespace waiting_states_test
