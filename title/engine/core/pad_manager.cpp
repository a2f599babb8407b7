// The title's pad manager: once per frame it asks the USB library which ports hold a gamepad,
// opens and closes their handles, and decodes each new pad state into held, previous, pressed and
// released button words and a record of processed sticks and pressures per port. It also runs the
// two motors of each pad from rumble requests that last a number of frames.
#include "title/engine/core/pad_manager.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/core/deleting_dtor.h"
#include "title/platform/usb_pad.h"
#include "title/table/engine_core_functions.h"

namespace {

// Guest routines called by address.
constexpr uint32_t kReturnTrue = 0x69C50;
constexpr uint32_t kUsbDeviceQuery = 0x2E79BD;
constexpr uint32_t kUsbOpen = 0x2E7C58;
constexpr uint32_t kUsbClose = 0x2E7CAE;
constexpr uint32_t kUsbGetState = 0x2E7CBA;
constexpr uint32_t kUsbSetState = 0x2E7D2D;

uint32_t slot_word(uint32_t self, uint32_t field, uint32_t s) { return self + field + 4 * s; }

// A raw axis as a float, scaled and clamped (upper bound first).
float stick_axis(int16_t raw) {
  float v = static_cast<float>(raw) * ldf32(kPadStickScale);
  float high = ldf32(kPadStickClampHigh);
  if (v > high) v = high;
  float low = ldf32(kPadStickClampLow);
  if (v < low) v = low;
  return v;
}

float per_axis(float v, float dead, float rescale) {
  if (v > dead) return (v - dead) * rescale;
  if (v >= ldf32(kPadAxisLowerBound)) return 0.0f;
  return (v + dead) * rescale;
}

// One stick (x, y) into out and out + 4, by the stick's mode byte.
void stick_output(GuestContext& c, uint32_t out, uint8_t mode, float x, float y) {
  float dead = ldf32(kPadDeadZone);
  float rescale = ldf32(kPadDeadZoneRescale);
  if (mode == kPadStickPerAxis) {
    stf32(out + 0, per_axis(x, dead, rescale));
    stf32(out + 4, per_axis(y, dead, ldf32(kPadAxisScaleY)));
    return;
  }
  if (mode == kPadStickPlain) {
    stf32(out + 0, x * ldf32(kPadPlainScaleX));
    stf32(out + 4, y * ldf32(kPadPlainScaleY));
    return;
  }
  // Radial dead zone. The arctangent, the square root, the cosine, the sine and the two products
  // run on the x87 stack and are stored as floats; the rest is single-precision arithmetic.
  float q = x * x + y * y;
  if (q <= ldf32(kPadRadialThreshold)) {
    stf32(out + 0, 0.0f);
    stf32(out + 4, 0.0f);
    return;
  }
  float theta =
      static_cast<float>(c.fprec(std::atan2(static_cast<double>(y), static_cast<double>(x))));
  float r = static_cast<float>(c.fprec(std::sqrt(static_cast<double>(q))));
  float m = (r - dead) * rescale;
  float limit = ldf32(kPadRadialLimit);
  if (m > limit) m = limit;
  double angle = static_cast<double>(theta);
  double cosine = angle;
  if (x87_trig_range_check(c, angle)) cosine = c.fprec(x87_fcos_via_sincos(angle));
  stf32(out + 0, static_cast<float>(c.fprec(static_cast<double>(m) * cosine)));
  double sine = angle;
  if (x87_trig_range_check(c, angle)) sine = c.fprec(x87_fsin_via_sincos(angle));
  stf32(out + 4, -static_cast<float>(c.fprec(static_cast<double>(m) * sine)));
}

}  // namespace

// --- construction and destruction ---------------------------------------------------------------

