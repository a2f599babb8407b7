// Drawing the dialogue box through its overlay console: the panel in the state colour, the name
// plate, and the line, the revealed text with its button prompts, or the question.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_1/dialogue_box.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/text_panel.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace DB = DialogueBox;
namespace DC = DialogueConsole;
namespace DD = DialogueDraw;

// The pointer is loaded from the panel on each use, so every helper here needs a box whose
// kConsole field is already set.
uint32_t draw_console(uint32_t self) { return ld32(self + TextPanel::kConsole); }

// Runs on the console rather than on the box, with the package pointer read afresh from
// TextIconPackage each time. The drawers call it before their own text calls.
void draw_select_font(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Object_ResolvePackageEntry180, draw_console(self), ld32(guest_data::TextIconPackage),
               DC::kFontId);
}

// A plain store into the console's colour field. It holds until the next store, so a drawer has to
// set its colour ahead of the call that should use it, and a helper that changes it does not put
// the old value back.
void draw_set_colour(uint32_t self, uint32_t colour) { st32(draw_console(self) + DC::kTextColour, colour); }

// DialogueBox_GetColour(1.0) on the box.
uint32_t draw_state_colour(GuestContext& c, uint32_t ret, uint32_t self) {
  // The callee writes the colour through this four-byte guest slot, which lives just as long as
  // the function, so the value is loaded before returning. What comes back depends on the box's
  // state field at the moment of the call, a fact DialogueBox_Draw relies on while fading.
  GuestLocal out(c, 4, 4);
  c.icall_this(ret, guest_addr::DialogueBox_GetColour, self, out.addr(), 1.0f);
  return ld32(out.addr());
}

// The bottom of the inner rectangle less h, formed in 16 bits.
uint32_t draw_bottom_less(uint32_t self, int32_t h) {
  // With an inner rectangle at y 300 and height 81, h = 24 gives 357. The cast keeps the low 16
  // bits and the return sign-extends them, so a sum of 32770 comes out as -32766 instead of
  // staying positive.
  int16_t y = static_cast<int16_t>(lds32(self + TextPanel::kInnerY) + lds32(self + TextPanel::kInnerHeight) - h);
  return static_cast<uint32_t>(static_cast<int32_t>(y));
}

// Measures a prompt text with slot 72 and draws it with its right edge at x_right, or at x_left
// when x_left is not negative, on the bottom of the inner rectangle.
void draw_prompt(GuestContext& c, uint32_t first_site, uint32_t self, uint32_t text, int32_t x_left) {
  // Uses four consecutive call sites, first_site to first_site + 3, so callers must space their
  // numbers by four, as sites 5, 9 and 13 do.
  uint32_t console = draw_console(self);
  int32_t w = 0;
  int32_t h = 0;
  {
    GuestLocal size(c, DialogueTextSize::kSize, 4);
    uint32_t record = screen_text_resolve(c, first_site, text);
    c.vcall(first_site + 1, console, DC::kSlotMeasureText, size.addr(), record, 1.0f);
    // The size is read through the pointer returned in eax, and inside this scope, because the
    // guest local that receives it is released at the closing brace.
    w = lds32(c.g_eax + DialogueTextSize::kWidth);
    h = lds32(c.g_eax + DialogueTextSize::kHeight);
  }
  uint32_t record = screen_text_resolve(c, first_site + 2, text);
  // Zero counts as a real left position; just a negative x_left asks for right alignment. A text
  // 120 wide then starts at 540 - 120 = 420.
  int32_t x = x_left >= 0 ? x_left : DD::kPromptRight - w;
  c.vcall(first_site + 3, console, DC::kSlotDrawAt, static_cast<uint32_t>(x), draw_bottom_less(self, h), record, 1.0f,
          DD::kAlignLeft, 0u);
}

