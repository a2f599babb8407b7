// Guest handles and object shadows.
//
// Every kernel object the title reaches through a handle is a host object. The title sees 32-bit
// guest handles 0x48000001..0x48003FFF (index 1..16,383 into a table of host handles). Kernel
// objects that live in guest memory (KEVENT, KMUTANT, KSEMAPHORE, KTIMER, thread objects) are
// named by their guest address instead; the object shadow table maps such an address to the host
// object that does the real signalling and waiting.
//
// Only values the table handed out (and the guest's pseudo-handles -1 and -2) ever become host
// handles: any other value the title passes names nothing, so a stray or stale value can never
// reach one of the runtime's own host objects.
//
// Callable from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

using GuestHandle = uint32_t;

inline constexpr uint32_t kGuestHandleBase = 0x48000000;
inline constexpr uint32_t kHandleTableSize = 16384;  // entry 0 is never used
inline constexpr uint32_t kShadowTableSize = 4096;

// Placeholder values that no table entry backs.
inline constexpr uint32_t kInlineThreadHandleEx = 0xBEEF0001;
inline constexpr uint32_t kInlineThreadHandle = 0xBEEF0002;
inline constexpr uint32_t kDirectoryPlaceholder = 0xBEEF0010;
inline constexpr uint32_t kSymbolicLinkPlaceholder = 0xDEAD0001;
inline constexpr uint32_t kGuestCurrentProcess = 0xFFFFFFFF;
inline constexpr uint32_t kGuestCurrentThread = 0xFFFFFFFE;

// Shadow kinds.
inline constexpr uint32_t kShadowFree = 0;
inline constexpr uint32_t kShadowBound = 1;       // bound by a kernel export
inline constexpr uint32_t kShadowTitleEvent = 2;  // made on demand for an event the title built

// True for 0x48000000 | index with index 1..16,383.
bool guest_handle_valid(uint32_t value);

// A GuestHandle for the host handle, or 0 (host handle 0 or all ones, or the table full). Unless
// new_entry is set, an entry that already holds the host handle is reused.
GuestHandle handle_table_add(uint64_t host, bool new_entry);
// The host handle a guest value stands for: the entry of a GuestHandle (0 when free), the host's
// current-process / current-thread pseudo-handle for -1 / -2, and 0 for every other value.
uint64_t handle_to_host(uint32_t value);
// Frees the entry of a GuestHandle and gives the host handle it held (0 for other values).
uint64_t handle_table_take(uint32_t value);
// Stores the GuestHandle of the host handle (0 on failure) at guest_ptr when it is not 0.
void handle_out_store(uint32_t guest_ptr, uint64_t host);
// Takes the value off the asynchronous-handle list of the file exports (through the hook below).
void handle_remove(uint32_t value);

// Object shadows.
void ke_shadow_bind(uint32_t guest_address, uint64_t host);
uint64_t ke_shadow_lookup(uint32_t guest_address);  // 0 when none
void ke_shadow_unbind(uint32_t guest_address);
// The host event of a KEVENT the title filled in itself (type 0 or 1, size byte 4), made on
// demand; 0 when there is none (RECOMP_TITLE_KEVENTS not "1..." or not such an event, or the
// address is bound by a kernel export). *type gets the event type when an event is given.
uint64_t title_event_shadow(uint32_t guest_address, uint32_t* type);
// The same, first bringing the host event in step with the guest signal state word.
uint64_t title_event_shadow_sync(uint32_t guest_address, uint32_t* type);

// Registration points of the subsystems this area calls into, filled during start-up; a point
// left empty is skipped.
struct HandleHooks {
  // Guest thread objects (the guest-thread subsystem).
  void (*thread_object_unbind_handle)(uint32_t handle) = nullptr;
  uint32_t (*thread_object_for_handle)(uint32_t handle) = nullptr;
  void (*thread_object_bind_handle)(uint32_t handle, uint32_t object) = nullptr;
  uint32_t (*thread_object_current)() = nullptr;
  void (*thread_object_ref)(uint32_t object) = nullptr;
  void (*thread_object_release)(uint32_t object) = nullptr;
  // Closing a host handle through the file layer (which also drops its directory scan, read
  // overlay and pending truncation); the plain host close when empty.
  void (*file_close)(uint64_t host) = nullptr;
  // Duplicating the host handle of a guest handle through the file layer, which knows file
  // handles; false with the host error in *error. The source is closed through file_close when
  // asked. The plain host duplication (which closes the source itself) when empty.
  bool (*file_duplicate)(uint64_t host, uint64_t* out, uint32_t* error) = nullptr;
  // Takes a value off the file exports' asynchronous-handle list.
  void (*async_handle_remove)(uint32_t value) = nullptr;
};
HandleHooks& handle_hooks();

// Kernel exports.
void bridge_NtClose();
void bridge_NtDuplicateObject();
void bridge_ObCreateObject();
void bridge_ObDirectoryObjectType();
void bridge_ObInsertObject();
void bridge_ObMakeTemporaryObject();
void bridge_ObOpenObjectByName();
void bridge_ObOpenObjectByPointer();
void bridge_ObpObjectHandleTable();
void bridge_ObReferenceObjectByHandle();
void bridge_ObReferenceObjectByName();
void bridge_ObReferenceObjectByPointer();
void bridge_ObSymbolicLinkObjectType();
void bridge_ObfDereferenceObject();
void bridge_ObfReferenceObject();

std::span<const KernelBridgeEntry> kernel_bridges_objects();

// --- for tests -----------------------------------------------------------------------------------
// Empties both tables (closing nothing), forgets the once-read settings and the message counts.
void handles_reset_for_test();
// Host handles in use in the handle table / shadow entries in use.
uint32_t handle_table_used();
uint32_t shadow_table_used();
