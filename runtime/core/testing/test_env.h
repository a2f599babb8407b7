// Setting and clearing environment variables in tests, the same way on both hosts.
#pragma once

#include <cstdlib>

// Sets name to value; a null value removes the variable (an empty one on Windows, where the C
// runtime's environment cannot hold an empty value).
inline void test_setenv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}
