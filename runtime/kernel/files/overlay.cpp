// Read overlays (see overlay.h).
#include "runtime/kernel/files/overlay.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/core/shared_mutex.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_log.h"

namespace {

// One attached overlay: the handle of the open it was attached to and the duplicates of that
// handle, which are the same file and read it alike (none: a free entry).
struct Overlay {
  std::vector<uint64_t> handles;
  uint64_t file = 0;  // the overlay file, opened for reading
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> lengths;
  std::vector<uint64_t> data;
};

Overlay g_table[kOverlayTableSize];
std::atomic<int> g_count{0};
SharedMutex g_lock;

std::mutex g_folder_lock;
bool g_folder_read = false;
std::string g_folder;

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t le64(const uint8_t* p) { return uint64_t{le32(p)} | uint64_t{le32(p + 4)} << 32; }

// The overlay folder, read once per process at the first attach. The system counts a path in
// UTF-16 units, whatever bytes its UTF-8 text takes: a folder that does not fit a host path with
// its terminator is not used, and the log says so.
std::string folder() {
  std::lock_guard<std::mutex> hold(g_folder_lock);
  if (!g_folder_read) {
    g_folder_read = true;
    const char* v = env_text(EnvSwitch::kReadOverlay);
    g_folder = v != nullptr ? v : "";
    if (host_path_units(g_folder) >= kHostPathMax) {
      kernel_log(kKernelLogWarn, "FILE",
                 "RECOMP_READ_OVERLAY %s: longer than %u characters; no read overlays", v,
                 static_cast<unsigned>(kHostPathMax - 1));
      g_folder.clear();
    }
    while (g_folder.size() > 1 && (g_folder.back() == '\\' || g_folder.back() == '/'))
      g_folder.pop_back();
  }
  return g_folder;
}

// Positioned reads of the overlay file: the number of bytes delivered.
size_t pread_all(uint64_t file, uint64_t offset, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const size_t left = size - done;
    const uint32_t chunk = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
    const uint64_t at = offset + done;
    uint32_t got = 0;
    if (!files_os_read(file, static_cast<uint8_t*>(buffer) + done, chunk, &at, &got) || got == 0)
      break;
    done += got;
  }
  return done;
}

// Reads and checks the header and span table; false for anything not valid.
bool load(Overlay* o) {
  uint8_t header[12];
  if (pread_all(o->file, 0, header, sizeof header) != sizeof header) return false;
  if (std::memcmp(header, "ROVL", 4) != 0 || le32(header + 4) != 1) return false;
  const uint32_t n = le32(header + 8);
  if (n < 1 || n > kOverlaySpanMax) return false;
  std::vector<uint8_t> table(size_t{n} * 16);
  if (pread_all(o->file, 12, table.data(), table.size()) != table.size()) return false;
  o->offsets.resize(n);
  o->lengths.resize(n);
  o->data.resize(n);
  uint64_t data = 12 + uint64_t{n} * 16;
  uint64_t previous_end = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t offset = le64(&table[16 * i]);
    const uint32_t length = le32(&table[16 * i + 8]);
    if (offset < previous_end) return false;             // out of order or overlapping
    if (offset + length < offset) return false;          // past the end of any file
    o->offsets[i] = offset;
    o->lengths[i] = length;
    o->data[i] = data;
    data += length;
    previous_end = offset + length;
  }
  // Every replacement byte must be in the overlay file: a span whose bytes lie outside it would
  // patch the game data with whatever a short read left.
  uint64_t size = 0;
  if (!files_os_size(o->file, &size) || size < data) return false;
  return true;
}

void free_entry(Overlay* o) {
  if (o->file != 0) files_os_close(o->file);
  *o = Overlay{};
}

bool reaches(const Overlay& o, uint64_t handle) {
  return handle != 0 && std::find(o.handles.begin(), o.handles.end(), handle) != o.handles.end();
}

}  // namespace

