// SpawnedObject: the 724-byte registered object that carries one model item from a data package,
// put into the world by the spawn routines and optionally bound to another object.
#pragma once

#include <cstdint>

namespace SpawnedObject {
inline constexpr uint32_t kFlags = 552;        // SpawnFlags
inline constexpr uint32_t kLastEvent = 556;    // typed ID, -1 ends the updates
inline constexpr uint32_t kEventFlags = 560;
inline constexpr uint32_t kBoundId = 564;      // serial ID of the object followed
inline constexpr uint32_t kForwardId = 568;    // serial ID of the object one event is passed to
inline constexpr uint32_t kQueryKey = 572;
inline constexpr uint32_t kQueryFlags = 576;
inline constexpr uint32_t kParams = 580;       // ObjectParamBlock
inline constexpr uint32_t kSize = 724;

inline constexpr uint32_t kSlotInit = 2;
inline constexpr uint32_t kSlotNodeSetup = 6;  // the node's (record, typedId) set-up
inline constexpr uint32_t kEndedEvent = 0xFFFFFFFFu;
inline constexpr uint32_t kNodeClass = 3;      // typed-ID class of the 396-byte node path
inline constexpr uint8_t kItemByte124 = 0x13;
inline constexpr uint32_t kNodeSlotCount = 3;
inline constexpr uint8_t kNodeSlotByte = 6;
inline constexpr uint16_t kNodeSlotValue = 1;
inline constexpr uint32_t kItemMode = 5;
inline constexpr uint32_t kNodeBlockFactorBits = 0x3F733333u;  // 0.95
inline constexpr uint32_t kFindCategory = 0;
inline constexpr uint32_t kAnglesOrder = 4;
inline constexpr int32_t kContinue = 2;
inline constexpr int32_t kFinished = -1;
}  // namespace SpawnedObject

// SpawnFlags (+552).
namespace SpawnFlags {
inline constexpr uint32_t kBound = 0x1;
inline constexpr uint32_t kKeepRunning = 0x2;
inline constexpr uint32_t kKeepX = 0x4;
inline constexpr uint32_t kKeepY = 0x8;
inline constexpr uint32_t kKeepZ = 0x10;
inline constexpr uint32_t kFinished = 0x20;
inline constexpr uint32_t kSceneFlag = 0x80;
inline constexpr uint32_t kFaceCamera = 0x100;
inline constexpr uint32_t kClearFirstAngle = 0x200;
}  // namespace SpawnFlags

// The fields of the model item (or node) a spawn writes, and the scene object's flag word.
namespace SpawnedItem {
inline constexpr uint32_t kColour = 76;        // four f32: 1, 1, 1, alpha
inline constexpr uint32_t kRenderFlags = 100;  // byte; bit 1 with alpha
inline constexpr uint32_t kByte124 = 124;
inline constexpr uint32_t kEntryTable = 284;
inline constexpr uint8_t kAlphaFlag = 2;
inline constexpr uint32_t kSceneFlagWord = 352;  // the scene object's 32-bit flag word
inline constexpr uint32_t kListNode = 4;         // an attachment's node in the list at +316
}  // namespace SpawnedItem

// A parameter-block entry as the spawn writes it: a direction and a value triple.
namespace ParamBlockEntry {
inline constexpr uint32_t kStride = 16;
inline constexpr uint32_t kDirection = 4;     // f32 x, y, z, w
inline constexpr uint32_t kValues = 52;       // f32 a, b, c, w
}  // namespace ParamBlockEntry

// The event record handed to the spawned object's event handler.
namespace SpawnEvent {
inline constexpr uint32_t kId = 12;
inline constexpr uint32_t kModelId = 20;
inline constexpr uint32_t kValue = 24;
inline constexpr uint32_t kFirstId = 0x1600001Au;
inline constexpr uint32_t kLastCase = 38;
// The handler's case bodies, as offsets from its entry.
inline constexpr uint32_t kCaseFlag4 = 0x2A;
inline constexpr uint32_t kCaseFlag8 = 0x37;
inline constexpr uint32_t kCaseFlag16 = 0x44;
inline constexpr uint32_t kCaseModel0 = 0x51;
inline constexpr uint32_t kCaseModel1 = 0x85;
inline constexpr uint32_t kCaseForward = 0xB9;
inline constexpr uint32_t kCaseNone = 0xDA;
inline constexpr uint32_t kSlotModel = 19;
inline constexpr uint32_t kSlotForward = 5;
}  // namespace SpawnEvent

// The 48-byte transform record the attachment query fills.
namespace QueryNode {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kRotation = 16;
inline constexpr uint32_t kSize = 48;
}  // namespace QueryNode

// The data-package record a spawn takes its model from: its +36 is 0 while it is not loaded.
namespace SpawnPackageRecord {
inline constexpr uint32_t kLoaded = 36;
}  // namespace SpawnPackageRecord
