// DialogueBox: the message box of the in-game display, a TextPanel that shows a line, a text
// revealed over time, a fade-out or a yes/no question.
#pragma once

#include <cstdint>

// DialogueBox (112 bytes): a TextPanel (+0..+47) with its own fields from +48.
namespace DialogueBox {
inline constexpr uint32_t kState = 48;          // s32, DialogueState
inline constexpr uint32_t kPreviousState = 52;  // s32, the state before the fade-out
inline constexpr uint32_t kFlags = 56;          // u32, DialogueFlag bits
inline constexpr uint32_t kText = 60;           // typed text ID
inline constexpr uint32_t kKind = 64;           // typed message kind (class 0x56)
inline constexpr uint32_t kNameText = 68;       // typed text ID of the name plate
inline constexpr uint32_t kTextRecord = 72;     // resolved text record
inline constexpr uint32_t kNameRecord = 76;     // resolved name-plate record, 0 = none
inline constexpr uint32_t kTimeLimit = 80;      // float seconds
inline constexpr uint32_t kElapsed = 84;        // float seconds
inline constexpr uint32_t kUnused88 = 88;       // float, cleared on opening and closing
inline constexpr uint32_t kRevealTime = 92;     // float seconds
inline constexpr uint32_t kUnused96 = 96;       // u32, cleared on showing a text and closing
inline constexpr uint32_t kAnswer = 100;        // u32, 1 = first option
inline constexpr uint32_t kPlateRight = 104;    // u8
inline constexpr uint32_t kTextStyle = 108;     // u32, 0, 1, 2 or 4
inline constexpr uint32_t kSize = 112;

inline constexpr int32_t kWidth = 448;
inline constexpr int32_t kOpenHeight = 98;
inline constexpr int32_t kTextMargin = 20;      // added to the measured height of a text
inline constexpr int32_t kQuestionMargin = 24;  // added to the measured height of a question
inline constexpr float kQuestionSeconds = 100.0f;
inline constexpr float kFadeSeconds = 2.0f;
inline constexpr float kFastReveal = 15.0f;     // seconds added per frame once the reveal is sped up

// The kind that brings up the summoned world object, and the kinds with a plate-side choice.
inline constexpr uint32_t kSummonKind = 0x5600002D;
inline constexpr uint32_t kFirstPlateKind = 0x56000001;
inline constexpr uint32_t kPlateKindCount = 19;
// Closing with DialogueFlag::kEnterState enters this small object of the game state.
inline constexpr uint32_t kCloseStateKey = 0x0100015C;
inline constexpr uint32_t kKeepValue = 0xFFFFFFFFu;
// DialogueBox_Ask option bit: measure the question and fit the panel to it.
inline constexpr uint8_t kAskMeasured = 1u << 6;
}  // namespace DialogueBox

namespace DialogueState {
inline constexpr int32_t kClosed = 0;
inline constexpr int32_t kLine = 1;
inline constexpr int32_t kText = 2;
inline constexpr int32_t kFading = 3;
inline constexpr int32_t kQuestion = 4;
}  // namespace DialogueState

namespace DialogueFlag {
inline constexpr uint32_t kAutoClose = 1u << 0;
inline constexpr uint32_t kNoSpeedUp = 1u << 1;
inline constexpr uint32_t kFadeOut = 1u << 2;
inline constexpr uint32_t kMeasuredReveal = 1u << 3;
inline constexpr uint32_t kGreen = 1u << 4;
inline constexpr uint32_t kSpedUp = 1u << 5;
inline constexpr uint32_t kTwoPrompts = 1u << 7;
inline constexpr uint32_t kEnterState = 1u << 8;
inline constexpr uint32_t kLongText = 1u << 9;
}  // namespace DialogueFlag

// Panel styles and the colours of the text styles.
namespace DialogueStyle {
inline constexpr uint32_t kPanelNone = 0;
inline constexpr uint32_t kPanelLeft = 1;
inline constexpr uint32_t kPanelRight = 2;
inline constexpr uint32_t kGreen = 1;
inline constexpr uint32_t kPurple = 2;
inline constexpr uint32_t kFixed = 4;
inline constexpr uint32_t kGreenRgb = 0x00327B3C;
inline constexpr uint32_t kPurpleRgb = 0x006E4066;
inline constexpr uint32_t kFixedColour = 0x80326480;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kAlphaShift = 24;
}  // namespace DialogueStyle

