// The map panel's per-step input: stepping to another area (only to areas worth showing in area
// mode), stepping through the current area's markers, the notice to the owner on request, and
// the searches for the next or previous entered area with markers in the same world.
#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/map_tables.h"
#include "title/common/pad_input.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The step masks hold one bit each. They are handed to take_pressed_once, which also takes the
// press away from later askers in the same step.
constexpr uint32_t kInputStepForward = 0x400000;
constexpr uint32_t kInputStepBack = 1u << 20;
// Two bits, 0x40 and 0x04. The test is for a nonzero AND, so either bit alone triggers the step;
// kInputNextMarker pairs 0x80 and 0x08 the same way.
constexpr uint32_t kInputPreviousMarker = 0x44;
constexpr uint32_t kInputNextMarker = 0x88;
constexpr uint32_t kInputNotice = 0x1000;

// Gives 0 both for an unregistered area and for an object whose number is 0. A search from an
// unregistered area can therefore still end on areas of world 0.
uint32_t input_world_of(GuestContext& c, uint32_t ret, uint32_t key_a, uint32_t key_b) {
  c.icall_this(ret, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key_a, key_b);
  return c.g_eax != 0 ? ld32(c.g_eax + SmallObject::kNumberA) : 0u;
}

// The next (or previous) area after the current one whose flag 0 is set, which is registered,
// has map markers and lies in the world of the area the search started from. The current keys
// follow the candidate while searching and hold the start again on return.
void input_area_with_markers(GuestContext& c, const GuestSite& site, bool forward) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t start_a = ld32(self + AreaFlagTable::kCurrentKeyA);
  uint32_t start_b = ld32(self + AreaFlagTable::kCurrentKeyB);
  // Read once, before the loop moves the current keys, so that candidates are compared with the
  // start and not with each other.
  uint32_t start_world = input_world_of(c, site(1), start_a, start_b);
  int32_t n = lds32(guest_data::AreaTableCount);
  int32_t tried = 0;
  for (;;) {
    // Looked up afresh on each pass, because a rejected candidate has become the current keys by
    // then. Keys that are not in the table give a negative index, and the forward scan then begins
    // at entry 0.
    c.icall_std(site(2), guest_addr::AreaTable_Find, ld32(self + AreaFlagTable::kCurrentKeyA),
                ld32(self + AreaFlagTable::kCurrentKeyB));
    int32_t i = static_cast<int32_t>(c.g_eax);
    int32_t j = -1;
    if (forward) {
      // From the first entry that matches the current keys, which may lie before the candidate
      // they came from (a key B of 0 or -1 matches any).
      for (int32_t k = i + 1; k < n; ++k) {
        c.icall_this(site(3), guest_addr::BitGrid_GetBit, self, static_cast<uint32_t>(k),
                     static_cast<uint32_t>(AreaFlagTable::kEntered));
        if (c.g_eax != 0) {
          j = k;
          break;
        }
      }
    } else {
      // Mirrors the forward case for keys not in the table: with n = 5 the scan starts at entry 4.
      // Without this, an index of -1 would end the search before it looked at anything.
      if (i < 0) i = n;
      for (int32_t k = i - 1; k >= 0; --k) {
        c.icall_this(site(3), guest_addr::BitGrid_GetBit, self, static_cast<uint32_t>(k),
                     static_cast<uint32_t>(AreaFlagTable::kEntered));
        if (c.g_eax != 0) {
          j = k;
          break;
        }
      }
    }
    // The search fails when no further entry has the flag, when the entry holds no area, or when
    // the repeat check on tried stops it. The test on j must come first, as the entry address is
    // formed from it.
    if (j < 0 || lds32(map_area_entry(j) + AreaTable::kKeyA) == AreaTable::kNoArea ||
        map_area_search_repeats(tried)) {
      st32(self + AreaFlagTable::kCurrentKeyA, start_a);
      st32(self + AreaFlagTable::kCurrentKeyB, start_b);
      st32(out + AreaTable::kKeyA, 0xFFFFFFFFu);
      st32(out + AreaTable::kKeyB, 0xFFFFFFFFu);
      break;
    }
    uint32_t cand_a = ld32(map_area_entry(j) + AreaTable::kKeyA);
    uint32_t cand_b = ld32(map_area_entry(j) + AreaTable::kKeyB);
    // Stored before the checks, since each continue below resumes from the current keys. Without
    // this the next pass would find the same candidate again.
    st32(self + AreaFlagTable::kCurrentKeyA, cand_a);
    st32(self + AreaFlagTable::kCurrentKeyB, cand_b);
    c.icall_this(site(4), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, cand_a, cand_b);
    if (c.g_eax == 0) continue;
    // The lookup returns the first entry matching the keys, which need not be j. With {Q, 0} at 1
    // and {Q, 5} at 2, candidate 2 looks up as 1, and it is the flag of entry 1 that must be set
    // as well.
    c.icall_std(site(5), guest_addr::AreaTable_Find, cand_a, cand_b);
    int32_t k = static_cast<int32_t>(c.g_eax);
    if (k < 0) continue;
    c.icall_this(site(6), guest_addr::BitGrid_GetBit, self, static_cast<uint32_t>(k),
                 static_cast<uint32_t>(AreaFlagTable::kEntered));
    if (c.g_eax == 0) continue;
    c.icall_this(site(7), guest_addr::GameProgress_CountEntries, guest_data::GameProgress, MapMarker::kKindMap,
                 cand_a, cand_b, guest_addr::MapMarker_Filter, 0u);
    // The count is taken as signed, so a negative result rejects the area just as 0 does.
    if (static_cast<int32_t>(c.g_eax) <= 0) continue;
    if (input_world_of(c, site(8), cand_a, cand_b) != start_world) continue;
    // The keys are put back on success too. The search only reports an area through out; moving
    // there is left to the caller.
    st32(self + AreaFlagTable::kCurrentKeyA, start_a);
    st32(self + AreaFlagTable::kCurrentKeyB, start_b);
    st32(out + AreaTable::kKeyA, cand_a);
    st32(out + AreaTable::kKeyB, cand_b);
    break;
  }
  // The caller gets the out pointer back in eax, and the one stack argument, 4 bytes, is popped
  // here.
  c.g_eax = out;
  c.ret(4);
}

}  // namespace

