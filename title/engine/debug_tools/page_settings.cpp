// The debug pages' saved settings (the rectangle and a few words of each class), their close and
// notify methods, and the settings page's auto-repeat step.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/core/memory.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/settings_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_b.h"

namespace {

// A saved field: its offset, width in bytes, key text and the default a load passes (the
// rectangle words pass their own value).
struct PageSetting {
  uint32_t offset;
  uint32_t width;
  uint32_t key;
  bool keeps_value;
  uint32_t fallback;
};

constexpr uint32_t kNotifySave = 4;

// The four rectangle words every page saves first.
void page_rect_settings(PageSetting* out) {
  const uint32_t keys[4] = {guest_data::TextDebugItemLabelA, guest_data::TextDebugItemLabelB,
                            guest_data::TextDebugItemLabelC, guest_data::TextDebugItemLabelD};
  for (uint32_t i = 0; i < 4; ++i) {
    out[i] = {TextConsole::kWindowRect + 4 * i, 4, keys[i], true, 0};
  }
}

uint32_t page_field_read(uint32_t at, uint32_t width) {
  return width == 4 ? ld32(at) : (width == 2 ? ld16(at) : ld8(at));
}

void page_field_write(uint32_t at, uint32_t width, uint32_t value) {
  if (width == 4) {
    st32(at, value);
  } else if (width == 2) {
    st16(at, static_cast<uint16_t>(value));
  } else {
    st8(at, static_cast<uint8_t>(value));
  }
}

// Save (load = false) or load the fields through a NamedObject named by the page's name text.
void page_settings_run(GuestContext& c, GuestSite site, uint32_t page, uint32_t name_text,
                       const PageSetting* fields, uint32_t count, bool load) {
  {
    GuestLocal object(c, SettingsStore::kObjectSize, 4);
    GuestLocal name(c, SettingsStore::kStringSize, 4);
    GuestLocal key(c, SettingsStore::kStringSize, 4);
    c.icall_this(site(1), guest_addr::RefString_InitFromCStr, name.addr(), name_text);
    c.icall_this(site(2), guest_addr::NamedObject_ctor, object.addr(), name.addr());
    c.icall_this(site(3), guest_addr::RefString_Release, name.addr());
    for (uint32_t i = 0; i < count; ++i) {
      const PageSetting& f = fields[i];
      const uint32_t at = page + f.offset;
      c.icall_this(site(4), guest_addr::RefString_InitFromCStr, key.addr(), f.key);
      if (load) {
        const uint32_t fallback = f.keeps_value ? page_field_read(at, f.width) : f.fallback;
        c.icall_this(site(5), guest_addr::ReturnSecondArgument, object.addr(), key.addr(),
                     fallback);
        page_field_write(at, f.width, c.g_eax);
      } else {
        c.icall_this(site(5), guest_addr::Character_EmptyStateHandler, object.addr(), key.addr(),
                     page_field_read(at, f.width));
      }
      c.icall_this(site(6), guest_addr::RefString_Release, key.addr());
    }
    c.icall_this(site(7), guest_addr::NamedObject_dtor, object.addr());
  }
  c.ret(0);
}

// The fields of each class, the rectangle first.
uint32_t cell_pick_settings(PageSetting* out) {
  page_rect_settings(out);
  out[4] = {CellPickPage::kScroll, 2, guest_data::PageSettingKeyScroll, false, 0};
  return 5;
}

uint32_t option_menu_settings(PageSetting* out) {
  page_rect_settings(out);
  out[4] = {OptionMenuPage::kSetting652, 4, guest_data::OptionMenuKey652, false, 0};
  out[5] = {OptionMenuPage::kSetting656, 4, guest_data::OptionMenuKey656, false, 0};
  out[6] = {OptionMenuPage::kSetting628, 4, guest_data::OptionMenuKey628, false, 0};
  out[7] = {OptionMenuPage::kSetting672, 1, guest_data::OptionMenuKey672, false,
            OptionMenuPage::kSetting672Default};
  return 8;
}

uint32_t text_table_settings(PageSetting* out) {
  page_rect_settings(out);
  out[4] = {TextTablePage::kScroll, 2, guest_data::PageSettingKeyScroll, false, 0};
  return 5;
}

// Save, then the page off the renderer's item list (the renderer deletes it later).
void page_close(GuestContext& c, GuestSite site, GuestFn save) {
  const uint32_t page = c.g_ecx;
  c.call_this(site(1), save, page);
  c.icall_this(site(2), guest_addr::Renderer_ReleaseItem, ld32(guest_data::RendererObject), page);
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1DD060, CellPickPage_SaveSettings) {
  PageSetting fields[5];
  const uint32_t n = cell_pick_settings(fields);
  page_settings_run(c, site, c.g_ecx, guest_data::CellPickPageName, fields, n, false);
}

// The rectangle keeps its value; the scroll comes back as 0.
GUEST_FUNCTION(0x1DD170, CellPickPage_LoadSettings) {
  PageSetting fields[5];
  const uint32_t n = cell_pick_settings(fields);
  page_settings_run(c, site, c.g_ecx, guest_data::CellPickPageName, fields, n, true);
}

GUEST_FUNCTION(0x1DD2D0, OptionMenuPage_SaveSettings) {
  PageSetting fields[8];
  const uint32_t n = option_menu_settings(fields);
  page_settings_run(c, site, c.g_ecx, guest_data::OptionMenuPageName, fields, n, false);
}

// The rectangle keeps its value; +652, +656 and +628 come back as 0, byte +672 as 5.
GUEST_FUNCTION(0x1DD460, OptionMenuPage_LoadSettings) {
  PageSetting fields[8];
  const uint32_t n = option_menu_settings(fields);
  page_settings_run(c, site, c.g_ecx, guest_data::OptionMenuPageName, fields, n, true);
}

GUEST_FUNCTION(0x1DD670, TextTablePage_SaveSettings) {
  PageSetting fields[5];
  const uint32_t n = text_table_settings(fields);
  page_settings_run(c, site, c.g_ecx, guest_data::TextTablePageName, fields, n, false);
}

GUEST_FUNCTION(0x1DD290, CellPickPage_Close) { page_close(c, site, CellPickPage_SaveSettings); }
GUEST_FUNCTION(0x1DD600, OptionMenuPage_Close) { page_close(c, site, OptionMenuPage_SaveSettings); }
GUEST_FUNCTION(0x1DD780, TextTablePage_Close) { page_close(c, site, TextTablePage_SaveSettings); }

// (code): code 4 saves; any code stops the auto-repeat.
GUEST_FUNCTION(0x1DD2B0, CellPickPage_OnNotify) {
  const uint32_t page = c.g_ecx;
  if (c.arg(0) == kNotifySave) c.call_this(site(1), CellPickPage_SaveSettings, page);
  st16(page + CellPickPage::kRepeatCountdown, DebugPage::kNone16);
  c.ret(4);
}

// (code): code 4 saves; any code clears the press flag.
GUEST_FUNCTION(0x1DD620, OptionMenuPage_OnNotify) {
  const uint32_t page = c.g_ecx;
  if (c.arg(0) == kNotifySave) c.call_this(site(1), OptionMenuPage_SaveSettings, page);
  st8(page + OptionMenuPage::kPressed, 0);
  c.ret(4);
}

// (code): code 4 saves.
GUEST_FUNCTION(0x1DD7A0, TextTablePage_OnNotify) {
  const uint32_t page = c.g_ecx;
  if (c.arg(0) == kNotifySave) c.call_this(site(1), TextTablePage_SaveSettings, page);
  c.ret(4);
}

// The auto-repeat: when the countdown runs out the pending cell is picked again and the countdown
// re-armed with a delay that shortens by one frame each time down to 1. AL = 1.
GUEST_FUNCTION(0x1DCFF0, CellPickPage_StepRepeat) {
  const uint32_t page = c.g_ecx;
  int16_t countdown = static_cast<int16_t>(ld16(page + CellPickPage::kRepeatCountdown));
  if (countdown >= 0) {
    countdown = static_cast<int16_t>(countdown - 1);
    st16(page + CellPickPage::kRepeatCountdown, static_cast<uint16_t>(countdown));
    if (countdown == 0) {
      st16(page + CellPickPage::kPickColumn, ld16(page + CellPickPage::kPendingColumn));
      st8(page + CellPickPage::kPickHalf, ld8(page + CellPickPage::kPendingHalf));
      st16(page + CellPickPage::kPickRow, ld16(page + CellPickPage::kPendingRow));
      int16_t delay = static_cast<int16_t>(ld16(page + CellPickPage::kRepeatDelay));
      if (delay > 1) {
        delay = static_cast<int16_t>(delay - 1);
        st16(page + CellPickPage::kRepeatDelay, static_cast<uint16_t>(delay));
      }
      st16(page + CellPickPage::kRepeatCountdown, static_cast<uint16_t>(delay));
    }
  }
  c.set_al(1);
  c.ret(0);
}
