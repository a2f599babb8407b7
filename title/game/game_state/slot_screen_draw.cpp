// The save screen's draw method and its slot summary: a layout in fractions of the display, the
// caption, the boxes, the three slot rows and the highlighted slot's saved-game summary.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/front_end_save.h"
#include "title/game/game_state/save_screens.h"
#include "title/game/game_state/small_object.h"
#include "title/game/global_setup/task_methods.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Signed 32-bit values, so insets and negative percentages can be worked out freely. Narrowing to
// 16 bits happens only when a rectangle is stored for printing or in a sprite record.
struct Rect {
  int32_t x, y, w, h;
};

// D x f(a) x f(0x2efca8) on the x87, truncated toward zero by the runtime's conversion.
int32_t layout_value(GuestContext& c, uint32_t ret, uint32_t d, uint32_t constant) {
  // The value travels on the x87 stack: it is pushed here, scaled in place, and taken by the
  // conversion routine, which leaves the integer in eax. Rounding matters because the end is a
  // truncation. With a single-precision 0.01, 480 x 5 x 0.01 is a hair under 24 before rounding,
  // so another precision could give 23 instead of 24.
  c.fpush(static_cast<double>(static_cast<int32_t>(d)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(constant)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatHundredth)));
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

// Takes a value that is already computed through the same conversion as layout_value, so fractions
// are dropped toward zero: 4.9 gives 4.
int32_t truncate(GuestContext& c, uint32_t ret, double value) {
  c.fpush(value);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

// Both sizes are unsigned 16-bit fields read through the renderer pointer on each call, so the
// layout follows the current display size.
uint32_t display_width() { return ld16(ld32(guest_data::RendererObject) + SaveDrawing::kDisplayWidth); }
uint32_t display_height() { return ld16(ld32(guest_data::RendererObject) + SaveDrawing::kDisplayHeight); }

// Position and size are narrowed differently. x and y keep their sign, so -3 is stored as
// 0xFFFFFFFD, while width and height are zero-extended, so -3 there would become 65533. Callers
// must not let insets push a size below zero.
void print_rect(uint32_t target, const Rect& r) {
  st32(target + Rect16Object::kX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.x))));
  st32(target + Rect16Object::kY, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.y))));
  st32(target + Rect16Object::kWidth, static_cast<uint16_t>(r.w));
  st32(target + Rect16Object::kHeight, static_cast<uint16_t>(r.h));
}

// Both draw methods start printing through here with the same settings. The summary runs in the
// middle of SaveSlotScreen_Draw, so the list text printed after it continues with the settings its
// caller began with.
void begin_print(GuestContext& c, uint32_t ret, uint32_t target) {
  c.icall_this(ret, guest_addr::TextRenderer_BeginPrint, target, SaveDrawing::kPackage, SlotScreenDraw::kSequence,
               SpriteQuad::kDefaultColour, 1.0f, SaveDrawing::kPrintMode);
}

// Rect_PercentSub of r through the scratch block.
Rect percent_sub(GuestContext& c, uint32_t ret, uint32_t scratch, const Rect& r, int32_t px, int32_t py, int32_t pw,
                 int32_t ph) {
  // The called routine works on guest memory, so r is copied into the scratch block and the result
  // read back from it. The result also stays in the kOut part until the next call, and the three
  // counts in the summary rely on that.
  uint32_t in = scratch + SummaryScratch::kRect;
  uint32_t out = scratch + SummaryScratch::kOut;
  st32(in + ViewRect::kX, static_cast<uint32_t>(r.x));
  st32(in + ViewRect::kY, static_cast<uint32_t>(r.y));
  st32(in + ViewRect::kWidth, static_cast<uint32_t>(r.w));
  st32(in + ViewRect::kHeight, static_cast<uint32_t>(r.h));
  c.icall_this(ret, guest_addr::Rect_PercentSub, in, out, static_cast<uint32_t>(px), static_cast<uint32_t>(py),
               static_cast<uint32_t>(pw), static_cast<uint32_t>(ph));
  // The fields are read as signed values, so a rectangle that starts left of or above the origin
  // keeps its negative position.
  return Rect{lds32(out + ViewRect::kX), lds32(out + ViewRect::kY), lds32(out + ViewRect::kWidth),
              lds32(out + ViewRect::kHeight)};
}

