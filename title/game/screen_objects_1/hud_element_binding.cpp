// The meter readers of the game-progress record, and the HudElement's reset, which clears its
// fields and, when asked, binds it to the game value its element ID names.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/screen_objects_1/hud_element_state.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace ST = HudElementState;
namespace PV = HudProgressView;

// The binding kinds of the reset's switch, in the order their bodies lie in the routine.
enum BindKind : int32_t {
  // The order matters: a kind is found by its rank in the table, so moving or inserting an
  // enumerator would run the wrong body for the entries after it.
  kBindCurrency,
  kBindItemTotal,
  kBindByte86,
  kBindByte87,
  kBindFlag,
  kBindPlain,
  kBindCounter16,
  kBindAreaValue,
  kBindBar,
  kBindZeroBar,
  kBindTimer,
  kBindGoalList,
  // It has no case of its own and falls to the default, but it still takes a rank and so must stay
  // in the list.
  kBindNone,
  kBindKinds
};

// The kinds of the area-value switch (by the element's cursor kind), in body order.
enum AreaKind : int32_t { kAreaMode, kAreaPair76, kAreaCounter36, kAreaPair80, kAreaValue84, kAreaKinds };

constexpr uint32_t kBindFirstId = 0x61000015;
// The span is inclusive, so the last ID is 0x6100005C.
constexpr uint32_t kBindIdSpan = 0x47;         // IDs first .. first + 0x47
constexpr uint32_t kBindTableEntries = 13;
constexpr uint32_t kAreaTableEntries = 8;
// Also serves as the last index of the mode table in binding_mode_counter.
constexpr uint32_t kAreaIndexLast = 7;
constexpr uint16_t kPairTwelve = 12;
constexpr uint16_t kPairFive = 5;

std::atomic<bool> g_bind_reported{false};
std::atomic<bool> g_area_reported{false};

// The counter the selected mode (bit value 1, 2, 4 or 8) shows, as the record offset, or 0 when
// the mode's table entry names no counter body. The table is read; its four bodies are told apart
// by the mode that reaches each: mode 1 counts +20, mode 4 +24, mode 2 +28, mode 8 +32.
uint32_t binding_mode_counter(uint32_t mode) {
  // Mode 0 wraps to 0xFFFFFFFF and is rejected with everything above 8. A mode such as 3 passes
  // and is then compared by its target, so it yields a counter only if it shares one of the four
  // bodies.
  uint32_t index = mode - 1;
  if (index > kAreaIndexLast) return 0;
  uint32_t target = ld32(guest_data::HudElement_Reset_ModeJumpTable + 4 * index);
  struct Body {
    uint32_t mode, counter;
  } const bodies[] = {{1, PV::kCounter20}, {4, PV::kCounter24}, {2, PV::kCounter28}, {8, PV::kCounter32}};
  for (const Body& b : bodies) {
    if (ld32(guest_data::HudElement_Reset_ModeJumpTable + 4 * (b.mode - 1)) == target) return b.counter;
  }
  return 0;
}

}  // namespace

// (this = the progress record) ST0 = +48 / +52, or 0.0 when the divisor is zero.
GUEST_FUNCTION(0x19E130, GameProgress_MeterA) {
  uint32_t self = c.g_ecx;
  float zero = ldf32(guest_data::FloatZero);
  float divisor = ldf32(self + PV::kMeterADivisor);
  // The comparison also catches -0.0. Both branches leave exactly one value on the floating-point
  // stack, which is where the result is returned.
  if (divisor == zero) {
    c.fpush(static_cast<double>(zero));
  } else {
    c.fpush(static_cast<double>(ldf32(self + PV::kMeterA)));
    c.st(0) = c.fprec_div(c.st(0), static_cast<double>(divisor));
  }
  c.ret(0);
}

