// The model instance a model item owns: element pose records and matrices, four level-of-detail
// slots, the instance's render parameters and a chain of further instances sharing its elements.
#pragma once

#include <cstdint>

#include "title/engine/vector_maths/animated_model.h"

// ModelInstance (332 bytes): the fields named with the animated model (owner +4, pass bits +15,
// element count +44, element mask record +60, slot 3's chain start +132), and these.
namespace ModelInstance {
inline constexpr uint32_t kCallback = 8;         // cdecl (1, instance) after every rebuild; 0 = none
inline constexpr uint32_t kReloadBits = 12;      // byte, bit n = slot n
inline constexpr uint32_t kFinishBits = 13;      // byte
inline constexpr uint32_t kPreparedBits = 14;    // byte
inline constexpr uint32_t kMatricesValid = 16;   // byte
inline constexpr uint32_t kRebuildOnDraw = 17;   // byte
inline constexpr uint32_t kLodLowestStep = 18;   // byte
inline constexpr uint32_t kLodHighestStep = 19;  // byte
inline constexpr uint32_t kPassSlots = 20;       // byte per draw-pass kind
inline constexpr uint32_t kModelRef = 24;        // PackageRef
inline constexpr uint32_t kElements = 40;        // 72-byte element records
inline constexpr uint32_t kStartElement = 48;    // where the matrix computation starts
inline constexpr uint32_t kCleared52 = 52;
inline constexpr uint32_t kElementMatrices = 56;  // Matrix4 per element
inline constexpr uint32_t kScalarValues = 68;     // floats
inline constexpr uint32_t kNext = 72;             // next chained instance
inline constexpr uint32_t kSlotIndex = 76;        // s32, current slot
inline constexpr uint32_t kSlotRecord = 80;       // current ModelLodSlot
inline constexpr uint32_t kSlotRefs = 84;         // PackageRef per slot: the LOD chain start
inline constexpr uint32_t kSlotRecords = 148;     // ModelLodSlot pointer per slot
inline constexpr uint32_t kSlot3Record = 164;     // the embedded ModelLodSlot of slot 3
inline constexpr uint32_t kOwnRenderParams = 252;  // RenderParams
inline constexpr uint32_t kRenderWord300 = 300;    // words of the render routines
inline constexpr uint32_t kRenderWord304 = 304;
inline constexpr uint32_t kRenderWord308 = 308;
inline constexpr uint32_t kRenderWord312 = 312;
inline constexpr uint32_t kPresence = 316;  // 4 words: bit n = element matrix n valid

inline constexpr uint32_t kSlots = 4;
inline constexpr uint8_t kDefaultSlot = 3;
inline constexpr uint8_t kDefaultHighestStep = 10;
inline constexpr uint32_t kDefaultRenderWord304 = 8;
inline constexpr uint16_t kDefaultRenderLevel = 0x7FFF;
inline constexpr uint32_t kSlotDeleting = 1;  // virtual slot: the deleting destructor
inline constexpr uint32_t kScratchBytes = 256;  // working block of the matrix computation
inline constexpr uint32_t kVisitAfterActivate = 2;  // the renderer state word after activating a slot
}  // namespace ModelInstance

// The renderer's pass flags (low byte of the word the renderer keeps as its visit mode).
namespace DrawPass {
inline constexpr uint32_t kResetPrepared = 0x1;
inline constexpr uint32_t kRender = 0x2;
inline constexpr uint32_t kKind1 = 0x4;
inline constexpr uint32_t kKind2 = 0x8;
inline constexpr uint32_t kKindOther = 3;
}  // namespace DrawPass

// ModelLodSlot (88 bytes).
namespace ModelLodSlot {
inline constexpr uint32_t kExclusion = 0;      // element set: no shape queries
inline constexpr uint32_t kShapeStates = 32;   // 104-byte entries
inline constexpr uint32_t kShapeStateCount = 40;
inline constexpr uint32_t kWanted = 44;        // PackageRef
inline constexpr uint32_t kLoaded = 60;        // PackageRef
inline constexpr uint32_t kRemap = 76;         // byte per model element
inline constexpr uint32_t kFrameStamp = 80;    // frame of the last LOD choice
inline constexpr uint32_t kStep = 84;          // byte, current step in the LOD chain
inline constexpr uint32_t kSize = 88;
}  // namespace ModelLodSlot

// A 28-byte LOD record (an entry of a package root's +116 table).
namespace ModelLodRecord {
inline constexpr uint32_t kId = 0;     // typed ID of the model entry
inline constexpr uint32_t kData = 12;  // model data, 0 = unusable
}  // namespace ModelLodRecord

// Element record (72 bytes) of a model instance.
namespace ElementRecord {
inline constexpr uint32_t kMatrix = 12;  // Matrix4 pointer
inline constexpr uint32_t kPose = 24;    // PoseTransform
inline constexpr uint32_t kSize = 72;
}  // namespace ElementRecord

// A scratch-stack mark: the block taken and its size.
namespace ScratchMark {
inline constexpr uint32_t kBlock = 0;
inline constexpr uint32_t kBytes = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace ScratchMark

// The model data (the object at +12 of a model entry) as the shape queries read it.
namespace ModelShapeData {
inline constexpr uint32_t kCountA = 104;
inline constexpr uint32_t kTable = 108;  // s32, self-relative; the entries start 8 bytes further
inline constexpr uint32_t kCountB = 112;
inline constexpr uint32_t kCountSecond = 120;
inline constexpr uint32_t kSecondTable = 124;  // s32, self-relative
inline constexpr uint32_t kTableHeader = 8;
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kElement = 0;  // in an entry: the element number
inline constexpr uint32_t kId = 4;       // in an entry: its low 24 bits index the root's 20-byte table
}  // namespace ModelShapeData

// The root's table of 20-byte entries (IdTable at root +100) and the element objects it holds.
namespace ShapeObject {
inline constexpr uint32_t kRootTable = 100;
inline constexpr uint32_t kRootEntrySize = 20;
inline constexpr uint32_t kRootEntryObject = 12;
inline constexpr uint32_t kFlags = 4;  // bit 8: takes part in the shape queries
inline constexpr uint32_t kQueried = 0x100;
inline constexpr uint32_t kStateCount = 80;  // u16, 104-byte shape state entries used
inline constexpr uint32_t kStateSize = 104;
inline constexpr uint32_t kSlotQuery = 11;         // (query, states, first group, value)
inline constexpr uint32_t kSlotQueryFiltered = 13;  // (query, states)
}  // namespace ShapeObject

// The query records the two walks fill in.
namespace ShapeQuery {
inline constexpr uint32_t kOwner = 44;
inline constexpr uint32_t kWord48 = 48;
inline constexpr uint32_t kMatrix = 52;
inline constexpr uint32_t kFilteredMatrix = 16;
inline constexpr uint32_t kFilter = 84;
}  // namespace ShapeQuery
