// The HudElement's per-frame update: the focus check, change detection against the live game
// value, suppression, the visibility states with their slide or show sequences, the countdown
// child of the currency element, and the stepping of the shown values towards the live ones.
// Every switch reads the title's own tables and runs the block whose address the table names.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_objects_1/hud_element_state.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

namespace ST = HudElementState;
namespace IV = HudItemView;
namespace PV = HudProgressView;
namespace HU = HudUpdate;
namespace HB = HudElementBuffer;

// Stands in for a table word when the index is out of range. It equals none of the listed block
// addresses, so update_block turns it into -1 and the caller takes its no-block path.
constexpr uint32_t kUpdateNoBlock = 0xFFFFFFFFu;

// The position of target among the blocks, or -1.
template <size_t N>
int32_t update_block(uint32_t target, const uint32_t (&blocks)[N]) {
  // The position found also indexes the caller's parallel arrays, so a block list and the arrays
  // beside it must be reordered together.
  for (size_t i = 0; i < N; ++i)
    if (blocks[i] == target) return static_cast<int32_t>(i);
  return -1;
}

// The word of a table indexed by position, or kUpdateNoBlock when the index is out of range.
uint32_t update_table_word(uint32_t table, uint32_t index, uint32_t last) {
  // The last index is inclusive and the index is unsigned. Callers pass a value minus one, so a
  // value of 0 wraps to 0xFFFFFFFF and fails the same single test as a value that is too large; no
  // separate check for zero is needed.
  return index <= last ? ld32(table + 4 * index) : kUpdateNoBlock;
}

// Guest floats are widened to double for the arithmetic, which loses nothing. Rounding happens
// where a step goes through c.fprec or is narrowed again for a store, so those calls are part of
// the result and not decoration.
double upd_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The frame-rate integer read as unsigned.
double update_rate(GuestContext& c) { return x87_step::fild_unsigned(c, ld32(guest_data::BaseRate)); }

// One frame's locals.
struct HudFrame {
  uint32_t self = 0;
  // Zero when the element has no record. The id is then 0 too, and detection, visibility and value
  // stepping are all skipped for the frame.
  uint32_t record = 0;
  uint32_t id = 0;
  // Filled, like display, only once both the record and the focus are known to be nonzero; the
  // step functions rely on that.
  uint16_t flags = 0;
  uint32_t display = 0;
  uint32_t focus = 0;
  // Lives for one frame. Detection raises it, suppression and holding back clear it, and
  // update_visibility turns what is left into display time.
  bool attention = false;
  uint8_t timer_flag = 0;
};

// Raises the frame's flag and stores how long the element should stay up. The stored duration has
// no effect by itself: update_visibility copies it to kTimeLeft only if the flag survives
// suppression and the element is still bound.
void update_changed(HudFrame& f, float duration) {
  f.attention = true;
  stf32(f.self + HudElement::kAttention, duration);
}

// Read as signed. Callers that use it as a table index cast it to unsigned first, so negative
// values drop out in the range test.
int32_t upd_value(const HudFrame& f) { return lds32(f.self + HudElementValue::kValue); }
int32_t upd_second(const HudFrame& f) { return lds32(f.self + ST::kSecond); }

// Whether the active character is of the character class (its descriptor chain).
bool update_is_character(GuestContext& c, uint32_t ret, uint32_t character) {
  // The virtual call at slot 0 leaves the object's class descriptor in eax for the chain search.
  // The character must not be zero; the callers test that first.
  c.vcall(ret, character, 0);
  return class_chain_contains(c.g_eax, guest_data::CharacterC_TypeDescriptor);
}

// The selected-counter detection: the four counters by bit value 1, 4, 2, 8, their live counts
// at +20, +24, +28, +32 and last shown counts at +860, +861, +862, +863.
struct CounterPair {
  uint32_t bit, live, shown;
};
// The order matters when several counts have changed at once: the scan of a hidden element takes
// the first mismatch, so bit 4 is presented before bit 2.
constexpr CounterPair kUpdateCounters[4] = {{1, PV::kCounter20, ST::kShownCount1},
                                            {4, PV::kCounter24, ST::kShownCount4},
                                            {2, PV::kCounter28, ST::kShownCount2},
                                            {8, PV::kCounter32, ST::kShownCount8}};

// Works in two halves. While the element is hidden it chooses which counter to present next; while
// it is on screen it either extends the stay of the current counter or cuts it short, so that the
// hidden half can choose again after the element has left.
void detect_selected_counter(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t progress = guest_data::GameProgressRecord;
  uint32_t self = f.self;
  uint32_t selection = ld32(progress + PV::kSelection);
  if (lds16(self + ST::kVisibility) == 0) {
    bool selection_changed = false;
    // The value goes back to the selection whenever they differ, but attention is raised only if
    // the last shown mode differs as well. Example: with selection 1 and shown mode 1, a count
    // change had set the value to 4; the next hidden frame puts 1 back without showing the element
    // for it.
    if (selection != static_cast<uint32_t>(upd_value(f))) {
      st32(self + HudElementValue::kValue, selection);
      if (selection != ld8(self + ST::kShownMode)) {
        st8(self + ST::kShownMode, static_cast<uint8_t>(selection));
        update_changed(f, HU::kSelectionAttention);
        selection_changed = true;
      }
    }
    // Counts are looked at only when the selection has not already claimed this frame. One counter
    // is taken per appearance; the others still differ from their shown counts and are found by a
    // later hidden frame.
    if (!selection_changed && !f.attention) {
      for (const CounterPair& k : kUpdateCounters) {
        if (ld8(progress + k.live) != ld8(self + k.shown)) {
          st32(self + HudElementValue::kValue, k.bit);
          update_changed(f, HU::kCountAttention);
          break;
        }
      }
    }
    const uint32_t blocks[] = {guest_addr::HudElement_Update_Entry1A01F5, guest_addr::HudElement_Update_Entry1A0213,
                               guest_addr::HudElement_Update_Entry1A0231, guest_addr::HudElement_Update_Entry1A024F};
    const uint32_t pictures[] = {0x6000031, 0x6000032, 0x6000033, 0x6000030};
    const uint32_t shown[] = {ST::kShownCount1, ST::kShownCount4, ST::kShownCount2, ST::kShownCount8};
    // The title's table maps the value to a block, and the block's position picks the picture and
    // the shown count. A value without a block leaves both the picture and the second value as
    // they were.
    int32_t b = update_block(update_table_word(guest_data::HudElement_Update_PictureJumpTable,
                                               static_cast<uint32_t>(upd_value(f)) - 1, HU::kCounterIndexLast),
                             blocks);
    if (b >= 0) {
      c.icall_this(site(10), guest_addr::ScreenObject_SetWord652, self, pictures[b]);
      // Loads the last shown count, not the live one. With 3 shown and 5 live the element opens at
      // 3, and step_sub_kind then counts it up to 5 in view.
      st32(self + ST::kSecond, static_cast<uint32_t>(lds8(self + shown[b])));
    }
    return;
  }
  // Another counter has changed while this one is on screen, so the remaining time is dropped to
  // make the element leave. The next test can raise attention again if the current count still
  // lags, which lets that count finish first.
  for (const CounterPair& k : kUpdateCounters) {
    if (ld8(progress + k.live) != ld8(self + k.shown) && k.bit != static_cast<uint32_t>(upd_value(f))) {
      f.attention = false;
      stf32(self + HudElement::kTimeLeft, 0.0f);
    }
  }
  const uint32_t blocks[] = {guest_addr::HudElement_Update_Entry1A02F8, guest_addr::HudElement_Update_Entry1A0307,
                             guest_addr::HudElement_Update_Entry1A0310, guest_addr::HudElement_Update_Entry1A031F};
  const uint32_t live[] = {PV::kCounter20, PV::kCounter24, PV::kCounter28, PV::kCounter32};
  int32_t b = update_block(update_table_word(guest_data::HudElement_Update_ShownCountJumpTable,
                                             static_cast<uint32_t>(upd_value(f)) - 1, HU::kCounterIndexLast),
                           blocks);
  if (b >= 0 && lds8(progress + live[b]) != upd_second(f)) update_changed(f, HU::kCountAttention);
  // Comes last on purpose: a new selection cancels even the attention that the count test just
  // raised, so the element leaves and returns with the new selection.
  if (selection != static_cast<uint32_t>(upd_value(f)) && selection != ld8(self + ST::kShownMode)) {
    f.attention = false;
    stf32(self + HudElement::kTimeLeft, 0.0f);
  }
}

