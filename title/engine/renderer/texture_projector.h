// Layout of the texture projector: the two offscreen targets the passes draw into and the
// matrices that project their textures onto the scene from a viewpoint.
#pragma once

#include <cstdint>

// TextureProjector, one global instance (guest_data::TextureProjector). The perspective byte lies
// at +40; the places of the other fields are not known from the image: the project's own, in
// their order, the references before the byte and the matrices after it.
namespace TextureProjector {
inline constexpr uint32_t kSavedRenderTarget = 0;
inline constexpr uint32_t kSavedDepthSurface = 4;
inline constexpr uint32_t kOwnTargetSurface = 8;
inline constexpr uint32_t kSharedTargetSurface = 12;
inline constexpr uint32_t kOwnTexture = 16;
inline constexpr uint32_t kSharedTexture = 20;
inline constexpr uint32_t kSampledOwnTexture = 24;
inline constexpr uint32_t kSampledSharedTexture = 28;
inline constexpr uint32_t kPerspective = 40;  // byte: 1 perspective, 0 orthographic
inline constexpr uint32_t kViewMatrix = 44;   // 4 x 4 f32 each
inline constexpr uint32_t kProjectionMatrix = 108;
inline constexpr uint32_t kViewProjectionMatrix = 172;
inline constexpr uint32_t kTextureProjectionMatrix = 236;
inline constexpr uint32_t kSize = 300;

// Vertex-program registers of the texture transform: rows 0 to 2 of the transposed matrix.
inline constexpr uint32_t kTransformRegister = 121;
inline constexpr uint32_t kTransformWords = 12;
}  // namespace TextureProjector
