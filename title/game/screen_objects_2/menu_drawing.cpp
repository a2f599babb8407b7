// Menu drawing: the pad prompt that replaces a menu while the active pad is absent, the selection
// glow drawn behind the item being drawn, and the builders of the 40-byte picture quad.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/menu_selection.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x1AE3D0, PictureQuad_Build) {
  uint32_t out = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t colour = c.arg(2);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, PictureQuad::kPicturePackage);
  uint32_t package = c.g_eax;
  st32(out + PictureQuad::kColour, colour);
  st16(out + PictureQuad::kX, static_cast<uint16_t>(ld32(rect + ViewRect::kX)));
  st16(out + PictureQuad::kY, static_cast<uint16_t>(ld32(rect + ViewRect::kY)));
  st16(out + PictureQuad::kWidth, static_cast<uint16_t>(ld32(rect + ViewRect::kWidth)));
  st16(out + PictureQuad::kHeight, static_cast<uint16_t>(ld32(rect + ViewRect::kHeight)));
  stf32(out + PictureQuad::kTexLeft, 0.0f);
  stf32(out + PictureQuad::kTexTop, 0.0f);
  stf32(out + PictureQuad::kTexRight, 1.0f);
  stf32(out + PictureQuad::kTexBottom, 1.0f);
  st32(out + PictureQuad::kPicture, PictureQuad::kGlowPicture);
  st32(out + PictureQuad::kPackageKey, PictureQuad::kPicturePackage);
  st32(out + PictureQuad::kPackage, package);
  c.ret(0);
}

// The quad of PictureQuad_Build, grown by 9/40 of the width on each side and a quarter of the
// height above and below, in 16-bit arithmetic.
GUEST_FUNCTION(0x1AE460, PictureQuad_BuildGlow) {
  uint32_t out = c.arg(0);
  c.call_cdecl(site(1), PictureQuad_Build, out, c.arg(1), c.arg(2));
  uint32_t width = ld16(out + PictureQuad::kWidth);
  uint32_t height = ld16(out + PictureQuad::kHeight);
  uint32_t dy = height >> PictureQuad::kGlowHeightShift;
  uint32_t dx = width * PictureQuad::kGlowWidthNumerator / PictureQuad::kGlowWidthDenominator;
  st16(out + PictureQuad::kY, static_cast<uint16_t>(ld16(out + PictureQuad::kY) - dy));
  st16(out + PictureQuad::kX, static_cast<uint16_t>(ld16(out + PictureQuad::kX) - dx));
  st16(out + PictureQuad::kWidth, static_cast<uint16_t>(width + 2 * dx));
  st16(out + PictureQuad::kHeight, static_cast<uint16_t>(height + 2 * dy));
  c.g_eax = out;  // its callers address the record through EAX
  c.ret(0);
}

// this = the parent of the item being drawn. The glow follows the item's fade; the notification
// then goes on to this object's own parent with this object as the sender.
GUEST_FUNCTION(0x1AE9A0, MenuScreen_DrawGlow) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t a3 = c.arg(2);
  uint32_t a4 = c.arg(3);
  uint32_t rect = c.arg(4);
  uint32_t a6 = c.arg(5);
  double g = c.fprec(static_cast<double>(ldf32(item + ScreenRecord::kFadeValue)) *
                     ldf32(guest_data::BodyImpulseLimit));
  stf32(item + ScreenRecord::kFadeSpeed, MenuPrompt::kGlowFadeSpeed);
  c.fpush(g);
  c.icall(site(1), guest_addr::Crt_ftol);
  uint32_t colour = MenuPrompt::kGlowGrey | ((c.g_eax & 0xFFu) << 24);
  {
    GuestLocal quad(c, PictureQuad::kSize, 4);
    c.call_cdecl(site(2), PictureQuad_BuildGlow, quad.addr(), rect, colour);
    if (!(g < ldf32(guest_data::FloatOne))) {
      c.icall_this(site(3), guest_addr::SpriteQuad_Draw, quad.addr(), target);
    }
  }
  uint32_t parent = screen_parent_of(self);
  if (parent == 0) {
    c.g_eax = 0;
  } else {
    c.vcall(site(4), parent, ScreenRecord::kSlotChildNotify, self, target, a3, a4, rect, a6);
  }
  c.ret(24);
}

// While the active pad is absent the menu is replaced by a prompt naming the controller port.
GUEST_FUNCTION(0x1AE550, MenuScreen_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t result = 0;
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    uint32_t r = rect.addr();
    c.icall_this(site(1), guest_addr::ScreenLayout_GetPixelRect, self + ScreenRecord::kLayout, r);
    c.icall_cdecl(site(2), guest_addr::Input_IsActivePadPresent);
    if (c.g_eax != 0) {
      c.icall_this(site(3), guest_addr::ScreenObject_Refresh, self, target);
      result = c.g_eax;
    } else {
      if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kDrawFrame) != 0) {
        c.icall_this(site(4), guest_addr::ScreenObject_DrawFrame, target, ld32(r + ViewRect::kX),
                     ld32(r + ViewRect::kY), ld32(r + ViewRect::kWidth),
                     ld32(r + ViewRect::kHeight), 1u, 0u, MenuPrompt::kFrameColour, 0u);
      }
      c.icall_this(site(5), guest_addr::Object_ResolvePackageEntry180, target,
                   ld32(guest_data::TextIconPackage), MenuPrompt::kFontId);
      GuestLocal text(c, MenuPrompt::kBufferSize, 4);
      c.icall_cdecl(site(6), guest_addr::IdContainer_ResolveAndApply, guest_data::TextIdContainer,
                    MenuPrompt::kTextId, text.addr(), MenuPrompt::kBufferSize,
                    static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)) + 1);
      c.vcall(site(7), target, MenuPrompt::kTargetSlotText, text.addr(), r, MenuPrompt::kScale,
              MenuPrompt::kFormat, 0u);
      result = 0;
    }
  }
  c.g_eax = result;
  c.ret(4);
}
