// Events, mutants, semaphores and waits.
#include "runtime/kernel/threads/sync.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/sync_os.h"

namespace {

// Calls of NtWaitForSingleObjectEx so far. Only the first 20 print a trace line, so a guest that
// waits in a loop does not flood stderr.
std::atomic<uint32_t> s_single_wait_lines{0};
std::atomic<uint32_t> s_multi_wait_lines{0};
// One bit for each queue export that warns: 1 for KeInsertHeadQueue, 2 for KeInsertQueue, 4 for
// KeRemoveQueue. A new caller of warn_queue_once needs a bit of its own, or its warning is
// swallowed by the export it shares with.
std::atomic<uint32_t> s_queue_warned{0};

// For %p in log lines. The step through uintptr_t narrows the 64-bit value explicitly where host
// pointers are 32 bits wide.
void* as_ptr(uint64_t host) { return reinterpret_cast<void*>(static_cast<uintptr_t>(host)); }

// A guest BOOLEAN is one byte pushed in a 32-bit stack slot, and the upper three bytes may hold
// leftovers. 0x12345600 is therefore false and 0x12345601 true; testing the whole word would make
// both true.
bool low_byte(uint32_t v) { return (v & 0xFF) != 0; }

// Fills the 16-byte dispatcher header at the start of a guest object. The word at +4 is the signal
// state, the one the title-event paths below read and write. The last two words stay 0 because
// waiters block on the host object and are not linked into guest memory here.
void write_header(uint32_t object, uint8_t type, uint32_t signal_state) {
  st8(object + 0, type);
  st8(object + 1, 0);
  st8(object + 2, 16);
  st8(object + 3, 1);
  st32(object + 4, signal_state);
  st32(object + 8, 0);
  st32(object + 12, 0);
}

// The host object of a guest-memory kernel object: its shadow.
uint64_t ke_resolve(uint32_t object) { return ke_shadow_lookup(object); }

// Title-built events first, then the shadow; *title is set for a title-built event.
uint64_t ke_resolve_event(uint32_t object, bool* title) {
  // The lookup reports a type as well; only the waits need it, so it is dropped here.
  uint32_t type = 0;
  const uint64_t host = title_event_shadow(object, &type);
  *title = host != 0;
  // Callers use *title to decide whether the signal word at object + 4 must follow the host event.
  // For an object found through ke_resolve the guest word is left alone.
  return host != 0 ? host : ke_resolve(object);
}

// The object name of a guest OBJECT_ATTRIBUTES, in host form; empty for an unnamed object.
std::string host_name_of(uint32_t object_attributes) {
  // A missing name and an empty one both come back as an empty string, which the creates turn into
  // a null host name. Passing "" through would blur the line between unnamed objects and shared
  // ones.
  const char* name = object_name_read(object_attributes);
  if (name == nullptr || name[0] == '\0') return {};
  return sync_host_name(name);
}

// A null or out-of-range record yields no flags, so finish_create then treats OBJ_OPENIF as not
// given instead of reading outside guest memory.
uint32_t attributes_of(uint32_t object_attributes) {
  if (object_attributes == 0 || !guest_range_valid(object_attributes, kObjAttrSize)) return 0;
  return ld32(object_attributes + kObjAttrAttributes);
}

// Finishes a create of a handle-based object: the kernel's answers for names, the handle stored.
// Returns the status; *host gets the object (0 when the caller is to report a failure).
uint32_t finish_create(const OsCreated& made, const std::string& name, uint32_t object_attributes,
                       uint32_t handle_ptr, uint64_t* host) {
  *host = 0;
  // The host reports an invalid handle when the name already belongs to another kind of object,
  // for example a mutex asked for under an event's name. Without a name that error cannot mean a
  // type clash, hence the test on name.
  if (made.handle == 0) {
    if (!name.empty() && made.error == kOsErrorInvalidHandle) return STATUS_OBJECT_TYPE_MISMATCH;
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  uint32_t status = STATUS_SUCCESS;
  if (made.existed) {
    // A host create opens an existing object instead of failing, so the collision is only known
    // once a handle is held. That handle is closed again here; the object itself lives on through
    // its other holders.
    if ((attributes_of(object_attributes) & kObjOpenIf) == 0) {
      os_handle_close(made.handle);
      return STATUS_OBJECT_NAME_COLLISION;
    }
    status = STATUS_OBJECT_NAME_EXISTS;
  }
  *host = made.handle;
  if (handle_ptr != 0) {
    const GuestHandle handle = handle_table_add(made.handle, false);
    // Stored before the check for 0, so a full handle table leaves 0 in the guest's word and not a
    // stale value.
    st32(handle_ptr, handle);
    if (handle == 0) {
      // No guest handle can name it: the object is closed rather than leaked unseen.
      os_handle_close(made.handle);
      *host = 0;
      return STATUS_INSUFFICIENT_RESOURCES;
    }
  }
  return status;
}

// Whether a wait names one object twice: by the same handle or title object, or by two handles
// of one host object. The kernel refuses such a wait for all (it would take two counts of a
// semaphore at once), and it must never reach the host's wait: under Wine it stops the Wine
// server and every program of the prefix with it.
bool names_one_object_twice(const uint64_t* hosts, uint32_t count) {
  // Equal host values are the cheap case, so all pairs are compared this way before any
  // os_same_object call. Each pair is visited once: four objects give six comparisons. Entries of
  // 0 are skipped, so two unresolved objects do not count as one; host_wait refuses those.
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t j = i + 1; j < count; ++j)
      if (hosts[i] != 0 && hosts[i] == hosts[j]) return true;
  // Different handle values can still lead to one object, for instance two opens of the same name,
  // and only the host can tell.
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t j = i + 1; j < count; ++j)
      if (hosts[i] != 0 && hosts[j] != 0 && os_same_object(hosts[i], hosts[j])) return true;
  return false;
}

