#include <bit>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/diagonal_matrix.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/engine_classes/buffer_headers.h"
#include "title/engine/engine_classes/light_pool.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/lists/lists.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/pose_state.h"
#include "title/engine/renderer/record_draw.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/engine/renderer/skin_asset.h"
#include "title/engine/renderer/skin_parts.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/engine/renderer/texture_sampling.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace record_draw_test {

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kGroups = 0x601000;
constexpr uint32_t kIndices = 0x602000;
constexpr uint32_t kVertexData = 0x603000;
constexpr uint32_t kRecord = 0x610000;
constexpr uint32_t kInstance = 0x611000;
constexpr uint32_t kOwner = 0x620000;  // a data package: its record array at +0x48
constexpr uint32_t kRecordArray = 0x621000;
constexpr uint32_t kChunks = 0x622000;
constexpr uint32_t kBlock0 = 0x630000;  // 64 materials of 80 bytes
constexpr uint32_t kBindingVtable = 0x640000;
constexpr uint32_t kApply = 0x641000;
constexpr uint32_t kTextures = 0x650000;  // texture entries, 0x100 apart
constexpr uint32_t kRenderer = 0x660000;
constexpr uint32_t kLights = 0x670000;  // light sources, 0x100 apart
constexpr uint32_t kColourBuffer = 0x680000;

// What the state shadow held when a group was drawn.
struct Draw {
  uint32_t primitive, count, indices;
  uint32_t cull, blend, alpha_ref, blend_op, blend_dest, fog_colour, feature_mask;
  uint32_t colour_stream_buffer;  // stream 2
  uint32_t depth_func, depth_write, alpha_op, address_u, address_v;
};

class RecordDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(unplaced_datum(guest_unplaced_data::ByteToUnitScale), 1.0f / 255.0f);
    st32(guest_data::RendererObject, kRenderer);
    // The mesh: two groups by default, indices and vertices of its own.
    st32(kMesh + MeshBlock::kGroupTable, kGroups - (kMesh + MeshBlock::kGroupTable));
    st32(kMesh + MeshBlock::kStripIndices, kIndices - (kMesh + MeshBlock::kStripIndices));
    st32(kMesh + MeshBlock::kVertexData, kVertexData - (kMesh + MeshBlock::kVertexData));
    group(0, 3, 0, 0, 0);
    group(1, 5, 1, 0, 0);
    st32(kMesh + MeshBlock::kGroupCount, 2);
    // The owner's materials: material m's binding applies through slot 3 and names texture m.
    st32(kOwner + EntryMesh::kDataRecords, kRecordArray);
    st32(kRecordArray + EntryMesh::kRecordChunks, kChunks);
    st32(kChunks, kBlock0);
    put_vtable(kBindingVtable, {0, 0, 0, kApply});
    for (uint32_t m = 0; m < 4; ++m) {
      uint32_t binding = material(m) + DrawMaterial::kBinding;
      st32(binding, kBindingVtable);
      st32(binding + DrawMaterial::kTexture, kTextures + 0x100 * m);
      stf32(binding + DrawMaterial::kScrollU, 0.25f * static_cast<float>(m));
      stf32(binding + DrawMaterial::kScrollV, 2.0f);
    }
    // The record.
    st32(kRecord + RenderRecord::kOwner, kOwner);
    st32(kRecord + RenderRecord::kDrawable, kMesh);
    st32(kRecord + RenderRecord::kInstance, kInstance);
    for (uint32_t i = 0; i < 16; ++i)
      stf32(kRecord + RenderRecord::kModelViewProjection + 4 * i, static_cast<float>(i));
    put_floats(kRecord + RenderRecord::kTintColour, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(kRecord + RenderRecord::kSecondColour, {0.5f, 0.6f, 0.7f, 0.8f});
    stf32(kRecord + RenderRecord::kRangeBias, 3.0f);
    stf32(kRecord + RenderRecord::kRangeScale, 4.0f);
    st32(kRecord + RenderRecord::kFog + FogSettings::kColour, 0x44332211);  // r 11 g 22 b 33 a 44
    // Every state starts other than the values the draw writes, so each write shows.
    for (uint32_t k = 0; k < GfxRenderState::kCount; ++k) st32(shadow_render_state(k), 0xDEAD);
    for (uint32_t s = 0; s < 4; ++s) {
      st32(shadow_stage_texture(s), 0xDEAD);
      for (uint32_t w = 0; w < 32; ++w) st32(shadow_stage_state(s, w), 0xDEAD);
    }
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod");
    fake(guest_addr::Gfx_SetCullMode, "Gfx_SetCullMode").pops(4);
    fake(guest_addr::Gfx_SetZEnable, "Gfx_SetZEnable").pops(4);
    fake(guest_addr::Gfx_SetTexture, "Gfx_SetTexture").pops(8);
    fake_unplaced(guest_unplaced::Gfx_SetFogColor).pops(4);
    fake(guest_addr::Gfx_SetIndices, "Gfx_SetIndices").pops(8);
    fake(guest_addr::Gfx_LoadVertexShader, "Gfx_LoadVertexShader").pops(8);
    fake(guest_addr::Gfx_SetVertexShader, "Gfx_SetVertexShader").pops(4);
    fake_unplaced(guest_unplaced::Gfx_SetVertexInput).pops(12);
    fake(guest_addr::Gfx_SetVertexShaderConstant4, "Constant4")
        .does([this](GuestContext& g, const FakeCall&) {
          registers_[g.g_ecx] = floats_at(g.g_edx, 4);
        });
    fake(guest_addr::Gfx_SetVertexShaderConstants, "Constants")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          for (uint32_t i = 0; i < k.args[0]; i += 4)
            registers_[g.g_ecx + i / 4] = floats_at(g.g_edx + 4 * i, 4);
        });
    apply_ = &fake(kApply, "Apply");
    point_ = &fake_unplaced(guest_unplaced::VertexProgramSet_LoadPointLights).pops(20);
    spot_ = &fake_unplaced(guest_unplaced::VertexProgramSet_LoadSpotLights).pops(20);
    fixed_ = &fake_unplaced(guest_unplaced::VertexProgramSet_LoadFixedLights).pops(12);
    projector_ = &fake_unplaced(guest_unplaced::TextureProjector_LoadTextureTransform).pops(4);
    if (fakes_deformation())
      deform_ = &fake_unplaced(guest_unplaced::MeshBlock_SetupDeformation).pops(8);
    colours_ = &fake(guest_addr::MeshBlock_GetColourSetBuffer, "GetColourSetBuffer")
                    .pops(4)
                    .does([](GuestContext& g, const FakeCall& k) {
                      g.g_eax = kColourBuffer + 0x10 * k.args[0];
                    });
    fake_unplaced(guest_unplaced::Gfx_DrawIndexedVertices)
        .pops(12)
        .does([this](GuestContext&, const FakeCall& k) {
          draws_.push_back(
              {k.args[0], k.args[1], k.args[2], ld32(shadow_render_state(RenderState::kCullMode)),
               ld32(shadow_render_state(GfxRenderState::kBlendEnable)),
               ld32(shadow_render_state(RenderState::kAlphaRef)),
               ld32(shadow_render_state(RenderState::kBlendOp)),
               ld32(shadow_render_state(GfxRenderState::kBlendDestination)),
               ld32(shadow_render_state(GfxRenderState::kFogColour)),
               ld32(guest_data::VertexProgramSet + VertexProgramSet::kFeatureMask),
               ld32(guest_data::VertexProgramSet + VertexProgramSet::kStreams +
                    2 * StreamSlot::kSize + StreamSlot::kBuffer),
               ld32(shadow_render_state(RenderState::kDepthFunc)),
               ld32(shadow_render_state(RenderState::kDepthWrite)),
               ld32(shadow_stage_state(0, GfxStageState::kAlphaOperation)),
               ld32(shadow_stage_state(0, TextureStageState::kAddressU)),
               ld32(shadow_stage_state(0, TextureStageState::kAddressV))});
        });
  }

  virtual bool fakes_deformation() const { return true; }
  static uint32_t material(uint32_t m) { return kBlock0 + EntryMesh::kRecordSize * m; }
  static void group(uint32_t k, uint32_t triangles, int16_t material, uint16_t flags,
                    uint16_t blend_mode) {
    uint32_t g = kGroups + PrimitiveGroup::kSize * k;
    st32(g + PrimitiveGroup::kTriangleCount, triangles);
    st16(g + PrimitiveGroup::kMaterial, static_cast<uint16_t>(material));
    st16(g + PrimitiveGroup::kMaterialHigh, 0);
    st16(g + PrimitiveGroup::kGroupFlags, flags);
    st16(g + PrimitiveGroup::kBlendMode, blend_mode);
  }
  void draw() {
    draws_.clear();
    EXPECT_EQ(call_this(RenderRecord_Draw, kMesh, kRecord), 4);
  }
  void set_pf(uint32_t pf) {
    st16(kRecord + RenderRecord::kParams + RenderParams::kFlags, static_cast<uint16_t>(pf));
  }
  void light(uint32_t i, uint8_t kind, float range) {
    uint32_t l = kLights + 0x100 * i;
    stf32(l + LightSource::kRange, range);
    st8(l + LightSource::kKind, kind);
    put_floats(l + LightSource::kPosition, {static_cast<float>(i), 0, 0, 1});
    st32(kRecord + RenderRecord::kLights + 4 * i, l);
  }
  uint32_t shadow(uint32_t k) const { return ld32(shadow_render_state(k)); }
  uint32_t stage(uint32_t s, uint32_t w) const { return ld32(shadow_stage_state(s, w)); }

  std::map<uint32_t, std::vector<float>> registers_;
  std::vector<Draw> draws_;
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* point_ = nullptr;
  FakeGuestFunction* spot_ = nullptr;
  FakeGuestFunction* fixed_ = nullptr;
  FakeGuestFunction* projector_ = nullptr;
  FakeGuestFunction* deform_ = nullptr;
  FakeGuestFunction* colours_ = nullptr;
};

