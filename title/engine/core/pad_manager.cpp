// The title's pad manager: once per frame it asks the USB library which ports hold a gamepad,
// opens and closes their handles, and decodes each new pad state into held, previous, pressed and
// released button words and a record of processed sticks and pressures per port. It also runs the
// two motors of each pad from rumble requests that last a number of frames.
#include "title/engine/core/pad_manager.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/platform/usb_pad.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace {

uint32_t slot_word(uint32_t self, uint32_t field, uint32_t s) { return self + field + 4 * s; }

// A raw axis as a float, scaled and clamped (upper bound first).
float stick_axis(int16_t raw) {
  float v = static_cast<float>(raw) * ldf32(guest_data::PadStickScale);
  float high = ldf32(guest_data::PadStickClampHigh);
  if (v > high) v = high;
  float low = ldf32(guest_data::PadStickClampLow);
  if (v < low) v = low;
  return v;
}

float per_axis(float v, float dead, float rescale) {
  if (v > dead) return (v - dead) * rescale;
  if (v >= ldf32(guest_data::PadAxisLowerBound)) return 0.0f;
  return (v + dead) * rescale;
}

// One stick (x, y) into out and out + 4, by the stick's mode byte.
void stick_output(GuestContext& c, uint32_t out, uint8_t mode, float x, float y) {
  float dead = ldf32(guest_data::PadDeadZone);
  float rescale = ldf32(guest_data::PadDeadZoneRescale);
  if (mode == PadManagerBase::kStickPerAxis) {
    stf32(out, per_axis(x, dead, rescale));
    stf32(out + Vec4::kY, per_axis(y, dead, ldf32(guest_data::PadAxisScaleY)));
    return;
  }
  if (mode == PadManagerBase::kStickPlain) {
    stf32(out, x * ldf32(guest_data::PadPlainScaleX));
    stf32(out + Vec4::kY, y * ldf32(guest_data::PadPlainScaleY));
    return;
  }
  // Radial dead zone. The squared length is single-precision arithmetic; the angle, the length
  // (its root, less the dead zone, rescaled and limited), the cosine, the sine and the two
  // products stay on the x87 stack until the two outputs are stored as floats.
  float q = x * x + y * y;
  if (q <= ldf32(guest_data::PadRadialThreshold)) {
    stf32(out, 0.0f);
    stf32(out + Vec4::kY, 0.0f);
    return;
  }
  c.fpush(static_cast<double>(y));  // FLD y
  c.fpush(static_cast<double>(x));  // FLD x
  x87_op_fpatan(c);                 // FPATAN: theta = atan2(y, x), not rounded
  const double theta = c.fpop();
  c.fpush(static_cast<double>(q));
  x87_op_fsqrt(c);  // rounded as the precision control says
  const double r = c.fpop();
  double m = c.fprec_mul(c.fprec_sub(r, dead), rescale);
  const double limit = ldf32(guest_data::FloatOne);
  if (m > limit) m = limit;
  c.fpush(theta);
  x87_op_fcos(c);
  c.st(0) = c.fprec_mul(c.st(0), m);
  stf32(out, static_cast<float>(c.fpop()));
  c.fpush(theta);
  x87_op_fsin(c);
  c.st(0) = c.fprec_mul(c.st(0), m);
  stf32(out + Vec4::kY, -static_cast<float>(c.fpop()));
}

}  // namespace

// --- construction and destruction ---------------------------------------------------------------

