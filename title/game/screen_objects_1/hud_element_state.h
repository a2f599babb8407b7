// The HudElement's derived fields beyond its goal buffer and value, the parts of its child items
// and of the game-progress record that its binding, stepping and drawing read.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"

// HudElement (912 bytes): the fields of the derived part that binding and stepping keep.
namespace HudElementState {
inline constexpr uint32_t kWidth = 216;          // float (ScreenObject)
inline constexpr uint32_t kHeight = 220;         // float (ScreenObject)
inline constexpr uint32_t kLayout = 192;         // the layout member (ScreenObject)
inline constexpr uint32_t kSlide = 824;          // float, slide distance
inline constexpr uint32_t kBar = 828;            // float, bar fraction or value
inline constexpr uint32_t kVisibility = 842;     // s16: 0 hidden, 1 in, 2 shown, 3 out
inline constexpr uint32_t kSecond = 848;         // s32, -1 = none
inline constexpr uint32_t kSecondNumber = 852;   // s16, -1 = none
inline constexpr uint32_t kCursorKind = 854;     // s16
inline constexpr uint32_t kCursorWord = 856;     // s16
inline constexpr uint32_t kShownCount1 = 860;    // u8, last shown count of counter 1 (+20)
inline constexpr uint32_t kShownCount4 = 861;    // u8, counter 4 (+24)
inline constexpr uint32_t kShownCount2 = 862;    // u8, counter 2 (+28)
inline constexpr uint32_t kShownCount8 = 863;    // u8, counter 8 (+32)
inline constexpr uint32_t kShownMode = 864;      // u8
inline constexpr uint32_t kAsText = 865;         // u8
inline constexpr uint32_t kAnimatedShow = 868;   // u8
inline constexpr uint32_t kRebuild = 869;        // u8
inline constexpr uint32_t kText = 870;           // 22 characters
inline constexpr uint32_t kFocus = 892;          // guest pointer, the active object at binding

inline constexpr uint16_t kNoneWord = 0xFFFF;
inline constexpr uint32_t kShowSequence = 0x61000028;
inline constexpr uint32_t kCountdownChildKey = 0x6100000C;
}  // namespace HudElementState

// The ScreenItemA parts of an element or a child item that the HUD code reads and writes.
namespace HudItemView {
inline constexpr uint32_t kScreenState = 88;   // s32
inline constexpr uint32_t kLayout = 192;       // the layout member
inline constexpr uint32_t kX = 204;            // float
inline constexpr uint32_t kY = 208;            // float
inline constexpr uint32_t kWidth = 216;        // float
inline constexpr uint32_t kHeight = 220;       // float
inline constexpr uint32_t kColour = 296;       // colour block
inline constexpr uint32_t kPicture = 652;      // u32
inline constexpr uint32_t kFont = 668;
inline constexpr uint32_t kTextKind = 672;
inline constexpr uint32_t kTextPointer = 676;
inline constexpr uint32_t kTextVisible = 688;  // u8
inline constexpr uint32_t kAnimState = 728;    // s32: 1 playing, 4 finished
inline constexpr uint32_t kLeftEdge = 732;     // float
inline constexpr uint32_t kBarBase = 736;      // float
inline constexpr uint32_t kFullWidth = 740;    // float
inline constexpr uint32_t kFullHeight = 744;   // float
inline constexpr uint32_t kRecord = 768;
inline constexpr uint32_t kAnimEntry = 780;    // guest pointer, first word = animation ID
inline constexpr uint32_t kKeyCount = 784;     // s32
inline constexpr uint32_t kFirstChild = 796;
inline constexpr uint32_t kSecondChain = 800;
inline constexpr uint32_t kNextSibling = 804;
inline constexpr uint32_t kNextInSecondChain = 808;
inline constexpr uint32_t kIconCount = 812;    // s32

inline constexpr int32_t kAnimPlaying = 1;
inline constexpr int32_t kAnimFinished = 4;
}  // namespace HudItemView

// Element-record flags (16-bit word +2) read by the HUD code.
namespace HudRecordFlags {
inline constexpr uint16_t kFromLeft = 0x1;
inline constexpr uint16_t kFromRight = 0x2;
inline constexpr uint16_t kFromBelow = 0x4;
inline constexpr uint16_t kOwnMode = 0x10;
inline constexpr uint16_t kSecondOfPair = 0x80;
inline constexpr uint16_t kScaledMeter = 0x200;
inline constexpr uint32_t kPicture = 8;        // u32 of the record
}  // namespace HudRecordFlags