// An opaque record: every group drawn as a strip of triangleCount + 2 indices from the running
// offset with its material applied, the record's registers loaded, and the shared state back at
// the renderer's defaults afterwards.
TEST_F(RecordDrawTest, AnOpaqueRecordDrawsEachGroupWithItsMaterialAndRestoresTheDefaults) {
  draw();
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].primitive, 6u);
  EXPECT_EQ(draws_[0].count, 5u);
  EXPECT_EQ(draws_[0].indices, kIndices);
  EXPECT_EQ(draws_[1].count, 7u);
  EXPECT_EQ(draws_[1].indices, kIndices + 2 * 5);
  ASSERT_EQ(apply_->count(), 2u);
  EXPECT_EQ(apply_->call(0).ecx, material(0) + DrawMaterial::kBinding);
  EXPECT_EQ(apply_->call(1).ecx, material(1) + DrawMaterial::kBinding);
  // An opaque group of an unblended mesh: no blending, alpha reference 150, the record's fog
  // colour as ARGB.
  EXPECT_EQ(draws_[0].blend, 0u);
  EXPECT_EQ(draws_[0].alpha_ref, 150u);
  EXPECT_EQ(draws_[0].blend_op, 0x8006u);
  EXPECT_EQ(draws_[0].blend_dest, 0x303u);
  EXPECT_EQ(draws_[0].fog_colour, 0x44112233u);
  EXPECT_EQ(draws_[0].cull, 0x901u);
  EXPECT_EQ(registers_[107], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(registers_[108], (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
  EXPECT_EQ(registers_[171][2], 3.0f);
  EXPECT_EQ(registers_[171][3], 4.0f);
  EXPECT_EQ(registers_[96], (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(registers_[99], (std::vector<float>{12, 13, 14, 15}));
  EXPECT_EQ(registers_[170], (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(registers_[125], (std::vector<float>{0.25f, 2.0f, 0, 0}));  // material 1's scroll
  EXPECT_EQ(ld32(kInstance + MeshInstance::kIndexBuffer), kMesh + MeshBlock::kIndexBufferHeader);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kIndexBufferHeader + GfxBufferHeader::kData), kIndices);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kVertexBufferHeader + GfxBufferHeader::kData), kVertexData);
  // The restore list.
  EXPECT_EQ(shadow(GfxRenderState::kBlendEnable), 1u);
  EXPECT_EQ(shadow(RenderState::kAlphaRef), 0u);
  EXPECT_EQ(shadow(RenderState::kCullMode), 0x901u);
  EXPECT_EQ(stage(0, GfxStageState::kColourOperation), 5u);
  EXPECT_EQ(stage(0, GfxStageState::kAlphaOperation), 4u);
  EXPECT_EQ(shadow(RenderState::kDepthWrite), 1u);
  EXPECT_EQ(shadow(RenderState::kDepthFunc), 0x203u);
  EXPECT_EQ(shadow(GfxRenderState::kFogEnable), 0u);
  EXPECT_EQ(ld32(shadow_stage_texture(1)), 0u);
  EXPECT_EQ(ld32(shadow_stage_texture(2)), 0u);
  EXPECT_EQ(stage(1, GfxStageState::kColourOperation), 1u);
  EXPECT_EQ(shadow(RenderState::kDepthMode), 2u);
}

// A hidden group is not drawn but still moves the index offset on; a two-sided group draws with
// culling off and the record's cull mode comes back right after; a reversed winding culls 0x900.
TEST_F(RecordDrawTest, HiddenGroupsAdvanceTheOffsetAndTwoSidedGroupsDrawUnculled) {
  group(0, 3, 0, PrimitiveGroup::kGroupHidden, 0);
  group(1, 5, 1, PrimitiveGroup::kTwoSided, 0);
  group(2, 1, 2, 0, 0);
  st32(kMesh + MeshBlock::kGroupCount, 3);
  st8(kRecord + RenderRecord::kFlipWinding, 1);
  draw();
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].indices, kIndices + 2 * 5);
  EXPECT_EQ(draws_[0].cull, 0u);
  EXPECT_EQ(draws_[1].indices, kIndices + 2 * 12);
  EXPECT_EQ(draws_[1].cull, 0x900u);
  EXPECT_EQ(apply_->count(), 2u);
}

// Blend modes: additive and reverse-subtract blend onto the frame with fog black and no alpha
// test; mode 3 leaves blend, fog and alpha reference as the group before left them; a blended
// group (its own flag) blends with alpha reference 0.
TEST_F(RecordDrawTest, BlendModesSetTheirStatesAndModeThreeKeepsThePrevious) {
  group(0, 1, 0, 0, 1);
  group(1, 1, 0, 0, 3);
  group(2, 1, 0, 0, 2);
  group(3, 1, 0, PrimitiveGroup::kGroupBlend, 0);
  st32(kMesh + MeshBlock::kGroupCount, 4);
  draw();
  ASSERT_EQ(draws_.size(), 4u);
  EXPECT_EQ(draws_[0].blend, 1u);
  EXPECT_EQ(draws_[0].blend_op, 0x8006u);
  EXPECT_EQ(draws_[0].blend_dest, 1u);
  EXPECT_EQ(draws_[0].fog_colour, 0u);
  EXPECT_EQ(draws_[0].alpha_ref, 0u);
  EXPECT_EQ(draws_[1].blend_op, 0x8006u);  // as group 0 left it
  EXPECT_EQ(draws_[1].blend_dest, 1u);
  EXPECT_EQ(draws_[2].blend_op, 0x800Bu);
  EXPECT_EQ(draws_[2].blend_dest, 1u);
  EXPECT_EQ(draws_[3].blend, 1u);
  EXPECT_EQ(draws_[3].alpha_ref, 0u);
  EXPECT_EQ(draws_[3].blend_dest, 0x303u);
  EXPECT_EQ(draws_[3].fog_colour, 0x44112233u);
  // Blending groups draw unlit.
  EXPECT_EQ(draws_[0].feature_mask & VertexProgramSet::kLightingBits, 0u);
}

