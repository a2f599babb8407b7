// Glyph drawing for screen objects.
#include "title/engine/debug_tools/glyph_draw.h"

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/platform.h"

namespace {

// The glyph record of `code` in the glyph set, or 0 when its page or its entry is absent.
uint32_t glyph_record(uint32_t set, uint32_t code) {
  const uint32_t page =
      guest_self_relative(set + GlyphSet::kPages + 4 * (code >> GlyphSet::kPageShift));
  if (page == 0) return 0;
  return guest_self_relative(page + 4 * (code & GlyphSet::kIndexMask));
}

// A glyph dimension times the scale on the x87 unit, truncated by the runtime library's routine.
uint32_t glyph_scaled(GuestContext& c, uint32_t ret, uint16_t pixels, float scale) {
  c.fpush(static_cast<double>(pixels));  // the 16-bit size, widened
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(scale));
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

}  // namespace

// Binds the object to the glyph set of `id` in the package and to the texture record the set uses.
// Nothing changes when the package or its data root is 0.
GUEST_FUNCTION(0x1E15B0, Object_ResolvePackageEntry180) {
  const uint32_t self = c.g_ecx;
  const uint32_t package = c.arg(0);
  const uint32_t id = c.arg(1);
  const uint32_t root = package == 0 ? 0 : ld32(package + GlyphPackage::kDataRoot);
  if (root == 0) {
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, root + GlyphPackage::kGlyphSets,
                GlyphPackage::kEntrySize);
  const int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t set = 0;
  if (index >= 0) {
    const uint32_t entry = guest_self_relative(root + GlyphPackage::kGlyphSetEntries) +
                           GlyphPackage::kEntrySize * static_cast<uint32_t>(index);
    if (entry != 0) set = ld32(entry + GlyphPackage::kEntrySet);
  }
  st32(self + GlyphObject::kGlyphSet, set);
  st32(self + GlyphObject::kTextureRecord, 0);
  if (set != 0) {
    const uint32_t k = ld32(set + GlyphSet::kTextureIndex);
    const uint32_t chunks =
        ld32(ld32(root + GlyphPackage::kTextureChunks) + GlyphPackage::kChunkArray);
    st32(self + GlyphObject::kTextureRecord,
         ld32(chunks + 4 * (k >> GlyphPackage::kChunkShift)) +
             (k & GlyphPackage::kChunkMask) * GlyphPackage::kTextureRecordSize);
  }
  c.ret(8);
}

// The scaled size of glyph `index` of page 0 as two integers (0 x 0 when there is none);
// EAX = the output pointer.
GUEST_FUNCTION(0x1E1330, ScreenObject_GetGlyphSize) {
  const uint32_t self = c.g_ecx;
  const uint32_t out = c.arg(0);
  const uint32_t index = c.arg(1) & GlyphSet::kIndexMask;
  const float scale = c.arg_f32(2);
  st32(out + WordPair::kFirst, 0);
  st32(out + WordPair::kSecond, 0);
  const uint32_t set = ld32(self + GlyphObject::kGlyphSet);
  const uint32_t glyph = set == 0 ? 0 : glyph_record(set, index);
  if (glyph != 0) {
    const float w = static_cast<float>(ld16(glyph + GlyphRecord::kWidth)) * scale;
    const float h = static_cast<float>(ld16(glyph + GlyphRecord::kHeight)) * scale;
    st32(out + WordPair::kFirst, static_cast<uint32_t>(sse_cvt_to_int32(w, c.g_mxcsr, true)));
    st32(out + WordPair::kSecond, static_cast<uint32_t>(sse_cvt_to_int32(h, c.g_mxcsr, true)));
  }
  c.g_eax = out;
  c.ret(12);
}

// Places glyph `code` at (x, y) with an anchor and hands the textured quad to the object's
// drawing slot; selects the set's texture record first when it is not the selected one.
GUEST_FUNCTION(0x1E13B0, ScreenObject_DrawGlyph) {
  const uint32_t self = c.g_ecx;
  const uint32_t x = c.arg(0);
  const uint32_t y = c.arg(1);
  const uint32_t code = c.arg(2) & 0xFFFFu;
  const float scale = c.arg_f32(3);
  const uint32_t mode = c.arg(4);
  const uint32_t texture_param = c.arg(5);
  const uint32_t set = ld32(self + GlyphObject::kGlyphSet);
  const uint32_t texture = ld32(self + GlyphObject::kTextureRecord);
  if (set == 0 || texture == 0) {
    c.ret(24);
    return;
  }
  const uint32_t glyph = glyph_record(set, code);
  if (glyph == 0) {
    c.ret(24);
    return;
  }
  if (texture != ld32(self + GlyphObject::kSelectedTexture)) {
    c.vcall(site(1), self, GlyphObject::kSelectTextureSlot, texture, texture_param, 0u);
  }
  const uint16_t w = ld16(glyph + GlyphRecord::kWidth);
  const uint32_t scaled_w = glyph_scaled(c, site(2), w, scale);
  const uint32_t scaled_h = glyph_scaled(c, site(3), ld16(glyph + GlyphRecord::kHeight), scale);

  uint32_t ax = x;
  uint32_t ay = y;
  if (mode >= 1 && mode <= GlyphAnchor::kTableEntries) {
    const uint32_t table = guest_data::ScreenObject_DrawGlyph_JumpTable;
    const uint32_t target = ld32(table + 4 * (mode - 1));
    const int32_t body =
        routine_case_rank(table, GlyphAnchor::kTableEntries, site.entry, table, target);
    if (body < 0) {
      c.ijump(target, 24);
      return;
    }
    // Bodies in address order: rows (x, x - w/2, x - w) by columns (y - H/2, y - H) and y.
    const uint32_t half_w = static_cast<uint32_t>(w >> 1);
    const uint32_t half_h = scaled_h >> 1;
    switch (body) {
      case 0:
        ay = y - half_h;
        break;
      case 1:
        ay = y - scaled_h;
        break;
      case 2:
        ax = x - half_w;
        break;
      case 3:
        ax = x - half_w;
        ay = y - half_h;
        break;
      case 4:
        ax = x - half_w;
        ay = y - scaled_h;
        break;
      case 5:
        ax = x - w;
        break;
      case 6:
        ax = x - w;
        ay = y - half_h;
        break;
      default:
        ax = x - w;
        ay = y - scaled_h;
        break;
    }
  }
  {
    GuestLocal quad(c, GlyphQuad::kSize);
    st32(quad + GlyphQuad::kWord, ld32(self + GlyphObject::kQuadWord));
    st16(quad + GlyphQuad::kX, static_cast<uint16_t>(ax));
    st16(quad + GlyphQuad::kY, static_cast<uint16_t>(ay));
    st16(quad + GlyphQuad::kWidth, static_cast<uint16_t>(scaled_w));
    st16(quad + GlyphQuad::kHeight, static_cast<uint16_t>(scaled_h));
    guest_copy(quad + GlyphQuad::kTexCoords, glyph + GlyphRecord::kTexCoords,
               GlyphRecord::kTexCoordBytes);
    c.vcall(site(4), self, GlyphObject::kDrawQuadSlot, quad.addr());
  }
  c.ret(24);
}
