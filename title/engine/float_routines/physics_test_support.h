// Test support shared by the physics tests: a stand-in for the vector rotation that is exact for
// the identity orientation (and its conjugate), the orientation these tests give their bodies.
#pragma once

#include "runtime/core/testing/guest_test.h"

// QuatRotateVector(this = quaternion; out, v), pops 8: out = (v.x, v.y, v.z, 0).
inline void identity_rotation_action(GuestContext&, const FakeCall& k) {
  for (uint32_t i = 0; i < 3; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
  stf32(k.args[0] + 12, 0.0f);
}
