// The I/O manager exports.
#include "runtime/kernel/io_manager.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/guest_alloc.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"

namespace {

const char* const kTag = "IO";

void* host(uint32_t a) { return kernel_host_ptr(a); }

// A zeroed guest heap block of `size` bytes (computed in 64 bits: a size that does not fit the
// guest's 32 bits is refused like any other the heap cannot give).
uint32_t heap_block(uint64_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const uint32_t a = guest_heap_alloc(static_cast<uint32_t>(size), 16);
  if (a != 0) std::memset(guest_base + a, 0, static_cast<size_t>(size));
  return a;
}

}  // namespace

// 59 (StackSize, ChargeQuota).
void bridge_IoAllocateIrp() {
  GuestContext& c = guest_ctx();
  const uint64_t size = kIrpHeaderSize + uint64_t{kIrpStackLocationSize} * kernel_arg(c, 0);
  const uint32_t a = heap_block(size);
  if (a == 0) {
    std::fprintf(stderr, "  [KERNEL] IoAllocateIrp: %u bytes REFUSED\n",
                 size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
  }
  c.g_eax = a;
}

// 60 (MajorFunction, DeviceObject, Buffer, Length, StartingOffset, IoStatusBlock): no IRP.
void bridge_IoBuildAsynchronousFsdRequest() { guest_ctx().g_eax = 0; }

// 61 (IoControlCode, DeviceObject, InputBuffer, InputBufferLength, OutputBuffer,
// OutputBufferLength, InternalDeviceIoControl, Event, IoStatusBlock): no IRP.
void bridge_IoBuildDeviceIoControlRequest() {
  GuestContext& c = guest_ctx();
  io_status_store(kernel_arg(c, 8), 0, 0);
  c.g_eax = 0;
}

// 62 (MajorFunction, DeviceObject, Buffer, Length, StartingOffset, Event, IoStatusBlock): no IRP.
void bridge_IoBuildSynchronousFsdRequest() {
  GuestContext& c = guest_ctx();
  const uint32_t major = kernel_arg(c, 0);
  const uint32_t length = kernel_arg(c, 3);
  io_status_store(kernel_arg(c, 6), 0, 0);
  kernel_log(kKernelLogWarn, kTag,
             "IoBuildSynchronousFsdRequest: major=%u len=%u - no driver stack, returning NULL",
             major, length);
  c.g_eax = 0;
}

// 63 (DesiredAccess, DesiredShareAccess, FileObject, ShareAccess, Update).
void bridge_IoCheckShareAccess() { guest_ctx().g_eax = 0; }

// 65 (DriverObject, DeviceExtensionSize, DeviceName, DeviceType, Exclusive, DeviceObject*).
void bridge_IoCreateDevice() {
  GuestContext& c = guest_ctx();
  const uint32_t driver = kernel_arg(c, 0);
  const uint32_t extension = kernel_arg(c, 1);
  const uint32_t type = kernel_arg(c, 3);
  const uint32_t out = kernel_arg(c, 5);
  if (out == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  const uint32_t a = heap_block(uint64_t{kDeviceObjectSize} + extension);
  if (a == 0) {
    c.g_eax = STATUS_INSUFFICIENT_RESOURCES;
    return;
  }
  st16(a + 2, static_cast<uint16_t>(kDeviceObjectSize));
  st32(a + 4, 1);
  st32(a + 8, driver);
  st32(a + 24, extension != 0 ? a + kDeviceObjectSize : 0);
  st8(a + 28, static_cast<uint8_t>(type));
  st8(a + 29, 1);
  st32(out, a);
  c.g_eax = STATUS_SUCCESS;
}

// 68 (DeviceObject).
void bridge_IoDeleteDevice() {
  GuestContext& c = guest_ctx();
  guest_heap_free(kernel_arg(c, 0));
  c.g_eax = 0;
}

// 72 (Irp).
void bridge_IoFreeIrp() {
  GuestContext& c = guest_ctx();
  guest_heap_free(kernel_arg(c, 0));
  c.g_eax = 0;
}

// 73 (Irp, PacketSize, StackSize): clears the packet. The length is the caller's, so the range
// is checked before it is written.
void bridge_IoInitializeIrp() {
  GuestContext& c = guest_ctx();
  const uint32_t irp = kernel_arg(c, 0);
  const uint32_t size = kernel_arg(c, 1) & 0xFFFF;
  if (irp != 0 && size != 0 && guest_buffer_check(irp, size, "IoInitializeIrp")) {
    std::memset(guest_base + irp, 0, size);
  }
  c.g_eax = 0;
}

// 74 (DeviceObject, Irp).
void bridge_IoInvalidDeviceRequest() { guest_ctx().g_eax = STATUS_INVALID_DEVICE_REQUEST; }

// 75, 76 (FileObject, FileInformationClass, Length, FileInformation, ReturnedLength).
void bridge_IoQueryFileInformation() { guest_ctx().g_eax = STATUS_INVALID_PARAMETER; }
void bridge_IoQueryVolumeInformation() { guest_ctx().g_eax = STATUS_INVALID_PARAMETER; }

// 77 (Irp).
void bridge_IoQueueThreadIrp() { guest_ctx().g_eax = 0; }

// 78 (FileObject, ShareAccess), 80 (DesiredAccess, DesiredShareAccess, FileObject,
// ShareAccess): no result; EAX keeps what it held.
void bridge_IoRemoveShareAccess() {}
void bridge_IoSetShareAccess() {}

// 79 (IoCompletion, KeyContext, ApcContext, IoStatus, IoStatusInformation).
void bridge_IoSetIoCompletion() {
  GuestContext& c = guest_ctx();
  kernel_log(kKernelLogTrace, kTag, "IoSetIoCompletion: completion=%p status=0x%08X (stubbed)",
             host(kernel_arg(c, 0)), kernel_arg(c, 3));
  c.g_eax = 0;
}

// 81 (DeviceObject, Cancelable), 82 (DeviceObject, Cancelable, Key), 83 (DeviceObject, Irp, Key,
// CancelFunction).
void bridge_IoStartNextPacket() { guest_ctx().g_eax = 0; }
void bridge_IoStartNextPacketByKey() { guest_ctx().g_eax = 0; }
void bridge_IoStartPacket() { guest_ctx().g_eax = 0; }

// 84 (IoControlCode, DeviceObject, InputBuffer, InputBufferLength, OutputBuffer,
// OutputBufferLength, ReturnedOutputBufferLength*, InternalDeviceIoControl).
void bridge_IoSynchronousDeviceIoControlRequest() {
  GuestContext& c = guest_ctx();
  const uint32_t returned = kernel_arg(c, 6);
  if (returned != 0) st32(returned, 0);
  kernel_log(kKernelLogTrace, kTag,
             "IoSynchronousDeviceIoControlRequest: ioctl=0x%08X device=%p (stubbed)",
             kernel_arg(c, 0), host(kernel_arg(c, 1)));
  c.g_eax = 0;
}

// 85 (MajorFunction, DeviceObject, Buffer, Length, StartingOffset).
void bridge_IoSynchronousFsdRequest() {
  GuestContext& c = guest_ctx();
  kernel_log(kKernelLogTrace, kTag, "IoSynchronousFsdRequest: major=%u device=%p (stubbed)",
             kernel_arg(c, 0), host(kernel_arg(c, 1)));
  c.g_eax = 0;
}

// 86: DeviceObject in ECX, Irp in EDX.
void bridge_IofCallDriver() {
  GuestContext& c = guest_ctx();
  kernel_log(kKernelLogTrace, kTag, "IofCallDriver: device=%p irp=%p (stubbed)", host(c.g_ecx),
             host(c.g_edx));
  c.g_eax = 0;
}

// 87: Irp in ECX, PriorityBoost in DL.
void bridge_IofCompleteRequest() { guest_ctx().g_eax = 0; }

// 90 (DeviceObject), 91 (DeviceName), 359 (Irp).
void bridge_IoDismountVolume() { guest_ctx().g_eax = 0; }
void bridge_IoDismountVolumeByName() { guest_ctx().g_eax = 0; }
void bridge_IoMarkIrpMustComplete() { guest_ctx().g_eax = 0; }

std::span<const KernelBridgeEntry> kernel_bridges_io_manager() {
  static const KernelBridgeEntry table[] = {
      {59, bridge_IoAllocateIrp},
      {60, bridge_IoBuildAsynchronousFsdRequest},
      {61, bridge_IoBuildDeviceIoControlRequest},
      {62, bridge_IoBuildSynchronousFsdRequest},
      {63, bridge_IoCheckShareAccess},
      {65, bridge_IoCreateDevice},
      {68, bridge_IoDeleteDevice},
      {72, bridge_IoFreeIrp},
      {73, bridge_IoInitializeIrp},
      {74, bridge_IoInvalidDeviceRequest},
      {75, bridge_IoQueryFileInformation},
      {76, bridge_IoQueryVolumeInformation},
      {77, bridge_IoQueueThreadIrp},
      {78, bridge_IoRemoveShareAccess},
      {79, bridge_IoSetIoCompletion},
      {80, bridge_IoSetShareAccess},
      {81, bridge_IoStartNextPacket},
      {82, bridge_IoStartNextPacketByKey},
      {83, bridge_IoStartPacket},
      {84, bridge_IoSynchronousDeviceIoControlRequest},
      {85, bridge_IoSynchronousFsdRequest},
      {86, bridge_IofCallDriver},
      {87, bridge_IofCompleteRequest},
      {90, bridge_IoDismountVolume},
      {91, bridge_IoDismountVolumeByName},
      {359, bridge_IoMarkIrpMustComplete},
  };
  return table;
}
