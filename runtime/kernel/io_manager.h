// The I/O manager exports. There is no driver stack: device objects and IRPs are plain guest
// heap blocks, request-building exports build nothing, request-sending exports log what they
// were asked (TRACE, tag "IO") and report success with nothing transferred.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// The device object IoCreateDevice builds (its extension follows it).
inline constexpr uint32_t kDeviceObjectSize = 56;
// An IRP of IoAllocateIrp: a header and one stack location per stack entry.
inline constexpr uint32_t kIrpHeaderSize = 40;
inline constexpr uint32_t kIrpStackLocationSize = 32;

void bridge_IoAllocateIrp();
void bridge_IoBuildAsynchronousFsdRequest();
void bridge_IoBuildDeviceIoControlRequest();
void bridge_IoBuildSynchronousFsdRequest();
void bridge_IoCheckShareAccess();
void bridge_IoCreateDevice();
void bridge_IoDeleteDevice();
void bridge_IoFreeIrp();
void bridge_IoInitializeIrp();
void bridge_IoInvalidDeviceRequest();
void bridge_IoQueryFileInformation();
void bridge_IoQueryVolumeInformation();
void bridge_IoQueueThreadIrp();
void bridge_IoRemoveShareAccess();
void bridge_IoSetIoCompletion();
void bridge_IoSetShareAccess();
void bridge_IoStartNextPacket();
void bridge_IoStartNextPacketByKey();
void bridge_IoStartPacket();
void bridge_IoSynchronousDeviceIoControlRequest();
void bridge_IoSynchronousFsdRequest();
void bridge_IofCallDriver();
void bridge_IofCompleteRequest();
void bridge_IoDismountVolume();
void bridge_IoDismountVolumeByName();
void bridge_IoMarkIrpMustComplete();

std::span<const KernelBridgeEntry> kernel_bridges_io_manager();
