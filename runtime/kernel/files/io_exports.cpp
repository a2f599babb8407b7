// File reads, writes and close on the host's file calls (see io.h).
#include <cstdio>

#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/overlay.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/handles.h"

namespace {

// Serves guest reads, writes, flushes and closes through the host's file calls. The read and write
// bridges share one path: transfer_begin fetches and checks the arguments, a host back end does
// the transfer and fills a HostIoStatus, and the bridge then stores the status block and signals
// completion. Read, write, close and duplicate run a handle's pending truncation before their host
// call. Handle values 0 and all ones are turned away by close and skipped by flush.
bool invalid_host(uint64_t h) { return h == 0 || h == ~uint64_t{0}; }

}  // namespace

// Reads at *offset when it is given and not negative, otherwise at the handle's current position.
// The bytes come from the host first, and an overlay, if the handle has one, is then applied over
// them.
uint32_t nt_read_file_host(uint64_t handle, HostIoStatus* io, uint8_t* buffer, uint32_t length,
                           const int64_t* offset) {
  if (io == nullptr) return STATUS_INVALID_PARAMETER;
  truncate_pending_run(handle);
  const bool overlaid = read_overlay_present(handle);
  uint64_t position = 0;
  uint32_t got = 0;
  bool ok;
  if (offset != nullptr && *offset >= 0) {
    position = static_cast<uint64_t>(*offset);
    ok = files_os_read(handle, buffer, length, &position, &got);
  } else {
    // The overlay needs the file position of the buffer's first byte, and a sequential read moves
    // that position, so it is fetched beforehand.
    if (overlaid) files_os_position(handle, &position);
    ok = files_os_read(handle, buffer, length, nullptr, &got);
  }
  if (!ok) {
    io->status = STATUS_UNSUCCESSFUL;
    io->information = 0;
    return STATUS_UNSUCCESSFUL;
  }
  // Limited to the bytes really read: the rest of the buffer holds no file data after a short
  // read.
  if (overlaid) read_overlay_apply(handle, position, buffer, got);
  io->information = got;
  // No bytes for a non-empty request means end of file; a zero-length read succeeds.
  if (got == 0 && length != 0) {
    io->status = STATUS_END_OF_FILE;
    return STATUS_END_OF_FILE;
  }
  io->status = STATUS_SUCCESS;
  return STATUS_SUCCESS;
}

// Follows the same offset rule as the read: null or negative means the current position.
uint32_t nt_write_file_host(uint64_t handle, HostIoStatus* io, const uint8_t* buffer,
                            uint32_t length, const int64_t* offset) {
  if (io == nullptr) return STATUS_INVALID_PARAMETER;
  truncate_pending_run(handle);
  uint32_t written = 0;
  bool ok;
  if (offset != nullptr && *offset >= 0) {
    const uint64_t at = static_cast<uint64_t>(*offset);
    ok = files_os_write(handle, buffer, length, &at, &written);
  } else {
    ok = files_os_write(handle, buffer, length, nullptr, &written);
  }
  if (!ok) {
    io->status = STATUS_UNSUCCESSFUL;
    io->information = 0;
    return STATUS_UNSUCCESSFUL;
  }
  // Reached only on success, so a failed write does not prolong the settle wait.
  file_note_write();
  io->status = STATUS_SUCCESS;
  io->information = written;
  return STATUS_SUCCESS;
}

// The state kept per handle value goes before the host close, because the host may give the same
// value to a new file afterwards.
uint32_t file_close(uint64_t handle) {
  if (invalid_host(handle)) return STATUS_INVALID_HANDLE;
  truncate_pending_run(handle);
  scan_state_drop(handle);
  read_overlay_detach(handle);
  {
    // A close may delete (a handle marked for it): no rename comes between its check and the host's.
    const FilesNamespaceHold names(FilesNamespaceUse::kSee);
    files_os_close(handle);
  }
  return STATUS_SUCCESS;
}

// On success *error is 0 and the new handle shares the source's overlay; on failure no overlay is
// shared. `error` must not be null.
bool file_duplicate(uint64_t handle, uint64_t* out, uint32_t* error) {
  truncate_pending_run(handle);
  const bool ok = files_os_duplicate(handle, out);
  *error = ok ? 0 : files_os_last_error();
  if (ok) read_overlay_share(handle, *out);  // the same file, read as its source reads it
  return ok;
}

