// The caption box: a one-line panel near the bottom of the screen that shows one text for a time.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/game/screen_objects_1/text_panel.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace CB = CaptionBox;

}  // namespace

// The base constructor runs first, so the vtable stored after it is the one that stays. A text of
// 0 makes a new box count as not showing.
GUEST_FUNCTION(0x1A3290, CaptionBox_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TextPanel_Construct, self);
  st32(self, guest_data::CaptionBox_vtable);
  st32(self + CB::kText, 0);
  st32(self + CB::kRecord, 0);
  st32(self + CB::kSeconds, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1A3320, CaptionBox_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::PanelBox_Destruct);
}

// The seconds arrive as a float but are copied as a raw word, which keeps their bits unchanged. A
// later call simply replaces the text and restarts the time.
GUEST_FUNCTION(0x1A3430, CaptionBox_Show) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t seconds = c.arg(1);
  int32_t sy = 0;
  int32_t sh = 0;
  {
    // Only the top and height of the view rectangle are needed, so the stack copy ends with this
    // block, before the calls below.
    GuestLocal screen(c, ViewRect::kSize, 4);
    c.icall_this(site(1), guest_addr::CopyVector56, ld32(guest_data::RendererObject), screen.addr());
    sy = lds32(screen + ViewRect::kY);
    sh = lds32(screen + ViewRect::kHeight);
  }
  st32(self + CB::kText, id);
  st32(self + CB::kRecord, screen_text_resolve(c, site(2), id));
  st32(self + CB::kSeconds, seconds);
  // The top edge is measured from the bottom of the view, so it follows the screen size: a view at
  // y 16 with height 448 and a distance of 64 gives 400.
  c.icall_this(site(3), guest_addr::TextPanel_SetRect, self, static_cast<uint32_t>(CB::kX),
               static_cast<uint32_t>(sy + sh - CB::kAboveBottom), static_cast<uint32_t>(CB::kWidth),
               static_cast<uint32_t>(CB::kHeight));
  c.ret(8);
}

// Ends in a jump, not a call: TextPanel_Hide needs the box in ECX and returns straight to the
// caller of Reset.
GUEST_FUNCTION(0x1A32F0, CaptionBox_Reset) {
  uint32_t self = c.g_ecx;
  st32(self + CB::kText, 0);
  st32(self + CB::kRecord, 0);
  st32(self + CB::kSeconds, 0);
  c.g_ecx = self;
  c.ijump(guest_addr::TextPanel_Hide);
}

// Needs both a text and time left. A NaN time fails the comparison and counts as not showing.
GUEST_FUNCTION(0x1A3300, CaptionBox_IsShowing) {
  uint32_t self = c.g_ecx;
  bool showing = ld32(self + CB::kText) != 0 && ldf32(self + CB::kSeconds) > ldf32(guest_data::FloatZero);
  c.set_al(showing ? 1 : 0);
  c.ret(0);
}

// Takes one tick's length off the time left; a box already at zero is not touched.
GUEST_FUNCTION(0x1A3340, CaptionBox_Tick) {
  uint32_t self = c.g_ecx;
  float zero = ldf32(guest_data::FloatZero);
  if (ldf32(self + CB::kSeconds) > zero) {
    float left = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CB::kSeconds)) -
                                            ldf32(guest_data::TickOverFrameRate)));
    stf32(self + CB::kSeconds, left);
    // Overshoot is clamped, so 0.125 less a tick of 0.25 ends at 0, not -0.125.
    if (left < zero) stf32(self + CB::kSeconds, 0.0f);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1A3380, CaptionBox_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t group = ld32(guest_data::GameStateInGameScreen);
  // Written as a negated "greater than" so that a NaN time is also treated as run out.
  if (ld8(group + ScreenGroup::kSuspended) != 0 ||
      !(ldf32(self + CB::kSeconds) > ldf32(guest_data::FloatZero))) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::TextPanel_DrawPanel, self, CB::kColour);
  // The record is looked up again for each draw and stored, so the pointer kept since Show is not
  // relied on.
  uint32_t record = screen_text_resolve(c, site(2), ld32(self + CB::kText));
  st32(self + CB::kRecord, record);
  // The panel is already drawn at this point; a text without a record loses only its line.
  if (record == 0) {
    c.ret(0);
    return;
  }
  uint32_t console = ld32(self + TextPanel::kConsole);
  // Colour and font are state of the console, so both must be set before the text is drawn through
  // it.
  st32(console + DrawContextView::kTextColour, CB::kColour);
  c.icall_this(site(3), guest_addr::Object_ResolvePackageEntry180, console, ld32(guest_data::TextIconPackage),
               DrawContextView::kFontId);
  c.vcall(site(4), console, DrawContextView::kSlotDrawText, ld32(self + CB::kRecord), self + TextPanel::kInnerX, 1.0f,
          CB::kAlignCentre, 0u);
  c.ret(0);
}
