// The item screens of the menus: the list item base and its list node, the option item's set-up,
// activation and per-frame pad handling, and the choice list's refresh and extent.
#include "title/game/global_setup/menu_item.h"

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/text_container.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// The stored slot is a full word and the container's is one byte widened to 0..255. The
// constructor's -1 (0xFFFFFFFF) therefore matches no slot, which forces a measurement on first
// use.
bool option_item_text_slot_changed(uint32_t self) {
  return ld32(self + ChoiceListItem::kTextSlot) !=
         static_cast<uint32_t>(ld8(guest_data::TextIdContainer + IdContainer::kSlot));
}

}  // namespace

// Guest convention throughout: the object arrives in ECX, results leave in EAX, and c.ret takes
// the number of argument bytes to remove from the stack. The vtable is stored after the base
// constructor has run, so this class's table is the one in place from there on.
GUEST_FUNCTION(0x14CD0, ListItemScreen_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObjectA_ctor, self);
  st32(self + TaskNode::kVtable, guest_data::ListItemScreen_vtable);
  uint32_t node = self + ListItemScreen::kNode;
  // The node starts outside any list. With all three links null, CountedList_Unlink changes
  // nothing but the node, so an item that was never added can still be released.
  st32(node + CountedList::kNodeNext, 0);
  st32(node + CountedList::kNodePrevious, 0);
  st32(node + CountedList::kNodeList, 0);
  // The node sits inside the item; this back pointer leads from a node found in a list to its
  // item.
  st32(node + CountedList::kNodeItem, self);
  c.icall_this(site(2), guest_addr::ScreenObject_InitModelBlock, self);
  st32(self + ListItemScreen::kItemFlags, 0);
  st32(self + ListItemScreen::kMenu, 0);
  c.g_eax = self;
  c.ret(0);
}

// A disabled item draws nothing.
GUEST_FUNCTION(0x14D50, ListItemScreen_Build) {
  // ECX is left untouched on the enabled path, because the jump to the base's draw passes on the
  // same object and the same 4-byte argument.
  uint32_t self = c.g_ecx;
  if ((ld32(self + ListItemScreen::kItemFlags) & ListItemScreen::kItemDisabled) != 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.ijump(guest_addr::ScreenObjectA_Draw, 4);
}

// this = node {next, previous, list}.
GUEST_FUNCTION(0x14D90, CountedList_Unlink) {
  // Expects the address of the node, not of the item that holds it. The links are read up front,
  // since the stores below change the neighbours and finally the node itself.
  uint32_t node = c.g_ecx;
  uint32_t next = ld32(node + CountedList::kNodeNext);
  uint32_t previous = ld32(node + CountedList::kNodePrevious);
  uint32_t list = ld32(node + CountedList::kNodeList);
  // Without a next node this one is the last, so the list's end moves back. Removing C from A, B,
  // C: next is 0 and previous is B, so last becomes B, B's next becomes 0 and the count goes from
  // 3 to 2.
  if (next != 0) {
    st32(next + CountedList::kNodePrevious, previous);
  } else if (list != 0) {
    st32(list + CountedList::kLast, previous);
  }
  // The mirror case: without a previous node the list's first entry moves on. For a sole node both
  // branches store 0, which leaves an empty list.
  if (previous != 0) {
    st32(previous + CountedList::kNodeNext, next);
  } else if (list != 0) {
    st32(list + CountedList::kFirst, next);
  }
  if (list != 0) st32(list + CountedList::kCount, ld32(list + CountedList::kCount) - 1);
  // Clearing the links makes a second unlink harmless: the list is then null, so the count is not
  // lowered twice.
  st32(node + CountedList::kNodeNext, 0);
  st32(node + CountedList::kNodePrevious, 0);
  st32(node + CountedList::kNodeList, 0);
  c.ret(0);
}

// The item leaves its list before its resources are released, so the list holds no link to it by
// then.
GUEST_FUNCTION(0x14D70, ListItemScreen_Release) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), CountedList_Unlink, self + ListItemScreen::kNode);
  // The call above used ECX for the node; the jump needs the item itself there.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ReleaseResource);
}

