// Emitter: the trail emitter class of the effect sets, which draws its trail as triangle strips
// between neighbouring columns of trail records, row by row or along a Catmull-Rom spline, with
// additive, reverse-subtract or alpha blending.
#pragma once

#include <cstdint>

// Emitter (208 bytes; virtual table guest_data::Emitter_vtable) over the trail emitter base.
namespace TrailEmitter {
inline constexpr uint32_t kSize = 208;
inline constexpr uint32_t kPackage = 16;   // PackageRef of the TrailDef
inline constexpr uint32_t kLength = 108;   // float: trail length L
inline constexpr uint32_t kColumns = 124;  // table of column record arrays
inline constexpr uint32_t kSegments = 148; // spline sub-steps per row S
inline constexpr uint32_t kWord204 = 204;  // cleared by the constructor
inline constexpr uint32_t kMinRows = 3;    // a trail is drawn from four rows on
}  // namespace TrailEmitter

// TrailDef fields the drawing reads.
namespace TrailDef {
inline constexpr uint32_t kBlendFlags = 24;
inline constexpr uint32_t kAlphaFade = 44;
inline constexpr uint32_t kColourFade = 56;
inline constexpr uint32_t kColumnCount = 84;
inline constexpr uint32_t kTexture = 96;   // texture record index
inline constexpr uint32_t kAdditive = 0x08;
inline constexpr uint32_t kSubtractive = 0x10;
}  // namespace TrailDef

// TrailRecord (32 bytes): position, texture coordinates, colour bytes.
namespace TrailRecord {
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kAlong = 16;
inline constexpr uint32_t kAcross = 20;
inline constexpr uint32_t kRed = 28;
inline constexpr uint32_t kGreen = 29;
inline constexpr uint32_t kBlue = 30;
inline constexpr uint32_t kAlpha = 31;
}  // namespace TrailRecord

// TrailVertex (28 bytes): x, y, z, w, ARGB colour, coordinate along and across the trail.
namespace TrailVertex {
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kWords = 7;
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kW = 12;
inline constexpr uint32_t kColour = 16;
inline constexpr uint32_t kAlong = 20;
inline constexpr uint32_t kAcross = 24;
inline constexpr uint32_t kTriangleStrip = 6;
}  // namespace TrailVertex

// The package's texture records: data root +72 holds a record whose +8 is a table of chunks of
// 64 records of 80 bytes; the object at record +12 binds itself through its slot 3.
namespace TrailTextures {
inline constexpr uint32_t kRootRecord = 72;
inline constexpr uint32_t kChunks = 8;
inline constexpr uint32_t kChunkShift = 6;
inline constexpr uint32_t kChunkMask = 63;
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kObject = 12;
inline constexpr uint32_t kSlotBind = 3;
}  // namespace TrailTextures

// Offsets in the renderer's state shadow (guest_data::RenderStateShadow) of the states the
// trails write; the depth mode has its own name (guest_data::RenderStateShadowDepthMode).
namespace TrailShadow {
inline constexpr uint32_t kTexture0 = 0x0;
inline constexpr uint32_t kTexture1 = 0x4;
inline constexpr uint32_t kBlendEnable = 0xFC;
inline constexpr uint32_t kBlendSource = 0x108;
inline constexpr uint32_t kBlendDest = 0x10C;
inline constexpr uint32_t kZWrite = 0x110;
inline constexpr uint32_t kBlendEquation = 0x138;
inline constexpr uint32_t kFogEnable = 0x180;       // fog enable
inline constexpr uint32_t kCull = 0x25C;
inline constexpr uint32_t kStage0State16 = 0x2E8;  // texture-stage block: stage 0, state 16
inline constexpr uint32_t kStage1State12 = 0x358;  // stage 1, state 12
}  // namespace TrailShadow

// The graphics library's state block, from its dirty-bit word (guest_data::Gfx_DirtyFlags, +0)
// on: the library's copies of the texture-stage states (from +8, guest_data::Gfx_TextureStageStates)
// and of the render states (guest_data::Gfx_RenderStates).
namespace GfxState {
inline constexpr uint32_t kDirty = 0x0;
inline constexpr uint32_t kStage0State16 = 0x48;  // deferred texture-stage words from +8
inline constexpr uint32_t kStage1State12 = 0xB8;
inline constexpr uint32_t kBlendEnable = 0x2F4;
inline constexpr uint32_t kBlendSource = 0x300;
inline constexpr uint32_t kBlendDest = 0x304;
inline constexpr uint32_t kZWrite = 0x308;
inline constexpr uint32_t kBlendEquation = 0x330;
inline constexpr uint32_t kFogEnable = 0x378;      // fog enable
inline constexpr uint32_t kDirty800 = 0x800;     // texture-stage states 12 to 19
inline constexpr uint32_t kDirty2000 = 0x2000;
inline constexpr uint32_t kMethodFlag = 1u << 18;  // ECX of the push-buffer writer: one method
}  // namespace GfxState

// NV2A methods and values the trails write.
namespace TrailGpu {
inline constexpr uint32_t kMethodBlendEnable = 0x304;
inline constexpr uint32_t kMethodBlendSource = 0x344;
inline constexpr uint32_t kMethodBlendDest = 0x348;
inline constexpr uint32_t kMethodBlendEquation = 0x350;
inline constexpr uint32_t kMethodZWrite = 0x35C;
inline constexpr uint32_t kSrcAlpha = 0x302;
inline constexpr uint32_t kOneMinusSrcAlpha = 0x303;
inline constexpr uint32_t kOne = 1;
inline constexpr uint32_t kFuncAdd = 0x8006;
inline constexpr uint32_t kFuncReverseSubtract = 0x800B;
inline constexpr uint32_t kCullRestored = 0x901;
inline constexpr uint32_t kDepthMode = 2;
inline constexpr uint32_t kStage0State16Drawing = 5;
inline constexpr uint32_t kStage0State16Restored = 4;
inline constexpr uint32_t kTransformConstant = 0x60;  // first constant of the transform
inline constexpr uint32_t kTrailVertexProgram = 7;  // selection entry of the trail vertices
inline constexpr uint32_t kRendererSlotA = 6;
inline constexpr uint32_t kRendererSlotB = 8;
}  // namespace TrailGpu

// The selection fields of the title's vertex-program set (guest_data::VertexProgramSet): the
// entry applied last, and per selection entry its handle and its flag byte (1: load the
// program, else select it).
namespace VertexProgramSetSelection {
inline constexpr uint32_t kSelectedIndex = 7244;  // -1 = none
inline constexpr uint32_t kHandles = 7248;        // + 4 k
inline constexpr uint32_t kFlags = 7328;          // + k
inline constexpr uint8_t kLoad = 1;
}  // namespace VertexProgramSetSelection
