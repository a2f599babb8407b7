// The inspector page's settings, mode selection, command menus and their commands, and the
// histogram view.
#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/browse_page.h"
#include "title/engine/debug_tools/settings_table.h"
#include "title/engine/float_classes_b/frame_clock.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// A setting of the page: its field, key text and default.
struct InspectorSetting {
  uint32_t offset;
  uint32_t key;
  uint32_t fallback;
};

const InspectorSetting kInspectorSettings[3] = {
    {InspectorPage::kMode, guest_data::InspectorKeyMode, InspectorMenu::kDefaultMode},
    {InspectorPage::kHeapUnit, guest_data::InspectorKeyUnit, InspectorMenu::kDefaultUnit},
    {InspectorPage::kHeapView, guest_data::InspectorKeyView, InspectorMenu::kDefaultView}};

// Adds an entry under a temporary RefString of the text; EAX as the add leaves it. A null list
// gets nothing.
uint32_t inspector_add(GuestContext& c, uint32_t ret, uint32_t list, uint32_t add, uint32_t text,
                       uint32_t value) {
  if (list == 0) return 0;
  GuestLocal name(c, OptionMenuPage::kNameSize, 4);
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, name.addr(), text);
  c.icall_this(ret + 1, add, list, name.addr(), value);
  const uint32_t result = c.g_eax;
  c.icall_this(ret + 2, guest_addr::RefString_Release, name.addr());
  return result;
}

uint32_t inspector_section(GuestContext& c, uint32_t ret, uint32_t page, uint32_t text) {
  return inspector_add(c, ret, ld32(page + DebugPage::kMenuBar), guest_addr::NamedList_Add, text,
                       0);
}

void inspector_item(GuestContext& c, uint32_t ret, uint32_t list, uint32_t text, uint32_t value) {
  inspector_add(c, ret, list, guest_addr::NamedList_AddExisting, text, value);
}

}  // namespace

// Loads the mode, unit and view (their defaults in this title), clears the switch words and
// rebuilds the mode's menu through slot 59; AL = 1.
GUEST_FUNCTION(0x1DAE90, InspectorPage_LoadSettings) {
  const uint32_t self = c.g_ecx;
  {
    GuestLocal object(c, SettingsStore::kObjectSize, 4);
    GuestLocal name(c, SettingsStore::kStringSize, 4);
    GuestLocal key(c, SettingsStore::kStringSize, 4);
    c.icall_this(site(1), guest_addr::RefString_InitFromCStr, name.addr(),
                 guest_data::InspectorPageName);
    c.icall_this(site(2), guest_addr::NamedObject_ctor, object.addr(), name.addr());
    c.icall_this(site(3), guest_addr::RefString_Release, name.addr());
    st32(self + InspectorPage::kSwitch660, 0);
    st32(self + InspectorPage::kSwitch664, 0);
    st32(self + InspectorPage::kSwitch668, 0);
    for (const InspectorSetting& s : kInspectorSettings) {
      c.icall_this(site(4), guest_addr::RefString_InitFromCStr, key.addr(), s.key);
      c.icall_this(site(5), guest_addr::ReturnSecondArgument, object.addr(), key.addr(),
                   s.fallback);
      st32(self + s.offset, c.g_eax);
      c.icall_this(site(6), guest_addr::RefString_Release, key.addr());
    }
    c.vcall(site(7), self, InspectorMenu::kUpdateSlot);
    c.icall_this(site(8), guest_addr::NamedObject_dtor, object.addr());
  }
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x1DAF70, InspectorPage_SaveSettings) {
  const uint32_t self = c.g_ecx;
  {
    GuestLocal object(c, SettingsStore::kObjectSize, 4);
    GuestLocal name(c, SettingsStore::kStringSize, 4);
    GuestLocal key(c, SettingsStore::kStringSize, 4);
    c.icall_this(site(1), guest_addr::RefString_InitFromCStr, name.addr(),
                 guest_data::InspectorPageName);
    c.icall_this(site(2), guest_addr::NamedObject_ctor, object.addr(), name.addr());
    c.icall_this(site(3), guest_addr::RefString_Release, name.addr());
    for (const InspectorSetting& s : kInspectorSettings) {
      c.icall_this(site(4), guest_addr::RefString_InitFromCStr, key.addr(), s.key);
      c.icall_this(site(5), guest_addr::Character_EmptyStateHandler, object.addr(), key.addr(),
                   ld32(self + s.offset));
      c.icall_this(site(6), guest_addr::RefString_Release, key.addr());
    }
    c.icall_this(site(7), guest_addr::NamedObject_dtor, object.addr());
  }
  c.ret(0);
}