// Starts with kind 0, no callback and the slider at rest. OptionItem_Init later fills in what
// depends on the item's ID, so the ID must be set before that call, not before this one.
GUEST_FUNCTION(0x14DE0, OptionItem_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ListItemScreen_ctor, self);
  st32(self + OptionItem::kKind, 0);
  stf32(self + OptionItem::kMin, 0.0f);
  stf32(self + OptionItem::kMax, OptionItem::kInitialMax);
  stf32(self + OptionItem::kValue, OptionItem::kInitialValue);
  stf32(self + OptionItem::kSpeedLimit, OptionItem::kInitialSpeedLimit);
  // Stored as a bit pattern, although OptionItem_Update reads the field as a float.
  st32(self + OptionItem::kAcceleration, OptionItem::kInitialAccelerationBits);
  stf32(self + OptionItem::kSpeed, 0.0f);
  st32(self + OptionItem::kChoice, 0);
  st32(self + OptionItem::kHeldFrames, 0);
  // One entry for each of the two values of the choice, 0 and 1. A text ID of -1 means none, which
  // sends OptionItem_GetText on to the 8-bit and then the 16-bit text.
  for (uint32_t i = 0; i < 2; ++i) {
    st32(self + OptionItem::kText8 + 4 * i, 0);
    st32(self + OptionItem::kText16 + 4 * i, 0);
    st32(self + OptionItem::kTextIds + 4 * i, static_cast<uint32_t>(-1));
  }
  st32(self + OptionItem::kCallback, 0);
  st32(self + TaskNode::kVtable, guest_data::OptionItem_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Drops the speed and leaves value and held-frame count as they are.
GUEST_FUNCTION(0x14E80, OptionItem_StopSlider) {
  stf32(c.g_ecx + OptionItem::kSpeed, 0.0f);
  c.ret(0);
}

// The base's change handling, then the change callback with (item, 0); the base's result stays.
GUEST_FUNCTION(0x14E90, OptionItem_Changed) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_AdvanceScene, self);
  // The callback may overwrite EAX, so the base's result is kept across it.
  uint32_t result = c.g_eax;
  uint32_t callback = ld32(self + OptionItem::kCallback);
  if (callback != 0) c.icall_cdecl(site(2), callback, self, 0u);
  c.g_eax = result;
  c.ret(0);
}

// The value callback installed, the value taken from the option globals, then the base set-up.
GUEST_FUNCTION(0x14660, OptionItem_Init) {
  // Works on the item's ID; an ID not listed here keeps the constructor's kind, value and choice,
  // and gets just the callback.
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  // This is the way back: OptionItem_Changed calls it, and it writes the item's value to the same
  // globals that are read below.
  st32(self + OptionItem::kCallback, guest_addr::OptionItem_ApplyValue);
  int32_t id = lds32(self + ListItemScreen::kId);
  if (id == OptionItem::kIdVolume) {
    // The volume global is an integer while the slider works in floats, so it is converted;
    // OptionItem_ApplyValue turns it back with a truncation.
    st32(self + OptionItem::kKind, static_cast<uint32_t>(OptionItem::kKindSlider));
    stf32(self + OptionItem::kValue,
          static_cast<float>(static_cast<double>(lds32(guest_data::OptionsVolume))));
  } else if (id == OptionItem::kIdFloatSlider) {
    st32(self + OptionItem::kKind, static_cast<uint32_t>(OptionItem::kKindSlider));
    // This global already holds a float, so its bits are copied without conversion.
    st32(self + OptionItem::kValue, ld32(guest_data::OptionsFloatSlider));
  } else if (id == OptionItem::kIdSoundMode) {
    // The choice comes from the sound system's current setting and not from an option global. The
    // kind is left alone in this branch.
    c.icall(site(1), guest_addr::Sound_GetCmd31Value);
    st32(self + OptionItem::kChoice, c.g_eax);
  }
  c.icall_this(site(2), guest_addr::MenuItem_ForwardSlot37, self, arg);
  c.ret(4);
}

