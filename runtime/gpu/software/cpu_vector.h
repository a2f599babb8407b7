// Whether this processor runs AVX2 code, and AVX-512 code of the kinds the texel decode's kernels
// use (each check includes the system's saving of the wider registers): the renderer's files built
// for these instructions are called only when it does.
//
// Not to be included by those files: an inline function compiled there could be the copy the
// linker keeps for every caller, and run AVX2 or AVX-512 instructions on a processor without them.
#pragma once

inline bool cpu_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

inline bool cpu_has_avx512f() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
  }();
  return has;
}

// Every feature texture_decode_avx512.cpp is built for: F, BW, VL, VBMI (byte permutes and
// multishift) and VNNI (word multiply-adds into a sum).
inline bool cpu_has_avx512_decode() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi") != 0 &&
           __builtin_cpu_supports("avx512vnni") != 0;
  }();
  return has;
}