// One option of the question in its box at x; the chosen one gets the highlight quad into q.
void draw_option(GuestContext& c, uint32_t first_site, uint32_t self, uint32_t text, int32_t box_x, bool chosen,
                 uint32_t colour, uint32_t q) {
  // Takes five consecutive call sites, which is why the question passes 4 and 9 and continues with
  // 14.
  uint32_t console = draw_console(self);
  GuestLocal rect(c, ViewRect::kSize, 4);
  // The rectangle first holds the full 224 x 40 layout box, since the measuring call takes it as
  // input. It is narrowed to the text afterwards.
  st32(rect + ViewRect::kX, static_cast<uint32_t>(box_x));
  st32(rect + ViewRect::kY,
       static_cast<uint32_t>(lds32(self + TextPanel::kInnerY) + lds32(self + TextPanel::kInnerHeight) -
                             DD::kOptionAbove));
  st32(rect + ViewRect::kWidth, static_cast<uint32_t>(DD::kOptionWidth));
  st32(rect + ViewRect::kHeight, static_cast<uint32_t>(DD::kOptionHeight));
  // This overwrites the colour of the question text, so the unchosen option needs the state colour
  // handed in as a parameter.
  draw_set_colour(self, chosen ? DD::kChosenColour : colour);
  int32_t w = 0;
  int32_t h = 0;
  {
    GuestLocal size(c, DialogueTextSize::kSize, 4);
    uint32_t record = screen_text_resolve(c, first_site, text);
    c.vcall(first_site + 1, console, DC::kSlotMeasureInRect, size.addr(), record, rect.addr(), 1.0f);
    w = lds32(c.g_eax + DialogueTextSize::kWidth);
    h = lds32(c.g_eax + DialogueTextSize::kHeight);
  }
  int32_t padded = w + DD::kOptionPadding;
  // Centres the padded text in the layout box. A first option 50 wide becomes 70, and x = 96 + 112
  // - 35 = 173. For the second, 71 wide, the padded 91 is halved to 45 and x = 320 + 112 - 45 =
  // 387.
  st32(rect + ViewRect::kX, static_cast<uint32_t>(lds32(rect + ViewRect::kX) + (DD::kOptionWidth >> 1) - (padded >> 1)));
  st32(rect + ViewRect::kWidth, static_cast<uint32_t>(padded));
  st32(rect + ViewRect::kHeight, static_cast<uint32_t>(h));
  // The builder returns a pointer to its record, and the 40 bytes are copied to the caller's q
  // before the local record is released. For the other option q is left as it was.
  if (chosen) {
    GuestLocal built(c, DialogueQuad::kSize, 4);
    c.icall_cdecl(first_site + 2, guest_addr::PictureQuad_BuildGlow, built.addr(), rect.addr(), DD::kHighlightColour);
    guest_copy(q, c.g_eax, DialogueQuad::kSize);
  }
  uint32_t record = screen_text_resolve(c, first_site + 3, text);
  c.vcall(first_site + 4, console, DC::kSlotDrawInRect, record, rect.addr(), 1.0f, DD::kAlignQuestion, 0u);
}

}  // namespace

// The name plate above the panel, on the left or the right side.
GUEST_FUNCTION(0x1A2570, DialogueBox_DrawNamePlate) {
  uint32_t self = c.g_ecx;
  // Depends on the record that DialogueBox_Draw resolves just before the call. With none, the
  // function leaves before touching the console's colour or font.
  if (ld32(self + DB::kNameRecord) == 0) {
    c.ret(0);
    return;
  }
  draw_set_colour(self, DialogueStyle::kWhite);
  draw_select_font(c, site(1), self);
  // One byte picks both the x position and the alignment, which have to change together: 96 with
  // left alignment, or 352 with right alignment.
  bool right = ld8(self + DB::kPlateRight) != 0;
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    st32(rect + ViewRect::kX, static_cast<uint32_t>(right ? DD::kPlateRightX : DD::kPlateLeftX));
    st32(rect + ViewRect::kY, static_cast<uint32_t>(lds32(self + TextPanel::kInnerY) - DD::kPlateAbove));
    st32(rect + ViewRect::kWidth, static_cast<uint32_t>(DD::kPlateWidth));
    st32(rect + ViewRect::kHeight, static_cast<uint32_t>(DD::kPlateHeight));
    c.vcall(site(2), draw_console(self), DC::kSlotDrawInRect, ld32(self + DB::kNameRecord), rect.addr(), 1.0f,
            right ? DD::kAlignRight : DD::kAlignLeft, 0u);
  }
  c.ret(0);
}

