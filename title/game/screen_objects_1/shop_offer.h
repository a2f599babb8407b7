// The shop's item records and the offer mask that the game progress keeps.
#pragma once

#include <cstdint>

// ShopItemRecord (32 bytes) of the shop's item table.
namespace ShopItemRecord {
inline constexpr uint32_t kElementId = 0;      // with kPackageKey: the item's screen element
inline constexpr uint32_t kPackageKey = 4;
inline constexpr uint32_t kId = 8;             // class 0x28
inline constexpr uint32_t kDescription = 12;   // text ID
inline constexpr uint32_t kPrice = 16;         // u16
inline constexpr uint32_t kSecondPrice = 18;   // u16
inline constexpr uint32_t kStock = 20;         // s16, 0xFFFF = unlimited
inline constexpr uint32_t kAmount = 22;        // s16, capacity added per unit
inline constexpr uint32_t kAvailability = 24;  // required ProgressDerivedBits in bits 0..28
inline constexpr uint32_t kGranted = 28;       // ORed into ProgressDerivedBits by a purchase
inline constexpr uint32_t kOneTime = 1u << 29;
inline constexpr uint32_t kOnlyWithOffer = 1u << 30;
inline constexpr uint32_t kOnlyWithoutOffer = 1u << 31;
inline constexpr uint32_t kConditions = kOneTime | kOnlyWithOffer | kOnlyWithoutOffer;
inline constexpr uint16_t kUnlimitedStock = 0xFFFF;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kRequiredMask = 0x1FFFFFFF;
}  // namespace ShopItemRecord

namespace ShopOffer {
inline constexpr uint32_t kPackageKey = 0x01000050;
inline constexpr uint32_t kEntry = 0x14000020;
inline constexpr uint32_t kItem = 0;
inline constexpr uint32_t kStoredMask = 8604;  // of GameProgress
}  // namespace ShopOffer

// A resource object's table of 20-byte entries.
namespace ResourceEntryTable {
inline constexpr uint32_t kIds = 140;      // IdTable
inline constexpr uint32_t kEntries = 144;  // self-relative offset of the entry array, 0 = none
inline constexpr uint32_t kEntrySize = 20;
}  // namespace ResourceEntryTable

// ShopHostScreen (420 bytes): the screen that hosts the shop.
namespace ShopHostScreen {
inline constexpr uint32_t kItemWord = 348;       // cleared by the constructor
inline constexpr uint32_t kInterface = 356;      // vtable of the base's embedded interface
inline constexpr uint32_t kElementSet = 364;     // ScreenElementId shown
inline constexpr uint32_t kActionFlags = 384;    // the base's open/close action bits
inline constexpr uint32_t kSavedMode = 396;      // GameProgressRecord word +0 saved on entering
inline constexpr uint32_t kEntered = 400;        // u8
inline constexpr uint32_t kOfferFlag = 401;      // u8
inline constexpr uint32_t kSwitchPending = 402;  // u8
inline constexpr uint32_t kSwitchIndex = 404;    // s32 registry index
inline constexpr uint32_t kSwitchRecord = 408;   // record word, -1 = derive from the current object
inline constexpr uint32_t kIdleFrames = 412;     // s32
inline constexpr uint32_t kByte416 = 416;        // u8
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kSlotEnterShop = 126;  // of the character
inline constexpr uint32_t kSlotLeaveShop = 127;
inline constexpr uint32_t kAllElements = 0xFFFFFFFFu;
inline constexpr uint32_t kDisplaySelector = 0;
inline constexpr uint32_t kDisplaySelector4 = 4;
inline constexpr uint32_t kShowSequence = 0x61000028;
inline constexpr uint32_t kDefaultRecord = 0x4A00000B;
inline constexpr uint32_t kSwitchSound = 0x1AF0001C;
inline constexpr uint32_t kSwitchState = 0x2A;
inline constexpr uint32_t kSize = 420;
inline constexpr uint32_t kHostElementSet = 0x61000005;
inline constexpr uint32_t kHostActions = 0x1D;   // bits 0, 2, 3 and 4
inline constexpr uint32_t kRegistryValue = 0;
inline constexpr uint32_t kClassName = 4;        // of the class record
}  // namespace ShopHostScreen

