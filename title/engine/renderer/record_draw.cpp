// The record draw: one submitted render record drawn as its mesh, placed, lit and tinted as the
// record captured it. The set-up brings the render state, the vertex-program constants, the
// lights, the textures and the vertex inputs into the form the record asks for; then every
// primitive group is drawn as a triangle strip with its material (or, in the special modes, with
// one material or none); last the shared state goes back to the renderer's defaults. Every state
// change goes through the render-state shadow.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/pose_state.h"
#include "title/engine/renderer/record_draw.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/engine/renderer/texture_sampling.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// Render parameters' flags the draw reads.
constexpr uint32_t kDrawParamsBlend = 0x0002;
// Either mode bit makes lights() load mode constants in place of lights and setup() fix the
// blending for the whole draw. Screen mode also binds the captured screen as texture 0.
constexpr uint32_t kDrawScreenMode = 0x2000;
constexpr uint32_t kDrawAltMode = 0x4000;

// State values.
constexpr uint32_t kDrawDepthLessEqual = 0x203;
constexpr uint32_t kDrawDepthAlways = 0x207;
constexpr uint32_t kDrawCullCounterClockwise = 0x901;
constexpr uint32_t kDrawCullNone = 0;
constexpr uint32_t kDrawDepthW = 2;
// Alpha reference of groups drawn without blending; blended groups use 0.
constexpr uint32_t kDrawAlphaOpaque = 150;
constexpr uint32_t kDrawBlendAdd = 0x8006;
constexpr uint32_t kDrawBlendReverseSubtract = 0x800B;
constexpr uint32_t kDrawSourceAlpha = 0x302;
constexpr uint32_t kDrawOneMinusSourceAlpha = 0x303;
constexpr uint32_t kDrawOne = 1;
constexpr uint32_t kDrawStageModulate = 4;
constexpr uint32_t kDrawStageModulate2x = 5;
constexpr uint32_t kDrawStageDisable = 1;
// A strip of n triangles takes n + 2 indices, which is why 2 is added to the triangle count
// wherever indices are counted.
constexpr uint32_t kDrawTriangleStrip = 6;

// Vertex-program registers.
constexpr uint32_t kDrawMatrixRegister = 96;  // 96 to 99: the clip matrix
constexpr uint32_t kDrawTintRegister = 107;
constexpr uint32_t kDrawSecondColourRegister = 108;
constexpr uint32_t kDrawRangeRegister = 171;
constexpr uint32_t kDrawReferenceRegister = 136;
constexpr uint32_t kDrawScreenRegister = 126;
constexpr uint32_t kDrawScrollRegister = 125;
constexpr uint32_t kDrawColourBlendRegister = 164;
constexpr uint32_t kDrawWeightRegister = 140;  // and 141: eight words
// Holds 1 in all four parts after setup() and 0 once frames() has bound two vertex frames.
constexpr uint32_t kDrawUnitRegister = 170;

// Vertex inputs.
constexpr uint32_t kDrawColourAttribute = 14;
constexpr uint32_t kDrawFrameAttributeA = 6;
constexpr uint32_t kDrawFrameAttributeB = 7;
// The range 6 to 13 covers both frame attributes, so the loop that disables it has to run before
// frames() sets 6 and 7.
constexpr uint32_t kDrawFirstBlendAttribute = 6;
constexpr uint32_t kDrawLastBlendAttribute = 13;
constexpr uint32_t kDrawVertexStride = 24;
constexpr uint32_t kDrawFrameStride = 16;
constexpr uint32_t kDrawColourStride = 4;
constexpr uint32_t kDrawFloat4 = 0x42;
constexpr uint32_t kDrawPackedColour = 0x40;

// Locals of the draw: one vector, the eight weight words, the point and spot light lists and a
// transposed matrix.
namespace DrawFrame {
// Byte offsets into one guest stack block, laid end to end: the point positions start at 48 and
// take 4 x 16 bytes, so the point colours start at 112. The light lists have room for four entries
// each, which RenderRecord::kMaxLights must not exceed. kVector is scratch that load4_values()
// overwrites.
inline constexpr uint32_t kVector = 0;
inline constexpr uint32_t kWeights = 16;          // 8 words
inline constexpr uint32_t kPointPositions = 48;   // 4 x 16
inline constexpr uint32_t kPointColours = 112;    // 4 x 16
inline constexpr uint32_t kPointRanges = 176;     // 4 x 4
inline constexpr uint32_t kSpotPositions = 192;   // 4 x 16
inline constexpr uint32_t kSpotDirections = 256;  // 4 x 16
inline constexpr uint32_t kSpotColours = 320;     // 4 x 16
inline constexpr uint32_t kMatrix = 384;          // 4 x 4 f32
inline constexpr uint32_t kSize = 448;
}  // namespace DrawFrame

// The working state of one record's draw, alive for one call of RenderRecord_Draw. setup() fills
// the fields that draw_groups() and restore() read later, so the three run in that order. The
// first ten members are set by position in the initialiser there; moving one means changing both
// places.
struct RecordDraw {
  GuestContext& c;
  GuestSite site;
  uint32_t mesh, record, instance, owner, frame;
  // unit is the bit pattern of the float 1, kept as a word so that it can go into registers
  // unchanged; arithmetic casts it back.
  uint32_t mesh_flags, pf, unit;
  // The record's own culling, kept so that draw_group() can bring it back after a two-sided group.
  uint32_t cull_mode = 0;
  bool blended = false;
  // The point and spot feature bits this record's lights ask for. The material loop puts them back
  // into the mask for each group that may be lit.
  uint32_t light_bits = 0;
  // Where the current group's strip starts, counted in indices and not in bytes.
  uint32_t index_offset = 0;
  uint32_t groups = 0;
  bool no_materials = false;
  bool colour_blend = false;
  bool has_frames = false;  // the mesh has a vertex-frame chunk
  // Where the second colour set is bound; restore() needs the same row and stream to undo it.
  uint32_t colour_stream = 0, attribute_row = 0, input_row = 0;

