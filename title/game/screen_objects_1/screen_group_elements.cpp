// Group-wide operations of the in-game display on its HudElement items: timed attention,
// dismissal, holding back and release, re-binding, the currency count-up and the goal queries;
// and the two element methods these operations rely on.
#include <bit>

#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace SG = ScreenGroup;
namespace HE = HudElement;
namespace ER = ElementRecordView;

constexpr uint32_t kGroupAnyElement = 0xFFFFFFFFu;
constexpr uint32_t kGroupSelectorSpan = 10;  // selectors -1 to 9, as selector + 1 <= 10
constexpr uint32_t kGroupLastOp = 7;

// The selector cases of the two selector switches, in the order of their code: the element ID
// each chooses; the last is the no-ID case (every element).
constexpr uint32_t kGroupSelectorIds[11] = {0x61000015, 0x61000016, 0x61000018, 0x61000017,
                                            0x61000019, 0x6100001C, 0x6100001D, 0x6100001E,
                                            0x61000022, 0x6100005C, kGroupAnyElement};
constexpr uint32_t kGroupForEachSelectorCases[11] = {0x21, 0x28, 0x2F, 0x36, 0x3D, 0x44,
                                                     0x4B, 0x52, 0x59, 0x60, 0x65};
constexpr uint32_t kGroupSelectSelectorCases[11] = {0x1C, 0x23, 0x2A, 0x31, 0x38, 0x3F,
                                                    0x46, 0x4D, 0x54, 0x5B, 0x60};
// The operation cases of ScreenGroup_ForEachElement, ops 0 to 7.
constexpr uint32_t kGroupOpCases[8] = {0x127, 0x133, 0x146, 0x14F, 0x158, 0x161, 0x186, 0x195};

// Elements that the all-elements form of the attention, reset and query operations leaves alone.
constexpr uint32_t kGroupSkippedIds[6] = {0x6100001C, 0x6100001D, 0x6100001E, 0x61000022, 0x6100005C, 9};

// The case a switch word names among the routine's cases, or -1.
int group_case_of(uint32_t target, uint32_t routine, const uint32_t* offsets, int n) {
  for (int k = 0; k < n; ++k)
    if (target == routine + offsets[k]) return k;
  return -1;
}

// Whether e is a HudElement item (a record of the HUD type) of the ID (any for kGroupAnyElement).
bool group_element_matches(uint32_t e, uint32_t id) {
  uint32_t r = ld32(e + HE::kRecord);
  if (r == 0 || ld32(r + ER::kType) != ER::kHudType) return false;
  return id == kGroupAnyElement || ld32(r + ER::kElementId) == id;
}

uint32_t group_element(uint32_t self, int32_t i) {
  return ld32(ld32(self + SG::kElements) + 4 * static_cast<uint32_t>(i));
}

// The first HudElement item of the ID, or 0.
uint32_t group_find_hud(uint32_t self, uint32_t id) {
  for (int32_t i = 0; i < lds32(self + SG::kElementCount); ++i) {
    uint32_t e = group_element(self, i);
    if (e != 0 && group_element_matches(e, id)) return e;
  }
  return 0;
}

// The goal list's last goal count entry, through HudElement_Query(e, 1); 0 when there is none.
uint32_t group_goal_entry(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t e = group_find_hud(self, HudElementId::kGoalList);
  if (e == 0) return 0;
  c.icall_this(ret, guest_addr::HudElement_Query, e, 1u);
  uint32_t entry = c.g_eax;
  return entry == 0xFFFFFFFFu ? 0 : entry;
}

}  // namespace

// Forced attention for a time, unless the element is held back.
GUEST_FUNCTION(0x19DEB0, HudElement_ForceAttention) {
  uint32_t self = c.g_ecx;
  if (ld8(self + HE::kHeldBack) == 0) {
    st8(self + HE::kForced, 1);
    st32(self + HE::kAttention, c.arg(0));
  }
  c.ret(4);
}