// Zeroes every per-slot field of the eight slots except the action maps. EAX = this.
GUEST_FUNCTION(0x1C06F0, PadManagerBase_ctor) {
  uint32_t self = c.g_ecx;
  st32(self + PadManagerBase::kVtable, guest_data::PadManagerBase_vtable);
  for (uint32_t s = 0; s < PadManagerBase::kSlots; ++s) {
    st32(slot_word(self, PadManagerBase::kHeld, s), 0);
    st32(slot_word(self, PadManagerBase::kPrevious, s), 0);
    st32(slot_word(self, PadManagerBase::kPressed, s), 0);
    st32(slot_word(self, PadManagerBase::kReleased, s), 0);
    guest_fill32(self + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride * s, 0u,
                 PadAnalogRecord::kSize / 4);
    st8(self + PadManagerBase::kLeftMode + PadManagerBase::kModeStride * s, 0);
    st8(self + PadManagerBase::kRightMode + PadManagerBase::kModeStride * s, 0);
    st32(slot_word(self, PadManagerBase::kAction, s), 0);
    st32(slot_word(self, PadManagerBase::kActionPrevious, s), 0);
    st32(slot_word(self, PadManagerBase::kActionSet, s), 0);
    st32(slot_word(self, PadManagerBase::kActionReleased, s), 0);
    st8(self + PadManagerBase::kActionCount + s, 0);
    st32(slot_word(self, PadManagerBase::kRumbleCountA, s), 0);
    st32(slot_word(self, PadManagerBase::kRumbleCountB, s), 0);
    st8(self + PadManagerBase::kMotorA + s, 0);
    st8(self + PadManagerBase::kMotorB + s, 0);
    st8(self + PadManagerBase::kRumbleEnabled + s, 0);
    st8(self + PadManagerBase::kPresent + s, 0);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1C06B0, PadManagerBase_dtor) {
  st32(c.g_ecx + PadManagerBase::kVtable, guest_data::PadManagerBase_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1C07C0, PadManagerBase_DeletingDtor) {
  deleting_dtor(c, site, PadManagerBase_dtor);
}

// The base, then the four ports closed with empty feedback records. EAX = this.
GUEST_FUNCTION(0x1D1B20, PadManager_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), PadManagerBase_ctor, self);
  st32(self + PadManagerBase::kVtable, guest_data::PadManager_vtable);
  for (uint32_t p = 0; p < PadManagerBase::kPorts; ++p) {
    st32(slot_word(self, PadManager::kHandle, p), 0);
    st8(self + PadManagerBase::kPresent + p, 0);
  }
  guest_fill32(self + PadManager::kFeedback, 0u,
               PadManagerBase::kPorts * PadFeedbackRecord::kSize / 4);
  for (uint32_t p = 0; p < PadManagerBase::kPorts; ++p)
    st32(slot_word(self, PadManager::kPortData, p), guest_data::PadPortDataBase - 4 * p);
  c.g_eax = self;
  c.ret(0);
}

// Open handles are not closed and the motors are not stopped.
GUEST_FUNCTION(0x1D1B10, PadManager_dtor) {
  st32(c.g_ecx + PadManagerBase::kVtable, guest_data::PadManager_vtable);
  PadManagerBase_dtor();
}

GUEST_FUNCTION(0x1D1BA0, PadManager_DeletingDtor) { deleting_dtor(c, site, PadManager_dtor); }

// --- polling and decoding -----------------------------------------------------------------------