// EAX tells the caller the outcome: 0 for a slider, 1 for a fixed or on/off item; other kinds
// return whatever the forwarded slot gives.
GUEST_FUNCTION(0x146F0, OptionItem_Activate) {
  uint32_t self = c.g_ecx;
  int32_t kind = lds32(self + OptionItem::kKind);
  if (kind == OptionItem::kKindSlider) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  if (kind == OptionItem::kKindFixed) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  if (kind == OptionItem::kKindOnOff) {
    // Any non-zero choice becomes 0, so the result is 0 or 1 and stays a valid index into the
    // two-entry text arrays.
    uint32_t choice = ld32(self + OptionItem::kChoice) == 0 ? 1u : 0u;
    st32(self + OptionItem::kChoice, choice);
    // The toggled choice is already stored here, so the rumble answers a switch to on and not one
    // to off.
    if (lds32(self + ListItemScreen::kId) == OptionItem::kIdRumble && choice == 1) {
      c.icall_this(site(1), guest_addr::PadManager_RequestRumble,
                   ld32(guest_data::PadManagerObject),
                   static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)),
                   OptionItem::kRumbleStrength, OptionItem::kRumbleTime);
    }
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  c.g_ecx = self;
  c.ijump(guest_addr::MenuItem_ForwardSlot40);
}

// The per-frame pad handling: a slider accelerates while a direction is held and steps once per
// repeated press; an on/off item plays its switch sound on a repeated press it accepts.
GUEST_FUNCTION(0x14A70, OptionItem_Update) {
  uint32_t self = c.g_ecx;
  // Without an active pad the routine leaves before touching the item, so speed and held-frame
  // count survive until a pad is back.
  c.icall(site(1), guest_addr::Input_IsActivePadPresent);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  uint32_t pads = ld32(guest_data::PadManagerObject);
  uint32_t port = ld8(guest_data::ActivePadIndex);
  // Each port has a 4-byte entry of which the low byte is read. Held bits drive the acceleration,
  // repeat bits the single steps.
  uint32_t held = ld8(pads + PadManagerBase::kHeld + 4 * port);
  uint32_t repeat = ld8(pads + PadManagerBase::kPressed + 4 * port);
  int32_t kind = lds32(self + OptionItem::kKind);
  // No direction held, or a kind that takes none: the counter and speed are reset so that the next
  // hold starts from rest, and the menu gets the input. While a direction is held on any other
  // kind the menu does not see it.
  if (kind == OptionItem::kKindNone || (held & OptionItem::kHeldDirections) == 0) {
    st32(self + OptionItem::kHeldFrames, 0);
    stf32(self + OptionItem::kSpeed, 0.0f);
    c.g_ecx = self;
    c.ijump(guest_addr::MenuItem_ForwardInput);
    return;
  }
  // The counter is tested before it is raised, so the first held frame (0) ticks at once, then
  // frames kTickEvery, 2 * kTickEvery and so on.
  if (lds32(self + ListItemScreen::kId) == OptionItem::kIdFloatSlider &&
      lds32(self + OptionItem::kHeldFrames) % OptionItem::kTickEvery == 0) {
    c.icall_cdecl(site(2), guest_addr::Sound_Start, OptionItem::kTickSound);
  }
  st32(self + OptionItem::kHeldFrames, ld32(self + OptionItem::kHeldFrames) + 1);
  // Two movements add up in one frame: a whole step for a repeated press and the speed built up by
  // holding. With a step of 1, an acceleration of 0.25 and a value of 50 at rest, the first
  // increase frame gives 51, then a speed of 0.25, then 51.25.
  if (kind == OptionItem::kKindSlider) {
    float step = ldf32(guest_data::FloatOne);
    if ((repeat & OptionItem::kDecrease) != 0) {
      stf32(self + OptionItem::kValue, ldf32(self + OptionItem::kValue) - step);
    }
    if ((repeat & OptionItem::kIncrease) != 0) {
      stf32(self + OptionItem::kValue, ldf32(self + OptionItem::kValue) + step);
    }
    float zero = ldf32(guest_data::FloatZero);
    float limit = ldf32(self + OptionItem::kSpeedLimit);
    float accel = ldf32(self + OptionItem::kAcceleration);
    uint32_t speed = self + OptionItem::kSpeed;
    // Decrease wins when both directions are held.
    if ((held & OptionItem::kDecrease) != 0) {
      // A speed left over from the other direction is dropped first, so a reversal acts at once:
      // from 3 with an acceleration of 0.5 the speed becomes -0.5, not 2.5.
      if (ldf32(speed) > zero) stf32(speed, 0.0f);
      stf32(speed, ldf32(speed) - accel);
      // Caps the speed in this direction; the limit is stored as a positive number.
      if (ldf32(speed) < -limit) stf32(speed, -limit);
    } else {
      if (ldf32(speed) < zero) stf32(speed, 0.0f);
      stf32(speed, ldf32(speed) + accel);
      if (ldf32(speed) > limit) stf32(speed, limit);
    }
    uint32_t value = self + OptionItem::kValue;
    stf32(value, ldf32(value) + ldf32(speed));
    // The range check comes after both movements, so neither can leave the value outside. The
    // minimum is tested last and would win if the two bounds crossed. The speed is not reset at a
    // bound.
    if (ldf32(value) > ldf32(self + OptionItem::kMax)) {
      st32(value, ld32(self + OptionItem::kMax));
    }
    if (ldf32(value) < ldf32(self + OptionItem::kMin)) {
      st32(value, ld32(self + OptionItem::kMin));
    }
  } else if (kind == OptionItem::kKindOnOff && (repeat & OptionItem::kHeldDirections) != 0) {
    // The item itself decides through its vtable whether it can switch. Just the sound is played
    // here; the choice is toggled in OptionItem_Activate.
    c.vcall(site(3), self, OptionItem::kCanSwitchSlot);
    if (c.g_eax != 0) c.icall_cdecl(site(4), guest_addr::Sound_Start, OptionItem::kSwitchSound);
  }
  c.ret(0);
}

