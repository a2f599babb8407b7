// Layouts of the render record (everything the draw of one submitted mesh needs, captured when
// the mesh is submitted) and of the instance record that meshes append to an instance list.
#pragma once

#include <cstdint>

// FogSettings: the fog of a record, copied as one block.
namespace FogSettings {
inline constexpr uint32_t kColour = 0;     // bytes red, green, blue, alpha
inline constexpr uint32_t kFogParams = 4;  // 4 x f32: near, far, start, end
inline constexpr uint32_t kNear = 4;
inline constexpr uint32_t kFar = 8;
inline constexpr uint32_t kStart = 12;  // fractions of the depth range
inline constexpr uint32_t kEnd = 16;
inline constexpr uint32_t kEnabled = 20;   // byte
inline constexpr uint32_t kSize = 24;
}  // namespace FogSettings

// RenderRecord. The image gives no offsets for it: this layout is the project's own, the fields
// in their order on natural boundaries.
namespace RenderRecord {
inline constexpr uint32_t kOwner = 0;
inline constexpr uint32_t kDrawable = 4;  // the MeshBlock
inline constexpr uint32_t kInstance = 8;
inline constexpr uint32_t kModelMatrix = 12;  // 4 x 4 f32 each
inline constexpr uint32_t kViewMatrix = 76;
inline constexpr uint32_t kModelViewProjection = 140;
inline constexpr uint32_t kCombinedMatrix = 204;
inline constexpr uint32_t kSpareMatrix = 268;
inline constexpr uint32_t kFog = 332;  // FogSettings
inline constexpr uint32_t kRangeBias = 356;
inline constexpr uint32_t kRangeScale = 360;
inline constexpr uint32_t kRangeOverride = 364;  // byte
inline constexpr uint32_t kProjectorPass = 365;  // byte
inline constexpr uint32_t kParamsBit5 = 366;     // byte
inline constexpr uint32_t kParamsBit4 = 367;     // byte
inline constexpr uint32_t kTintColour = 368;     // 4 x f32
inline constexpr uint32_t kSecondColour = 384;   // 4 x f32
inline constexpr uint32_t kParams = 400;         // RenderParams (48 bytes)
inline constexpr uint32_t kFlipWinding = 448;    // byte
inline constexpr uint32_t kSpareWord = 452;
inline constexpr uint32_t kPose = 456;
inline constexpr uint32_t kLightCount = 460;  // s32, 0 to 4
inline constexpr uint32_t kLights = 464;      // 4 pointers
inline constexpr uint32_t kSize = 480;
inline constexpr uint32_t kMaxLights = 4;
}  // namespace RenderRecord

// InstanceRecord (80 bytes): the placement of one mesh instance, as the contact queries read it.
namespace InstanceRecord {
inline constexpr uint32_t kMatrix = 0;  // 4 x 4 f32
inline constexpr uint32_t kOwner = 64;  // the MeshBlock
inline constexpr uint32_t kInstance = 68;
inline constexpr uint32_t kScalar = 72;       // f32
inline constexpr uint32_t kFlagsWord = 76;    // u16
inline constexpr uint32_t kSampleCount = 78;  // u16
inline constexpr uint32_t kSize = 80;
}  // namespace InstanceRecord

// InstanceList: a growable array of instance records.
namespace InstanceList {
inline constexpr uint32_t kCapacity = 0;
inline constexpr uint32_t kGrowthStep = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kRecords = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace InstanceList

// RenderList: one of the view's growable arrays of render records.
namespace RenderList {
inline constexpr uint32_t kCapacity = 0;
inline constexpr uint32_t kGrowthStep = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kRecords = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace RenderList

// InstanceCollector: an instance list and the matrix every captured instance receives.
namespace InstanceCollector {
inline constexpr uint32_t kList = 0;     // InstanceList
inline constexpr uint32_t kMatrix = 16;  // 4 x 4 f32
}  // namespace InstanceCollector
