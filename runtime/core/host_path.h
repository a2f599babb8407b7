// Host paths in the programs' narrow strings.
//
// Both programs run with the UTF-8 code page (their manifest, cmake/utf8_code_page.manifest): the
// C runtime's file and environment calls and the system's ...A functions take and give UTF-8, so
// every narrow host path is UTF-8 text, whatever characters its folders' names hold.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Bytes that hold a host path of up to 259 UTF-16 units (the system's usual limit) in UTF-8, and
// its terminator: a unit takes at most three bytes (a character outside the Basic Multilingual
// Plane is two units and four bytes).
inline constexpr size_t kHostPathBytes = 3 * 259 + 1;

// The longest path the system's wide calls take in the long-path form ("\\?\" before an
// absolute path, host_file.h), in UTF-16 units, and the bytes that hold such a path in UTF-8 with
// its terminator.
inline constexpr size_t kHostLongPathUnits = 32767;
inline constexpr size_t kHostLongPathBytes = 3 * kHostLongPathUnits + 1;

// The UTF-16 units of a UTF-8 text, which the system's limits count: one for each character, two
// for one outside the Basic Multilingual Plane (a four-byte sequence).
inline size_t host_path_units(const char* utf8) {
  size_t units = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0; ++p) {
    if ((*p & 0xC0) != 0x80) ++units;  // each byte that begins a character
    if ((*p & 0xF8) == 0xF0) ++units;  // a character of four bytes
  }
  return units;
}

// The bytes of the longest start of a UTF-8 text that holds whole characters of at most `units`
// UTF-16 units in all: where a path that the system limits in characters is cut.
inline size_t host_path_prefix_bytes(const char* utf8, size_t units) {
  size_t bytes = 0;
  size_t taken = 0;
  while (utf8[bytes] != 0) {
    const unsigned char lead = static_cast<unsigned char>(utf8[bytes]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const size_t need = length == 4 ? 2 : 1;
    if (taken + need > units) break;
    size_t end = bytes + 1;
    while (end < bytes + length && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    bytes = end;
    taken += need;
  }
  return bytes;
}

// A narrow host path for the standard library's file system calls. (Built from a char string,
// the library takes each byte for a character of its own on Windows.)
inline std::filesystem::path host_fs_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Whether a name of a path (UTF-8, between its separators) is one the system reads as a device
// rather than a file or a folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to
// LPT9 (also with the superscript digits ¹ ² ³), in any letter case, also with blanks after it and
// with an extension ("nul.txt", "COM1 .log"). Windows opens the device for such a name wherever
// the path leads, so that no file or folder of it can be made.
inline bool host_name_is_device(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& ch : base) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == device) return true;
  }
  const bool port = base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0;
  if (port && base.size() == 4 && base[3] >= '0' && base[3] <= '9') return true;
  // ¹ ² ³ in UTF-8: C2 B9, C2 B2, C2 B3.
  return port && base.size() == 5 && static_cast<unsigned char>(base[3]) == 0xC2 &&
         (static_cast<unsigned char>(base[4]) == 0xB9 ||
          static_cast<unsigned char>(base[4]) == 0xB2 ||
          static_cast<unsigned char>(base[4]) == 0xB3);
}
