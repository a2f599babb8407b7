/*
 * Hands every caller the same GpuInputHooks object, built on the first call.
 */
#include "runtime/gpu/d3d11/gpu_input_hooks.h"

GpuInputHooks& gpu_input_hooks() {
  static GpuInputHooks hooks;
  return hooks;
}