void detect_sub_kind(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t progress = guest_data::GameProgressRecord;
  const uint32_t blocks[] = {guest_addr::HudElement_Update_Entry1A0111, guest_addr::HudElement_Update_Entry1A0367,
                             guest_addr::HudElement_Update_Entry1A039F, guest_addr::HudElement_Update_Entry1A03BF,
                             guest_addr::HudElement_Update_Entry1A03DE};
  // The sub-kind starts at 1 in the table. A kind of 0 or a negative one wraps to a large index,
  // finds no block, and ends detection with no change.
  uint32_t index = static_cast<uint32_t>(lds16(f.self + ST::kCursorKind)) - 1;
  int32_t b = update_block(update_table_word(guest_data::HudElement_Update_SubKindJumpTable, index, HU::kSubKindLast),
                           blocks);
  // Records that share a sub-kind are told apart by this flag, which picks one half of a pair of
  // counts in the progress record. step_sub_kind makes the same choice for the 80 and 82 pair, so
  // the two must agree.
  bool second_of_pair = (f.flags & HudRecordFlags::kSecondOfPair) != 0;
  int32_t live = 0;
  switch (b) {
    case 0:
      detect_selected_counter(c, site, f);
      return;
    case 1:
      live = ld16(progress + (second_of_pair ? PV::kPair76 : PV::kPair78));
      break;
    case 2:
      live = lds16(progress + PV::kCounter36);
      break;
    case 3:
      live = lds16(progress + (second_of_pair ? PV::kPair82 : PV::kPair80));
      break;
    case 4:
      live = lds16(progress + PV::kValue84);
      break;
    default:
      return;  // the end of the detection
  }
  // The comparison is with the number shown at present, not with the last live value. While
  // step_sub_kind is still counting, the two differ and attention is raised again, so the stay
  // effectively starts once the count has arrived.
  if (live != upd_second(f)) update_changed(f, HU::kDefaultAttention);
}

// Whether x lies outside bar - band .. bar + band.
bool update_outside_band(GuestContext& c, double x, double bar) {
  // A tolerance is needed because the bar is stored as a float while the live value is computed in
  // double. The comparisons are strict, so a value exactly on either edge counts as unchanged.
  double band = upd_f(guest_data::FloatThousandth);
  return x < c.fprec(bar - band) || x > c.fprec(bar + band);
}

