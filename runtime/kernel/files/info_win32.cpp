// File information, directory scans and device controls on the Windows file API (see info.h).
// The kernel status constants come before windows.h, which defines some of the same names.
#include "runtime/kernel/ntstatus.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/files_win32.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/threads/handles.h"

namespace {

// Answers the guest's NT calls for file information, directory listing, volume size and device
// control with Win32 calls. A bridge reads its arguments with kernel_arg, checks the guest memory
// it will touch, builds the answer in a local buffer and copies it out, then stores the status
// block and puts the status in g_eax. Directory listing is the part that keeps state between
// calls: query_directory continues a host search held in a ScanState slot, found by the
// directory's handle, until the search ends or scan_state_drop releases it. Renames pass through
// rename_confined before the host is asked to move anything.
struct ScanState {
  uint64_t dir = 0;
  HANDLE find = nullptr;  // null: free
  // Set only after FindFirstFileW has succeeded, so a true value means `find` is a search that
  // FindNextFileW can continue.
  bool active = false;
  WIN32_FIND_DATAW data{};
};
// One slot per directory handle being listed. `find` tells a slot's state: null is free,
// INVALID_HANDLE_VALUE is claimed without a host search, and other values are an open search that
// must be closed with FindClose.
ScanState g_scans[kScanTableSize];
// Held while a slot is looked up, claimed or released. std::mutex is not recursive, so
// scan_state_get, scan_free and scan_state_drop must not call one another while they hold it.
std::mutex g_scan_lock;

// Joins the two halves of a FILETIME into one count of 100 ns units: high 1 and low 2 give
// 4294967298. The high half is widened before the shift, since shifting a 32-bit value by 32 is
// undefined.
int64_t ft(const FILETIME& t) {
  return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

// Fills the facts from an open handle with a single host call, so times, size, attributes and link
// count come from the same query. On failure `f` is left as it was and the caller must not build a
// record from it.
bool facts_of(HANDLE h, FileFacts* f) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  f->creation = ft(info.ftCreationTime);
  f->last_access = ft(info.ftLastAccessTime);
  f->last_write = ft(info.ftLastWriteTime);
  f->size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  f->attributes = info.dwFileAttributes;
  f->links = info.nNumberOfLinks;
  return true;
}

// Copies a record image into a guest buffer that holds at least its size.
uint32_t put_record(uint32_t guest, uint32_t length, const uint8_t* record, size_t size,
                    HostIoStatus* io) {
  // A short buffer gets nothing, not a partial record, and `io` keeps what it held before the
  // call.
  if (length < size) return STATUS_INFO_LENGTH_MISMATCH;
  std::memcpy(kernel_host_ptr(guest), record, size);
  io->status = STATUS_SUCCESS;
  io->information = static_cast<uint32_t>(size);
  return STATUS_SUCCESS;
}

// Looks for the handle's own slot first, so that repeated calls continue one search, and claims a
// free slot only when there is none and `create` is set. Null means no slot was found or, when
// creating, that all kScanTableSize slots are taken.
ScanState* scan_state_get(uint64_t dir, bool create) {
  std::lock_guard<std::mutex> hold(g_scan_lock);
  for (ScanState& s : g_scans)
    if (s.find != nullptr && s.dir == dir) return &s;
  if (!create) return nullptr;
  for (ScanState& s : g_scans)
    if (s.find == nullptr) {
      s.dir = dir;
      s.active = false;
      // A null `find` would leave the slot looking free, and the next caller could claim it for
      // another directory. The placeholder reserves it until FindFirstFileW supplies a real search
      // handle.
      s.find = INVALID_HANDLE_VALUE;  // taken; no host scan yet
      return &s;
    }
  return nullptr;
}

// Closes the host search, if one was opened, and makes the slot free again. The placeholder value
// is not a search handle, so it must not reach FindClose.
void scan_free(ScanState* s) {
  std::lock_guard<std::mutex> hold(g_scan_lock);
  if (s->find != nullptr && s->find != INVALID_HANDLE_VALUE) FindClose(s->find);
  s->find = nullptr;
  s->active = false;
  s->dir = 0;
}

// Recognises the "." and ".." entries that the host lists in a folder; query_directory steps over
// them, so the guest does not see them.
bool dot_entry(const WIN32_FIND_DATAW& d) {
  return wcscmp(d.cFileName, L".") == 0 || wcscmp(d.cFileName, L"..") == 0;
}

// Reports one directory entry per call. The first call, or a restart, opens a host search from the
// handle's path and the mask; later calls take the next entry and do not look at the mask again.
// When the entries run out the slot is freed, so a further call on the same handle begins a new
// listing. Only class 1 is served.
uint32_t query_directory(uint64_t dir, HostIoStatus* io, uint32_t record, uint32_t length,
                         uint32_t klass, const HostAnsiString* mask, bool restart) {
  if (record == 0) return STATUS_INVALID_PARAMETER;
  io->information = 0;
  if (klass != 1) {
    io->status = STATUS_INVALID_INFO_CLASS;
    return STATUS_INVALID_INFO_CLASS;
  }
  if (!guest_range_valid(record, length)) return STATUS_ACCESS_VIOLATION;
  ScanState* s = scan_state_get(dir, true);
  if (s == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  // Shared by the three places where the listing can end: no match at the start, no next entry,
  // and nothing left after the dot entries. Freeing the slot here keeps finished listings from
  // using up the table.
  auto no_more = [&] {
    scan_free(s);
    io->status = STATUS_NO_MORE_FILES;
    return STATUS_NO_MORE_FILES;
  };
  bool have = false;
  if (!restart && s->active) {
    if (!FindNextFileW(s->find, &s->data)) return no_more();
    have = true;
  } else {
    // On a restart the old search is still open and has to be closed before its handle is
    // overwritten, or it would leak. A newly claimed slot holds only the placeholder and skips
    // this.
    if (s->find != INVALID_HANDLE_VALUE) FindClose(s->find);
    s->find = INVALID_HANDLE_VALUE;
    const std::string path = files_handle_path(files_handle(dir), MAX_PATH);
    if (path.empty()) {
      scan_free(s);
      io->status = STATUS_UNSUCCESSFUL;
      return STATUS_UNSUCCESSFUL;
    }
    std::string pattern;
    const bool with_mask = mask != nullptr && mask->Buffer != nullptr;
    if (!directory_scan_pattern(path, with_mask ? mask->Buffer : nullptr,
                                with_mask ? mask->Length : 0, &pattern)) {
      // The slot was claimed above, so this refusal must give it back; otherwise a bad mask would
      // hold it until the directory handle is dropped.
      scan_free(s);
      io->status = STATUS_OBJECT_NAME_INVALID;
      return STATUS_OBJECT_NAME_INVALID;
    }
    // FindFirstFileW opens the search and also delivers the first entry into `data`. That is why
    // `have` becomes true here without a FindNextFileW call, which would skip that entry.
    HANDLE f = FindFirstFileW(files_wide(pattern).c_str(), &s->data);
    if (f == INVALID_HANDLE_VALUE) return no_more();
    s->find = f;
    s->active = true;
    have = true;
  }
  while (have && dot_entry(s->data)) have = FindNextFileW(s->find, &s->data) != 0;
  if (!have) return no_more();

  char name[MAX_PATH];
  // The length -1 makes the conversion include the terminating zero, so `n` counts it: "abc" gives
  // 4, and the name passed on is n - 1 = 3 bytes long. The guest gets the name in the host's ANSI
  // code page.
  int n = WideCharToMultiByte(CP_ACP, 0, s->data.cFileName, -1, name, MAX_PATH, nullptr, nullptr);
  // A failed conversion is turned into an empty name. Setting n to 1 keeps n - 1 at 0; with n at 0
  // the cast to size_t would produce a huge length.
  if (n <= 0) n = 1, name[0] = '\0';
  FileFacts f;
  f.creation = ft(s->data.ftCreationTime);
  f.last_access = ft(s->data.ftLastAccessTime);
  f.last_write = ft(s->data.ftLastWriteTime);
  f.size = (uint64_t{s->data.nFileSizeHigh} << 32) | s->data.nFileSizeLow;
  f.attributes = s->data.dwFileAttributes;
  const size_t full =
      file_directory_record(f, std::string(name, static_cast<size_t>(n - 1)),
                            kernel_host_ptr(record), length);
  io->status = STATUS_SUCCESS;
  // This is the full size returned by file_directory_record, which can exceed `length` when the
  // name did not fit.
  io->information = static_cast<uint32_t>(full);
  return STATUS_SUCCESS;
}

// Holds the guest's rename target with a terminator added: at most 1023 bytes of name and the
// zero. Each thread has its own, so renames on two threads do not overwrite each other's name.
thread_local char t_rename_name[1024];

// True when a rename of the file at final path `from` to `target` keeps to the folder's own tree:
// neither is a confinement folder (or a drive root's folder), and the folder that will hold the
// target, every link followed, lies inside the same confinement folder as the file.
bool rename_confined(const std::wstring& from, const std::string& target) {
  const std::wstring folder = files_confinement_of(from);
  if (folder.empty() || files_is_protected_folder(from)) return false;
  std::wstring parent = files_wide(target);
  const size_t cut = parent.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut + 1 >= parent.size()) return false;
  const std::wstring leaf = parent.substr(cut + 1);
  parent.resize(cut);
  // Opens the target's parent folder just to ask for its final path. Access 0 is enough for that,
  // full sharing avoids blocking other users of the folder, and FILE_FLAG_BACKUP_SEMANTICS is
  // required for CreateFileW to open a directory. A parent that does not exist fails here, and the
  // rename is refused.
  HANDLE p = CreateFileW(parent.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (p == INVALID_HANDLE_VALUE) return false;
  const std::wstring final_parent = files_final_path(p);
  CloseHandle(p);
  // The leaf is joined to the resolved parent, not to the path as given, so the protected-folder
  // test sees where the target would really be. The target itself need not exist yet.
  const std::wstring final_target = final_parent + L"\\" + leaf;
  return files_confinement_of(final_parent) == folder && !files_is_protected_folder(final_target);
}

// Works out the host path of the target, checks that it stays in the file's tree, then renames
// through the open handle and falls back to a move by path. A name with a root handle, a backslash
// or a colon is translated as a guest object name; otherwise it is taken as a bare file name. Host
// errors are mapped to the kernel status the guest expects.
uint32_t file_rename(uint64_t handle, const char* name, uint64_t root, bool replace) {
  if (name == nullptr || name[0] == '\0') return STATUS_INVALID_PARAMETER;
  HANDLE h = files_handle(handle);
  const std::string current = files_handle_path(h, MAX_PATH);
  if (current.empty()) return STATUS_INVALID_HANDLE;
  std::string target;
  if (root != 0 || std::strchr(name, '\\') != nullptr || std::strchr(name, ':') != nullptr) {
    if (!object_name_to_host_path(root, name, &target)) return STATUS_OBJECT_PATH_NOT_FOUND;
  } else {
    // A bare name stays in the file's folder.
    const std::string bare = files_os_ansi_to_utf8(name, std::strlen(name));
    if (!host_rest_is_safe(bare.c_str()) || bare.find_first_of("/\\") != std::string::npos ||
        bare == ".")
      return STATUS_OBJECT_NAME_INVALID;
    // The + 1 keeps the last backslash of the current path: C:\g\a.bin with the bare name b.bin
    // becomes C:\g\b.bin.
    target = current.substr(0, current.find_last_of('\\') + 1) + bare;
  }
  if (!rename_confined(files_final_path(h), target)) {
    kernel_log(kKernelLogWarn, "FILE", "rename %s -> %s refused (leaves its folder)",
               current.c_str(), target.c_str());
    return STATUS_ACCESS_DENIED;
  }
  const std::wstring wide = files_wide(target);
  // FILE_RENAME_INFO ends in a one-character name array, so the block is the structure plus the
  // name's bytes. The vector starts zeroed, which leaves a terminator after the name although the
  // copy below leaves it out.
  std::vector<uint8_t> block(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = nullptr;
  // Counted in bytes without the terminator, not in characters: a name of 10 characters gives 20.
  info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t) - sizeof(wchar_t));
  BOOL ok = SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(block.size()));
  if (!ok)
    ok = MoveFileExW(files_wide(current).c_str(), wide.c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!ok) {
    const DWORD e = GetLastError();
    // 183 is ERROR_ALREADY_EXISTS, 80 is ERROR_FILE_EXISTS and 5 is ERROR_ACCESS_DENIED.
    return (e == 183 || e == 80) ? STATUS_OBJECT_NAME_COLLISION
           : e == 5              ? STATUS_ACCESS_DENIED
                                 : STATUS_UNSUCCESSFUL;
  }
  std::fprintf(stderr, "  [FILE] rename %s -> %s\n", current.c_str(), target.c_str());
  return STATUS_SUCCESS;
}