// State 1: the line centred in the panel until its time has run out.
GUEST_FUNCTION(0x1A2620, DialogueBox_DrawLine) {
  uint32_t self = c.g_ecx;
  float limit = ldf32(self + DB::kTimeLimit);
  // An elapsed time equal to the limit already ends the line. A negative limit fails the second
  // test, so a line with limit -1 is still drawn after 5 seconds.
  if (ldf32(self + DB::kElapsed) >= limit && limit >= ldf32(guest_data::FloatZero)) {
    c.ret(0);
    return;
  }
  draw_set_colour(self, DialogueStyle::kWhite);
  draw_select_font(c, site(1), self);
  // For y 300 and height 81 the integer halving gives 300 + 40 = 340. Only y follows the panel; x
  // is the fixed kLineX.
  int16_t y = static_cast<int16_t>(lds32(self + TextPanel::kInnerY) + lds32(self + TextPanel::kInnerHeight) / 2);
  c.vcall(site(2), draw_console(self), DC::kSlotDrawAt, static_cast<uint32_t>(DD::kLineX),
          static_cast<uint32_t>(static_cast<int32_t>(y)), ld32(self + DB::kTextRecord), 1.0f, DD::kAlignCentre, 0u);
  c.ret(0);
}

// State 2: the text revealed in proportion to the elapsed time; once complete, the button prompts
// of a box that waits for the button.
GUEST_FUNCTION(0x1A2690, DialogueBox_DrawText) {
  uint32_t self = c.g_ecx;
  draw_select_font(c, site(1), self);
  draw_set_colour(self, draw_state_colour(c, site(2), self));
  uint32_t console = draw_console(self);
  // The two reveal colours go to the console before the reveal call. That call receives the box's
  // own inner rectangle by address, along with the reveal and elapsed times as floats.
  c.vcall(site(3), console, DC::kSlotRevealColours, DD::kRevealColourA, DD::kRevealColourB);
  c.vcall(site(4), console, DC::kSlotDrawRevealed, ld32(self + DB::kTextRecord), self + TextPanel::kInnerX,
          ldf32(self + DB::kRevealTime), ldf32(self + DB::kElapsed), 1.0f, 0u);
  float limit = ldf32(self + DB::kTimeLimit);
  // The limit must be positive and reached, and the box must not close by itself. With limit 3 the
  // prompts appear from elapsed 3 on, while a zero or negative limit never brings them up.
  if (limit > ldf32(guest_data::FloatZero) && ldf32(self + DB::kElapsed) >= limit &&
      (ld32(self + DB::kFlags) & DialogueFlag::kAutoClose) == 0) {
    draw_set_colour(self, DD::kPromptColour);
    if ((ld32(self + DB::kFlags) & DialogueFlag::kTwoPrompts) != 0) {
      // The -1 selects right alignment for prompt A; prompt B passes its own left edge, so the two
      // sit at opposite ends of the bottom line.
      draw_prompt(c, site(5), self, DD::kPromptA, -1);
      draw_prompt(c, site(9), self, DD::kPromptB, DD::kPromptLeftX);
    } else {
      draw_prompt(c, site(13), self, DD::kSinglePrompt, -1);
    }
  }
  c.ret(0);
}

