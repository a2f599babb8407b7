// The 32-bit FNV-1a hash of a run of bytes: the cache keys of the shader and texture caches.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint32_t fnv1a32(const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < bytes; ++i) {
    h ^= p[i];
    h *= 0x01000193u;
  }
  return h;
}
