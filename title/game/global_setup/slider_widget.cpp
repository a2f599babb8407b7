// The choice item's stepping, confirming and current text, and the slider's activation, pad
// handling and release, with the volume slider's preview sounds.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/global_setup/menu_item.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/option_widgets.h"
#include "title/game/global_setup/save_image.h"
#include "title/game/global_setup/text_container.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_screen_objects_2.h"

GUEST_FUNCTION(0x14FD0, ChoiceListItem_Next) {
  uint32_t self = c.g_ecx;
  int32_t i = lds32(self + ChoiceStep::kCurrent) + 1;
  st32(self + ChoiceStep::kCurrent, static_cast<uint32_t>(i));
  if (i >= lds32(self + ChoiceStep::kTextCount)) st32(self + ChoiceStep::kCurrent, 0);
  c.vcall(site(1), self, ChoiceStep::kChooseSlot, ld32(self + ChoiceStep::kCurrent));
  c.ret(0);
}

GUEST_FUNCTION(0x15010, ChoiceListItem_Previous) {
  uint32_t self = c.g_ecx;
  uint32_t i = ld32(self + ChoiceStep::kCurrent);
  if (i == 0) i = ld32(self + ChoiceStep::kTextCount);
  st32(self + ChoiceStep::kCurrent, i - 1);
  c.vcall(site(1), self, ChoiceStep::kChooseSlot, ld32(self + ChoiceStep::kCurrent));
  c.ret(0);
}

GUEST_FUNCTION(0x15040, ChoiceListItem_Confirm) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::MenuItem_GetOwner, self);
  if (c.g_eax == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.vcall(site(2), self, ChoiceStep::kConfirmSlot);
  c.g_eax = 1;
  c.ret(0);
}

// The current choice's combined text (the empty text for a missing one), rebuilt first when the
// language changed; both outputs 0 past the last text.
GUEST_FUNCTION(0x15060, ChoiceListItem_GetCurrentText) {
  uint32_t self = c.g_ecx;
  uint32_t out_text = c.arg(0);
  uint32_t out_aux = c.arg(1);
  if (ld32(self + ChoiceStep::kTextSlot) !=
      static_cast<uint32_t>(ld8(guest_data::TextIdContainer + IdContainer::kSlot))) {
    c.icall_this(site(1), guest_addr::ChoiceListItem_Measure, self);
  }
  int32_t current = lds32(self + ChoiceStep::kCurrent);
  if (current < lds32(self + ChoiceStep::kTextCount)) {
    uint32_t text = ld32(ld32(self + ChoiceStep::kTexts) + 4 * static_cast<uint32_t>(current));
    if (text == 0) text = guest_data::TextEmpty;
    st32(out_text, text);
    st32(out_aux, 0);
    c.g_eax = out_aux;
  } else {
    st32(out_text, 0);
    st32(out_aux, 0);
    c.g_eax = 0;
  }
  c.ret(8);
}

GUEST_FUNCTION(0x150D0, ChoiceListItem_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::ChoiceListItem_dtor);
}

GUEST_FUNCTION(0x156C0, SliderWidget_Activate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ClearField112, self);
  uint32_t result = c.g_eax;
  st32(self + SliderWidget::kState, SliderWidget::kActiveState);
  c.vcall(site(2), self, SliderWidget::kInitialValueSlot);
  stf32(self + SliderWidget::kValue, static_cast<float>(c.fpop()));
  st32(self + SliderWidget::kRepeat, 0);
  c.g_eax = result;
  c.ret(0);
}

// (a, pY, c), removed by the caller, with the screen object in ECX: the object's content routine
// run on the three words, then the word at pY moved down a line. That routine is a method of the
// object in ECX and removes the three words it is given; ECX goes to it as this routine was given it.
GUEST_FUNCTION(0x156A0, DrawTextAndAdvance) {
  uint32_t a = c.arg(0);
  uint32_t py = c.arg(1);
  uint32_t third = c.arg(2);
  c.icall_this(site(1), guest_addr::ScreenObjectA_GetContentSize, c.g_ecx, a, py, third);
  st32(py, ld32(py) + TextLine::kAdvance);
  c.ret(0);
}

// (ctx): the screen object built unless the item is disabled, then the value drawn as a bar
// inside the rectangle; EAX = the build result, or 0.
GUEST_FUNCTION(0x15700, SliderWidget_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  uint32_t result = 0;
  if ((ld32(self + SliderWidget::kItemFlags) & SliderWidget::kDisabled) == 0) {
    c.icall_this(site(1), guest_addr::ScreenObjectA_Draw, self, ctx);
    result = c.g_eax;
  }
  {
    GuestLocal rect(c, 16, 4);
    GuestLocal box(c, 16, 4);
    c.icall_this(site(2), guest_addr::ScreenObject_GetRect, self, rect.addr());
    st32(box + ViewRect::kX, ld32(rect + ViewRect::kX) + SliderWidget::kBarLeft);
    st32(box + ViewRect::kY, ld32(rect + ViewRect::kY) + SliderWidget::kBarTop);
    st32(box + ViewRect::kWidth, ld32(rect + ViewRect::kWidth) - SliderWidget::kBarWidthLess);
    st32(box + ViewRect::kHeight,
         ld32(rect + ViewRect::kHeight) - SliderWidget::kBarHeightLess);
    c.fpush(x87_load_f32(self + SliderWidget::kValue));
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatHundredth)));
    float width = static_cast<float>(c.fpop());
    c.icall_cdecl(site(3), guest_addr::DrawSplitBar, ctx, box.addr(), width,
                  SliderWidget::kBarFilled, SliderWidget::kBarEmpty);
  }
  c.g_eax = result;
  c.ret(4);
}