void read_overlay_attach(uint64_t handle, const std::string& host_path) {
  read_overlay_detach(handle);
  if (handle == 0) return;
  const std::string dir = folder();
  if (dir.empty()) return;
  const size_t cut = host_path.find_last_of('\\');
  const std::string name = cut == std::string::npos ? host_path : host_path.substr(cut + 1);
  const std::string path = dir + "\\" + name + ".ovl";
  if (host_path_units(path) > kOverlayPathMax) {
    kernel_log(kKernelLogWarn, "FILE", "read overlay %s: longer than %u characters, not applied",
               path.c_str(), static_cast<unsigned>(kOverlayPathMax));
    return;
  }

  Overlay o;
  o.file = files_os_open(path, kHostGenericRead, kHostShareRead, kHostOpenExisting,
                         kHostAttributeNormal);
  if (o.file == 0) return;
  if (!load(&o)) {
    kernel_log(kKernelLogWarn, "FILE", "read overlay %s is not valid, ignored", path.c_str());
    free_entry(&o);
    return;
  }
  const size_t spans = o.offsets.size();
  {
    std::unique_lock<SharedMutex> hold(g_lock);
    for (Overlay& e : g_table) {
      if (!e.handles.empty()) continue;
      e = std::move(o);
      e.handles = {handle};
      g_count.fetch_add(1, std::memory_order_release);
      hold.unlock();
      kernel_log(kKernelLogInfo, "FILE", "read overlay %s (%u spans)", path.c_str(),
                 static_cast<unsigned>(spans));
      return;
    }
  }
  kernel_log(kKernelLogWarn, "FILE", "read overlay table full, %s not applied", path.c_str());
  free_entry(&o);
}

void read_overlay_apply(uint64_t handle, uint64_t position, uint8_t* buffer, size_t count) {
  if (g_count.load(std::memory_order_acquire) == 0 || count == 0) return;
  std::shared_lock<SharedMutex> hold(g_lock);
  const Overlay* o = nullptr;
  for (const Overlay& e : g_table)
    if (reaches(e, handle)) {
      o = &e;
      break;
    }
  if (o == nullptr) return;
  const uint64_t end = position + count;
  // First span whose end lies above the read position.
  size_t lo = 0, hi = o->offsets.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (o->offsets[mid] + o->lengths[mid] > position) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  for (size_t i = lo; i < o->offsets.size() && o->offsets[i] < end; ++i) {
    const uint64_t from = std::max(position, o->offsets[i]);
    const uint64_t to = std::min(o->offsets[i] + o->lengths[i], end);
    if (to <= from) continue;
    const size_t n = static_cast<size_t>(to - from);
    const size_t got =
        pread_all(o->file, o->data[i] + (from - o->offsets[i]), buffer + (from - position), n);
    if (got != n) kernel_log(kKernelLogWarn, "FILE", "read overlay: short read");
  }
}

void read_overlay_share(uint64_t handle, uint64_t duplicate) {
  if (g_count.load(std::memory_order_acquire) == 0 || duplicate == 0) return;
  std::unique_lock<SharedMutex> hold(g_lock);
  for (Overlay& e : g_table)
    if (reaches(e, handle) && !reaches(e, duplicate)) e.handles.push_back(duplicate);
}

void read_overlay_detach(uint64_t handle) {
  if (g_count.load(std::memory_order_acquire) == 0) return;
  std::unique_lock<SharedMutex> hold(g_lock);
  for (Overlay& e : g_table) {
    if (!reaches(e, handle)) continue;
    e.handles.erase(std::find(e.handles.begin(), e.handles.end(), handle));
    if (!e.handles.empty()) continue;  // a duplicate still reads through it
    free_entry(&e);
    g_count.fetch_sub(1, std::memory_order_release);
  }
}

bool read_overlay_present(uint64_t handle) {
  if (g_count.load(std::memory_order_acquire) == 0) return false;
  std::shared_lock<SharedMutex> hold(g_lock);
  for (const Overlay& e : g_table)
    if (reaches(e, handle)) return true;
  return false;
}

int read_overlay_count() { return g_count.load(); }

void read_overlay_reset_for_test() {
  {
    std::unique_lock<SharedMutex> hold(g_lock);
    for (Overlay& e : g_table)
      if (!e.handles.empty()) free_entry(&e);
    g_count.store(0);
  }
  std::lock_guard<std::mutex> hold(g_folder_lock);
  g_folder_read = false;
  g_folder.clear();
}