// Starts with no choices and no measured texts; the extent is worked out later, on the first
// refresh or extent query.
GUEST_FUNCTION(0x14F40, ChoiceListItem_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ListItemScreen_ctor, self);
  st32(self + TaskNode::kVtable, guest_data::ChoiceListItem_vtable);
  c.icall_this(site(2), guest_addr::WideStringArray_Init, self + ChoiceListItem::kTexts, 0u,
               static_cast<uint32_t>(-1));
  st32(self + ChoiceListItem::kCurrent, static_cast<uint32_t>(-1));
  st32(self + ChoiceListItem::kWidth, 0);
  st32(self + ChoiceListItem::kHeight, 0);
  // With a count of 0 the loop in ChoiceListItem_Measure does not run, so the null ID array set
  // next is not read.
  st32(self + ChoiceListItem::kChoiceCount, 0);
  st32(self + ChoiceListItem::kChoiceIds, 0);
  // Matches no text slot, which marks the texts as not yet measured.
  st32(self + ChoiceListItem::kTextSlot, static_cast<uint32_t>(-1));
  c.g_eax = self;
  c.ret(0);
}

// The current choice again, the texts re-measured when the language changed; 1 (from
// ClearField112).
GUEST_FUNCTION(0x140F0, ChoiceListItem_Refresh) {
  uint32_t self = c.g_ecx;
  // The current choice is asked for through the vtable on each refresh, so the stored index is a
  // copy that is replaced and not a source to edit.
  c.vcall(site(1), self, ChoiceListItem::kCurrentChoiceSlot);
  st32(self + ChoiceListItem::kCurrent, c.g_eax);
  if (option_item_text_slot_changed(self)) {
    c.icall_this(site(2), guest_addr::ChoiceListItem_Measure, self);
  }
  c.icall_this(site(3), guest_addr::ClearField112, self);
  c.ret(0);
}