// The console's text measurement record (slot 60).
namespace DialogueMeasure {
inline constexpr uint32_t kCountA = 0;   // s8, compared with kCountB
inline constexpr uint32_t kCountB = 1;   // s8
inline constexpr uint32_t kLength = 8;   // s16
inline constexpr uint32_t kHeight = 10;  // s16
inline constexpr uint32_t kSize = 12;
}  // namespace DialogueMeasure

// {width, height} of the console's measuring slots 71 and 72.
namespace DialogueTextSize {
inline constexpr uint32_t kWidth = 0;
inline constexpr uint32_t kHeight = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace DialogueTextSize

// The overlay console as the box uses it.
namespace DialogueConsole {
inline constexpr uint32_t kTextColour = 132;
inline constexpr uint32_t kStateMember = 624;     // handed to the game state on closing
inline constexpr uint32_t kSlotMeasure = 60;      // (record, rect, result, 0, scale, 1)
inline constexpr uint32_t kSlotRevealColours = 65;  // (colour A, colour B)
inline constexpr uint32_t kSlotMeasureInRect = 71;  // (result, record, rect, scale)
inline constexpr uint32_t kSlotMeasureText = 72;    // (result, record, scale)
inline constexpr uint32_t kSlotDrawInRect = 77;     // (record, rect, scale, alignment, 0)
inline constexpr uint32_t kSlotDrawAt = 78;         // (x, y, record, scale, alignment, 0)
inline constexpr uint32_t kSlotDrawRevealed = 79;   // (record, rect, reveal, elapsed, scale, 0)
inline constexpr uint32_t kFontId = 0x07000001;
inline constexpr uint32_t kMeasureMode = 1;
}  // namespace DialogueConsole

// The drawing: positions, alignments, prompt and option texts, colours.
namespace DialogueDraw {
inline constexpr int32_t kPlateLeftX = 96;
inline constexpr int32_t kPlateRightX = 352;
inline constexpr int32_t kPlateAbove = 22;
inline constexpr int32_t kPlateWidth = 192;
inline constexpr int32_t kPlateHeight = 50;
inline constexpr uint32_t kAlignLeft = 0;
inline constexpr uint32_t kAlignQuestion = 3;
inline constexpr uint32_t kAlignCentre = 4;
inline constexpr uint32_t kAlignRight = 6;
inline constexpr int32_t kLineX = 320;
inline constexpr int32_t kPromptRight = 540;
inline constexpr int32_t kPromptLeftX = 96;
inline constexpr uint32_t kSinglePrompt = 0x28000166;
inline constexpr uint32_t kPromptA = 0x28000229;
inline constexpr uint32_t kPromptB = 0x28000228;
inline constexpr uint32_t kFirstOption = 0x28000041;
inline constexpr uint32_t kSecondOption = 0x28000042;
inline constexpr int32_t kFirstOptionX = 96;
inline constexpr int32_t kSecondOptionX = 320;
inline constexpr int32_t kOptionAbove = 20;
inline constexpr int32_t kOptionWidth = 224;
inline constexpr int32_t kOptionHeight = 40;
inline constexpr int32_t kOptionPadding = 20;
inline constexpr uint32_t kPromptColour = 0x80326480;
inline constexpr uint32_t kRevealColourA = 0x80824A78;
inline constexpr uint32_t kRevealColourB = 0x8046223C;
inline constexpr uint32_t kChosenColour = 0x80FFFFFF;
inline constexpr uint32_t kHighlightColour = 0x50808080;
}  // namespace DialogueDraw

// The 40-byte quad record the highlight behind the chosen option is drawn from.
namespace DialogueQuad {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kRect16 = 4;     // four s16
inline constexpr uint32_t kWord12 = 12;
inline constexpr uint32_t kWord16 = 16;
inline constexpr uint32_t kScaleX = 20;    // float
inline constexpr uint32_t kScaleY = 24;    // float
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kNeutral = 0x80808080;
inline constexpr uint32_t kAllOnes = 0xFFFFFFFF;
}  // namespace DialogueQuad

// The pad: buttons and sounds of the box.
namespace DialoguePad {
inline constexpr uint32_t kFirstOption = 0x44;
inline constexpr uint32_t kSecondOption = 0x88;
inline constexpr uint32_t kConfirm = 1u << 13;
inline constexpr uint32_t kMoveSound = 0x1AF00014;
inline constexpr uint32_t kConfirmSound = 0x1AF00015;
}  // namespace DialoguePad
