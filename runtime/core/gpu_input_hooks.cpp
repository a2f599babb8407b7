/*
 * Holds the process's single hooks record, whose pointers all start null.
 */
#include "runtime/core/gpu_input_hooks.h"

GpuInputHooks& gpu_input_hooks() {
  static GpuInputHooks hooks;
  return hooks;
}
