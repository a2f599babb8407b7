/*
 * Drives the save tasks' start, step and draw routines directly in guest memory, with every
 * outside call a test expects replaced by a fake. A test puts a state number in the task and a
 * status word in front of it, runs one step, then reads back the new state, the command left in
 * the front-end save object and the code given to the task's end method. Task, save object and
 * panel stay at fixed addresses for a whole test, so later checks build on what earlier steps left
 * behind. Tests that step by state fill the routine's jump table first.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/front_end_save.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace save_tasks_test {

// The addresses only need to be distinct and far enough apart for the field offsets used on them.
// For example kSave + 652, the data block used below, stays well clear of the other objects.
constexpr uint32_t kSave = 0x600000;
constexpr uint32_t kTask = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kEndFn = 0x511000;
constexpr uint32_t kPanel = 0x520000;
constexpr uint32_t kStatus = 0x530000;

// Builds one task whose vtable has a single entry, the end method. The step routines report their
// outcome through that entry, so the fake behind it is how the tests see a result code.
class SaveTasksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::FrontEndSaveInstance, kSave);
    st32(kSave + FrontEndSave::kPanel, kPanel);
    // All ones means that no slot is selected. A test that wants a slot record touched has to
    // store a slot number first, as the unit save test does with 1.
    st32(kSave + FrontEndSave::kSelectedSlot, 0xFFFFFFFFu);
    st32(kTask, kVtable);
    st32(kVtable, kEndFn);
    // The end method takes one stack argument and removes it itself, hence pops(4). Without the
    // matching pop the guest stack would be off by four bytes after each end call.
    end_ = &fake(kEndFn, "end").pops(4);
  }
  // States count from 1 and index the table directly, so the first entry goes to at + 4 and the
  // word at offset 0 is left alone. The list must therefore be in state order.
  void table(uint32_t at, std::initializer_list<uint32_t> steps) {
    uint32_t state = 1;
    for (uint32_t s : steps) st32(at + 4 * state++, s);
  }
  // Runs one step from a chosen state, whatever the previous step left there. The routine gets the
  // address of the status word, not its value. The 4 checked here is the stack space the routine
  // removes for that one argument; its own result comes back in eax.
  uint32_t step(GuestFn fn, uint32_t state, uint32_t status) {
    st32(kTask + 4, state);
    st32(kStatus, status);
    EXPECT_EQ(call_this(fn, kTask, kStatus), 4);
    return c.g_eax;
  }
  uint32_t state() { return ld32(kTask + 4); }
  // Gives the code of the latest end call, or 0xEEEE when there was none, a value that no test
  // expects as a code. Older calls stay recorded until end_->clear(), so a step that does not end
  // would still show the previous code.
  uint32_t ended() { return end_->count() ? end_->calls().back().args[0] : 0xEEEEu; }
  FakeGuestFunction* end_;
};

TEST_F(SaveTasksTest, StartRoutines) {
  // Starts from 9 so that the zero checked below can only come from the start routine's own reset.
  st32(guest_data::FrontEndSaveRequestCount, 9);
  EXPECT_EQ(call_this(SaveTask_StartResetBlink, kTask), 0);
  EXPECT_EQ(ld32(guest_data::FrontEndSaveRequestCount), 0u);
  EXPECT_EQ(state(), 1u);
  auto& release = fake(guest_addr::FrontEndSave_ReleasePanelHold, "ReleasePanelHold");
  st32(kTask + 4, 0);
  call_this(SaveTask_StartReleasingPanel, kTask);
  EXPECT_EQ(state(), 1u);
  EXPECT_EQ(release.count(), 1u);
  auto& hold = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
  // The state goes back to 0 before each start routine; otherwise the 1 left by the previous one
  // would satisfy the check.
  st32(kTask + 4, 0);
  call_this(FlagTask_Start, kTask);
  // The start routine presets the byte at task + 8 to 0xFF. It is the same byte whose address the
  // flag task's first step hands to the save object.
  EXPECT_EQ(ld8(kTask + 8), 0xFFu);
  EXPECT_EQ(state(), 1u);
  EXPECT_EQ(hold.call(0).ecx, kPanel);
  EXPECT_EQ(hold.call(0).args[0], 0u);
  EXPECT_EQ(call_this(SaveTask_StepIdle, kTask, kStatus), 4);
  EXPECT_EQ(c.g_eax, 0u);
  auto& start = fake(guest_addr::FrontEndSave_StartStaticRequest, "StartParamTask");
  EXPECT_EQ(call_std(FrontEndSave_StartParamTaskModeB), 0);
  // The three arguments are fixed by the mode B entry itself, which takes none of its own and so
  // removes nothing from the stack.
  EXPECT_EQ(std::vector<uint32_t>(start.call(0).args, start.call(0).args + 3), (std::vector<uint32_t>{0, 1, 0}));
}

TEST_F(SaveTasksTest, ScanTaskEndsByTheUnitMask) {
  table(guest_data::ScanTask_Step_JumpTable,
        {guest_addr::ScanTask_Step_Entry24D28, guest_addr::ScanTask_Step_Entry24D4F, guest_addr::ScanTask_Step_Entry24D85,
         guest_addr::ScanTask_Step_Entry24D9A});
  // State 1 posts command 3 and moves on to state 2 without looking at the result, which only
  // arrives as the status of a later step.
  EXPECT_EQ(step(ScanTask_Step, 1, 0), 1u);
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kScanWord), 256u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kPendingCommand), 3u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kUpdateMode), 3u);
  struct Case {
    uint32_t status;
    uint8_t mask;
    uint32_t next;
  } cases[] = {{1, 0x4, 3}, {1, 0, 4}, {0xFFFFFFFFu, 0x4, 4}};
  for (const Case& k : cases) {
    st8(kSave + FrontEndSave::kUnitMask, k.mask);
    step(ScanTask_Step, 2, k.status);
    EXPECT_EQ(state(), k.next);
  }
  step(ScanTask_Step, 3, 0);
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(ended(), 8u);
  step(ScanTask_Step, 4, 0);
  EXPECT_EQ(ended(), 9u);
  // Cleared so that the count of 0 below speaks for the out-of-range step alone.
  end_->clear();
  EXPECT_EQ(step(ScanTask_Step, 7, 0), 1u);  // outside the table: nothing, result 1
  EXPECT_EQ(state(), 7u);
  EXPECT_EQ(end_->count(), 0u);
}

TEST_F(SaveTasksTest, FlagTaskClearsTheFlagThenRunsCommandTwo) {
  table(guest_data::FlagTask_Step_JumpTable,
        {guest_addr::FlagTask_Step_Entry24E1D, guest_addr::FlagTask_Step_Entry24E13, guest_addr::FlagTask_Step_Entry24E5B,
         guest_addr::FlagTask_Step_Entry24E87});
  step(FlagTask_Step, 1, 0);
  EXPECT_EQ(state(), 2u);
  // The save object gets the address of the task's own byte, not a copy, so the task has to stay
  // in place while command 1 is pending.
  EXPECT_EQ(ld32(kSave + FrontEndSave::kFlagAddress), kTask + 8);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kPendingCommand), 1u);
  // Status 1: on to command 2 in the same call.
  step(FlagTask_Step, 2, 1);
  EXPECT_EQ(state(), 4u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCommand2Word), 0x80008u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kPendingCommand), 2u);
  // A status of -1 in state 2 ends with code 5 and resets the state to 0, unlike the endings of
  // state 4 below.
  step(FlagTask_Step, 2, 0xFFFFFFFFu);
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(ended(), 5u);
  struct Case {
    uint32_t status, code;
  } cases[] = {{0xFFFFFFFDu, 6}, {0xFFFFFFFFu, 5}, {1, 7}, {0xFFFFFFFCu, 7}};
  for (const Case& k : cases) {
    step(FlagTask_Step, 4, k.status);
    EXPECT_EQ(ended(), k.code);
    EXPECT_EQ(state(), 4u);  // kept
  }
}

TEST_F(SaveTasksTest, LoadCheckScansLoadsAndChecks) {
  table(guest_data::LoadCheckTask_Step_JumpTable,
        {guest_addr::LoadCheckTask_Step_Entry2586A, guest_addr::LoadCheckTask_Step_Entry25906,
         guest_addr::LoadCheckTask_Step_Entry2591F, guest_addr::LoadCheckTask_Step_Entry258C9,
         guest_addr::LoadCheckTask_Step_Entry25829, guest_addr::LoadCheckTask_Step_Entry2588F});
  // The load target sits inside the save object. The step routine reads a validity word at data +
  // 64, and the best values start at data + 84.
  uint32_t data = kSave + 652;
  step(LoadCheckTask_Step, 1, 0);
  EXPECT_EQ(state(), 6u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kPendingCommand), 3u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kScanWord), 256u);
  // A usable unit: the load is posted in the same call.
  st8(kSave + FrontEndSave::kUnitMask, 1);
  step(LoadCheckTask_Step, 6, 1);
  EXPECT_EQ(state(), 5u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kPendingCommand), 5u);
  EXPECT_EQ(ld8(kSave + FrontEndSave::kOp5), 0u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOp5WordA), data);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOp5WordB), 1u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOp5WordC), 0u);
  // Valid data: merged options, auto-save on, end 3.
  auto& merge = fake(guest_addr::BestValueTable_Merge, "Merge").pops(4);
  // The word at data + 64 decides between the two outcomes: 3 is accepted, while the 2 stored
  // further down leads to the failure message although the status is 1 both times.
  st32(data + 64, 3);
  step(LoadCheckTask_Step, 5, 1);
  EXPECT_EQ(merge.call(0).ecx, guest_data::BestValueTable);
  EXPECT_EQ(merge.call(0).args[0], data + 84);
  EXPECT_EQ(ld8(kSave + FrontEndSave::kAutoSaveEnabled), 1u);
  EXPECT_EQ(ended(), 3u);
  EXPECT_EQ(state(), 0u);
  // Invalid data: the failure message for 200 frames, end 4.
  st32(data + 64, 2);
  step(LoadCheckTask_Step, 5, 1);
  EXPECT_EQ(ended(), 4u);
  EXPECT_EQ(ld32(kPanel + 872), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kPanel + 876), guest_data::LoadFailedMessage);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kDelayFrames), 200u);
  // Still 1 from the valid load, so the rejected data never reached the best value table.
  EXPECT_EQ(merge.count(), 1u);
  // No usable unit: end 3 without a load.
  st8(kSave + FrontEndSave::kUnitMask, 0);
  end_->clear();
  step(LoadCheckTask_Step, 6, 1);
  EXPECT_EQ(ended(), 3u);
}

TEST_F(SaveTasksTest, UnitSaveSavesShowsAndWaitsForAPress) {
  // States 6 and 7 share one entry, which is why the press is tried from both below. The two
  // differ only in the message they stand for.
  table(guest_data::UnitSaveTask_Step_JumpTable,
        {guest_addr::UnitSaveTask_Step_Entry27D74, guest_addr::UnitSaveTask_Step_Entry27F41,
         guest_addr::UnitSaveTask_Step_Entry27DC9, guest_addr::UnitSaveTask_Step_Entry27DF3,
         guest_addr::UnitSaveTask_Step_Entry27E50, guest_addr::UnitSaveTask_Step_Entry27EB2,
         guest_addr::UnitSaveTask_Step_Entry27EB2, guest_addr::UnitSaveTask_Step_Entry27FAC,
         guest_addr::UnitSaveTask_Step_Entry27F86});
  uint32_t data = kSave + 652;
  auto& slot = fake(guest_addr::FrontEndSave_GetSlotRecord, "GetSlotRecord").pops(4).returns(0x580000);
  auto& assign = fake(guest_addr::GameProgress_Assign, "Assign").pops(4);
  // Numbered values show that the copy keeps its order and reaches the last of the 49 words: entry
  // 48 must arrive as 0x100 + 48 = 0x130.
  for (uint32_t i = 0; i < 49; ++i) st32(guest_data::BestValueTable + 4 * i, 0x100 + i);
  st32(kSave + FrontEndSave::kSelectedSlot, 1);
  step(UnitSaveTask_Step, 1, 0);
  EXPECT_EQ(ld32(data + 84), 0x100u);
  EXPECT_EQ(ld32(data + 84 + 4 * 48), 0x130u);
  EXPECT_EQ(slot.call(0).args[0], 1u);
  // The captured progress is assigned 8 bytes into the slot record, at 0x580000 + 8, and not to
  // its start.
  EXPECT_EQ(assign.call(0).ecx, 0x580008u);
  EXPECT_EQ(assign.call(0).args[0], kSave + FrontEndSave::kCaptureBuffer);
  EXPECT_EQ(state(), 3u);  // through state 2, which posts the save
  EXPECT_EQ(ld32(kSave + FrontEndSave::kPendingCommand), 4u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOp4WordA), data);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOp4WordB), 0x80061u);
  // The status decides the message: saved (1 -> 9), full (-4 -> 5 -> 6), other (4 -> 7).
  fake(guest_addr::ScreenGroup_ApplyOp1, "ApplyOp1").pops(4);
  auto& shown = fake(guest_addr::ScreenGroup_SetHeldBack, "SetShown").pops(8);
  auto& pause = fake(guest_addr::GameState_Pause, "Pause").pops(4);
  fake(guest_addr::TaskNode_AddHoldRecursive, "AddHold").pops(4);
  fake(guest_addr::TaskNode_AddHold64Recursive, "AddHold64").pops(4);
  constexpr uint32_t kGroup = 0x590000, kPause = 0x5A0000;
  st32(guest_data::GameStateInGameScreen, kGroup);
  st32(guest_data::PauseScreenObject, kPause);
  auto& present = fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
  // No press yet, so each case stops in its waiting state. With a press ready, the same step could
  // run on and end the task.
  auto& take = fake(guest_addr::Input_TakeNewlyPressed, "Take").returns(0);
  struct Case {
    uint32_t status, shown_state;
  } cases[] = {{0xFFFFFFFCu, 6}, {7, 7}};
  for (const Case& k : cases) {
    EXPECT_EQ(step(UnitSaveTask_Step, 3, k.status), 0u);  // waits for the press
    EXPECT_EQ(state(), k.shown_state);
    EXPECT_EQ(ld8(kGroup + 583), 1u);
  }
  EXPECT_EQ(shown.call(0).args[1], 1u);
  EXPECT_EQ(pause.call(0).args[0], 0u);
  // The press: resumed and released, then state 8 ends.
  take.returns(0x2000);
  auto& resume = fake(guest_addr::GameState_Resume, "Resume").pops(4);
  auto& release = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
  fake(guest_addr::TaskNode_ReleaseHold64Recursive, "ReleaseHold64").pops(4);
  // A 3 at offset 88 of the pause object keeps the step from resuming the game, while the 4 stored
  // further down lets it resume. The holds are released either way.
  st32(kPause + 88, 3);
  end_->clear();
  EXPECT_EQ(step(UnitSaveTask_Step, 7, 0), 1u);
  EXPECT_EQ(resume.count(), 0u);  // the pause screen is up: it resumes the game itself
  EXPECT_EQ(release.call(0).ecx, kPause);
  EXPECT_EQ(ld8(kGroup + 583), 0u);
  EXPECT_EQ(ended(), 0u);
  EXPECT_EQ(take.calls().back().args[0], 0x2000u);
  st32(kPause + 88, 4);
  step(UnitSaveTask_Step, 6, 0);
  EXPECT_EQ(resume.count(), 1u);
  // Saved: the selection is cleared.
  step(UnitSaveTask_Step, 3, 1);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kSelectedSlot), 0xFFFFFFFFu);
  // No pad: nothing happens.
  present.returns(0);
  EXPECT_EQ(step(UnitSaveTask_Step, 6, 0), 0u);
  EXPECT_EQ(state(), 6u);
  // A request flag skips to the message of state 4.
  st8(kSave + FrontEndSave::kSaveRequestFlag, 1);
  st32(kSave + FrontEndSave::kSelectedSlot, 0xFFFFFFFFu);
  slot.clear();
  step(UnitSaveTask_Step, 1, 0);
  EXPECT_EQ(slot.count(), 0u);
  EXPECT_EQ(ld8(kSave + FrontEndSave::kSaveRequestFlag), 0u);
  EXPECT_EQ(state(), 7u);
}

TEST_F(SaveTasksTest, UnitSaveDrawsTheIconOrTheMessage) {
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5B0000);
  // Stands in for the size query by writing 20 by 30 into the record it is called on, giving the
  // drawing code a known image size to work from.
  fake(guest_addr::ImageSize_Query, "ImageSize").pops(8).does([](GuestContext& g, const FakeCall&) {
    st16(g.g_ecx + 8, 20);
    st16(g.g_ecx + 10, 30);
  });
  auto& icon = fake(guest_addr::DrawSavingIcon, "SavingIcon");
  uint32_t rec = guest_data::SavingIconDrawRecord;
  st16(rec + 4, 100);
  st16(rec + 6, 50);
  st32(kTask + 4, 3);
  EXPECT_EQ(call_this(UnitSaveTask_Draw, kTask, 0x5C0000u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // The icon grows by 8 on each side: width 20 + 16 = 36, height 30 + 16 = 46, and the corner
  // moves from (100, 50) to (92, 42), so the centre stays put.
  EXPECT_EQ(ld16(rec + 8), 36u);
  EXPECT_EQ(ld16(rec + 10), 46u);
  EXPECT_EQ(ld16(rec + 4), 92u);
  EXPECT_EQ(ld16(rec + 6), 42u);
  EXPECT_EQ(ld32(rec + 28), 0x0600003Eu);
  EXPECT_EQ(icon.call(0).args[0], 0x5C0000u);
  EXPECT_EQ(icon.call(0).args[1], 10u);
  EXPECT_EQ(ld32(guest_data::FrontEndSaveRequestCount), 1u);
  // The message states.
  constexpr uint32_t kDisplay = 0x5D0000, kTarget = 0x5E0000;
  st32(guest_data::RendererObject, kDisplay);
  fake(guest_addr::CopyVector56, "CopyVector56").pops(4).does([](GuestContext&, const FakeCall& k) {
    st32(k.args[0], 0);
    st32(k.args[0] + 4, 10);
    st32(k.args[0] + 8, 640);
    st32(k.args[0] + 12, 480);
  });
  auto& frame = fake(guest_addr::ScreenObject_DrawFrame, "DrawFrame").pops(32);
  fake(guest_addr::TextRenderer_BeginPrint, "BeginPrint").pops(20);
  auto& text = fake(guest_addr::TextRenderer_PrintTextById, "PrintText").pops(4);
  auto& present = fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
  struct Case {
    uint32_t state, present;
    uint8_t autosave;
    uint32_t id;
  } cases[] = {{6, 1, 0, 0x28000820u}, {7, 1, 0, 0x28000895u}, {6, 1, 1, 0x28000893u}, {7, 0, 1, 0x2800022Au}};
  for (const Case& k : cases) {
    st32(kTask + 4, k.state);
    present.returns(k.present);
    st8(kSave + FrontEndSave::kAutoSaveEnabled, k.autosave);
    text.clear();
    call_this(UnitSaveTask_Draw, kTask, kTarget);
    // Has to be fatal, because the next two lines index calls 0 and 1.
    ASSERT_EQ(text.count(), 2u);
    EXPECT_EQ(text.call(0).args[0], k.id);
    EXPECT_EQ(text.call(1).args[0], 0x2203001Fu);
  }
  std::vector<uint32_t> args(frame.call(0).args, frame.call(0).args + 8);
  // The faked display rectangle (0, 10, 640, 480) is inset by 10 on each side, which gives (10,
  // 20, 620, 460). The print area is inset by a further 20, giving (30, 40, 580, 420).
  EXPECT_EQ(args, (std::vector<uint32_t>{10, 20, 620, 460, 0, 0, 0x80808080u, 0}));
  EXPECT_EQ(ld32(kTarget + 988), 30u);
  EXPECT_EQ(ld32(kTarget + 992), 40u);
  EXPECT_EQ(ld32(kTarget + 996), 580u);
  EXPECT_EQ(ld32(kTarget + 1000), 420u);
  // Other states draw nothing.
  st32(kTask + 4, 5);
  text.clear();
  icon.clear();
  call_this(UnitSaveTask_Draw, kTask, kTarget);
  EXPECT_EQ(text.count() + icon.count(), 0u);
}

}  // namespace save_tasks_test