// Box B of the screen: the summary's box.
Rect box_b(GuestContext& c, const GuestSite& site, uint32_t first) {
  // Uses four consecutive call sites from first on: 1 to 4 in the summary and 12 to 15 in the
  // screen's own draw. Braced initialisers are evaluated left to right, so the conversions run in
  // site order.
  return Rect{layout_value(c, site(first), display_width(), guest_data::Float_2F1A28),
              layout_value(c, site(first + 1), display_height(), guest_data::Float_2F1A24),
              layout_value(c, site(first + 2), display_width(), guest_data::Float_2F1A20),
              layout_value(c, site(first + 3), display_height(), guest_data::Float_2F1A1C)};
}

// The first word of a string object is the pointer to its text, and 0 there means it has none. The
// shared empty text then takes its place, so the print call gets a real pointer. The result is
// borrowed and ends with the string's release.
uint32_t wide_or_empty(uint32_t slot) {
  uint32_t text = ld32(slot);
  return text != 0 ? text : static_cast<uint32_t>(guest_data::TextEmpty);
}

}  // namespace

// (target, record): the summary of a saved slot in the right-hand box.
GUEST_FUNCTION(0x267A0, SaveSlotScreen_DrawSlotSummary) {
  // Taken before anything else, because each method call below loads ecx with its own object.
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t record = c.arg(1);
  // The title keeps an exception frame that releases the five texts on unwinding; no exception
  // reaches here, so the texts are released on the one way out.
  {
    // One block holds the rectangles exchanged with Rect_PercentSub and the five string objects.
    // The objects start as zeros, which matters for the one called part: it gets no init call
    // before WideString_Format writes to it.
    GuestLocal scratch_block(c, SummaryScratch::kSize, 4);
    uint32_t scratch = scratch_block.addr();
    guest_fill32(scratch + SummaryScratch::kFormat, 0u, 5);
    Rect r0 = box_b(c, site, 1);
    // The inset comes off both sides, hence twice off each size. With an inset of 10, x 300 and
    // width 200 become 310 and 180. Everything in the summary is laid out inside this inner
    // rectangle.
    Rect r{r0.x + SlotScreenDraw::kSummaryInset, r0.y + SlotScreenDraw::kSummaryInset, r0.w - 2 * SlotScreenDraw::kSummaryInset,
           r0.h - 2 * SlotScreenDraw::kSummaryInset};
    begin_print(c, site(5), target);
    st32(target + SlotScreenDraw::kColourField, SpriteQuad::kDefaultColour);
    // An unused slot prints one text and reads nothing more from the record. It creates no strings
    // either, so the release loop belongs to the other branch alone.
    if (ld8(record + SlotSummaryRecord::kInUse) == 0) {
      print_rect(target, r);
      c.icall_this(site(6), guest_addr::TextRenderer_PrintTextById, target, SlotScreenDraw::kEmptySlot);
    } else {
      // The saved area number indexes a table of 4-byte object pointers. The object found gives
      // both the key for the picture and the name printed below it.
      uint32_t area = ld32(guest_data::SmallObjectRegistry + 4 * ld32(record + SlotSummaryRecord::kLastArea));
      // The area's picture.
      Rect p = percent_sub(c, site(7), scratch, r, 0, 40, 50, 40);
      // Only the centre of the picture's cell is used, since the image keeps its own size.
      // Multiplying before dividing keeps the precision: with kPercent at 100, a width of 91 gives
      // 4550 / 100 = 45, whereas 50 / 100 first would give 0.
      int32_t cx = p.x + p.w * 50 / SaveDrawing::kPercent;
      int32_t cy = p.y + p.h * 50 / SaveDrawing::kPercent;
      // All ones marks an area without a picture; the whole drawing step is then skipped and the
      // texts follow as usual. The first matching table entry wins.
      uint32_t picture = 0xFFFFFFFFu;
      for (uint32_t i = 0; i < SlotScreenDraw::kPictureEntries; ++i) {
        uint32_t entry = guest_data::AreaPictureTable + i * SlotScreenDraw::kPictureEntrySize;
        if (ld32(entry + SlotScreenDraw::kPictureKey) == ld32(area + SmallObject::kPackageKey)) {
          picture = ld32(entry + SlotScreenDraw::kPictureId);
          break;
        }
      }
      if (picture != 0xFFFFFFFFu) {
        uint32_t handle = self + SaveSlotScreen::kHandle;
        c.icall_this(site(8), guest_addr::ResourceHandle_Assign, handle, SaveDrawing::kPackage, picture);
        c.icall_this(site(9), guest_addr::ResourceHandle_Bind, handle);
        // The handle belongs to the screen object and outlives this draw. While binding returns 0
        // the picture is left out, and the next draw tries again.
        if (c.g_eax != 0) {
          uint32_t rec = guest_data::AreaPictureDrawRecord;
          // Bit 0 of the guard makes the shared draw record initialise once, on first use. The
          // other bits are preserved.
          if ((ld8(guest_data::AreaPictureGuard) & 1u) == 0) {
            st8(guest_data::AreaPictureGuard, ld8(guest_data::AreaPictureGuard) | 1u);
            c.icall_this(site(10), guest_addr::SpriteQuad_Init, rec);
          }
          st32(rec + SpriteQuad::kImage, picture);
          st32(rec + SpriteQuad::kPackageId, SaveDrawing::kPackage);
          c.icall_cdecl(site(11), guest_addr::SortedKeyTable_Find, SaveDrawing::kPackage);
          st32(rec + SpriteQuad::kPackage, c.g_eax);
          // Fills in the record's width and height, so it has to come before the centring below.
          // With a centre of 355 and a width of 91, x becomes 355 - 45 = 310.
          c.icall_this(site(12), guest_addr::ImageSize_Query, rec, SaveDrawing::kPackage, SlotScreenDraw::kPictureSizeImage);
          st16(rec + SpriteQuad::kX, static_cast<uint16_t>(cx - static_cast<int32_t>(ld16(rec + SpriteQuad::kWidth) >> 1)));
          st16(rec + SpriteQuad::kY, static_cast<uint16_t>(cy - static_cast<int32_t>(ld16(rec + SpriteQuad::kHeight) >> 1)));
          c.icall_this(site(13), guest_addr::SpriteQuad_Draw, rec, target);
        }
      }
      // The area's name.
      print_rect(target, percent_sub(c, site(14), scratch, r, 0, -3, 100, 17));
      c.icall_this(site(15), guest_addr::SmallObject_GetAreaTableValue, area);
      uint32_t id = c.g_eax;
      // The name stays 0 both when the area has no text id and when the lookup finds nothing. In
      // either case the area object's own virtual method supplies the name, which goes through the
      // alternative print routine.
      uint32_t name = 0;
      if (id != 0xFFFFFFFFu) {
        c.icall_this(site(16), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, id, 0u, 0u);
        name = c.g_eax;
      }
      if (name != 0) {
        c.icall_this(site(17), guest_addr::TextRenderer_PrintBlock, target, name);
      } else {
        c.vcall(site(18), area, SmallObject::kSlotName);
        c.icall_this(site(19), guest_addr::TextRenderer_PrintBlockAlt, target, c.g_eax);
      }
      // The date of the save and the play time.
      print_rect(target, percent_sub(c, site(20), scratch, r, 0, 9, 100, 23));
      // The play time is a float in seconds, split by truncation with the remainder carried on.
      // For 7384.5: 2 hours take 7200 and leave 184.5, 3 minutes take 180 and leave 4.5, and the
      // seconds come out as 4.
      double t = static_cast<double>(ldf32(record + SlotSummaryRecord::kPlayTime));
      int32_t hours = truncate(c, site(21), c.fprec(t * static_cast<double>(ldf32(guest_data::Float_2F1A18))));
      double rest = c.fprec_sub(t, static_cast<double>(hours * SlotScreenDraw::kSecondsPerHour));
      int32_t minutes = truncate(c, site(22), c.fprec(rest * static_cast<double>(ldf32(guest_data::Float_2F0A98))));
      int32_t seconds = truncate(
          c, site(23),
          c.fprec_sub(rest, static_cast<double>(minutes * SlotScreenDraw::kSecondsPerMinute)));
      // The date fields are stored as signed bytes, the year as a signed 16-bit value. They are
      // widened to 32 bits because the formatting calls take each argument as a full stack word.
      uint32_t day = static_cast<uint32_t>(static_cast<int32_t>(lds8(record + SlotSummaryRecord::kDay)));
      uint32_t month = static_cast<uint32_t>(static_cast<int32_t>(lds8(record + SlotSummaryRecord::kMonth)));
      uint32_t year = static_cast<uint32_t>(static_cast<int32_t>(lds16(record + SlotSummaryRecord::kYear)));
      uint32_t hour = static_cast<uint32_t>(static_cast<int32_t>(lds8(record + SlotSummaryRecord::kHour)));
      uint32_t minute = static_cast<uint32_t>(static_cast<int32_t>(lds8(record + SlotSummaryRecord::kMinute)));
      c.icall_cdecl(site(24), guest_addr::Crt_sprintf, static_cast<uint32_t>(guest_data::SummaryTextBuffer),
                    static_cast<uint32_t>(guest_data::TextSummaryFormat), day, month, year, hour, minute,
                    static_cast<uint32_t>(hours), static_cast<uint32_t>(minutes), static_cast<uint32_t>(seconds));
      // These are addresses of string objects, not of text. Where a call wants the characters
      // themselves, the code passes ld32(format) or goes through wide_or_empty.
      uint32_t format = scratch + SummaryScratch::kFormat;
      uint32_t part = scratch + SummaryScratch::kPart;
      uint32_t date_line = scratch + SummaryScratch::kDateLine;
      uint32_t time_line = scratch + SummaryScratch::kTimeLine;
      uint32_t total_line = scratch + SummaryScratch::kTotalLine;
      c.icall_this(site(25), guest_addr::WideString_InitFromCStr, format, static_cast<uint32_t>(guest_data::TextSaveDateFormat));
      c.icall_this(site(26), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, SlotScreenDraw::kDateCaption, 0u, 0u);
      // The caption's text is still in eax from the lookup just before, so no other call may come
      // between the two lines.
      c.icall_this(site(27), guest_addr::WideString_InitFromWide, date_line, c.g_eax);
      c.icall_this(site(28), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, SlotScreenDraw::kTimeCaption, 0u, 0u);
      c.icall_this(site(29), guest_addr::WideString_InitFromWide, time_line, c.g_eax);
      c.icall_cdecl(site(30), guest_addr::WideString_Format, part, ld32(format), day, month, year, hour, minute);
      // Each line is a caption with a formatted value appended. format and part are reused for the
      // next line, so part has to be appended before the next WideString_Format replaces it.
      c.icall_this(site(31), guest_addr::WideString_Append, date_line, part);
      // Assigns rather than initialises, because format already holds the date pattern from its
      // first use.
      c.icall_this(site(32), guest_addr::WideString_AssignCStr, format, static_cast<uint32_t>(guest_data::TextPlayTimeFormat));
      c.icall_cdecl(site(33), guest_addr::WideString_Format, part, ld32(format), static_cast<uint32_t>(hours),
                    static_cast<uint32_t>(minutes), static_cast<uint32_t>(seconds));
      c.icall_this(site(34), guest_addr::WideString_Append, time_line, part);
      c.icall_this(site(35), guest_addr::TextRenderer_PrintBlock, target, wide_or_empty(date_line));
      c.icall_this(site(36), guest_addr::TextRenderer_PrintBlock, target, wide_or_empty(time_line));
      // The completion.
      print_rect(target, percent_sub(c, site(37), scratch, r, 0, 80, 50, 20));
      c.icall_this(site(38), guest_addr::WideString_AssignCStr, format, static_cast<uint32_t>(guest_data::TextCompletionFormat));
      // The total is computed on the object at kProgress, while the three counts below use the one
      // at kRecord. The two offsets are not interchangeable.
      c.icall_this(site(39), guest_addr::GameProgress_ComputeTotal, record + SlotSummaryRecord::kProgress);
      c.icall_cdecl(site(40), guest_addr::WideString_Format, part, ld32(format), c.g_eax);
      c.icall_this(site(41), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, SlotScreenDraw::kTotalCaption, 0u, 0u);
      c.icall_this(site(42), guest_addr::WideString_InitFromWide, total_line, c.g_eax);
      c.icall_this(site(43), guest_addr::WideString_Append, total_line, part);
      c.icall_this(site(44), guest_addr::TextRenderer_PrintBlock, target, wide_or_empty(total_line));
      // The three counts.
      uint32_t progress_record = record + SlotSummaryRecord::kRecord;
      c.icall_this(site(45), guest_addr::GameProgress_GetByte87, progress_record);
      // Saved at once, because the next call puts its own result in eax.
      uint32_t a = c.g_eax;
      c.icall_this(site(46), guest_addr::GameProgress_GetByte86, progress_record);
      uint32_t b = c.g_eax;
      c.icall_this(site(47), guest_addr::GameProgress_CountItem, progress_record, 0xFFFFFFFFu);
      uint32_t k = c.g_eax;
      struct Count {
        int32_t py;
        uint32_t image, value, max;
      } const counts[] = {{30, SlotScreenDraw::kIconA, a, SlotScreenDraw::kMaxA},
                          {55, SlotScreenDraw::kIconB, b, SlotScreenDraw::kMaxB},
                          {80, SlotScreenDraw::kIconK, k, SlotScreenDraw::kMaxK}};
      for (const Count& n : counts) {
        // The returned rectangle is not needed here; the call is made for what it leaves at kOut,
        // whose address goes to the drawing routine on the next line.
        percent_sub(c, site(48), scratch, r, 50, n.py, 50, 20);
        c.icall_std(site(49), guest_addr::DrawIconAndNumber, target, scratch + SummaryScratch::kOut, n.image, n.value, n.max);
      }
      // Releases the strings in the reverse of the order in which they were first filled, while
      // the scratch block holding them still exists. A string added above has to be added here
      // too.
      for (uint32_t text : {total_line, part, time_line, date_line, format}) {
        c.icall_this(site(50), guest_addr::WideString_Release, text);
      }
    }
  }
  // Removes the two arguments. It stands outside the braces, so the scratch block is gone before
  // the return.
  c.ret(8);
}

