// FrontEndSave: construction and destruction, the static accessors and command posts, the
// pending storage command and the per-frame update that feeds the save task, the panel's
// messages and screens, the storage header, drawing and the capture of the game progress.
#include "title/game/game_state/front_end_save.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/save_image.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace {

// The pointer is null after FrontEndSave_Destroy or a failed creation. Apart from Destroy, the
// functions here use it without a test, so the instance must exist before they are called.
uint32_t instance() { return ld32(guest_data::FrontEndSaveInstance); }

uint32_t panel_of(uint32_t save) { return ld32(save + FrontEndSave::kPanel); }

// ORs the bit in, so the node's other flags survive.
void set_task_change(uint32_t save) {
  st32(save + TaskNodeRec::kFlags, ld32(save + TaskNodeRec::kFlags) | FrontEndSave::kFlagTaskChange);
}

// There is one command slot, so a new post replaces one that has not run yet. Callers store the
// operands first; the next update that is not held by a frame delay then runs the command.
void post(uint32_t save, uint32_t command) {
  st32(save + FrontEndSave::kPendingCommand, command);
  st32(save + FrontEndSave::kUpdateMode, FrontEndSave::kModeRun);
}

void clear_panel_message(uint32_t panel) {
  st32(panel + SavePanelFields::kMessageId, SavePanelFields::kNoMessage);
  st32(panel + SavePanelFields::kMessageText, 0);
}

// A fade holder has settled when its value is below the title's threshold or its rate is zero.
bool fade_settled(uint32_t holder) {
  double value = static_cast<double>(ldf32(holder + SettleFade::kValue));
  double rate = static_cast<double>(ldf32(holder + SettleFade::kRate));
  // The comparison is strict: a value exactly at the threshold counts as settled only when the
  // rate is zero. Widening float to double is exact, so it does not shift the result.
  return value < static_cast<double>(ldf32(guest_data::FloatTenth)) ||
         rate == static_cast<double>(ldf32(guest_data::FloatZero));
}

// True when a slot is selected, a save was requested or automatic saving is on. A newly
// constructed object has -1, 0 and 0 in these fields, which gives false.
bool saving_shown(uint32_t save) {
  uint32_t inst = instance();
  return lds32(inst + FrontEndSave::kSelectedSlot) != -1 || ld8(inst + FrontEndSave::kSaveRequestFlag) != 0 ||
         ld8(save + FrontEndSave::kAutoSaveEnabled) != 0;
}