// Zeroes every per-slot field of the eight slots except the action maps. EAX = this.
GUEST_FUNCTION(0x1C06F0, PadManagerBase_ctor) {
  uint32_t self = c.g_ecx;
  st32(self + kPadVtable, kPadManagerBaseVtable);
  for (uint32_t s = 0; s < kPadSlots; ++s) {
    st32(slot_word(self, kPadHeld, s), 0);
    st32(slot_word(self, kPadPrevious, s), 0);
    st32(slot_word(self, kPadPressed, s), 0);
    st32(slot_word(self, kPadReleased, s), 0);
    for (uint32_t i = 0; i < kPadAnalogSize; i += 4)
      st32(self + kPadAnalog + kPadAnalogStride * s + i, 0);
    st8(self + kPadLeftMode + kPadModeStride * s, 0);
    st8(self + kPadRightMode + kPadModeStride * s, 0);
    st32(slot_word(self, kPadAction, s), 0);
    st32(slot_word(self, kPadActionPrevious, s), 0);
    st32(slot_word(self, kPadActionSet, s), 0);
    st32(slot_word(self, kPadActionReleased, s), 0);
    st8(self + kPadActionCount + s, 0);
    st32(slot_word(self, kPadRumbleCountA, s), 0);
    st32(slot_word(self, kPadRumbleCountB, s), 0);
    st8(self + kPadMotorA + s, 0);
    st8(self + kPadMotorB + s, 0);
    st8(self + kPadRumbleEnabled + s, 0);
    st8(self + kPadPresent + s, 0);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1C06B0, PadManagerBase_dtor) {
  st32(c.g_ecx + kPadVtable, kPadManagerBaseVtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1C07C0, PadManagerBase_DeletingDtor) {
  deleting_dtor(c, 0x1C07C0, PadManagerBase_dtor);
}

// The base, then the four ports closed with empty feedback records. EAX = this.
GUEST_FUNCTION(0x1D1B20, PadManager_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(0x1D1B21, PadManagerBase_ctor, self);
  st32(self + kPadVtable, kPadManagerVtable);
  for (uint32_t p = 0; p < kPadPorts; ++p) {
    st32(slot_word(self, kPadHandle, p), 0);
    st8(self + kPadPresent + p, 0);
  }
  for (uint32_t i = 0; i < kPadPorts * kPadFeedbackSize; i += 4) st32(self + kPadFeedback + i, 0);
  for (uint32_t p = 0; p < kPadPorts; ++p)
    st32(slot_word(self, kPadPortData, p), kPadPortDataBase - 4 * p);
  c.g_eax = self;
  c.ret(0);
}

// Open handles are not closed and the motors are not stopped.
GUEST_FUNCTION(0x1D1B10, PadManager_dtor) {
  st32(c.g_ecx + kPadVtable, kPadManagerVtable);
  PadManagerBase_dtor();
}

GUEST_FUNCTION(0x1D1BA0, PadManager_DeletingDtor) { deleting_dtor(c, 0x1D1BA0, PadManager_dtor); }

// --- polling and decoding -----------------------------------------------------------------------

// Once per frame: ticks each port's rumble, opens and closes handles as pads come and go, and
// decodes the state of every open port whose packet number changed (or that opened just now).
GUEST_FUNCTION(0x1D2200, PadManager_Poll) {
  uint32_t self = c.g_ecx;
  c.icall_std(0x1D2201, kUsbDeviceQuery, kUsbGamepadDeviceType);  // device query
  uint32_t mask = c.g_eax;
  {
    GuestLocal state(c, kPadStateSize);  // one state buffer shared by the four ports
    for (uint32_t p = 0; p < kPadPorts; ++p) {
      bool opened = false;
      c.call_this(0x1D2202, PadManager_UpdateRumble, self, p);
      uint32_t handle_slot = slot_word(self, kPadHandle, p);
      bool in_port = (mask >> p) & 1;
      if (!in_port && ld32(handle_slot) != 0) {
        c.icall_std(0x1D2203, kUsbClose, ld32(handle_slot));  // close
        st32(handle_slot, 0);
        st8(self + kPadPresent + p, 0);
        st32(slot_word(self, kPadHeld, p), 0);
        st32(slot_word(self, kPadPrevious, p), 0);
        st32(slot_word(self, kPadReleased, p), 0);
        st32(slot_word(self, kPadPressed, p), 0);
      } else if (in_port && ld32(handle_slot) == 0) {
        c.icall_std(0x1D2204, kUsbOpen, kUsbGamepadDeviceType, p, 0u, 0u);  // open
        uint32_t handle = c.g_eax;
        st32(handle_slot, handle);
        if (p == 0) st32(kPadPort0Handle, handle);
        opened = true;
        st8(self + kPadPresent + p, 1);  // also when the open failed: the next poll tries again
      }
      uint32_t handle = ld32(handle_slot);
      if (handle == 0) continue;
      c.icall_std(0x1D2205, kUsbGetState, handle, state.addr());  // get state
      uint32_t packet = ld32(state + kPadStatePacket);
      uint32_t last_slot = slot_word(self, kPadLastPacket, p);
      if (!opened && packet == ld32(last_slot)) {
        st32(slot_word(self, kPadPrevious, p), ld32(slot_word(self, kPadHeld, p)));
        st32(slot_word(self, kPadPressed, p), 0);
        st32(slot_word(self, kPadReleased, p), 0);
      } else {
        c.call_this(0x1D2206, PadManager_DecodeState, self, p, state + kPadStateButtons);
        st32(last_slot, ld32(state + kPadStatePacket));
      }
    }
  }
  c.ret(0);
}

// (port, buttons of a state record): the held word and its changes, the pressures and both sticks.
GUEST_FUNCTION(0x1D1C50, PadManager_DecodeState) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0) & 0xFF;
  uint32_t s = c.arg(1);
  if (p >= kPadPorts) {
    c.ret(8);
    return;
  }
  uint32_t previous = ld32(slot_word(self, kPadHeld, p));
  st32(slot_word(self, kPadPrevious, p), previous);
  uint32_t rec = self + kPadAnalog + kPadAnalogStride * p;
  for (uint32_t i = 0; i < kPadAnalogSize; i += 4) st32(rec + i, 0);
  uint32_t w = 0;

  int32_t lx = lds16(s + kPadDecodeLeftX);
  int32_t ly = lds16(s + kPadDecodeLeftY);
  int32_t rx = lds16(s + kPadDecodeRightX);
  int32_t ry = lds16(s + kPadDecodeRightY);
  if (ly > kPadStickDirectionLimit) w |= kPadBitLeftStickUp;
  if (ly < -kPadStickDirectionLimit) w |= kPadBitLeftStickDown;
  if (lx < -kPadStickDirectionLimit) w |= kPadBitLeftStickLeft;
  if (lx > kPadStickDirectionLimit) w |= kPadBitLeftStickRight;
  if (ry > kPadStickDirectionLimit) w |= kPadBitRightStickUp;
  if (ry < -kPadStickDirectionLimit) w |= kPadBitRightStickDown;
  if (rx < -kPadStickDirectionLimit) w |= kPadBitRightStickLeft;
  if (rx > kPadStickDirectionLimit) w |= kPadBitRightStickRight;

  uint16_t buttons = ld16(s + kPadDecodeButtons);
  if (buttons & kPadButtonUp) w |= kPadBitUp;
  if (buttons & kPadButtonDown) w |= kPadBitDown;
  if (buttons & kPadButtonLeft) w |= kPadBitLeft;
  if (buttons & kPadButtonRight) w |= kPadBitRight;
  if (buttons & kPadButtonLeftThumb) w |= kPadBitLeftThumb;
  if (buttons & kPadButtonRightThumb) w |= kPadBitRightThumb;
  if (buttons & kPadButtonStart) w |= kPadBitStart;
  if (buttons & kPadButtonBack) w |= kPadBitBack;

  // Button pressures count above 30 only; the triggers are always stored and count above the
  // threshold.
  float scale = ldf32(kPadPressureScale);
  struct Pressure {
    uint32_t from;
    uint32_t to;
    uint32_t bit;
  };
  static constexpr Pressure kButtons[] = {
      {kPadDecodeY, kPadAnalogY, kPadBitY},
      {kPadDecodeA, kPadAnalogA, kPadBitA},
      {kPadDecodeX, kPadAnalogX, kPadBitX},
      {kPadDecodeB, kPadAnalogB, kPadBitB},
      {kPadDecodeWhite, kPadAnalogWhite, kPadBitWhite},
      {kPadDecodeBlack, kPadAnalogBlack, kPadBitBlack},
  };
  for (const Pressure& k : kButtons) {
    uint8_t v = ld8(s + k.from);
    if (v > kPadPressureLimit) {
      w |= k.bit;
      stf32(rec + k.to, static_cast<float>(v) * scale);
    }
  }
  static constexpr Pressure kTriggers[] = {
      {kPadDecodeLeftTrigger, kPadAnalogLeftTrigger, kPadBitLeftTrigger},
      {kPadDecodeRightTrigger, kPadAnalogRightTrigger, kPadBitRightTrigger},
  };
  for (const Pressure& k : kTriggers) {
    float v = static_cast<float>(ld8(s + k.from));
    stf32(rec + k.to, v * scale);
    if (v > ldf32(kPadTriggerThreshold)) w |= k.bit;
  }

  st32(slot_word(self, kPadHeld, p), w);
  st32(slot_word(self, kPadPressed, p), w & ~previous);
  st32(slot_word(self, kPadReleased, p), previous & ~w);

  float fx = stick_axis(static_cast<int16_t>(lx));
  float fy = stick_axis(static_cast<int16_t>(ly));
  float gx = stick_axis(static_cast<int16_t>(rx));
  float gy = stick_axis(static_cast<int16_t>(ry));
  stick_output(c, rec + kPadAnalogLeftX, ld8(self + kPadLeftMode + kPadModeStride * p), fx, fy);
  stick_output(c, rec + kPadAnalogRightX, ld8(self + kPadRightMode + kPadModeStride * p), gx, gy);
  c.ret(8);
}

