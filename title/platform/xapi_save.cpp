// Stand-ins for the system library's save services (see xapi_save.h): each turns its call into
// the kernel exports the title imports, through their import slots.
#include "title/platform/xapi_save.h"

#include <cstdio>
#include <string>

#include "runtime/core/fnv1a.h"
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/platform.h"

namespace {

thread_local uint32_t t_xapi_last_error = 0;

// Calls kernel export `ordinal` (stdcall) through its import slot and answers its status; an
// export the title does not import answers "not implemented" without a call.
template <class... A>
uint32_t xapi_kernel(GuestContext& c, uint32_t ret, uint32_t ordinal, A... args) {
  const uint32_t slot = kernel_import_slot(ordinal);
  if (slot == 0) {
    std::fprintf(stderr, "  [XAPI] kernel export %u is not imported by the title\n", ordinal);
    std::fflush(stderr);
    return NtStatus::kNotImplemented;
  }
  c.icall_std(ret, ld32(slot), static_cast<uint32_t>(args)...);
  return c.g_eax;
}

uint32_t xapi_error_of(uint32_t status) {
  switch (status) {
    case NtStatus::kSuccess:
      return XapiError::kSuccess;
    case NtStatus::kPending:
      return XapiError::kIoPending;
    case NtStatus::kNoMoreFiles:
      return XapiError::kNoMoreFiles;
    case NtStatus::kNotImplemented:
      return XapiError::kCallNotImplemented;
    case NtStatus::kInvalidHandle:
      return XapiError::kInvalidHandle;
    case NtStatus::kEndOfFile:
      return XapiError::kHandleEof;
    case NtStatus::kAccessDenied:
      return XapiError::kAccessDenied;
    case NtStatus::kObjectNameNotFound:
      return XapiError::kFileNotFound;
    case NtStatus::kObjectNameCollision:
      return XapiError::kAlreadyExists;
    case NtStatus::kObjectPathNotFound:
      return XapiError::kPathNotFound;
    case NtStatus::kDiskFull:
      return XapiError::kDiskFull;
    default:
      return XapiError::kGenFailure;
  }
}

// The status as the library's last error; true when it is a success (or any non-error).
bool xapi_status_ok(uint32_t status) {
  if (!NtStatus::is_error(status) && status != NtStatus::kPending &&
      status != NtStatus::kNoMoreFiles)
    return true;
  t_xapi_last_error = xapi_error_of(status);
  return false;
}

// The object-attribute record of a path, built on the guest stack: the path's characters, its
// object string and the attributes, live while the local is.
struct XapiPathRecord {
  XapiPathRecord(GuestContext& c, const std::string& path)
      : local(c, static_cast<uint32_t>(path.size()) + 1 + ObjectString::kSize +
                     ObjectAttributes::kSize + 8) {
    const uint32_t text = local + ObjectString::kSize + ObjectAttributes::kSize;
    guest_write_string(text, path.c_str());
    const uint32_t name = local + ObjectAttributes::kSize;
    st16(name + ObjectString::kLength, static_cast<uint16_t>(path.size()));
    st16(name + ObjectString::kMaxLength, static_cast<uint16_t>(path.size() + 1));
    st32(name + ObjectString::kBuffer, text);
    attributes = local.addr();
    st32(attributes + ObjectAttributes::kRootDirectory, 0);
    st32(attributes + ObjectAttributes::kObjectName, name);
    st32(attributes + ObjectAttributes::kAttributes, ObjectAttributes::kCaseInsensitive);
  }
  GuestLocal local;
  uint32_t attributes = 0;
};

// NtCreateFile on a path; the handle, or kInvalidHandle with the last error set.
uint32_t xapi_create(GuestContext& c, GuestSite site, const std::string& path, uint32_t access,
                     uint32_t attributes, uint32_t share, uint32_t disposition, uint32_t options) {
  XapiPathRecord record(c, path);
  GuestLocal out(c, XapiHandleOut::kSize);
  st32(out + XapiHandleOut::kHandle, XapiFile::kInvalidHandle);
  const uint32_t status =
      xapi_kernel(c, site(1), XapiKernel::kNtCreateFile, out + XapiHandleOut::kHandle, access,
                  record.attributes, out + XapiHandleOut::kStatusBlock, 0u, attributes, share,
                  disposition, options);
  const uint32_t handle = ld32(out + XapiHandleOut::kHandle);
  if (!xapi_status_ok(status)) return XapiFile::kInvalidHandle;
  return handle;
}

// Opens a directory for listing or a volume query.
uint32_t xapi_open_directory(GuestContext& c, GuestSite site, const std::string& path) {
  XapiPathRecord record(c, path);
  GuestLocal out(c, XapiHandleOut::kSize);
  st32(out + XapiHandleOut::kHandle, XapiFile::kInvalidHandle);
  const uint32_t status =
      xapi_kernel(c, site(2), XapiKernel::kNtOpenFile, out + XapiHandleOut::kHandle,
                  NtFile::kListDirectory | NtFile::kSynchronize, record.attributes,
                  out + XapiHandleOut::kStatusBlock, NtFile::kShareReadWrite,
                  NtFile::kDirectoryFile | NtFile::kSynchronousIo);
  const uint32_t handle = ld32(out + XapiHandleOut::kHandle);
  if (!xapi_status_ok(status)) return XapiFile::kInvalidHandle;
  return handle;
}

void xapi_close(GuestContext& c, GuestSite site, uint32_t handle) {
  xapi_kernel(c, site(3), XapiKernel::kNtClose, handle);
}

// The volume's size record of a drive root into `record` (24 bytes); false on failure.
bool xapi_volume_size(GuestContext& c, GuestSite site, uint32_t root, uint32_t record) {
  const uint32_t dir = xapi_open_directory(c, site, guest_string(root));
  if (dir == XapiFile::kInvalidHandle) return false;
  GuestLocal iosb(c, IoStatusBlock::kSize);
  const uint32_t status =
      xapi_kernel(c, site(4), XapiKernel::kNtQueryVolumeInformationFile, dir, iosb.addr(), record,
                  FsSizeInfo::kSize, NtFile::kFsSizeInformation);
  xapi_close(c, site, dir);
  return xapi_status_ok(status);
}

uint32_t xapi_alloc_page(GuestContext& c, GuestSite site, uint32_t size) {
  GuestLocal v(c, XapiMemoryRequest::kSize);
  st32(v + XapiMemoryRequest::kBase, 0);
  st32(v + XapiMemoryRequest::kRegionSize, size);
  const uint32_t status = xapi_kernel(
      c, site(5), XapiKernel::kNtAllocateVirtualMemory, v + XapiMemoryRequest::kBase, 0u,
      v + XapiMemoryRequest::kRegionSize, NtFile::kMemCommitReserve, NtFile::kPageReadWrite);
  if (!xapi_status_ok(status)) return 0;
  return ld32(v + XapiMemoryRequest::kBase);
}

void xapi_free_page(GuestContext& c, GuestSite site, uint32_t base) {
  GuestLocal v(c, XapiMemoryRequest::kSize);
  st32(v + XapiMemoryRequest::kBase, base);
  st32(v + XapiMemoryRequest::kRegionSize, 0);
  xapi_kernel(c, site(6), XapiKernel::kNtFreeVirtualMemory, v + XapiMemoryRequest::kBase,
              v + XapiMemoryRequest::kRegionSize, NtFile::kMemRelease);
}

// A transfer on a file: the overlapped record carries the offset and takes the status block, or,
// without one, a local status block at the current position.
uint32_t xapi_transfer(GuestContext& c, GuestSite site, uint32_t ordinal, uint32_t handle,
                       uint32_t buffer, uint32_t length, uint32_t done, uint32_t overlapped) {
  if (done != 0) st32(done, 0);
  GuestLocal iosb(c, IoStatusBlock::kSize);
  uint32_t status;
  uint32_t block;
  if (overlapped != 0) {
    block = overlapped;
    st32(overlapped + Overlapped::kStatus, NtStatus::kPending);
    status = xapi_kernel(c, site(7), ordinal, handle, ld32(overlapped + Overlapped::kEvent), 0u, 0u,
                         overlapped, buffer, length, overlapped + Overlapped::kOffsetLow);
  } else {
    block = iosb.addr();
    status = xapi_kernel(c, site(8), ordinal, handle, 0u, 0u, 0u, iosb.addr(), buffer, length, 0u);
  }
  if (status == NtStatus::kPending) {
    t_xapi_last_error = XapiError::kIoPending;
    return 0;
  }
  if (!xapi_status_ok(status)) return 0;
  if (done != 0) st32(done, ld32(block + IoStatusBlock::kInformation));
  return 1;
}

std::string xapi_join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() != '\\') return dir + "\\" + name;
  return dir + name;
}

