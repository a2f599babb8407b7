// The kernel's status codes that the bridges answer with.
#pragma once

#include <cstdint>

inline constexpr uint32_t STATUS_SUCCESS = 0x00000000;
inline constexpr uint32_t STATUS_PENDING = 0x00000103;
inline constexpr uint32_t STATUS_BUFFER_OVERFLOW = 0x80000005;
inline constexpr uint32_t STATUS_UNSUCCESSFUL = 0xC0000001;
inline constexpr uint32_t STATUS_NOT_IMPLEMENTED = 0xC0000002;
inline constexpr uint32_t STATUS_ACCESS_VIOLATION = 0xC0000005;
inline constexpr uint32_t STATUS_INVALID_HANDLE = 0xC0000008;
inline constexpr uint32_t STATUS_INVALID_PARAMETER = 0xC000000D;
inline constexpr uint32_t STATUS_NO_MEMORY = 0xC0000017;
inline constexpr uint32_t STATUS_CONFLICTING_ADDRESSES = 0xC0000018;
inline constexpr uint32_t STATUS_BUFFER_TOO_SMALL = 0xC0000023;
inline constexpr uint32_t STATUS_OBJECT_NAME_NOT_FOUND = 0xC0000034;
inline constexpr uint32_t STATUS_INTEGER_OVERFLOW = 0xC0000095;
inline constexpr uint32_t STATUS_INSUFF_SERVER_RESOURCES = 0xC0000205;
inline constexpr uint32_t STATUS_UNWIND = 0xC0000027;
