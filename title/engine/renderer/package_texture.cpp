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

namespace {

// The palette block that ends at texel data + the record's palette end gets its header once:
// a header already written (first word not 0) is left alone.
void set_up_palette(uint32_t record, uint32_t texels) {
  uint32_t block = texels + ld32(record + TextureRecord::kPaletteEnd) - PaletteBlock::kSize;
  if (ld32(block + PaletteBlock::kHeaderCommon) != 0) return;
  st32(block + PaletteBlock::kHeaderCommon, PaletteBlock::kPaletteCommon);
  st32(block + PaletteBlock::kHeaderTable,
       (block + PaletteBlock::kColourTable) & PaletteBlock::kPhysicalMask);
}

}  // namespace

// this = the TextureSource part, (unused), stdcall: the header of the selected image and, for an
// animated record, one header per image, with their palettes. A missing image, a size that is not
// a power of two from 2 to 1024 or texel data off a 128-byte boundary leaves nothing to bind.
GUEST_FUNCTION(0x232820, TextureSource_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t entry = ld32(self + TextureSource::kEntry);
  if (entry == 0) {
    c.ret(4);
    return;
  }
  uint32_t record = ld32(entry + TextureEntry::kRecord);
  if (record == 0) {
    c.ret(4);
    return;
  }
  uint32_t image = ld8(self + TextureSource::kFrameIndex);
  c.icall_this(site(1), guest_addr::TextureRecord_GetFrameMap, record);
  if (c.g_eax != 0) image = ld8(c.g_eax + image);
  uint32_t word = record + TextureRecord::kImageOffsets + 4 * image;
  uint32_t texels = ld32(word) == 0 ? 0 : word + ld32(word);
  bool usable = texels != 0;
  if (usable) {
    c.icall_cdecl(site(2), guest_addr::TextureSize_IsInvalid, ld16(record + TextureRecord::kWidth));
    usable = c.g_eax == 0;
  }
  if (usable) {
    c.icall_cdecl(site(3), guest_addr::TextureSize_IsInvalid,
                  ld16(record + TextureRecord::kHeight));
    usable = c.g_eax == 0;
  }
  if (usable) usable = texels % TextureData::kAlignment == 0;
  if (!usable) {
    st32(self + TextureSource::kCurrent, 0);
    c.ret(4);
    return;
  }

  uint32_t width = ld16(record + TextureRecord::kWidth);
  uint32_t height = ld16(record + TextureRecord::kHeight);
  uint32_t levels = ld8(record + TextureRecord::kLevels);
  uint32_t format =
      ld32(guest_data::TextureFormatTable + 4 * ld8(record + TextureRecord::kFormatIndex));
  uint32_t main_header = self + TextureSource::kMainHeader;
  c.icall_std(site(4), guest_addr::Xgx_SetTextureHeader, width, height, levels, 0u, format, 0u,
              main_header, 0u, 0u);
  c.icall_std(site(5), guest_addr::Gfx_SetResourceData, main_header, texels);
  st32(self + TextureSource::kCurrent, main_header);
  if (format == PaletteBlock::kPalettizedFormat) set_up_palette(record, texels);

  int16_t speed_u = lds16(record + TextureRecord::kScrollSpeedU);
  int16_t speed_v = lds16(record + TextureRecord::kScrollSpeedV);
  if ((ld8(self + TextureSource::kFlags) & TextureSource::kOwnScrollSpeeds) == 0 &&
      (speed_u != 0 || speed_v != 0)) {
    float unit = ldf32(guest_data::TextureScrollSpeedUnit);
    stf32(self + TextureSource::kScrollSpeedU, static_cast<float>(speed_u) * unit);
    stf32(self + TextureSource::kScrollSpeedV, static_cast<float>(speed_v) * unit);
  }

  st32(self + TextureSource::kImageHeaderCount, 0);
  if (ld8(record + TextureRecord::kFrameCount) == 1) {
    c.ret(4);
    return;
  }
  uint32_t count = ld8(record + TextureRecord::kImageCount);
  if (ld32(self + TextureSource::kImageHeaders) == 0) {
    c.icall_cdecl(site(6), guest_addr::MemAlloc, count * GpuTextureHeader::kSize, 0u);
    st32(self + TextureSource::kImageHeaders, c.g_eax);
    if (c.g_eax == 0) {
      c.ret(4);
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    c.icall_this(site(7), guest_addr::TextureRecord_GetImage, record, i);
    uint32_t data = c.g_eax;
    uint32_t header = ld32(self + TextureSource::kImageHeaders) + i * GpuTextureHeader::kSize;
    c.icall_std(site(8), guest_addr::Xgx_SetTextureHeader, width, height, levels, 0u, format, 0u,
                header, 0u, 0u);
    // An absent image keeps a header without data: its palette step would write before the
    // record's data, so it is skipped, and so is the data setter.
    if (data == 0) continue;
    if (format == PaletteBlock::kPalettizedFormat) set_up_palette(record, data);
    c.icall_std(site(9), guest_addr::Gfx_SetResourceData, header, data);
  }
  st32(self + TextureSource::kImageHeaderCount, count);
  c.ret(4);
}
