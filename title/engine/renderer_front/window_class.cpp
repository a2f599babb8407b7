// The text-console window class every screen object derives from: its construction, the reset
// that empties what a window holds, and its destruction.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// An empty growable array {capacity 0, growth step, count 0, data 0}.
void empty_array(uint32_t array, uint32_t growth) {
  st32(array + RenderList::kCapacity, 0);
  st32(array + RenderList::kGrowthStep, growth);
  st32(array + RenderList::kCount, 0);
  st32(array + RenderList::kRecords, 0);
}

}  // namespace

// this = raw window memory: every field at its starting value; EAX = this. The window class's
// own table of virtual operations has no known place in the image, so it is left to the derived
// constructor that follows (every window the title makes is of a derived class).
GUEST_UNPLACED(TextConsole_ctor) {
  const uint32_t self = c.g_ecx;
  st32(self + TextConsole::kParent, 0);
  guest_fill32(self + TextConsole::kChildren, 0, 2);
  guest_fill32(self + TextConsole::kWindowRect, 0, 4);
  guest_fill32(self + ConsoleWindow::kSpareRect, 0, 2);
  st32(self + ConsoleWindow::kCellWidth, ConsoleWindow::kCellPixels);
  st32(self + ConsoleWindow::kCellHeight, ConsoleWindow::kCellPixels);
  guest_fill32(self + TextConsole::kViewRect, 0, 4);
  guest_fill32(self + TextConsole::kClipRect, 0, 4);
  guest_fill32(self + TextConsole::kFirstWindowRect, 0, 4);
  st32(self + TextConsole::kViewFlags, 0);
  st32(self + ConsoleWindow::kEffectFlags, 0);
  st32(self + ConsoleWindow::kClearColour, 0);
  st32(self + ConsoleWindow::kFrameColour, ConsoleWindow::kFrameColourValue);
  st32(self + ConsoleWindow::kFocusFrameColour, ConsoleWindow::kFocusColourValue);
  st8(self + ConsoleWindow::kSpareByte, 0);
  st8(self + TextConsole::kFirstUpdateDone, 0);
  st8(self + TextConsole::kMovieDone, 1);
  st8(self + TextConsole::kCaptureRequested, 0);
  st32(self + TextConsole::kCaptureTarget, 0);
  st32(self + TextConsole::kGrid, 0);
  st16(self + TextConsole::kAttribute, TextConsole::kDefaultAttribute);
  st16(self + TextConsole::kColumns, 0);
  st16(self + TextConsole::kRows, 0);
  st32(self + TextConsole::kCursorX, 0);
  st32(self + TextConsole::kCursorY, 0);
  guest_fill32(self + TextConsole::kDrawClearedWords, 0, 2);
  st32(self + TextConsole::kCurrentTexture, 0);
  empty_array(self + ConsoleWindow::kAuxBlocks, ConsoleWindow::kArrayGrowth);
  empty_array(self + ConsoleWindow::kOverlayList, ConsoleWindow::kArrayGrowth);
  st32(self + TextConsole::kParticleSet, 0);
  st32(self + TextConsole::kEffectSet, 0);
  st32(self + TextConsole::kAttachedObject, 0);
  st32(self + TextConsole::kItemTable, 0);
  st32(self + ConsoleWindow::kSpareCount, ConsoleWindow::kSpareCountValue);
  // The post-effect parameters; words 3 and 12 are left as they are.
  const uint32_t half = ld32(guest_data::FloatHalf);
  const uint32_t unit = ld32(guest_data::FloatOne);
  const uint32_t p = self + ConsoleWindow::kPostEffect;
  const uint32_t values[ConsoleWindow::kPostEffectWords] = {half, unit, 0, 0, 0, 0, unit, unit,
                                                            0,    0,    unit, unit, 0, unit, unit, unit};
  for (uint32_t k = 0; k < ConsoleWindow::kPostEffectWords; ++k) {
    if (k == 3 || k == 12) continue;
    st32(p + 4 * k, values[k]);
  }
  st32(self + ConsoleWindow::kTintColour, TextConsole::kOverlayTint);
  st32(self + TextConsole::kAssetInstance, 0);
  c.g_eax = self;
  c.ret(0);
}

// this = window: frees its overlay blocks and text grid, then its own reset operation; EAX = what
// that answers. The renderer base's first pass over its windows runs it on every top-level window.
GUEST_FUNCTION(0x1BC7C0, TextConsole_Reset) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::BlockList_FreeAll, self);
  c.icall_this(site(2), guest_addr::Console_FreeGrid, self);
  c.vcall(site(3), self, TextConsole::kSlotOnReset);
  c.ret(0);
}

// this = window: the reset above, with the window's particle and effect sets emptied before its
// own reset operation and its renderer item table emptied after it.
GUEST_FUNCTION(0x1BCC40, TextConsole_ResetAll) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::BlockList_FreeAll, self);
  c.icall_this(site(2), guest_addr::Console_FreeGrid, self);
  const uint32_t particles = ld32(self + TextConsole::kParticleSet);
  if (particles != 0) c.icall_this(site(3), guest_addr::EffectRegistry_Clear, particles);
  const uint32_t effects = ld32(self + TextConsole::kEffectSet);
  if (effects != 0) c.icall_this(site(4), guest_addr::EffectSet_Clear, effects);
  c.vcall(site(5), self, TextConsole::kSlotOnReset);
  const uint32_t items = ld32(self + TextConsole::kItemTable);
  if (items != 0) c.icall_this(site(6), guest_addr::RendererItemTable_Clear, items);
  c.ret(0);
}

// this = window: deletes what the window owns (attached object, sets, asset instance, renderer
// item table) and frees its two arrays. The class's table is not put back: its place is not known.
GUEST_UNPLACED(TextConsole_dtor) {
  const uint32_t self = c.g_ecx;
  const uint32_t attached = ld32(self + TextConsole::kAttachedObject);
  if (attached != 0) c.vcall(site(1), attached, ConsoleWindow::kSlotDelete, 1u);
  c.call_this(site(2), TextConsole_ResetAll, self);
  for (uint32_t field : {TextConsole::kParticleSet, TextConsole::kEffectSet}) {
    const uint32_t set = ld32(self + field);
    if (set != 0) c.vcall(site(3), set, ConsoleWindow::kSlotDelete, 1u);
    st32(self + field, 0);
  }
  const uint32_t instance = ld32(self + TextConsole::kAssetInstance);
  const uint32_t manager = ld32(guest_data::ActiveAssetManager);
  if (instance != 0 && manager != 0) {
    c.icall_this(site(4), guest_addr::AssetManager_RemoveViewItem, manager, instance);
    st32(self + TextConsole::kAssetInstance, 0);
  }
  const uint32_t items = ld32(self + TextConsole::kItemTable);
  if (items != 0) {
    c.icall_this(site(5), guest_addr::RendererItemTable_Destroy, items);
    c.icall_cdecl(site(6), guest_addr::MemFree, items);
    st32(self + TextConsole::kItemTable, 0);
  }
  c.icall_cdecl(site(7), guest_addr::MemFree,
                ld32(self + ConsoleWindow::kOverlayList + RenderList::kRecords));
  c.icall_cdecl(site(8), guest_addr::MemFree,
                ld32(self + ConsoleWindow::kAuxBlocks + RenderList::kRecords));
  c.ret(0);
}

// (flags): the destructor, then MemFree(this) when bit 0 is set; EAX = this. Pops 4.
GUEST_UNPLACED(TextConsole_Delete) { deleting_dtor(c, site, TextConsole_dtor); }