// The element's home becomes its layout position; it is re-bound, then the base refresh runs.
GUEST_FUNCTION(0x19FF30, HudElement_Activate) {
  uint32_t self = c.g_ecx;
  st32(self + HE::kHomeX, ld32(self + HE::kLayoutX));
  st32(self + HE::kHomeY, ld32(self + HE::kLayoutY));
  st8(self + HE::kForced, 0);
  c.icall_this(site(1), guest_addr::HudElement_Reset, self, 1u);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_EnsureDrawTarget);
}

GUEST_FUNCTION(0x1A1B10, ScreenGroup_ForEachElement) {
  uint32_t self = c.g_ecx;
  uint32_t selector = c.arg(0);
  uint32_t op = c.arg(1);
  uint32_t value = c.arg(2);
  if (selector + 1 > kGroupSelectorSpan) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  uint32_t target = ld32(guest_data::ScreenGroup_ForEachElement_JumpTable + 4 * (selector + 1));
  int sel_case = group_case_of(target, guest_addr::ScreenGroup_ForEachElement, kGroupForEachSelectorCases, 11);
  if (sel_case < 0) {
    c.ijump(target, 12);  // a table word that names none of the selector cases
    return;
  }
  uint32_t id = kGroupSelectorIds[sel_case];
  bool all_filter = selector == kGroupAnyElement && op != 1 && op != 2 && op != 3 && op != 5;
  uint32_t result = 0xFFFFFFFFu;
  for (int32_t i = 0; i < lds32(self + SG::kElementCount); ++i) {
    uint32_t e = group_element(self, i);
    if (!group_element_matches(e, id)) continue;
    uint32_t r = ld32(e + HE::kRecord);
    if (all_filter) {
      uint32_t rid = ld32(r + ER::kElementId);
      bool skipped = false;
      for (uint32_t s : kGroupSkippedIds) skipped = skipped || rid == s;
      if (rid == HudElementId::kOptional && (ld8(r + ER::kFlags) & ER::kFlagOptional) != 0) skipped = true;
      if (skipped) continue;
    }
    result = 1;
    if (op > kGroupLastOp) continue;
    uint32_t op_target = ld32(guest_data::ScreenGroup_ForEachElement_OpJumpTable + 4 * op);
    switch (group_case_of(op_target, guest_addr::ScreenGroup_ForEachElement, kGroupOpCases, 8)) {
      case 0:
        c.call_this(site(1), HudElement_ForceAttention, e, value);
        break;
      case 1:
        st8(e + HE::kForced, 0);
        stf32(e + HE::kTimeLeft, 1.0f);
        break;
      case 2:
        st8(e + HE::kHeldBack, 1);
        break;
      case 3:
        st8(e + HE::kHeldBack, 0);
        break;
      case 4:
        c.icall_this(site(2), guest_addr::HudElement_Reset, e, 1u);
        break;
      case 5:
        c.icall_this(site(3), guest_addr::HudElement_StartCount, e, value);
        break;
      case 6:
      case 7: {
        uint32_t flag = op_target == guest_addr::ScreenGroup_ForEachElement + kGroupOpCases[7] ? 1u : 0u;
        c.icall_this(site(4), guest_addr::HudElement_Query, e, flag);
        c.ret(12);
        return;
      }
      default:
        c.ijump(op_target, 12);  // a table word that names none of the operation cases
        return;
    }
  }
  c.g_eax = result;
  c.ret(12);
}

// Attention for a time; the zero duration stands for the default of three seconds' worth of frames.
GUEST_FUNCTION(0x1A1D10, ScreenGroup_ApplyTimed) {
  uint32_t self = c.g_ecx;
  uint32_t selector = c.arg(0);
  float duration = c.arg_f32(1);
  if (duration == ldf32(guest_data::FloatZero)) {
    duration = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(guest_data::FrameRateF)) * ldf32(guest_data::FloatThree)));
  }
  c.call_this(site(1), ScreenGroup_ForEachElement, self, selector, 0u, std::bit_cast<uint32_t>(duration));
  c.ret(8);
}

