// The deformation set-up of a posed record draw: the pose's bone matrices, corrected by the bind
// offsets of the skin asset, into the skinning program's constants, the skin data's weight stream,
// and the weighted morph targets of the pose's active morph set as further streams.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/pose_state.h"
#include "title/engine/renderer/skin_asset.h"
#include "title/engine/renderer/skin_parts.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// Vertex inputs and constants of the skinning.
constexpr uint32_t kDeformSkinStream = 2;
constexpr uint32_t kDeformSkinStride = 20;
constexpr uint32_t kDeformMorphRow = 2;
constexpr uint32_t kDeformFirstMorphSlot = 6;  // attributes and stream slots 6 to 13 cleared
constexpr uint32_t kDeformLastMorphSlot = 13;
constexpr uint32_t kDeformFirstMorphStream = 3;
constexpr uint32_t kDeformMorphStreamEnd = 11;    // streams 3 to 10: at most eight targets
constexpr uint32_t kDeformMorphAttributeShift = 3;  // attribute = stream + 3
constexpr uint32_t kDeformMorphStride = 16;
constexpr uint32_t kDeformFloat4 = 0x42;
constexpr uint32_t kDeformWeightRegister = 140;  // and 141
constexpr uint32_t kDeformWeightWords = 8;
constexpr uint32_t kDeformBoneWords = 12;  // three registers per bone

// Locals of the set-up: the weight array, a bone matrix, its transpose and a transformed offset.
namespace DeformFrame {
inline constexpr uint32_t kWeights = 0;  // 26 words
inline constexpr uint32_t kWeightWords = 26;
inline constexpr uint32_t kMatrix = 104;
inline constexpr uint32_t kTransposed = 168;
inline constexpr uint32_t kOffset = 232;
inline constexpr uint32_t kSize = 248;
}  // namespace DeformFrame

// The object a package reference resolves to, or 0 when it resolves to no entry. The lookup
// caches nothing in the reference.
uint32_t deform_resolve(GuestContext& c, uint32_t ret, uint32_t ref) {
  c.icall_this(ret, guest_addr::PackageRef_Lookup116, ref);
  const uint32_t entry = c.g_eax;
  return entry != 0 ? ld32(entry + SkinEntry::kObject) : 0;
}

}  // namespace

