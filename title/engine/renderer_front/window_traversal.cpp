// The window's steps of the renderer's update and draw walks: its own hooks, then its children in
// list order, released ones skipped, so the tree is visited depth first, parents first; and the
// small operations around them (capture request, projector pass, movie stub).
#include "title/engine/renderer_front/window_traversal.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_scene_base.h"

namespace {

uint32_t window_of_node(uint32_t node) { return node - TextConsole::kNode; }

}  // namespace

// cdecl (node, context), the step of the renderer's update walk and of a window's walk over its
// children: window = node - 4 (none for a null node). A released window answers AL = 1 (the walk
// goes on); otherwise the call goes on, arguments and return address as they are, to the window's
// update, whose answer is the step's.
GUEST_FUNCTION(0x1BCD60, Window_UpdateNode) {
  const uint32_t node = c.arg(0);
  const uint32_t window = node != 0 ? window_of_node(node) : 0;
  if ((ld32(window + TextConsole::kViewFlags) & TextConsole::kReleased) != 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.g_ecx = window;
  c.ijump(ld32(ld32(window) + 4 * TextConsole::kSlotUpdate));
}

// cdecl (node, context): the same for the draw walk.
GUEST_UNPLACED(Window_DrawNode) {
  const uint32_t window = window_of_node(c.arg(0));
  if ((ld32(window + TextConsole::kViewFlags) & TextConsole::kReleased) != 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.vcall(site(1), window, TextConsole::kSlotDraw);
  c.ret(0);
}

// The window's update: optional clear and status text, the one-time first update, the frame start
// of its renderer item table, its own, particle and effect steps, then the children; AL = false as soon as a hook or a
// child's update answers false.
GUEST_FUNCTION(0x1BCFA0, TextConsole_Update) {
  const uint32_t self = c.g_ecx;
  if ((ld32(self + TextConsole::kViewFlags) & TextConsole::kClearEachUpdate) != 0) {
    c.icall_this(site(1), guest_addr::Console_Clear, self);
    const uint32_t menu = ld32(self + TextConsole::kAttachedObject);
    if (menu != 0 && ld32(menu + DebugMenuObject::kMenuLink) != 0 &&
        ld8(menu + DebugMenuObject::kMenuActive) != 0) {
      c.icall_cdecl(site(2), guest_addr::Console_Printf, self,
                    unplaced_datum(guest_unplaced_data::ConsoleStatusText));
    }
  }
  st32(guest_data::CurrentConsole, self);
  if (ld8(self + TextConsole::kFirstUpdateDone) == 0) {
    st8(self + TextConsole::kFirstUpdateDone, 1);
    c.vcall(site(3), self, TextConsole::kSlotOnFirstUpdate);
    if (c.al() == 0) {
      c.set_al(0);
      c.ret(0);
      return;
    }
  }
  const uint32_t items = ld32(self + TextConsole::kItemTable);
  if (items != 0) c.icall_this(site(4), guest_addr::RendererItemTable_BeginFrame, items);
  c.vcall(site(5), self, TextConsole::kSlotOnUpdate);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  const uint32_t particles = ld32(self + TextConsole::kParticleSet);
  if (particles != 0) c.icall_this(site(6), guest_addr::EffectRegistry_Update, particles);
  const uint32_t effects = ld32(self + TextConsole::kEffectSet);
  if (effects != 0) c.icall_this(site(7), guest_addr::EffectSet_Update, effects);
  const uint32_t first = ld32(self + TextConsole::kChildren);
  if (first == 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.icall_this(site(8), guest_addr::List_ForEach, first, guest_addr::Window_UpdateNode, 0u);
  c.ret(0);
}

// The window's draw: nothing (true) for an empty clip rectangle; otherwise the overlay reset for
// the frame (and the pass globals: no projector pass, visit mode 3), the overlay built, the disc
// activity lights drawn into the window when its flag asks for them, its own draw and draw-done,
// then the children; the capture request lasts until then. AL = false when the draw or a child's
// draw answered false.
GUEST_UNPLACED(TextConsole_Draw) {
  const uint32_t self = c.g_ecx;
  if (ld32(self + TextConsole::kClipRect + TextConsole::kRectWidth) == 0 &&
      ld32(self + TextConsole::kClipRect + TextConsole::kRectHeight) == 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::BlockList_Age, self);
  st32(self + TextConsole::kDrawClearedWords, 0);
  st32(self + TextConsole::kDrawClearedWords + WordPair::kSecond, 0);
  st32(self + TextConsole::kCurrentTexture, 0);
  st32(self + TextConsole::kOverlayColour, TextConsole::kOverlayTint);
  st32(guest_data::CurrentConsole, self);
  st8(guest_data::AuxPassFlag, 0);
  st32(guest_data::VisitMode, kWindowVisitMode);
  c.vcall(site(2), self, TextConsole::kSlotBuildOverlay);
  if ((ld32(self + TextConsole::kViewFlags) & TextConsole::kQueueInPackages) != 0)
    c.icall_this(site(3), guest_addr::DiscLights_Draw, guest_data::DiscLights, self);
  c.vcall(site(4), self, TextConsole::kSlotOnDraw);
  const uint8_t drew = c.al();
  c.vcall(site(5), self, TextConsole::kSlotOnDrawDone);
  if (drew == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  const uint32_t first = ld32(self + TextConsole::kChildren);
  if (first == 0) {
    st8(self + TextConsole::kCaptureRequested, 0);
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.icall_this(site(6), guest_addr::List_ForEach, first,
               unplaced_guest_address(guest_unplaced::Window_DrawNode), 0u);
  const uint32_t answer = c.g_eax;
  st8(self + TextConsole::kCaptureRequested, 0);
  c.g_eax = answer;
  c.ret(0);
}

// The projector pass of a window that takes part in it: its three steps with the pass flag set
// (light nodes then return at once) and visit mode 3.
GUEST_FUNCTION(0x1BCD90, TextConsole_ProjectorPass) {
  const uint32_t self = c.g_ecx;
  if ((ld32(self + TextConsole::kViewFlags) & TextConsole::kProjectorPass) != 0) {
    st32(guest_data::CurrentConsole, self);
    st8(guest_data::AuxPassFlag, 1);
    st32(guest_data::VisitMode, kWindowVisitMode);
    c.vcall(site(1), self, TextConsole::kSlotProjectorStep1);
    c.vcall(site(2), self, TextConsole::kSlotProjectorStep2);
    c.vcall(site(3), self, TextConsole::kSlotProjectorStep3);
    st8(guest_data::AuxPassFlag, 0);
  }
  c.ret(0);
}

// (target): asks for a capture into the target this frame. Pops 4.
GUEST_FUNCTION(0x1BCB20, TextConsole_RequestCapture) {
  st8(c.g_ecx + TextConsole::kCaptureRequested, 1);
  st32(c.g_ecx + TextConsole::kCaptureTarget, c.arg(0));
  c.ret(4);
}

// (six arguments, ignored): the base window plays no movie; it is done at once. Pops 24.
GUEST_UNPLACED(TextConsole_PlayMovie) {
  st8(c.g_ecx + TextConsole::kMovieDone, 1);
  c.ret(24);
}

// (key): the window's asset instance (the asset manager's view item), made on first use when the
// asset manager exists (it may give none). Pops 4.
GUEST_FUNCTION(0x1BCB50, TextConsole_EnsureInstance) {
  const uint32_t self = c.g_ecx;
  const uint32_t key = c.arg(0);
  const uint32_t manager = ld32(guest_data::ActiveAssetManager);
  if (ld32(self + TextConsole::kAssetInstance) == 0 && manager != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_CreateViewItem, manager, key);
    st32(self + TextConsole::kAssetInstance, c.g_eax);
  }
  c.ret(4);
}

namespace {

// The placement of the window's instance by the asset manager, and its draw when asked. AL = 1, or
// 0 when the instance or the manager is missing. Pops 8.
void window_instance_step(GuestContext& c, GuestSite site, bool draw) {
  const uint32_t self = c.g_ecx;
  const uint32_t a = c.arg(0);
  const uint32_t b = c.arg(1);
  const uint32_t instance = ld32(self + TextConsole::kAssetInstance);
  const uint32_t manager = ld32(guest_data::ActiveAssetManager);
  if (instance == 0 || manager == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::AssetManager_BeginView, manager, instance, a, b);
  if (draw) c.icall_this(site(2), guest_addr::AssetManager_DrawView, manager, instance);
  c.set_al(1);
  c.ret(8);
}

}  // namespace

// (a, b): the asset manager's per-frame placement of the window's instance.
GUEST_FUNCTION(0x1BCB80, TextConsole_UpdateInstance) { window_instance_step(c, site, false); }

// (a, b): the same placement, then the asset manager draws the instance.
GUEST_FUNCTION(0x1BCBB0, TextConsole_UpdateAndDrawInstance) { window_instance_step(c, site, true); }

// The window's three forwarders (TextConsole_ForwardA, B and C) pass their call on unchanged to
// three virtual operations of the window whose places in its table are not known (the table comes
// with the title's data), so they are not built.
