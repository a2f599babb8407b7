// The render surface a screen object can own: attaching it to an item list (or the renderer's),
// detaching it, re-registering the object with its draw target, and the base view set-up of a
// draw target from its viewport.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Reads memory on each use, so flag changes made by a call in between are not lost when the word
// is written back.
uint32_t surface_flags(uint32_t self) { return ld32(self + ScreenRecord::kScreenFlags); }

}  // namespace

// Creates the surface on first use and reuses it afterwards, then links it to the object and to
// either the holder's list or the renderer's. The ramp step and the attached flag at the end do
// not depend on having a surface.
GUEST_FUNCTION(0x1AB400, ScreenObject_AttachSurface) {
  uint32_t self = c.g_ecx;
  uint32_t holder = c.arg(0);
  if (ld32(self + ScreenRecord::kOwnSurface) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, SurfaceTarget::kSize, 0u);
    uint32_t mem = c.g_eax;
    uint32_t surface = 0;
    // A failed allocation leaves the surface at 0. That 0 is stored, so the next attach tries to
    // allocate again.
    if (mem != 0) {
      c.icall_this(site(2), guest_addr::Object2f0400_ctor, mem);
      surface = c.g_eax;
    }
    st32(self + ScreenRecord::kOwnSurface, surface);
  }
  uint32_t surface = ld32(self + ScreenRecord::kOwnSurface);
  if (surface != 0) {
    c.icall_this(site(3), guest_addr::TaskNode_AttachToOwner, self, surface);
    // The bit is cleared after the link to the owner is made; the other task flags stay.
    st32(self + ScreenRecord::kFlags,
         ld32(self + ScreenRecord::kFlags) & ~ScreenRecord::kTaskFlagScreen);
    // Remembered so that detaching can tell which list the surface is in; 0 stands for the
    // renderer's list.
    st32(self + ScreenRecord::kSurfaceHost, holder);
    if (holder != 0) {
      c.icall_this(site(4), guest_addr::ItemList_InsertFlaggedFirst, holder, surface);
    } else {
      c.icall_this(site(5), guest_addr::Renderer_AddItem, ld32(guest_data::RendererObject),
                   surface);
    }
  }
  if ((surface_flags(self) & ScreenRecord::kFollowSurfaceRamp) != 0) {
    c.icall_this(site(6), guest_addr::TaskNode_GetActiveRamp, self);
    // A ramp that is already active is left in place; the surface's own ramp is used only when
    // there is none.
    if (c.g_eax == 0) {
      uint32_t s = ld32(self + ScreenRecord::kOwnSurface);
      // Without a surface the ramp passed is 0, since adding the field offset to a null pointer
      // would give a bogus non-zero address.
      c.icall_this(site(7), guest_addr::TaskNode_SetRamp, self, s != 0 ? s + SurfaceTarget::kRamp : 0u,
                   1u, 1u);
    }
  }
  st32(self + ScreenRecord::kScreenFlags, surface_flags(self) | ScreenRecord::kOwnSurfaceAttached);
  c.ret(4);
}

// Takes the surface out of the list that attaching chose and clears the attached flag. The surface
// pointer is kept, so a later attach reuses the surface instead of allocating another.
GUEST_FUNCTION(0x1AA350, ScreenObject_DetachSurface) {
  uint32_t self = c.g_ecx;
  uint32_t holder = ld32(self + ScreenRecord::kSurfaceHost);
  uint32_t surface = ld32(self + ScreenRecord::kOwnSurface);
  if (holder != 0) {
    if (surface != 0) {
      c.icall_this(site(1), guest_addr::Window_RemoveChild, holder, surface);
      c.icall_this(site(2), guest_addr::TextConsole_ResetAll, surface);
    }
    st32(self + ScreenRecord::kScreenFlags,
         surface_flags(self) & ~ScreenRecord::kOwnSurfaceAttached);
    // With the host forgotten, a later re-attach through the draw target check goes to the
    // renderer's list.
    st32(self + ScreenRecord::kSurfaceHost, 0u);
  } else {
    if (surface != 0) {
      c.icall_this(site(3), guest_addr::RendererBase_RemoveItem, ld32(guest_data::RendererObject),
                   surface);
    }
    st32(self + ScreenRecord::kScreenFlags,
         surface_flags(self) & ~ScreenRecord::kOwnSurfaceAttached);
  }
  c.ret(0);
}

