// Opening files on the Windows file API (see open.h).
// The kernel status constants come before windows.h, which defines some of the same names.
#include "runtime/kernel/ntstatus.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/env_switches.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/files_win32.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/overlay.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/threads/handles.h"

namespace {

// The guest return address of the kernel call in progress.
uint32_t kernel_return_address() { return guest_ctx().g_kernel_ret; }

// Turns a failed CreateFileW into the NT status for the caller. The status put in io is fixed,
// while the returned one depends on the Win32 error; guest_file_open hands the guest the returned
// one when it is negative.
uint32_t open_failed(const std::string& path, HostIoStatus* io) {
  // Read before anything else, since the logging below may make Win32 calls that replace the
  // thread's last error.
  const DWORD error = GetLastError();
  file_last_open_error_set(error);
  kernel_log(kKernelLogWarn, "FILE", "NtCreateFile FAILED: %s (err=%lu)", path.c_str(),
             static_cast<unsigned long>(error));
  io->status = STATUS_OBJECT_NAME_NOT_FOUND;
  io->information = 0;
  return file_open_error_status(error);
}

// A path that leads outside its folder through a link: nothing is opened or created.
uint32_t open_refused(const std::string& path, HostIoStatus* io) {
  // Set by hand because a refusal comes from the confinement check and not from a failing
  // CreateFileW, so GetLastError would say nothing useful. file_open_logged prints this value.
  file_last_open_error_set(ERROR_ACCESS_DENIED);
  kernel_log(kKernelLogWarn, "FILE", "NtCreateFile refused (leads outside its folder): %s",
             path.c_str());
  io->status = STATUS_ACCESS_DENIED;
  io->information = 0;
  return STATUS_ACCESS_DENIED;
}

// Opens `path` as CreateFileW does, then keeps the handle only when its final path lies inside a
// confinement folder; INVALID_HANDLE_VALUE with *refused set otherwise.
HANDLE open_confined(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                     DWORD flags, bool* refused) {
  // The check needs an open handle, because links are resolved by the open itself. With a creating
  // disposition the file would already exist by then, so nt_create_file_host checks the parent
  // folder before such calls. *refused is set here but not cleared: the caller must start it at
  // false.
  HANDLE h = CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
  if (h != INVALID_HANDLE_VALUE && !files_handle_confined(h)) {
    CloseHandle(h);
    *refused = true;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

// Joins a relative name to the directory behind `root`; without a root, or with a name starting
// with a backslash or a drive such as "D:", xbox_path_to_host translates the name. With a root
// open on C:\game, "save\a.dat" becomes C:\game\save\a.dat. An empty name counts as relative, and
// testing name[0] first keeps name[1] from being read past its end.
bool object_name_to_host_path(uint64_t root, const char* name, std::string* out) {
  if (name == nullptr) return false;
  const bool relative =
      name[0] != '\\' && !(name[0] != '\0' && name[1] == ':');
  if (root != 0 && relative) {
    std::string base = files_handle_path(files_handle(root), MAX_PATH - 1);
    // A root handle without a known path fails the call; otherwise the name would be resolved
    // against nothing.
    if (base.empty()) return false;
    // The name stays inside the root directory; it is checked as the host will see it.
    const std::string rest = files_os_ansi_to_utf8(name, std::strlen(name));
    if (!host_rest_is_safe(rest.c_str())) return false;
    if (base.back() != '\\') base += '\\';
    std::string path = base + rest;
    // The limit is measured on the wide form that CreateFileW receives, not on the UTF-8 bytes,
    // which can be more numerous.
    if (files_wide(path).size() >= kHostPathMax) return false;
    *out = std::move(path);
    return true;
  }
  return xbox_path_to_host(name, out);
}

namespace {

// The NtCreateFile back end; *handle gets the host handle on success.
uint32_t nt_create_file_host(uint64_t* handle, uint32_t desired, const HostObjectAttributes* attr,
                             HostIoStatus* io, uint32_t file_attributes, uint32_t share,
                             uint32_t disposition, uint32_t options) {
  if (handle == nullptr || attr == nullptr) return STATUS_INVALID_PARAMETER;
  std::string path;
  const char* name = attr->ObjectName != nullptr ? attr->ObjectName->Buffer : nullptr;
  // The early failures up to here leave io unset, so a caller may read it only after a successful
  // status.
  if (!object_name_to_host_path(attr->RootDirectory, name, &path)) {
    kernel_log(kKernelLogError, "FILE", "NtCreateFile: path translation failed");
    return STATUS_OBJECT_PATH_NOT_FOUND;
  }
  // The hidden list is matched against the translated host path, before the disk is touched. A
  // match looks to the guest like a file that does not exist, even for a creating disposition.
  hidden_files_load();
  if (hidden_file_match(path)) {
    io->status = STATUS_OBJECT_NAME_NOT_FOUND;
    io->information = 0;
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  const std::wstring wide = files_wide(path);
  const DWORD access = file_access_map(desired);
  // The low three bits (read 1, write 2, delete 4) have the same values in NT and Win32, so
  // masking is enough.
  const DWORD sharing = share & 7;

  if (options & 1) {  // FILE_DIRECTORY_FILE
    std::wstring dir = wide;
    const DWORD a = GetFileAttributesW(dir.c_str());
    // A directory open that lands on a plain file falls back to the folder holding it:
    // C:\game\disc.iso becomes C:\game. A path that does not exist keeps its name, so that it can
    // be created below.
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
      const size_t cut = dir.find_last_of(L'\\');
      if (cut != std::wstring::npos && cut != 0) dir.resize(cut);
      kernel_log(kKernelLogInfo, "FILE",
                 "NtCreateFile: directory open of a device image, using its containing directory "
                 "instead");
    }
    bool refused = false;
    // The parent must be checked first, because CreateDirectoryW gives no handle to check
    // afterwards. Its result is not looked at: the open that follows decides whether there is a
    // usable directory.
    if (disposition == 2 || disposition == 3) {
      if (!files_parent_confined(files_utf8(dir.c_str()))) return open_refused(path, io);
      CreateDirectoryW(dir.c_str(), nullptr);
    }
    // CreateFileW opens directories only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE h = open_confined(dir, access, sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             &refused);
    if (refused) return open_refused(path, io);
    if (h == INVALID_HANDLE_VALUE) return open_failed(path, io);
    *handle = files_host(h);
    read_overlay_detach(*handle);
  } else {
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (file_attributes & 1) flags |= FILE_ATTRIBUTE_READONLY;
    if (options & 8) flags |= FILE_FLAG_NO_BUFFERING;
    HANDLE h = INVALID_HANDLE_VALUE;
    bool refused = false;
    // Dispositions other than open and overwrite may create the file: its folder is checked first.
    if (disposition != 1 && disposition != 4 && !files_parent_confined(path))
      return open_refused(path, io);
    // A non-empty file about to be overwritten is opened without truncation first, so that the cut
    // can be postponed. The mask covers GENERIC_WRITE (0x40000000), GENERIC_ALL (0x10000000) and
    // FILE_WRITE_DATA (2), because SetEndOfFile needs write access to the data. Empty or absent
    // files and directories take the ordinary open below.
    if (file_disposition_truncates(disposition) && (access & 0x50000002u) != 0) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0)) {
        h = open_confined(wide, access, sharing, OPEN_EXISTING, flags, &refused);
        if (refused) return open_refused(path, io);
        if (h != INVALID_HANDLE_VALUE) {
          // Windows reuses handle values after a close, so an entry kept under this value is taken
          // out before the new one goes in. If truncate_pending_add returns false, the file is
          // emptied at once.
          truncate_pending_take(files_host(h));
          if (!truncate_pending_add(files_host(h))) file_truncate_keep_position(files_host(h));
        }
      }
    }
    // Reached with no handle either because the case above did not apply or because its open
    // failed without a refusal; the mapped disposition then gets its own try, and its error is the
    // one reported.
    if (h == INVALID_HANDLE_VALUE) {
      h = open_confined(wide, access, sharing, file_disposition_map(disposition), flags, &refused);
      if (refused) return open_refused(path, io);
      if (h == INVALID_HANDLE_VALUE) return open_failed(path, io);
      truncate_pending_take(files_host(h));
    }
    *handle = files_host(h);
    read_overlay_attach(*handle, path);
  }
  io->status = STATUS_SUCCESS;
  io->information = disposition == 2 ? 2 : 1;
  return STATUS_SUCCESS;
}

// Reads the guest's structures, opens the file and writes handle and status back. *name_out is set
// before the first check, so that the caller can name the file in failure lines too; it may be
// null.
uint32_t guest_file_open(uint32_t handle_ptr, uint32_t desired, uint32_t attributes,
                         uint32_t iosb, uint32_t file_attributes, uint32_t share,
                         uint32_t disposition, uint32_t options, const char** name_out) {
  HostObjectAttributes host_attr;
  HostAnsiString host_name;
  guest_ansi_string_read(attributes, &host_attr, &host_name);
  *name_out = host_name.Buffer;
  // Where the handle and the status go is checked before anything is opened: a handle opened
  // for an address that cannot take it would be lost.
  if (handle_ptr == 0 || !guest_range_valid(handle_ptr, 4) ||
      !guest_record_ok(iosb, kIoStatusBlockSize))
    return STATUS_ACCESS_VIOLATION;
  if (host_name.Buffer == nullptr) {
    io_status_store(iosb, STATUS_OBJECT_PATH_NOT_FOUND, 0);
    return STATUS_OBJECT_PATH_NOT_FOUND;
  }
  // The DVD device has no host file behind it: the guest gets a fixed handle value and
  // nt_create_file_host is not called.
  if (file_name_is_dvd_device(host_name.Buffer)) {
    std::fprintf(stderr, "  [FILE] %s -> synthetic DVD device handle\n", host_name.Buffer);
    st32(handle_ptr, kDvdDeviceHandle);
    io_status_store(iosb, STATUS_SUCCESS, 1);
    return STATUS_SUCCESS;
  }
  uint64_t host = 0;
  HostIoStatus io;
  const uint32_t status = nt_create_file_host(&host, desired, &host_attr, &io, file_attributes,
                                              share, disposition, options);
  // NT failures have the top bit set, so they are negative when read as signed: 0xC0000034 is
  // -1073741772. On failure the guest's handle slot is left as it was.
  if (static_cast<int32_t>(status) < 0) {
    io_status_store(iosb, status, 0);
    return status;
  }
  handle_out_store(handle_ptr, host);
  io_status_store(iosb, io.status, io.information);
  return status;
}

}  // namespace