// A host wait over resolved objects; objects the guest named but that have no host object fail
// the wait without it reaching the host.
uint32_t host_wait(const uint64_t* hosts, uint32_t count, bool all, uint32_t timeout_ptr,
                   uint32_t alertable) {
  // The whole list is checked before the host is called, so one unresolved object fails the wait
  // without any other object being consumed. The Nt waits answer STATUS_INVALID_HANDLE before they
  // get here; the Ke waits rely on this status.
  for (uint32_t i = 0; i < count; ++i) {
    if (hosts[i] == 0) return STATUS_UNSUCCESSFUL;
  }
  const uint32_t result =
      os_wait(hosts, count, all, wait_timeout_ms(timeout_ptr), low_byte(alertable));
  return wait_status(result, count);
}

// fetch_or returns the mask as it was before, so exactly one of several racing threads finds its
// bit clear and logs. With mask 1 and bit 2 it returns 1, the line is written and the mask becomes
// 3; the next call with bit 2 stays quiet.
void warn_queue_once(uint32_t bit, const char* what) {
  if ((s_queue_warned.fetch_or(bit) & bit) == 0) {
    kernel_log(kKernelLogWarn, "SYNC", "%s: kernel queues are not kept; the entry is dropped",
               what);
  }
}

}  // namespace

// --- services --------------------------------------------------------------------------------------

uint32_t guest_interval_ms(int64_t value, uint64_t now) {
  if (value == 0) return 0;
  uint64_t ms;
  if (value < 0) {
    // Negated as unsigned because the lowest int64_t has no positive counterpart and negating it
    // signed would overflow. Example: -10,000,000 units become 10,000,000 / 10000 = 1000 ms.
    ms = (0 - static_cast<uint64_t>(value)) / 10000;
    // -5000 units are half a millisecond and divide to 0, which the host would take as a poll; 1
    // keeps it a real wait.
    if (ms == 0) ms = 1;
  } else {
    // Compared before subtracting, since the unsigned difference would wrap to a huge wait for a
    // deadline already passed. With now = 1,000,000 and value = 1,050,000 the rest is 50,000
    // units, or 5 ms.
    if (static_cast<uint64_t>(value) <= now) return 0;
    ms = (static_cast<uint64_t>(value) - now) / 10000;
  }
  // Clamped while still 64 bits wide. A plain cast would turn 2^32 ms into 0, a poll, and
  // 0xFFFFFFFF ms into the host's "forever".
  return ms > kOsLongestWait ? kOsLongestWait : static_cast<uint32_t>(ms);
}

// Two zeros that must not be confused: a null pointer waits forever, while a pointer to an
// interval of 0 polls.
uint32_t wait_timeout_ms(uint32_t timeout_ptr) {
  if (timeout_ptr == 0) return kOsInfinite;
  const int64_t value = static_cast<int64_t>(guest_load<uint64_t>(timeout_ptr));
  // Only an absolute time, which is positive, is measured against the clock; for the rest `now` is
  // unused and the clock is not read.
  return guest_interval_ms(value, value > 0 ? os_system_time() : 0);
}

