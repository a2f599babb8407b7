// The save tasks: small state machines that the front-end save object steps with the status of
// the last storage command or answered screen. Each step routine dispatches on the task's state
// through the title's jump table and names its steps by their guest addresses.
#include <initializer_list>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/front_end_save.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/save_screens.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/save_image.h"
#include "title/game/global_setup/task_methods.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

// Loads the save object's address from its global on each call. The step routines keep that value
// in a local for the whole call, so a pointer changed in between would go unnoticed until the next
// step.
uint32_t save_object() { return ld32(guest_data::FrontEndSaveInstance); }

uint32_t task_state(uint32_t task) { return ld32(task + SaveTaskFields::kState); }
void set_state(uint32_t task, uint32_t s) { st32(task + SaveTaskFields::kState, s); }

// The step of the task's state: its rank among the routine's known steps, -1 for a state outside
// the table, or -2 for a table word that names none of them (target in *unknown).
int32_t step_of(uint32_t table, uint32_t state, uint32_t states, std::initializer_list<uint32_t> steps,
                uint32_t* unknown) {
  // States count from 1, so a routine with 4 states reads table words 1 to 4 and word 0 is left
  // alone. State 0, which several ending steps store, gives -1 here.
  if (state < 1 || state > states) return -1;
  uint32_t target = ld32(table + 4 * state);
  int32_t rank = 0;
  // The rank is the position in the caller's list, not the state number, so reordering that list
  // changes which branch runs. States whose table words hold the same address get the same rank.
  for (uint32_t s : steps) {
    if (s == target) return rank;
    ++rank;
  }
  *unknown = target;
  return -2;
}

// Reports the end through the task's own virtual method at kTaskEnd, passing the end code, so what
// follows depends on the concrete task.
void end_task(GuestContext& c, uint32_t ret, uint32_t task, uint32_t code) {
  c.vcall(ret, task, FrontEndSave::kTaskEnd, code);
}

