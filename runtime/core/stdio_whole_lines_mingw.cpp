// Formatted output to a C stream in one write.
//
// With this toolchain every printf, fprintf and vprintf of C++ code ends in __mingw_vfprintf, which
// hands the stream its text a character at a time without holding the stream's lock between the
// characters, the lock that fwrite and fflush take. Two threads printing to one stream (the device
// threads and the main thread, all to standard error and standard output, which share torvale.log
// when the log is on) then mix their lines in mid-word, and a flush made by one thread while
// another is in the middle of a line writes half of it. Every program that links the kit has its
// calls of __mingw_vfprintf sent here (the link option in this folder's CMakeLists.txt): the text
// is formatted whole first and handed to the stream in a single fwrite, as one step under the
// stream's lock.
#include <cstdarg>
#include <cstdio>
#include <string>

extern "C" int __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list args);

extern "C" int __wrap___mingw_vfprintf(FILE* stream, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char local[1024];
  const int length = __mingw_vsnprintf(local, sizeof local, format, args);
  const char* text = local;
  std::string long_text;
  if (length >= 0 && static_cast<size_t>(length) >= sizeof local) {
    long_text.resize(static_cast<size_t>(length));
    __mingw_vsnprintf(long_text.data(), long_text.size() + 1, format, again);
    text = long_text.data();
  }
  va_end(again);
  if (length <= 0) return length;
  const size_t written = std::fwrite(text, 1, static_cast<size_t>(length), stream);
  return written == static_cast<size_t>(length) ? length : -1;
}