// A result below count is the index of the object that ended the wait, and it is already the
// kernel's status: with three objects, 2 means the third one. For a single object this leaves 0,
// STATUS_SUCCESS. A failed host wait matches none of the tests and ends at the last line.
uint32_t wait_status(uint32_t host_result, uint32_t count) {
  if (host_result < count) return host_result;
  if (host_result == kOsWaitAbandoned0) return STATUS_ABANDONED_WAIT_0;
  if (host_result == kOsWaitIoCompletion) return STATUS_ALERTED;
  if (host_result == kOsWaitTimeout) return STATUS_TIMEOUT;
  return STATUS_UNSUCCESSFUL;
}

std::string sync_host_name(const char* guest_name) {
  std::string out;
  for (const char* p = guest_name; *p != '\0'; ++p) {
    char ch = *p;
    // Folded by hand and not with tolower, so the result does not depend on the host's locale and
    // bytes outside A to Z pass through unchanged.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // The escape character is itself escaped, which keeps different guest names apart: a\b becomes
    // a%5cb, while a guest name spelled a%5cb becomes a%255cb.
    if (ch == '%') {
      out += "%25";
    } else if (ch == '\\') {
      out += "%5c";
    } else {
      out += ch;
    }
  }
  return out;
}

// --- KeInitialize ----------------------------------------------------------------------------------

void bridge_KeInitializeDeviceQueue() {
  GuestContext& c = guest_ctx();
  const uint32_t queue = kernel_arg(c, 0);
  // Clears 16 bytes of guest memory. No host object is made, as the device-queue exports below
  // keep no entries.
  if (queue != 0) std::memset(kernel_host_ptr(queue), 0, 16);
  c.g_eax = 0;
}

void bridge_KeInitializeEvent() {
  GuestContext& c = guest_ctx();
  const uint32_t event = kernel_arg(c, 0);
  const uint32_t type = kernel_arg(c, 1);
  const uint32_t state = kernel_arg(c, 2);
  c.g_eax = 0;
  if (event == 0) return;
  // Type 0 is a notification event, which stays signalled until reset and so maps to a
  // manual-reset host event. Any other type becomes auto-reset, where one wait consumes the
  // signal.
  const OsCreated made = os_event_create(type == 0, state != 0, nullptr);
  if (made.handle == 0) {
    std::fprintf(stderr, "  [KERNEL] KeInitializeEvent: CreateEventW failed (error %u)\n",
                 os_last_error());
    return;
  }
  // Binding ties the host event to the guest address; ke_resolve finds it there for every later Ke
  // call. Both the binding and the header write come after the failure check, so a failed create
  // leaves the guest's memory as it was. The signal word holds the initial state only, since later
  // calls update it just for title-built events.
  ke_shadow_bind(event, made.handle);
  write_header(event, static_cast<uint8_t>(type), state != 0 ? 1 : 0);
}

void bridge_KeInitializeMutant() {
  GuestContext& c = guest_ctx();
  const uint32_t mutant = kernel_arg(c, 0);
  const bool owned = kernel_arg(c, 1) != 0;
  c.g_eax = 0;
  if (mutant == 0) return;
  // An initially owned mutex belongs to the host thread that runs this call, and the host accepts
  // a release from that thread alone. Guest code that initialises and releases must therefore stay
  // on one host thread.
  const OsCreated made = os_mutex_create(owned, nullptr);
  if (made.handle == 0) {
    std::fprintf(stderr, "  [KERNEL] KeInitializeMutant: CreateMutexW failed (error %u)\n",
                 os_last_error());
    return;
  }
  ke_shadow_bind(mutant, made.handle);
  write_header(mutant, kHeaderMutant, owned ? 1 : 0);
}

void bridge_KeInitializeQueue() {
  GuestContext& c = guest_ctx();
  const uint32_t queue = kernel_arg(c, 0);
  const uint32_t count = kernel_arg(c, 1);
  if (queue != 0) {
    st8(queue + 0, 0);
    st8(queue + 1, 0);
    st8(queue + 2, 0);
    st8(queue + 3, 1);
    st32(queue + 4, 0);
    st32(queue + 8, 0);
    st32(queue + 12, count);
    // Offsets 16, 20, 24 and 28, so the record written is 32 bytes long in all.
    for (uint32_t off = 16; off <= 28; off += 4) st32(queue + off, 0);
  }
  c.g_eax = queue;
}

