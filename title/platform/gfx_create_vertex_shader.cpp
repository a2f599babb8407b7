// Stand-in for the graphics library's vertex-program creation: a program object (the layout of
// gfx_vertex_shader.h) holding the program's instructions and the input mapping its declaration
// gives, in contiguous memory of the library's own.
#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_resources.h"
#include "title/platform/gfx_vertex_shader.h"
#include "title/symbols/platform.h"

namespace {

// Declaration tokens: the type in bits 29-31.
namespace VertexDeclarationToken {
inline constexpr uint32_t kEnd = 0xFFFFFFFF;
inline constexpr int kTypeShift = 29;
inline constexpr uint32_t kTypeStream = 1;      // stream number in bits 0-3
inline constexpr uint32_t kTypeStreamData = 2;  // bit 28 clear: a register; set: a skip
inline constexpr uint32_t kTypeConstant = 4;    // count in bits 25-28, then 4 words each
inline constexpr uint32_t kStreamMask = 0xF;
inline constexpr uint32_t kSkipFlag = 1u << 28;
inline constexpr uint32_t kRegisterMask = 0x1F;
inline constexpr int kFormatShift = 16;
inline constexpr uint32_t kFormatMask = 0xFF;
inline constexpr int kSkipCountShift = 16;  // words skipped
inline constexpr uint32_t kSkipCountMask = 0xF;
inline constexpr int kConstantCountShift = 25;
inline constexpr uint32_t kConstantCountMask = 0xF;
inline constexpr uint32_t kWordsPerConstant = 4;
// A declaration longer than this is taken as unterminated.
inline constexpr uint32_t kMostTokens = 1024;
}  // namespace VertexDeclarationToken

// The microcode block: a 16-bit kind and a 16-bit instruction count, then the instructions.
namespace VertexMicrocodeBlock {
inline constexpr uint32_t kCount = 2;  // u16
inline constexpr uint32_t kInstructions = 4;
inline constexpr uint32_t kInstructionBytes = 16;
}  // namespace VertexMicrocodeBlock

constexpr uint32_t kProgramAlign = 16;
constexpr uint32_t kProgramOutOfMemory = 0x8007000E;

// Bytes of one input of a format: the component count (bits 4-7) times the size of the type
// (bits 0-3); the packed normal is one word whatever its count says.
uint32_t attribute_bytes(uint32_t format) {
  constexpr uint32_t kPackedNormal = 6;
  uint32_t type = format & 0xF;
  uint32_t count = (format >> 4) & 0xF;
  if (count == 0) return 0;
  switch (type) {
    case 1: case 3: case 5: return 2 * count;  // 16-bit types
    case 2: return 4 * count;                  // floats
    case kPackedNormal: return 4;
    default: return count;                     // bytes
  }
}

// The input mapping of a declaration: each listed register gets the current stream and the next
// byte offset of that stream; registers not listed are unused.
void fill_inputs(uint32_t inputs, uint32_t declaration) {
  namespace T = VertexDeclarationToken;
  for (uint32_t i = 0; i < VertexAttributeFormat::kPerTable; ++i) {
    uint32_t entry = inputs + i * VertexAttributeFormat::kSize;
    guest_fill32(entry, 0u, VertexAttributeFormat::kSize / 4);
    st32(entry + VertexAttributeFormat::kFormat, VertexAttributeFormat::kFormatNone);
  }
  if (declaration == 0) return;
  uint32_t stream = 0;
  uint32_t offset = 0;
  for (uint32_t n = 0; n < T::kMostTokens; ++n) {
    uint32_t token = ld32(declaration + 4 * n);
    if (token == T::kEnd) break;
    uint32_t type = token >> T::kTypeShift;
    if (type == T::kTypeStream) {
      stream = token & T::kStreamMask;
      offset = 0;
    } else if (type == T::kTypeStreamData && (token & T::kSkipFlag) != 0) {
      offset += 4 * ((token >> T::kSkipCountShift) & T::kSkipCountMask);
    } else if (type == T::kTypeStreamData) {
      uint32_t reg = token & T::kRegisterMask;
      uint32_t format = (token >> T::kFormatShift) & T::kFormatMask;
      if (reg < VertexAttributeFormat::kPerTable) {
        uint32_t entry = inputs + reg * VertexAttributeFormat::kSize;
        st32(entry + VertexAttributeFormat::kStream, stream);
        st32(entry + VertexAttributeFormat::kOffset, offset);
        st32(entry + VertexAttributeFormat::kFormat, format);
      }
      offset += attribute_bytes(format);
    } else if (type == T::kTypeConstant) {
      n += T::kWordsPerConstant * ((token >> T::kConstantCountShift) & T::kConstantCountMask);
    }
  }
}

}  // namespace

// (declaration, microcode block, out handle, usage), stdcall -> 0 with the handle (the program
// object's address with bit 0 set) in the out word, or 0x8007000E when no memory can be had for
// the object (the out word untouched). Declaration and block are read during the call only.
GUEST_FUNCTION(0x285650, Gfx_CreateVertexShader) {
  uint32_t declaration = c.arg(0);
  uint32_t microcode = c.arg(1);
  uint32_t out = c.arg(2);
  uint32_t count = microcode != 0 ? ld16(microcode + VertexMicrocodeBlock::kCount) : 0;
  uint32_t bytes = count * VertexMicrocodeBlock::kInstructionBytes;
  uint32_t program = gfx_alloc_physical(c, site(1), GfxVertexShader::kMicrocode + bytes, kProgramAlign);
  if (program == 0) {
    c.g_eax = kProgramOutOfMemory;
    c.ret(16);
    return;
  }
  st32(program + GfxVertexShader::kInstructionCount, count);
  fill_inputs(program + GfxVertexShader::kInputs, declaration);
  if (bytes != 0)
    guest_copy(program + GfxVertexShader::kMicrocode, microcode + VertexMicrocodeBlock::kInstructions,
               bytes);
  st32(out, program | GfxVertexShader::kProgramHandle);
  c.g_eax = 0;
  c.ret(16);
}
