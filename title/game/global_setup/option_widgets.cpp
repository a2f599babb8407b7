// The options screen's settings: each widget class answers its descriptor, reads and writes one
// stored value, and its descriptor's create function builds a new widget.
#include "title/game/global_setup/option_widgets.h"

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/lists/lists.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/save_image.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// Pops no stack arguments, so it suits only methods that take none besides this.
void option_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// Any nonzero stored word reads as choice 1, so the answer is always a valid index into a
// two-entry choice list.
void option_toggle_get(GuestContext& c, uint32_t offset) {
  option_answer(c, ld32(guest_data::OptionsBlock + offset) != 0 ? 1u : 0u);
}

// Stores the argument unchanged: after a set of 5 the word holds 5, while option_toggle_get
// answers 1. The return pops the one argument.
void option_toggle_set(GuestContext& c, uint32_t offset) {
  st32(guest_data::OptionsBlock + offset, c.arg(0));
  c.ret(4);
}

// MemAlloc(size, 0) and, when it succeeded, the constructor and the class's own fields, inside the
// exception frame that frees the block should the constructor throw. EAX = the widget or 0.
template <typename Fill>
void option_widget_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t ctor,
                          Fill fill) {
  // The frame is linked before the allocation, but its state becomes 0 only once there is a block
  // to free. On a failed allocation the constructor and fill are skipped and the answer is 0.
  uint32_t eh = guest_eh_link(c, guest_addr::OptionWidgetCreate_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  uint32_t object = 0;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), ctor, block);
    // The object is taken from the constructor's EAX, so every constructor passed in must answer
    // this.
    object = c.g_eax;
    // The fill must follow the constructor, which stores its own vtable and would overwrite the
    // derived one. State 0 still holds here, so a fill that calls guest code is covered by the
    // frame too.
    fill(object);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = object;
  c.ret(0);
}

// Turns a plain choice item into a concrete option by replacing its vtable and giving it a choice
// list. Count and table belong together: the count must not exceed the table's entries.
void option_choice_create(GuestContext& c, GuestSite site, uint32_t vtable, uint32_t count,
                          uint32_t table) {
  option_widget_create(c, site, OptionWidget::kChoiceSize, guest_addr::ChoiceListItem_ctor,
                       [&](uint32_t w) {
                         st32(w + TaskNode::kVtable, vtable);
                         st32(w + OptionWidget::kChoiceCount, count);
                         st32(w + OptionWidget::kChoiceTable, table);
                       });
}

// The size also selects the extra work: only a block of kVolumeSize has its sound list emptied,
// head and tail both 0. Other sizes get just the vtable.
void option_slider_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  option_widget_create(c, site, size, guest_addr::ListItemScreen_ctor, [&](uint32_t w) {
    st32(w + TaskNode::kVtable, vtable);
    if (size == OptionWidget::kVolumeSize) {
      st32(w + OptionWidget::kVolumeSounds + List::kHead, 0);
      st32(w + OptionWidget::kVolumeSounds + List::kTail, 0);
    }
  });
}

// Answers an address, not the setting. The pads have one byte each in the pad manager, so active
// pad 2 gives the third byte. Pointer and index are read afresh on each call, so the result
// follows a change of active pad.
uint32_t active_pad_vibration_byte() {
  return ld32(guest_data::PadManagerObject) + PadManagerBase::kRumbleEnabled +
         ld8(guest_data::ActivePadIndex);
}

}  // namespace

