// The prompt controller (base class of the save storage), the prompt handle it creates through
// the prompt class's runtime-class record, and the prompt box's input and lifetime.
#include "title/engine/resources/prompt.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"

// --- PromptController --------------------------------------------------------------------------

GUEST_FUNCTION(0x1F2340, PromptController_ctor) {
  // Leaves the controller closed and unlocked with a default one-option prompt. Only option slot 0
  // gets a code and a text, to match the count of 1; kKind is first written by
  // PromptController_Open.
  const uint32_t self = c.g_ecx;
  st32(self + PromptController::kVtable, guest_data::PromptController_vtable);
  st32(self + PromptController::kRuntimeClass, guest_data::PromptRuntimeClass);
  st32(self + PromptController::kTextCode, static_cast<uint32_t>(PromptController::kNone));
  st32(self + PromptController::kOptionCodes, static_cast<uint32_t>(PromptController::kNone));
  st16(self + PromptController::kOptionCount, 1);
  st16(self + PromptController::kExtra, 0);
  st32(self + PromptController::kNumber, 1);
  st32(self + PromptController::kNameText, guest_data::TextPromptDefaultName);
  st32(self + PromptController::kText, guest_data::TextPromptDefault);
  st32(self + PromptController::kOptionTexts, guest_data::TextPromptDefaultOption);
  // PromptController_Open refuses while this field is nonzero and the destructor deletes what it
  // points to, so it must start at 0.
  st32(self + PromptController::kPrompt, 0);
  st8(self + PromptController::kLock, 0);
  st8(self + PromptController::kByte69, 0);
  c.g_eax = self;
  c.ret(0);
}

// An open prompt goes with the controller (its deleting destructor with 1).
GUEST_FUNCTION(0x1F21B0, PromptController_dtor) {
  const uint32_t self = c.g_ecx;
  // Puts this class's table back first, since a derived class may have had its own there.
  st32(self + PromptController::kVtable, guest_data::PromptController_vtable);
  const uint32_t prompt = ld32(self + PromptController::kPrompt);
  // The lock is not consulted here: a locked controller still deletes its open prompt.
  if (prompt != 0) c.vcall(site(1), prompt, PromptController::kSlotDeletingDtor, 1u);
  c.ret(0);
}

// Wraps PromptController_dtor in the shared helper that PromptHandle_DeletingDtor also uses.
GUEST_FUNCTION(0x1F2390, PromptController_DeletingDtor) {
  deleting_dtor(c, site, PromptController_dtor);
}

// Creates the prompt object and shows the record with it; ignored while locked or while a prompt
// is open. A create function that answers no object (its allocation failed) leaves the controller
// closed: nothing is shown through a null object.
GUEST_FUNCTION(0x1F2220, PromptController_Open) {
  const uint32_t self = c.g_ecx;
  const uint32_t kind = c.arg(0);
  const uint32_t extra = c.arg(1);
  // Both tests come before any write, so a refused call leaves the record of the prompt on show as
  // it was. Without the second test a new prompt would replace the pointer to the old one, which
  // could then no longer be closed.
  if (ld8(self + PromptController::kLock) != 0 || ld32(self + PromptController::kPrompt) != 0) {
    c.ret(8);
    return;
  }
  st32(self + PromptController::kKind, kind);
  // Only the low 16 bits are kept: 0x10002 is stored as 2.
  st16(self + PromptController::kExtra, static_cast<uint16_t>(extra));
  const uint32_t record = ld32(self + PromptController::kRuntimeClass);
  c.icall_cdecl(site(1), ld32(record + PromptClassRecord::kCreate));
  const uint32_t prompt = c.g_eax;
  // Stored before the show call, so the controller already owns the prompt when it is shown. A 0
  // stored here leaves the next Open free to try again.
  st32(self + PromptController::kPrompt, prompt);
  if (prompt != 0) {
    // The prompt gets the address of the record inside the controller, so the codes, texts and
    // count must be set before Open.
    c.vcall(site(2), prompt, PromptController::kSlotShow, self + PromptController::kRecord);
  }
  c.ret(8);
}