// Once per frame: ticks each port's rumble, opens and closes handles as pads come and go, and
// decodes the state of every open port whose packet number changed (or that opened just now).
GUEST_FUNCTION(0x1D2200, PadManager_Poll) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::Usb_PadDeviceQuery, guest_data::PadDeviceType);  // device query
  uint32_t mask = c.g_eax;
  {
    GuestLocal state(c, PadStateRecord::kSize);  // one state buffer shared by the four ports
    for (uint32_t p = 0; p < PadManagerBase::kPorts; ++p) {
      bool opened = false;
      c.call_this(site(2), PadManager_UpdateRumble, self, p);
      uint32_t handle_slot = slot_word(self, PadManager::kHandle, p);
      bool in_port = (mask >> p) & 1;
      if (!in_port && ld32(handle_slot) != 0) {
        c.icall_std(site(3), guest_addr::Usb_PadClose, ld32(handle_slot));  // close
        st32(handle_slot, 0);
        st8(self + PadManagerBase::kPresent + p, 0);
        st32(slot_word(self, PadManagerBase::kHeld, p), 0);
        st32(slot_word(self, PadManagerBase::kPrevious, p), 0);
        st32(slot_word(self, PadManagerBase::kReleased, p), 0);
        st32(slot_word(self, PadManagerBase::kPressed, p), 0);
      } else if (in_port && ld32(handle_slot) == 0) {
        c.icall_std(site(4), guest_addr::Usb_PadOpen, guest_data::PadDeviceType, p, 0u, 0u);  // open
        uint32_t handle = c.g_eax;
        st32(handle_slot, handle);
        if (p == 0) st32(guest_data::PadPort0Handle, handle);
        opened = true;
        st8(self + PadManagerBase::kPresent + p,
            1);  // also when the open failed: the next poll tries again
      }
      uint32_t handle = ld32(handle_slot);
      if (handle == 0) continue;
      c.icall_std(site(5), guest_addr::Usb_PadGetState, handle, state.addr());  // get state
      uint32_t packet = ld32(state + PadStateRecord::kPacket);
      uint32_t last_slot = slot_word(self, PadManager::kLastPacket, p);
      if (!opened && packet == ld32(last_slot)) {
        st32(slot_word(self, PadManagerBase::kPrevious, p),
             ld32(slot_word(self, PadManagerBase::kHeld, p)));
        st32(slot_word(self, PadManagerBase::kPressed, p), 0);
        st32(slot_word(self, PadManagerBase::kReleased, p), 0);
      } else {
        c.call_this(site(6), PadManager_DecodeState, self, p, state + PadStateRecord::kButtons);
        st32(last_slot, ld32(state + PadStateRecord::kPacket));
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
  if (p >= PadManagerBase::kPorts) {
    c.ret(8);
    return;
  }
  uint32_t previous = ld32(slot_word(self, PadManagerBase::kHeld, p));
  st32(slot_word(self, PadManagerBase::kPrevious, p), previous);
  uint32_t rec = self + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride * p;
  guest_fill32(rec, 0u, PadAnalogRecord::kSize / 4);
  uint32_t w = 0;

  int32_t lx = lds16(s + PadStateRecord::kDecodeLeftX);
  int32_t ly = lds16(s + PadStateRecord::kDecodeLeftY);
  int32_t rx = lds16(s + PadStateRecord::kDecodeRightX);
  int32_t ry = lds16(s + PadStateRecord::kDecodeRightY);
  if (ly > PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kLeftStickUp;
  if (ly < -PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kLeftStickDown;
  if (lx < -PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kLeftStickLeft;
  if (lx > PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kLeftStickRight;
  if (ry > PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kRightStickUp;
  if (ry < -PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kRightStickDown;
  if (rx < -PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kRightStickLeft;
  if (rx > PadManagerBase::kStickDirectionLimit) w |= PadHeldBits::kRightStickRight;

  uint16_t buttons = ld16(s + PadStateRecord::kDecodeButtons);
  if (buttons & PadStateRecord::kButtonUp) w |= PadHeldBits::kUp;
  if (buttons & PadStateRecord::kButtonDown) w |= PadHeldBits::kDown;
  if (buttons & PadStateRecord::kButtonLeft) w |= PadHeldBits::kLeft;
  if (buttons & PadStateRecord::kButtonRight) w |= PadHeldBits::kRight;
  if (buttons & PadStateRecord::kButtonLeftThumb) w |= PadHeldBits::kLeftThumb;
  if (buttons & PadStateRecord::kButtonRightThumb) w |= PadHeldBits::kRightThumb;
  if (buttons & PadStateRecord::kButtonStart) w |= PadHeldBits::kStart;
  if (buttons & PadStateRecord::kButtonBack) w |= PadHeldBits::kBack;

  // Button pressures count above 30 only; the triggers are always stored and count above the
  // threshold.
  float scale = ldf32(guest_data::PadPressureScale);
  struct Pressure {
    uint32_t from;
    uint32_t to;
    uint32_t bit;
  };
  static constexpr Pressure kButtons[] = {
      {PadStateRecord::kDecodeY, PadAnalogRecord::kY, PadHeldBits::kY},
      {PadStateRecord::kDecodeA, PadAnalogRecord::kA, PadHeldBits::kA},
      {PadStateRecord::kDecodeX, PadAnalogRecord::kX, PadHeldBits::kX},
      {PadStateRecord::kDecodeB, PadAnalogRecord::kB, PadHeldBits::kB},
      {PadStateRecord::kDecodeWhite, PadAnalogRecord::kWhite, PadHeldBits::kWhite},
      {PadStateRecord::kDecodeBlack, PadAnalogRecord::kBlack, PadHeldBits::kBlack},
  };
  for (const Pressure& k : kButtons) {
    uint8_t v = ld8(s + k.from);
    if (v > PadManagerBase::kPressureLimit) {
      w |= k.bit;
      stf32(rec + k.to, static_cast<float>(v) * scale);
    }
  }
  static constexpr Pressure kTriggers[] = {
      {PadStateRecord::kDecodeLeftTrigger, PadAnalogRecord::kLeftTrigger,
       PadHeldBits::kLeftTrigger},
      {PadStateRecord::kDecodeRightTrigger, PadAnalogRecord::kRightTrigger,
       PadHeldBits::kRightTrigger},
  };
  for (const Pressure& k : kTriggers) {
    float v = static_cast<float>(ld8(s + k.from));
    stf32(rec + k.to, v * scale);
    if (v > ldf32(guest_data::PadTriggerThreshold)) w |= k.bit;
  }

  st32(slot_word(self, PadManagerBase::kHeld, p), w);
  st32(slot_word(self, PadManagerBase::kPressed, p), w & ~previous);
  st32(slot_word(self, PadManagerBase::kReleased, p), previous & ~w);

  float fx = stick_axis(static_cast<int16_t>(lx));
  float fy = stick_axis(static_cast<int16_t>(ly));
  float gx = stick_axis(static_cast<int16_t>(rx));
  float gy = stick_axis(static_cast<int16_t>(ry));
  stick_output(c, rec + PadAnalogRecord::kLeftX,
               ld8(self + PadManagerBase::kLeftMode + PadManagerBase::kModeStride * p), fx, fy);
  stick_output(c, rec + PadAnalogRecord::kRightX,
               ld8(self + PadManagerBase::kRightMode + PadManagerBase::kModeStride * p), gx, gy);
  c.ret(8);
}

// Maps held buttons to action bits for every present slot through its action map.
GUEST_FUNCTION(0x1C07E0, PadManagerBase_UpdateActions) {
  uint32_t self = c.g_ecx;
  for (uint32_t s = 0; s < PadManagerBase::kSlots; ++s) {
    if (ld8(self + PadManagerBase::kPresent + s) == 0) continue;
    uint32_t count = ld8(self + PadManagerBase::kActionCount + s);
    uint32_t action = slot_word(self, PadManagerBase::kAction, s);
    if (count == 0) {
      st32(action, 0);
      st32(slot_word(self, PadManagerBase::kActionPrevious, s), 0);
      st32(slot_word(self, PadManagerBase::kActionSet, s), 0);
      st32(slot_word(self, PadManagerBase::kActionReleased, s), 0);
      continue;
    }
    uint32_t previous = ld32(action);
    st32(slot_word(self, PadManagerBase::kActionPrevious, s), previous);
    uint32_t held = ld32(slot_word(self, PadManagerBase::kHeld, s));
    uint32_t a = 0;
    uint32_t map = self + PadManagerBase::kActionMap + PadManagerBase::kActionMapStride * s;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t entry = map + PadActionMapEntry::kSize * i;
      if (ld32(entry + PadActionMapEntry::kMask) & held)
        a |= ld32(entry + PadActionMapEntry::kBits);
    }
    st32(slot_word(self, PadManagerBase::kActionSet, s), a & ~previous);
    st32(slot_word(self, PadManagerBase::kActionReleased, s), previous & ~a);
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
  if (p >= PadManagerBase::kSlots) {
    c.ret(12);
    return;
  }
  uint32_t a = ld32(slot_word(self, PadManagerBase::kRumbleCountA, p));
  if (duration > a) a = duration;
  st32(slot_word(self, PadManagerBase::kRumbleCountA, p), a);
  uint32_t b = ld32(slot_word(self, PadManagerBase::kRumbleCountB, p));
  if (duration > b) b = duration;
  st32(slot_word(self, PadManagerBase::kRumbleCountB, p), b);
  st8(self + PadManagerBase::kMotorA + p, static_cast<uint8_t>(a != 0 ? strength : 0));
  st8(self + PadManagerBase::kMotorB + p, static_cast<uint8_t>(b != 0 ? strength : 0));
  c.call_this(site(1), PadManager_SendRumble, self, port);
  c.ret(12);
}

GUEST_FUNCTION(0x1C0930, PadManager_StopRumble) {
  uint32_t self = c.g_ecx;
  uint32_t port = c.arg(0);
  uint32_t p = port & 0xFF;
  if (p >= PadManagerBase::kSlots) {
    c.ret(4);
    return;
  }
  st32(slot_word(self, PadManagerBase::kRumbleCountA, p), 0);
  st32(slot_word(self, PadManagerBase::kRumbleCountB, p), 0);
  st8(self + PadManagerBase::kMotorA + p, 0);
  st8(self + PadManagerBase::kMotorB + p, 0);
  c.call_this(site(1), PadManager_SendRumble, self, port);
  c.ret(4);
}

// One frame of the port's countdowns; sends when one of them ran out in this call.
GUEST_FUNCTION(0x1C0960, PadManager_UpdateRumble) {
  uint32_t self = c.g_ecx;
  uint32_t port = c.arg(0);
  uint32_t p = port & 0xFF;
  if (p >= PadManagerBase::kSlots) {
    c.ret(4);
    return;
  }
  bool ran_out = false;
  uint32_t a = ld32(slot_word(self, PadManagerBase::kRumbleCountA, p));
  if (a != 0) {
    st32(slot_word(self, PadManagerBase::kRumbleCountA, p), --a);
    if (a == 0) {
      st8(self + PadManagerBase::kMotorA + p, 0);
      ran_out = true;
    }
  }
  uint32_t b = ld32(slot_word(self, PadManagerBase::kRumbleCountB, p));
  if (b != 0) {
    st32(slot_word(self, PadManagerBase::kRumbleCountB, p), --b);
    if (b == 0) {
      st8(self + PadManagerBase::kMotorB + p, 0);
      ran_out = true;
    }
  }
  if (ran_out) c.call_this(site(1), PadManager_SendRumble, self, port);
  c.ret(4);
}

// Sends the port's strengths unless rumble is off, a request is still in flight or no pad is open.
GUEST_FUNCTION(0x1D1BD0, PadManager_SendRumble) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0) & 0xFF;
  if (p >= PadManagerBase::kPorts || ld8(self + PadManagerBase::kRumbleEnabled + p) == 0) {
    c.ret(4);
    return;
  }
  uint32_t rec = self + PadManager::kFeedback + PadFeedbackRecord::kSize * p;
  uint32_t handle = ld32(slot_word(self, PadManager::kHandle, p));
  if (ld32(rec + PadFeedbackRecord::kStatus) == PadFeedbackRecord::kPending || handle == 0) {
    c.ret(4);
    return;
  }
  st32(rec + PadFeedbackRecord::kStatus, 0);
  st16(rec + PadFeedbackRecord::kMotorB,
       static_cast<uint16_t>(ld8(self + PadManagerBase::kMotorB + p) * 256));
  st16(rec + PadFeedbackRecord::kMotorA,
       static_cast<uint16_t>(ld8(self + PadManagerBase::kMotorA + p) * 256));
  c.icall_std(site(1), guest_addr::Usb_PadSetState, handle, rec);  // set state
  c.ret(4);
}

// --- the singleton ------------------------------------------------------------------------------

// (manager): publishes it. AL = 1.
GUEST_FUNCTION(0x1C06C0, PadManager_SetObject) {
  st32(guest_data::PadManagerObject, c.arg(0));
  c.set_al(1);
  c.ret(0);
}

// Start-up hook: allocates, constructs and publishes the manager. The title answers true even when
// the allocation failed, leaving a null manager that the first frame would poll; the hook answers
// false then, so that start-up stops instead.
GUEST_FUNCTION(0x1C0B00, PadManager_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PadManager::kSize, 0u);  // MemAlloc
  uint32_t manager = c.g_eax;
  if (manager != 0) {
    c.call_this(site(2), PadManager_ctor, manager);
    manager = c.g_eax;
  }
  c.call_cdecl(site(3), PadManager_SetObject, manager);
  if (c.al() == 0) {
    c.ret(0);
    return;
  }
  if (manager == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(4), guest_addr::ReturnTrue, manager);  // ReturnTrue
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// Shut-down hook: deletes the manager; the published pointer keeps its old value.
GUEST_FUNCTION(0x1C06D0, PadManager_Destroy) {
  uint32_t manager = ld32(guest_data::PadManagerObject);
  if (manager != 0) c.vcall(site(1), manager, 0, 1u);  // deleting destructor
  c.ret(0);
}
