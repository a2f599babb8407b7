// The depth split of the screen-effect paths and the fetch of the back buffer.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

// (value f32, high out, low out), stdcall -> ST0. n = value x the fixed-point scale, truncated;
// the high part (n >> 8) and the low byte, each times the byte scale, go to the outputs; the
// result is n read as unsigned times the unit scale. No range check.
GUEST_FUNCTION(0x234570, SplitToBytePair) {
  float value = c.arg_f32(0);
  uint32_t high = c.arg(1);
  uint32_t low = c.arg(2);
  c.fpush(static_cast<double>(value));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::SplitFixedPointScale)));
  c.icall(site(1), guest_addr::Crt_ftol);
  uint32_t n = c.g_eax;
  double byte_scale = static_cast<double>(ldf32(guest_data::PadPressureScale));
  stf32(high, static_cast<float>(
                  c.fprec_mul(static_cast<double>(static_cast<int32_t>(n >> 8)), byte_scale)));
  stf32(low, static_cast<float>(
                 c.fprec_mul(static_cast<double>(static_cast<int32_t>(n & 0xFFu)), byte_scale)));
  c.fpush(x87_step::fild_unsigned(c, n));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::SplitUnitScale)));
  c.ret(12);
}

// (value f32, -, high out, -, low out, -), stdcall: the value clamped to [0, 1] (a NaN passes),
// split, and the two parts stored. The second, fourth and sixth arguments are not read.
GUEST_FUNCTION(0x2345F0, ClampSplitToBytePair) {
  float value = c.arg_f32(0);
  uint32_t high_out = c.arg(2);
  uint32_t low_out = c.arg(4);
  float upper = ldf32(guest_data::FloatOne);
  if (value < 0.0f) {
    value = 0.0f;
  } else if (value > upper) {
    value = upper;
  }
  {
    GuestLocal parts(c, 8);
    uint32_t high = parts.addr();
    uint32_t low = parts + 4;
    c.call_std(site(1), SplitToBytePair, value, high, low);
    c.fpop();
    st32(high_out, ld32(high));
    st32(low_out, ld32(low));
  }
  c.ret(24);
}

// this = ScreenPassObject -> EAX: frame-buffer surface 0, kept at +0x18 without a reference.
GUEST_FUNCTION(0x2347A0, ScreenPass_FetchBackBuffer) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::Gfx_GetBackBuffer, 0u);
  uint32_t surface = c.g_eax;
  st32(self + ScreenPassObject::kBackBuffer, surface);
  c.icall_std(site(2), guest_addr::Gfx_Release, surface);
  c.g_eax = surface;
  c.ret(0);
}

// this = ScreenPassObject: the first call makes the header at +0x40 a texture over the memory of
// the library's current depth surface and keeps its address at +0x54; later calls do nothing.
// The surface's reference is kept. A library without a depth surface (answer 0) gets no texture
// yet, rather than a header read from address 0; the next call asks again.
GUEST_FUNCTION(0x234650, ScreenPass_MakeDepthTexture) {
  uint32_t self = c.g_ecx;
  if (ld32(self + ScreenPassObject::kDepthTexture) != 0) {
    c.ret(0);
    return;
  }
  c.icall(site(1), guest_addr::Gfx_GetDepthStencilSurface);
  uint32_t surface = c.g_eax;
  if (surface == 0) {
    c.ret(0);
    return;
  }
  uint32_t header = self + ScreenPassObject::kDepthTextureHeader;
  c.icall_std(site(2), guest_addr::Xgx_SetTextureHeader, DepthTexture::kWidth,
              DepthTexture::kHeight, DepthTexture::kLevels, 0u, DepthTexture::kFormat, 0u, header,
              ld32(surface + GfxBufferHeader::kData), DepthTexture::kPitch);
  st32(self + ScreenPassObject::kDepthTexture, header);
  c.ret(0);
}