// The meter detection. Returns false when the title's table names a word that is no block.
bool detect_meter(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t self = f.self;
  uint32_t progress = guest_data::GameProgressRecord;
  st8(self + ST::kAsText, 0);
  uint32_t bits = ld32(guest_data::ProgressDerivedBits);
  // Without its own mode, the meter is compared through the same two formulas that step_meter_bars
  // uses to store the bar. Change one place without the other and the bar would keep differing
  // from the live value, holding the element on screen.
  if ((f.flags & HudRecordFlags::kOwnMode) == 0) {
    double v;
    if ((f.flags & HudRecordFlags::kScaledMeter) != 0) {
      c.icall_this(site(11), guest_addr::GameProgress_MeterScaled, progress);
      v = c.fpop();
    } else {
      v = c.fprec(upd_f(progress + PV::kMeter72) * upd_f(guest_data::FloatTenth));
    }
    if (update_outside_band(c, v, upd_f(self + ST::kBar))) update_changed(f, HU::kDefaultAttention);
    // The plain meter may carry a second bar for the active character. A positive character meter
    // keeps the element up even when the main meter has not moved.
    if ((f.flags & HudRecordFlags::kScaledMeter) == 0 && lds32(self + IV::kIconCount) > 1) {
      uint32_t character = ld32(guest_data::ActiveCharacter);
      if (character != 0 && update_is_character(c, site(12), character) &&
          ldf32(character + HU::kCharacterMeter) > 0.0f)
        update_changed(f, HU::kDefaultAttention);
    }
    return true;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return true;
  // Starts equal to the stored bar, so a mode that does not read a live meter reports no change
  // through the band test below.
  double x = upd_f(self + ST::kBar);
  double frames = HU::kMeterDefaultFrames;
  uint32_t mode = static_cast<uint32_t>(upd_value(f));
  // The mode is compared as unsigned, so a negative value skips the table just like one past the
  // end.
  if (mode <= HU::kMeterModeLast) {
    uint32_t target = ld32(guest_data::HudElement_Update_MeterModeJumpTable + 4 * mode);
    const uint32_t blocks[] = {guest_addr::HudElement_Update_Entry1A0436, guest_addr::HudElement_Update_Entry1A04CF,
                               guest_addr::HudElement_Update_Entry1A0556, guest_addr::HudElement_Update_Entry1A059A,
                               guest_addr::HudElement_Update_Entry1A05E6};
    bool flag580 = ld8(f.display + ScreenGroup::kFlag580) != 0;
    switch (update_block(target, blocks)) {
      case 0:
        // The idle mode picks a special meter in a fixed priority: meter A, then meter B, then the
        // group's flag. When several are active at once, the earlier test wins.
        if ((bits & PV::kMeterModeABit) != 0) {
          st32(self + HudElementValue::kValue, 2);
          c.icall_this(site(13), guest_addr::GameProgress_MeterA, progress);
          double a = c.fpop();
          stf32(self + ST::kBar, static_cast<float>(a));
          // The bar jumps straight to the new meter, and the constant is added to x to push it out
          // of the band. With a meter of 0.4 the bar becomes 0.4 and x 1.4, so the switch counts
          // as a change although the bar already matches.
          x = c.fprec_add(a, upd_f(guest_data::FloatOne));
        } else if ((bits & PV::kMeterModeBBit) != 0) {
          st32(self + HudElementValue::kValue, 3);
          c.icall_this(site(14), guest_addr::GameProgress_MeterB, progress);
          double b = c.fpop();
          stf32(self + ST::kBar, static_cast<float>(b));
          x = c.fprec_add(b, upd_f(guest_data::FloatOne));
        } else if (flag580) {
          st32(self + HudElementValue::kValue, 4);
          stf32(self + ST::kBar, ldf32(f.display + ScreenGroup::kGoalFraction));
          frames = update_rate(c);
          f.attention = true;
        }
        break;
      case 1: {
        c.icall_this(site(15), guest_addr::GameProgress_MeterScaled, progress);
        x = c.fpop();
        c.icall_this(site(16), guest_addr::Character_IsKind4OrStateIn48To54, character);
        // Going back to the idle mode needs an exact match with the stored bar, not the tolerance
        // used below, and the character test must also answer no.
        if (c.al() == 0 && x == upd_f(self + ST::kBar)) st32(self + HudElementValue::kValue, 0);
        break;
      }
      case 2:
        c.icall_this(site(17), guest_addr::GameProgress_MeterA, progress);
        x = c.fpop();
        // While the mode's bit is set, attention is renewed on each frame. Once it clears, the
        // value drops to 0, and the idle mode chooses afresh on the next frame; the reading in x
        // can still count as a last change in this one.
        if ((bits & PV::kMeterModeABit) != 0)
          f.attention = true;
        else
          st32(self + HudElementValue::kValue, 0);
        break;
      case 3:
        frames = HU::kMeterBFrames;
        c.icall_this(site(18), guest_addr::GameProgress_MeterB, progress);
        x = c.fpop();
        if ((bits & PV::kMeterModeBBit) != 0)
          f.attention = true;
        else
          st32(self + HudElementValue::kValue, 0);
        break;
      case 4:
        if (!flag580) {
          st32(self + HudElementValue::kValue, 0);
        } else {
          frames = update_rate(c);
          f.attention = true;
        }
        break;
      default:
        // The table names an address outside the known blocks, so control is handed to that
        // address. The false result must travel up to HudElement_Update, which returns at once
        // without running the later steps.
        c.ijump(target);
        return false;
    }
  }
  // Gathers both routes to attention, the moved bar and the flag set by a mode, so that the
  // duration chosen by the mode is stored in one place.
  if (update_outside_band(c, x, upd_f(self + ST::kBar)) || f.attention) {
    f.attention = true;
    stf32(self + HudElement::kAttention, static_cast<float>(frames));
  }
  return true;
}

void detect_goal_list(GuestContext& c, const GuestSite& site, HudFrame& f) {
  // The list shows one entry at a time. kSelected is the entry on screen and kNextOpen the one
  // waiting; a change of entry goes through a full hide and show, spread over several frames.
  uint32_t self = f.self;
  st8(self + ST::kAsText, 0);
  if (lds32(self + HB::kNextOpen) != -1) {
    stf32(self + HudElement::kAttention, 0.0f);
    stf32(self + HudElement::kTimeLeft, 0.0f);
    // The waiting entry replaces the selected one only when the element is hidden, so the contents
    // do not change in view. Until then the two zeroed times make it leave.
    if (lds16(self + ST::kVisibility) == 0) {
      st32(self + HB::kSelected, ld32(self + HB::kNextOpen));
      st32(self + HB::kNextOpen, HB::kNone);
    }
  } else {
    c.icall_this(site(19), guest_addr::HudElement_RefreshList, self, f.focus);
    // Read after the refresh so that the scan below works with the current selection.
    int32_t selected = lds32(self + HB::kSelected);
    if (selected == -1 || ld8(self + HudElement::kHeldBack) != 0) {
      stf32(self + HudElement::kAttention, 0.0f);
      stf32(self + HudElement::kTimeLeft, 0.0f);
    } else {
      update_changed(f, HU::kStayAttention);
    }
    // Without an array (its allocation failed) there is nothing to scan.
    uint32_t entries = ld32(self + HB::kEntries);
    if (entries != 0) {
      // The first other entry whose remaining count differs from its shown count becomes the
      // waiting one. An entry with nothing left overrides it and ends the scan. Example: entry 0
      // is selected, entry 2 has changed and entry 3 has reached 0; the waiting entry is first 2,
      // then 3.
      for (int32_t i = 0; i < lds32(self + HB::kCount); ++i) {
        uint32_t e = entries + static_cast<uint32_t>(i) * GoalCountEntry::kSize;
        int32_t live = lds16(e + GoalCountEntry::kRemaining);
        if (live != lds32(e + HudGoalView::kShown) && i != selected && lds32(self + HB::kNextOpen) == -1)
          st32(self + HB::kNextOpen, static_cast<uint32_t>(i));
        if (live == 0) {
          st32(self + HB::kNextOpen, i == selected ? HB::kNone : static_cast<uint32_t>(i));
          break;
        }
      }
      // A finished selected entry is not pushed aside by another change. It stays selected until
      // step_goal_entry has shown its zero and moves the list on.
      if (selected != -1 &&
          lds16(entries + static_cast<uint32_t>(selected) * GoalCountEntry::kSize + GoalCountEntry::kRemaining) == 0)
        st32(self + HB::kNextOpen, HB::kNone);
    }
  }
  // Runs after both branches, so in counter mode it overrides the zero duration set above and
  // keeps the list up.
  if (ld8(f.display + ScreenGroup::kCounterMode) != 0) update_changed(f, static_cast<float>(update_rate(c)));
}

// Step 2. Returns false when the title's table names a word that is no block (the frame then
// left through the indirect-jump path).
bool update_detect(GuestContext& c, const GuestSite& site, HudFrame& f) {
  // The subtraction is unsigned: an id below the first one wraps to a large offset and is skipped
  // by the same test as an id beyond the span. Such elements have no change detection.
  uint32_t offset = f.id - HU::kFirstId;
  if (offset > HU::kDetectSpan) return true;
  // The lookup has two stages: a byte table maps the id to a case, and a word table maps the case
  // to a block. Several ids can therefore share one block.
  uint32_t entry = ld8(guest_data::HudElement_Update_DetectCaseIndex + offset);
  uint32_t target = ld32(guest_data::HudElement_Update_DetectJumpTable + 4 * entry);
  const uint32_t blocks[] = {
      guest_addr::HudElement_Update_Entry1A004F, guest_addr::HudElement_Update_Entry1A008D,
      guest_addr::HudElement_Update_Entry1A00A4, guest_addr::HudElement_Update_Entry1A00B9,
      guest_addr::HudElement_Update_Entry1A00CE, guest_addr::HudElement_Update_Entry1A00E7,
      guest_addr::HudElement_Update_Entry1A00F9, guest_addr::HudElement_Update_Entry1A03ED,
      guest_addr::HudElement_Update_Entry1A071B, guest_addr::HudElement_Update_Entry1A0730,
      guest_addr::HudElement_Update_Entry1A075B, guest_addr::HudElement_Update_Entry1A077C,
      guest_addr::HudElement_Update_Entry1A079F, guest_addr::HudElement_Update_Entry1A08B8};
  uint32_t self = f.self;
  uint32_t progress = guest_data::GameProgressRecord;
  uint32_t bits = ld32(guest_data::ProgressDerivedBits);
  // Taken once before the switch. The simple cases compare it with the live value that
  // update_step_values later copies or steps into the element, so a mismatch disappears once the
  // value has been taken over.
  int32_t value = upd_value(f);
  switch (update_block(target, blocks)) {
    // The currency element also asks for attention while a countdown runs and while the pending
    // amount is zero or more, even if the balance already equals the shown value. No pending
    // amount is marked by a negative word.
    case 0:
      if (lds32(progress + PV::kBalance) != value || (bits & PV::kCountdownBit) != 0 ||
          lds16(self + HudElementValue::kPending) >= 0)
        update_changed(f, HU::kDefaultAttention);
      break;
    case 1:
      c.icall_this(site(20), guest_addr::GameProgress_CountItem, progress, 0xFFFFFFFFu);
      if (static_cast<int32_t>(c.g_eax) != value) update_changed(f, HU::kDefaultAttention);
      break;
    case 2:
      c.icall_this(site(21), guest_addr::GameProgress_GetByte86, progress);
      if (static_cast<int32_t>(c.g_eax) != value) update_changed(f, HU::kDefaultAttention);
      break;
    case 3:
      c.icall_this(site(22), guest_addr::GameProgress_GetByte87, progress);
      if (static_cast<int32_t>(c.g_eax) != value) update_changed(f, HU::kDefaultAttention);
      break;
    case 4:
      if (static_cast<int32_t>((bits >> PV::kYesNoShift) & 1) != value) update_changed(f, HU::kDefaultAttention);
      break;
    case 5:
      if (lds8(progress + PV::kCounter16) != value) update_changed(f, HU::kDefaultAttention);
      break;
    case 6:
      detect_sub_kind(c, site, f);
      break;
    case 7:
      // The meter has a jump table of its own, so its result is passed on unchanged; a false here
      // ends the frame as well.
      return detect_meter(c, site, f);
    case 8:
      st8(self + ST::kAsText, 0);
      if (ld8(f.display + ScreenGroup::kByte585) != 0) update_changed(f, static_cast<float>(update_rate(c)));
      break;
    case 9:
      if (lds32(f.display + ScreenGroup::kGoalCount) > 0) {
        update_changed(f, HU::kStayAttention);
        st8(self + ST::kAsText, 0);
      }
      break;
    case 10:
      if (ld8(f.display + ScreenGroup::kTimerShown) != 0) update_changed(f, static_cast<float>(update_rate(c)));
      break;
    case 11:
      c.icall_this(site(23), guest_addr::TwoBitIdStates_TakeChanged, guest_data::TwoBitIdStates);
      if (c.al() != 0) update_changed(f, HU::kNewItemAttention);
      break;
    case 12:
      detect_goal_list(c, site, f);
      break;
    case 13:
      break;
    default:
      c.ijump(target);
      return false;
  }
  return true;
}

// Moves the element one slide step in or out; answers whether the end was already reached.
bool update_slide(GuestContext& c, HudFrame& f, bool coming_in) {
  // The flags are tested in the order left, right, below, and an element with none of them slides
  // from above. The end test uses the position before the step: with home at 20, y at 18 and a
  // step of 4, y becomes 22 and the answer is false; the next frame answers true and leaves 22 in
  // place.
  uint32_t self = f.self;
  double sx = upd_f(guest_data::Float_2F1A44);
  double sy = upd_f(guest_data::FloatFour);
  double x = upd_f(self + HudElement::kLayoutX);
  double y = upd_f(self + HudElement::kLayoutY);
  double slide = upd_f(self + ST::kSlide);
  uint32_t at;
  double step;
  bool done;
  if ((f.flags & HudRecordFlags::kFromLeft) != 0) {
    at = HudElement::kLayoutX;
    done = coming_in ? x >= upd_f(self + HudElement::kHomeX) : x <= -slide;
    step = coming_in ? c.fprec(x + sx) : c.fprec(x - sx);
  } else if ((f.flags & HudRecordFlags::kFromRight) != 0) {
    at = HudElement::kLayoutX;
    // Coming in ends at the home position. Going out ends at the slide distance beyond the far
    // screen extent, whereas from the left the end is simply minus the slide distance.
    done = coming_in ? x <= upd_f(self + HudElement::kHomeX)
                     : x >= c.fprec(slide + upd_f(guest_data::ScreenLayout_InverseScaleX));
    step = coming_in ? c.fprec(x - sx) : c.fprec(x + sx);
  } else if ((f.flags & HudRecordFlags::kFromBelow) != 0) {
    at = HudElement::kLayoutY;
    done = coming_in ? y <= upd_f(self + HudElement::kHomeY)
                     : y >= c.fprec(slide + upd_f(guest_data::ScreenLayout_InverseScaleY));
    step = coming_in ? c.fprec(y - sy) : c.fprec(y + sy);
  } else {
    at = HudElement::kLayoutY;
    done = coming_in ? y >= upd_f(self + HudElement::kHomeY) : y <= -slide;
    step = coming_in ? c.fprec(y + sy) : c.fprec(y - sy);
  }
  if (!done) stf32(self + at, static_cast<float>(step));
  return done;
}

// Step 3. Returns false when the state table names a word that is no block.
bool update_visibility(GuestContext& c, const GuestSite& site, HudFrame& f) {
  // The states are 0 hidden, 1 coming in, 2 shown and 3 leaving. Suppression and binding first
  // adjust the state and the times, then one branch of the state machine runs, so a newly raised
  // element already takes its first step in this frame.
  uint32_t self = f.self;
  // Suppression.
  if (ld8(self + HudElement::kForced) == 0 && (f.flags & HU::kHideWhileCaption) != 0) {
    // In group modes 0 and 3 the element gives way only while the caption box is showing; in the
    // other modes it is suppressed outright. A forced element skips the test.
    int32_t mode = lds32(f.display + HU::kGroupMode);
    bool suppress = true;
    if (mode == 0 || mode == 3) {
      c.icall_this(site(24), guest_addr::CaptionBox_IsShowing, f.display + ScreenGroup::kCaptionBox);
      suppress = c.al() != 0;
    }
    if (suppress) {
      // All three must go together. The zero time makes a shown element start leaving in this same
      // frame, and the cleared flag stops the binding branch below from refilling that time.
      stf32(self + HudElement::kTimeLeft, 0.0f);
      stf32(self + HudElement::kAttention, 0.0f);
      f.attention = false;
    }
  }
  // A held-back element is waiting to leave before it adopts a new focus. Ignoring its attention
  // keeps it from coming back until HudElement_Update has released it.
  if (ld8(self + HudElement::kHeldBack) != 0) f.attention = false;
  // Binding and attention.
  bool bound = false;
  // The element belongs to the object table cursor's present place only if both the kind and the
  // word match. The word is fetched only after the kind has matched.
  if (lds16(self + ST::kCursorKind) == lds32(guest_data::ObjectTableCursor + CursorKindView::kKind)) {
    c.icall_this(site(25), guest_addr::ObjectTableCursor_GetWord40, guest_data::ObjectTableCursor);
    bound = lds16(self + ST::kCursorWord) == static_cast<int32_t>(c.g_eax);
  }
  uint32_t state = ld16(self + ST::kVisibility);
  if (bound) {
    if (f.attention && state <= HU::kStateLast) {
      uint32_t target = ld32(guest_data::HudElement_Update_StateJumpTable + 4 * state);
      const uint32_t blocks[] = {guest_addr::HudElement_Update_Entry1A098A, guest_addr::HudElement_Update_Entry1A09A1,
                                 guest_addr::HudElement_Update_Entry1A09AF};
      int32_t b = update_block(target, blocks);
      if (b < 0) {
        c.ijump(target);
        return false;
      }
      // Only the first block starts the element coming in; the other two just refresh the
      // remaining time.
      if (b == 0) st16(self + ST::kVisibility, 1);
      st32(self + HudElement::kTimeLeft, ld32(self + HudElement::kAttention));
    }
  } else {
    // Clearing the kind drops the binding instead of suspending it, so the cursor returning to the
    // old kind does not revive the element by itself. A visible element is sent out with its time
    // and pending amount cleared; a hidden one has its tree closed.
    st16(self + ST::kCursorKind, ST::kNoneWord);
    if (state == 0) {
      c.icall_this(site(26), guest_addr::ScreenItemA_CloseTree, self);
    } else if (state == 1 || state == 2) {
      st16(self + ST::kVisibility, 3);
      stf32(self + HudElement::kTimeLeft, 0.0f);
      st16(self + HudElementValue::kPending, ST::kNoneWord);
    }
  }
  // The state machine.
  state = ld16(self + ST::kVisibility);
  bool animated = ld8(self + ST::kAnimatedShow) != 0;
  if (state == 1) {
    if (!animated) {
      if (update_slide(c, f, true)) st16(self + ST::kVisibility, 2);
    } else {
      // The sequence is selected only if it is not already the current one, so a running show
      // animation is not selected anew on each frame.
      if (ld32(ld32(self + IV::kAnimEntry)) != ST::kShowSequence)
        c.icall_this(site(27), guest_addr::ScreenItemA_SelectTrack, self, ST::kShowSequence);
      int32_t anim = lds32(self + IV::kAnimState);
      // A finished show sequence moves the element to the shown state and starts the shown
      // sequence. A sequence that is neither finished nor playing has not been started yet, so it
      // is started here.
      if (anim == IV::kAnimFinished) {
        st16(self + ST::kVisibility, 2);
        c.icall_this(site(28), guest_addr::ScreenItemA_SelectTrack, self, HU::kShownSequence);
        c.icall_this(site(29), guest_addr::ScreenItemA_Play, self, 1u, 1u);
      } else if (anim != IV::kAnimPlaying) {
        c.icall_this(site(30), guest_addr::ScreenItemA_Play, self, 0u, 1u);
      }
    }
    int32_t selected = lds32(self + HB::kSelected);
    // When the list arrives with a goal that has nothing left, value stepping is delayed.
    // update_step_values runs later in the same frame and honours the delay, so the finished goal
    // stays in view before the list moves on.
    if (lds16(self + ST::kVisibility) == 2 && f.id == HudElementId::kGoalList && selected >= 0 &&
        lds16(ld32(self + HB::kEntries) + static_cast<uint32_t>(selected) * GoalCountEntry::kSize +
              GoalCountEntry::kRemaining) == 0)
      st16(self + HudElementValue::kSteps, static_cast<uint16_t>(HU::kGoalArrivalDelay));
  } else if (state == 2) {
    double left = upd_f(self + HudElement::kTimeLeft);
    // Only a positive time is counted down, and it is clamped at 0 because leaving is triggered by
    // exact equality with zero. With 0.5 left and a step of 1 the result is 0, not -0.5. A
    // negative time is neither reduced nor equal to zero, so it keeps the element up until
    // something else writes it.
    if (left > 0.0) {
      double t = c.fprec(left - upd_f(guest_data::BaseOverFrameRate));
      stf32(self + HudElement::kTimeLeft, t < 0.0 ? 0.0f : static_cast<float>(t));
    }
    if (ldf32(self + HudElement::kAttention) > ldf32(guest_data::FloatMinusOne)) st8(self + HudElement::kForced, 0);
    if (ldf32(self + HudElement::kTimeLeft) == 0.0f) {
      st16(self + ST::kVisibility, 3);
      st16(self + HudElementValue::kPending, ST::kNoneWord);
      if (f.id == HudElementId::kGoalList && ld8(f.display + ScreenGroup::kCounterMode) == 0) {
        for (uint32_t ch = ld32(self + IV::kFirstChild); ch != 0; ch = ld32(ch + IV::kNextSibling))
          c.icall_this(site(31), guest_addr::ScreenItemA_Stop, ch);
      }
    }
  } else if (state == 3) {
    // Mirrors the coming-in state: either the slide reaches its outer end or the hide sequence
    // finishes, and the state then becomes 0. Selection of a new focus or a new list entry waits
    // for that 0.
    if (!animated) {
      if (update_slide(c, f, false)) st16(self + ST::kVisibility, 0);
    } else {
      if (ld32(ld32(self + IV::kAnimEntry)) != HU::kHideSequence)
        c.icall_this(site(32), guest_addr::ScreenItemA_SelectTrack, self, HU::kHideSequence);
      int32_t anim = lds32(self + IV::kAnimState);
      if (anim == IV::kAnimFinished)
        st16(self + ST::kVisibility, 0);
      else if (anim != IV::kAnimPlaying)
        c.icall_this(site(33), guest_addr::ScreenItemA_Play, self, 0u, 1u);
    }
  }
  // The countdown child of the currency element.
  state = ld16(self + ST::kVisibility);
  if ((state == 1 || state == 2) && f.id == HudElementId::kCurrency) {
    if ((ld32(guest_data::ProgressDerivedBits) & PV::kCountdownBit) == 0) {
      c.icall_this(site(34), guest_addr::ScreenItemA_HideTree, self, HU::kCountdownChild, 0u);
      return true;
    }
    c.icall_this(site(35), guest_addr::ScreenItemA_ShowTree, self, HU::kCountdownChild, 0u);
    // While paused, the countdown stays visible but is not advanced, since the tick below happens
    // in this function.
    if ((ld8(guest_data::GameStateFlags) & HU::kPaused) != 0) return true;
    // Must be read before the tick; the blink test needs the countdown from both sides of it.
    float old = ldf32(guest_data::ProgressCountdown);
    c.icall_this(site(36), guest_addr::GameProgressRecord_TickCountdown, guest_data::GameProgressRecord);
    float now_frames = ldf32(guest_data::ProgressCountdown);
    // Clearing the bit at zero ends the countdown: the next pass hides the child, and detection no
    // longer asks for attention because of it.
    if (now_frames == 0.0f)
      st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) & ~PV::kCountdownBit);
    c.icall_this(site(37), guest_addr::ScreenItemA_FindChildByKey, self, HU::kCountdownChild);
    uint32_t child = c.g_eax;
    double r = c.fprec_div(upd_f(guest_data::FloatOne), update_rate(c));
    double now = c.fprec(static_cast<double>(now_frames) * r);
    if (now < upd_f(guest_data::FloatFive) && child != 0) {
      double before = c.fprec(static_cast<double>(old) * r);
      c.fpush(before);
      c.icall(site(38), guest_addr::Crt_ftol);
      double n = static_cast<double>(static_cast<int32_t>(c.g_eax));
      // Blinks when the countdown passes a whole number. Going from 3.01 to 2.98, n is 3 and the
      // differences are 0.01 and -0.02, so it blinks. Reaching exactly 0 leaves no negative
      // difference, hence the separate test for the last tick.
      bool blink = (c.fprec_sub(before, n) >= 0.0 && c.fprec_sub(now, n) < 0.0) ||
                   (now_frames == 0.0f && old != 0.0f);
      if (blink) {
        c.icall_this(site(39), guest_addr::ScreenItemA_SelectTrack, child, HU::kBlinkSequence);
        c.icall_this(site(40), guest_addr::ScreenItemA_Play, child, 0u, 1u);
      }
    }
  }
  return true;
}

