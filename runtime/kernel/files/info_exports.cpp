// File information, directory scans and device controls on the host's file calls (see info.h).
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/handles.h"

namespace {

// The listing of one directory handle: the folder's entries, read at the first call (or a restart),
// and the next to report. A call holds `use` while it lists, so that two threads listing one handle
// take turns; the table holds a scan until its end or the handle's close, a call for as long as it
// runs: a close during a call ends the scan for later calls only, and a scan made meanwhile for
// another handle is a scan of its own.
struct ScanState {
  uint64_t dir = 0;
  bool active = false;
  std::vector<FilesOsEntry> entries;
  size_t next = 0;
  std::mutex use;
};
std::shared_ptr<ScanState> g_scans[kScanTableSize];
std::mutex g_scan_lock;
std::atomic<int> g_scans_waiting{0};

// Copies a record image into a guest buffer that holds at least its size.
uint32_t put_record(uint32_t guest, uint32_t length, const uint8_t* record, size_t size,
                    HostIoStatus* io) {
  if (length < size) return STATUS_INFO_LENGTH_MISMATCH;
  std::memcpy(kernel_host_ptr(guest), record, size);
  io->status = STATUS_SUCCESS;
  io->information = static_cast<uint32_t>(size);
  return STATUS_SUCCESS;
}

std::shared_ptr<ScanState> scan_state_get(uint64_t dir, bool create) {
  std::lock_guard<std::mutex> hold(g_scan_lock);
  for (const auto& s : g_scans)
    if (s && s->dir == dir) return s;
  if (!create) return nullptr;
  for (auto& s : g_scans)
    if (!s) {
      s = std::make_shared<ScanState>();
      s->dir = dir;
      return s;
    }
  return nullptr;
}

// True while `scan` is in the table (its handle's scan).
bool scan_listed(const std::shared_ptr<ScanState>& scan) {
  std::lock_guard<std::mutex> hold(g_scan_lock);
  for (const auto& s : g_scans)
    if (s == scan) return true;
  return false;
}

// Ends a scan (its call holds `use`): out of the table, and nothing left for a call that waited.
void scan_free(const std::shared_ptr<ScanState>& scan) {
  scan->active = false;
  scan->entries.clear();
  std::lock_guard<std::mutex> hold(g_scan_lock);
  for (auto& s : g_scans)
    if (s == scan) s.reset();
}

bool dot_entry(const FilesOsEntry& e) { return e.name == "." || e.name == ".."; }

uint32_t query_directory(uint64_t dir, HostIoStatus* io, uint32_t record, uint32_t length,
                         uint32_t klass, const HostAnsiString* mask, bool restart) {
  if (record == 0) return STATUS_INVALID_PARAMETER;
  io->information = 0;
  if (klass != 1) {
    io->status = STATUS_INVALID_INFO_CLASS;
    return STATUS_INVALID_INFO_CLASS;
  }
  if (!guest_range_valid(record, length)) return STATUS_ACCESS_VIOLATION;
  // The handle's scan, held for this call; one that ended or was dropped while this call waited
  // for it is no longer the handle's, and the handle's scan is looked for again.
  std::shared_ptr<ScanState> s;
  std::unique_lock<std::mutex> use;
  for (;;) {
    s = scan_state_get(dir, true);
    if (!s) return STATUS_INSUFFICIENT_RESOURCES;
    use = std::unique_lock<std::mutex>(s->use, std::try_to_lock);
    if (!use.owns_lock()) {
      g_scans_waiting.fetch_add(1);
      use.lock();
      g_scans_waiting.fetch_sub(1);
    }
    if (scan_listed(s)) break;
    use.unlock();
  }
  auto no_more = [&] {
    scan_free(s);
    io->status = STATUS_NO_MORE_FILES;
    return STATUS_NO_MORE_FILES;
  };
  if (restart || !s->active) {
    s->active = false;
    s->entries.clear();
    s->next = 0;
    const std::string path = file_handle_path(dir, kHostPathMax);
    if (path.empty()) {
      scan_free(s);
      io->status = STATUS_UNSUCCESSFUL;
      return STATUS_UNSUCCESSFUL;
    }
    std::string pattern;
    const bool with_mask = mask != nullptr && mask->Buffer != nullptr;
    if (!directory_scan_pattern(path, with_mask ? mask->Buffer : nullptr,
                                with_mask ? mask->Length : 0, &pattern)) {
      scan_free(s);
      io->status = STATUS_OBJECT_NAME_INVALID;
      return STATUS_OBJECT_NAME_INVALID;
    }
    // The pattern is the folder's path, '\' and the mask; the entries are read through the handle.
    // (Never while another guest thread's rename is half done.)
    bool listed;
    {
      const FilesNamespaceHold names(FilesNamespaceUse::kSee);
      listed = files_os_list(dir, pattern.substr(path.size() + 1), &s->entries);
    }
    if (!listed) return no_more();
    // The program's own files are none of the guest's.
    if (files_holds_own_files(path)) {
      std::erase_if(s->entries, [&path](const FilesOsEntry& e) {
        return files_is_own_file(path + "\\" + files_os_ansi_to_utf8(e.name.data(), e.name.size()));
      });
    }
    s->active = true;
  }
  while (s->next < s->entries.size() && dot_entry(s->entries[s->next])) ++s->next;
  if (s->next >= s->entries.size()) return no_more();
  const FilesOsEntry& e = s->entries[s->next++];
  const size_t full = file_directory_record(e.facts, e.name, kernel_host_ptr(record), length);
  io->status = STATUS_SUCCESS;
  io->information = static_cast<uint32_t>(full);
  return STATUS_SUCCESS;
}

thread_local char t_rename_name[1024];

// True when a target whose folder has the final path `final_target` up to its last '\\' keeps the
// rename of a file in confinement folder `folder` to that folder's own tree: the target is no
// confinement folder (or a drive root's folder) nor a file of the program's own, and its folder
// lies inside `folder`.
bool rename_target_confined(const std::string& folder, const std::string& final_target) {
  const size_t cut = final_target.find_last_of('\\');
  if (cut == std::string::npos || cut == 0 || cut + 1 >= final_target.size()) return false;
  const std::string final_parent = final_target.substr(0, cut);
  return files_confinement_of(final_parent) == folder && !files_is_protected_folder(final_target) &&
         !files_is_own_file(final_target);
}

// True when a rename of the file at final path `from` to `target` keeps to the folder's own tree:
// neither is a confinement folder (or a drive root's folder), and the folder that will hold the
// target, every link followed, lies inside the same confinement folder as the file. The host
// judges the target again while it holds the target's folder (rename_target_confined).
bool rename_confined(const std::string& from, const std::string& target) {
  const std::string folder = files_confinement_of(from);
  if (folder.empty() || files_is_protected_folder(from)) return false;
  std::string parent = target;
  const size_t cut = parent.find_last_of("\\/");
  if (cut == std::string::npos || cut + 1 >= parent.size()) return false;
  const std::string leaf = parent.substr(cut + 1);
  parent.resize(cut);
  const std::string final_parent = files_final_path_of(parent);
  if (final_parent.empty()) return false;
  return rename_target_confined(folder, final_parent + "\\" + leaf);
}

uint32_t file_rename(uint64_t handle, const char* name, uint64_t root, bool replace) {
  if (name == nullptr || name[0] == '\0') return STATUS_INVALID_PARAMETER;
  const std::string current = file_handle_path(handle, kHostPathMax);
  if (current.empty()) return STATUS_INVALID_HANDLE;
  std::string target;
  if (root != 0 || std::strchr(name, '\\') != nullptr || std::strchr(name, ':') != nullptr) {
    if (!object_name_to_host_path(root, name, &target)) return STATUS_OBJECT_PATH_NOT_FOUND;
  } else {
    // A bare name stays in the file's folder.
    const std::string bare = guest_name_trimmed(files_os_ansi_to_utf8(name, std::strlen(name)));
    if (!host_rest_is_safe(bare.c_str()) || bare.find_first_of("/\\") != std::string::npos ||
        bare == ".")
      return STATUS_OBJECT_NAME_INVALID;
    target = current.substr(0, current.find_last_of('\\') + 1) + bare;
  }
  // No other guest thread renames between the judgement of the target and the move, nor looks a
  // name up while the rename is half done.
  const FilesNamespaceHold names(FilesNamespaceUse::kChange);
  const std::string from = files_os_final_path(handle);
  const std::string folder = files_confinement_of(from);
  const auto refused = [&] {
    kernel_log(kKernelLogWarn, "FILE", "rename %s -> %s refused (leaves its folder)",
               current.c_str(), target.c_str());
    return STATUS_ACCESS_DENIED;
  };
  // A file of the program's own is none of the guest's: no rename onto its name, whether it is
  // there or not.
  if (files_names_own_file(target, true) || !rename_confined(from, target)) return refused();
  const FilesOsReach reach = [&folder](const std::string& final_target) {
    return rename_target_confined(folder, final_target);
  };
  if (!files_os_rename(handle, target, replace, reach)) {
    const uint32_t e = files_os_last_error();
    if (e == kHostErrorOutside) return refused();
    return (e == kHostErrorAlreadyExists || e == kHostErrorFileExists) ? STATUS_OBJECT_NAME_COLLISION
           : e == kHostErrorAccessDenied                              ? STATUS_ACCESS_DENIED
                                                                      : STATUS_UNSUCCESSFUL;
  }
  std::fprintf(stderr, "  [FILE] rename %s -> %s\n", current.c_str(), target.c_str());
  return STATUS_SUCCESS;
}

bool keep_position_set_end(uint64_t h, int64_t size) {
  uint64_t position = 0;
  files_os_position(h, &position);
  const bool ok = files_os_seek(h, size) && files_os_set_end_here(h);
  if (!ok || static_cast<int64_t>(position) <= size) files_os_seek(h, static_cast<int64_t>(position));
  return ok;
}

// The status block and the record of an information call: false (with EAX, and the status
// block when it can be written, set to an access violation) when either is not guest memory.
bool info_call_buffers_ok(GuestContext& c, uint32_t iosb, uint32_t record, uint32_t length,
                          const char* what) {
  if (!guest_record_ok(iosb, kIoStatusBlockSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return false;
  }
  if (!guest_buffer_check(record, length, what)) {
    io_status_store(iosb, STATUS_ACCESS_VIOLATION, 0);
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return false;
  }
  return true;
}

}  // namespace

int directory_scans_waiting() { return g_scans_waiting.load(); }

void scan_state_drop(uint64_t handle) {
  std::lock_guard<std::mutex> hold(g_scan_lock);
  for (auto& s : g_scans)
    if (s && s->dir == handle) s.reset();
}

void bridge_NtQueryInformationFile() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  const uint32_t iosb = kernel_arg(c, 1), record = kernel_arg(c, 2), length = kernel_arg(c, 3),
                 klass = kernel_arg(c, 4);
  if (!info_call_buffers_ok(c, iosb, record, length, "NtQueryInformationFile")) return;
  HostIoStatus io;
  uint32_t status;
  if (record == 0) {
    status = STATUS_INVALID_PARAMETER;
  } else if (klass == 14) {
    uint64_t now = 0;
    if (!files_os_position(host, &now)) {
      status = STATUS_UNSUCCESSFUL;
    } else {
      uint8_t r[8];
      for (int i = 0; i < 8; ++i) r[i] = static_cast<uint8_t>(now >> (8 * i));
      status = put_record(record, length, r, 8, &io);
    }
  } else {
    truncate_pending_run(host);
    FileFacts f;
    uint8_t r[56];
    if (!files_os_facts(host, &f)) {
      status = STATUS_UNSUCCESSFUL;
    } else if (klass == 4) {
      status = put_record(record, length, r, file_basic_record(f, r), &io);
    } else if (klass == 5) {
      status = put_record(record, length, r, file_standard_record(f, r), &io);
    } else if (klass == 34) {
      status = put_record(record, length, r, file_network_open_record(f, r), &io);
    } else {
      kernel_log(kKernelLogWarn, "FILE", "NtQueryInformationFile: unhandled class %u", klass);
      status = STATUS_NOT_IMPLEMENTED;
    }
  }
  io_status_store(iosb, io.status, io.information);
  c.g_eax = status;
}

