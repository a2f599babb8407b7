// FrontEndSave: the front end's one save object. It owns the save data, a capture of the game
// progress, the storage header, a message panel and one pending storage command that its
// per-frame update runs on the save storage for the running save task.
#pragma once

#include <cstdint>

namespace FrontEndSave {
inline constexpr uint32_t kPendingCommand = 120;
inline constexpr uint32_t kFlagAddress = 124;      // command 1
inline constexpr uint32_t kCommand2Word = 128;
inline constexpr uint32_t kUnitMask = 132;         // byte, command 3's result
inline constexpr uint32_t kScanWord = 136;         // command 3
inline constexpr uint32_t kOp4 = 140;              // byte
inline constexpr uint32_t kOp4WordA = 144;
inline constexpr uint32_t kOp4WordB = 148;
inline constexpr uint32_t kOp5 = 152;              // byte
inline constexpr uint32_t kOp5WordA = 156;
inline constexpr uint32_t kOp5WordB = 160;
inline constexpr uint32_t kOp5WordC = 164;
inline constexpr uint32_t kCommandWords = 11;      // +124..+164
inline constexpr uint32_t kUpdateMode = 168;
inline constexpr uint32_t kDelayFrames = 172;
inline constexpr uint32_t kTaskResult = 176;
inline constexpr uint32_t kSlotScreen = 180;       // embedded SaveSlotScreen
inline constexpr uint32_t kSaveData = 652;
inline constexpr uint32_t kSlotRecords = 968;      // three SaveSlotRecords
inline constexpr uint32_t kSelectedSlot = 137912;  // s32, -1 = none
inline constexpr uint32_t kAutoSaveEnabled = 137916;  // byte
inline constexpr uint32_t kSaveRequestFlag = 137917;  // byte
inline constexpr uint32_t kPanel = 137920;
inline constexpr uint32_t kOpenedScreen = 137924;
inline constexpr uint32_t kHeader = 137928;        // 25 words
inline constexpr uint32_t kActiveTask = 138028;
inline constexpr uint32_t kCaptureCountdown = 138032;  // s32
inline constexpr uint32_t kCaptureDelay = 138036;      // s32
inline constexpr uint32_t kCaptureBuffer = 138040;     // a game-progress record
inline constexpr uint32_t kSize = 183680;

inline constexpr uint32_t kFlagTaskChange = 0x4000;   // TaskNode flag set when a task starts or ends
inline constexpr uint32_t kModeDeliver = 1;
inline constexpr uint32_t kModeStep = 2;
inline constexpr uint32_t kModeRun = 3;
inline constexpr uint32_t kModeScreen = 4;
inline constexpr uint32_t kCommandCount = 5;
inline constexpr uint32_t kCaptureStart = 4;
inline constexpr uint32_t kPanelSize = 880;
inline constexpr uint32_t kIconX = 10;
inline constexpr uint32_t kIconY = 50;
// Virtual slots of a SaveTask.
inline constexpr uint32_t kTaskEnd = 0;
inline constexpr uint32_t kTaskStep = 1;
inline constexpr uint32_t kTaskDraw = 2;
inline constexpr uint32_t kTaskStart = 3;
inline constexpr uint32_t kSlotDelete = 28;
inline constexpr uint32_t kSlotReady = 14;
inline constexpr uint32_t kSlotClose = 4;
}  // namespace FrontEndSave

// The embedded slot screen's words set by the constructor.
namespace FrontEndSlotScreen {
inline constexpr uint32_t kDescriptor = 448;
inline constexpr uint32_t kWord452 = 452;
inline constexpr uint32_t kHandle = 456;
inline constexpr uint32_t kWord460 = 460;
inline constexpr uint32_t kHandleFlags = 464;
inline constexpr uint32_t kWord468 = 468;
}  // namespace FrontEndSlotScreen

// SaveData: a 316-byte head and three slot records of 45,648 bytes.
namespace SaveData {
inline constexpr uint32_t kHead = 0;
inline constexpr uint32_t kSlots = 316;
inline constexpr uint32_t kSlotSize = 45648;
inline constexpr uint32_t kSlotCount = 3;
inline constexpr uint32_t kSize = 137260;
}  // namespace SaveData

// SaveDataHead (316 bytes).
namespace SaveDataHead {
inline constexpr uint32_t kSlotCount = 64;
inline constexpr uint32_t kOptions = 84;       // 196 bytes
inline constexpr uint32_t kEntries = 88;       // 16 entries of 12 bytes, two words cleared
inline constexpr uint32_t kEntrySize = 12;
inline constexpr uint32_t kEntryCount = 16;
inline constexpr uint32_t kHalf276 = 276;      // u16
inline constexpr uint32_t kWords280 = 280;     // words +280..+312
inline constexpr uint32_t kWords280Count = 9;
}  // namespace SaveDataHead

