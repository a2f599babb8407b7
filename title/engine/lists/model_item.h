// The model item: a scene node that plays a model sequence from a loaded data package, whose
// events bind scene objects to its records and animate them.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"

namespace ModelItem {
// Fields of the scene-node and rate-node bases that the model-item family uses.
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kNode = 0x4;        // ListNode in the owner's child list
inline constexpr uint32_t kNodeOwner = 0xC;   // the node's owner word: the owning node
inline constexpr uint32_t kFlags = 0x10;      // byte
inline constexpr uint32_t kChildren = 0x14;   // List of child nodes (child node at child + 4)
inline constexpr uint32_t kPackage = 0x1C;    // PackageRef: package
inline constexpr uint32_t kTypedId = 0x20;    //             typed ID
inline constexpr uint32_t kGeneration = 0x24; //             generation seen, -1 = unresolved
inline constexpr uint32_t kEntry = 0x28;      //             cached entry
inline constexpr uint32_t kRenderParams = 0x4C;
inline constexpr uint32_t kRate = 0xF8;       // f32 frames per tick
inline constexpr uint32_t kTime = 0xFC;       // f32 the sequence time in frames
inline constexpr uint32_t kActive = 0x100;    // byte
// The model item's own fields.
inline constexpr uint32_t kRecords = 0x104;
inline constexpr uint32_t kCounters = 0x108;
inline constexpr uint32_t kCursor = 0x10C;
inline constexpr uint32_t kMode = 0x110;
inline constexpr uint32_t kEventMask = 0x114;
inline constexpr uint32_t kRecordCount = 0x118;      // byte
inline constexpr uint32_t kHasMasterRecord = 0x119;  // byte
inline constexpr uint32_t kFinished = 0x11A;         // byte
inline constexpr uint32_t kListener = 0x11C;
inline constexpr uint32_t kRootNodes = 0x120;        // List
inline constexpr uint32_t kBoundBits = 0x128;        // 4 words
inline constexpr uint32_t kStartedBits = 0x138;      // 4 words
inline constexpr uint32_t kWord324 = 0x144;
inline constexpr uint32_t kSize = 328;

inline constexpr uint32_t kModePlay = 0;
inline constexpr uint32_t kModeHeld = 1;
inline constexpr uint32_t kModeRunThrough = 3;

// Owner key of the sounds a model item owns: its address in the low 28 bits, tag 2 above.
inline constexpr uint32_t kSoundOwnerMask = 0x0FFFFFFF;
inline constexpr uint32_t kSoundOwnerTag = 0x20000000;
// Typed index: the row with the ID's class and bit 31.
inline constexpr uint32_t kTypedIndexBit = 0x80000000;
inline constexpr uint32_t kClassMask = 0xFF000000;
}  // namespace ModelItem

// ModelRecord: 32 bytes per record, in the record block.
namespace ModelRecord {
inline constexpr uint32_t kLocalTime = 0x0;   // f32
inline constexpr uint32_t kStart = 0x4;       // f32
inline constexpr uint32_t kObject = 0x8;
inline constexpr uint32_t kKind = 0xC;        // byte, 255 = none
inline constexpr uint32_t kBound = 0xD;       // byte
inline constexpr uint32_t kIndex = 0xE;       // byte
inline constexpr uint32_t kParent = 0xF;      // byte, 255 = none
inline constexpr uint32_t kIsMaster = 0x10;   // byte
inline constexpr uint32_t kTrack = 0x12;      // u16
inline constexpr uint32_t kSlotOffset = 0x14; // u16, from the record to its channel slots
inline constexpr uint32_t kSlotCount = 0x16;  // u16
inline constexpr uint32_t kEventOffset = 0x18;  // s32, -1 = none
inline constexpr uint32_t kActiveChannels = 0x1C;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kSlotSize = 8;
inline constexpr uint32_t kCounterSize = 4;
inline constexpr uint8_t kNone = 0xFF;
}  // namespace ModelRecord

// ModelSequence: the package object a sequence's typed ID names.
namespace ModelSequence {
inline constexpr uint32_t kSlotBounds = 4;       // virtual slot: the 32-byte bounds record
inline constexpr uint32_t kRecordCount = 0x8;    // byte
inline constexpr uint32_t kCounterCount = 0x9;   // byte
inline constexpr uint32_t kFlags = 0xA;          // byte
inline constexpr uint32_t kFrameRate = 0xC;      // f32
inline constexpr uint32_t kTrackTable = 0x34;    // self-relative
inline constexpr uint32_t kSlotCountTable = 0x38;  // self-relative, 4 bytes per record
inline constexpr uint32_t kTotalSlots = 0x3E;    // u16
inline constexpr uint32_t kSequenceFlags = 0x40;
inline constexpr uint32_t kEvents = 0x44;        // the event stream

inline constexpr uint8_t kOwnsSounds = 0x08;     // kFlags bit 3
inline constexpr uint32_t kHasMaster = 0x02;     // kSequenceFlags bit 1
}  // namespace ModelSequence

