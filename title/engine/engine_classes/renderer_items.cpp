// The view's renderer item table (frame reset, release), the screen passes, the clip-space
// scale, the console notices, the trace stub, the pair table and an accessor.
#include "title/engine/engine_classes/renderer_items.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kObjectAddressOffset = 16;  // Object_GetAddress16's answer: this + 16

void notice(GuestContext& c, uint32_t ret, uint32_t text) {
  c.icall_cdecl(ret, guest_addr::Console_Printf, ld32(guest_data::CurrentConsole), text);
}

}  // namespace

GUEST_FUNCTION(0x235380, RendererItemTable_Clear) {
  uint32_t self = c.g_ecx;
  for (int32_t i = 0; i < lds32(self + RendererItemTable::kAllocated); ++i) {
    uint32_t e =
        ld32(self + RendererItemTable::kEntries) + static_cast<uint32_t>(i) * RendererItem::kSize;
    if (ld32(e + RendererItem::kBlock) != 0) {
      c.icall_cdecl(site(1), guest_addr::MemFree, ld32(e + RendererItem::kBlock));
      st32(e + RendererItem::kBlock, 0);
    }
    if (ld32(e + RendererItem::kObject) != 0) {
      c.vcall(site(2), ld32(e + RendererItem::kObject), 0, 1u);
      st32(e + RendererItem::kObject, 0);
    }
  }
  if (ld32(self + RendererItemTable::kEntries) != 0) {
    c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + RendererItemTable::kEntries));
  }
  st32(self + RendererItemTable::kEntries, 0);
  st32(self + RendererItemTable::kWord0, 0);
  st32(self + RendererItemTable::kAllocated, 0);
  if (ld32(self + RendererItemTable::kWords) != 0) {
    c.icall_cdecl(site(4), guest_addr::MemFree, ld32(self + RendererItemTable::kWords));
    st32(self + RendererItemTable::kWords, 0);
  }
  for (uint32_t field :
       {RendererItemTable::kWord16, RendererItemTable::kWord24, RendererItemTable::kEntriesInUse,
        RendererItemTable::kWordsInUse, RendererItemTable::kWord40, RendererItemTable::kWord44,
        RendererItemTable::kWord48}) {
    st32(self + field, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x235420, RendererItemTable_BeginFrame) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < ld32(self + RendererItemTable::kEntriesInUse); ++i) {
    st32(ld32(self + RendererItemTable::kEntries) + i * RendererItem::kSize +
             RendererItem::kFrameWord,
         0);
  }
  guest_fill32(ld32(self + RendererItemTable::kWords), 0,
               ld32(self + RendererItemTable::kWordsInUse));
  st32(self + RendererItemTable::kEntriesInUse, 0);
  st32(self + RendererItemTable::kWordsInUse, 0);
  st32(self + RendererItemTable::kWord48, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x235470, RendererItemTable_Destroy) {
  c.call_this(site(1), RendererItemTable_Clear, c.g_ecx);
  c.ret(0);
}

// A 256 x 256 pass into the shared texture, then the screen pass with the view's surfaces.
GUEST_FUNCTION(0x2352B0, View_RunScreenPasses) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::Renderer_BlurByResampling, ld32(guest_data::ScreenPassTexture),
              PassView::kPassSize, PassView::kPassSize, 0u, 0u);
  c.icall_this(site(2), guest_addr::Renderer_DrawScreenPass, self, ld32(self + PassView::kSurfaceB),
               ld32(self + PassView::kSurfaceA), PassView::kPassSizeFloat,
               ld32(ld32(guest_data::CurrentConsole) + PassView::kPassWord), 0u);
  c.ret(0);
}

// The point (w = the unit) through the view matrix and the renderer's matrix; its w scaled.
GUEST_FUNCTION(0x235300, ClipScale_UpdateFromPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  {
    GuestLocal v(c, Vec4::kSize, 16);
    guest_copy(v.addr(), point, 3 * 4);
    st32(v.addr() + Vec4::kW, ld32(guest_data::FloatOne));
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, v.addr(), v.addr(),
                guest_data::ViewMatrix);
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, v.addr(), v.addr(),
                ld32(guest_data::RendererObject) + ClipScale::kRendererMatrix);
    stf32(self + ClipScale::kScaledW,
          ldf32(v.addr() + Vec4::kW) * ldf32(guest_data::FloatThousandth));
  }
  c.ret(8);
}

GUEST_FUNCTION(0x236030, Console_PrintNoticeA) {
  notice(c, site(1), guest_data::NoticeTextA);
  c.g_eax = 0;
  c.ret(8);
}

GUEST_FUNCTION(0x236050, Console_PrintNoticeB) {
  notice(c, site(1), guest_data::NoticeTextB);
  c.ret(4);
}

GUEST_FUNCTION(0x236080, Console_PrintNoticeC) {
  notice(c, site(1), guest_data::NoticeTextC);
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x2360A0, Console_PrintNoticeD) {
  notice(c, site(1), guest_data::NoticeTextD);
  c.g_eax = 0;
  c.ret(12);
}

// Where the engine's trace output would be: only the word is answered (the caller pops).
GUEST_FUNCTION(0x235FE0, Global42585c_Get) {
  c.g_eax = ld32(guest_data::Global42585c);
  c.ret(0);
}

GUEST_FUNCTION(0x2360C0, Object_GetAddress16) {
  c.g_eax = c.g_ecx + kObjectAddressOffset;
  c.ret(0);
}

// Appends {ECX, second} to the pair table, growing it by whole steps. When the heap cannot
// enlarge the array the table stays as it was and the answer is 0 (nothing is written).
GUEST_FUNCTION(0x236EC0, PairRegistry_Add) {
  uint32_t first = c.g_ecx;
  uint32_t second = c.arg(0);
  const uint32_t reg = guest_data::PairRegistry;
  int32_t count = lds32(reg + PairRegistry::kCount);
  int32_t needed = count + 1;
  int32_t capacity = lds32(reg + PairRegistry::kCapacity);
  if (capacity < needed) {
    int32_t step = lds32(reg + PairRegistry::kStep);
    int32_t grown = capacity + step;
    // A step that does not grow the table would loop for ever: nothing is appended then.
    while (needed > 0 && grown < needed && step > 0) grown += step;
    if (grown < needed) {
      c.g_eax = 0;
      c.ret(8);
      return;
    }
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(reg + PairRegistry::kPairs),
                  static_cast<uint32_t>(grown) * WordPair::kSize);
    if (c.g_eax == 0) {
      c.ret(8);
      return;
    }
    st32(reg + PairRegistry::kPairs, c.g_eax);
    st32(reg + PairRegistry::kCapacity, static_cast<uint32_t>(grown));
  }
  uint32_t pair = ld32(reg + PairRegistry::kPairs) + static_cast<uint32_t>(count) * WordPair::kSize;
  st32(pair + WordPair::kFirst, first);
  st32(pair + WordPair::kSecond, second);
  st32(reg + PairRegistry::kCount, static_cast<uint32_t>(needed));
  c.g_eax = pair;
  c.ret(8);
}