void bridge_KeInitializeSemaphore() {
  GuestContext& c = guest_ctx();
  const uint32_t semaphore = kernel_arg(c, 0);
  const int32_t count = static_cast<int32_t>(kernel_arg(c, 1));
  const int32_t limit = static_cast<int32_t>(kernel_arg(c, 2));
  c.g_eax = 0;
  if (semaphore == 0) return;
  // The host refuses a negative count, a limit below 1 and a count above the limit. In those cases
  // nothing is bound and the header stays untouched.
  const OsCreated made = os_semaphore_create(count, limit, nullptr);
  if (made.handle == 0) {
    std::fprintf(stderr, "  [KERNEL] KeInitializeSemaphore: CreateSemaphoreW failed (error %u)\n",
                 os_last_error());
    return;
  }
  ke_shadow_bind(semaphore, made.handle);
  write_header(semaphore, kHeaderSemaphore, static_cast<uint32_t>(count));
}

// --- queues ----------------------------------------------------------------------------------------

void bridge_KeInsertByKeyDeviceQueue() { guest_ctx().g_eax = 0; }  // not inserted: device idle
// The insert and remove answers belong together. "Not inserted" tells a driver that the device was
// idle and that it should start the request itself, so no entry is ever waiting when the remove
// exports are called. Making one side keep entries means changing the others too.
void bridge_KeInsertDeviceQueue() { guest_ctx().g_eax = 0; }
void bridge_KeRemoveByKeyDeviceQueue() { guest_ctx().g_eax = 0; }  // no entry
void bridge_KeRemoveDeviceQueue() { guest_ctx().g_eax = 0; }
void bridge_KeRemoveEntryDeviceQueue() { guest_ctx().g_eax = 0; }  // not found
void bridge_KeRundownQueue() { guest_ctx().g_eax = 0; }             // no entries

void bridge_KeInsertHeadQueue() {
  warn_queue_once(1, "KeInsertHeadQueue");
  guest_ctx().g_eax = 0;
}
void bridge_KeInsertQueue() {
  warn_queue_once(2, "KeInsertQueue");
  guest_ctx().g_eax = 0;
}
// Nothing can be removed: the kernel's own answer for that (a timed-out removal), never an entry
// at address 0.
void bridge_KeRemoveQueue() {
  warn_queue_once(4, "KeRemoveQueue");
  guest_ctx().g_eax = STATUS_TIMEOUT;
}

// --- Ke signalling ---------------------------------------------------------------------------------

void bridge_KePulseEvent() {
  GuestContext& c = guest_ctx();
  const uint32_t event = kernel_arg(c, 0);
  bool title = false;
  const uint64_t host = ke_resolve_event(event, &title);
  if (host != 0) {
    os_event_pulse(host);
    // A pulse ends unsignalled whether or not a thread was released, so the guest's word goes to 0
    // without asking the host.
    if (title) st32(event + 4, 0);
  }
  c.g_eax = 0;
}

void bridge_KeReleaseMutant() {
  GuestContext& c = guest_ctx();
  const uint64_t host = ke_resolve(kernel_arg(c, 0));
  if (host != 0) os_mutex_release(host);
  c.g_eax = 0;
}

void bridge_KeReleaseSemaphore() {
  GuestContext& c = guest_ctx();
  const uint64_t host = ke_resolve(kernel_arg(c, 0));
  // Slot 1, the priority increment, is skipped: host waits have no use for it. Slot 2 is the
  // number of counts to add.
  if (host != 0) os_semaphore_release(host, static_cast<int32_t>(kernel_arg(c, 2)), nullptr);
  c.g_eax = 0;
}

void bridge_KeResetEvent() {
  GuestContext& c = guest_ctx();
  const uint32_t event = kernel_arg(c, 0);
  bool title = false;
  const uint64_t host = ke_resolve_event(event, &title);
  // Only a title-built event has its guest word kept in step; *title also implies that host is
  // nonzero.
  if (title) st32(event + 4, 0);
  if (host != 0) os_event_reset(host);
  c.g_eax = 0;
}

void bridge_KeSetEvent() {
  GuestContext& c = guest_ctx();
  const uint32_t event = kernel_arg(c, 0);
  uint32_t type = 0;
  const uint64_t title = title_event_shadow(event, &type);
  if (title != 0) {
    const uint32_t before = ld32(event + 4);
    // The word must be 1 before the host event is set. A thread woken from a wait on a
    // synchronization event writes 0 here, and a 1 stored after the wake could overwrite that 0
    // and leave a consumed event looking signalled.
    st32(event + 4, 1);
    os_event_set(title);
    // The earlier signal state is the return value, reduced to 0 or 1 from whatever the guest word
    // held.
    c.g_eax = before != 0 ? 1 : 0;
    return;
  }
  uint64_t host = ke_resolve(event);
  // An argument with no shadow is tried as a guest handle, as the Ke waits do too.
  if (host == 0) host = handle_to_host(event);
  c.g_eax = (host != 0 && os_event_set(host)) ? 1 : 0;
}