GUEST_FUNCTION(0x1A1D50, ScreenGroup_ApplyOp1) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ScreenGroup_ForEachElement, self, c.arg(0), 1u, 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x1A1D70, ScreenGroup_SetHeldBack) {
  uint32_t self = c.g_ecx;
  uint32_t selector = c.arg(0);
  uint8_t flag = static_cast<uint8_t>(c.arg(1));
  c.call_this(site(1), ScreenGroup_ForEachElement, self, selector, flag != 0 ? 2u : 3u, 0u);
  if (selector == kGroupAnyElement) st8(self + SG::kHeldBack, flag);
  c.ret(8);
}

// EAX = 2 when every goal is complete, else 1 when the goal list has none remaining, else 0;
// the remaining count (or -1 without a goal list) goes to the output unless the goals are done.
GUEST_FUNCTION(0x1A1DA0, ScreenGroup_GoalStatus) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t icons = group_find_hud(self, HudElementId::kGoalIcons);
  if (icons != 0) {
    c.icall_this(site(1), guest_addr::HudElement_Query, icons, 0u);
    if (static_cast<int32_t>(c.g_eax) > 0) {
      c.g_eax = 2;
      c.ret(4);
      return;
    }
  }
  uint32_t list = group_find_hud(self, HudElementId::kGoalList);
  uint32_t v = 0xFFFFFFFFu;
  if (list != 0) {
    c.icall_this(site(2), guest_addr::HudElement_Query, list, 0u);
    v = c.g_eax;
  }
  if (out != 0) st32(out, v);
  c.g_eax = v == 0 ? 1 : 0;
  c.ret(4);
}

namespace {

constexpr uint32_t kGoalEntrySum = 0;
constexpr uint32_t kGoalEntryPresent = 2;
constexpr uint32_t kGoalEntryRemaining = 4;

void group_list_entry_word(GuestContext& c, uint32_t ret, uint32_t field) {
  uint32_t entry = group_goal_entry(c, ret, c.g_ecx);
  c.g_eax = entry == 0 ? 0 : static_cast<uint32_t>(static_cast<int32_t>(lds16(entry + field)));
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1A1E70, ScreenGroup_ListEntryWord2) { group_list_entry_word(c, site(1), kGoalEntryPresent); }

GUEST_FUNCTION(0x1A1ED0, ScreenGroup_ListEntryWord0) { group_list_entry_word(c, site(1), kGoalEntrySum); }

GUEST_FUNCTION(0x1A1F30, ScreenGroup_ListEntryWord4) { group_list_entry_word(c, site(1), kGoalEntryRemaining); }

// Re-binds the elements of a selector; EAX = the element count, 0 for a bad selector.
GUEST_FUNCTION(0x1A1F90, ScreenGroup_SelectElement) {
  uint32_t self = c.g_ecx;
  uint32_t selector = c.arg(0);
  if (selector + 1 > kGroupSelectorSpan) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t target = ld32(guest_data::ScreenGroup_SelectElement_JumpTable + 4 * (selector + 1));
  int sel_case = group_case_of(target, guest_addr::ScreenGroup_SelectElement, kGroupSelectSelectorCases, 11);
  if (sel_case < 0) {
    c.ijump(target, 4);  // a table word that names none of the selector cases
    return;
  }
  uint32_t id = kGroupSelectorIds[sel_case];
  for (int32_t i = 0; i < lds32(self + SG::kElementCount); ++i) {
    uint32_t e = group_element(self, i);
    if (group_element_matches(e, id)) c.icall_this(site(1), guest_addr::HudElement_Reset, e, 1u);
  }
  c.g_eax = ld32(self + SG::kElementCount);
  c.ret(4);
}

// Starts the count-up of every currency element by the amount.
GUEST_FUNCTION(0x1A2070, ScreenGroup_ShowCurrencyGain) {
  uint32_t self = c.g_ecx;
  uint32_t amount = c.arg(0);
  for (int32_t i = 0; i < lds32(self + SG::kElementCount); ++i) {
    uint32_t e = group_element(self, i);
    if (group_element_matches(e, HudElementId::kCurrency))
      c.icall_this(site(1), guest_addr::HudElement_StartCount, e, amount);
  }
  c.ret(4);
}