// The display name of a save game from its metadata file: the characters after "Name=" up to the
// end of the line, at most 128. False when the file or the line is missing.
bool xapi_read_meta_name(GuestContext& c, GuestSite site, const std::string& dir,
                         std::u16string* name) {
  const uint32_t file =
      xapi_create(c, site, xapi_join(dir, SaveGameMeta::kFileName),
                  XapiFile::kGenericRead | NtFile::kSynchronize, 0u, NtFile::kShareReadWrite,
                  NtFile::kOpen, NtFile::kNonDirectoryFile | NtFile::kSynchronousIo);
  if (file == XapiFile::kInvalidHandle) return false;
  GuestLocal buffer(c, SaveGameMeta::kReadLimit + 16, 8);
  const uint32_t offset = buffer + SaveGameMeta::kReadLimit;
  const uint32_t iosb = offset + 8;
  st32(offset + WordPair::kFirst, 0);
  st32(offset + WordPair::kSecond, 0);
  st32(iosb + IoStatusBlock::kInformation, 0);
  const uint32_t status = xapi_kernel(c, site(9), XapiKernel::kNtReadFile, file, 0u, 0u, 0u, iosb,
                                      buffer.addr(), SaveGameMeta::kReadLimit, offset);
  xapi_close(c, site, file);
  if (NtStatus::is_error(status)) return false;
  uint32_t got = ld32(iosb + IoStatusBlock::kInformation);
  if (got > SaveGameMeta::kReadLimit) got = SaveGameMeta::kReadLimit;
  std::u16string text;
  for (uint32_t i = 0; i + 1 < got; i += 2) text.push_back(static_cast<char16_t>(ld16(buffer + i)));
  const std::u16string key = u"Name=";
  size_t at = text.find(key);
  if (at == std::u16string::npos) return false;
  at += key.size();
  name->clear();
  while (at < text.size() && text[at] != u'\r' && text[at] != u'\n' && text[at] != 0 &&
         name->size() < SaveGameFind::kNameChars)
    name->push_back(text[at++]);
  return true;
}

