// Test cases shared by the stick steering steps of characters A and F, which work out the turn
// rate and the smoothed stick magnitude in the same x87 steps: the movement's squared length and
// root, the speed fraction, the blended rate and its two products (the rate is the steer's float
// argument), 1 / 2s, the frame product, the gain and the change. Expected bits from a python model
// of the steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each
// store), with the speed fraction 0.37, the rate's weights 0.25 and 0.75, the limit's factor 1.3
// and the frame time 0.1; rounding any one of those steps changes the bits at 53 bits for one of
// the two inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"

namespace stick_rate_cases {

// The character's stick magnitude and angle, its movement and speed scale, the smoothed magnitude
// before the step, and the step's three arguments (smoothing time, moving rate, standing rate).
struct Input {
  float mag, angle;
  std::vector<float> move;
  float scale, smoothed, smooth, moving, standing;
};

inline const Input kInputs[] = {
    {0.44f, 0.4f, {0.39f, -0.32f, 0.38f}, 0.99f, 0x1.a9fbe8p-2f, 0.26f, 0.12f, 0.32f},
    {0.91f, 0.36f, {-0.04f, 0.38f, -0.13f}, 1.06f, 0x1.b8d4fep-1f, 0.12f, 0.07f, 0.49f},
};

// Writes an input's character fields: the stick angle +1704 and magnitude +1708, the smoothed
// magnitude +1712, the movement +2132..+2140 and the speed scale +1816.
inline void put_character(uint32_t self, const Input& in) {
  namespace Co = CharacterObject;
  stf32(self + Co::kDelayedStickAngle, in.angle);
  stf32(self + Co::kDelayedStickMagnitude, in.mag);
  stf32(self + Co::kSmoothedStickMagnitude, in.smoothed);
  stf32(self + Co::kMoveVector + Vec4::kX, in.move[0]);
  stf32(self + Co::kMoveVector + Vec4::kY, in.move[1]);
  stf32(self + Co::kMoveVector + Vec4::kZ, in.move[2]);
  stf32(self + Co::kMotionScale, in.scale);
}

// The heading (camera 1.0 + the stick angle), the rate and the new smoothed magnitude.
struct Case {
  int input;
  uint32_t cw;
  uint32_t heading, rate, smoothed;
};

inline const Case kCases[] = {
    {0, 0x037F, 0x3FB33333, 0x3E2292E2, 0x3F0A71DD}, {0, 0x007F, 0x3FB33333, 0x3E2292E1, 0x3F0A71DE},
    {1, 0x037F, 0x3FAE147B, 0x3ECA3417, 0x3F7A8589}, {1, 0x007F, 0x3FAE147B, 0x3ECA3416, 0x3F7A8588},
};

}  // namespace stick_rate_cases
