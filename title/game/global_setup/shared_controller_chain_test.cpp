// The front end's shared controller through its real callers: the front-end root's activation,
// the front-end screen's finish, the storage flow's end of a load and the game state's start all
// reach GetSharedScreenObject by its address, and all four get the one controller it makes.

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/game_state/game_state.h"
#include "title/game/global_setup/front_end_root.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/storage_flow.h"
#include "title/game/object_core/front_end_controller.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shared_controller_chain_test {

constexpr uint32_t kRoot = 0x500000;
constexpr uint32_t kScreen = 0x501000;
constexpr uint32_t kIntro = 0x502000;
constexpr uint32_t kSettings = 0x503000;
constexpr uint32_t kFlow = 0x510000;
constexpr uint32_t kFlowVtable = 0x511000;
constexpr uint32_t kSave = 0x600000;  // the front-end save object (138,040 bytes)
constexpr uint32_t kResult = 0x640000;
constexpr uint32_t kStartTask = 0x650000;
constexpr uint32_t kGame = 0x660000;
constexpr uint32_t kControllerFinish = 0x700000;  // the controller's virtual slots the callers use
constexpr uint32_t kControllerSlot4 = 0x700010;
constexpr uint32_t kFinishLoadState = 5;

class SharedControllerChainTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The controller's own construction steps past its allocation and table (its bases and
    // members), and what the callers do besides asking for the controller.
    struct Step {
      uint32_t address;
      const char* name;
      uint32_t pops;
    };
    const Step steps[] = {
        {guest_addr::ScreenObject_ctor, "ScreenObject_ctor", 0},
        {guest_addr::PromptTask_ctor, "PromptTask_ctor", 0},
        {guest_addr::Init364Block, "Init364Block", 0},
        {guest_addr::SetField76, "SetField76", 4},
        {guest_addr::TaskNode_AddChildResetting, "TaskNode_AddChildResetting", 8},
        {guest_addr::TaskNode_AddChildNotifying, "TaskNode_AddChildNotifying", 8},
        {guest_addr::TaskNode_AddHoldRecursive, "TaskNode_AddHoldRecursive", 4},
        {guest_addr::BestValueTable_Merge, "BestValueTable_Merge", 4},
        {guest_addr::FrontEndSave_Get, "FrontEndSave_Get", 0},
        {guest_addr::Sound_PostCmd10, "Sound_PostCmd10", 0},
        {guest_addr::Sound_PostCmd12, "Sound_PostCmd12", 0},
        {guest_addr::ScreenObject_Release, "ScreenObject_Release", 0},
        {guest_addr::GameProgress_Reset, "GameProgress_Reset", 0},
        {guest_addr::TransitionTask_ctor, "TransitionTask_ctor", 0},
        {guest_addr::ScreenGroup_Construct, "ScreenGroup_Construct", 0},
        {guest_addr::ClearField112, "ClearField112", 0},
    };
    for (const Step& k : steps) fake(k.address, k.name).pops(k.pops);
    // The controller's table: the finish operation the front-end screen calls and slot 4, which
    // the storage flow calls at the end of a load.
    st32(guest_data::FrontEndController_vtable + 4 * FrontEndScreen::kTargetFinishSlot,
         kControllerFinish);
    st32(guest_data::FrontEndController_vtable + 4 * 4, kControllerSlot4);
    finish_ = &fake(kControllerFinish, "ControllerFinish");
    slot4_ = &fake(kControllerSlot4, "ControllerSlot4").pops(4);
    // The front-end root with its screen and intro; the intro is not skipped.
    put_words(kRoot + FrontEndRoot::kScreen, {kScreen, 0, kIntro});
    st32(guest_data::SettingsBlockPointer, kSettings);
    // The storage flow at the end of a load of the front end (save mode 0), with no slot chosen.
    st32(kFlowVtable, 0x512000);
    put_object(kFlow, kFlowVtable);
    fake(0x512000, "FlowFinish").pops(4);
    st32(guest_data::FrontEndSaveInstance, kSave);
    fake(guest_addr::FrontEndSave_GetSaveData, "FrontEndSave_GetSaveData")
        .returns(kSave + FrontEndSaveFlow::kImage);
    st32(guest_data::StorageFlow_Step_JumpTable + 4 * (kFinishLoadState - 1),
         StorageFlowCase::kFinishLoad);
    st32(kSave + FrontEndSaveFlow::kSelectedSlot, 0xFFFFFFFFu);
    st32(guest_data::FrontEndGameStartTask, kStartTask);
  }
  uint32_t controller_allocations() const {
    uint32_t n = 0;
    for (const FakeCall& k : alloc_->calls()) n += k.args[0] == FrontEndController::kSize ? 1 : 0;
    return n;
  }
  FakeGuestFunction* finish_ = nullptr;
  FakeGuestFunction* slot4_ = nullptr;
};

TEST_F(SharedControllerChainTest, AllFourCallersGetTheOneController) {
  ASSERT_EQ(ld32(guest_data::SharedControllerSlot), 0u);
  // The front-end root's activation makes it and hands it to the screen as its target.
  EXPECT_EQ(call_this(FrontEndRoot_Activate, kRoot), 0);
  const uint32_t shared = ld32(guest_data::SharedControllerSlot);
  ASSERT_NE(shared, 0u);
  EXPECT_TRUE(heap_.live(shared));
  EXPECT_EQ(heap_.size(shared), FrontEndController::kSize);
  EXPECT_EQ(ld32(shared), guest_data::FrontEndController_vtable);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kTarget), shared);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kChild), kIntro);

  // The screen's finish finds its target is the shared controller: no fade, the target finishes.
  const uint32_t fade = 0x520000;
  st32(guest_data::OverlayObjectPtr, fade);
  guest_fill(fade, 0x77, 0x400);
  call_this(FrontEndScreen_Finish, kScreen);
  ASSERT_EQ(finish_->count(), 1u);
  EXPECT_EQ(finish_->call(0).ecx, shared);
  for (uint32_t i = 0; i < 0x400; ++i) ASSERT_EQ(ld8(fade + i), 0x77) << "the fade moved at +" << i;

  // The storage flow's end of a load closes the controller through its slot 4 (with 0).
  st32(kFlow + StorageFlow::kState, kFinishLoadState);
  st32(kResult, 0);
  EXPECT_EQ(call_this(StorageFlow_Step, kFlow, kResult), 4);
  ASSERT_EQ(slot4_->count(), 1u);
  EXPECT_EQ(slot4_->call(0).ecx, shared);
  EXPECT_EQ(slot4_->call(0).args[0], 0u);

  // The game state's start keeps it.
  call_this(GameState_Start, kGame);
  EXPECT_EQ(ld32(kGame + GameState::kSharedScreen), shared);

  // One controller for all four, made once.
  EXPECT_EQ(controller_allocations(), 1u);
  EXPECT_EQ(ld32(guest_data::SharedControllerSlot), shared);
}

}  // namespace shared_controller_chain_test
