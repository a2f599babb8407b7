// Layout and constants of the save storage (SaveStorage_* functions): the title's one save-data
// store (SaveStorageObject), over the prompt controller, writing and reading the eight save slots
// as save games on the user-data drive.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/guest.h"

// --- SaveStorage: the PromptController's 72 bytes, then the storage's own fields ---------------
namespace SaveStorage {
inline constexpr uint32_t kState = 0x5C;         // pending transfer kind or prompt state
inline constexpr uint32_t kStep = 0x60;          // step of the save or load routine
inline constexpr uint32_t kBytesDone = 0x64;     // bytes of a transfer that completed at once
inline constexpr uint32_t kBlocksNeeded = 0x68;  // 16 KB blocks the save needs
inline constexpr uint32_t kSpareBlocks = 0x6C;   // free minus needed; negative = missing
inline constexpr uint32_t kHeader = 0x70;        // the 100-byte save header
inline constexpr uint32_t kHeaderSize = 100;
inline constexpr uint32_t kSizes = 0x74;       // u32[8]: data size of each slot
inline constexpr uint32_t kName = 0x94;        // char[64]: save name, empty = the default
inline constexpr uint32_t kDataBuffer = 0xD4;  // sector-rounded data buffer (MemAlloc)
inline constexpr uint32_t kFile = 0xD8;        // handle of the open save file
inline constexpr uint32_t kTransfer = 0xDC;    // the overlapped-transfer record, 20 bytes
inline constexpr uint32_t kOffsetLow = 0xE4;   // its file offset
inline constexpr uint32_t kOffsetHigh = 0xE8;
inline constexpr uint32_t kEvent = 0xEC;  // its event, always 0
inline constexpr uint32_t kSignatureHandle = 0xF0;
inline constexpr uint32_t kSignature = 0xF4;     // 20 bytes
inline constexpr uint32_t kReadBlock = 0x108;    // 512-byte signature block read back
inline constexpr uint32_t kWriteBlock = 0x10C;   // 512-byte signature block written
inline constexpr uint32_t kTransferred = 0x110;  // bytes of a finished overlapped transfer
inline constexpr uint32_t kWord276 = 0x114;      // cleared by the constructor, not used
inline constexpr uint32_t kCountdown = 0x118;    // calls left before a message closes

inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kSectorSize = 512;
inline constexpr uint32_t kSignatureSize = 20;
inline constexpr uint32_t kBlockBytes = 16384;  // the space check's block
inline constexpr uint32_t kPathSize = 260;
inline constexpr uint32_t kWideNameBytes = 512;
inline constexpr uint32_t kWideNameChars = 128;
inline constexpr uint32_t kNarrowNameBytes = 256;
inline constexpr uint32_t kNameChars = 128;
inline constexpr uint8_t kSlotLetterFirst = 65;  // 'A'
inline constexpr uint8_t kNameSeparator = 32;    // the blank before the slot letter
inline constexpr uint32_t kCheckSpaceSlot = 8;   // virtual slot of SaveStorage_CheckSpace
// The drive root "U:\" as the code builds it on the stack (little-endian word).
inline constexpr uint32_t kDriveRootWord = 0x005C3A55;

// Pending transfer kinds and prompt states in kState.
inline constexpr int32_t kTransferWrite = 1;
inline constexpr int32_t kTransferSignatureWrite = 5;
inline constexpr int32_t kTransferRead = 6;
inline constexpr int32_t kTransferSignatureRead = 7;
inline constexpr int32_t kSignatureChecked = 8;
inline constexpr int32_t kPromptWaitAcknowledge = 10;
inline constexpr int32_t kPromptLoadFailed = 11;
inline constexpr int32_t kPromptSaveFailed = 13;
inline constexpr int32_t kPromptWaitNoSpace = 14;
inline constexpr int32_t kPromptOverwrite = 15;
inline constexpr int32_t kPromptNoSpace = 17;
inline constexpr int32_t kPromptWaitOverwrite = 18;

// Results of every step function.
inline constexpr int32_t kResultAgain = 0;
inline constexpr int32_t kResultDone = 1;
inline constexpr int32_t kResultWithoutSaving = -1;
inline constexpr int32_t kResultFailed = -4;

// Message codes of the storage prompts, handed to the prompt machinery unchanged.
inline constexpr uint32_t kMessageNoSpaceContinue = 0x22020001;   // option: go on without saving
inline constexpr uint32_t kMessageNoSpaceDashboard = 0x22020002;  // option: free space
inline constexpr uint32_t kMessageNoSpace = 0x22020003;
inline constexpr uint32_t kMessageLoadFailed = 0x22020004;
inline constexpr uint32_t kMessageSaveFailed = 0x22020005;
inline constexpr uint32_t kMessageOverwrite = 0x22020006;
inline constexpr uint32_t kMessageSaving = 0x22020007;
inline constexpr uint32_t kMessageSaved = 0x22020008;

// Prompt kinds of PromptController_Open and the answers of PromptController_Result.
inline constexpr uint32_t kPromptMessage = 0;
inline constexpr uint32_t kPromptList = 1;
inline constexpr uint32_t kPromptChoice = 2;
inline constexpr uint32_t kAnswerFirst = 1;
inline constexpr uint32_t kAnswerSecond = 2;

// Steps of the save and load routines.
inline constexpr int32_t kStepStart = 0;
inline constexpr int32_t kStepWriteData = 1;
inline constexpr int32_t kStepPoll = 2;
inline constexpr int32_t kStepClose = 4;
inline constexpr int32_t kStepSignature = 5;
inline constexpr int32_t kStepReadData = 6;
inline constexpr int32_t kStepReadSignature = 7;
inline constexpr int32_t kStepCheckSignature = 8;
inline constexpr int32_t kStepPrompt = 9;
inline constexpr int32_t kStepCheckLength = 12;
inline constexpr int32_t kStepCreate = 16;
inline constexpr int32_t kStepSavedMessage = 19;
inline constexpr int32_t kStepSavedCountdown = 20;
inline constexpr int32_t kStepSavingCountdown = 21;
inline constexpr int32_t kSavingCalls = 180;
inline constexpr int32_t kSavedCalls = 120;

// Flags of the save and load steps.
inline constexpr uint32_t kFlagQuietFailure = 0x2;    // a failed save ends without its prompt
inline constexpr uint32_t kFlagOverwrite = 0x20;      // overwrite without asking
inline constexpr uint32_t kFlagNoMessages = 0x80000;  // no saving / saved messages
}  // namespace SaveStorage

