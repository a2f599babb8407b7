// Events, mutants, semaphores and waits.
//
// Kernel objects in guest memory (KEVENT, KMUTANT, KSEMAPHORE, set up by the KeInitialize
// exports) reach their host object through the object shadow table; handle-based objects (the
// NtCreate exports) through the handle table (handles.h). Waits are host waits, with the guest's
// timeout turned into milliseconds and the host's answer into a kernel status.
//
// Named handle-based objects are shared by name as the kernel shares them: a create of a name
// that exists opens that object (STATUS_OBJECT_NAME_EXISTS with OBJ_OPENIF, a name collision
// without it, a type mismatch when the name holds another kind of object). Names compare without
// regard to ASCII case.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/kernel/kernel_bridge.h"

// OBJ_OPENIF of the guest's OBJECT_ATTRIBUTES.Attributes.
inline constexpr uint32_t kObjOpenIf = 0x80;

// Guest dispatcher header types written by the KeInitialize exports.
inline constexpr uint8_t kHeaderNotificationEvent = 0;
inline constexpr uint8_t kHeaderSynchronizationEvent = 1;
inline constexpr uint8_t kHeaderSemaphore = 18;
inline constexpr uint8_t kHeaderMutant = 19;

// The longest finite wait the host takes, in milliseconds (one less means forever).
inline constexpr uint32_t kOsLongestWait = 0xFFFFFFFE;
// Host milliseconds for a guest interval (a signed 64-bit count of 100-ns units) at host system
// time `now`: 0 polls, a relative (negative) one is cut to whole milliseconds but at least 1, an
// absolute one counts from `now` (0 once passed). Intervals longer than the host can wait
// saturate to kOsLongestWait rather than wrap.
uint32_t guest_interval_ms(int64_t value, uint64_t now);
// Host milliseconds for a guest timeout (guest address of the interval; 0 waits forever), as
// guest_interval_ms at the host's system time.
uint32_t wait_timeout_ms(uint32_t timeout_ptr);
// The kernel status for a host wait result over `count` objects.
uint32_t wait_status(uint32_t host_result, uint32_t count);
// The host name of a guest object name: ASCII folded to lower case, '%' and '\' escaped (host
// object names cannot hold a '\').
std::string sync_host_name(const char* guest_name);

void bridge_KeInitializeDeviceQueue();
void bridge_KeInitializeEvent();
void bridge_KeInitializeMutant();
void bridge_KeInitializeQueue();
void bridge_KeInitializeSemaphore();
void bridge_KeInsertByKeyDeviceQueue();
void bridge_KeInsertDeviceQueue();
void bridge_KeInsertHeadQueue();
void bridge_KeInsertQueue();
void bridge_KePulseEvent();
void bridge_KeReleaseMutant();
void bridge_KeReleaseSemaphore();
void bridge_KeRemoveByKeyDeviceQueue();
void bridge_KeRemoveDeviceQueue();
void bridge_KeRemoveEntryDeviceQueue();
void bridge_KeRemoveQueue();
void bridge_KeResetEvent();
void bridge_KeRundownQueue();
void bridge_KeSetEvent();
void bridge_KeSetEventBoostPriority();
void bridge_KeWaitForMultipleObjects();
void bridge_KeWaitForSingleObject();
void bridge_NtClearEvent();
void bridge_NtCreateEvent();
void bridge_NtCreateMutant();
void bridge_NtCreateSemaphore();
void bridge_NtPulseEvent();
void bridge_NtQueryEvent();
void bridge_NtQueryMutant();
void bridge_NtQuerySemaphore();
void bridge_NtReleaseMutant();
void bridge_NtReleaseSemaphore();
void bridge_NtSetEvent();
void bridge_NtSignalAndWaitForSingleObjectEx();
void bridge_NtWaitForSingleObject();
void bridge_NtWaitForSingleObjectEx();
void bridge_NtWaitForMultipleObjectsEx();

std::span<const KernelBridgeEntry> kernel_bridges_sync();

// Forgets the per-process message counts (tests).
void sync_reset_for_test();
