// Message boxes whose text also goes to standard error; see message_box.h.
#include "runtime/core/message_box.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// UTF-8 for the standard error stream (its bytes reach a terminal or a log unchanged).
std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

// Standard error is fully buffered: the text is flushed before the box waits for its answer.
void to_stderr(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

}  // namespace

int message_box(void* owner, const wchar_t* text, const wchar_t* caption, unsigned type) {
  to_stderr(utf8(caption).c_str(), utf8(text).c_str());
  return MessageBoxW(static_cast<HWND>(owner), text, caption, type);
}

int message_box(void* owner, const char* text, const char* caption, unsigned type) {
  to_stderr(caption, text);
  return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}
