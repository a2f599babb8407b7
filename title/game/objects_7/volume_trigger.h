// The volume trigger: a placed object owning an oriented volume built from its scene object and
// the shape record of its resource node, which watches the active character enter it.
#pragma once

#include <cstdint>

// VolumeShapeRecord: 48 bytes copied out of the package data.
namespace VolumeShapeRecord {
inline constexpr uint32_t kWord0 = 0;
inline constexpr uint32_t kHalf4 = 4;       // u16
inline constexpr uint32_t kKind = 6;        // byte
inline constexpr uint32_t kByte7 = 7;
inline constexpr uint32_t kSizes = 8;       // 3 floats; with offset, rotation: ten words
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kTailWords = 10;
}  // namespace VolumeShapeRecord

// VolumeResourceNode (248 bytes over the ResourceNode layout).
namespace VolumeResourceNode {
inline constexpr uint32_t kQuery = 28;       // ModelQuery
inline constexpr uint32_t kWord144 = 144;
inline constexpr uint32_t kWord152 = 152;
inline constexpr uint32_t kHalf156 = 156;    // u16
inline constexpr uint32_t kShape = 200;      // VolumeShapeRecord
inline constexpr uint32_t kSize = 248;
inline constexpr uint32_t kHasShape = 0x8000000u;  // of the description's word +4
}  // namespace VolumeResourceNode

// What the loader reads of the description and the package root.
namespace VolumeShapeSource {
inline constexpr uint32_t kDescriptionFlags = 4;
inline constexpr uint32_t kRootTable = 88;   // self-relative offset to the table header
inline constexpr uint32_t kTableArray = 16;  // self-relative offset to the records
}  // namespace VolumeShapeSource

// The resource node words the trigger reads.
namespace VolumeTriggerNode {
inline constexpr uint32_t kFlags32 = 32;
inline constexpr uint32_t kFlags = 36;       // bit 0: create the model from the node at set-up
inline constexpr uint32_t kEntryKey = 40;
inline constexpr uint32_t kEntryId = 44;
inline constexpr uint32_t kMarks = 25;        // byte; bit 2 set while suspended
inline constexpr uint32_t kVolumeFlag = 0x8000000u;
inline constexpr uint8_t kSuspendedMark = 0x04;
inline constexpr uint32_t kSlotReadyState = 15;
}  // namespace VolumeTriggerNode

// VolumeTriggerObject (1160 bytes over GameObject).
namespace VolumeTriggerObject {
inline constexpr uint32_t kFlags = 956;       // the base word used as flags
inline constexpr uint32_t kEntryKey = 1020;
inline constexpr uint32_t kEntryId = 1024;
inline constexpr uint32_t kNodeFlags = 1028;
inline constexpr uint32_t kScreenId = 1032;
inline constexpr uint32_t kDistance = 1036;   // f32
inline constexpr uint32_t kModel = 1040;
inline constexpr uint32_t kReported = 1044;   // byte
inline constexpr uint32_t kVolume = 1048;     // Volume (112 bytes)
inline constexpr uint32_t kVolumeQuat = 1064;
inline constexpr uint32_t kVolumeMatrix = 1096;
inline constexpr uint32_t kSize = 1160;

inline constexpr uint32_t kFinished = 0x01;
inline constexpr uint32_t kVolumeActive = 0x02;
inline constexpr uint32_t kReadyForced = 0x04;
inline constexpr uint32_t kSuspended = 0x08;
inline constexpr uint32_t kInside = 0x80000000u;
inline constexpr uint32_t kCreateModel = 0x01;  // of the node flags

inline constexpr float kFarDistance = 10000.0f;
inline constexpr uint32_t kNoCharacterDistance = 0x7EFFFFFFu;
inline constexpr uint32_t kReadyEvent = 0x103;
inline constexpr uint32_t kEnterEvent = 0x106;
inline constexpr uint32_t kReady = 3;
inline constexpr uint32_t kReadyAnswered = 4;
inline constexpr uint32_t kFinishCode = 0xFFFFFFF7u;  // -9
inline constexpr uint32_t kScreenClass = 0x28000000u;
inline constexpr float kScreenRequestTime = 3000.0f;
inline constexpr uint8_t kModelDropped = 0x10;
inline constexpr uint8_t kModelDrawLayer = 19;
inline constexpr uint32_t kSlotShutdownHook = 117;
inline constexpr uint32_t kSlot37 = 37;
}  // namespace VolumeTriggerObject

// The model item words the trigger touches.
namespace VolumeTriggerModel {
inline constexpr uint32_t kFlags = 16;     // byte
inline constexpr uint32_t kLayer = 124;    // byte
inline constexpr uint32_t kFinished = 282; // byte
}  // namespace VolumeTriggerModel
