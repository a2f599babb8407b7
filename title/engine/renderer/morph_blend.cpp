// Morph-target blending: the deformed positions of one mesh instance, computed from the mesh's
// morph targets (chunk kind 2) into the instance's vertex copy, either as a weighted sum of target
// offsets over the base vertices or as an interpolation between two keyed target shapes.
#include "title/engine/renderer/morph_blend.h"

#include "runtime/core/guest.h"
#include "runtime/core/guest_helpers.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

// Target k of the morph-target table: the self-relative offset in entry k.
uint32_t morph_target(uint32_t table, uint32_t k) { return guest_self_relative(table + 4 * k); }

// Key j's target index clamped: below 0 gives 0, n - 1 or more gives n - 1.
int32_t morph_clamp_key(int32_t r, int32_t n) {
  if (r < 0) return 0;
  if (r >= n - 1) return n - 1;
  return r;
}

}  // namespace

// (descriptor, weight source, out) on the mesh -> EAX = out. Mode 0: the base vertices copied
// whole, then each target whose weight is above the threshold added in, scaled by its weight, to
// every position. Mode 1: the first weight selects two keys (its integer part and the next,
// clamped to the key list) and every position interpolates between their targets by the weight's
// remainder; the normals come from the base vertices and the last eight bytes of each output
// vertex stay. Any other mode writes nothing. Pops 12. Each position is stored once; the product
// and the difference in its step stay on the x87 stack.
GUEST_FUNCTION(0x230F40, MeshBlock_BlendMorphTargets) {
  const uint32_t mesh = c.g_ecx;
  const uint32_t descriptor = c.arg(0);
  const uint32_t source = c.arg(1);
  const uint32_t out = c.arg(2);
  const uint32_t weights =
      ld32(source + ld32(unplaced_datum(guest_unplaced_data::MorphWeightSource_WeightsField)));
  const uint32_t count = ld32(mesh + MeshBlock::kVertexCount);
  const uint32_t base = guest_self_relative(mesh + MeshBlock::kVertexData);
  const uint32_t mode = ld16(descriptor + MorphDescriptor::kMode);
  if (mode == MorphDescriptor::kWeightedSum) {
    guest_copy(out, base, count * MeshVertex::kSize);
    c.icall_this(site(1), guest_addr::ChunkDirectory_Find, mesh, MeshBlock::kChunkMorphTargets);
    const uint32_t table = c.g_eax;
    const uint32_t targets = ld16(descriptor + MorphDescriptor::kTargetCount);
    const uint32_t first = ld16(descriptor + MorphDescriptor::kFirstWeight);
    const float threshold =
        ldf32(unplaced_datum(guest_unplaced_data::MorphWeightThreshold));
    for (uint32_t i = 0; i < targets; ++i) {
      const float w = ldf32(weights + 4 * (first + i));
      if (!(w > threshold)) continue;
      const uint32_t target = morph_target(table, i);
      for (uint32_t v = 0; v < count; ++v) {
        const uint32_t o = out + v * MeshVertex::kSize + MeshVertex::kPosition;
        const uint32_t t = target + v * MorphTargetVertex::kSize;
        for (uint32_t k = 0; k < 3; ++k) {
          const double term = c.fprec(static_cast<double>(w) * ldf32(t + 4 * k));
          stf32(o + 4 * k, static_cast<float>(c.fprec(ldf32(o + 4 * k) + term)));
        }
      }
    }
  } else if (mode == MorphDescriptor::kKeyInterpolation) {
    const float t = ldf32(weights);
    const uint32_t keys = guest_self_relative(descriptor + MorphDescriptor::kKeyList);
    const int32_t n = static_cast<int32_t>(ld16(keys + MorphKeyList::kKeyCount));
    const int32_t r = sse_cvt_to_int32(static_cast<double>(t), 0, true);
    const int32_t i0 = morph_clamp_key(r, n);
    const int32_t i1 = morph_clamp_key(static_cast<int32_t>(static_cast<uint32_t>(r) + 1u), n);
    c.fpush(static_cast<double>(t));
    c.fpush(ldf64(unplaced_datum(guest_unplaced_data::KeyFrameModulus)));
    c.icall(site(2), guest_addr::Crt_fmod);
    const float f = static_cast<float>(c.fpop());
    c.icall_this(site(3), guest_addr::ChunkDirectory_Find, mesh, MeshBlock::kChunkMorphTargets);
    const uint32_t table = c.g_eax;
    const uint32_t key_index = keys + MorphKeyList::kKeyIndex;
    const uint32_t a = morph_target(table, ld16(key_index + 2 * static_cast<uint32_t>(i0)));
    const uint32_t b = morph_target(table, ld16(key_index + 2 * static_cast<uint32_t>(i1)));
    for (uint32_t v = 0; v < count; ++v) {
      const uint32_t o = out + v * MeshVertex::kSize;
      const uint32_t ta = a + v * MorphTargetVertex::kSize;
      const uint32_t tb = b + v * MorphTargetVertex::kSize;
      for (uint32_t k = 0; k < 3; ++k) {
        const float ak = ldf32(ta + 4 * k);
        const double d = c.fprec(static_cast<double>(ldf32(tb + 4 * k)) - ak);
        stf32(o + MeshVertex::kPosition + 4 * k, static_cast<float>(c.fprec(ak + c.fprec(f * d))));
      }
      st32(o + MeshVertex::kNormal, ld32(base + v * MeshVertex::kSize + MeshVertex::kNormal));
    }
  }
  c.g_eax = out;
  c.ret(12);
}
