// Fields of the screen-object base and of the two screen-item classes that the screens of this
// library read and write, and the progress list screen's own record.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/game_screen_objects_2.h"

// The parts of a ScreenItemA (and its ScreenObject base) used here.
namespace ScreenItemAView {
inline constexpr uint32_t kTaskWord = 112;     // u32, cleared by the open steps
inline constexpr uint32_t kNodeFlags = 60;     // u32, bit 0x40 hides the object
inline constexpr uint32_t kColour = 296;       // 32-byte colour block, 128 = unchanged
inline constexpr uint32_t kOwner = 788;        // guest pointer to the owning ScreenItemB
inline constexpr uint32_t kSize = 816;
}  // namespace ScreenItemAView

// A screen element ID shown or hidden on an owning screen.
namespace ScreenElementIdView {
inline constexpr uint32_t kRowsAbove = 0x6100004F;
inline constexpr uint32_t kRowsBelow = 0x61000050;
inline constexpr uint32_t kPreviousPage = 0x61000046;
inline constexpr uint32_t kNextPage = 0x61000047;
}  // namespace ScreenElementIdView

// ProgressListScreen (980 bytes): a ScreenItemA listing the rows the player has unlocked, by page.
namespace ProgressListScreen {
inline constexpr uint32_t kRowCount = 816;       // s32, row records of the data
inline constexpr uint32_t kUnlocked = 820;       // s32, rows whose progress flag is set
inline constexpr uint32_t kSelected = 824;       // s32, listed row of the current page
inline constexpr uint32_t kFitting = 828;        // s32, rows that fit the view (counted by the draw)
inline constexpr uint32_t kFirstVisible = 832;   // s32
inline constexpr uint32_t kRepeatWait = 836;     // s32, frames until the held direction repeats
inline constexpr uint32_t kRepeatCount = 840;    // s32
inline constexpr uint32_t kPageCount = 844;      // s32
inline constexpr uint32_t kPage = 848;           // s32, current page
inline constexpr uint32_t kScrollTarget = 852;   // float
inline constexpr uint32_t kScroll = 856;         // float
inline constexpr uint32_t kPages = 860;          // ProgressPageEntry[kMaxPages]
inline constexpr uint32_t kMaxPages = 10;
inline constexpr uint32_t kSize = 980;

// The package entry that holds the rows (item 0) and the pages (item 1).
inline constexpr uint32_t kPackageKey = 0x01000050;
inline constexpr uint32_t kPackageEntry = 0x14000027;
inline constexpr uint32_t kRowItem = 0;
inline constexpr uint32_t kPageItem = 1;

// Pad bits: held up / down, newly pressed previous / next page.
inline constexpr uint32_t kHeldUp = 0x11;
inline constexpr uint32_t kHeldDown = 0x22;
inline constexpr uint32_t kPressedPrevious = 1u << 20;
inline constexpr uint32_t kPressedNext = 1u << 22;
// The area menu's mode word (+420) in which the page buttons are disabled.
inline constexpr uint32_t kAreaMenuMode = 420;
inline constexpr uint32_t kAreaMenuNoPages = 2;

inline constexpr uint32_t kMoveSound = 0x1AF00010;
inline constexpr int32_t kRepeatFrames = 20;
inline constexpr int32_t kRepeatMinimum = 4;

// Place kinds: masks 2 to 64 go through the title's two-level table; others are kind 1.
inline constexpr uint32_t kPlaceFirstMask = 2;
inline constexpr uint32_t kPlaceMaskSpan = 62;
inline constexpr int16_t kPlaceDefault = 1;
}  // namespace ProgressListScreen

// One page entry of the screen (12 bytes).
namespace ProgressPageEntry {
inline constexpr uint32_t kTitle = 0;      // u32, page title ID
inline constexpr uint32_t kRows = 4;       // s16, listed rows on the page
inline constexpr uint32_t kMask = 6;       // u16, page mask byte zero-extended
inline constexpr uint32_t kPlace = 8;      // s16, place kind 1 to 6
inline constexpr uint32_t kSubPlace = 10;  // s16, 3 or 0
inline constexpr uint32_t kSize = 12;
}  // namespace ProgressPageEntry

// Row record of the package entry's item 0 (16 bytes).
namespace ProgressRowRecord {
inline constexpr uint32_t kFlag = 0;     // ProgressFlagId
inline constexpr uint32_t kValue = 4;    // u32, display value
inline constexpr uint32_t kName = 8;     // u32, text ID of the row's name
inline constexpr uint32_t kMask = 12;    // u8, page mask
inline constexpr uint32_t kSize = 16;
}  // namespace ProgressRowRecord

// Page record of the package entry's item 1 (8 bytes).
namespace ProgressPageRecord {
inline constexpr uint32_t kTitle = 0;
inline constexpr uint32_t kMask = 4;  // u8
inline constexpr uint32_t kSize = 8;
}  // namespace ProgressPageRecord

