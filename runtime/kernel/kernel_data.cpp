#include "runtime/kernel/kernel_data.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/kernel_os.h"

namespace {

struct DataExport {
  uint32_t ordinal;
  uint32_t offset;
};

constexpr DataExport kDataExports[] = {
    {16, kKdEventObjectType},
    {22, kKdMutantObjectType},
    {30, kKdSemaphoreObjectType},
    {31, kKdTimerObjectType},
    {40, kKdDiskCachePartitionCount},
    {41, kKdDiskModelNumber},
    {42, kKdDiskSerialNumber},
    {64, kKdIoCompletionObjectType},
    {70, kKdIoDeviceObjectType},
    {71, kKdIoFileObjectType},
    {156, kKdTickCount},
    {157, kKdTimeIncrement},
    {164, kKdLaunchDataPage},
    {259, kKdThreadObjectType},
    {322, kKdHardwareInfo},
    {323, kKdHdKey},
    {324, kKdKrnlVersion},
    {325, kKdSignatureKey},
    {326, kKdImageFileName},
    {353, kKdLanKey},
    {354, kKdAlternateSignatureKeys},
    {355, kKdPublicKeyData},
    {356, kKdBootSmcVideoMode},
    {357, kKdIdexChannelObject},
};

std::atomic<uint32_t> s_eeprom_key{0};

void zero(uint32_t a, uint32_t n) { std::memset(guest_base + a, 0, n); }

// The kernel's counted ANSI string: length without the terminator, maximum length, text address.
void put_ansi_string(uint32_t record, uint32_t text, const char* s) {
  auto length = static_cast<uint16_t>(std::strlen(s));
  guest_write_string(text, s);
  st16(record, length);
  st16(record + 2, static_cast<uint16_t>(length + 1));
  st32(record + 4, text);
}

void build_launch_data(uint32_t k) {
  st32(k + kKdLaunchDataPage, 0);
  const char* cmdline = env_text(EnvSwitch::kCmdline);
  if (cmdline == nullptr) return;
  uint32_t page = guest_heap_alloc(kLaunchDataPageSize, 4096);
  if (page == 0) return;  // the title then sees no launch data
  st32(page + 0, kLaunchDataType);
  st32(page + 4, kLaunchDataTitleId);
  size_t n = std::strlen(cmdline);
  if (n > kLaunchDataCommandLineMax) n = kLaunchDataCommandLineMax;
  guest_write_bytes(page + kLaunchDataCommandLine, cmdline, static_cast<uint32_t>(n));
  st8(page + kLaunchDataCommandLine + static_cast<uint32_t>(n), 0);
  st32(k + kKdLaunchDataPage, page);
  std::fprintf(stderr, "  Launch data: type 3 at 0x%08X, command line %s\n", page, cmdline);
}

constexpr KernelBridgeEntry kBridges[] = {
    {321, bridge_XboxEEPROMKey},
};

}  // namespace

uint32_t kernel_data_base() { return layout_info().toolkit_region + kToolkitKernelData; }

void kernel_data_init() {
  uint32_t k = kernel_data_base();
  // 1. Hardware information (flags, GPU and MCP revisions) and the kernel version 1.0.5849.0.
  st32(k + kKdHardwareInfo, 0);
  st8(k + kKdHardwareInfo + 4, 0xA1);
  st8(k + kKdHardwareInfo + 5, 0xB1);
  st16(k + kKdKrnlVersion + 0, 1);
  st16(k + kKdKrnlVersion + 2, 0);
  st16(k + kKdKrnlVersion + 4, 5849);
  st16(k + kKdKrnlVersion + 6, 0);
  // 2.-3. Tick count and launch data.
  st32(k + kKdTickCount, kernel_os_tick_ms());
  build_launch_data(k);
  // 4. Object types the title compares object headers with: each word holds its own address.
  for (uint32_t off : {kKdThreadObjectType, kKdEventObjectType, kKdMutantObjectType,
                       kKdSemaphoreObjectType, kKdTimerObjectType, kKdIoFileObjectType})
    st32(k + off, k + off);
  // 5. One millisecond in 100-ns units; boot video mode.
  st32(k + kKdTimeIncrement, 10000);
  st32(k + kKdBootSmcVideoMode, 0);
  // 6. The IDE channel object: zero but for a list head linked to itself.
  zero(k + kKdIdexChannelObject, 512);
  uint32_t head = k + kKdIdexChannelObject + 0x28;
  st32(head, head);
  st32(head + 4, head);
  // 7.
  st32(k + kKdDiskCachePartitionCount, 3);
  st32(k + kKdIoCompletionObjectType, 0);
  st32(k + kKdIoDeviceObjectType, 0);
  // 8. Keys: all zero.
  zero(k + kKdHdKey, 16);
  zero(k + kKdSignatureKey, 16);
  zero(k + kKdLanKey, 16);
  zero(k + kKdAlternateSignatureKeys, 256);
  zero(k + kKdPublicKeyData, 284);
  // 9. The virtual hard disk's identity and the running image's name.
  put_ansi_string(k + kKdDiskModelNumber, k + kKdDiskModelNumberText, "MARROWKEEP VIRTUAL HDD");
  put_ansi_string(k + kKdDiskSerialNumber, k + kKdDiskSerialNumberText, "MK0000000000");
  put_ansi_string(k + kKdImageFileName, k + kKdImageFileNameText, "\\Device\\CdRom0\\default.xbe");
  std::fprintf(stderr, "  Kernel data exports: initialized at Xbox VA 0x%08X\n", k);
}

uint32_t kernel_data_export_va(uint32_t ordinal) {
  for (const DataExport& e : kDataExports)
    if (e.ordinal == ordinal) return kernel_data_base() + e.offset;
  return 0;
}

void bridge_XboxEEPROMKey() {
  GuestContext& c = guest_ctx();
  uint32_t key = s_eeprom_key.load(std::memory_order_acquire);
  if (key == 0) {
    uint32_t fresh = guest_heap_alloc(16, 16);
    if (fresh != 0) {
      zero(fresh, 16);
      // Two first calls at once keep one block; the other is given back.
      if (s_eeprom_key.compare_exchange_strong(key, fresh, std::memory_order_acq_rel)) {
        key = fresh;
      } else {
        guest_heap_free(fresh);
      }
    }
  }
  c.g_eax = key;
}

std::span<const KernelBridgeEntry> kernel_bridges_data() { return kBridges; }

void kernel_data_reset() { s_eeprom_key.store(0, std::memory_order_relaxed); }
