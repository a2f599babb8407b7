// The graphics library's buffer header, the three words through which the GPU reads vertex and
// index data: the engine builds them itself over data it already holds, and the library's own
// buffers carry the same header.
#pragma once

#include <cstdint>

// The graphics library's three-word buffer header.
namespace GfxBufferHeader {
inline constexpr uint32_t kCommon = 0;  // low 16 bits: reference count; 0x10000: index data
inline constexpr uint32_t kData = 4;    // vertex data: physical address (bit 31 clear)
inline constexpr uint32_t kLock = 8;
inline constexpr uint32_t kSize = 12;

inline constexpr uint32_t kEngineVertexData = 0x1;
inline constexpr uint32_t kIndexData = 0x10001;
inline constexpr uint32_t kLibraryVertexBuffer = 0x1000001;
inline constexpr uint32_t kPhysicalMask = 0x7FFFFFFF;
}  // namespace GfxBufferHeader
