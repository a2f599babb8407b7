// The graphics library's buffer header, the three words through which the GPU reads vertex and
// index data: the engine builds them itself over data it already holds, and the library's own
// buffers carry the same header.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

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

// The index binding the indexed draws use (guest_unplaced_data::Gfx_Indices).
namespace GfxIndexBinding {
inline constexpr uint32_t kBuffer = 0;
inline constexpr uint32_t kBaseVertex = 4;
}  // namespace GfxIndexBinding

// One stream of the vertex input the library takes: the buffer header, bytes per vertex and a
// byte offset into the buffer.
namespace GfxStreamInput {
inline constexpr uint32_t kBuffer = 0;
inline constexpr uint32_t kStride = 4;
inline constexpr uint32_t kOffset = 8;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kMaxStreams = 16;
}  // namespace GfxStreamInput

// One entry of the library's attribute-format table: which stream feeds input register i, at
// which byte offset, in which NV2A format (type in bits 0-3, component count in bits 4-7).
namespace VertexAttributeFormat {
inline constexpr uint32_t kStream = 0;
inline constexpr uint32_t kOffset = 4;
inline constexpr uint32_t kFormat = 8;
inline constexpr uint32_t kTessellationType = 12;    // byte
inline constexpr uint32_t kTessellationSource = 13;  // byte
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kPerTable = 16;

inline constexpr uint32_t kFormatNone = 0x02;
inline constexpr uint32_t kFormatColour = 0x40;
inline constexpr uint32_t kFormatFloat4 = 0x42;
}  // namespace VertexAttributeFormat

// NV2A methods of the vertex input: per attribute i at + 4 i.
namespace Nv2aVertexArray {
inline constexpr uint32_t kOffsetMethod = 0x1720;  // data address of attribute i
inline constexpr uint32_t kFormatMethod = 0x1760;  // stride << 8 | format
inline constexpr int kStrideShift = 8;
inline constexpr uint32_t kOneWordHeader = 1u << 18;  // count 1 << 18
}  // namespace Nv2aVertexArray

// Queues one NV2A method with its one data word through the library's single-method writer
// (ECX = the header, EDX = the word), returning to `ret`.
inline void gfx_push_method(GuestContext& c, uint32_t ret, uint32_t method, uint32_t value) {
  c.g_ecx = Nv2aVertexArray::kOneWordHeader | method;
  c.g_edx = value;
  c.icall(ret, guest_addr::Gfx_PushMethod);
}
