// Guest buffer checks, object names and I/O status.
#include "runtime/kernel/files/guest_buffers.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/sync_os.h"

namespace {

constexpr uint64_t kContigLo = 0x80000000u;
constexpr uint64_t kContigHi = 0x84000000u;
constexpr uint32_t kReportedMax = 16;

std::atomic<uint32_t> s_ram_size_override{0};
// Holds the caller's pointers, not copies of the text, so a name passed to guest_buffer_check must
// stay alive and unchanged while the list is in use.
std::atomic<const char*> s_reported[kReportedMax];
std::atomic<uint32_t> s_reported_count{0};

uint64_t ram_size() {
  const uint32_t forced = s_ram_size_override.load(std::memory_order_relaxed);
  return forced != 0 ? forced : static_cast<uint64_t>(mem_ram_size());
}

// True when the refusal of this export is to be printed: its first one, or any once the list of
// names is full.
bool report_refusal(const char* name) {
  const uint32_t count = s_reported_count.load(std::memory_order_acquire);
  const uint32_t seen = count < kReportedMax ? count : kReportedMax;
  for (uint32_t i = 0; i < seen; ++i) {
    // A slot is claimed before its name is stored, so a null entry means another thread is between
    // those two steps. Skipping it can let a name print more than once.
    const char* known = s_reported[i].load(std::memory_order_acquire);
    if (known != nullptr && std::strcmp(known, name) == 0) return false;
  }
  if (count >= kReportedMax) return true;
  const uint32_t slot = s_reported_count.fetch_add(1, std::memory_order_acq_rel);
  // Threads that all saw fewer than 16 names can still claim slot 16 or above; such a name is
  // printed but not stored.
  if (slot < kReportedMax) s_reported[slot].store(name, std::memory_order_release);
  return true;
}

char* name_buffer() {
  // The longest name an ANSI_STRING describes, and its NUL.
  thread_local std::unique_ptr<char[]> buffer;
  // An ANSI_STRING length is 16 bits, so 65535 bytes and the NUL fit. Each thread allocates its
  // buffer once and overwrites it with the next name.
  if (!buffer) buffer.reset(new char[65536]);
  return buffer.get();
}

}  // namespace

GuestBufferHooks& guest_buffer_hooks() {
  static GuestBufferHooks hooks;
  return hooks;
}

bool guest_range_valid(uint32_t address, uint32_t length) {
  // Added in 64 bits so that a range cannot wrap: 0xFFFFFFF0 with length 0x20 ends at 0x100000010
  // and is refused, where a 32-bit sum of 0x10 would pass as low RAM.
  const uint64_t end = uint64_t{address} + length;
  if (address > 4095 && end <= ram_size()) return true;
  return address >= kContigLo && end <= kContigHi;
}

int guest_buffer_check(uint32_t address, uint32_t length, const char* export_name) {
  if (length == 0) return 1;
  if (address != 0 && guest_range_valid(address, length)) return 1;
  if (report_refusal(export_name)) {
    std::fprintf(stderr,
                 "  [KERNEL] %s: buffer 0x%08X length %u is not mapped guest memory; returning "
                 "STATUS_ACCESS_VIOLATION\n",
                 export_name, address, length);
    std::fflush(stderr);
  }
  return 0;
}

const char* object_name_read(uint32_t object_attributes) {
  // The records themselves are read only where guest memory backs them.
  if (object_attributes == 0 || !guest_range_valid(object_attributes, kObjAttrSize)) {
    return nullptr;
  }
  const uint32_t name = ld32(object_attributes + kObjAttrObjectName);
  if (name == 0 || !guest_range_valid(name, kAnsiStringSize)) return nullptr;
  const uint16_t length = ld16(name);
  const uint16_t maximum = ld16(name + 2);
  const uint32_t buffer = ld32(name + 4);
  if (buffer == 0 || maximum < length) return nullptr;
  // An empty name skips this check because no byte of its buffer is read; it yields an empty
  // string, which callers can tell from the null of a missing name.
  if (length != 0 && !guest_range_valid(buffer, length)) return nullptr;
  char* out = name_buffer();
  if (length != 0) std::memcpy(out, guest_base + buffer, length);
  out[length] = '\0';
  return out;
}

// The results borrow storage: name->Buffer points into this thread's name buffer and
// attributes->ObjectName points at the caller's name, so use both before the thread reads another
// name or that struct goes away. The guest's Attributes field is not carried over; 0 is stored.
uint64_t guest_ansi_string_read(uint32_t object_attributes, HostObjectAttributes* attributes,
                                HostAnsiString* name) {
  const char* text = object_name_read(object_attributes);
  *name = HostAnsiString{};
  if (text != nullptr) {
    name->Buffer = text;
    name->Length = static_cast<uint16_t>(std::strlen(text));
    name->MaximumLength = static_cast<uint16_t>(name->Length + 1);
  }
  uint64_t root = 0;
  if (object_attributes != 0 && guest_range_valid(object_attributes, kObjAttrSize)) {
    const uint32_t guest_root = ld32(object_attributes + kObjAttrRootDirectory);
    if (guest_root != 0 && guest_root != kGuestDosDevicesDirectory) root = handle_to_host(guest_root);
  }
  *attributes = HostObjectAttributes{root, name, 0};
  return root;
}

bool guest_record_ok(uint32_t address, uint32_t length) {
  return address == 0 || guest_range_valid(address, length);
}

void io_status_store(uint32_t io_status_block, uint32_t status, uint32_t information) {
  if (io_status_block == 0 || !guest_range_valid(io_status_block, kIoStatusBlockSize)) return;
  st32(io_status_block, status);
  st32(io_status_block + 4, information);
}

// The status block is only passed on here, so its contents must be stored beforehand if the APC
// routine is to see them. The event is set first, before the routine runs.
void io_complete(uint32_t event_handle, uint32_t apc_routine, uint32_t apc_context,
                 uint32_t io_status_block) {
  if (event_handle != 0) {
    const uint64_t host = handle_to_host(event_handle);
    if (host != 0) os_event_set(host);
  }
  if (apc_routine != 0) {
    if (auto run = guest_buffer_hooks().apc_run_guest) run(apc_routine, apc_context, io_status_block);
  }
}

void guest_range_ram_size_set(uint32_t size) { s_ram_size_override.store(size); }

void guest_buffers_reset_for_test() {
  for (auto& r : s_reported) r.store(nullptr);
  s_reported_count.store(0);
}
