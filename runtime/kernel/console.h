// Console settings and hardware information: the AV encoder and display mode, the stored user
// settings, the system-management bus, PCI space, the disc tray, the network PHY, the file-system
// cache and the executable's sections. Everything is answered with fixed or host-derived values;
// nothing is stored beyond a few words and nothing on the host is changed. No Windows header.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// The bridges of this area, one per ordinal.
std::span<const KernelBridgeEntry> kernel_bridges_console();

void bridge_AvGetSavedDataAddress();
void bridge_AvSendTVEncoderOption();
void bridge_AvSetDisplayMode();
void bridge_AvSetSavedDataAddress();
void bridge_HalReadSMCTrayState();
void bridge_ExQueryNonVolatileSetting();
void bridge_ExReadWriteRefurbInfo();
void bridge_ExSaveNonVolatileSetting();
void bridge_FscGetCacheSize();
void bridge_FscInvalidateIdleBlocks();
void bridge_FscSetCacheSize();
void bridge_HalReadSMBusValue();
void bridge_HalReadWritePCISpace();
void bridge_HalRegisterShutdownNotification();
void bridge_HalWriteSMBusValue();
void bridge_NtSetSystemTime();
void bridge_PhyGetLinkState();
void bridge_PhyInitialize();
void bridge_XeLoadSection();
void bridge_XeUnloadSection();
void bridge_HalIsResetOrShutdownPending();
void bridge_HalEnableSecureTransferMode();
void bridge_HalWriteSMCScratchRegister();

// Registration points for the framebuffer window, filled by its subsystem during start-up; a
// point left empty is skipped.
struct ConsoleHooks {
  // Records the surface the framebuffer window shows (guest address, pitch in bytes).
  void (*fb_set_address)(uint32_t address, uint32_t pitch) = nullptr;
  // Starts the framebuffer window thread when it is wanted; the result is not used.
  int (*fb_window_start)() = nullptr;
  // Counts a flip and keeps the number of draws since the previous one, for the window's title.
  void (*fb_note_flip)(uint32_t draws) = nullptr;
  // Stores the vertical sample factor of the shown surface (0 is stored as 1); gives it back.
  uint32_t (*fb_set_row_factor)(uint32_t factor) = nullptr;
  // Copies the surface (guest address, pitch) into the window's back image.
  void (*fb_capture_surface)(uint32_t address, uint32_t pitch) = nullptr;
};
ConsoleHooks& console_hooks();

// The host's time zone as the settings report it.
struct HostTimeZone {
  int32_t bias = 0;           // minutes, UTC = local time + bias
  int32_t standard_bias = 0;  // minutes added to bias during standard time
  int32_t daylight_bias = 0;  // minutes added to bias during daylight time
  // {month, day, day of week, hour} of the transitions into standard and daylight time.
  uint8_t standard_date[4] = {};
  uint8_t daylight_date[4] = {};
  // Zone names, NUL-terminated.
  char16_t standard_name[32] = {};
  char16_t daylight_name[32] = {};
};
// Reads the host's time zone (console_win32.cpp / console_posix.cpp).
void console_host_time_zone(HostTimeZone* out);
// The current host system time in 100-ns units since 1601-01-01 UTC.
uint64_t console_host_system_time();

// The four name bytes the settings carry for a host zone name: the first four characters, codes
// of 128 and above as '?', other unprintable bytes as '?', and zeros from the first NUL on.
void console_zone_name_bytes(const char16_t* name, uint8_t out[4]);

// The language setting (RECOMP_LANGUAGE, 1..9, else 1) and the video flags (RECOMP_VIDEO_FLAGS
// AND 0x5F shifted left by 16, else 3), read from the environment on each call.
uint32_t console_language();
uint32_t console_video_flags();

// For tests: the time-zone reader used for the snapshot (null restores the host's), and forgetting
// the snapshot and the stored words (AV mode, saved data address, cache size) as at start.
void console_set_time_zone_source(void (*source)(HostTimeZone* out));
void console_reset_for_test();