// The next save game of an enumeration into a find record; false (last error set) at the end.
// Entries that are not directories or have no metadata are skipped.
bool xapi_next_save_game(GuestContext& c, GuestSite site, uint32_t state, uint32_t record,
                         bool restart) {
  const uint32_t dir = ld32(state + SaveGameEnum::kDirectory);
  const std::string root = guest_string(state + SaveGameEnum::kRoot);
  constexpr uint32_t kEntrySize = FileDirectoryInfo::kName + 256;
  for (;;) {
    GuestLocal entry(c, kEntrySize + IoStatusBlock::kSize, 8);
    const uint32_t iosb = entry + kEntrySize;
    const uint32_t status =
        xapi_kernel(c, site(10), XapiKernel::kNtQueryDirectoryFile, dir, 0u, 0u, 0u, iosb,
                    entry.addr(), kEntrySize, NtFile::kDirectoryInformation, 0u, restart ? 1u : 0u);
    restart = false;
    if (!xapi_status_ok(status)) return false;
    if ((ld32(entry + FileDirectoryInfo::kAttributes) & XapiFile::kAttributeDirectory) == 0)
      continue;
    uint32_t length = ld32(entry + FileDirectoryInfo::kNameLength);
    if (length > 255) length = 255;
    std::string dir_name;
    for (uint32_t i = 0; i < length; ++i)
      dir_name.push_back(static_cast<char>(ld8(entry + FileDirectoryInfo::kName + i)));
    const std::string path = xapi_join(root, dir_name) + "\\";
    std::u16string name;
    if (path.size() >= SaveGameFind::kPathSize || !xapi_read_meta_name(c, site, path, &name))
      continue;
    guest_fill(record, 0, SaveGameFind::kSize);
    st32(record + SaveGameFind::kAttributes, ld32(entry + FileDirectoryInfo::kAttributes));
    guest_copy(record + SaveGameFind::kCreationTime, entry + FileDirectoryInfo::kCreationTime, 8);
    guest_copy(record + SaveGameFind::kLastAccessTime, entry + FileDirectoryInfo::kLastAccessTime,
               8);
    guest_copy(record + SaveGameFind::kLastWriteTime, entry + FileDirectoryInfo::kLastWriteTime, 8);
    guest_write_string(record + SaveGameFind::kFileName, dir_name.c_str());
    guest_write_string(record + SaveGameFind::kPath, path.c_str());
    for (size_t i = 0; i < name.size(); ++i)
      st16(record + SaveGameFind::kName + 2 * static_cast<uint32_t>(i), name[i]);
    return true;
  }
}

