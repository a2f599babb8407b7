// Processor skinning of a model's parts: the records of the model, its variant and the variant's
// mesh data that the deformation walks, and the bone palette it builds.
#pragma once

#include <cstdint>

namespace SkinModel {  // RenderModel
inline constexpr uint32_t kCallback = 8;
inline constexpr uint32_t kBaseRef = 24;       // PackageRef
inline constexpr uint32_t kBoneMatrices = 56;  // one 64-byte matrix per bone number
inline constexpr uint32_t kVariantIndex = 76;
inline constexpr uint32_t kVariantState = 80;
inline constexpr uint32_t kVariantStates = 148;  // the four variants' states, by variant index
inline constexpr uint32_t kCallbackArgBytes = 8;
}  // namespace SkinModel

namespace SkinBase {                     // the model's base data
inline constexpr uint32_t kPivots = 64;  // self-relative: one 16-byte vector per bone
inline constexpr uint32_t kPivotSize = 16;
}  // namespace SkinBase

namespace SkinVariant {                       // ModelVariantState
inline constexpr uint32_t kPartBuffers = 32;  // MeshPartBuffer array
inline constexpr uint32_t kDrawRecords = 36;  // MeshDrawRecord array
inline constexpr uint32_t kMeshRef = 60;      // PackageRef, its +0 the package
}  // namespace SkinVariant

namespace SkinPackage {
inline constexpr uint32_t kRoot = 36;
}  // namespace SkinPackage

namespace SkinEntry {  // an entry of a package table: its object at +12
inline constexpr uint32_t kObject = 12;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kIndexMask = 0x00FFFFFF;
}  // namespace SkinEntry

namespace VariantMesh {
inline constexpr uint32_t kListCountA = 104;
inline constexpr uint32_t kLists = 108;  // self-relative
inline constexpr uint32_t kListCountB = 112;
inline constexpr uint32_t kChannels = 136;  // self-relative: 16-byte channel records
inline constexpr uint32_t kChannelSize = 16;
inline constexpr uint32_t kChannelMode = 10;  // u16
inline constexpr uint32_t kModeProcessor = 1;
}  // namespace VariantMesh

namespace MeshPartList {
inline constexpr uint32_t kBoneGroups = 0;  // self-relative: table of self-relative offsets
inline constexpr uint32_t kPartCount = 4;   // s32
inline constexpr uint32_t kNodeId = 12;
inline constexpr uint32_t kChannel = 16;  // s32, negative: none
inline constexpr uint32_t kSize = 20;
}  // namespace MeshPartList

namespace SkinNode {
inline constexpr uint32_t kParts = 92;  // group node: one self-relative offset per part
}  // namespace SkinNode

namespace SkinPart {  // the fields of a mesh part the skinning reads
inline constexpr uint32_t kFlags = 4;
inline constexpr uint32_t kSkinned = 0x2000;
inline constexpr uint32_t kBoneGroupIndex = 82;  // u16
inline constexpr uint32_t kVertices = 92;        // self-relative
inline constexpr uint32_t kVertexCount = 120;
inline constexpr uint32_t kGetVerticesSlot = 5;
inline constexpr uint32_t kPutVerticesSlot = 6;
}  // namespace SkinPart

namespace BoneGroup {
inline constexpr uint32_t kBoneCount = 0;   // s32
inline constexpr uint32_t kBones = 4;       // self-relative: one byte per bone
inline constexpr uint32_t kInfluences = 8;  // self-relative: SkinInfluence per vertex
}  // namespace BoneGroup

namespace SkinInfluence {
inline constexpr uint32_t kRegisters = 0;  // 4 bytes
inline constexpr uint32_t kWeights = 4;    // 4 floats
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kCount = 4;
}  // namespace SkinInfluence

namespace SkinVertex {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kNormal = 12;
inline constexpr uint32_t kSize = 24;
}  // namespace SkinVertex

namespace MeshDrawRecord {
inline constexpr uint32_t kList = 0;
inline constexpr uint32_t kModel = 4;
inline constexpr uint32_t kBoneGroups = 8;
inline constexpr uint32_t kSequence = 12;
inline constexpr uint32_t kVariant = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace MeshDrawRecord

namespace MeshPartBuffer {
inline constexpr uint32_t kFlags = 12;
inline constexpr uint32_t kProcessorVertices = 0x1;
inline constexpr uint32_t kWalked = 0x8;
inline constexpr uint32_t kSize = 104;
}  // namespace MeshPartBuffer

namespace SkinPalette {  // BonePalette
inline constexpr uint32_t kSlotSize = 64;
inline constexpr uint32_t kTranslation = 48;  // row 3
}  // namespace SkinPalette