  // The feature mask lives in this shared guest object, not in the struct, so guest routines
  // called between two accesses work on the same value.
  uint32_t set() const { return guest_data::VertexProgramSet; }
  uint32_t feature_mask() const { return ld32(set() + VertexProgramSet::kFeatureMask); }
  void set_feature_mask(uint32_t v) const { st32(set() + VertexProgramSet::kFeatureMask, v); }
  uint32_t params() const { return record + RenderRecord::kParams; }
  bool record_byte(uint32_t field) const { return ld8(record + field) != 0; }

  // n is the number of the call site. The numbers go by method: 1 to 38 for setup(), from 40 for
  // lights(), 50 for frames(), 60 for colour_sets(), 70 for draw_group(), 80 for draw_groups() and
  // 110 for restore().
  void method(int n, uint32_t state, uint32_t nv2a, uint32_t v) const {
    shadow_set_method(c, site(n), state, nv2a, v);
  }
  void cull(int n, uint32_t v) const {
    shadow_set_by_routine(c, site(n), RenderState::kCullMode, guest_addr::Gfx_SetCullMode, v);
  }
  void fog_colour(int n, uint32_t argb) const { shadow_set_fog_colour(c, site(n), argb); }
  // Takes a dirty bit and no call site: the value is noted in the shadow for the stage rather than
  // sent by a method of its own.
  void stage(uint32_t s, uint32_t word, uint32_t dirty, uint32_t v) const {
    shadow_set_stage(s, word, dirty, v);
  }
  void texture(int n, uint32_t s, uint32_t tex) const { shadow_set_texture(c, site(n), s, tex); }

  // One 4-vector register, and a run of words from the given register on.
  void load4(int n, uint32_t reg, uint32_t vec) const {
    // The callee takes the register number in ECX and the vector's address in EDX.
    c.g_ecx = reg;
    c.g_edx = vec;
    c.icall(site(n), guest_addr::Gfx_SetVertexShaderConstant4);
  }
  void load_words(int n, uint32_t reg, uint32_t words, uint32_t count) const {
    c.g_ecx = reg;
    c.g_edx = words;
    // The count is in words, not registers: 8 words from register 140 fill 140 and 141, and the 16
    // of a matrix fill 96 to 99.
    c.push(count);
    c.icall(site(n), guest_addr::Gfx_SetVertexShaderConstants);
  }
  // The values are raw words, so floats must come in as bit patterns. Whatever kVector held before
  // is lost.
  void load4_values(int n, uint32_t reg, uint32_t x, uint32_t y, uint32_t z, uint32_t w) const {
    const uint32_t v = frame + DrawFrame::kVector;
    st32(v + Vec4::kX, x);
    st32(v + Vec4::kY, y);
    st32(v + Vec4::kZ, z);
    st32(v + Vec4::kW, w);
    load4(n, reg, v);
  }

  void set_stream(int n, uint32_t slot, uint32_t buffer, uint32_t stride) const {
    c.ucall_std(site(n), guest_unplaced::VertexProgramSet_SetStream, slot, buffer, stride, 0u);
  }
  void set_attribute(int n, uint32_t format, uint32_t row, uint32_t attribute,
                     uint32_t stream) const {
    c.ucall_std(site(n), guest_unplaced::VertexProgramSet_SetAttribute, format, row, attribute,
                stream, 0u, 0u, 0u);
  }
  void disable_attribute(int n, uint32_t row, uint32_t attribute, uint32_t slot) const {
    c.ucall_std(site(n), guest_unplaced::VertexProgramSet_DisableAttribute, row, attribute, slot);
  }

  void setup();
  void lights();
  void frames();
  void colour_sets();
  void draw_groups();
  void draw_group(uint32_t g);
  void apply_material(int n, uint32_t material) const;
  void material_addressing(uint32_t material) const;
  uint32_t material_texture_flags(uint32_t material) const;
  void restore();
};

// The texture flags of a material's texture, 0 without a texture.
uint32_t RecordDraw::material_texture_flags(uint32_t material) const {
  // The binding is embedded in the material; its texture is a pointer that may be 0 and is tested
  // before it is followed.
  const uint32_t tex = ld32(material + DrawMaterial::kBinding + DrawMaterial::kTexture);
  return tex != 0 ? ld32(tex + DrawMaterial::kTextureFlags) : 0;
}

void RecordDraw::apply_material(int n, uint32_t material) const {
  // The object of the virtual call is the embedded binding, not the material's own address.
  c.vcall(site(n), material + DrawMaterial::kBinding, DrawMaterial::kApplySlot);
}

// Stage 0 clamps in u and v as the material's texture asks, else wraps.
void RecordDraw::material_addressing(uint32_t material) const {
  // A material without a texture gives flags of 0 and so wraps in both directions.
  const uint32_t flags = material_texture_flags(material);
  stage(0, TextureStageState::kAddressU, TextureStageState::kStage0Dirty,
        (flags & DrawMaterial::kClampU) != 0 ? TextureStageState::kClamp : TextureStageState::kWrap);
  stage(0, TextureStageState::kAddressV, TextureStageState::kStage0Dirty,
        (flags & DrawMaterial::kClampV) != 0 ? TextureStageState::kClamp : TextureStageState::kWrap);
}