// ShopConfirmDialog (356 bytes): a bare screen object, the shop's purchase question.
namespace ShopConfirmDialog {
inline constexpr uint32_t kWord348 = 348;
inline constexpr uint32_t kSize = 356;
inline constexpr uint32_t kSlotDestroy = 28;     // with 1: the screen's destroy request
inline constexpr uint32_t kDestroyArgument = 1;
}  // namespace ShopConfirmDialog

// The small objects' key and registry index fields.
namespace SmallObjectKeyView {
inline constexpr uint32_t kKey = 140;
inline constexpr uint32_t kIndex = 200;
}  // namespace SmallObjectKeyView

// The shared frame screen that a ScreenItemB attaches.
namespace FrameScreenView {
inline constexpr uint32_t kOwnerWord = 84;
inline constexpr uint32_t kX = 204;
inline constexpr uint32_t kY = 208;
inline constexpr uint32_t kWidth = 216;
inline constexpr uint32_t kHeight = 220;
inline constexpr uint32_t kAttachFlags = 8;
inline constexpr uint32_t kItemFrame = 348;   // of the attaching screen
inline constexpr uint32_t kItemWord = 352;
inline constexpr float kOrigin = 50.0f;
inline constexpr float kExtent = 800.0f;
}  // namespace FrameScreenView

// ShopScreen (940 bytes): a ScreenItemA that owns the slots of a shop.
namespace ShopScreen {
inline constexpr uint32_t kSlots = 816;        // heap array of ShopSlot
inline constexpr uint32_t kSlotCount = 820;
inline constexpr uint32_t kSelected = 824;     // s32, -1 = none
inline constexpr uint32_t kRepeatDelay = 832;
inline constexpr uint32_t kRepeatSteps = 836;
inline constexpr uint32_t kRefusal = 840;
inline constexpr uint32_t kMessageTimer = 844; // s32, -1 = idle
inline constexpr uint32_t kRingStep = 848;     // float
inline constexpr uint32_t kRingPhase = 852;    // float
inline constexpr uint32_t kQuantityMode = 856; // u8
inline constexpr uint32_t kPriceText = 858;    // 40 16-bit characters
inline constexpr uint32_t kPriceTextChars = 40;
inline constexpr uint32_t kResourceId = 632;
inline constexpr uint32_t kResourceId2 = 640;
inline constexpr uint32_t kSize = 940;
inline constexpr uint32_t kRingStepBits = 0x3EDF66F3;  // 25 degrees in radians
inline constexpr uint32_t kResourceIdValue = 0x01000028;
inline constexpr uint32_t kResourceId2Value = 0x08000001;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
}  // namespace ShopScreen

// ShopSlot (44 bytes).
namespace ShopSlot {
inline constexpr uint32_t kRecord = 0;
inline constexpr uint32_t kQuantity = 4;   // s32
inline constexpr uint32_t kStock = 8;      // s32, -1 = unlimited
inline constexpr uint32_t kFlags = 12;
inline constexpr uint32_t kIndex = 16;     // s32, place on the ring
inline constexpr uint32_t kCount = 20;     // s32, slots on the ring
inline constexpr uint32_t kSpin = 24;      // float, spin speed of the element
inline constexpr uint32_t kOwner = 28;     // the ShopScreen
inline constexpr uint32_t kElement = 32;   // the item's attached scene object
inline constexpr uint32_t kValueA = 36;
inline constexpr uint32_t kValueB = 40;
inline constexpr uint32_t kSize = 44;
inline constexpr uint32_t kFlagEmptyText = 1u << 0;    // text 0x28000038 for a slot without item
inline constexpr uint32_t kFlagSecondPrice = 1u << 2;
inline constexpr uint32_t kUnlimited = 0xFFFFFFFFu;
}  // namespace ShopSlot

// The purchase question's answer as the shop screen receives it.
namespace ShopMessage {
inline constexpr uint32_t kCode = 8;       // of the message record
inline constexpr uint32_t kDeclined = 1;
inline constexpr uint32_t kAccepted = 2;
inline constexpr uint32_t kTarget = 0;     // of the parameter record
inline constexpr uint32_t kRecord = 4;     // -1 = no purchase
inline constexpr uint32_t kDialogNode = 84;   // of the confirmation dialog
inline constexpr uint32_t kDialogWord = 352;
inline constexpr uint32_t kSlotClose = 4;
}  // namespace ShopMessage
