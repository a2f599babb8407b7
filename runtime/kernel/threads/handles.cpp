// Guest handles and object shadows.
#include "runtime/kernel/threads/handles.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/core/env_switches.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/sync_os.h"

namespace {

// --- handle table --------------------------------------------------------------------------------

std::atomic<uint64_t> s_handles[kHandleTableSize];
// 0 when free, 1 when held. It serialises the code that claims or frees slots of s_handles, so two
// threads cannot pick the same free slot.
std::atomic<uint32_t> s_handle_lock{0};

// Scoped spin lock that yields the CPU between attempts. It is not recursive: a thread that
// already holds it and calls handle_table_add or handle_table_take would spin forever.
struct HandleLock {
  HandleLock() {
    uint32_t expected = 0;
    while (!s_handle_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      // A failed exchange writes the value it saw into expected. Without this reset the next
      // attempt would compare 1 with 1, succeed, and enter while another thread holds the lock.
      expected = 0;
      os_yield();
    }
  }
  ~HandleLock() { s_handle_lock.store(0, std::memory_order_release); }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;
};

// --- shadow table ----------------------------------------------------------------------------------

struct ShadowEntry {
  // Address and host mean something only while kind is not kShadowFree.
  uint32_t address = 0;
  uint64_t host = 0;
  uint32_t kind = kShadowFree;
};

// Guards every read and write of s_shadows. The functions below note a host handle to close while
// holding it and close the handle after release, which keeps the host call out of the locked
// section.
std::mutex s_shadow_lock;
ShadowEntry s_shadows[kShadowTableSize];

// -1 until RECOMP_TITLE_KEVENTS is read, then 0 or 1.
std::atomic<int> s_title_kevents{-1};
std::atomic<uint32_t> s_title_event_lines{0};
std::atomic<uint32_t> s_duplicate_failures{0};

// Reads the switch on first use and keeps the answer. Threads that race here may each read it and
// store what they found; handles_reset_for_test puts -1 back so that it is read again.
bool title_kevents_on() {
  int on = s_title_kevents.load(std::memory_order_acquire);
  if (on < 0) {
    on = env_flag(EnvSwitch::kTitleKevents) ? 1 : 0;
    s_title_kevents.store(on, std::memory_order_release);
  }
  return on == 1;
}

// Traffic lines stop once the total number of kernel calls has passed the log budget.
bool traffic_logged() { return kernel_call_total() <= kernel_log_budget(); }

// Goes through the file layer when its hook is set, so that per-file state is dropped along with
// the handle. The values filtered out first own nothing that could be closed.
void host_close(uint64_t host) {
  if (host == 0 || host == kHostInvalidHandle || host == kHostCurrentThread) return;
  if (auto close = handle_hooks().file_close) {
    close(host);
  } else {
    os_handle_close(host);
  }
}

// Values the title holds as handles although no table entry backs them.
// Values the runtime itself hands out without a host object behind them: closing one succeeds.
bool placeholder_handle(uint32_t value) {
  // The symbolic link range is half open: kSymlinkHandleBase + kSymlinkCount itself is no
  // placeholder.
  return value == 0 || value == kInlineThreadHandleEx || value == kInlineThreadHandle ||
         value == kDirectoryPlaceholder || value == kSymbolicLinkPlaceholder ||
         value == kDvdDeviceHandle ||
         (value >= kSymlinkHandleBase && value < kSymlinkHandleBase + kSymlinkCount);
}

// Makes the word hold its own guest address, so the title gets the same non-zero value whether it
// uses the export's address or reads through it. With offset 0x540 both are kernel_data_base() +
// 0x540.
uint32_t object_type_word(uint32_t offset) {
  const uint32_t a = kernel_data_base() + offset;
  st32(a, a);
  return a;
}

}  // namespace

// The one shared instance, built on first use. Its fields are plain pointers without any locking,
// so they have to be filled before other threads start to call the exports.
HandleHooks& handle_hooks() {
  static HandleHooks hooks;
  return hooks;
}

bool guest_handle_valid(uint32_t value) {
  // The top byte must match and the low 24 bits are the index: 0x48000000 fails on index 0, and
  // 0x48004000 fails because its index is 16,384, the table size.
  if ((value & 0xFF000000u) != kGuestHandleBase) return false;
  const uint32_t index = value & 0x00FFFFFFu;
  return index != 0 && index < kHandleTableSize;
}

