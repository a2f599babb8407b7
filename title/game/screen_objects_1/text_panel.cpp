// The text panel: outer and inner rectangles, a shown flag and a panel style, drawn through the
// overlay console.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_1/text_panel.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace TP = TextPanel;

// Writes both rectangles in one go, so the inner one cannot drift from the outer. The inset
// applies to left and right only: x 10 and width 300 give an inner x of 12 and width of 296, while
// y and height are shared. Nothing is clamped, and storing a rectangle also shows a hidden panel.
void panel_store_rect(uint32_t self, int32_t x, int32_t y, int32_t w, int32_t h) {
  st32(self + TP::kX, static_cast<uint32_t>(x));
  st32(self + TP::kY, static_cast<uint32_t>(y));
  st32(self + TP::kWidth, static_cast<uint32_t>(w));
  st32(self + TP::kHeight, static_cast<uint32_t>(h));
  st32(self + TP::kInnerX, static_cast<uint32_t>(x + TP::kInnerInset));
  st32(self + TP::kInnerY, static_cast<uint32_t>(y));
  st32(self + TP::kInnerWidth, static_cast<uint32_t>(w - 2 * TP::kInnerInset));
  st32(self + TP::kInnerHeight, static_cast<uint32_t>(h));
  st8(self + TP::kShown, 1);
}

}  // namespace

// Leaves both rectangles unwritten. The cleared shown flag keeps DrawPanel from using them until a
// placement call fills them and sets the flag.
GUEST_FUNCTION(0x1A2290, TextPanel_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::TextPanel_vtable);
  // Must be set to a drawing object before a shown panel is drawn, since DrawPanel passes it on as
  // the object of its call.
  st32(self + TP::kConsole, 0);
  st8(self + TP::kShown, 0);
  st32(self + TP::kStyle, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1A22B0, TextPanel_Destruct) {
  // Puts this class's own table back, so a derived object behaves as a plain TextPanel from here
  // on.
  st32(c.g_ecx, guest_data::TextPanel_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1A2300, TextPanel_DeletingDestruct) { deleting_dtor(c, site, TextPanel_Destruct); }

GUEST_FUNCTION(0x1A2280, TextPanel_Hide) {
  st8(c.g_ecx + TP::kShown, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1A22C0, TextPanel_SetRect) {
  panel_store_rect(c.g_ecx, static_cast<int32_t>(c.arg(0)), static_cast<int32_t>(c.arg(1)),
                   static_cast<int32_t>(c.arg(2)), static_cast<int32_t>(c.arg(3)));
  // The callee pops its four 4-byte arguments, hence 16.
  c.ret(16);
}

// Centred across the 640-wide screen, 32 above the bottom of the renderer's screen rectangle.
GUEST_FUNCTION(0x1A2390, TextPanel_PlaceBottomCentre) {
  uint32_t self = c.g_ecx;
  int32_t w = static_cast<int32_t>(c.arg(0));
  int32_t h = static_cast<int32_t>(c.arg(1));
  int32_t sy = 0;
  int32_t sh = 0;
  {
    GuestLocal screen(c, ViewRect::kSize, 4);
    c.icall_this(site(1), guest_addr::CopyVector56, ld32(guest_data::RendererObject), screen.addr());
    // Copied out because the guest local ends with this block.
    sy = lds32(screen + ViewRect::kY);
    sh = lds32(screen + ViewRect::kHeight);
  }
  // Division truncates towards zero: width 447 gives 96, 641 gives 0, and 1000 gives -180.
  int32_t x = (TP::kScreenWidth - w) / 2;
  // A screen rectangle at y 16, 448 high, with a panel 100 high gives 16 + 448 - 100 - 32 = 332.
  int32_t y = sy + sh - h - TP::kBottomMargin;
  panel_store_rect(self, x, y, w, h);
  c.ret(8);
}

// The panel background in the colour, through the drawing object, while shown.
GUEST_FUNCTION(0x1A2320, TextPanel_DrawPanel) {
  uint32_t self = c.g_ecx;
  uint32_t colour = c.arg(0);
  uint32_t style = ld32(self + TP::kStyle);
  // The style is compared unsigned, so a negative value such as 0xFFFFFFFF also counts as above 2
  // and draws nothing.
  if (ld8(self + TP::kShown) == 0 || style > TP::kLastStyle) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::ScreenObject_DrawFrame, ld32(self + TP::kConsole), ld32(self + TP::kX),
               ld32(self + TP::kY), ld32(self + TP::kWidth), ld32(self + TP::kHeight), TP::kPanelMode, style,
               colour, 0u);
  c.ret(4);
}
