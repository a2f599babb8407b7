// The textures of the screen passes, made on first use with defined contents: opaque black, or
// random bytes for the noise texture. They are never released.
#include "runtime/core/guest.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

// When the slot is empty: create a size x size texture into it; when one was made, lock level 0
// without waiting and answer its texel address. 0 when nothing is to be filled. The title does not
// test the lock: a lock that leaves the texel address 0 would have it write the whole texture over
// the bottom of guest memory, so the callers skip the fill for that address.
uint32_t create_and_lock(GuestContext& c, uint32_t create_site, uint32_t lock_site, uint32_t slot,
                         int32_t size, uint32_t usage, uint32_t format) {
  if (ld32(slot) != 0) return 0;
  uint32_t n = static_cast<uint32_t>(size);
  c.icall_cdecl(create_site, guest_addr::Renderer_CreateTexture, n, n, 1u, usage, format, 0u, slot);
  uint32_t texture = ld32(slot);
  if (texture == 0) return 0;
  GuestLocal lock(c, TextureLock::kSize);
  c.icall_std(lock_site, guest_addr::Gfx_LockTextureRect, texture, 0u, lock.addr(), 0u,
              ScreenPassTexture::kLockNoWait);
  return ld32(lock + TextureLock::kTexels);
}

}  // namespace

// (size, slot, linear), stdcall: a size x size black texture in the slot, linear when the flag is
// not 0. A slot that holds a texture is left as it is.
GUEST_FUNCTION(0x2348D0, Renderer_EnsureBlackTexture) {
  int32_t size = lds32(c.arg_addr(0));
  uint32_t slot = c.arg(1);
  uint32_t format =
      c.arg(2) != 0 ? ScreenPassTexture::kLinearArgb : ScreenPassTexture::kSwizzledArgb;
  uint32_t texels = create_and_lock(c, site(1), site(2), slot, size, 1u, format);
  if (texels != 0 && size > 0) {
    uint32_t n = static_cast<uint32_t>(size);
    for (uint32_t row = 0; row < n; ++row) {
      guest_fill32(texels + row * n * 4, ScreenPassTexture::kBlack, n);
    }
  }
  c.ret(12);
}

// this = ScreenPassObject: the 256 x 256 noise texture at +0x24, one Random_Int draw of the
// global seed per byte, modulo 255.
GUEST_FUNCTION(0x234B40, Renderer_EnsureNoiseTexture) {
  uint32_t self = c.g_ecx;
  uint32_t texels = create_and_lock(c, site(1), site(2), self + ScreenPassObject::kNoiseTexture,
                                    ScreenPassTexture::kNoiseSize, 0u,
                                    ScreenPassTexture::kLuminance);
  if (texels != 0) {
    uint32_t count = ScreenPassTexture::kNoiseSize * ScreenPassTexture::kNoiseSize;
    for (uint32_t k = 0; k < count; ++k) {
      c.icall_this(site(3), guest_addr::Random_Int, guest_data::GameRandomSeed);
      st8(texels + k, static_cast<uint8_t>(c.g_eax % ScreenPassTexture::kNoiseModulus));
    }
  }
  c.ret(0);
}

// this = ScreenPassObject: the black 256, 128 and 64 square textures at +0x64, +0x68, +0x6C.
GUEST_FUNCTION(0x234BC0, Renderer_EnsureScaledTextures) {
  uint32_t self = c.g_ecx;
  uint32_t size = ScreenPassTexture::kFullSize;
  for (uint32_t i = 0; i < ScreenPassTexture::kScaledCount; ++i, size >>= 1) {
    uint32_t texels = create_and_lock(c, site(1 + 2 * i), site(2 + 2 * i),
                                      self + ScreenPassObject::kScaledTextures + 4 * i,
                                      static_cast<int32_t>(size), 1u,
                                      ScreenPassTexture::kSwizzledArgb);
    if (texels != 0) guest_fill32(texels, ScreenPassTexture::kBlack, size * size);
  }
  c.ret(0);
}

// this = ScreenPassObject: the black 256 x 256 feedback texture at +0x8C.
GUEST_FUNCTION(0x234CC0, Renderer_EnsureFeedbackTexture) {
  uint32_t self = c.g_ecx;
  uint32_t size = ScreenPassTexture::kFullSize;
  uint32_t texels = create_and_lock(c, site(1), site(2), self + ScreenPassObject::kFeedbackTexture,
                                    static_cast<int32_t>(size), 1u,
                                    ScreenPassTexture::kSwizzledArgb);
  if (texels != 0) guest_fill32(texels, ScreenPassTexture::kBlack, size * size);
  c.ret(0);
}