// Returns the lowest free index. With new_entry false, several guest values can be the same
// handle, so the first NtClose of it ends them all.
GuestHandle handle_table_add(uint64_t host, bool new_entry) {
  if (host == 0 || host == kHostInvalidHandle) return 0;
  {
    HandleLock hold;
    if (!new_entry) {
      // The whole table is searched for the host handle before a slot is claimed, since a freed
      // slot may lie in front of the entry that already holds it.
      for (uint32_t i = 1; i < kHandleTableSize; ++i) {
        if (s_handles[i].load(std::memory_order_relaxed) == host) return kGuestHandleBase | i;
      }
    }
    for (uint32_t i = 1; i < kHandleTableSize; ++i) {
      if (s_handles[i].load(std::memory_order_relaxed) == 0) {
        s_handles[i].store(host, std::memory_order_release);
        return kGuestHandleBase | i;
      }
    }
  }
  std::fputs("  [BRIDGE] handle table full\n", stderr);
  return 0;
}

uint64_t handle_to_host(uint32_t value) {
  // The two pseudo-handles lie outside the 0x48 range, so they have to be answered before the
  // validity check turns them into 0.
  if (value == kGuestCurrentProcess) return kHostCurrentProcess;
  if (value == kGuestCurrentThread) return kHostCurrentThread;
  if (!guest_handle_valid(value)) return 0;
  return s_handles[value & 0x00FFFFFFu].load(std::memory_order_acquire);
}

// The exchange empties the slot and reads it in one step, so of two threads closing the same
// handle one gets the host handle and the other gets 0. The caller then owns the host handle and
// has to close it.
uint64_t handle_table_take(uint32_t value) {
  if (!guest_handle_valid(value)) return 0;
  HandleLock hold;
  return s_handles[value & 0x00FFFFFFu].exchange(0, std::memory_order_acq_rel);
}

void handle_out_store(uint32_t guest_ptr, uint64_t host) {
  // With a null pointer no entry is made either, so the host handle stays out of the table.
  if (guest_ptr != 0) st32(guest_ptr, handle_table_add(host, false));
}

void handle_remove(uint32_t value) {
  if (auto remove = handle_hooks().async_handle_remove) remove(value);
}

// --- shadows ---------------------------------------------------------------------------------------

void ke_shadow_bind(uint32_t guest_address, uint64_t host) {
  // From here on the shadow table owns the host handle: it is closed when replaced or unbound, or
  // at once if the table is full.
  if (guest_address == 0 || host == 0) return;
  uint64_t to_close = 0;
  bool full = false;
  {
    std::lock_guard<std::mutex> hold(s_shadow_lock);
    ShadowEntry* free_entry = nullptr;
    ShadowEntry* found = nullptr;
    // A free entry is only remembered while the scan goes on, because the address may still turn
    // up further along; taking the first free one at once could give an address two entries.
    for (ShadowEntry& e : s_shadows) {
      if (e.kind != kShadowFree) {
        if (e.address == guest_address) {
          found = &e;
          break;
        }
      } else if (free_entry == nullptr) {
        free_entry = &e;
      }
    }
    if (found != nullptr) {
      // Binding the same host handle again must not close it, or the entry would keep a closed
      // handle.
      if (found->host != host) to_close = found->host;
      found->host = host;
    } else if (free_entry != nullptr) {
      *free_entry = ShadowEntry{guest_address, host, kShadowBound};
    } else {
      full = true;
      to_close = host;
    }
  }
  if (full) std::fprintf(stderr, "  [KERNEL] Ke shadow table full; dropping VA 0x%08X\n", guest_address);
  if (to_close != 0) os_handle_close(to_close);
}

// The result is still owned by the table, so the caller must not close it.
uint64_t ke_shadow_lookup(uint32_t guest_address) {
  if (guest_address == 0) return 0;
  std::lock_guard<std::mutex> hold(s_shadow_lock);
  for (const ShadowEntry& e : s_shadows) {
    if (e.kind != kShadowFree && e.address == guest_address) return e.host;
  }
  return 0;
}

