// Test support: the worked steps of a bounding-sphere fit's move of its centre (the group's fit
// and the swept proxy's fit make the same one). From a start x towards (x, y) one step lands on
// (moved_x, moved_y): at 53 bits one float above each lane of the float length's move; towards
// 2^70 the square passes the float range at both control words and the centre moves by 2^69; from
// (-6, 0) towards (9, 17) the move 7.4999999... added to -6 gives 0x1.7ffffep0 at 53 bits, where a
// rounded product gives 1.5.
#pragma once

#include <cstdint>

struct SphereFitStep {
  uint16_t cw;
  float start, x, y;
  float moved_x, moved_y;
};

inline constexpr SphereFitStep kSphereFitSteps[] = {
    {0x007F, 0, 0x1.129p0f, 0x1.ap-3f, 0x1.129p-1f, 0x1.ap-4f},
    {0x037F, 0, 0x1.129p0f, 0x1.ap-3f, 0x1.129002p-1f, 0x1.a00002p-4f},
    {0x007F, 0, 0x1p70f, 0, 0x1p69f, 0},
    {0x037F, 0, 0x1p70f, 0, 0x1p69f, 0},
    {0x007F, -6, 9, 17, 1.5f, 8.5f},
    {0x037F, -6, 9, 17, 0x1.7ffffep0f, 8.5f},
};