// Empties the command menu (all entries after the mode menu), the text table and the name array.
// A missing menu or table is left alone.
GUEST_FUNCTION(0x1DB030, InspectorPage_ClearContent) {
  const uint32_t self = c.g_ecx;
  const uint32_t menu = ld32(self + DebugPage::kMenuBar);
  if (menu != 0) {
    do {
      c.icall_this(site(1), guest_addr::NamedList_RemoveNth, menu, 1u);
    } while (c.al() != 0);
  }
  const uint32_t table = ld32(self + TextTablePage::kTable);
  if (table != 0) c.icall_this(site(2), guest_addr::NamedTable_Clear, table);
  c.icall_this(site(3), guest_addr::StringArray_SetSize, self + InspectorPage::kNames, 0u,
               NamedTableArray::kKeepGrowBy);
  c.ret(0);
}

// (code): continues in the text-table page's notify routine.
GUEST_FUNCTION(0x1DB060, InspectorPage_OnNotify) { c.ijump(guest_addr::TextTablePage_OnNotify, 4); }

// (value): a command for the current mode (then a save), or a mode: the current one is only
// saved, another one rebuilds the page. 0xFFFFFFFF selects nothing. AL = 1.
GUEST_FUNCTION(0x1DB820, InspectorPage_Select) {
  const uint32_t self = c.g_ecx;
  const uint32_t value = c.arg(0);
  if (value >= InspectorMenu::kFirstCommand) {
    if (value != InspectorMenu::kNoSelection) {
      c.vcall(site(1), self, InspectorMenu::kCommandSlot, value);
      c.call_this(site(2), InspectorPage_SaveSettings, self);
    }
  } else if (value == ld32(self + InspectorPage::kMode)) {
    c.call_this(site(3), InspectorPage_SaveSettings, self);
  } else {
    c.call_this(site(4), InspectorPage_ClearContent, self);
    c.vcall(site(5), self, InspectorMenu::kLeaveModeSlot);
    st32(self + InspectorPage::kMode, value);
    c.vcall(site(6), self, InspectorMenu::kUpdateSlot);
    c.call_this(site(7), InspectorPage_SaveSettings, self);
  }
  c.set_al(1);
  c.ret(4);
}

// (command): the handler of the current mode, through the title's table, continues with the
// argument.
GUEST_FUNCTION(0x1DB890, InspectorPage_CommandForMode) {
  const uint32_t self = c.g_ecx;
  const uint32_t mode = ld32(self + InspectorPage::kMode);
  if (mode - 1 >= InspectorPage::kModes) {
    c.ret(4);
    return;
  }
  const uint32_t table = guest_data::InspectorPage_CommandForMode_JumpTable;
  const uint32_t target = ld32(table + 4 * (mode - 1));
  // The handlers in the order of their case bodies; the fifth body does nothing.
  const uint32_t handlers[4] = {
      guest_addr::InspectorPage_HeapCommand, guest_addr::InspectorPage_FlagCommand,
      guest_addr::InspectorPage_HistogramCommand, guest_addr::InspectorPage_FlagPairCommand};
  uint32_t handler = target;
  const int32_t body = routine_case_rank(table, InspectorPage::kModes, site.entry, table, target);
  if (body >= 0) {
    if (body >= 4) {
      c.ret(4);
      return;
    }
    handler = handlers[body];
  }
  c.g_ecx = self;
  c.ijump(handler, 4);
}

