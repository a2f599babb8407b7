// Stand-ins for the system library's directory search (see xapi_find.h). The pattern's directory
// part (up to its last separator) is opened for listing and its name part handed to the kernel as
// the listing's mask; "*" and "*.*" list everything. Entries come one per kernel query.
#include "title/platform/xapi_find.h"

#include <cstdio>
#include <string>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/platform.h"

namespace {

// The directory entry the kernel fills, with room for a whole name, and its status block.
constexpr uint32_t kFindEntrySize = FileDirectoryInfo::kName + 256;
constexpr uint32_t kFindNameMax = XapiFindData::kFileNameSize - 1;

// Calls kernel export `ordinal` (stdcall) through its import slot; an export the title does not
// import answers "not implemented" without a call.
template <class... A>
uint32_t find_kernel(GuestContext& c, uint32_t ret, uint32_t ordinal, A... args) {
  const uint32_t slot = kernel_import_slot(ordinal);
  if (slot == 0) {
    std::fprintf(stderr, "  [XAPI] kernel export %u is not imported by the title\n", ordinal);
    std::fflush(stderr);
    return NtStatus::kNotImplemented;
  }
  c.icall_std(ret, ld32(slot), static_cast<uint32_t>(args)...);
  return c.g_eax;
}

uint32_t find_error_of(uint32_t status, bool first) {
  switch (status) {
    case NtStatus::kNoMoreFiles:
      // Nothing matched at all is "file not found"; the end of a listing is "no more files".
      return first ? XapiError::kFileNotFound : XapiError::kNoMoreFiles;
    case NtStatus::kObjectNameNotFound:
      return XapiError::kFileNotFound;
    case NtStatus::kObjectPathNotFound:
      return XapiError::kPathNotFound;
    case NtStatus::kAccessDenied:
      return XapiError::kAccessDenied;
    case NtStatus::kInvalidHandle:
      return XapiError::kInvalidHandle;
    case NtStatus::kNotImplemented:
      return XapiError::kCallNotImplemented;
    default:
      return XapiError::kGenFailure;
  }
}

bool find_failed(uint32_t status) {
  return NtStatus::is_error(status) || status == NtStatus::kPending ||
         status == NtStatus::kNoMoreFiles;
}

// An object string (and its characters) on the guest stack, live while the local is.
struct FindString {
  FindString(GuestContext& c, const std::string& text)
      : local(c, ObjectString::kSize + static_cast<uint32_t>(text.size()) + 1) {
    const uint32_t chars = local + ObjectString::kSize;
    guest_write_string(chars, text.c_str());
    st16(local + ObjectString::kLength, static_cast<uint16_t>(text.size()));
    st16(local + ObjectString::kMaxLength, static_cast<uint16_t>(text.size() + 1));
    st32(local + ObjectString::kBuffer, chars);
  }
  GuestLocal local;
};

// The next entry of a listing into a find record; the kernel's status.
uint32_t find_next_entry(GuestContext& c, GuestSite site, uint32_t dir, uint32_t mask,
                         bool restart, uint32_t record) {
  GuestLocal entry(c, kFindEntrySize + IoStatusBlock::kSize, 8);
  const uint32_t iosb = entry + kFindEntrySize;
  const uint32_t status =
      find_kernel(c, site(1), XapiKernel::kNtQueryDirectoryFile, dir, 0u, 0u, 0u, iosb,
                  entry.addr(), kFindEntrySize, NtFile::kDirectoryInformation, mask,
                  restart ? 1u : 0u);
  if (find_failed(status)) return status;
  uint32_t length = ld32(entry + FileDirectoryInfo::kNameLength);
  if (length > kFindNameMax) length = kFindNameMax;
  guest_fill(record, 0, XapiFindData::kSize);
  st32(record + XapiFindData::kAttributes, ld32(entry + FileDirectoryInfo::kAttributes));
  guest_copy(record + XapiFindData::kCreationTime, entry + FileDirectoryInfo::kCreationTime, 8);
  guest_copy(record + XapiFindData::kLastAccessTime, entry + FileDirectoryInfo::kLastAccessTime, 8);
  guest_copy(record + XapiFindData::kLastWriteTime, entry + FileDirectoryInfo::kLastWriteTime, 8);
  st32(record + XapiFindData::kSizeHigh, ld32(entry + FileDirectoryInfo::kEndOfFile + WordPair::kSecond));
  st32(record + XapiFindData::kSizeLow, ld32(entry + FileDirectoryInfo::kEndOfFile));
  guest_copy(record + XapiFindData::kFileName, entry + FileDirectoryInfo::kName, length);
  return status;
}

}  // namespace

