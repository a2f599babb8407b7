// Console settings and hardware-information services.
#include "runtime/kernel/console.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/watch.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"

namespace {

// Encoder option 2 and AvSetDisplayMode store this word, and encoder option 1 reads it back. The
// stored words are atomic so that guest threads can set and read them without a lock.
std::atomic<uint32_t> s_av_mode{0};
std::atomic<uint32_t> s_saved_data_address{0};
// console_reset_for_test repeats the starting 16, so a change here has to be made there too.
std::atomic<uint32_t> s_cache_size{16};

// The time-zone snapshot, taken once on the first settings query; queries that arrive while it
// is being taken wait for it.
struct ZoneSnapshot {
  // The biases stay signed here and are cast to unsigned when handed out: -60 minutes reaches the
  // guest as 0xFFFFFFC4.
  int32_t bias = 0;
  int32_t standard_bias = 0;
  int32_t daylight_bias = 0;
  uint8_t standard_date[4] = {};
  uint8_t daylight_date[4] = {};
  // Names are held as the four bytes console_zone_name_bytes makes of them. There is no room for a
  // terminator, so a name of four or more characters has none.
  uint8_t standard_name[4] = {};
  uint8_t daylight_name[4] = {};
};
// Held while s_zone is filled and while s_zone_source is changed. Readers of a finished snapshot
// do not take it.
std::mutex s_zone_lock;
std::atomic<bool> s_zone_taken{false};
ZoneSnapshot s_zone;
// Null selects console_host_time_zone.
void (*s_zone_source)(HostTimeZone*) = nullptr;

// Double-checked: once the snapshot is taken, a query costs one atomic load. The returned
// reference is read after the lock is gone, which works because s_zone is not written again until
// the source is set anew.
const ZoneSnapshot& zone_snapshot() {
  // The acquire pairs with the release store below, so a thread that sees true also sees every
  // field of s_zone.
  if (!s_zone_taken.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(s_zone_lock);
    // A thread that waited for the lock finds the snapshot already taken and must not read the
    // zone again. Relaxed is enough here because the mutex gives the ordering.
    if (!s_zone_taken.load(std::memory_order_relaxed)) {
      // The source runs with s_zone_lock held. It must not query a setting or set the source,
      // since the mutex is not recursive and the thread would wait for itself.
      HostTimeZone tz;
      (s_zone_source ? s_zone_source : console_host_time_zone)(&tz);
      s_zone.bias = tz.bias;
      s_zone.standard_bias = tz.standard_bias;
      s_zone.daylight_bias = tz.daylight_bias;
      std::memcpy(s_zone.standard_date, tz.standard_date, 4);
      std::memcpy(s_zone.daylight_date, tz.daylight_date, 4);
      console_zone_name_bytes(tz.standard_name, s_zone.standard_name);
      console_zone_name_bytes(tz.daylight_name, s_zone.daylight_name);
      // This comes last: raising the flag before the fields are filled would let the unlocked path
      // return a half-written snapshot.
      s_zone_taken.store(true, std::memory_order_release);
    }
  }
  return s_zone;
}

// Byte 0 becomes the low byte, so the date {11, 1, 0, 2} gives 0x0200010B and the guest finds the
// four bytes in memory in their original order.
uint32_t le32(const uint8_t b[4]) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Per-call traffic on standard error is printed only inside the kernel log budget.
bool traffic_logged() { return kernel_call_total() <= kernel_log_budget(); }

constexpr uint32_t kSettingsBlockSize = 96;

// Builds the answer to index 0xFF from the same sources as the single settings, so the two views
// agree. Offsets without a store below, such as 0, 16 to 23, 32 to 39 and 56 to 91, keep the zeros
// of the memset.
void fill_settings_block(uint8_t out[kSettingsBlockSize]) {
  const ZoneSnapshot& z = zone_snapshot();
  std::memset(out, 0, kSettingsBlockSize);
  // Copies the word byte by byte because out is a plain byte array with no promised alignment for
  // a uint32_t.
  auto put = [&](uint32_t off, uint32_t v) { std::memcpy(out + off, &v, 4); };
  put(4, static_cast<uint32_t>(z.bias));
  std::memcpy(out + 8, z.standard_name, 4);
  std::memcpy(out + 12, z.daylight_name, 4);
  std::memcpy(out + 24, z.standard_date, 4);
  std::memcpy(out + 28, z.daylight_date, 4);
  put(40, static_cast<uint32_t>(z.standard_bias));
  put(44, static_cast<uint32_t>(z.daylight_bias));
  put(48, console_language());
  put(52, console_video_flags());
  // Index 18 answers this same 1 on its own.
  put(92, 1);
}

// The value of a four-byte setting; false for an index without one.
bool four_byte_setting(uint32_t index, uint32_t* value, uint32_t* type) {
  *type = 4;
  // The indices up to 8 repeat fields of the settings block. A new case here changes how the query
  // answers: four bytes and a reported size of 4 in place of a zero-filled buffer and a warning.
  switch (index) {
    case 0:
      *value = static_cast<uint32_t>(zone_snapshot().bias);
      return true;
    // Names are reported as type 3, like the whole block; the other settings keep the 4 set above.
    case 1:
      *value = le32(zone_snapshot().standard_name);
      *type = 3;
      return true;
    case 2:
      *value = le32(zone_snapshot().daylight_name);
      *type = 3;
      return true;
    case 3:
      *value = le32(zone_snapshot().standard_date);
      return true;
    case 4:
      *value = le32(zone_snapshot().daylight_date);
      return true;
    case 5:
      *value = static_cast<uint32_t>(zone_snapshot().standard_bias);
      return true;
    case 6:
      *value = static_cast<uint32_t>(zone_snapshot().daylight_bias);
      return true;
    case 7:
      *value = console_language();
      return true;
    case 8:
      *value = console_video_flags();
      return true;
    // These are known settings whose value is 0, so they succeed without the warning given for an
    // unhandled index.
    case 9:
    case 10:
    case 12:
    case 17:
      *value = 0;
      return true;
    case 18:
      *value = 1;
      return true;
    // Answered when the environment supplies a value. Otherwise false sends the query down the
    // unhandled path, which zero-fills the buffer.
    case 0x103:
      if (env_text(EnvSwitch::kAvRegion) != nullptr) {
        *value = static_cast<uint32_t>(env_int(EnvSwitch::kAvRegion));
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

// The function-local static is built on first use, so a subsystem can register during start-up
// whatever the order of static initialisation. The pointers are plain, not atomic, so they need to
// be in place before guest threads set a display mode.
ConsoleHooks& console_hooks() {
  static ConsoleHooks hooks;
  return hooks;
}

void console_zone_name_bytes(const char16_t* name, uint8_t out[4]) {
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    // After the NUL the name is no longer read, so "UT" is read up to index 2 and not beyond its
    // terminator.
    const char16_t ch = ended ? 0 : name[i];
    if (ch == 0) ended = true;
    // The full 16-bit code is tested before narrowing. U+0141 cut to a byte would be 0x41 and pass
    // for 'A'.
    uint8_t b = ch >= 128 ? 0x3F : static_cast<uint8_t>(ch);
    // The end is tested before the printable range, because 0 lies below 0x20 and the padding
    // would otherwise turn into question marks.
    if (ended) {
      b = 0;
    } else if (b < 0x20 || b > 0x7E) {
      b = 0x3F;
    }
    out[i] = b;
  }
}

// No range check is made here; the 1..9 limit and the default of 1 come out of env_int.
uint32_t console_language() { return static_cast<uint32_t>(env_int(EnvSwitch::kLanguage)); }

uint32_t console_video_flags() {
  if (env_text(EnvSwitch::kVideoFlags) != nullptr) {
    // 0xFF is masked to 0x5F and gives 0x005F0000, while 0x20 is not in the mask and gives 0.
    return (static_cast<uint32_t>(env_int(EnvSwitch::kVideoFlags)) & 0x5F) << 16;
  }
  // The default is not shifted. Its bits lie below bit 16, so encoder option 6, which looks at
  // bits 16 to 19, sees none of them.
  return 3;
}

// Swaps the source and drops the snapshot under one lock, so the next query reads through the new
// source. Call it while no query is running, because a query may still be reading s_zone without
// the lock.
void console_set_time_zone_source(void (*source)(HostTimeZone* out)) {
  std::lock_guard<std::mutex> hold(s_zone_lock);
  s_zone_source = source;
  s_zone_taken.store(false, std::memory_order_release);
}

void console_reset_for_test() {
  s_av_mode = 0;
  s_saved_data_address = 0;
  s_cache_size = 16;
  // Handing the current source back keeps it in place and just clears the taken flag, so a test's
  // own reader survives the reset.
  console_set_time_zone_source(s_zone_source);
}

// ---- AV encoder and display mode -----------------------------------------------------------

void bridge_AvGetSavedDataAddress() { guest_ctx().g_eax = s_saved_data_address.load(); }

void bridge_AvSetSavedDataAddress() {
  GuestContext& c = guest_ctx();
  s_saved_data_address = kernel_arg(c, 0);
  c.g_eax = 0;
}

// Argument 0 is not used. The return value is 0 on every path; the answer itself goes through the
// result pointer.
void bridge_AvSendTVEncoderOption() {
  GuestContext& c = guest_ctx();
  const uint32_t option = kernel_arg(c, 1);
  const uint32_t param = kernel_arg(c, 2);
  const uint32_t result = kernel_arg(c, 3);
  kernel_log(kKernelLogDebug, "HAL", "AvSendTVEncoderOption: option=0x%02X param=0x%X", option,
             param);
  c.g_eax = 0;
  // This exit precedes the switch, so option 2 without a result pointer does not change the mode
  // either.
  if (result == 0) return;
  uint32_t value = 0;
  switch (option) {
    case 1:
      value = s_av_mode.load();
      break;
    case 2:
      // The result word still gets 0, as value is left alone.
      s_av_mode = param;
      break;
    case 6:
      // Takes bits 16 to 19 of the video flags: a flag setting of 1 gives 0x00410104, and 0xFF
      // gives 0x004F0104 because the 0x50 part of the mask falls outside.
      value = 0x00400104u | (console_video_flags() & 0x000F0000u);
      break;
    case 8:
      value = 4;
      break;
    case 9:
    case 14:
      value = 0x57;
      break;
    // Listed so that they answer 0 without the warning of the default case.
    case 10:
    case 11:
    case 12:
    case 13:
      break;
    default:
      kernel_log(kKernelLogWarn, "HAL", "AvSendTVEncoderOption: unknown option 0x%02X", option);
      break;
  }
  // Unknown options reach this too, so the guest reads 0 and not whatever its result word held
  // before.
  st32(result, value);
}

void bridge_AvSetDisplayMode() {
  GuestContext& c = guest_ctx();
  const uint32_t step = kernel_arg(c, 1);
  const uint32_t mode = kernel_arg(c, 2);
  const uint32_t format = kernel_arg(c, 3);
  const uint32_t pitch = kernel_arg(c, 4);
  // The address as the guest gave it, which both log lines show. The hooks and fb_display_mode_set
  // get the mapped one: 0x00010000 becomes 0x80010000, while 0 and 0x04000000 pass unchanged.
  const uint32_t fb = kernel_arg(c, 5);
  std::fprintf(stderr, "  [AV] SetDisplayMode mode=0x%08X format=0x%08X pitch=%u fb=0x%08X\n", mode,
               format, pitch, fb);
  // Puts the line out before the hooks run, even if standard error has been given a buffer.
  std::fflush(stderr);
  // A physical framebuffer address becomes its address in the contiguous window.
  const uint32_t f = (fb >= 1 && fb <= 0x03FFFFFFu) ? fb + 0x80000000u : fb;
  const ConsoleHooks& hooks = console_hooks();
  // The surface is set before the window is started, so the window has an address to show from its
  // beginning.
  if (hooks.fb_set_address) hooks.fb_set_address(f, pitch);
  if (hooks.fb_window_start) hooks.fb_window_start();
  // Recorded whether or not hooks are registered, so the display mode is known without a
  // framebuffer window.
  fb_display_mode_set(f, pitch);
  s_av_mode = mode;
  kernel_log(kKernelLogInfo, "HAL",
             "AvSetDisplayMode: step=%u mode=0x%X format=0x%X pitch=%u fb=0x%X", step, mode, format,
             pitch, fb);
  c.g_eax = 0;
}

// ---- system-management controller and bus, PCI space -----------------------------------------

void bridge_HalReadSMCTrayState() {
  GuestContext& c = guest_ctx();
  const uint32_t state = kernel_arg(c, 0);
  const uint32_t count = kernel_arg(c, 1);
  // Each pointer is checked on its own, so a caller may ask for one of the two values.
  if (state != 0) st32(state, 0x10);
  if (count != 0) st32(count, 0);
  c.g_eax = 0;
}

void bridge_HalReadSMBusValue() {
  GuestContext& c = guest_ctx();
  // The arguments arrive as 32-bit words and their low byte counts: 0xFF20 selects device 0x20.
  const uint8_t address = static_cast<uint8_t>(kernel_arg(c, 0));
  const uint8_t command = static_cast<uint8_t>(kernel_arg(c, 1));
  const uint8_t word = static_cast<uint8_t>(kernel_arg(c, 2));
  const uint32_t out = kernel_arg(c, 3);
  // Refused before anything is written or logged.
  if (out == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  st32(out, 0);
  // Stays 0 for a device or command without an answer. Such a read still succeeds, and a debug
  // line records the unknown ones.
  uint32_t value = 0;
  switch (address) {
    case 0x20:  // the system-management controller
      switch (command) {
        case 0x01:
          value = 0x50;
          break;
        case 0x03:
          value = 0x60;
          break;
        case 0x04:
          value = 4;
          break;
        case 0x09:
          value = 40;
          break;
        case 0x0A:
          value = 35;
          break;
        case 0x0E:
        case 0x11:
          value = 0;
          break;
        case 0x10:
          value = 50;
          break;
        default:
          kernel_log(kKernelLogDebug, "HAL", "HalReadSMBusValue: SMC unknown cmd=0x%02X", command);
          break;
      }
      break;
    case 0x98:  // the temperature sensor
      // Commands other than 0 and 1 share the answer 30.
      value = command == 0x00 ? 35 : command == 0x01 ? 40 : 30;
      break;
    case 0xD4:  // the video encoder
      break;
    default:
      kernel_log(kKernelLogDebug, "HAL", "HalReadSMBusValue: unknown slave=0x%02X cmd=0x%02X",
                 address, command);
      break;
  }
  // A full 32-bit word is written whatever the word flag says, so the guest's cell needs four
  // bytes.
  st32(out, value);
  kernel_log(kKernelLogTrace, "HAL", "HalReadSMBusValue: slave=0x%02X cmd=0x%02X word=%d -> 0x%X",
             address, command, int{word}, value);
  c.g_eax = 0;
}

void bridge_HalWriteSMBusValue() {
  GuestContext& c = guest_ctx();
  kernel_log(kKernelLogTrace, "HAL",
             "HalWriteSMBusValue: slave=0x%02X cmd=0x%02X word=%d val=0x%X (ignored)",
             kernel_arg(c, 0) & 0xFF, kernel_arg(c, 1) & 0xFF,
             static_cast<int>(kernel_arg(c, 2) & 0xFF), kernel_arg(c, 3));
  c.g_eax = 0;
}

void bridge_HalWriteSMCScratchRegister() { guest_ctx().g_eax = 0; }

void bridge_HalReadWritePCISpace() {
  GuestContext& c = guest_ctx();
  const uint32_t bus = kernel_arg(c, 0);
  const uint32_t slot = kernel_arg(c, 1);
  const uint32_t reg = kernel_arg(c, 2);
  const uint32_t buffer = kernel_arg(c, 3);
  const uint32_t length = kernel_arg(c, 4);
  // Tests the low byte alone, so an argument of 0x100 means a read.
  const bool write = (kernel_arg(c, 5) & 0xFF) != 0;
  // The range is checked because the memset works through a host pointer. A read with a null or
  // unfitting buffer fills nothing and still returns 0.
  if (!write && buffer != 0 && kernel_range_fits(buffer, length)) {
    std::memset(kernel_host_ptr(buffer), 0, length);
  }
  kernel_log(kKernelLogTrace, "HAL",
             "HalReadWritePCISpace: bus=%u slot=%u reg=0x%X len=%u %s (stubbed)", bus, slot, reg,
             length, write ? "WRITE" : "READ");
  c.g_eax = 0;
}

// The arguments are neither read nor kept, so nothing in this area calls the guest back later.
void bridge_HalRegisterShutdownNotification() { guest_ctx().g_eax = 0; }
void bridge_HalIsResetOrShutdownPending() { guest_ctx().g_eax = 0; }
void bridge_HalEnableSecureTransferMode() { guest_ctx().g_eax = 0; }

// ---- stored settings -----------------------------------------------------------------------

void bridge_ExQueryNonVolatileSetting() {
  GuestContext& c = guest_ctx();
  const uint32_t index = kernel_arg(c, 0);
  const uint32_t type_ptr = kernel_arg(c, 1);
  const uint32_t value_ptr = kernel_arg(c, 2);
  const uint32_t length = kernel_arg(c, 3);
  const uint32_t result_ptr = kernel_arg(c, 4);
  // The whole length is checked up front because the block and the unhandled index write up to
  // length bytes through a host pointer.
  if (value_ptr == 0 || !kernel_range_fits(value_ptr, length)) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  // The result is dropped on purpose: the call fixes the snapshot at the first accepted query,
  // even one for a setting that has nothing to do with the zone.
  zone_snapshot();
  kernel_log(kKernelLogDebug, "XBOX", "ExQueryNonVolatileSetting: index=0x%02X len=%u", index,
             length);

  if (index == 0xFF) {
    // Type and size are written before the length is judged, so a caller refused with a 64-byte
    // buffer learns that it needs 96.
    if (type_ptr != 0) st32(type_ptr, 3);
    if (result_ptr != 0) st32(result_ptr, kSettingsBlockSize);
    if (length < kSettingsBlockSize) {
      c.g_eax = STATUS_BUFFER_TOO_SMALL;
      return;
    }
    uint8_t block[kSettingsBlockSize];
    fill_settings_block(block);
    uint8_t* dst = kernel_host_ptr(value_ptr);
    std::memcpy(dst, block, kSettingsBlockSize);
    // Cannot underflow, as shorter lengths returned above. A length of 128 clears the last 32
    // bytes, and 96 clears none.
    std::memset(dst + kSettingsBlockSize, 0, length - kSettingsBlockSize);
    c.g_eax = STATUS_SUCCESS;
    return;
  }

  uint32_t value = 0;
  uint32_t type = 4;
  if (four_byte_setting(index, &value, &type)) {
    // A buffer too small for the value is refused, not answered with success and no value.
    if (length < 4) {
      // Unlike the block, this refusal leaves the type and size words untouched.
      c.g_eax = STATUS_BUFFER_TOO_SMALL;
      return;
    }
    st32(value_ptr, value);
    if (type_ptr != 0) st32(type_ptr, type);
    if (result_ptr != 0) st32(result_ptr, 4);
    c.g_eax = STATUS_SUCCESS;
    return;
  }

  kernel_log(kKernelLogWarn, "XBOX", "ExQueryNonVolatileSetting: unhandled index 0x%02X", index);
  // An unhandled index counts as success with zeros, and the size reported below is the caller's
  // own length.
  std::memset(kernel_host_ptr(value_ptr), 0, length);
  if (type_ptr != 0) st32(type_ptr, 4);
  if (result_ptr != 0) st32(result_ptr, length);
  c.g_eax = STATUS_SUCCESS;
}

void bridge_ExSaveNonVolatileSetting() {
  GuestContext& c = guest_ctx();
  // The new value is not even read, so a later query gives the same answer as before.
  kernel_log(kKernelLogInfo, "XBOX",
             "ExSaveNonVolatileSetting: index=0x%02X len=%u (ignored - read-only on PC)",
             kernel_arg(c, 0), kernel_arg(c, 3));
  c.g_eax = 0;
}

void bridge_ExReadWriteRefurbInfo() { guest_ctx().g_eax = 0; }

// ---- file-system cache, system time, network PHY -------------------------------------------

void bridge_FscGetCacheSize() { guest_ctx().g_eax = s_cache_size.load(); }
void bridge_FscInvalidateIdleBlocks() { guest_ctx().g_eax = 0; }

void bridge_FscSetCacheSize() {
  GuestContext& c = guest_ctx();
  // Any value is taken as it is; it is kept for FscGetCacheSize and sizes nothing here.
  s_cache_size = kernel_arg(c, 0);
  c.g_eax = 0;
}

void bridge_NtSetSystemTime() {
  GuestContext& c = guest_ctx();
  const uint32_t previous = kernel_arg(c, 1);
  if (previous != 0) {
    // Read once, so that both halves belong to the same instant. The low word goes first, at
    // previous, and the high word four bytes on.
    const uint64_t now = console_host_system_time();
    st32(previous, static_cast<uint32_t>(now));
    st32(previous + 4, static_cast<uint32_t>(now >> 32));
  }
  kernel_log(kKernelLogWarn, "HAL", "NtSetSystemTime: ignored (not setting system clock)");
  c.g_eax = 0;
}

void bridge_PhyGetLinkState() { guest_ctx().g_eax = 1; }
void bridge_PhyInitialize() { guest_ctx().g_eax = 0; }

// ---- executable sections -------------------------------------------------------------------

// Every section of the image is resident from start-up: loading and unloading only count.
static void section_reference(bool load) {
  GuestContext& c = guest_ctx();
  const uint32_t header = kernel_arg(c, 0);
  if (header == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  // The count lives in the guest's own section header, 24 bytes in, so the guest can see it as
  // well.
  uint32_t count = ld32(header + 24);
  if (load) {
    ++count;
  } else if (count != 0) {
    // Guarded so that unloading at 0 leaves 0 and does not wrap to 0xFFFFFFFF.
    --count;
  }
  st32(header + 24, count);
  // The budget governs the line alone; the count is already stored.
  if (traffic_logged()) {
    std::fprintf(stderr, "  [XBE] Xe%sSection(0x%08X) refcount=%u\n", load ? "Load" : "Unload",
                 header, count);
  }
  c.g_eax = 0;
}

void bridge_XeLoadSection() { section_reference(true); }
void bridge_XeUnloadSection() { section_reference(false); }

// The table is static because the span merely points at it and has to stay valid after the return.
// A row pairs an ordinal with its bridge, and console_test.cpp holds the same list with argument
// sizes, so both change together.
std::span<const KernelBridgeEntry> kernel_bridges_console() {
  static const KernelBridgeEntry table[] = {
      {1, bridge_AvGetSavedDataAddress},
      {2, bridge_AvSendTVEncoderOption},
      {3, bridge_AvSetDisplayMode},
      {4, bridge_AvSetSavedDataAddress},
      {9, bridge_HalReadSMCTrayState},
      {24, bridge_ExQueryNonVolatileSetting},
      {25, bridge_ExReadWriteRefurbInfo},
      {29, bridge_ExSaveNonVolatileSetting},
      {35, bridge_FscGetCacheSize},
      {36, bridge_FscInvalidateIdleBlocks},
      {37, bridge_FscSetCacheSize},
      {45, bridge_HalReadSMBusValue},
      {46, bridge_HalReadWritePCISpace},
      {47, bridge_HalRegisterShutdownNotification},
      {50, bridge_HalWriteSMBusValue},
      {228, bridge_NtSetSystemTime},
      {252, bridge_PhyGetLinkState},
      {253, bridge_PhyInitialize},
      {327, bridge_XeLoadSection},
      {328, bridge_XeUnloadSection},
      {358, bridge_HalIsResetOrShutdownPending},
      {365, bridge_HalEnableSecureTransferMode},
      {366, bridge_HalWriteSMCScratchRegister},
  };
  return table;
}
