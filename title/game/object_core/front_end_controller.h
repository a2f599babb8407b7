// FrontEndController: the shared screen object (956 bytes) that runs the front end, with its
// member node and member menu.
#pragma once

#include <cstdint>

namespace FrontEndController {
inline constexpr uint32_t kOwnedMenu = 348;
inline constexpr uint32_t kMemberNode = 352;
inline constexpr uint32_t kMemberNodeWord500 = 500;
inline constexpr uint32_t kMemberMenu = 504;
inline constexpr uint32_t kState = 944;
inline constexpr uint32_t kPendingState = 948;
inline constexpr uint32_t kFlags = 952;
inline constexpr uint32_t kSize = 956;
inline constexpr uint32_t kFlagLeave = 0x1;
inline constexpr uint32_t kSlotDelete = 28;
}  // namespace FrontEndController
