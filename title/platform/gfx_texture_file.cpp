// Stand-in for the graphics library's texture creation from a file: the file holds the texels of
// the texture's first level exactly as the texture keeps them (for a compressed format its rows of
// 4 x 4 blocks), read into a texture created with the size and format the caller asks for.
#include "runtime/core/guest.h"
#include "title/platform/gfx_resources.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/platform.h"

namespace {

// The results the library answers: done, not done (file missing, unreadable or too short), no
// memory for the texture.
constexpr uint32_t kTextureFileDone = 0;
constexpr uint32_t kTextureFileFailed = 0x80004005u;
constexpr uint32_t kTextureFileNoMemory = 0x8007000Eu;
constexpr uint32_t kTextureFileShareRead = 1;
constexpr uint32_t kTextureFileDepth = 1;
constexpr uint32_t kTextureFileFlatKind = 3;  // a flat texture, neither cube nor volume

}  // namespace

// (device, file, width, height, levels, usage, format, pool, filter, mip filter, colour key,
// information, palette, out texture), stdcall -> 0 with the new texture in out; otherwise the
// failure and out = 0. The filters, the colour key and the pool do not apply: the texels are
// taken as they are; the information and palette records are not written.
GUEST_UNPLACED(Gfx_CreateTextureFromFileEx) {
  const uint32_t file = c.arg(1), width = c.arg(2), height = c.arg(3), levels = c.arg(4),
                 usage = c.arg(5), format = c.arg(6), out = c.arg(13);
  if (out != 0) st32(out, 0);
  uint32_t result = kTextureFileFailed;
  c.icall_std(site(1), guest_addr::Xapi_CreateFileA, file, XapiFile::kGenericRead,
              kTextureFileShareRead, 0u, XapiFile::kOpenExisting, 0u, 0u);
  const uint32_t handle = c.g_eax;
  if (handle != XapiFile::kInvalidHandle) {
    c.icall_std(site(2), guest_addr::Gfx_CreateTexture, width, height, kTextureFileDepth, levels,
                usage, format, kTextureFileFlatKind);
    const uint32_t texture = c.g_eax;
    if (texture == 0) {
      result = kTextureFileNoMemory;
    } else {
      const GfxLevel level = gfx_texture_level(texture, 0);
      const uint32_t bytes = gfx_level_bytes(format, level.height, level.pitch);
      uint32_t done = 0;
      {
        GuestLocal locked(c, GfxLockedRect::kSize, 4);
        GuestLocal read(c, 4, 4);
        st32(read.addr(), 0);
        c.icall_std(site(3), guest_addr::Gfx_LockTextureRect, texture, 0u, locked.addr(), 0u, 0u);
        const uint32_t texels = ld32(locked + GfxLockedRect::kTexels);
        if (texels != 0) {
          c.icall_std(site(4), guest_addr::Xapi_ReadFile, handle, texels, bytes, read.addr(), 0u);
          if (c.g_eax != 0) done = ld32(read.addr());
        }
      }
      if (done == bytes && bytes != 0) {
        if (out != 0) st32(out, texture);
        result = kTextureFileDone;
      } else {
        c.icall_std(site(5), guest_addr::Gfx_Release, texture);
      }
    }
    c.icall_std(site(6), guest_addr::Xapi_CloseHandle, handle);
  }
  c.g_eax = result;
  c.ret(56);
}
