// The model rig: the engine object a model item poses and draws its model with. It owns the node
// hierarchy (one RigNode with a 4x4 matrix per node of the model), four layers of model data from
// data packages, the part records of the current layer and a list of hidden part IDs.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_engine_classes.h"

// ModelRig (vtable guest_data::ModelInstance_vtable, over the compact base class).
namespace ModelRig {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kOwner = 4;  // owner object (see RigOwner)
inline constexpr uint32_t kBaseWord = 8;
inline constexpr uint32_t kReloadBits = 12;       // byte: bit n = layer n to reload
inline constexpr uint32_t kHideRebuildBits = 13;  // byte: bit n = layer n's hide mask to rebuild
inline constexpr uint32_t kStateFlags = 14;       // byte, cleared by both set-ups
inline constexpr uint32_t kSetupFlags = 15;       // byte: 0x0F after the full set-up, 0x08 shared
inline constexpr uint32_t kMatricesReady = 16;    // byte
inline constexpr uint32_t kOwnsNodes = 17;        // byte: 1 = the node block is the rig's own
inline constexpr uint32_t kLevelLow = 18;         // byte, 0..10
inline constexpr uint32_t kLevelHigh = 19;        // byte, 0..10
inline constexpr uint32_t kLayerSources = 20;     // 4 bytes: per-slot source (3 = empty)
inline constexpr uint32_t kModelRef = 24;         // PackageRef of the rig's ModelDef
inline constexpr uint32_t kNodeBlock = 40;        // RigNodes, then matrices, then float channels
inline constexpr uint32_t kNodeCount = 44;
inline constexpr uint32_t kRoots = 48;       // List of the root nodes
inline constexpr uint32_t kMatrices = 56;    // N matrices of 64 bytes
inline constexpr uint32_t kMaskSource = 60;  // object whose 16 bytes at +8 restrict the mask
inline constexpr uint32_t kChannelCount = 64;
inline constexpr uint32_t kChannels = 68;  // W floats
inline constexpr uint32_t kChained = 72;   // next rig of the chain, owned
inline constexpr uint32_t kCurrentSlot = 76;
inline constexpr uint32_t kCurrentLayer = 80;
inline constexpr uint32_t kLayerRefs = 84;         // PackageRef of layer n at +84 + 16 n
inline constexpr uint32_t kLayers = 148;           // RigLayer pointer of layer n at +148 + 4 n
inline constexpr uint32_t kEmbeddedLayer = 164;    // layer 3's RigLayer
inline constexpr uint32_t kEmbeddedSlot = 3;       // the layer slot whose RigLayer is embedded
inline constexpr uint32_t kEmbeddedRecords = 196;  // its part-record array object
inline constexpr uint32_t kPartIdCapacity = 300;
inline constexpr uint32_t kPartIdStep = 304;
inline constexpr uint32_t kPartIdCount = 308;
inline constexpr uint32_t kPartIds = 312;
inline constexpr uint32_t kValidMask = 316;  // 128 bits: matrix i at kMatrices is current
inline constexpr uint32_t kSlots = 4;
inline constexpr uint32_t kLevelMax = 10;
inline constexpr uint32_t kEmptySource = 3;
inline constexpr uint32_t kFullSetup = 0x0F;
inline constexpr uint32_t kSharedSetup = 0x08;
inline constexpr uint8_t kSlot0RefSet = 0x01;  // kSetupFlags bits: a slot's reference was set
inline constexpr uint8_t kSlot3RefSet = 0x08;
inline constexpr uint32_t kSlotDelete = 1;        // virtual slot: deleting destructor (flags)
inline constexpr uint8_t kUseLayer3Ref = 0x20;    // lookup flag: layer 3's reference, not the rig's
inline constexpr uint8_t kUseValidMatrix = 0x08;  // matrix flag: a valid stored matrix may answer
inline constexpr uint8_t kLinkIdentity = 0x40;    // link poses from the identity matrix
inline constexpr uint32_t kLinkCacheSize = 0x2010;  // 16-byte mask, then 128 matrices
inline constexpr uint32_t kMaxChain = 32;           // deepest node chain a rig keeps
}  // namespace ModelRig

// The rig's owner object: bit 7 of its byte +283 lets ModelRig_CollectLayerMask restrict.
namespace RigOwner {
inline constexpr uint32_t kMaskFlags = 283;
inline constexpr uint8_t kRestrictMask = 0x80;
}  // namespace RigOwner

// The object at ModelRig +60: a 128-bit node mask at +8.
namespace RigMaskSource {
inline constexpr uint32_t kFlags = 4;  // byte: bit 7 = the mask is in use
inline constexpr uint32_t kMask = 8;
inline constexpr uint8_t kInUse = 0x80;
}  // namespace RigMaskSource

