// DualShock 4 and DualSense pads through SetupAPI and the HID functions: enumeration, one reader
// thread per open pad with overlapped reads, rumble output reports, and a rescan every 2 s.
#include <windows.h>
// clang-format off
#include <setupapi.h>
// The HID headers of the toolchain declare C functions without C linkage.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
// clang-format on

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "runtime/input/sony.h"

namespace {

// One of four reusable slots. sony_open fills the fields and then sets in_use; the reader thread
// clears in_use when it ends, but its handle stays in `thread` so that the next user of the slot,
// or the destructor function, can wait for it.
struct SonyPad {
  std::atomic<int> in_use{0};
  int slot = 0;
  int kind = 0;
  int bluetooth = 0;
  HANDLE device = nullptr;
  HANDLE thread = nullptr;  // the reader (kept to be waited for; closed when the slot is reused)
  wchar_t path[512] = {};
  uint16_t input_length = 0, output_length = 0, feature_length = 0;
  SRWLOCK lock = SRWLOCK_INIT;
  HostGamepad state = {};
  // Rises when the state changes and is not reset when the slot is reused, so a pad that comes
  // back continues the count.
  uint32_t packet = 0;
  int has_state = 0;
  std::atomic<uint32_t> rumble_requested{0};
  // The last value tried, whether or not the write succeeded.
  uint32_t rumble_sent = 0;
  uint32_t sequence = 0;
  const std::atomic<bool>* stopping = nullptr;  // the record's
};

}  // namespace

// Who touches what: config is set at creation and only read after. A slot is filled by the scan
// (the first sony_get_state, then the rescan thread) while it is not in use, and handed to its
// reader thread by in_use; the reader owns the device, the rumble sent and the sequence, and
// writes the state, packet and has_state under the slot's lock, where the pollers read them; the
// pollers write rumble_requested. Destruction sets stopping and waits for every thread.
struct SonyPads {
  SonyConfig config;
  SonyPad pads[4];
  // Guards the first scan, which runs inside the first sony_get_state call. Destruction uses the
  // same flag to wait for a start-up in progress.
  std::once_flag started;
  std::atomic<bool> stopping{false};
  HANDLE stop_event = nullptr;  // set at destruction: the rescan thread ends
  HANDLE rescan = nullptr;
};

namespace {

// A plain pointer without ownership: replacing it frees nothing. The release store and acquire
// load make a set's config visible to the thread that picks the set up.
std::atomic<SonyPads*> s_current{nullptr};

bool same_path_nocase(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// Called from the reader thread, which alone uses the sequence and rumble_sent. A report of 78
// bytes or more is accepted on either link, one of 32 to 77 on USB alone; with a shorter one the
// function returns before allocating.
void write_rumble(SonyPad& p, uint32_t value) {
  const bool ok_length = p.output_length > 77 || (!p.bluetooth && p.output_length >= 32);
  if (!ok_length) return;
  auto* buffer = static_cast<uint8_t*>(std::calloc(p.output_length, 1));
  // The write needs an event of its own, since a read may be pending on the same device handle at
  // the same time.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (buffer == nullptr || event == nullptr) {
    std::free(buffer);
    if (event != nullptr) CloseHandle(event);
    return;
  }
  sony_build_rumble(p.kind, p.bluetooth != 0, p.output_length, value, &p.sequence, buffer);
  OVERLAPPED ov = {};
  ov.hEvent = event;
  DWORD written = 0;
  if (!WriteFile(p.device, buffer, p.output_length, nullptr, &ov)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      if (WaitForSingleObject(event, 200) != WAIT_OBJECT_0) {
        CancelIoEx(p.device, &ov);
        std::fprintf(stderr, "  [sony] rumble write timed out\n");
      }
      // Waits even after a cancel: the system may use the buffer and ov until the request has
      // ended, and both go away when this function returns.
      GetOverlappedResult(p.device, &ov, &written, TRUE);
    } else {
      std::fprintf(stderr, "  [sony] rumble write failed, error %lu\n", error);
    }
  }
  // Also reached after a timeout or an error, so a failing value is not written again on every
  // pass of the reader; the next different request is.
  p.rumble_sent = value;
  CloseHandle(event);
  std::free(buffer);
}