// The task's start routine runs before the task becomes the active one, so during that call
// kActiveTask still holds its earlier value. The store afterwards also overwrites anything the
// start routine put there. A task that is already active is replaced without being ended.
void start_task(GuestContext& c, const GuestSite& site, uint32_t task) {
  uint32_t save = instance();
  set_task_change(save);
  c.vcall(site(1), task, FrontEndSave::kTaskStart);
  st32(save + FrontEndSave::kActiveTask, task);
  c.ret(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The save data's records
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x25090, SaveDataHead_ctor) {
  uint32_t self = c.g_ecx;
  for (uint32_t k = 0; k < SaveDataHead::kEntryCount; ++k) {
    // Clears the first two words of each entry; kEntrySize is just the stride between entries.
    guest_fill32(self + SaveDataHead::kEntries + k * SaveDataHead::kEntrySize, 0u, 2);
  }
  st16(self + SaveDataHead::kHalf276, 0);
  guest_fill32(self + SaveDataHead::kWords280, 0u, SaveDataHead::kWords280Count);
  // The defaults come last, because the clearing above would wipe them out.
  c.icall_this(site(1), guest_addr::SaveImage_SetDefaults, self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x264D0, SaveSlotRecord_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::InitPoolTables, self + SaveSlotRecord::kProgress);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x25150, SaveSlotRecord_dtor) {
  // Nothing is freed here; the one step is to put the member's vtable back.
  st32(c.g_ecx + SaveSlotRecordMember::kProgressMember, guest_data::ProgressMemberRecord_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x25B50, SaveData_dtor) {
  // The runtime helper calls SaveSlotRecord_dtor on each of the kSlotCount records, stepping by
  // kSlotSize. The data ahead of the slots needs no teardown.
  c.icall_std(site(1), guest_addr::Crt_ArrayDestruct, c.g_ecx + SaveData::kSlots, SaveData::kSlotSize,
              SaveData::kSlotCount, static_cast<uint32_t>(guest_addr::SaveSlotRecord_dtor));
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

// The panel is made, held and added as a child only when its allocation succeeded: a null panel
// would have the hold and the child links written into low guest memory.
GUEST_FUNCTION(0x28000, FrontEndSave_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  st32(self, guest_data::FrontEndSave_vtable);
  // The slot screen is embedded in this object and not allocated: its base constructor runs in
  // place, then the derived vtable is stored and the fields are filled in.
  uint32_t screen = self + FrontEndSave::kSlotScreen;
  c.icall_this(site(2), guest_addr::SaveScreenBase_ctor, screen);
  st32(screen, guest_data::SaveSlotScreen_vtable);
  for (uint32_t field : {FrontEndSlotScreen::kHandle, FrontEndSlotScreen::kWord460, FrontEndSlotScreen::kHandleFlags,
                         FrontEndSlotScreen::kDescriptor, FrontEndSlotScreen::kWord452}) {
    st32(screen + field, 0xFFFFFFFFu);
  }
  st32(screen + FrontEndSlotScreen::kWord468, 0);
  c.call_this(site(3), SaveDataHead_ctor, self + FrontEndSave::kSaveData);
  // The helper gets the destructor as well as the constructor, as the runtime's array construction
  // needs it to undo the finished records if a later one throws.
  c.icall_std(site(4), guest_addr::Crt_ArrayConstructDestructible, self + FrontEndSave::kSlotRecords, SaveData::kSlotSize,
              SaveData::kSlotCount, static_cast<uint32_t>(guest_addr::SaveSlotRecord_ctor),
              static_cast<uint32_t>(guest_addr::SaveSlotRecord_dtor));
  c.icall_this(site(5), guest_addr::InitPoolTables, self + FrontEndSave::kCaptureBuffer);
  // Step mode with no active task makes the update stop at once, so the object idles until a task
  // starts, a command is posted or a screen opens.
  st32(self + FrontEndSave::kUpdateMode, FrontEndSave::kModeStep);
  st32(self + FrontEndSave::kDelayFrames, 0);
  st32(self + FrontEndSave::kTaskResult, 0);
  c.icall_cdecl(site(6), guest_addr::MemAlloc, FrontEndSave::kPanelSize, 0u);
  uint32_t panel = c.g_eax;
  if (panel != 0) {
    c.icall_this(site(7), guest_addr::SavePanel_ctor, panel);
    // From here on the constructor's return value is used as the panel, not the raw block.
    panel = c.g_eax;
  }
  st32(self + FrontEndSave::kPanel, panel);
  if (panel != 0) c.icall_this(site(8), guest_addr::TaskNode_AddHoldRecursive, panel, 0u);
  // Clears the operands of the commands as one run of words starting at kFlagAddress. The pending
  // command is then 0, which FrontEndSave_RunPendingCommand rejects, so run mode must be entered
  // only with a command in place.
  guest_fill32(self + FrontEndSave::kFlagAddress, 0u, FrontEndSave::kCommandWords);
  st32(self + FrontEndSave::kPendingCommand, 0);
  if (panel != 0) c.icall_this(site(9), guest_addr::TaskNode_AddChildResetting, self, panel, 0u);
  set_task_change(self);
  st32(self + FrontEndSave::kActiveTask, 0);
  st32(self + FrontEndSave::kOpenedScreen, 0);
  // All ones is -1, which saving_shown reads as no slot selected.
  st32(self + FrontEndSave::kSelectedSlot, 0xFFFFFFFFu);
  st32(self + FrontEndSave::kCaptureCountdown, 0);
  st8(self + FrontEndSave::kSaveRequestFlag, 0);
  st32(self + FrontEndSave::kCaptureDelay, 0);
  st8(self + FrontEndSave::kAutoSaveEnabled, 0);
  c.g_eax = self;
  c.ret(0);
}

// Tears down in roughly the reverse order of the constructor. The class's own vtable is stored
// first and the base one last, so virtual calls made in between still reach this class.
GUEST_FUNCTION(0x281F0, FrontEndSave_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::FrontEndSave_vtable);
  uint32_t panel = panel_of(self);
  if (panel != 0) {
    // The panel is a separate allocation and goes through its virtual delete with argument 1. The
    // field is then cleared so that no stale pointer stays behind during the rest of the teardown.
    c.vcall(site(1), panel, FrontEndSave::kSlotDelete, 1u);
    st32(self + FrontEndSave::kPanel, 0);
  }
  c.icall_std(site(2), guest_addr::Crt_ArrayDestruct, self + FrontEndSave::kSlotRecords, SaveData::kSlotSize,
              SaveData::kSlotCount, static_cast<uint32_t>(guest_addr::SaveSlotRecord_dtor));
  st32(self + FrontEndSave::kCaptureBuffer + CaptureBuffer::kMember, guest_data::ProgressMemberRecord_vtable);
  // The embedded screen gets a plain destructor call and no delete, since its memory belongs to
  // this object.
  c.icall_this(site(3), guest_addr::SaveSlotScreen_dtor, self + FrontEndSave::kSlotScreen);
  st32(self, guest_data::TaskNode_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x281D0, FrontEndSave_DeletingDtor) { deleting_dtor(c, site, FrontEndSave_dtor); }

// The title keeps an exception frame around the construction whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x28290, FrontEndSave_Create) {
  // A failed allocation skips the constructor and comes back as null.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FrontEndSave::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), FrontEndSave_ctor, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

// Stores the result even when it is null, and does not delete an earlier instance. Call
// FrontEndSave_Destroy first if there is one.
GUEST_FUNCTION(0x282F0, FrontEndSave_CreateInstance) {
  c.call(site(1), FrontEndSave_Create);
  st32(guest_data::FrontEndSaveInstance, c.g_eax);
  c.ret(0);
}

GUEST_FUNCTION(0x24ED0, FrontEndSave_Destroy) {
  uint32_t save = instance();
  // The global still points at the object while its destructor runs and is cleared only
  // afterwards. A second call finds null and skips the delete.
  if (save != 0) c.vcall(site(1), save, FrontEndSave::kSlotDelete, 1u);
  st32(guest_data::FrontEndSaveInstance, 0);
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Accessors and posts (static: on the one instance)
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x24EF0, FrontEndSave_Get) {
  c.g_eax = instance();
  c.ret(0);
}

GUEST_FUNCTION(0x281A0, FrontEndSave_GetType) {
  c.g_eax = guest_data::FrontEndSave_ClassDescriptor;
  c.ret(0);
}

// Busy means that a capture is counting down or a task is active. A posted command does not count
// by itself.
GUEST_FUNCTION(0x24F00, FrontEndSave_IsBusy) {
  uint32_t save = instance();
  c.g_eax = ld32(save + FrontEndSave::kCaptureCountdown) != 0 || ld32(save + FrontEndSave::kActiveTask) != 0 ? 1u : 0u;
  c.ret(0);
}

// The code given to the last FrontEndSave_EndTask, or 0 if no task has ended yet. Starting a task
// does not reset it, so read it once the task is over.
GUEST_FUNCTION(0x24F40, FrontEndSave_GetResult) {
  c.g_eax = ld32(instance() + FrontEndSave::kTaskResult);
  c.ret(0);
}

// Command 3 hands the address of this byte to the slot scan, so read it after that command has
// finished.
GUEST_FUNCTION(0x24CD0, FrontEndSave_GetUnitMask) {
  c.g_eax = ld8(instance() + FrontEndSave::kUnitMask);
  c.ret(0);
}

GUEST_FUNCTION(0x24CE0, FrontEndSave_GetSaveData) {
  c.g_eax = instance() + FrontEndSave::kSaveData;
  c.ret(0);
}

// (index): the slot record, with no range check.
GUEST_FUNCTION(0x24C80, FrontEndSave_GetSlotRecord) {
  // Valid indexes run from 0 to kSlotCount - 1; index 2, for example, lies 2 * kSlotSize bytes
  // past the first record. The address points into the instance and dies with it.
  c.g_eax = instance() + FrontEndSave::kSlotRecords + c.arg(0) * SaveData::kSlotSize;
  c.ret(4);
}

// Keeps the scan's operand in the instance, because the command runs later, from the update, when
// this call's arguments are gone.
GUEST_FUNCTION(0x24BB0, FrontEndSave_PostScanUnits) {
  uint32_t save = instance();
  st32(save + FrontEndSave::kScanWord, c.arg(0));
  post(save, 3);
  c.ret(4);
}

GUEST_FUNCTION(0x24BD0, FrontEndSave_PostCommand4) {
  uint32_t save = instance();
  // Only the low byte of the first argument is kept: 0x101 would be stored as 0x01. The step for
  // this command widens it again with zeros.
  st8(save + FrontEndSave::kOp4, static_cast<uint8_t>(c.arg(0)));
  st32(save + FrontEndSave::kOp4WordA, c.arg(1));
  st32(save + FrontEndSave::kOp4WordB, c.arg(2));
  post(save, 4);
  c.ret(12);
}

// Works like FrontEndSave_PostCommand4 with one word more. Its operands have fields of their own,
// so posting one command leaves the other's operands alone.
GUEST_FUNCTION(0x24C10, FrontEndSave_PostCommand5) {
  uint32_t save = instance();
  st8(save + FrontEndSave::kOp5, static_cast<uint8_t>(c.arg(0)));
  st32(save + FrontEndSave::kOp5WordA, c.arg(1));
  st32(save + FrontEndSave::kOp5WordB, c.arg(2));
  st32(save + FrontEndSave::kOp5WordC, c.arg(3));
  post(save, 5);
  c.ret(16);
}

// (id, text, frames).
GUEST_FUNCTION(0x24CA0, FrontEndSave_SetPanelMessage) {
  uint32_t save = instance();
  uint32_t panel = panel_of(save);
  st32(panel + SavePanelFields::kMessageId, c.arg(0));
  st32(panel + SavePanelFields::kMessageText, c.arg(1));
  // The frame count holds up the whole update loop, not just the message. With 60, the next 60
  // updates only count down, and the 61st goes on with the current mode.
  st32(save + FrontEndSave::kDelayFrames, c.arg(2));
  c.ret(12);
}

// Undoes the hold that the constructor put on the panel, with the same argument 0.
GUEST_FUNCTION(0x24C60, FrontEndSave_ReleasePanelHold) {
  c.icall_this(site(1), guest_addr::TaskNode_ReleaseHoldRecursive, panel_of(instance()), 0u);
  c.ret(0);
}

// The three start functions differ only in the fixed task object they pass on.
GUEST_FUNCTION(0x25980, FrontEndSave_StartTaskA) { start_task(c, site, guest_data::SaveTaskA); }

GUEST_FUNCTION(0x259B0, FrontEndSave_StartTaskB) { start_task(c, site, guest_data::SaveTaskB); }

GUEST_FUNCTION(0x259E0, FrontEndSave_StartTaskC) { start_task(c, site, guest_data::SaveTaskC); }

// (code): the base end of a task; ECX is not read.
GUEST_FUNCTION(0x25280, FrontEndSave_EndTask) {
  uint32_t save = instance();
  st32(save + FrontEndSave::kTaskResult, c.arg(0));
  clear_panel_message(panel_of(save));
  set_task_change(save);
  // With no active task the step mode stops the update loop. A task may therefore end itself from
  // inside its own step: the next pass finds 0 and leaves.
  st32(save + FrontEndSave::kActiveTask, 0);
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// The panel's screens and messages
// ---------------------------------------------------------------------------------------------

// (screen): the panel's child, entered in its draw list; the update waits on it.
GUEST_FUNCTION(0x27C00, FrontEndSave_OpenScreen) {
  // The add and the list insert form a pair: the first makes the screen a child, the second enters
  // it in the draw list. Screen mode then keeps the update polling kOpenedScreen until that screen
  // is done and answered.
  uint32_t self = c.g_ecx;
  uint32_t screen = c.arg(0);
  uint32_t panel = panel_of(self);
  st32(self + FrontEndSave::kOpenedScreen, screen);
  c.icall_this(site(1), guest_addr::TaskNode_AddChild, panel, screen, static_cast<uint32_t>(TaskAddFlags::kRequestStart));
  c.icall_this(site(2), guest_addr::ListInsert, panel + ScreenDrawList::kList, screen + ScreenDrawList::kLink,
               static_cast<uint32_t>(TaskAddFlags::kRequestStart));
  st32(self + FrontEndSave::kUpdateMode, FrontEndSave::kModeScreen);
  clear_panel_message(panel);
  c.ret(4);
}

GUEST_FUNCTION(0x27D00, FrontEndSave_OpenScreenStatic) {
  // Only ECX is set. The body then runs on the caller's own stack frame, so it finds the screen
  // argument in place and its ret(4) pops it.
  c.g_ecx = instance();
  FrontEndSave_OpenScreen();
}

// (textId, extra, items, itemCount, initialItem).
GUEST_FUNCTION(0x27C60, FrontEndSave_ShowMessageBox) {
  uint32_t self = c.g_ecx;
  // The box is part of the panel and is used again for each message, so only one can be open at a
  // time. State left from the last use has to be reset before it opens.
  uint32_t box = panel_of(self) + SavePanelFields::kMessageBox;
  for (uint32_t field : {MessageBoxFields::kActive, MessageBoxFields::kResultLatched, MessageBoxFields::kBoxFlags,
                         MessageBoxFields::kDescriptor, MessageBoxFields::kMessageBuffer}) {
    st32(box + field, 0);
  }
  st32(box + MessageBoxFields::kTextId, c.arg(0));
  st32(box + MessageBoxFields::kExtra, c.arg(1));
  st32(box + MessageBoxFields::kInitialItem, c.arg(4));
  st32(box + MessageBoxFields::kItems, c.arg(2));
  // The latched result starts at -1 and not 0, unlike the fields cleared above.
  st32(box + MessageBoxFields::kLatchedResult, 0xFFFFFFFFu);
  st32(box + MessageBoxFields::kItemCount, c.arg(3));
  c.call_this(site(1), FrontEndSave_OpenScreen, self, box);
  c.ret(20);
}

GUEST_FUNCTION(0x27D10, FrontEndSave_ShowMessageBoxStatic) {
  // Uses the same hand-over as FrontEndSave_OpenScreenStatic: the five arguments stay on the
  // stack, and the shared body pops their 20 bytes.
  c.g_ecx = instance();
  FrontEndSave_ShowMessageBox();
}

GUEST_FUNCTION(0x27CE0, FrontEndSave_ShowPanelMessage) {
  c.icall_this(site(1), guest_addr::SavePanel_ShowMessage, panel_of(instance()), c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x25B70, FrontEndSave_CloseMessage) {
  uint32_t panel = panel_of(instance());
  // Kind 0 has just an id and text to clear, while kinds 1 and 2 use the message box, whose task
  // tree is destroyed. Other kinds are left as they are.
  uint32_t kind = ld32(panel + SavePanelFields::kMessageKind);
  if (kind == 0) {
    clear_panel_message(panel);
  } else if (kind == 1 || kind == 2) {
    c.icall_cdecl(site(1), guest_addr::TaskNode_DestroyTree, panel + SavePanelFields::kMessageBox);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x25BB0, FrontEndSave_GetMessageAnswer) {
  uint32_t box = panel_of(instance()) + SavePanelFields::kMessageBox;
  bool answered = ld32(box + TaskNodeRec::kState) == MessageBoxFields::kStateDone &&
                  (ld8(box + MessageBoxFields::kFlags) & MessageBoxFields::kAnswered) != 0;
  // Returns 0 while the box is still open or unanswered, so a caller cannot tell that from an
  // answer whose value is 0.
  c.g_eax = answered ? ld32(box + MessageBoxFields::kAnswer) : 0u;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// The pending command and the per-frame update
// ---------------------------------------------------------------------------------------------

// The steps of the pending command, one per command, each reached through the title's jump table
// with this in ECX: the storage call, then the rest of the routine (the status text of a finished
// command). EAX = the status; 0 = not finished yet.
namespace {

// Takes the status from EAX, so it must directly follow the storage call. The status is saved
// first and put back afterwards, because the text call overwrites EAX and its own result is not
// used.
void finish_command(GuestContext& c, uint32_t ret) {
  uint32_t status = c.g_eax;
  if (status != 0) c.icall_std(ret, guest_addr::SaveStatus_Text, status);
  c.g_eax = status;
  c.ret(0);
}

}  // namespace

// Command 1: the storage flag, through a local copy of the byte the command names.
GUEST_FUNCTION(0x253D7, FrontEndSave_RunPendingCommand_Entry253D7) {
  uint32_t self = c.g_ecx;
  uint32_t flag_address = ld32(self + FrontEndSave::kFlagAddress);
  {
    // The inner block gives the guest stack slot back before finish_command returns to the caller.
    // The byte is copied back whatever the status is, and EAX still holds that status.
    GuestLocal flag(c, 4, 4);
    st8(flag.addr(), ld8(flag_address));
    c.icall_this(site(1), guest_addr::PromptController_QueryFlag, guest_data::SaveStorageObject, flag.addr());
    st8(flag_address, ld8(flag.addr()));
  }
  finish_command(c, site(2));
}

// Command 2 passes its one stored word by value.
GUEST_FUNCTION(0x253FC, FrontEndSave_RunPendingCommand_Entry253FC) {
  c.icall_this(site(1), guest_addr::ReturnOne, guest_data::SaveStorageObject,
               ld32(c.g_ecx + FrontEndSave::kCommand2Word));
  finish_command(c, site(2));
}

GUEST_FUNCTION(0x2540F, FrontEndSave_RunPendingCommand_Entry2540F) {
  uint32_t self = c.g_ecx;
  // The unit mask goes in by address, as the place for the result, while the scan word goes in by
  // value.
  c.icall_this(site(1), guest_addr::SaveStorage_ScanSlots, guest_data::SaveStorageObject, self + FrontEndSave::kUnitMask,
               ld32(self + FrontEndSave::kScanWord));
  finish_command(c, site(2));
}

GUEST_FUNCTION(0x25429, FrontEndSave_RunPendingCommand_Entry25429) {
  uint32_t self = c.g_ecx;
  // Nothing clears the operands after the call. While the status is 0, each update that runs the
  // command passes the same stored values again.
  c.icall_this(site(1), guest_addr::SaveStorage_SaveStep, guest_data::SaveStorageObject,
               static_cast<uint32_t>(ld8(self + FrontEndSave::kOp4)), ld32(self + FrontEndSave::kOp4WordA),
               ld32(self + FrontEndSave::kOp4WordB));
  finish_command(c, site(2));
}

GUEST_FUNCTION(0x2544C, FrontEndSave_RunPendingCommand_Entry2544C) {
  uint32_t self = c.g_ecx;
  // Follows the pattern of command 4, with the three words stored by FrontEndSave_PostCommand5.
  c.icall_this(site(1), guest_addr::SaveStorage_LoadStep, guest_data::SaveStorageObject,
               static_cast<uint32_t>(ld8(self + FrontEndSave::kOp5)), ld32(self + FrontEndSave::kOp5WordA),
               ld32(self + FrontEndSave::kOp5WordB), ld32(self + FrontEndSave::kOp5WordC));
  finish_command(c, site(2));
}

// Runs the pending storage command once through the title's table of steps. EAX = its status;
// 0 = not finished yet.
GUEST_FUNCTION(0x253A0, FrontEndSave_RunPendingCommand) {
  uint32_t command = ld32(c.g_ecx + FrontEndSave::kPendingCommand);
  st32(guest_data::LastStorageCommand, command);
  // Commands count from 1 and the table from 0, so command 3 reads the entry at byte offset 8. The
  // range check keeps the jump inside the table.
  if (command < 1 || command > FrontEndSave::kCommandCount) {
    title_precondition_stop("FrontEndSave_RunPendingCommand: no storage command", site.entry);
  }
  // This is a jump and not a call: the step returns straight to this routine's caller, and its EAX
  // becomes the status. The pending command number stays stored.
  c.ijump(ld32(guest_data::FrontEndSave_RunPendingCommand_JumpTable + 4 * (command - 1)));
}

GUEST_FUNCTION(0x254E0, FrontEndSave_Update) {
  uint32_t self = c.g_ecx;
  // 1. The capture countdown and the automatic save.
  int32_t countdown = lds32(self + FrontEndSave::kCaptureCountdown);
  // The count stops at 1 and waits there. From 3 it goes to 2 and then 1 on successive updates,
  // and stays at 1 until the conditions below hold.
  if (countdown != 0 && countdown != 1) {
    st32(self + FrontEndSave::kCaptureCountdown, static_cast<uint32_t>(countdown - 1));
  } else if (countdown == 1) {
    // Both fades must have settled before the game state is asked, and no task may be active, as
    // the request would compete with it.
    bool ready = fade_settled(ld32(guest_data::CameraOwnerPtr)) && fade_settled(ld32(guest_data::OverlayObjectPtr));
    if (ready) {
      c.icall_this(site(1), guest_addr::GameState_IsChildInState3, guest_data::GameState);
      ready = c.g_eax != 0 && ld32(self + FrontEndSave::kActiveTask) == 0;
    }
    if (ready) {
      // The countdown is cleared even when no request is made, so a capture with saving turned off
      // simply lapses.
      if (saving_shown(self)) c.icall_this(site(2), guest_addr::FrontEndSave_StartRequest, self, guest_data::AutoSaveTask);
      st32(self + FrontEndSave::kCaptureCountdown, 0);
    }
  }
  // 2. Run, deliver and step until something waits.
  {
    // The status lives in guest memory because the task's step receives its address. It starts at
    // 0 on every update.
    GuestLocal status(c, 4, 4);
    st32(status.addr(), 0);
    // Each pass handles one mode, and several can follow in a single update. If a command finishes
    // with status 5, the first pass stores it, the second delivers it and the third hands it to
    // the active task's step.
    for (;;) {
      uint32_t delay = ld32(self + FrontEndSave::kDelayFrames);
      if (delay != 0) {
        st32(self + FrontEndSave::kDelayFrames, delay - 1);
        break;
      }
      uint32_t mode = ld32(self + FrontEndSave::kUpdateMode);
      if (mode < 1 || mode > FrontEndSave::kModeScreen) break;
      // The table's target is compared with the known mode entries, whose bodies are written out
      // below. A target that matches none of them is jumped to instead.
      uint32_t target = ld32(guest_data::FrontEndSave_Update_JumpTable + 4 * (mode - 1));
      if (target == guest_addr::FrontEndSave_Update_Entry2561C) {
        c.call_this(site(3), FrontEndSave_RunPendingCommand, self);
        st32(status.addr(), c.g_eax);
        // Status 0 leaves the mode at run, so the same command is tried again on the next update.
        if (c.g_eax == 0) break;
        st32(self + FrontEndSave::kUpdateMode, FrontEndSave::kModeDeliver);
        st32(guest_data::StorageStatusCountdown, 1);
        st32(guest_data::StorageCommandStatus, c.g_eax);
      } else if (target == guest_addr::FrontEndSave_Update_Entry25646) {
        // The countdown was set to 1, so it drops to 0 and delivery follows at once. A value of 2
        // would wait for one more update.
        int32_t left = lds32(guest_data::StorageStatusCountdown) - 1;
        st32(guest_data::StorageStatusCountdown, static_cast<uint32_t>(left));
        if (left > 0) break;
        // Reads the status back from the global, since the local is reset to 0 if delivery falls
        // in a later update.
        st32(status.addr(), ld32(guest_data::StorageCommandStatus));
        st32(self + FrontEndSave::kUpdateMode, FrontEndSave::kModeStep);
      } else if (target == guest_addr::FrontEndSave_Update_Entry25669) {
        uint32_t task = ld32(self + FrontEndSave::kActiveTask);
        if (task == 0) break;
        c.vcall(site(4), task, FrontEndSave::kTaskStep, status.addr());
        // Zero means the task has nothing more to do in this update. Non-zero goes round again, so
        // a command posted by the step runs at once. A step must in time return 0 or lead to a
        // mode that waits, or this loop would not end.
        if (c.g_eax == 0) break;
      } else if (target == guest_addr::FrontEndSave_Update_Entry255E7) {
        uint32_t screen = ld32(self + FrontEndSave::kOpenedScreen);
        if (ld32(screen + TaskNodeRec::kState) != MessageBoxFields::kStateDone ||
            (ld8(screen + MessageBoxFields::kFlags) & MessageBoxFields::kAnswered) == 0) {
          break;
        }
        // The answer is read before the close call, which may change the screen, and reaches the
        // task's next step as its status.
        st32(status.addr(), ld32(screen + MessageBoxFields::kAnswer));
        c.vcall(site(5), screen, FrontEndSave::kSlotClose, 0u);
        st32(self + FrontEndSave::kUpdateMode, FrontEndSave::kModeStep);
      } else {
        // The local's stack space is released first, because the target takes over this routine's
        // stack frame.
        status.release();
        c.ijump(target);
        return;
      }
    }
  }
  c.g_ecx = self;
  c.ijump(guest_addr::RegisteredObject_DefaultFalse);
}

// (context): the task's drawing, the saving icon while a capture waits, then the children.
GUEST_FUNCTION(0x25DB0, FrontEndSave_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t context = c.arg(0);
  uint32_t task = ld32(self + FrontEndSave::kActiveTask);
  // The task draws first, then the icon, and the children last.
  if (task != 0) c.vcall(site(1), task, FrontEndSave::kTaskDraw, context);
  if (ld32(self + FrontEndSave::kCaptureCountdown) != 0 && saving_shown(self)) {
    c.icall_cdecl(site(2), guest_addr::DrawSavingIcon, context, FrontEndSave::kIconX, FrontEndSave::kIconY);
  }
  c.g_ecx = self;
  // Leaves by a jump, with the context still in its argument slot for the child update.
  c.ijump(guest_addr::TaskNode_UpdateChildren, 4);
}

// The open step: fills the 100-byte storage header and hands it to the storage object.
GUEST_FUNCTION(0x252F0, FrontEndSave_PrepareHeader) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_BeginOpen, self);
  uint32_t header = self + FrontEndSave::kHeader;
  // Clearing first leaves zero in the words not set below.
  guest_fill32(header, 0u, SaveHeader::kWords);
  st32(header + SaveHeader::kVersion, 1);
  st32(header + SaveHeader::kDataSize, SaveData::kSize);
  guest_copy(header + SaveHeader::kSignatureA, guest_data::SaveHeaderSignature, SaveHeader::kSignatureBytes);
  // The same signature bytes go into the header twice, at two separate places.
  guest_copy(header + SaveHeader::kSignatureB, guest_data::SaveHeaderSignature, SaveHeader::kSignatureBytes);
  c.icall_this(site(2), guest_addr::SaveStorage_SetHeader, guest_data::SaveStorageObject, header);
  st32(guest_data::SaveStorageObject + SaveStorageFields::kDescriptor, guest_data::SmallHandle_ClassDescriptor);
  c.ret(0);
}

GUEST_FUNCTION(0x281B0, FrontEndSave_Activate) {
  uint32_t self = c.g_ecx;
  // Drops a capture that was still counting down, so it cannot start a save after activation.
  st32(self + FrontEndSave::kCaptureCountdown, 0);
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self, ld32(guest_data::OverlayObjectPtr));
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

GUEST_FUNCTION(0x252D0, FrontEndSave_ReadyCheck) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_CanPrepareChildren, self, 0u);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = self;
  // Only when the base check passes does the object's own virtual ready slot decide, and its EAX
  // is then the result. Slots are four bytes wide, hence the factor 4. When the base check fails,
  // the caller gets its 0.
  c.ijump(ld32(ld32(self) + 4 * FrontEndSave::kSlotReady));
}

// Called by game code when the progress changes: the running areas write their nodes, then the
// game progress is copied into the capture buffer and the automatic save counts down.
GUEST_FUNCTION(0x27B30, FrontEndSave_CaptureProgress) {
  uint32_t save = instance();
  int32_t delay = lds32(save + FrontEndSave::kCaptureDelay);
  // The delay counts calls to this function, not frames: with 2, the next two calls are skipped
  // and the third captures. Zero or a negative value captures at once.
  if (delay > 0) {
    st32(save + FrontEndSave::kCaptureDelay, static_cast<uint32_t>(delay - 1));
    c.ret(0);
    return;
  }
  st32(guest_data::FrontEndSaveRequestCount, 0);
  // Has to come before the copy below, or the buffer would miss what the running areas write.
  c.icall_this(site(1), guest_addr::GameState_SerializeRunningAreas, guest_data::GameState);
  uint32_t countdown = ld32(save + FrontEndSave::kCaptureCountdown);
  // A capture that is already waiting is put back by one count and not restarted: 1 becomes 2,
  // which costs one more update. From 0 the countdown begins at kCaptureStart.
  st32(save + FrontEndSave::kCaptureCountdown, countdown != 0 ? countdown + 1 : FrontEndSave::kCaptureStart);
  // There is one capture buffer, so a later capture replaces the earlier one.
  c.icall_this(site(2), guest_addr::GameProgress_Assign, save + FrontEndSave::kCaptureBuffer, guest_data::GameProgress);
  c.ret(0);
}