// The member of a SaveSlotRecord whose vtable its destructor restores.
namespace SaveSlotRecordMember {
inline constexpr uint32_t kProgressMember = 8332;
}  // namespace SaveSlotRecordMember

// The capture buffer's member whose vtable the destructor restores.
namespace CaptureBuffer {
inline constexpr uint32_t kMember = 8324;
}  // namespace CaptureBuffer

// SaveHeader (25 words).
namespace SaveHeader {
inline constexpr uint32_t kWords = 25;
inline constexpr uint32_t kVersion = 0;
inline constexpr uint32_t kDataSize = 4;
inline constexpr uint32_t kSignatureA = 36;    // words 9..11
inline constexpr uint32_t kSignatureB = 68;    // words 17..19
inline constexpr uint32_t kSignatureBytes = 12;
}  // namespace SaveHeader

// The save storage object's word that receives the header's descriptor.
namespace SaveStorageFields {
inline constexpr uint32_t kDescriptor = 4;
}  // namespace SaveStorageFields

// The message panel (SavePanel) fields the save object touches, and its message box.
namespace SavePanelFields {
inline constexpr uint32_t kMessageBox = 348;   // embedded
inline constexpr uint32_t kMessageKind = 816;
inline constexpr uint32_t kMessageId = 872;
inline constexpr uint32_t kMessageText = 876;
inline constexpr uint32_t kNoMessage = 0xFFFFFFFFu;
}  // namespace SavePanelFields

namespace MessageBoxFields {
inline constexpr uint32_t kItems = 372;
inline constexpr uint32_t kItemCount = 376;
inline constexpr uint32_t kFlags = 416;        // byte: bit 1 answered
inline constexpr uint32_t kAnswer = 420;
inline constexpr uint32_t kInitialItem = 432;
inline constexpr uint32_t kActive = 436;
inline constexpr uint32_t kResultLatched = 440;
inline constexpr uint32_t kLatchedResult = 444;
inline constexpr uint32_t kDescriptor = 448;
inline constexpr uint32_t kTextId = 452;
inline constexpr uint32_t kExtra = 456;
inline constexpr uint32_t kMessageBuffer = 460;
inline constexpr uint32_t kBoxFlags = 464;
inline constexpr uint8_t kAnswered = 0x2;
inline constexpr uint32_t kStateDone = 3;
}  // namespace MessageBoxFields

// The objects whose fade must have settled before the automatic save starts.
namespace SettleFade {
inline constexpr uint32_t kValue = 624;  // f32
inline constexpr uint32_t kRate = 628;   // f32
}  // namespace SettleFade

// SaveTask: word +0 vtable, word +4 the step state; the flag task's byte +8.
namespace SaveTaskFields {
inline constexpr uint32_t kState = 4;
inline constexpr uint32_t kFlag = 8;
inline constexpr uint32_t kScanWord = 256;
inline constexpr uint32_t kCommand2Word = (1u << 3) | (1u << 19);
inline constexpr uint32_t kSaveOperationWord = 0x80061;
inline constexpr uint32_t kFailedMessageFrames = 200;
inline constexpr uint32_t kStatusMinus1 = 0xFFFFFFFFu;
inline constexpr uint32_t kStatusMinus3 = 0xFFFFFFFDu;
inline constexpr uint32_t kStatusMinus4 = 0xFFFFFFFCu;
inline constexpr uint32_t kEndLoaded = 3;
inline constexpr uint32_t kEndLoadFailed = 4;
inline constexpr uint32_t kEndFlagFailed = 5;
inline constexpr uint32_t kEndFlagMinus3 = 6;
inline constexpr uint32_t kEndFlagOther = 7;
inline constexpr uint32_t kEndUnitFound = 8;
inline constexpr uint32_t kEndNoUnit = 9;
inline constexpr uint32_t kGroupHeld = 583;      // byte of the in-game screen group
inline constexpr uint32_t kConfirmButton = 0x2000;
inline constexpr int32_t kIconShift = 8;
inline constexpr int32_t kFrameInset = 10;
inline constexpr int32_t kTextInset = 30;
inline constexpr uint32_t kSequence = 0x01000001u;
inline constexpr uint32_t kTextNoPad = 0x2800022Au;
inline constexpr uint32_t kTextAutoSave = 0x28000893u;
inline constexpr uint32_t kTextSaved = 0x28000820u;
inline constexpr uint32_t kTextNotSaved = 0x28000895u;
inline constexpr uint32_t kTextPrompt = 0x2203001Fu;
}  // namespace SaveTaskFields
