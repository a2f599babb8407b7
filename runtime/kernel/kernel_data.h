// The kernel's data exports: the runtime's copies of the kernel variables the title imports,
// in a fixed area of guest memory (toolkit region + 0x40000 .. + 0x6FF), the launch data page
// through which the title receives a command line, and the function export XboxEEPROMKey.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// Offsets of the variables from the start of the area.
inline constexpr uint32_t kKdHardwareInfo = 0x000;
inline constexpr uint32_t kKdKrnlVersion = 0x010;
inline constexpr uint32_t kKdTickCount = 0x020;
inline constexpr uint32_t kKdLaunchDataPage = 0x030;
inline constexpr uint32_t kKdThreadObjectType = 0x040;
inline constexpr uint32_t kKdEventObjectType = 0x050;
inline constexpr uint32_t kKdImageFileName = 0x060;
inline constexpr uint32_t kKdIoCompletionObjectType = 0x070;
inline constexpr uint32_t kKdIoDeviceObjectType = 0x080;
inline constexpr uint32_t kKdMutantObjectType = 0x090;
inline constexpr uint32_t kKdSemaphoreObjectType = 0x0A0;
inline constexpr uint32_t kKdTimerObjectType = 0x0B0;
inline constexpr uint32_t kKdIoFileObjectType = 0x0C0;
inline constexpr uint32_t kKdTimeIncrement = 0x0D0;
inline constexpr uint32_t kKdBootSmcVideoMode = 0x0E0;
inline constexpr uint32_t kKdHdKey = 0x100;
inline constexpr uint32_t kKdSignatureKey = 0x110;
inline constexpr uint32_t kKdLanKey = 0x120;
inline constexpr uint32_t kKdAlternateSignatureKeys = 0x130;
inline constexpr uint32_t kKdPublicKeyData = 0x300;
inline constexpr uint32_t kKdDiskModelNumber = 0x420;
inline constexpr uint32_t kKdDiskModelNumberText = 0x430;
inline constexpr uint32_t kKdDiskSerialNumber = 0x460;
inline constexpr uint32_t kKdDiskSerialNumberText = 0x470;
inline constexpr uint32_t kKdDiskCachePartitionCount = 0x4A0;
inline constexpr uint32_t kKdImageFileNameText = 0x4B0;
inline constexpr uint32_t kKdIdexChannelObject = 0x500;
inline constexpr uint32_t kKdAreaSize = 0x700;

// Launch data page.
inline constexpr uint32_t kLaunchDataPageSize = 7168;  // allocated; the page proper is 4096 bytes
inline constexpr uint32_t kLaunchDataType = 3;
inline constexpr uint32_t kLaunchDataTitleId = 0x4E4B0B2C;
inline constexpr uint32_t kLaunchDataCommandLine = 1024;
inline constexpr uint32_t kLaunchDataCommandLineMax = 3071;

// Guest address of the area (the memory layout's toolkit region + 0x40000).
uint32_t kernel_data_base();

// Fills the area and builds the launch data page (RECOMP_CMDLINE); once, on the boot thread,
// before any thunk slot is rewritten.
void kernel_data_init();

// Guest address of the runtime's variable for the 24 data-export ordinals; 0 for every other
// ordinal (a function import).
uint32_t kernel_data_export_va(uint32_t ordinal);

// 321 XboxEEPROMKey: 16 zero bytes from the guest heap, allocated on the first call that succeeds.
void bridge_XboxEEPROMKey();

std::span<const KernelBridgeEntry> kernel_bridges_data();

// Forgets the XboxEEPROMKey block (tests start from a fresh guest heap).
void kernel_data_reset();