// Maps held buttons to action bits for every present slot through its action map.
GUEST_FUNCTION(0x1C07E0, PadManagerBase_UpdateActions) {
  uint32_t self = c.g_ecx;
  for (uint32_t s = 0; s < kPadSlots; ++s) {
    if (ld8(self + kPadPresent + s) == 0) continue;
    uint32_t count = ld8(self + kPadActionCount + s);
    uint32_t action = slot_word(self, kPadAction, s);
    if (count == 0) {
      st32(action, 0);
      st32(slot_word(self, kPadActionPrevious, s), 0);
      st32(slot_word(self, kPadActionSet, s), 0);
      st32(slot_word(self, kPadActionReleased, s), 0);
      continue;
    }
    uint32_t previous = ld32(action);
    st32(slot_word(self, kPadActionPrevious, s), previous);
    uint32_t held = ld32(slot_word(self, kPadHeld, s));
    uint32_t a = 0;
    uint32_t map = self + kPadActionMap + kPadActionMapStride * s;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t entry = map + kPadActionEntrySize * i;
      if (ld32(entry + kPadActionEntryMask) & held) a |= ld32(entry + kPadActionEntryBits);
    }
    st32(slot_word(self, kPadActionSet, s), a & ~previous);
    st32(slot_word(self, kPadActionReleased, s), previous & ~a);
    st32(action, a);
  }
  c.ret(0);
}