// Runs the same language check as ChoiceListItem_Refresh, so an extent asked for before any
// refresh is already measured. Both out pointers are written without a test, so the caller must
// pass two writable words.
GUEST_FUNCTION(0x14120, ChoiceListItem_GetExtent) {
  uint32_t self = c.g_ecx;
  uint32_t width_out = c.arg(0);
  uint32_t height_out = c.arg(1);
  if (option_item_text_slot_changed(self)) {
    c.icall_this(site(1), guest_addr::ChoiceListItem_Measure, self);
  }
  // Read after the possible measurement, which may change both fields.
  st32(width_out, ld32(self + ChoiceListItem::kWidth));
  st32(height_out, ld32(self + ChoiceListItem::kHeight));
  c.g_eax = 1;
  c.ret(8);
}

// An item that steps through values: a repeated direction plays the switch sound and steps up
// (slot 48) or down (slot 49); otherwise the menu's navigation takes the input.
GUEST_FUNCTION(0x14C60, StepItem_HandlePad) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::Input_IsActivePadPresent);
  // EAX is 0 here and so becomes the result as well.
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  uint32_t repeat = ld8(ld32(guest_data::TitlePadManagerPointer) + PadManagerBase::kPressed +
                        4 * ld8(guest_data::ActivePadIndex));
  // Works on repeated presses, so a held direction steps at the pad's repeat rate and not on every
  // frame.
  if ((repeat & OptionItem::kHeldDirections) != 0) {
    c.icall_cdecl(site(2), guest_addr::Sound_Start, OptionItem::kSwitchSound);
    // Increase wins when both bits are set, the opposite of the held direction in
    // OptionItem_Update.
    uint32_t slot =
        (repeat & OptionItem::kIncrease) != 0 ? StepItem::kStepUpSlot : StepItem::kStepDownSlot;
    c.g_ecx = self;
    // Jumps to the vtable entry, 4 bytes per slot, so slot 48 is at offset 192; the slot's result
    // goes straight to this routine's caller.
    c.ijump(ld32(ld32(self + TaskNode::kVtable) + 4 * slot));
    return;
  }
  c.icall_this(site(3), guest_addr::MenuItem_GetOwner, self);
  uint32_t owner = c.g_eax;
  // An item without an owner has no menu to navigate, and the input is dropped.
  if (owner == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = owner;
  c.ijump(guest_addr::MenuScreen_Navigate);
}

// cdecl (item): the option global of the item's ID takes the item's value; item 1005 sets the
// sound output mode of its choice (an index above 3 takes the last mode).
GUEST_FUNCTION(0x145B0, OptionItem_ApplyValue) {
  // The item comes from the stack and not from ECX, and the caller removes the arguments; that is
  // why OptionItem_Changed can pass a second one that is not read here.
  uint32_t item = c.arg(0);
  int32_t id = lds32(item + ListItemScreen::kId);
  if (id == OptionItem::kIdVolume) {
    // Crt_ftol takes its operand from the x87 stack and cuts off the fraction, so a slider at 72.9
    // stores 72.
    c.fpush(x87_load_f32(item + OptionItem::kValue));
    c.icall(site(1), guest_addr::Crt_ftol);
    st32(guest_data::OptionsVolume, c.g_eax);
  } else if (id == OptionItem::kIdFloatSlider) {
    st32(guest_data::OptionsFloatSlider, ld32(item + OptionItem::kValue));
  } else if (id == OptionItem::kIdSoundMode) {
    uint32_t choice = ld32(item + OptionItem::kChoice);
    // The compare is unsigned, so a choice of -1 also ends up at 3 and the table read below stays
    // within its four entries.
    if (choice > 3) choice = 3;
    uint32_t target = ld32(guest_data::OptionItem_ApplyValue_JumpTable + 4 * choice);
    // The mode follows from the rank of the table's target and not from the choice itself, so the
    // contents of the guest table decide which entry of kSoundModes is posted.
    int32_t rank = routine_case_rank(guest_data::OptionItem_ApplyValue_JumpTable, 4,
                                     guest_addr::OptionItem_ApplyValue,
                                     guest_data::OptionItem_ApplyValue_JumpTable, target);
    // A target without a rank from 0 to 3 has no mode here; control goes to that address instead
    // of indexing kSoundModes out of range.
    if (rank < 0 || rank > 3) {
      c.ijump(target);
      return;
    }
    c.icall_cdecl(site(2), guest_addr::Sound_PostCmd31, OptionItem::kSoundModes[rank]);
  }
  c.ret(0);
}

