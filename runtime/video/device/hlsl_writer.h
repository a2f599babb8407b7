// Shader text written into a caller's buffer with printf-style pieces: a piece that does not fit
// marks the text failed and every later piece is dropped, so a generator answers 0 instead of a
// cut shader.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

struct HlslWriter {
  char* out;
  size_t size, len = 0;
  bool ok = true;
  void put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (!ok) return;
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(out + len, size - len, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= size - len) {
      ok = false;
      return;
    }
    len += static_cast<size_t>(n);
  }
};