// Starts an enumeration of the save games of a drive root: the state block, or 0 (last error
// set).
uint32_t xapi_begin_enumeration(GuestContext& c, GuestSite site, const std::string& root) {
  if (root.size() >= SaveGameEnum::kRootSize) {
    t_xapi_last_error = XapiError::kInvalidParameter;
    return 0;
  }
  const uint32_t dir = xapi_open_directory(c, site, root);
  if (dir == XapiFile::kInvalidHandle) return 0;
  const uint32_t state = xapi_alloc_page(c, site, SaveGameEnum::kAllocation);
  if (state == 0) {
    xapi_close(c, site, dir);
    return 0;
  }
  st32(state + SaveGameEnum::kDirectory, dir);
  guest_write_string(state + SaveGameEnum::kRoot, root.c_str());
  return state;
}

void xapi_end_enumeration(GuestContext& c, GuestSite site, uint32_t state) {
  xapi_close(c, site, ld32(state + SaveGameEnum::kDirectory));
  xapi_free_page(c, site, state);
}

// A guest text of 16-bit characters, at most `limit` of them.
std::u16string xapi_wide(uint32_t text, uint32_t limit) {
  std::u16string s;
  for (uint32_t i = 0; i < limit; ++i) {
    const uint16_t ch = ld16(text + 2 * i);
    if (ch == 0) break;
    s.push_back(static_cast<char16_t>(ch));
  }
  return s;
}

}  // namespace

uint32_t xapi_last_error() { return t_xapi_last_error; }
void xapi_set_last_error(uint32_t error) { t_xapi_last_error = error; }

GUEST_FUNCTION(0x26E136, Xapi_GetLastError) {
  c.g_eax = t_xapi_last_error;
  c.ret(0);
}