// Colour block (32 bytes) of a screen object: four float channels at +16.
namespace ColourBlock {
inline constexpr uint32_t kChannel0 = 16;
inline constexpr uint32_t kChannel1 = 20;
inline constexpr uint32_t kChannel2 = 24;
inline constexpr uint32_t kChannel3 = 28;
inline constexpr uint32_t kSize = 32;
}  // namespace ColourBlock

// The drawing object handed to the draw methods.
namespace DrawContextView {
inline constexpr uint32_t kViewportX = 24;
inline constexpr uint32_t kViewportY = 28;
inline constexpr uint32_t kViewportWidth = 32;   // read as 16 bits when restoring
inline constexpr uint32_t kViewportHeight = 36;
inline constexpr uint32_t kClipX = 88;
inline constexpr uint32_t kClipY = 92;
inline constexpr uint32_t kClipWidth = 96;
inline constexpr uint32_t kClipHeight = 100;
inline constexpr uint32_t kTextColour = 132;
inline constexpr uint32_t kTextScale = 984;      // float
inline constexpr uint32_t kSlotSetClip = 40;     // (x, y, width, height)
inline constexpr uint32_t kSlotMeasureText = 71; // (result, text, box, scale): EAX = result
inline constexpr uint32_t kSlotDrawText = 77;    // (text, box, scale, alignment, float)
inline constexpr uint32_t kFontId = 0x07000001;
}  // namespace DrawContextView

// The result record of the text measuring slot.
namespace TextMeasure {
inline constexpr uint32_t kHeight = 4;
inline constexpr uint32_t kSize = 16;
}  // namespace TextMeasure

// Fields of an element item (a ScreenItemA built for an element record) that screens set.
namespace ScreenElementItemView {
inline constexpr uint32_t kStyle = 348;
inline constexpr uint32_t kShadowFlag = 692;     // u8
inline constexpr uint32_t kShadowColour = 696;   // 32-byte colour block
inline constexpr uint32_t kShadowWord1 = 700;
inline constexpr uint32_t kShadowWord2 = 704;
}  // namespace ScreenElementItemView

// The quad record that a solid rectangle is drawn from.
namespace SolidQuad {
inline constexpr uint32_t kSize = 40;
}  // namespace SolidQuad

// Colours and layout of the progress list's drawing (screen units).
namespace ProgressListDraw {
inline constexpr uint32_t kTextColour = 0x80326480;
inline constexpr uint32_t kHighlightColour = 0x50808080;
inline constexpr uint32_t kShadowColour = 0x80000000;
inline constexpr int32_t kMargin = 5;
inline constexpr int32_t kMeasureHeight = 500;
inline constexpr int32_t kMinimumRowHeight = 32;
inline constexpr int32_t kRowGap = 10;
inline constexpr uint32_t kTextAlignment = 4;
inline constexpr uint32_t kValueElement = 0x61000013;
inline constexpr uint32_t kTitleElement = 0x61000042;
inline constexpr uint32_t kStylePlain = 4;
inline constexpr uint32_t kStyleSpecialPage = 7;
inline constexpr uint16_t kSpecialPageMask = 0x20;
}  // namespace ProgressListDraw

// OverlayConsole (1208 bytes): the full-screen drawing object of the display's boxes.
namespace OverlayConsole {
inline constexpr uint32_t kRect = 24;          // {x, y, width, height}, s32 each
inline constexpr uint32_t kRectWidth = 32;
inline constexpr uint32_t kRectHeight = 36;
inline constexpr uint32_t kScaledWidth = 104;  // float
inline constexpr uint32_t kScaledHeight = 108; // float
inline constexpr uint32_t kFlags = 112;
inline constexpr uint32_t kBaseColour = 120;
inline constexpr uint32_t kFlagOverlay = 0x4;
inline constexpr uint32_t kWhiteClear = 0x00FFFFFF;
}  // namespace OverlayConsole

// The renderer's screen size (16-bit each).
namespace RendererSize {
inline constexpr uint32_t kWidth = 10;
inline constexpr uint32_t kHeight = 12;
}  // namespace RendererSize

// PausingScreenItem (816 bytes): a ScreenItemA whose opening may pause the game.
namespace PausingScreenItem {
inline constexpr uint32_t kActionFlags = 384;  // the base's open/close flag word
inline constexpr uint32_t kByte418 = 418;
inline constexpr uint32_t kByte419 = 419;
inline constexpr uint32_t kPauses = 436;       // u8
inline constexpr uint32_t kFlagsPausing = 0x55;
inline constexpr uint32_t kFlagsPlain = 0x40;
inline constexpr uint32_t kSize = 816;
}  // namespace PausingScreenItem

// The timer pop-up's virtual slot that halts it.
namespace TimerPopupSlots {
inline constexpr uint32_t kHalt = 4;
}  // namespace TimerPopupSlots

// The colour as the colour block at `block` modulates it (the routine's result word). Calls
// return to ret.
inline uint32_t screen_modulated_colour(GuestContext& c, uint32_t ret, uint32_t block, uint32_t colour) {
  GuestLocal out(c, 4, 4);
  c.icall_this(ret, guest_addr::TintRamp_ModulateColour, block, out.addr(), colour);
  return ld32(out.addr());
}