// (argument): the children's update; a slider whose layout is stale fetches its rectangle again
// (the rectangle itself is not used). EAX from the children's update.
GUEST_FUNCTION(0x14450, OptionItem_UpdateChildren) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_UpdateChildren, self, c.arg(0));
  // Saved because the rectangle call below would overwrite EAX.
  uint32_t result = c.g_eax;
  if ((ld32(self + ScreenObject::kScreenFlags) & OptionItem::kLayoutRefresh) != 0 &&
      lds32(self + OptionItem::kKind) == OptionItem::kKindSlider) {
    // Room for the four words of a rectangle on the guest stack; the enclosing braces end its
    // lifetime before c.ret.
    GuestLocal rect(c, 16, 4);
    c.icall_this(site(2), guest_addr::ScreenObject_GetRect, self, rect.addr());
  }
  c.g_eax = result;
  c.ret(4);
}

// (first: 16-bit text out, second: 8-bit text out). A slider shows its caption with its value
// as a whole number; an on/off item the text of its current choice; others their caption.
GUEST_FUNCTION(0x13D00, OptionItem_GetText) {
  // The text comes back through one of two out words, and readers must test which one is non-zero.
  // Both pointers must be valid, since they are written and read without a test.
  uint32_t self = c.g_ecx;
  uint32_t first = c.arg(0);
  uint32_t second = c.arg(1);
  int32_t kind = lds32(self + OptionItem::kKind);
  if (kind == OptionItem::kKindSlider) {
    c.icall_this(site(1), guest_addr::ScreenObject_GetCaption, self, first, second);
    // GetCaption has filled both words; the 8-bit caption is preferred. The value is cut to a
    // whole number, so 49.9 shows as 49, and with no caption at all no value is shown.
    if (ld32(second) != 0) {
      c.fpush(x87_load_f32(self + OptionItem::kValue));
      c.icall(site(2), guest_addr::Crt_ftol);
      c.icall_cdecl(site(3), guest_addr::Crt_sprintf, guest_data::OptionItemTextBuffer,
                    guest_data::OptionItemValueFormat, ld32(second), c.g_eax);
      // Points to one global buffer shared by all sliders, so the text lasts until the next slider
      // builds its own; copy it to keep it.
      st32(second, guest_data::OptionItemTextBuffer);
    } else if (ld32(first) != 0) {
      // The format is widened again on each call, into a buffer separate from the one that
      // receives the text.
      c.icall_cdecl(site(4), guest_addr::WidenString, guest_data::OptionItemWideFormatBuffer,
                    guest_data::OptionItemWideValueFormat);
      c.fpush(x87_load_f32(self + OptionItem::kValue));
      c.icall(site(5), guest_addr::Crt_ftol);
      c.icall_cdecl(site(6), guest_addr::WideFormat_Sprintf, guest_data::OptionItemWideTextBuffer,
                    guest_data::OptionItemWideFormatBuffer, ld32(first), c.g_eax);
      st32(first, guest_data::OptionItemWideTextBuffer);
    }
    c.ret(8);
    return;
  }
  if (kind == OptionItem::kKindOnOff) {
    // Used as an index into arrays of two entries, so the choice must be 0 or 1;
    // OptionItem_Activate keeps it so.
    uint32_t v = ld32(self + OptionItem::kChoice);
    uint32_t text8 = ld32(self + OptionItem::kText8 + 4 * v);
    uint32_t text16 = ld32(self + OptionItem::kText16 + 4 * v);
    if (lds32(self + OptionItem::kTextIds + 4 * v) != -1) {
      // The item's own text ID is resolved, not the choice's (the title's own choice).
      c.icall_this(site(7), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer,
                   ld32(self + ListItemScreen::kTextId), 0u, 0u);
      st32(first, c.g_eax);
      st32(second, 0);
      c.ret(8);
      return;
    }
    // Reached when the choice has no text ID: the 8-bit text comes first, then the 16-bit one.
    // Each branch clears the other out word, so the caller finds a single text.
    if (text8 != 0) {
      st32(first, 0);
      st32(second, text8);
      c.ret(8);
      return;
    }
    if (text16 != 0) {
      st32(first, text16);
      st32(second, 0);
      c.ret(8);
      return;
    }
  }
  // Also the way out for an on/off item whose current choice has neither an ID nor a text.
  c.icall_this(site(8), guest_addr::ScreenObject_GetCaption, self, first, second);
  c.ret(8);
}