void bridge_KeSetEventBoostPriority() {
  GuestContext& c = guest_ctx();
  const uint64_t host = ke_resolve(kernel_arg(c, 0));
  // The boost has no counterpart here; the event is simply set.
  if (host != 0) os_event_set(host);
  c.g_eax = 0;
}

// --- Ke waits --------------------------------------------------------------------------------------

void bridge_KeWaitForSingleObject() {
  GuestContext& c = guest_ctx();
  const uint32_t object = kernel_arg(c, 0);
  // Slots 1 and 2, the wait reason and the processor mode, are not read, so the next argument used
  // is slot 3.
  const uint32_t alertable = kernel_arg(c, 3);
  const uint32_t timeout = kernel_arg(c, 4);
  uint32_t type = 0;
  const uint64_t title = title_event_shadow_sync(object, &type);
  if (title != 0) {
    const uint32_t status = host_wait(&title, 1, true, timeout, alertable);
    // The host's auto-reset event was consumed by this wait, and the guest's copy has to say the
    // same. A timeout or an alert consumes nothing, and a notification event stays signalled, so
    // both leave the word alone.
    if (status == STATUS_SUCCESS && type == kHeaderSynchronizationEvent) st32(object + 4, 0);
    c.g_eax = status;
    return;
  }
  uint64_t host = ke_resolve(object);
  if (host == 0) host = handle_to_host(object);
  // If neither lookup found anything, host is 0 and host_wait answers STATUS_UNSUCCESSFUL without
  // blocking.
  c.g_eax = host_wait(&host, 1, true, timeout, alertable);
}

void bridge_KeWaitForMultipleObjects() {
  GuestContext& c = guest_ctx();
  const uint32_t count = kernel_arg(c, 0);
  const uint32_t array = kernel_arg(c, 1);
  const uint32_t wait_type = kernel_arg(c, 2);
  const uint32_t alertable = kernel_arg(c, 5);
  const uint32_t timeout = kernel_arg(c, 6);
  // More objects than one host wait takes would make a wait-all that does not wait for all.
  if (count == 0 || count > kOsMaxWaitObjects) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  // Three arrays that share one index: the host object to wait on, the guest address, and whether
  // a successful wait must clear that address's signal word. The count check above is what keeps
  // the index within them.
  uint64_t hosts[kOsMaxWaitObjects] = {};
  uint32_t objects[kOsMaxWaitObjects] = {};
  bool sync_event[kOsMaxWaitObjects] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t object = array != 0 ? ld32(array + 4 * i) : 0;
    objects[i] = object;
    uint32_t type = 0;
    uint64_t host = title_event_shadow_sync(object, &type);
    if (host != 0) {
      // Stays false for objects that are not title-built, so their guest memory is not written
      // after the wait.
      sync_event[i] = type == kHeaderSynchronizationEvent;
    } else {
      host = ke_resolve(object);
      if (host == 0) host = handle_to_host(object);
    }
    hosts[i] = host;
  }
  const bool all = wait_type == 0;
  // Only a wait for all is checked. A wait for any takes a single object, so a repeated one cannot
  // be consumed twice.
  if (all && names_one_object_twice(hosts, count)) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  const uint32_t status = host_wait(hosts, count, all, timeout, alertable);
  // In a wait for any, the status is the index of the one object consumed. With three events and
  // status 1 only objects[1] is cleared; the others may still be signalled and keep their words.
  if (!all && status < count) {
    if (sync_event[status]) st32(objects[status] + 4, 0);
  } else if (all && status == STATUS_SUCCESS) {
    // A completed wait for all consumed every auto-reset event in the list, so each title-built
    // one is cleared. Any other status consumed none.
    for (uint32_t i = 0; i < count; ++i) {
      if (sync_event[i]) st32(objects[i] + 4, 0);
    }
  }
  c.g_eax = status;
}

// --- Nt objects ------------------------------------------------------------------------------------

void bridge_NtClearEvent() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  // The test for 0 comes first, so the host is not called with a null handle. os_last_error would
  // then be unrelated to this call, which is why the log line substitutes an invalid-handle error.
  if (host == 0 || !os_event_reset(host)) {
    kernel_log(kKernelLogError, "SYNC", "NtClearEvent: ResetEvent failed (error %u)",
               host == 0 ? kOsErrorInvalidHandle : os_last_error());
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  c.g_eax = 0;
}

