// Guest buffer checks, object names and I/O status: the small shared services of the file and
// object exports.
//
// Portable (no Windows header); callable from any thread.
#pragma once

#include <cstdint>

// Host forms of the guest's ANSI_STRING and OBJECT_ATTRIBUTES.
struct HostAnsiString {
  uint16_t Length = 0;
  uint16_t MaximumLength = 0;
  const char* Buffer = nullptr;
};
struct HostObjectAttributes {
  uint64_t RootDirectory = 0;  // host handle; 0 for none
  const HostAnsiString* ObjectName = nullptr;
  uint32_t Attributes = 0;
};

// Guest OBJECT_ATTRIBUTES and ANSI_STRING field offsets.
inline constexpr uint32_t kObjAttrRootDirectory = 0;
inline constexpr uint32_t kObjAttrObjectName = 4;
inline constexpr uint32_t kObjAttrAttributes = 8;
inline constexpr uint32_t kObjAttrSize = 12;
inline constexpr uint32_t kAnsiStringSize = 8;
// The guest's "DOS devices" directory handle, treated as no root.
inline constexpr uint32_t kGuestDosDevicesDirectory = 0xFFFFFFFD;

// True when [address, address + length) lies in backed guest memory: above the first page and
// inside guest RAM, or inside the contiguous window 0x80000000..0x84000000.
bool guest_range_valid(uint32_t address, uint32_t length);
// 1 when length is 0, or the address is not 0 and the range is valid; otherwise 0, and the first
// refusal of each export name (of the first 16 names) prints a line on standard error.
int guest_buffer_check(uint32_t address, uint32_t length, const char* export_name);
// The name of a guest OBJECT_ATTRIBUTES, copied into this thread's name buffer with a NUL (valid
// until the thread reads the next name); null when there is no readable name.
const char* object_name_read(uint32_t object_attributes);
// Fills the host forms from a guest OBJECT_ATTRIBUTES (name optional) and gives the root
// directory's host handle (0 for none).
uint64_t guest_ansi_string_read(uint32_t object_attributes, HostObjectAttributes* attributes,
                                HostAnsiString* name);
// True when a guest record of `length` bytes at `address` may be used: none (0) or a valid range.
// The file exports check every guest pointer with it before their first access or host call.
bool guest_record_ok(uint32_t address, uint32_t length);
inline constexpr uint32_t kIoStatusBlockSize = 8;
// Writes {status, information} into a guest IO_STATUS_BLOCK when the address is not 0 and the
// block lies in backed guest memory.
void io_status_store(uint32_t io_status_block, uint32_t status, uint32_t information);
// Completes a guest request: sets the guest event (when it names one) and runs the APC routine
// at once on this thread with (context, io_status_block, 0).
void io_complete(uint32_t event_handle, uint32_t apc_routine, uint32_t apc_context,
                 uint32_t io_status_block);

// Registration point: runs a guest APC routine (the guest-thread subsystem); empty: no APC runs.
struct GuestBufferHooks {
  void (*apc_run_guest)(uint32_t routine, uint32_t argument1, uint32_t argument2) = nullptr;
};
GuestBufferHooks& guest_buffer_hooks();

// --- for tests -----------------------------------------------------------------------------------
// The guest RAM size to check against instead of the memory layout's (0: the layout's again).
void guest_range_ram_size_set(uint32_t size);
// Forgets the reported export names.
void guest_buffers_reset_for_test();
