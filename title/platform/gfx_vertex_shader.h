// The graphics library's vertex-program object, the NV2A methods that load and start a program,
// and those of a draw from the caller's memory.
#pragma once

#include <cstdint>

// A vertex-program object, as the library's creation routine makes it from a declaration and a
// microcode block: the instruction count, the input mapping that follows from the declaration
// (one VertexAttributeFormat entry per input register, laid out as the library's attribute-format
// table) and the program's instructions, four words each. A handle is the object's address with
// bit 0 set; a handle with bit 0 clear names a fixed-function vertex format.
namespace GfxVertexShader {
inline constexpr uint32_t kInstructionCount = 0;
inline constexpr uint32_t kInputs = 4;  // 16 entries of VertexAttributeFormat::kSize
inline constexpr uint32_t kMicrocode = 260;
inline constexpr uint32_t kWordsPerInstruction = 4;
inline constexpr uint32_t kProgramHandle = 0x1;  // handle bit: the rest is a program object
inline constexpr uint32_t kProgramSlots = 136;   // instructions the GPU's program store holds
}  // namespace GfxVertexShader

// NV2A methods of the vertex-program store and of the transform engine's mode.
namespace Nv2aProgram {
inline constexpr uint32_t kUpload = 0x0B00;  // 32 methods, each the next program word
inline constexpr uint32_t kUploadMethods = 32;
inline constexpr uint32_t kLoadSlot = 0x1E9C;   // where the following words go
inline constexpr uint32_t kStartSlot = 0x1EA0;  // where the program starts
inline constexpr uint32_t kExecutionMode = 0x1E94;
inline constexpr uint32_t kModeFixed = 0;    // the fixed-function transform
inline constexpr uint32_t kModeProgram = 2;  // the loaded program, user range
}  // namespace Nv2aProgram

// NV2A methods of a draw whose vertices travel in the pushbuffer itself.
namespace Nv2aInlineDraw {
inline constexpr uint32_t kBeginEnd = 0x17FC;     // primitive type; 0 ends and draws
inline constexpr uint32_t kInlineArray = 0x1818;  // the next vertex word
inline constexpr uint32_t kIndexPair = 0x1800;     // two 16-bit vertex indices, the first low
inline constexpr uint32_t kIndex = 0x1808;         // one 32-bit vertex index
inline constexpr uint32_t kEnd = 0;
}  // namespace Nv2aInlineDraw
