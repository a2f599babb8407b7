// Named-list menu panels: a root list shown as a menu bar inside its owner page, a child list as
// a pop-up menu on the screen.
#pragma once

#include <cstdint>

// ListPanel (688 bytes): a console item showing one NamedList.
namespace ListPanel {
inline constexpr uint32_t kRendererPrevious = 624;  // the renderer's +36 before this panel
inline constexpr uint32_t kParentPanel = 628;       // child panels: the renderer's +40 before
inline constexpr uint32_t kList = 632;
inline constexpr uint32_t kLines = 636;       // GrowArray16 of line rectangles
inline constexpr uint32_t kOpenChild = 652;   // the child list whose panel is open
inline constexpr uint32_t kHighlight = 656;   // x, y (relative), width, height
inline constexpr uint32_t kScrollMode = 672;  // u8
inline constexpr uint32_t kFirstLine = 676;
inline constexpr uint32_t kLineCount = 680;
inline constexpr uint32_t kHoverDelay = 684;  // u16
inline constexpr uint32_t kSize = 688;
inline constexpr int32_t kLinePixels = 12;
inline constexpr int32_t kBarLinePixels = 13;
inline constexpr int32_t kPopupMargin = 24;
inline constexpr int32_t kFreeBelow = 96;
inline constexpr int32_t kCutTop = 48;
inline constexpr uint16_t kHoverFrames = 13;
inline constexpr uint32_t kScrollLines = 5;
inline constexpr uint32_t kColour = 0x7F202020;
inline constexpr uint32_t kFlags = 0x8000071E;
inline constexpr uint32_t kLineStep = 16;
inline constexpr int32_t kBarInset = 6;
inline constexpr int32_t kButtonWidth = 24;
inline constexpr uint32_t kParentNotifySlot = 20;
inline constexpr uint32_t kOwnerSelectSlot = 26;
inline constexpr uint32_t kCloseCode = 2;
inline constexpr uint32_t kPress = 1;
inline constexpr uint32_t kScrollUp = 0x20;
inline constexpr uint32_t kScrollDown = 0x40;
}  // namespace ListPanel

// Fields of the renderer object and of the owner page the panels use.
namespace ListPanelLinks {
inline constexpr uint32_t kRendererPanelA = 36;
inline constexpr uint32_t kRendererPanelB = 40;
inline constexpr uint32_t kOwnerWidth = 32;
inline constexpr uint32_t kOwnerContainer = 12;  // the item list that holds the owner, or 0
inline constexpr uint32_t kOwnerRootList = 220;
}  // namespace ListPanelLinks
