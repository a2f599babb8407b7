// Stand-ins for the system library's thread, sleep, settings, tick and physical-memory routines,
// over the kernel's exports reached through the title's import slots. An export the title does
// not import is reported and answered with the routine's failure value.
#include "title/platform/xapi_system.h"

#include <cstdio>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/platform.h"

namespace {

// The frame of the audio flags query: the setting's type, its value and the length written.
namespace XapiSettingLocals {
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kValue = 4;
inline constexpr uint32_t kResultLength = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace XapiSettingLocals

// The frame of the file-attributes query: the object name (an ANSI_STRING), the object attributes
// {root, name, attributes}, the kernel's network-open information and the name's characters.
namespace XapiFileQueryLocals {
inline constexpr uint32_t kNameLength = 0;   // u16
inline constexpr uint32_t kNameMaximum = 2;  // u16
inline constexpr uint32_t kNameBuffer = 4;
inline constexpr uint32_t kRoot = 8;
inline constexpr uint32_t kObjectName = 12;
inline constexpr uint32_t kObjectAttributes = 16;
inline constexpr uint32_t kInfo = 20;  // 56 bytes, below
inline constexpr uint32_t kText = 76;  // the name's characters
inline constexpr uint32_t kFixedSize = 76;
}  // namespace XapiFileQueryLocals

// The kernel's FILE_NETWORK_OPEN_INFORMATION.
namespace XapiNetworkOpenInfo {
inline constexpr uint32_t kCreationTime = 0;
inline constexpr uint32_t kLastAccessTime = 8;
inline constexpr uint32_t kLastWriteTime = 16;
inline constexpr uint32_t kEndOfFile = 40;
inline constexpr uint32_t kAttributes = 48;
}  // namespace XapiNetworkOpenInfo

// The prefix that turns a drive path ("D:\...") into the kernel's object name.
constexpr char kXapiDosDevices[] = "\\??\\";
constexpr uint32_t kXapiDosDevicesLength = 4;
constexpr uint32_t kXapiMaxName = 0xFFF0;
constexpr uint32_t kXapiDriveColon = 1;  // "D:": the colon after the drive letter

// The import slot's target, or 0 with a report when the title does not import the export.
uint32_t xapi_export(uint32_t ordinal, const char* routine) {
  uint32_t slot = kernel_import_slot(ordinal);
  if (slot == 0) {
    std::fprintf(stderr, "  [XAPI] %s: the title imports no kernel export %u\n", routine, ordinal);
    std::fflush(stderr);
    return 0;
  }
  return ld32(slot);
}

}  // namespace

// (attributes, stack size, start, parameter, flags, thread-id pointer), stdcall: a system thread
// that runs start(parameter). EAX = its handle, 0 when none was created.
GUEST_FUNCTION(0x26F864, Xapi_CreateThread) {
  uint32_t stack = c.arg(1);
  uint32_t start = c.arg(2);
  uint32_t parameter = c.arg(3);
  uint32_t flags = c.arg(4);
  uint32_t id_out = c.arg(5);
  uint32_t handle = 0;
  uint32_t create = xapi_export(XapiSystem::kPsCreateSystemThreadEx, "CreateThread");
  if (create != 0) {
    GuestLocal ids(c, WordPair::kSize);  // {handle, thread id}
    st32(ids + WordPair::kFirst, 0);
    st32(ids + WordPair::kSecond, 0);
    c.icall_std(site(1), create, ids + WordPair::kFirst, 0u,
                stack != 0 ? stack : XapiSystem::kDefaultStackBytes, 0u, ids + WordPair::kSecond,
                parameter, 0u, (flags & XapiSystem::kCreateSuspended) != 0 ? 1u : 0u, 0u, start);
    if (static_cast<int32_t>(c.g_eax) >= 0) {
      handle = ld32(ids + WordPair::kFirst);
      if (id_out != 0) st32(id_out, ld32(ids + WordPair::kSecond));
    }
  }
  c.g_eax = handle;
  c.ret(24);
}

// (handle, priority), stdcall: the thread's base priority. EAX = 1 when it was set.
GUEST_FUNCTION(0x26F68D, Xapi_SetThreadPriority) {
  uint32_t handle = c.arg(0);
  uint32_t priority = c.arg(1);
  uint32_t ok = 0;
  uint32_t reference = xapi_export(XapiSystem::kObReferenceObjectByHandle, "SetThreadPriority");
  uint32_t set = xapi_export(XapiSystem::kKeSetBasePriorityThread, "SetThreadPriority");
  uint32_t release = xapi_export(XapiSystem::kObfDereferenceObject, "SetThreadPriority");
  uint32_t type = kernel_import_slot(XapiSystem::kPsThreadObjectType);
  if (reference != 0 && set != 0 && release != 0) {
    GuestLocal thread(c, 4);
    st32(thread.addr(), 0);
    c.icall_std(site(1), reference, handle, type != 0 ? ld32(type) : 0u, thread.addr());
    if (static_cast<int32_t>(c.g_eax) >= 0) {
      uint32_t object = ld32(thread.addr());
      c.icall_std(site(2), set, object, priority);
      c.g_ecx = object;  // fastcall
      c.icall_std(site(3), release);
      ok = 1;
    }
  }
  c.g_eax = ok;
  c.ret(8);
}

// (milliseconds), stdcall: a relative, non-alertable wait of that long.
GUEST_FUNCTION(0x26F647, Xapi_Sleep) {
  int64_t interval = -static_cast<int64_t>(c.arg(0)) * XapiSystem::kTicksPerMs;
  uint32_t delay = xapi_export(XapiSystem::kKeDelayExecutionThread, "Sleep");
  if (delay != 0) {
    GuestLocal when(c, WordPair::kSize);  // the 64-bit interval: {low word, high word}
    st32(when + WordPair::kFirst, static_cast<uint32_t>(static_cast<uint64_t>(interval)));
    st32(when + WordPair::kSecond, static_cast<uint32_t>(static_cast<uint64_t>(interval) >> 32));
    c.icall_std(site(1), delay, XapiSystem::kUserMode, 0u, when.addr());
  }
  c.ret(4);
}

// EAX = the console's audio flags setting (0 when it cannot be read).
GUEST_FUNCTION(0x26F8DF, Xapi_GetAudioFlags) {
  uint32_t flags = 0;
  uint32_t query = xapi_export(XapiSystem::kExQueryNonVolatileSetting, "XGetAudioFlags");
  if (query != 0) {
    GuestLocal out(c, XapiSettingLocals::kSize);
    guest_fill(out.addr(), 0, XapiSettingLocals::kSize);
    c.icall_std(site(1), query, XapiSystem::kAudioFlagsSetting, out + XapiSettingLocals::kType,
                out + XapiSettingLocals::kValue, 4u, out + XapiSettingLocals::kResultLength);
    if (static_cast<int32_t>(c.g_eax) >= 0) flags = ld32(out + XapiSettingLocals::kValue);
  }
  c.g_eax = flags;
  c.ret(0);
}

// EAX = the kernel's tick count in milliseconds (the word its export points to).
GUEST_FUNCTION(0x26D691, Xapi_GetTickCount) {
  uint32_t ticks = xapi_export(XapiSystem::kKeTickCount, "GetTickCount");
  c.g_eax = ticks != 0 ? ld32(ticks) : 0;
  c.ret(0);
}

// (size, highest physical address, alignment, protection), stdcall: contiguous physical memory.
// EAX = its address, 0 when there is none.
GUEST_FUNCTION(0x26F921, Xapi_AllocatePhysicalMemory) {
  uint32_t size = c.arg(0);
  uint32_t highest = c.arg(1);
  uint32_t alignment = c.arg(2);
  uint32_t protect = c.arg(3);
  uint32_t alloc = xapi_export(XapiSystem::kMmAllocateContiguousMemoryEx, "XPhysicalAlloc");
  uint32_t block = 0;
  if (alloc != 0) {
    c.icall_std(site(1), alloc, size, 0u, highest, alignment, protect);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(16);
}

// (path, information level, out record), stdcall -> 1 with the file's attributes, times and
// size in the record, 0 when the file cannot be found or the level is not 0. A drive path is
// asked of the kernel under its object name (\??\ in front).
GUEST_UNPLACED(Xapi_GetFileAttributesEx) {
  uint32_t path = c.arg(0);
  uint32_t level = c.arg(1);
  uint32_t out = c.arg(2);
  uint32_t query = xapi_export(XapiSystem::kNtQueryFullAttributesFile, "GetFileAttributesEx");
  uint32_t length = path != 0 ? guest_strlen(path) : 0;
  uint32_t result = 0;
  if (query != 0 && path != 0 && level == 0 && length < kXapiMaxName) {
    bool drive = length >= 2 && ld8(path + kXapiDriveColon) == ':';
    uint32_t name_length = length + (drive ? kXapiDosDevicesLength : 0);
    GuestLocal f(c, XapiFileQueryLocals::kFixedSize + ((name_length + 4) & ~3u), 4);
    uint32_t text = f + XapiFileQueryLocals::kText;
    if (drive) guest_write_string(text, kXapiDosDevices);
    guest_copy(text + (drive ? kXapiDosDevicesLength : 0), path, length + 1);
    st16(f + XapiFileQueryLocals::kNameLength, static_cast<uint16_t>(name_length));
    st16(f + XapiFileQueryLocals::kNameMaximum, static_cast<uint16_t>(name_length + 1));
    st32(f + XapiFileQueryLocals::kNameBuffer, text);
    st32(f + XapiFileQueryLocals::kRoot, 0);
    st32(f + XapiFileQueryLocals::kObjectName, f + XapiFileQueryLocals::kNameLength);
    st32(f + XapiFileQueryLocals::kObjectAttributes, 0);
    uint32_t info = f + XapiFileQueryLocals::kInfo;
    c.icall_std(site(1), query, f + XapiFileQueryLocals::kRoot, info);
    if (static_cast<int32_t>(c.g_eax) >= 0) {
      st32(out + XapiFileAttributeData::kAttributes, ld32(info + XapiNetworkOpenInfo::kAttributes));
      guest_copy(out + XapiFileAttributeData::kCreationTime,
                 info + XapiNetworkOpenInfo::kCreationTime, 8);
      guest_copy(out + XapiFileAttributeData::kLastAccessTime,
                 info + XapiNetworkOpenInfo::kLastAccessTime, 8);
      guest_copy(out + XapiFileAttributeData::kLastWriteTime,
                 info + XapiNetworkOpenInfo::kLastWriteTime, 8);
      st32(out + XapiFileAttributeData::kSizeHigh,
           ld32(info + XapiNetworkOpenInfo::kEndOfFile + WordPair::kSecond));
      st32(out + XapiFileAttributeData::kSizeLow, ld32(info + XapiNetworkOpenInfo::kEndOfFile));
      result = 1;
    }
  }
  c.g_eax = result;
  c.ret(12);
}
