// The goal queries of the display's goal elements and the start of the currency count-up.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

// Goal icons: 1 when every goal of the table is complete. Goal list: the last positive remaining
// count, or with the flag any entry's address. Other elements: 0.
GUEST_FUNCTION(0x19F210, HudElement_Query) {
  uint32_t self = c.g_ecx;
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  uint32_t record = ld32(self + HudElement::kRecord);
  uint32_t id = record != 0 ? ld32(record + ElementRecordView::kElementId) : 0;
  uint32_t result = 0;
  if (id == HudElementId::kGoalIcons) {
    if (ld32(display + ScreenGroup::kGoalTable) != 0) {
      uint32_t bits = ld32(self + HudElementValue::kValue);
      result = 1;
      for (int32_t i = 0; i < lds32(display + ScreenGroup::kGoalCount); ++i)
        if ((bits & (1u << (i & 31))) == 0) result = 0;
    }
  } else if (id == HudElementId::kGoalList) {
    uint32_t goals = ld32(display + ScreenGroup::kGoalTable);
    uint32_t entries = ld32(self + HudElementBuffer::kEntries);
    for (int32_t i = 0; i < lds32(self + HudElementBuffer::kCount); ++i) {
      uint32_t entry = entries + static_cast<uint32_t>(i) * GoalCountEntry::kSize;
      if (flag != 0) {
        result = entry;
        continue;
      }
      uint32_t goal_flags = ld32(goals + static_cast<uint32_t>(i) * GoalTableEntry::kSize + GoalTableEntry::kFlags);
      int32_t v = (goal_flags & GoalTableEntry::kContainer) != 0 ? lds16(entry + GoalCountEntry::kPresent)
                                                                 : lds16(entry + GoalCountEntry::kRemaining);
      if (v > 0) result = static_cast<uint32_t>(v);
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// The element shows the balance and counts the amount into it over a set number of steps.
GUEST_FUNCTION(0x19F2E0, HudElement_StartCount) {
  uint32_t self = c.g_ecx;
  uint16_t amount = static_cast<uint16_t>(c.arg(0));
  st32(self + HudElementValue::kValue, ld32(guest_data::CurrencyBalance));
  st16(self + HudElementValue::kPending, amount);
  double frames = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));
  c.fpush(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_30B7E0)), frames));
  c.icall(site(1), guest_addr::Crt_ftol);
  st16(self + HudElementValue::kSteps, static_cast<uint16_t>(c.g_eax));
  c.ret(4);
}
