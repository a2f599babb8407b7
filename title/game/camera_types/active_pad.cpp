// Whether the player is leaving the active controller alone: every stick value within the dead
// zone and none of the face buttons, triggers, white or black held.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_gameplay_helpers.h"

// AL = 1 when idle. A value equal to the dead zone, or unordered with it, counts as at rest.
GUEST_FUNCTION(0x141CA0, ActivePadIsIdle) {
  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t rec = pad + CameraPad::kPortStride * port;
  double dead = ldf32(guest_data::FloatHundredth);
  uint32_t result = 1;
  for (uint32_t axis : {CameraPadAxes::kYaw, CameraPadAxes::kPitch, CameraPad::kStickA, CameraPad::kStickB}) {
    if (std::fabs(static_cast<double>(ldf32(rec + axis))) > dead) {
      result = 0;
      break;
    }
  }
  if (result != 0) {
    uint32_t held = ld32(pad + CameraPad::kButtons + 4 * port);
    for (uint32_t bit : {CameraPadAxes::kButtonY, CameraPadAxes::kButtonA, CameraPadAxes::kButtonX,
                         CameraPadAxes::kButtonB, CameraPadAxes::kRightTrigger, CameraPadAxes::kBlack,
                         CameraPadAxes::kLeftTrigger, CameraPadAxes::kWhite}) {
      if ((held & bit) != 0) {
        result = 0;
        break;
      }
    }
  }
  c.g_ecx = rec;
  c.set_al(static_cast<uint8_t>(result));
  c.ret(0);
}