// (name, access, share, security, disposition, flags and attributes, template): the handle, or
// -1 with the last error set.
GUEST_FUNCTION(0x26F360, Xapi_CreateFileA) {
  const uint32_t name = c.arg(0), access = c.arg(1), share = c.arg(2), disposition = c.arg(4),
                 flags = c.arg(5);
  uint32_t nt_disposition = 0;
  switch (disposition) {
    case XapiFile::kCreateNew:
      nt_disposition = NtFile::kCreate;
      break;
    case XapiFile::kCreateAlways:
      nt_disposition = NtFile::kOverwriteIf;
      break;
    case XapiFile::kOpenExisting:
      nt_disposition = NtFile::kOpen;
      break;
    case XapiFile::kOpenAlways:
      nt_disposition = NtFile::kOpenIf;
      break;
    case XapiFile::kTruncateExisting:
      nt_disposition = NtFile::kOverwrite;
      break;
    default:
      break;
  }
  if (name == 0 || nt_disposition == 0) {
    t_xapi_last_error = XapiError::kInvalidParameter;
    c.g_eax = XapiFile::kInvalidHandle;
    c.ret(28);
    return;
  }
  uint32_t options = NtFile::kNonDirectoryFile;
  if ((flags & XapiFile::kFlagOverlapped) == 0) options |= NtFile::kSynchronousIo;
  if ((flags & XapiFile::kFlagNoBuffering) != 0) options |= NtFile::kNoIntermediateBuffering;
  uint32_t attributes = flags & 0xFFFFu;
  if (attributes == 0) attributes = XapiFile::kAttributeNormal;
  const uint32_t handle = xapi_create(c, site, guest_string(name),
                                      access | NtFile::kSynchronize | NtFile::kReadAttributes,
                                      attributes, share, nt_disposition, options);
  if (handle != XapiFile::kInvalidHandle) t_xapi_last_error = XapiError::kSuccess;
  c.g_eax = handle;
  c.ret(28);
}

GUEST_FUNCTION(0x26E208, Xapi_CloseHandle) {
  const uint32_t status = xapi_kernel(c, site(1), XapiKernel::kNtClose, c.arg(0));
  c.g_eax = xapi_status_ok(status) ? 1 : 0;
  c.ret(4);
}

// (handle, buffer, length, bytes done, overlapped): TRUE when the transfer completed at once;
// FALSE with last error 997 while it is pending.
GUEST_FUNCTION(0x26EA7E, Xapi_ReadFile) {
  c.g_eax = xapi_transfer(c, site, XapiKernel::kNtReadFile, c.arg(0), c.arg(1), c.arg(2), c.arg(3),
                          c.arg(4));
  c.ret(20);
}

GUEST_UNPLACED(Xapi_WriteFile) {
  c.g_eax = xapi_transfer(c, site, XapiKernel::kNtWriteFile, c.arg(0), c.arg(1), c.arg(2), c.arg(3),
                          c.arg(4));
  c.ret(20);
}