void ke_shadow_unbind(uint32_t guest_address) {
  if (guest_address == 0) return;
  uint64_t to_close = 0;
  {
    std::lock_guard<std::mutex> hold(s_shadow_lock);
    for (ShadowEntry& e : s_shadows) {
      if (e.kind != kShadowFree && e.address == guest_address) {
        to_close = e.host;
        // Back to kShadowFree, which makes the slot available to the next bind.
        e = ShadowEntry{};
        break;
      }
    }
  }
  if (to_close != 0) os_handle_close(to_close);
}

uint64_t title_event_shadow(uint32_t guest_address, uint32_t* type) {
  if (!title_kevents_on()) return 0;
  // Accepts addresses from 0x10000 up, multiples of 4, with bits 26 to 30 clear: below 0x04000000,
  // or 0x80000000 to 0x83FFFFFF. This comes before the first guest read, so a refused address is
  // not touched.
  if (guest_address < 0x10000 || (guest_address & 3) != 0 || (guest_address & 0x7C000000u) != 0) {
    return 0;
  }
  const uint32_t header = ld32(guest_address);
  // The type is in bits 0 to 7 and the size in bits 16 to 23, so a header of 0x00040001 is type 1
  // with size 4.
  const uint32_t event_type = header & 0xFF;
  if (event_type > 1 || ((header >> 16) & 0xFF) != 4) return 0;
  if (type != nullptr) *type = event_type;

  bool created = false;
  uint64_t host = 0;
  {
    // Held across the search, the creation and the store, so that two threads meeting the same new
    // event end up with one host event.
    std::lock_guard<std::mutex> hold(s_shadow_lock);
    ShadowEntry* free_entry = nullptr;
    for (ShadowEntry& e : s_shadows) {
      if (e.kind != kShadowFree) {
        if (e.address == guest_address) return e.kind == kShadowTitleEvent ? e.host : 0;
      } else if (free_entry == nullptr) {
        free_entry = &e;
      }
    }
    if (free_entry == nullptr) return 0;
    // The guest's state word decides how the host event starts, so a title that built the event
    // already set finds it signalled.
    const bool signalled = ld32(guest_address + 4) != 0;
    // Type 0 becomes a manual-reset event, type 1 an automatic-reset one.
    host = os_event_create(event_type == 0, signalled, nullptr).handle;
    if (host == 0) return 0;
    *free_entry = ShadowEntry{guest_address, host, kShadowTitleEvent};
    created = true;
  }
  if (created && s_title_event_lines.fetch_add(1, std::memory_order_relaxed) < 16) {
    std::fprintf(stderr, "  [KERNEL] event 0x%08X built by the title: host event created (%s)\n",
                 guest_address, event_type == 1 ? "synchronization" : "notification");
  }
  return host;
}

uint64_t title_event_shadow_sync(uint32_t guest_address, uint32_t* type) {
  const uint64_t host = title_event_shadow(guest_address, type);
  if (host == 0) return 0;
  // The word is read again after the reset because the title may set it between the first read and
  // the reset. In that case the reset has wiped a wanted signal, and control falls through to set
  // the event again.
  if (ld32(guest_address + 4) == 0) {
    os_event_reset(host);
    if (ld32(guest_address + 4) == 0) return host;
  }
  os_event_set(host);
  return host;
}

// --- kernel exports --------------------------------------------------------------------------------