// Steps a shown value s towards the live value v; d = the size of the difference.
int32_t update_step_towards(int32_t s, int32_t v, uint32_t down_shift, int32_t& d) {
  // Moves by a fraction of the gap, but by at least 1 and never past v. With a shift of 3, a gap
  // of 17 gives (16 >> 3) + 1 = 3, and a gap of 1 gives 1. d receives the whole gap, not the step;
  // when the values are equal it keeps what the caller put in it.
  if (v > s) {
    d = v - s;
    return s + ((v - s - 1) >> HU::kCountUpShift) + 1;
  }
  if (v < s) {
    d = s - v;
    return s - (((s - v - 1) >> down_shift) + 1);
  }
  return s;
}

// A bar length eased towards its target, at least the smallest bar length.
float update_bar_length(double length) {
  // The floor keeps a bar from reaching a zero or negative length, even when its level is 0.
  float v = static_cast<float>(length);
  return v < ldf32(guest_data::FloatHundredth) ? 0.01f : v;
}

// Picks the live count for the element's sub-kind, moves the second value one step towards it, and
// reports the gap in d, from which update_step_values works out the wait until the next step.
void step_sub_kind(GuestContext& c, const GuestSite& site, HudFrame& f, int32_t& d) {
  uint32_t self = f.self;
  uint32_t progress = guest_data::GameProgressRecord;
  int32_t v = 0;
  const uint32_t blocks[] = {guest_addr::HudElement_Update_Entry1A0FCE, guest_addr::HudElement_Update_Entry1A103F,
                             guest_addr::HudElement_Update_Entry1A1054, guest_addr::HudElement_Update_Entry1A1083};
  int32_t kind = lds16(self + ST::kCursorKind);
  switch (update_block(update_table_word(guest_data::HudElement_Update_StepSubKindJumpTable,
                                         static_cast<uint32_t>(kind) - 1, HU::kSubKindLast),
                       blocks)) {
    case 0: {
      const uint32_t counter_blocks[] = {
          guest_addr::HudElement_Update_Entry1A0FE5, guest_addr::HudElement_Update_Entry1A0FFD,
          guest_addr::HudElement_Update_Entry1A1015, guest_addr::HudElement_Update_Entry1A102A};
      // The order here is 1, 8, 4, 2, unlike the arrays in detect_selected_counter, because it
      // follows this switch's own block list. Do not share the arrays between the two.
      const uint32_t shown[] = {ST::kShownCount1, ST::kShownCount8, ST::kShownCount4, ST::kShownCount2};
      const uint32_t live[] = {PV::kCounter20, PV::kCounter32, PV::kCounter24, PV::kCounter28};
      int32_t b = update_block(update_table_word(guest_data::HudElement_Update_StepCounterJumpTable,
                                                 static_cast<uint32_t>(upd_value(f)) - 1, HU::kCounterIndexLast),
                               counter_blocks);
      if (b >= 0) {
        st8(self + shown[b], static_cast<uint8_t>(upd_second(f)));
        v = lds8(progress + live[b]);
      }
      break;
    }
    case 1:
      c.icall_this(site(41), guest_addr::ScreenObject_SetWord652, self, 0x60000CEu);
      v = lds16(progress + PV::kCounter36);
      break;
    case 2:
      if ((f.flags & HudRecordFlags::kSecondOfPair) != 0) {
        c.icall_this(site(42), guest_addr::ScreenObject_SetWord652, self, 0x600004Cu);
        v = lds16(progress + PV::kPair82);
      } else {
        c.icall_this(site(43), guest_addr::ScreenObject_SetWord652, self, 0x600004Du);
        v = lds16(progress + PV::kPair80);
      }
      break;
    case 3:
      c.icall_this(site(44), guest_addr::ScreenObject_SetWord652, self, 0x60000CFu);
      v = lds16(progress + PV::kValue84);
      break;
    default:
      break;
  }
  st32(self + ST::kSecond, static_cast<uint32_t>(update_step_towards(upd_second(f), v, HU::kCountUpShift, d)));
  // For these kinds the stepped number is also written back as the last shown count of the
  // selected counter. Detection compares that byte with the live count, so without the copy a
  // finished count would still look changed.
  if (kind == 1 || kind == 7 || kind == 8) {
    const uint32_t copy_blocks[] = {guest_addr::HudElement_Update_Entry1A1102, guest_addr::HudElement_Update_Entry1A1113,
                                    guest_addr::HudElement_Update_Entry1A1124, guest_addr::HudElement_Update_Entry1A1135};
    const uint32_t shown[] = {ST::kShownCount1, ST::kShownCount8, ST::kShownCount4, ST::kShownCount2};
    int32_t b = update_block(update_table_word(guest_data::HudElement_Update_StepCopyJumpTable,
                                               static_cast<uint32_t>(upd_value(f)) - 1, HU::kCounterIndexLast),
                             copy_blocks);
    if (b >= 0) st8(self + shown[b], static_cast<uint8_t>(upd_second(f)));
  }
}