// --- rumble -------------------------------------------------------------------------------------
// The title does not check the port of a request, a stop or a tick; a port beyond the eight slots
// would write past the slot arrays (beyond the object for large ports), so such a call does
// nothing here.

// (port, strength, duration): the longer countdown stays, the strength is replaced; sent at once.
GUEST_FUNCTION(0x1C08B0, PadManager_RequestRumble) {
  uint32_t self = c.g_ecx;
  uint32_t port = c.arg(0);
  uint32_t strength = c.arg(1) & 0xFF;
  uint32_t duration = c.arg(2);
  uint32_t p = port & 0xFF;
  if (p >= kPadSlots) {
    c.ret(12);
    return;
  }
  uint32_t a = ld32(slot_word(self, kPadRumbleCountA, p));
  if (duration > a) a = duration;
  st32(slot_word(self, kPadRumbleCountA, p), a);
  uint32_t b = ld32(slot_word(self, kPadRumbleCountB, p));
  if (duration > b) b = duration;
  st32(slot_word(self, kPadRumbleCountB, p), b);
  st8(self + kPadMotorA + p, static_cast<uint8_t>(a != 0 ? strength : 0));
  st8(self + kPadMotorB + p, static_cast<uint8_t>(b != 0 ? strength : 0));
  c.call_this(0x1C08B1, PadManager_SendRumble, self, port);
  c.ret(12);
}