// The combined texts released, the ScreenObjectA table back in place, then the screen base's
// destruction.
GUEST_FUNCTION(0x143F0, ChoiceListItem_dtor) {
  uint32_t self = c.g_ecx;
  // The text array belongs to this class, so it is emptied before the base's destruction takes
  // over the object.
  c.icall_this(site(1), guest_addr::WideStringArray_Clear, self + ChoiceListItem::kTexts);
  st32(self + TaskNode::kVtable, guest_data::ScreenObjectA_vtable);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenBase_Destruct);
}

// The combined texts built again for the text slot in use: the item's label followed by each
// choice's text, each measured; the widest and tallest are kept.
GUEST_FUNCTION(0x13F50, ChoiceListItem_Measure) {
  uint32_t self = c.g_ecx;
  uint32_t texts = self + ChoiceListItem::kTexts;
  // The old texts go first; otherwise the new ones would be added behind those of the previous
  // language.
  c.icall_this(site(1), guest_addr::WideStringArray_Clear, texts);
  {
    // Five words on the guest stack, because the callees take addresses of their string and size
    // arguments. The inner braces end its lifetime before c.ret.
    GuestLocal local(c, 20, 4);
    uint32_t label = local + 0;   // L
    uint32_t joined = local + 4;  // S
    uint32_t shown = local + 8;   // T
    uint32_t width = local + 12;
    uint32_t height = local + 16;
    st32(label, 0);
    uint32_t text_id = ld32(self + ListItemScreen::kTextId);
    // The label has three sources in turn: the text ID, a 16-bit text that replaces it, and an
    // 8-bit text used just when the label is still empty.
    if (text_id != OptionItem::kNoTextId) {
      c.icall_this(site(2), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, text_id,
                   0u, 0u);
      if (c.g_eax != 0) c.icall_this(site(3), guest_addr::WideString_AssignWide, label, c.g_eax);
    }
    uint32_t text16 = ld32(self + OptionItem::kText16Out);
    if (text16 != 0) c.icall_this(site(4), guest_addr::WideString_AssignWide, label, text16);
    uint32_t text8 = ld32(self + OptionItem::kText8Out);
    if (text8 != 0) {
      c.icall_this(site(5), guest_addr::WideString_Length, label);
      // The length is read as 16 bits from AX; the rest of EAX is ignored.
      if (c.ax() == 0) c.icall_this(site(6), guest_addr::WideString_AssignCStr, label, text8);
    }
    // The count is compared as signed, so zero or less builds no texts.
    for (int32_t i = 0; i < lds32(self + ChoiceListItem::kChoiceCount); ++i) {
      uint32_t id = ld32(ld32(self + ChoiceListItem::kChoiceIds) + 4 * static_cast<uint32_t>(i));
      c.icall_this(site(7), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, id, 0u,
                   0u);
      // A label "Sound: " and a choice text "Stereo" give "Sound: Stereo", so each choice is
      // measured together with its label.
      c.icall_cdecl(site(8), guest_addr::WideString_Concat, joined, ld32(label), c.g_eax);
      c.icall_this(site(9), guest_addr::WideStringArray_Add, texts, joined);
      uint32_t index = c.g_eax;
      c.icall_this(site(10), guest_addr::WideString_Release, joined);
      // The entry is read back from the array by the index that Add returned, since the joined
      // string has been released. The reference taken next keeps the text alive during the
      // measurement and is given back at the end of the pass.
      st32(shown, ld32(ld32(self + ChoiceListItem::kTextArray) + 4 * index));
      c.icall_this(site(11), guest_addr::WideString_AddRef, shown);
      // The measurement gets the shared empty text in place of a null pointer.
      uint32_t text = ld32(shown) != 0 ? ld32(shown) : guest_data::TextEmpty;
      c.icall_this(site(12), guest_addr::ScreenObjectA_MeasureText, self, width, height, 0u, text,
                   0u);
      // Width and height are tested apart, so they may come from different choices. From a stored
      // width of 0, texts of 80, 120 and 95 leave 120.
      if (lds32(width) > lds32(self + ChoiceListItem::kWidth)) {
        st32(self + ChoiceListItem::kWidth, ld32(width));
      }
      if (lds32(height) > lds32(self + ChoiceListItem::kHeight)) {
        st32(self + ChoiceListItem::kHeight, ld32(height));
      }
      c.icall_this(site(13), guest_addr::WideString_Release, shown);
    }
    // Marks the texts as current: the slot test in refresh and extent query now fails until the
    // language changes.
    st32(self + ChoiceListItem::kTextSlot, ld8(guest_data::TextIdContainer + IdContainer::kSlot));
    c.icall_this(site(14), guest_addr::WideString_Release, label);
  }
  c.ret(0);
}

