// The goal list's counting of the active object's goals, and the step that flies the taken items
// of the selected goal to the goal icons and completes the goal.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/screen_objects_1/hud_element_state.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace GN = HudGoalNodeView;
namespace GV = HudGoalView;
namespace HB = HudElementBuffer;

// Adds to one 16-bit counter without touching its neighbour in the same word. The sum is cut to 16
// bits, so it wraps rather than saturates.
void goal_count_add(uint32_t field, int32_t amount) {
  st16(field, static_cast<uint16_t>(lds16(field) + amount));
}

}  // namespace

// (active object) Counts the goals of the display's goal table among the active object's nodes
// into the element's count entries; the array is made on first use and freed when the display has
// no goal table. Entries of finished goals (+4 = -1) are left alone.
GUEST_FUNCTION(0x19E1D0, HudElement_RefreshList) {
  uint32_t self = c.g_ecx;
  uint32_t active = c.arg(0);
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  if (display == 0) {
    c.ret(4);
    return;
  }
  uint32_t goals = ld32(display + ScreenGroup::kGoalTable);
  if (goals == 0) {
    // The pointer is cleared with the array, so a later call that finds a goal table allocates
    // again. kNextOpen keeps its value.
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + HB::kEntries));
    st32(self + HB::kEntries, 0);
    st32(self + HB::kCount, 0);
    st32(self + HB::kSelected, HB::kNone);
    c.ret(4);
    return;
  }
  // The entry count is stored only when the array is made, so the loops below are bounded by the
  // size actually allocated, not by the display's current goal count.
  if (ld32(self + HB::kEntries) == 0) {
    int32_t count = lds32(display + ScreenGroup::kGoalCount);
    st32(self + HB::kCount, static_cast<uint32_t>(count));
    uint32_t bytes = static_cast<uint32_t>(count) * GoalCountEntry::kSize;
    c.icall_cdecl(site(2), guest_addr::MemAlloc, bytes, 0u);
    st32(self + HB::kEntries, c.g_eax);
    // The null pointer has already been stored, so the next refresh tries the allocation again and
    // HudElement_ListStep refuses to run meanwhile.
    if (c.g_eax == 0) {
      c.ret(4);
      return;
    }
    // Zeroed entries matter because a remaining count of -1 would mark a goal as finished and
    // exclude it from counting.
    guest_fill(c.g_eax, 0, bytes);
  }
  c.icall_this(site(3), guest_addr::SmallObject_GetMember240, active);
  uint32_t table = c.g_eax;
  // Leaving here, before any counter is reset, keeps the previous counts when the active object
  // has no node table.
  if (table == 0) {
    c.ret(4);
    return;
  }
  // Counters are reset during the first node that exists, before its key is compared, so goals
  // without a matching node also drop to 0. If no node exists, the old counts stay.
  bool first = true;
  // Numbers the matching nodes of goals that use collected bits, across the whole walk and in node
  // order. It selects the bit in the active object's word, so its order must not change.
  uint32_t collected_index = 0;
  for (int32_t n = 0; n < lds32(table + GN::kNodeCount); ++n) {
    c.icall_this(site(4), guest_addr::NodeTable_Get, table, static_cast<uint32_t>(n));
    uint32_t node = c.g_eax;
    if (node == 0) continue;
    uint32_t entries = ld32(self + HB::kEntries);
    for (int32_t i = 0; i < lds32(self + HB::kCount); ++i) {
      uint32_t e = entries + static_cast<uint32_t>(i) * GoalCountEntry::kSize;
      // Finished entries are skipped before the reset as well, so the -1 mark survives each
      // refresh.
      if (lds16(e + GoalCountEntry::kRemaining) == -1) continue;
      if (first) {
        st16(e + GV::kContents, 0);
        st16(e + GoalCountEntry::kPresent, 0);
        st16(e + GoalCountEntry::kRemaining, 0);
        st16(e + GV::kTotal, 0);
      }
      uint32_t goal = goals + static_cast<uint32_t>(i) * GoalTableEntry::kSize;
      // The node points to a record whose first word is the key. A match does not end the inner
      // loop, so one node can count for several goals.
      if (ld32(ld32(node + GN::kRecord)) != ld32(goal + GV::kKey)) continue;
      uint32_t flags = ld32(goal + GoalTableEntry::kFlags);
      if ((flags & GoalTableEntry::kContainer) == 0) {
        bool counts = (flags & GV::kSecondKeyMatch) == 0 || ld32(node + GN::kSecondKey) == ld32(goal + GV::kSecondKey);
        bool collected = false;
        if ((flags & GV::kCollectedBits) != 0) {
          // The index advances even when the second key rules the node out, because the bit
          // belongs to the node. It is taken modulo 32.
          collected = (ld32(active + GN::kCollected) & (1u << (collected_index & 31))) != 0;
          ++collected_index;
        }
        bool taken = lds32(node + GN::kState) == GN::kTaken || collected;
        if (counts) {
          goal_count_add(e + GV::kTotal, 1);
          if (!taken) goal_count_add(e + GoalCountEntry::kRemaining, 1);
        }
        continue;
      }
      uint32_t holder = ld32(node + GN::kContainer);
      if (holder == 0) continue;
      // A holder adds its capacity to contents and its left plus held numbers to present and
      // total, but only the left number to remaining. With 3 held, 2 left and three counted
      // objects, present and total are 8 and remaining is 2.
      goal_count_add(e + GV::kContents, ld16(holder + GN::kCapacity));
      int32_t present = ld16(holder + GN::kLeft) + ld16(holder + GN::kHeld);
      goal_count_add(e + GoalCountEntry::kPresent, present);
      goal_count_add(e + GV::kTotal, present);
      goal_count_add(e + GoalCountEntry::kRemaining, ld16(holder + GN::kLeft));
      // The contents, walked link by link until a link carries no object.
      uint32_t link = holder + GN::kContents;
      for (;;) {
        // The payload returned belongs to the link after this one, which is why the walk can begin
        // at the list head inside the holder and why link advances only after the item is handled.
        c.icall_std(site(5), guest_addr::ListNode_NextPayload, link);
        uint32_t item = c.g_eax;
        if (item == 0) break;
        c.vcall(site(6), item, 0);
        bool skipped;
        // The class is established before the field is read, because the offset has this meaning
        // only in that class. Walkers with the done bit set are left out of the counts.
        if (class_chain_contains(c.g_eax, guest_data::PathWalker_TypeDescriptor)) {
          skipped = (ld8(item + GN::kWalkerDone) & 1) != 0;
        } else {
          c.vcall(site(7), item, 0);
          skipped = class_chain_contains(c.g_eax, guest_data::AnimatedPathObject_TypeDescriptor) &&
                    ld32(item + GN::kPathKind) == GN::kPathKindSkipped;
        }
        if (!skipped) {
          goal_count_add(e + GoalCountEntry::kPresent, 1);
          goal_count_add(e + GV::kTotal, 1);
        }
        link = ld32(link + GN::kLinkNext);
      }
    }
    // Null nodes jump past this line, so an empty first slot does not use up the reset.
    first = false;
  }
  c.ret(4);
}