// A table of a ModelDef reached by a self-relative offset, as the routines that do not test the
// offset for 0 compute it.
inline uint32_t model_def_table(uint32_t def, uint32_t field) {
  return def + field + ld32(def + field);
}

// The 16-byte package reference {package, typed ID, generation, entry} as the rig reads it, and
// the record pointer in the entry it resolves to.
namespace RigPackageRef {
inline constexpr uint32_t kPackage = 0;
inline constexpr uint32_t kId = 4;
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kEntryRecord = 12;  // in the resolved entry: the ModelDef
inline constexpr uint32_t kEntryBaseId = 16;  // in a model table entry: the base model's ID
}  // namespace RigPackageRef

// RigNode (72 bytes): a list node in its parent's child list (or the rig's root list).
namespace RigNode {
inline constexpr uint32_t kPrevious = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kIndex = 8;    // u16
inline constexpr uint32_t kParent = 10;  // u16, kNoParent for a root
inline constexpr uint32_t kMatrix = 12;
inline constexpr uint32_t kChildren = 16;     // List
inline constexpr uint32_t kTranslation = 24;  // x, y, z, w
inline constexpr uint32_t kRotation = 40;     // Quat
inline constexpr uint32_t kSubtreeMask = 56;  // 128 bits
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kNoParent = 0xFFFF;
}  // namespace RigNode

// RigNodePath: a node path record of the model data.
namespace RigNodePath {
inline constexpr uint32_t kTarget = 48;  // u8 node index
inline constexpr uint32_t kCount = 49;   // u8 number of entries
inline constexpr uint32_t kNodes = 50;   // u8 node indices, top of the chain first
}  // namespace RigNodePath

// RigLayer (88 bytes): one per layer slot.
namespace RigLayer {
inline constexpr uint32_t kHideMask = 0;   // 128 bits: part j hidden
inline constexpr uint32_t kNodeMask = 16;  // 128 bits: rig node i needed
inline constexpr uint32_t kRecords = 32;   // part-record array object {render, extra, count}
inline constexpr uint32_t kRecordExtras = 36;
inline constexpr uint32_t kRecordCount = 40;
inline constexpr uint32_t kRequestedRef = 44;  // PackageRef {package, ID, generation, entry}
inline constexpr uint32_t kRequestedId = 48;
inline constexpr uint32_t kRequestedGeneration = 52;
inline constexpr uint32_t kRequestedEntry = 56;
inline constexpr uint32_t kCurrentRef = 60;  // PackageRef
inline constexpr uint32_t kCurrentId = 64;
inline constexpr uint32_t kCurrentGeneration = 68;
inline constexpr uint32_t kCurrentEntry = 72;
inline constexpr uint32_t kNodeMap = 76;  // owned byte table, or 0
inline constexpr uint32_t kStamp = 80;
inline constexpr uint32_t kFlag = 84;  // byte
inline constexpr uint32_t kSize = 88;
inline constexpr uint8_t kNoNode = 0xFF;  // node map entry: drives no rig node
}  // namespace RigLayer

// ModelDef: the model's description in a data package. Tables are reached by self-relative
// offsets counted from the offset field.
namespace ModelDef {
inline constexpr uint32_t kNodeCount = 4;
inline constexpr uint32_t kNodeSignature = 48;  // 16 bytes, equal for equal node sets
inline constexpr uint32_t kSignatureSize = 16;
inline constexpr uint32_t kLinkOffsets = 64;       // one Vec4 per element
inline constexpr uint32_t kRestTranslations = 68;  // one Vec4 per node; entry 0's y = size
inline constexpr uint32_t kNodes = 72;             // node entries
inline constexpr uint32_t kSortedKeys = 88;        // {node, key} list sorted by key
inline constexpr uint32_t kNodeKeys = 92;          // node key table
inline constexpr uint32_t kPartCount1 = 104;
inline constexpr uint32_t kParts = 108;  // R1 + R2 + R3 ModelDefParts, 0 = none
inline constexpr uint32_t kPartCount2 = 112;
inline constexpr uint32_t kPartCount3 = 120;  // parts attached to a node
inline constexpr uint32_t kNodeParts = 124;   // the range-3 entries
inline constexpr uint32_t kChannelCount = 128;
inline constexpr uint32_t kLinkTable = 100;  // link table header
}  // namespace ModelDef

// The model's link table: header {+5 entry count, +6 s16 self-relative entries}, 8-byte entries
// {typed ID, u16 entries that belong to this one, s16 self-relative link record}; a link record's
// byte +48 is the element it hangs on.
namespace ModelLinkTable {
inline constexpr uint32_t kCount = 5;    // byte
inline constexpr uint32_t kEntries = 6;  // s16
inline constexpr uint32_t kEntryId = 0;
inline constexpr uint32_t kEntrySkip = 4;  // u16
inline constexpr uint32_t kEntryLink = 6;  // s16
inline constexpr uint32_t kEntrySize = 8;
inline constexpr uint32_t kLinkElement = 48;
}  // namespace ModelLinkTable