// Lights: a zero range is skipped, kind 0 are point lights, others spot lights; three point
// lights and one spot light give lighting bits 0x18 | 0x20, which an unlit group drops.
TEST_F(RecordDrawTest, LightsAreSortedIntoPointAndSpotListsAndSetTheFeatureBits) {
  light(0, 0, 1.0f);
  light(1, 0, 0.0f);  // no reach: skipped
  light(2, 0, 2.0f);
  light(3, 1, 3.0f);
  st32(kRecord + RenderRecord::kLightCount, 4);
  group(1, 5, 1, PrimitiveGroup::kGroupUnlit, 0);
  draw();
  ASSERT_EQ(point_->count(), 1u);
  EXPECT_EQ(point_->call(0).args[0], 2u);
  ASSERT_EQ(spot_->count(), 1u);
  EXPECT_EQ(spot_->call(0).args[0], 1u);
  EXPECT_EQ(spot_->call(0).args[3], kRecord + RenderRecord::kModelMatrix);
  EXPECT_EQ(draws_[0].feature_mask & VertexProgramSet::kLightingBits, 0x28u);
  EXPECT_EQ(draws_[1].feature_mask & VertexProgramSet::kLightingBits, 0u);
  // Three point lights set the second point bit as well.
  light(1, 0, 5.0f);
  draw();
  EXPECT_EQ(point_->call(1).args[0], 3u);
  EXPECT_EQ(draws_[0].feature_mask & VertexProgramSet::kLightingBits, 0x38u);
  EXPECT_EQ(fixed_->count(), 0u);  // no fixed-light block
}

// The projector pass: all three stages unbound, no features and no lights, one material applied
// before the first group even when every group is skipped, depth always, no depth writes.
TEST_F(RecordDrawTest, TheProjectorPassUsesOneMaterialAndNoLights) {
  st8(kRecord + RenderRecord::kProjectorPass, 1);
  light(0, 0, 1.0f);
  st32(kRecord + RenderRecord::kLightCount, 1);
  group(0, 3, 0, PrimitiveGroup::kProjectorHidden, 0);
  group(1, 5, 1, 0, 1);
  draw();
  EXPECT_TRUE(draws_.empty());
  ASSERT_EQ(apply_->count(), 1u);
  EXPECT_EQ(apply_->call(0).ecx, material(0) + DrawMaterial::kBinding);
  EXPECT_EQ(point_->count(), 0u);
  EXPECT_EQ(ld32(guest_data::VertexProgramSet + VertexProgramSet::kFeatureMask), 0u);
  // Its vertices stay marked changed for the normal draw.
  st32(kInstance + MeshInstance::kInstanceFlags, MeshInstance::kVerticesChanged);
  group(0, 3, 0, 0, 0);
  draw();
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_EQ(ld32(kInstance + MeshInstance::kInstanceFlags), MeshInstance::kVerticesChanged);
  st8(kRecord + RenderRecord::kProjectorPass, 0);
  draw();
  EXPECT_EQ(ld32(kInstance + MeshInstance::kInstanceFlags), 0u);
}

// Colour sets: a blend byte strictly between 0 and 1 blends set a towards set b through the
// colour attribute; at 0 or at 1 set a alone is drawn. The sets are clamped into range.
TEST_F(RecordDrawTest, ColourSetsBlendOnlyStrictlyBetweenTheirEnds) {
  // Chunk kind 5 with three sets.
  constexpr uint32_t kChunk = 0x604000;
  st16(kMesh + MeshBlock::kChunkMask, 1u << MeshBlock::kChunkColourSets);
  const uint32_t entry = kMesh + MeshBlock::kChunkDirectory;
  st32(entry, ((kChunk - entry) << ChunkEntry::kOffsetShift) | MeshBlock::kChunkColourSets);
  st32(kChunk + ColourSetsChunk::kSetCount, 3);
  const uint32_t params = kRecord + RenderRecord::kParams;
  st16(params + RenderParams::kLayer0FrameA, 1);
  st16(params + RenderParams::kLayer0FrameB, 9);  // beyond the last: set 3
  const uint32_t streams = guest_data::VertexProgramSet + VertexProgramSet::kStreams;
  for (uint8_t blend : {128, 0, 255}) {
    st8(params + RenderParams::kLayer0Blend, blend);
    draw();
    const auto& calls = colours_->calls();
    EXPECT_EQ(calls[calls.size() - 2].args[0], 1u);
    EXPECT_EQ(calls[calls.size() - 1].args[0], 3u);
    // Stream 1: set a; stream 2 (the colour stream): set b only when blending, and taken out
    // of use again after the draw.
    EXPECT_EQ(ld32(streams + 1 * StreamSlot::kSize), kColourBuffer + 0x10);
    const bool blending = blend == 128;
    ASSERT_FALSE(draws_.empty());
    EXPECT_EQ(draws_[0].colour_stream_buffer, blending ? kColourBuffer + 0x30 : 0u) << int(blend);
    EXPECT_EQ(ld32(streams + 2 * StreamSlot::kSize), 0u);
    EXPECT_EQ(registers_[164][0], static_cast<float>(blend) * (1.0f / 255.0f));
  }
}

// Vertex frames: frames a and b (clamped to the last) bound as streams 2 and 3 with the weights
// (1 - w, w) in register 140 and the blending bit set.
TEST_F(RecordDrawTest, VertexFramesBlendTwoClampedFrames) {
  constexpr uint32_t kChunk = 0x605000, kSlots = 0x606000;
  st16(kMesh + MeshBlock::kChunkMask, 1u << MeshBlock::kChunkVertexFrames);
  const uint32_t entry = kMesh + MeshBlock::kChunkDirectory;
  st32(entry, ((kChunk - entry) << ChunkEntry::kOffsetShift) | MeshBlock::kChunkVertexFrames);
  st32(kChunk + VertexFramesChunk::kFrameCount, 2);
  for (uint32_t f = 0; f < 2; ++f) {
    uint32_t word = kChunk + VertexFramesChunk::kFrames + 4 * f;
    st32(word, 0x700000 + 0x1000 * f - word);
  }
  st32(kMesh + MeshBlock::kAnimSlots, kSlots);
  const uint32_t params = kRecord + RenderRecord::kParams;
  st16(params + RenderParams::kLayer1FrameA, 0);
  st16(params + RenderParams::kLayer1FrameB, 7);
  st8(params + RenderParams::kLayer1Blend, 51);  // w = 0.2
  draw();
  const uint32_t streams = guest_data::VertexProgramSet + VertexProgramSet::kStreams;
  EXPECT_EQ(ld32(streams + 2 * StreamSlot::kSize), kSlots + BufferSlot::kHeader);
  EXPECT_EQ(ld32(streams + 3 * StreamSlot::kSize), kSlots + BufferSlot::kSize + BufferSlot::kHeader);
  EXPECT_EQ(ld32(kSlots + BufferSlot::kSize + BufferSlot::kHeader + GfxBufferHeader::kData),
            0x701000u);
  const float w = static_cast<float>(51.0 * static_cast<double>(1.0f / 255.0f));
  EXPECT_EQ(registers_[140],
            (std::vector<float>{static_cast<float>(1.0 - static_cast<double>(w)), w, 0, 0}));
  EXPECT_EQ(registers_[170], (std::vector<float>{0, 0, 0, 0}));
  EXPECT_NE(draws_[0].feature_mask & VertexProgramSet::kBlending, 0u);
  // A chunk without frames binds none and writes nothing in front of the slots.
  st32(kChunk + VertexFramesChunk::kFrameCount, 0);
  guest_fill(kSlots - BufferSlot::kSize, 0xEE, BufferSlot::kSize);
  draw();
  EXPECT_EQ(ld32(kSlots - BufferSlot::kSize), 0xEEEEEEEEu);
  EXPECT_EQ(draws_[0].feature_mask & VertexProgramSet::kBlending, 0u);
}

