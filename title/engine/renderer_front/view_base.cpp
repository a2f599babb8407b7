// The 3-D view's base (ArrayHost): construction with nineteen empty render lists, destruction,
// the particle and effect sets every window creates on first use and the operations that hide
// and pause them, and the growth of a window's pointer arrays.
#include "runtime/core/guest.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/grow_array.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint32_t kParticleSetBytes = 56;
constexpr uint32_t kEffectSetBytes = 24;


// The sub-object in `field`, made with `ctor` on a new block the first time; EAX = it (0 when the
// heap had no room).
void ensure_sub(GuestContext& c, GuestSite site, uint32_t field, uint32_t bytes, uint32_t ctor) {
  const uint32_t self = c.g_ecx;
  if (ld32(self + field) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, bytes, 0u);
    uint32_t made = c.g_eax;
    if (made != 0) {
      c.icall_this(site(2), ctor, made);
      made = c.g_eax;
    }
    st32(self + field, made);
  }
  c.g_eax = ld32(self + field);
  c.ret(0);
}

// (flag): `op` on the sub-object in `field` with the flag, when there is one. Pops 4.
void sub_flag(GuestContext& c, GuestSite site, uint32_t field, uint32_t op) {
  const uint32_t set = ld32(c.g_ecx + field);
  if (set != 0) c.icall_this(site(1), op, set, c.arg(0) & 0xFFu);
  c.ret(4);
}

}  // namespace

// this = raw memory: the window, then the view's table, the renderer's device and nineteen empty
// lists growing by 16 records; EAX = this.
GUEST_FUNCTION(0x1BC5E0, ArrayHost_ctor) {
  const uint32_t self = c.g_ecx;
  c.ucall_this(site(1), guest_unplaced::TextConsole_ctor, self);
  st32(self, guest_data::ArrayHost_vtable);
  const uint32_t renderer = ld32(guest_data::RendererObject);
  st32(self + ArrayHost::kDevice, renderer != 0 ? ld32(renderer + Renderer::kDevice) : 0);
  for (uint32_t n = 0; n < ArrayHost::kListCount; ++n) {
    const uint32_t list = view_render_list(self, n);
    st32(list + RenderList::kCapacity, 0);
    st32(list + RenderList::kGrowthStep, ArrayHost::kListGrowth);
    st32(list + RenderList::kCount, 0);
    st32(list + RenderList::kRecords, 0);
  }
  st32(self + ArrayHost::kFrameFlags, 0);
  c.g_eax = self;
  c.ret(0);
}

// this = view: frees the lists' blocks, the last list first, then the window's destructor.
GUEST_FUNCTION(0x1BAA40, ArrayHost_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self, guest_data::ArrayHost_vtable);
  for (uint32_t n = ArrayHost::kListCount; n-- > 0;) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(view_render_list(self, n) + RenderList::kRecords));
  }
  c.ucall_this(site(2), guest_unplaced::TextConsole_dtor, self);
  c.ret(0);
}

// this = window: its particle set, made on first use; EAX = it or 0.
GUEST_FUNCTION(0x1BCA20, Object_EnsureSub212) {
  ensure_sub(c, site, TextConsole::kParticleSet, kParticleSetBytes, guest_addr::EffectRegistry_ctor);
}

// this = window: its effect set, made on first use; EAX = it or 0.
GUEST_FUNCTION(0x1BCAA0, Object_EnsureSub216) {
  ensure_sub(c, site, TextConsole::kEffectSet, kEffectSetBytes, guest_addr::EffectSet_ctor);
}

// (flag): the particle set stops drawing and updating (or goes on). Pops 4.
GUEST_FUNCTION(0x1BCA60, ArrayHost_SetParticlesHidden) {
  sub_flag(c, site, TextConsole::kParticleSet, guest_addr::EffectRegistry_SetHeld);
}

// (flag): the particle set stops updating (or goes on). Pops 4.
GUEST_FUNCTION(0x1BCA80, ArrayHost_SetParticlesPaused) {
  sub_flag(c, site, TextConsole::kParticleSet, guest_addr::EffectRegistry_SetPaused);
}

// (flag): the effect set stops drawing and updating (or goes on). Pops 4.
GUEST_FUNCTION(0x1BCAE0, ArrayHost_SetEffectsHidden) {
  sub_flag(c, site, TextConsole::kEffectSet, guest_addr::EffectSet_SetHeld);
}

// (flag): the effect set stops updating (or goes on). Pops 4.
GUEST_FUNCTION(0x1BCB00, ArrayHost_SetEffectsPaused) {
  sub_flag(c, site, TextConsole::kEffectSet, guest_addr::EffectSet_SetPaused);
}

// this = array of pointers (needed): capacity grows by whole steps, at least one, until it holds
// `needed`; the block is resized to match. The count is the caller's. Pops 4.
GUEST_FUNCTION(0x1BCC00, Array_Resize) {
  grow_array(c, site(1), c.g_ecx, static_cast<int32_t>(c.arg(0)), 4);
  c.ret(4);
}
