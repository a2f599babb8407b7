// The dialogue box: construction, the three ways of opening (a line, a text, a question),
// closing with its optional fade-out, and the colour of the box's state.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/dialogue_box.h"
#include "title/game/screen_objects_1/text_panel.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

namespace DB = DialogueBox;
namespace DC = DialogueConsole;

// Selects the box font on the console and measures the text record into the record at `meas`.
void dialogue_measure(GuestContext& c, uint32_t font_ret, uint32_t measure_ret, uint32_t self, uint32_t meas) {
  uint32_t console = ld32(self + TextPanel::kConsole);
  c.icall_this(font_ret, guest_addr::Object_ResolvePackageEntry180, console, ld32(guest_data::TextIconPackage),
               DC::kFontId);
  c.vcall(measure_ret, console, DC::kSlotMeasure, ld32(self + DB::kTextRecord), self + TextPanel::kInnerX, meas, 0u,
          1.0f, DC::kMeasureMode);
}

// The measured length times the seconds-per-unit constant, as a float.
float dialogue_reveal_of(GuestContext& c, int16_t length, uint32_t per_unit) {
  return static_cast<float>(c.fprec(static_cast<double>(length) * static_cast<double>(ldf32(per_unit))));
}

// The colour with the alpha byte alpha x the alpha scale, truncated by the runtime's conversion.
uint32_t dialogue_with_alpha(GuestContext& c, uint32_t ret, float alpha, uint32_t rgb) {
  c.fpush(static_cast<double>(alpha));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::AlphaScale)));
  c.icall(ret, guest_addr::Crt_ftol);
  return (c.g_eax << DialogueStyle::kAlphaShift) | rgb;
}

}  // namespace

GUEST_FUNCTION(0x1A2400, DialogueBox_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TextPanel_Construct, self);
  st32(self, guest_data::DialogueBox_vtable);
  for (uint32_t field : {DB::kState, DB::kPreviousState, DB::kTextStyle, DB::kFlags, DB::kTimeLimit, DB::kElapsed,
                         DB::kUnused88, DB::kText, DB::kNameText, DB::kTextRecord, DB::kUnused96, DB::kNameRecord}) {
    st32(self + field, 0);
  }
  c.g_eax = self;
  c.ret(0);
}

// Opens the box on a text in state 1 (a line). AL = 0 when a summoning message would replace one
// of another kind; any other request replaces what is shown.
GUEST_FUNCTION(0x1A28F0, DialogueBox_Open) {
  uint32_t self = c.g_ecx;
  uint32_t kind = c.arg(0);
  uint32_t text = c.arg(1);
  uint32_t seconds = c.arg(2);
  if (kind == 0) {
    c.icall_this(site(1), guest_addr::IdContainer_GetRecordWord, guest_data::TextIdContainer, text, 0u);
    kind = c.g_eax;
    st32(c.arg_addr(0), kind);
  }
  if (kind == DB::kSummonKind && ld32(self + DB::kState) != 0 && ld32(self + DB::kKind) != DB::kSummonKind) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  st32(self + DB::kTextRecord, screen_text_resolve(c, site(2), text, kind == 0 ? c.arg_addr(0) : 0u,
                                                self + DB::kTextStyle));
  kind = c.arg(0);
  st32(self + DB::kState, static_cast<uint32_t>(DialogueState::kLine));
  st32(self + DB::kText, text);
  st32(self + DB::kKind, kind);
  c.icall_cdecl(site(3), guest_addr::LookupKindNameId, kind);
  st32(self + DB::kNameText, c.g_eax);
  st32(self + DB::kNameRecord, screen_text_resolve(c, site(4), ld32(self + DB::kNameText), 0u, 0u));
  st32(self + DB::kTimeLimit, seconds);
  stf32(self + DB::kElapsed, 0.0f);
  stf32(self + DB::kUnused88, 0.0f);
  st8(self + DB::kPlateRight, 0);
  if (kind == DB::kSummonKind) c.icall_cdecl(site(5), guest_addr::RefreshOrSummonObject);
  c.icall_this(site(6), guest_addr::TextPanel_PlaceBottomCentre, self, static_cast<uint32_t>(DB::kWidth),
               static_cast<uint32_t>(DB::kOpenHeight));
  uint32_t style = DialogueStyle::kPanelNone;
  if (ld32(self + DB::kNameRecord) != 0) {
    style = DialogueStyle::kPanelLeft;
    uint32_t k = kind - DB::kFirstPlateKind;
    if (k < DB::kPlateKindCount &&
        ld8(unplaced_datum(guest_unplaced_data::DialogueBox_PlateSideTable) + k) != 0) {
      style = DialogueStyle::kPanelRight;
      st8(self + DB::kPlateRight, 1);
    }
  }
  st32(self + TextPanel::kStyle, style);
  c.set_al(1);
  c.ret(12);
}