// A posed record sets the current pose and runs the deformation set-up; an unposed one clears it.
TEST_F(RecordDrawTest, APosedRecordRunsTheDeformationSetUp) {
  constexpr uint32_t kPose = 0x690000;
  st32(kRecord + RenderRecord::kPose, kPose);
  draw();
  EXPECT_EQ(ld32(guest_data::PartDrawRecord), 0u);
  EXPECT_EQ(deform_->count(), 0u);
  st32(kInstance + MeshInstance::kInstanceFlags, MeshInstance::kPosed);
  draw();
  EXPECT_EQ(ld32(guest_data::PartDrawRecord), kPose);
  ASSERT_EQ(deform_->count(), 1u);
  EXPECT_EQ(deform_->call(0).ecx, kMesh);
  EXPECT_EQ(deform_->call(0).args[0], kOwner);
  EXPECT_EQ(deform_->call(0).args[1], kInstance);
}

}  // namespace record_draw_test

namespace record_draw_test {

// The set-up's depth test, depth writes, blending and stage 0 alpha operation, as each group is
// drawn: depth always for DepthAlways, paramsBit5 or a projector pass; depth writes off for
// NoDepthWrite, a blended mesh or parameters, or paramsBit4, unless the mesh keeps them.
TEST_F(RecordDrawTest, DepthAndBlendStatesFollowTheMeshTheRecordAndTheInstance) {
  const struct {
    uint32_t mesh_flags, pf, instance_flags;
    uint8_t bit5, bit4, range_override;
    uint32_t depth_func, depth_write, blend, alpha_op;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0x203, 1, 0, 4},
      {MeshBlock::kDepthAlways, 0, 0, 0, 0, 0, 0x207, 1, 0, 4},
      {0, 0, 0, 1, 0, 0, 0x207, 1, 0, 4},
      {MeshBlock::kNoDepthWrite, 0, 0, 0, 0, 0, 0x203, 0, 0, 4},
      {MeshBlock::kNoDepthWrite | MeshBlock::kKeepDepthWrite, 0, 0, 0, 0, 0, 0x203, 1, 0, 4},
      {0x40000000, 0, 0, 0, 0, 0, 0x203, 0, 1, 4},  // a blended mesh
      {0x80000000 | MeshBlock::kKeepDepthWrite, 0, 0, 0, 0, 0, 0x203, 1, 1, 4},
      {0, 0x2, 0, 0, 0, 0, 0x203, 0, 1, 4},  // blended parameters
      {0, 0, 0, 0, 1, 0, 0x203, 0, 0, 4},
      {0, 0, MeshInstance::kAlphaDouble, 0, 0, 0, 0x203, 1, 0, 5},
      // A depth range of its own blends the groups but keeps depth writes.
      {0, 0, 0, 0, 0, 1, 0x203, 1, 1, 4},
  };
  for (const auto& k : cases) {
    st32(kMesh + MeshBlock::kMeshFlags, k.mesh_flags);
    set_pf(k.pf);
    st32(kInstance + MeshInstance::kInstanceFlags, k.instance_flags);
    st8(kRecord + RenderRecord::kParamsBit5, k.bit5);
    st8(kRecord + RenderRecord::kParamsBit4, k.bit4);
    st8(kRecord + RenderRecord::kRangeOverride, k.range_override);
    draw();
    ASSERT_EQ(draws_.size(), 2u);
    EXPECT_EQ(draws_[0].depth_func, k.depth_func) << k.mesh_flags << " " << k.pf;
    EXPECT_EQ(draws_[0].depth_write, k.depth_write) << k.mesh_flags << " " << k.pf;
    EXPECT_EQ(draws_[0].blend, k.blend) << k.mesh_flags << " " << k.pf;
    EXPECT_EQ(draws_[0].alpha_ref, k.blend != 0 ? 0u : 150u) << k.mesh_flags << " " << k.pf;
    EXPECT_EQ(draws_[0].alpha_op, k.alpha_op) << k.instance_flags;
    // The defaults come back whatever the record set.
    EXPECT_EQ(shadow(RenderState::kDepthFunc), 0x203u);
    EXPECT_EQ(shadow(RenderState::kDepthWrite), 1u);
    EXPECT_EQ(stage(0, GfxStageState::kAlphaOperation), 4u);
  }
}

// The screen-sampling mode: the reference direction taken into model space (through the
// transposed model matrix) and normalised into register 136, the screen constants in register
// 126, the capture texture on stage 0 with alpha blending and red, green and blue written; the
// groups draw without materials and without lights, skipping hidden and blending groups.
TEST_F(RecordDrawTest, TheScreenModeSamplesTheCaptureWithoutMaterialsOrLights) {
  constexpr uint32_t kScreenParams = 0x6A0000, kCapture = 0x6A1000;
  auto& screen = fake_unplaced(guest_unplaced::MeshBlock_SelectScreenProgram).pops(4);
  auto& alt = fake_unplaced(guest_unplaced::MeshBlock_SelectAltProgram).pops(4);
  // The model turns x into y: its transpose turns x into -y.
  put_floats(kRecord + RenderRecord::kModelMatrix,
             {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
  put_floats(kRenderer + Renderer::kReferenceDirection, {2, 0, 0, 9});
  stf32(kScreenParams, 0.75f);
  st32(kRecord + RenderRecord::kParams + RenderParams::kColourSource, kScreenParams);
  stf32(unplaced_datum(guest_unplaced_data::ScreenParamZ), 0.125f);
  stf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionDepthScale, 4.0f);
  st32(guest_data::ScreenPassObject + ScreenPassObject::kCaptureTexture, kCapture);
  light(0, 0, 1.0f);
  st32(kRecord + RenderRecord::kLightCount, 1);
  group(1, 5, 1, 0, 1);  // blending: skipped
  group(2, 2, 2, 0, 0);
  group(3, 4, 3, PrimitiveGroup::kGroupHidden, 0);
  st32(kMesh + MeshBlock::kGroupCount, 4);
  set_pf(0x2000);
  draw();
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].indices, kIndices);
  EXPECT_EQ(draws_[1].indices, kIndices + 2 * (5 + 7));
  EXPECT_EQ(apply_->count(), 0u);
  EXPECT_EQ(point_->count(), 0u);
  EXPECT_EQ(registers_[136], (std::vector<float>{0, -1, 0, 0}));
  EXPECT_EQ(registers_[126], (std::vector<float>{0.5f, 0.75f, 0.125f, 0.25f}));
  EXPECT_EQ(registers_.count(125), 0u);
  ASSERT_EQ(screen.count(), 1u);
  EXPECT_EQ(screen.call(0).ecx, kMesh);
  EXPECT_EQ(screen.call(0).args[0], kInstance);
  EXPECT_EQ(alt.count(), 0u);
  EXPECT_EQ(ld32(shadow_stage_texture(0)), kCapture);
  EXPECT_EQ(shadow(RenderState::kColourMask), 0x00010101u);
  EXPECT_EQ(shadow(RenderState::kBlendOp), 0x8006u);
  EXPECT_EQ(shadow(GfxRenderState::kBlendSource), 0x302u);
  EXPECT_EQ(shadow(GfxRenderState::kBlendDestination), 0x303u);
}

