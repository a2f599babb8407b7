// Screen-side owners with task nodes attached to them: the owner's fields, the task-list link and
// list fields the attach routines walk, and the 28-byte quad that drawing objects draw.
#pragma once

#include <cstdint>

// The owner of attached task nodes (a screen-side object).
namespace ScreenOwner {
inline constexpr uint32_t kPixelWidth = 32;   // s32, low 16 bits used
inline constexpr uint32_t kPixelHeight = 36;  // s32, low 16 bits used
inline constexpr uint32_t kFade = 624;        // Ramp; its value is the overlay's opacity
inline constexpr uint32_t kAttached = 636;    // task list of the attached nodes

// Virtual slots of the drawing base class.
inline constexpr uint32_t kSlotBindSprite = 39;  // (record, 0, 0); a null record binds none
inline constexpr uint32_t kSlotDrawQuad = 43;    // (ScreenQuad*)
}  // namespace ScreenOwner

// The 16-byte link of a task list (the task tree's link record): the field names say what the
// attach routines use.
namespace TaskLinkFields {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kPrev = 4;
inline constexpr uint32_t kList = 8;  // the list holding the link, or 0
inline constexpr uint32_t kNode = 12; // the task node owning the link
}  // namespace TaskLinkFields

// The 16-byte task list: first and last link, count, owner reference.
namespace TaskListFields {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
inline constexpr uint32_t kCount = 8;
}  // namespace TaskListFields

// What the owner's update pass reads of an attached task node.
namespace AttachedTask {
inline constexpr uint32_t kOwnerLink = 28;     // the link attached to an owner
inline constexpr uint32_t kFlags = 60;
inline constexpr uint32_t kSuspendCount = 68;  // s32, stepped only while 0
inline constexpr uint32_t kFlagSkip = 0x40;
inline constexpr uint32_t kFlagLate = 0x4000;  // stepped after the fade
inline constexpr uint32_t kSlotStep = 23;      // (owner)
}  // namespace AttachedTask

// ScreenQuad: colour word (alpha in byte +3), s16 left and top, u16 width and height, and the
// left, top, right and bottom texture coordinates.
namespace ScreenQuad {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kAlpha = 3;  // byte: the colour word's top byte
inline constexpr uint32_t kX = 4;
inline constexpr uint32_t kY = 6;
inline constexpr uint32_t kWidth = 8;
inline constexpr uint32_t kHeight = 10;
inline constexpr uint32_t kU0 = 12;
inline constexpr uint32_t kV0 = 16;
inline constexpr uint32_t kU1 = 20;
inline constexpr uint32_t kV1 = 24;
inline constexpr uint32_t kSize = 28;
}  // namespace ScreenQuad