// ElementPose (48 bytes): translation, rotation, three floats, a u16 and two bytes.
namespace ElementPose {
inline constexpr uint32_t kTranslation = 0;
inline constexpr uint32_t kRotation = 16;
inline constexpr uint32_t kFloats = 32;
inline constexpr uint32_t kWord44 = 44;  // u16
inline constexpr uint32_t kByte46 = 46;
inline constexpr uint32_t kByte47 = 47;
inline constexpr uint32_t kSize = 48;
}  // namespace ElementPose

// The holder of an array of ElementPoses: {capacity, growth step, count, records}.
namespace ElementPoseArray {
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kRecords = 12;
}  // namespace ElementPoseArray

// ModelDefPart (20 bytes).
namespace ModelDefPart {
inline constexpr uint32_t kItemCount = 4;
inline constexpr uint32_t kId = 8;          // in range 3: the node the part hangs on
inline constexpr uint32_t kRootIndex = 12;  // low 24 bits: entry of the package root's table
inline constexpr uint32_t kRootIndexMask = 0xFFFFFF;
inline constexpr uint32_t kSize = 20;
}  // namespace ModelDefPart

// The package root's 20-byte part table entry, and the fields of a loaded package and of a
// part object that the part routines read.
namespace RigPartEntry {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kObject = 12;
inline constexpr uint32_t kSize = 20;
}  // namespace RigPartEntry

namespace RigPackage {
inline constexpr uint32_t kRoot = 36;
}  // namespace RigPackage

namespace RigPartObject {
inline constexpr uint32_t kRecordCount = 80;  // u16, 0 = not yet known
inline constexpr uint32_t kItems = 92;        // multi-item parts: self-relative item offsets
inline constexpr uint32_t kSlotDescriptor = 0;
inline constexpr uint32_t kSlotDraw = 3;    // (104-byte render record, mode)
inline constexpr uint32_t kDrawItem = 1;    // mode of range-1/2 items
inline constexpr uint32_t kDrawOnNode = 0;  // mode of node-attached parts
}  // namespace RigPartObject

// The 104-byte render records of a part-record array, and the ID classes of the hidden-part list.
namespace RigPartRecords {
inline constexpr uint32_t kRenderRecordSize = 104;
inline constexpr uint32_t kIdClassMask = 0x7F000000;
inline constexpr uint32_t kPartIdClass = 0x02000000;
inline constexpr uint32_t kNodeKeyClass = 0x0E000000;
inline constexpr uint8_t kAllLayersStale = 0x0F;
inline constexpr uint32_t kExtraRecordSize = 20;
inline constexpr uint32_t kRendererSlotMatrix = 8;  // RendererObject slot: the matrix changed
}  // namespace RigPartRecords

// Node entry of a ModelDef (8 bytes).
namespace ModelDefNode {
inline constexpr uint32_t kParent = 0;      // u16, 0xFFFF = root
inline constexpr uint32_t kSubtreeEnd = 2;  // u16
inline constexpr uint32_t kSize = 8;
}  // namespace ModelDefNode

// Key entry of a ModelDef key list or key table (4 bytes), the list ended by key kEnd.
namespace ModelDefKey {
inline constexpr uint32_t kNode = 0;  // u16
inline constexpr uint32_t kKey = 2;   // u16
inline constexpr uint32_t kSize = 4;
inline constexpr uint32_t kEnd = 0xFFFF;
}  // namespace ModelDefKey

// AnimBlend: one animation blend of up to four key-pose sources.
namespace AnimBlend {
inline constexpr uint32_t kPoseData0 = 0;  // key pose data of sources 0 and 1 (node poses)
inline constexpr uint32_t kPoseData1 = 4;
inline constexpr uint32_t kHeader = 16;         // the animation's header
inline constexpr uint32_t kChannelData = 32;    // key pose data of source s at +32 + 4 s
inline constexpr uint32_t kChannelHeader = 48;  // header of source s at +48 + 4 s
inline constexpr uint32_t kWeight01 = 64;       // f32 source 0 towards 1
inline constexpr uint32_t kWeight23 = 68;       // f32 source 2 towards 3
inline constexpr uint32_t kStrength = 72;       // f32
inline constexpr uint32_t kWeightPairs = 76;    // f32 pair (0, 1) towards pair (2, 3)
inline constexpr uint32_t kModelRef = 96;       // PackageRef* of the animation's model
}  // namespace AnimBlend

