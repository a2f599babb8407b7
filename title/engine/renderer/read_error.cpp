// The read-error flag (set once when a streaming read has failed for good and the game has
// stopped; other threads such as the sound worker poll it and end their work) and the file size
// query of the debug tools.
#include "runtime/core/guest.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/platform/xapi_system.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

// The error image: 512 x 512 DXT1, one level, the library's default filters, no colour key.
constexpr uint32_t kReadErrorImageSize = 512;
constexpr uint32_t kReadErrorImageFormat = 0xC;
constexpr uint32_t kReadErrorDefaultFilter = 0xFFFFFFFFu;
constexpr uint32_t kReadErrorClearColours = 0xF0;       // the four colour channels
constexpr uint32_t kReadErrorClearShown = 0x00000000u;  // behind a loaded image
constexpr uint32_t kReadErrorClearBlank = 0x00FFFFFFu;  // when the image could not be loaded
constexpr float kReadErrorScreenWidth = 640.0f;
constexpr float kReadErrorScreenHeight = 480.0f;
constexpr uint32_t kReadErrorTexelWidth = 640;
constexpr uint32_t kReadErrorTexelHeight = 480;
constexpr uint32_t kReadErrorTint = 0x808080FFu;  // bytes 0xFF, 0x80, 0x80, 0x80, red first
constexpr uint32_t kReadErrorSleepMs = 123;

}  // namespace

// The game cannot go on: the first caller takes the renderer's device, marks the error shown
// and, with a device, clears the screen (black behind the image, white when the image is not
// there), draws the error image over the whole screen and presents it. Every caller then sleeps
// for good; other threads see the flag and stop their own work. Does not return.
GUEST_FUNCTION(0x227090, ReadError_ShowAndHalt) {
  if (ld32(guest_data::ReadErrorShown) == 0) {
    const uint32_t renderer = ld32(guest_data::RendererObject);
    const uint32_t device = renderer != 0 ? ld32(renderer + Renderer::kDevice) : 0;
    st32(guest_data::ReadErrorShown, 1);
    if (device != 0) {
      GuestLocal texture(c, 4, 4);
      st32(texture.addr(), 0);
      c.ucall_std(site(1), guest_unplaced::Gfx_CreateTextureFromFileEx, device,
                  unplaced_datum(guest_unplaced_data::ReadErrorImagePath), kReadErrorImageSize,
                  kReadErrorImageSize, 1u, 0u, kReadErrorImageFormat, 0u,
                  kReadErrorDefaultFilter, kReadErrorDefaultFilter, 0u, 0u, 0u, texture.addr());
      const uint32_t image = ld32(texture.addr());
      c.ucall_std(site(2), guest_unplaced::Gfx_Clear, 0u, 0u, kReadErrorClearColours,
                  image != 0 ? kReadErrorClearShown : kReadErrorClearBlank, 1.0f, 0u);
      if (image != 0) {
        c.icall_cdecl(site(3), guest_addr::RenderSubmit, image, 0.0f, 0.0f, kReadErrorScreenWidth,
                      kReadErrorScreenHeight, 0u, 0u, kReadErrorTexelWidth,
                      kReadErrorTexelHeight, 0u, 0u, kReadErrorTint);
      }
      c.ucall_std(site(4), guest_unplaced::Gfx_Swap, 0u);
    }
  }
  for (;;) c.icall_std(site(5), guest_addr::Xapi_Sleep, kReadErrorSleepMs);
}

// EAX = ReadErrorShown.
GUEST_FUNCTION(0x227050, ReadError_IsShown) {
  c.g_eax = ld32(guest_data::ReadErrorShown);
  c.ret(0);
}

// On a RefString holding a path: EAX = the low 32 bits of the file's size, 0 when the file
// cannot be found (or is empty). The size-high word is not looked at.
GUEST_FUNCTION(0x227060, RefString_GetFileSize) {
  uint32_t path = ld32(c.g_ecx);
  uint32_t size = 0;
  {
    GuestLocal record(c, XapiFileAttributeData::kSize, 4);
    c.ucall_std(site(1), guest_unplaced::Xapi_GetFileAttributesEx, path, 0u, record.addr());
    if (c.g_eax != 0) size = ld32(record + XapiFileAttributeData::kSizeLow);
  }
  c.g_eax = size;
  c.ret(0);
}
