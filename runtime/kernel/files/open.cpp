// Opening files: the portable mappings and lists (see open.h).
#include "runtime/kernel/files/open.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/ntstatus.h"

namespace {

// Holds the value mappings and small shared lists that the open calls consult. Guest access masks,
// dispositions and host error codes are translated by pure functions; the lists remember hidden
// names, host handles awaiting truncation and guest handles opened for asynchronous I/O. Each list
// has its own mutex, and in the two fixed tables a zero marks a free slot, so handle 0 is turned
// away before any search. An open must run hidden_files_load before hidden_file_match, or the list
// is still empty.
constexpr int kListSize = 64;

std::mutex g_hidden_lock;
bool g_hidden_loaded = false;
std::vector<std::string> g_hidden;

std::mutex g_truncate_lock;
uint64_t g_truncate[kListSize];

std::mutex g_async_lock;
uint32_t g_async[kListSize];

std::atomic<uint32_t> g_last_open_error{0};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool invalid_host(uint64_t h) { return h == 0 || h == ~uint64_t{0}; }

}  // namespace

uint32_t file_access_map(uint32_t desired) {
  constexpr uint32_t kKept = 0x80000000u | 0x40000000u | 0x10000000u | 1u | 2u | 4u | 0x80u |
                             0x100u | 0x10000u | 0x100000u;
  uint32_t access = desired & kKept;
  // Other bits are dropped first, so a request for GENERIC_EXECUTE alone (0x20000000) becomes 0
  // and is opened for reading.
  if (access == 0 || access == 0x100000u) access |= kHostGenericRead;
  return access;
}

uint32_t file_disposition_map(uint32_t disposition) {
  switch (disposition) {
    case 0: return kHostCreateAlways;
    case 1: return kHostOpenExisting;
    case 2: return kHostCreateNew;
    case 3: return kHostOpenAlways;
    case 4: return kHostTruncateExisting;
    case 5: return kHostCreateAlways;
    // An unknown value opens only what exists, so it can neither create nor empty a file.
    default: return kHostOpenExisting;
  }
}

bool file_disposition_truncates(uint32_t disposition) {
  return disposition == 0 || disposition == 4 || disposition == 5;
}

uint32_t file_open_error_status(uint32_t error) {
  switch (error) {
    case 2: return STATUS_OBJECT_NAME_NOT_FOUND;
    case 3: return STATUS_OBJECT_PATH_NOT_FOUND;
    case 5: return STATUS_ACCESS_DENIED;
    case 80:
    case 183: return STATUS_OBJECT_NAME_COLLISION;
    // Everything else ends here, a sharing violation (32) included; the exact code survives only
    // in file_last_open_error.
    default: return STATUS_UNSUCCESSFUL;
  }
}

bool file_name_is_dvd_device(const char* name) {
  if (name == nullptr) return false;
  if (xbox_path_prefix_match(name, "\\??\\") == 4) name += 3;  // keeps the backslash
  const char kDevice[] = "\\device\\cdrom0";
  size_t i = 0;
  for (; kDevice[i] != '\0'; ++i)
    if (lower(name[i]) != kDevice[i]) return false;
  // The name must end here too: "\Device\CdRom0\a.bin" is a path on the disc, not the device.
  return name[i] == '\0';
}

int64_t fat_time_round(int64_t time) {
  if (time <= 0) return time;
  // 2 seconds are 20000000 units of 100 ns, so 50000000 (5 s) becomes 40000000 (4 s).
  return time - time % 20000000;
}

void hidden_files_load() {
  std::lock_guard<std::mutex> hold(g_hidden_lock);
  if (g_hidden_loaded) return;
  // Set before the variable is read, so an unset one is not looked up again at every open.
  g_hidden_loaded = true;
  g_hidden.clear();
  const char* v = env_text(EnvSwitch::kHideFiles);
  if (v == nullptr) return;
  std::string list(v);
  if (list.size() > 1023) list.resize(1023);
  g_hidden = text_fields(list, ";");
}

bool hidden_file_match(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_hidden_lock);
  for (const std::string& entry : g_hidden) {
    const size_t n = entry.size();
    // A longer entry would make the subtraction below wrap around.
    if (n == 0 || n > path.size()) continue;
    const size_t at = path.size() - n;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = lower(path[at + i]) == lower(entry[i]);
    // The match must start at a component: "b.bin" hides "D:\a\b.bin" but not "D:\a\ab.bin".
    if (same && (at == 0 || path[at - 1] == '\\')) return true;
  }
  return false;
}

// False when all slots are taken; the open then truncates at once.
bool truncate_pending_add(uint64_t handle) {
  if (invalid_host(handle)) return false;
  std::lock_guard<std::mutex> hold(g_truncate_lock);
  for (uint64_t& slot : g_truncate)
    if (slot == 0) {
      slot = handle;
      return true;
    }
  return false;
}

// Clears the slot it finds, so one note yields one truncation. The open path also calls it to drop
// an old note under a handle value the host has reused.
bool truncate_pending_take(uint64_t handle) {
  if (invalid_host(handle)) return false;
  std::lock_guard<std::mutex> hold(g_truncate_lock);
  for (uint64_t& slot : g_truncate)
    if (slot == handle) {
      slot = 0;
      return true;
    }
  return false;
}

void truncate_pending_run(uint64_t handle) {
  if (truncate_pending_take(handle)) file_truncate_keep_position(handle);
}

void async_handle_note(uint32_t handle) {
  if (handle == 0) return;
  std::lock_guard<std::mutex> hold(g_async_lock);
  for (uint32_t v : g_async)
    if (v == handle) return;
  // A second pass, because a free slot may precede the handle's existing entry; with no slot free,
  // the handle stays unlisted.
  for (uint32_t& v : g_async)
    if (v == 0) {
      v = handle;
      return;
    }
}

bool async_handle_listed(uint32_t handle) {
  if (handle == 0) return false;
  std::lock_guard<std::mutex> hold(g_async_lock);
  for (uint32_t v : g_async)
    if (v == handle) return true;
  return false;
}

void async_handle_forget(uint32_t handle) {
  if (handle == 0) return;
  std::lock_guard<std::mutex> hold(g_async_lock);
  for (uint32_t& v : g_async)
    if (v == handle) v = 0;
}

// file_open_logged stores 0 before each open, so a hidden name, refused before any host call,
// leaves 0 here.
uint32_t file_last_open_error() { return g_last_open_error.load(); }
void file_last_open_error_set(uint32_t error) { g_last_open_error.store(error); }

// The locks are taken one after another, never nested, so this adds no lock order.
void open_reset_for_test() {
  files_own_files_reset_for_test();
  {
    std::lock_guard<std::mutex> hold(g_hidden_lock);
    g_hidden_loaded = false;
    g_hidden.clear();
  }
  {
    std::lock_guard<std::mutex> hold(g_truncate_lock);
    std::memset(g_truncate, 0, sizeof g_truncate);
  }
  std::lock_guard<std::mutex> hold(g_async_lock);
  std::memset(g_async, 0, sizeof g_async);
}