// ST0 = +56 / +60, or 0.0 when the divisor is zero.
GUEST_FUNCTION(0x19E150, GameProgress_MeterB) {
  uint32_t self = c.g_ecx;
  float zero = ldf32(guest_data::FloatZero);
  float divisor = ldf32(self + PV::kMeterBDivisor);
  if (divisor == zero) {
    c.fpush(static_cast<double>(zero));
  } else {
    c.fpush(static_cast<double>(ldf32(self + PV::kMeterB)));
    c.st(0) = c.fprec_div(c.st(0), static_cast<double>(divisor));
  }
  c.ret(0);
}

// ST0 = +44 scaled, capped at 1.0.
GUEST_FUNCTION(0x19F8D0, GameProgress_MeterScaled) {
  uint32_t self = c.g_ecx;
  double p = c.fprec(static_cast<double>(ldf32(self + PV::kMeterBase)) *
                     static_cast<double>(ldf32(guest_data::Float_335C30)));
  // Only the upper side is capped: a negative product is passed on as it is, and a NaN fails the
  // comparison and becomes 1.0.
  c.fpush(p < static_cast<double>(ldf32(guest_data::FloatOne)) ? p : 1.0);
  c.ret(0);
}

// (bind) Clears the element; with bind set, marks it held back when the display is, takes the
// active object, places the element at its hidden position (or chooses the show sequence) and
// binds the value its element ID names.
//
// The binding switch reads the title's case-index and jump tables. No document places the bodies
// of its thirteen kinds, so an entry's kind is the rank of its target among the table's targets
// inside the routine, in the order of the kinds above; the same holds for the five kinds of the
// area-value switch. The mode switch inside the first area kind tells its four counter bodies
// apart by the mode that reaches each (see binding_mode_counter).
GUEST_FUNCTION(0x19F910, HudElement_Reset) {
  uint32_t self = c.g_ecx;
  uint8_t bind = static_cast<uint8_t>(c.arg(0));
  // Everything down to the test of bind runs for both uses, so a call with bind 0 ends with a
  // blank element: value 0, no second value and nothing pending.
  st16(self + ST::kVisibility, 0);
  st16(self + HudElementValue::kSteps, 0);
  stf32(self + HudElement::kAttention, 0.0f);
  stf32(self + HudElement::kTimeLeft, 0.0f);
  st32(self + HudElementValue::kValue, 0);
  st16(self + ST::kCursorKind, 0);
  st16(self + ST::kCursorWord, 0);
  st16(self + ST::kSecondNumber, ST::kNoneWord);
  st8(self + ST::kAsText, 1);
  st32(self + ST::kSecond, HudElementBuffer::kNone);
  stf32(self + ST::kBar, 0.0f);
  st8(self + HudElement::kForced, 0);
  st8(self + HudElement::kHeldBack, 0);
  st8(self + ST::kAnimatedShow, 0);
  st8(self + ST::kRebuild, 1);
  st32(self + ST::kFocus, 0);
  st16(self + HudElementValue::kPending, ST::kNoneWord);
  // The element owns its list buffer. The pointer is cleared along with the free, or the next
  // reset would free the same block again and the goal-list case could read a stale address.
  uint32_t entries = ld32(self + HudElementBuffer::kEntries);
  if (entries != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, entries);
    st32(self + HudElementBuffer::kEntries, 0);
    st32(self + HudElementBuffer::kCount, 0);
  }
  if (bind == 0) {
    c.ret(4);
    return;
  }
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  if (ld8(display + ScreenGroup::kHeldBack) != 0) st8(self + HudElement::kHeldBack, 1);
  c.icall(site(2), guest_addr::GetReturnSmallObject);
  st32(self + ST::kFocus, c.g_eax);
  uint32_t record = ld32(self + HudElement::kRecord);
  // A nonzero al means the show sequence was taken, and the layout position is then left alone;
  // the slide placement below is the fallback.
  c.icall_this(site(3), guest_addr::ScreenItemA_SelectTrack, self, ST::kShowSequence);
  if (c.al() != 0) {
    st8(self + ST::kAnimatedShow, 1);
  } else {
    uint16_t flags = ld16(record + ElementRecordView::kFlags);
    double w = static_cast<double>(ldf32(self + ST::kWidth));
    double h = static_cast<double>(ldf32(self + ST::kHeight));
    double m = static_cast<double>(ldf32(guest_data::Float_2F4CD0));
    // The directions are tested left, right, below, and anything else comes from above; the first
    // flag set wins. kSlide holds the positive distance and the layout coordinate the hidden
    // position: with a width of 100 and an added margin of 10, coming from the left gives a slide
    // of 110 and an x of -110.
    if ((flags & HudRecordFlags::kFromLeft) != 0) {
      double wm = c.fprec(w + m);
      stf32(self + ST::kSlide, static_cast<float>(wm));
      stf32(self + HudElement::kLayoutX, static_cast<float>(-wm));
    } else if ((flags & HudRecordFlags::kFromRight) != 0) {
      double wm = c.fprec(w + m);
      stf32(self + ST::kSlide, static_cast<float>(wm));
      stf32(self + HudElement::kLayoutX,
            static_cast<float>(c.fprec(wm + static_cast<double>(ldf32(guest_data::ScreenLayout_InverseScaleX)))));
    } else if ((flags & HudRecordFlags::kFromBelow) != 0) {
      stf32(self + ST::kSlide, static_cast<float>(h));
      stf32(self + HudElement::kLayoutY,
            static_cast<float>(c.fprec(h + static_cast<double>(ldf32(guest_data::ScreenLayout_InverseScaleY)))));
    } else {
      stf32(self + ST::kSlide, static_cast<float>(h));
      stf32(self + HudElement::kLayoutY, static_cast<float>(-h));
    }
  }
  // Without an active object the element keeps the placement just made but binds no value.
  if (ld32(self + ST::kFocus) == 0) {
    c.ret(4);
    return;
  }
  // Copied before the ID is looked at, because the area-value case switches on the element's copy
  // and not on the display's.
  st16(self + ST::kCursorKind, ld16(display + ScreenGroup::kCursorKind));
  st16(self + ST::kCursorWord, ld16(display + ScreenGroup::kCursorWord));

  // Unsigned, so an ID below the first wraps and fails the same test as one past the end:
  // 0x61000014 becomes 0xFFFFFFFF, while 0x6100005C gives 0x47 and passes.
  uint32_t offset = ld32(record + ElementRecordView::kElementId) - kBindFirstId;
  if (offset > kBindIdSpan) {
    c.ret(4);
    return;
  }
  // The lookup takes two steps: the byte table turns the ID offset into an entry number, so
  // several IDs can share one body, and that entry of the jump table is then ranked into a
  // BindKind.
  uint32_t entry = ld8(guest_data::HudElement_Reset_CaseIndex + offset);
  int32_t kind = routine_case_or_none(guest_data::HudElement_Reset_JumpTable, kBindTableEntries,
                                      guest_addr::HudElement_Reset, guest_data::HudElement_Reset_JumpTable, entry,
                                      kBindKinds, "HudElement_Reset", g_bind_reported);
  uint32_t progress = guest_data::GameProgressRecord;
  uint16_t flags = ld16(record + ElementRecordView::kFlags);
  switch (kind) {
    case kBindCurrency:
      st32(self + HudElementValue::kValue, ld32(progress + PV::kBalance));
      if ((ld32(guest_data::ProgressDerivedBits) & PV::kCountdownBit) == 0)
        c.icall_this(site(4), guest_addr::ScreenItemA_HideTree, self, ST::kCountdownChildKey, 0u);
      break;
    case kBindItemTotal:
      c.icall_this(site(5), guest_addr::GameProgress_CountItem, progress, 0xFFFFFFFFu);
      st32(self + HudElementValue::kValue, c.g_eax);
      break;
    case kBindByte86:
      c.icall_this(site(6), guest_addr::GameProgress_GetByte86, progress);
      st32(self + HudElementValue::kValue, c.g_eax);
      break;
    case kBindByte87:
      c.icall_this(site(7), guest_addr::GameProgress_GetByte87, progress);
      st32(self + HudElementValue::kValue, c.g_eax);
      break;
    case kBindFlag:
      st32(self + HudElementValue::kValue, (ld32(guest_data::ProgressDerivedBits) >> PV::kYesNoShift) & 1u);
      st8(self + ST::kAsText, 0);
      break;
    case kBindPlain:
      st8(self + ST::kAsText, 0);
      break;
    case kBindCounter16:
      // The byte is signed: 0xFF is stored as 0xFFFFFFFF, that is -1.
      st32(self + HudElementValue::kValue, static_cast<uint32_t>(lds8(progress + PV::kCounter16)));
      st8(self + ST::kAsText, 0);
      break;
    case kBindAreaValue: {
      // A cursor kind of 0 or below, or above 8, leaves the outer switch here, with the value 0
      // and no second value as the reset set them.
      uint32_t index = static_cast<uint32_t>(lds16(self + ST::kCursorKind)) - 1;
      if (index > kAreaIndexLast) break;
      // The bodies of both switches lie in the same routine, so the bounds passed are the same as
      // above; the table, its length, the kinds and the flag differ.
      int32_t area = routine_case_or_none(guest_data::HudElement_Reset_AreaJumpTable, kAreaTableEntries,
                                          guest_addr::HudElement_Reset, guest_data::HudElement_Reset_JumpTable,
                                          index, kAreaKinds, "HudElement_Reset", g_area_reported);
      switch (area) {
        case kAreaMode: {
          uint32_t mode = ld32(progress + PV::kSelection);
          st32(self + HudElementValue::kValue, mode);
          st8(self + ST::kShownCount1, ld8(progress + PV::kCounter20));
          st8(self + ST::kShownCount4, ld8(progress + PV::kCounter24));
          st8(self + ST::kShownCount2, ld8(progress + PV::kCounter28));
          st8(self + ST::kShownCount8, ld8(progress + PV::kCounter32));
          st8(self + ST::kShownMode, static_cast<uint8_t>(mode));
          uint32_t counter = binding_mode_counter(mode);
          // When the mode names no counter, the second value keeps the none mark from the reset.
          // Mode 4 would read the counter at +24.
          if (counter != 0) st32(self + ST::kSecond, static_cast<uint32_t>(lds8(progress + counter)));
          st8(self + ST::kAsText, 1);
          break;
        }
        case kAreaPair76:
          st8(self + ST::kAsText, 1);
          st32(self + HudElementValue::kValue, 0);
          // This pair is read unsigned, unlike the other area counters: 0xFFFF is 65535 here and
          // would be -1 in the cases below.
          st32(self + ST::kSecond, ld16(progress + ((flags & HudRecordFlags::kSecondOfPair) != 0 ? PV::kPair76
                                                                                                 : PV::kPair78)));
          break;
        case kAreaCounter36:
          st32(self + HudElementValue::kValue, 0);
          st8(self + ST::kAsText, 1);
          st32(self + ST::kSecond, static_cast<uint32_t>(lds16(progress + PV::kCounter36)));
          break;
        case kAreaPair80:
          st8(self + ST::kAsText, 1);
          st32(self + HudElementValue::kValue, 0);
          if ((flags & HudRecordFlags::kSecondOfPair) != 0) {
            st32(self + ST::kSecond, static_cast<uint32_t>(lds16(progress + PV::kPair82)));
            // The number goes with the chosen half of the pair: 12 with kPair82, 5 with kPair80.
            st16(self + ST::kSecondNumber, kPairTwelve);
          } else {
            st32(self + ST::kSecond, static_cast<uint32_t>(lds16(progress + PV::kPair80)));
            st16(self + ST::kSecondNumber, kPairFive);
          }
          break;
        case kAreaValue84:
          st32(self + HudElementValue::kValue, 0);
          st8(self + ST::kAsText, 1);
          st32(self + ST::kSecond, static_cast<uint32_t>(lds16(progress + PV::kValue84)));
          break;
        default:
          break;
      }
      break;
    }
    case kBindBar: {
      if ((flags & HudRecordFlags::kOwnMode) != 0) {
        st32(self + HudElementValue::kValue, 0);
        stf32(self + ST::kBar, 1.0f);
      } else if ((flags & HudRecordFlags::kScaledMeter) != 0) {
        // GameProgress_MeterScaled leaves its result on the floating-point stack, so it has to be
        // popped exactly once after the call.
        c.icall_this(site(8), guest_addr::GameProgress_MeterScaled, progress);
        stf32(self + ST::kBar, static_cast<float>(c.fpop()));
      } else {
        stf32(self + ST::kBar, static_cast<float>(c.fprec(static_cast<double>(ldf32(progress + PV::kMeter72)) *
                                                          static_cast<double>(ldf32(guest_data::FloatTenth)))));
      }
      uint32_t child = ld32(self + HudItemView::kFirstChild);
      if (child != 0) {
        float smallest = ldf32(guest_data::FloatHundredth);
        // The child's height follows the bar: a bar of 0.5 and a full height of 40 give 20. A
        // result below the loaded threshold is replaced by 0.01, so an empty bar does not get a
        // height of 0.
        float height = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + ST::kBar)) *
                                                  static_cast<double>(ldf32(child + HudItemView::kFullHeight))));
        stf32(child + HudItemView::kHeight, height < smallest ? 0.01f : height);
        uint32_t sibling = ld32(child + HudItemView::kNextSibling);
        if (sibling != 0) stf32(sibling + HudItemView::kHeight, 0.01f);
      }
      break;
    }
    case kBindZeroBar:
      stf32(self + ST::kBar, 0.0f);
      break;
    case kBindTimer:
      stf32(self + ST::kBar, ldf32(display + ScreenGroup::kTimer));
      st8(self + ST::kAsText, 0);
      break;
    case kBindGoalList: {
      // The reset has freed any old list, so a nonzero entry pointer after this call comes from
      // the refresh. With none, the selection stays at the none mark and only the children are
      // stopped.
      c.icall_this(site(9), guest_addr::HudElement_RefreshList, self, ld32(self + ST::kFocus));
      st32(self + HudElementBuffer::kNextOpen, HudElementBuffer::kNone);
      st32(self + HudElementBuffer::kSelected, HudElementBuffer::kNone);
      uint32_t counts = ld32(self + HudElementBuffer::kEntries);
      if (counts != 0) {
        uint32_t goals = ld32(display + ScreenGroup::kGoalTable);
        for (int32_t i = 0; i < lds32(self + HudElementBuffer::kCount); ++i) {
          uint32_t e = counts + static_cast<uint32_t>(i) * GoalCountEntry::kSize;
          st32(e + HudGoalView::kShown, static_cast<uint32_t>(lds16(e + GoalCountEntry::kRemaining)));
          // Goal and count entries are matched by index, so the two tables must keep the same
          // order.
          uint32_t goal = goals + static_cast<uint32_t>(i) * GoalTableEntry::kSize;
          // The loop does not stop at a match, so with several marked goals the last one becomes
          // the selection. Only one byte of the flags is loaded, so the mark has to lie in it.
          if ((ld8(goal + GoalTableEntry::kFlags) & HudGoalView::kSelectFirst) != 0)
            st32(self + HudElementBuffer::kSelected, static_cast<uint32_t>(i));
        }
      }
      // The next sibling is read after the call, so stopping a child must leave its link in place.
      for (uint32_t ch = ld32(self + HudItemView::kFirstChild); ch != 0; ch = ld32(ch + HudItemView::kNextSibling))
        c.icall_this(site(10), guest_addr::ScreenItemA_Stop, ch);
      break;
    }
    // Reached by kBindNone and by an entry that resolves to no kind; the element then keeps its
    // cleared value.
    default:
      break;
  }
  c.ret(4);
}