// The three 64-bit counts of the drive's free-space query, on the space check's stack.
namespace DiskFreeSpace {
inline constexpr uint32_t kFreeBytesAvailable = 0;
inline constexpr uint32_t kTotalBytes = 8;
inline constexpr uint32_t kTotalFreeBytes = 16;
inline constexpr uint32_t kSize = 24;
}  // namespace DiskFreeSpace

// The launch-data record of the dashboard's memory screen.
namespace DashboardLaunch {
inline constexpr uint32_t kReason = 0x0;
inline constexpr uint32_t kContext = 0x4;
inline constexpr uint32_t kParameter1 = 0x8;  // the drive letter
inline constexpr uint32_t kParameter2 = 0xC;  // blocks needed
inline constexpr uint32_t kSize = 3072;
inline constexpr uint32_t kReasonFreeSpace = 2;
inline constexpr uint32_t kDriveLetterU = 85;
}  // namespace DashboardLaunch

// The slot name of the save and load routines and of the save-game lookup, in the RefString at
// guest `name` (a local of the caller): a reference to the application's name, extended by a
// blank and the slot letter when the header holds no name. Answers the guest address of the name
// to compare: the header name when set, else the string's characters (0 when empty). `ret_add` and
// `ret_letter` are the return addresses of the two calls.
uint32_t save_slot_name_build(GuestContext& c, uint32_t self, uint32_t slot, uint32_t name,
                              uint32_t ret_add, uint32_t ret_letter);
// The name's text as the comparison sees it ("" for 0).
std::string save_slot_name_text(uint32_t text);