void bridge_NtSetInformationFile() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  const uint32_t iosb = kernel_arg(c, 1), record = kernel_arg(c, 2), length = kernel_arg(c, 3),
                 klass = kernel_arg(c, 4);
  if (!info_call_buffers_ok(c, iosb, record, length, "NtSetInformationFile")) return;
  HostIoStatus io;
  uint32_t status = STATUS_SUCCESS;
  if (klass == 10) {
    if (length < 16) {
      status = STATUS_INFO_LENGTH_MISMATCH;
    } else {
      const int16_t n = static_cast<int16_t>(ld16(record + 8));
      const uint32_t buffer = ld32(record + 12);
      if (n < 1 || n > 1023 || !guest_range_valid(buffer, static_cast<uint32_t>(n))) {
        status = STATUS_OBJECT_NAME_INVALID;
      } else {
        std::memcpy(t_rename_name, kernel_host_ptr(buffer), static_cast<size_t>(n));
        t_rename_name[n] = '\0';
        const uint32_t root_value = ld32(record + 4);
        const uint64_t root =
            (root_value == 0 || root_value == kGuestDosDevicesDirectory) ? 0
                                                                         : handle_to_host(root_value);
        status = file_rename(host, t_rename_name, root, ld8(record) != 0);
        if (status != STATUS_SUCCESS)
          std::fprintf(stderr, "  [FILE] rename to %s -> 0x%08X FAILED\n", t_rename_name, status);
      }
    }
    io_status_store(iosb, status, 0);
    c.g_eax = status;
    return;
  }
  if (record == 0) {
    status = STATUS_INVALID_PARAMETER;
  } else if (klass == 4) {
    if (length < 40) {  // the whole basic-information record
      status = STATUS_INFO_LENGTH_MISMATCH;
    } else {
      int64_t t[3];
      for (int i = 0; i < 3; ++i)
        t[i] = static_cast<int64_t>(uint64_t{ld32(record + 8 * i)} |
                                    uint64_t{ld32(record + 8 * i + 4)} << 32);
      files_os_set_times(host, t);
    }
  } else if (klass == 13 && length < 1) {
    // A record shorter than its class is refused before it is read.
    status = STATUS_INFO_LENGTH_MISMATCH;
  } else if (klass == 13) {
    if (!files_os_set_delete(host, ld8(record) != 0))
      kernel_log(kKernelLogWarn, "FILE", "SetFileDispositionInfo failed: err=%lu",
                 static_cast<unsigned long>(files_os_last_error()));
  } else if (klass == 14 || klass == 19 || klass == 20) {
    if (length < 8) {
      status = STATUS_INFO_LENGTH_MISMATCH;
    } else {
      const int64_t v = static_cast<int64_t>(uint64_t{ld32(record)} | uint64_t{ld32(record + 4)} << 32);
      if (klass == 14) {
        if (!files_os_seek(host, v)) {
          kernel_log(kKernelLogWarn, "FILE", "SetFilePosition failed: offset=%lld err=%lu",
                     static_cast<long long>(v), static_cast<unsigned long>(files_os_last_error()));
          status = STATUS_UNSUCCESSFUL;
        }
      } else if (klass == 19) {
        truncate_pending_run(host);
        if (!files_os_set_allocation(host, v)) keep_position_set_end(host, v);
      } else {
        truncate_pending_take(host);
        if (!keep_position_set_end(host, v)) {
          kernel_log(kKernelLogWarn, "FILE", "SetEndOfFile failed: size=%lld err=%lu",
                     static_cast<long long>(v), static_cast<unsigned long>(files_os_last_error()));
          status = STATUS_UNSUCCESSFUL;
        }
      }
    }
  } else {
    std::fprintf(stderr, "  [FILE] NtSetInformationFile: unhandled class %u\n", klass);
    status = STATUS_NOT_IMPLEMENTED;
  }
  if (status == STATUS_SUCCESS) io.status = STATUS_SUCCESS;
  io_status_store(iosb, io.status, io.information);
  c.g_eax = status;
}

