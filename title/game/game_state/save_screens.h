// The screens of the front-end save flow (the selectable screen base, the message box, the slot
// screen and the message panel) and the drawing routines beside them.
#pragma once

#include "title/game/scene_setters/screen_drawing.h"
#include <cstdint>

// SaveScreenBase (448 bytes), over the screen object.
namespace SaveScreenBase {
inline constexpr uint32_t kItemList = 348;   // four words: first, last, count and a spare word
inline constexpr uint32_t kItemListWords = 4;
inline constexpr uint32_t kActive = 436;
inline constexpr uint32_t kResultLatched = 440;
inline constexpr uint32_t kLatchedResult = 444;
inline constexpr uint32_t kSize = 448;
}  // namespace SaveScreenBase

// The screen-object fields the save screens use.
namespace SaveScreenObject {
inline constexpr uint32_t kScreenFlags = 180;
inline constexpr uint32_t kOwner = 188;
inline constexpr uint32_t kAnchor = 192;
inline constexpr uint32_t kLayoutX = 204;     // f32
inline constexpr uint32_t kLayoutY = 208;     // f32
inline constexpr uint32_t kLayoutW = 216;     // f32
inline constexpr uint32_t kLayoutH = 220;     // f32
inline constexpr uint32_t kLayoutMode = 224;
inline constexpr uint32_t kAnchor2 = 240;
inline constexpr uint32_t kLayoutMode2 = 272;
inline constexpr uint32_t kChoices = 372;
inline constexpr uint32_t kChoiceCount = 376;
inline constexpr uint32_t kMarginX = 380;
inline constexpr uint32_t kMarginY = 384;
inline constexpr uint32_t kDecorFirst = 404;
inline constexpr uint32_t kDecorSecond = 408;
inline constexpr uint32_t kConfirmMask = 412;
inline constexpr uint32_t kStateFlags = 416;
inline constexpr uint32_t kResult = 420;
inline constexpr uint32_t kSelectedId = 424;
inline constexpr uint32_t kHighlight = 432;
inline constexpr uint32_t kFlagBuilt = 0x80;    // screen flags
inline constexpr uint32_t kStateOpen = 0x1;
inline constexpr uint32_t kStateClosed = 0x2;
inline constexpr uint32_t kAnchorLinked = 0x4;  // layout mode bit
inline constexpr uint32_t kLayoutPanel = 3;
inline constexpr uint32_t kSlotMessage = 39;
inline constexpr uint32_t kSlotAnswer = 40;
}  // namespace SaveScreenObject

// MessageBoxScreen (468 bytes).
namespace MessageBoxScreen {
inline constexpr uint32_t kDescriptor = 448;
inline constexpr uint32_t kTextId = 452;
inline constexpr uint32_t kExtra = 456;
inline constexpr uint32_t kBuffer = 460;
inline constexpr uint32_t kFlags = 464;
inline constexpr uint32_t kSize = 468;
inline constexpr uint32_t kConfirmAnswer = 7;
inline constexpr uint32_t kCancelAnswer = 5;
inline constexpr uint32_t kCancelButton = 0x4000;
}  // namespace MessageBoxScreen

// SaveSlotScreen (472 bytes).
namespace SaveSlotScreen {
inline constexpr uint32_t kDescriptor = 448;
inline constexpr uint32_t kWord452 = 452;
inline constexpr uint32_t kHandle = 456;     // ResourceHandle, three words
inline constexpr uint32_t kHandleFlags = 464;
inline constexpr uint32_t kWord468 = 468;
inline constexpr uint32_t kSize = 472;
inline constexpr uint32_t kDescriptorButtons = 24;  // u16 of the descriptor
inline constexpr uint32_t kItemNumber = 72;         // of a stepped object
inline constexpr uint32_t kChoiceCount = 3;
inline constexpr uint32_t kChoiceSize = 200;
inline constexpr uint32_t kCancelResult = 6;
}  // namespace SaveSlotScreen

// SavePanel (880 bytes).
namespace SavePanel {
inline constexpr uint32_t kBox = 348;
inline constexpr uint32_t kDescriptor = 816;   // 14 words
inline constexpr uint32_t kDescriptorWords = 14;
inline constexpr uint32_t kMessageId = 872;
inline constexpr uint32_t kMessageText = 876;
inline constexpr uint32_t kSize = 880;
inline constexpr int32_t kInset = 16;
inline constexpr float kLayoutCentreX = 640.0f;
inline constexpr float kLayoutCentreY = 480.0f;
inline constexpr float kLayoutSize = 1216.0f;
}  // namespace SavePanel

// MessageDescriptor (56 bytes).
namespace MessageDescriptor {
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kTextId = 4;
inline constexpr uint32_t kText = 36;
}  // namespace MessageDescriptor