// (handle, overlapped, bytes done, wait): the outcome of an overlapped transfer as its status
// block holds it. Nothing is waited for: a transfer still pending answers FALSE with 996.
GUEST_FUNCTION(0x26E1A3, Xapi_GetOverlappedResult) {
  const uint32_t overlapped = c.arg(1), done = c.arg(2);
  const uint32_t status = ld32(overlapped + Overlapped::kStatus);
  if (status == NtStatus::kPending) {
    t_xapi_last_error = XapiError::kIoIncomplete;
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  if (done != 0) st32(done, ld32(overlapped + Overlapped::kBytes));
  c.g_eax = xapi_status_ok(status) ? 1 : 0;
  c.ret(16);
}

// (handle, high word out): the low word of the file's length; -1 with the last error on failure.
GUEST_FUNCTION(0x26EF93, Xapi_GetFileSize) {
  const uint32_t handle = c.arg(0), high = c.arg(1);
  uint32_t low = 0xFFFFFFFFu;
  {
    GuestLocal v(c, FileStandardInfo::kSize + IoStatusBlock::kSize);
    const uint32_t status = xapi_kernel(c, site(1), XapiKernel::kNtQueryInformationFile, handle,
                                        v + FileStandardInfo::kSize, v.addr(),
                                        FileStandardInfo::kSize, NtFile::kStandardInformation);
    if (xapi_status_ok(status)) {
      low = ld32(v + FileStandardInfo::kEndOfFile);
      if (high != 0) st32(high, ld32(v + FileStandardInfo::kEndOfFile + WordPair::kSecond));
      t_xapi_last_error = XapiError::kSuccess;
    }
  }
  c.g_eax = low;
  c.ret(8);
}

// (root, free bytes available, total bytes, total free bytes): each result a 64-bit count. On
// failure FALSE, and the counts read 0.
GUEST_UNPLACED(Xapi_GetDiskFreeSpaceExA) {
  const uint32_t root = c.arg(0);
  const uint32_t outs[3] = {c.arg(1), c.arg(2), c.arg(3)};
  uint64_t available = 0, total = 0;
  bool ok;
  {
    GuestLocal v(c, FsSizeInfo::kSize, 8);
    ok = root != 0 && xapi_volume_size(c, site, root, v.addr());
    if (ok) {
      const uint64_t unit =
          uint64_t{ld32(v + FsSizeInfo::kSectorsPerUnit)} * ld32(v + FsSizeInfo::kBytesPerSector);
      available = guest_load64(v + FsSizeInfo::kAvailableUnits) * unit;
      total = guest_load64(v + FsSizeInfo::kTotalUnits) * unit;
    }
  }
  const uint64_t values[3] = {available, total, available};
  for (int i = 0; i < 3; ++i)
    if (outs[i] != 0) guest_store64(outs[i], values[i]);
  c.g_eax = ok ? 1 : 0;
  c.ret(16);
}

// (root): bytes per allocation unit of the drive, 0 on failure.
GUEST_UNPLACED(Xapi_XGetDiskClusterSize) {
  const uint32_t root = c.arg(0);
  uint32_t cluster = 0;
  {
    GuestLocal v(c, FsSizeInfo::kSize, 8);
    if (root != 0 && xapi_volume_size(c, site, root, v.addr()))
      cluster = ld32(v + FsSizeInfo::kSectorsPerUnit) * ld32(v + FsSizeInfo::kBytesPerSector);
  }
  c.g_eax = cluster;
  c.ret(4);
}

// (root, find record): a find handle with the first save game in the record, or -1 (last error
// set) when the drive has none.
GUEST_UNPLACED(Xapi_XFindFirstSaveGame) {
  const uint32_t root = c.arg(0), record = c.arg(1);
  uint32_t handle = XapiFile::kInvalidHandle;
  if (root == 0 || record == 0) {
    t_xapi_last_error = XapiError::kInvalidParameter;
  } else {
    const uint32_t state = xapi_begin_enumeration(c, site, guest_string(root));
    if (state != 0) {
      if (xapi_next_save_game(c, site, state, record, true)) {
        handle = state;
      } else {
        xapi_end_enumeration(c, site, state);
      }
    }
  }
  c.g_eax = handle;
  c.ret(8);
}

// (find handle, find record): TRUE with the next save game; FALSE (last error 18) at the end.
GUEST_UNPLACED(Xapi_XFindNextSaveGame) {
  const uint32_t state = c.arg(0), record = c.arg(1);
  if (state == 0 || state == XapiFile::kInvalidHandle || record == 0) {
    t_xapi_last_error = XapiError::kInvalidParameter;
    c.g_eax = 0;
  } else {
    c.g_eax = xapi_next_save_game(c, site, state, record, false) ? 1 : 0;
  }
  c.ret(8);
}

GUEST_UNPLACED(Xapi_XFindClose) {
  const uint32_t state = c.arg(0);
  if (state == 0 || state == XapiFile::kInvalidHandle) {
    t_xapi_last_error = XapiError::kInvalidHandle;
    c.g_eax = 0;
  } else {
    xapi_end_enumeration(c, site, state);
    c.g_eax = 1;
  }
  c.ret(4);
}

// (root, display name, disposition, flags, path out, path size): finds the save game of that
// name or creates it (a directory of the root with its metadata file) and writes its directory
// path, ending in a separator, to path out. Answers an error code (0 = success).
GUEST_UNPLACED(Xapi_XCreateSaveGame) {
  const uint32_t root_text = c.arg(0), name_text = c.arg(1), disposition = c.arg(2),
                 path_out = c.arg(4), path_size = c.arg(5);
  auto finish = [&](uint32_t error) {
    t_xapi_last_error = error;
    c.g_eax = error;
    c.ret(24);
  };
  if (root_text == 0 || name_text == 0 || path_out == 0 || ld16(name_text) == 0 ||
      (disposition != XapiFile::kCreateNew && disposition != XapiFile::kOpenExisting &&
       disposition != XapiFile::kOpenAlways))
    return finish(XapiError::kInvalidParameter);
  const std::string root = guest_string(root_text);
  const std::u16string name = xapi_wide(name_text, SaveGameFind::kNameChars);

  // An existing save game of that name.
  std::string found;
  {
    GuestLocal record(c, SaveGameFind::kSize, 8);
    const uint32_t state = xapi_begin_enumeration(c, site, root);
    if (state == 0) return finish(t_xapi_last_error);
    for (bool more = xapi_next_save_game(c, site, state, record.addr(), true); more;
         more = xapi_next_save_game(c, site, state, record.addr(), false)) {
      if (xapi_wide(record + SaveGameFind::kName, SaveGameFind::kNameChars) == name) {
        found = guest_string(record + SaveGameFind::kPath);
        break;
      }
    }
    xapi_end_enumeration(c, site, state);
  }
  if (!found.empty() && disposition == XapiFile::kCreateNew)
    return finish(XapiError::kAlreadyExists);
  if (found.empty() && disposition == XapiFile::kOpenExisting)
    return finish(XapiError::kPathNotFound);

  if (found.empty()) {
    // A new directory named by the name's hash, the next free number on a collision.
    const uint32_t hash = fnv1a32(name.data(), name.size() * 2);
    std::string dir;
    for (uint32_t probe = 0; probe < SaveGameMeta::kDirNameProbes && dir.empty(); ++probe) {
      char text[16];
      std::snprintf(text, sizeof text, "%08X%04X", hash, probe);
      const uint32_t handle =
          xapi_create(c, site, xapi_join(root, text), NtFile::kListDirectory | NtFile::kSynchronize,
                      XapiFile::kAttributeDirectory, NtFile::kShareReadWrite, NtFile::kCreate,
                      NtFile::kDirectoryFile | NtFile::kSynchronousIo);
      if (handle != XapiFile::kInvalidHandle) {
        xapi_close(c, site, handle);
        dir = xapi_join(root, text) + "\\";
      } else if (t_xapi_last_error != XapiError::kAlreadyExists) {
        return finish(t_xapi_last_error);
      }
    }
    if (dir.empty()) return finish(XapiError::kAlreadyExists);
    // The metadata file: "Name=" and the name in 16-bit characters, then a line end.
    std::u16string text = u"Name=" + name + u"\r\n";
    const uint32_t file =
        xapi_create(c, site, dir + SaveGameMeta::kFileName,
                    XapiFile::kGenericWrite | NtFile::kSynchronize, XapiFile::kAttributeNormal, 0u,
                    NtFile::kOverwriteIf, NtFile::kNonDirectoryFile | NtFile::kSynchronousIo);
    if (file == XapiFile::kInvalidHandle) return finish(t_xapi_last_error);
    uint32_t status;
    {
      const uint32_t bytes = static_cast<uint32_t>(text.size()) * 2;
      GuestLocal v(c, bytes + 16, 8);
      for (size_t i = 0; i < text.size(); ++i) st16(v + 2 * static_cast<uint32_t>(i), text[i]);
      const uint32_t offset = v + ((bytes + 7) & ~7u);
      st32(offset + WordPair::kFirst, 0);
      st32(offset + WordPair::kSecond, 0);
      status = xapi_kernel(c, site(11), XapiKernel::kNtWriteFile, file, 0u, 0u, 0u, offset + 8,
                           v.addr(), bytes, offset);
    }
    xapi_close(c, site, file);
    if (NtStatus::is_error(status)) return finish(xapi_error_of(status));
    found = dir;
  }
  if (found.size() + 1 > path_size) return finish(XapiError::kInsufficientBuffer);
  guest_write_string(path_out, found.c_str());
  finish(XapiError::kSuccess);
}

// (flags): a signature calculation's handle, or -1. The signature is the HMAC-SHA1, under the
// kernel's signature key, of the SHA-1 digest of the data.
GUEST_UNPLACED(Xapi_XCalculateSignatureBegin) {
  const uint32_t context = xapi_alloc_page(c, site, SignatureContext::kAllocation);
  if (context == 0) {
    c.g_eax = XapiFile::kInvalidHandle;
    c.ret(4);
    return;
  }
  guest_fill(context, 0, SignatureContext::kSize);
  xapi_kernel(c, site(12), XapiKernel::kXcSHAInit, context + SignatureContext::kSha);
  const uint32_t key_slot = kernel_import_slot(XapiKernel::kXboxSignatureKey);
  if (key_slot != 0 && ld32(key_slot) != 0)
    guest_copy(context + SignatureContext::kKey, ld32(key_slot), SignatureContext::kKeySize);
  c.g_eax = context;
  c.ret(4);
}

// (handle, data, size): adds the data; an error code.
GUEST_UNPLACED(Xapi_XCalculateSignatureUpdate) {
  const uint32_t context = c.arg(0), data = c.arg(1), size = c.arg(2);
  if (context == 0 || context == XapiFile::kInvalidHandle || (data == 0 && size != 0)) {
    c.g_eax = XapiError::kInvalidParameter;
  } else {
    xapi_kernel(c, site(13), XapiKernel::kXcSHAUpdate, context + SignatureContext::kSha, data,
                size);
    c.g_eax = XapiError::kSuccess;
  }
  c.ret(12);
}

// (handle, signature out): writes the 20-byte signature and ends the calculation; an error code.
GUEST_UNPLACED(Xapi_XCalculateSignatureEnd) {
  const uint32_t context = c.arg(0), out = c.arg(1);
  if (context == 0 || context == XapiFile::kInvalidHandle) {
    c.g_eax = XapiError::kInvalidParameter;
    c.ret(8);
    return;
  }
  xapi_kernel(c, site(14), XapiKernel::kXcSHAFinal, context + SignatureContext::kSha,
              context + SignatureContext::kDigest);
  if (out != 0) {
    xapi_kernel(c, site(15), XapiKernel::kXcHMAC, context + SignatureContext::kKey,
                SignatureContext::kKeySize, context + SignatureContext::kDigest,
                SignatureContext::kDigestSize, 0u, 0u, out);
  }
  xapi_free_page(c, site, context);
  c.g_eax = XapiError::kSuccess;
  c.ret(8);
}

// (image path or 0, launch data): the host has no dashboard to hand over to, so the launch fails
// and the caller goes on (on the console a successful launch does not return).
GUEST_UNPLACED(Xapi_XLaunchNewImage) {
  const uint32_t data = c.arg(1);
  std::fprintf(stderr, "  [XAPI] launch of the default image (reason %u) is not available\n",
               data != 0 ? ld32(data) : 0u);
  std::fflush(stderr);
  t_xapi_last_error = XapiError::kNotSupported;
  c.g_eax = XapiError::kNotSupported;
  c.ret(8);
}
