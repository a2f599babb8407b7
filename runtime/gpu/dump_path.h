// The paths of the files that the GPU diagnostics write by a folder or a prefix the user names (the
// shader, texture and framebuffer dumps): each is built whole, and one that passes the system's
// limit is refused, never cut to a shorter path that would name a file nobody asked for. No
// Windows header.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "runtime/core/host_path.h"

// The longest path the system's file calls take, in UTF-16 units (without the terminator).
inline constexpr size_t kDumpPathUnits = 259;

// Whether a dump file's whole path fits the system's 259 characters, counted in UTF-16 units
// whatever bytes its UTF-8 text takes. A longer one is not written: the first time (`told` false)
// one line on standard error says so, "<who> <value>: <what>\n" (who: the tag and the switch;
// value: the switch's folder or prefix), and `told` is set, so that a dump refused again and
// again is told once.
inline bool dump_path_fits(const std::string& path, bool& told, const char* who,
                           const std::string& value, const char* what) {
  if (host_path_units(path.c_str()) <= kDumpPathUnits) return true;
  if (!told) std::fprintf(stderr, "%s %s: %s\n", who, value.c_str(), what);
  told = true;
  return false;
}