void RecordDraw::setup() {
  const uint32_t instance_flags = ld32(instance + MeshInstance::kInstanceFlags);
  // An instance that is not posed gets 0 here. The global is written for each record, so the pose
  // of the record before cannot leak into the deformation and stream choices further down.
  const uint32_t pose = (instance_flags & MeshInstance::kPosed) != 0 ? ld32(record + RenderRecord::kPose) : 0;
  st32(guest_data::PartDrawRecord, pose);
  const uint32_t renderer = ld32(guest_data::RendererObject);
  // The processor's data caches are written back once per frame before a changed instance is
  // drawn: the GPU reads the vertex copies from memory. Here memory is shared as it is.
  if ((instance_flags & MeshInstance::kVerticesChanged) != 0 &&
      ld32(renderer + Renderer::kFrameCacheFlushed) == 0)
    st32(renderer + Renderer::kFrameCacheFlushed, 1);
  load4(1, kDrawTintRegister, record + RenderRecord::kTintColour);
  load4(2, kDrawSecondColourRegister, record + RenderRecord::kSecondColour);
  {
    const uint32_t v = frame + DrawFrame::kVector;  // x and y as they lie: the draw sets neither
    st32(v + Vec4::kZ, ld32(record + RenderRecord::kRangeBias));
    st32(v + Vec4::kW, ld32(record + RenderRecord::kRangeScale));
    load4(3, kDrawRangeRegister, v);
  }
  groups = guest_self_relative(mesh + MeshBlock::kGroupTable);
  light_bits = 0;
  index_offset = 0;
  const bool projector = record_byte(RenderRecord::kProjectorPass);
  method(4, RenderState::kDepthFunc, RenderState::kDepthFuncMethod,
         (mesh_flags & MeshBlock::kDepthAlways) != 0 || record_byte(RenderRecord::kParamsBit5) ||
                 projector
             ? kDrawDepthAlways
             : kDrawDepthLessEqual);
  // The flag byte has to be 0 or 1: 0x901 - 1 = 0x900 culls the clockwise faces instead, as a
  // mirrored record needs.
  cull_mode = kDrawCullCounterClockwise - ld8(record + RenderRecord::kFlipWinding);
  cull(5, cull_mode);
  shadow_set_by_routine(c, site(6), RenderState::kDepthMode, guest_addr::Gfx_SetZEnable,
                        kDrawDepthW);
  blended = (mesh_flags & MeshBlock::kBlended) != 0 || (pf & kDrawParamsBlend) != 0;
  method(7, GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, blended ? 1 : 0);
  method(8, RenderState::kAlphaRef, RenderState::kAlphaRefMethod, 0);
  // Depth is written unless one of the four conditions holds, and even then kKeepDepthWrite wins:
  // a blended mesh gives 0, a blended mesh with that flag gives 1. The groups do not change this
  // later.
  uint32_t depth_mask = 1;
  if ((mesh_flags & MeshBlock::kNoDepthWrite) != 0 || blended ||
      record_byte(RenderRecord::kParamsBit4) || projector)
    depth_mask = (mesh_flags & MeshBlock::kKeepDepthWrite) != 0 ? 1 : 0;
  method(9, RenderState::kDepthWrite, RenderState::kDepthWriteMethod, depth_mask);
  stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners,
        (instance_flags & MeshInstance::kAlphaDouble) != 0 ? kDrawStageModulate2x
                                                           : kDrawStageModulate);
  stage(0, GfxStageState::kColourOperation, GfxDirty::kCombiners, kDrawStageModulate2x);
  c.ucall_cdecl(site(10), guest_unplaced::VertexProgramSet_ClearStreams);
  disable_attribute(11, 0, kDrawColourAttribute, 2);
  disable_attribute(12, 1, kDrawColourAttribute, 2);
  // The mask is built up from nothing for each record; the steps below OR their bits in.
  set_feature_mask(0);
  const uint32_t fog = record + RenderRecord::kFog;
  c.icall_this(site(13), guest_addr::VertexProgramSet_SetFog, set(),
               static_cast<uint32_t>(ld8(fog + FogSettings::kEnabled)),
               ld32(fog + FogSettings::kColour), ldf32(fog + FogSettings::kStart),
               ldf32(fog + FogSettings::kEnd), ldf32(fog + FogSettings::kNear),
               ldf32(fog + FogSettings::kFar));
  // The mesh's own buffers, for the instance too.
  const uint32_t vertex_header = mesh + MeshBlock::kVertexBufferHeader;
  // The buffer header is built in place inside the mesh, and both mesh and instance then point at
  // it. The instance owns no header of its own here, so the mesh has to stay in memory as long as
  // the instance uses it.
  st32(vertex_header + GfxBufferHeader::kCommon, GfxBufferHeader::kEngineVertexData);
  st32(vertex_header + GfxBufferHeader::kData,
       guest_self_relative(mesh + MeshBlock::kVertexData) & GfxBufferHeader::kPhysicalMask);
  st32(vertex_header + GfxBufferHeader::kLock, 0);
  st32(mesh + MeshBlock::kVertexBuffer, vertex_header);
  st32(instance + MeshInstance::kVertexBuffer, vertex_header);
  // Drops the index binding before the header is rewritten; the second Gfx_SetIndices call below
  // binds the finished one.
  c.icall_std(site(14), guest_addr::Gfx_SetIndices, 0u, 0u);
  const uint32_t index_header = mesh + MeshBlock::kIndexBufferHeader;
  st32(index_header + GfxBufferHeader::kCommon, GfxBufferHeader::kIndexData);
  // Unlike the vertex address this one is not masked: draw_group() adds byte offsets to it and
  // passes the sum on as the index pointer.
  st32(index_header + GfxBufferHeader::kData, guest_self_relative(mesh + MeshBlock::kStripIndices));
  st32(index_header + GfxBufferHeader::kLock, 0);
  st32(mesh + MeshBlock::kIndexBuffer, index_header);
  st32(instance + MeshInstance::kIndexBuffer, index_header);
  lights();
  // Has to follow lights(), which sets these bits. light_bits keeps its value, and the material
  // loop ORs it in again for groups of blend mode 0.
  if (blended) set_feature_mask(feature_mask() & ~VertexProgramSet::kLightingBits);
  load_words(15, kDrawMatrixRegister, record + RenderRecord::kModelViewProjection,
             Matrix4::kSize / 4);
  if (projector) {
    // The projector pass starts with no textures on the three stages, an empty mask and stage 1
    // off; the program is chosen later, in draw_groups().
    texture(16, 2, 0);
    texture(17, 1, 0);
    texture(18, 0, 0);
    set_feature_mask(0);
    stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, kDrawStageDisable);
  } else if ((mesh_flags & MeshBlock::kProjectorStage) != 0) {
    stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, kDrawStageModulate);
    // Stage 1 multiplies in the projector's own texture. Its coordinates depend on where the model
    // stands, so the transform is loaded anew for each record from the model matrix.
    texture(19, 1, ld32(guest_data::TextureProjector + TextureProjector::kSampledOwnTexture));
    c.ucall_this(site(20), guest_unplaced::TextureProjector_LoadTextureTransform,
                 guest_data::TextureProjector, record + RenderRecord::kModelMatrix);
    set_feature_mask(feature_mask() | VertexProgramSet::kProjectedTexture);
  } else {
    // The stage 1 operation needs no write on this path, since restore() ends each record with
    // that stage disabled.
    texture(21, 1, 0);
    texture(22, 2, 0);
  }
  if ((mesh_flags & MeshBlock::kInstanceMaterials) != 0)
    c.ucall_this(site(23), guest_unplaced::MeshBlock_BuildInstanceMaterials, mesh, record);
  // Read again and not taken from instance_flags, as guest routines have run in between.
  const uint32_t flags_now = ld32(instance + MeshInstance::kInstanceFlags);
  if (((flags_now & MeshInstance::kVerticesChanged) != 0 ||
       (mesh_flags & MeshBlock::kRigidOnly) != 0) &&
      (flags_now & MeshInstance::kHasCopies) != 0) {
    // Stream 0 comes from the instance's current copy when its vertices have changed or the mesh
    // is rigid only, provided the copies exist. Otherwise the buffer of the mesh set up above is
    // used.
    set_stream(24, 0, ld32(instance + MeshInstance::kCurrentCopy), kDrawVertexStride);
    uint32_t cursor = ld32(instance + MeshInstance::kCopyCursor);
    // The cursor runs from 0 to kCopyCount - 1 and then wraps to 0. A projector pass leaves it
    // where it is, just as restore() leaves the changed flag set for that pass, so the instance's
    // ordinary draw still finds both as they were.
    if (!projector) ++cursor;
    if (cursor == MeshInstance::kCopyCount) cursor = 0;
    st32(instance + MeshInstance::kCopyCursor, cursor);
  } else {
    set_stream(25, 0, ld32(instance + MeshInstance::kVertexBuffer), kDrawVertexStride);
  }
  c.icall_std(site(26), guest_addr::Gfx_SetIndices, ld32(instance + MeshInstance::kIndexBuffer),
              0u);
  // The default; frames() may replace it with zeros, so this load has to come first.
  load4_values(27, kDrawUnitRegister, unit, unit, unit, unit);
  {
    const uint32_t w = frame + DrawFrame::kWeights;  // the other six words as they lie
    st32(w + Vec4::kX, 0);
    st32(w + Vec4::kY, 0);
    load_words(28, kDrawWeightRegister, w, 8);
  }
  // Clears what an earlier record may have left in row 0. Attribute and slot share one number
  // here.
  for (uint32_t n = kDrawFirstBlendAttribute; n <= kDrawLastBlendAttribute; ++n)
    disable_attribute(29, 0, n, n);
  // frames() raises this to 2 when it binds its streams, and colour_sets() reads it to place its
  // own stream behind those in use. Reset, frames, deformation and colour sets therefore keep this
  // order.
  st32(set() + VertexProgramSet::kExtraStreamCount, 0);
  frames();
  if (ld32(guest_data::PartDrawRecord) != 0)
    c.ucall_this(site(30), guest_unplaced::MeshBlock_SetupDeformation, mesh, owner, instance);
  colour_sets();
  // Comes after all the attribute rows are written; colour_sets() has just chosen which row to
  // apply.
  c.ucall_std(site(31), guest_unplaced::VertexProgramSet_ApplyInputs, input_row);
  no_materials = false;
  if ((pf & (kDrawScreenMode | kDrawAltMode)) != 0 || projector) {
    // True in the screen and alt modes and in a projector pass, except for a projector pass over a
    // mesh that keeps its materials.
    no_materials = !(projector && (mesh_flags & MeshBlock::kProjectorKeepsMaterials) != 0);
    // Ordinary alpha blending, set once here because the loops without per-group materials set no
    // blending themselves.
    method(32, RenderState::kBlendOp, RenderState::kBlendOpMethod, kDrawBlendAdd);
    method(33, GfxRenderState::kBlendSource, Nv2aState::kBlendSource, kDrawSourceAlpha);
    method(34, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
           kDrawOneMinusSourceAlpha);
  }
  if ((pf & kDrawScreenMode) != 0) {
    c.ucall_this(site(35), guest_unplaced::MeshBlock_SelectScreenProgram, mesh, instance);
    // Replaces whatever stage 0 had with the captured screen. The mode loop applies no material in
    // plain screen mode, so the binding lasts for all the groups.
    texture(36, 0, ld32(guest_data::ScreenPassObject + ScreenPassObject::kCaptureTexture));
    method(37, RenderState::kColourMask, RenderState::kColourMaskMethod,
           RenderState::kColourMaskRgb);
  }
  if ((pf & kDrawAltMode) != 0)
    c.ucall_this(site(38), guest_unplaced::MeshBlock_SelectAltProgram, mesh, instance);
}

