// Stand-in for the system library's physical sort key of an open file: the kernel's internal
// number of the file (on the disc's file system, where the file starts), asked of the kernel
// through the title's import slot of the file-information query.
#include "runtime/core/guest.h"
#include "runtime/core/kernel_imports.h"
#include "title/symbols/platform.h"

namespace {

// The query's frame: its status block {status, information}, then the 8-byte internal number.
namespace SortKeyLocals {
inline constexpr uint32_t kStatus = 0;
inline constexpr uint32_t kNumber = 8;
inline constexpr uint32_t kSize = 16;
}  // namespace SortKeyLocals

constexpr uint32_t kNtQueryInformationFile = 211;
constexpr uint32_t kFileInternalInformation = 6;
constexpr uint32_t kInternalInformationBytes = 8;
constexpr uint32_t kNoSortKey = 0xFFFFFFFF;

}  // namespace

// (file handle), stdcall -> the low word of the file's internal number, which orders files by
// where they lie; -1 when the kernel cannot tell (or the export is not imported).
GUEST_FUNCTION(0x26EEEC, Xapi_GetPhysicalSortKey) {
  uint32_t handle = c.arg(0);
  uint32_t key = kNoSortKey;
  uint32_t slot = kernel_import_slot(kNtQueryInformationFile);
  if (slot != 0) {
    GuestLocal q(c, SortKeyLocals::kSize, 8);
    guest_fill(q.addr(), 0, SortKeyLocals::kSize);
    c.icall_std(site(1), ld32(slot), handle, q + SortKeyLocals::kStatus, q + SortKeyLocals::kNumber,
                kInternalInformationBytes, kFileInternalInformation);
    if (static_cast<int32_t>(c.g_eax) >= 0) key = ld32(q + SortKeyLocals::kNumber);
  }
  c.g_eax = key;
  c.ret(4);
}
