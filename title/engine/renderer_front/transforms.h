// The renderer's transform block (sixteen matrices from guest_data::RendererMatrices, with their
// dirty flags from guest_data::RendererStateBytes) and the box and sphere visibility tests.
#pragma once

#include <cstdint>

namespace TransformMatrices {
inline constexpr uint32_t kMatrixSize = 64;
// Dirty flags (bytes): 1 projection and auxiliary matrix B, 2 auxiliary matrix A, 4 view,
// 5 world.
inline constexpr uint32_t kDirtyProjection = 1;
inline constexpr uint32_t kDirtyAuxA = 2;
inline constexpr uint32_t kDirtyView = 4;
inline constexpr uint32_t kDirtyWorld = 5;
}  // namespace TransformMatrices

// CullBox: {min x, y, z, (unused), max x, y, z, (unused)}; CullSphere: {centre x, y, z, radius}.
namespace CullBox {
inline constexpr uint32_t kMin = 0;
inline constexpr uint32_t kMax = 16;
}  // namespace CullBox

namespace CullSphere {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kRadius = 12;
}  // namespace CullSphere

// The answers of both tests.
namespace CullResult {
inline constexpr int32_t kInside = -1;
inline constexpr int32_t kOutside = 0;
inline constexpr int32_t kCrossing = 1;
}  // namespace CullResult