// This and the descriptor methods below answer a fixed address without reading this, so the answer
// is the same for every instance of a class.
GUEST_FUNCTION(0x151B0, SoundSettingOption_GetDescriptor) {
  option_answer(c, guest_data::SoundSettingOption_ClassDescriptor);
}
GUEST_FUNCTION(0x15210, Toggle24Option_GetDescriptor) {
  option_answer(c, guest_data::Toggle24Option_ClassDescriptor);
}
GUEST_FUNCTION(0x152C0, VibrationOption_GetDescriptor) {
  option_answer(c, guest_data::VibrationOption_ClassDescriptor);
}
GUEST_FUNCTION(0x153B0, Toggle12Option_GetDescriptor) {
  option_answer(c, guest_data::Toggle12Option_ClassDescriptor);
}
GUEST_FUNCTION(0x15460, Toggle16Option_GetDescriptor) {
  option_answer(c, guest_data::Toggle16Option_ClassDescriptor);
}
GUEST_FUNCTION(0x15510, Toggle20Option_GetDescriptor) {
  option_answer(c, guest_data::Toggle20Option_ClassDescriptor);
}
GUEST_FUNCTION(0x155F0, TwoChoiceWidget_GetDescriptor) {
  option_answer(c, guest_data::TwoChoiceWidget_ClassDescriptor);
}
GUEST_FUNCTION(0x15690, SliderWidget_GetDescriptor) {
  option_answer(c, guest_data::SliderWidget_ClassDescriptor);
}
GUEST_FUNCTION(0x158F0, FloatSliderOption_GetDescriptor) {
  option_answer(c, guest_data::FloatSliderOption_ClassDescriptor);
}
GUEST_FUNCTION(0x15940, VolumeOption_GetDescriptor) {
  option_answer(c, guest_data::VolumeOption_ClassDescriptor);
}

// The choice index is turned into the value the sound command takes. The index goes into the table
// address unchecked, so it must be below kSoundChoices.
GUEST_FUNCTION(0x151C0, SoundSettingOption_SetChoice) {
  uint32_t index = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::Sound_PostCmd31,
                ld32(guest_data::SoundSettingValues + 4 * index));
  c.ret(4);
}

// The first choice whose value the sound queue holds, else -1.
GUEST_FUNCTION(0x151E0, SoundSettingOption_GetChoice) {
  // The reverse of SetChoice: the widget keeps no copy of the setting, so the index is recovered
  // by searching the same table. An answer equal to the third entry gives 2.
  c.icall(site(1), guest_addr::Sound_GetCmd31Value);
  uint32_t value = c.g_eax;
  uint32_t found = static_cast<uint32_t>(-1);
  for (uint32_t i = 0; i < OptionWidget::kSoundChoices; ++i) {
    if (ld32(guest_data::SoundSettingValues + 4 * i) == value) {
      found = i;
      break;
    }
  }
  option_answer(c, found);
}

// Getter and setter of each toggle must name the same offset, or the widget would show a different
// word from the one it changes.
GUEST_FUNCTION(0x15220, Toggle24Option_Get) { option_toggle_get(c, OptionsBlock::kToggle24); }
GUEST_FUNCTION(0x15230, Toggle24Option_Set) { option_toggle_set(c, OptionsBlock::kToggle24); }
GUEST_FUNCTION(0x153C0, Toggle12Option_Get) { option_toggle_get(c, OptionsBlock::kToggle12); }
GUEST_FUNCTION(0x153D0, Toggle12Option_Set) { option_toggle_set(c, OptionsBlock::kToggle12); }
GUEST_FUNCTION(0x15470, Toggle16Option_Get) { option_toggle_get(c, OptionsBlock::kToggle16); }
GUEST_FUNCTION(0x15480, Toggle16Option_Set) { option_toggle_set(c, OptionsBlock::kToggle16); }
GUEST_FUNCTION(0x15520, Toggle20Option_Get) { option_toggle_get(c, OptionsBlock::kToggle20); }
GUEST_FUNCTION(0x15530, Toggle20Option_Set) { option_toggle_set(c, OptionsBlock::kToggle20); }

// 1 while the active pad may not rumble (the option reads "vibration off").
GUEST_FUNCTION(0x152D0, VibrationOption_Get) {
  option_answer(c, ld8(active_pad_vibration_byte()) == 0 ? 1u : 0u);
}

