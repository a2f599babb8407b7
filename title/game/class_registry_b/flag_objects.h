// The four small flag classes: the pads, prompts and gates that raise a flag on a linked object.
#pragma once

#include <cstdint>

namespace LinkFlagObjectA {
inline constexpr uint32_t kShown = 1020;         // byte: text put on the game-state screen
inline constexpr uint32_t kArmed = 1021;         // byte
inline constexpr uint32_t kMessage2 = 1022;      // byte
inline constexpr uint32_t kDestination = 1024;   // destination node, or 0
inline constexpr uint32_t kTextId = 1028;
inline constexpr uint32_t kLinkedId = 1032;
inline constexpr uint32_t kToldAway = 1036;      // byte
inline constexpr uint32_t kModel = 1040;
inline constexpr uint32_t kSize = 1044;
}  // namespace LinkFlagObjectA

namespace LinkFlagObjectB {
inline constexpr uint32_t kLastMessage = 588;    // base field
inline constexpr uint32_t kWord592 = 592;        // base field
inline constexpr uint32_t kFlag = 1020;          // byte: engaged
inline constexpr uint32_t kReady = 1021;         // byte
inline constexpr uint32_t kText = 1024;
inline constexpr uint32_t kSecondText = 1028;
inline constexpr uint32_t kZoneRadius = 1032;    // f32
inline constexpr uint32_t kMode = 1036;
inline constexpr uint32_t kTimeFactor = 1040;    // f32
inline constexpr uint32_t kItemSwitched = 1044;
inline constexpr uint32_t kButtonLatch = 1048;   // byte
inline constexpr uint32_t kWord1052 = 1052;      // CountdownTimer {remaining, last clock}
inline constexpr uint32_t kTimer = 1052;
inline constexpr uint32_t kStartTime = 1056;     // f32
inline constexpr uint32_t kMessageLatch = 1060;  // byte
inline constexpr uint32_t kFlags = 1064;
inline constexpr uint32_t kResourcesAsked = 1068;  // byte
inline constexpr uint32_t kSwitchBits = 1072;
inline constexpr uint32_t kSeenCount = 1076;
inline constexpr uint32_t kLinkedId = 1084;
inline constexpr uint32_t kModel = 1088;
inline constexpr uint32_t kRiderOffset = 1092;   // Vec4; y at +1096
inline constexpr uint32_t kRiderOffsetY = 1096;
inline constexpr uint32_t kNotSeated = 1108;     // byte
inline constexpr uint32_t kRecordType = 1112;
inline constexpr uint32_t kRecord80 = 1116;
inline constexpr uint32_t kByte1120 = 1120;
inline constexpr uint32_t kSize = 1124;
}  // namespace LinkFlagObjectB

namespace LinkFlagObjectC {
inline constexpr uint32_t kLinkedId = 1020;
inline constexpr uint32_t kToldAway = 1024;      // byte
inline constexpr uint32_t kShown = 1025;         // byte
inline constexpr uint32_t kSize = 1028;
}  // namespace LinkFlagObjectC

namespace ScreenFlagObject {
inline constexpr uint32_t kShown = 1020;         // byte
inline constexpr uint32_t kArmed = 1021;         // byte
inline constexpr uint32_t kRadiusSquared = 1024; // f32
inline constexpr uint32_t kTextId = 1028;
inline constexpr uint32_t kSize = 1032;
inline constexpr uint32_t kNodeText = 52;
inline constexpr uint32_t kNodeRadius = 56;     // f32
}  // namespace ScreenFlagObject

// A model item's byte set when a flag object attaches it.
namespace FlagModelItem {
inline constexpr uint32_t kKind = 124;
inline constexpr uint8_t kKindAttached = 19;
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kRecordItemDescription = 36;
}  // namespace FlagModelItem

// The camera's view vectors and their saved copies.
namespace CameraViewVectors {
inline constexpr uint32_t kViewA = 644;
inline constexpr uint32_t kViewB = 660;
inline constexpr uint32_t kSavedA = 676;
inline constexpr uint32_t kSavedB = 692;
}  // namespace CameraViewVectors

// Fields of the placement node and of the character that the flag objects read.
namespace FlagPlacement {
inline constexpr uint32_t kFlags = 36;           // byte
inline constexpr uint32_t kRequiredFlag = 52;
inline constexpr uint32_t kRewardFlag = 56;
inline constexpr uint32_t kTextRecord = 168;
inline constexpr uint32_t kNoFlag = 0x44000000u;
}  // namespace FlagPlacement

namespace FlagCharacter {
inline constexpr uint32_t kBehaviourState = 2028;
inline constexpr uint32_t kStateBusyA = 41;
inline constexpr uint32_t kStateBusyB = 42;
inline constexpr uint32_t kStateHandOff = 74;
inline constexpr uint32_t kScreenBusy = 400;     // byte of the main screen
inline constexpr uint32_t kButton = 0x1000;
}  // namespace FlagCharacter