// cdecl (screen, rectangle {x, y, w, h}, fraction, first value, second value): the rectangle
// split at w x fraction, the left part drawn in the first value, the rest in the second.
GUEST_FUNCTION(0x14990, DrawSplitBar) {
  // The fraction is expected to lie between 0 and 1, since the second part is w - split wide and
  // would turn negative above that.
  uint32_t screen = c.arg(0);
  uint32_t rect = c.arg(1);
  float fraction = c.arg_f32(2);
  uint32_t first = c.arg(3);
  uint32_t second = c.arg(4);
  int32_t x = lds32(rect + ViewRect::kX);
  int32_t y = lds32(rect + ViewRect::kY);
  int32_t w = lds32(rect + ViewRect::kWidth);
  int32_t h = lds32(rect + ViewRect::kHeight);
  // The product is cut to a whole number: a width of 200 at 0.25 splits at 50, and 201 at 0.25
  // also at 50.
  c.fpush(static_cast<double>(w));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(fraction));
  c.icall(site(1), guest_addr::Crt_ftol);
  int32_t split = static_cast<int32_t>(c.g_eax);
  {
    GuestLocal r(c, SplitBarRecord::kSize, 4);
    // The coordinates 0, 0, 1, 1 are set once and serve both parts, since fill below leaves them
    // alone.
    stf32(r + SplitBarRecord::kUv + Vec4::kX, 0.0f);
    stf32(r + SplitBarRecord::kUv + Vec4::kY, 0.0f);
    stf32(r + SplitBarRecord::kUv + Vec4::kZ, 1.0f);
    stf32(r + SplitBarRecord::kUv + Vec4::kW, 1.0f);
    // The entry found here is bound to the screen once, before either draw.
    c.icall_cdecl(site(2), guest_addr::CommonPackage_FindEntry28, SplitBarRecord::kEntryId);
    c.vcall(site(3), screen, SplitBarRecord::kBindSlot, c.g_eax, 0u, 0u);
    // Position and size are stored as 16-bit halves, so just the low 16 bits of each number reach
    // the record.
    auto fill = [&](uint32_t value, int32_t left, int32_t width) {
      st32(r + SplitBarRecord::kValue, value);
      st16(r + SplitBarRecord::kX, static_cast<uint16_t>(left));
      st16(r + SplitBarRecord::kY, static_cast<uint16_t>(y));
      st16(r + SplitBarRecord::kWidth, static_cast<uint16_t>(width));
      st16(r + SplitBarRecord::kHeight, static_cast<uint16_t>(h));
    };
    fill(first, x, split);
    c.vcall(site(4), screen, SplitBarRecord::kDrawSlot, r.addr());
    // Starts where the first part ends and takes what is left of the width, so the parts meet
    // without gap or overlap: x 10, width 200 and split 50 give 10..59 and 60..209. The record is
    // reused, so the first draw has to come before this fill.
    fill(second, x + split, w - split);
    c.vcall(site(5), screen, SplitBarRecord::kDrawSlot, r.addr());
  }
  c.ret(0);
}