GUEST_FUNCTION(0x152F0, VibrationOption_Set) {
  uint32_t value = c.arg(0);
  // Turning vibration off also tells the pad manager to stop the active pad's rumble, before the
  // enable byte is cleared.
  if (value != 0) {
    c.icall_this(site(1), guest_addr::PadManager_StopRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)));
  }
  // The stored sense is inverted: choice 0 writes 1 (rumble allowed) and any other choice writes
  // 0. After a set of 1 the byte is 0 and VibrationOption_Get answers 1 again.
  st8(active_pad_vibration_byte(), value == 0 ? 1 : 0);
  c.ret(4);
}

// The value is returned on the x87 stack, not in EAX, as the calling convention requires for
// floats.
GUEST_FUNCTION(0x15900, FloatSliderOption_Get) {
  c.fpush(x87_load_f32(guest_data::OptionsBlock + OptionsBlock::kFloatSlider));
  c.ret(0);
}

// The slider ticks on its first step and on every eighth after it.
GUEST_FUNCTION(0x15910, FloatSliderOption_Set) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  // The repeat counter only decides about the sound; the value below is stored on silent steps
  // too.
  if ((ld32(self + OptionWidget::kSliderRepeat) & OptionWidget::kRepeatTickMask) == 0) {
    c.icall_cdecl(site(1), guest_addr::Sound_Start, OptionWidget::kSliderTickSound);
  }
  // The argument is the float's bit pattern and is copied as a word, so no rounding takes place.
  st32(guest_data::OptionsBlock + OptionsBlock::kFloatSlider, value);
  c.ret(4);
}

// The volume is stored as a signed integer and converted to floating point here, unlike the float
// slider, whose word is already a float.
GUEST_FUNCTION(0x15950, VolumeOption_Get) {
  c.fpush(static_cast<double>(lds32(guest_data::OptionsBlock + OptionsBlock::kVolume)));
  c.ret(0);
}

GUEST_FUNCTION(0x15960, VolumeOption_Set) {
  // Crt_ftol takes its operand from the top of the x87 stack, hence the push. It cuts off the
  // fraction, so 63.9 is stored as 63 and the getter then answers 63.0.
  c.fpush(x87_load_f32(c.arg_addr(0)));
  c.icall(site(1), guest_addr::Crt_ftol);
  st32(guest_data::OptionsBlock + OptionsBlock::kVolume, c.g_eax);
  c.ret(4);
}

// The empty fill leaves the vtable and fields exactly as the constructor set them.
GUEST_FUNCTION(0x150F0, OptionItem_Create) {
  option_widget_create(c, site, OptionWidget::kOptionItemSize, guest_addr::OptionItem_ctor,
                       [](uint32_t) {});
}
// Builds the base item itself, without the derived vtable, count and table that
// option_choice_create would add.
GUEST_FUNCTION(0x15150, ChoiceListItem_Create) {
  option_widget_create(c, site, OptionWidget::kChoiceSize, guest_addr::ChoiceListItem_ctor,
                       [](uint32_t) {});
}
GUEST_FUNCTION(0x15240, Toggle24Option_CreateWidget) {
  option_choice_create(c, site, guest_data::Toggle24Option_vtable, 2,
                       guest_data::Toggle24ChoiceTexts);
}
// The order of the two texts must match the inverted getter: entry 0 stands for vibration on,
// entry 1 for off.
GUEST_FUNCTION(0x15330, VibrationOption_CreateWidget) {
  option_choice_create(c, site, guest_data::VibrationOption_vtable, 2,
                       guest_data::VibrationChoiceTexts);
}
GUEST_FUNCTION(0x153E0, Toggle12Option_CreateWidget) {
  option_choice_create(c, site, guest_data::Toggle12Option_vtable, 2,
                       guest_data::Toggle12ChoiceTexts);
}
GUEST_FUNCTION(0x15490, Toggle16Option_CreateWidget) {
  option_choice_create(c, site, guest_data::Toggle16Option_vtable, 2,
                       guest_data::Toggle16ChoiceTexts);
}
GUEST_FUNCTION(0x15540, Toggle20Option_CreateWidget) {
  option_choice_create(c, site, guest_data::Toggle20Option_vtable, 2,
                       guest_data::Toggle20ChoiceTexts);
}
// The 3 is separate from kSoundChoices, which bounds the getter's search. Adding a choice means
// changing both, along with the text and value tables.
GUEST_FUNCTION(0x15C30, SoundSettingOption_CreateWidget) {
  option_choice_create(c, site, guest_data::SoundSettingOption_vtable, 3,
                       guest_data::SoundSettingChoiceTexts);
}

