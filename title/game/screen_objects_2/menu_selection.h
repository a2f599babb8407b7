// The running menu: the menu and item fields that selection, navigation, the per-frame step and
// drawing use, and the 40-byte picture quad the selection glow is drawn with.
#pragma once

#include <cstdint>

// MenuSelection: the MenuScreen fields and virtual slots of a running menu (the record itself is
// MenuBlock in screen_record.h).
namespace MenuSelection {
inline constexpr uint32_t kBackButtons = 412;  // button mask of the back action
inline constexpr uint32_t kInitialId = 432;    // s32, item selected when shown; -1 = first enabled

// menuFlags bits beyond active and finished.
inline constexpr uint32_t kBackActive = 0x04;     // with active: test the back buttons each frame
inline constexpr uint32_t kResetLayout = 0x10;    // with active: full-screen layout next frame
inline constexpr uint32_t kNoHighlight = 0x20;    // selecting does not set the highlight bit

// Buttons.
inline constexpr uint32_t kButtonsPrevious = 0x11;
inline constexpr uint32_t kButtonsNext = 0x22;
inline constexpr uint32_t kButtonChoose = 0x2000;
inline constexpr uint32_t kAllButtons = 0xFFFFFFFFu;

// Sounds.
inline constexpr uint32_t kSoundMoved = 0x1AF00010u;
inline constexpr uint32_t kSoundChosen = 0x1AF00017u;

// The menu's own virtual slots.
inline constexpr uint32_t kSlotClose = 4;
inline constexpr uint32_t kSlotInput = 36;
inline constexpr uint32_t kSlotChooseItem = 40;
inline constexpr uint32_t kSlotChooseId = 41;
inline constexpr uint32_t kSlotBack = 42;
inline constexpr uint32_t kSlotSubScreenDone = 43;

// The closing fade started on the child tint when a closing item is chosen.
inline constexpr float kClosingRate = 0.05f;
// The ramp a centred box's target gets while the item glides into place.
inline constexpr float kGlideTargetRate = -0.05f;
// The anchors of the full-screen layout reset.
inline constexpr float kAnchorCentre = 0.5f;
}  // namespace MenuSelection

// MenuEntry: the MenuItem fields and virtual slots the menu uses (the node is MenuItemBlock's).
namespace MenuEntry {
inline constexpr uint32_t kParent = 4;       // TaskNode parent
inline constexpr uint32_t kItemOwner = 744;  // 0 = the TaskNode parent
inline constexpr uint32_t kItemFlags = 748;

// itemFlags bits.
inline constexpr uint32_t kDisabled = 0x01;
inline constexpr uint32_t kHidden = 0x02;
inline constexpr uint32_t kClosesMenu = 0x04;

// screenFlags bit of the selected item.
inline constexpr uint32_t kHighlight = 0x02;

// The item's own virtual slots the menu calls.
inline constexpr uint32_t kSlotStep = 41;        // per frame while selected
inline constexpr uint32_t kSlotSelected = 42;
inline constexpr uint32_t kSlotNavigate = 43;
inline constexpr uint32_t kSlotDeselected = 44;

// The owner slots the forwarders call.
inline constexpr uint32_t kOwnerSlot33 = 33;
inline constexpr uint32_t kOwnerSlot34 = 34;
inline constexpr uint32_t kOwnerSlot35 = 35;
inline constexpr uint32_t kOwnerSlotInput = 36;
inline constexpr uint32_t kOwnerSlot37 = 37;
inline constexpr uint32_t kOwnerSlot40 = 40;
}  // namespace MenuEntry

// PictureQuad: 40 bytes, a 28-byte screen quad (FrontQuad) followed by the picture it shows.
namespace PictureQuad {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;        // u16
inline constexpr uint32_t kY = 6;        // u16
inline constexpr uint32_t kWidth = 8;    // u16
inline constexpr uint32_t kHeight = 10;  // u16
inline constexpr uint32_t kTexLeft = 12;
inline constexpr uint32_t kTexTop = 16;
inline constexpr uint32_t kTexRight = 20;
inline constexpr uint32_t kTexBottom = 24;
inline constexpr uint32_t kPicture = 28;     // TypedId
inline constexpr uint32_t kPackageKey = 32;
inline constexpr uint32_t kPackage = 36;
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kWords = 10;

inline constexpr uint32_t kGlowPicture = 0x06000073u;
inline constexpr uint32_t kPicturePackage = 0x01000028u;

// The glow extends 9/40 of the width to each side and a quarter of the height above and below.
inline constexpr uint32_t kGlowWidthNumerator = 9;
inline constexpr uint32_t kGlowWidthDenominator = 40;
inline constexpr uint32_t kGlowHeightShift = 2;
}  // namespace PictureQuad

// MenuPrompt: the text drawn in place of a menu while the active pad is absent.
namespace MenuPrompt {
inline constexpr uint32_t kFontId = 0x07000001u;
inline constexpr uint32_t kTextId = 0x2800022Au;
inline constexpr uint32_t kBufferSize = 120;
inline constexpr float kScale = 1.0f;
inline constexpr uint32_t kFormat = 4;
inline constexpr uint32_t kTargetSlotText = 77;
inline constexpr uint32_t kFrameColour = 0x80808080u;

// The selection glow.
inline constexpr float kGlowFadeSpeed = 0.08f;
inline constexpr uint32_t kGlowGrey = 0x00808080u;  // channels 0..2 at the neutral 0x80
}  // namespace MenuPrompt