// The common path of the three opening bridges: it runs the open, prints the outcome and notes
// failures. success_lines asks for a line on success as well; missing_files_list_all() can turn
// those on regardless.
uint32_t file_open_logged(uint32_t handle_ptr, uint32_t desired, uint32_t attributes,
                          uint32_t iosb, uint32_t file_attributes, uint32_t share,
                          uint32_t disposition, uint32_t options, bool success_lines) {
  const char* name = nullptr;
  // Cleared first, so that a failure which reaches no Win32 call, such as a hidden file, prints
  // err=0 and not the error of an earlier open.
  file_last_open_error_set(0);
  const uint32_t status = guest_file_open(handle_ptr, desired, attributes, iosb, file_attributes,
                                          share, disposition, options, &name);
  char text[160];
  // A longer name is cut to 159 characters for printing; the note below still gets the whole name.
  std::snprintf(text, sizeof text, "%s", name != nullptr ? name : "?");
  if (static_cast<int32_t>(status) < 0) {
    const uint32_t error = file_last_open_error();
    // A repeat loses just its printed line; the failure is still noted below.
    if (!missing_files_is_repeat(name)) {
      const char* suffix = error == 32  ? " ERROR_SHARING_VIOLATION"
                           : error == 2 ? " ERROR_FILE_NOT_FOUND"
                           : error == 3 ? " ERROR_PATH_NOT_FOUND"
                                        : "";
      std::fprintf(stderr, "  [FILE] %s (disp %u) -> 0x%08X FAILED (win32 err=%u%s)\n", text,
                   disposition, status, error, suffix);
    }
    if (name != nullptr) missing_files_note(name, status, desired, disposition, options, false);
  } else if (success_lines || missing_files_list_all()) {
    std::fprintf(stderr, "  [FILE] %s (disp %u opts 0x%X from 0x%08X) -> 0x%08X\n", text,
                 disposition, options, kernel_return_address(), 0u);
  }
  std::fflush(stderr);
  return status;
}