// The fields of the game-progress record that the HUD shows.
namespace HudProgressView {
inline constexpr uint32_t kSelection = 0;   // s32 bit value 1, 2, 4 or 8
inline constexpr uint32_t kBalance = 8;     // s32
inline constexpr uint32_t kBalanceCopy = 12;
inline constexpr uint32_t kCounter16 = 16;  // s8
inline constexpr uint32_t kCounter20 = 20;  // s8, counter 1
inline constexpr uint32_t kCounter24 = 24;  // s8, counter 4
inline constexpr uint32_t kCounter28 = 28;  // s8, counter 2
inline constexpr uint32_t kCounter32 = 32;  // s8, counter 8
inline constexpr uint32_t kCounter36 = 36;  // s16
inline constexpr uint32_t kDerived = 40;    // u32
inline constexpr uint32_t kMeterBase = 44;  // float
inline constexpr uint32_t kMeterA = 48;     // float
inline constexpr uint32_t kMeterADivisor = 52;
inline constexpr uint32_t kMeterB = 56;
inline constexpr uint32_t kMeterBDivisor = 60;
inline constexpr uint32_t kMeter72 = 72;    // float, 0..10
inline constexpr uint32_t kPair76 = 76;     // u16
inline constexpr uint32_t kPair78 = 78;     // u16
inline constexpr uint32_t kPair80 = 80;     // s16
inline constexpr uint32_t kPair82 = 82;     // s16
inline constexpr uint32_t kValue84 = 84;    // s16

inline constexpr uint32_t kCountdownBit = 1u << 9;
inline constexpr uint32_t kMeterModeABit = 1u << 12;
inline constexpr uint32_t kMeterModeBBit = 1u << 13;
inline constexpr uint32_t kYesNoShift = 18;
}  // namespace HudProgressView

// The goal-table entry fields beyond its flags, and the count entry fields beyond the remaining
// count, that the goal-list code uses.
namespace HudGoalView {
inline constexpr uint32_t kKey = 0;        // u32, the first word of a node's record
inline constexpr uint32_t kSecondKey = 4;  // u32, compared with the node's +72
inline constexpr uint32_t kIcon = 8;       // u32
inline constexpr uint32_t kBaseCount = 20; // s32
inline constexpr uint32_t kSelectFirst = 0x8;
inline constexpr uint32_t kHold = 0x2;
inline constexpr uint32_t kSecondKeyMatch = 0x80;
inline constexpr uint32_t kCollectedBits = 0x400;
inline constexpr uint32_t kBar10 = 0x10;
inline constexpr uint32_t kBar20 = 0x20;
inline constexpr uint32_t kBar40 = 0x40;

inline constexpr uint32_t kContents = 0;   // s16 of a count entry
inline constexpr uint32_t kTotal = 6;      // s16
inline constexpr uint32_t kShown = 8;      // s32
}  // namespace HudGoalView

// The fields of the active object's nodes, of a container node's object and of its contents that
// the goal counting reads.
namespace HudGoalNodeView {
inline constexpr uint32_t kState = 16;         // s32, 4 = taken
inline constexpr uint32_t kSecondKey = 72;     // u32
inline constexpr uint32_t kRecord = 160;       // guest pointer; its first word is the goal key
inline constexpr uint32_t kContainer = 188;    // guest pointer to the container object
inline constexpr uint32_t kNodeCount = 24;     // s32 of the node table
inline constexpr uint32_t kCollected = 420;    // u32 of the active object: collected bits
inline constexpr int32_t kTaken = 4;

inline constexpr uint32_t kHeld = 1036;        // u16 of the container object
inline constexpr uint32_t kCapacity = 1040;    // u16
inline constexpr uint32_t kLeft = 1044;        // u16
inline constexpr uint32_t kContents = 884;     // list node of the contents
inline constexpr uint32_t kLinkNext = 4;       // a list node's next link

inline constexpr uint32_t kWalkerDone = 956;   // u8 of a path walker, bit 0
inline constexpr uint32_t kPathKind = 964;     // u32 of an animated path object
inline constexpr uint32_t kPathKindSkipped = 0x09000073;
}  // namespace HudGoalNodeView

// The goal list's fly-in: the goal-icons element, the sound of a taken item.
namespace HudGoalFly {
inline constexpr uint32_t kIconsElement = 0x6100001E;
inline constexpr uint32_t kTakenSound = 0x1AF00012;
inline constexpr uint32_t kAllChildren = 0xFFFFFFFFu;
}  // namespace HudGoalFly

