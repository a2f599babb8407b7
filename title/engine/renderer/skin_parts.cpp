// Processor skinning of a model's current variant: draw records for every part, and for every
// part that needs it a bone palette and its vertices blended over up to four bones.
#include <array>

#include "runtime/core/guest.h"
#include "runtime/core/guest_helpers.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/skin_parts.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace {

uint32_t selfrel(uint32_t at) { return guest_self_relative(at); }

// The product is formed in double, rounded as the control word says and only then narrowed, so
// each factor chain passes through single precision between steps.
float fmul(GuestContext& c, float a, float b) {
  return static_cast<float>(c.fprec(static_cast<double>(a) * static_cast<double>(b)));
}

// Masks to the low bits, then flips the sign bit and subtracts it, so callers may leave higher
// fields in v. With 11 bits, 0x7FF becomes 0x3FF - 0x400 = -1 and 0x3FF stays 1023.
int32_t sign_extend(uint32_t v, int bits) {
  uint32_t m = 1u << (bits - 1);
  v &= (1u << bits) - 1;
  return static_cast<int32_t>((v ^ m) - m);
}

// The bone palette of one part, then its vertices blended into out.
void skin_part(GuestContext& c, GuestSite site, uint32_t model, uint32_t part, uint32_t buf,
               uint32_t offs, uint32_t pivots, int32_t ch, uint32_t ch_rec) {
  // The vertices obtained here are handed back through the part's other slot at the end; no path
  // returns in between.
  c.icall_this(site(4), ld32(ld32(part) + 4 * SkinPart::kGetVerticesSlot), part, buf, 1u);
  uint32_t out = c.g_eax;
  // The list's table holds self-relative offsets, one per bone group, and the part picks its group
  // by index.
  uint32_t grp = selfrel(offs + 4 * ld16(part + SkinPart::kBoneGroupIndex));
  uint32_t bones = selfrel(grp + BoneGroup::kBones);
  uint32_t infl = selfrel(grp + BoneGroup::kInfluences);
  uint32_t mats = ld32(model + SkinModel::kBoneMatrices);
  c.icall_this(site(5), guest_addr::ModelRig_GetCurrentNodeMap, model);
  uint32_t remap = c.g_eax;
  // Morph targets go into out before any skinning, because the blend below then takes out as its
  // source.
  if (ch >= 0) {
    c.icall_this(site(6), guest_addr::MeshBlock_BlendMorphTargets, part, ch_rec, model, out);
    st32(buf + MeshPartBuffer::kFlags,
         ld32(buf + MeshPartBuffer::kFlags) | MeshPartBuffer::kProcessorVertices);
  }
  int32_t bone_count = lds32(grp + BoneGroup::kBoneCount);
  // Palette slot k gets the matrix of the group's k-th bone, renumbered through the node map when
  // the model has one. If the bone byte is 7 and the map holds 12 there, both matrix 12 and pivot
  // 12 are used.
  for (int32_t k = 0; k < bone_count; ++k) {
    uint32_t b = ld8(bones + static_cast<uint32_t>(k));
    if (remap != 0) b = ld8(remap + b);
    uint32_t src = mats + SkinPalette::kSlotSize * b;
    uint32_t slot = guest_data::BonePalette + SkinPalette::kSlotSize * static_cast<uint32_t>(k);
    guest_copy(slot, src, SkinPalette::kSlotSize);
    GuestLocal t(c, Vec4::kSize);
    c.icall_std(site(7), guest_addr::Xgx_VectorTransform, t.addr(),
                pivots + SkinBase::kPivotSize * b, src);
    // The transformed pivot is taken from the translation of the palette's copy alone; the model's
    // own matrix stays unchanged for other parts that use the same bone.
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t at = slot + SkinPalette::kTranslation + 4 * i;
      stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) -
                                           static_cast<double>(ldf32(t + 4 * i)))));
    }
  }
  // Without a channel the part's own vertices are the source; with one, the morphed vertices are
  // skinned in place.
  uint32_t in = ch < 0 ? selfrel(part + SkinPart::kVertices) : out;
  float skip = ldf32(guest_data::FloatZero);
  std::array<float, 4> sum = {0, 0, 0, 0};
  GuestLocal point(c, Vec4::kSize);
  GuestLocal normal(c, Vec4::kSize);
  for (uint32_t v = 0; v < ld32(part + SkinPart::kVertexCount); ++v) {
    for (uint32_t j = 0; j < SkinInfluence::kCount; ++j) {
      float w = ldf32(infl + SkinInfluence::kWeights + 4 * j);
      if (w == skip) continue;
      uint32_t reg = ld8(infl + SkinInfluence::kRegisters + j);
      // An influence names a register, not a bone or a slot: the register map turns it into the
      // palette slot built above.
      uint32_t m = guest_data::BonePalette +
                   SkinPalette::kSlotSize * ld32(guest_data::BoneRegisterMap + 4 * reg);
      c.icall_std(site(8), guest_addr::Xgx_Vec3Transform, point.addr(), in + SkinVertex::kPosition,
                  m);
      for (uint32_t i = 0; i < 4; ++i) {
        float term = fmul(c, ldf32(point + 4 * i), w);
        // The first influence starts the sum and later ones add to it. Weights 0.75 and 0.25 on
        // transformed x values 4 and 8 give 3, then 3 + 2 = 5.
        sum[i] = j == 0 ? term
                        : static_cast<float>(
                              c.fprec(static_cast<double>(sum[i]) + static_cast<double>(term)));
      }
      // The normal follows the first influence only and is not blended. It is unpacked from signed
      // fields of 11, 11 and 10 bits, turned by that bone's matrix and packed again.
      if (j == 0) {
        uint32_t word = ld32(in + SkinVertex::kNormal);
        float k1 = ldf32(guest_data::PackedNormalScaleXY);
        float k2 = ldf32(guest_data::PackedNormalScaleZ);
        stf32(normal + Vec4::kX, fmul(c, static_cast<float>(sign_extend(word, 11)), k1));
        stf32(normal + Vec4::kY, fmul(c, static_cast<float>(sign_extend(word >> 11, 11)), k1));
        stf32(normal + Vec4::kZ, fmul(c, static_cast<float>(sign_extend(word >> 22, 10)), k2));
        c.icall_std(site(9), guest_addr::Xgx_Vec3TransformNormal, normal.addr(), normal.addr(), m);
        float k3 = ldf32(guest_data::PackNormalScaleXY);
        float k4 = ldf32(guest_data::PackNormalScaleZ);
        auto trunc = [&](float a, float k) {
          return static_cast<uint32_t>(sse_cvt_to_int32(fmul(c, a, k), c.g_mxcsr, true));
        };
        // X and y are masked so that a negative value's upper bits do not spill into the next
        // field; z needs no mask, since the shift by 22 drops them.
        uint32_t packed = (trunc(ldf32(normal + Vec4::kX), k3) & 0x7FFu) |
                          (trunc(ldf32(normal + Vec4::kY), k3) & 0x7FFu) << 11 |
                          trunc(ldf32(normal + Vec4::kZ), k4) << 22;
        st32(out + SkinVertex::kNormal, packed);
      }
    }
    // Stored only after the last influence: when source and output are the same vertices, an
    // earlier store would feed a blended position into the next transform.
    stf32(out + SkinVertex::kPosition + Vec4::kX, sum[0]);
    stf32(out + SkinVertex::kPosition + Vec4::kY, sum[1]);
    stf32(out + SkinVertex::kPosition + Vec4::kZ, sum[2]);
    in += SkinVertex::kSize;
    out += SkinVertex::kSize;
    // One influence record belongs to each vertex, so all three pointers must advance together.
    infl += SkinInfluence::kSize;
  }
  normal.release();
  point.release();
  c.icall_this(site(10), ld32(ld32(part) + 4 * SkinPart::kPutVerticesSlot), part, buf);
}

}  // namespace