// The mode constants, or the fixed, point and spot lights of a lit draw.
void RecordDraw::lights() {
  const uint32_t world = record + RenderRecord::kModelMatrix;
  if ((pf & (kDrawScreenMode | kDrawAltMode)) != 0) {
    const uint32_t t = frame + DrawFrame::kMatrix;
    const uint32_t d = frame + DrawFrame::kVector;
    // Takes the reference direction from world into model space. For a pure rotation the transpose
    // is the inverse, and a normal transform ignores the translation, so no real matrix inversion
    // is needed.
    c.icall_std(site(40), guest_addr::Xgx_MatrixTranspose, t, world);
    c.icall_std(site(41), guest_addr::Xgx_Vec3TransformNormal, d,
                ld32(guest_data::RendererObject) + Renderer::kReferenceDirection, t);
    const double x = static_cast<double>(ldf32(d + Vec4::kX));
    const double y = static_cast<double>(ldf32(d + Vec4::kY));
    const double z = static_cast<double>(ldf32(d + Vec4::kZ));
    const double length =
        c.fprec_sqrt(c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z)));
    // Scales the direction to length 1: (0, 3, 4) has length 5, so k is about 0.2 and the result
    // (0, 0.6, 0.8). The direction must not be zero, since k is 1 divided by the length. Each step
    // is rounded through c.fprec, so reordering the sums can change the last bits.
    const double k = c.fprec(static_cast<double>(std::bit_cast<float>(unit)) / length);
    stf32(d + Vec4::kX, static_cast<float>(c.fprec(x * k)));
    stf32(d + Vec4::kY, static_cast<float>(c.fprec(y * k)));
    stf32(d + Vec4::kZ, static_cast<float>(c.fprec(z * k)));
    stf32(d + Vec4::kW, 0.0f);
    // Must be loaded before the screen constants below, because load4_values() reuses the same
    // vector.
    load4(42, kDrawReferenceRegister, d);
    if ((pf & kDrawScreenMode) != 0) {
      // The same field has two uses: in screen mode its target's first word goes into the
      // register, while in a lit draw it is the block of fixed lights.
      const uint32_t source = ld32(params() + RenderParams::kColourSource);
      const float depth_scale =
          ldf32(set() + VertexProgramSet::kProjectionDepthScale);
      // The reciprocal is taken once here and goes into w; a depth scale of 4 gives 0.25.
      const float inverse_depth = static_cast<float>(
          c.fprec(static_cast<double>(std::bit_cast<float>(unit)) /
                  static_cast<double>(depth_scale)));
      load4_values(43, kDrawScreenRegister, ld32(guest_data::FloatHalf), ld32(source),
                   ld32(unplaced_datum(guest_unplaced_data::ScreenParamZ)),
                   std::bit_cast<uint32_t>(inverse_depth));
    }
    // The modes use no lights: the lists stay unbuilt and light_bits stays 0.
    return;
  }
  if (record_byte(RenderRecord::kProjectorPass)) return;
  const uint32_t block = ld32(params() + RenderParams::kColourSource);
  // Both the mesh flag and a block are needed; a flagged mesh whose parameters have no block
  // simply goes without fixed lights. This bit is not recorded in light_bits.
  if ((mesh_flags & MeshBlock::kFixedLights) != 0 && block != 0) {
    set_feature_mask(feature_mask() | VertexProgramSet::kFixedLights);
    c.ucall_std(site(44), guest_unplaced::VertexProgramSet_LoadFixedLights,
                block + FixedLightBlock::kDirections, block + FixedLightBlock::kColours, world);
  }
  const float zero = ldf32(guest_data::FloatZero);
  uint32_t points = 0, spots = 0;
  // The count is signed, so a negative one means no lights, and it is capped at the room in the
  // record.
  const int32_t count = lds32(record + RenderRecord::kLightCount);
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(RenderRecord::kMaxLights); ++i) {
    const uint32_t light = ld32(record + RenderRecord::kLights + 4 * static_cast<uint32_t>(i));
    // A range of zero switches a light off; it takes no place in either list.
    if (ldf32(light + LightSource::kRange) == zero) continue;
    // Kind 0 is a point light, anything else a spot. Each list is packed on its own: point, spot,
    // point fills point entries 0 and 1 and spot entry 0.
    if (ld8(light + LightSource::kKind) == 0) {
      if (points == RenderRecord::kMaxLights) continue;
      guest_copy(frame + DrawFrame::kPointPositions + Vec4::kSize * points,
                 light + LightSource::kPosition, Vec4::kSize);
      guest_copy(frame + DrawFrame::kPointColours + Vec4::kSize * points,
                 light + LightSource::kColour, Vec4::kSize);
      // Point lights have a range list of their own; for a spot the range is just tested against
      // zero above.
      st32(frame + DrawFrame::kPointRanges + 4 * points, ld32(light + LightSource::kRange));
      ++points;
    } else {
      if (spots == RenderRecord::kMaxLights) continue;
      guest_copy(frame + DrawFrame::kSpotPositions + Vec4::kSize * spots,
                 light + LightSource::kPosition, Vec4::kSize);
      guest_copy(frame + DrawFrame::kSpotDirections + Vec4::kSize * spots,
                 light + LightSource::kDirection, Vec4::kSize);
      guest_copy(frame + DrawFrame::kSpotColours + Vec4::kSize * spots,
                 light + LightSource::kColour, Vec4::kSize);
      ++spots;
    }
  }
  if (points != 0) {
    uint32_t bits = VertexProgramSet::kPointLights;
    // Two lights set kPointLights alone, three or four set the second bit as well. The spots below
    // count in the same way.
    if (points >= 3) bits |= VertexProgramSet::kManyPointLights;
    set_feature_mask(feature_mask() | bits);
    // A plain assignment, while the spots OR theirs in, so the points have to be handled first.
    light_bits = bits;
    c.ucall_std(site(45), guest_unplaced::VertexProgramSet_LoadPointLights, points,
                frame + DrawFrame::kPointPositions, frame + DrawFrame::kPointColours,
                frame + DrawFrame::kPointRanges, world);
  }
  if (spots != 0) {
    uint32_t bits = VertexProgramSet::kSpotLights;
    if (spots >= 3) bits |= VertexProgramSet::kManySpotLights;
    set_feature_mask(feature_mask() | bits);
    light_bits |= bits;
    // The argument order differs from the point call: the matrix comes before the directions,
    // which go last.
    c.ucall_this(site(46), guest_unplaced::VertexProgramSet_LoadSpotLights, set(), spots,
                 frame + DrawFrame::kSpotPositions, frame + DrawFrame::kSpotColours, world,
                 frame + DrawFrame::kSpotDirections);
  }
}

