// The host-system seam of the memory exports: page protection and the host's memory status.
// Protection values are the console's (and Windows') PAGE_* numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// The protection of the host page holding p; false when the host cannot tell.
bool memory_os_query_protect(const void* p, uint32_t* protect);
// Changes the protection of [p, p + size); on success *old gets the previous protection of the
// first page. False on failure (nothing changed).
bool memory_os_protect(void* p, size_t size, uint32_t protect, uint32_t* old);
// Bytes of available host physical memory; false when the host's memory status fails.
bool memory_os_available_physical(uint64_t* bytes);