// The heap mode's menu: the present heaps (their values tied to their slots), the four units and
// the four views; the map restarts on the first heap at scroll 0.
GUEST_FUNCTION(0x1DB070, InspectorPage_BuildHeapMenu) {
  const uint32_t self = c.g_ecx;
  uint32_t section = inspector_section(c, site(1), self, guest_data::TextHeapSection);
  const uint32_t heaps[4] = {guest_data::HeapTable, guest_data::HeapTableSlot1,
                             guest_data::HeapTableSlot2, guest_data::HeapTableSlot3};
  const uint32_t heap_texts[4] = {guest_data::TextHeap0, guest_data::TextHeap1,
                                  guest_data::TextHeap2, guest_data::TextHeap3};
  for (uint32_t i = 0; i < 4; ++i) {
    if (ld32(heaps[i]) != 0) {
      inspector_item(c, site(4), section, heap_texts[i], InspectorMenu::kHeapSelect + i);
    }
  }
  section = inspector_section(c, site(7), self, guest_data::TextUnitSection);
  const uint32_t unit_texts[4] = {guest_data::TextUnit1, guest_data::TextUnit4,
                                  guest_data::TextUnit16, guest_data::TextUnit64};
  for (uint32_t i = 0; i < 4; ++i) {
    inspector_item(c, site(10), section, unit_texts[i], InspectorMenu::kFirstCommand + i);
  }
  section = inspector_section(c, site(13), self, guest_data::TextViewSection);
  const uint32_t view_texts[4] = {guest_data::TextView1, guest_data::TextView2,
                                  guest_data::TextView3, guest_data::TextView4};
  const uint32_t view_values[4] = {8, 9, 10, 10};  // the last two choose the same view
  for (uint32_t i = 0; i < 4; ++i) {
    inspector_item(c, site(16), section, view_texts[i],
                   InspectorMenu::kFirstCommand + view_values[i]);
  }
  st32(self + InspectorPage::kHeapIndex, 0);
  stf32(self + InspectorPage::kScroll, 0.0f);
  c.ret(0);
}

// (command): unit, view and heap commands through the title's byte and word tables.
GUEST_FUNCTION(0x1DB320, InspectorPage_HeapCommand) {
  const uint32_t self = c.g_ecx;
  const uint32_t command = c.arg(0);
  const uint32_t k = command - InspectorMenu::kFirstCommand;
  if (k >= InspectorMenu::kHeapCommands) {
    c.ret(4);
    return;
  }
  const uint32_t table = guest_data::InspectorPage_HeapCommand_JumpTable;
  const uint32_t index = ld8(guest_data::InspectorPage_HeapCommand_CaseIndex + k);
  const uint32_t target = ld32(table + 4 * index);
  const int32_t body =
      routine_case_rank(table, InspectorMenu::kHeapCases, site.entry, table, target);
  if (body < 0) {
    c.ijump(target, 4);
    return;
  }
  const uint32_t scroll = self + InspectorPage::kScroll;
  const uint32_t unit = self + InspectorPage::kHeapUnit;
  // The unit blocks: the scroll times the old unit (and the block's constant), then the unit.
  const uint32_t units[4] = {1, 4, 16, 64};
  const uint32_t factors[4] = {0, guest_data::FloatQuarter, guest_data::Float_315084,
                               guest_data::Float_338D10};
  if (body < 4) {
    float f = static_cast<float>(static_cast<int32_t>(ld32(unit)));
    if (body > 0) f = f * ldf32(factors[body]);
    const float next = f * ldf32(scroll);
    st32(unit, units[body]);
    stf32(scroll, next);
  } else if (body < 8) {
    st32(self + InspectorPage::kHeapView, static_cast<uint32_t>(body - 3));
  } else if (body == 8) {
    st32(self + InspectorPage::kHeapIndex, command - InspectorMenu::kHeapSelect);
    stf32(scroll, 0.0f);
    st32(unit, InspectorMenu::kDefaultUnit);
  }  // the tenth body does nothing
  c.ret(4);
}

// One item on the command menu: reset the histograms.
GUEST_FUNCTION(0x1DB470, InspectorPage_BuildHistogramMenu) {
  const uint32_t self = c.g_ecx;
  inspector_item(c, site(1), ld32(self + DebugPage::kMenuBar), guest_data::TextToolsRebuild,
                 InspectorMenu::kHistogramReset);
  c.ret(0);
}

// (command): the reset clears histogram A, then B.
GUEST_FUNCTION(0x1DB570, InspectorPage_HistogramCommand) {
  if (c.arg(0) == InspectorMenu::kHistogramReset) {
    c.icall_this(site(1), guest_addr::SampleHistogram_Reset, guest_data::CpuFrameRateStats);
    c.icall_this(site(2), guest_addr::SampleHistogram_Reset, guest_data::GpuFrameRateStats);
  }
  c.ret(4);
}

