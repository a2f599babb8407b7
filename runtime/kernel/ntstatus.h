// The kernel's status codes that the bridges answer with.
#pragma once

#include <cstdint>

// The top two bits give the severity: 0 success, 1 information, 2 warning, 3 error. Read as a
// signed 32-bit number, warnings and errors are negative, so a test for >= 0 accepts 0x00000103
// and 0x40000035 as well as 0.
inline constexpr uint32_t STATUS_SUCCESS = 0x00000000;
inline constexpr uint32_t STATUS_PENDING = 0x00000103;
// A warning: by convention part of the data was delivered, whereas STATUS_BUFFER_TOO_SMALL is an
// error and promises no data.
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
// The first of a range: an abandoned mutant at index n of a wait gives 0x80 + n, so index 2 gives
// 0x82.
inline constexpr uint32_t STATUS_ABANDONED_WAIT_0 = 0x00000080;
inline constexpr uint32_t STATUS_ALERTED = 0x00000101;
// Its severity bits say success, so a caller has to compare with this value to notice a timeout.
inline constexpr uint32_t STATUS_TIMEOUT = 0x00000102;
inline constexpr uint32_t STATUS_OBJECT_NAME_EXISTS = 0x40000035;
inline constexpr uint32_t STATUS_OBJECT_TYPE_MISMATCH = 0xC0000024;
// Has the same low half, 0x0035, as STATUS_OBJECT_NAME_EXISTS; only the severity bits differ, so
// compare whole codes.
inline constexpr uint32_t STATUS_OBJECT_NAME_COLLISION = 0xC0000035;
inline constexpr uint32_t STATUS_MUTANT_NOT_OWNED = 0xC0000046;
inline constexpr uint32_t STATUS_SEMAPHORE_LIMIT_EXCEEDED = 0xC0000047;
inline constexpr uint32_t STATUS_INSUFFICIENT_RESOURCES = 0xC000009A;
inline constexpr uint32_t STATUS_NO_MORE_FILES = 0x80000006;
inline constexpr uint32_t STATUS_INVALID_INFO_CLASS = 0xC0000003;
inline constexpr uint32_t STATUS_INFO_LENGTH_MISMATCH = 0xC0000004;
inline constexpr uint32_t STATUS_END_OF_FILE = 0xC0000011;
inline constexpr uint32_t STATUS_ACCESS_DENIED = 0xC0000022;
inline constexpr uint32_t STATUS_OBJECT_NAME_INVALID = 0xC0000033;
inline constexpr uint32_t STATUS_OBJECT_PATH_NOT_FOUND = 0xC000003A;
inline constexpr uint32_t STATUS_NOT_SUPPORTED = 0xC00000BB;
inline constexpr uint32_t STATUS_INVALID_DEVICE_REQUEST = 0xC0000010;
inline constexpr uint32_t STATUS_INVALID_PAGE_PROTECTION = 0xC0000045;
inline constexpr uint32_t STATUS_FREE_VM_NOT_AT_BASE = 0xC000009F;
inline constexpr uint32_t STATUS_MEMORY_NOT_ALLOCATED = 0xC00000A0;
inline constexpr uint32_t STATUS_INVALID_PARAMETER_2 = 0xC00000F0;
