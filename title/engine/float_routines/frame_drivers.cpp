// Frame drivers fed by collision levels, and the two small methods of the object that holds a
// driver table.
#include "title/engine/float_routines/frame_drivers.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x240D10, DriverHost_GetDescriptor) {
  c.g_eax = guest_data::DriverHost_Descriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x240D20, DriverHost_SetDriverTable) {
  uint32_t table = c.arg(0);
  st32(c.g_ecx + DriverHost::kDriverTable, table);
  c.g_eax = table;
  c.ret(4);
}

// A level above the threshold raises the value by gain x the excess, up to the limit; the
// value is then shown on the target as frame, next frame and blend.
GUEST_FUNCTION(0x240D30, FrameDriver_Advance) {
  uint32_t self = c.g_ecx;
  float level = c.arg_f32(0);
  uint32_t a = ld32(self + FrameDriver::kTargetA);
  uint32_t b = ld32(self + FrameDriver::kTargetB);
  if (a == 0 && b == 0) {
    c.ret(4);
    return;
  }
  float limit = ldf32(self + FrameDriver::kLimit);
  float value = ldf32(self + FrameDriver::kValue);
  float threshold = ldf32(self + FrameDriver::kThreshold);
  if (value >= limit || threshold >= level) {
    c.ret(4);
    return;
  }
  value = (level - threshold) * ldf32(self + FrameDriver::kGain) + value;
  stf32(self + FrameDriver::kValue, value);
  if (value > limit) {
    value = limit;
    stf32(self + FrameDriver::kValue, value);
  }
  uint32_t target = a != 0 ? a : b;
  int32_t n = sse_cvt_to_int32(static_cast<double>(value), c.g_mxcsr, true);
  st16(target + FrameTarget::kFrame, static_cast<uint16_t>(n));
  st16(target + FrameTarget::kNextFrame, static_cast<uint16_t>(static_cast<uint32_t>(n) + 1u));
  double m = static_cast<double>(static_cast<int16_t>(n));
  c.fpush(static_cast<double>(value));
  c.st(0) = c.fprec_sub(c.st(0), m);
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F61A4)));
  c.icall(site(1), guest_addr::Crt_ftol);
  st8(target + FrameTarget::kBlend, static_cast<uint8_t>(c.g_eax));
  st8(target + FrameTarget::kFlags,
      static_cast<uint8_t>(ld8(target + FrameTarget::kFlags) | FrameTarget::kDriven));
  c.ret(4);
}

GUEST_FUNCTION(0x240E20, FrameDriverTable_Advance) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  if (key < ld32(self + FrameDriverTable::kKeyCount)) {
    uint32_t j = ld32(ld32(self + FrameDriverTable::kKeyMap) + 4 * key);
    if (j < ld32(self + FrameDriverTable::kDriverCount)) {
      uint32_t driver = ld32(self + FrameDriverTable::kDrivers) + j * FrameDriver::kSize;
      c.call_this(site(1), FrameDriver_Advance, driver, c.arg(1));
    }
  }
  c.ret(8);
}
