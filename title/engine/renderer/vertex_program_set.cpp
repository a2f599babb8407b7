// The vertex program set: the vertex streams and attribute formats the programs read, the
// program of the draw's feature mask, and the special programs of the immediate and special
// drawing modes. Every operation works on the one global set and takes no object; a program is
// loaded only when the mask or the special id changes.
#include "title/engine/renderer/vertex_program_set.h"

#include "runtime/core/guest.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/pose_state.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

uint32_t vps_stream(uint32_t slot) {
  return guest_data::VertexProgramSet + VertexProgramSet::kStreams + slot * StreamSlot::kSize;
}

uint32_t vps_attribute(uint32_t row, uint32_t attribute) {
  return guest_data::VertexProgramSet + VertexProgramSet::kAttributeRows +
         row * VertexProgramSet::kRowSize + attribute * VertexAttributeFormat::kSize;
}

}  // namespace

// Every stream slot empty.
GUEST_UNPLACED(VertexProgramSet_ClearStreams) {
  for (uint32_t s = 0; s < VertexProgramSet::kStreamCount; ++s) {
    uint32_t slot = vps_stream(s);
    st32(slot + StreamSlot::kBuffer, 0);
    st32(slot + StreamSlot::kStride, 0);
    st32(slot + StreamSlot::kIndex, 0);
    st8(slot + StreamSlot::kActive, 0);
  }
  c.ret(0);
}

// (slot, buffer, stride, a word not read).
GUEST_UNPLACED(VertexProgramSet_SetStream) {
  uint32_t s = c.arg(0);
  uint32_t buffer = c.arg(1);
  uint32_t slot = vps_stream(s);
  st32(slot + StreamSlot::kBuffer, buffer);
  st32(slot + StreamSlot::kStride, c.arg(2));
  st32(slot + StreamSlot::kIndex, s);
  st8(slot + StreamSlot::kActive, buffer != 0 ? 1 : 0);
  c.ret(16);
}

// (format, row, attribute, stream, offset, byteA, byteB): the first byte field takes byteB, the
// second byteA.
GUEST_UNPLACED(VertexProgramSet_SetAttribute) {
  uint32_t entry = vps_attribute(c.arg(1), c.arg(2));
  st32(entry + VertexAttributeFormat::kStream, c.arg(3));
  st32(entry + VertexAttributeFormat::kOffset, c.arg(4));
  st32(entry + VertexAttributeFormat::kFormat, c.arg(0));
  st8(entry + VertexAttributeFormat::kTessellationType, c.arg(6) & 0xFFu);
  st8(entry + VertexAttributeFormat::kTessellationSource, c.arg(5) & 0xFFu);
  c.ret(28);
}

// (row, attribute, slot): the attribute off (offset and bytes kept) and the stream slot empty
// (stride and index kept).
GUEST_UNPLACED(VertexProgramSet_DisableAttribute) {
  uint32_t entry = vps_attribute(c.arg(0), c.arg(1));
  st32(entry + VertexAttributeFormat::kFormat, VertexAttributeFormat::kFormatNone);
  st32(entry + VertexAttributeFormat::kStream, 0);
  uint32_t slot = vps_stream(c.arg(2));
  st32(slot + StreamSlot::kBuffer, 0);
  st8(slot + StreamSlot::kActive, 0);
  c.ret(12);
}

// (row): the used streams in slot order (empty slots leave holes) and an attribute row to the
// graphics library; row 0 unless more than two streams are in use.
GUEST_UNPLACED(VertexProgramSet_ApplyInputs) {
  uint32_t row = c.arg(0);
  {
    GuestLocal inputs(c, GfxStreamInput::kMaxStreams * GfxStreamInput::kSize, 4);
    uint32_t used = 0;
    for (uint32_t s = 0; s < VertexProgramSet::kStreamCount; ++s) {
      uint32_t slot = vps_stream(s);
      uint32_t input = inputs.addr() + s * GfxStreamInput::kSize;
      uint32_t buffer = ld32(slot + StreamSlot::kBuffer);
      st32(input + GfxStreamInput::kBuffer, buffer);
      if (buffer != 0) {
        st32(input + GfxStreamInput::kStride, ld32(slot + StreamSlot::kStride));
        st32(input + GfxStreamInput::kOffset, 0);
        ++used;
      }
    }
    uint32_t table = vps_attribute(used > VertexProgramSet::kPlainStreamLimit ? row : 0, 0);
    c.ucall_std(site(1), guest_unplaced::Gfx_SetVertexInput, table, used, inputs.addr());
  }
  c.ret(4);
}