// What the HUD element's draw step uses: colours, the drawing object's text slot, the counter
// icons of the display's own counter mode.
namespace HudDraw {
inline constexpr uint32_t kLit = 0x80808080;
inline constexpr uint32_t kDimmed = 0x80404040;
inline constexpr uint32_t kChildText = 0xFF326480;
inline constexpr uint32_t kText = 0x80326480;
inline constexpr uint32_t kShadow = 0x80000000;
inline constexpr uint32_t kTextPicture = 0x28000000;
inline constexpr uint32_t kSlotDrawText = 75;   // (text, rectangle, float scale, alignment, 0)
inline constexpr uint32_t kAlignment = 2;
inline constexpr float kScale = 1.1f;
inline constexpr int32_t kTextWidth = 150;
inline constexpr int32_t kChildShadowDx = 7;
inline constexpr int32_t kChildTextDx = 5;
inline constexpr int32_t kShadowDx = 2;
inline constexpr int32_t kShadowDy = 2;
inline constexpr int32_t kTooManyShown = 3;
inline constexpr uint32_t kFontId = 0x07000001;
inline constexpr uint32_t kLitIcon = 0x6100004D;
inline constexpr uint32_t kThresholdIcon = 0x6100004E;
inline constexpr uint32_t kCountUpChild = 0x61000056;
inline constexpr uint32_t kCounterMax = 17;     // u8 of the progress record: the counter's maximum
inline constexpr uint32_t kRecordByte3 = 3;     // u8 of the element record, bit 0 = bars
inline constexpr uint32_t kThreshold = 32;      // of the element record
inline constexpr uint32_t kTextVisibleFlag = 1;
inline constexpr uint32_t kFirstCounterKind = 2;
inline constexpr uint32_t kCounterKindLast = 5;  // kind - 2, unsigned
inline constexpr uint32_t kCounterIconEntries = 6;
inline constexpr uint32_t kCounterIcons[5] = {0x060000F2, 0x060000F1, 0x060000C0, 0x060000F8, 0x060000F7};
inline constexpr uint32_t kNoIcon = 0xFFFFFFFFu;
}  // namespace HudDraw

// What the HUD element's per-frame update uses beyond the fields above.
namespace HudUpdate {
inline constexpr uint32_t kFirstId = 0x61000015;
inline constexpr uint32_t kDetectSpan = 0x47;     // detection: IDs first .. first + 0x47
inline constexpr uint32_t kStepSpan = 0x39;       // stepping: IDs first .. first + 0x39
inline constexpr uint32_t kSubKindLast = 7;       // cursor kind - 1, unsigned
inline constexpr uint32_t kCounterIndexLast = 7;  // selection - 1, unsigned
inline constexpr uint32_t kMeterModeLast = 4;
inline constexpr uint32_t kBarModeLast = 3;       // mode - 1, unsigned
inline constexpr uint32_t kStateLast = 3;
inline constexpr uint32_t kAttentionEveryFrame = 0x4;  // bit of the record's byte +3

inline constexpr uint32_t kFocusFirst = 0x61000016;    // kinds that wait to be hidden for a new focus
inline constexpr uint32_t kFocusLast = 0x61000018;
inline constexpr uint32_t kCountUpFirst = 0x6100001B;  // stepped every frame: 1B, 1C, 1D and 22
inline constexpr uint32_t kCountUpSecond = 0x6100001C;
inline constexpr uint32_t kCountUpFourth = 0x61000022;
inline constexpr uint32_t kHideSequence = 0x61000029;
inline constexpr uint32_t kShownSequence = 0x6100002A;
inline constexpr uint32_t kBlinkSequence = 0x6100002D;
inline constexpr uint32_t kCountdownChild = 0x61000055;
inline constexpr uint32_t kPictureChild = 0x6100000B;
inline constexpr uint32_t kGroupBarChild = 0x6100005B;

inline constexpr float kDefaultAttention = 180.0f;
inline constexpr float kCountAttention = 90.0f;
inline constexpr float kSelectionAttention = 360.0f;
inline constexpr float kNewItemAttention = 540.0f;
inline constexpr float kStayAttention = -1.0f;
inline constexpr uint32_t kMeterDefaultFrames = 180;
inline constexpr uint32_t kMeterBFrames = 240;
inline constexpr int16_t kGoalArrivalDelay = 30;
inline constexpr int32_t kStepFrames = 20;
inline constexpr int32_t kStepMinimum = 2;
inline constexpr int32_t kCurrencyInflowParts = 6;
inline constexpr uint32_t kCountUpShift = 4;
inline constexpr uint32_t kCurrencyDownShift = 2;

inline constexpr uint32_t kCharacterMeter = 4880;    // float of the active character
inline constexpr uint32_t kGroupMode = 444;          // s32 of the display
inline constexpr uint32_t kGroupPopupX = 624;        // float
inline constexpr uint32_t kGroupPopupY = 628;        // float
inline constexpr uint32_t kHideWhileCaption = 0x20;  // record flag
inline constexpr uint8_t kPaused = 0x01;

inline constexpr uint32_t kTimerFont = 0x01000028;
inline constexpr uint32_t kTimerTextKind = 0x07000002;
}  // namespace HudUpdate

// A fraction held to the title's 0.0 and 1.0 constants.
inline double hud_clamp_unit(double v) {
  const double lo = static_cast<double>(ldf32(guest_data::FloatZero));
  const double hi = static_cast<double>(ldf32(guest_data::FloatOne));
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