GUEST_FUNCTION(0x1B10A0, AreaFlags_NextAreaWithMarkers) { input_area_with_markers(c, site, true); }

GUEST_FUNCTION(0x1B1220, AreaFlags_PreviousAreaWithMarkers) { input_area_with_markers(c, site, false); }

namespace {

// Makes p the current area and shows it, when p names one.
void input_change_area(GuestContext& c, uint32_t ret_select, uint32_t ret_sound, uint32_t self, uint32_t p) {
  uint32_t a = ld32(p + AreaTable::kKeyA);
  uint32_t b = ld32(p + AreaTable::kKeyB);
  // A failed search arrives here as a key A of -1. Leaving early keeps the current area and the
  // selection, and plays no sound.
  if (static_cast<int32_t>(a) == AreaTable::kNoArea) return;
  // Both keys are stored before the selection, because MapPanel_SelectArea reads the current area
  // in area mode and may replace it when it has no markers.
  st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA, a);
  st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB, b);
  c.icall_this(ret_select, guest_addr::MapPanel_SelectArea, self, a, b);
  c.icall_cdecl(ret_sound, guest_addr::Sound_Start, MapPanel::kSoundArea);
}

}  // namespace

// Runs the area steps first, then the marker steps and the notice, then panning, and advances the
// scene last. The screen flags are read from the panel again before each part instead of being
// kept, so a change made by a call in between takes effect within the same step.
GUEST_FUNCTION(0x1B1770, MapPanel_HandleInput) {
  uint32_t self = c.g_ecx;
  uint32_t table = guest_data::AreaFlagTable;
  {
    // One key pair serves all four area steps. Each of them fills it before input_change_area
    // reads it, so nothing carries over from one step to the next.
    GuestLocal p(c, AreaTable::kEntrySize);
    if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kStepsAreas) != 0) {
      if (take_pressed_once(c, site(1), kInputStepForward)) {
        if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kAreaMode) != 0) {
          c.call_this(site(2), AreaFlags_NextAreaWithMarkers, table, p.addr());
        } else {
          c.icall_std(site(3), guest_addr::AreaTable_Find,
                      ld32(table + AreaFlagTable::kCurrentKeyA),
                      ld32(table + AreaFlagTable::kCurrentKeyB));
          // The scan returns an entry index, not a pair, so the keys are fetched from the table
          // below. A negative index becomes the -1 pair that input_change_area ignores.
          c.icall_this(site(4), guest_addr::AreaFlags_ScanForward, table,
                       static_cast<uint32_t>(AreaFlagTable::kEntered), c.g_eax, 0u);
          int32_t j = static_cast<int32_t>(c.g_eax);
          st32(p + AreaTable::kKeyA, j < 0 ? 0xFFFFFFFFu : ld32(map_area_entry(j) + AreaTable::kKeyA));
          st32(p + AreaTable::kKeyB, j < 0 ? 0xFFFFFFFFu : ld32(map_area_entry(j) + AreaTable::kKeyB));
        }
        input_change_area(c, site(5), site(6), self, p.addr());
      }
      // Not an else: with both presses pending, the forward step is carried out first and the back
      // step then starts from the area it reached.
      if (take_pressed_once(c, site(7), kInputStepBack)) {
        if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kAreaMode) != 0) {
          c.call_this(site(8), AreaFlags_PreviousAreaWithMarkers, table, p.addr());
        } else {
          c.icall_this(site(9), guest_addr::AreaFlags_FindPrevious, table, p.addr(),
                       static_cast<uint32_t>(AreaFlagTable::kEntered), 0u);
        }
        input_change_area(c, site(10), site(11), self, p.addr());
      }
    }
    if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kFixedViews) != 0) {
      // Asks for the same bits as the steps above. When both flags are set, the press has already
      // been taken there and this step gets nothing.
      if (take_pressed_once(c, site(12), kInputStepForward)) {
        c.icall_this(site(13), guest_addr::AreaFlags_NextOpenArea, table, p.addr());
        input_change_area(c, site(14), site(15), self, p.addr());
      }
      if (take_pressed_once(c, site(16), kInputStepBack)) {
        c.icall_this(site(17), guest_addr::AreaFlags_PreviousOpenArea, table, p.addr());
        input_change_area(c, site(18), site(19), self, p.addr());
      }
    }
  }
  if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kAreaMode) != 0) {
    uint32_t pad = ld32(guest_data::PadManagerObject);
    uint32_t port = ld8(guest_data::ActivePadIndex);
    // The words are indexed by port, 4 bytes apart, so port 2 reads at offset 8. They are read
    // directly and nothing is used up.
    if ((ld32(pad + PadManagerBase::kPressed + 4 * port) & kInputPreviousMarker) != 0) {
      uint32_t old = ld32(self + MapPanel::kSelectedMarker);
      c.icall_this(site(20), guest_addr::MapPanel_PreviousMarker, self);
      // The sound depends on the selection having really changed, so a step that leaves it alone
      // stays silent.
      if (ld32(self + MapPanel::kSelectedMarker) != old) {
        c.icall_cdecl(site(21), guest_addr::Sound_Start, MapPanel::kSoundMarker);
      }
    }
    if ((ld32(pad + PadManagerBase::kPressed + 4 * port) & kInputNextMarker) != 0) {
      uint32_t old = ld32(self + MapPanel::kSelectedMarker);
      c.icall_this(site(22), guest_addr::MapPanel_NextMarker, self);
      if (ld32(self + MapPanel::kSelectedMarker) != old) {
        c.icall_cdecl(site(23), guest_addr::Sound_Start, MapPanel::kSoundMarker);
      }
    }
    // The per-port event word beside the newly-pressed words.
    if ((ld32(pad + PadManagerBase::kReleased + 4 * port) & kInputNotice) != 0) {
      // The message is part of the panel and is reused. Its key fields are not written here, so
      // the notice carries the area keys that were already in it.
      uint32_t message = self + MapPanel::kMessage;
      st32(message + PanelMessage::kKind, static_cast<uint32_t>(PanelMessage::kKindMarkerRequest));
      st32(message + PanelMessage::kSender, ld32(self + MapPanel::kObjectId));
      st32(message + PanelMessage::kDetail, static_cast<uint32_t>(PanelMessage::kDetailNone));
      st32(message + PanelMessage::kMarker, 0);
      c.vcall(site(24), self, MapPanel::kSlotNotify, message, 0u);
    }
    // Comes after the marker steps so that it works from the new selection. It runs on each step
    // in area mode, whether or not a button was pressed.
    c.icall_this(site(25), guest_addr::MapPanel_UpdateView, self);
  }
  if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kPans) != 0) {
    c.vcall(site(26), self, MapPanel::kSlotPan);
  }
  // Nothing sets eax after this call, so its result is also what this method returns.
  c.icall_this(site(27), guest_addr::ScreenObject_AdvanceScene, self);
  c.ret(0);
}