// Only stores words and makes no call, so the command has not run when this returns. The step
// routines therefore fill in the parameters first and move to a state that will receive the status
// on a later step. There is a single pending word: a second post before the first is taken
// replaces it.
void post_command(uint32_t save, uint32_t command) {
  st32(save + FrontEndSave::kPendingCommand, command);
  st32(save + FrontEndSave::kUpdateMode, FrontEndSave::kModeRun);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start routines
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x24AE0, SaveTask_StartResetBlink) {
  // This is the counter that UnitSaveTask_Draw raises by one per call, so it counts from zero
  // again after this start.
  st32(guest_data::FrontEndSaveRequestCount, 0);
  set_state(c.g_ecx, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x24CF0, SaveTask_StartReleasingPanel) {
  // The state is stored before the call because ecx holds the task only until a callee reuses the
  // register.
  set_state(c.g_ecx, 1);
  c.icall(site(1), guest_addr::FrontEndSave_ReleasePanelHold);
  c.ret(0);
}

GUEST_FUNCTION(0x24DC0, FlagTask_Start) {
  uint32_t self = c.g_ecx;
  // Step 1 of FlagTask_Step hands the address of this byte to command 1. The byte lives inside the
  // task, so the task has to stay in place until that command is done.
  st8(self + SaveTaskFields::kFlag, 0xFF);
  set_state(self, 1);
  c.icall_this(site(1), guest_addr::TaskNode_ReleaseHoldRecursive, ld32(save_object() + FrontEndSave::kPanel), 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x24DE0, SaveTask_StepIdle) {
  // Ignores both the task and its status argument and returns 0, where a finished step of the
  // other routines returns 1.
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x24F30, FrontEndSave_StartParamTaskModeB) {
  // Unlike the other start routines here, this one does not set the task's state; it only forwards
  // the fixed arguments 0, 1, 0.
  c.icall_cdecl(site(1), guest_addr::FrontEndSave_StartStaticRequest, 0u, 1u, 0u);
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Step routines (status pointer)
// ---------------------------------------------------------------------------------------------

// Scans the storage units: end 8 when one is usable, else 9.
GUEST_FUNCTION(0x24D10, ScanTask_Step) {
  uint32_t self = c.g_ecx;
  // The argument is a pointer to the status, which is read once on entry.
  uint32_t status = ld32(c.arg(0));
  uint32_t save = save_object();
  uint32_t unknown = 0;
  // There is no loop here, so each call performs one step. The state chosen by the unit check is
  // acted on at the next call, not in the same one.
  switch (step_of(guest_data::ScanTask_Step_JumpTable, task_state(self), 4,
                  {guest_addr::ScanTask_Step_Entry24D28, guest_addr::ScanTask_Step_Entry24D4F,
                   guest_addr::ScanTask_Step_Entry24D85, guest_addr::ScanTask_Step_Entry24D9A},
                  &unknown)) {
    case 0:
      // The scan parameter goes in before command 3 is posted; state 2 then waits for its status.
      st32(save + FrontEndSave::kScanWord, SaveTaskFields::kScanWord);
      post_command(save, 3);
      set_state(self, 2);
      break;
    case 1:
      // Both conditions must hold: status 1 with a unit mask of 0 still goes to state 4, as does
      // any other status whatever the mask holds.
      set_state(self, status == 1 && ld8(save + FrontEndSave::kUnitMask) != 0 ? 3u : 4u);
      break;
    case 2:
      // The state is cleared before the end method runs, so a new state written by that method is
      // not overwritten afterwards.
      set_state(self, 0);
      end_task(c, site(1), self, SaveTaskFields::kEndUnitFound);
      break;
    case 3:
      set_state(self, 0);
      end_task(c, site(2), self, SaveTaskFields::kEndNoUnit);
      break;
    case -2:
      // Control passes to the address found in the table. This routine then leaves without setting
      // eax or calling ret, which are left to the code jumped to.
      c.ijump(unknown, 4);
      return;
    default:
      break;
  }
  c.g_eax = 1;
  c.ret(4);
}

// Clears the storage flag, then runs command 2: ends 5, 6 or 7 by the statuses.
GUEST_FUNCTION(0x24DF0, FlagTask_Step) {
  uint32_t self = c.g_ecx;
  uint32_t status = ld32(c.arg(0));
  uint32_t save = save_object();
  // A continue dispatches again on the new state within the same call, still with the status read
  // on entry.
  for (;;) {
    uint32_t unknown = 0;
    int32_t step = step_of(guest_data::FlagTask_Step_JumpTable, task_state(self), 4,
                           {guest_addr::FlagTask_Step_Entry24E13, guest_addr::FlagTask_Step_Entry24E1D,
                            guest_addr::FlagTask_Step_Entry24E5B, guest_addr::FlagTask_Step_Entry24E87},
                           &unknown);
    // A state outside 1 to 4 stops the title here, whereas the other step routines let it pass and
    // return 1. The failure path below stores 0, so the task must be started again before its next
    // step.
    if (step == -1) title_precondition_stop("FlagTask_Step: state out of range", site.entry);
    if (step == -2) {
      c.ijump(unknown, 4);
      return;
    }
    if (step == 0) {
      // Status 1 lets the task go on to state 3 at once; any other status ends it with
      // kEndFlagFailed.
      if (status == 1) {
        set_state(self, 3);
        continue;
      }
      set_state(self, 0);
      end_task(c, site(1), self, SaveTaskFields::kEndFlagFailed);
    } else if (step == 1) {
      st32(save + FrontEndSave::kFlagAddress, self + SaveTaskFields::kFlag);
      post_command(save, 1);
      set_state(self, 2);
    } else if (step == 2) {
      st32(save + FrontEndSave::kCommand2Word, SaveTaskFields::kCommand2Word);
      post_command(save, 2);
      set_state(self, 4);
    } else {
      // Status 1 has no case of its own and so ends with kEndFlagOther, like every value except
      // the two named ones. The state is left unchanged on this path.
      uint32_t code = status == SaveTaskFields::kStatusMinus3   ? SaveTaskFields::kEndFlagMinus3
                      : status == SaveTaskFields::kStatusMinus1 ? SaveTaskFields::kEndFlagFailed
                                                                : SaveTaskFields::kEndFlagOther;
      end_task(c, site(2), self, code);
    }
    break;
  }
  c.g_eax = 1;
  c.ret(4);
}

// Checks the loaded save data and its options, scanning and loading as needed: ends 3 or 4.
GUEST_FUNCTION(0x25800, LoadCheckTask_Step) {
  uint32_t self = c.g_ecx;
  uint32_t status = ld32(c.arg(0));
  uint32_t save = save_object();
  // The save image is embedded in the save object. Command 5 is given this address, and step 0
  // checks the format word and best values at the same place.
  uint32_t data = save + FrontEndSave::kSaveData;
  for (;;) {
    uint32_t unknown = 0;
    int32_t step = step_of(guest_data::LoadCheckTask_Step_JumpTable, task_state(self), 6,
                           {guest_addr::LoadCheckTask_Step_Entry25829, guest_addr::LoadCheckTask_Step_Entry2586A,
                            guest_addr::LoadCheckTask_Step_Entry2588F, guest_addr::LoadCheckTask_Step_Entry258C9,
                            guest_addr::LoadCheckTask_Step_Entry25906, guest_addr::LoadCheckTask_Step_Entry2591F},
                           &unknown);
    if (step == -2) {
      c.ijump(unknown, 4);
      return;
    }
    if (step == 0) {
      // A good status alone is not enough: the image must also carry the valid format word before
      // its contents are used.
      if (status == 1 && ld32(data + SaveImageHeader::kFormat) == SaveImageHeader::kFormatValid) {
        // The stored best values are merged into the live table rather than copied over it.
        // UnitSaveTask_Step later copies the table the other way, into the image.
        c.icall_this(site(1), guest_addr::BestValueTable_Merge, guest_data::BestValueTable,
                     data + SaveImageHeader::kBestValues);
        set_state(self, 2);
        // UnitSaveTask_Draw reads this flag and, while it is set, shows the auto-save text in
        // place of the saved or not-saved text.
        st8(save + FrontEndSave::kAutoSaveEnabled, 1);
      } else {
        set_state(self, 3);
      }
      continue;
    }
    if (step == 2) {
      // With no usable unit the task goes to state 2, the same state a successful check selects,
      // so both continue identically from there. Only a failed image check goes to state 3.
      set_state(self, status == 1 && ld8(save + FrontEndSave::kUnitMask) != 0 ? 4u : 2u);
      continue;
    }
    if (step == 1) {
      st32(save + FrontEndSave::kScanWord, SaveTaskFields::kScanWord);
      post_command(save, 3);
      set_state(self, 6);
    } else if (step == 3) {
      // Command 5 takes four parameters, all stored before it is posted; its status is then
      // awaited in state 5.
      st32(save + FrontEndSave::kOp5WordA, data);
      st8(save + FrontEndSave::kOp5, 0);
      st32(save + FrontEndSave::kOp5WordB, 1);
      st32(save + FrontEndSave::kOp5WordC, 0);
      post_command(save, 5);
      set_state(self, 5);
    } else if (step == 4) {
      set_state(self, 0);
      end_task(c, site(2), self, SaveTaskFields::kEndLoaded);
    } else if (step == 5) {
      uint32_t panel = ld32(save + FrontEndSave::kPanel);
      // The message is given as a text pointer, so the id is set to kNoMessage alongside it. The
      // delay is stored before the task ends.
      st32(panel + SavePanelFields::kMessageId, SavePanelFields::kNoMessage);
      st32(panel + SavePanelFields::kMessageText, guest_data::LoadFailedMessage);
      st32(save + FrontEndSave::kDelayFrames, SaveTaskFields::kFailedMessageFrames);
      set_state(self, 0);
      end_task(c, site(3), self, SaveTaskFields::kEndLoadFailed);
    }
    break;
  }
  c.g_eax = 1;
  c.ret(4);
}

// Saves the captured progress into the selected slot and shows the result until a press.
GUEST_FUNCTION(0x27D20, UnitSaveTask_Step) {
  uint32_t self = c.g_ecx;
  uint32_t status = ld32(c.arg(0));
  uint32_t save = save_object();
  uint32_t data = save + FrontEndSave::kSaveData;
  // Stays 1 except while step 4 is waiting for a press, the one path that returns 0.
  uint32_t result = 1;
  for (;;) {
    uint32_t unknown = 0;
    int32_t step = step_of(guest_data::UnitSaveTask_Step_JumpTable, task_state(self), 9,
                           {guest_addr::UnitSaveTask_Step_Entry27D74, guest_addr::UnitSaveTask_Step_Entry27DC9,
                            guest_addr::UnitSaveTask_Step_Entry27DF3, guest_addr::UnitSaveTask_Step_Entry27E50,
                            guest_addr::UnitSaveTask_Step_Entry27EB2, guest_addr::UnitSaveTask_Step_Entry27F41,
                            guest_addr::UnitSaveTask_Step_Entry27F86, guest_addr::UnitSaveTask_Step_Entry27FAC},
                           &unknown);
    if (step == -2) {
      c.ijump(unknown, 4);
      return;
    }
    if (step == 0) {
      // Refreshes the best values in the image first, whether or not a slot is selected.
      guest_copy(data + SaveImageHeader::kBestValues, guest_data::BestValueTable, BestValueTable::kSize);
      int32_t slot = lds32(save + FrontEndSave::kSelectedSlot);
      // Slot -1 means no selection, and the captured progress is then not copied. Otherwise the
      // record address comes back in eax and is used as the target of the assignment.
      if (slot != -1) {
        c.icall_std(site(1), guest_addr::FrontEndSave_GetSlotRecord, static_cast<uint32_t>(slot));
        c.icall_this(site(2), guest_addr::GameProgress_Assign, c.g_eax + SaveSlotRecord::kProgress,
                     save + FrontEndSave::kCaptureBuffer);
      }
      // The request flag is consumed once: when set, it is cleared and the task goes to state 4
      // without passing through state 2.
      if (ld8(save + FrontEndSave::kSaveRequestFlag) == 0) {
        set_state(self, 2);
      } else {
        st8(save + FrontEndSave::kSaveRequestFlag, 0);
        set_state(self, 4);
      }
      continue;
    }
    if (step == 1) {
      // For example, status 1 gives state 9 and kStatusMinus4 gives state 5. Any other value gives
      // state 4, the state a set request flag also selects in step 0.
      set_state(self, status == SaveTaskFields::kStatusMinus4 ? 5u : status == 1 ? 9u : 4u);
      continue;
    }
    // Both steps freeze the game in the same way and differ only in the next state, 6 or 7, by
    // which UnitSaveTask_Draw picks its text.
    if (step == 2 || step == 3) {
      uint32_t group = ld32(guest_data::GameStateInGameScreen);
      c.icall_this(site(3), guest_addr::ScreenGroup_ApplyOp1, group, 0xFFFFFFFFu);
      c.icall_this(site(4), guest_addr::ScreenGroup_SetHeldBack, group, 0xFFFFFFFFu, 1u);
      st8(group + SaveTaskFields::kGroupHeld, 1);
      c.icall_this(site(5), guest_addr::GameState_Pause, guest_data::GameState, 0u);
      uint32_t pause_screen = ld32(guest_data::PauseScreenObject);
      // The pause screen may not exist. When it does, it receives one hold of each kind, and step
      // 4 releases the same two with the same argument; the pairs must stay balanced.
      if (pause_screen != 0) {
        c.icall_this(site(6), guest_addr::TaskNode_AddHoldRecursive, pause_screen, 1u);
        c.icall_this(site(7), guest_addr::TaskNode_AddHold64Recursive, pause_screen, 1u);
      }
      set_state(self, step == 2 ? 7u : 6u);
      continue;
    }
    if (step == 4) {
      // The button is only asked for when an active pad is present. Without one the press counts
      // as missing and the state stays put, so the next call tests again.
      c.icall(site(8), guest_addr::Input_IsActivePadPresent);
      bool pressed = c.g_eax != 0;
      if (pressed) {
        c.icall_cdecl(site(9), guest_addr::Input_TakeNewlyPressed, SaveTaskFields::kConfirmButton, 1u);
        pressed = c.g_eax != 0;
      }
      if (!pressed) {
        result = 0;
        break;
      }
      // From here the step undoes the freeze of steps 2 and 3: the group is no longer held back
      // and its held byte is cleared.
      set_state(self, 8);
      uint32_t group = ld32(guest_data::GameStateInGameScreen);
      c.icall_this(site(10), guest_addr::ScreenGroup_SetHeldBack, group, 0xFFFFFFFFu, 0u);
      st8(group + SaveTaskFields::kGroupHeld, 0);
      uint32_t pause_screen = ld32(guest_data::PauseScreenObject);
      // Without a pause screen the game simply resumes. With one, it resumes only if that screen
      // is not settled, so a settled pause screen keeps the game paused after the message closes.
      if (pause_screen == 0) {
        c.icall_this(site(11), guest_addr::GameState_Resume, guest_data::GameState, 0u);
      } else {
        // The screen's state is read before its holds are released below, so the decision does not
        // depend on what the releases change.
        if (ld32(pause_screen + TaskNodeRec::kState) != TaskNodeRec::kStateSettled) {
          c.icall_this(site(12), guest_addr::GameState_Resume, guest_data::GameState, 0u);
        }
        c.icall_this(site(13), guest_addr::TaskNode_ReleaseHoldRecursive, pause_screen, 1u);
        c.icall_this(site(14), guest_addr::TaskNode_ReleaseHold64Recursive, pause_screen, 1u);
      }
      continue;
    }
    if (step == 5) {
      // The parameters for command 4 name the image that step 0 filled in. State 3, entered here,
      // is also the one in which UnitSaveTask_Draw shows the saving icon.
      st32(save + FrontEndSave::kOp4WordA, data);
      st8(save + FrontEndSave::kOp4, 0);
      st32(save + FrontEndSave::kOp4WordB, SaveTaskFields::kSaveOperationWord);
      post_command(save, 4);
      set_state(self, 3);
    } else if (step == 6) {
      // Dropping the selection makes a later step 0 skip the progress copy until a slot is chosen
      // again. Step 7 also ends with code 0 but keeps the selection.
      st32(save + FrontEndSave::kSelectedSlot, 0xFFFFFFFFu);
      end_task(c, site(15), self, 0);
    } else if (step == 7) {
      end_task(c, site(16), self, 0);
    }
    break;
  }
  c.g_eax = result;
  c.ret(4);
}

// (context): the saving icon while the command runs, the framed result message while it shows.
GUEST_FUNCTION(0x25E10, UnitSaveTask_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t save = save_object();
  // Counted on every draw, including those in states that show nothing.
  st32(guest_data::FrontEndSaveRequestCount, ld32(guest_data::FrontEndSaveRequestCount) + 1);
  uint32_t rec = guest_data::SavingIconDrawRecord;
  st32(rec + SpriteQuad::kImage, SaveDrawing::kIconSizeImage);
  st32(rec + SpriteQuad::kPackageId, SaveDrawing::kPackage);
  // The lookup leaves its result in eax, which must be stored in the record before the size query,
  // made on that same record, replaces eax.
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, SaveDrawing::kPackage);
  st32(rec + SpriteQuad::kPackage, c.g_eax);
  c.icall_this(site(2), guest_addr::ImageSize_Query, rec, SaveDrawing::kPackage, SaveDrawing::kIconSizeImage);
  // Padding and shift are applied to whatever the record holds after the query. Results are cut to
  // 16 bits, so a position of 0 less a shift of 1 would become 0xFFFF.
  st16(rec + SpriteQuad::kWidth, static_cast<uint16_t>(ld16(rec + SpriteQuad::kWidth) + SaveDrawing::kIconPadding));
  st16(rec + SpriteQuad::kHeight, static_cast<uint16_t>(ld16(rec + SpriteQuad::kHeight) + SaveDrawing::kIconPadding));
  st16(rec + SpriteQuad::kX, static_cast<uint16_t>(ld16(rec + SpriteQuad::kX) - SaveTaskFields::kIconShift));
  st16(rec + SpriteQuad::kY, static_cast<uint16_t>(ld16(rec + SpriteQuad::kY) - SaveTaskFields::kIconShift));
  uint32_t state = task_state(self);
  if (state == 3) {
    c.icall_cdecl(site(3), guest_addr::DrawSavingIcon, target, FrontEndSave::kIconX, FrontEndSave::kIconY);
  } else if (state == 6 || state == 7) {
    int32_t x, y, w, h;
    {
      // The rectangle is a temporary in guest memory that lasts only to the end of this block, so
      // its four values are copied out before the drawing calls.
      GuestLocal rect(c, ViewRect::kSize, 4);
      c.icall_this(site(4), guest_addr::CopyVector56, ld32(guest_data::RendererObject), rect.addr());
      x = lds32(rect.addr() + ViewRect::kX);
      y = lds32(rect.addr() + ViewRect::kY);
      w = lds32(rect.addr() + ViewRect::kWidth);
      h = lds32(rect.addr() + ViewRect::kHeight);
    }
    int32_t frame = SaveTaskFields::kFrameInset;
    // The inset is taken from both sides: with an inset of 10, a view at x 0 and 640 wide would
    // give a frame at x 10 and 620 wide.
    c.icall_this(site(5), guest_addr::ScreenObject_DrawFrame, target, static_cast<uint32_t>(x + frame),
                 static_cast<uint32_t>(y + frame), static_cast<uint32_t>(w - 2 * frame), static_cast<uint32_t>(h - 2 * frame),
                 0u, 0u, SpriteQuad::kDefaultColour, 0u);
    c.icall_this(site(6), guest_addr::TextRenderer_BeginPrint, target, SaveDrawing::kPackage, SaveTaskFields::kSequence,
                 SpriteQuad::kDefaultColour, 1.0f, SaveDrawing::kPrintMode);
    int32_t text = SaveTaskFields::kTextInset;
    // Positions are sign-extended from 16 bits, while the sizes below are zero-extended. A
    // position of -8 is stored as 0xFFFFFFF8, but a size of -8 would become 65528, so the view
    // must be wider and higher than twice the text inset.
    st32(target + Rect16Object::kX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x + text))));
    st32(target + Rect16Object::kY, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(y + text))));
    st32(target + Rect16Object::kWidth, static_cast<uint16_t>(w - 2 * text));
    st32(target + Rect16Object::kHeight, static_cast<uint16_t>(h - 2 * text));
    c.icall(site(7), guest_addr::Input_IsActivePadPresent);
    uint32_t id;
    // A missing pad takes priority over the other texts, matching step 4 of UnitSaveTask_Step,
    // which accepts no press without one. The auto-save text comes next, and only after that does
    // state 6 or 7 decide.
    if (c.g_eax == 0) {
      id = SaveTaskFields::kTextNoPad;
    } else if (ld8(save + FrontEndSave::kAutoSaveEnabled) != 0) {
      id = SaveTaskFields::kTextAutoSave;
    } else {
      id = state == 6 ? SaveTaskFields::kTextSaved : SaveTaskFields::kTextNotSaved;
    }
    c.icall_this(site(8), guest_addr::TextRenderer_PrintTextById, target, id);
    // The prompt follows whichever text was chosen, including the one for a missing pad.
    c.icall_this(site(9), guest_addr::TextRenderer_PrintTextById, target, SaveTaskFields::kTextPrompt);
  }
  c.g_eax = 0;
  c.ret(4);
}