// State 4: the question and its two options, the chosen one over a grey highlight.
GUEST_FUNCTION(0x1A2C90, DialogueBox_DrawQuestion) {
  namespace Q = DialogueQuad;
  uint32_t self = c.g_ecx;
  uint32_t colour = draw_state_colour(c, site(1), self);
  draw_select_font(c, site(2), self);
  {
    // The quad lives out here, not in draw_option, because it is drawn after both options. Exactly
    // one of the two calls below is the chosen one, so its highlight has replaced these starting
    // values by then.
    GuestLocal q(c, Q::kSize, 4);
    st32(q + Q::kColour, Q::kNeutral);
    guest_fill(q + Q::kRect16, 0, 8);
    st32(q + Q::kWord12, 0);
    st32(q + Q::kWord16, 0);
    stf32(q + Q::kScaleX, 1.0f);
    stf32(q + Q::kScaleY, 1.0f);
    st32(q + Q::kWord28, Q::kAllOnes);
    st32(q + Q::kWord32, Q::kAllOnes);
    st32(q + Q::kWord36, 0);
    draw_set_colour(self, colour);
    c.vcall(site(3), draw_console(self), DC::kSlotDrawInRect, ld32(self + DB::kTextRecord),
            self + TextPanel::kInnerX, 1.0f, DD::kAlignQuestion, 0u);
    // Any nonzero answer means the first option. Passing first and !first keeps the two highlights
    // mutually exclusive.
    bool first = ld32(self + DB::kAnswer) != 0;
    draw_option(c, site(4), self, DD::kFirstOption, DD::kFirstOptionX, first, colour, q.addr());
    draw_option(c, site(9), self, DD::kSecondOption, DD::kSecondOptionX, !first, colour, q.addr());
    c.icall_this(site(14), guest_addr::SpriteQuad_Draw, q.addr(), draw_console(self));
  }
  c.ret(0);
}

// The whole box: panel, name plate and the presentation of the state.
GUEST_FUNCTION(0x1A2F70, DialogueBox_Draw) {
  uint32_t self = c.g_ecx;
  int32_t state = static_cast<int32_t>(ld32(self + DB::kState));
  // A closed box returns before the screen group's pointer is even loaded. The second test hides
  // an open box while the group is suspended, without changing its state.
  if (state == DialogueState::kClosed ||
      ld8(ld32(guest_data::GameStateInGameScreen) + ScreenGroup::kSuspended) != 0) {
    c.ret(0);
    return;
  }
  uint32_t colour = 0;
  uint32_t previous = ld32(self + DB::kPreviousState);
  // The colour is chosen by state, so the state before the fade is put back for the length of the
  // call. Without this an unstyled text box would turn from purple to white as it starts to fade.
  // The fading state must be restored before the dispatch below, or the text would be drawn again.
  if (state == DialogueState::kFading && previous != 0) {
    st32(self + DB::kState, previous);
    colour = draw_state_colour(c, site(1), self);
    st32(self + DB::kState, static_cast<uint32_t>(DialogueState::kFading));
  } else {
    colour = draw_state_colour(c, site(1), self);
  }
  c.icall_this(site(2), guest_addr::TextPanel_DrawPanel, self, colour);
  // Both records are looked up on every draw and stored in the box, where the plate and state
  // drawers read them. These two stores therefore have to come before the calls below.
  st32(self + DB::kTextRecord, screen_text_resolve(c, site(3), ld32(self + DB::kText)));
  st32(self + DB::kNameRecord, screen_text_resolve(c, site(4), ld32(self + DB::kNameText)));
  float limit = ldf32(self + DB::kTimeLimit);
  // A missing text or a limit of exactly zero leaves just the panel. The negated comparison lets
  // negative limits through, and NaN as well.
  if (ld32(self + DB::kTextRecord) != 0 && !(limit == ldf32(guest_data::FloatZero))) {
    c.call_this(site(5), DialogueBox_DrawNamePlate, self);
    // No branch matches the fading state, so a fading box shows its panel and name plate but no
    // text.
    state = static_cast<int32_t>(ld32(self + DB::kState));
    if (state == DialogueState::kLine) {
      c.call_this(site(6), DialogueBox_DrawLine, self);
    } else if (state == DialogueState::kText) {
      c.call_this(site(7), DialogueBox_DrawText, self);
    } else if (state == DialogueState::kQuestion) {
      c.call_this(site(8), DialogueBox_DrawQuestion, self);
    }
  }
  c.ret(0);
}