namespace {

// The search of FindFirstFile: the handle, or -1 with the last error set.
uint32_t find_first(GuestContext& c, GuestSite site, uint32_t pattern, uint32_t record) {
  const std::string text = pattern != 0 ? guest_string(pattern) : std::string();
  const size_t at = text.rfind('\\');
  if (pattern == 0 || record == 0) {
    xapi_set_last_error(XapiError::kInvalidParameter);
    return XapiFile::kInvalidHandle;
  }
  if (at == std::string::npos || text.size() >= 0xFFF0) {
    xapi_set_last_error(XapiError::kPathNotFound);
    return XapiFile::kInvalidHandle;
  }
  const std::string mask_text = text.substr(at + 1);
  FindString path(c, text.substr(0, at + 1));
  GuestLocal open(c, ObjectAttributes::kSize + XapiHandleOut::kSize);
  const uint32_t attributes = open.addr();
  const uint32_t out = open + ObjectAttributes::kSize;
  st32(attributes + ObjectAttributes::kRootDirectory, 0);
  st32(attributes + ObjectAttributes::kObjectName, path.local.addr());
  st32(attributes + ObjectAttributes::kAttributes, ObjectAttributes::kCaseInsensitive);
  st32(out + XapiHandleOut::kHandle, XapiFile::kInvalidHandle);
  uint32_t status =
      find_kernel(c, site(2), XapiKernel::kNtOpenFile, out + XapiHandleOut::kHandle,
                  NtFile::kListDirectory | NtFile::kSynchronize, attributes,
                  out + XapiHandleOut::kStatusBlock, NtFile::kShareReadWrite,
                  NtFile::kDirectoryFile | NtFile::kSynchronousIo);
  if (find_failed(status)) {
    xapi_set_last_error(find_error_of(status, true));
    return XapiFile::kInvalidHandle;
  }
  const uint32_t dir = ld32(out + XapiHandleOut::kHandle);
  const bool everything = mask_text.empty() || mask_text == "*" || mask_text == "*.*";
  FindString mask(c, mask_text);
  status = find_next_entry(c, site, dir, everything ? 0u : mask.local.addr(), true, record);
  if (find_failed(status)) {
    find_kernel(c, site(3), XapiKernel::kNtClose, dir);
    xapi_set_last_error(find_error_of(status, true));
    return XapiFile::kInvalidHandle;
  }
  xapi_set_last_error(XapiError::kSuccess);
  return dir;
}

}  // namespace

// (pattern, find record), stdcall: the search handle with the first matching entry in the record,
// or -1 with the last error set (file not found when nothing matches).
GUEST_FUNCTION(0x26FA03, Xapi_FindFirstFileA) {
  c.g_eax = find_first(c, site, c.arg(0), c.arg(1));
  c.ret(8);
}

// (search handle, find record), stdcall: 1 with the next entry in the record, 0 with the last
// error set (no more files at the end of the listing).
GUEST_FUNCTION(0x26FB10, Xapi_FindNextFileA) {
  const uint32_t status = find_next_entry(c, site, c.arg(0), 0u, false, c.arg(1));
  if (find_failed(status)) {
    xapi_set_last_error(find_error_of(status, false));
    c.g_eax = 0;
  } else {
    c.g_eax = 1;
  }
  c.ret(8);
}