// TextItem, as TextItem_Init fills it.
namespace TextItem {
inline constexpr uint32_t kWord4 = 4;
inline constexpr uint32_t kWord8 = 8;
inline constexpr uint32_t kWord12 = 12;
inline constexpr uint32_t kDescriptor = 16;
inline constexpr uint32_t kPackage = 20;
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kA = 40;
inline constexpr uint32_t kWord44 = 44;
inline constexpr uint32_t kWord48 = 48;
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kB = 56;
inline constexpr uint32_t kC = 60;
inline constexpr uint32_t kD = 64;
inline constexpr uint32_t kWord44Value = 0x30;
inline constexpr uint32_t kPackageValue = 0x0100002Du;
}  // namespace TextItem

// The image record fields the size query reads.
namespace ImageRecord {
inline constexpr uint32_t kImage = 16;   // of the package record
inline constexpr uint32_t kWidth = 16;   // u16 of the image object
inline constexpr uint32_t kHeight = 18;  // u16 of the image object
}  // namespace ImageRecord

// The button table's 8-byte entries.
namespace ButtonEntry {
inline constexpr uint32_t kMask = 0;
inline constexpr uint32_t kMessage = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace ButtonEntry

// The drawing constants of the save flow.
namespace SaveDrawing {
inline constexpr uint32_t kPackage = 0x01000028u;
inline constexpr uint32_t kFontEntry = 0x07000001u;
inline constexpr uint32_t kIconImage = 0x060000F3u;
inline constexpr uint32_t kIconSizeImage = 0x0600003Eu;
inline constexpr uint32_t kIconPadding = 16;
inline constexpr uint32_t kBlinkBit = 0x10;
inline constexpr uint32_t kIconDim = 0x20808080u;
inline constexpr uint32_t kIconBright = 0x80C0C0C0u;
inline constexpr uint32_t kPrintMode = 4;
inline constexpr int32_t kPercent = 100;
inline constexpr int32_t kIconCentreX = 34;
inline constexpr int32_t kIconCentreY = 50;
inline constexpr uint32_t kTextLeft = 40, kTextTop = 0, kTextWidth = 60, kTextHeight = 100;
inline constexpr uint32_t kHighlightFrom = 0x80000000u;
inline constexpr uint32_t kHighlightTo = 0x80208020u;
inline constexpr uint32_t kHighlightSteps = 4;
inline constexpr uint32_t kHighlightEdges = 15;
inline constexpr uint32_t kDisplayWidth = 10;   // u16 of the renderer object
inline constexpr uint32_t kDisplayHeight = 12;  // u16 of the renderer object
}  // namespace SaveDrawing

// The results the save screens finish with.
namespace SaveScreenResults {
inline constexpr uint32_t kFlagSet = 0xFFFFFFFBu;  // -5
}  // namespace SaveScreenResults

// The slot words of the save data head (+68 + 4 (slot - 1)).
namespace SaveSlotWords {
inline constexpr uint32_t kFirst = 68;
}  // namespace SaveSlotWords

// SmallHandle (8 bytes): a storage item with its own vtable.
namespace SmallHandleFields {
inline constexpr uint32_t kSize = 8;
}  // namespace SmallHandleFields

// MessageBoxScreen_Open: the box's children and layout.
namespace MessageBoxOpen {
inline constexpr uint32_t kSelf = 120;          // the box's self word
inline constexpr uint32_t kOwnLinkList = 148;   // the list holding the box's own link
inline constexpr uint32_t kListOwnerRef = 12;   // a list's reference to its owner's self word
inline constexpr uint32_t kAbsoluteWords = 6;    // +192..+212 cleared for absolute layout
inline constexpr uint32_t kPairA = 380;         // two words
inline constexpr uint32_t kPairB = 388;         // two words
inline constexpr uint32_t kAnswers = 348;       // CountedList of the answer entries
inline constexpr uint32_t kFlagKindOne = 0x20;  // state flags +416
inline constexpr uint32_t kButtonInput = 0x1;   // +464
inline constexpr uint32_t kNumberedMessage = 0x22020006u;
inline constexpr uint32_t kTextSize = 30;
inline constexpr uint32_t kBufferSlack = 10;    // 16-bit units beyond the format's length
inline constexpr float kBoxWidth = 1180.0f;
inline constexpr float kScreenWidth = 1280.0f;
inline constexpr float kScreenHeight = 960.0f;
inline constexpr uint32_t kAddFlags = 0x08;
inline constexpr uint32_t kIdClassMask = 0x7F000000u;
inline constexpr uint32_t kIdClassText = 0x28000000u;
inline constexpr uint32_t kIdClassPrompt = 0x22000000u;
inline constexpr uint8_t kGuardMessage = 0x1;
inline constexpr uint8_t kGuardAnswer = 0x2;
}  // namespace MessageBoxOpen

// MessageDescriptor fields read when a box opens.
namespace MessageDescriptorOpen {
inline constexpr uint32_t kAnswerIds = 8;       // four u32
inline constexpr uint32_t kAnswerCount = 24;    // u16
inline constexpr uint32_t kHighlight = 26;      // u16
inline constexpr uint32_t kNumber = 28;
inline constexpr uint32_t kAnswerTexts = 40;    // four u32
}  // namespace MessageDescriptorOpen

// ChildTemplate: a creation record for a child screen object.
namespace ChildTemplateFields {
inline constexpr uint32_t kNumber = 4;
inline constexpr uint32_t kReuse = 8;
inline constexpr uint32_t kCreator = 12;
inline constexpr uint32_t kDescriptor = 16;
inline constexpr uint32_t kTypedId = 20;
inline constexpr uint32_t kTextId = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kText = 36;
inline constexpr uint32_t kWords40 = 40;        // +40..+60
inline constexpr uint32_t kWords40Count = 6;
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kSize = 68;            // the second variant adds +68
inline constexpr uint32_t kSizeWithWord68 = 72;
inline constexpr uint32_t kTypedIdText = 0x0100002Du;
inline constexpr uint32_t kSlotBind = 1;
}  // namespace ChildTemplateFields

// A class descriptor's creator word.
namespace ClassDescriptorFields {
inline constexpr uint32_t kCreator = 12;
}  // namespace ClassDescriptorFields

// An answer entry of the message box.
namespace AnswerEntry {
inline constexpr uint32_t kFlags = 60;
inline constexpr uint32_t kNumber = 72;
inline constexpr uint32_t kLink = 728;          // {next, previous, list}
inline constexpr uint32_t kBox = 744;
inline constexpr uint32_t kWord748 = 748;
inline constexpr uint32_t kFlagChild = 0x8;
inline constexpr uint32_t kSlotTemplate = 39;
inline constexpr uint32_t kSlotFinish = 45;
}  // namespace AnswerEntry

// The save screen's drawing and the slot summary.
namespace SlotScreenDraw {
inline constexpr uint32_t kSequence = 0x01000001u;
inline constexpr uint32_t kTitleDescriptor = 0x2800072Bu;
inline constexpr uint32_t kTitlePlain = 0x2800072Cu;
inline constexpr uint32_t kHintDescriptor = 0x2800072Du;
inline constexpr uint32_t kHintPlain = 0x2800081Fu;
inline constexpr uint32_t kListCaption = 0x28000729u;
inline constexpr uint32_t kEmptySlot = 0x2800072Eu;
inline constexpr uint32_t kDateCaption = 0x2800072Fu;
inline constexpr uint32_t kTimeCaption = 0x28000730u;
inline constexpr uint32_t kTotalCaption = 0x28000731u;
inline constexpr uint32_t kHighlightImage = 0x06000073u;
inline constexpr uint32_t kPictureSizeImage = 0x060000ADu;
inline constexpr uint32_t kIconA = 0x06000024u;
inline constexpr uint32_t kIconB = 0x06000025u;
inline constexpr uint32_t kIconK = 0x06000023u;
inline constexpr uint32_t kMaxA = 40;
inline constexpr uint32_t kMaxB = 100;
inline constexpr uint32_t kMaxK = 80;
inline constexpr int32_t kListMargin = 30;
inline constexpr int32_t kRowInsetX = 15;
inline constexpr int32_t kRowInsetY = 5;
inline constexpr int32_t kSummaryInset = 4;
inline constexpr uint32_t kSlots = 3;
inline constexpr uint32_t kColourField = 132;  // the renderer's print colour
inline constexpr uint32_t kPictureEntries = 18;
inline constexpr uint32_t kPictureEntrySize = 12;
inline constexpr uint32_t kPictureKey = 0;
inline constexpr uint32_t kPictureId = 8;
inline constexpr int32_t kSecondsPerHour = 3600;
inline constexpr int32_t kSecondsPerMinute = 60;
}  // namespace SlotScreenDraw

// The saved slot record as the summary reads it.
namespace SlotSummaryRecord {
inline constexpr uint32_t kInUse = 4;          // byte
inline constexpr uint32_t kProgress = 8;
inline constexpr uint32_t kLastArea = 16;
inline constexpr uint32_t kYear = 0x2020;      // s16
inline constexpr uint32_t kMonth = 0x2022;     // s8
inline constexpr uint32_t kDay = 0x2023;
inline constexpr uint32_t kHour = 0x2024;
inline constexpr uint32_t kMinute = 0x2025;
inline constexpr uint32_t kPlayTime = 0x2028;  // f32 seconds
inline constexpr uint32_t kRecord = 0x2030;    // GameProgressRecord
}  // namespace SlotSummaryRecord

// The summary's scratch block on the stack: two rectangles and five WideText words.
namespace SummaryScratch {
inline constexpr uint32_t kRect = 0;
inline constexpr uint32_t kOut = 16;
inline constexpr uint32_t kFormat = 32;
inline constexpr uint32_t kPart = 36;
inline constexpr uint32_t kDateLine = 40;
inline constexpr uint32_t kTimeLine = 44;
inline constexpr uint32_t kTotalLine = 48;
inline constexpr uint32_t kSize = 52;
}  // namespace SummaryScratch
