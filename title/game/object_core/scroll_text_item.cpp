// The scrolling text screen item: construction, initialisation with its fonts and line heights,
// the per-frame scroll with its way off the screen, and the drawing of the lines inside its
// rectangle; and the rectangle getter of screen objects.
#include "title/game/object_core/scroll_text_item.h"

#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/ramp.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace ScrollConst {
inline constexpr uint32_t kPackage = 0x0100015Cu;
inline constexpr uint32_t kEntry = 0x1400002Du;
inline constexpr uint32_t kFontFirst = 0x07000003u;
inline constexpr uint32_t kFontPackage = 0x01000028u;
inline constexpr uint32_t kFontSecond = 0x07000001u;
// A slot index on the drawing object; the call returns its result on the floating-point stack,
// which is why each use is followed by fpop.
inline constexpr uint32_t kSlotLineHeight = 68;
inline constexpr uint32_t kSound = 0x1B00002Fu;
inline constexpr uint32_t kSoundVolume = 30;
inline constexpr uint32_t kButton = 0x2000;
inline constexpr uint32_t kLeaveCommand = 10;
inline constexpr uint32_t kSpecialKey = 0x010000EDu;
inline constexpr uint32_t kSpecialTarget = 0x01000037u;
inline constexpr uint32_t kSpecialRecordWord = 0x4A000000u;
// The bit pattern of 0.05f, stored as a raw word in the ramp's rate.
inline constexpr uint32_t kFadeRateBits = 0x3D4CCCCDu;
inline constexpr uint32_t kFadeRamp = 624;
inline constexpr uint32_t kSmallObjectKey = 220;
// Kinds outside 2 to 32 must not index the kind table; Draw gives them code 0.
inline constexpr uint32_t kKindFirst = 2;
inline constexpr uint32_t kKindLast = 32;
inline constexpr uint32_t kKindCases = 6;
inline constexpr uint32_t kCommandCases = 5;
inline constexpr uint32_t kTextAlign = 3;
inline constexpr uint32_t kAlpha = 128;
}  // namespace ScrollConst

// The selector codes of the kind switch, in the order of its case bodies.
constexpr uint8_t kKindCodes[ScrollConst::kKindCases] = {2, 3, 4, 5, 10, 0};

// The layout commands' actions, in the order of their case bodies.
enum class LineCommand { kSpacing, kNothing, kLarge, kMedium, kNested };

std::atomic<bool> scroll_kind_reported{false};
std::atomic<bool> scroll_command_reported{false};

// Two loads deep: the item points to an owner, whose word holds the mode. Init and Update both ask
// for it, so the owner has to be in place before Init runs.
uint32_t scroll_mode(uint32_t self) {
  return ld32(ld32(self + ScrollTextItem::kModeOwner) + ScrollTextItem::kModeWord);
}

// The first matching bit wins, so flags 0x30 give the colour of 0x10. Red sits in the lowest byte
// and alpha in the highest: 0x10 gives 0x80326480, and no bit at all gives 0x80FFFFFF.
uint32_t scroll_colour(uint32_t flags) {
  uint32_t r = 255, g = 255, b = 255;
  if ((flags & 0x10) != 0) {
    r = 128, g = 100, b = 50;
  } else if ((flags & 0x20) != 0) {
    r = 64, g = 64, b = 200;
  } else if ((flags & 0x40) != 0) {
    r = 200, g = 64, b = 64;
  } else if ((flags & 0x80) != 0) {
    r = 64, g = 200, b = 64;
  }
  return r | (g << 8) | (b << 16) | (ScrollConst::kAlpha << 24);
}

int32_t scroll_trunc(double v) { return sse_cvt_to_int32(v, 0, true); }

}  // namespace

// (rect); EAX = rect: the layout member's integer rectangle.
GUEST_FUNCTION(0x2DBB0, ScreenObject_GetRect192) {
  // The caller owns the rectangle; its address goes back in EAX so that the result can be used
  // directly.
  uint32_t rect = c.arg(0);
  c.icall_this(site(1), guest_addr::ScreenLayout_GetPixelRect, c.g_ecx + ScrollTextItem::kLayout, rect);
  c.g_eax = rect;
  c.ret(4);
}

// EAX = this.
GUEST_FUNCTION(0x2DB40, ScrollTextItem_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  st32(self, guest_data::ScrollTextItem_vtable);
  c.g_eax = self;
  c.ret(0);
}