// SequenceEvent: variable length, in the stream at ModelSequence::kEvents.
namespace SequenceEvent {
inline constexpr uint32_t kType = 0x0;        // byte
inline constexpr uint32_t kSize = 0x1;        // byte
inline constexpr uint32_t kPrevSize = 0x2;    // byte
inline constexpr uint32_t kStartFrame = 0x4;  // s16
inline constexpr uint32_t kDuration = 0x6;    // u16
inline constexpr uint32_t kTrack = 0x8;       // u16
inline constexpr uint32_t kRecord = 0xA;      // byte
inline constexpr uint32_t kParent = 0xB;      // byte
inline constexpr uint32_t kWord12 = 0xC;
inline constexpr uint8_t kTypeEnd = 18;
}  // namespace SequenceEvent

// The IdTable descriptor of a package table: {s16 count, s16 keyed count, s32 offset from +4}.
namespace SequenceTable {
inline constexpr uint32_t kDescriptor = 0x7C;  // in the package's loaded data root
inline constexpr uint32_t kRecordsOffset = 0x4;
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kEntryObject = 0xC;
inline constexpr uint32_t kPackageRoot = 0x24;  // PackageFile word: the loaded data root
}  // namespace SequenceTable

// What the record handlers read and write on the objects they make and on the title's records.
namespace ModelRecordObject {
inline constexpr uint32_t kOwner = 0xC;        // the node's owner word
inline constexpr uint32_t kFlags = 0x10;       // byte
inline constexpr uint32_t kChildren = 0x14;    // List of child nodes
inline constexpr uint32_t kPackage = 0x1C;
inline constexpr uint32_t kTypedId = 0x20;
inline constexpr uint32_t kGeneration = 0x24;
inline constexpr uint32_t kTransformFlags = 0x7C;  // byte
inline constexpr uint32_t kMatrixValid = 0x7E;     // byte
inline constexpr uint32_t kRotationMode = 0x80;    // byte, RotationMode
inline constexpr uint32_t kRate = 0xF8;            // f32
inline constexpr uint32_t kListener = 0x11C;       // a child model item's listener
inline constexpr uint32_t kFirstChannel = 0x11C;   // an animated model's first channel list head
inline constexpr uint32_t kSlotDescriptor = 1;
inline constexpr uint32_t kSlotBind = 6;           // (package, typed ID), AL answer
inline constexpr uint8_t kBoundToRecord = 0x80;
inline constexpr uint8_t kReleaseRequest = 0x10;
inline constexpr uint32_t kEffect312Size = 312;
inline constexpr uint32_t kEffect292Size = 292;
inline constexpr uint32_t kGroupNodeId = 0xFFFFFFFF;
inline constexpr uint32_t kAnimatedModelId = 0x03000000;
inline constexpr uint32_t kSoundNodeId = 0x1A000000;
inline constexpr uint32_t kHostItemNodeId = 0x13000000;
}  // namespace ModelRecordObject

// ModelItemListener: four guest function pointers, caller-cleaned.
namespace ModelItemListener {
inline constexpr uint32_t kStartRecord = 0x0;  // (item, record, sequence, event)
inline constexpr uint32_t kUnbind = 0x4;       // (item, record)
inline constexpr uint32_t kEffectStarted = 0x8;  // (item, sequence, event, effect object)
inline constexpr uint32_t kSoundId = 0xC;      // (item, event, address of the typed ID)
}  // namespace ModelItemListener