void bridge_NtQueryVolumeInformationFile() {
  GuestContext& c = guest_ctx();
  const uint32_t iosb = kernel_arg(c, 1), record = kernel_arg(c, 2), length = kernel_arg(c, 3),
                 klass = kernel_arg(c, 4);
  if (!info_call_buffers_ok(c, iosb, record, length, "NtQueryVolumeInformationFile")) return;
  HostIoStatus io;
  uint32_t status;
  if (record == 0) {
    status = STATUS_INVALID_PARAMETER;
  } else if (klass != 3) {
    kernel_log(kKernelLogWarn, "FILE", "NtQueryVolumeInformationFile: unhandled class %u", klass);
    status = STATUS_NOT_IMPLEMENTED;
  } else {
    // The title's saves go to the save folder: report the free space of its volume.
    uint64_t t = uint64_t{0x100000} * kVolumeUnitBytes, a = uint64_t{0x80000} * kVolumeUnitBytes;
    const std::string& save = paths_save_dir();
    uint64_t total = 0, available = 0;
    if (files_os_disk_space(save.empty() ? std::string(".") : save + "\\", &total, &available)) {
      t = total;
      a = available;
    }
    uint8_t r[24];
    status = put_record(record, length, r, volume_size_record(t, a, r), &io);
  }
  io_status_store(iosb, io.status, io.information);
  c.g_eax = status;
}