// EAX = the new item, or 0 when the allocation fails.
GUEST_FUNCTION(0x2DF70, ScrollTextItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScrollTextItem::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), ScrollTextItem_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// EAX = 1: the text at the bottom, the fonts' line heights measured.
GUEST_FUNCTION(0x2DFE0, ScrollTextItem_Init) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    c.call_this(site(1), ScreenObject_GetRect192, self, rect.addr());
    // The top starts at the rectangle's full height, so the first line enters at the lower edge: a
    // height of 480 gives 480.0.
    stf32(self + ScrollTextItem::kTop, static_cast<float>(lds32(rect + ViewRect::kHeight)));
  }
  // These three words are the cursor that Draw resumes from: the group being walked, the line in
  // it, and the main-group line to return to.
  st32(self + ScrollTextItem::kBack, 0);
  st32(self + ScrollTextItem::kGroup, 0);
  st32(self + ScrollTextItem::kLine, 0);
  st8(self + ScrollTextItem::kFinished, 0);
  // A non-zero mode starts the sound stream here, and is also the mode in which Update can leave
  // the screen.
  if (scroll_mode(self) != 0) {
    c.icall_cdecl(site(2), guest_addr::Sound_PlayStream, ScrollConst::kSound, ScrollConst::kSoundVolume, 1u, 0u, 0u);
  } else {
    st32(self + ScrollTextItem::kWord200, ld32(guest_data::ScrollWord200));
  }
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, ScrollConst::kPackage);
  // The font must be resolved into the owner before the slot is called, since the height asked for
  // is that of the current font.
  c.icall_this(site(4), guest_addr::Object_ResolvePackageEntry180, owner, c.g_eax, ScrollConst::kFontFirst);
  c.vcall(site(5), owner, ScrollConst::kSlotLineHeight);
  double h = c.fpop();
  stf32(self + ScrollTextItem::kHeight, static_cast<float>(h));
  st32(self + ScrollTextItem::kLargeHeight, static_cast<uint32_t>(scroll_trunc(h)));
  // Scaled from the unrounded height, not from the truncated large height stored just above.
  st32(self + ScrollTextItem::kMediumHeight,
       static_cast<uint32_t>(
           scroll_trunc(c.fprec_mul(h, static_cast<double>(ldf32(guest_data::Float_2F0AF0))))));
  c.icall_cdecl(site(6), guest_addr::SortedKeyTable_Find, ScrollConst::kFontPackage);
  c.icall_this(site(7), guest_addr::Object_ResolvePackageEntry180, owner, c.g_eax, ScrollConst::kFontSecond);
  c.vcall(site(8), owner, ScrollConst::kSlotLineHeight);
  // Replaces the first font's height stored above, so kHeight ends up as the second font's, which
  // lines without a size command use.
  stf32(self + ScrollTextItem::kHeight, static_cast<float>(c.fpop()));
  // Kept last because its EAX is the answer of this method.
  c.icall_this(site(9), guest_addr::ClearField112, self);
  c.ret(0);
}