// The record events' parameters (from the event's +16) and the sound event's fields.
namespace RecordEvent {
inline constexpr uint32_t kParams = 0x10;
// Typed object and child item: {package key, typed ID}.
inline constexpr uint32_t kKey = 0x0;
inline constexpr uint32_t kId = 0x4;
// Animated model.
inline constexpr uint32_t kModelFlags = 0x1;   // byte
inline constexpr uint32_t kKeyB = 0x4;
inline constexpr uint32_t kIdB = 0x8;
inline constexpr uint32_t kKeyA = 0xC;
inline constexpr uint32_t kIdA = 0x10;
inline constexpr uint32_t kChannelFlagsMask = 0x0E;
inline constexpr uint32_t kChannelItemFlags = 0x10100;
inline constexpr uint32_t kChannelItemWord114 = 0x72;  // u16 of the first channel item
inline constexpr uint32_t kReplaceFlags = 3;
// Host item node.
inline constexpr uint32_t kSelector = 0x0;     // u16
inline constexpr uint32_t kHostFlags = 0x4;    // byte
inline constexpr uint32_t kHostA = 0x8;
inline constexpr uint32_t kHostB = 0xC;
inline constexpr uint32_t kHostC = 0x10;
// Sound: fields from the event's start.
inline constexpr uint32_t kSoundFlags = 0x10;
inline constexpr uint32_t kSoundChoices = 0x14;  // byte
inline constexpr uint32_t kSoundChannel = 0x15;  // byte
inline constexpr uint32_t kSoundByte22 = 0x16;
inline constexpr uint32_t kSoundByte23 = 0x17;
inline constexpr uint32_t kSoundParam = 0x18;
inline constexpr uint32_t kSoundRange = 0x1C;
inline constexpr uint32_t kSoundIds = 0x20;
inline constexpr uint32_t kSoundRandom = 0x8000;  // flags bit 15
inline constexpr uint32_t kSoundOwned = 0x100;    // flags bit 8
inline constexpr uint32_t kClassSound = 26;
inline constexpr uint32_t kClassHostSound = 27;
inline constexpr uint32_t kClassListenerZone = 28;
inline constexpr uint32_t kHostSlotPlay = 2;
}  // namespace RecordEvent

// The pooled item a host item node holds (a light record of the asset manager's pool).
namespace HostItem {
inline constexpr uint32_t kChanged = 0x40;    // byte: its leaf assignment must be redone
inline constexpr uint32_t kPointMode = 0x42;  // byte: assigned to the leaf holding its point
}  // namespace HostItem

// SequenceTrack: the track flags.
namespace SequenceTrack {
inline constexpr uint32_t kChannelMask = 0x4;
inline constexpr uint32_t kFlags = 0x8;
inline constexpr uint32_t kKeys = 0xC;
inline constexpr uint32_t kHoldOnStop = 0x200;  // bit 9
}  // namespace SequenceTrack

inline constexpr uint8_t kModelRecordKindEffect = 1;

// Playback: event fields, event types fixed by number, the controller's slots and the channel
// bits of a record's track.
namespace ModelPlayback {
inline constexpr uint8_t kTypeRestartRecord = 5;
inline constexpr uint8_t kTypeQuestion = 11;
inline constexpr uint8_t kTypeLoop = 16;
inline constexpr uint32_t kLoopAskController = 0xC;  // byte: 3 = ask first
inline constexpr uint8_t kLoopAsk = 3;
inline constexpr uint32_t kLoopCounter = 0xD;        // byte: counter index
inline constexpr uint32_t kLoopRepeat = 0x10;        // s32, 0 = for ever
inline constexpr uint32_t kLoopTarget = 0x14;        // s32 frame
inline constexpr uint32_t kControllerSlotLoop = 7;
inline constexpr uint32_t kObjectSlotRestarted = 4;
inline constexpr uint32_t kObjectSlotTime = 9;       // (seconds)
// Channel bits of a track's mask.
inline constexpr uint32_t kChannelTime = 1u << 0;
inline constexpr uint32_t kChannelObjectTime = 1u << 1;
inline constexpr uint32_t kChannelPosition = 1u << 2;
inline constexpr uint32_t kChannelRotation = 1u << 3;
inline constexpr uint32_t kChannelScale = 1u << 4;
inline constexpr uint32_t kChannelColour = 1u << 6;
inline constexpr uint32_t kChannelAlpha = 1u << 7;
inline constexpr uint32_t kChannelsGroupA = 0x3F00;   // bits 8..13
inline constexpr uint32_t kChannelsGroupB = 0x3C000;  // bits 14..17
inline constexpr uint32_t kChannelSize = 8;
// Object fields the channels write.
inline constexpr uint32_t kObjectPosition = 0xC8;
inline constexpr uint32_t kObjectRotation = 0xD8;
inline constexpr uint32_t kObjectScale = 0xE8;
inline constexpr uint32_t kObjectColour = 0x4C;
inline constexpr uint32_t kObjectRenderFlags = 0x64;  // u16
inline constexpr uint16_t kColourAnimated = 0x4;
inline constexpr uint16_t kTranslucent = 0x2;
inline constexpr uint8_t kEvaluated = 0x08;
}  // namespace ModelPlayback

// Traversals that a model item passes on to its record objects.
namespace ModelTraversal {
inline constexpr uint32_t kQueryHit = 0xC0;       // byte of a slot-16 query: set on a hit
inline constexpr uint32_t kQueryFirstOnly = 0xC1;  // byte: stop at the first hit
inline constexpr uint32_t kFlagsVisit = 0x40;
inline constexpr uint32_t kFlagsNoRebase = 0x4;   // the answer stays in the record's frame
inline constexpr uint32_t kRenderParamsSize = 48;
inline constexpr uint32_t kRenderParamsFlags = 0x18;  // u16
inline constexpr uint32_t kWorldMatrix = 0x88;
inline constexpr uint32_t kPointListCount = 0x8;
inline constexpr uint32_t kPointListData = 0xC;
inline constexpr uint32_t kPointSize = 48;
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint8_t kVisible = 0x1;
}  // namespace ModelTraversal