// A direction button moves the value one step, clamped to [0, 100], applies it and counts the
// step; without one the menu's navigation takes the input.
GUEST_FUNCTION(0x157A0, SliderWidget_Update) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::Input_IsActivePadPresent);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  uint32_t buttons = ld32(ld32(guest_data::TitlePadManagerPointer) + PadManagerBase::kHeld +
                          4 * ld8(guest_data::ActivePadIndex));
  if ((buttons & SliderWidget::kDirections) != 0) {
    uint32_t value = self + SliderWidget::kValue;
    float step = ldf32(guest_data::FloatOne);
    if ((buttons & SliderWidget::kIncrease) != 0) {
      stf32(value, ldf32(value) + step);
    } else {
      stf32(value, ldf32(value) - step);
    }
    if (ldf32(value) > ldf32(guest_data::FloatHundred)) stf32(value, SliderWidget::kMax);
    if (ldf32(value) < ldf32(guest_data::FloatZero)) stf32(value, 0.0f);
    c.vcall(site(2), self, SliderWidget::kApplySlot, ldf32(value));
    st32(self + SliderWidget::kRepeat, ld32(self + SliderWidget::kRepeat) + 1);
    c.g_ecx = self;
    c.ijump(ld32(ld32(self + TaskNode::kVtable) + 4 * SliderWidget::kAfterStepSlot));
    return;
  }
  st32(self + SliderWidget::kRepeat, 0);
  c.icall_this(site(3), guest_addr::MenuItem_GetOwner, self);
  uint32_t owner = c.g_eax;
  if (owner == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = owner;
  c.ijump(guest_addr::MenuScreen_Navigate);
}

// The final value applied once more, the list node unlinked, then the resource released.
GUEST_FUNCTION(0x15870, SliderWidget_Release) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, SliderWidget::kApplySlot, ldf32(self + SliderWidget::kValue));
  uint32_t node = self + SliderWidget::kNode;
  uint32_t next = ld32(node + CountedList::kNodeNext);
  uint32_t previous = ld32(node + CountedList::kNodePrevious);
  uint32_t list = ld32(node + CountedList::kNodeList);
  if (next != 0) {
    st32(next + CountedList::kNodePrevious, previous);
  } else if (list != 0) {
    st32(list + CountedList::kLast, previous);
  }
  if (previous != 0) {
    st32(previous + CountedList::kNodeNext, next);
  } else if (list != 0) {
    st32(list + CountedList::kFirst, next);
  }
  if (list != 0) st32(list + CountedList::kCount, ld32(list + CountedList::kCount) - 1);
  st32(node + CountedList::kNodeNext, 0);
  st32(node + CountedList::kNodePrevious, 0);
  st32(node + CountedList::kNodeList, 0);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ReleaseResource);
}

GUEST_FUNCTION(0x15980, VolumeSlider_StartPreview) {
  uint32_t list = c.g_ecx + VolumeSlider::kSounds;
  c.icall_this(site(1), guest_addr::SoundList_TryStart, list, VolumeSlider::kPreviewSound);
  c.icall_this(site(2), guest_addr::SoundList_SetValueAll, list,
               ld32(guest_data::OptionsBlock + OptionsBlock::kVolume));
  c.ret(0);
}

GUEST_FUNCTION(0x159B0, VolumeSlider_StopPreview) {
  c.g_ecx += VolumeSlider::kSounds;
  c.ijump(guest_addr::Sound_StopList);
}

GUEST_FUNCTION(0x159C0, VolumeSlider_ApplyVolume) {
  c.icall_this(site(1), guest_addr::SoundList_SetValueAll, c.g_ecx + VolumeSlider::kSounds,
               ld32(guest_data::OptionsBlock + OptionsBlock::kVolume));
  c.ret(0);
}

GUEST_FUNCTION(0x159E0, VolumeSlider_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Sound_StopList, self + VolumeSlider::kSounds);
  c.g_ecx = self;
  SliderWidget_Release();
}

GUEST_FUNCTION(0x15A20, VolumeSlider_dtor) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::VolumeSlider_dtor_Unwind);
  guest_eh_set_state(eh, 0);
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + VolumeSlider::kSounds, 0u);
  guest_eh_set_state(eh, -1);
  st32(self + TaskNode::kVtable, guest_data::ScreenObjectA_vtable);
  c.icall_this(site(2), guest_addr::ScreenBase_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x15A00, VolumeSlider_DeletingDtor) { deleting_dtor(c, site, VolumeSlider_dtor); }
