// The UTF-16 accessor of the environment switches (Windows only); see env_switches.h.
#include <windows.h>

#include "runtime/core/env_switches.h"

uint32_t env_wide(EnvSwitch s, wchar_t* buffer, uint32_t capacity) {
  // Switch names are ASCII.
  wchar_t name[64];
  const char* n = env_name(s);
  size_t i = 0;
  for (; n[i] != '\0' && i + 1 < sizeof name / sizeof name[0]; ++i)
    name[i] = static_cast<wchar_t>(n[i]);
  name[i] = L'\0';
  return GetEnvironmentVariableW(name, buffer, capacity);
}