// Does nothing while locked or when no prompt is open. For a PromptHandle the close slot releases
// the box and clears kBox, so the deleting destructor that follows finds no box to release again.
// Clearing kPrompt last lets Open work once more.
GUEST_FUNCTION(0x1F2260, PromptController_Close) {
  const uint32_t self = c.g_ecx;
  if (ld8(self + PromptController::kLock) == 0) {
    const uint32_t prompt = ld32(self + PromptController::kPrompt);
    if (prompt != 0) {
      c.vcall(site(1), prompt, PromptController::kSlotClose);
      c.vcall(site(2), prompt, PromptController::kSlotDeletingDtor, 1u);
      st32(self + PromptController::kPrompt, 0);
    }
  }
  c.ret(0);
}

// The open prompt's answer, unchanged (the lock is not consulted); 5 when none is open.
GUEST_FUNCTION(0x1F2290, PromptController_Result) {
  const uint32_t prompt = ld32(c.g_ecx + PromptController::kPrompt);
  if (prompt == 0) {
    c.g_eax = PromptController::kNoPromptAnswer;
  } else {
    c.vcall(site(1), prompt, PromptController::kSlotAnswer);
  }
  c.ret(0);
}

// Returns the lock byte in AL: 0 means the values were stored, anything else that they were
// refused. The six arguments (text code, count, four option codes) make up the 24 bytes popped on
// both paths.
GUEST_FUNCTION(0x1F2490, PromptController_SetCodes) {
  const uint32_t self = c.g_ecx;
  const uint8_t lock = ld8(self + PromptController::kLock);
  if (lock == 0) {
    st32(self + PromptController::kTextCode, c.arg(0));
    st16(self + PromptController::kOptionCount, static_cast<uint16_t>(c.arg(1)));
    // All four slots are written whatever the count is, so callers must pass a value for unused
    // options too.
    for (uint32_t i = 0; i < PromptController::kOptionSlots; ++i)
      st32(self + PromptController::kOptionCodes + 4 * i, c.arg(2 + i));
  }
  c.set_al(lock);
  c.ret(24);
}

// Works like PromptController_SetCodes, but on the text pointers. Both setters write the same
// kOptionCount, so the later call decides it. Only addresses are stored, so the texts must stay in
// place for as long as a prompt may read them.
GUEST_FUNCTION(0x1F24D0, PromptController_SetTexts) {
  const uint32_t self = c.g_ecx;
  const uint8_t lock = ld8(self + PromptController::kLock);
  if (lock == 0) {
    st32(self + PromptController::kText, c.arg(0));
    st16(self + PromptController::kOptionCount, static_cast<uint16_t>(c.arg(1)));
    for (uint32_t i = 0; i < PromptController::kOptionSlots; ++i)
      st32(self + PromptController::kOptionTexts + 4 * i, c.arg(2 + i));
  }
  c.set_al(lock);
  c.ret(24);
}

namespace {

// Pairs a signed result code with the guest address of its text.
struct SaveStatusEntry {
  int32_t code;
  uint32_t text;
};

// The message of each storage result, searched in this order.
constexpr SaveStatusEntry kSaveStatusTexts[] = {
    {0, guest_data::TextSaveStatus0},       {1, guest_data::TextSaveStatus1},
    {2, guest_data::TextSaveStatus2},       {-1, guest_data::TextSaveStatusMinus1},
    {-2, guest_data::TextSaveStatusMinus2}, {-3, guest_data::TextSaveStatusMinus3},
    {-4, guest_data::TextSaveStatusMinus4}, {-5, guest_data::TextSaveStatusMinus5},
    {-6, guest_data::TextSaveStatusMinus6}, {-7, guest_data::TextSaveStatusMinus7},
};

}  // namespace

// The fallback text is set first and replaced on a match. The argument is compared as signed, so
// 0xFFFFFFFB finds the entry for -5, while 3 or -8 keeps TextSaveStatusOther.
GUEST_FUNCTION(0x1F23C0, SaveStatus_Text) {
  const int32_t code = static_cast<int32_t>(c.arg(0));
  c.g_eax = guest_data::TextSaveStatusOther;
  for (const SaveStatusEntry& e : kSaveStatusTexts) {
    if (e.code == code) {
      c.g_eax = e.text;
      break;
    }
  }
  c.ret(4);
}

