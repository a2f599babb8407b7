// The two setters through which game objects steer a type-13 camera: its follow goals and a
// vertical shake that dies away over a number of frames.
#include "runtime/core/guest.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/game_camera_types.h"

// (amplitude, phase step, frames): a new shake replacing any running one; 0 frames does nothing.
GUEST_FUNCTION(0x13AF00, CameraType13_StartShake) {
  uint32_t self = c.g_ecx;
  int32_t frames = static_cast<int32_t>(c.arg(2));
  if (frames != 0) {
    float amplitude = c.arg_f32(0);
    stf32(self + CameraType13::kShakeAmplitude, amplitude);
    stf32(self + CameraType13::kShakePhase, 0.0f);
    st32(self + CameraType13::kShakePhaseStep, c.arg(1));
    st32(self + CameraType13::kShakeFrames, static_cast<uint32_t>(frames));
    stf32(self + CameraType13::kShakeDecay,
          static_cast<float>(c.fprec_div(static_cast<double>(amplitude), static_cast<double>(frames))));
  }
  c.ret(12);
}

// (height, tilt, distance): the goals the camera's own three values ease towards.
GUEST_FUNCTION(0x13AF40, CameraType13_SetFollowGoal) {
  uint32_t self = c.g_ecx;
  st32(self + CameraType13::kHeightGoal, c.arg(0));
  st32(self + CameraType13::kPolarUnitsGoal, c.arg(1));
  st32(self + CameraType13::kEyeDistanceGoal, c.arg(2));
  c.ret(12);
}
