// EngineTexture as the overlay playback and the primitive queue use it: the binding part, whose
// fourth operation binds the texture at stage 0, and two floats for the vertex programs. The
// texture objects are the packages' textures; these are their texture-source part and its two
// scroll offsets.
#pragma once

#include <cstdint>

namespace EngineTexture {
inline constexpr uint32_t kBinding = 12;
inline constexpr uint32_t kProgramParamX = 40;
inline constexpr uint32_t kProgramParamY = 44;
inline constexpr uint32_t kSlotBind = 3;
}  // namespace EngineTexture
