// The renderer object: construction, the presentation parameters chosen from the console's video
// settings, display start-up, reset and shut-down, and the list of objects owning device
// resources.
#include "title/engine/renderer_front/renderer.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// Presentation values.
constexpr uint32_t kFormat16 = 5;
constexpr uint32_t kFormat32 = 6;
constexpr uint32_t kDepth16 = 0x2C;
constexpr uint32_t kDepth24 = 0x2A;
constexpr uint32_t kMultiSample = 0x11;
constexpr uint32_t kIntervalOne = 1;
constexpr uint32_t kIntervalImmediate = 0x80000000;
constexpr uint32_t kFlagWidescreen = 0x10;
constexpr uint32_t kFlagProgressive = 0x40;
// Video settings.
constexpr uint32_t kVideoWide = 0x01;
constexpr uint32_t kVideoProgressive = 0x08;
constexpr uint32_t kVideoPal60 = 0x40;
constexpr uint32_t kStandard50Hz = 3;
constexpr uint32_t kRate60 = 60;
constexpr uint32_t kRate50 = 50;
// LanguageTable entries {u32 language, byte value}, ended by language 0xFF.
constexpr uint32_t kLanguageEntrySize = 8;
constexpr uint32_t kLanguageValue = 4;
constexpr uint32_t kLanguageEnd = 0xFF;
// The table's place and contents are not known (title data); the walk stops at the end of the
// datum that holds it, so that a table without its end entry is not read past.
constexpr uint32_t kLanguageTableBytes = 256;
// Device creation and the first frames.
constexpr uint32_t kPushBufferSize = 2u << 20;     // 2 MB
constexpr uint32_t kPushBufferKickOff = 1u << 19;  // every 512 KB
constexpr uint32_t kDeviceType = 1;
constexpr uint32_t kDeviceFlags = 0x40;
constexpr uint32_t kTextureMemoryStart = 0x584000;
constexpr uint32_t kClearAll = 0xF3;
constexpr uint32_t kShaderConstantMode = 0x11;
constexpr uint32_t kLastTargetRateStart = 60;

// Clear colour, depth and stencil, show the buffer, clear again: both buffers start black.
void clear_both_buffers(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t ret3) {
  const float one = ldf32(guest_data::FloatOne);
  c.ucall_std(ret1, guest_unplaced::Gfx_Clear, 0u, 0u, kClearAll, 0u, one, 0u);
  c.ucall_std(ret2, guest_unplaced::Gfx_Swap, 0u);
  c.ucall_std(ret3, guest_unplaced::Gfx_Clear, 0u, 0u, kClearAll, 0u, one, 0u);
}

// Renderer_SetViewport({0, 0, screen width, screen height}, 0).
void view_whole_screen(GuestContext& c, uint32_t ret, uint32_t self) {
  GuestLocal rect(c, 16);
  st32(rect + ViewRect::kX, 0);
  st32(rect + ViewRect::kY, 0);
  st32(rect + ViewRect::kWidth, ld16(self + Renderer::kConfig + Renderer::kConfigScreenWidth));
  st32(rect + ViewRect::kHeight, ld16(self + Renderer::kConfig + Renderer::kConfigScreenHeight));
  c.icall_this(ret, guest_addr::Renderer_SetViewport, self, rect.addr(), 0u);
}

}  // namespace

// The base constructor, then the renderer's table and its own state. EAX = this. (The game's
// class puts its own table in place at once.)
GUEST_FUNCTION(0x1CFD40, Renderer_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RendererBase_ctor, self);
  st32(self + Renderer::kVtable, guest_data::Renderer_vtable);
  st32(self + Renderer::kDeviceObjects, 0);
  st32(self + Renderer::kDeviceObjects + List::kTail, 0);
  st32(self + Renderer::kVblanksSinceFrame, 0);
  st32(self + Renderer::kVblankTotal, 0);
  st32(self + Renderer::kDevice, 0);
  st32(self + Renderer::kFontTexture, 0);
  st32(self + Renderer::kWhiteTexture, 0);
  st32(self + Renderer::kBlackTexture, 0);
  stf32(self + Renderer::kScreenOffsetX, 0.0f);
  stf32(self + Renderer::kScreenOffsetY, 0.0f);
  const uint32_t one = ld32(guest_data::FloatOne);
  for (uint32_t e = 0; e < 16; ++e)
    st32(self + Renderer::kBaseMatrix + 4 * e, e % 5 == 0 ? one : 0);
  guest_fill32(self + Renderer::kClearedFloats, 0, 4);
  st8(self + Renderer::kGammaRampActive, 0);
  st32(self + Renderer::kSpareWord, 0);
  st32(self + Renderer::kTextureMemory, 0);
  st32(self + Renderer::kLastTargetRate, kLastTargetRateStart);
  c.g_eax = self;
  c.ret(0);
}

