// The view-vector record of every camera step: the vectors go into the shared tuning record, and
// are printed when the record's debug flags ask for them.
#include "runtime/core/guest.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"

namespace {

// Debug_Printf(record, format, the four floats at v as doubles), each loaded through
// Float_Identity, the last component first as the arguments are pushed; five call sites from
// first_site on.
void debug_print_vector(GuestContext& c, const GuestSite& site, uint32_t first_site, uint32_t record,
                        uint32_t format, uint32_t v) {
  double w[4];
  for (int i = 3; i >= 0; --i) {
    c.icall_cdecl(site(first_site + static_cast<uint32_t>(3 - i)), guest_addr::Float_Identity,
                  ldf32(v + 4 * static_cast<uint32_t>(i)));
    w[i] = c.fpop();
  }
  c.icall_cdecl(site(first_site + 4), guest_addr::Debug_Printf, record, format, w[0], w[1], w[2], w[3]);
}

}  // namespace

// (first, second, third or 0): the three vectors recorded in the tuning record (+44, +28, +60)
// and printed under debug flags 2, 1 and 4. The record's address is read anew for each vector.
GUEST_FUNCTION(0x137190, Camera_DebugPrintVectors) {
  uint32_t self = c.g_ecx;
  uint32_t first = c.arg(0), second = c.arg(1), third = c.arg(2);

  uint32_t record = ld32(self + Camera::kTuning);
  if ((ld8(record + CameraTuning::kDebugFlags) & CameraTuning::kPrintLookAt) != 0) {
    debug_print_vector(c, site, 1, record, guest_data::TextDebugTargetFormat, first);
    record = ld32(self + Camera::kTuning);
  }
  GuestVec4{record + CameraTuning::kLookAt}.copy_from(GuestVec4{first});

  record = ld32(self + Camera::kTuning);
  if ((ld8(record + CameraTuning::kDebugFlags) & CameraTuning::kPrintEye) != 0) {
    debug_print_vector(c, site, 6, record, guest_data::TextDebugEyeFormat, second);
    record = ld32(self + Camera::kTuning);
  }
  GuestVec4{record + CameraTuning::kEye}.copy_from(GuestVec4{second});

  if (third != 0) {
    record = ld32(self + Camera::kTuning);
    if ((ld8(record + CameraTuning::kDebugFlags) & CameraTuningVectors::kPrintThird) != 0) {
      debug_print_vector(c, site, 11, record, guest_data::TextDebugThirdVectorFormat, third);
      record = ld32(self + Camera::kTuning);
    }
    GuestVec4{record + CameraTuningVectors::kLastThird}.copy_from(GuestVec4{third});
  }
  c.ret(12);
}