// Keeps one overlapped read in flight and, between reads, sends changed rumble and looks at the
// stop flag. Any read error, such as the pad being unplugged, ends the loop; the code after it
// then releases the device and gives the slot back, where a later scan can fill it again.
DWORD WINAPI reader_thread(void* arg) {
  SonyPad& p = *static_cast<SonyPad*>(arg);
  const int slot = p.slot;
  DWORD error = 0;
  const DWORD length = p.input_length != 0 ? p.input_length : 64;
  auto* buffer = static_cast<uint8_t*>(std::malloc(length));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (buffer != nullptr && event != nullptr) {
    // Over Bluetooth the pads send a short report until a feature report has been read. The reply
    // itself is not used, and the first byte must hold the report id before the call.
    if (p.bluetooth && p.feature_length > 0) {
      auto* feature = static_cast<uint8_t*>(std::calloc(p.feature_length, 1));
      if (feature != nullptr) {
        feature[0] = p.kind == kSonyDualSense ? 0x05 : 0x02;
        HidD_GetFeature(p.device, feature, p.feature_length);
        std::free(feature);
      }
    }
    uint64_t period_start = GetTickCount64();
    unsigned long reports = 0;
    uint16_t last_buttons = 0;
    uint8_t last_lt = 0, last_rt = 0;
    bool printed = false;
    bool pending = false;
    OVERLAPPED ov = {};
    ov.hEvent = event;
    for (;;) {
      if (!pending) {
        ResetEvent(event);
        if (!ReadFile(p.device, buffer, length, nullptr, &ov)) {
          const DWORD e = GetLastError();
          if (e != ERROR_IO_PENDING) {
            error = e;
            break;
          }
        }
        // Set for a read that finished at once too: its event is already signalled, so the wait
        // below returns immediately and one path handles both cases.
        pending = true;
      }
      // The 50 ms limit lets rumble and stopping be served while the pad sends nothing. On a
      // timeout the read stays pending and is not issued again.
      const DWORD wait = WaitForSingleObject(event, 50);
      if (wait == WAIT_OBJECT_0) {
        pending = false;
        DWORD got = 0;
        if (!GetOverlappedResult(p.device, &ov, &got, FALSE)) {
          error = GetLastError();
          break;
        }
        ++reports;
        HostGamepad g{};
        if (got > 0 && sony_parse_report(p.kind, p.bluetooth != 0, buffer, got, &g)) {
          // Logs on a button change or when a trigger crosses half way, not on every report: 127
          // to 128 flips bit 0x80 and is logged, 128 to 200 does not.
          if (!printed || g.buttons != last_buttons || ((g.left_trigger ^ last_lt) & 0x80) ||
              ((g.right_trigger ^ last_rt) & 0x80)) {
            printed = true;
            last_buttons = g.buttons;
            last_lt = g.left_trigger;
            last_rt = g.right_trigger;
            std::fprintf(stderr, "  [sony] id %d report %02X len %lu: buttons %04X LT %u RT %u\n",
                         slot, buffer[0], got, g.buttons, g.left_trigger, g.right_trigger);
          }
          AcquireSRWLockExclusive(&p.lock);
          // The first report after opening counts as a change even if it equals the state left in
          // the slot, so pollers notice a new pad.
          if (!p.has_state || std::memcmp(&p.state, &g, sizeof g) != 0) ++p.packet;
          p.state = g;
          p.has_state = 1;
          ReleaseSRWLockExclusive(&p.lock);
        }
      } else if (wait != WAIT_TIMEOUT) {
        error = GetLastError();
        CancelIoEx(p.device, &ov);
        DWORD ignored = 0;
        GetOverlappedResult(p.device, &ov, &ignored, TRUE);
        break;
      }
      const uint64_t now = GetTickCount64();
      if (now - period_start > 4999) {
        std::fprintf(stderr, "  [sony] id %d: %lu reports in 5 s, rumble %04lX\n", slot, reports,
                     static_cast<unsigned long>(p.rumble_sent));
        period_start = now;
        reports = 0;
      }
      // Requests are not queued: if several arrive during one pass, the newest is sent, and
      // nothing is sent if it equals the last one.
      const uint32_t wanted = p.rumble_requested.load();
      if (wanted != p.rumble_sent) write_rumble(p, wanted);
      if (p.stopping->load()) break;
    }
    // Leaving through the stop flag can strand a read, which must have ended before the buffer is
    // freed and ov leaves the stack.
    if (pending) {
      CancelIoEx(p.device, &ov);
      DWORD ignored = 0;
      GetOverlappedResult(p.device, &ov, &ignored, TRUE);
    }
  }
  std::fprintf(stderr, "  [sony] id %d: reader stopped, error %lu\n", slot, error);
  if (event != nullptr) CloseHandle(event);
  std::free(buffer);
  AcquireSRWLockExclusive(&p.lock);
  p.has_state = 0;
  ReleaseSRWLockExclusive(&p.lock);
  CloseHandle(p.device);
  p.device = nullptr;
  p.path[0] = L'\0';
  // Must stay last: from here on a scan may refill the slot, so p must not be touched again.
  p.in_use.exchange(0);
  return 0;
}