// (config): the configuration copied in, the presentation words chosen from it and from the
// console's video standard, video flags and language. Pops 4.
GUEST_UNPLACED(Renderer_BuildPresentParams) {
  const uint32_t self = c.g_ecx;
  const uint32_t config = c.arg(0);
  const uint32_t app = ld32(guest_data::ApplicationObject);
  guest_copy(self + Renderer::kConfig, config, Renderer::kConfigSize);
  guest_fill32(self + Renderer::kPresentParams, 0, Renderer::kPresentWords);
  st32(self + Renderer::kBackBufferWidth, ld16(config + Renderer::kConfigBackBufferWidth));
  st32(self + Renderer::kBackBufferHeight, ld16(config + Renderer::kConfigBackBufferHeight));
  st32(self + Renderer::kBackBufferFormat,
       ld16(config + Renderer::kConfigColourBits) == 16 ? kFormat16 : kFormat32);
  st32(self + Renderer::kBackBufferCount, 1);
  st32(self + Renderer::kMultiSampleType, kMultiSample);
  st32(self + Renderer::kSwapEffect, 1);
  st32(self + Renderer::kEnableAutoDepthStencil, 1);
  st32(self + Renderer::kAutoDepthStencilFormat,
       ld16(config + Renderer::kConfigDepthBits) == 16 ? kDepth16 : kDepth24);
  st32(self + Renderer::kPresentFlags, 0);
  st32(self + Renderer::kPresentationInterval,
       ld8(config + Renderer::kConfigVblankSync) != 0 ? kIntervalOne : kIntervalImmediate);
  c.icall_this(site(1), guest_addr::RendererBase_UpdateSafeArea, self);

  c.ucall(site(2), guest_unplaced::SysLib_GetVideoFlags);
  const uint32_t video = c.g_eax;
  const uint32_t display_rate = unplaced_datum(guest_unplaced_data::DisplayRefreshRate);
  const uint32_t target_rate = unplaced_datum(guest_unplaced_data::TargetFrameRate);
  const uint32_t half_rate = unplaced_datum(guest_unplaced_data::DisplayHalfRate);
  st32(app + Application::kPal60, 0);
  st32(self + Renderer::kRefreshRate, kRate60);
  st32(display_rate, kRate60);
  st32(target_rate, kRate60);
  st32(half_rate, kRate60 / 2);
  c.ucall(site(3), guest_unplaced::SysLib_GetVideoStandard);
  if (c.g_eax == kStandard50Hz) {
    st32(self + Renderer::kRefreshRate, kRate50);
    st32(display_rate, kRate50);
    st32(target_rate, kRate50);
    st32(half_rate, kRate50 / 2);
  }
  if ((video & kVideoPal60) != 0) {
    st32(self + Renderer::kRefreshRate, kRate60);
    st32(app + Application::kPal60, 1);
    st32(display_rate, kRate60);
    st32(target_rate, kRate60);
    st32(half_rate, kRate60 / 2);
  }
  if ((video & kVideoWide) != 0) {
    st32(self + Renderer::kPresentFlags, ld32(self + Renderer::kPresentFlags) | kFlagWidescreen);
    st32(app + Application::kWidescreen, 1);
    st8(guest_data::WidescreenFlag, 1);
  }
  if ((video & kVideoProgressive) != 0) {
    st32(self + Renderer::kPresentFlags, ld32(self + Renderer::kPresentFlags) | kFlagProgressive);
  }
  c.ucall(site(4), guest_unplaced::SysLib_GetLanguage);
  const uint32_t language = c.g_eax;
  const uint32_t table = unplaced_datum(guest_unplaced_data::LanguageTable);
  for (uint32_t e = table; e + kLanguageEntrySize <= table + kLanguageTableBytes;
       e += kLanguageEntrySize) {
    const uint32_t entry_language = ld32(e);
    if (entry_language == kLanguageEnd) break;
    if (entry_language == language) {
      st8(app + Application::kLanguage, ld8(e + kLanguageValue));
      break;
    }
  }
  st32(self + Renderer::kTargetRect + ViewRect::kX, 0);
  st32(self + Renderer::kTargetRect + ViewRect::kY, 0);
  st32(self + Renderer::kTargetWidth, ld32(self + Renderer::kBackBufferWidth));
  st32(self + Renderer::kTargetHeight, ld32(self + Renderer::kBackBufferHeight));
  c.ret(4);
}

