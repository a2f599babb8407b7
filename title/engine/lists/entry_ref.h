// Surface references: a generation-guarded reference to one triangle of a mesh in a loaded data
// package and the package record that carries its colour.
#pragma once

#include <cstdint>

namespace EntryRef {
inline constexpr uint32_t kPackage = 0x0;
inline constexpr uint32_t kGeneration = 0x4;
inline constexpr uint32_t kMesh = 0x8;
inline constexpr uint32_t kVertexSource = 0xC;
inline constexpr uint32_t kRecordIndex = 0x10;  // guest address of a u16
inline constexpr uint32_t kFace = 0x14;
inline constexpr uint32_t kSize = 24;
}  // namespace EntryRef

// What the reference reads of the mesh, its face, the package and the package records.
namespace EntryMesh {
inline constexpr uint32_t kSlotVertices = 5;      // (vertexSource, 1): a vertex array
inline constexpr uint32_t kSlotReleaseVertices = 6;  // (vertexSource)
inline constexpr uint32_t kPackage = 0x4C;
inline constexpr uint32_t kVertices = 0x5C;       // self-relative
inline constexpr uint32_t kColours = 0x60;        // self-relative
inline constexpr uint32_t kIndices = 0x6C;        // self-relative, u16 indices
inline constexpr uint32_t kVertexSize = 24;
inline constexpr uint32_t kVertexPair = 0x10;     // two floats at +16, +20
inline constexpr uint32_t kSourceFlags = 0xC;     // byte of the vertex source; bit 0
inline constexpr uint32_t kFaceFlags = 0x6;       // u16
inline constexpr uint32_t kFaceFirst = 0x8;       // u16: first index position
inline constexpr uint32_t kPackageData = 0x24;    // PackageFile: its DataPackage
inline constexpr uint32_t kPackageGeneration = 0x28;
inline constexpr uint32_t kDataRecords = 0x48;    // DataPackage: its PackageRecordArray
inline constexpr uint32_t kRecordChunks = 0x8;    // PackageRecordArray: the chunk pointers
inline constexpr uint32_t kRecordsPerChunk = 64;
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kRecordColourObject = 0x14;
inline constexpr uint32_t kColourWord = 0x18;
inline constexpr uint32_t kFlagVertexColour = 0x2;
inline constexpr uint32_t kFlagModulate = 0x1;
}  // namespace EntryMesh
