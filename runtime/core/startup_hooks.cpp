/*
 * Gives every caller the same hook table.
 */
#include "runtime/core/startup_hooks.h"

StartupHooks& startup_hooks() {
  // Function-local, so ready even during static initialisation.
  static StartupHooks hooks;
  return hooks;
}