// The header of an animation's key pose data, and the data's 16-byte blocks.
namespace AnimHeader {
inline constexpr uint32_t kRotationBlocks = 20;   // u8: node count n
inline constexpr uint32_t kExtraBlocks = 21;      // u8
inline constexpr uint32_t kTranslationMask = 96;  // 128 bits: node j has translation keys
inline constexpr uint32_t kBlocks = 64;           // first block of the key pose data
inline constexpr uint32_t kBlockSize = 16;
inline constexpr uint32_t kChannelSkip = 5;  // blocks before the channels, beyond the counts
}  // namespace AnimHeader

// RigPoseEntry (32 bytes), and the pose owner whose +16 points to an array of them.
namespace RigPoseEntry {
inline constexpr uint32_t kTranslation = 0;
inline constexpr uint32_t kRotation = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace RigPoseEntry

namespace RigPose {
inline constexpr uint32_t kEntries = 16;
}  // namespace RigPose

// Bit n of a 128-bit mask (four words, bit n in word n / 32); n below 128, as every caller
// guarantees.
inline bool rig_mask_bit(uint32_t mask, uint32_t n) {
  return ((ld32(mask + 4 * (n >> 5)) >> (n & 31)) & 1u) != 0;
}

inline void rig_mask_set(uint32_t mask, uint32_t n) {
  uint32_t word = mask + 4 * (n >> 5);
  st32(word, ld32(word) | (1u << (n & 31)));
}

// The number of parts of a ModelDef over its three ranges.
inline uint32_t rig_part_total(uint32_t def) {
  return ld32(def + ModelDef::kPartCount1) + ld32(def + ModelDef::kPartCount2) +
         ld32(def + ModelDef::kPartCount3);
}

// The package root's entry of the part at `part` (a ModelDefPart), base = the root's entry 0.
inline uint32_t rig_part_root_entry(uint32_t base, uint32_t part) {
  uint32_t index = ld32(part + ModelDefPart::kRootIndex) & ModelDefPart::kRootIndexMask;
  return base + index * RigPartEntry::kSize;
}

// The render-record count of a part object, which the object computes on first use (the call
// returns to `ret`).
inline uint32_t rig_part_record_count(GuestContext& c, uint32_t ret, uint32_t obj) {
  uint32_t n = ld16(obj + RigPartObject::kRecordCount);
  if (n == 0) {
    c.icall_this(ret, guest_addr::Object_QuerySlot14Short, obj);
    n = c.g_eax & 0xFFFFu;
  }
  return n;
}

// TrackSampleBlock (100 bytes, on the caller's stack): four sampled frame rows of a blend track's
// two keys, their clips and fractions.
namespace TrackSampleBlock {
inline constexpr uint32_t kRowA = 0;    // key 0 at its frame
inline constexpr uint32_t kRowB = 4;    // key 0 at the next frame
inline constexpr uint32_t kRowC = 8;    // key 1 at its frame
inline constexpr uint32_t kRowD = 12;   // key 1 at the next frame
inline constexpr uint32_t kClip0 = 16;  // AnimClip: element count byte +20, translated set +96
inline constexpr uint32_t kClip1 = 24;
inline constexpr uint32_t kFraction0 = 64;
inline constexpr uint32_t kFraction1 = 68;
inline constexpr uint32_t kWeight = 72;
inline constexpr uint32_t kBlend = 76;
// +32..+60 belong to the scalar routine and its caller, the blend track's pose application:
// this program keeps the scalar rows of both keys there, then their scalar clips.
inline constexpr uint32_t kScalarRowA = 32;  // key 0's scalar row at its frame
inline constexpr uint32_t kScalarRowB = 36;  // at the next frame
inline constexpr uint32_t kScalarRowC = 40;  // key 1's
inline constexpr uint32_t kScalarRowD = 44;
inline constexpr uint32_t kScalarClip0 = 48;
inline constexpr uint32_t kScalarClip1 = 52;
inline constexpr uint32_t kInlineModelRef = 80;  // PackageRef that +96 may point at
inline constexpr uint32_t kModelRef = 96;  // PackageRef* of the model data
inline constexpr uint32_t kSize = 100;
}  // namespace TrackSampleBlock

// What the frame keys' scalar application hands the scalar-row routine (the program's own
// record: no document gives it): the rows at the frame and the next, the key and its fraction.
namespace FrameKeyScalarBlock {
inline constexpr uint32_t kRow = 0;
inline constexpr uint32_t kNextRow = 4;
inline constexpr uint32_t kKey = 8;
inline constexpr uint32_t kFraction = 12;  // f32
inline constexpr uint32_t kWeight = 16;    // f32
inline constexpr uint32_t kSize = 20;
}  // namespace FrameKeyScalarBlock
