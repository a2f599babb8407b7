// XInput 1.4, imported by ordinal at first use (2 XInputGetState, 3 XInputSetState,
// 4 XInputGetCapabilities). Without the library every slot answers "not connected".
#include <windows.h>

#include <atomic>

#include "runtime/input/pad_state.h"
#include "runtime/input/xinput_win32.h"

namespace {

struct XinputGamepadRecord {
  WORD wButtons;
  BYTE bLeftTrigger;
  BYTE bRightTrigger;
  SHORT sThumbLX, sThumbLY, sThumbRX, sThumbRY;
};
struct XinputStateRecord {
  DWORD dwPacketNumber;
  XinputGamepadRecord Gamepad;
};
struct XinputVibrationRecord {
  WORD wLeftMotorSpeed;
  WORD wRightMotorSpeed;
};

using GetStateFn = DWORD(WINAPI*)(DWORD, XinputStateRecord*);
using SetStateFn = DWORD(WINAPI*)(DWORD, XinputVibrationRecord*);

// XInput 1.4's state and vibration entries (by ordinal), loaded once for the process; null when
// the library or an entry is missing.
struct XinputEntries {
  GetStateFn get = nullptr;
  SetStateFn set = nullptr;
};

const XinputEntries& entries() {
  static const XinputEntries loaded = [] {
    XinputEntries e;
    HMODULE dll = LoadLibraryW(L"xinput1_4.dll");
    if (dll != nullptr) {
      e.get = reinterpret_cast<GetStateFn>(
          reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(2))));
      e.set = reinterpret_cast<SetStateFn>(
          reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(3))));
    }
    if (e.get == nullptr || e.set == nullptr) e = XinputEntries{};
    return e;
  }();
  return loaded;
}

bool load() { return entries().get != nullptr; }

}  // namespace

uint32_t xinput_get_state(uint32_t slot, HostPadState* out) {
  if (!load()) return kPadNotConnected;
  XinputStateRecord st = {};
  const DWORD r = entries().get(slot, &st);
  if (r != ERROR_SUCCESS) return r;
  out->packet = st.dwPacketNumber;
  out->pad.buttons = st.Gamepad.wButtons;
  out->pad.left_trigger = st.Gamepad.bLeftTrigger;
  out->pad.right_trigger = st.Gamepad.bRightTrigger;
  out->pad.lx = st.Gamepad.sThumbLX;
  out->pad.ly = st.Gamepad.sThumbLY;
  out->pad.rx = st.Gamepad.sThumbRX;
  out->pad.ry = st.Gamepad.sThumbRY;
  return 0;
}

uint32_t xinput_set_state(uint32_t slot, uint16_t left, uint16_t right) {
  if (!load()) return kPadNotConnected;
  XinputVibrationRecord v = {left, right};
  return entries().set(slot, &v);
}