// (config): the device with the chosen presentation, the state shadow, the vertex programs and
// pixel shaders, black buffers, the viewport, the default states, the built-in textures and the
// vertical-blank count. EAX = 1, or 0 when the device is not created. Pops 4.
GUEST_FUNCTION(0x1D1680, Renderer_StartDisplay) {
  const uint32_t self = c.g_ecx;
  c.call_this(site(1), Renderer_BuildPresentParams, self, c.arg(0));
  c.ucall_std(site(2), guest_unplaced::Gfx_SetPushBufferSize, kPushBufferSize, kPushBufferKickOff);
  c.ucall_std(site(3), guest_unplaced::Gfx_CreateDevice, 0u, kDeviceType, 0u, kDeviceFlags,
              self + Renderer::kPresentParams, self + Renderer::kDevice);
  const uint32_t result = c.g_eax;
  if (ld32(self + Renderer::kTextureMemory) == 0) {
    st32(self + Renderer::kTextureMemory, kTextureMemoryStart);
  }
  if (result != 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.ucall_std(site(4), guest_unplaced::RenderStateShadow_Capture, ld32(self + Renderer::kDevice));
  c.icall_this(site(5), guest_addr::CreateVertexPrograms, guest_data::VertexProgramSet);
  c.icall_this(site(6), guest_addr::DefinitionSet8_CreateObjects,
               unplaced_datum(guest_unplaced_data::PixelShaderSetObject));
  clear_both_buffers(c, site(7), site(8), site(9));
  c.ucall_std(site(10), guest_unplaced::Gfx_SetShaderConstantMode, kShaderConstantMode);
  view_whole_screen(c, site(11), self);
  c.ucall_this(site(12), guest_unplaced::Renderer_SetDefaultStates, self);
  c.ucall_this(site(13), guest_unplaced::Renderer_CreateFontTexture, self);
  c.ucall_this(site(14), guest_unplaced::Renderer_CreateWhiteTexture, self);
  c.ucall_this(site(15), guest_unplaced::Renderer_CreateBlackTexture, self);
  c.ucall_std(site(16), guest_unplaced::Gfx_SetVerticalBlankCallback,
              guest_addr::Renderer_CountFrameTick);
  c.g_eax = 1;
  c.ret(4);
}

// (config): new presentation parameters on the same device, black buffers and the viewport.
// EAX = 1, or 0 when the library refuses the reset. Pops 4.
GUEST_UNPLACED(Renderer_ResetDisplay) {
  const uint32_t self = c.g_ecx;
  c.call_this(site(1), Renderer_BuildPresentParams, self, c.arg(0));
  c.ucall_std(site(2), guest_unplaced::Gfx_Reset, self + Renderer::kPresentParams);
  if (c.g_eax != 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  clear_both_buffers(c, site(3), site(4), site(5));
  view_whole_screen(c, site(6), self);
  c.g_eax = 1;
  c.ret(4);
}

// The font texture released, every registered device object told to release its resources, the
// device released. EAX = 1. The white and black textures are not released.
GUEST_FUNCTION(0x1D1840, Renderer_ShutdownDisplay) {
  const uint32_t self = c.g_ecx;
  const uint32_t font = ld32(self + Renderer::kFontTexture);
  if (font != 0) {
    c.icall_std(site(1), guest_addr::Gfx_Release, font);
    st32(self + Renderer::kFontTexture, 0);
  }
  c.icall_this(site(2), guest_addr::List_ForEach, ld32(self + Renderer::kDeviceObjects),
               guest_addr::Renderer_ReleaseDeviceObjectNode, 0u);
  if (ld32(self + Renderer::kDevice) != 0) {
    c.ucall(site(3), guest_unplaced::Gfx_ReleaseDevice);
    st32(self + Renderer::kDevice, 0);
  }
  c.g_eax = 1;
  c.ret(0);
}

// cdecl (node, context): the list walk's step of the shut-down: the device object whose list node
// (its second word) this is releases its resources. AL = 1: the walk goes on to the end.
GUEST_FUNCTION(0x1CFCB0, Renderer_ReleaseDeviceObjectNode) {
  c.vcall(site(1), c.arg(0) - Renderer::kDeviceObjectNode, Renderer::kSlotReleaseDeviceResources);
  c.set_al(1);
  c.ret(0);
}

// The renderer's table back, the display shut down, then the base destructor.
GUEST_FUNCTION(0x1D1AC0, Renderer_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self + Renderer::kVtable, guest_data::Renderer_vtable);
  c.call_this(site(1), Renderer_ShutdownDisplay, self);
  c.icall_this(site(2), guest_addr::RendererBase_dtor, self);
  c.ret(0);
}

// The destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_UNPLACED(Renderer_Delete) { deleting_dtor(c, site, Renderer_dtor); }

// (object): its list node (the object's second word) appended to the device objects. Pops 4.
GUEST_FUNCTION(0x1CFC50, Renderer_RegisterDeviceObject) {
  c.icall_this(site(1), guest_addr::List_Append, c.g_ecx + Renderer::kDeviceObjects, c.arg(0) + 4);
  c.ret(4);
}

// (object): its list node unlinked from the device objects. Pops 4.
GUEST_FUNCTION(0x1CFC80, Renderer_UnregisterDeviceObject) {
  c.icall_this(site(1), guest_addr::List_Remove, c.g_ecx + Renderer::kDeviceObjects, c.arg(0) + 4);
  c.ret(4);
}
