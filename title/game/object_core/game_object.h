// GameObject: the base class of every game object (1020 bytes over the RegisteredObject base):
// behaviour event, target point, two countdown timers, group and flagged-list links, model IDs,
// behaviour state and animation IDs and the query flags.
#pragma once

#include <cstdint>

namespace GameObject {
inline constexpr uint32_t kFlags = 552;              // bit 0: bound to an asset by ID
inline constexpr uint32_t kWord556 = 556;
inline constexpr uint32_t kTargetModeFlags = 560;    // u16
inline constexpr uint32_t kBoundAssetId = 564;
inline constexpr uint32_t kListenerEntry = 568;      // ListenerEntry on the ListenerRegistry, or 0
inline constexpr uint32_t kAssetValueA = 572;        // f32
inline constexpr uint32_t kAssetValueB = 576;        // f32
inline constexpr uint32_t kFloat580 = 580;
inline constexpr uint32_t kWord584 = 584;
inline constexpr uint32_t kEventId = 588;            // event of the current behaviour (class 0x16)
inline constexpr uint32_t kSecondAttachment = 596;
inline constexpr uint32_t kSecondAttachmentParam = 600;
inline constexpr uint32_t kSecondAttachmentOptions = 604;  // byte
inline constexpr uint32_t kByte605 = 605;
inline constexpr uint32_t kShrinkFlags = 606;        // u16
inline constexpr uint32_t kHitFlags = 608;           // u16
inline constexpr uint32_t kFloat620 = 620;
inline constexpr uint32_t kShrinkLimit = 624;
inline constexpr uint32_t kFloat628 = 628;
inline constexpr uint32_t kScaleRate = 632;
inline constexpr uint32_t kOwnedObject = 636;
inline constexpr uint32_t kTimerA = 640;             // CountdownTimer
inline constexpr uint32_t kTimerB = 648;             // CountdownTimer
inline constexpr uint32_t kFloat656 = 656;
inline constexpr uint32_t kFloat660 = 660;
inline constexpr uint32_t kFloat664 = 664;
inline constexpr uint32_t kWord668 = 668;
inline constexpr uint32_t kHomePosition = 672;       // Vec4
inline constexpr uint32_t kHomeRotation = 688;
inline constexpr uint32_t kSnapshotPosition = 704;
inline constexpr uint32_t kSnapshotRotation = 720;
inline constexpr uint32_t kTargetPointer = 736;      // the target point, 0 = the active character
inline constexpr uint32_t kTargetPoint = 740;        // Vec4
inline constexpr uint32_t kWords756 = 756;           // four words
inline constexpr uint32_t kScale = 772;              // f32 x, y, z
inline constexpr uint32_t kStepMode = 848;           // byte
inline constexpr uint32_t kInterfaceOptions = 849;   // byte
inline constexpr uint32_t kStepBudgetA = 850;        // byte
inline constexpr uint32_t kStepBudgetB = 851;        // byte
inline constexpr uint32_t kModelVariantId = 852;
inline constexpr uint32_t kModelTypeId = 856;
inline constexpr uint32_t kWord860 = 860;
inline constexpr uint32_t kKeyedArray = 864;         // KeyedArray16
inline constexpr uint32_t kGroupLink = 884;          // ListNode {previous, next, owner}
inline constexpr uint32_t kSecondLink = 896;
inline constexpr uint32_t kThirdLink = 908;
inline constexpr uint32_t kFlaggedLink = 920;
inline constexpr uint32_t kHolder = 932;
inline constexpr uint32_t kWord936 = 936;
inline constexpr uint32_t kConstructClock = 940;     // f32 GameClock at construction
inline constexpr uint32_t kLifeWord = 944;
inline constexpr uint32_t kWord948 = 948;            // u16
inline constexpr uint32_t kWord952 = 952;
inline constexpr uint32_t kBehaviourState = 956;
inline constexpr uint32_t kPreviousAnimation = 960;
inline constexpr uint32_t kCurrentAnimation = 964;
inline constexpr uint32_t kStateParameter = 968;
inline constexpr uint32_t kWord972 = 972;
inline constexpr uint32_t kWord976 = 976;
inline constexpr uint32_t kQueryFlags = 980;
inline constexpr uint32_t kHandle1000 = 1000;
inline constexpr uint32_t kAttachmentHandle = 1004;
inline constexpr uint32_t kIndicatorFadeTarget = 1008;
inline constexpr uint32_t kIndicatorFadeLevel = 1012;
inline constexpr uint32_t kLinkedSerialId = 1016;
inline constexpr uint32_t kSize = 1020;

// ListNode of the links: {previous, next, owner}.
inline constexpr uint32_t kLinkPrevious = 0;
inline constexpr uint32_t kLinkNext = 4;
inline constexpr uint32_t kLinkOwner = 8;

// Defaults of the constructor (float bit patterns).
inline constexpr uint32_t kPoint4Bits = 0x3ECCCCCDu;    // 0.4
inline constexpr uint32_t kPoint8Bits = 0x3F4CCCCDu;    // 0.8
inline constexpr uint32_t kPoint1Bits = 0x3DCCCCCDu;    // 0.1
inline constexpr uint32_t kOneBits = 0x3F800000u;       // 1.0
inline constexpr uint32_t kPoint05Bits = 0x3D4CCCCDu;   // 0.05
inline constexpr uint8_t kDefaultStepBudget = 20;
inline constexpr uint32_t kNoModel = 0xFFFFFFFFu;
inline constexpr uint32_t kDefaultWord972 = 3;
inline constexpr uint32_t kDefaultWord976 = 6;
inline constexpr uint32_t kDefaultLife = 2;

inline constexpr uint32_t kSlotTypeDescriptor = 0;
}  // namespace GameObject

// The word +4 of a class's TypeDescriptor.
namespace TypeDescriptorWords {
inline constexpr uint32_t kWord4 = 4;
}  // namespace TypeDescriptorWords