// The hooks are built on first use, and the reference lets whoever installs them fill in the same
// object that fmv_host_offer reads.
OpenHooks& open_hooks() {
  static OpenHooks hooks;
  return hooks;
}

namespace {

// Hands the file just opened to the host movie player when it is a ".wmv" file and no video
// plays: the thread's last host path with every UTF-16 unit narrowed to one byte.
void fmv_host_offer() {
  const OpenHooks& h = open_hooks();
  if (h.fmv_host_start == nullptr) return;
  const std::wstring wide = files_wide(last_host_path());
  std::string path;
  for (wchar_t ch : wide) path.push_back(static_cast<char>(ch));
  // The length test keeps the subtraction in range and demands something before the extension:
  // "a.wmv" has 5 characters and is compared from offset 1. Case does not matter.
  if (path.size() <= 4 || _stricmp(path.c_str() + path.size() - 4, ".wmv") != 0) return;
  // Without a playing hook, no video is taken to be running.
  if (h.fmv_host_playing != nullptr && h.fmv_host_playing() != 0) return;
  h.fmv_host_start(path.c_str());
}

}  // namespace

// Argument 4, the allocation size, is not read. The status goes back to the guest in g_eax.
void bridge_NtCreateFile() {
  GuestContext& c = guest_ctx();
  const uint32_t handle_ptr = kernel_arg(c, 0);
  const uint32_t options = kernel_arg(c, 8);
  const uint32_t status =
      file_open_logged(handle_ptr, kernel_arg(c, 1), kernel_arg(c, 2), kernel_arg(c, 3),
                       kernel_arg(c, 5), kernel_arg(c, 6), kernel_arg(c, 7), options, true);
  // Bits 0x10 and 0x20 are the two synchronous I/O options; with neither set the handle is
  // asynchronous and is noted as such. It is read back from guest memory because file_open_logged
  // returns just the status.
  if (status == STATUS_SUCCESS && handle_ptr != 0 && (options & 0x30) == 0)
    async_handle_note(ld32(handle_ptr));
  // Must come before another open on this thread, since the offer relies on the thread's last host
  // path.
  if (status == STATUS_SUCCESS && env_flag(EnvSwitch::kFmvHost)) fmv_host_offer();
  c.g_eax = status;
}