// Returns false when the bar-mode table names a word that is no block.
bool step_meter_bars(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t self = f.self;
  uint32_t progress = guest_data::GameProgressRecord;
  uint32_t child = ld32(self + IV::kFirstChild);
  // The bars are drawn by child items, so without a first child there is nothing to size and the
  // stored bar is left alone.
  if (child == 0) return true;
  // Divisor of the remaining distance. At 3 the bar covers a third of it per step: with a full
  // height of 60, a bar of 0.5 and a height of 0, the target is 30 and the first new height is 10.
  // At 1 it lands on the target at once.
  double q = 3.0;
  if ((f.flags & HudRecordFlags::kOwnMode) == 0) {
    if ((f.flags & HudRecordFlags::kScaledMeter) != 0) {
      c.icall_this(site(45), guest_addr::GameProgress_MeterScaled, progress);
      stf32(self + ST::kBar, static_cast<float>(c.fpop()));
    } else {
      stf32(self + ST::kBar, static_cast<float>(c.fprec(upd_f(progress + PV::kMeter72) *
                                                        upd_f(guest_data::FloatTenth))));
    }
  } else {
    // The idle value 0 wraps past the range test, so the bar and the pictures stay as they are in
    // that mode.
    uint32_t index = static_cast<uint32_t>(upd_value(f)) - 1;
    if (index <= HU::kBarModeLast) {
      uint32_t target = ld32(guest_data::HudElement_Update_BarModeJumpTable + 4 * index);
      const uint32_t blocks[] = {guest_addr::HudElement_Update_Entry1A1237, guest_addr::HudElement_Update_Entry1A1180,
                                 guest_addr::HudElement_Update_Entry1A11A9, guest_addr::HudElement_Update_Entry1A11D2};
      switch (update_block(target, blocks)) {
        case 0:
          c.icall_this(site(46), guest_addr::GameProgress_MeterScaled, progress);
          stf32(self + ST::kBar, static_cast<float>(c.fpop()));
          break;
        case 1:
          c.icall_this(site(47), guest_addr::GameProgress_MeterA, progress);
          stf32(self + ST::kBar, static_cast<float>(c.fpop()));
          st32(child + IV::kPicture, 0x60000E1);
          st32(self + IV::kPicture, 0x60000E3);
          break;
        case 2:
          c.icall_this(site(48), guest_addr::GameProgress_MeterB, progress);
          stf32(self + ST::kBar, static_cast<float>(c.fpop()));
          st32(child + IV::kPicture, 0x60000DF);
          st32(self + IV::kPicture, 0x60000E3);
          break;
        case 3:
          stf32(self + ST::kBar, ldf32(f.display + ScreenGroup::kGoalFraction));
          // With the flag clear, the goal fraction is shown immediately instead of being eased.
          if (ld8(f.display + ScreenGroup::kFlag581) == 0) q = 1.0;
          st32(child + IV::kPicture, 0x60000E0);
          st32(self + IV::kPicture, lds32(f.display + ScreenGroup::kMeterPicture) == 1
                                        ? 0x60000EFu
                                        : ld32(f.record + HudRecordFlags::kPicture));
          break;
        default:
          c.ijump(target);
          return false;
      }
    }
  }
  // Clamped before use, so that the height computed below stays within the child's full height.
  stf32(self + ST::kBar, static_cast<float>(hud_clamp_unit(upd_f(self + ST::kBar))));
  double bar = upd_f(self + ST::kBar);
  double full = upd_f(child + IV::kFullHeight);
  double h = upd_f(child + IV::kHeight);
  float height = update_bar_length(c.fprec(h + c.fprec(c.fprec(c.fprec(bar * full) - h) / q)));
  stf32(child + IV::kHeight, height);
  // Moves the top edge so that the bottom stays fixed. With a base of 10, a full height of 60 and
  // a height of 20, y is 50 and the bottom remains at 70.
  stf32(child + IV::kY, static_cast<float>(c.fprec(c.fprec(upd_f(child + IV::kBarBase) + full) -
                                                   static_cast<double>(height))));
  uint32_t second = ld32(child + IV::kNextSibling);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (second != 0 && character != 0) {
    // If the active character is not of the character class, the level stays 0 and the second bar
    // eases down to the smallest length instead of keeping an old height.
    double level = 0.0;
    if (update_is_character(c, site(49), character))
      level = c.fprec(upd_f(character + HU::kCharacterMeter) * upd_f(guest_data::Float_335C40));
    double full2 = upd_f(second + IV::kFullHeight);
    double h2 = upd_f(second + IV::kHeight);
    float height2 = update_bar_length(
        c.fprec(h2 + c.fprec(c.fprec(c.fprec(level * full2) - h2) * upd_f(guest_data::PortalFadeScale))));
    stf32(second + IV::kHeight, height2);
    stf32(second + IV::kY, static_cast<float>(c.fprec(c.fprec(upd_f(second + IV::kBarBase) + full2) -
                                                      static_cast<double>(height2))));
  }
  return true;
}