// (target).
GUEST_FUNCTION(0x26F40, SaveSlotScreen_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  {
    GuestLocal scratch_block(c, SummaryScratch::kSize, 4);
    uint32_t scratch = scratch_block.addr();
    uint32_t w = display_width();
    uint32_t h = display_height();
    begin_print(c, site(1), target);
    // Converted ahead of the rectangle to keep the calls in site order: 2 here, then 3 to 5 inside
    // the braces.
    int32_t left = layout_value(c, site(2), w, guest_data::Float_2F1A44);
    print_rect(target, Rect{left, layout_value(c, site(3), h, guest_data::Float_2F1A40),
                            layout_value(c, site(4), w, guest_data::Float_2F1A3C),
                            layout_value(c, site(5), h, guest_data::FloatFive)});
    // A non-zero descriptor selects the other title and, further down, forces the matching hint as
    // well.
    bool descriptor = ld32(self + SaveSlotScreen::kDescriptor) != 0;
    c.icall_this(site(6), guest_addr::TextRenderer_PrintTextById, target,
                 descriptor ? SlotScreenDraw::kTitleDescriptor : SlotScreenDraw::kTitlePlain);
    // Uses the same top and height constants as box_b, so the two boxes line up. Its left edge is
    // the one shared by the title and the hint; changing one constant moves all its users.
    Rect a{layout_value(c, site(7), w, guest_data::Float_2F1A44), layout_value(c, site(8), h, guest_data::Float_2F1A24),
           layout_value(c, site(9), w, guest_data::Float_2F1A34), layout_value(c, site(10), h, guest_data::Float_2F1A1C)};
    c.icall_std(site(11), guest_addr::DrawHighlightBox, static_cast<uint32_t>(a.x), static_cast<uint32_t>(a.y),
                static_cast<uint32_t>(a.w), static_cast<uint32_t>(a.h), target);
    // The summary works out this same box again for itself through box_b, which keeps its contents
    // inside the frame drawn here.
    Rect b = box_b(c, site, 12);
    c.icall_std(site(16), guest_addr::DrawHighlightBox, static_cast<uint32_t>(b.x), static_cast<uint32_t>(b.y),
                static_cast<uint32_t>(b.w), static_cast<uint32_t>(b.h), target);
    print_rect(target, Rect{layout_value(c, site(17), w, guest_data::Float_2F1A44),
                            layout_value(c, site(18), h, guest_data::Float_2F1A30),
                            layout_value(c, site(19), w, guest_data::Float_2F1A3C),
                            layout_value(c, site(20), h, guest_data::Float_2F1A2C)});
    // The second hint appears with a descriptor or when kWord452 is non-zero, so it can go
    // together with the plain title.
    bool hint = descriptor || ld32(self + SaveSlotScreen::kWord452) != 0;
    c.icall_this(site(21), guest_addr::TextRenderer_PrintTextById, target,
                 hint ? SlotScreenDraw::kHintDescriptor : SlotScreenDraw::kHintPlain);
    int32_t highlighted = lds32(self + SaveScreenObject::kSelectedId);
    // Ids count from 1, and the comparison is signed. Zero, a negative id or one above kSlots
    // draws no summary and matches no row in the loop below.
    if (highlighted >= 1 && highlighted <= static_cast<int32_t>(SlotScreenDraw::kSlots)) {
      // Records lie one after another inside the save object, so id 1 is the first and id 2 starts
      // kSlotSize bytes later.
      uint32_t record = ld32(guest_data::FrontEndSaveInstance) + FrontEndSave::kSlotRecords +
                        static_cast<uint32_t>(highlighted - 1) * SaveData::kSlotSize;
      c.call_this(site(22), SaveSlotScreen_DrawSlotSummary, self, target, record);
    }
    // The margin is taken from the top and bottom only, so the rows keep the full width of the box
    // until their own inset.
    Rect list{a.x, a.y + SlotScreenDraw::kListMargin, a.w, a.h - 2 * SlotScreenDraw::kListMargin};
    print_rect(target, percent_sub(c, site(23), scratch, list, 0, 0, 100, 25));
    c.icall_this(site(24), guest_addr::TextRenderer_PrintTextById, target, SlotScreenDraw::kListCaption);
    for (uint32_t row_index = 0; row_index < SlotScreenDraw::kSlots; ++row_index) {
      // The caption has the top quarter, and the rows start at 25, 50 and 75 percent. Three rows
      // fill the list exactly; a fourth would start at 100, below it.
      Rect row = percent_sub(c, site(25), scratch, list, 0, 25 * static_cast<int32_t>(row_index + 1), 100, 25);
      row = Rect{row.x + SlotScreenDraw::kRowInsetX, row.y + SlotScreenDraw::kRowInsetY,
                 row.w - 2 * SlotScreenDraw::kRowInsetX, row.h - 2 * SlotScreenDraw::kRowInsetY};
      if (static_cast<int32_t>(row_index + 1) == highlighted) {
        uint32_t rec = guest_data::SlotHighlightDrawRecord;
        // First use sets the fields that stay the same from then on: the colour, and texture
        // coordinates from 0 to 1 that cover the whole image. The 8 bytes cleared from kX are the
        // four 16-bit position and size fields, which are written again at each draw.
        if ((ld8(guest_data::SlotHighlightGuard) & 1u) == 0) {
          st8(guest_data::SlotHighlightGuard, ld8(guest_data::SlotHighlightGuard) | 1u);
          st32(rec + SpriteQuad::kColour, SpriteQuad::kDefaultColour);
          guest_fill(rec + SpriteQuad::kX, 0, 8);
          stf32(rec + SpriteQuad::kU0, 0.0f);
          stf32(rec + SpriteQuad::kV0, 0.0f);
          stf32(rec + SpriteQuad::kU1, 1.0f);
          stf32(rec + SpriteQuad::kV1, 1.0f);
          st32(rec + SpriteQuad::kPackage, 0);
        }
        st32(rec + SpriteQuad::kImage, SlotScreenDraw::kHighlightImage);
        st32(rec + SpriteQuad::kPackageId, SaveDrawing::kPackage);
        c.icall_cdecl(site(26), guest_addr::SortedKeyTable_Find, SaveDrawing::kPackage);
        st32(rec + SpriteQuad::kPackage, c.g_eax);
        st16(rec + SpriteQuad::kX, static_cast<uint16_t>(row.x));
        st16(rec + SpriteQuad::kY, static_cast<uint16_t>(row.y));
        // The size comes from the row, not from the image as with the area picture, so the
        // highlight spans the whole row.
        st16(rec + SpriteQuad::kWidth, static_cast<uint16_t>(row.w));
        st16(rec + SpriteQuad::kHeight, static_cast<uint16_t>(row.h));
        c.icall_this(site(27), guest_addr::SpriteQuad_Draw, rec, target);
      }
      // Follows the highlight so that the caption is drawn over it. The rectangle is set for each
      // row, because the print area still holds the previous one.
      print_rect(target, row);
      c.icall_this(site(28), guest_addr::TextRenderer_PrintTextById, target,
                   ld32(guest_data::SlotCaptionIds + 4 * row_index));
    }
  }
  // Passes the same target on to the child nodes once the screen's own drawing is finished.
  c.icall_this(site(29), guest_addr::TaskNode_UpdateChildren, self, target);
  c.ret(4);
}
