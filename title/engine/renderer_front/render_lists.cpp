// The view's render lists and the passes that draw one list each: in list order, sorted front to
// back, sorted back to front into the projector's own target with pass layers, into either of the
// projector's offscreen targets, and after a capture of the back buffer. Every pass that draws a
// list empties it (the block is kept for the next frame).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer_front/grow_array.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kOwnTargetList = 2;
constexpr uint32_t kSharedTargetList = 4;
constexpr uint32_t kCaptureList = 5;
constexpr uint32_t kPlainList = 7;
constexpr uint32_t kFirstPassLayer = 2;
constexpr uint32_t kPassLayerStep = 18;
constexpr uint32_t kColourModulate = 5;
constexpr uint32_t kAlphaSelectArg1 = 4;

uint32_t record_at(uint32_t list, uint32_t i) {
  return ld32(list + RenderList::kRecords) + RenderRecord::kSize * i;
}
int32_t list_count(uint32_t list) { return static_cast<int32_t>(ld32(list + RenderList::kCount)); }

// The per-record draw on the record's drawable.
void draw_record(GuestContext& c, uint32_t ret, uint32_t record) {
  c.ucall_this(ret, guest_unplaced::RenderRecord_Draw, ld32(record + RenderRecord::kDrawable),
               record);
}

// Every record of the list in order, then the list emptied.
void draw_in_order(GuestContext& c, uint32_t ret, uint32_t list) {
  for (int32_t i = 0; i < list_count(list); ++i) {
    draw_record(c, ret, record_at(list, static_cast<uint32_t>(i)));
  }
  st32(list + RenderList::kCount, 0);
}

// The record's sort point, (boundsA + boundsB) x KeyCentreScale with w = PointW, transformed by
// the record's matrix at `matrix`: answers the result's component `component` (2 z, 3 w).
float sort_key(GuestContext& c, uint32_t ret, uint32_t record, uint32_t matrix,
               uint32_t component) {
  const uint32_t mesh = ld32(record + RenderRecord::kDrawable);
  const float scale = ldf32(unplaced_datum(guest_unplaced_data::KeyCentreScale));
  GuestLocal point(c, 16, 16);
  GuestLocal out(c, 16, 16);
  for (uint32_t k = 0; k < 3; ++k) {
    stf32(point + Vec4::kX + 4 * k, view_sort_point(c, mesh, k, scale));
  }
  stf32(point + Vec4::kW, ldf32(unplaced_datum(guest_unplaced_data::PointW)));
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), point.addr(), record + matrix);
  return ldf32(out + Vec4::kX + 4 * component);
}

// The blended state set (and the default one restored after): blending and alpha test on,
// source-alpha blending, stage 0 modulating colour and taking its texture's alpha.
void set_blended_state(GuestContext& c, GuestSite site) {
  shadow_set_method(c, site(1), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  shadow_set_method(c, site(2), GfxRenderState::kAlphaTestEnable, Nv2aState::kAlphaTestEnable, 1);
  shadow_set_method(c, site(3), GfxRenderState::kBlendSource, Nv2aState::kBlendSource,
                    ViewBlend::kSourceAlpha);
  shadow_set_method(c, site(4), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    ViewBlend::kOneMinusSourceAlpha);
  shadow_set_stage(0, GfxStageState::kColourOperation, GfxDirty::kCombiners, kColourModulate);
  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, kAlphaSelectArg1);
  shadow_set_deferred(GfxRenderState::kDeferred103, GfxDirty::kDeferred103, 0);
}

// The two sorted passes: false when the list is empty or no entries could be had (the list then
// stays as it is); else the list drawn and emptied.
bool draw_sorted(GuestContext& c, GuestSite site, uint32_t list, bool back_to_front) {
  const int32_t count = list_count(list);
  if (count == 0) return false;
  c.icall_cdecl(site(1), guest_addr::MemAlloc,
                static_cast<uint32_t>(count) * RenderSortEntry::kSize, 0u);
  const uint32_t entries = c.g_eax;
  if (entries == 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = record_at(list, static_cast<uint32_t>(i));
    const uint32_t e = entries + RenderSortEntry::kSize * static_cast<uint32_t>(i);
    const float key =
        back_to_front ? sort_key(c, site(2), record, RenderRecord::kModelViewProjection, 2)
                      : sort_key(c, site(2), record, RenderRecord::kCombinedMatrix, 3);
    stf32(e + RenderSortEntry::kKey, key);
    st32(e + RenderSortEntry::kRecord, record);
    st32(e + RenderSortEntry::kKind, RenderSortEntry::kKindRecord);
  }
  if (!back_to_front) {
    c.ucall_cdecl(site(3), guest_unplaced::RenderSortEntry_SortAscending, entries, count);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t e = entries + RenderSortEntry::kSize * static_cast<uint32_t>(i);
      draw_record(c, site(4), ld32(e + RenderSortEntry::kRecord));
    }
  } else {
    c.ucall_cdecl(site(5), guest_unplaced::RenderSortEntry_SortDescending, entries, count);
    c.ucall_this(site(6), guest_unplaced::TextureProjector_BeginOwnTarget,
                 guest_data::TextureProjector);
    const uint32_t counter = unplaced_datum(guest_unplaced_data::PassLayerCounter);
    st32(counter, kFirstPassLayer);
    bool run = false;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t e = entries + RenderSortEntry::kSize * static_cast<uint32_t>(i);
      const uint32_t record = ld32(e + RenderSortEntry::kRecord);
      const bool posed = ld32(record + RenderRecord::kPose) != 0;
      if (i > 0) {
        if (!posed || !run) st32(counter, ld32(counter) + kPassLayerStep);
        run = posed;
      }
      st16(ld32(record + RenderRecord::kDrawable) + MeshBlock::kPassLayer,
           static_cast<uint16_t>(ld32(counter)));
      draw_record(c, site(7), record);
    }
    c.ucall_this(site(8), guest_unplaced::TextureProjector_EndOwnTarget,
                 guest_data::TextureProjector);
  }
  st32(list + RenderList::kCount, 0);
  c.icall_cdecl(site(9), guest_addr::MemFree, entries);
  return true;
}

}  // namespace