// Handles two separate children, each looked up by key and skipped if it is not found: one gets a
// picture by the group's kind, the other is a horizontal bar.
void step_group_picture(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t self = f.self;
  c.icall_this(site(50), guest_addr::ScreenItemA_FindChildByKey, self, HU::kPictureChild);
  uint32_t child = c.g_eax;
  if (child != 0) {
    int32_t kind = lds32(f.display + ScreenGroup::kPictureKind);
    // The pictures for kinds 3 and 4 are not in numeric order. Any other kind, including 0 and 1,
    // gets the last one.
    st32(child + IV::kPicture, kind == 2 ? 0x60000ECu : kind == 3 ? 0x60000EEu : kind == 4 ? 0x60000EDu : 0x60000EBu);
  }
  c.icall_this(site(51), guest_addr::ScreenItemA_FindChildByKey, self, HU::kGroupBarChild);
  child = c.g_eax;
  if (child != 0) {
    stf32(self + ST::kBar, static_cast<float>(hud_clamp_unit(upd_f(f.display + ScreenGroup::kBarValue))));
    double w = upd_f(child + IV::kWidth);
    double target = c.fprec(upd_f(self + ST::kBar) * upd_f(child + IV::kFullWidth));
    // Only the width is eased towards the target, so this bar grows from a fixed left edge, unlike
    // the vertical meter bars, which also need their y moved.
    stf32(child + IV::kWidth,
          update_bar_length(c.fprec(w + c.fprec(c.fprec(target - w) * upd_f(guest_data::FollowEasingFactor)))));
  }
}