// The alternate mode: register 136 but not 126, its own program, and each drawn group applies
// the instance table's material with that material's texture addressing.
TEST_F(RecordDrawTest, TheAltModeAppliesTheInstanceTablesMaterials) {
  constexpr uint32_t kTable = 0x6B0000;
  auto& screen = fake_unplaced(guest_unplaced::MeshBlock_SelectScreenProgram).pops(4);
  auto& alt = fake_unplaced(guest_unplaced::MeshBlock_SelectAltProgram).pops(4);
  put_floats(kRecord + RenderRecord::kModelMatrix,
             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  put_floats(kRenderer + Renderer::kReferenceDirection, {0, 0, 4, 0});
  put_words(kTable, {0, material(3), material(2), material(1)});
  st32(kInstance + MeshInstance::kMaterialTable, kTable);
  st32(kTextures + 0x100 * 3 + DrawMaterial::kTextureFlags, DrawMaterial::kClampU);
  st32(kTextures + 0x100 * 2 + DrawMaterial::kTextureFlags, DrawMaterial::kClampV);
  group(0, 3, 0, 0, 0);
  group(1, 5, 1, 0, 0);
  group(2, 1, 2, 0, 2);  // blending: skipped, its material untouched
  st32(kMesh + MeshBlock::kGroupCount, 3);
  set_pf(0x4000);
  draw();
  ASSERT_EQ(alt.count(), 1u);
  EXPECT_EQ(alt.call(0).ecx, kMesh);
  EXPECT_EQ(alt.call(0).args[0], kInstance);
  EXPECT_EQ(screen.count(), 0u);
  EXPECT_EQ(registers_[136], (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(registers_.count(126), 0u);
  ASSERT_EQ(apply_->count(), 2u);
  EXPECT_EQ(apply_->call(0).ecx, material(3) + DrawMaterial::kBinding);
  EXPECT_EQ(apply_->call(1).ecx, material(2) + DrawMaterial::kBinding);
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].address_u, 3u);
  EXPECT_EQ(draws_[0].address_v, 1u);
  EXPECT_EQ(draws_[1].address_u, 1u);
  EXPECT_EQ(draws_[1].address_v, 3u);
  EXPECT_EQ(shadow(GfxRenderState::kBlendDestination), 0x303u);
}

// The reference direction's length and the factor UnitConstant / length stay on the x87 stack;
// the scaled components are stored into register 136. Direction (-12.6, 2.9, 3.3) through an
// identity model: every component differs in its last place between the precisions. Worked out
// with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(RecordDrawTest, TheReferenceDirectionIsNormalisedAtThePrecisionInForce) {
  fake_unplaced(guest_unplaced::MeshBlock_SelectAltProgram).pops(4);
  put_floats(kRecord + RenderRecord::kModelMatrix,
             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  put_floats(kRenderer + Renderer::kReferenceDirection, {-12.6f, 2.9f, 3.3f, 0});
  st32(kMesh + MeshBlock::kGroupCount, 0);
  set_pf(0x4000);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> d;
  };
  for (const Case& k : {Case{0x037F, {0xBF71BA6Cu, 0x3E5E8B1Eu, 0x3E7D3D33u, 0}},
                        Case{0x007F, {0xBF71BA6Bu, 0x3E5E8B1Du, 0x3E7D3D32u, 0}}}) {
    c.g_fpu_cw = k.cw;
    registers_.clear();
    draw();
    ASSERT_EQ(registers_.count(136), 1u);
    std::vector<uint32_t> d;
    for (float v : registers_[136]) d.push_back(bits(v));
    EXPECT_EQ(d, k.d) << k.cw;
  }
}

// Per-material features of the material loop: an environment-mapped texture sets bit 0x100 and
// loads its transform; a mesh with the projected texture samples the projector on stage 1 and
// sets bit 0x80 except for a group without projection; instance materials come from the table
// the instance was given.
TEST_F(RecordDrawTest, TheMaterialLoopSetsEachGroupsTextureFeatures) {
  constexpr uint32_t kTable = 0x6B0000, kProjectorTexture = 0x6C0000;
  auto& build = fake_unplaced(guest_unplaced::MeshBlock_BuildInstanceMaterials).pops(4);
  auto& env = fake_unplaced(guest_unplaced::VertexProgramSet_LoadEnvMapTransform).pops(12);
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kInstanceMaterials | MeshBlock::kProjectedTexture);
  put_words(kTable, {0, material(2), material(3)});
  st32(kInstance + MeshInstance::kMaterialTable, kTable);
  const uint32_t env_flags = DrawMaterial::kEnvironmentMapped | 0x00040000 | DrawMaterial::kClampV;
  st32(kTextures + 0x100 * 3 + DrawMaterial::kTextureFlags, env_flags);
  st32(guest_data::TextureProjector + TextureProjector::kSampledOwnTexture, kProjectorTexture);
  group(0, 3, 0, 0, 0);
  group(1, 5, 1, PrimitiveGroup::kNoProjection, 0);
  draw();
  ASSERT_EQ(build.count(), 1u);
  EXPECT_EQ(build.call(0).ecx, kMesh);
  EXPECT_EQ(build.call(0).args[0], kRecord);
  ASSERT_EQ(apply_->count(), 2u);
  EXPECT_EQ(apply_->call(0).ecx, material(2) + DrawMaterial::kBinding);
  EXPECT_EQ(apply_->call(1).ecx, material(3) + DrawMaterial::kBinding);
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].feature_mask & 0x180u, VertexProgramSet::kProjectedTexture);
  EXPECT_EQ(draws_[1].feature_mask & 0x180u, VertexProgramSet::kGeneratedTexCoords);
  EXPECT_EQ(draws_[1].address_v, 3u);
  ASSERT_EQ(env.count(), 1u);
  EXPECT_EQ(env.call(0).ecx, guest_data::VertexProgramSet);
  EXPECT_EQ(env.call(0).args[0], kRecord + RenderRecord::kModelMatrix);
  EXPECT_EQ(env.call(0).args[1], kRecord + RenderRecord::kViewMatrix);
  EXPECT_EQ(env.call(0).args[2], env_flags);
  // Stage 1 sampled the projector's texture through its transform; the restore unbinds it.
  ASSERT_EQ(projector_->count(), 1u);
  EXPECT_EQ(projector_->call(0).ecx, guest_data::TextureProjector);
  EXPECT_EQ(projector_->call(0).args[0], kRecord + RenderRecord::kModelMatrix);
  EXPECT_EQ(ld32(shadow_stage_texture(1)), 0u);
}

// Stream 0: the instance's current deformed copy when it has copies and changed vertices (or the
// mesh is rigid only), the copy cursor moving on and wrapping after the third, but not in a
// projector pass; otherwise the mesh's own vertex buffer.
TEST_F(RecordDrawTest, StreamZeroTakesTheInstancesCurrentCopy) {
  constexpr uint32_t kCopy = 0x6D0000;
  const uint32_t stream0 = guest_data::VertexProgramSet + VertexProgramSet::kStreams;
  st32(kInstance + MeshInstance::kCurrentCopy, kCopy);
  const struct {
    uint32_t instance_flags, mesh_flags;
    uint8_t projector;
    uint32_t cursor_before, cursor_after;
    bool copy;
  } cases[] = {
      {MeshInstance::kVerticesChanged | MeshInstance::kHasCopies, 0, 0, 0, 1, true},
      {MeshInstance::kVerticesChanged | MeshInstance::kHasCopies, 0, 0, 2, 0, true},
      {MeshInstance::kHasCopies, MeshBlock::kRigidOnly, 0, 1, 2, true},
      {MeshInstance::kVerticesChanged | MeshInstance::kHasCopies, 0, 1, 1, 1, true},
      {MeshInstance::kHasCopies, 0, 0, 1, 1, false},
      {MeshInstance::kVerticesChanged, 0, 0, 1, 1, false},
  };
  for (const auto& k : cases) {
    st32(kInstance + MeshInstance::kInstanceFlags, k.instance_flags);
    st32(kMesh + MeshBlock::kMeshFlags, k.mesh_flags);
    st8(kRecord + RenderRecord::kProjectorPass, k.projector);
    st32(kInstance + MeshInstance::kCopyCursor, k.cursor_before);
    draw();
    EXPECT_EQ(ld32(stream0 + StreamSlot::kBuffer),
              k.copy ? kCopy : kMesh + MeshBlock::kVertexBufferHeader)
        << k.instance_flags << " " << k.mesh_flags;
    EXPECT_EQ(ld32(stream0 + StreamSlot::kStride), 24u);
    EXPECT_EQ(ld32(kInstance + MeshInstance::kCopyCursor), k.cursor_after)
        << k.instance_flags << " " << k.mesh_flags << " " << int(k.projector);
  }
}