// this = the RenderModel, (unused), stdcall: walks the current variant's part lists, records a
// draw record per part, deforms the parts that need it, then calls the model's callback.
GUEST_FUNCTION(0x231820, RenderModel_SkinParts) {
  uint32_t model = c.g_ecx;
  // The three lookups come before the first store: if one fails, buffers and records are left
  // untouched and the callback is not called.
  c.icall_this(site(1), guest_addr::PackageRef_Get116, model + SkinModel::kBaseRef);
  uint32_t e1 = c.g_eax;
  uint32_t base = e1 != 0 ? ld32(e1 + SkinEntry::kObject) : 0;
  if (base == 0) {
    c.ret(4);
    return;
  }
  uint32_t pivots = selfrel(base + SkinBase::kPivots);
  uint32_t st = ld32(model + SkinModel::kVariantState);
  c.icall_this(site(2), guest_addr::PackageRef_Get116, st + SkinVariant::kMeshRef);
  uint32_t e2 = c.g_eax;
  uint32_t mesh = e2 != 0 ? ld32(e2 + SkinEntry::kObject) : 0;
  if (mesh == 0) {
    c.ret(4);
    return;
  }
  uint32_t package = ld32(st + SkinVariant::kMeshRef);
  uint32_t root = package != 0 ? ld32(package + SkinPackage::kRoot) : 0;
  c.icall_this(site(3), guest_addr::DataTable20_FindEntry, root, 0u);
  uint32_t nodes0 = c.g_eax;
  if (nodes0 == 0) {
    c.ret(4);
    return;
  }
  uint32_t lists = selfrel(mesh + VariantMesh::kLists);
  uint32_t buf = ld32(st + SkinVariant::kPartBuffers);
  uint32_t rec = ld32(st + SkinVariant::kDrawRecords);
  // Marks the first buffer even when there are no lists to walk.
  st32(buf + MeshPartBuffer::kFlags, ld32(buf + MeshPartBuffer::kFlags) | MeshPartBuffer::kWalked);
  int32_t n = static_cast<int32_t>(ld32(mesh + VariantMesh::kListCountB) +
                                   ld32(mesh + VariantMesh::kListCountA));
  uint32_t seq = 0;
  for (int32_t l = 0; l < n; ++l) {
    uint32_t list = lists + MeshPartList::kSize * static_cast<uint32_t>(l);
    uint32_t offs = selfrel(list + MeshPartList::kBoneGroups);
    uint32_t entry =
        nodes0 + SkinEntry::kSize * (ld32(list + MeshPartList::kNodeId) & SkinEntry::kIndexMask);
    uint32_t node = ld32(entry + SkinEntry::kObject);
    // The node's first virtual function gives its type descriptor. The chain is followed through
    // each descriptor's first word, so a type derived from the group node counts as a group too.
    c.icall_this(site(11), ld32(ld32(node)), node);
    bool group = false;
    for (uint32_t d = c.g_eax; d != 0; d = ld32(d)) {
      if (d == guest_data::GroupNode_TypeDescriptor) {
        group = true;
        break;
      }
    }
    int32_t cnt = lds32(list + MeshPartList::kPartCount);
    uint32_t cursor = node + SkinNode::kParts;
    for (int32_t p = 0; p < cnt; ++p) {
      st32(buf + MeshPartBuffer::kFlags,
           ld32(buf + MeshPartBuffer::kFlags) | MeshPartBuffer::kWalked);
      st32(rec + MeshDrawRecord::kList, list);
      st32(rec + MeshDrawRecord::kModel, model);
      st32(rec + MeshDrawRecord::kBoneGroups, offs);
      // The sequence, like the buffer and record pointers, runs on across lists: after a list of
      // two parts, the next list starts at 2.
      st32(rec + MeshDrawRecord::kSequence, seq++);
      st32(rec + MeshDrawRecord::kVariant, ld32(model + SkinModel::kVariantIndex));
      // A group holds self-relative offsets to its parts, one every 4 bytes; any other node is
      // itself the part.
      uint32_t part = group ? selfrel(cursor) : node;
      int32_t ch = lds32(list + MeshPartList::kChannel);
      uint32_t ch_rec = 0;
      if (ch >= 0) {
        ch_rec = selfrel(mesh + VariantMesh::kChannels) +
                 VariantMesh::kChannelSize * static_cast<uint32_t>(ch);
        if (ld16(ch_rec + VariantMesh::kChannelMode) == VariantMesh::kModeProcessor)
          st32(buf + MeshPartBuffer::kFlags,
               ld32(buf + MeshPartBuffer::kFlags) | MeshPartBuffer::kProcessorVertices);
      }
      // This function never clears the processor bit, so a buffer that arrives with it set is
      // deformed even if neither channel nor part asks for it.
      if ((ld32(buf + MeshPartBuffer::kFlags) & MeshPartBuffer::kProcessorVertices) != 0 ||
          (ld32(part + SkinPart::kFlags) & SkinPart::kSkinned) != 0)
        skin_part(c, site, model, part, buf, offs, pivots, ch, ch_rec);
      buf += MeshPartBuffer::kSize;
      rec += MeshDrawRecord::kSize;
      cursor += 4;
    }
  }
  // Called once, after every part has its record and any deformed vertices are handed back.
  uint32_t callback = ld32(model + SkinModel::kCallback);
  if (callback != 0) c.icall_cdecl(site(12), callback, 0u, model);
  c.ret(4);
}
