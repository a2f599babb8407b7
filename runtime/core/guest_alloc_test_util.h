// Shared set-up of the allocator tests: a guest RAM from the fixture and a configured layout.
#pragma once

#include <cstdlib>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/core/testing/test_env.h"

inline constexpr uint32_t kTestHeapStart = GuestTest::kStackBase + GuestTest::kStackSize;
inline constexpr uint32_t kTestRamEnd = 0x4000000;
inline constexpr uint32_t kTestTlsData = 0x00700000;
inline constexpr uint32_t kTestImageStart = 0x00010000;
inline constexpr uint32_t kTestImageEnd = 0x00300000;

inline GuestAllocLayout test_layout(uint32_t tls_size = 0x28) {
  return GuestAllocLayout{kTestHeapStart, kTestRamEnd, GuestTest::kThreadBlock,
                          kTestTlsData,   tls_size,    kTestImageStart,
                          kTestImageEnd};
}