// Constructs in memory the caller supplies. TwoChoiceWidget_Create does not call it but stores the
// same vtable, count and table through option_choice_create, so the two must be kept in step.
GUEST_FUNCTION(0x155C0, TwoChoiceWidget_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ChoiceListItem_ctor, self);
  st32(self + TaskNode::kVtable, guest_data::TwoChoiceWidget_vtable);
  st32(self + OptionWidget::kChoiceCount, 2);
  st32(self + OptionWidget::kChoiceTable, guest_data::TwoChoiceWidgetChoiceTexts);
  c.g_eax = self;
  c.ret(0);
}

// A tail jump with ECX untouched: the base destructor works on the same object and returns
// straight to the caller.
GUEST_FUNCTION(0x15600, TwoChoiceWidget_dtor) { c.ijump(guest_addr::ChoiceListItem_dtor); }

GUEST_FUNCTION(0x15610, TwoChoiceWidget_Create) {
  option_choice_create(c, site, guest_data::TwoChoiceWidget_vtable, 2,
                       guest_data::TwoChoiceWidgetChoiceTexts);
}

GUEST_FUNCTION(0x15A80, SaveWaitMenu_Create) {
  option_widget_create(c, site, OptionWidget::kSaveWaitSize, guest_addr::SaveWaitMenu_ctor,
                       [](uint32_t) {});
}

// The plain menu screen construction, then the options panel's own state and class.
GUEST_FUNCTION(0x15B90, OptionsPanel_Create) {
  option_widget_create(c, site, OptionWidget::kPanelSize, guest_addr::ScreenObject_ctor,
                       [&](uint32_t w) {
                         // The panel is first a plain menu screen with an empty node list, and
                         // Init364Block runs while this vtable is in place.
                         st32(w + TaskNode::kVtable, guest_data::MenuScreen_vtable);
                         st32(w + MenuScreen::kFirstNode, 0);
                         st32(w + MenuScreen::kLastNode, 0);
                         st32(w + MenuScreen::kNodeCount, 0);
                         st32(w + MenuScreen::kWord360, 0);
                         // Sites 1 and 2 are taken by the allocation and the constructor in
                         // option_widget_create, so this call uses 3.
                         c.icall_this(site(3), guest_addr::Init364Block, w);
                         st32(w + MenuScreen::kState, 0);
                         // Replaces the menu screen vtable stored above, so this must remain the
                         // last vtable store.
                         st32(w + TaskNode::kVtable, guest_data::OptionsPanel_vtable);
                       });
}

GUEST_FUNCTION(0x15CB0, Slider2efbe8_Create) {
  option_slider_create(c, site, OptionWidget::kSliderSize, guest_data::Slider2efbe8_vtable);
}
GUEST_FUNCTION(0x15D20, Slider2efcb0_Create) {
  option_slider_create(c, site, OptionWidget::kSliderSize, guest_data::Slider2efcb0_vtable);
}
// Passing kVolumeSize is what makes option_slider_create empty the sound list. With kSliderSize
// those two words would be left as the constructor and allocator gave them.
GUEST_FUNCTION(0x15D90, VolumeSlider_Create) {
  option_slider_create(c, site, OptionWidget::kVolumeSize, guest_data::VolumeSlider_vtable);
}