// --- the class's default operations --------------------------------------------------------------

GUEST_FUNCTION(0x1F21D0, PromptController_QueryFlag) {
  // Clears the byte that the argument points to and answers 1; the caller must pass a writable
  // address.
  st8(c.arg(0), 0);
  c.g_eax = 1;
  c.ret(4);
}

// Same answer as PromptController_QueryFlag, but with a second argument that is ignored and still
// has to be popped.
GUEST_FUNCTION(0x1F21E0, PromptController_Stub2) {
  st8(c.arg(0), 0);
  c.g_eax = 1;
  c.ret(8);
}

// Answers -1 and ignores its three arguments; the 12 bytes popped must match what the caller
// pushed.
GUEST_FUNCTION(0x1F21F0, PromptController_Stub3) {
  c.g_eax = 0xFFFFFFFFu;
  c.ret(12);
}

// As PromptController_Stub3, with four arguments.
GUEST_FUNCTION(0x1F2200, PromptController_Stub4) {
  c.g_eax = 0xFFFFFFFFu;
  c.ret(16);
}

// Only AL is set, so a caller may test the low byte but not the whole of eax.
GUEST_FUNCTION(0x1F2210, PromptController_StubTrue) {
  c.set_al(0xFF);
  c.ret(0);
}

// --- PromptHandle --------------------------------------------------------------------------------

GUEST_FUNCTION(0x1F22C0, PromptHandle_ctor) {
  // With kBox at 0, a handle that was never shown can be closed, destroyed or asked for its answer
  // without touching a box.
  const uint32_t self = c.g_ecx;
  st32(self + PromptHandle::kVtable, guest_data::PromptHandle_vtable);
  st32(self + PromptHandle::kBox, 0);
  c.g_eax = self;
  c.ret(0);
}

