// The lifetime of package textures and the accessors of a texture record's self-relative data.
#include "title/engine/renderer/package_texture.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

// this = 80 bytes of memory -> EAX = this: a render-list item (in the renderer's list) with an
// empty texture source at +12, no image headers and no current header.
GUEST_FUNCTION(0x2326B0, PackageTexture_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RenderClient_ctor, self);
  c.icall_this(site(2), guest_addr::AssetBinding_Construct, self + PackageTexture::kTextureSource);
  st32(self + PackageTexture::kTextureSource, guest_data::PackageTexture_TextureSource_vtable);
  st32(self + PackageTexture::kCurrentHeader, 0);
  st32(self + PackageTexture::kImageHeaders, 0);
  st8(self + PackageTexture::kFrameIndex, 0);
  st32(self + PackageTexture::kVtable, guest_data::PackageTexture_vtable);
  c.g_eax = self;
  c.ret(0);
}

// ECX = the texture source at +12: continues in virtual slot 1 of the whole object.
GUEST_FUNCTION(0x2326E0, PackageTexture_Slot1Thunk) {
  uint32_t self = c.g_ecx - PackageTexture::kTextureSource;
  c.g_ecx = self;
  c.ijump(ld32(ld32(self + PackageTexture::kVtable) + PackageTexture::kSlot1));
}

// (n), cdecl -> EAX = 0 for a power of two from 2 to 1024, else 1.
GUEST_FUNCTION(0x2326F0, TextureSize_IsInvalid) {
  uint32_t n = c.arg(0);
  uint32_t invalid = 1;
  for (uint32_t size = TextureSize::kSmallest; size <= TextureSize::kLargest; size <<= 1) {
    if (n == size) invalid = 0;
  }
  c.g_eax = invalid;
  c.ret(0);
}

// ECX = the texture source at +12, (flags): the deleting destructor of the whole object.
GUEST_FUNCTION(0x232740, PackageTexture_DeletingDtorThunk) {
  c.g_ecx -= PackageTexture::kTextureSource;
  PackageTexture_DeletingDtor();
}

// this = record, (index), stdcall -> EAX: the image data of entry index, 0 when the entry is 0.
// No bound on index.
GUEST_FUNCTION(0x232750, TextureRecord_GetImage) {
  uint32_t entry = c.g_ecx + TextureRecord::kImageOffsets + 4 * c.arg(0);
  uint32_t offset = ld32(entry);
  c.g_eax = offset == 0 ? 0 : entry + offset;
  c.ret(4);
}

// this = record -> EAX: the frame map (relative to its 16-bit offset field), 0 when none.
GUEST_FUNCTION(0x232770, TextureRecord_GetFrameMap) {
  uint32_t field = c.g_ecx + TextureRecord::kFrameMapOffset;
  int32_t offset = lds16(field);
  c.g_eax = offset == 0 ? 0 : field + static_cast<uint32_t>(offset);
  c.ret(0);
}

// this = the whole object: the headers live in the title's own memory, so they are not released
// but waited on until the graphics processor is done with them; the header array is freed. The
// count at +72 keeps its value.
GUEST_FUNCTION(0x232E20, PackageTexture_ReleaseTextures) {
  uint32_t self = c.g_ecx;
  uint32_t current = ld32(self + PackageTexture::kCurrentHeader);
  if (current != 0) {
    c.icall_std(site(1), guest_addr::Gfx_BlockUntilNotBusy, current);
    st32(self + PackageTexture::kCurrentHeader, 0);
  }
  uint32_t headers = ld32(self + PackageTexture::kImageHeaders);
  if (headers != 0) {
    for (int32_t i = 0; i < lds32(self + PackageTexture::kImageHeaderCount); ++i) {
      c.icall_std(site(2), guest_addr::Gfx_BlockUntilNotBusy,
                  ld32(self + PackageTexture::kImageHeaders) +
                      static_cast<uint32_t>(i) * GpuTextureHeader::kSize);
    }
    c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + PackageTexture::kImageHeaders));
    st32(self + PackageTexture::kImageHeaders, 0);
  }
  c.ret(0);
}

// (flags): the texture clean-up, then the texture-source and render-list-item destructors.
GUEST_FUNCTION(0x2344B0, PackageTexture_DeletingDtor) {
  deleting_dtor_frame(c, site(4), [&](uint32_t self) {
    st32(self + PackageTexture::kVtable, guest_data::PackageTexture_vtable);
    st32(self + PackageTexture::kTextureSource, guest_data::PackageTexture_TextureSource_vtable);
    c.call_this(site(1), PackageTexture_ReleaseTextures, self);
    c.icall_this(site(2), guest_addr::AssetBinding_Destruct,
                 self + PackageTexture::kTextureSource);
    c.icall_this(site(3), guest_addr::RenderClient_dtor, self);
  });
}
