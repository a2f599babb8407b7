// The node side of the model rig: building the node hierarchy from the model's description,
// building a rig that shares the nodes of another, finding a node by its key or nearest to a
// point, and the deleting destructor.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/lists/lists.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The reference a lookup reads: layer 3's with flag 0x20, else the rig's own.
uint32_t rig_lookup_ref(uint32_t rig, uint32_t flags) {
  return (flags & ModelRig::kUseLayer3Ref) != 0
             ? rig + ModelRig::kLayerRefs + 3 * RigPackageRef::kSize
             : rig + ModelRig::kModelRef;
}

// The ModelDef of a resolved entry, or 0.
uint32_t entry_model_def(uint32_t entry) {
  return entry != 0 ? ld32(entry + RigPackageRef::kEntryRecord) : 0;
}

constexpr uint32_t kNodeBlockAlign = 2;  // MemAlloc flags of the node block

}  // namespace

// this = rig; (key, flags). Pops 8. EAX = the rig's node whose key (low 16 bits) the model's node
// key table holds, or 0. With flag 0x20 the table of layer 3's model is searched; the node is
// always one of the rig's own.
GUEST_FUNCTION(0x20FBF0, Object_FindRecord72) {
  uint32_t rig = c.g_ecx;
  uint32_t key = c.arg(0) & 0xFFFFu;
  uint32_t flags = c.arg(1) & 0xFFu;
  c.icall_this(site(1), guest_addr::PackageRef_Lookup116, rig_lookup_ref(rig, flags));
  uint32_t def = entry_model_def(c.g_eax);
  uint32_t found = 0;
  if (def != 0) {
    uint32_t e = guest_self_relative(def + ModelDef::kNodeKeys);
    if (e != 0) {
      for (;; e += ModelDefKey::kSize) {
        uint32_t k = ld16(e + ModelDefKey::kKey);
        if (k == ModelDefKey::kEnd) break;
        if (k == key) {
          found = ld32(rig + ModelRig::kNodeBlock) + ld16(e + ModelDefKey::kNode) * RigNode::kSize;
          break;
        }
      }
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// this = rig; (point*, flags). Pops 8. EAX = the node whose matrix translation lies nearest the
// point (x, y and z), strictly nearer than the image's limit; the earlier node on ties; or 0.
GUEST_FUNCTION(0x20FC60, ModelRig_FindNearestNode) {
  uint32_t rig = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t flags = c.arg(1) & 0xFFu;
  c.icall_this(site(1), guest_addr::PackageRef_Lookup116, rig_lookup_ref(rig, flags));
  uint32_t def = entry_model_def(c.g_eax);
  uint32_t found = 0;
  if (def != 0) {
    // The differences, the squared distance and the best of them stay on the x87 stack.
    double best = ldf32(guest_data::EmptyBoxMinimum);
    uint32_t count = ld32(def + ModelDef::kNodeCount);
    uint32_t nodes = ld32(rig + ModelRig::kNodeBlock);
    GuestVec4 p{point};
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t node = nodes + i * RigNode::kSize;
      GuestVec4 t = GuestMat4{ld32(node + RigNode::kMatrix)}.row(3);
      double dx = c.fprec(static_cast<double>(t.get(0)) - p.get(0));
      double dy = c.fprec(static_cast<double>(t.get(1)) - p.get(1));
      double dz = c.fprec(static_cast<double>(t.get(2)) - p.get(2));
      double dist =
          c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dy, dy)), c.fprec_mul(dz, dz));
      if (dist < best) {
        best = dist;
        found = node;
      }
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// this = rig; (source {package, ID}*, template rig*). Pops 8; AL = 1 when built, 0 without model
// data. The rig poses the template's nodes (it does not own them) and takes the source as its
// layer 3 reference.
GUEST_FUNCTION(0x210020, ModelRig_InitShared) {
  uint32_t rig = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t tmpl = c.arg(1);
  st8(rig + ModelRig::kOwnsNodes, 0);
  uint32_t def;
  {
    GuestLocal ref(c, RigPackageRef::kSize);
    c.icall_this(site(1), guest_addr::PackageRef_Init, ref.addr(), source);
    c.icall_this(site(2), guest_addr::PackageRef_Get116, ref.addr());
    def = entry_model_def(c.g_eax);
  }
  if (def == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  st32(rig + ModelRig::kNodeCount, ld32(tmpl + ModelRig::kNodeCount));
  st32(rig + ModelRig::kChannelCount, ld32(tmpl + ModelRig::kChannelCount));
  guest_copy(rig + ModelRig::kModelRef, tmpl + ModelRig::kModelRef, RigPackageRef::kSize);
  st32(rig + ModelRig::kNodeBlock, ld32(tmpl + ModelRig::kNodeBlock));
  st32(rig + ModelRig::kMatrices, ld32(tmpl + ModelRig::kMatrices));
  st32(rig + ModelRig::kChannels, ld32(tmpl + ModelRig::kChannels));
  c.icall_this(site(3), guest_addr::PackageRef_Init,
               rig + ModelRig::kLayerRefs + 3 * RigPackageRef::kSize, source);
  st8(rig + ModelRig::kSetupFlags, ld8(rig + ModelRig::kSetupFlags) | ModelRig::kSharedSetup);
  c.icall_this(site(4), guest_addr::ModelRig_RefreshLayerSources, rig);
  st8(rig + ModelRig::kMatricesReady, 0);
  st8(rig + ModelRig::kStateFlags, 0);
  c.set_al(1);
  c.ret(8);
}

// this = rig; (flags). Pops 4; EAX = rig.
GUEST_FUNCTION(0x2100D0, ModelRig_Delete) { deleting_dtor(c, site, guest_addr::ModelRig_dtor); }

// this = rig; (source {package, ID}*). Pops 4; AL = 1 when built, 0 without model data. One block
// holds the nodes, their matrices and the float channels; each node starts at rest with an
// identity matrix, linked under its parent (or among the roots) in index order.
GUEST_FUNCTION(0x2100F0, ModelRig_Init) {
  uint32_t rig = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t ref = rig + ModelRig::kModelRef;
  c.icall_this(site(1), guest_addr::PackageRef_Init, ref, source);
  c.icall_this(site(2), guest_addr::PackageRef_Get116, ref);
  uint32_t def = entry_model_def(c.g_eax);
  if (def == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t count = ld32(def + ModelDef::kNodeCount);
  uint32_t channels = ld32(def + ModelDef::kChannelCount);
  st32(rig + ModelRig::kNodeCount, count);
  st32(rig + ModelRig::kChannelCount, channels);
  uint32_t matrices_size = count * RigNode::kMatrixSize;
  uint32_t size = count * (RigNode::kSize + RigNode::kMatrixSize) + channels * 4;
  c.icall_cdecl(site(3), guest_addr::MemAlloc, size, kNodeBlockAlign);
  uint32_t block = c.g_eax;
  st32(rig + ModelRig::kNodeBlock, block);
  st32(rig + ModelRig::kMatrices, block + count * RigNode::kSize);
  st32(rig + ModelRig::kChannels, block + count * RigNode::kSize + matrices_size);
  const uint32_t one = ld32(guest_data::FloatOne);
  uint32_t entries = model_def_table(def, ModelDef::kNodes);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t node = block + i * RigNode::kSize;
    uint32_t e = entries + i * ModelDefNode::kSize;
    uint32_t parent = ld16(e + ModelDefNode::kParent);
    st32(node + RigNode::kPrevious, 0);
    st32(node + RigNode::kNext, 0);
    st32(node + RigNode::kChildren + List::kHead, 0);
    st32(node + RigNode::kChildren + List::kTail, 0);
    guest_fill32(node + RigNode::kTranslation, 0u, 3);
    st32(node + RigNode::kTranslation + Vec4::kW, one);
    guest_fill32(node + RigNode::kRotation, 0u, 3);
    st32(node + RigNode::kRotation + Vec4::kW, one);
    guest_fill32(node + RigNode::kSubtreeMask, 0u, 4);
    uint32_t list = parent == RigNode::kNoParent
                        ? rig + ModelRig::kRoots
                        : block + parent * RigNode::kSize + RigNode::kChildren;
    c.icall_this(site(4), guest_addr::List_Append, list, node);
    c.icall_this(site(5), guest_addr::Mask128_SetRange, node + RigNode::kSubtreeMask, i,
                 static_cast<uint32_t>(ld16(e + ModelDefNode::kSubtreeEnd)));
    uint32_t matrix = ld32(rig + ModelRig::kMatrices) + i * RigNode::kMatrixSize;
    st32(node + RigNode::kMatrix, matrix);
    matrix4_put_identity(matrix);
    st16(node + RigNode::kIndex, static_cast<uint16_t>(i));
    st16(node + RigNode::kParent, static_cast<uint16_t>(parent));
  }
  st8(rig + ModelRig::kSetupFlags, ld8(rig + ModelRig::kSetupFlags) | ModelRig::kFullSetup);
  guest_fill32(ld32(rig + ModelRig::kChannels), 0u, channels);
  st8(rig + ModelRig::kMatricesReady, 0);
  st8(rig + ModelRig::kStateFlags, 0);
  c.set_al(1);
  c.ret(4);
}