// Opens a text that is revealed over `reveal` seconds, sized to the measured text when it fits.
GUEST_FUNCTION(0x1A2A20, DialogueBox_ShowText) {
  uint32_t self = c.g_ecx;
  uint32_t kind = c.arg(0);
  uint32_t text = c.arg(1);
  uint32_t flags = c.arg(2);
  float reveal = c.arg_f32(3);
  float extra = c.arg_f32(4);
  st32(self + DB::kFlags, flags);
  float limit = static_cast<float>(c.fprec(static_cast<double>(reveal) + static_cast<double>(extra)));
  c.call_this(site(1), DialogueBox_Open, self, kind, text, limit);
  if (c.al() == 0) {
    c.ret(20);
    return;
  }
  if (ld32(self + DB::kTextRecord) != 0) {
    GuestLocal meas(c, DialogueMeasure::kSize, 4);
    dialogue_measure(c, site(2), site(3), self, meas.addr());
    int8_t a = static_cast<int8_t>(ld8(meas + DialogueMeasure::kCountA));
    int8_t b = static_cast<int8_t>(ld8(meas + DialogueMeasure::kCountB));
    int16_t length = static_cast<int16_t>(ld16(meas + DialogueMeasure::kLength));
    if (a == b) {
      int32_t height = static_cast<int16_t>(ld16(meas + DialogueMeasure::kHeight));
      c.icall_this(site(4), guest_addr::TextPanel_PlaceBottomCentre, self, static_cast<uint32_t>(DB::kWidth),
                   static_cast<uint32_t>(height + DB::kTextMargin));
    }
    stf32(self + DB::kRevealTime, reveal);
    if ((flags & DialogueFlag::kMeasuredReveal) != 0) {
      stf32(self + DB::kRevealTime, dialogue_reveal_of(c, length, guest_data::FloatFive));
    }
    if ((flags & DialogueFlag::kLongText) != 0) {
      if (a > b) {
        stf32(self + DB::kRevealTime, dialogue_reveal_of(c, length, guest_data::Float_31E0D0));
      } else {
        st32(self + DB::kFlags, ld32(self + DB::kFlags) & ~DialogueFlag::kLongText);
      }
    }
    float time = ldf32(self + DB::kRevealTime);
    if ((ld32(self + DB::kFlags) & DialogueFlag::kAutoClose) != 0) {
      time = static_cast<float>(c.fprec(static_cast<double>(time) + static_cast<double>(extra)));
    }
    stf32(self + DB::kTimeLimit, time);
    st32(self + DB::kState, static_cast<uint32_t>(DialogueState::kText));
  }
  st32(self + DB::kUnused96, 0);
  c.ret(20);
}

// Asks a yes/no question with the first option chosen; it asks even when the opening was refused.
GUEST_FUNCTION(0x1A2BE0, DialogueBox_Ask) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  uint8_t options = static_cast<uint8_t>(c.arg(1));
  c.call_this(site(1), DialogueBox_Open, self, 0u, text, DB::kQuestionSeconds);
  st32(self + DB::kState, static_cast<uint32_t>(DialogueState::kQuestion));
  st32(self + DB::kAnswer, 1);
  bool measure = (options & DB::kAskMeasured) != 0;
  if (!measure) {
    c.icall_this(site(2), guest_addr::IdContainer_GetRecordFlag0, guest_data::TextIdContainer, text, 0u);
    measure = c.g_eax != 0;
  }
  if (measure) {
    GuestLocal meas(c, DialogueMeasure::kSize, 4);
    dialogue_measure(c, site(3), site(4), self, meas.addr());
    if (ld8(meas + DialogueMeasure::kCountA) == ld8(meas + DialogueMeasure::kCountB)) {
      int32_t height = static_cast<int16_t>(ld16(meas + DialogueMeasure::kHeight));
      c.icall_this(site(5), guest_addr::TextPanel_PlaceBottomCentre, self, static_cast<uint32_t>(DB::kWidth),
                   static_cast<uint32_t>(height + DB::kQuestionMargin));
    }
  }
  c.ret(8);
}