// The colour blend's stream and rows: stream 2 (after the frame streams when the mesh has
// frames); a posed record takes stream 3 and attribute row 1, a deformed one (vertices unchanged,
// not rigid only) applies its inputs with row 1, and with a morph set and frame streams both rows
// become 2 on the stream after the frames. A posed record whose vertices changed writes its
// attribute into row 1 but applies its inputs with row 0.
TEST_F(RecordDrawTest, TheColourBlendsStreamAndRowsFollowThePoseAndTheFrames) {
  constexpr uint32_t kColourChunk = 0x604000, kFrameChunk = 0x605000, kSlots = 0x606000;
  constexpr uint32_t kPose = 0x690000, kMorph = 0x691000;
  auto& inputs = fake_unplaced(guest_unplaced::VertexProgramSet_ApplyInputs).pops(4);
  auto& attribute = fake_unplaced(guest_unplaced::VertexProgramSet_SetAttribute).pops(28);
  const uint32_t entry = kMesh + MeshBlock::kChunkDirectory;
  st32(entry, ((kColourChunk - entry) << ChunkEntry::kOffsetShift) | MeshBlock::kChunkColourSets);
  st32(kColourChunk + ColourSetsChunk::kSetCount, 1);
  const uint32_t entry2 = entry + ChunkEntry::kSize;
  st32(entry2,
       ((kFrameChunk - entry2) << ChunkEntry::kOffsetShift) | MeshBlock::kChunkVertexFrames);
  st32(kFrameChunk + VertexFramesChunk::kFrameCount, 1);
  st32(kMesh + MeshBlock::kAnimSlots, kSlots);
  st8(kRecord + RenderRecord::kParams + RenderParams::kLayer0Blend, 128);
  st32(kRecord + RenderRecord::kPose, kPose);
  st32(kPose + PoseState::kMorphState, kMorph);
  const struct {
    bool frames, posed, changed, rigid;
    int32_t morph_set;
    uint32_t stream, attribute_row, input_row;
  } cases[] = {
      {false, false, false, false, 0, 2, 0, 0}, {true, false, false, false, 0, 4, 0, 0},
      {false, true, true, false, 0, 3, 1, 0},   {false, true, false, true, 0, 3, 1, 0},
      {false, true, false, false, 0, 3, 1, 1},  // a morph set but no frame streams
      {true, true, false, false, 0, 5, 2, 2},   {true, true, false, false, -1, 3, 1, 1},
      {true, true, true, false, 0, 5, 1, 0},
  };
  for (const auto& k : cases) {
    st16(kMesh + MeshBlock::kChunkMask, (1u << MeshBlock::kChunkColourSets) |
                                            (k.frames ? 1u << MeshBlock::kChunkVertexFrames : 0));
    st32(kInstance + MeshInstance::kInstanceFlags,
         (k.posed ? MeshInstance::kPosed : 0) | (k.changed ? MeshInstance::kVerticesChanged : 0));
    st32(kMesh + MeshBlock::kMeshFlags, k.rigid ? MeshBlock::kRigidOnly : 0);
    st32(kMorph + MorphState::kMorphSetIndex, static_cast<uint32_t>(k.morph_set));
    inputs.clear();
    attribute.clear();
    draw();
    ASSERT_EQ(inputs.count(), 1u);
    EXPECT_EQ(inputs.call(0).args[0], k.input_row) << k.frames << k.posed << k.changed << k.rigid;
    // The colour attribute is the last one set.
    ASSERT_FALSE(attribute.calls().empty());
    const auto& colour = attribute.calls().back();
    EXPECT_EQ(colour.args[0], 0x40u);
    EXPECT_EQ(colour.args[1], k.attribute_row) << k.frames << k.posed << k.changed << k.rigid;
    EXPECT_EQ(colour.args[2], 14u);
    EXPECT_EQ(colour.args[3], k.stream) << k.frames << k.posed << k.changed << k.rigid;
    const uint32_t stream =
        guest_data::VertexProgramSet + VertexProgramSet::kStreams + k.stream * StreamSlot::kSize;
    EXPECT_EQ(ld32(stream + StreamSlot::kBuffer), 0u);  // given back after the draw
  }
}

}  // namespace record_draw_test

namespace record_draw_test {

// A lit draw: the fixed-light block's directions and colours with the model matrix (bit 0x04),
// the point lights' positions, colours and ranges and the spot lights' positions, colours and
// directions handed over as lists.
TEST_F(RecordDrawTest, TheLitDrawHandsTheLightListsToTheVertexPrograms) {
  constexpr uint32_t kBlock = 0x6E0000;
  std::vector<float> point_positions, point_ranges, spot_directions;
  point_->does([&](GuestContext&, const FakeCall& k) {
    point_positions = floats_at(k.args[1], 4 * k.args[0]);
    point_ranges = floats_at(k.args[3], k.args[0]);
  });
  spot_->does([&](GuestContext&, const FakeCall& k) {
    spot_directions = floats_at(k.args[4], 4 * k.args[0]);
  });
  st32(kRecord + RenderRecord::kParams + RenderParams::kColourSource, kBlock);
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kFixedLights);
  light(0, 0, 1.5f);
  light(1, 2, 3.0f);
  put_floats(kLights + 0x100 + LightSource::kDirection, {0, -1, 0, 0});
  light(2, 0, 2.5f);
  st32(kRecord + RenderRecord::kLightCount, 3);
  draw();
  ASSERT_EQ(fixed_->count(), 1u);
  EXPECT_EQ(fixed_->call(0).args[0], kBlock);
  EXPECT_EQ(fixed_->call(0).args[1], kBlock + 48);
  EXPECT_EQ(fixed_->call(0).args[2], kRecord + RenderRecord::kModelMatrix);
  EXPECT_EQ(point_positions, (std::vector<float>{0, 0, 0, 1, 2, 0, 0, 1}));
  EXPECT_EQ(point_ranges, (std::vector<float>{1.5f, 2.5f}));
  EXPECT_EQ(point_->call(0).args[4], kRecord + RenderRecord::kModelMatrix);
  EXPECT_EQ(spot_directions, (std::vector<float>{0, -1, 0, 0}));
  EXPECT_EQ(spot_->call(0).ecx, guest_data::VertexProgramSet);
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].feature_mask & 0x7Cu, 0x04u | 0x08u | 0x20u);
  // An additive group keeps the fixed lights but drops the others.
  group(1, 5, 1, 0, 1);
  draw();
  EXPECT_EQ(draws_[1].feature_mask & 0x7Cu, 0x04u);
}

}  // namespace record_draw_test

namespace record_draw_test {

// A posed record drawn with the deformation set-up itself: the pose the record was submitted with
// is a model's draw record, and its bone's matrix reaches the bone slot's registers.
class PosedDrawTest : public RecordDrawTest {
 protected:
  bool fakes_deformation() const override { return false; }
};

TEST_F(PosedDrawTest, APosedRecordIsDrawnWithItsBoneMatrices) {
  constexpr uint32_t kPose = 0x690000, kList = 0x690100, kBindings = 0x690200;
  constexpr uint32_t kBinding = 0x690300, kModel = 0x691000, kHolder = 0x692000;
  constexpr uint32_t kEntry = 0x693000, kAsset = 0x694000, kMatrices = 0x695000;
  constexpr uint32_t kSkinBuffer = 0x696000;
  st32(kRecord + RenderRecord::kPose, kPose);
  st32(kInstance + MeshInstance::kInstanceFlags, MeshInstance::kPosed);
  put_words(kPose, {kList, kModel, kBindings, 0, 0});
  st32(kList + MorphState::kMorphSetIndex, 0xFFFFFFFFu);
  st32(kBindings, kBinding - kBindings);  // binding index 0
  st32(kBinding + BoneGroup::kBoneCount, 1);
  st32(kBinding + BoneGroup::kBones, 8);  // the bone bytes right after the binding: bone 0
  st32(kModel + SkinModel::kBoneMatrices, kMatrices);
  st32(kModel + SkinModel::kVariantStates, kHolder);
  st32(kEntry + SkinEntry::kObject, kAsset);
  st32(kAsset + SkinAsset::kBindOffsets, 0x100);  // bone 0's bind offset: zero
  put_floats(kMatrices, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1});
  st32(guest_data::BoneRegisterTable, 110);
  fake(guest_addr::PackageRef_Lookup116, "PackageRef_Lookup116").returns(kEntry);
  fake(guest_addr::ModelRig_GetCurrentNodeMap, "GetCurrentNodeMap").returns(0);
  fake(guest_addr::BufferHeaders_InitEntry, "BufferHeaders_InitEntry").returns(kSkinBuffer);
  draw();
  ASSERT_FALSE(draws_.empty());
  EXPECT_NE(draws_[0].feature_mask & VertexProgramSet::kSkinning, 0u);
  // A zero bind offset: the bone's matrix as it is, transposed, three rows from register 110.
  EXPECT_EQ(registers_[110], (std::vector<float>{1, 0, 0, 4}));
  EXPECT_EQ(registers_[111], (std::vector<float>{0, 1, 0, 5}));
  EXPECT_EQ(registers_[112], (std::vector<float>{0, 0, 1, 6}));
}

}  // namespace record_draw_test