// Writes the time as text from the shown value, then moves that value towards the live timer. The
// text is therefore made before the move, and a change appears in it on the next step.
void step_timer(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t self = f.self;
  uint32_t display = f.display;
  // The same flag and the same shown value go to both the seconds and the minutes call, so the two
  // parts of the text describe one moment.
  f.timer_flag = ldf32(display + ScreenGroup::kLastStep) < 0.0f ? 1 : 0;
  float shown = ldf32(self + ST::kBar);
  c.icall_this(site(52), guest_addr::ScreenGroup_TimerSeconds, display, shown, static_cast<uint32_t>(f.timer_flag));
  uint32_t seconds = c.g_eax;
  c.icall_this(site(53), guest_addr::ScreenGroup_TimerMinutes, display, shown, static_cast<uint32_t>(f.timer_flag));
  uint32_t minutes = c.g_eax;
  c.icall_cdecl(site(54), guest_addr::Crt_sprintf, self + ST::kText, guest_data::TextMinutesSecondsFormat, minutes,
                seconds);
  c.icall_cdecl(site(55), guest_addr::SortedKeyTable_Find, HU::kTimerFont);
  st32(self + IV::kFont, c.g_eax);
  st32(self + IV::kTextKind, HU::kTimerTextKind);
  st8(self + IV::kTextVisible, 1);
  c.icall_this(site(56), guest_addr::ScreenObject_SetWord652, self, 0x28000000u);
  // The text pointer refers to the buffer inside the element itself, so it is valid only as long
  // as the element is, and the buffer is rewritten on each step.
  st32(self + IV::kTextPointer, self + ST::kText);
  // Catch up with the live timer, never past it.
  double t = upd_f(display + ScreenGroup::kTimer);
  double bar = upd_f(self + ST::kBar);
  if (update_outside_band(c, t, bar)) {
    // Gives the timer a step of at least nearly 1 that grows with the gap. A gap of 17 gives 16 /
    // 8 + 1 = 3. A gap of 0.5 gives -0.0625 + 1 = 0.9375, more than the gap, which is why both
    // directions are clamped to t.
    double delta = c.fprec(c.fprec(c.fprec(std::fabs(c.fprec(t - bar)) - 1.0) * upd_f(guest_data::FloatEighth)) + 1.0);
    double moved;
    if (t > bar) {
      moved = c.fprec(bar + delta);
      if (moved > t) moved = t;
    } else {
      moved = c.fprec(bar - delta);
      if (moved < t) moved = t;
    }
    stf32(self + ST::kBar, static_cast<float>(moved));
  }
  // Time-bonus pop-ups play on the first child at the group's point.
  uint32_t child = ld32(self + IV::kFirstChild);
  if (ld8(display + ScreenGroup::kPopupCount) == 0 || child == 0) return;
  int32_t anim = lds32(child + IV::kAnimState);
  // One finished play uses up one pop-up. If more are counted, a later step finds the child
  // neither finished nor playing and starts it again.
  if (anim == IV::kAnimFinished) {
    c.icall_this(site(57), guest_addr::ScreenItemA_Stop, child);
    st8(display + ScreenGroup::kPopupCount, static_cast<uint8_t>(ld8(display + ScreenGroup::kPopupCount) - 1));
  } else if (anim != IV::kAnimPlaying) {
    c.icall_this(site(58), guest_addr::ScreenItemA_Play, child, 0u, 1u);
    // The key frames are made private before they are moved, so that the new position is meant for
    // this child alone.
    c.icall_this(site(59), guest_addr::ScreenItemA_SetKeyframesPrivate, child, 1u);
    double m = upd_f(guest_data::FloatHalf);
    uint32_t layout = child + IV::kLayout;
    c.icall_this(site(60), guest_addr::ScreenLayout_GetWidth, layout);
    double w = c.fpop();
    // Centres the pop-up on the group's point by taking off half its size: a point at 320 and a
    // width of 40 give 300. The result is then converted to layout coordinates.
    float px = static_cast<float>(c.fprec(upd_f(display + HU::kGroupPopupX) - c.fprec_mul(m, w)));
    c.icall_this(site(61), guest_addr::ScreenLayout_UnmapX, layout, px);
    float x = static_cast<float>(c.fpop());
    c.icall_this(site(62), guest_addr::ScreenLayout_GetHeight, layout);
    double h = c.fpop();
    float py = static_cast<float>(c.fprec(upd_f(display + HU::kGroupPopupY) - c.fprec_mul(m, h)));
    c.icall_this(site(63), guest_addr::ScreenLayout_UnmapY, layout, py);
    float y = static_cast<float>(c.fpop());
    // Key frames 0 and 1 get the same x and y, so the pop-up does not travel between them.
    c.icall_this(site(64), guest_addr::ScreenItemA_SetKeyframeX, child, 0u, x);
    c.icall_this(site(65), guest_addr::ScreenItemA_SetKeyframeX, child, 1u, x);
    c.icall_this(site(66), guest_addr::ScreenItemA_SetKeyframeY, child, 0u, y);
    c.icall_this(site(67), guest_addr::ScreenItemA_SetKeyframeY, child, 1u, y);
  }
}