// Closes the box at once, or starts its two-second fade-out when the flags ask for one (and the
// close is not forced); with the state flag, every close enters the game state's small object.
GUEST_FUNCTION(0x1A2B40, DialogueBox_Close) {
  uint32_t self = c.g_ecx;
  uint8_t force = static_cast<uint8_t>(c.arg(0));
  c.icall_cdecl(site(1), guest_addr::FindSummonedObject);
  if (c.g_eax != 0) c.icall_cdecl(site(2), guest_addr::FindSummonedObjectAndSetState7, 0u);
  uint32_t flags = ld32(self + DB::kFlags);
  if ((flags & DialogueFlag::kFadeOut) == 0 || force != 0) {
    for (uint32_t field : {DB::kState, DB::kPreviousState, DB::kTimeLimit, DB::kElapsed, DB::kUnused88, DB::kText,
                           DB::kNameText, DB::kTextRecord, DB::kUnused96}) {
      st32(self + field, 0);
    }
    c.icall_this(site(3), guest_addr::TextPanel_Hide, self);
  } else {
    st32(self + DB::kPreviousState, ld32(self + DB::kState));
    st32(self + DB::kState, static_cast<uint32_t>(DialogueState::kFading));
    st32(self + DB::kFlags, flags & ~DialogueFlag::kFadeOut);
    stf32(self + DB::kTimeLimit, DB::kFadeSeconds);
  }
  if ((ld32(self + DB::kFlags) & DialogueFlag::kEnterState) != 0) {
    uint32_t console = ld32(guest_data::OverlayObjectPtr);
    c.icall_this(site(4), guest_addr::GameState_EnterSmallObject, guest_data::GameState, DB::kCloseStateKey,
                 DB::kKeepValue, console != 0 ? console + DC::kStateMember : 0u);
  }
  c.ret(4);
}

// The colour of the box for its text style, else for its state; EAX = the result pointer.
GUEST_FUNCTION(0x1A2480, DialogueBox_GetColour) {
  namespace DS = DialogueStyle;
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0);
  float alpha = c.arg_f32(1);
  uint32_t style = ld32(self + DB::kTextStyle);
  uint32_t colour = DS::kWhite;
  if (style == DS::kGreen) {
    colour = dialogue_with_alpha(c, site(1), alpha, DS::kGreenRgb);
  } else if (style == DS::kPurple) {
    colour = dialogue_with_alpha(c, site(2), alpha, DS::kPurpleRgb);
  } else if (style == DS::kFixed) {
    colour = DS::kFixedColour;
  } else {
    int32_t state = static_cast<int32_t>(ld32(self + DB::kState));
    if (state == DialogueState::kText) {
      bool green = (ld32(self + DB::kFlags) & DialogueFlag::kGreen) != 0;
      colour = dialogue_with_alpha(c, site(3), alpha, green ? DS::kGreenRgb : DS::kPurpleRgb);
    } else if (state == DialogueState::kQuestion) {
      colour = dialogue_with_alpha(c, site(4), alpha, DS::kPurpleRgb);
    }
  }
  st32(result, colour);
  c.g_eax = result;
  c.ret(8);
}

// AL = 1 while a text is still being revealed.
GUEST_FUNCTION(0x1A2550, DialogueBox_IsRevealing) {
  uint32_t self = c.g_ecx;
  bool revealing = static_cast<int32_t>(ld32(self + DB::kState)) == DialogueState::kText &&
                   ldf32(self + DB::kElapsed) < ldf32(self + DB::kRevealTime);
  c.set_al(revealing ? 1 : 0);
  c.ret(0);
}