void bridge_NtQueryDirectoryFile() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  const uint32_t iosb = kernel_arg(c, 4), record = kernel_arg(c, 5), length = kernel_arg(c, 6),
                 klass = kernel_arg(c, 7), mask_va = kernel_arg(c, 8),
                 restart = kernel_arg(c, 9) & 0xFF;
  // The status block and the mask are checked before the first access: a mask whose text lies
  // outside guest memory is refused rather than taken as no mask (which would list everything).
  // A mask without a buffer still means no mask.
  if (!guest_record_ok(iosb, kIoStatusBlockSize) || !guest_record_ok(mask_va, kAnsiStringSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  HostAnsiString mask;
  if (mask_va != 0) {
    mask.Length = ld16(mask_va);
    mask.MaximumLength = ld16(mask_va + 2);
    const uint32_t b = ld32(mask_va + 4);
    if (b != 0 && mask.Length != 0 && !guest_range_valid(b, mask.Length)) {
      c.g_eax = STATUS_ACCESS_VIOLATION;
      return;
    }
    if (b != 0) mask.Buffer = reinterpret_cast<const char*>(kernel_host_ptr(b));
  }
  HostIoStatus io;
  const uint32_t status =
      query_directory(host, &io, record, length, klass, mask_va ? &mask : nullptr, restart != 0);
  io_status_store(iosb, io.status, io.information);
  c.g_eax = status;
}

void bridge_NtFsControlFile() {
  GuestContext& c = guest_ctx();
  const uint32_t code = kernel_arg(c, 5);
  if (!guest_record_ok(kernel_arg(c, 4), kIoStatusBlockSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  std::fprintf(stderr, "  [FILE] NtFsControlFile(0x%X) - stub\n", code);
  io_status_store(kernel_arg(c, 4), STATUS_NOT_SUPPORTED, 0);
  c.g_eax = STATUS_NOT_SUPPORTED;
}

void bridge_NtDeviceIoControlFile() {
  GuestContext& c = guest_ctx();
  const uint32_t handle = kernel_arg(c, 0), iosb = kernel_arg(c, 4), code = kernel_arg(c, 5),
                 in_length = kernel_arg(c, 7), out = kernel_arg(c, 8),
                 out_length = kernel_arg(c, 9);
  auto finish = [&](uint32_t status, uint32_t information) {
    io_status_store(iosb, status, information);
    c.g_eax = status;
  };
  if (!guest_record_ok(iosb, kIoStatusBlockSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  if (handle == kDvdDeviceHandle) {
    std::fprintf(stderr, "  [FILE] DVD device IOCTL 0x%X (in=%u out=%u) -> STATUS_SUCCESS\n", code,
                 in_length, out_length);
    if (out != 0 && out_length != 0 && guest_range_valid(out, out_length))
      std::memset(kernel_host_ptr(out), 0, out_length);
    return finish(STATUS_SUCCESS, out_length);
  }
  if (code == 0x70000 || code == 0x74004) {
    const uint32_t need = code == 0x70000 ? 24 : 32;
    if (out == 0 || out_length < need || !guest_range_valid(out, need))
      return finish(STATUS_BUFFER_TOO_SMALL, 0);
    uint8_t r[32];
    if (code == 0x70000) {
      disk_geometry_record(r);
    } else {
      uint64_t size = 0;
      if (!files_os_size(handle_to_host(handle), &size)) size = 0;
      partition_information_record(size, r);
    }
    std::memcpy(kernel_host_ptr(out), r, need);
    return finish(STATUS_SUCCESS, need);
  }
  std::fprintf(stderr, "  [FILE] NtDeviceIoControlFile(0x%X) - unhandled\n", code);
  finish(STATUS_NOT_SUPPORTED, 0);
}

std::span<const KernelBridgeEntry> kernel_bridges_info() {
  static const KernelBridgeEntry table[] = {
      {196, bridge_NtDeviceIoControlFile},  {200, bridge_NtFsControlFile},
      {207, bridge_NtQueryDirectoryFile},   {211, bridge_NtQueryInformationFile},
      {218, bridge_NtQueryVolumeInformationFile}, {226, bridge_NtSetInformationFile},
  };
  return table;
}