// this = list (needed): room for whole steps of records, at least one more step. Pops 4.
GUEST_UNPLACED(RenderList_Grow) {
  grow_array(c, site(1), c.g_ecx, static_cast<int32_t>(c.arg(0)), RenderRecord::kSize);
  c.ret(4);
}

// this = view: list 7 in list order.
GUEST_UNPLACED(ArrayHost_DrawList) {
  draw_in_order(c, site(1), view_render_list(c.g_ecx, kPlainList));
  c.ret(0);
}

// this = view: list 2 into the projector's own target; AL = 1 when it had records.
GUEST_UNPLACED(ArrayHost_DrawListToOwnTarget) {
  const uint32_t list = view_render_list(c.g_ecx, kOwnTargetList);
  if (list_count(list) == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.ucall_this(site(1), guest_unplaced::TextureProjector_BeginOwnTarget,
               guest_data::TextureProjector);
  draw_in_order(c, site(2), list);
  c.ucall_this(site(3), guest_unplaced::TextureProjector_EndOwnTarget,
               guest_data::TextureProjector);
  c.set_al(1);
  c.ret(0);
}

// this = view: list 4 blended into the projector's shared target, then the default blend state
// back (also when the list is empty); AL = 1 when it had records.
GUEST_UNPLACED(ArrayHost_DrawBlendedListToSharedTarget) {
  const uint32_t list = view_render_list(c.g_ecx, kSharedTargetList);
  if (list_count(list) == 0) {
    c.ucall_this(site(1), guest_unplaced::RenderStateShadow_SetDefaultBlend,
                 guest_data::RenderStateShadow);
    c.set_al(0);
    c.ret(0);
    return;
  }
  set_blended_state(c, site);
  c.ucall_this(site(8), guest_unplaced::TextureProjector_BeginSharedTarget,
               guest_data::TextureProjector);
  draw_in_order(c, site(9), list);
  c.ucall_this(site(10), guest_unplaced::TextureProjector_EndSharedTarget,
               guest_data::TextureProjector);
  c.ucall_this(site(11), guest_unplaced::RenderStateShadow_SetDefaultBlend,
               guest_data::RenderStateShadow);
  c.set_al(1);
  c.ret(0);
}

// this = view: when list 5 has records, the back buffer copied into the capture texture first.
GUEST_UNPLACED(ArrayHost_DrawListAfterCapture) {
  const uint32_t list = view_render_list(c.g_ecx, kCaptureList);
  if (list_count(list) != 0) {
    const uint32_t capture = guest_data::ScreenPassObject + ScreenPass::kCaptureTexture;
    c.icall_std(site(1), guest_addr::Renderer_EnsureBlackTexture, ScreenPass::kCaptureSize,
                capture, 0u);
    c.icall_this(site(2), guest_addr::Renderer_DrawScreenPass, guest_data::ScreenPassObject,
                 ld32(capture), ScreenPass::kCaptureSize, ScreenPass::kCaptureSize, 0u, 0u);
    draw_in_order(c, site(3), list);
  }
  c.ret(0);
}

// this = view (list): front to back, by the w of each record's sort point. Pops 4.
GUEST_UNPLACED(ArrayHost_DrawSortedList) {
  draw_sorted(c, site, c.arg(0), false);
  c.ret(4);
}

// this = view (list): back to front into the projector's own target, each run of posed records
// sharing one pass layer; AL = 1 when it drew. Pops 4.
GUEST_UNPLACED(ArrayHost_DrawSortedListToOwnTarget) {
  const bool drew = draw_sorted(c, site, c.arg(0), true);
  c.set_al(drew ? 1 : 0);
  c.ret(4);
}
