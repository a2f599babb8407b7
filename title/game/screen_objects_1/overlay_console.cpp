// The overlay console: the full-screen drawing object that the display's boxes draw through.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_1.h"

GUEST_FUNCTION(0x1A2160, OverlayConsole_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object2f0400_ctor, self);
  st32(self, guest_data::OverlayConsole_vtable);
  // Both global pointers are set before the rectangle call, so code reached from there already
  // finds this object.
  st32(guest_data::OverlayObjectPtr, self);
  st32(guest_data::OverlayObjectPtrB, self);
  uint32_t renderer = ld32(guest_data::RendererObject);
  // Each size is a 16-bit field, read unsigned and widened to fill the 32-bit rectangle words.
  uint32_t width = ld16(renderer + RendererSize::kWidth);
  uint32_t height = ld16(renderer + RendererSize::kHeight);
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    st32(rect + ViewRect::kX, 0);
    st32(rect + ViewRect::kY, 0);
    st32(rect + ViewRect::kWidth, width);
    st32(rect + ViewRect::kHeight, height);
    c.icall_this(site(2), guest_addr::Console_SetRect, self, rect.addr());
  }
  double k = ldf32(guest_data::FloatHalf);
  // The size is read back from the object, not taken from the locals above, so the rectangle call
  // must come first. With a factor of 0.5, a 640 by 480 rectangle gives 320 and 240.
  double w = static_cast<double>(lds32(self + OverlayConsole::kRectWidth));
  double h = static_cast<double>(lds32(self + OverlayConsole::kRectHeight));
  stf32(self + OverlayConsole::kScaledWidth, static_cast<float>(c.fprec_mul(w, k)));
  stf32(self + OverlayConsole::kScaledHeight, static_cast<float>(c.fprec_mul(h, k)));
  st32(self + OverlayConsole::kBaseColour, OverlayConsole::kWhiteClear);
  // The flag is added with OR to keep the bits already set: 0x10 becomes 0x14.
  st32(self + OverlayConsole::kFlags, ld32(self + OverlayConsole::kFlags) | OverlayConsole::kFlagOverlay);
  c.g_eax = self;
  c.ret(0);
}