// The shown count of a goal is set to the live one in a single step, without counting. Moving the
// list on is in the else branch, so a goal that drops to 0 is first recorded as 0 and passed over
// at a later step.
void step_goal_entry(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t self = f.self;
  int32_t i = lds32(self + HB::kSelected);
  uint32_t goals = ld32(f.display + ScreenGroup::kGoalTable);
  if (i < 0 || goals == 0) return;
  uint32_t e = ld32(self + HB::kEntries) + static_cast<uint32_t>(i) * GoalCountEntry::kSize;
  int32_t live = lds16(e + GoalCountEntry::kRemaining);
  if (lds32(e + HudGoalView::kShown) != live) {
    st32(e + HudGoalView::kShown, static_cast<uint32_t>(live));
  } else if (live == 0 && lds16(self + ST::kVisibility) == 2 &&
             (ld8(goals + static_cast<uint32_t>(i) * GoalTableEntry::kSize + GoalTableEntry::kFlags) &
              HudGoalView::kHold) == 0) {
    c.icall_this(site(68), guest_addr::HudElement_ListStep, self);
  }
}

// Step 4. Returns false when a table names a word that is no block.
bool update_step_values(GuestContext& c, const GuestSite& site, HudFrame& f) {
  uint32_t self = f.self;
  int16_t delay = lds16(self + HudElementValue::kSteps);
  if (delay > 0) {
    st16(self + HudElementValue::kSteps, static_cast<uint16_t>(delay - 1));
    return true;
  }
  int32_t d = 0;
  uint32_t progress = guest_data::GameProgressRecord;
  uint32_t offset = f.id - HU::kFirstId;
  if (offset <= HU::kStepSpan) {
    uint32_t entry = ld8(guest_data::HudElement_Update_StepCaseIndex + offset);
    uint32_t target = ld32(guest_data::HudElement_Update_StepJumpTable + 4 * entry);
    const uint32_t blocks[] = {
        guest_addr::HudElement_Update_Entry1A0EAF, guest_addr::HudElement_Update_Entry1A0F4A,
        guest_addr::HudElement_Update_Entry1A0F61, guest_addr::HudElement_Update_Entry1A0F76,
        guest_addr::HudElement_Update_Entry1A0F8B, guest_addr::HudElement_Update_Entry1A0FA2,
        guest_addr::HudElement_Update_Entry1A0FB4, guest_addr::HudElement_Update_Entry1A1146,
        guest_addr::HudElement_Update_Entry1A1382, guest_addr::HudElement_Update_Entry1A1471,
        guest_addr::HudElement_Update_Entry1A16CB, guest_addr::HudElement_Update_Entry1A1725};
    switch (update_block(target, blocks)) {
      case 0: {
        int32_t pending = lds16(self + HudElementValue::kPending);
        if (pending > 0) {
          int32_t step = (pending - 1) / HU::kCurrencyInflowParts + 1;
          int32_t balance = lds32(progress + PV::kBalance) + step;
          st32(progress + PV::kBalance, static_cast<uint32_t>(balance));
          st32(progress + PV::kBalanceCopy, static_cast<uint32_t>(balance));
          st16(self + HudElementValue::kPending, static_cast<uint16_t>(pending - step));
          d = step;
          st32(self + HudElementValue::kValue, static_cast<uint32_t>(balance));
        }
        st32(self + HudElementValue::kValue, static_cast<uint32_t>(update_step_towards(
                                                 upd_value(f), lds32(progress + PV::kBalance), HU::kCurrencyDownShift, d)));
        break;
      }
      case 1:
        c.icall_this(site(69), guest_addr::GameProgress_CountItem, progress, 0xFFFFFFFFu);
        st32(self + HudElementValue::kValue, c.g_eax);
        break;
      case 2:
        c.icall_this(site(70), guest_addr::GameProgress_GetByte86, progress);
        st32(self + HudElementValue::kValue, c.g_eax);
        break;
      case 3:
        c.icall_this(site(71), guest_addr::GameProgress_GetByte87, progress);
        st32(self + HudElementValue::kValue, c.g_eax);
        break;
      case 4:
        st32(self + HudElementValue::kValue, (ld32(guest_data::ProgressDerivedBits) >> PV::kYesNoShift) & 1u);
        break;
      case 5:
        st32(self + HudElementValue::kValue, static_cast<uint32_t>(lds8(progress + PV::kCounter16)));
        break;
      case 6:
        step_sub_kind(c, site, f, d);
        break;
      case 7:
        if (!step_meter_bars(c, site, f)) return false;
        break;
      case 8:
        step_group_picture(c, site, f);
        break;
      case 9:
        step_timer(c, site, f);
        break;
      case 10:
        step_goal_entry(c, site, f);
        break;
      case 11:
        break;
      default:
        c.ijump(target);
        return false;
    }
  }
  if (f.id != HU::kCountUpFirst && f.id != HU::kCountUpSecond && f.id != HudElementId::kGoalList &&
      f.id != HU::kCountUpFourth) {
    int32_t frames = HU::kStepFrames / (d > HU::kStepMinimum ? d : HU::kStepMinimum);
    if (frames < HU::kStepMinimum) frames = HU::kStepMinimum;
    st16(self + HudElementValue::kSteps, static_cast<uint16_t>(frames));
  }
  return true;
}

}  // namespace

// One frame of the element, then its key-frame animation step (a tail jump).
GUEST_FUNCTION(0x19FF70, HudElement_Update) {
  HudFrame f;
  f.self = c.g_ecx;
  uint32_t self = f.self;
  c.icall(site(1), guest_addr::GetReturnSmallObject);
  f.focus = c.g_eax;
  f.record = ld32(self + IV::kRecord);
  f.id = f.record != 0 ? ld32(f.record + ElementRecordView::kElementId) : 0;
  if (f.focus != ld32(self + ST::kFocus)) {
    if (f.id >= HU::kFocusFirst && f.id <= HU::kFocusLast) {
      int16_t state = lds16(self + ST::kVisibility);
      if (state == 1 || state == 2) {
        st16(self + ST::kVisibility, 3);
        stf32(self + HudElement::kTimeLeft, 0.0f);
        st8(self + HudElement::kHeldBack, 1);
      } else if (state == 0) {
        st32(self + ST::kFocus, f.focus);
        st8(self + HudElement::kHeldBack, 0);
        c.icall_this(site(2), guest_addr::HudElement_Reset, self, 1u);
      }
    } else {
      st32(self + ST::kFocus, f.focus);
    }
  }
  if (f.record != 0 && f.focus != 0) {
    f.flags = ld16(f.record + ElementRecordView::kFlags);
    f.display = ld32(guest_data::GameStateInGameScreen);
    if ((ld8(f.record + HudDraw::kRecordByte3) & HU::kAttentionEveryFrame) != 0) {
      stf32(self + HudElement::kAttention, HU::kDefaultAttention);
      f.attention = true;
    }
    bool go_on = true;
    if (ld8(self + HudElement::kForced) != 0)
      f.attention = true;
    else
      go_on = update_detect(c, site, f);
    if (!go_on) return;
    if (!update_visibility(c, site, f)) return;
    if (!update_step_values(c, site, f)) return;
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}