// (owner, instance) on the mesh: for a posed draw of a mesh that is skinned in the vertex program,
// the bone matrices, the weight stream and the morph streams of the current pose. Every missing
// part ends the set-up where it is found. The owner is not read. Pops 8.
GUEST_UNPLACED(MeshBlock_SetupDeformation) {
  const uint32_t mesh = c.g_ecx;
  const uint32_t instance = c.arg(1);
  const uint32_t pose = ld32(guest_data::PartDrawRecord);
  const uint32_t flags = ld32(instance + MeshInstance::kInstanceFlags);
  if ((flags & MeshInstance::kVerticesChanged) != 0 ||
      (ld32(mesh + MeshBlock::kMeshFlags) & MeshBlock::kRigidOnly) != 0 || pose == 0 ||
      ld32(pose + PoseState::kMeshBindings) == 0) {
    c.ret(8);
    return;
  }
  const uint32_t set = guest_data::VertexProgramSet;
  st32(set + VertexProgramSet::kFeatureMask,
       ld32(set + VertexProgramSet::kFeatureMask) | VertexProgramSet::kSkinning);
  st32(instance + MeshInstance::kInstanceFlags, flags | MeshInstance::kPosed);
  const uint32_t binding = guest_self_relative(
      ld32(pose + PoseState::kMeshBindings) + 4 * ld16(mesh + MeshBlock::kPoseBindingIndex));
  const uint32_t skeleton = ld32(pose + PoseState::kSkeleton);
  const uint32_t asset = deform_resolve(c, site(1), skeleton + SkinModel::kBaseRef);
  if (asset == 0) {
    c.ret(8);
    return;
  }
  // A variant without a state holds no reference: it resolves to nothing (the title would read
  // one through the null pointer).
  const uint32_t holder =
      ld32(skeleton + SkinModel::kVariantStates + 4 * ld32(pose + PoseState::kVariantIndex));
  const uint32_t skin_data =
      holder != 0 ? deform_resolve(c, site(2), holder + SkinVariant::kMeshRef) : 0;
  if (skin_data == 0) {
    c.ret(8);
    return;
  }
  const uint32_t bind_offsets = guest_self_relative(asset + SkinAsset::kBindOffsets);
  // The skin data is the variant's mesh data: the header of the part's skin influences (20 bytes
  // a vertex), built into the data's own entry for the part.
  c.icall_this(site(3), guest_addr::BufferHeaders_InitEntry, skin_data,
               ld32(pose + PoseState::kSkinDataIndex));
  const uint32_t skin_buffer = c.g_eax;
  if (skin_buffer == 0) {
    c.ret(8);
    return;
  }
  {
    GuestLocal frame(c, DeformFrame::kSize, 16);
    // A pose without a morph state has no morph set (the title would read its index through the
    // null pointer).
    const uint32_t morph_state = ld32(pose + PoseState::kMorphState);
    const int32_t morph_set =
        morph_state != 0 ? lds32(morph_state + MorphState::kMorphSetIndex) : -1;
    if (morph_set >= 0) {
      c.ucall_this(site(4), guest_unplaced::SkinAsset_GetMorphSets, asset);
      const uint32_t entry = c.g_eax + static_cast<uint32_t>(morph_set) * MorphSet::kSize;
      const uint32_t count = ld16(entry + MorphSet::kTargetCount);
      const uint32_t first = ld16(entry + MorphSet::kFirstWeight);
      const uint32_t weights = frame + DeformFrame::kWeights;
      guest_fill32(weights, 0, DeformFrame::kWeightWords);
      for (uint32_t n = kDeformFirstMorphSlot; n <= kDeformLastMorphSlot; ++n) {
        c.ucall_std(site(5), guest_unplaced::VertexProgramSet_DisableAttribute, kDeformMorphRow, n,
                    n);
      }
      const uint32_t morph_weights = ld32(
          skeleton + ld32(unplaced_datum(guest_unplaced_data::MorphWeightSource_WeightsField)));
      const float threshold = ldf32(unplaced_datum(guest_unplaced_data::MorphWeightThreshold));
      uint32_t bound = 0;
      uint32_t stream = kDeformFirstMorphStream;
      for (uint32_t d = 0; d < count; ++d) {
        c.ucall_this(site(6), guest_unplaced::MeshBlock_GetMorphTargetBuffer, mesh, d);
        const uint32_t buffer = c.g_eax;
        const float weight = ldf32(morph_weights + 4 * (first + d));
        if (buffer != 0 && weight > threshold && stream < kDeformMorphStreamEnd) {
          c.ucall_std(site(7), guest_unplaced::VertexProgramSet_SetAttribute, kDeformFloat4,
                      kDeformMorphRow, stream + kDeformMorphAttributeShift, stream, 0u, 0u, 0u);
          stf32(weights + 4 * bound, weight);
          c.ucall_this(site(8), guest_unplaced::MeshBlock_GetMorphTargetBuffer, mesh, d);
          c.ucall_std(site(9), guest_unplaced::VertexProgramSet_SetStream, stream, c.g_eax,
                      kDeformMorphStride, 0u);
          ++bound;
          ++stream;
        }
      }
      st32(set + VertexProgramSet::kExtraStreamCount, bound);
      c.g_ecx = kDeformWeightRegister;
      c.g_edx = weights;
      c.push(kDeformWeightWords);
      c.icall(site(10), guest_addr::Gfx_SetVertexShaderConstants);
      st32(set + VertexProgramSet::kFeatureMask,
           ld32(set + VertexProgramSet::kFeatureMask) | VertexProgramSet::kBlending);
    }
    c.ucall_std(site(11), guest_unplaced::VertexProgramSet_SetStream, kDeformSkinStream,
                skin_buffer, kDeformSkinStride, 0u);
    const uint32_t remap = guest_self_relative(binding + BoneGroup::kBones);
    c.icall_this(site(12), guest_addr::ModelRig_GetCurrentNodeMap, skeleton);
    const uint32_t second = c.g_eax;
    const uint32_t matrices = ld32(skeleton + SkinModel::kBoneMatrices);
    const uint32_t matrix = frame + DeformFrame::kMatrix;
    const uint32_t offset = frame + DeformFrame::kOffset;
    const uint32_t bones = ld32(binding + BoneGroup::kBoneCount);
    for (uint32_t b = 0; b < bones; ++b) {
      uint32_t bone = ld8(remap + b);
      if (second != 0) bone = ld8(second + bone);
      const uint32_t source = matrices + bone * SkinPalette::kSlotSize;
      guest_copy(matrix, source, SkinPalette::kSlotSize);
      c.icall_std(site(13), guest_addr::Xgx_VectorTransform, offset,
                  bind_offsets + bone * SkinBase::kPivotSize, source);
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t at = matrix + SkinPalette::kTranslation + 4 * i;
        stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) -
                                             static_cast<double>(ldf32(offset + 4 * i)))));
      }
      c.icall_std(site(14), guest_addr::Xgx_MatrixTranspose, frame + DeformFrame::kTransposed,
                  matrix);
      c.g_ecx = ld32(guest_data::BoneRegisterTable + 4 * b);
      c.g_edx = frame + DeformFrame::kTransposed;
      c.push(kDeformBoneWords);
      c.icall(site(15), guest_addr::Gfx_SetVertexShaderConstants);
    }
  }
  c.ret(8);
}