namespace record_draw_test {

// Records made by the submission itself and then drawn: the globals that the parts of the title
// around the renderer write (the picked lights, the reversed-winding flag, the current pose) reach
// the draw through the record, each written and read by the real routines on both sides.
class DrawChainTest : public RecordDrawTest {
 protected:
  static constexpr uint32_t kView = 0x6F0000;
  bool fakes_deformation() const override { return false; }
  void SetUp() override {
    RecordDrawTest::SetUp();
    st32(guest_data::CurrentPackageRoot, kOwner);
    st32(guest_data::CurrentConsole, kView);
    put_identity_matrix(guest_data::WorldMatrix);
    put_identity_matrix(kRenderer + Renderer::kViewProjection);
    // The view's list keeps the record: here the one record the draw then draws.
    fake_unplaced(guest_unplaced::RenderList_AppendCopies)
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          guest_copy(kRecord, k.args[0], RenderRecord::kSize);
          ++submitted_;
        });
  }
  // The mesh submitted as a part of the scene would submit it (from guest code).
  static void submit_mesh(GuestContext& g) {
    g.ucall_this(0x1234, guest_unplaced::MeshBlock_Submit, kMesh, kInstance, 0u);
  }
  int submitted_ = 0;
};

// The light set's pick for the mesh's bounds box is what the draw hands to the vertex programs:
// the records of the pool, read as light sources, a point light from a record made without a
// position and a spot light from one made with a position; the one out of reach is not drawn.
TEST_F(DrawChainTest, ThePickedLightsAreTheOnesTheDrawLoads) {
  constexpr uint32_t kPool = 0x6A0000, kChunk = 0x6A2000;
  std::vector<float> point_positions, point_colours, point_ranges;
  std::vector<float> spot_positions, spot_colours, spot_directions;
  point_->does([&](GuestContext&, const FakeCall& k) {
    point_positions = floats_at(k.args[1], 4 * k.args[0]);
    point_colours = floats_at(k.args[2], 4 * k.args[0]);
    point_ranges = floats_at(k.args[3], k.args[0]);
  });
  spot_->does([&](GuestContext&, const FakeCall& k) {
    spot_positions = floats_at(k.args[1], 4 * k.args[0]);
    spot_colours = floats_at(k.args[2], 4 * k.args[0]);
    spot_directions = floats_at(k.args[4], 4 * k.args[0]);
  });
  stf32(guest_data::PadPressureScale, 0.5f);  // the colour bytes' scale
  st32(kPool + LightPool::kChunks, kChunk);
  st32(kPool + LightPool::kRecordCount, 3);
  const uint32_t r0 = kChunk, r1 = kChunk + LightRecord::kSize, r2 = r1 + LightRecord::kSize;
  icall_this(guest_addr::LightRecord_Init, r0, 0x40302010u, 0.0f, 1.0f);
  put_floats(r0 + LightRecord::kPoint, {1, 0, 0, 1});
  icall_this(guest_addr::LightRecord_Init, r1, 0x40302010u, 0.0f, 1.0f);
  put_floats(r1 + LightRecord::kPoint, {10, 0, 0, 1});  // out of reach of the box
  constexpr uint32_t kGiven = 0x6A1000;
  put_floats(kGiven, {0, -1, 0, 0});
  icall_this(guest_addr::LightRecord_InitAt, r2, 0x04030201u, kGiven, 0.0f, 2.0f);
  put_words(kPool + LightPool::kLeafList, {0x00020100});
  st32(kPool + LightPool::kLeafListLength, 3);
  st32(guest_data::ActiveLightingObject, kPool);
  // The mesh's bounds: the cube from -1 to 1 around the origin of the world.
  put_floats(kMesh + MeshBlock::kBoundsA, {-1, -1, -1, 1});
  put_floats(kMesh + MeshBlock::kBoundsB, {1, 1, 1, 1});
  EXPECT_EQ(call_this(MeshBlock_Submit, kMesh, kInstance, 0u), 8);
  ASSERT_EQ(submitted_, 1);
  EXPECT_EQ(ld32(kRecord + RenderRecord::kLightCount), 2u);
  draw();
  EXPECT_EQ(point_positions, (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(point_colours, (std::vector<float>{8, 16, 24, 32}));
  EXPECT_EQ(point_ranges, (std::vector<float>{1}));
  EXPECT_EQ(spot_positions, (std::vector<float>{0, 0, 0, 0}));  // its point: cleared when made
  EXPECT_EQ(spot_directions, (std::vector<float>{0, -1, 0, 0}));  // the position it was made with
  EXPECT_EQ(spot_colours, (std::vector<float>{0.5f, 1, 1.5f, 2}));
  ASSERT_FALSE(draws_.empty());
  EXPECT_EQ(draws_[0].feature_mask & 0x7Cu, 0x08u | 0x20u);  // one point light, one spot light
}

// A mesh drawn by the mirror pass is drawn with the faces' winding reversed; the same mesh
// drawn after the pass is culled as usual.
TEST_F(DrawChainTest, TheMirrorPassesRecordsAreCulledWithTheWindingReversed) {
  constexpr uint32_t kManager = 0x1000000, kHeads = 0x1010000, kPackages = 0x1020000;
  constexpr uint32_t kPackage = 0x1100000, kStates = 0x1110000, kObject = 0x1200000;
  constexpr uint32_t kObjectTable = 0x1300000, kObjectDraw = 0x1300100;
  stf32(guest_data::FloatMinusOne, -1.0f);
  put_identity_matrix(guest_data::DrawBaseMatrix);
  st32(kManager + AssetManager::kGroupHeads, kHeads);
  put_words(kPackages, {kPackage});
  st32(kManager + AssetManager::kPackages + WordList::kCount, 1);
  st32(kManager + AssetManager::kPackages + WordList::kData, kPackages);
  st32(kPackage + Package::kCellSet + CellSet::kStateData, kStates);
  st8(kStates + CellState::kSize + CellState::kLevel, 1);
  put_vtable(kObjectTable, {0, 0, 0, 0, 0, 0, 0, 0, 0, kObjectDraw});
  put_object(kObject, kObjectTable);
  st16(kObject + SceneObject::kLocationCode, 0x0001);  // cell 1 of the first package
  const uint32_t node = kObject + 0x100;
  st32(node + ListNode::kOwner, kObject);
  icall_this(guest_addr::List_Append, kHeads + List::kSize * AssetManagerGroup::kMirror, node);
  fake(guest_addr::Matrix4_InverseRigid, "Matrix4_InverseRigid")
      .pops(4)
      .does([](GuestContext&, const FakeCall& k) { guest_copy(k.args[0], k.ecx, 64); });
  uint32_t flip_seen = 0;
  fake(kObjectDraw, "ObjectDraw").pops(8).does([&](GuestContext& g, const FakeCall&) {
    flip_seen = ld8(guest_data::FlipWinding);
    submit_mesh(g);
  });
  EXPECT_EQ(call_this(AssetManager_DrawMirrorPass, kManager), 0);
  ASSERT_EQ(submitted_, 1);
  EXPECT_EQ(flip_seen, 1u);
  EXPECT_EQ(ld8(kRecord + RenderRecord::kFlipWinding), 1);
  draw();
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].cull, 0x900u);  // clockwise
  // After the pass the flag is back off, and so is the next record's.
  EXPECT_EQ(call_this(MeshBlock_Submit, kMesh, kInstance, 0u), 8);
  draw();
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].cull, 0x901u);
}

}  // namespace record_draw_test

