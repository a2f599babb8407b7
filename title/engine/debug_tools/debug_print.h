#pragma once

#include <cstdint>

// DebugTarget: the fields every object handed to Debug_Printf carries (the tunable engine
// objects and the view objects): a name holder and a word of debug-flag bits.
namespace DebugTarget {
inline constexpr uint32_t kNameHolder = 96;  // RefString*, 0 when the object has no name
inline constexpr uint32_t kDebugFlags = 100;
}  // namespace DebugTarget

// DebugPrint: the text buffer Debug_Printf keeps on the guest stack for one call.
namespace DebugPrint {
inline constexpr uint32_t kBufferSize = 512;
}  // namespace DebugPrint