// Every scan offers the same paths again, so one that is already open is dropped first. The cheap
// checks come before the read-write open, and each early return closes the handles it opened.
void sony_open(SonyPads& pads, const wchar_t* path) {
  for (SonyPad& p : pads.pads) {
    if (p.in_use.load() && same_path_nocase(p.path, path)) return;
  }
  // Access 0 is enough to ask for the vendor and product, so other devices are turned away without
  // requesting read or write rights.
  HANDLE probe =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return;
  HIDD_ATTRIBUTES attributes = {};
  attributes.Size = sizeof attributes;
  const bool have = HidD_GetAttributes(probe, &attributes) != 0;
  CloseHandle(probe);
  if (!have) return;
  const int kind = sony_product_kind(attributes.VendorID, attributes.ProductID);
  if (kind < 0) return;
  HANDLE device =
      CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (device == INVALID_HANDLE_VALUE) return;
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  HIDP_CAPS caps = {};
  bool usable = false;
  if (HidD_GetPreparsedData(device, &preparsed)) {
    // Usage page 1 with usage 4 or 5 is the HID joystick or gamepad; other collections are
    // skipped.
    usable = HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS && caps.UsagePage == 1 &&
             (caps.Usage == 4 || caps.Usage == 5) && caps.InputReportByteLength != 0;
    HidD_FreePreparsedData(preparsed);
  }
  if (!usable) {
    CloseHandle(device);
    return;
  }
  int slot = -1;
  for (int i = 0; i < 4 && slot < 0; ++i) {
    if (pads.pads[i].in_use.load() == 0) slot = i;
  }
  if (slot < 0) {
    CloseHandle(device);
    return;
  }
  SonyPad& p = pads.pads[slot];
  if (p.thread != nullptr) {
    // The slot's last reader gave it up as its last step.
    WaitForSingleObject(p.thread, INFINITE);
    CloseHandle(p.thread);
    p.thread = nullptr;
  }
  p.slot = slot;
  p.stopping = &pads.stopping;
  p.kind = kind;
  // This UUID is the Bluetooth HID service class, which Windows puts in the path of such devices.
  // wcsstr is case-sensitive, hence both spellings.
  p.bluetooth = (std::wcsstr(path, L"00001124-0000-1000-8000-00805f9b34fb") != nullptr ||
                 std::wcsstr(path, L"00001124-0000-1000-8000-00805F9B34FB") != nullptr)
                    ? 1
                    : 0;
  p.device = device;
  std::wcsncpy(p.path, path, 511);
  p.path[511] = L'\0';
  p.input_length = caps.InputReportByteLength;
  p.output_length = caps.OutputReportByteLength;
  p.feature_length = caps.FeatureReportByteLength;
  p.has_state = 0;
  // Clears what the slot's previous pad was asked to do, so a new pad does not start to shake.
  p.rumble_requested.store(0);
  p.rumble_sent = 0;
  // Set before the thread exists: a reader that fails at once clears in_use, and setting it
  // afterwards would leave a dead slot marked as taken.
  p.in_use.exchange(1);
  HANDLE thread = CreateThread(nullptr, 0, reader_thread, &p, 0, nullptr);
  if (thread == nullptr) {
    p.in_use.exchange(0);
    CloseHandle(device);
    p.device = nullptr;
    return;
  }
  p.thread = thread;
  std::fprintf(stderr, "  [input] %s over %s\n",
               kind == kSonyDualSense ? "DualSense" : "DualShock 4",
               p.bluetooth ? "Bluetooth" : "USB");
}