// The program of the current feature mask into program slot 0, when another is loaded.
GUEST_UNPLACED(VertexProgramSet_LoadMaskProgram) {
  uint32_t set = guest_data::VertexProgramSet;
  uint32_t mask = ld32(set + VertexProgramSet::kFeatureMask);
  if (mask != ld32(set + VertexProgramSet::kLoadedMask)) {
    c.icall_std(site(1), guest_addr::Gfx_LoadVertexShader,
                ld32(set + VertexProgramSet::kPrograms + 4 * mask), 0u);
    st32(set + VertexProgramSet::kLoadedMask, mask);
  }
  c.ret(0);
}

// (id): special program id current, loaded into slot 0 or made the current shader as its flag
// says, unless it already is; the mask program is reloaded by the next mask load either way.
namespace {

void vertex_program_select_special(GuestContext& c, GuestSite site, int n, uint32_t id) {
  uint32_t set = guest_data::VertexProgramSet;
  if (ld32(set + VertexProgramSet::kCurrentSpecial) != id) {
    uint32_t handle = ld32(set + VertexProgramSet::kSpecialPrograms + 4 * id);
    if (ld8(set + VertexProgramSet::kSpecialIsProgram + id) == 1)
      c.icall_std(site(n), guest_addr::Gfx_LoadVertexShader, handle, 0u);
    else
      c.icall_std(site(n + 1), guest_addr::Gfx_SetVertexShader, handle);
    st32(set + VertexProgramSet::kCurrentSpecial, id);
  }
  st32(set + VertexProgramSet::kLoadedMask, VertexProgramSet::kNone);
}

}  // namespace

GUEST_UNPLACED(VertexProgramSet_SelectSpecial) {
  vertex_program_select_special(c, site, 1, c.arg(0));
  c.ret(4);
}

namespace {

// The special programs of one of the mesh draw's special modes, by the state of the pose.
struct MeshSpecialIds {
  uint32_t plain, deformation_disabled, posed_with_morph_set, no_pose;
};

// (instance) on the mesh block being drawn: the no-pose program without a current pose or
// without its morph state; the morph-set program when the pose has an active morph set; else the
// deformation-disabled program when the instance's vertices are its own or the mesh is rigid
// only, the plain one otherwise.
void mesh_select_program(GuestContext& c, GuestSite site, const MeshSpecialIds& ids) {
  uint32_t mesh = c.g_ecx;
  uint32_t instance = c.arg(0);
  uint32_t pose = ld32(guest_data::PartDrawRecord);
  uint32_t morph = pose != 0 ? ld32(pose + PoseState::kMorphState) : 0;
  uint32_t id;
  if (morph == 0) {
    id = ids.no_pose;
  } else if (lds32(morph + MorphState::kMorphSetIndex) >= 0) {
    id = ids.posed_with_morph_set;
  } else if ((ld32(instance + MeshInstance::kInstanceFlags) & MeshInstance::kVerticesChanged) !=
                 0 ||
             (ld32(mesh + MeshBlock::kMeshFlags) & MeshBlock::kRigidOnly) != 0) {
    id = ids.deformation_disabled;
  } else {
    id = ids.plain;
  }
  vertex_program_select_special(c, site, 1, id);
  c.ret(4);
}

}  // namespace

GUEST_UNPLACED(MeshBlock_SelectProjectorProgram) { mesh_select_program(c, site, {8, 10, 9, 10}); }

GUEST_UNPLACED(MeshBlock_SelectScreenProgram) { mesh_select_program(c, site, {13, 14, 15, 14}); }

GUEST_UNPLACED(MeshBlock_SelectAltProgram) { mesh_select_program(c, site, {16, 17, 18, 17}); }