// Two vertex frames blended by the parameters' frame blend, when the mesh has them.
void RecordDraw::frames() {
  // The result comes back in EAX, 0 when the mesh has no such chunk.
  c.icall_this(site(50), guest_addr::ChunkDirectory_Find, mesh, MeshBlock::kChunkVertexFrames);
  const uint32_t chunk = c.g_eax;
  has_frames = chunk != 0;
  if (chunk == 0) return;
  const int32_t last = lds32(chunk + VertexFramesChunk::kFrameCount) - 1;
  // A frame chunk without frames would clamp both frames to -1 and write the slot header in
  // front of the slot array: such a mesh is drawn without vertex frames.
  if (last < 0) return;
  // Frame numbers past the end stay on the last frame: with six frames last is 5, and a request
  // for 9 gives 5.
  auto clamp = [last](uint32_t v) {
    int32_t i = static_cast<int32_t>(v);
    if (i < 0) i = 0;
    if (i > last) i = last;
    return static_cast<uint32_t>(i);
  };
  const uint32_t a = clamp(ld16(params() + RenderParams::kLayer1FrameA));
  const uint32_t b = clamp(ld16(params() + RenderParams::kLayer1FrameB));
  const uint32_t slots = ld32(mesh + MeshBlock::kAnimSlots);
  // Each frame has its own slot, picked by frame index, in which the buffer header for its data is
  // filled; the frame table holds self-relative offsets.
  auto frame_buffer = [&](uint32_t index) {
    return mesh_block_fill_slot(
        slots + index * BufferSlot::kSize,
        guest_self_relative(chunk + VertexFramesChunk::kFrames + 4 * index));
  };
  const uint32_t buf_a = frame_buffer(a);
  const uint32_t buf_b = frame_buffer(b);
  // The blend is stored as a byte and scaled to a float weight w, the share of frame b.
  const float w = static_cast<float>(c.fprec_mul(
      static_cast<double>(ld8(params() + RenderParams::kLayer1Blend)),
      static_cast<double>(ldf32(unplaced_datum(guest_unplaced_data::ByteToUnitScale)))));
  // Frame a goes through stream 2 to attribute 6, frame b through stream 3 to attribute 7. Streams
  // 0 and 1 are kept for the vertices and the first colour set.
  set_attribute(51, kDrawFloat4, 0, kDrawFrameAttributeA, 2);
  set_stream(52, 2, buf_a, kDrawFrameStride);
  set_attribute(53, kDrawFloat4, 0, kDrawFrameAttributeB, 3);
  set_stream(54, 3, buf_b, kDrawFrameStride);
  st32(set() + VertexProgramSet::kExtraStreamCount, 2);
  {
    const uint32_t weights = frame + DrawFrame::kWeights;
    // The two weights add up to 1: w = 0.25 gives 0.75 for frame a and 0.25 for frame b.
    stf32(weights + Vec4::kX, static_cast<float>(
                           c.fprec(static_cast<double>(std::bit_cast<float>(unit)) -
                                   static_cast<double>(w))));
    stf32(weights + Vec4::kY, w);
    // Starts 8 bytes in, behind the two weights, and clears the other six of the eight words
    // loaded.
    guest_fill32(weights + 8, 0u, 6);
    load_words(55, kDrawWeightRegister, weights, 8);
  }
  set_feature_mask(feature_mask() | VertexProgramSet::kBlending);
  // Replaces the ones that setup() loaded.
  load4_values(56, kDrawUnitRegister, 0, 0, 0, 0);
}