// The selected goal's item was taken: its children fly to the goal's icon; once none is left
// flying, the goal is marked complete on the goal-icons element and the next open goal chosen.
GUEST_FUNCTION(0x19E520, HudElement_ListStep) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemB_FindElementByKey, ld32(self + ScreenItemAView::kOwner),
               HudGoalFly::kIconsElement);
  uint32_t icons = c.g_eax;
  int32_t selected = lds32(self + HB::kSelected);
  uint32_t entries = ld32(self + HB::kEntries);
  // A selection outside the array would write the completion marks outside it.
  if (icons == 0 || selected < 0 || selected >= lds32(self + HB::kCount) || entries == 0) {
    c.ret(0);
    return;
  }
  // Zero doubles as "no distance known"; the children then play with their keyframes unchanged.
  float d = 0.0f;
  // The icon chain runs from the last goal to the first, so the index counts down: with three
  // goals, selection 1 is the second item.
  int32_t index = lds32(self + HB::kCount) - 1;
  for (uint32_t item = ld32(icons + HudItemView::kSecondChain); item != 0;
       item = ld32(item + HudItemView::kNextInSecondChain), --index) {
    if (index != selected) continue;
    // The mapped value comes back on the x87 stack and has to be popped before the next call
    // pushes its own.
    c.icall_this(site(2), guest_addr::ScreenLayout_MapX, item + HudItemView::kLayout, ldf32(item + HudItemView::kX));
    double target = c.fpop();
    c.icall_this(site(3), guest_addr::ScreenLayout_MapX, self + HudItemView::kLayout, ldf32(self + HudItemView::kX));
    double here = c.fpop();
    c.icall_this(site(4), guest_addr::ScreenLayout_GetWidth, self + HudItemView::kLayout);
    double width = c.fpop();
    // Each operation is rounded to the precision set in the guest control word, then stored as a
    // float. For x values 900 and 100, scale 1280 and width 640, the distance is 800 * 1280 / 640
    // = 1600.
    double span = c.fprec(c.fprec_sub(target, here) *
                          static_cast<double>(ldf32(guest_data::ScreenLayout_InverseScaleX)));
    d = static_cast<float>(c.fprec_div(span, width));
    break;
  }
  uint32_t entry = entries + static_cast<uint32_t>(selected) * GoalCountEntry::kSize;
  int32_t total = lds16(entry + GV::kTotal);
  bool unfinished = false;
  bool sounded = false;
  int32_t j = 0;
  // Children beyond the goal's total are ignored, so they can neither fly nor hold up completion.
  for (uint32_t ch = ld32(self + HudItemView::kFirstChild); ch != 0 && j < total;
       ch = ld32(ch + HudItemView::kNextSibling), ++j) {
    int32_t state = lds32(ch + HudItemView::kAnimState);
    if (state == HudItemView::kAnimFinished) {
      c.icall_this(site(5), guest_addr::ScreenItemA_HideTree, ch, HudGoalFly::kAllChildren, 1u);
      c.icall_this(site(6), guest_addr::ScreenItemA_Stop, ch);
      continue;
    }
    unfinished = true;
    // A child already in flight keeps the goal open but is not restarted, which makes the step
    // repeatable.
    if (state == HudItemView::kAnimPlaying) continue;
    int32_t keys = lds32(ch + HudItemView::kKeyCount);
    // Only the last key is moved, and only if it is not also the first, so the start of the flight
    // stays put. With three keys, key 2 receives d.
    if (d != 0.0f && keys > 1) {
      c.icall_this(site(7), guest_addr::ScreenItemA_SetKeyframesPrivate, ch, 1u);
      c.icall_this(site(8), guest_addr::ScreenItemA_SetKeyframeX, ch, static_cast<uint32_t>(keys - 1), d);
    }
    c.icall_this(site(9), guest_addr::ScreenItemA_Play, ch, 0u, 1u);
    if (!sounded) {
      c.icall_cdecl(site(10), guest_addr::Sound_Start, HudGoalFly::kTakenSound);
      sounded = true;
    }
  }
  // This is also reached at once when the total is 0 or the element has no children.
  if (!unfinished) {
    st32(icons + HudElementValue::kValue, ld32(icons + HudElementValue::kValue) | (1u << (selected & 31)));
    // The -1 mark stops later refreshes from recounting the goal. It is written before the search
    // below, so the goal just finished cannot be chosen again.
    st16(entry + GoalCountEntry::kRemaining, HudElementState::kNoneWord);
    st32(entry + GV::kShown, HB::kNone);
    st32(self + HB::kSelected, HB::kNone);
    // The lowest index with something remaining wins. If there is none, kNextOpen is left as it
    // was.
    for (int32_t i = 0; i < lds32(self + HB::kCount); ++i) {
      if (lds16(entries + static_cast<uint32_t>(i) * GoalCountEntry::kSize + GoalCountEntry::kRemaining) >= 1) {
        st32(self + HB::kNextOpen, static_cast<uint32_t>(i));
        break;
      }
    }
  }
  c.ret(0);
}