namespace record_draw_test {

// A posed model drawn part by part: the model's skinning walk writes the draw record of each
// part, the model's part drawing names the part's record as the current pose while the part
// submits its mesh, and the record draw's deformation reads that pose: the model's bones, the
// part's bone group of the variant's mesh data and the part's weight header of the same data.
class PosedModelChainTest : public DrawChainTest {
 protected:
  static constexpr uint32_t kModel = 0x6B0000;    // the model (its rig)
  static constexpr uint32_t kLayer = 0x6B1000;    // its current variant
  static constexpr uint32_t kBuffers = 0x6B2000;  // the variant's part buffers (104 bytes each)
  static constexpr uint32_t kDrawRecords = 0x6B3000;
  static constexpr uint32_t kPackage = 0x6B4000, kRoot = 0x6B4100, kNodes = 0x6B4200;
  static constexpr uint32_t kEntryBase = 0x6B5000, kEntryMesh = 0x6B5100;
  static constexpr uint32_t kBase = 0x6B6000;      // the model's base data
  static constexpr uint32_t kMeshData = 0x6B7000;  // the variant's mesh data
  static constexpr uint32_t kLists = 0x6B7200, kGroupTable = 0x6B7300, kGroup = 0x6B7400;
  static constexpr uint32_t kBoneBytes = 0x6B7440, kHeaders = 0x6B7500;
  static constexpr uint32_t kPart = 0x6B8000, kPartTable = 0x6B8800, kPartDraw = 0x6B8900;
  static constexpr uint32_t kMatrices = 0x6B9000, kNodeMap = 0x6BA000;
  static constexpr uint32_t kInfluences = 0x6BB000;

  static void put_selfrel(uint32_t at, uint32_t target) { st32(at, target - at); }
  void SetUp() override {
    DrawChainTest::SetUp();
    // The model: its base data's and its variant's references, bone matrices, variant 0 current.
    st32(kModel + SkinModel::kBoneMatrices, kMatrices);
    st32(kModel + SkinModel::kVariantState, kLayer);
    st32(kModel + SkinModel::kVariantStates, kLayer);
    put_words(kLayer + SkinVariant::kPartBuffers, {kBuffers, kDrawRecords});
    st32(kLayer + SkinVariant::kMeshRef, kPackage);
    st32(kPackage + SkinPackage::kRoot, kRoot);
    st32(kEntryBase + SkinEntry::kObject, kBase);
    st32(kEntryMesh + SkinEntry::kObject, kMeshData);
    // Both resolutions of a reference, by which reference it is.
    for (uint32_t getter : {guest_addr::PackageRef_Get116, guest_addr::PackageRef_Lookup116}) {
      fake(getter, "PackageRef").does([](GuestContext& g, const FakeCall& k) {
        g.g_eax = k.ecx == kModel + SkinModel::kBaseRef   ? kEntryBase
                  : k.ecx == kLayer + SkinVariant::kMeshRef ? kEntryMesh
                                                            : 0;
      });
    }
    fake(guest_addr::DataTable20_FindEntry, "DataTable20_FindEntry")
        .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kRoot ? kNodes : 0; });
    // The mesh data: one part list of one part (the node table's entry 0, not a group), no
    // channel; its bone group: bone 3; the part's weight entry built when the data was bound.
    put_words(kMeshData + VariantMesh::kListCountA, {1, kLists - (kMeshData + VariantMesh::kLists), 0});
    put_selfrel(kLists + MeshPartList::kBoneGroups, kGroupTable);
    st32(kLists + MeshPartList::kPartCount, 1);
    st32(kLists + MeshPartList::kChannel, 0xFFFFFFFFu);
    put_selfrel(kGroupTable, kGroup);
    st32(kGroup + BoneGroup::kBoneCount, 1);
    put_selfrel(kGroup + BoneGroup::kBones, kBoneBytes);
    put_selfrel(kGroup + BoneGroup::kInfluences, kInfluences);
    st8(kBoneBytes, 3);
    st32(kMeshData + GeometrySet::kHeaders, kHeaders);
    st32(kNodes + SkinEntry::kObject, kPart);
    put_vtable(kPartTable, {kPartTable + 0x80, 0, 0, kPartDraw});
    put_object(kPart, kPartTable);
    fake(kPartTable + 0x80, "PartDescriptor").returns(0);
    st16(kPart + RigPartObject::kRecordCount, 1);
    // Bone 3 moved by (4, 5, 6), bone 1 by (7, 8, 9); zero bind offsets (the base data's +64
    // leads to zeros).
    put_floats(kMatrices + 3 * 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1});
    put_floats(kMatrices + 1 * 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});
    st32(kBase + SkinAsset::kBindOffsets, 0x100);
    st32(guest_data::BoneRegisterTable, 110);
    // The part's own drawing submits its mesh, the instance posed since its first draw.
    st32(kInstance + MeshInstance::kInstanceFlags, MeshInstance::kPosed);
    part_draw_ = &fake(kPartDraw, "PartDraw").pops(8).does([this](GuestContext& g, const FakeCall&) {
      pose_seen_ = ld32(guest_data::PartDrawRecord);
      submit_mesh(g);
    });
  }
  // The model's frame: the skinning walk, then the drawing of its parts, then the record drawn.
  void draw_model() {
    EXPECT_EQ(call_this(RenderModel_SkinParts, kModel, 0u), 4);
    constexpr uint32_t kCallerMatrix = 0x6BC000;
    put_identity_matrix(kCallerMatrix);
    EXPECT_EQ(icall_this(guest_addr::ModelRig_DrawParts, kModel, kCallerMatrix), 4);
    ASSERT_EQ(submitted_, 1);
    EXPECT_EQ(ld32(guest_data::PartDrawRecord), 0u) << "no pose after the parts";
    draw();
  }
  FakeGuestFunction* part_draw_ = nullptr;
  uint32_t pose_seen_ = 0;
};

TEST_F(PosedModelChainTest, ThePoseAPartDrawSetsIsTheOneTheBonePassReads) {
  draw_model();
  EXPECT_EQ(pose_seen_, kDrawRecords) << "the part's draw record, as the skinning walk wrote it";
  EXPECT_EQ(ld32(kRecord + RenderRecord::kPose), kDrawRecords);
  EXPECT_EQ(ld32(kDrawRecords + MeshDrawRecord::kModel), kModel);
  ASSERT_FALSE(draws_.empty());
  EXPECT_NE(draws_[0].feature_mask & VertexProgramSet::kSkinning, 0u);
  // Bone 3 of the part's group: its matrix transposed, three rows from the slot's register.
  EXPECT_EQ(registers_[110], (std::vector<float>{1, 0, 0, 4}));
  EXPECT_EQ(registers_[111], (std::vector<float>{0, 1, 0, 5}));
  EXPECT_EQ(registers_[112], (std::vector<float>{0, 0, 1, 6}));
  // The weight stream: the header of the part's influences, built into the mesh data's entry.
  const uint32_t header = kHeaders + BufferHeaderEntry::kHeader;
  EXPECT_EQ(ld32(header + 4), kInfluences);
  const uint32_t slot =
      guest_data::VertexProgramSet + VertexProgramSet::kStreams + 2 * StreamSlot::kSize;
  EXPECT_EQ(ld32(slot + StreamSlot::kBuffer), header);
  EXPECT_EQ(ld32(slot + StreamSlot::kStride), 20u);
}

// The current variant's bone map renumbers the group's bones for the bone pass as it does for
// the processor's skinning: bone 3 of the group is the model's bone 1.
TEST_F(PosedModelChainTest, TheCurrentVariantsBoneMapRenumbersTheBones) {
  st8(kNodeMap + 3, 1);
  st32(kLayer + RigLayer::kNodeMap, kNodeMap);
  draw_model();
  EXPECT_EQ(registers_[110], (std::vector<float>{1, 0, 0, 7}));
  EXPECT_EQ(registers_[111], (std::vector<float>{0, 1, 0, 8}));
  EXPECT_EQ(registers_[112], (std::vector<float>{0, 0, 1, 9}));
}

}  // namespace record_draw_test