// Colour set a, blended towards b by the parameters' colour-set blend.
void RecordDraw::colour_sets() {
  c.icall_this(site(60), guest_addr::ChunkDirectory_Find, mesh, MeshBlock::kChunkColourSets);
  const uint32_t chunk = c.g_eax;
  // There is one set more than the chunk counts, and a mesh without the chunk still has one. A
  // count of 3 gives n = 4, so valid indices run from 0 to 3.
  const int32_t n =
      chunk != 0 ? static_cast<int32_t>(ld32(chunk + ColourSetsChunk::kSetCount)) + 1 : 1;
  const float t = static_cast<float>(c.fprec_mul(
      static_cast<double>(ld8(params() + RenderParams::kLayer0Blend)),
      static_cast<double>(ldf32(unplaced_datum(guest_unplaced_data::ByteToUnitScale)))));
  auto clamp = [n](uint32_t v) {
    int32_t i = static_cast<int32_t>(v);
    if (i < 0) i = 0;
    if (i > n - 1) i = n - 1;
    return static_cast<uint32_t>(i);
  };
  // Layer 0 of the parameters drives the colour sets, layer 1 the vertex frames.
  const uint32_t a = clamp(ld16(params() + RenderParams::kLayer0FrameA));
  const uint32_t b = clamp(ld16(params() + RenderParams::kLayer0FrameB));
  load4_values(61, kDrawColourBlendRegister, std::bit_cast<uint32_t>(t), 0, 0, 0);
  c.icall_this(site(62), guest_addr::MeshBlock_GetColourSetBuffer, mesh, a);
  const uint32_t buf_a = c.g_eax;
  c.icall_this(site(63), guest_addr::MeshBlock_GetColourSetBuffer, mesh, b);
  const uint32_t buf_b = c.g_eax;
  // A second stream is worth binding when there is more than one set and t lies strictly between 0
  // and 1.
  colour_blend = n > 1 && ldf32(guest_data::FloatZero) < t && t < std::bit_cast<float>(unit);
  set_stream(64, 1, buf_a, kDrawColourStride);
  const uint32_t extra = ld32(set() + VertexProgramSet::kExtraStreamCount);
  // The first stream behind those in use: with two frame streams extra is 2 and the colours go to
  // stream 4, without frames to stream 2.
  colour_stream = has_frames ? extra + 2 : 2;
  attribute_row = 0;
  input_row = 0;
  const uint32_t pose = ld32(guest_data::PartDrawRecord);
  if (pose != 0) {
    // A posed instance starts from stream 3 and row 1, whatever was chosen above.
    colour_stream = 3;
    attribute_row = 1;
    // Changed vertices and rigid-only meshes do not count as deformed and keep input row 0.
    const bool deformed =
        (ld32(instance + MeshInstance::kInstanceFlags) & MeshInstance::kVerticesChanged) == 0 &&
        (mesh_flags & MeshBlock::kRigidOnly) == 0;
    if (deformed) input_row = 1;
    // With a morph set selected and extra streams bound, the colours move behind them: extra of 2
    // gives stream 5. A deformed instance then also moves on to row 2.
    const uint32_t morph = ld32(pose + PoseState::kMorphState);
    if (morph != 0 && lds32(morph + MorphState::kMorphSetIndex) >= 0 && extra != 0) {
      colour_stream = extra + 3;
      if (deformed) {
        attribute_row = 2;
        input_row = 2;
      }
    }
  }
  if (colour_blend) {
    // attribute_row may differ from the input_row that is applied: a posed instance with changed
    // vertices has 1 and 0.
    set_attribute(66, kDrawPackedColour, attribute_row, kDrawColourAttribute, colour_stream);
    set_stream(67, colour_stream, buf_b, kDrawColourStride);
  }
}