// SetEndOfFile cuts or extends the file at the current position, so the position is saved, moved
// to `size` and then put back. With the position at 100, a new size of 400 restores 100, while a
// size of 40 leaves it at the new end, 40, because 100 would lie past the end. If the change
// fails, the old position is restored in either case.
bool keep_position_set_end(HANDLE h, int64_t size) {
  LARGE_INTEGER zero{}, position{}, at;
  SetFilePointerEx(h, zero, &position, FILE_CURRENT);
  at.QuadPart = size;
  const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  if (!ok || position.QuadPart <= size) SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
  return ok;
}

}  // namespace

// Releases the slot so that a later handle with the same value does not continue an old listing.
// It clears the fields itself instead of calling scan_free, which would lock g_scan_lock a second
// time and deadlock.
void scan_state_drop(uint64_t handle) {
  std::lock_guard<std::mutex> hold(g_scan_lock);
  for (ScanState& s : g_scans) {
    if (s.find == nullptr || s.dir != handle) continue;
    if (s.find != INVALID_HANDLE_VALUE) FindClose(s.find);
    s.find = nullptr;
    s.active = false;
    s.dir = 0;
  }
}

void bridge_NtQueryInformationFile() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  const uint32_t iosb = kernel_arg(c, 1), record = kernel_arg(c, 2), length = kernel_arg(c, 3),
                 klass = kernel_arg(c, 4);
  if (!guest_record_ok(iosb, kIoStatusBlockSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  if (!guest_buffer_check(record, length, "NtQueryInformationFile")) {
    io_status_store(iosb, STATUS_ACCESS_VIOLATION, 0);
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  HostIoStatus io;
  uint32_t status;
  HANDLE h = files_handle(host);
  if (record == 0) {
    status = STATUS_INVALID_PARAMETER;
  } else if (klass == 14) {
    LARGE_INTEGER zero{}, now{};
    if (!SetFilePointerEx(h, zero, &now, FILE_CURRENT)) {
      status = STATUS_UNSUCCESSFUL;
    } else {
      uint8_t r[8];
      for (int i = 0; i < 8; ++i) r[i] = static_cast<uint8_t>(uint64_t(now.QuadPart) >> (8 * i));
      status = put_record(record, length, r, 8, &io);
    }
  } else {
    // Has to come before facts_of, so that the facts are read after whatever it does to the file.
    truncate_pending_run(host);
    FileFacts f;
    // Sized for the largest of the three records, the 56 bytes of class 34; the others need 40 and
    // 24.
    uint8_t r[56];
    if (!facts_of(h, &f)) {
      status = STATUS_UNSUCCESSFUL;
    } else if (klass == 4) {
      // The record builder fills `r` and returns its size while the arguments are evaluated, so
      // the image is complete before put_record copies it.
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
  if (!guest_record_ok(iosb, kIoStatusBlockSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  if (!guest_buffer_check(record, length, "NtSetInformationFile")) {
    io_status_store(iosb, STATUS_ACCESS_VIOLATION, 0);
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  HostIoStatus io;
  uint32_t status = STATUS_SUCCESS;
  HANDLE h = files_handle(host);
  // Rename writes its own status block and returns early. Its record is 16 bytes: the replace flag
  // at 0, the root handle at 4, the name's length at 8 and the guest address of its text at 12.
  if (klass == 10) {
    if (length < 16) {
      status = STATUS_INFO_LENGTH_MISMATCH;
    } else {
      // The length is read as signed, so values from 0x8000 up turn negative and fail the n < 1
      // test. The upper limit of 1023 leaves room for the terminator in t_rename_name.
      const int16_t n = static_cast<int16_t>(ld16(record + 8));
      const uint32_t buffer = ld32(record + 12);
      if (n < 1 || n > 1023 || !guest_range_valid(buffer, static_cast<uint32_t>(n))) {
        status = STATUS_OBJECT_NAME_INVALID;
      } else {
        std::memcpy(t_rename_name, kernel_host_ptr(buffer), static_cast<size_t>(n));
        t_rename_name[n] = '\0';
        const uint32_t root_value = ld32(record + 4);
        // Zero and the DOS devices directory both mean that the name is not relative to an opened
        // folder, so file_rename gets 0 as its root.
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
      // The record begins with creation, last access and last write time, 8 bytes each with the
      // low half first, at offsets 0, 8 and 16. The remaining fields are not applied.
      FILETIME t[3];
      for (int i = 0; i < 3; ++i) {
        t[i].dwLowDateTime = ld32(record + 8 * i);
        t[i].dwHighDateTime = ld32(record + 8 * i + 4);
      }
      SetFileTime(h, &t[0], &t[1], &t[2]);
    }
  } else if (klass == 13 && length < 1) {
    // A record shorter than its class is refused before it is read.
    status = STATUS_INFO_LENGTH_MISMATCH;
  } else if (klass == 13) {
    FILE_DISPOSITION_INFO d;
    d.DeleteFile = ld8(record) != 0;
    if (!SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d))
      kernel_log(kKernelLogWarn, "FILE", "SetFileDispositionInfo failed: err=%lu",
                 static_cast<unsigned long>(GetLastError()));
  } else if (klass == 14 || klass == 19 || klass == 20) {
    if (length < 8) {
      status = STATUS_INFO_LENGTH_MISMATCH;
    } else {
      // Position, allocation size and end of file share this layout, a 64-bit value with the low
      // half first: low 0 and high 1 give 4294967296.
      const int64_t v = static_cast<int64_t>(uint64_t{ld32(record)} | uint64_t{ld32(record + 4)} << 32);
      if (klass == 14) {
        LARGE_INTEGER at;
        at.QuadPart = v;
        if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) {
          kernel_log(kKernelLogWarn, "FILE", "SetFilePosition failed: offset=%lld err=%lu",
                     static_cast<long long>(v), static_cast<unsigned long>(GetLastError()));
          status = STATUS_UNSUCCESSFUL;
        }
      } else if (klass == 19) {
        truncate_pending_run(host);
        FILE_ALLOCATION_INFO a;
        a.AllocationSize.QuadPart = v;
        // If the host does not accept the allocation size, the file's end is set to that size
        // instead, with the position kept where possible.
        if (!SetFileInformationByHandle(h, FileAllocationInfo, &a, sizeof a))
          keep_position_set_end(h, v);
      } else {
        truncate_pending_take(host);
        if (!keep_position_set_end(h, v)) {
          kernel_log(kKernelLogWarn, "FILE", "SetEndOfFile failed: size=%lld err=%lu",
                     static_cast<long long>(v), static_cast<unsigned long>(GetLastError()));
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

// Does not read the handle argument: whichever volume the guest asks about, the answer describes
// the save folder's volume. Only class 3 is served.
void bridge_NtQueryVolumeInformationFile() {
  GuestContext& c = guest_ctx();
  const uint32_t iosb = kernel_arg(c, 1), record = kernel_arg(c, 2), length = kernel_arg(c, 3),
                 klass = kernel_arg(c, 4);
  if (!guest_record_ok(iosb, kIoStatusBlockSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  if (!guest_buffer_check(record, length, "NtQueryVolumeInformationFile")) {
    io_status_store(iosb, STATUS_ACCESS_VIOLATION, 0);
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  HostIoStatus io;
  uint32_t status;
  if (record == 0) {
    status = STATUS_INVALID_PARAMETER;
  } else if (klass != 3) {
    kernel_log(kKernelLogWarn, "FILE", "NtQueryVolumeInformationFile: unhandled class %u", klass);
    status = STATUS_NOT_IMPLEMENTED;
  } else {
    // The title's saves go to the save folder: report the free space of its volume.
    ULARGE_INTEGER available{}, total{}, free_bytes{};
    // Used when the host cannot report the space: 0x100000 units of 16384 bytes make 16 GiB in
    // total, and half as many units make 8 GiB available.
    uint64_t t = uint64_t{0x100000} * kVolumeUnitBytes, a = uint64_t{0x80000} * kVolumeUnitBytes;
    const std::string& save = paths_save_dir();
    const std::wstring where = files_wide(save.empty() ? std::string(".") : save + "\\");
    // The first result is the space available to the calling user, which quotas can make smaller
    // than the volume's free space. That is the figure passed on; `free_bytes` is not used.
    if (GetDiskFreeSpaceExW(where.c_str(), &available, &total, &free_bytes)) {
      t = total.QuadPart;
      a = available.QuadPart;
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
    // Points straight into guest memory without a copy. The text is not zero-terminated, so Length
    // has to travel with it.
    if (b != 0) mask.Buffer = reinterpret_cast<const char*>(kernel_host_ptr(b));
  }
  HostIoStatus io;
  const uint32_t status =
      query_directory(host, &io, record, length, klass, mask_va ? &mask : nullptr, restart != 0);
  io_status_store(iosb, io.status, io.information);
  c.g_eax = status;
}

// Carries out no file system control: with a valid status block, each code is logged and answered
// with STATUS_NOT_SUPPORTED.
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
  // The DVD device is recognised by its guest handle value, before any translation to a host
  // handle. Whatever the code, the request succeeds, and an output buffer in guest memory is
  // filled with zeros.
  if (handle == kDvdDeviceHandle) {
    std::fprintf(stderr, "  [FILE] DVD device IOCTL 0x%X (in=%u out=%u) -> STATUS_SUCCESS\n", code,
                 in_length, out_length);
    if (out != 0 && out_length != 0 && guest_range_valid(out, out_length))
      std::memset(kernel_host_ptr(out), 0, out_length);
    return finish(STATUS_SUCCESS, out_length);
  }
  if (code == 0x70000 || code == 0x74004) {
    // The geometry record takes 24 bytes and the partition record 32. `r` has room for the larger,
    // and only `need` bytes are copied, so a 24-byte guest buffer is not overrun.
    const uint32_t need = code == 0x70000 ? 24 : 32;
    if (out == 0 || out_length < need || !guest_range_valid(out, need))
      return finish(STATUS_BUFFER_TOO_SMALL, 0);
    uint8_t r[32];
    if (code == 0x70000) {
      disk_geometry_record(r);
    } else {
      LARGE_INTEGER size{};
      // The partition's size is the size of the file behind the handle, or 0 when the host cannot
      // tell it.
      if (!GetFileSizeEx(files_handle(handle_to_host(handle)), &size)) size.QuadPart = 0;
      partition_information_record(static_cast<uint64_t>(size.QuadPart), r);
    }
    std::memcpy(kernel_host_ptr(out), r, need);
    return finish(STATUS_SUCCESS, need);
  }
  std::fprintf(stderr, "  [FILE] NtDeviceIoControlFile(0x%X) - unhandled\n", code);
  finish(STATUS_NOT_SUPPORTED, 0);
}

std::span<const KernelBridgeEntry> kernel_bridges_info() {
  // Static because the returned span only refers to the table and does not own it; a local array
  // would be gone when the function returns.
  static const KernelBridgeEntry table[] = {
      {196, bridge_NtDeviceIoControlFile},  {200, bridge_NtFsControlFile},
      {207, bridge_NtQueryDirectoryFile},   {211, bridge_NtQueryInformationFile},
      {218, bridge_NtQueryVolumeInformationFile}, {226, bridge_NtSetInformationFile},
  };
  return table;
}