void bridge_NtCreateEvent() {
  GuestContext& c = guest_ctx();
  const uint32_t handle_ptr = kernel_arg(c, 0);
  const uint32_t attributes = kernel_arg(c, 1);
  const uint32_t type = kernel_arg(c, 2);
  const uint32_t initial = kernel_arg(c, 3);
  // Held in a local because the create below receives a pointer into it.
  const std::string name = host_name_of(attributes);
  const OsCreated made =
      os_event_create(type == 0, low_byte(initial), name.empty() ? nullptr : name.c_str());
  uint64_t host = 0;
  const uint32_t status = finish_create(made, name, attributes, handle_ptr, &host);
  // Two kinds of failure are told apart. made.handle is 0 when the host create failed, and that is
  // logged. A nonzero made.handle with host 0 means finish_create closed the object over a name
  // collision or a full handle table; the status alone reports that.
  if (made.handle == 0) {
    kernel_log(kKernelLogError, "SYNC", "NtCreateEvent: CreateEventW failed (error %u)", made.error);
  } else if (host != 0) {
    kernel_log(kKernelLogDebug, "SYNC", "NtCreateEvent: handle=%p, type=%s, initial=%d",
               as_ptr(host), type == 0 ? "notification" : "synchronization",
               static_cast<int>(initial & 0xFF));
  }
  // The handle printed is the low 32 bits of the host's handle, not the guest handle stored at
  // handle_ptr.
  std::fprintf(stderr,
               "  [BRIDGE] NtCreateEvent: handle_ptr=0x%08X type=%u init=%u \xE2\x86\x92 "
               "status=0x%08X handle=0x%08X\n",
               handle_ptr, type, initial, status, static_cast<uint32_t>(host));
  c.g_eax = status;
}

void bridge_NtCreateMutant() {
  GuestContext& c = guest_ctx();
  const uint32_t handle_ptr = kernel_arg(c, 0);
  const uint32_t attributes = kernel_arg(c, 1);
  const bool owner = low_byte(kernel_arg(c, 2));
  const std::string name = host_name_of(attributes);
  // Ownership is granted only on a new mutex. When the name exists the host ignores the request,
  // and the guest can tell from STATUS_OBJECT_NAME_EXISTS that it must still wait for the mutant.
  const OsCreated made = os_mutex_create(owner, name.empty() ? nullptr : name.c_str());
  uint64_t host = 0;
  const uint32_t status = finish_create(made, name, attributes, handle_ptr, &host);
  if (made.handle == 0) {
    kernel_log(kKernelLogError, "SYNC", "NtCreateMutant: CreateMutexW failed (error %u)", made.error);
  } else if (host != 0) {
    kernel_log(kKernelLogDebug, "SYNC", "NtCreateMutant: handle=%p initial_owner=%d", as_ptr(host),
               owner ? 1 : 0);
  }
  c.g_eax = status;
}

void bridge_NtCreateSemaphore() {
  GuestContext& c = guest_ctx();
  const uint32_t handle_ptr = kernel_arg(c, 0);
  const uint32_t attributes = kernel_arg(c, 1);
  const int32_t initial = static_cast<int32_t>(kernel_arg(c, 2));
  const int32_t maximum = static_cast<int32_t>(kernel_arg(c, 3));
  const std::string name = host_name_of(attributes);
  // An existing semaphore opened by name keeps its own counts; initial and maximum apply only when
  // this call creates it.
  const OsCreated made = os_semaphore_create(initial, maximum, name.empty() ? nullptr : name.c_str());
  uint64_t host = 0;
  const uint32_t status = finish_create(made, name, attributes, handle_ptr, &host);
  if (made.handle == 0) {
    kernel_log(kKernelLogError, "SYNC", "NtCreateSemaphore: CreateSemaphoreW failed (error %u)",
               made.error);
  } else if (host != 0) {
    kernel_log(kKernelLogDebug, "SYNC", "NtCreateSemaphore: handle=%p, initial=%d, max=%d",
               as_ptr(host), initial, maximum);
  }
  c.g_eax = status;
}

void bridge_NtPulseEvent() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  // STATUS_INVALID_HANDLE covers both an unknown handle and a host object that refuses the pulse,
  // such as one that is not an event.
  c.g_eax = (host != 0 && os_event_pulse(host)) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

void bridge_NtQueryEvent() { guest_ctx().g_eax = 0; }
void bridge_NtQueryMutant() { guest_ctx().g_eax = 0; }
void bridge_NtQuerySemaphore() { guest_ctx().g_eax = 0; }