// The two histograms side by side: totals, one line per bucket of A (shares of A and B), then
// the averages.
GUEST_FUNCTION(0x1DB5A0, InspectorPage_DrawHistograms) {
  const uint32_t a = guest_data::CpuFrameRateStats;
  const uint32_t b = guest_data::GpuFrameRateStats;
  const uint32_t console = ld32(guest_data::CurrentConsole);
  c.icall_cdecl(site(1), guest_addr::Console_Printf, console, guest_data::HistogramTotalsFormat,
                ld32(a + SampleHistogram::kTotal), ld32(b + SampleHistogram::kTotal));
  {
    GuestLocal words(c, 6 * 4, 4);  // low, high, count A, share A, count B, share B
    const uint32_t low = words.addr();
    const uint32_t high = low + 4;
    const uint32_t count_a = high + 4;
    const uint32_t share_a = count_a + 4;
    const uint32_t count_b = share_a + 4;
    const uint32_t share_b = count_b + 4;
    const int32_t buckets = lds16(a + SampleHistogram::kBucketCount);
    for (int32_t i = 0; i < buckets; ++i) {
      const uint32_t bucket = static_cast<uint32_t>(i);
      c.icall_this(site(2), guest_addr::SampleHistogram_GetBucket, a, bucket, low, high, count_a,
                   share_a);
      c.icall_this(site(3), guest_addr::SampleHistogram_GetBucket, b, bucket, low, high, count_b,
                   share_b);
      const uint32_t format = i == buckets - 1 ? guest_data::HistogramLastBucketFormat
                                               : guest_data::HistogramBucketFormat;
      c.icall_cdecl(site(4), guest_addr::Console_Printf, console, format, ld32(low), ld32(high),
                    ld32(share_a), ld32(share_b));
    }
  }
  c.icall_this(site(5), guest_addr::SampleHistogram_GetMean, a);
  const double mean_a = static_cast<double>(static_cast<float>(c.fpop()));
  c.icall_this(site(6), guest_addr::SampleHistogram_GetMean, b);
  const double mean_b = static_cast<double>(static_cast<float>(c.fpop()));
  c.icall_cdecl(site(7), guest_addr::Console_Printf, console, guest_data::HistogramAveragesFormat,
                mean_a, mean_b);
  c.ret(0);
}

// The switch section: third switch off and on.
GUEST_FUNCTION(0x1DB4B0, InspectorPage_BuildFlagMenu) {
  const uint32_t self = c.g_ecx;
  const uint32_t section = inspector_section(c, site(1), self, guest_data::TextToolsMenu);
  inspector_item(c, site(4), section, guest_data::TextSwitchOff, InspectorMenu::kFlagOff);
  inspector_item(c, site(7), section, guest_data::TextSwitchOn, InspectorMenu::kFlagOn);
  c.ret(0);
}

GUEST_FUNCTION(0x1DB540, InspectorPage_FlagCommand) {
  const uint32_t self = c.g_ecx;
  const uint32_t command = c.arg(0);
  if (command == InspectorMenu::kFlagOff) st32(self + InspectorPage::kSwitch668, 0);
  if (command == InspectorMenu::kFlagOn) st32(self + InspectorPage::kSwitch668, 1);
  c.ret(4);
}

// Two switch sections: the first and second switch words, each off and on.
GUEST_FUNCTION(0x1DB6C0, InspectorPage_BuildFlagPairMenu) {
  const uint32_t self = c.g_ecx;
  uint32_t section = inspector_section(c, site(1), self, guest_data::TextToolsMenu);
  inspector_item(c, site(4), section, guest_data::TextSwitchOff, InspectorMenu::kFlagPairFirst);
  inspector_item(c, site(7), section, guest_data::TextSwitchOnB, InspectorMenu::kFlagPairFirst + 1);
  section = inspector_section(c, site(10), self, guest_data::TextSwitchSection2);
  inspector_item(c, site(13), section, guest_data::TextSwitch2Off,
                 InspectorMenu::kFlagPairFirst + 2);
  inspector_item(c, site(16), section, guest_data::TextSwitch2On,
                 InspectorMenu::kFlagPairFirst + 3);
  c.ret(0);
}

// (command): through the title's table, one of +660 = 0, +660 = 1, +664 = 0, +664 = 1.
GUEST_FUNCTION(0x1DB7C0, InspectorPage_FlagPairCommand) {
  const uint32_t self = c.g_ecx;
  const uint32_t index = c.arg(0) - InspectorMenu::kFlagPairFirst;
  if (index < InspectorMenu::kFlagPairCount) {
    const uint32_t table = guest_data::InspectorPage_FlagPairCommand_JumpTable;
    const uint32_t target = ld32(table + 4 * index);
    const int32_t body =
        routine_case_rank(table, InspectorMenu::kFlagPairCount, site.entry, table, target);
    if (body < 0) {
      c.ijump(target, 4);
      return;
    }
    const uint32_t word = body < 2 ? InspectorPage::kSwitch660 : InspectorPage::kSwitch664;
    st32(self + word, static_cast<uint32_t>(body & 1));
  }
  c.ret(4);
}
