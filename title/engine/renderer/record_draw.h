// Layouts the record draw reads beside the render record: the light sources it loads, the
// fixed-light block of the render parameters, the material of a group and the registers and
// states it writes.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/lists/entry_ref.h"
#include "title/engine/renderer/package_texture.h"

// LightSource: a light the selection hands out (the light pool's record), fields in order.
namespace LightSource {
inline constexpr uint32_t kPosition = 0;   // 4 x f32, world space
inline constexpr uint32_t kDirection = 16;  // 4 x f32, world space
inline constexpr uint32_t kColour = 32;     // 4 x f32
inline constexpr uint32_t kRange = 56;      // f32
inline constexpr uint32_t kKind = 60;       // byte: 0 point light, else spot light
}  // namespace LightSource

// The fixed-light block (the render parameters' colour source in normal mode): three directions,
// then three colours (4 x f32 each).
namespace FixedLightBlock {
inline constexpr uint32_t kDirections = 0;
inline constexpr uint32_t kColours = 48;
}  // namespace FixedLightBlock

// A material of the owner's record blocks (an 80-byte package texture): the binding is its
// texture source, whose fourth virtual operation applies it and whose first data field is the
// texture entry with the texture flags; the scroll offsets go to register 125.
namespace DrawMaterial {
inline constexpr uint32_t kBinding = PackageTexture::kTextureSource;
inline constexpr uint32_t kApplySlot = 3;
inline constexpr uint32_t kTexture = TextureSource::kEntry;  // in the binding
inline constexpr uint32_t kScrollU = TextureSource::kScrollOffsetU;
inline constexpr uint32_t kScrollV = TextureSource::kScrollOffsetV;
inline constexpr uint32_t kTextureFlags = TextureEntry::kFlags;  // in the texture
// textureFlags.
inline constexpr uint32_t kEnvironmentMapped = 0x00010000;
inline constexpr uint32_t kClampU = 0x00100000;
inline constexpr uint32_t kClampV = 0x00200000;
}  // namespace DrawMaterial

// Material m of an owner (the data package being drawn): entry m mod 64 of block m / 64 of its
// record array.
inline uint32_t owner_material(uint32_t owner, uint32_t m) {
  uint32_t blocks = ld32(ld32(owner + EntryMesh::kDataRecords) + EntryMesh::kRecordChunks);
  return ld32(blocks + 4 * (m / EntryMesh::kRecordsPerChunk)) +
         EntryMesh::kRecordSize * (m % EntryMesh::kRecordsPerChunk);
}
