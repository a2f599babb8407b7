// The default node class: a particle node (620 bytes) with no fields of its own.
#pragma once

#include <cstdint>

namespace DefaultNode {
inline constexpr uint32_t kSize = 620;
}  // namespace DefaultNode