// Drawing group g at the running index offset, culling off around a two-sided one.
void RecordDraw::draw_group(uint32_t g) {
  const bool two_sided = (ld16(g + PrimitiveGroup::kGroupFlags) & PrimitiveGroup::kTwoSided) != 0;
  if (two_sided) cull(70, kDrawCullNone);
  // Indices are 16 bits wide, hence 2 * index_offset. If the first group has 10 triangles it takes
  // 12 indices, and the second group starts 24 bytes into the buffer.
  const uint32_t base = ld32(ld32(instance + MeshInstance::kIndexBuffer) + GfxBufferHeader::kData);
  c.ucall_std(site(71), guest_unplaced::Gfx_DrawIndexedVertices, kDrawTriangleStrip,
              ld32(g + PrimitiveGroup::kTriangleCount) + 2, base + 2 * index_offset);
  // Goes back to the record's own mode rather than the constant, so a record with flipped winding
  // stays flipped.
  if (two_sided) cull(72, cull_mode);
}

void RecordDraw::draw_groups() {
  const bool projector = record_byte(RenderRecord::kProjectorPass);
  const uint32_t table = ld32(instance + MeshInstance::kMaterialTable);
  const bool instance_materials = (mesh_flags & MeshBlock::kInstanceMaterials) != 0;
  // Chosen once for the whole draw: kProjector uses one material for all groups, kMode draws with
  // the program picked in setup(), and kMaterial sets everything up for each group.
  enum class Loop { kProjector, kMode, kMaterial } loop;
  if (projector) {
    c.ucall_this(site(80), guest_unplaced::MeshBlock_SelectProjectorProgram, mesh, instance);
    loop = no_materials ? Loop::kProjector : Loop::kMaterial;
  } else {
    loop = no_materials ? Loop::kMode : Loop::kMaterial;
  }
  // Material 0 of the owner is applied once, before the first group, and stays for the pass.
  if (loop == Loop::kProjector) apply_material(81, owner_material(owner, 0));
  for (uint32_t k = 0; k < ld32(mesh + MeshBlock::kGroupCount); ++k) {
    const uint32_t g = groups + k * PrimitiveGroup::kSize;
    const uint32_t group_flags = ld16(g + PrimitiveGroup::kGroupFlags);
    const uint32_t blend_mode = ld16(g + PrimitiveGroup::kBlendMode);
    const bool hidden = (group_flags & PrimitiveGroup::kGroupHidden) != 0;
    if (loop == Loop::kProjector) {
      // Groups that add to or subtract from the picture have one of the low two blend bits set and
      // are left out of this pass.
      if (!hidden && (group_flags & PrimitiveGroup::kProjectorHidden) == 0 &&
          (blend_mode & 3) == 0)
        draw_group(g);
    } else if (loop == Loop::kMode) {
      if (!hidden && (blend_mode & 3) == 0) {
        if ((pf & kDrawAltMode) != 0) {
          const uint32_t index = ld32(g + PrimitiveGroup::kMaterial);
          // Table entries lie one past the material index: material 0 is entry 1. Alt mode reads
          // this table even for a mesh without the instance material flag.
          const uint32_t material = ld32(table + 4 * (index + 1));
          apply_material(82, material);
          material_addressing(material);
        }
        draw_group(g);
      }
    } else if (!hidden) {
      // Read as a signed 16-bit number; with instance materials an index of -1 lands on entry 0 of
      // the table.
      const int32_t m = lds16(g + PrimitiveGroup::kMaterial);
      const uint32_t material =
          instance_materials ? ld32(table + 4 * static_cast<uint32_t>(m + 1))
                             : owner_material(owner, static_cast<uint32_t>(m));
      apply_material(83, material);
      const uint32_t tex_flags = material_texture_flags(material);
      material_addressing(material);
      {
        const uint32_t binding = material + DrawMaterial::kBinding;
        load4_values(84, kDrawScrollRegister, ld32(binding + DrawMaterial::kScrollU),
                     ld32(binding + DrawMaterial::kScrollV), 0, 0);
      }
      // The mask still holds what the group before left in it, so the bits that vary by group are
      // set or cleared explicitly below.
      uint32_t mask = feature_mask();
      if ((tex_flags & DrawMaterial::kEnvironmentMapped) != 0) {
        mask |= VertexProgramSet::kGeneratedTexCoords;
        // Stored before the call and read back after it, because the routine gets the shared set
        // object and the local copy could be out of date.
        set_feature_mask(mask);
        c.ucall_this(site(85), guest_unplaced::VertexProgramSet_LoadEnvMapTransform, set(),
                     record + RenderRecord::kModelMatrix, record + RenderRecord::kViewMatrix,
                     tex_flags);
        mask = feature_mask();
      } else {
        mask &= ~VertexProgramSet::kGeneratedTexCoords;
      }
      // Any blend mode other than 0 turns lighting off; mode 0 brings back the record's light
      // bits.
      if (blend_mode != 0)
        mask &= ~VertexProgramSet::kLightingBits;
      else
        mask |= light_bits;
      // Comes after the light bits are put back, so an unlit group stays unlit whatever its blend
      // mode.
      if ((group_flags & PrimitiveGroup::kGroupUnlit) != 0)
        mask &= ~VertexProgramSet::kLightingBits;
      set_feature_mask(mask);
      method(86, GfxRenderState::kBlendSource, Nv2aState::kBlendSource, kDrawSourceAlpha);
      if ((blend_mode & 3) != 0) {
        if (blend_mode == 1) {
          method(87, GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
          method(88, RenderState::kBlendOp, RenderState::kBlendOpMethod, kDrawBlendAdd);
          // Adds the source, scaled by its alpha, to the picture: 0.5 at alpha 0.5 over 0.6 gives
          // 0.85.
          method(89, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination, kDrawOne);
          // Black fog: a fully fogged pixel then adds nothing to the picture, where the record's
          // fog colour would brighten it.
          fog_colour(90, 0);
          method(91, RenderState::kAlphaRef, RenderState::kAlphaRefMethod, 0);
        } else if (blend_mode == 2) {
          method(92, GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
          method(93, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination, kDrawOne);
          // Takes the scaled source away from the picture: 0.5 at alpha 0.5 over 0.6 gives 0.35.
          // The fog is black here for the same reason as in the adding mode.
          method(94, RenderState::kBlendOp, RenderState::kBlendOpMethod,
                 kDrawBlendReverseSubtract);
          fog_colour(95, 0);
          method(96, RenderState::kAlphaRef, RenderState::kAlphaRefMethod, 0);
        }
      } else {
        // Equation, destination factor and fog colour are set again even for a plain group, since
        // an adding or subtracting group before it may have changed them.
        method(97, RenderState::kBlendOp, RenderState::kBlendOpMethod, kDrawBlendAdd);
        method(98, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
               kDrawOneMinusSourceAlpha);
        const uint32_t bytes = ld32(record + RenderRecord::kFog + FogSettings::kColour);
        fog_colour(99, rgba_bytes_to_argb(bytes));
        // Any one of the group, the parameters, the record's range override or the mesh is enough
        // to blend. Without blending the alpha reference goes up to kDrawAlphaOpaque.
        const bool group_blended =
            (group_flags & PrimitiveGroup::kGroupBlend) != 0 || (pf & kDrawParamsBlend) != 0 ||
            record_byte(RenderRecord::kRangeOverride) || (mesh_flags & MeshBlock::kBlended) != 0;
        method(100, GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, group_blended ? 1 : 0);
        method(101, RenderState::kAlphaRef, RenderState::kAlphaRefMethod,
               group_blended ? 0 : kDrawAlphaOpaque);
      }
      // A group without projection clears the bit for itself; the next group of a projecting mesh
      // has to set it again.
      if ((group_flags & PrimitiveGroup::kNoProjection) != 0)
        set_feature_mask(feature_mask() & ~VertexProgramSet::kProjectedTexture);
      else if ((mesh_flags & MeshBlock::kProjectedTexture) != 0)
        set_feature_mask(feature_mask() | VertexProgramSet::kProjectedTexture);
      // Runs after the last change to the mask for this group. A special program chosen earlier no
      // longer counts as current, so its mark is cleared before the draw.
      c.ucall_cdecl(site(102), guest_unplaced::VertexProgramSet_LoadMaskProgram);
      st32(set() + VertexProgramSet::kCurrentSpecial, VertexProgramSet::kNone);
      draw_group(g);
    }
    // Hidden and skipped groups count too, because their strips still lie in the index buffer:
    // leaving out a hidden group of 4 triangles would put all later groups 6 indices off.
    index_offset += ld32(g + PrimitiveGroup::kTriangleCount) + 2;
  }
}

// The state every record leaves behind.
void RecordDraw::restore() {
  // A projector pass keeps the changed flag, so that the ordinary draw of the same instance still
  // sees it.
  if (!record_byte(RenderRecord::kProjectorPass))
    st32(instance + MeshInstance::kInstanceFlags,
         ld32(instance + MeshInstance::kInstanceFlags) & ~MeshInstance::kVerticesChanged);
  method(110, GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  method(111, RenderState::kAlphaRef, RenderState::kAlphaRefMethod, 0);
  cull(112, kDrawCullCounterClockwise);
  stage(0, GfxStageState::kColourOperation, GfxDirty::kCombiners, kDrawStageModulate2x);
  stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, kDrawStageModulate);
  method(113, RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 1);
  method(114, RenderState::kDepthFunc, RenderState::kDepthFuncMethod, kDrawDepthLessEqual);
  shadow_set_deferred(GfxRenderState::kFogEnable, GfxDirty::kFog, 0);
  texture(115, 1, 0);
  texture(116, 2, 0);
  stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, kDrawStageDisable);
  c.ucall_std(site(117), guest_unplaced::Gfx_SetVertexInput, 0u, 0u, 0u);
  // Undoes the second colour stream with the row and stream colour_sets() chose; nothing was bound
  // when colour_blend is false.
  if (colour_blend) disable_attribute(118, attribute_row, kDrawColourAttribute, colour_stream);
}

}  // namespace

// (record) on the mesh: the record drawn (see above). No result.
GUEST_UNPLACED(RenderRecord_Draw) {
  // The mesh is the object of the call, in ECX; the record is the one stack argument, which the
  // final ret(4) pops.
  const uint32_t mesh = c.g_ecx;
  const uint32_t record = c.arg(0);
  {
    // The inner block ends the local before c.ret(4) runs: the guest stack pointer has to be back
    // at the return address by then.
    GuestLocal frame(c, DrawFrame::kSize, 4);
    RecordDraw d{c,
                 site,
                 mesh,
                 record,
                 ld32(record + RenderRecord::kInstance),
                 ld32(record + RenderRecord::kOwner),
                 frame.addr(),
                 ld32(mesh + MeshBlock::kMeshFlags),
                 ld16(record + RenderRecord::kParams + RenderParams::kFlags),
                 ld32(guest_data::FloatOne)};
    d.setup();
    d.draw_groups();
    d.restore();
  }
  c.ret(4);
}