void bridge_NtReleaseMutant() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  const uint32_t previous_ptr = kernel_arg(c, 1);
  if (host == 0 || !os_mutex_release(host)) {
    // Read before logging, since the log call may itself change the host's last error and the
    // status below depends on it.
    const uint32_t error = host == 0 ? kOsErrorInvalidHandle : os_last_error();
    kernel_log(kKernelLogError, "SYNC", "NtReleaseMutant: ReleaseMutex failed (error %u)", error);
    c.g_eax = error == kOsErrorNotOwner ? STATUS_MUTANT_NOT_OWNED : STATUS_INVALID_HANDLE;
    return;
  }
  if (previous_ptr != 0) st32(previous_ptr, 0);
  c.g_eax = 0;
}

void bridge_NtReleaseSemaphore() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  const int32_t count = static_cast<int32_t>(kernel_arg(c, 1));
  const uint32_t previous_ptr = kernel_arg(c, 2);
  int32_t previous = 0;
  if (count <= 0) {
    // Nothing to release: a bad parameter, whatever the handle.
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  // The host applies a release entirely or not at all. With 2 counts of at most 3, releasing 2
  // fails and the count stays 2. On success `previous` receives the count before the release, and
  // the guest's word is written only then.
  if (host == 0 || !os_semaphore_release(host, count, &previous)) {
    const uint32_t error = host == 0 ? kOsErrorInvalidHandle : os_last_error();
    kernel_log(kKernelLogError, "SYNC", "NtReleaseSemaphore: failed for handle %p (error %u)",
               as_ptr(host), error);
    // A release past the maximum count is the kernel's limit error, not a bad handle.
    c.g_eax = error == kOsErrorTooManyPosts ? STATUS_SEMAPHORE_LIMIT_EXCEEDED : STATUS_INVALID_HANDLE;
    return;
  }
  if (previous_ptr != 0) st32(previous_ptr, static_cast<uint32_t>(previous));
  c.g_eax = 0;
}

void bridge_NtSetEvent() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  const uint32_t previous_ptr = kernel_arg(c, 1);
  if (previous_ptr != 0) st32(previous_ptr, 0);
  if (host == 0 || !os_event_set(host)) {
    kernel_log(kKernelLogError, "SYNC", "NtSetEvent: SetEvent failed for handle %p (error %u)",
               as_ptr(host), host == 0 ? kOsErrorInvalidHandle : os_last_error());
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  c.g_eax = 0;
}

// --- Nt waits --------------------------------------------------------------------------------------

