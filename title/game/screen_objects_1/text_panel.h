// TextPanel: the embedded box class that the display's message boxes are built on.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/game_global_setup.h"

// TextPanel (48 bytes; derived classes extend it from +48).
namespace TextPanel {
inline constexpr uint32_t kX = 4;           // s32 outer rectangle
inline constexpr uint32_t kY = 8;
inline constexpr uint32_t kWidth = 12;
inline constexpr uint32_t kHeight = 16;
inline constexpr uint32_t kShown = 20;      // u8
inline constexpr uint32_t kStyle = 24;      // s32, 0 to 2 draw a panel
inline constexpr uint32_t kInnerX = 28;     // s32 inner (text) rectangle
inline constexpr uint32_t kInnerY = 32;
inline constexpr uint32_t kInnerWidth = 36;
inline constexpr uint32_t kInnerHeight = 40;
inline constexpr uint32_t kConsole = 44;    // the drawing object
inline constexpr uint32_t kSize = 48;

inline constexpr int32_t kInnerInset = 2;
inline constexpr int32_t kScreenWidth = 640;
inline constexpr int32_t kBottomMargin = 32;
inline constexpr uint32_t kLastStyle = 2;
inline constexpr uint32_t kPanelMode = 1;
}  // namespace TextPanel

// CaptionBox (60 bytes): a one-line TextPanel shown for a number of seconds.
namespace CaptionBox {
inline constexpr uint32_t kText = 48;      // typed text ID, 0 = nothing
inline constexpr uint32_t kRecord = 52;    // the resolved text record
inline constexpr uint32_t kSeconds = 56;   // float seconds left
inline constexpr uint32_t kSize = 60;
inline constexpr int32_t kX = 96;
inline constexpr int32_t kWidth = 448;
inline constexpr int32_t kHeight = 32;
inline constexpr int32_t kAboveBottom = 64;
inline constexpr uint32_t kColour = 0x80326480;
inline constexpr uint32_t kAlignCentre = 4;
}  // namespace CaptionBox

// The text record of a typed text ID, looked up in the title's text container (the two out
// words as the caller passes them; 0 when unused).
inline uint32_t screen_text_resolve(GuestContext& c, uint32_t ret, uint32_t id, uint32_t out1 = 0u, uint32_t out2 = 0u) {
  c.icall_this(ret, guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, id, out1, out2);
  return c.g_eax;
}