namespace {

// The eight guest arguments in call order, then the decoded byte offset, which has meaning only
// when offset_ptr is not 0.
struct Transfer {
  uint32_t handle, event, apc, context, iosb, buffer, length, offset_ptr;
  int64_t offset;
};

// Steps shared by the read and write bridges: arguments, buffer check, offset.
bool transfer_begin(GuestContext& c, const char* name, Transfer* t) {
  t->handle = kernel_arg(c, 0);
  t->event = kernel_arg(c, 1);
  t->apc = kernel_arg(c, 2);
  t->context = kernel_arg(c, 3);
  t->iosb = kernel_arg(c, 4);
  t->buffer = kernel_arg(c, 5);
  t->length = kernel_arg(c, 6);
  t->offset_ptr = kernel_arg(c, 7);
  // A status block or byte offset outside guest memory: refused before anything happens.
  if (!guest_record_ok(t->iosb, kIoStatusBlockSize) || !guest_record_ok(t->offset_ptr, 8)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return false;
  }
  // The status block has passed its check by now, so this refusal can be recorded in it as well as
  // in eax.
  if (!guest_buffer_check(t->buffer, t->length, name)) {
    io_status_store(t->iosb, STATUS_ACCESS_VIOLATION, 0);
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return false;
  }
  // Low word first, widened before the shift: words 0x10 and 0x1 give 0x100000010. Words
  // 0xFFFFFFFE and 0xFFFFFFFF give -2, which the back ends treat as the current position.
  t->offset = t->offset_ptr != 0 ? static_cast<int64_t>(uint64_t{ld32(t->offset_ptr)} |
                                                        uint64_t{ld32(t->offset_ptr + 4)} << 32)
                                 : 0;
  return true;
}

}  // namespace

void bridge_NtReadFile() {
  GuestContext& c = guest_ctx();
  Transfer t;
  if (!transfer_begin(c, "NtReadFile", &t)) return;
  HostIoStatus io;
  uint8_t* buffer = kernel_host_ptr(t.buffer);
  const uint32_t status = nt_read_file_host(handle_to_host(t.handle), &io, buffer, t.length,
                                            t.offset_ptr != 0 ? &t.offset : nullptr);
  // The first bytes for the log line. After a read of 2 bytes the last two print as 00.
  uint8_t b[4] = {};
  for (uint32_t i = 0; i < 4; ++i)
    if (i < io.information && buffer != nullptr) b[i] = buffer[i];
  if (t.offset_ptr != 0) {
    std::fprintf(stderr,
                 "  [READ] from=0x%08X ev=%08X apc=%08X @%lld want=%u got=%u st=0x%08X  %02X %02X "
                 "%02X %02X\n",
                 c.g_kernel_ret, t.event, t.apc, static_cast<long long>(t.offset), t.length,
                 io.information, status, b[0], b[1], b[2], b[3]);
  } else {
    std::fprintf(stderr,
                 "  [READ] from=0x%08X @seq want=%u got=%u st=0x%08X  %02X %02X %02X %02X\n",
                 c.g_kernel_ret, t.length, io.information, status, b[0], b[1], b[2], b[3]);
  }
  std::fflush(stderr);
  // Stored before io_complete, so whoever the event or APC wakes finds the result in place.
  io_status_store(t.iosb, io.status, io.information);
  io_complete(t.event, t.apc, t.context, t.iosb);
  // The transfer and its completion are already done here; STATUS_PENDING changes only the answer
  // the guest sees, and only for a listed handle with the switch on.
  c.g_eax = (async_io_enabled() && async_handle_listed(t.handle)) ? STATUS_PENDING : status;
}

// Unlike the read, this returns the real status even for handles on the asynchronous list.
void bridge_NtWriteFile() {
  GuestContext& c = guest_ctx();
  Transfer t;
  if (!transfer_begin(c, "NtWriteFile", &t)) return;
  HostIoStatus io;
  const uint32_t status =
      nt_write_file_host(handle_to_host(t.handle), &io, kernel_host_ptr(t.buffer), t.length,
                         t.offset_ptr != 0 ? &t.offset : nullptr);
  io_status_store(t.iosb, io.status, io.information);
  io_complete(t.event, t.apc, t.context, t.iosb);
  c.g_eax = status;
}

void bridge_NtFlushBuffersFile() {
  GuestContext& c = guest_ctx();
  const uint64_t host = handle_to_host(kernel_arg(c, 0));
  // Checked before the flush, so a refused call has flushed nothing.
  if (!guest_record_ok(kernel_arg(c, 1), kIoStatusBlockSize)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  if (!invalid_host(host)) files_os_flush(host);
  io_status_store(kernel_arg(c, 1), STATUS_SUCCESS, 0);
  c.g_eax = STATUS_SUCCESS;
}

namespace {

// Drops the status, since the hook returns nothing.
void close_hook(uint64_t host) { file_close(host); }

}  // namespace

void files_register_handle_hooks() {
  handle_hooks().file_close = close_hook;
  handle_hooks().file_duplicate = file_duplicate;
  handle_hooks().async_handle_remove = async_handle_forget;
}

std::span<const KernelBridgeEntry> kernel_bridges_io() {
  // Static because the returned span only points at the table.
  static const KernelBridgeEntry table[] = {
      {191, bridge_NtCreateIoCompletion}, {198, bridge_NtFlushBuffersFile},
      {212, bridge_NtQueryIoCompletion},  {219, bridge_NtReadFile},
      {220, bridge_NtReadFileScatter},    {223, bridge_NtRemoveIoCompletion},
      {227, bridge_NtSetIoCompletion},    {232, bridge_NtUserIoApcDispatcher},
      {236, bridge_NtWriteFile},          {237, bridge_NtWriteFileGather},
  };
  return table;
}
