// The guest address space: 64 MB of guest RAM in a shared section (its first view is guest 0,
// 28 further views mirror it up to guest 0x74000000), the XBE loaded into it, the main thread's
// thread block, stack and TLS, the 64 MB contiguous window at guest 0x80000000 with its tiled
// alias at 0xF0000000, the device apertures at 0xFD000000 and above, and the kernel header stub.
//
// Built once by start-up on the boot thread before any other thread touches guest memory; stable
// until xbox_MemoryLayoutShutdown. This header has no Windows type: the layout's logic is portable
// and sits on a small mapping seam (memory_layout_os.h) with a Windows and a POSIX side.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kLayoutRamSize = 0x4000000;  // R, fixed
inline constexpr uint32_t kLayoutMainThreadBlock = 0x4000;
inline constexpr uint32_t kLayoutHeaderAddress = 0x10000;
inline constexpr uint32_t kLayoutDefaultToolkitRegion = 0x700000;
inline constexpr int kLayoutMirrorCount = 28;
inline constexpr uint32_t kLayoutContigBase = 0x80000000;
inline constexpr uint32_t kLayoutContigSize = 0x4000000;
inline constexpr uint32_t kLayoutKernelStub = 0x80010000;
inline constexpr uint32_t kLayoutTiledBase = 0xF0000000;
inline constexpr uint32_t kLayoutNv2aBase = 0xFD000000;
inline constexpr uint32_t kLayoutNv2aSize = 0x1000000;
inline constexpr uint32_t kLayoutMcpxBase = 0xFE800000;
inline constexpr uint32_t kLayoutMcpxSize = 0x800000;
inline constexpr uint32_t kLayoutApuTrapSize = 0x30000;  // APU registers 0xFE800000..0xFE82FFFF
inline constexpr uint32_t kLayoutAc97CodecReady = 0xFEC00130;
inline constexpr uint32_t kLayoutFlashBase = 0xFF000000;
inline constexpr uint32_t kLayoutFlashSize = 0x100000;
inline constexpr uint32_t kLayoutUserSpaceEnd = 0x7FFE0000;
// Offsets from the toolkit region.
inline constexpr uint32_t kToolkitKernelData = 0x40000;
inline constexpr uint32_t kToolkitThreadObject = 0x60000;
inline constexpr uint32_t kToolkitProcessorBlock = 0x61000;
inline constexpr uint32_t kToolkitTls = 0x70000;
inline constexpr uint32_t kToolkitTlsPointers = 0x70200;
inline constexpr uint32_t kToolkitStack = 0x80000;

// Builds the layout from the whole default.xbe image; false when it cannot be built (a second
// call, no RAM section, no base view, too little room after the image). Lines on standard error.
bool xbox_MemoryLayoutInit(const uint8_t* image, size_t size);
// Releases everything the layout built; prints "xbox_MemoryLayoutShutdown: released". When the
// NV2A device thread does not stop, guest memory stays mapped and a line says so.
void xbox_MemoryLayoutShutdown();

uint8_t* mem_guest_base();  // host address of guest 0 (null before the layout)
uint8_t* mem_base_view();   // host address of the RAM base view (null before the layout)
size_t mem_ram_size();      // 0x4000000

// True, with the guest address, when p lies at or above guest_base and less than 4 GB above it.
bool host_to_guest_va(const void* p, uint32_t* guest);

// True when the four bytes at guest address a lie inside one existing window: guest RAM
// [0x10000, 0x10000 + RAM size), the contiguous window, the NV2A, MCPX or flash aperture.
bool poke_address_ok(uint32_t a);

// Values the layout publishes (the defaults before it runs are those of the table below).
struct MemoryLayoutInfo {
  uint32_t toolkit_region = kLayoutDefaultToolkitRegion;
  uint32_t main_stack_base = 0x780000;
  uint32_t main_stack_size = 0x800000;
  uint32_t main_tls_address = 0;  // toolkit region + 0x70000 once a TLS directory was loaded
  uint32_t main_tls_size = 0;     // TLS block size; 0 without a TLS directory
  uint32_t kernel_thunk_address = 0;
  uint32_t kernel_thunk_count = 0;
  uint8_t* contig_window = nullptr;  // host addresses, null when the window failed
  uint8_t* nv2a_aperture = nullptr;
  uint8_t* mcpx_aperture = nullptr;
  uint8_t* flash_aperture = nullptr;
  uint8_t* tiled_aperture = nullptr;
  bool contig_is_view = false;  // the window is a view of its section (the tiled alias works)
  bool apu_trapped = false;     // the APU register pages are no-access
  bool nv2a_trace = false;      // RECOMP_NV2A_TRACE set
  bool pb_exec = false;         // any of RECOMP_NV2A_TRACE, RECOMP_PB_SCAN, RECOMP_PB_EXEC set
  int mirrors_mapped = 0;
  const char* reservation = "none (fixed base list, nothing held)";
  uint8_t* placeholder_base = nullptr;  // the held host reservation, when one is held
  size_t placeholder_size = 0;
};
const MemoryLayoutInfo& layout_info();

// Registration points for subsystems that the layout starts or informs. Each is filled by its
// subsystem during start-up, before xbox_MemoryLayoutInit; a point left empty is skipped.
struct LayoutHooks {
  // The kernel replacement records the title's kernel thunk table (address, non-zero slots).
  void (*kernel_thunk_table_set)(uint32_t address, uint32_t count) = nullptr;
  // The framebuffer window takes the certificate's title name (wide text, count).
  int (*fb_set_title)(const char16_t* text, int count) = nullptr;
  // The AC'97 model arms its bus-master write traps.
  void (*ac97_traps_arm)() = nullptr;
  // The NV2A device thread: started once the NV2A aperture exists; stopped at shutdown (told to
  // stop, waited for up to the given milliseconds, its handle closed). The stop answers false
  // when the thread is still running; guest memory and the apertures then stay mapped, since the
  // thread may still touch them.
  void (*nv2a_start)() = nullptr;
  bool (*nv2a_stop)(uint32_t wait_ms) = nullptr;
};
LayoutHooks& layout_hooks();