// The text moves up; in skippable mode a press or the end leaves the screen. Continues into the
// base item's animation.
GUEST_FUNCTION(0x2E0E0, ScrollTextItem_Update) {
  uint32_t self = c.g_ecx;
  uint32_t top = self + ScrollTextItem::kTop;
  // Mode 0 only scrolls; the button and the finished mark are looked at in the other modes alone,
  // which also use a different step.
  if (scroll_mode(self) == 0) {
    stf32(top, static_cast<float>(c.fprec(static_cast<double>(ldf32(top)) -
                                          static_cast<double>(ldf32(guest_data::FloatOneAndHalf)))));
  } else {
    stf32(top, static_cast<float>(c.fprec(static_cast<double>(ldf32(top)) -
                                          static_cast<double>(ldf32(guest_data::FloatHalf)))));
    c.icall_cdecl(site(1), guest_addr::Input_TakeNewlyPressed, ScrollConst::kButton, 0u);
    // Draw sets kFinished when the text has run out, so the end of the text acts like a press.
    if (c.g_eax != 0 || ld8(self + ScrollTextItem::kFinished) != 0) {
      c.icall_this(site(2), guest_addr::GameState_IsChildInState3, guest_data::GameState);
      // When this answers 0 nothing is cleared, so a finished text tries to leave again at the
      // next update.
      if (c.g_eax != 0) {
        c.icall_cdecl(site(3), guest_addr::Sound_PostCmd13, ScrollConst::kLeaveCommand, 0u);
        uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
        uint32_t fade = overlay != 0 ? overlay + ScrollConst::kFadeRamp : 0;
        uint32_t next = ld32(guest_data::ScrollNextSmallObject);
        // Three ways out: a next object with an ordinary key gets a transition, the one with the
        // special key enters a fixed target instead, and no next object leaves just a flag and the
        // fade.
        if (next != 0 && ld32(next + ScrollConst::kSmallObjectKey) != ScrollConst::kSpecialKey) {
          c.icall_this(site(4), guest_addr::GameState_BeginTransition, guest_data::GameState, next, fade);
        } else if (next != 0) {
          // The record word is stored before the special target is entered, so it is in place by
          // the time of that call.
          c.icall_this(site(5), guest_addr::SmallObject_SetRecordWord0, guest_data::SmallObject6B58Instance,
                       ScrollConst::kSpecialRecordWord);
          c.icall_this(site(6), guest_addr::GameState_EnterSmallObject, guest_data::GameState,
                       ScrollConst::kSpecialTarget, 0xFFFFFFFFu, fade);
        } else {
          // The fade is written only through an existing overlay object.
          if (fade != 0) {
            st32(fade + Ramp::kValue, 0);
            st32(fade + Ramp::kRate, ScrollConst::kFadeRateBits);
            st32(fade + Ramp::kCount, 0);
          }
          c.icall_this(site(7), guest_addr::SetField80AndFlag100, guest_data::GameState, fade);
        }
        // The leave has been requested, so the mark is dropped to keep the next update from
        // requesting it again.
        st8(self + ScrollTextItem::kFinished, 0);
      }
    }
  }
  // ECX was used for other objects in the calls above, and the jump target takes its object from
  // there.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}

// (context): the base item's pass, then the listed lines inside the rectangle; lines that passed
// the top leave the cursor, and the text restarts at the bottom once it has all gone.
GUEST_FUNCTION(0x2E240, ScrollTextItem_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t context = c.arg(0);
  {
    GuestLocal ref(c, ScrollEntryRef::kSize, 4);
    GuestLocal rect(c, ViewRect::kSize, 4);
    GuestLocal full(c, ViewRect::kSize, 4);
    GuestLocal half(c, ViewRect::kSize, 4);
    GuestLocal third(c, ViewRect::kSize, 4);
    // The reference is built in place, with no entry and index -1, until BindByKey fills it.
    st32(ref.addr(), guest_data::PackageEntryRef_vtable);
    st32(ref + ScrollEntryRef::kEntry, 0);
    st32(ref + ScrollEntryRef::kIndex, 0xFFFFFFFFu);
    c.call_this(site(1), ScreenObject_GetRect192, self, rect.addr());
    int32_t x = lds32(rect + ViewRect::kX);
    int32_t width = lds32(rect + ViewRect::kWidth);
    int32_t rect_height = lds32(rect + ViewRect::kHeight);
    double bottom = static_cast<double>(rect_height);
    // y is the pen of this pass. It starts at the stored top, which belongs to the stored cursor
    // line and not to the first line of the text.
    double y = static_cast<double>(ldf32(self + ScrollTextItem::kTop));
    uint32_t line = ld32(self + ScrollTextItem::kLine);
    uint32_t group = ld32(self + ScrollTextItem::kGroup);
    uint32_t back = ld32(self + ScrollTextItem::kBack);
    // The Y word is left out here; text_at fills it for each line before the box is used.
    auto box = [&](uint32_t b, int32_t bx, int32_t bw) {
      st32(b + ViewRect::kX, static_cast<uint32_t>(bx));
      st32(b + ViewRect::kWidth, static_cast<uint32_t>(bw));
      st32(b + ViewRect::kHeight, static_cast<uint32_t>(rect_height));
    };
    box(full.addr(), x, width);
    // Column widths use whole-number division: a width of 640 gives halves of 320 and thirds of
    // 213.
    box(half.addr(), x, width / 2);
    box(third.addr(), x, width / 3);
    uint32_t colour = scroll_colour(0);
    // The base item draws first so that the text lies over it.
    c.icall_this(site(2), guest_addr::ScreenItem_Draw, self, context);
    st32(context + ScrollContext::kColour, colour);
    c.icall_this(site(3), guest_addr::PackageEntryRef_BindByKey, ref.addr(), ScrollConst::kPackage, ScrollConst::kEntry);
    if (c.g_eax != 0) {
      // Answers the address of a group's first line and stores its line count. The address is
      // saved before the second call, which replaces EAX.
      auto lines_of = [&](uint32_t g, uint32_t* count) {
        c.icall_this(site(4), guest_addr::PackageEntryRef_GetItem, ref.addr(), g);
        uint32_t first = c.g_eax;
        c.icall_this(site(5), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), g);
        *count = c.g_eax;
        return first;
      };
      uint32_t count = 0;
      uint32_t lines = lines_of(group, &count);
      uint32_t cur = 0;
      bool ended = false;
      // Back to the main group at the stored line; false when that is past its end.
      auto back_to_main = [&]() {
        group = 0;
        line = back;
        // The count has to be refreshed together with the lines, because the bounds check in the
        // walk applies to the current group.
        lines = lines_of(0, &count);
        if (back < count) {
          cur = lines + back * ScrollLine::kSize;
          return true;
        }
        return false;
      };
      // The stored cursor may already lie past the end of its group, because Draw stores line + 1
      // even for a last line. A nested group then continues in the main one, while the main group
      // has no lines left.
      if (line < count) {
        cur = lines + line * ScrollLine::kSize;
      } else if (group == 0 || !back_to_main()) {
        // With y at the lower edge, the restart check at the end compares the top with minus the
        // height: for 480, a top of -479.5 keeps going and -480 restarts.
        y = bottom;
        ended = true;
      }
      // Lines follow each other downwards, so the walk can stop at the first one that would start
      // at or below the lower edge.
      while (!ended && y < bottom) {
        double height = static_cast<double>(ldf32(self + ScrollTextItem::kHeight));
        bool draw = true;
        // The default size. The float is widened instead of writing 0.6 as a double, because the
        // comparison further down is against a widened float.
        double scale = static_cast<double>(0.6f);
        uint32_t kind = ld16(cur + ScrollLine::kKind);
        uint32_t flags = ld32(cur + ScrollLine::kFlags);
        // Kind 0 suits every selector; other kinds are turned into a code that must equal the
        // container's selector byte.
        if (kind != 0) {
          uint8_t code = 0;
          if (kind >= ScrollConst::kKindFirst && kind <= ScrollConst::kKindLast) {
            uint32_t index = ld8(guest_data::ScrollTextItem_Draw_KindCaseIndex + kind);
            int32_t rank = routine_case_or_none(guest_data::ScrollTextItem_Draw_KindJumpTable, ScrollConst::kKindCases,
                                                site.entry, guest_data::ScrollTextItem_Draw_KindJumpTable, index,
                                                ScrollConst::kKindCases, "ScrollTextItem_Draw", scroll_kind_reported);
            // Kinds out of range or without a case keep code 0, so such a line appears only while
            // the selector is 0.
            code = rank >= 0 ? kKindCodes[rank] : 0;
          }
          // A line filtered out here skips the whole block below, its command and the cursor store
          // included; it takes no height, and the walk goes on to the next line.
          if (code != ld8(guest_data::TextIdContainer + ScrollTextContainer::kSelector)) draw = false;
        }
        bool nested = false;
        if (draw && (flags & ScrollLine::kSkip) == 0) {
          // Commands 1 to 8 are looked up; 0 and larger values leave the line at its default size.
          uint32_t command = flags & ScrollLine::kCommandMask;
          if (command >= 1 && command <= 8) {
            // The table is indexed by the command from 1 on.
            int32_t rank = routine_case_or_none(guest_data::ScrollTextItem_Draw_CommandJumpTable + 4, 8, site.entry,
                                                guest_data::ScrollTextItem_Draw_KindJumpTable, command - 1,
                                                ScrollConst::kCommandCases, "ScrollTextItem_Draw",
                                                scroll_command_reported);
            switch (static_cast<LineCommand>(rank)) {
              case LineCommand::kSpacing:
                // The parameter byte is the gap itself: 20 moves the pen down by 20, and the line
                // draws no text.
                y = c.fprec_add(y, static_cast<double>(ld8(cur + ScrollLine::kParam)));
                draw = false;
                break;
              case LineCommand::kLarge:
                scale = 1.0;
                // The stored heights of the two larger sizes are whole numbers, so they are read
                // as integers and widened.
                height = static_cast<double>(lds32(self + ScrollTextItem::kLargeHeight));
                break;
              case LineCommand::kMedium:
                scale = static_cast<double>(0.8f);
                height = static_cast<double>(lds32(self + ScrollTextItem::kMediumHeight));
                break;
              case LineCommand::kNested:
                back = line + 1;
                group = ld8(cur + ScrollLine::kParam);
                line = 0;
                lines = lines_of(group, &count);
                cur = lines;
                nested = true;
                break;
              // Covers the case that does nothing as well as a command without a case; both draw
              // the line at its default size.
              default:
                break;
            }
          }
          if (!nested) {
            colour = scroll_colour(flags);
            // Default-size lines have a font of their own and are drawn at scale 1; the larger
            // sizes use the first font, at 1.0 or 0.8.
            if (scale == static_cast<double>(ldf32(guest_data::FloatSixTenths))) {
              c.icall_cdecl(site(6), guest_addr::SortedKeyTable_Find, ScrollConst::kFontPackage);
              c.icall_this(site(7), guest_addr::Object_ResolvePackageEntry180, context, c.g_eax,
                           ScrollConst::kFontSecond);
              scale = 1.0;
            } else {
              c.icall_cdecl(site(8), guest_addr::SortedKeyTable_Find, ScrollConst::kPackage);
              c.icall_this(site(9), guest_addr::Object_ResolvePackageEntry180, context, c.g_eax,
                           ScrollConst::kFontFirst);
            }
            st32(context + ScrollContext::kColour, colour);
            uint32_t text0 = ld32(cur + ScrollLine::kText0);
            // The line has passed the top, so the next pass starts after it. Where several lines
            // pass in one go, the last store wins.
            if (y < static_cast<double>(ldf32(guest_data::ScrollTopThreshold))) {
              if (draw && text0 != ScrollLine::kNoText) {
                // The new top is where the following line starts: y = -30 with height 20 stores
                // -10. The pen itself is unchanged, so this line is still drawn in this pass.
                stf32(self + ScrollTextItem::kTop, static_cast<float>(c.fprec_add(y, height)));
              }
              st32(self + ScrollTextItem::kLine, line + 1);
              st32(self + ScrollTextItem::kGroup, group);
              st32(self + ScrollTextItem::kBack, back);
            }
            if (draw && text0 != ScrollLine::kNoText) {
              uint32_t iy = static_cast<uint32_t>(scroll_trunc(y));
              float fscale = static_cast<float>(scale);
              // Draws one column. n selects the pair of call sites, 10 and 13 for the first
              // column, 11 and 14 for the second; all columns of a line share the same iy.
              auto text_at = [&](uint32_t n, uint32_t id, uint32_t b, int32_t bx) {
                st32(b + ViewRect::kX, static_cast<uint32_t>(bx));
                st32(b + ViewRect::kY, iy);
                c.icall_this(site(10 + n), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, id, 0u, 0u);
                c.vcall(site(13 + n), context, ScrollContext::kSlotDrawText, c.g_eax, b, fscale, ScrollConst::kTextAlign,
                        1u);
              };
              uint32_t text1 = ld32(cur + ScrollLine::kText1);
              uint32_t text2 = ld32(cur + ScrollLine::kText2);
              // The third text is tested first, since a line with three texts also has a second
              // one. For a width of 640 the thirds start at x, x + 213 and x + 426, the halves at
              // x and x + 320.
              if (text2 != ScrollLine::kNoText) {
                text_at(0, text0, third.addr(), x);
                text_at(1, text1, third.addr(), x + width / 3);
                text_at(2, text2, third.addr(), x + 2 * (width / 3));
              } else if (text1 != ScrollLine::kNoText) {
                text_at(0, text0, half.addr(), x);
                text_at(1, text1, half.addr(), x + width / 2);
              } else {
                text_at(0, text0, full.addr(), x);
              }
              // Advances once per line, whatever its number of columns, and not at all for lines
              // without text.
              y = c.fprec_add(y, height);
            }
          }
        }
        // The cursor already stands on the first line of the nested group, so stepping on would
        // skip that line.
        if (nested) continue;
        line += 1;
        if (line < count) {
          cur += ScrollLine::kSize;
        } else if (group == 0 || !back_to_main()) {
          break;
        }
      }
    }
    double top = static_cast<double>(ldf32(self + ScrollTextItem::kTop));
    // Written as a negated comparison, so a sum of exactly 0 restarts the text too, as would one
    // that is not a number.
    if (!(c.fprec_add(top, y) > static_cast<double>(ldf32(guest_data::FloatZero)))) {
      st32(self + ScrollTextItem::kBack, 0);
      st32(self + ScrollTextItem::kGroup, 0);
      stf32(self + ScrollTextItem::kTop, static_cast<float>(bottom));
      st32(self + ScrollTextItem::kLine, 0);
      // Tells Update that the text has run through once, which in the skippable mode leaves the
      // screen.
      st8(self + ScrollTextItem::kFinished, 1);
    }
  }
  c.ret(4);
}