// The runtime class's create function.
GUEST_FUNCTION(0x1F2680, PromptHandle_New) {
  // On success the constructor leaves the handle in eax, which is the answer. On failure the
  // answer is 0, which PromptController_Open takes as no prompt.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PromptHandle::kSize, 0u);
  const uint32_t handle = c.g_eax;
  if (handle != 0) {
    c.call_this(site(2), PromptHandle_ctor, handle);
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// This is the same record that PromptController_ctor stores in kRuntimeClass.
GUEST_FUNCTION(0x1F22D0, PromptHandle_GetRuntimeClass) {
  c.g_eax = guest_data::PromptRuntimeClass;
  c.ret(0);
}

// The box is only marked for removal: the renderer destroys it later.
GUEST_FUNCTION(0x1F22E0, PromptHandle_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self + PromptHandle::kVtable, guest_data::PromptHandle_vtable);
  const uint32_t box = ld32(self + PromptHandle::kBox);
  // The box is 0 if the handle was closed before, as PromptController_Close does.
  if (box != 0)
    c.icall_this(site(1), guest_addr::Renderer_ReleaseItem, ld32(guest_data::RendererObject), box);
  c.ret(0);
}

GUEST_FUNCTION(0x1F26B0, PromptHandle_DeletingDtor) { deleting_dtor(c, site, PromptHandle_dtor); }

// Releases the box but keeps the handle, which answers 5 from then on.
GUEST_FUNCTION(0x1F2300, PromptHandle_Close) {
  const uint32_t self = c.g_ecx;
  const uint32_t box = ld32(self + PromptHandle::kBox);
  if (box != 0)
    c.icall_this(site(1), guest_addr::Renderer_ReleaseItem, ld32(guest_data::RendererObject), box);
  // Without this the destructor would release the same box a second time.
  st32(self + PromptHandle::kBox, 0);
  c.ret(0);
}

// Answers 0 while the player has not chosen, the box's answer once there is one, and 5 without a
// box.
GUEST_FUNCTION(0x1F2320, PromptHandle_Result) {
  const uint32_t box = ld32(c.g_ecx + PromptHandle::kBox);
  c.g_eax = box != 0 ? ld32(box + PromptBox::kAnswer) : PromptController::kNoPromptAnswer;
  c.ret(0);
}

// --- PromptBox -----------------------------------------------------------------------------------

GUEST_FUNCTION(0x1F22B0, PromptBox_Tick) {
  // Counts one frame per call and answers 1.
  const uint32_t self = c.g_ecx;
  st32(self + PromptBox::kFrames, ld32(self + PromptBox::kFrames) + 1);
  c.g_eax = 1;
  c.ret(0);
}

namespace {

// The pad's newly-pressed button word, read afresh for every test as the title does.
uint32_t prompt_box_buttons() {
  return ld32(ld32(guest_data::PadManagerObject) + PadManagerBase::kPressed);
}

}  // namespace

// A choice takes the last qualifying button of the sequence; a list answers with its cursor or
// moves it, clamped to the options. Once answered, the box ignores the pad.
GUEST_FUNCTION(0x1F2540, PromptBox_HandleInput) {
  // Other kinds than choice and list take no input here and keep their answer; the result is 1 in
  // every case.
  const uint32_t self = c.g_ecx;
  const int32_t kind = lds32(self + PromptBox::kKind);
  const uint32_t count = ld32(self + PromptBox::kOptionCount);
  if (kind == PromptBox::kKindChoice) {
    // Tested once, before the four buttons, so a later one may replace an earlier one: with three
    // options, First and Third pressed together store 1 and then 3. With two options Third does
    // not qualify and the answer stays 1.
    if (ld32(self + PromptBox::kAnswer) == 0) {
      if ((prompt_box_buttons() & PromptBox::kButtonFirst) != 0 && count != 0)
        st32(self + PromptBox::kAnswer, 1);
      if ((prompt_box_buttons() & PromptBox::kButtonSecond) != 0 && count > 1)
        st32(self + PromptBox::kAnswer, 2);
      if ((prompt_box_buttons() & PromptBox::kButtonThird) != 0 && count > 2)
        st32(self + PromptBox::kAnswer, 3);
      if ((prompt_box_buttons() & PromptBox::kButtonFourth) != 0 && count > 3)
        st32(self + PromptBox::kAnswer, 4);
    }
  } else if (kind == PromptBox::kKindList) {
    if (ld32(self + PromptBox::kAnswer) == 0) {
      // The answer is taken before the cursor moves: at cursor 1, First and Down together answer
      // 2, although the cursor then goes on to 2.
      if ((prompt_box_buttons() & PromptBox::kButtonFirst) != 0)
        st32(self + PromptBox::kAnswer, ld32(self + PromptBox::kCursor) + 1);
      if ((prompt_box_buttons() & PromptBox::kButtonUp) != 0) {
        // Read as signed, so cursor 0 gives -1 and is held at 0 instead of wrapping round.
        const int32_t up = lds32(self + PromptBox::kCursor) - 1;
        st32(self + PromptBox::kCursor, static_cast<uint32_t>(up <= 0 ? 0 : up));
      }
      if ((prompt_box_buttons() & PromptBox::kButtonDown) != 0) {
        // Reads the cursor again after the up step, so both buttons together at cursor 2 of four
        // go to 1 and back to 2. With three options, down from 2 gives 3 and is held at 2.
        const int32_t down = lds32(self + PromptBox::kCursor) + 1;
        const int32_t last = static_cast<int32_t>(count) - 1;
        st32(self + PromptBox::kCursor, static_cast<uint32_t>(down >= last ? last : down));
      }
    }
  }
  c.g_eax = 1;
  c.ret(0);
}

// The box's own part only puts its table back; the rest of the teardown is left to ArrayHost_dtor,
// which must come second.
GUEST_FUNCTION(0x1F2510, PromptBox_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self + PromptBox::kVtable, guest_data::PromptBox_vtable);
    c.icall_this(site(1), guest_addr::ArrayHost_dtor, self);
  });
}