// An open is a create with disposition 1 (the file must exist) and no file attributes, so
// arguments 4 and 5 are the sharing and the options here.
void bridge_NtOpenFile() {
  GuestContext& c = guest_ctx();
  c.g_eax = file_open_logged(kernel_arg(c, 0), kernel_arg(c, 1), kernel_arg(c, 2),
                             kernel_arg(c, 3), 0, kernel_arg(c, 4), 1, kernel_arg(c, 5), false);
}

void bridge_IoCreateFile() {
  GuestContext& c = guest_ctx();
  c.g_eax = file_open_logged(kernel_arg(c, 0), kernel_arg(c, 1), kernel_arg(c, 2),
                             kernel_arg(c, 3), kernel_arg(c, 5), kernel_arg(c, 6),
                             kernel_arg(c, 7), kernel_arg(c, 8), false);
}

void bridge_NtDeleteFile() {
  GuestContext& c = guest_ctx();
  HostObjectAttributes attr;
  HostAnsiString name;
  guest_ansi_string_read(kernel_arg(c, 0), &attr, &name);
  std::string path;
  if (name.Buffer == nullptr || !object_name_to_host_path(attr.RootDirectory, name.Buffer, &path)) {
    c.g_eax = STATUS_OBJECT_PATH_NOT_FOUND;
    return;
  }
  // Deleted through a handle whose final path is checked first, so that a link cannot lead the
  // delete outside the folder (a link itself, where the host opens it as such, is what goes).
  const std::wstring wide = files_wide(path);
  // DELETE access is what setting the disposition requires, and sharing everything lets the open
  // succeed beside other handles that allow it. The flags admit directories and open a link
  // itself, not its target.
  HANDLE h = CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    c.g_eax = STATUS_OBJECT_NAME_NOT_FOUND;
    return;
  }
  if (!files_handle_confined(h)) {
    CloseHandle(h);
    kernel_log(kKernelLogWarn, "FILE", "NtDeleteFile refused (leads outside its folder): %s",
               path.c_str());
    c.g_eax = STATUS_ACCESS_DENIED;
    return;
  }
  // This marks the file for deletion; it goes away once the last handle to it is closed, so the
  // result is saved before CloseHandle.
  FILE_DISPOSITION_INFO d;
  d.DeleteFile = TRUE;
  const bool ok = SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d) != 0;
  CloseHandle(h);
  c.g_eax = ok ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