void sony_scan(SonyPads& pads) {
  GUID hid;
  HidD_GetHidGuid(&hid);
  HDEVINFO list =
      SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
  if (list == INVALID_HANDLE_VALUE) return;
  SP_DEVICE_INTERFACE_DATA item = {};
  item.cbSize = sizeof item;
  alignas(8) unsigned char detail_buffer[1032];
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &hid, i, &item); ++i) {
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detail_buffer);
    // The API wants the size of the fixed structure here, not of the buffer. A path too long for
    // the buffer makes the call fail and the item is skipped.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(list, &item, detail, sizeof detail_buffer, nullptr,
                                          nullptr)) {
      continue;
    }
    // A quick filter on the vendor id as text; sony_open then checks the real attributes.
    if (std::wcsstr(detail->DevicePath, L"054c") != nullptr ||
        std::wcsstr(detail->DevicePath, L"054C") != nullptr) {
      sony_open(pads, detail->DevicePath);
    }
  }
  SetupDiDestroyDeviceInfoList(list);
}

DWORD WINAPI rescan_thread(void* arg) {
  SonyPads& pads = *static_cast<SonyPads*>(arg);
  for (;;) {
    sony_scan(pads);
    // Doubles as the 2 s pause and the stop signal; any result but a timeout ends the thread.
    if (WaitForSingleObject(pads.stop_event, 2000) != WAIT_TIMEOUT) return 0;
  }
}

// The first scan runs on the caller's thread, so the slots are filled before the rescan thread
// starts to work on them. Without a stop event there is no rescan, but the pads already found keep
// working.
void sony_init(SonyPads& pads) {
  if (!pads.config.enabled) return;
  sony_scan(pads);
  pads.stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (pads.stop_event == nullptr) return;
  pads.rescan = CreateThread(nullptr, 0, rescan_thread, &pads, 0, nullptr);
}

SonyPads* current() { return s_current.load(std::memory_order_acquire); }

}  // namespace

SonyPads* sony_pads_create(const SonyConfig& config) {
  auto* pads = new SonyPads;
  pads->config = config;
  return pads;
}

void sony_pads_destroy(SonyPads* pads) {
  if (pads == nullptr) return;
  // Clears the current pointer if it is this set, and leaves another set in place.
  SonyPads* expected = pads;
  s_current.compare_exchange_strong(expected, nullptr);
  // Ends the first call's start-up if one runs (the once flag waits for it).
  std::call_once(pads->started, [] {});
  pads->stopping.store(true);
  if (pads->stop_event != nullptr) SetEvent(pads->stop_event);
  // The rescan thread goes first because it can still open pads and store thread handles; once it
  // has ended, the loop below sees every reader.
  if (pads->rescan != nullptr) {
    WaitForSingleObject(pads->rescan, INFINITE);
    CloseHandle(pads->rescan);
  }
  for (SonyPad& p : pads->pads) {
    if (p.thread == nullptr) continue;
    WaitForSingleObject(p.thread, INFINITE);
    CloseHandle(p.thread);
  }
  if (pads->stop_event != nullptr) CloseHandle(pads->stop_event);
  delete pads;
}

void sony_pads_set_current(SonyPads* pads) { s_current.store(pads, std::memory_order_release); }

SonyPads* sony_pads_current() { return current(); }

// n counts the pads that have a state, not the slots: with states in slots 0 and 2, n = 1 returns
// 2. The returned slot is the one sony_set_rumble takes. With no match the result is -1 and out is
// left alone.
int sony_get_state(int n, HostPadState* out) {
  SonyPads* pads = current();
  if (pads == nullptr) return -1;
  std::call_once(pads->started, [pads] { sony_init(*pads); });
  int seen = 0;
  for (int i = 0; i < 4; ++i) {
    SonyPad& p = pads->pads[i];
    if (!p.in_use.load()) continue;
    AcquireSRWLockShared(&p.lock);
    const bool has = p.has_state != 0;
    if (has && seen == n) {
      out->packet = p.packet;
      out->pad = p.state;
      ReleaseSRWLockShared(&p.lock);
      return i;
    }
    ReleaseSRWLockShared(&p.lock);
    if (has) ++seen;
  }
  return -1;
}

void sony_set_rumble(int slot, uint16_t left, uint16_t right) {
  SonyPads* pads = current();
  if (pads == nullptr || slot < 0 || slot > 3 || !pads->pads[slot].in_use.load()) return;
  // Keeps the high byte of each motor: left 0x1234 and right 0xABCD give 0x12AB. The reader thread
  // does the writing.
  pads->pads[slot].rumble_requested.exchange(static_cast<uint32_t>((left & 0xFF00) | (right >> 8)));
}
