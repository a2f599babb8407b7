// The disc back end of the read scheduler: a request's file opened and closed with the system
// library's overlapped, unbuffered file functions, one read started at the request's offset and
// polled, and a file's size and physical sort key. Every unexpected read error ends in the
// title's disc-error handler, which does not return.
#include "runtime/core/guest.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kBackendReadAccess = 0x80000000;
constexpr uint32_t kBackendShareRead = 1;
constexpr uint32_t kBackendOpenExisting = 3;
constexpr uint32_t kBackendOverlappedUnbuffered = 0x60000000;
constexpr uint32_t kBackendIoPending = 997;
constexpr uint32_t kBackendIoIncomplete = 996;
constexpr uint32_t kBackendAlignMask = 0x7FF;  // reads are whole 2,048-byte sectors
constexpr uint32_t kBackendNoHandle = 0xFFFFFFFF;

// The disc-error handler: on the title it never returns.
void backend_disc_error(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::ReadError_ShowAndHalt);
}

}  // namespace

// (request): EAX = 1 when its file opened (read-only, shared, overlapped and unbuffered).
GUEST_FUNCTION(0x262060, DiscReadScheduler_OpenFile) {
  uint32_t r = c.arg(0);
  c.icall_std(site(1), guest_addr::Xapi_CreateFileA, r + DiscReadRequest::kFileName,
              kBackendReadAccess, kBackendShareRead, 0u, kBackendOpenExisting,
              kBackendOverlappedUnbuffered, 0u);
  st32(r + DiscReadRequest::kHandle, c.g_eax);
  st32(r + DiscReadRequest::kOpen, c.g_eax != kBackendNoHandle ? 1 : 0);
  c.g_eax = ld32(r + DiscReadRequest::kOpen);
  c.ret(4);
}

// (request): closes an open file; the handle field keeps its value.
GUEST_FUNCTION(0x2620A0, DiscReadScheduler_CloseFile) {
  uint32_t r = c.arg(0);
  if (ld32(r + DiscReadRequest::kOpen) != 0 &&
      ld32(r + DiscReadRequest::kHandle) != kBackendNoHandle)
    c.icall_std(site(1), guest_addr::Xapi_CloseHandle, ld32(r + DiscReadRequest::kHandle));
  st32(r + DiscReadRequest::kOpen, 0);
  c.ret(4);
}

// (request): EAX = the low 32 bits of the open file's size (0 for a handle of 0).
GUEST_FUNCTION(0x262130, DiscReadScheduler_GetFileSize) {
  uint32_t handle = ld32(c.arg(0) + DiscReadRequest::kHandle);
  if (handle == 0) {
    c.g_eax = 0;
  } else {
    c.icall_std(site(1), guest_addr::Xapi_GetFileSize, handle, 0u);
  }
  c.ret(4);
}

// (request): EAX = the physical sort key of the open file.
GUEST_FUNCTION(0x262040, DiscReadScheduler_GetSortKey) {
  c.icall_std(site(1), guest_addr::Xapi_GetPhysicalSortKey,
              ld32(c.arg(0) + DiscReadRequest::kHandle));
  c.ret(4);
}

// EAX = 1 when no read is in flight or it has completed, 0 while pending; any other error ends
// in the disc-error handler. Never answers "failed".
GUEST_FUNCTION(0x2620D0, DiscReadScheduler_PollFileRead) {
  uint32_t self = c.g_ecx;
  uint32_t handle = ld32(self + ReadScheduler::kReadHandle);
  uint32_t done = 1;
  if (handle != kBackendNoHandle) {
    GuestLocal count(c, 4);
    st32(count.addr(), 0);
    c.icall_std(site(1), guest_addr::Xapi_GetOverlappedResult, handle,
                self + ReadScheduler::kOverlapped, count.addr(), 0u);
    if (c.g_eax != 0) {
      st32(self + ReadScheduler::kReadHandle, kBackendNoHandle);
    } else {
      done = 0;
      c.icall_std(site(2), guest_addr::Xapi_GetLastError);
      if (c.g_eax != kBackendIoPending && c.g_eax != kBackendIoIncomplete)
        backend_disc_error(c, site(3));
    }
  }
  c.g_eax = done;
  c.ret(0);
}

// (request, buffer, bytes): waits for no read in flight, checks the read is whole sectors into a
// word-aligned buffer (else the disc-error handler), and starts it at the request's offset.
GUEST_FUNCTION(0x262180, DiscReadScheduler_StartFileRead) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  uint32_t buffer = c.arg(1);
  uint32_t bytes = c.arg(2);
  do {
    c.vcall(site(1), self, ReadScheduler::kSlotPoll);
  } while (c.g_eax == 0);
  uint32_t offset = ld32(r + DiscReadRequest::kFileOffset);
  if (buffer == 0 || static_cast<int32_t>(bytes) <= 0 || static_cast<int32_t>(offset) < 0 ||
      (buffer & 3) != 0 || (offset & kBackendAlignMask) != 0 || (bytes & kBackendAlignMask) != 0) {
    backend_disc_error(c, site(2));
    c.ret(12);
    return;
  }
  uint32_t overlapped = self + ReadScheduler::kOverlapped;
  guest_fill32(overlapped, 0, ReadOverlapped::kSize / 4);
  st32(overlapped + ReadOverlapped::kOffset, offset);
  st32(self + ReadScheduler::kReadHandle, ld32(r + DiscReadRequest::kHandle));
  c.icall_std(site(3), guest_addr::Xapi_ReadFile, ld32(r + DiscReadRequest::kHandle), buffer, bytes,
              0u, overlapped);
  uint32_t started = c.g_eax;
  c.icall_std(site(4), guest_addr::Xapi_GetLastError);
  if (started == 0 && c.g_eax != kBackendIoPending) backend_disc_error(c, site(5));
  c.ret(12);
}

// cdecl (a, b): EAX = 1 when b's sort key is below a's, else 0 (never negative).
GUEST_FUNCTION(0x261F80, DiscScan_CompareKeys) {
  c.g_eax =
      ld32(c.arg(1) + DiscScanEntry::kSortKey) < ld32(c.arg(0) + DiscScanEntry::kSortKey) ? 1 : 0;
  c.ret(0);
}

// (a, b): EAX = 1.
GUEST_FUNCTION(0x262150, DiscReadScheduler_AlwaysOne) {
  c.g_eax = 1;
  c.ret(8);
}

// The three pool pointers forgotten (+48, +56, then +52).
GUEST_FUNCTION(0x262240, DiscReadScheduler_ForgetPools) {
  uint32_t self = c.g_ecx;
  st32(self + ReadScheduler::kPool0, 0);
  st32(self + ReadScheduler::kPool2, 0);
  st32(self + ReadScheduler::kPool1, 0);
  c.ret(0);
}
