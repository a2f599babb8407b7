// Test support of the companion's speed and limit choices: the float argument that a routine
// hands one of its callees under each precision control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "runtime/core/testing/guest_test.h"

namespace speed_testing {

// Runs `step` under the control word 0x037F, then under 0x007F, and answers the float argument
// `arg` of the last call that each run made to `callee`: (at 53 bits, at 24 bits).
inline std::pair<float, float> argument_at_both_precisions(GuestContext& c, const FakeGuestFunction& callee,
                                                           int arg, const std::function<void()>& step) {
  float at[2] = {0.0f, 0.0f};
  const uint32_t words[2] = {0x037F, 0x007F};
  for (size_t i = 0; i < 2; ++i) {
    c.g_fpu_cw = words[i];
    step();
    at[i] = callee.count() != 0 ? callee.call(callee.count() - 1).arg_f32(arg) : -1.0f;
  }
  return {at[0], at[1]};
}

}  // namespace speed_testing
