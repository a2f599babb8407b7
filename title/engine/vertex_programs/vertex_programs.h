// Creation of the title's vertex programs at renderer start-up: the ten vertex declarations built
// in the creating routine's frame, the first contents of eight attribute-format tables of the
// VertexProgramSet (layout in title/engine/renderer/vertex_program_set.h) and the table of the 529
// creations, each a microcode block of the title image handed to the graphics library.
#pragma once

#include <cstdint>

// The creating routine's frame: the ten declarations one after another, then three constant
// vectors of four words.
namespace VertexProgramFrame {
inline constexpr uint32_t kDeclarationCount = 10;
inline constexpr uint32_t kVectors = 296;  // after the 74 declaration words
inline constexpr uint32_t kVectorSize = 16;
inline constexpr uint32_t kSize = kVectors + 3 * kVectorSize;
}  // namespace VertexProgramFrame

// Tokens of a vertex declaration as the graphics library reads it: bits 29-31 the token type.
namespace VertexDeclaration {
inline constexpr uint32_t kStream = 0x20000000;    // type 1, stream number in bits 0-3
inline constexpr uint32_t kRegister = 0x40000000;  // type 2, format in bits 16-23, register 0-4
inline constexpr uint32_t kEnd = 0xFFFFFFFF;
inline constexpr int kFormatShift = 16;
}  // namespace VertexDeclaration

// The creations: 17 special programs, then the 512 main programs.
namespace VertexProgramCreation {
inline constexpr uint32_t kSpecialCount = 17;
inline constexpr uint32_t kMainCount = 512;
inline constexpr uint32_t kCount = kSpecialCount + kMainCount;
// Microcode blocks lie on 8-byte steps from the first main program's block.
inline constexpr uint32_t kMicrocodeStep = 8;
inline constexpr uint32_t kFailed = 0x8007000E;  // the library's out-of-memory answer
}  // namespace VertexProgramCreation

// The three vertex-program constants loaded after the creations.
namespace VertexProgramStartConstant {
inline constexpr uint32_t kRegisterA = 104;
inline constexpr uint32_t kRegisterB = 126;
inline constexpr uint32_t kRegisterC = 170;
}  // namespace VertexProgramStartConstant

// One creation: which declaration (0 = D1 ... 9 = D10), which microcode block (in 8-byte steps
// from guest_data::VertexProgramMicrocode), which slot of the set (byte offset) receives the
// handle, and the guest return address of its call (offset from the routine's entry).
struct VertexProgramCreationRow {
  uint32_t declaration;
  uint32_t microcode_steps;
  uint32_t slot;
  uint32_t return_offset;
};

// Row n - 1 describes creation n (1 to 529).
VertexProgramCreationRow vertex_program_creation(uint32_t n);
