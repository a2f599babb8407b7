// Whether this processor runs AVX2 code (the check includes the system's saving of the wider
// registers): the renderer's files built for AVX2 are called only when it does.
//
// Not to be included by those files: an inline function compiled there could be the copy the
// linker keeps for every caller, and run AVX2 instructions on a processor without them.
#pragma once

inline bool cpu_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
