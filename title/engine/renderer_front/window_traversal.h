// The per-window steps of the renderer's update and draw walks.
#pragma once

#include <cstdint>

// DebugMenuObject: the two fields of a window's attached debug-menu object that the update step
// reads. The object belongs to the debug menus; these offsets are this project's own (the
// image's are not known).
namespace DebugMenuObject {
inline constexpr uint32_t kMenuLink = 0x4;    // pointer
inline constexpr uint32_t kMenuActive = 0x8;  // byte
}  // namespace DebugMenuObject

// The visit mode while a window draws or runs its projector pass: world matrices and drawing.
inline constexpr uint32_t kWindowVisitMode = 3;
