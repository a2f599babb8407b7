// The cell environment blocks of the renderer globals (CurrentCellEnvironment and
// DebugCellEnvironment). The 48-byte RenderParams record is in
// title/engine/vector_maths/effect_instance.h.
#pragma once

#include <cstdint>

// CellEnvironment: a packed colour (bytes blue, green, red, alpha), four values and a flag byte.
namespace CellEnvironment {
inline constexpr uint32_t kColour = 0x0;
inline constexpr uint32_t kValues = 0x4;  // 4 f32
inline constexpr uint32_t kValue0 = 0x4;
inline constexpr uint32_t kValue1 = 0x8;
inline constexpr uint32_t kValue2 = 0xC;
inline constexpr uint32_t kValue3 = 0x10;
inline constexpr uint32_t kFlag = 0x14;  // byte (the enable byte of the debug block)
inline constexpr uint32_t kValueCount = 4;
inline constexpr uint32_t kDefaultColour = 0x80808080u;
}  // namespace CellEnvironment

namespace CellEnvironment {
inline constexpr uint32_t kDebugColour = 0x7F404040u;
inline constexpr uint16_t kRendererWordDefault = 0x0080;
inline constexpr uint32_t kDebugVariableType = 7;  // a float variable of the debug table
}  // namespace CellEnvironment

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"

// The default render parameters (the asset manager's own record after construction): unit
// factors, no settings, the full value; +30 and +42..+47 are left as they are.
inline void render_params_put_defaults(uint32_t r) {
  guest_fill32(r + RenderParams::kColour, ld32(guest_data::FloatOne), RenderParams::kFactorCount);
  st32(r + RenderParams::kColourSource, 0);
  st32(r + RenderParams::kWord20, 0);
  st16(r + RenderParams::kFlags, 0);
  st8(r + RenderParams::kPriority, 0);
  st8(r + RenderParams::kByte27, 0);
  st16(r + RenderParams::kLevel, RenderParams::kValueOne);
  st16(r + RenderParams::kLayer0FrameA, 0);
  st16(r + RenderParams::kLayer0FrameB, 0);
  st16(r + RenderParams::kLayer1FrameA, 0);
  st16(r + RenderParams::kLayer1FrameB, 0);
  st8(r + RenderParams::kLayer0Blend, 0);
  st8(r + RenderParams::kLayer1Blend, 0);
}
