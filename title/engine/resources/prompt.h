// Layouts of the storage prompts: the prompt controller (the base of the save storage) with its
// prompt record, the prompt handle it creates through a runtime-class record, and the prompt box,
// the renderer's text-console item that shows the prompt and takes the player's answer.
#pragma once

#include <cstdint>

// --- PromptController: owns one prompt record and at most one open prompt ----------------------
namespace PromptController {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kRuntimeClass = 0x4;  // record whose +12 creates the prompt object
inline constexpr uint32_t kRecord = 0x8;        // the 56-byte prompt record, +8..+63
inline constexpr uint32_t kKind = 0x8;          // 1 = choice, 2 = list, other = message only
inline constexpr uint32_t kTextCode = 0xC;      // -1 = none
inline constexpr uint32_t kOptionCodes = 0x10;  // four s32, -1 = none
inline constexpr uint32_t kOptionCount = 0x20;  // u16
inline constexpr uint32_t kExtra = 0x22;        // u16: initial cursor of a list prompt
inline constexpr uint32_t kNumber = 0x24;       // s32 shown by the prompt text
inline constexpr uint32_t kNameText = 0x28;     // guest text pointer
inline constexpr uint32_t kText = 0x2C;         // guest text pointer
inline constexpr uint32_t kOptionTexts = 0x30;  // four guest text pointers
inline constexpr uint32_t kPrompt = 0x40;       // the open prompt object, 0 = none
inline constexpr uint32_t kLock = 0x44;    // byte: while set, open, close and setters do nothing
inline constexpr uint32_t kByte69 = 0x45;  // byte cleared by the constructor
inline constexpr uint32_t kSize = 72;

inline constexpr uint32_t kOptionSlots = 4;
inline constexpr int32_t kNone = -1;
// Answer of PromptController_Result while no prompt is open.
inline constexpr uint32_t kNoPromptAnswer = 5;

// Virtual slots of the prompt object (the PromptHandle's table).
inline constexpr uint32_t kSlotDeletingDtor = 1;
inline constexpr uint32_t kSlotShow = 2;
inline constexpr uint32_t kSlotClose = 3;
inline constexpr uint32_t kSlotAnswer = 4;
}  // namespace PromptController

// --- the runtime-class record of the prompt class (PromptRuntimeClass) ------------------------
namespace PromptClassRecord {
inline constexpr uint32_t kCreate = 0xC;  // create function, cdecl, no arguments
}  // namespace PromptClassRecord

// --- PromptRecord: the controller's record as the show operation reads it (controller +8) -----
namespace PromptRecord {
inline constexpr uint32_t kKind = 0x0;
inline constexpr uint32_t kTextCode = 0x4;
inline constexpr uint32_t kOptionCount = 0x18;  // u16
inline constexpr uint32_t kExtra = 0x1A;        // u16
inline constexpr uint32_t kNumber = 0x1C;       // s32
inline constexpr uint32_t kNameText = 0x20;     // zero-terminated text
inline constexpr uint32_t kText = 0x24;         // zero-terminated text
inline constexpr uint32_t kOptionTexts = 0x28;  // four pointers, 0 = none
}  // namespace PromptRecord

// --- PromptHandle: 8 bytes, owns at most one PromptBox ------------------------------------------
namespace PromptHandle {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kBox = 0x4;
inline constexpr uint32_t kSize = 8;
}  // namespace PromptHandle

// --- PromptBox: 644 bytes over the text-console item class --------------------------------------
namespace PromptBox {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kScaleX = 0x68;      // float
inline constexpr uint32_t kScaleY = 0x6C;      // float
inline constexpr uint32_t kItemFlags = 0x70;   // the renderer item's flags word
inline constexpr uint32_t kCharAspect = 0x78;  // float
inline constexpr uint32_t kKind = 0x270;       // 1 = choice, 2 = list, other = message only
inline constexpr uint32_t kOptionCount = 0x274;
inline constexpr uint32_t kCursor = 0x278;  // s32, list prompts
inline constexpr uint32_t kAnswer = 0x27C;  // 0 = none yet
inline constexpr uint32_t kFrames = 0x280;  // frames shown
inline constexpr uint32_t kSize = 644;

inline constexpr int32_t kKindChoice = 1;
inline constexpr int32_t kKindList = 2;

// The show operation's layout: the box's placement around the screen centre, its flags and
// character aspect, and the text markers.
inline constexpr int32_t kRectHalfLeft = 90;
inline constexpr int32_t kRectHalfUp = 120;
inline constexpr int32_t kRectWidth = 240;
inline constexpr int32_t kRectHeight = 180;
inline constexpr uint32_t kShowFlags = 0x4CCA;
inline constexpr float kShowCharAspect = 3.5f;
inline constexpr uint32_t kPixelWidth = 0x20;   // s32 of the console item, scaled into kScaleX
inline constexpr uint32_t kPixelHeight = 0x24;  // s32, scaled into kScaleY
inline constexpr uint32_t kExpansionBytes = 340;
inline constexpr uint32_t kNumberBytes = 64;
inline constexpr uint32_t kLongMarker = 8;
inline constexpr uint32_t kShortMarker = 6;
inline constexpr uint32_t kFixedInsertLength = 6;
inline constexpr uint32_t kOptionInsertLength = 2;
inline constexpr uint32_t kOptionColumn = 1;

// Bits of the pad's newly-pressed word that the box reads.
inline constexpr uint32_t kButtonUp = 1u << 0;
inline constexpr uint32_t kButtonDown = 1u << 1;
inline constexpr uint32_t kButtonFourth = 1u << 12;
inline constexpr uint32_t kButtonFirst = 1u << 13;
inline constexpr uint32_t kButtonThird = 1u << 14;
inline constexpr uint32_t kButtonSecond = 1u << 15;
}  // namespace PromptBox