GUEST_FUNCTION(0x1C0930, PadManager_StopRumble) {
  uint32_t self = c.g_ecx;
  uint32_t port = c.arg(0);
  uint32_t p = port & 0xFF;
  if (p >= kPadSlots) {
    c.ret(4);
    return;
  }
  st32(slot_word(self, kPadRumbleCountA, p), 0);
  st32(slot_word(self, kPadRumbleCountB, p), 0);
  st8(self + kPadMotorA + p, 0);
  st8(self + kPadMotorB + p, 0);
  c.call_this(0x1C0931, PadManager_SendRumble, self, port);
  c.ret(4);
}

// One frame of the port's countdowns; sends when one of them ran out in this call.
GUEST_FUNCTION(0x1C0960, PadManager_UpdateRumble) {
  uint32_t self = c.g_ecx;
  uint32_t port = c.arg(0);
  uint32_t p = port & 0xFF;
  if (p >= kPadSlots) {
    c.ret(4);
    return;
  }
  bool ran_out = false;
  uint32_t a = ld32(slot_word(self, kPadRumbleCountA, p));
  if (a != 0) {
    st32(slot_word(self, kPadRumbleCountA, p), --a);
    if (a == 0) {
      st8(self + kPadMotorA + p, 0);
      ran_out = true;
    }
  }
  uint32_t b = ld32(slot_word(self, kPadRumbleCountB, p));
  if (b != 0) {
    st32(slot_word(self, kPadRumbleCountB, p), --b);
    if (b == 0) {
      st8(self + kPadMotorB + p, 0);
      ran_out = true;
    }
  }
  if (ran_out) c.call_this(0x1C0961, PadManager_SendRumble, self, port);
  c.ret(4);
}

// Sends the port's strengths unless rumble is off, a request is still in flight or no pad is open.
GUEST_FUNCTION(0x1D1BD0, PadManager_SendRumble) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0) & 0xFF;
  if (p >= kPadPorts || ld8(self + kPadRumbleEnabled + p) == 0) {
    c.ret(4);
    return;
  }
  uint32_t rec = self + kPadFeedback + kPadFeedbackSize * p;
  uint32_t handle = ld32(slot_word(self, kPadHandle, p));
  if (ld32(rec + kPadFeedbackStatus) == kPadFeedbackPending || handle == 0) {
    c.ret(4);
    return;
  }
  st32(rec + kPadFeedbackStatus, 0);
  st16(rec + kPadFeedbackMotorB, static_cast<uint16_t>(ld8(self + kPadMotorB + p) * 256));
  st16(rec + kPadFeedbackMotorA, static_cast<uint16_t>(ld8(self + kPadMotorA + p) * 256));
  c.icall_std(0x1D1BD1, kUsbSetState, handle, rec);  // set state
  c.ret(4);
}

// --- the singleton ------------------------------------------------------------------------------

// (manager): publishes it. AL = 1.
GUEST_FUNCTION(0x1C06C0, PadManager_SetObject) {
  st32(kPadManagerObject, c.arg(0));
  c.set_al(1);
  c.ret(0);
}

// Start-up hook: allocates, constructs and publishes the manager. The title answers true even when
// the allocation failed, leaving a null manager that the first frame would poll; the hook answers
// false then, so that start-up stops instead.
GUEST_FUNCTION(0x1C0B00, PadManager_Create) {
  c.icall_cdecl(0x1C0B01, guest_addr::MemAlloc, kPadManagerSize, 0u);  // MemAlloc
  uint32_t manager = c.g_eax;
  if (manager != 0) {
    c.call_this(0x1C0B02, PadManager_ctor, manager);
    manager = c.g_eax;
  }
  c.call_cdecl(0x1C0B03, PadManager_SetObject, manager);
  if (c.al() == 0) {
    c.ret(0);
    return;
  }
  if (manager == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(0x1C0B04, kReturnTrue, manager);  // ReturnTrue
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// Shut-down hook: deletes the manager; the published pointer keeps its old value.
GUEST_FUNCTION(0x1C06D0, PadManager_Destroy) {
  uint32_t manager = ld32(kPadManagerObject);
  if (manager != 0) c.vcall(0x1C06D1, manager, 0, 1u);  // deleting destructor
  c.ret(0);
}
