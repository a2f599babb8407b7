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

std::atomic<int> s_loaded{0};  // 0 not tried, 1 loaded, -1 missing
GetStateFn s_get = nullptr;
SetStateFn s_set = nullptr;

bool load() {
  int state = s_loaded.load();
  if (state == 0) {
    HMODULE dll = LoadLibraryW(L"xinput1_4.dll");
    if (dll != nullptr) {
      s_get = reinterpret_cast<GetStateFn>(
          reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(2))));
      s_set = reinterpret_cast<SetStateFn>(
          reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(3))));
    }
    state = s_get != nullptr && s_set != nullptr ? 1 : -1;
    s_loaded.store(state);
  }
  return state == 1;
}

}  // namespace

uint32_t xinput_get_state(uint32_t slot, HostPadState* out) {
  if (!load()) return kPadNotConnected;
  XinputStateRecord st = {};
  const DWORD r = s_get(slot, &st);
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
  return s_set(slot, &v);
}
