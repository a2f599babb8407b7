// The 3-D view (ArrayHost) over the text-console window: its own fields and render lists, the sort
// entries of its passes, the window fields its frame reads, and the fields of the particle items
// the priority pass sorts.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/vector_maths/effect_instance.h"

// Window fields beyond those of title/engine/core/memory.h, in the window record's order.
namespace ConsoleWindow {
inline constexpr uint32_t kSpareRect = 40;      // 2 x s32, 0 from the constructor
inline constexpr uint32_t kCellWidth = 48;      // s32
inline constexpr uint32_t kCellHeight = 52;     // s32
inline constexpr uint32_t kEffectFlags = 116;   // low byte: the screen effects
inline constexpr uint32_t kClearColour = 120;   // bytes red, green, blue, alpha
inline constexpr uint32_t kFrameColour = 124;
inline constexpr uint32_t kFocusFrameColour = 128;
inline constexpr uint32_t kSpareByte = 140;
inline constexpr uint32_t kAuxBlocks = 180;     // GrowArray of block pointers
inline constexpr uint32_t kOverlayList = 196;   // GrowArray of overlay block pointers
inline constexpr uint32_t kSpareCount = 228;    // s32, 2 from the constructor
inline constexpr uint32_t kPostEffect = 240;    // 16 f32 words
inline constexpr uint32_t kPostEffectWords = 16;
inline constexpr uint32_t kTintColour = 304;
inline constexpr uint32_t kSize = 312;
inline constexpr int32_t kCellPixels = 12;
inline constexpr uint32_t kFrameColourValue = 0xFF505050;  // {80, 80, 80, 255}
inline constexpr uint32_t kFocusColourValue = 0xFF808080;  // {128, 128, 128, 255}
inline constexpr uint32_t kArrayGrowth = 16;
inline constexpr uint32_t kSpareCountValue = 2;
// viewFlags bits read by the view's frame.
inline constexpr uint32_t kClearArea = 0x2;
inline constexpr uint32_t kClearDepth = 0x4;
inline constexpr uint32_t kShowsGrid = 0x8;
inline constexpr uint32_t kFrameOutline = 0x400;
inline constexpr uint32_t kClearAlpha = 1u << 20;
// Virtual slots: the deleting destructor, and the three drawing operations in a row (the window
// base's line, outline and filled-box operations are slots 51 to 53).
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kSlotDrawLine = 51;
inline constexpr uint32_t kSlotDrawRectOutline = 52;
inline constexpr uint32_t kSlotFillRect = 53;
}  // namespace ConsoleWindow

// ArrayHost (624 bytes, guest_data::ArrayHost_vtable): the window, then its own fields.
namespace ArrayHost {
inline constexpr uint32_t kDevice = 312;       // the renderer's device at construction, or 0
inline constexpr uint32_t kRenderLists = 316;  // 19 RenderLists
inline constexpr uint32_t kFrameFlags = 620;   // cleared at every frame begin
inline constexpr uint32_t kSize = 624;
inline constexpr uint32_t kListCount = 19;
inline constexpr uint32_t kListBytes = 16;
inline constexpr uint32_t kListGrowth = 16;
inline constexpr uint32_t kFrameFlagChain = 0x1;  // frameFlags: build the texture chain
}  // namespace ArrayHost

// RenderList: the renderer's layout (title/engine/renderer/render_record.h).

// RenderSortEntry (16 bytes): {key, record, particle-set entry, kind}.
namespace RenderSortEntry {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kRecord = 4;
inline constexpr uint32_t kItem = 8;
inline constexpr uint32_t kKind = 12;
inline constexpr uint32_t kSize = 16;
inline constexpr int32_t kKindRecord = 1;
inline constexpr int32_t kKindItem = 2;
}  // namespace RenderSortEntry

// A particle-set entry {key, item}, and the fields of a particle item (an effect instance) that
// the priority pass and the sorted-entry draw read. The place of the sort bias is not known from
// the image: the project's own, the unnamed word between the position and the kind.
namespace ParticleItem {
inline constexpr uint32_t kEntryItem = 4;
inline constexpr uint32_t kFirstMatrix = EffectInstance::kScreenMatrixPtr;
inline constexpr uint32_t kSecondMatrix = EffectInstance::kViewMatrixPtr;
inline constexpr uint32_t kPosition = EffectInstance::kPosition;  // 3 x f32
inline constexpr uint32_t kSortBias = 316;                          // f32
inline constexpr uint32_t kKind = 460;                              // s32
inline constexpr uint32_t kDrawFlagA = 468;                         // byte
inline constexpr uint32_t kDrawFlagB = 469;                         // byte
inline constexpr uint32_t kCullFlags = EffectInstance::kFlagsHigh;  // byte; bit 7: mark a failure
inline constexpr uint32_t kCulledMark = 479;                        // byte
inline constexpr uint8_t kMarkOnFailure = 0x80;
inline constexpr uint32_t kSlotRender = 5;
}  // namespace ParticleItem

// The screen-effect object's textures the view's passes use.
namespace ScreenPass {
inline constexpr uint32_t kCaptureTexture = 0x1C;
inline constexpr uint32_t kNoiseTexture = 0x24;
inline constexpr uint32_t kBlankTexture = 0x8C;
inline constexpr int32_t kCaptureSize = 256;
}  // namespace ScreenPass

// Blend factors and alpha functions the view's passes set.
namespace ViewBlend {
inline constexpr uint32_t kSourceAlpha = 0x302;
inline constexpr uint32_t kOneMinusSourceAlpha = 0x303;
inline constexpr uint32_t kZero = 0;
inline constexpr uint32_t kAlphaAlways = 0x207;
inline constexpr uint32_t kAlphaGreater = 0x204;
}  // namespace ViewBlend

// Render list n of a view.
inline uint32_t view_render_list(uint32_t view, uint32_t n) {
  return view + ArrayHost::kRenderLists + ArrayHost::kListBytes * n;
}

// Component k of a drawable's sort point, (boundsA + boundsB) x `scale`: the sum stays on the x87
// stack, the product is the float the passes hand to the transform.
inline float view_sort_point(const GuestContext& c, uint32_t mesh, uint32_t k, float scale) {
  const double sum = c.fprec(static_cast<double>(ldf32(mesh + MeshBlock::kBoundsA + 4 * k)) +
                             ldf32(mesh + MeshBlock::kBoundsB + 4 * k));
  return static_cast<float>(c.fprec(sum * scale));
}
