// The interactive NPC: a placed character that tracks the active character, offers an
// interaction on action 3, plays its animations partly at random, keeps a marker above itself,
// may carry a companion display and may show one held item in place of its attachments.
#pragma once

#include <cstdint>

// InteractiveNpc (1416 bytes over GameObject).
namespace InteractiveNpc {
inline constexpr uint32_t kModelType = 1020;
inline constexpr uint32_t kModeId = 1024;
inline constexpr uint32_t kAreaId = 1028;
inline constexpr uint32_t kFlags = 1032;
inline constexpr uint32_t kDistance = 1036;     // f32, ground distance to the active character
inline constexpr uint32_t kBearing = 1040;      // f32
inline constexpr uint32_t kMode = 1044;         // 0 none, 1 static model, 2 animated
inline constexpr uint32_t kAnim = 1048;
inline constexpr uint32_t kQueuedAnim = 1052;
inline constexpr uint32_t kAnimParam = 1056;    // f32
inline constexpr uint32_t kAnimEnded = 1060;    // byte
inline constexpr uint32_t kTurnTarget = 1064;   // Vec4
inline constexpr uint32_t kParams = 1080;       // NpcParamBlock
inline constexpr uint32_t kMarker = 1388;       // serial ID
inline constexpr uint32_t kCompanion = 1392;    // serial ID
inline constexpr uint32_t kHold = 1396;         // s32
inline constexpr uint32_t kSavedAnim = 1400;
inline constexpr uint32_t kHeldItem = 1404;
inline constexpr uint32_t kHeldTime = 1408;     // f32
inline constexpr uint32_t kAreaRef = 1412;
inline constexpr uint32_t kSize = 1416;
inline constexpr uint32_t kParamBlockSize = 308;

inline constexpr uint32_t kModeStatic = 1;
inline constexpr uint32_t kModeAnimated = 2;
inline constexpr float kConstructDistance = 10000.0f;
inline constexpr float kOutOfReach = 100000.0f;
inline constexpr float kRandomParam = -1000.0f;
inline constexpr uint32_t kHeldSentinel = 0x0A55FACEu;

// Animation IDs.
inline constexpr uint32_t kAnimIdle = 0x09000002u;
inline constexpr uint32_t kAnim03 = 0x09000003u;
inline constexpr uint32_t kAnim29 = 0x09000029u;
inline constexpr uint32_t kAnim2A = 0x0900002Au;
inline constexpr uint32_t kAnimBusy = 0x09000062u;
inline constexpr uint32_t kAnimLast = 0x09000070u;
inline constexpr uint32_t kAnimTurn = 0x09000085u;
inline constexpr uint32_t kAnimDE = 0x090000DEu;
inline constexpr uint32_t kAnimInteract = 0x090001F3u;
inline constexpr uint32_t kAnimAlt2A = 0x090001F4u;
inline constexpr uint32_t kAnimAltIdle = 0x090001F5u;
inline constexpr uint32_t kAnimAlt29 = 0x090001F6u;
inline constexpr uint32_t kAnimAltInteract = 0x09000201u;

// Events (+588).
inline constexpr uint32_t kEventAnimEnd = 0x16000004u;
inline constexpr uint32_t kEventSpark = 0x16000060u;

// Virtual slots of the NPC.
inline constexpr uint32_t kSlot37 = 37;
inline constexpr uint32_t kSlot40 = 40;
inline constexpr uint32_t kSlot43 = 43;
inline constexpr uint32_t kSlot83 = 83;
inline constexpr uint32_t kSlot114 = 114;
inline constexpr uint32_t kSlot117 = 117;
inline constexpr uint32_t kSlot118 = 118;
inline constexpr uint32_t kSlotReady = 119;

// Counter-member events.
inline constexpr uint32_t kEventAtTarget = 0x104;
inline constexpr uint32_t kEventPrompt = 0x106;
}  // namespace InteractiveNpc

// The NPC flags (+1032).
namespace NpcFlags {
inline constexpr uint32_t kEnsureOption = 0x1;
inline constexpr uint32_t kInReach = 0x2;
inline constexpr uint32_t kSuppressed = 0x4;
inline constexpr uint32_t kTalk = 0x8;
inline constexpr uint32_t kFilterOff = 0x10;
inline constexpr uint32_t kBusy = 0x20;
inline constexpr uint32_t kAtTarget = 0x40;
inline constexpr uint32_t kLookAt = 0x80;
inline constexpr uint32_t kEaseTurn = 0x100;
inline constexpr uint32_t kForced = 0x200;
inline constexpr uint32_t kRemove = 0x400;
inline constexpr uint32_t kAwaitAnswer = 0x800;
inline constexpr uint32_t kHiddenA = 0x1000;
inline constexpr uint32_t kHiddenB = 0x2000;
inline constexpr uint32_t kCompanionMode = 0x4000;
inline constexpr uint32_t kInteractPending = 0x8000;
inline constexpr uint32_t kAltSet = 0x10000;
inline constexpr uint32_t kCallSlot114 = 1u << 17;
inline constexpr uint32_t kInteractionOff = 1u << 18;
inline constexpr uint32_t kMarkNode = 1u << 19;
}  // namespace NpcFlags

// The resource node words the NPC reads.
namespace NpcNode {
inline constexpr uint32_t kMarks = 25;   // byte; bit 2 set by the update
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kModelType = 40;
inline constexpr uint32_t kModeId = 44;
inline constexpr uint32_t kCompanionWord = 52;
inline constexpr uint32_t kAreaId = 64;
inline constexpr uint8_t kMarkDone = 0x04;
inline constexpr uint32_t kSlotReady = 15;
}  // namespace NpcNode

// The words of an attached item the NPC touches while walking the attachment list.
namespace NpcAttachedItem {
inline constexpr uint32_t kNode = 4;       // list node: the head points here
inline constexpr uint32_t kNext = 8;       // the next node
inline constexpr uint32_t kOwner = 12;
inline constexpr uint32_t kFlags = 16;     // byte / u16; bit 0 displayed
inline constexpr uint32_t kLayer = 124;    // byte
inline constexpr uint32_t kWorldValid = 126;
inline constexpr uint32_t kRate = 248;     // f32
inline constexpr uint32_t kEntryFlags = 32;  // of an entry item
}  // namespace NpcAttachedItem

// The held-item description: keys and words of two record pairs.
namespace NpcHeldDescription {
inline constexpr uint32_t kKeyA = 4;
inline constexpr uint32_t kWordA = 8;
inline constexpr uint32_t kKeyB = 12;
inline constexpr uint32_t kWordB = 16;
inline constexpr uint32_t kRecordData = 36;   // of a found record
}  // namespace NpcHeldDescription

// The data block of the NPC's type record: the word handed to the companion display.
namespace NpcTypeData {
inline constexpr uint32_t kCompanionKey = 4;
}  // namespace NpcTypeData

// The point-list asset of the NPC's area: the count and the self-relative offset of 40-byte
// entries whose first three floats are the point.
namespace NpcAreaAsset {
inline constexpr uint32_t kCount = 72;
inline constexpr uint32_t kEntries = 76;
inline constexpr uint32_t kEntrySize = 40;
}  // namespace NpcAreaAsset

// The counter member word the slot-118 commands hand on, and the settings byte.
namespace NpcCommandFields {
inline constexpr uint32_t kMemberWord = 204;
inline constexpr uint32_t kSettingsByte = 313;
}  // namespace NpcCommandFields