// Links the draw target to the object again if the link is missing, then begins the opening step
// in every case. That last call's eax is left for the caller.
GUEST_FUNCTION(0x1AB500, ScreenObject_EnsureDrawTarget) {
  uint32_t self = c.g_ecx;
  uint32_t target = ld32(self + ScreenRecord::kDrawTarget);
  if (target != 0) {
    c.icall_this(site(1), guest_addr::TaskList_IsAttachedToOwner, target, self);
    // Only the low byte of the answer counts; the upper bytes of eax may hold anything.
    if (c.al() == 0) {
      // The object's own surface needs the full attach, which also puts it back in its host's list
      // and sets the flag. Any other target only needs the link to its owner.
      if (target == ld32(self + ScreenRecord::kOwnSurface)) {
        c.call_this(site(2), ScreenObject_AttachSurface, self,
                    ld32(self + ScreenRecord::kSurfaceHost));
      } else {
        c.icall_this(site(3), guest_addr::TaskNode_AttachToOwner, self, target);
      }
    }
  }
  c.icall_this(site(4), guest_addr::TaskNode_BeginOpen, self);
  c.ret(0);
}

// Works on the target passed as the first argument and does not read the object in ecx. The view
// lies inside the target, so the fields are written in place.
GUEST_FUNCTION(0x1AA5A0, ScreenObject_SetUpView) {
  uint32_t target = c.arg(0);
  float angle = c.arg_f32(1);
  uint32_t view = target + SurfaceTarget::kViewParams;
  int32_t w = lds32(target + SurfaceTarget::kViewWidth);
  int32_t h = lds32(target + SurfaceTarget::kViewHeight);
  // The halving is a signed integer division that truncates towards zero before the conversion:
  // 641 gives 320 and -481 gives -240.
  stf32(view + ScreenViewParams::kCentreX, static_cast<float>(w / 2));
  stf32(view + ScreenViewParams::kCentreY, static_cast<float>(h / 2));
  c.icall_this(site(1), guest_addr::View_SetViewportFromIntRect, view,
               target + SurfaceTarget::kViewport, angle);
  st16(view + ScreenViewParams::kWidth16, static_cast<uint16_t>(w));
  st16(view + ScreenViewParams::kMode16, ScreenViewParams::kModeValue);
  st8(view + ScreenViewParams::kByte116, ScreenViewParams::kByte116Value);
  // Must come before the 1.0 below: that word is the third of these four, and a later fill would
  // wipe it.
  guest_fill32(view + ScreenViewParams::kWords44, 0u, 4);
  stf32(view + ScreenViewParams::kWord52, 1.0f);
  guest_fill32(view + ScreenViewParams::kWords28, 0u, 4);
  // The debug bits of the view hand the set-up to the debug print, which prints nothing.
  struct DebugLine {
    uint8_t bit;
    uint32_t format;
  };
  const DebugLine lines[] = {{ScreenViewParams::kDebugCentre, guest_data::TextDebugCentreFormat},
                             {ScreenViewParams::kDebugSize, guest_data::TextDebugSizeFormat},
                             {ScreenViewParams::kDebugTarget, guest_data::TextDebugTargetFormat},
                             {ScreenViewParams::kDebugEye, guest_data::TextDebugEyeFormat}};
  // The debug calls use sites 3 to 6. The counter also advances for lines that are skipped, so
  // each line keeps its own site.
  uint32_t n = 2;
  for (const DebugLine& line : lines) {
    ++n;
    if ((ld8(view + ScreenViewParams::kDebugFlags) & line.bit) != 0) {
      c.icall_cdecl(site(n), guest_addr::Debug_Printf, view, line.format);
    }
  }
  // Called last, once the view's fields are all written.
  c.vcall(site(7), view, ScreenViewParams::kSlotApply);
  c.ret(8);
}