void bridge_NtSignalAndWaitForSingleObjectEx() {
  GuestContext& c = guest_ctx();
  const uint64_t signal = handle_to_host(kernel_arg(c, 0));
  const uint64_t wait = handle_to_host(kernel_arg(c, 1));
  const uint32_t alertable = kernel_arg(c, 3);
  const uint32_t timeout = kernel_arg(c, 4);
  // Both handles are checked before anything is signalled; otherwise a bad wait handle would leave
  // the first object signalled although the call failed.
  if (signal == 0 || wait == 0) {
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  const uint32_t result =
      os_signal_and_wait(signal, wait, wait_timeout_ms(timeout), low_byte(alertable));
  // The object to signal may be a mutex this thread does not hold. That case must be caught before
  // wait_status, which would reduce it to STATUS_UNSUCCESSFUL. The last error is read only after a
  // failed result, when it belongs to this call.
  if (result == kOsWaitFailed && os_last_error() == kOsErrorNotOwner) {
    c.g_eax = STATUS_MUTANT_NOT_OWNED;
    return;
  }
  c.g_eax = wait_status(result, 1);
}

void bridge_NtWaitForSingleObject() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  if (host == 0) {
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  // The timeout sits in slot 2 and the alertable flag in slot 1, while host_wait takes them in the
  // opposite order. The Ex form has the processor mode in slot 1, which moves both up by one.
  c.g_eax = host_wait(&host, 1, true, kernel_arg(c, 2), kernel_arg(c, 1));
}

void bridge_NtWaitForSingleObjectEx() {
  GuestContext& c = guest_ctx();
  const uint32_t handle = kernel_arg(c, 0);
  const uint32_t alertable = kernel_arg(c, 2);
  const uint32_t timeout = kernel_arg(c, 3);
  const uint64_t host = handle_to_host(handle);
  // fetch_add returns the old count, so values 0 to 19 print. Relaxed order is enough because the
  // counter guards no other data. The line comes before the handle check, so unknown handles show
  // up in the trace as well.
  if (s_single_wait_lines.fetch_add(1, std::memory_order_relaxed) < 20) {
    std::fprintf(stderr, "  [KERNEL] NtWaitForSingleObjectEx: token=0x%08X handle=%p timeout=%s\n",
                 handle, as_ptr(host), timeout != 0 ? "finite" : "INFINITE");
  }
  if (host == 0) {
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  c.g_eax = host_wait(&host, 1, true, timeout, alertable);
}

void bridge_NtWaitForMultipleObjectsEx() {
  GuestContext& c = guest_ctx();
  const uint32_t count = kernel_arg(c, 0);
  const uint32_t array = kernel_arg(c, 1);
  const uint32_t wait_type = kernel_arg(c, 2);
  const uint32_t alertable = kernel_arg(c, 4);
  const uint32_t timeout = kernel_arg(c, 5);
  // The upper bound protects the fixed-size array below, so it has to be tested before any handle
  // is read.
  if (count == 0 || count > kOsMaxWaitObjects || array == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  uint64_t hosts[kOsMaxWaitObjects] = {};
  bool unknown = false;
  for (uint32_t i = 0; i < count; ++i) {
    hosts[i] = handle_to_host(ld32(array + 4 * i));
    // The loop does not stop at the first unknown handle, so the trace below can list every entry
    // with the host object it resolved to.
    unknown = unknown || hosts[i] == 0;
  }
  if (s_multi_wait_lines.fetch_add(1, std::memory_order_relaxed) < 20) {
    std::fprintf(stderr, "  [KERNEL] NtWaitForMultipleObjectsEx: count=%u type=%u timeout=%s\n",
                 count, wait_type, timeout != 0 ? "finite" : "INFINITE");
    for (uint32_t i = 0; i < count; ++i) {
      std::fprintf(stderr, "      [%u] token=0x%08X host=%p\n", i, ld32(array + 4 * i),
                   as_ptr(hosts[i]));
    }
  }
  // Checked before the search for repeats, so a list with both an unknown handle and a repeated
  // one answers STATUS_INVALID_HANDLE.
  if (unknown) {
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  if (wait_type == 0 && names_one_object_twice(hosts, count)) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  c.g_eax = host_wait(hosts, count, wait_type == 0, timeout, alertable);
}

std::span<const KernelBridgeEntry> kernel_bridges_sync() {
  // Pairs each export number with its bridge; a bridge added above also needs a row here. The
  // table is static because the returned span only points at it and must outlive this call.
  static const KernelBridgeEntry table[] = {
      {106, bridge_KeInitializeDeviceQueue},
      {108, bridge_KeInitializeEvent},
      {110, bridge_KeInitializeMutant},
      {111, bridge_KeInitializeQueue},
      {112, bridge_KeInitializeSemaphore},
      {114, bridge_KeInsertByKeyDeviceQueue},
      {115, bridge_KeInsertDeviceQueue},
      {116, bridge_KeInsertHeadQueue},
      {117, bridge_KeInsertQueue},
      {123, bridge_KePulseEvent},
      {131, bridge_KeReleaseMutant},
      {132, bridge_KeReleaseSemaphore},
      {133, bridge_KeRemoveByKeyDeviceQueue},
      {134, bridge_KeRemoveDeviceQueue},
      {135, bridge_KeRemoveEntryDeviceQueue},
      {136, bridge_KeRemoveQueue},
      {138, bridge_KeResetEvent},
      {141, bridge_KeRundownQueue},
      {145, bridge_KeSetEvent},
      {146, bridge_KeSetEventBoostPriority},
      {158, bridge_KeWaitForMultipleObjects},
      {159, bridge_KeWaitForSingleObject},
      {186, bridge_NtClearEvent},
      {189, bridge_NtCreateEvent},
      {192, bridge_NtCreateMutant},
      {193, bridge_NtCreateSemaphore},
      {205, bridge_NtPulseEvent},
      {209, bridge_NtQueryEvent},
      {213, bridge_NtQueryMutant},
      {214, bridge_NtQuerySemaphore},
      {221, bridge_NtReleaseMutant},
      {222, bridge_NtReleaseSemaphore},
      {225, bridge_NtSetEvent},
      {230, bridge_NtSignalAndWaitForSingleObjectEx},
      {233, bridge_NtWaitForSingleObject},
      {234, bridge_NtWaitForSingleObjectEx},
      {235, bridge_NtWaitForMultipleObjectsEx},
  };
  return table;
}

// Lets each test see the first 20 wait lines and the one-time queue warnings afresh. Shadows and
// guest handles are not touched; the handle table has its own reset.
void sync_reset_for_test() {
  s_single_wait_lines.store(0);
  s_multi_wait_lines.store(0);
  s_queue_warned.store(0);
}