// The cases of the model item's switches over record kinds and event types. The title's jump
// tables name case bodies inside each routine; a table word's case is the rank of its body among
// the table's distinct bodies, the bodies lying in the order of the cases below.
namespace ModelDispatch {
// Starting a record: event types 2..13 select the record's kind.
inline constexpr uint32_t kFirstKindType = 2;
inline constexpr uint32_t kKindTypes = 12;
inline constexpr uint8_t kStartKinds[] = {0, 2, 3, 4, 5, 6, 7, 8, ModelRecord::kNone};
inline constexpr int32_t kStartKindCases = 9;
// Applying a record by its kind (0..8): the handler that makes its object.
inline constexpr uint32_t kHandlerEntries = 9;
inline constexpr uint8_t kLastKind = 8;
enum Handler : int32_t {
  kHandlerTypedObject,
  kHandlerChildItem,
  kHandlerAnimatedModel,
  kHandlerHostItemNode,
  kHandlerSound,
  kHandlerEffect312,
  kHandlerGroupNode,
  kHandlerNone,
  kHandlerCases
};
// Seeking, the scan: is an event of types 1..13 a record event.
inline constexpr uint32_t kScanLastType = 13;
enum Scan : int32_t { kScanRecord, kScanOther, kScanCases };
// Seeking, the start of an active record by its event's type.
enum SeekStart : int32_t {
  kSeekSound,
  kSeekRecord,
  kSeekEffect,
  kSeekMaster,
  kSeekNothing,
  kSeekStartCases
};
inline constexpr uint32_t kSoundBankStarts = 0x8;  // byte of a sound bank entry
// Advancing: an event of types 1..18 that runs.
inline constexpr uint32_t kLastEventType = 18;
enum Run : int32_t {
  kRunLoop,
  kRunConditionalRecord,
  kRunRecord,
  kRunEffect,
  kRunMaster,
  kRunQuestion,
  kRunNotice,
  kRunStopList,
  kRunNothing,
  kRunEnd,
  kRunCases
};
// Restarting: an enabled event of types 1..18 at the old frame.
enum Restart : int32_t { kRestartRecord, kRestartStepOver, kRestartEndWalk, kRestartCases };
// The controller's answer 1..4 to a question.
enum Answer : int32_t { kAnswerStop, kAnswerRewind, kAnswerRunThrough, kAnswerJumpHere, kAnswerCases };
// Fields of the events these switches read.
inline constexpr uint32_t kStopCount = 0x8;    // stop list: byte n
inline constexpr uint32_t kStopRecords = 0x9;  // then n record indices
inline constexpr uint32_t kSoundFirstId = 0x20;  // sound record: the first typed ID
// The controller's slots.
inline constexpr uint32_t kControllerSlotQuestion = 5;
inline constexpr uint32_t kControllerSlotNotice = 6;
// The end event's question to the controller: a 20-byte event record.
inline constexpr uint32_t kEndQuestionSize = 20;
inline constexpr uint8_t kEndQuestionType = 11;
inline constexpr uint8_t kEndQuestionByte1 = 12;
inline constexpr uint32_t kEndQuestionWord12 = 0xC;
inline constexpr uint32_t kEndQuestionByte16 = 0x10;
}  // namespace ModelDispatch

// The frame number of a time in frames: truncated toward zero; 0x80000000 for a NaN or a time
// outside the 32-bit range.
inline int32_t model_frame_number(float t) {
  if (!(t > -2147483649.0f && t < 2147483648.0f)) return static_cast<int32_t>(0x80000000u);
  return static_cast<int32_t>(t);
}

// Whether events of the type run (the type's bit in the item's event mask).
inline bool model_event_enabled(uint32_t item, uint32_t type) {
  return type < 32 && (ld32(item + ModelItem::kEventMask) & (1u << type)) != 0;
}

// Record i of the item's record block.
inline uint32_t model_record_at(uint32_t item, uint32_t i) {
  return ld32(item + ModelItem::kRecords) + ModelRecord::kSize * i;
}

// Bit i of one of the item's 128-bit record sets (bound, started).
inline bool model_record_bit(uint32_t item, uint32_t set, uint32_t i) {
  return (ld32(item + set + 4 * (i >> 5)) & (1u << (i & 31))) != 0;
}