// Fills the guest's 56-byte record with times, size and attributes. The handle work is done first
// and the handle closed, then one chain of tests picks the status.
void bridge_NtQueryFullAttributesFile() {
  GuestContext& c = guest_ctx();
  HostObjectAttributes attr;
  HostAnsiString name;
  guest_ansi_string_read(kernel_arg(c, 0), &attr, &name);
  const uint32_t info = kernel_arg(c, 1);
  uint32_t status;
  std::string path;
  if (name.Buffer == nullptr) {
    c.g_eax = STATUS_OBJECT_PATH_NOT_FOUND;
    return;
  }
  if (!guest_record_ok(info, 56)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  // The facts come through a handle whose final path is checked, so that a link cannot show
  // what lies outside the folder.
  BY_HANDLE_FILE_INFORMATION data{};
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  if (info != 0 && object_name_to_host_path(attr.RootDirectory, name.Buffer, &path)) {
    // Access 0 is enough to query metadata and avoids sharing conflicts with handles that have the
    // file open for writing.
    h = CreateFileW(files_wide(path).c_str(), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) error = GetLastError();
  }
  const bool confined = h != INVALID_HANDLE_VALUE && files_handle_confined(h);
  const bool have = confined && GetFileInformationByHandle(h, &data);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  // h is closed by now and is merely compared with INVALID_HANDLE_VALUE. An empty path means that
  // the name could not be translated.
  if (info == 0) {
    status = STATUS_INVALID_PARAMETER;
  } else if (path.empty()) {
    status = STATUS_OBJECT_PATH_NOT_FOUND;
  } else if (h == INVALID_HANDLE_VALUE) {
    status = (error == 2 || error == 3) ? STATUS_OBJECT_NAME_NOT_FOUND : STATUS_UNSUCCESSFUL;
  } else if (!confined) {
    status = STATUS_ACCESS_DENIED;
  } else if (!have) {
    status = STATUS_UNSUCCESSFUL;
  } else {
    FileFacts f;
    // The high half is widened to 64 bits before the shift, as a 32-bit value cannot be shifted by
    // 32. The size below works the same way: high 1 and low 0x10 give 0x100000010.
    auto t = [](const FILETIME& ft) {
      return static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
    };
    f.creation = t(data.ftCreationTime);
    f.last_access = t(data.ftLastAccessTime);
    f.last_write = t(data.ftLastWriteTime);
    f.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    f.attributes = data.dwFileAttributes;
    // Built in a host buffer and copied in one go; its 56 bytes match the length that
    // guest_record_ok checked above.
    uint8_t record[56];
    file_network_open_record(f, record);
    std::memcpy(kernel_host_ptr(info), record, sizeof record);
    status = STATUS_SUCCESS;
  }
  // The switch is read once, on the first call to get this far. The values printed are read back
  // from guest memory, so after a failure they show what was there before.
  static const bool times = env_flag(EnvSwitch::kFileTimes);
  if (times && info != 0) {
    std::fprintf(stderr, "  [FTIME] %s -> 0x%08X c=%08X%08X a=%08X%08X w=%08X%08X\n", name.Buffer,
                 status, ld32(info + 4), ld32(info), ld32(info + 12), ld32(info + 8),
                 ld32(info + 20), ld32(info + 16));
  }
  if (static_cast<int32_t>(status) < 0)
    missing_files_note(name.Buffer, status, 0, 1, 0, true);
  c.g_eax = status;
}

// Empties an open file without moving its position as the guest sees it. SetEndOfFile cuts at the
// current position, so the pointer goes to 0 and back: at position 100, the file shrinks to 0
// bytes and the pointer returns to 100, which Win32 allows past the end. A failed cut is logged
// and the handle stays open.
void file_truncate_keep_position(uint64_t handle) {
  HANDLE h = files_handle(handle);
  LARGE_INTEGER zero{}, position{};
  // A move by zero from the current position is how the position is read.
  SetFilePointerEx(h, zero, &position, FILE_CURRENT);
  SetFilePointerEx(h, zero, nullptr, FILE_BEGIN);
  if (!SetEndOfFile(h))
    kernel_log(kKernelLogWarn, "FILE", "overwrite: truncate failed err=%lu",
               static_cast<unsigned long>(GetLastError()));
  SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
}

// The table is static because the returned span merely points at it and must stay valid after the
// call.
std::span<const KernelBridgeEntry> kernel_bridges_open() {
  static const KernelBridgeEntry table[] = {
      {66, bridge_IoCreateFile},  {190, bridge_NtCreateFile},
      {195, bridge_NtDeleteFile}, {202, bridge_NtOpenFile},
      {210, bridge_NtQueryFullAttributesFile},
  };
  return table;
}