void bridge_NtClose() {
  GuestContext& c = guest_ctx();
  const uint32_t handle = kernel_arg(c, 0);
  if (traffic_logged()) std::fprintf(stderr, "  [KERNEL] NtClose: handle=0x%08X\n", handle);
  // The asynchronous-handle list and the thread object are detached for every value, placeholders
  // included, before the handle itself is looked at.
  handle_remove(handle);
  if (auto unbind = handle_hooks().thread_object_unbind_handle) unbind(handle);
  if (placeholder_handle(handle) || handle == kGuestCurrentProcess ||
      handle == kGuestCurrentThread) {
    c.g_eax = STATUS_SUCCESS;
    return;
  }
  // The entry is emptied before the host handle is closed; the other way round, the guest handle
  // could briefly lead to a host value already given to a new object.
  const uint64_t host = handle_table_take(handle);
  if (host == 0) {
    // Not one of ours, or closed already: nothing of the runtime's may be closed for it.
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  host_close(host);
  c.g_eax = STATUS_SUCCESS;
}

void bridge_NtDuplicateObject() {
  GuestContext& c = guest_ctx();
  const uint32_t source = kernel_arg(c, 0);
  const uint32_t target_ptr = kernel_arg(c, 1);
  const uint32_t options = kernel_arg(c, 2);
  const uint64_t host = handle_to_host(source);
  if (target_ptr == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  if (host == 0) {
    c.g_eax = STATUS_INVALID_HANDLE;
    return;
  }
  // Bit 0 asks for the source to be closed. Bit 1 is handed to os_handle_duplicate, and plays no
  // part when the file layer duplicates.
  const bool close_source = (options & 1) != 0;
  uint64_t dup = 0;
  uint32_t error = 0;
  bool ok;
  // A guest handle may be a file's, which only the file layer duplicates as a file handle; its
  // source is closed below, as the host closes the source of its own duplication.
  const auto file_duplicate = handle_hooks().file_duplicate;
  const bool through_files = file_duplicate != nullptr && guest_handle_valid(source);
  if (through_files) {
    ok = file_duplicate(host, &dup, &error);
  } else {
    // This call closes the host source itself when close_source is set, which is why retire_source
    // closes the taken handle only for the file path.
    ok = os_handle_duplicate(host, close_source, (options & 2) != 0, &dup);
    if (!ok) error = os_last_error();
  }
  // With close-source the source guest handle is retired, also when the duplication fails (the
  // host closes its source then too), after its thread object, if any, was bound to the duplicate;
  // its entry goes before its host handle is closed, so that no call reaches a value the host may
  // give out again.
  const auto retire_source = [&] {
    if (!close_source || !guest_handle_valid(source)) return;
    if (auto unbind = handle_hooks().thread_object_unbind_handle) unbind(source);
    const uint64_t taken = handle_table_take(source);
    if (through_files) host_close(taken);
  };
  if (!ok) {
    retire_source();
    if (s_duplicate_failures.fetch_add(1, std::memory_order_relaxed) < 8) {
      std::fprintf(stderr, "  [KERNEL] NtDuplicateObject: token=0x%08X handle=%p failed (error %lu)\n",
                   source, reinterpret_cast<void*>(static_cast<uintptr_t>(host)),
                   static_cast<unsigned long>(error));
    }
    c.g_eax = STATUS_UNSUCCESSFUL;
    return;
  }
  uint32_t status = STATUS_SUCCESS;
  // This value cannot go into the table, as handle_table_add refuses it, so the guest gets all
  // ones directly.
  if (dup == kHostInvalidHandle) {
    st32(target_ptr, 0xFFFFFFFFu);
  } else {
    // A new entry is forced, since the duplicate must be closable independently of its source.
    const GuestHandle fresh = handle_table_add(dup, true);
    st32(target_ptr, fresh);
    if (fresh == 0) {
      // No room for the duplicate: it is closed rather than leaked, and the caller learns it.
      host_close(dup);
      status = STATUS_INSUFFICIENT_RESOURCES;
    } else if (auto for_handle = handle_hooks().thread_object_for_handle) {
      // The thread object is looked up through the source, so this has to happen before
      // retire_source unbinds it.
      const uint32_t object = for_handle(source);
      if (object != 0) {
        if (auto bind = handle_hooks().thread_object_bind_handle) bind(fresh, object);
      }
    }
  }
  retire_source();
  c.g_eax = status;
}

// These six exports only report 0 in eax. They read no arguments and write nothing through the
// title's pointers.
void bridge_ObCreateObject() { guest_ctx().g_eax = 0; }
void bridge_ObInsertObject() { guest_ctx().g_eax = 0; }
void bridge_ObMakeTemporaryObject() { guest_ctx().g_eax = 0; }
void bridge_ObOpenObjectByName() { guest_ctx().g_eax = 0; }
void bridge_ObOpenObjectByPointer() { guest_ctx().g_eax = 0; }
void bridge_ObReferenceObjectByPointer() { guest_ctx().g_eax = 0; }

void bridge_ObDirectoryObjectType() { guest_ctx().g_eax = object_type_word(0x540); }
void bridge_ObpObjectHandleTable() { guest_ctx().g_eax = object_type_word(0x548); }
void bridge_ObSymbolicLinkObjectType() { guest_ctx().g_eax = object_type_word(0x550); }

void bridge_ObReferenceObjectByHandle() {
  GuestContext& c = guest_ctx();
  const uint32_t handle = kernel_arg(c, 0);
  const uint32_t object_ptr = kernel_arg(c, 2);
  const HandleHooks& hooks = handle_hooks();
  uint32_t object = 0;
  if (handle == kGuestCurrentThread) {
    if (hooks.thread_object_current) object = hooks.thread_object_current();
  } else if (hooks.thread_object_for_handle) {
    object = hooks.thread_object_for_handle(handle);
  }
  // The reference is taken before the object's address is handed to the title, which gives it back
  // through ObfDereferenceObject.
  if (object != 0 && hooks.thread_object_ref) hooks.thread_object_ref(object);
  if (object_ptr != 0) st32(object_ptr, object);
  // A handle that names something other than a thread still succeeds, with 0 stored as its object.
  // Only a value unknown to the hooks, the table and the placeholders fails.
  const bool known = object != 0 || handle_to_host(handle) != 0 || placeholder_handle(handle);
  c.g_eax = known ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

void bridge_ObReferenceObjectByName() {
  GuestContext& c = guest_ctx();
  const uint32_t name = kernel_arg(c, 0);
  const uint32_t object_ptr = kernel_arg(c, 4);
  if (name == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  // The name record has a 16-bit byte length at offset 0 and the guest address of the characters
  // at offset 4. The length bounds the print below, so the text needs no terminating zero.
  const uint16_t length = ld16(name);
  const uint32_t buffer = ld32(name + 4);
  const char* text = buffer != 0 ? reinterpret_cast<const char*>(kernel_host_ptr(buffer)) : "";
  kernel_log(kKernelLogWarn, "OB", "ObReferenceObjectByName: '%.*s' (not found - stubbed)",
             buffer != 0 ? static_cast<int>(length) : 0, text);
  if (object_ptr != 0) st32(object_ptr, 0);
  c.g_eax = STATUS_OBJECT_NAME_NOT_FOUND;
}

void bridge_ObfDereferenceObject() {
  GuestContext& c = guest_ctx();
  // The object arrives in ecx, not as a stack argument read with kernel_arg.
  if (auto release = handle_hooks().thread_object_release) release(c.g_ecx);
  c.g_eax = 0;
}

void bridge_ObfReferenceObject() {
  GuestContext& c = guest_ctx();
  if (auto ref = handle_hooks().thread_object_ref) ref(c.g_ecx);
  c.g_eax = 0;
}

std::span<const KernelBridgeEntry> kernel_bridges_objects() {
  // Static, because the returned span only points at the entries and must stay usable after the
  // call.
  static const KernelBridgeEntry table[] = {
      {187, bridge_NtClose},
      {197, bridge_NtDuplicateObject},
      {239, bridge_ObCreateObject},
      {240, bridge_ObDirectoryObjectType},
      {241, bridge_ObInsertObject},
      {242, bridge_ObMakeTemporaryObject},
      {243, bridge_ObOpenObjectByName},
      {244, bridge_ObOpenObjectByPointer},
      {245, bridge_ObpObjectHandleTable},
      {246, bridge_ObReferenceObjectByHandle},
      {247, bridge_ObReferenceObjectByName},
      {248, bridge_ObReferenceObjectByPointer},
      {249, bridge_ObSymbolicLinkObjectType},
      {250, bridge_ObfDereferenceObject},
      {251, bridge_ObfReferenceObject},
  };
  return table;
}

// --- for tests -------------------------------------------------------------------------------------

void handles_reset_for_test() {
  {
    HandleLock hold;
    for (auto& e : s_handles) e.store(0, std::memory_order_relaxed);
  }
  {
    std::lock_guard<std::mutex> hold(s_shadow_lock);
    for (ShadowEntry& e : s_shadows) e = ShadowEntry{};
  }
  s_title_kevents.store(-1);
  s_title_event_lines.store(0);
  s_duplicate_failures.store(0);
}

uint32_t handle_table_used() {
  uint32_t n = 0;
  // Counts without taking HandleLock, so the number is exact only while no other thread changes
  // the table.
  for (uint32_t i = 1; i < kHandleTableSize; ++i) n += s_handles[i].load() != 0 ? 1 : 0;
  return n;
}

uint32_t shadow_table_used() {
  std::lock_guard<std::mutex> hold(s_shadow_lock);
  uint32_t n = 0;
  for (const ShadowEntry& e : s_shadows) n += e.kind != kShadowFree ? 1 : 0;
  return n;
}
