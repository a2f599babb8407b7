// Option items of the menus (their creators, destructor and option stepping), the settings
// toggles, the display code, the entry unlock test and the button sequence that opens every
// locked entry.
#include "title/game/object_core/option_items.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace SequenceConst {
inline constexpr uint32_t kEnd = 0xFFFFFFFFu;
inline constexpr uint32_t kSound = 0x1AF00014u;
inline constexpr uint16_t kAllUnlocked = 255;
inline constexpr uint32_t kEntryA = 1, kEntryB = 2;
inline constexpr uint16_t kEntryABit = 0x8, kEntryBBit = 0x4;
}  // namespace SequenceConst

namespace DisplayCodes {
inline constexpr uint32_t kCodes[3] = {1, 8, 7};
}  // namespace DisplayCodes

uint32_t settings() { return ld32(guest_data::SettingsBlockPointer); }

void option_create(GuestContext& c, GuestSite site, uint32_t ctor, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MenuOptionItem::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), ctor, block);
    st32(block, vtable);
  }
  c.g_eax = block;
}

// Steps the selection by `step` until slot 50 accepts one; after a full cycle without one the
// selection is left where it was (the title would cycle for ever).
void option_select(GuestContext& c, GuestSite site, int32_t step) {
  uint32_t self = c.g_ecx;
  int32_t count = lds32(self + MenuOptionItem::kCount);
  int32_t start = lds32(self + MenuOptionItem::kCurrent);
  c.vcall(site(1), self, MenuOptionItem::kSlotEnabled, static_cast<uint32_t>(start));
  int32_t index = start;
  for (int32_t tries = 0; tries <= count; ++tries) {
    index += step;
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    st32(self + MenuOptionItem::kCurrent, static_cast<uint32_t>(index));
    c.vcall(site(2), self, MenuOptionItem::kSlotEnabled, static_cast<uint32_t>(index));
    if (c.al() != 0) {
      c.vcall(site(3), self, MenuOptionItem::kSlotSelect, static_cast<uint32_t>(index));
      return;
    }
  }
  st32(self + MenuOptionItem::kCurrent, static_cast<uint32_t>(start));
}

}  // namespace

GUEST_FUNCTION(0x327F0, ScreenItem2F4590_Create) {
  option_create(c, site, guest_addr::TwoChoiceWidget_ctor, guest_data::ScreenItem2F4590_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x33BA0, ScreenItem2F4708_Create) {
  option_create(c, site, guest_addr::TwoChoiceWidget_ctor, guest_data::ScreenItem2F4708_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x33CA0, ScreenItem2F49E0_Create) {
  option_create(c, site, guest_addr::ChoiceListItem_ctor, guest_data::ScreenItem2F49E0_vtable);
  if (c.g_eax != 0) {
    st32(c.g_eax + MenuOptionItem::kWord764, MenuOptionItem::kWord764Value);
    st32(c.g_eax + MenuOptionItem::kRecord768, guest_data::ScreenItem2F49E0_Record);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x327D0, ScreenItem_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::TwoChoiceWidget_dtor);
}

GUEST_FUNCTION(0x32AA0, ScreenItem_SelectNext) {
  option_select(c, site, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x32B00, ScreenItem_SelectPrevious) {
  option_select(c, site, -1);
  c.ret(0);
}

// (item, unused): the toggle items show their settings bytes.
GUEST_FUNCTION(0x33AB0, MenuScreen_SyncToggle33AB0) {
  uint32_t item = c.arg(0);
  uint32_t id = ld32(item + MenuOptionItem::kId);
  if (id == MenuSettings::kItemToggle83) {
    st32(item + MenuOptionItem::kCurrent, ld8(settings() + MenuSettings::kToggle83) != 0 ? 1 : 0);
  } else if (id == MenuSettings::kItemToggle82) {
    st32(item + MenuOptionItem::kCurrent, ld8(settings() + MenuSettings::kToggle82) != 0 ? 1 : 0);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x31F10, Settings_GetToggle82) {
  c.g_eax = ld8(settings() + MenuSettings::kToggle82) != 0 ? 1 : 0;
  c.ret(0);
}

GUEST_FUNCTION(0x327A0, Settings_GetToggle83) {
  c.g_eax = ld8(settings() + MenuSettings::kToggle83) != 0 ? 1 : 0;
  c.ret(0);
}

GUEST_FUNCTION(0x31F30, Settings_SetToggle82) {
  st8(settings() + MenuSettings::kToggle82, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x327C0, Settings_SetToggle83) {
  st8(settings() + MenuSettings::kToggle83, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

// EAX = the entry index of the display code.
GUEST_FUNCTION(0x32A20, DisplayCode_ToIndex) {
  uint32_t code = ld32(guest_data::DisplayCode);
  uint32_t index = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    if (DisplayCodes::kCodes[i] == code) index = i;
  }
  c.g_eax = index;
  c.ret(0);
}

// (index 0..2).
GUEST_FUNCTION(0x32A40, DisplayCode_FromIndex) {
  uint32_t index = c.arg(0);
  if (index < 3) st32(guest_data::DisplayCode, DisplayCodes::kCodes[index]);
  c.ret(4);
}

// (n); EAX = the unlock bit of entries 1 and 2, true for every other entry.
GUEST_FUNCTION(0x32A70, Unlock_IsEntryOpen) {
  uint32_t n = c.arg(0);
  uint32_t bits = ld16(guest_data::MenuUnlockBits);
  if (n == SequenceConst::kEntryA) {
    c.g_eax = bits & SequenceConst::kEntryABit;
  } else if (n == SequenceConst::kEntryB) {
    c.g_eax = bits & SequenceConst::kEntryBBit;
  } else {
    c.set_al(1);
  }
  c.ret(4);
}

// EAX = 1 once the whole sequence has been entered; each call advances it by the buttons down.
GUEST_FUNCTION(0x32860, ButtonSequence_Step) {
  uint32_t p = ld32(guest_data::ButtonSequencePosition);
  auto index_at = [](uint32_t i) { return ld32(guest_data::ButtonSequenceIndices + 4 * i); };
  auto mask_of = [](uint32_t entry) { return ld32(guest_data::ButtonSequenceMasks + 4 * entry); };
  if (index_at(p) == SequenceConst::kEnd) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t buttons = 0;
  if (pad != 0) {
    for (uint32_t i = 0; i < SequencePad::kPorts; ++i) buttons |= ld32(pad + SequencePad::kButtons + 4 * i);
  }
  if (buttons == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  if ((buttons & mask_of(index_at(p))) != 0) {
    p += 1;
  } else if ((buttons & mask_of(index_at(0))) != 0) {
    p = 1;
  } else {
    st32(guest_data::ButtonSequencePosition, 0);
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  st32(guest_data::ButtonSequencePosition, p);
  if (index_at(p) == SequenceConst::kEnd) c.icall_cdecl(site(1), guest_addr::Sound_Start, SequenceConst::kSound);
  c.g_eax = 0;
  c.ret(0);
}

// A completed sequence unlocks every entry; then the menu's own input.
GUEST_FUNCTION(0x329E0, MenuScreen_InputCode329E0) {
  uint32_t self = c.g_ecx;
  c.call_cdecl(site(1), ButtonSequence_Step);
  if (c.g_eax != 0) {
    st8(guest_data::PictureAlwaysShown, 1);
    st16(guest_data::MenuUnlockBits, SequenceConst::kAllUnlocked);
  }
  c.icall_this(site(2), guest_addr::MenuScreen_Step, self);
  c.ret(0);
}
