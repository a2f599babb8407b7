// ObjectTemplate: one 40-byte entry of the title's template table; its first eight bytes are the
// ObjectKeyPair that names the kind and variant of the objects it makes.
#pragma once

#include <cstdint>

namespace ObjectTemplate {
inline constexpr uint32_t kKeyPair = 0;
inline constexpr uint32_t kSceneCreator = 20;  // creator of the object's scene object (ECX = node)
inline constexpr uint32_t kSize = 40;
}  // namespace ObjectTemplate
